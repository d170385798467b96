/*
 * Decides which dialogs, order types and packet kinds a trading window offers, judging by the
 * order methods of the row's board, the instrument type, the firm kind and the user's groups. The
 * show and execute methods turn parameters into a method mask and an instrument type, map these to
 * a dialog class name, look the class up by that name and run it. The order-type list and the
 * packet registration rest on the same mask tests and name helpers, so a change to one mapping can
 * show in several places. The window also registers itself as the current instance and ties shared
 * state to the session: the underwriters' table is loaded once a session has opened and unloaded
 * before its store goes.
 */
#include "edition/edition_main.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>

#include "admin/netting_dialog.h"
#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "controls/actions/multi_action.h"
#include "edition/edition_settings.h"
#include "edition/kv_storage.h"
#include "edition/importers.h"
#include "edition/market_helpers.h"
#include "edition/packet_frames_kv.h"
#include "edition/positions_module.h"
#include "edition/positions_services.h"
#include "edition/primary_dist.h"
#include "edition/row_dialogs.h"
#include "edition/wd_packets.h"
#include "edition/table_observers.h"
#include "elements/member_frames.h"
#include "foundation/application/action_lists.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"
#include "table_actions/action_group.h"
#include "table_actions/context.h"
#include "transactions/engine_dialog.h"
#include "transactions/packet_kinds.h"
#include "windows/global_filter.h"

namespace edition {
namespace {

// The window constructed last, or null. The destructor clears it only when it still points to the
// dying window, so a newer window keeps its registration.
TfmMain* gMainForm = nullptr;

// True when at least one bit of Mask is set in Methods, not necessarily all of them: methods
// 0b0110 with mask 0b0011 gives true. A zero in either argument gives false.
bool Has(uint32_t Methods, uint32_t Mask) { return (Methods & Mask) != 0; }

// Reads Text as Latin-1, so literals passed here must stay within that character set. UTF-8 text
// with other letters would come out garbled.
QString S(const char* Text) { return QString::fromLatin1(Text); }

// Gives null for an empty name and also for a registered dialog class that is not a
// THBDialogClass. The packet registration relies on this to pass "no dialog" along without special
// cases.
const transactions::THBDialogClass* HBDialogClass(const QString& Name) {
  if (Name.isEmpty()) return nullptr;
  return dynamic_cast<const transactions::THBDialogClass*>(transactions::FindTransactionDialogClass(Name));
}

// Wraps the constructor of Importer in a lambda without captures, so a packet kind can carry it as
// a plain value. Each call builds a new importer that the caller owns.
template <class Importer>
transactions::TIvraImporterClass ImporterOf() {
  return [](table::TVyxTable* Table, marketdata::TZarelIface* Market, table::IProgressIndicator* Progress) {
    return std::unique_ptr<marketdata::TVyxIvraImporter>(new Importer(Table, Market, Progress));
  };
}

// One order-packet kind of the edition.
struct TPacketKind {
  // The kind's key in the packet manager. The dialogOf and frameOf lambdas in GetOrderPackets also
  // switch on it, so a number changed in the table must be changed there too.
  int Position;
  // Object name of the action that opens this kind. The kind is registered only if the window has
  // that action and the user may use it.
  const char* Action;
  const char* Caption;
  // Transaction name given to the packet. Fixed kinds also build their system name from it.
  const char* Transaction;
  // Quotes, over-the-counter trades and confirmation reports keep their names for administrators.
  bool Fixed;
  // May be empty; several kinds in the table have no importer.
  transactions::TIvraImporterClass Importer;
  // Null in this field, in AcceptClass or in StoreAction means the kind has no such action or
  // dialog; the lookups in GetOrderPackets turn it into a null pointer.
  const char* AcceptAction;
  const char* AcceptClass;
  const char* StoreAction;
  bool StoreDialog;
  // Comma-separated column names without spaces, handed on as one string.
  const char* Columns;
};

}  // namespace

// Makes the window reachable through MainFormInstance and as the edition's market. The destructor
// takes both back.
TfmMain::TfmMain(shell::TMainWindowNeighbours aNeighbours) : TfmBaseMain(std::move(aNeighbours)) {
  gMainForm = this;
  SetEditionMarket(this);
  // The actions' shortcut keys pass the window's filter (eventFilter).
  QCoreApplication::instance()->installEventFilter(this);
}

// An action run by its shortcut key is told from the same action chosen in a
// menu: while it runs, fHandlingShortCut is on. A key pressed on a row meant
// for one deal must not withdraw all deals of a security.
bool TfmMain::eventFilter(QObject* Watched, QEvent* Event) {
  // Installed on the application object, the filter sees events of all kinds for many objects, so
  // everything but a shortcut delivered to an action leaves at once for the base class.
  if (Event->type() != QEvent::Shortcut || !qobject_cast<QAction*>(Watched))
    return TfmBaseMain::eventFilter(Watched, Event);
  // The old value is kept because shortcuts can nest: an action may open a modal dialog whose own
  // event loop delivers another shortcut. When the inner one ends, the flag returns to true for
  // the outer one, not to false.
  const bool previous = fHandlingShortCut;
  fHandlingShortCut = true;
  rtl::ScopeGuard restore([this, previous] { fHandlingShortCut = previous; });
  // The event is delivered here so that the action runs while the flag is on. A true result tells
  // Qt that the event is dealt with, which keeps it from being delivered a second time.
  return Watched->event(Event);
}

TfmMain::~TfmMain() {
  ReleaseBankAccFilter();
  // The session may outlive the window: its tables forget our observers.
  if (fTableObservers) fTableObservers->Detach();
  // The underwriters are read from this window's store.
  TUnderWritersTable::Unload();
  // Comes after the filter, the observers and the underwriters have been released, since those
  // steps still use the window's own objects.
  FormDestroy();
  // If another window has registered itself meanwhile, the global pointer and the edition's market
  // belong to it and must stay.
  if (gMainForm != this) return;
  gMainForm = nullptr;
  SetEditionMarket(nullptr);
}

// The equities' order book is the catalogue's order book without the yield
// columns, offered right after it in the order-book group.
void TfmMain::CreateOrderbookEQ(foundation::TActionList& List) {
  auto* orderbook = qobject_cast<controls::TVyxBrowseAction*>(MainAction(S("Orderbook")));
  // Without the catalogue's order book there is nothing to derive from. The second test makes a
  // repeated call harmless: the action is created and listed once.
  if (!orderbook || fOrderbookEQ) return;
  fOrderbookEQ = new controls::TVyxBrowseAction(this);  // owned by the window
  fOrderbookEQ->setObjectName(S("OrderbookEQ"));
  orderbook->AssignTo(fOrderbookEQ);
  // Dynamic properties are copied one by one in addition to AssignTo, so settings attached to the
  // order book by name also hold for the new action.
  for (const QByteArray& name : orderbook->dynamicPropertyNames())
    fOrderbookEQ->setProperty(name.constData(), orderbook->property(name.constData()));
  // Set after the copying, so that nothing brought over from the order book can replace this list.
  fOrderbookEQ->SetHiddenFields({S("Yield"), S("YieldB"), S("YieldS")});
  List.Add(fOrderbookEQ);
  auto* group = qobject_cast<controls::TVyxMultiAction*>(MainAction(S("OrderbookGroup")));
  if (!group) return;
  table::TVyxActionItems* items = group->Items();
  // Index 1 is the place right after the first item: a group of Orderbook and X becomes Orderbook,
  // OrderbookEQ, X. This counts on the order book being first. In an empty group index 1 would lie
  // past the end, hence Add.
  auto* item = static_cast<table::TVyxActionItem*>(items->Count() > 0 ? items->Insert(1) : items->Add());
  item->SetAction(fOrderbookEQ);
}

QString TfmMain::UserFirmID() { return IvraManagerObject() ? IvraManagerObject()->FirmID() : QString(); }

TfmMain* TfmMain::MainFormInstance() { return gMainForm; }

// ---- Dialog choice ---------------------------------------------------------------

bool TfmMain::IsQuoteBasisPrice(table::TVyxRecord* SecRow) {
  // Any value other than F counts as a price basis, an empty one included. Without a row the
  // answer is false.
  return SecRow && table::AsString(SecRow, QStringLiteral("QUOTEBASIS")) != QLatin1String("F");
}

QString TfmMain::GetOrderDialogClass() { return QStringLiteral("TdlgTransOrderA"); }

// A corporate firm gets the deposit dialog whatever the instrument; for other firms the instrument
// type decides. Callers pass a zero character when they have no type, which leaves the choice to
// the firm kind.
QString TfmMain::GetCcpRepoOrderDialogClass(char16_t InstrType) {
  if (foundation::AccessManager().FirmKind() == foundation::fkCorporate || InstrType == kDepositInstrument)
    return QStringLiteral("TdlgTransCcpDepositOrder");
  return QStringLiteral("TdlgTransCcpRepoOrder");
}

// The tests run in order of precedence and the first method bit found decides. A board with both
// omCcpRepoNegdeals and omExtRepo thus gets a CCP dialog. An empty result means that no negotiated
// deal can be entered.
QString TfmMain::GetNegdealDialogClass(char16_t InstrType, uint32_t OrderMethods) {
  if (Has(OrderMethods, omCcpRepoNegdeals)) {
    if (foundation::AccessManager().FirmKind() == foundation::fkCorporate || InstrType == kDepositInstrument)
      return QStringLiteral("TdlgTransCcpDepositNegdeal");
    return QStringLiteral("TdlgTransCcpRepoNegdeal");
  }
  if (Has(OrderMethods, omNegdeals)) {
    // Ends the search with no dialog, even if the mask also holds omExtRepo or omBktRepo.
    if (InstrType == kNoNegdealInstrument) return QString();
    if (InstrType == kSwapInstrument) return QStringLiteral("TdlgTransSwapNegdeal");
    return QStringLiteral("TdlgTransRpsNegdealA");
  }
  if (Has(OrderMethods, omExtRepo))
    return InstrType == kDepositInstrument ? QStringLiteral("TdlgTransCreditNegdeal")
                                           : QStringLiteral("TdlgTransExtRepoNegdealA");
  if (Has(OrderMethods, omBktRepo)) return QStringLiteral("TdlgTransBktRepoNegdeal");
  return QString();
}

// Ordinary quotes win over repo quotes when a board allows both. An empty name tells the caller
// that there is no quote dialog.
QString TfmMain::GetQuoteDialogClass(uint32_t OrderMethods) {
  if (Has(OrderMethods, omQuotes)) return QStringLiteral("TdlgTransRpsQuoteA");
  if (Has(OrderMethods, omExtRepoQuotes)) return QStringLiteral("TdlgTransExtRepoQuoteA");
  return QString();
}

// Zero stands for "no methods" and is also the answer while there is no session manager, market,
// arithmetic or parameters. Callers need no check of their own, since each mask test then fails.
uint32_t TfmMain::BoardOrderMethods(table::TVyxParams* Params) {
  marketdata::TZarelIface* iface = IvraManagerObject() ? IvraManagerObject()->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = iface ? iface->SecurityArithmetic() : nullptr;
  return math && Params ? math->GetBoardOrderMethods(Params, 0) : 0;
}

// The same answer for a table row instead of parameters, with the same zero when something is
// absent.
uint32_t TfmMain::BoardOrderMethods(table::TVyxRecord* Row) {
  marketdata::TZarelIface* iface = IvraManagerObject() ? IvraManagerObject()->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = iface ? iface->SecurityArithmetic() : nullptr;
  return math && Row ? math->GetBoardOrderMethods(Row, 0) : 0;
}

table::TVyxRecord* TfmMain::TransactionSecurity(table::TVyxParams* Params) {
  return Params ? FindSecurity(Params) : nullptr;
}

// False also when there is no market or no security, so callers fall back to the ordinary,
// non-auction path.
bool TfmMain::IsPrimarySecurity(table::TVyxRecord* SecRow) {
  marketdata::TZarelIface* iface = IvraManagerObject() ? IvraManagerObject()->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = iface ? iface->SecurityArithmetic() : nullptr;
  return math && SecRow && math->IsPrimarySec(SecRow);
}

// Looks at the account first and at the security second. With neither a deposit account nor a
// known security it returns kNoNegdealInstrument, which makes GetNegdealDialogClass return no name
// on an omNegdeals board.
char16_t TfmMain::TransactionInstrumentType(table::TVyxParams* Params) {
  // The positions module answers when it runs (the program's one does not
  // install itself as the services); without either, no account is a deposit one.
  if (Params && Params->Find(QStringLiteral("ACCOUNT"))) {
    const rtl::Variant firm = rtl::VarToStr(Params->Get(QStringLiteral("FIRMID")));
    const rtl::Variant account = rtl::VarToStr(Params->Get(QStringLiteral("ACCOUNT")));
    TmdlPositions* positions = TmdlPositions::Instance();
    // Installed services take precedence; the module's instance is asked only without them and may
    // itself be null, which counts as "not a deposit account".
    const bool deposit = PositionsServicesInstalled() ? PositionsServices().IsDepositAccount(firm, account)
                                                      : positions && positions->IsDepositAccount(firm, account);
    // A deposit account outweighs the type of the security, which is then not looked up.
    if (deposit) return kDepositInstrument;
  }
  table::TVyxRecord* security = TransactionSecurity(Params);
  return security ? GetInstrumentType(security) : kNoNegdealInstrument;
}

// Picks the dialog from the board and the security and returns false when no dialog fits or its
// class is not registered, so the caller can tell that nothing was shown.
bool TfmMain::ShowOrderDialog(table::TVyxParams* Params, transactions::TDialogMode Mode) {
  const char16_t instrType = TransactionInstrumentType(Params);
  const uint32_t methods = BoardOrderMethods(Params);
  QString name;
  // A null Params yields a zero mask and so skips this branch, which is why Params can be
  // dereferenced inside it without a check.
  if (Has(methods, omOrders)) {
    table::TVyxRecord* security = TransactionSecurity(Params);
    if (IsPrimarySecurity(security)) {
      // The underwriter test comes before the order's kind: an underwriter firm gets the agent
      // dialog even when MKTLIMIT is L. For other firms L means the competitive dialog, and any
      // other value, an empty one included, the non-competitive one.
      if (IsUnderwriterFirm(Params))
        name = QStringLiteral("TdlgTransPrimaryDistAgentA");
      else if (rtl::VarToStr(Params->Get(QStringLiteral("MKTLIMIT"))) == QLatin1String("L"))
        name = QStringLiteral("TdlgTransPrimaryDistCompetitiveA");
      else
        name = QStringLiteral("TdlgTransPrimaryDistNonCompetitiveA");
    } else {
      name = Has(methods, omCcpRepoOrders) ? GetCcpRepoOrderDialogClass(instrType) : GetOrderDialogClass();
    }
  } else {
    name = GetQuoteDialogClass(methods);
  }
  const transactions::TTransactionDialogClass* dialogClass =
      name.isEmpty() ? nullptr : transactions::FindTransactionDialogClass(name);
  if (!dialogClass) return false;
  ExecuteTransactionDialog(dialogClass, Params, Mode);
  return true;
}

// Chooses the dialog by the object name of the action that was triggered, not by the board alone,
// so renaming one of these actions changes which dialog opens. Unknown names and senders that are
// no actions get the ordinary order dialog.
void TfmMain::OrderExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  auto* entry = qobject_cast<QAction*>(Sender);
  const QString name = entry ? entry->objectName() : QString();
  table::TVyxParams params;
  // The values go into a local set, so the deletions below are made there and not through the
  // context's own pointer.
  if (Context && Context->GetParams()) params.Assign(Context->GetParams());
  const bool primary = IsPrimarySecurity(TransactionSecurity(&params));
  QString dialog;
  if (name == QLatin1String("OrderBuy") || name == QLatin1String("OrderSell")) {
    // Buying or selling a primary security is handed over with the original sender and context;
    // nothing prepared here is used.
    if (primary) {
      PrimaryDistExecute(Sender, Context);
      return;
    }
    dialog = Has(BoardOrderMethods(&params), omCcpRepoOrders) ? GetCcpRepoOrderDialogClass(u'\0') : GetOrderDialogClass();
  } else if (name == QLatin1String("CcpRepoOrderFromMenu") || name == QLatin1String("CcpRepoOrderFromToolbar")) {
    dialog = GetCcpRepoOrderDialogClass(u'\0');
  } else if (name == QLatin1String("CcpDepositOrderFromMenu")) {
    dialog = GetCcpRepoOrderDialogClass(kDepositInstrument);
  } else if (name == QLatin1String("CcpRepoListOrderFromMenu") || name == QLatin1String("CcpRepoListOrderFromToolbar")) {
    dialog = QStringLiteral("TdlgTransCcpRepoListOrder");
  } else {
    dialog = GetOrderDialogClass();
  }
  // The row's values are taken only from the windows whose rows are securities.
  static const QStringList kSecurityWindows{S("Secs"),     S("FoundSecurities"), S("Orderbook"),
                                            S("OrderbookEQ"), S("DPAuctions"), S("DPBondAuctions"),
                                            S("AuctStats"), S("Baskets"),       S("AuctStatsMoneyMarket")};
  // The active window is asked for its context separately from the one passed in, because the test
  // below concerns the kind of window the user is in.
  table::IVyxBrowser* browser = ActiveBrowser();
  rtl::Ref<table::IVyxContext> active = browser ? browser->GetContext() : nullptr;
  const QString code = active ? active->GetCode() : QString();
  if (primary || !active || !(kSecurityWindows.contains(code) || BookWindowFacts().MarketMaker)) {
    // For a primary security, without an active context, or from an unlisted window that is not a
    // market maker's book, the dialog starts without the row's values. Clearing has to precede the
    // netting update below, or it would wipe what that update puts in.
    params.Clear();
  } else {
    // A CCP REPO order from the book is entered by value when the user's
    // profile says so; any other by quantity.
    const TKVProfile* profile = EditionProfile();
    // All conditions must hold together: the CCP repo dialog, one of the two order books and a
    // profile with the option on. No profile means entry by quantity.
    const bool byValue = dialog == QLatin1String("TdlgTransCcpRepoOrder") &&
                         (code == QLatin1String("Orderbook") || code == QLatin1String("OrderbookEQ")) && profile &&
                         profile->RepoValueAsQuantity;
    // One of the two amounts is dropped so that they cannot contradict each other. The CCP repo
    // dialog opened from Orderbook with RepoValueAsQuantity on loses QUANTITY and keeps
    // ORDERVALUE; opened from Secs it loses ORDERVALUE.
    params.Delete(byValue ? S("QUANTITY") : S("ORDERVALUE"));
    ApplyBasketSecurity(&params);
  }
  // While an administrator nets a member, the order goes out in the netting
  // firm's name whatever the window offered.
  admin::TdlgLiquidationNetting::UpdateParams(&params);
  ExecuteTransactionDialog(transactions::FindTransactionDialogClass(dialog), &params, transactions::dmEnter);
}

// The counterpart of ShowOrderDialog for negotiated deals, with the same meaning of false. A
// deposit account in Params can change the dialog here, because the instrument type looks at the
// account first.
bool TfmMain::ShowNegdealDialog(table::TVyxParams* Params, transactions::TDialogMode Mode) {
  const QString name = GetNegdealDialogClass(TransactionInstrumentType(Params), BoardOrderMethods(Params));
  const transactions::TTransactionDialogClass* dialogClass =
      name.isEmpty() ? nullptr : transactions::FindTransactionDialogClass(name);
  if (!dialogClass) return false;
  ExecuteTransactionDialog(dialogClass, Params, Mode);
  return true;
}

// Removes the values that the chosen way of entry does not fix, so that a copied deal does not
// bring in conflicting amounts, prices or rates. The steps build on each other and their order
// matters.
void TfmMain::AdjustRepoParams(table::TVyxParams* Params, uint32_t Mask) {
  if (!Params) return;
  const uint32_t methods = BoardOrderMethods(Params);
  if (Has(methods, omNegdeals)) {
    // An ENTRYTYPE beginning with V keeps VALUE and drops QUANTITY; any other, an empty one
    // included, does the reverse.
    if (rtl::VarToStr(Params->Get(QStringLiteral("ENTRYTYPE"))).startsWith(u'V')) Params->Delete(QStringLiteral("QUANTITY"));
    else Params->Delete(QStringLiteral("VALUE"));
  }
  // Mask is the caller's choice of board methods to which the original quantity and the removal of
  // both prices apply.
  if (Has(methods, Mask)) {
    if (table::TVyxParam* origin = Params->Find(QStringLiteral("ORIGINQUANTITY"))) {
      const rtl::Variant value = origin->Value();
      // An original quantity that is null or empty is ignored, so it cannot overwrite a usable
      // QUANTITY.
      if (!value.IsNull() && !value.ToString().isEmpty()) Params->Put(QStringLiteral("QUANTITY"), value);
    }
    Params->Delete(QStringLiteral("PRICE1"));
    Params->Delete(QStringLiteral("PRICE2"));
  }
  const QString entry = rtl::VarToStr(Params->Get(QStringLiteral("REPOENTRY")));
  // Only the first character counts, and an empty string is mapped to zero because at(0) needs at
  // least one character. This step comes last and can undo the earlier one: with ORIGINQUANTITY
  // 100 and REPOENTRY 5, QUANTITY is first set to 100 and then deleted.
  switch (entry.isEmpty() ? u'\0' : entry.at(0).unicode()) {
    case u'1': Params->Delete(QStringLiteral("PRICE2")); break;
    case u'2': Params->Delete(QStringLiteral("PRICE1")); break;
    case u'3': Params->Delete(QStringLiteral("REPORATE")); break;
    case u'4': RemoveOrNullParam(Params, QStringLiteral("STARTDISCOUNT")); break;
    case u'5': Params->Delete(QStringLiteral("QUANTITY")); break;
    case u'6': Params->Delete(QStringLiteral("REPOORDERVALUE")); break;
    // Entries 7 and 8 combine others: 7 removes what 5 and 4 remove, 8 what 6 and 4 remove.
    case u'7':
      Params->Delete(QStringLiteral("QUANTITY"));
      RemoveOrNullParam(Params, QStringLiteral("STARTDISCOUNT"));
      break;
    case u'8':
      Params->Delete(QStringLiteral("REPOORDERVALUE"));
      RemoveOrNullParam(Params, QStringLiteral("STARTDISCOUNT"));
      break;
    default: break;
  }
}

// ---- Administrators --------------------------------------------------------------

QString TfmMain::AdminPrefix() { return IsAdministrator() ? QStringLiteral("OPR_") : QString(); }

// Hands the USERFIRMID to the junction for checking and writes nothing back. For users who are not
// administrators, or without a junction, it does nothing.
void TfmMain::EnsureUserFirmID(table::TVyxParams* Params) {
  elements::TUserFirmJunction* join = elements::TUserFirmJunction::Instance();
  if (!Params || !join || !IsAdministrator()) return;
  join->CheckUser(rtl::VarToStr(Params->Get(QStringLiteral("USERFIRMID"))));
}

void TfmMain::AdjustUserFirmID(table::TVyxParams* Params) {
  elements::TUserFirmJunction* join = elements::TUserFirmJunction::Instance();
  if (!Params || !join || !IsAdministrator()) return;
  const QString given = rtl::VarToStr(Params->Get(QStringLiteral("USERFIRMID")));
  // A given user goes through GetValidUser, which may answer with a different one; without a given
  // user the firm's own is looked up by FIRMID.
  const QString user = !given.isEmpty() ? join->GetValidUser(given)
                                        : join->UserOfFirm(rtl::VarToStr(Params->Get(QStringLiteral("FIRMID"))));
  // An empty answer leaves the parameters as they were instead of blanking the user.
  if (!user.isEmpty()) Params->Put(QStringLiteral("USERFIRMID"), user);
}

// Appends the withdraw-all actions to the caller's list in the order given. A name without an
// action is skipped, so no null pointer gets in and the list may be shorter than the names.
void TfmMain::EnumWdAllActions(QList<QAction*>& Actions) {
  // ReportWdAll is the reports module's; FindAction also searches the modules.
  for (const char* name :
       {"WdOrdersAll", "NegdealWdSent", "NegdealWdRecv", "WdAllQuotes", "ReportWdAll", "ExtTradeWdAll", "AdminWdAllSecTrans"})
    if (QAction* action = FindAction(this, S(name))) Actions << action;
}

void TfmMain::UpdateModeStatus(QString& Text) {
  TfmBaseMain::UpdateModeStatus(Text);
  Text += admin::TdlgLiquidationNetting::StatusMessage();
}

// The netting state learns the user first, and the underwriters are loaded last, after the base
// class has finished opening. Without a manager the user ID passed is empty.
void TfmMain::SessionOpened() {
  admin::TdlgLiquidationNetting::SessionUser(IvraManager() ? IvraManager()->UserID() : QString());
  SessionSetupOpened();
  TfmBaseMain::SessionOpened();
  // The session's underwriters, which the order and deal dialogs ask about.
  TUnderWritersTable::Load(MainStore(), IvraManager());
}

// Undoes SessionOpened from the other end: what was loaded last is dropped first, before the base
// class closes the session.
void TfmMain::SessionClosed(bool Abnormal) {
  // The session's tables go with it: nothing may read them through the underwriters.
  TUnderWritersTable::Unload();
  SessionSetupClosed();
  TfmBaseMain::SessionClosed(Abnormal);
}

// Lets go of everything that reads Store before the base class handles its end. The underwriters
// and the junction are released only if they use this very store, so data from another store
// survives.
void TfmMain::StoreDestroyed(connection::TZynClient* Client, table::TVyxStore* Store) {
  if (TUnderWritersTable* agents = TUnderWritersTable::Instance(); agents && agents->Store() == Store)
    TUnderWritersTable::Unload();
  // The filter's list and the junction read the store that goes.
  ReleaseBankAccFilter();
  if (elements::TUserFirmJunction* join = BrokerJoin(); join && join->Store() == Store) join->SetStore(nullptr);
  // The observers read no column of a store that goes.
  if (fTableObservers) fTableObservers->Clear();
  TfmBaseMain::StoreDestroyed(Client, Store);
}

void TfmMain::CancelOperations() {
  TfmBaseMain::CancelOperations();
  // Without netting under way there is nothing more to cancel and the caption needs no change.
  // Otherwise the caption is refreshed after Cancel, when the state has already changed.
  if (!admin::TdlgLiquidationNetting::Active()) return;
  admin::TdlgLiquidationNetting::Cancel();
  UpdateCaption(true);
}

// Decides the OPR_ prefix, the handling of USERFIRMID and the default choice of books.
// TradingAdmins, tested below, is a separate group; membership of one is not derived from the
// other.
bool TfmMain::IsAdministrator() { return foundation::AccessManager().MemberOf(QStringLiteral("Admins")); }

bool TfmMain::AdminMightTrade() { return foundation::AccessManager().MemberOf(QStringLiteral("TradingAdmins")); }

// ---- Roles -----------------------------------------------------------------------

void TfmMain::ListRoleNames(QStringList& Names) {
  TfmBaseMain::ListRoleNames(Names);
  Names << QStringLiteral("RosKazna") << QStringLiteral("SpbKazna") << QStringLiteral("LenRgnKazna");
}

void TfmMain::RoleDisplayName(QString& Text) {
  TfmBaseMain::RoleDisplayName(Text);
  // The first role that matches replaces the base class's text; if none does, that text stays.
  if (IsRosKazna()) Text = QStringLiteral("RosKazna");
  else if (IsSpbKazna()) Text = QStringLiteral("SpbKazna");
  else if (IsLenRgnKazna()) Text = QStringLiteral("LenRgnKazna");
}

// ---- Order types -----------------------------------------------------------------

void TfmMain::EnumOrderTypes(QStringList* List, table::TVyxRecord* Row, QObject* Window) {
  // The base class adds its types first and the ones below are appended. A null List stops the
  // method right after that call.
  TfmBaseMain::EnumOrderTypes(List, Row, Window);
  if (!List) return;
  // Casts across from QObject to the display interface. A window that does not implement it leaves
  // the code empty, so it fits none of the groups below, unlike a null window, which fits them
  // all.
  auto* display = dynamic_cast<table::IVyxDisplay*>(Window);
  QString code;
  if (display) {
    const rtl::Ref<table::IVyxContext> context = display->GetContext();
    if (context) code = context->GetCode();
  }
  // A window fits the actions when none is given or its context is one of
  // theirs (an action's code is its name).
  auto fits = [&](std::initializer_list<const char*> Actions) {
    if (!Window) return true;
    // The comparison ignores case, so a context code in other capitals still matches the action's
    // name.
    for (const char* action : Actions)
      if (code.compare(QLatin1String(action), Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  // Turns ORDER into OPR_ORDER for an administrator and leaves it as it is for others.
  const QString prefix = AdminPrefix();
  const uint32_t methods = BoardOrderMethods(Row);
  const std::initializer_list<const char*> negdealWindows = {"Negdeals", "SentNegdeals", "ReceivedNegdeals"};
  // A CCP repo board ends the list here: its order type is offered alone, even if the mask holds
  // other methods. Without a window this test wins over the CCP deal test below.
  if (Has(methods, omCcpRepoOrders) && fits({"Orders", "SecOrders"})) {
    *List << prefix + S("CCP_REPO_ORDER");
    return;
  }
  if (Has(methods, omCcpRepoNegdeals) && fits(negdealWindows)) {
    *List << prefix + S("CCP_REPO_NEGDEAL");
    return;
  }
  const bool primary = IsPrimarySecurity(Row);
  const char16_t instrType = Row ? GetInstrumentType(Row) : u'\0';
  // An administrator viewing a primary security in Orders gets OPR_AUCTION_ORDER; an ordinary user
  // with an ordinary security gets ORDER.
  if (Has(methods, omOrders) && fits({"Orders", "SecOrders"})) *List << prefix + S(primary ? "AUCTION_ORDER" : "ORDER");
  if (Has(methods, omQuotes) && fits({"SentQuotes", "Quotes"})) *List << prefix + S("QUOTE");
  // ReceivedQuotes is included here but not in the shared list of deal windows, so the repo and
  // credit types are not offered there.
  if (Has(methods, omNegdeals) && fits({"Negdeals", "SentNegdeals", "ReceivedNegdeals", "ReceivedQuotes"}))
    *List << prefix + S("NEGDEAL");
  if (Has(methods, omExtRepo)) {
    // Without a window both variants are offered.
    if (!Window || (fits(negdealWindows) && instrType != kDepositInstrument)) *List << prefix + S("EXT_REPO_NEGDEAL");
    // With a window the two types exclude each other by instrument: a deposit gives
    // CREDIT_NEGDEAL, anything else EXT_REPO_NEGDEAL.
    if (!Window || (fits(negdealWindows) && instrType == kDepositInstrument)) *List << prefix + S("CREDIT_NEGDEAL");
  }
  if (Has(methods, omBktRepo) && fits(negdealWindows)) *List << prefix + S("BKT_REPO_NEGDEAL");
  if (Has(methods, omTransfers)) {
    // The same pattern for transfers: a money instrument gives the cash transfer, other
    // instruments the securities transfer, and no window gives both.
    if (!Window || (fits({"TransferOrders"}) && instrType != kMoneyInstrument)) *List << prefix + S("COMPLEX_TRANSFER");
    if (!Window || (fits({"TransferOrders"}) && instrType == kMoneyInstrument))
      *List << prefix + S("COMPLEX_CASHTRANSFER");
  }
  // Depends on the window alone, not on the board's methods, and carries no administrator prefix.
  if (fits({"NonConfirmedTrades"})) *List << S("CONFIRM_REPORT");
}

// ---- Separated books -------------------------------------------------------------

controls::TVyxContextAction* TfmMain::FindContextAction(QObject* Owner, const QString& Code) {
  controls::TVyxContextAction* found = TfmBaseMain::FindContextAction(Owner, Code);
  if (!found) return nullptr;
  auto* profile = dynamic_cast<TKVProfile*>(shell::detail::HBProfile());
  // Ordinary users work with the separated books in any case; for an administrator the profile
  // option decides, and a missing profile counts as off.
  const bool separate = !IsAdministrator() || (profile && profile->SeparateNegdeals);
  const QString name = found->objectName();
  const char* swapped = nullptr;
  // The swap works both ways. An ordinary user asking for Quotes gets SentQuotes, while an
  // administrator with the option off who asks for SentQuotes gets Quotes. Names outside these two
  // pairs pass through unchanged.
  if (name == QLatin1String("Quotes") && separate) swapped = "SentQuotes";
  else if (name == QLatin1String("SentQuotes") && !separate) swapped = "Quotes";
  else if (name == QLatin1String("Negdeals") && separate) swapped = "SentNegdeals";
  else if (name == QLatin1String("SentNegdeals") && !separate) swapped = "Negdeals";
  if (!swapped) return found;
  // A program without the other book keeps the one found.
  controls::TVyxContextAction* other = TfmBaseMain::FindContextAction(Owner, S(swapped));
  return other ? other : found;
}

// ---- Order packets ---------------------------------------------------------------

void TfmMain::GetOrderPackets(transactions::TOrderPacketManager* PacketManager) {
  // The base class registers its packets first; the kinds below are then added to the same
  // manager.
  TfmBaseMain::GetOrderPackets(PacketManager);
  if (!PacketManager) return;
  // Rows are tried in this order. A new row also needs a case in dialogOf, or its packet is
  // registered without an entry dialog.
  const TPacketKind kinds[] = {
      {1000, "OrderFromMenu", "PktOrders", "ORDER", false, ImporterOf<TVyxQelOrdersImporter>(), nullptr, nullptr,
       "CopyOrder", true,
       "SECCODE,SECBOARD,TRDACCFIRMID,ACCOUNT,BUYSELL,MKTLIMIT,PRICE,QUANTITY,HIDDEN,ORDERVALUE,CLIENTCODE,BROKERREF,"
       "ACTIVATIONTIME,SPLITFLAG,IMMCANCEL,PRICEYIELDENTERTYPE,MMORDER,ACTIVATIONTYPE,CCPTRADETYPE,LIQUIDITYTYPE"},
      {1100, "CcpRepoOrderFromMenu", "PktCcpRepoOrders", "CCP_REPO_ORDER", false, {}, nullptr, nullptr, "CopyOrder",
       true,
       "SECCODE,SECBOARD,TRDACCFIRMID,ACCOUNT,BUYSELL,MKTLIMIT,ORDERVALUE,QUANTITY,VISIBILITYFACTOR,PRICE,LSECCODE,"
       "CLIENTCODE,BROKERREF,ACTIVATIONTIME,SPLITFLAG,IMMCANCEL,PRICEYIELDENTERTYPE,MMORDER,CCPTRADETYPE"},
      {1200, "QuoteFromMenu", "PktQuotes", "QUOTE", true, {}, nullptr, nullptr, "CopyQuote", true,
       "SECCODE,SECBOARD,BUYSELL,PRICE,QUANTITY,SETTLECODE,WITHDRAWFLAG"},
      {1300, "NegdealFromMenu", "PktNegdeals", "NEGDEAL", false, ImporterOf<TVyxQelNegdealsImporter>(),
       "NegdealAccept", "TdlgRpsAcceptPacket", "NegdealCopy", true,
       "ACCEPTEDORDERNO,ACCEPTEDQUOTENO,SECCODE,SECBOARD,TRDACCFIRMID,ACCOUNT,BUYSELL,CPFIRMID,CPUSERALIAS,PRICE,"
       "QUANTITY,VALUE,CLIENTCODE,BROKERREF,MATCHREF,SETTLECODE,REFUNDRATE,CCPTRADETYPE"},
      {1400, "ExtRepoNegdealFromMenu", "PktExtRepoNegdeals", "EXT_REPO_NEGDEAL", false,
       ImporterOf<TVyxExtRepoQelNegdealsImporter>(), "NegdealAccept", "TdlgAcceptPacket", "NegdealCopy", true,
       "ACCEPTEDORDERNO,SECCODE,SECBOARD,TRDACCFIRMID,ACCOUNT,BUYSELL,CPFIRMID,REPOORDERVALUE,QUANTITY,CLIENTCODE,"
       "BROKERREF,MATCHREF,SETTLECODE,REPOTERM,ISOPENREPO,OPENREPOEVERGREENTERM,REPORATE,BENCHMARK,STARTDISCOUNT,"
       "LOWERDISCOUNT,UPPERDISCOUNT,REFUNDRATE"},
      {1500, "CcpRepoNegdealFromMenu", "PktCcpRepoNegdeals", "CCP_REPO_NEGDEAL", false, {}, "NegdealAccept",
       "TdlgAcceptPacket", "NegdealCopy", true,
       "ACCEPTEDORDERNO,SECCODE,SECBOARD,TRDACCFIRMID,ACCOUNT,BUYSELL,CPFIRMID,REPOORDERVALUE,QUANTITY,STARTDISCOUNT,"
       "CLIENTCODE,BROKERREF,MATCHREF,SETTLECODE,REPOTERM,ISOPENREPO,OPENREPOEVERGREENTERM,REPORATE,BENCHMARK,"
       "PERCENTPERIOD,CCPTRADETYPE"},
      {1600, "BktRepoNegdealFromMenu", "PktBktRepoNegdeals", "BKT_REPO_NEGDEAL", false, {}, "NegdealAccept",
       "TdlgAcceptPacket", "NegdealCopy", true,
       "ACCEPTEDORDERNO,SECCODE,SECBOARD,ACCOUNT,BUYSELL,CPFIRMID,REPOORDERVALUE,LSECCODE,CLIENTCODE,BROKERREF,"
       "MATCHREF,SETTLECODE,REPORATE,REPOTERM"},
      {1700, "CreditNegdealFromMenu", "PktCreditNegdeals", "CREDIT_NEGDEAL", false, {}, "NegdealAccept",
       "TdlgAcceptPacket", "NegdealCopy", true,
       "ACCEPTEDORDERNO,SECCODE,SECBOARD,TRDACCFIRMID,ACCOUNT,BUYSELL,CPFIRMID,REPOORDERVALUE,CLIENTCODE,BROKERREF,"
       "MATCHREF,SETTLECODE,REPOTERM,REPORATE,BENCHMARK,REFUNDRATE"},
      {1800, "PrimaryDist", "PktPrimaryDist", "AUCTION_ORDER", false, ImporterOf<TVyxQelPrimaryDistOrdersImporter>(),
       nullptr, nullptr, "CopyOrder", true,
       "SECCODE,SECBOARD,TRDACCFIRMID,ACCOUNT,BUYSELL,MKTLIMIT,PRICE,QUANTITY,ORDERVALUE,CLIENTCODE,BROKERREF,"
       "PRICEYIELDENTERTYPE"},
      {1900, "SecTransferChpoComplex", "PktSecTransfers", "COMPLEX_TRANSFER", false,
       ImporterOf<TVyxQelSecTransfersImporter>(), nullptr, nullptr, "SecTransferComplexCopy", true,
       "SECCODE,SECBOARD,ACCOUNT,BUYSELL,QUANTITY,CPFIRMID,CPACCOUNT,TRANSFERTYPE,RMCHECKFLAGS,CLIENTCODE,BROKERREF,"
       "CPCLIENTCODE,CPBROKERREF,SETTLECODE"},
      {2000, "MoneyTransferComplex", "PktMoneyTransfers", "COMPLEX_CASHTRANSFER", false,
       ImporterOf<TVyxQelMoneyTransfersImporter>(), nullptr, nullptr, "SecTransferComplexCopy", true,
       "SECCODE,SECBOARD,ACCOUNT,BUYSELL,VALUE,CPFIRMID,CPACCOUNT,TRANSFERTYPE,RMCHECKFLAGS,CLIENTCODE,BROKERREF,"
       "CPCLIENTCODE,CPBROKERREF"},
      {2100, "ExtTradeEnter", "PktExtTrades", "EXT_TRADE", true, ImporterOf<TVyxQelExtTradesImporter>(), nullptr,
       nullptr, "ExtTradeCopy", true, "SECCODE,SECBOARD,BUYSELL,LPRICE,LQTY,CURRCODE,SETTLECODE,FORACCOUNT,LARGETRADE,SETTLEDATE,BROKERREF"},
      {2200, "ConfirmTrades", "PktConfirmReports", "CONFIRM_REPORT", true, {}, nullptr, nullptr, nullptr, false,
       "TRADENO,BUYSELL"},
  };
  // The dialog each kind's rows are entered and edited with.
  auto dialogOf = [this](int Position) -> QString {
    // The deal helpers are called with a single method bit, so each kind gets its own dialog
    // without a board being consulted. Kinds 1400 and 1700 share omExtRepo and differ only in the
    // deposit type passed. Kind 2200 has no case and so no dialog.
    switch (Position) {
      case 1000: return GetOrderDialogClass();
      case 1100: return GetCcpRepoOrderDialogClass(u'\0');
      case 1200: return GetQuoteDialogClass(omQuotes);
      case 1300: return GetNegdealDialogClass(u'\0', omNegdeals);
      case 1400: return GetNegdealDialogClass(u'\0', omExtRepo);
      case 1500: return GetNegdealDialogClass(u'\0', omCcpRepoNegdeals);
      case 1600: return GetNegdealDialogClass(u'\0', omBktRepo);
      case 1700: return GetNegdealDialogClass(kDepositInstrument, omExtRepo);
      case 1800: return QStringLiteral("TdlgTransPrimaryDistA");
      case 1900: return QStringLiteral("TdlgTransSecTransferChpoComplex");
      case 2000: return QStringLiteral("TdlgTransMoneyTransferComplex");
      case 2100: return QStringLiteral("TdlgTransExtTradeA");
      default: return QString();
    }
  };
  // Over-the-counter trades keep the framework's page.
  auto frameOf = [](int Position) -> transactions::TOrderPacketFrameClass {
    // An empty frame class is returned for this kind, in contrast to the edition's own pages
    // chosen below.
    if (Position == 2100) return {};
    return Position == 2200 ? ConfirmReportPacketFrameClass() : OrderPacketKVFrameClass();
  };
  auto contextAction = [this](const char* Name) -> controls::TVyxContextAction* {
    // An action that exists but is not a context action also gives null, as does a null name.
    return Name ? qobject_cast<controls::TVyxContextAction*>(FindAction(this, S(Name))) : nullptr;
  };
  for (const TPacketKind& kind : kinds) {
    QAction* action = FindAction(this, S(kind.Action));
    // Kinds whose action is absent or closed to the user are left out entirely, not shown
    // disabled.
    if (!action || !ActionAccessible(action)) continue;
    // Confirmation reports are for the central bank only, even when the action itself is
    // accessible.
    if (kind.Position == 2200 && foundation::AccessManager().FirmKind() != foundation::fkCentralBank) continue;
    const QString caption = foundation::ConstText(S(kind.Caption));
    const transactions::THBDialogClass* acceptClass = HBDialogClass(kind.AcceptClass ? S(kind.AcceptClass) : QString());
    const transactions::THBDialogClass* storeClass =
        kind.StoreDialog ? HBDialogClass(QStringLiteral("TdlgStoreOrdersToPacket")) : nullptr;
    // Kinds that are not fixed go through the shared registration function, which receives the
    // window as well; fixed ones bypass it and are added directly below.
    if (!kind.Fixed) {
      RegisterOrderPacket(*this, PacketManager, kind.Position, caption, S(kind.Transaction), HBDialogClass(dialogOf(kind.Position)),
                          kind.Importer, contextAction(kind.AcceptAction), contextAction(kind.StoreAction), acceptClass,
                          storeClass, S(kind.Columns), frameOf(kind.Position));
      continue;
    }
    // The manager takes ownership of the packet. The system name is the transaction name with a
    // prefix, so quotes become SYS_PKT_QUOTE, the same for administrators and ordinary users.
    PacketManager->Add(kind.Position,
                       std::make_unique<transactions::TOrderPacket>(
                           caption, S(kind.Transaction), S("SYS_PKT_") + S(kind.Transaction),
                           HBDialogClass(dialogOf(kind.Position)), kind.Importer, contextAction(kind.AcceptAction),
                           contextAction(kind.StoreAction), acceptClass, storeClass, S(kind.Columns),
                           frameOf(kind.Position)));
  }
}

}  // namespace edition
