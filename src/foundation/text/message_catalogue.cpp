/*
 * Holds named interface texts and picks the word form that suits a number or a gender. ConstText
 * asks the shared TConsts, which is filled with the built-in English texts on first use; GetValue
 * finds the entry and passes its text to the translator as the default. Forms are written inside
 * the texts as groups such as %[order;orders] or %(a;b). Pluralize and Genderize each resolve the
 * first group of their own kind through ResolveGroup, which copies the other placeholders, such as
 * %d, unchanged. PluralizeAll repeats this, one count for each group.
 */
#include "foundation/text/message_catalogue.h"

#include "foundation/text/built_in_texts.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

#include <cstdlib>

namespace foundation {

namespace {

// RegisterBuiltInTexts unpacks each element into key and text by position, so these two members
// must stay the only ones and in this order. The char16_t type selects the UTF-16 overload of
// BuiltInString.
struct BuiltInText {
  const char16_t* key;
  const char16_t* text;
};

// The shared catalogue's English texts, registered in this order.
const BuiltInText kBuiltInTexts[] = {
    {u"AllExchanges", u"*All"},
    {u"RetryLater", u"Try again later."},
    {u"TimeUndefined", u"Not specified"},
    {u"TimeCurrent", u"Current + 3 sec."},
    {u"TimeUnconfirmed", u"Confirmation required"},
    {u"ValueSetBrokerRefs", u"BrokerRef"},
    {u"ValueSetMatchRefs", u"MatchRef"},
    {u"ValueSetCpTrdAccs", u"Cp. Account"},
    {u"ValueSetCheckFailed", u"Value \"%s\" for field \"%s\" disabled by Data Sets"},
    {u"ConfirmOrder", u"order"},
    {u"ConfirmWdOrder", u"withdraw order #%s"},
    {u"ConfirmWdOrders", u"withdraw orders"},
    {u"ConfirmWdOrdersPkt", u"withdraw multiple orders (%d)"},
    {u"ConfirmWdSecOrders", u"withdraw orders by security"},
    {u"ConfirmWdOwnOrders", u"withdraw all own order"},
    {u"ConfirmWdAllOrders", u"WITHDRAW ORDERS OF ALL USERS OF THE FIRM ON ALL BOARDS"},
    {u"ConfirmSendMessage", u"send message to %d %[firm;firms]"},
    {u"ConfirmSetLimit1", u"change firm external limit by money"},
    {u"ConfirmSetLimit2", u"change firm internal limit"},
    {u"PktOrders", u"Orders"},
    {u"PktMessages", u"Messages"},
    {u"PktSetLimit1", u"Limit by Money"},
    {u"TooManyWdOrdersPktM", u"Not more than %d %[order;orders] can be withdrawn at once"},
    {u"TooManyWdOrdersPktT", u"You've selected %d %[order;orders]. Whould you like to withdraw first %d ones"},
    {u"EmptyWdOrdersPkt", u"No active orders in the selection to withdraw"},
    {u"ConfirmTimeResetPkt", u"delete %d time %[event;events]"},
    {u"NoTrdAccInfo", u"Account information is not available"},
    {u"OtherWindows", u"&Other Windows..."},
    {u"AcceptPacketError", u"Can't create accept packet for selected orders"},
    {u"AcceptPacketMissing", u"Missing order packet definition."},
    {u"AcceptPacketMismatch", u"Select compatible order (of the same board, type etc). The securities in all chosen orders should be in primary mode or in secondary mode."},
    {u"AcceptPacketErrState", u"Choose only active orders"},
    {u"AcceptPacketWrnSec", u"Create accept packet for different security?"},
    {u"AcceptPacketWrnSecHint", u"The chosen orders contain different securities and/or direction. Partial negotiation will be disabled"},
    {u"AcceptPacketBadIn0", u"Numerator must be less or equal to denominator"},
    {u"AcceptPacketBadIn1", u"Decimal fraction must be less or equal to 1"},
    {u"AcceptPacketBadIn2", u"Counter order total quantity must be less or equal to selected one"},
    {u"AcceptPacketBadType", u"Order packet for selected orders is not supported"},
    {u"AcceptPacketClearQ", u"Clear packet before adding accept orders?"},
    {u"AcceptPacketClearT", u"Order packet already contains %d %[order;orders]."},
    {u"AcceptOrderDonePkt", u"%d %[order;orders] added to packet"},
    {u"AcceptOrderDoneFile", u"%d %[order;orders] saved to file \"%s\""},
    {u"AcceptOrderMissW", u"Incoming order #%s is not active"},
    {u"AcceptOrderMissT", u"Perhaps, it was withdrawn by counterparty."},
    {u"AcceptOrderBadQtyW", u"Can't accept %d %[order;orders], cos calculated quantity is less then 1."},
    {u"AcceptOrderBadQtyT", u"Save not all selected orders?"},
    {u"AcceptNoOrder", u"There are no orders that can be saved"},
    {u"SaveToPacketError", u"Can't create packet for selected orders"},
    {u"SaveToOrderBadQtyW", u"Can't save %d %[order;orders], cos calculated quantity is less then 1."},
    {u"SaveToPacketClearQ", u"Clear packet before saving orders?"},
    {u"AcceptOrderUnsuitW", u"Can't accept %d %[order;orders]: unable to handle in batch mode."},
    {u"SaveToOrderUnsuitW", u"Can't save %d %[order;orders]: unable to handle in batch mode."},
    {u"RateDate", u"%s\nRate date: %s"},
    {u"TradeSessionDate", u"%s\nTrade session date: %s"},
    {u"ShowLogButton", u"Show Log..."},
    {u"PwdChangeNow", u"Change Password Now..."},
    {u"PwdChangeLater", u"Later"},
    {u"ValueSetsActivated", u"Data Sets activated"},
    {u"ValueSetsInfo", u"To edit data sets use \"Data Sets\" command from \"Tools\" menu."},
    {u"NoBoardsError", u"You are not permitted to connect"},
    {u"NoBoardsText", u"User ID is suspended or there are no available boards in the trading system."},
    {u"WindowPerSheetLimit", u"No more than %d windows per sheet allowed"},
    {u"WindowPerAppLimit", u"No more than %d windows per application allowed"},
    {u"WindowsLimitHint", u"Close unnecessary windows or move them to another sheets and try again."},
    {u"WindowMoveError", u"Window can't be moved to specified sheet"},
    {u"LoadTableError", u"Error loading table \"%s\" for \"%s\" security"},
    {u"SecNotFoundError", u"Probably, security has expired."},
    {u"ChartAsTextFailed", u"\"%s\" can't be exported in text format"},
    {u"SecInfoHide", u"Hide"},
    {u"SecInfoLast", u"Last"},
    {u"SecInfoWaPrice", u"WA price"},
    {u"SecInfoDepthT", u"Total buy/sell value"},
    {u"SecInfoVolume", u"Total"},
    {u"SecInfoNumOrders", u"Number of buy/sell orders"},
    {u"SecInfoOrders", u"Orders"},
    {u"SecInfoChange", u"To close"},
    {u"SecInfoChangePercent", u"To close,%"},
    {u"SecInfoToPrevWA", u"To prev.WA"},
    {u"SecInfoToPrevWAPct", u"To prev.WA,%"},
    {u"SecInfoToPrevStl", u"To settl."},
    {u"SecInfoLCurPrice", u"Cur.price"},
    {u"LoadingLayout", u"Loading layout..."},
    {u"LoadDefaultDesktop", u"Choose default desktop layout"},
    {u"InvalidDesktopFile", u"Invalid desktop file format"},
    {u"InvalidLayoutMarket", u"Layout being loaded contains objects of unavailable markets: %s."},
    {u"SkipLayoutLoading", u"Continue loggin in without restoring layout?"},
    {u"IncompatibleLayout", u"Can't load layout"},
    {u"ReservedCtrlW", u"Hot key already used for column width adjusting"},
    {u"CantLocateSecMsg", u"Can't locate security"},
    {u"CantLocateSecText", u"Perhaps, the \"Securities\" table is filtered. Remove the filter and repeat your search."},
    {u"EntryStatusCaption", u"Status"},
    {u"EntryStatusDescrip", u"Order execution status"},
    {u"TableLowMemCaption", u"Number of records in the \"%s\" table reached the limit"},
    {u"TableLowMemDescrip", u"Obsolete records will be replaced with new ones as long as possible. Then addition of the new records will be stopped."},
    {u"TableOverflowCaption", u"'%s' table overflow"},
    {u"TableOverflowDescrip", u"Number of records exceeded %d. New records can not be added, but existing ones will be updated."},
    {u"NoPurgedOrdersM", u"No purged orders"},
    {u"NoPurgedOrdersT", u"It's enough memory in terminal to hold all orders, order purging is not used at the moment."},
    {u"NeedSameEventTime", u"All selected events must have the same time"},
    {u"DemoMode", u" [DEMO]"},
    {u"OfflineMode", u" [offline mode]"},
    {u"TestData", u" [test data]"},
    {u"ProdData", u" [production]"},
    {u"InvalidUserTypeMain", u"Unable to recognize user role"},
    {u"InvalidUserTypeText", u"User ID: %s\nFirm ID: %s\nUser type: %x\nFirm type: %x\nRole: %s"},
    {u"ServerUnavailMain", u"Would you like to save windows opened so far?"},
    {u"ServerUnavailText", u"Server unavailable at %s"},
    {u"ServerUnavailFoot",
     u"Perhaps, trading session has ended or network problems caused connection with the server to break."},
    {u"SelectingBoards", u"Selecting boards..."},
    {u"SnapshotAlreadyExist", u"Folder \"%s\" already exists, whould you like to overwrite it?"},
    {u"SnapshotSaved", u"Session snapshot saved into \"%s\""},
    {u"InvalidSnapshotPath", u"Snapshot path \"%s\" is not valid"},
    {u"RendererLotSize", u"Lot size"},
    {u"RendererPreciseQty", u"Securities"},
    {u"WebViewInitializing", u"Initializing WebView..."},
    {u"WebViewInitError", u"Error initializing WebView: 0%x"},
};

// The group delimiters and the most forms a group separates.
struct GroupKind {
  // A group opens only where this character directly follows a percent sign; a bare bracket is
  // ordinary text.
  char16_t open;
  char16_t close;
  // Separators past this count belong to the last form: with three forms, "%[a;b;c;d]" splits into
  // "a", "b" and "c;d". ResolveGroup's bounds array must hold one entry more than the largest
  // value used here.
  int maxForms;
  // A format with a single %s, which receives the whole text.
  const char* foldedError;
};

constexpr GroupKind kPluralGroup{u'[', u']', 3, "Cannot pluralize folded string %s"};
constexpr GroupKind kGenderGroup{u'(', u')', 4, "Cannot genderize folded string %s"};

// Finds the first complete group and lets Choose pick a form by the number of
// forms; S itself when no group is closed.
template <class TChoose>
QString ResolveGroup(const QString& S, const GroupKind& Kind, TChoose Choose) {
  // Zero also means that no group is open, so separators and closing brackets outside a group are
  // passed over.
  int forms = 0;
  qsizetype percent = -1;
  // Form n lies between bounds[n] and bounds[n + 1]. Four forms need five entries, so a kind with
  // more forms needs a larger array.
  qsizetype bounds[5];  // the opening bracket, then each separator
  for (qsizetype i = 0; i < S.size(); ++i) {
    const QChar c = S.at(i);
    // The test of i comes first because a bracket at the start of the text has no character before
    // it.
    if (c == Kind.open && i > 0 && S.at(i - 1) == u'%') {
      // Groups of one kind can't be nested: a second opening before the first has closed raises,
      // with the text in the message.
      if (forms > 0) throw rtl::Exception(rtl::Format(QString::fromLatin1(Kind.foldedError), S));
      percent = i - 1;
      bounds[0] = i;
      forms = 1;
    } else if (forms > 0 && c == u';' && forms < Kind.maxForms) {
      bounds[forms++] = i;
    } else if (forms > 0 && c == Kind.close) {
      bounds[forms] = i;
      // Choose must return 0 to forms - 1, as the result indexes bounds without a check. For "%d
      // %[order;orders]" and count 2, percent is 3 and bounds are 4, 10 and 17. Form 1 is chosen,
      // the six characters from 11 are copied, and the result is "%d orders".
      const int form = Choose(forms);
      const qsizetype from = bounds[form] + 1;
      QString result = S.left(percent);
      result += QStringView(S).mid(from, bounds[form + 1] - from);
      // The rest is appended without being scanned, so a later group stays for the next call.
      result += QStringView(S).mid(i + 1);
      return result;
    }
  }
  return S;
}

// Returns the index of the form, below Forms. The number of forms in the text selects the rule, so
// a translation changes the rule just by supplying two or three forms.
int PluralForm(int Forms, int Count) {
  switch (Forms) {
    case 2:
      // The remainder keeps the sign of the count: negative counts take the plural.
      return Count % 10 == 1 && Count != 11 ? 0 : 1;
    case 3: {
      // Widened to 64 bits first, because the magnitude of the lowest int doesn't fit an int.
      const int64_t m = std::llabs(static_cast<int64_t>(Count));
      const int64_t units = m % 10, tens = m % 100;
      // The test of the last two digits has to precede the one of the last digit: 12 ends in 2 but
      // takes form 2, while 22 takes form 1. In the same way 1 and 21 give 0, 3 and 104 give 1,
      // and 0, 5, 11 and 20 give 2.
      if (m == 0 || (tens >= 10 && tens <= 14) || units == 0 || units >= 5) return 2;
      return units == 1 ? 0 : 1;
    }
    // With the limit of three forms, only a group without a separator gets here, and its one form
    // is used for every count.
    default:
      return 0;
  }
}

}  // namespace

// The section goes to the translator with each lookup, next to the name of the text.
TConsts::TConsts(QString ASection) : fSection(std::move(ASection)) {}

TConsts::~TConsts() = default;

// The outer static runs the lambda once, and the pointer is available only after all texts are
// registered, so no caller sees a half-filled catalogue. The language also makes concurrent first
// calls wait for that initialization.
TConsts& TConsts::Instance() {
  static TConsts* const shared = [] {
    static TConsts consts(QStringLiteral("Consts"));
    // Works on the local object; calling Instance() from inside the lambda would re-enter a static
    // that is still being initialized.
    RegisterBuiltInTexts(consts, kBuiltInTexts);
    return &consts;
  }();
  return *shared;
}

// A linear search that ignores case and returns -1 for an unknown name. The index holds only until
// SetValue removes an entry, as those behind it move up.
int TConsts::IndexOf(const QString& Name) const {
  for (qsizetype i = 0; i < fItems.size(); ++i)
    if (fItems[i].first.compare(Name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
  return -1;
}

QString TConsts::GetValue(const QString& Name) const {
  const int index = IndexOf(Name);
  // An unknown name is still looked up by the translator, with an empty default; the index is used
  // only after the test for -1.
  return Translator().Translate(fSection, Name, index < 0 ? QString() : fItems[index].second);
}

// An empty value removes the entry, and removing an unknown name does nothing. Replacing a text
// keeps the entry's position and the spelling of its first name, so setting "retrylater" changes
// the text of "RetryLater" and adds no second entry.
void TConsts::SetValue(const QString& Name, const QString& Value) {
  const int index = IndexOf(Name);
  if (Value.isEmpty()) {
    if (index >= 0) fItems.removeAt(index);
  } else if (index >= 0) {
    fItems[index].second = Value;
  } else {
    fItems.append({Name, Value});
  }
}

QString ConstText(const QString& Name) { return TConsts::Instance().GetValue(Name); }

// Call this before the text is formatted with its numbers: the count only chooses the form and is
// not inserted. A text without a complete plural group comes back unchanged.
QString Pluralize(const QString& S, int Count) {
  return ResolveGroup(S, kPluralGroup, [Count](int forms) { return PluralForm(forms, Count); });
}

// Each pass resolves the leftmost group still present, so the counts must stand in the order of
// the groups. With 1 and 2, "%[a;b] %[c;d]" becomes "a %[c;d]" and then "a d". Surplus counts
// change nothing; groups without a count stay in the text.
QString PluralizeAll(const QString& S, std::initializer_list<int> Counts) {
  QString result = S;
  for (int count : Counts) result = Pluralize(result, count);
  return result;
}

// The same passes for counts collected at run time; keep both overloads in step.
QString PluralizeAll(const QString& S, const QList<int>& Counts) {
  QString result = S;
  for (int count : Counts) result = Pluralize(result, count);
  return result;
}

// The numeric value of Gender is the index of the form, so the order of the enumerators fixes the
// order of the forms in the texts.
QString Genderize(const QString& S, TWordGender Gender) {
  return ResolveGroup(S, kGenderGroup, [Gender](int forms) {
    const int position = static_cast<int>(Gender);
    // A gender for which the group has no form takes the first one: in a group of two forms,
    // position 2 gives form 0. This also keeps the index within bounds.
    return position < forms ? position : 0;
  });
}

}  // namespace foundation
