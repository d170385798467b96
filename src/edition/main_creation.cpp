/*
 * Puts the edition's main window together on top of the shell and adds the edition's part to a
 * session's board choice, value sets and options. FormCreate works in a fixed order: behaviour
 * flags, statistics and storage come before the base window's creation, while the steps that look
 * up actions come after it, because that creation loads the catalogue. The session overrides call
 * the base version first and then add their own board groups, value sets or action access. The
 * helpers that take a store, menu or action accept null and then do nothing. FormDestroy takes
 * back the statistics and storage links.
 */
#include "edition/main_creation.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

#include "connection/dialogs/board_groups.h"
#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "controls/desktop/caption_panel.h"
#include "edition/edition_books.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "edition/edition_startup.h"
#include "edition/kv_plugins.h"
#include "edition/kv_storage.h"
#include "edition/mm_stats.h"
#include "edition/session_setup.h"
#include "edition/setup_kv.h"
#include "elements/account_frames.h"
#include "elements/member_frames.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/valuesets/external_value_set.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "marketdata/description/market_types.h"
#include "shell/plugin_manager.h"
#include "table_actions/action_group.h"
#include "windows/base_child.h"
#include "windows/negdeal_books.h"
#include "windows/orderbook_window.h"

namespace edition {
namespace {

// For Latin-1 literals such as table names and action codes. Captions go through Text, which looks
// their key up in the message catalogue.
QString S(const char* Text) { return QString::fromLatin1(Text); }
QString Text(const char* Key) { return foundation::ConstText(S(Key)); }

// Folds a missing store into the missing-table case, so that callers have one pointer to test.
table::TVyxTable* StoreTable(table::TVyxStore* Store, const char* Name) {
  return Store ? Store->Tables()->FindTable(S(Name)) : nullptr;
}

// The market-maker statistics signal after the edition's own signals (100 to 130).
constexpr int kMMStatsSignalPosition = 140;

}  // namespace

// Index is not checked and must lie between 0 and 14, the entries of kCreationSteps; 0 gives
// "creation: interface behaviour".
QString CreationTraceText(int Index) { return S("creation: ") + S(kCreationSteps[Index]); }

foundation::TInterfaceBehaviour EditionBehaviour(table::TVyxMarketTypes Supported) {
  using namespace foundation;
  // The packet dialog's provision calculation (ibCalcProvision) is held back
  // until the window calculates a packet's provision itself
  // (CalculateOrderPacketProvision): until then the dialog would offer a
  // "Calculate Provision..." command that does nothing.
  if (Supported.Contains(table::mktEquities))
    return {ibControlActionsMenu, ibNoChartsToolbar, ibSecFinderToolbar, ibClearingFirmFilter, ibAllowLongBCMessages};
  // Four behaviours stand in both lists, so one meant for every build has to be added twice.
  return {ibControlActionsMenu, ibNoChartsToolbar, ibSecFinderToolbar,
          ibNoMarkets,          ibNoSelectBoards,  ibClearingFirmFilter};
}

void SetItemColors(QAction* Action, const QString& Item, foundation::TZarelColorValues Specified,
                   foundation::TAlphaColor Back, foundation::TAlphaColor Fore) {
  // The cast gives null for a null action as well as for one of another class, so a MainAction
  // result can be passed in unchecked.
  auto* styled = qobject_cast<controls::TVyxStyledAction*>(Action);
  if (!styled || !styled->Colors()) return;
  foundation::TZarelCustomColors* item = styled->Colors()->Find(Item);
  if (!item) {
    item = styled->Colors()->Add();
    item->SetName(Item);
  }
  // Availability only grows here, while the specified set is replaced at the end. If an item has
  // only the fore colour available and the call specifies the back colour, both end up available
  // but only the back colour is specified; the stored fore colour is not touched.
  foundation::TZarelColorValues available = item->Available();
  if (Specified.Contains(foundation::zcvBackColor)) available.Include(foundation::zcvBackColor);
  if (Specified.Contains(foundation::zcvForeColor)) available.Include(foundation::zcvForeColor);
  item->SetAvailable(available);
  if (Specified.Contains(foundation::zcvBackColor)) item->SetBackColor(Back);
  if (Specified.Contains(foundation::zcvForeColor)) item->SetForeColor(Fore);
  item->SetSpecified(Specified);
}

void SetTurboModeColor(QAction* Orderbook) {
  // The 0 for the fore colour is not used, because only the back colour is in the specified set.
  SetItemColors(Orderbook, S("TurboMode"), {foundation::zcvBackColor}, kTurboModeBackColor, 0);
}

void SetIndexColors(QAction* Indexes) {
  const foundation::TZarelColorValues both{foundation::zcvBackColor, foundation::zcvForeColor};
  SetItemColors(Indexes, S("Up"), both, kIndexUpBackColor, kIndexUpForeColor);
  SetItemColors(Indexes, S("Down"), both, kIndexDownBackColor, kIndexDownForeColor);
}

void RemoveAdminMessageItems(QMenu* AdminMenu) {
  if (!AdminMenu) return;
  // actions() returns a copy of the list, so removing an item does not disturb the loop.
  // removeAction takes the item off this menu without deleting it.
  for (QAction* item : AdminMenu->actions()) {
    const QString name = item->objectName();
    if (name == QLatin1String("SendMsg") || name == QLatin1String("AdminMsgPacket")) AdminMenu->removeAction(item);
  }
}

void RegisterEditionWindowClasses() {
  using windows::ClassOf;
  const windows::TBaseChildClass table = ClassOf<windows::TfrBaseBrowse>();
  table->RegisterChild(S("Quotebook"), ClassOf<windows::TfrBrowseQuotes>());
  table->RegisterChild(S("Negdealbook"), ClassOf<windows::TfrBrowseNegdealbook>());
  // Orderbook, OrderbookEQ, RepoQuotebook and RepoNegdealbook.
  RegisterEditionBooks();
}

// ---- Session hooks ----------------------------------------------------------------

int WidenedEnumLength(int Length, int Threshold, int Fallback) {
  // With 30 and 32, a length of 15 doubles to 30, which does not exceed the threshold, and gives
  // 32; 16 gives 32 and 20 gives 40. The pairs used below have an even threshold and a fallback 2
  // above it, so the result is never shorter than the fallback.
  return 2 * Length > Threshold ? 2 * Length : Fallback;
}

// Works from the length each column has at the time of the call, so it must run once per set of
// columns: a second run would double the widened lengths again.
void WidenCorporateEnums(table::TVyxStore* Store) {
  struct TWidened {
    const char* Table;
    int DescriptionThreshold, DescriptionFallback;
  };
  constexpr int kTextThreshold = 10, kTextFallback = 12;
  // TEXT uses one threshold and fallback for these tables; the numbers listed here apply to
  // DESCRIPTION alone.
  for (const TWidened& e : {TWidened{"ENUM_BUYSELL", 30, 32}, TWidened{"ENUM_CCPREPOBUYSELL", 46, 48},
                            TWidened{"ENUM_TRADETYPE", 30, 32}, TWidened{"ENUM_USTRADETYPE", 30, 32}}) {
    table::TVyxTable* table = StoreTable(Store, e.Table);
    if (!table) continue;
    if (table::TVyxColumn* text = table->Columns()->Find(S("TEXT")))
      text->SetLength(WidenedEnumLength(text->Length(), kTextThreshold, kTextFallback));
    if (table::TVyxColumn* description = table->Columns()->Find(S("DESCRIPTION")))
      description->SetLength(WidenedEnumLength(description->Length(), e.DescriptionThreshold, e.DescriptionFallback));
  }
}

bool AddBuySellInformation(table::TVyxStore* Store) {
  table::TVyxTable* buySell = StoreTable(Store, "ENUM_BUYSELL");
  table::TVyxColumn* description = buySell ? buySell->Columns()->Find(S("DESCRIPTION")) : nullptr;
  if (!description) return false;
  // A column already there counts as success and keeps its length and attributes, so the call can
  // be repeated.
  if (buySell->Columns()->Find(S("INFORMATION"))) return true;
  try {
    table::TVyxColumn* information = buySell->Columns()->Add(S("INFORMATION"), table::dtAnsiString);
    // Taken from DESCRIPTION as it is now: a length of 32 gives 132. Widening DESCRIPTION later
    // does not lengthen this column, so any widening belongs before this call.
    information->SetLength(4 * description->Length() + 4);
    // The set is changed in a local copy and takes effect only when it is written back.
    table::TVyxAttributes attributes = information->Attributes();
    attributes.Include(table::caAutoTrim);
    information->SetAttributes(attributes);
    return true;
  } catch (const std::exception& e) {
    // The hints are then not shown; the session goes on.
    qWarning("ENUM_BUYSELL: the column INFORMATION was not added: %s", qUtf8Printable(rtl::ExceptionMessage(e)));
    return false;
  }
}

void FillBuySellInformation(table::TVyxStore* Store) {
  table::TVyxTable* buySell = StoreTable(Store, "ENUM_BUYSELL");
  if (!buySell) return;
  // Done before the check for INFORMATION, so TEXT loses its renderer even when there is no column
  // for the hints.
  if (table::TVyxColumn* text = buySell->Columns()->Find(S("TEXT"))) text->SetRenderer(nullptr);
  table::TVyxColumn* information = buySell->Columns()->Find(S("INFORMATION"));
  table::TVyxColumn* description = buySell->Columns()->Find(S("DESCRIPTION"));
  if (!information || !description) return;
  struct THints {
    const char* Id;
    const char* Repo;
    const char* Credit;
  };
  for (const THints& h : {THints{"B", "BuySellRepoBHint", "BuySellCredBHint"},
                          THints{"S", "BuySellRepoSHint", "BuySellCredSHint"}}) {
    // Looks the row up by a one-part key, the side's code.
    table::TVyxRecord* row = buySell->Records()->Find({rtl::Variant(S(h.Id))});
    if (!row) continue;
    row->Edit();
    // Built from DESCRIPTION each time and not appended to the old value, so a second fill gives
    // the same text. A description "Buy" becomes "Buy (x, y)", with the REPO hint as x and the
    // credit hint as y.
    row->SetDataC(information, rtl::Variant(rtl::Format("%s (%s, %s)", row->GetDataC(description).ToString(),
                                                        Text(h.Repo), Text(h.Credit))));
    row->Post();
  }
}

void AddTraderValueSets(marketdata::TValueSets& Sets) {
  auto add = [&Sets](marketdata::TValueSetType Id, const char* Name, const char* Table, const char* Fields,
                     QStringList Related) {
    auto set = std::make_unique<marketdata::TExternalValueSet>(Id, Text(Name), S(Table), S(Fields), S(Fields), S(Fields),
                                                               QString(), true);
    // The linked tables must be set before the next line, which moves the set into Sets and leaves
    // the local pointer empty.
    set->LinkedTables() = std::move(Related);
    Sets.Add(std::move(set));
  };
  add(marketdata::vstBrokerRefs, "ValueSetBrokerRefs", "SYS_BROKERREFS", "ACCOUNT,CLIENTCODE,REFERENCE",
      {S("TRDACC"), S("CLIENTCODES")});
  add(marketdata::vstMatchRefs, "ValueSetMatchRefs", "SYS_MATCHREFS", "MATCHREF", {});
  add(marketdata::vstCpTrdAccs, "ValueSetCpTrdAccs", "SYS_CPTRDACC", "FIRMID,ACCOUNT", {S("FIRMS")});
}

void RegisterEditionBoardGroups(connection::TBoardGroupManager& Groups) {
  const QString main = S("FNDT"), rps = S("RPS"), rpsCcp = S("RPST"), repoCcp = S("REPT");
  // The main market stands for all four: once it has a group, none of the groups below is
  // registered. Whatever registers a group for it earlier therefore suppresses the whole list.
  if (Groups.MarketHasGroups(main)) return;
  const QString stocks = Text("BoardKeywordStocks"), bonds = Text("BoardKeywordBonds"), fund = Text("BoardKeywordFund"),
                etf = Text("BoardKeywordETF");
  const QString rpsName = Text("BoardNameRps"), repoName = Text("BoardNameRepo");
  auto add = [&Groups](const QString& Market, const QStringList& Keywords, const QString& Caption) {
    // The mode is bgAnyKeyword for every group, which matters where two keywords are given, as for
    // funds.
    Groups.RegisterBoardGroup(Caption, Market, Keywords, connection::bgAnyKeyword);
  };
  auto pair = [](const QString& A, const QString& B) { return rtl::Format("%s: %s", A, B); };
  add(main, {stocks}, Text("BoardNameStocks"));
  add(main, {bonds}, Text("BoardNameBonds"));
  add(main, {fund, etf}, Text("BoardNameFunds"));
  add(rps, {stocks}, pair(rpsName, Text("BoardNameStocks")));
  add(rps, {bonds}, pair(rpsName, Text("BoardNameBonds")));
  add(rps, {fund, etf}, pair(rpsName, Text("BoardNameFunds")));
  add(rps, {Text("BoardKeywordAnonymous")}, rtl::Format("%s %s", Text("BoardKeywordAnonymous"), rpsName));
  add(rps, {Text("BoardKeywordRepoM")}, Text("BoardNameRepoM"));
  add(rps, {stocks}, pair(repoName, Text("BoardNameStocks")));
  add(rps, {bonds}, pair(repoName, Text("BoardNameBonds")));
  add(rps, {Text("BoardNameCentralBank")}, pair(repoName, Text("BoardNameCentralBank")));
  // Each currency adds one group on either CCP market, six in all, with the code serving both as
  // the keyword and as the caption's suffix.
  for (const char* currency : {"USD", "EUR", "CNY"}) {
    const QString code = S(currency);
    add(rpsCcp, {code}, rtl::Format("%s (%s)", Text("BoardNameRpsCcp"), code));
    add(repoCcp, {code}, rtl::Format("%s (%s)", Text("BoardNameRepoCcp"), code));
  }
}

// ---- TfmMain ----------------------------------------------------------------------

foundation::TSignalItemSettings* TfmMain::SignalMMStats() {
  // There may be no profile; the result is then null and callers have to test it.
  TKVProfile* profile = EditionProfile();
  return profile ? profile->SignalSettings().SignalMMStats : nullptr;
}

foundation::TSignalItemSettings* TfmMain::SignalMMStatsExt() {
  TKVProfile* profile = EditionProfile();
  return profile ? profile->SignalSettings().SignalMMStatsExt : nullptr;
}

bool TfmMain::MarketMakerFlag() {
  const TKVProfile* profile = EditionProfile();
  // Without a profile the answer is false.
  return profile && profile->MarketMakerFlag;
}

// Each step starts with next(), so the trace's last entry names the step that was running if
// creation stops. The calls must match kCreationSteps in number and order: there are 15 of each,
// and one more call would read past the array.
void TfmMain::FormCreate() {
  int step = 0;
  auto next = [this, &step] { Trace(CreationTraceText(step++)); };

  next();
  SetGUIBehaviour(EditionBehaviour(marketdata::SupportedMarketTypes));

  // The catalogue makes the bank-account tool window hidden during the
  // shell's creation; one made before stays hidden as well.
  next();
  if (fBankAccToolbar) fBankAccToolbar->hide();

  next();
  // The cast yields null when the module is missing or of another class, and the whole step is
  // then skipped.
  if (auto* stats = qobject_cast<TmdlMMStats*>(ProgramForm(S("mdlMMStats")))) {
    // The window passes itself as the source of the settings; FormDestroy has to detach it again.
    stats->Configure(this, kMMStatsSignalPosition);
    stats->SetBrowsers(stats->StatisticsWindows());
    stats->SetContextActions(findChild<table::TVyxActionGroup*>(S("ctxMMStats"), Qt::FindDirectChildrenOnly));
  }

  next();
  // An existing storage is kept, so its creation is completed only once.
  if (!fKvStorage) {
    fKvStorage = new TKvStorage(this);  // owned by the window, freed first on destruction
    fKvStorage->CompleteCreation();
  }
  // The start-up installs the same class before any window (InstallKvPluginManager);
  // a class given there is kept.
  if (!PluginManagerClass())
    SetPluginManagerClass([](QObject* Owner) { return shell::CreatePluginManager<TKvPluginManager>(Owner); });

  next();
  // The dividing line of the creation: actions, menus and image lists are looked up only below it.
  TfmBaseMain::FormCreate();
  BindSendMsgPrepare();

  next();
  elements::ShowClearingBankAccID = true;

  next();
  // A missing action is let through here, since SetItemColors ignores null.
  SetTurboModeColor(MainAction(S("Orderbook")));

  // Made with the catalogue, which the shell's creation loads; made here when
  // the catalogue did not.
  next();
  if (Actions()) CreateOrderbookEQ(*Actions());

  next();
  // The junction is made with an administrator's session (SetupBroker): the
  // program has one junction, and another part may make it first.
  RemoveAdminMessageItems(AdminMenu);

  next();
  RegisterEditionWindowClasses();

  // LiqNetting is not offered offline: it acts on members' positions and
  // needs the administrator's session and rights.
  next();
  // Each action may be missing; a saved caption then keeps its former value.
  if (QAction* confirm = MainAction(S("ConfirmTrades"))) confirm->setIcon(QIcon());
  if (QAction* allTrades = MainAction(S("AllTrades"))) fSavedAllTradesCaption = allTrades->text();
  if (QAction* byBankAcc = MainAction(S("FilterByBankAcc"))) fSavedFilterByBankAccCaption = byBankAcc->text();

  next();
  for (const QString& name : NegativeColorActions())
    SetNegativeColor(qobject_cast<controls::TVyxContextAction*>(MainAction(name)));

  next();
  SetIndexColors(MainAction(S("Indexes")));

  next();
  InstallSetupKV();

  next();
  // Both image lists must exist, as they are passed on by reference.
  if (PageImages() && Images()) CopyMainImages(*PageImages(), MainImageIndexes(), *Images());
}

// The module is detached only if it still reads from this window, so settings that another owner
// has since given it stay in place.
void TfmMain::FormDestroy() {
  // The statistics module outlives the window: it stops reading this window's
  // profile items.
  if (auto* stats = qobject_cast<TmdlMMStats*>(ProgramForm(S("mdlMMStats"))); stats && stats->Settings() == this)
    stats->Configure(nullptr, kMMStatsSignalPosition);
  fBrokerJoin.reset();
  // Deleting a QObject child removes it from its parent, so the window does not free it a second
  // time. The pointer may be null if creation never reached the storage step.
  delete fKvStorage;
  fKvStorage = nullptr;
}

void TfmMain::PrepareBoardsSelection(bool& NeedToChoose) {
  // The base alone decides NeedToChoose; the edition only adds tables and groups.
  TfmBaseMain::PrepareBoardsSelection(NeedToChoose);
  connection::TIvraManager* facade = IvraManagerObject();
  // A trading system without the exchanges' table offers the boards without them.
  if (facade && SessionMarkets().Contains(table::mktEquities) && facade->FindTable(S("EXCHANGES")))
    facade->LoadTable(S("EXCHANGES"), nullptr, true, {}, marketdata::tltLoad, 0);
  // Reached at every board selection; the check at the start of the registration makes repeats
  // harmless.
  RegisterEditionBoardGroups(connection::BoardGroupManager());
}

void TfmMain::RegisterValueSets(marketdata::TValueSets* Sets) {
  TfmBaseMain::RegisterValueSets(Sets);
  foundation::TAccessManager& access = foundation::AccessManager();
  // Both conditions must hold: the user is in the Traders group and the firm is not a corporate
  // one. Others keep just the base's sets.
  if (Sets && access.MemberOf(S("Traders")) && access.FirmKind() != foundation::fkCorporate) AddTraderValueSets(*Sets);
}

void TfmMain::SetupOptions() {
  TfmBaseMain::SetupOptions();
  const TKVProfile* profile = EditionProfile();
  // Anyone but an administrator gets the separate windows whatever the profile says. An
  // administrator gets them only if the profile asks for it, and the combined ones when there is
  // no profile.
  const bool separate = !IsAdministrator() || (profile && profile->SeparateNegdeals);
  foundation::TAccessManager& access = foundation::AccessManager();
  // The two loops use opposite values, so sent and received windows are never offered together
  // with the combined ones.
  for (const char* name : {"SentNegdeals", "ReceivedNegdeals", "SentQuotes", "ReceivedQuotes"})
    if (QAction* action = MainAction(S(name))) access.UpdateAccessible(action, separate);
  for (const char* name : {"Negdeals", "Quotes"})
    if (QAction* action = MainAction(S(name))) access.UpdateAccessible(action, !separate);
}

}  // namespace edition
