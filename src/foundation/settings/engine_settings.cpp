/*
 * Reads and writes the engine's part of the user profile and of the global settings as XML options
 * and sections. The read and write overrides call their base first and then handle their own keys,
 * which must stay the same on both sides. The helpers at the top set the stored forms: numbers as
 * text with a fallback for unusable input, and lists as child elements or comma text. Destructors
 * of the profile and the globals detach from the manager first, while these overrides can still be
 * reached.
 */
#include "foundation/settings/engine_settings.h"

#include <QRegularExpression>

#include "rtl/exceptions.h"
#include "rtl/quoted_list.h"

namespace foundation {

// Optional hook: while it is empty, THBProfile::ReadOptions accepts whatever compatibility version
// is stored. It is asked on each read, so it has to be set before the profile is read to have an
// effect.
std::function<QStringList()> OnGetQelCompatibilityVersions;

namespace {

// Booleans are published by name, as "True" and "False".
TPublishedProperty BooleanProperty(const QString& Name, bool& Field) {
  // Both lambdas hold a reference to the field, so the property must not be used after the object
  // that owns the field is gone.
  return {Name, [&Field] { return rtl::Variant(Field ? QStringLiteral("True") : QStringLiteral("False")); },
          [&Field](const rtl::Variant& v) {
            // Text that is not recognised as a boolean leaves the field unchanged, so the field
            // needs a sensible value before the properties are read.
            if (const auto b = TextToBoolean(v.ToString())) Field = *b;
          },
          nullptr};
}

// Accepts a decimal comma as well as a point: "0,5" becomes "0.5" and gives 0.5. An empty or
// unreadable text fails the conversion and gives Default.
double ReadDoubleOption(rtl::XmlNode Options, const QString& Key, double Default) {
  bool ok = false;
  const double value = ReadTextOption(Options, Key, QString()).trimmed().replace(u',', u'.').toDouble(&ok);
  return ok ? value : Default;
}

// The whole trimmed text must be an integer within the range of int; "12.5" or an empty text gives
// Default, not a partial value.
int ReadIntegerOption(rtl::XmlNode Options, const QString& Key, int Default) {
  bool ok = false;
  const int value = ReadTextOption(Options, Key, QString()).trimmed().toInt(&ok);
  return ok ? value : Default;
}

void WriteDoubleOption(rtl::XmlNode Options, const QString& Key, double Value) {
  // Fifteen significant digits keep short decimals short: 0.2 is stored as "0.2" and not with the
  // binary rounding digits that 17 would show. The point is used whatever the locale.
  WriteTextOption(Options, Key, QString::number(Value, 'g', 15));
}

void WriteIntegerOption(rtl::XmlNode Options, const QString& Key, int Value) {
  WriteTextOption(Options, Key, QString::number(Value));
}

// Writes the option only when it differs from its default; otherwise the
// element goes, so that a file keeps only what the user changed.
void WriteBooleanUnlessDefault(rtl::XmlNode Options, const QString& Key, bool Value, bool Default) {
  // Default must equal the one the reading side uses for the same key, because a removed element
  // is read back as that default. ConfirmLongMessages, for example, uses true on both sides.
  if (Value == Default)
    Options.RemoveChild(Key);
  else
    WriteBooleanOption(Options, Key, Value);
}

// A list as comma text: items with blanks, commas or quotes are quoted.
QString CommaText(const StringList& List) {
  QStringList parts;
  for (int i = 0; i < List.Count(); ++i) {
    QString item = List.Get(i);
    // An empty item is quoted too, so that it stays visible between the commas. Quotes inside an
    // item are doubled: the item A"B is written as "A""B".
    if (item.isEmpty() || item.contains(u',') || item.contains(u' ') || item.contains(u'"'))
      item = u'"' + item.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
    parts << item;
  }
  return parts.join(u',');
}

void SetCommaText(StringList& List, const QString& Text) {
  // The list is emptied first, so the text replaces the old entries instead of adding to them. On
  // a sorted list the order of the text is not kept.
  List.Clear();
  for (const QString& item : rtl::ReadCommaList(Text)) List.Add(item);
}

// A list kept as one child element per entry; the section goes when the list is empty.
void WriteListSection(rtl::XmlNode Root, const QString& Section, const QString& Item, const StringList& List) {
  if (List.Count() == 0) {
    // Repeats until nothing is removed, so that several elements of the same name all go; a single
    // removal could leave an older one to be read back as the list.
    while (Root.RemoveChild(Section)) {
    }
    return;
  }
  const rtl::XmlNode element = Root.EnsureElement(Section);
  // The old entries are cleared before the current ones are appended, otherwise each save would
  // add the whole list again.
  element.Clear();
  for (int i = 0; i < List.Count(); ++i) element.AppendElement(Item).SetText(List.Get(i));
}

void ReadListSection(rtl::XmlNode Root, const QString& Section, const QString& Item, StringList& List) {
  // Entries from an earlier read must not survive, since the same list object is filled again on
  // each read.
  List.Clear();
  for (const rtl::XmlNode& node : Root.FirstChild(Section).Elements(Item)) List.Add(node.Text());
}

// Repeated entries are dropped without an error. With CaseSensitive set, "AB" and "ab" are two
// entries, as for the boards; the client accounts are made without it, so there the two count as
// one.
std::unique_ptr<TSortedStringList> SortedList(bool CaseSensitive) {
  auto list = std::make_unique<TSortedStringList>(rtl::dupIgnore);
  list->SetCaseSensitive(CaseSensitive);
  return list;
}

}  // namespace

// ---- Order packets --------------------------------------------------------------

void TOrderPacketSettings::SetDefaults() {
  DeleteExecuted = true;
  ExecuteAgain = true;
  AskConfirmation = true;
  ShowSuccess = false;
  CloseDone = false;
  ValidateParams = true;
}

// Copies field by field, and hands a target of another class to the base. A new setting has to be
// added here, in SetDefaults and in PublishedProperties, or it is lost on copying, resetting or
// saving.
void TOrderPacketSettings::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* target = dynamic_cast<TOrderPacketSettings*>(Dest)) {
    target->DeleteExecuted = DeleteExecuted;
    target->ExecuteAgain = ExecuteAgain;
    target->AskConfirmation = AskConfirmation;
    target->ShowSuccess = ShowSuccess;
    target->CloseDone = CloseDone;
    target->ValidateParams = ValidateParams;
    return;
  }
  rtl::TPersistent::AssignTo(Dest);
}

// The names given here are the ones used in the "OrderPacket" section, so renaming one cuts the
// link to values already stored. The properties refer to this object's fields and are valid only
// as long as it lives.
QList<TPublishedProperty> TOrderPacketSettings::PublishedProperties() {
  return {BooleanProperty(QStringLiteral("DeleteExecuted"), DeleteExecuted),
          BooleanProperty(QStringLiteral("ExecuteAgain"), ExecuteAgain),
          BooleanProperty(QStringLiteral("AskConfirmation"), AskConfirmation),
          BooleanProperty(QStringLiteral("ShowSuccess"), ShowSuccess),
          BooleanProperty(QStringLiteral("CloseDone"), CloseDone),
          BooleanProperty(QStringLiteral("ValidateParams"), ValidateParams)};
}

namespace {

// The firm filter's published switch, in the property form of its section.
class FirmFilterSwitch : public IPublishedObject {
public:
  // Keeps only a reference to the list. ReadSections and WriteSections make the switch as a local
  // object, so it does not outlive the profile's list.
  explicit FirmFilterSwitch(TEnabledStringList& AList) : fList(AList) {}
  QList<TPublishedProperty> PublishedProperties() override {
    return {{QStringLiteral("Enabled"),
             [this] { return rtl::Variant(fList.Enabled() ? QStringLiteral("True") : QStringLiteral("False")); },
             [this](const rtl::Variant& v) {
               // Unrecognised text leaves the list's switch as it was, the same rule as in
               // BooleanProperty.
               if (const auto b = TextToBoolean(v.ToString())) fList.SetEnabled(*b);
             },
             nullptr}};
  }

private:
  TEnabledStringList& fList;
};

std::unique_ptr<TEnabledStringList> SortedEnabledList() {
  auto list = std::make_unique<TEnabledStringList>();
  list->SetSorted(true);
  return list;
}

}  // namespace

// ---- The profile ----------------------------------------------------------------

THBProfile::THBProfile()
    : fOrderPacketSettings(std::make_unique<TOrderPacketSettings>()),
      fSelectedBoards(SortedList(true)),
      fUnavailableBoards(SortedList(true)),
      fClientAccounts(SortedList(false)),
      fFirmFilterList(SortedEnabledList()) {}

THBProfile::~THBProfile() {
  // Detach while the engine's part exists, so that the last save writes it.
  SetManager(nullptr);
}

void THBProfile::ReadOptions(rtl::XmlNode Options) {
  TZarelProfile::ReadOptions(Options);
  RefreshInterval = ReadDoubleOption(Options, QStringLiteral("RefreshInterval"), 1.0);
  // Lower bound for the interval: a stored 0.05 becomes 0.2, while a missing value has already
  // become 1.0.
  if (RefreshInterval < 0.2) RefreshInterval = 0.2;
  AsyncTransactions = ReadBooleanOption(Options, QStringLiteral("AsyncTransactions"), false);
  ConfirmTransactions = ReadBooleanOption(Options, QStringLiteral("ConfirmTransactions"), true);
  ConfirmLongMessages = ReadBooleanOption(Options, QStringLiteral("ConfirmLongMessages"), true);
  UseValueSets = ReadBooleanOption(Options, QStringLiteral("UseValueSets"), true);
  FieldsFromWindow = ReadBooleanOption(Options, QStringLiteral("FieldsFromWindow"), false);
  const int mode = ReadIntegerOption(Options, QStringLiteral("ReferenceKeyMode"), kmName);
  // The number is checked before the cast, so that a value outside kmName to kmBoth cannot become
  // an enum value without a meaning; it falls back to kmName.
  ReferenceKeyMode = mode >= kmName && mode <= kmBoth ? TRefKeyMode(mode) : kmName;
  EnableDDEServer = ReadBooleanOption(Options, QStringLiteral("EnableDDEServer"), true);
  BestSumAsQuantity = ReadBooleanOption(Options, QStringLiteral("BestSumAsQuantity"), false);
  // The stored key differs from the field's name. WriteOptions uses the same key, and both have to
  // change together.
  NamesInsteadOfIds = ReadBooleanOption(Options, QStringLiteral("ShowCpFirmName"), true);
  QelCompatibility = ReadTextOption(Options, QStringLiteral("QelCompatibility"), QString());
  // An empty or missing version becomes "3.20" first, and only then is it checked against the
  // offered ones. If the hook offers a list without "3.20", the last entry of that list is taken;
  // an empty list changes nothing.
  if (QelCompatibility.isEmpty()) QelCompatibility = QStringLiteral("3.20");
  if (OnGetQelCompatibilityVersions) {
    const QStringList offered = OnGetQelCompatibilityVersions();
    if (!offered.isEmpty() && !offered.contains(QelCompatibility)) QelCompatibility = offered.last();
  }
  SimpleTablesMenu = ReadBooleanOption(Options, QStringLiteral("SimpleTablesMenu"), false);
  GrayPlusAddsPrice = ReadBooleanOption(Options, QStringLiteral("GrayPlusAddsPrice"), true);
  SpaceTogglesBuySell = ReadBooleanOption(Options, QStringLiteral("SpaceTogglesBuySell"), false);
  MultipleOrderDialog = ReadBooleanOption(Options, QStringLiteral("MultipleOrderDialog"), false);
  BlendInactiveOrders = false;
  BlendingValue = ReadIntegerOption(Options, QStringLiteral("BlendingValue"), 111);
  ShowCtxActions = ReadBooleanOption(Options, QStringLiteral("ShowCtxActions"), true);
  CacheTables = ReadBooleanOption(Options, QStringLiteral("CacheTables"), true);
  SlashInBrokerRef = ReadBooleanOption(Options, QStringLiteral("SlashInBrokerRef"), true);
  CheckGWSlowdown = ReadBooleanOption(Options, QStringLiteral("CheckGWSlowdown"), false);
  ThousandSeparators = ReadBooleanOption(Options, QStringLiteral("ThousandSeparators"), true);
  ShortFirmID = ReadBooleanOption(Options, QStringLiteral("ShortFirmID"), false);
  MyOrderbookPerUser = ReadBooleanOption(Options, QStringLiteral("MyOrderbookPerUser"), false);
  fTransValidationFile = ReadTextOption(Options, QStringLiteral("TransValidationFile"), QString());
  // A value just read from the options is the user's own, so WriteOptions may store it again.
  fTransValidationFileReadOnly = false;
}

void THBProfile::WriteOptions(rtl::XmlNode Options) {
  TZarelProfile::WriteOptions(Options);
  WriteDoubleOption(Options, QStringLiteral("RefreshInterval"), RefreshInterval);
  WriteBooleanOption(Options, QStringLiteral("AsyncTransactions"), AsyncTransactions);
  WriteBooleanOption(Options, QStringLiteral("ConfirmTransactions"), ConfirmTransactions);
  // Options written this way disappear from the file at their default, while those written with
  // WriteBooleanOption are stored whatever their value.
  WriteBooleanUnlessDefault(Options, QStringLiteral("ConfirmLongMessages"), ConfirmLongMessages, true);
  WriteBooleanOption(Options, QStringLiteral("UseValueSets"), UseValueSets);
  WriteBooleanOption(Options, QStringLiteral("FieldsFromWindow"), FieldsFromWindow);
  WriteIntegerOption(Options, QStringLiteral("ReferenceKeyMode"), ReferenceKeyMode);
  WriteBooleanOption(Options, QStringLiteral("EnableDDEServer"), EnableDDEServer);
  WriteBooleanOption(Options, QStringLiteral("BestSumAsQuantity"), BestSumAsQuantity);
  WriteBooleanOption(Options, QStringLiteral("ShowCpFirmName"), NamesInsteadOfIds);
  WriteTextOption(Options, QStringLiteral("QelCompatibility"), QelCompatibility);
  WriteBooleanOption(Options, QStringLiteral("SimpleTablesMenu"), SimpleTablesMenu);
  WriteBooleanOption(Options, QStringLiteral("GrayPlusAddsPrice"), GrayPlusAddsPrice);
  WriteBooleanOption(Options, QStringLiteral("SpaceTogglesBuySell"), SpaceTogglesBuySell);
  WriteBooleanOption(Options, QStringLiteral("ModalDialogs"), ModalDialogs);
  WriteBooleanOption(Options, QStringLiteral("MultipleOrderDialog"), MultipleOrderDialog);
  WriteBooleanOption(Options, QStringLiteral("BlendInactiveOrders"), BlendInactiveOrders);
  WriteIntegerOption(Options, QStringLiteral("BlendingValue"), BlendingValue);
  WriteBooleanOption(Options, QStringLiteral("ShowCtxActions"), ShowCtxActions);
  WriteBooleanOption(Options, QStringLiteral("CacheTables"), CacheTables);
  // While the file name is read-only it is not written, so this call leaves the stored option
  // alone and the imposed name does not replace it.
  if (!fTransValidationFileReadOnly)
    WriteTextOption(Options, QStringLiteral("TransValidationFile"), fTransValidationFile);
  WriteBooleanOption(Options, QStringLiteral("SlashInBrokerRef"), SlashInBrokerRef);
  WriteBooleanUnlessDefault(Options, QStringLiteral("CheckGWSlowdown"), CheckGWSlowdown, false);
  WriteBooleanUnlessDefault(Options, QStringLiteral("ThousandSeparators"), ThousandSeparators, true);
  WriteBooleanUnlessDefault(Options, QStringLiteral("ShortFirmID"), ShortFirmID, false);
  WriteBooleanUnlessDefault(Options, QStringLiteral("MyOrderbookPerUser"), MyOrderbookPerUser, false);
}

void THBProfile::ReadSections(rtl::XmlNode Root) {
  TZarelProfile::ReadSections(Root);
  // Defaults come first because a property whose text is not usable keeps its current value;
  // otherwise values from an earlier read could remain.
  fOrderPacketSettings->SetDefaults();
  ReadPublishedProperties(Root.FirstChild(QStringLiteral("OrderPacket")), fOrderPacketSettings.get(), QString());
  ReadListSection(Root, QStringLiteral("Boards"), QStringLiteral("Board"), *fSelectedBoards);
  ReadListSection(Root, QStringLiteral("TrdAccTypeOverride"), QStringLiteral("Code"), *fClientAccounts);
  ReadListSection(Root, QStringLiteral("FirmFilter"), QStringLiteral("Firm"), *fFirmFilterList);
  // The section holds two things: the firms, read above as a list, and the "Enabled" switch, which
  // is reached through this adapter because the list itself is not a published object.
  FirmFilterSwitch filterSwitch(*fFirmFilterList);
  ReadPublishedProperties(Root.FirstChild(QStringLiteral("FirmFilter")), &filterSwitch, QStringLiteral("Enabled"));
  const rtl::XmlNode boards = Root.FirstChild(QStringLiteral("Boards"));
  // Kept as raw comma text and parsed only in SelectBoardsOnce, whereas the unavailable boards are
  // put into their list at once.
  OnceSelectedBoards = boards.Attribute(QStringLiteral("Once"));
  SetCommaText(*fUnavailableBoards, boards.Attribute(QStringLiteral("Unavailable")));
}

void THBProfile::WriteSections(rtl::XmlNode Root) {
  TZarelProfile::WriteSections(Root);
  WritePublishedProperties(Root.EnsureElement(QStringLiteral("OrderPacket")), fOrderPacketSettings.get(), QString());
  WriteListSection(Root, QStringLiteral("Boards"), QStringLiteral("Board"), *fSelectedBoards);
  WriteListSection(Root, QStringLiteral("TrdAccTypeOverride"), QStringLiteral("Code"), *fClientAccounts);
  // The switch is stored in the same section as the firms, so with no firms it goes too and is not
  // kept on its own.
  if (fFirmFilterList->Count() == 0) {
    while (Root.RemoveChild(QStringLiteral("FirmFilter"))) {
    }
  } else {
    const rtl::XmlNode filter = Root.EnsureElement(QStringLiteral("FirmFilter"));
    FirmFilterSwitch filterSwitch(*fFirmFilterList);
    WritePublishedProperties(filter, &filterSwitch, QStringLiteral("Enabled"));
    for (int i = 0; i < fFirmFilterList->Count(); ++i)
      filter.AppendElement(QStringLiteral("Firm")).SetText(fFirmFilterList->Get(i));
  }
  // The two attributes must follow the board list, because WriteListSection removes "Boards" when
  // no board is selected. EnsureElement then brings the element back just to carry them.
  if (!OnceSelectedBoards.isEmpty())
    Root.EnsureElement(QStringLiteral("Boards")).SetAttribute(QStringLiteral("Once"), OnceSelectedBoards);
  if (fUnavailableBoards->Count() > 0)
    Root.EnsureElement(QStringLiteral("Boards"))
        .SetAttribute(QStringLiteral("Unavailable"), CommaText(*fUnavailableBoards));
}

// Returns the boards of BoardList that have not been handed out before. With "A" remembered, the
// list "A;B, C" gives B and C. With Forget set all three are remembered afterwards, so the same
// call then gives nothing; without it the memory stays as it was and the next call gives B and C
// again.
QStringList THBProfile::SelectBoardsOnce(const QString& BoardList, bool Forget) {
  TSortedStringList once(rtl::dupIgnore);
  once.SetCaseSensitive(true);
  SetCommaText(once, OnceSelectedBoards);
  QStringList result;
  // Commas and semicolons both separate, and blank parts are skipped, so "A; ,B" gives A and B.
  for (const QString& part : BoardList.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
    const QString board = part.trimmed();
    if (!board.isEmpty()) result << board;
  }
  // Runs backwards so that removeAt does not shift the entries still to be visited. Each new board
  // joins the local list at once, so a repeated name is kept only at its last place: "A,B,A" gives
  // B, A.
  for (qsizetype i = result.size() - 1; i >= 0; --i) {
    if (once.IndexOf(result[i]) < 0)
      once.Add(result[i]);
    else
      result.removeAt(i);
  }
  if (Forget) OnceSelectedBoards = CommaText(once);
  return result;
}

// ---- Global settings ------------------------------------------------------------

THBGlobals::THBGlobals() = default;

THBGlobals::~THBGlobals() { SetManager(nullptr); }

void THBGlobals::ReadOptions(rtl::XmlNode Node) {
  TZarelGlobals::ReadOptions(Node);
  // The present field value serves as the default here, so an absent option keeps it, unlike in
  // THBProfile, where fixed defaults are used.
  SyncHBTime = ReadBooleanOption(Node, QStringLiteral("SyncHBTime"), SyncHBTime);
  OfflineDir = ReadTextOption(Node, QStringLiteral("OfflineDir"), OfflineDir);
  UpdatePublicKeyFile = ReadTextOption(Node, QStringLiteral("UpdatePublicKeyFile"), UpdatePublicKeyFile);
  ReadListSection(Node, QStringLiteral("ReminderOff"), QStringLiteral("SessionID"), fReminderOff);
}

void THBGlobals::WriteOptions(rtl::XmlNode Node) {
  TZarelGlobals::WriteOptions(Node);
  WriteBooleanOption(Node, QStringLiteral("SyncHBTime"), SyncHBTime);
  WriteTextOption(Node, QStringLiteral("OfflineDir"), OfflineDir);
  WriteTextOption(Node, QStringLiteral("UpdatePublicKeyFile"), UpdatePublicKeyFile);
  WriteListSection(Node, QStringLiteral("ReminderOff"), QStringLiteral("SessionID"), fReminderOff);
}

// Session ids are compared as decimal text, the form in which TurnOffReminder adds them and the
// section stores them.
bool THBGlobals::IsReminderOff(int SessionID) const { return fReminderOff.IndexOf(QString::number(SessionID)) >= 0; }

void THBGlobals::TurnOffReminder(int SessionID) {
  const QString text = QString::number(SessionID);
  // An id already present is removed before it is added again, so it does not appear twice. The
  // loop then deletes from the front until at most nine are left, which limits the list to ten:
  // with ten other ids stored, one goes and the new one takes its room.
  if (const int index = fReminderOff.IndexOf(text); index >= 0) fReminderOff.Delete(index);
  while (fReminderOff.Count() >= 10) fReminderOff.Delete(0);
  fReminderOff.Add(text);
}

// ---- Caption elements and the manager -------------------------------------------

void THBAppTitleKinds::AddKinds() {
  AddKind(QStringLiteral("UserId"), QStringLiteral("User Identifier"), false);
  AddKind(QStringLiteral("UserName"), QStringLiteral("User Name"), true);
  AddKind(QStringLiteral("UserRole"), QStringLiteral("User Type"), true);
  AddKind(QStringLiteral("ProfileName"), QStringLiteral("Connection Profile Name"), false);
  AddKind(QStringLiteral("MarketName"), QStringLiteral("Market Name"), true);
}

THBSettingsManager* HBSettings() {
  // The cast gives null both when there is no manager and when it is of another class, so the
  // assertion covers both; the engine's manager must be installed before the first call.
  auto* manager = dynamic_cast<THBSettingsManager*>(SettingsManager());
  VYX_ASSERT(manager, "Type Cast Error: Incompatible Settings Generics");
  return manager;
}

// Only stores the factory function; no caption kinds are created here. It has to run before the
// kinds are made for the engine's list to be used.
void RegisterHBSettings() { AppTitleKindsClass = &MakeAppTitleKinds<THBAppTitleKinds>; }

}  // namespace foundation
