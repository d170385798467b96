/*
 * Fits a session to the user's firm and role: which columns and filters a new store gets, which
 * catalogue entries are offered, how sides and accounts are drawn, and what a changed security row
 * sets off. The firm's flags are gathered in one place and passed on as plain arguments, so the
 * free functions decide from what they are given. The TfmMain hooks below them collect the store,
 * the profile and the modules, in most cases after running the base window's own hook. Missing
 * tables, columns and actions are passed over, since what a session has differs from firm to firm.
 */
#include "edition/session_hooks.h"

#include <QAction>
#include <QToolButton>
#include <QtGlobal>
#include <algorithm>
#include <exception>

#include "admin/reports_module.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "edition/inaccurate_bond.h"
#include "edition/kv_formatters.h"
#include "edition/kv_storage.h"
#include "edition/market_helpers.h"
#include "edition/positions_module.h"
#include "edition/positions_services.h"
#include "foundation/rights/access_manager.h"
#include "foundation/tables/param_refs.h"
#include "rtl/exceptions.h"
#include "shell/ui_customizer.h"
#include "controls/edit/lookup_combo.h"
#include "windows/global_filter.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

// The edition's own roles (UserRolesKV), read with the role document at
// logon. The resource initialiser is called by name from the global
// namespace, where rcc defines it.
static void InitEditionRoleResources() { Q_INIT_RESOURCE(edition_roles); }
// The lambda runs during static initialisation, so the roles are registered before code called
// from main can ask for them. Nothing reads the constant; it exists to give the call a place to
// run.
[[maybe_unused]] static const bool kEditionRolesRegistered = [] {
  InitEditionRoleResources();
  return true;
}();

namespace edition {
namespace {

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

// Goes from the window's name to its action and from the action to the table it names at this
// moment, so a table redirected by SelectRiskTables is followed. Null when there is no store or
// finder, when the action is not a browse action, or when the store lacks the table.
table::TVyxTable* WindowTable(table::TVyxStore* Store, const TActionFinder& Actions, const char* Window) {
  auto* browse = Actions ? qobject_cast<controls::TVyxBrowseAction*>(Actions(Latin(Window))) : nullptr;
  return Store && browse ? Store->Tables()->FindTable(browse->Table()) : nullptr;
}

// Forwards to the positions module while one is installed: the holdings
// filters outlive no store, but the module may start after the first store.
class TInstalledPositions : public IPositionsServices {
public:
  // The installation check comes first and short-circuits, so without a module the answer is false
  // and the module is not asked. It is repeated for each question, which lets a module that starts
  // later take over.
  bool IsDepositAccount(const rtl::Variant& FirmID, const rtl::Variant& Account) override {
    return PositionsServicesInstalled() && PositionsServices().IsDepositAccount(FirmID, Account);
  }
  // Unlike IsDepositAccount, this and the two methods below go straight to the module, so a
  // positions module has to be installed before they are called.
  double DefaultCcpRepoDiscount(table::TVyxRecord* SecRow) override {
    return PositionsServices().DefaultCcpRepoDiscount(SecRow);
  }
  double GetRcRub(const QString& Asset, rtl::TDateTime SettleDate) override {
    return PositionsServices().GetRcRub(Asset, SettleDate);
  }
  double GetBenchmarkValue(bool ExtRepo, const QString& Benchmark, rtl::TDateTime SettleDate) override {
    return PositionsServices().GetBenchmarkValue(ExtRepo, Benchmark, SettleDate);
  }
};

}  // namespace

// Nothing is cached: the flags are read again on each call, so a new logon is seen at once. The
// kind comes from the access manager and the other three from the market helpers, so Treasury can
// be true while Corporate is false.
TSessionFirm CurrentSessionFirm() {
  TSessionFirm firm;
  firm.Corporate = foundation::AccessManager().FirmKind() == foundation::fkCorporate;
  firm.Treasury = IsKazna();
  firm.FederalTreasury = IsRosKazna();
  firm.RepoAuction = IsRepoAuctionFirm();
  return firm;
}

// Both flags are needed: a federal treasury user of another firm kind keeps his own role.
// TfmMain::SetupUserInterface asks this before the base set-up runs.
bool OverridesTreasuryRole(const TSessionFirm& Firm) { return Firm.Corporate && Firm.FederalTreasury; }

// ---- The new store -----------------------------------------------------------------

bool AddNegdealsVisibleColumn(table::TVyxStore* Store, const TActionFinder& Actions) {
  table::TVyxTable* deals = WindowTable(Store, Actions, "Negdeals");
  if (!deals) return false;
  const QString name = Latin("SYS_VISIBLE");
  // A column that is already there counts as success, so a repeated call for the same store does
  // not add it twice.
  if (deals->Columns()->Find(name)) return true;
  try {
    deals->Columns()->Add(name, table::dtBoolean)->SetVisibility(table::viNothing);
    return true;
  } catch (const std::exception& e) {
    // The auction packet then marks no deals; the session goes on.
    qWarning("%s: the column SYS_VISIBLE was not added: %s", qUtf8Printable(deals->Name()),
             qUtf8Printable(rtl::ExceptionMessage(e)));
    return false;
  }
}

void AppendTreasuryFilters(table::TVyxStore* Store, const TActionFinder& Actions, bool FederalTreasury,
                           IPositionsServices& Accounts) {
  if (table::TVyxTable* usTrades = WindowTable(Store, Actions, "USTrades")) {
    try {
      AppendUsTradesFilter(usTrades, FederalTreasury);
    } catch (const std::exception& e) {
      // A table the filter cannot read shows every row rather than none.
      qWarning("%s: the treasury filter was not added: %s", qUtf8Printable(usTrades->Name()),
               qUtf8Printable(rtl::ExceptionMessage(e)));
    }
  }
  // Remembers the tables done so far, because windows are told apart by name but may share a
  // table. If SecPos and SecAccountPos both name table T, the second finds T here and is skipped,
  // so T does not get the same filter twice.
  std::vector<table::TVyxTable*> filtered;
  for (const char* window : {"SecPos", "SecAccountPos", "RmHoldDetl", "RmHold"}) {
    table::TVyxTable* holdings = WindowTable(Store, Actions, window);
    if (!holdings || std::find(filtered.begin(), filtered.end(), holdings) != filtered.end()) continue;
    AppendHoldingsFilter(holdings, FederalTreasury, Accounts);
    filtered.push_back(holdings);
  }
}

// The static object is built on the first call and stays at one address, so a filter may hold the
// reference. It looks for the module when asked, not when the filter is attached.
IPositionsServices& InstalledPositionsServices() {
  static TInstalledPositions installed;
  return installed;
}

// ---- Presence of the catalogue's entries ---------------------------------------------

std::vector<TActionPresence> EditionActionPresence(const TPresenceFacts& Facts) {
  std::vector<TActionPresence> list;
  // A null Column becomes an empty string, which CheckEditionPresence reads as no column asked
  // for.
  auto add = [&list](const char* Name, bool Present, const char* Column = nullptr) {
    list.push_back({Latin(Name), Present, Column ? Latin(Column) : QString()});
  };
  // Without a HasTable function the table counts as absent, and so the entries that depend on it
  // are not offered.
  auto hasTable = [&Facts](const char* Name) { return Facts.HasTable && Facts.HasTable(Latin(Name)); };

  // Entries that are present for everyone are listed too, because being listed is what brings them
  // to the main window's check of rights and tables.
  add("ExtTrades", true);
  for (const char* own : {"RmHoldDetl", "RmHold", "RmPosn", "Positions", "SecPos", "SecAccountPos", "SecAccountPosAll"})
    add(own, Facts.Own);
  for (const char* always :
       {"FirmRmHoldDetl", "FirmRmHold", "FirmRmPosn", "FirmPositions", "FirmSecPos", "FirmSecAccountPos",
        "FirmSecAccountPosAll", "BankAcc", "FirmBankAcc", "BankUse", "FirmBankUse", "Banks", "RmFullCoveredRange",
        "RmIndicative", "RmPriceRange", "RiskRanges", "FirmRiskRanges", "Assets", "DPAuctions", "DPBondAuctions",
        "AuctStats", "ListOrderRefs", "UserTrdAcc", "BestNegdealBook", "SecStats", "Turnover", "PercentPeriods",
        "GCPools", "GCPoolAssets", "RiskFirms", "RiskTrades", "RiskUsers", "RiskFirmUsers", "CcpRepoNegdealFromMenu",
        "CcpRepoNegdealFromToolbar"})
    add(always, true);
  // Hidden just for a corporate firm that is no treasury: Corporate with Treasury gives !(true &&
  // false), which is true, and a firm of another kind gives true as well.
  add("AuctStatsMoneyMarket", !(Facts.Firm.Corporate && !Facts.Firm.Treasury));
  // The benchmarks table came with the interface's version 44.
  add("Benchmarks", Facts.InterfaceVersion > 43);
  add("IssuerConcLimits", hasTable("ISSUERCONCLIMITS"));
  // These two windows share one table, as SelectRiskTables gives them the same name, so the
  // table's presence cannot tell them apart. The column named here decides for each.
  add("ProductSpreads", true, "ASSETTYPE");
  add("ProductSpreadAssets", true, "GROUPASSET");
  // Only the auction firm sends the auction's packets.
  add("AuctionPacket", Facts.Firm.RepoAuction);
  add("FkOrderLimits", Facts.Firm.FederalTreasury);
  add("PriceLimits", hasTable("PRICEMOVELIMIT"));
  for (const char* calc : {"CalcPlannedOps", "CalcWdAssetsSingleCurr", "CalcWdAssetsMultipleCurrs"})
    add(calc, Facts.CanCalculateUTL);
  return list;
}

// ---- Parameter defaults ----------------------------------------------------------------

bool ResolveBankAccDefault(table::TVyxParam* Param, const table::TVyxParam* BankAccFilter) {
  if (!Param || !BankAccFilter || !BankAccFilter->Enabled()) return false;
  // For a filter parameter named BANKACCID the value looked for is "%BANKACCID", and a stored
  // "%bankaccid" matches too.
  const QString wanted = u'%' + BankAccFilter->Name();
  for (int i = 0; i < foundation::ParamValueCount(Param); ++i) {
    const rtl::Variant value = foundation::ParamValueAt(Param, i);
    // A value that is not a string is passed over. The first match ends the search, and SetValue
    // then sets the parameter from the filter, even when the match was one of several values.
    if (value.IsStr() && value.ToString().compare(wanted, Qt::CaseInsensitive) == 0) {
      Param->SetValue(BankAccFilter->Value());
      return true;
    }
  }
  return false;
}

// ---- Drawing -------------------------------------------------------------------------

void AttachDrawingHelpers(table::TVyxStore* Store) {
  if (!Store) return;
  table::TVyxTableList* tables = Store->Tables();
  for (int i = 0; i < tables->Count(); ++i) {
    table::TVyxTable* table = tables->GetItem(i);
    table::TVyxTableColumnList* columns = table->Columns();
    // The books word and colour their sides themselves.
    table::TVyxColumn* buySell = columns->Find(Latin("BUYSELL"));
    // The formatter and the renderer are set on the text column but are given the code column, so
    // BUYSELL itself keeps its own drawing. A table named ORDERBOOK is left out by its ending.
    if (buySell && buySell->IsLookupKey() && !table->Name().endsWith(QLatin1String("BOOK"), Qt::CaseInsensitive))
      if (table::TVyxColumn* text = columns->Find(Latin("BUYSELL.TEXT"))) {
        text->SetFormatter(rtl::Ref<table::IVyxFormat>(new TBuySellFormatter(buySell)));
        text->SetRenderer(rtl::Ref<rtl::IInterface>(new TKVBuySellRenderer(buySell)));
      }
    table::TVyxColumn* firm = columns->Find(Latin("FIRMID"));
    table::TVyxColumn* account = columns->Find(Latin("ACCOUNT"));
    if (!account) account = columns->Find(Latin("TRDACCID"));
    // Ends this table's turn, so the side drawing has to stay above it: a table with BUYSELL but
    // no account column would otherwise lose its side colours.
    if (!firm || !account || !account->MasterTable()) continue;
    // Held by reference count, so the one hinter lives as long as either column still uses it.
    const rtl::Ref<rtl::IInterface> hinter(new TAccountHinter(account, firm));
    account->SetRenderer(hinter);
    if (table::TVyxColumn* bankAcc = columns->Find(Latin("BANKACCID"))) bankAcc->SetRenderer(hinter);
  }
}

// ---- Security rows -------------------------------------------------------------------

void SecurityRowChanged(table::TVyxRecord* Row, marketdata::TUpdateReason Reason, marketdata::TUpdateMoment Moment,
                        uint32_t ChangedFields, TKvAuctStats* AuctStats) {
  if (!Row) return;
  // Both moments of an insert end here, so a new row does not reach the auction statistics even if
  // its mask has the settlement-date bit.
  if (Reason == marketdata::urInsert) {
    // Written while the row is being stored, once: a stored row takes no
    // value outside an edit.
    if (Moment == marketdata::umBefore) TInaccurateBondValidator::FillInaccurateBondFlag(Row);
    return;
  }
  // Waits for the moment after the change, when the row already holds its new values. For other
  // changes the mask lacks the bit and the statistics are left alone.
  if (AuctStats && Moment == marketdata::umAfter && (ChangedFields & TfmMain::kSettleDatesChanged))
    AuctStats->SettleDatesModified();
}

// ==== The edition's main window: the hooks ===========================================

void TfmMain::SecuritiesRecordChanged(marketdata::TZarelMessage* Message, table::TVyxRecord* Row,
                                      marketdata::TUpdateReason Reason, marketdata::TUpdateMoment Moment,
                                      uint32_t ChangedFields) {
  TfmBaseMain::SecuritiesRecordChanged(Message, Row, Reason, Moment, ChangedFields);
  SecurityRowChanged(Row, Reason, Moment, ChangedFields, fKvStorage ? fKvStorage->AuctStats() : nullptr);
}

// SecurityRowChanged tells the statistics of changed dates row by row, while the call to
// SyncSettleDates is made from here on each tick, whether or not a date changed.
void TfmMain::SessionTimer(int Tick) {
  TfmBaseMain::SessionTimer(Tick);
  if (TKvAuctStats* stats = fKvStorage ? fKvStorage->AuctStats() : nullptr) stats->SyncSettleDates();
}

// The base window's answer wins; the bank account is tried just for what it left open. The filter
// exists from SetupBankAccFilter to ReleaseBankAccFilter, and outside that time the parameter
// stays unresolved.
void TfmMain::ResolveParamDefault(table::TVyxParam* Param, bool& Resolved) {
  TfmBaseMain::ResolveParamDefault(Param, Resolved);
  if (!Resolved && fBankAccFilter) Resolved = ResolveBankAccDefault(Param, fBankAccFilter->Filter());
}

void TfmMain::ApplyFirmFilter() {
  TfmBaseMain::ApplyFirmFilter();
  // Rebuilds the account list first, so that it follows the new firm before the widening buttons
  // below are switched off.
  ApplyBankAccFilter();
  // A widened account filter was widened within the previous firm selection.
  if (BankAccLink && BankAccLink->isChecked()) {
    // setChecked does not emit clicked, so the click handler is called by hand. Without it the
    // button would look released while the filter stayed widened.
    BankAccLink->setChecked(false);
    BankAccLinkClick();
  }
  if (BankAccLowerLevel && BankAccLowerLevel->isChecked()) {
    BankAccLowerLevel->setChecked(false);
    BankAccLowerLevelClick();
  }
}

void TfmMain::CustomizeForRole() {
  TfmBaseMain::CustomizeForRole();
  // A federal treasury's corporate user has the section as his own role's
  // already; applying it twice would keep its first values as the originals.
  if (!IsKazna() || shell::TUICustomizer::AppliedRole() == QLatin1String(kTreasuryRole)) return;
  connection::TIvraManager* facade = IvraManagerObject();
  shell::TUICustomizer::CustomizeForRole(Latin(kTreasuryRole), this, MainStore(), facade ? facade->Market() : nullptr);
}

void TfmMain::PrepareEditionDrawing() {
  table::TVyxStore* store = MainStore();
  AttachDrawingHelpers(store);
  // Trades to confirm exist only where the trading system asks for confirmations.
  auto* usTrades = qobject_cast<controls::TVyxBrowseAction*>(MainAction(Latin("USTrades")));
  // Without the action, the store or the table the result is null, which makes confirmed false and
  // so both confirmation entries not accessible.
  table::TVyxTable* trades = usTrades && store ? store->Tables()->FindTable(usTrades->Table()) : nullptr;
  const bool confirmed = trades && trades->Columns()->Find(Latin("CONFIRMED"));
  for (const char* name : {"NonConfirmedTrades", "ConfirmTrades"})
    if (QAction* action = MainAction(Latin(name))) foundation::AccessManager().UpdateAccessible(action, confirmed);
}

void TfmMain::SetupReportsSignal(bool AllowResignal) {
  admin::TmdlReports* reports = admin::TmdlReports::Instance();
  TKVProfile* profile = EditionProfile();
  if (!reports || !profile) return;
  // The module raises the received reports' events; the entry counts them
  // after the received deals'.
  constexpr int kReceivedReportsPosition = 110;
  // The handler keeps a plain pointer to the reports module, so the module has to live as long as
  // the signal can fire.
  SetupSignal(qobject_cast<controls::TVyxBrowseAction*>(reports->ContextAction("ReceivedReports")),
              profile->SignalSettings().SignalReports, nullptr,
              [reports](marketdata::TZarelMessage* Sender, table::TVyxRecord* Row, marketdata::TUpdateReason Reason,
                        marketdata::TUpdateMoment Moment, uint32_t Changed) {
                reports->OnReportsRowChanged(Sender, Row, Reason, Moment, Changed);
              },
              AllowResignal, kReceivedReportsPosition, foundation::spNone);
}

void TfmMain::CheckEditionPresence(table::TVyxStore* Store) {
  TPresenceFacts facts;
  facts.Firm = CurrentSessionFirm();
  const TKVProfile* profile = EditionProfile();
  // False in one case: an administrator whose profile has LoadAllPositions off. A missing profile
  // counts as loading everything.
  facts.Own = !IsAdministrator() || !profile || profile->LoadAllPositions;
  facts.InterfaceVersion = shell::InterfaceVersion;
  const TmdlPositions* positions = TmdlPositions::Instance();
  facts.CanCalculateUTL = positions && positions->CanCalculateUTL();
  facts.HasTable = [Store](const QString& Name) { return Store && Store->Tables()->FindTable(Name); };
  for (const TActionPresence& entry : EditionActionPresence(facts)) {
    QAction* action = MainAction(entry.Name);
    // A present entry that names a column is checked against its window's table and is then
    // finished. One with Present false, or whose action is not a browse action, goes on to the
    // plain check below.
    if (!entry.Column.isEmpty())
      if (auto* browse = qobject_cast<controls::TVyxBrowseAction*>(action); browse && entry.Present) {
        CheckActionPresence(browse, QStringList{entry.Column});
        continue;
      }
    CheckActionPresence(qobject_cast<controls::TVyxContextAction*>(action), entry.Present);
  }
}

}  // namespace edition
