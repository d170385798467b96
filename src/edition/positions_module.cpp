/*
 * Ties the positions module to the life of the table store and the session. Broadcasts drive it:
 * store creation finds the tables and builds the helpers over them, session opening loads their
 * data, and store destruction drops everything again. The helpers and table pointers set up on
 * creation are the state shared by the module's other methods, so each of them tolerates or checks
 * for their absence. The free functions at the end reach the module through a single registered
 * instance and answer false when there is none.
 */
#include "edition/positions_module.h"

#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "edition/ccp_deposit_limits.h"
#include "edition/utl_provider.h"
#include "foundation/application/broadcasts.h"
#include "foundation/rights/access_manager.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "shell/main_window.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/table_helpers.h"
#include "table/view.h"

namespace edition {
namespace {

// The first module constructed, not owned here. It stays registered until that same object is
// destroyed.
TmdlPositions* gInstance = nullptr;

// The module's unit: position lookups in the base currency use the
// edition's code, from before any module exists.
[[maybe_unused]] const bool kStoreSettingsApplied = [] {
  marketdata::ApplyEditionStoreSettings();
  return true;
}();

// Accepts a null table, so the columns of an optional table can be looked up without a test and
// simply come out null.
table::TVyxColumn* FindColumn(table::TVyxTable* Table, const char* Name) {
  return Table ? Table->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
}

}  // namespace

TmdlPositions::TmdlPositions(QObject* Owner) : TmdlHBBaseActions(Owner) {
  setObjectName(QStringLiteral("mdlPositions"));
  if (!gInstance) gInstance = this;
}

// The helpers are released while the module is still whole. The comparison keeps an instance that
// was never registered from clearing the pointer to the one that is.
TmdlPositions::~TmdlPositions() {
  StoreDestroyed();
  if (gInstance == this) gInstance = nullptr;
}

TmdlPositions* TmdlPositions::Instance() { return gInstance; }

risk::TRMProvider* TmdlPositions::NewProvider(QObject* aOwner) {
  return new TUTLProvider(this, aOwner);  // owned by the caller
}

// An unknown account yields a null row, which the overload below turns into false.
bool TmdlPositions::CanCalculateBankAcc(const QString& BankAccID) {
  table::TVyxRecord* row = fBankAccs && fBankAccs->Table() ? fBankAccs->Find(BankAccID) : nullptr;
  return CanCalculateBankAcc(row, true);
}

// Takes a row of either the bank account or the trading account table and works on the bank
// account behind it; a row of another table gives false. CheckPositions false leaves out the
// position lookup, the last and most specific condition.
bool TmdlPositions::CanCalculateBankAcc(table::TVyxRecord* Row, bool CheckPositions) {
  if (!Row || !fBankAccs || !fBankAccs->Table()) return false;
  table::TVyxRecord* bankAccRow = nullptr;
  if (Row->Table() == fBankAccs->Table())
    bankAccRow = Row;
  else if (fTrdAccs && Row->Table() == fTrdAccs->Table())
    bankAccRow = fTrdAccs->BankAccRow(Row);
  if (!bankAccRow || !fCanCalculateUTL) return false;
  const QString firm = table::AsString(bankAccRow, fBankAccs->cFirm);
  connection::TIvraManager* manager = IvraManager();
  // Administrators may calculate for other firms; other users only for the firm they are connected
  // as, and not at all without a facade.
  if (!IsAdministrator() && (!manager || firm != manager->FirmID())) return false;
  if (!CheckPositions) return true;
  const QString bankAcc = table::AsString(bankAccRow, fBankAccs->cBankAcc);
  // A UTSL position in the base currency must exist for the account. Its amount is not looked at.
  return fPositions && fPositions->Table() &&
         fPositions->Find(firm, bankAcc, QStringLiteral("UTSL"), marketdata::BASE_CURR) != nullptr;
}

void TmdlPositions::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  TmdlHBBaseActions::HandleBroadcast(Broadcast);
  switch (Broadcast->Reason()) {
    case foundation::irZarelStoreCreated:
      StoreCreated();
      break;
    case foundation::irZarelSessionOpened:
      SessionOpened();
      break;
    case foundation::irZarelSessionClosed:
      // Closing a session drops only this view, which the next opening rebuilds. Helpers and table
      // pointers stay, because they belong to the store and not to the session.
      fTrdAccCollateralView.reset();
      break;
    case foundation::irZarelStoreDestroyed:
      StoreDestroyed();
      break;
    default:
      break;
  }
}

// Without a facade the request is dropped silently.
void TmdlPositions::LoadTableAndRefresh(const QString& TableName, bool Complete) {
  if (connection::TIvraManager* manager = IvraManager()) manager->LoadTableAndRefresh(TableName, nullptr, Complete, nullptr);
}

QString TmdlPositions::ActionTable(const char* Action, const char* Fallback) const {
  // The main window's catalogue names the table of each window; an action it
  // does not carry leaves the table the trading system calls it.
  if (auto* main = dynamic_cast<shell::TfmBaseMain*>(BaseMainForm()))
    if (auto* browse = qobject_cast<controls::TVyxBrowseAction*>(main->MainAction(QString::fromLatin1(Action))))
      if (!browse->Table().isEmpty()) return browse->Table();
  return QString::fromLatin1(Fallback);
}

// For optional tables: a missing facade or an empty name gives null instead of an error, and
// callers must test the result.
table::TVyxTable* TmdlPositions::FindTable(const QString& Name) const {
  connection::TIvraManager* manager = IvraManager();
  return manager && !Name.isEmpty() ? manager->FindVyxTable(Name) : nullptr;
}

// For tables the module cannot do without; unlike FindTable it insists on a facade.
table::TVyxTable* TmdlPositions::NeedTable(const QString& Name) const {
  connection::TIvraManager* manager = IvraManager();
  VYX_ASSERT(manager, "The positions module has no facade");
  return manager->NeedVyxTable(Name);
}

// Ignores a null table, so optional tables can be passed as they are.
void TmdlPositions::Load(table::TVyxTable* Table, bool Complete) {
  if (Table) LoadTableAndRefresh(Table->Name(), Complete);
}

void TmdlPositions::StoreCreated() {
  // A store that follows another without its destruction starts afresh.
  StoreDestroyed();
  connection::TIvraManager* manager = IvraManager();
  if (!manager) return;
  // 1. The reference helpers of the market description.
  if (marketdata::TZarelIface* market = manager->Market()) {
    fSecurities = market->Securities();
    fCurrencies = market->Currencies();
    fUniqueSecs = market->UniqueSecs();
  }
  // 2. The clearing system's firms when the store has them.
  fFirmsTable = FindTable(ActionTable("RiskFirms", "RISK_FIRMS"));
  if (!fFirmsTable) fFirmsTable = NeedTable(ActionTable("Firms", "FIRMS"));
  fFirmsFullCovered = FindColumn(fFirmsTable, "FULLCOVEREDFLAG");
  // 3. The accounts; both trading-account helpers resolve bank accounts through one helper.
  // The catalogue's bank accounts are the clearing system's; a market without
  // them keeps its own.
  QString bankAcc = ActionTable("BankAcc", "BANKACC");
  if (!FindTable(bankAcc)) bankAcc = QStringLiteral("BANKACC");
  // The bank account helper has to come first, since both trading account helpers below receive a
  // pointer to it.
  fBankAccs = table::CreateHelper<risk::TBankAccTable>(manager, NeedTable(bankAcc), nullptr);
  fTrdAccs = table::CreateHelper<risk::TTrdAccTable>(manager, NeedTable(QStringLiteral("TRDACC")), fBankAccs.get());
  QString riskTrdAcc = ActionTable("TrdAcc", "RISK_TRDACC");
  // After this fallback both trading account helpers work on TRDACC, and the risk helper can be
  // used without asking which market it is.
  if (!FindTable(riskTrdAcc)) riskTrdAcc = QStringLiteral("TRDACC");
  fRiskTrdAccs = table::CreateHelper<risk::TTrdAccTable>(manager, NeedTable(riskTrdAcc), fBankAccs.get());
  // 4, 5. The optional tables.
  fSettleCodesTable = FindTable(QStringLiteral("SETTLECODES"));
  fSettleCodeClearingType = FindColumn(fSettleCodesTable, "CLEARINGTYPE");
  fSettleCodeDeferred = FindColumn(fSettleCodesTable, "DEFERRED");
  fPosnTypeTable = FindTable(QStringLiteral("POSTYPE"));
  if (fPosnTypeTable) fPosnTypeTag = fPosnTypeTable->Columns()->GetName(QStringLiteral("POSITIONTAG"));
  // 6. Orders and deals count only on the equities market.
  marketdata::TZarelIface* market = manager->Market();
  // On other markets the order and deal tables stay null. That alone leaves fCanCalculateUTL false
  // at the end of this method.
  if (market && market->MarketType().Contains(table::mktEquities)) {
    fOrdersTable = NeedTable(ActionTable("Orders", "ORDERS"));
    fOrdersColumns.Init(fOrdersTable, false, false);
    fNegdealsTable = NeedTable(ActionTable("Negdeals", "NEGDEALS"));
    fNegdealsColumns.Init(fNegdealsTable, false, true);
  }
  // 7. The helpers and builders, then the loader over them.
  fHoldings = table::CreateHelper<risk::THoldingsTable>(manager);
  fPositions = table::CreateHelper<risk::TPositionsTable>(manager, nullptr, nullptr);
  fDomainBuilder = std::make_unique<risk::TRMDomainBuilder>(risk::stStock, manager);
  fWealthBuilder = std::make_unique<TRMDepoWealthBuilder>(this, manager);
  fCalculatorBuilder = std::make_unique<risk::TRMCalculatorBuilder>(risk::stStock, manager);
  fBankaccFCLimits = table::CreateHelper<risk::TBankaccFCLimitsTable>(manager);
  fFullCoveredRange = table::CreateHelper<risk::TFullCoveredRangeTable>(manager);
  // Switched on only if all three rate columns are there; a table with just some of them keeps its
  // default mode.
  if (risk::TPercentRiskTable* percentRisk = fDomainBuilder->PercentRisk();
      percentRisk && percentRisk->cLRate && percentRisk->cCRate && percentRisk->cHRate)
    percentRisk->SetBasePointsOnly(true);
  // The loader gets plain pointers to helpers owned by the module and the builders. It must
  // therefore be filled after them, and replacing one of them later means assigning its pointer
  // here again.
  fPositionLoader = std::make_unique<risk::TPositionLoader>();
  fPositionLoader->SecAccInt = fDomainBuilder->SecAccInt();
  fPositionLoader->Positions = fPositions.get();
  fPositionLoader->RmHold = fWealthBuilder->RmHold();
  fPositionLoader->RmPosn = fWealthBuilder->RmPosn();
  fPositionLoader->Holdings = fHoldings.get();
  // 8.
  fCanCalculateUTL = fPosnTypeTable && fTrdAccs->Table() && fDomainBuilder && fCalculatorBuilder && fOrdersTable &&
                     fNegdealsTable;
}

void TmdlPositions::SessionOpened() {
  // The deposit limits' settle dates belong to the session that read them.
  TCcpDepositValidator::SessionOpened();
  connection::TIvraManager* manager = IvraManager();
  // The bank account helper stands for a completed StoreCreated: without it the helpers and
  // builders used below are null too.
  if (!manager || !fBankAccs) return;
  Load(fSecurities ? fSecurities->Table() : nullptr, true);
  Load(fFirmsTable, true);
  Load(fBankAccs->Table(), true);
  // A trading account's collateral partner is found through this view where
  // TRDACC has no CCP account of its own to name it.
  fTrdAccCollateralView.reset();
  // The view is sorted by firm, firm use and main trading account, the key by which a partner is
  // looked up. It is built only if the CCP account column is absent and FIRMUSE is present.
  if (table::TVyxTable* trdAcc = fTrdAccs->Table();
      trdAcc && !FindColumn(trdAcc, "CCPTRDACCID") && FindColumn(trdAcc, "FIRMUSE"))
    fTrdAccCollateralView.reset(trdAcc->Select(QStringLiteral("FIRMID,FIRMUSE,MAINTRDACCID"), QString()));
  Load(fRiskTrdAccs->Table(), true);
  Load(fPosnTypeTable, false);
  fDomainBuilder->Setup();
  // Only corporate firms load the dated bank account positions here.
  if (foundation::AccessManager().FirmKind() == foundation::fkCorporate && fWealthBuilder->RmPosn())
    Load(fWealthBuilder->RmPosn()->Table(), true);
  fCalculatorBuilder->Setup();
  Load(fBankaccFCLimits->Table(), true);
  Load(fFullCoveredRange->Table(), true);
  // Accrued interest for half a year ahead, once: the rows do not change
  // during the session.
  if (auto accInt = table::CreateHelper<risk::TSecAccIntTable>(manager); accInt->Table())
    accInt->Load(accInt->Today() + kAccIntDays, false);
  // Both are null outside the equities market, and Load then does nothing.
  Load(fOrdersTable, false);
  Load(fNegdealsTable, false);
}

// May be called repeatedly and on a module that never had a store: the broadcast, StoreCreated and
// the destructor all use it. Views go before the helpers, and the trading account helpers before
// the bank account helper they point to. The plain pointers are only cleared, as their tables and
// helpers are owned elsewhere.
void TmdlPositions::StoreDestroyed() {
  fTrdAccCollateralView.reset();
  fPosnTypeView.reset();
  fFullCoveredRange.reset();
  fBankaccFCLimits.reset();
  fCalculatorBuilder.reset();
  fWealthBuilder.reset();
  fDomainBuilder.reset();
  fPositions.reset();
  fHoldings.reset();
  fPositionLoader.reset();
  fRiskTrdAccs.reset();
  fTrdAccs.reset();
  fBankAccs.reset();
  fSecurities = nullptr;
  fCurrencies = nullptr;
  fUniqueSecs = nullptr;
  fFirmsTable = nullptr;
  fFirmsFullCovered = nullptr;
  fSettleCodesTable = nullptr;
  fSettleCodeClearingType = fSettleCodeDeferred = nullptr;
  fPosnTypeTable = nullptr;
  fPosnTypeTag = nullptr;
  fOrdersTable = fNegdealsTable = nullptr;
  fOrdersColumns = {};
  fNegdealsColumns = {};
  fCanCalculateUTL = false;
}

// Without an order or a module the answer is false, and MaxQty and MaxValue keep what the caller
// put in them.
bool RunningMaxOrderQty(QWidget* APopupParent, risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) {
  TmdlPositions* positions = TmdlPositions::Instance();
  return Order && positions && positions->CalculateMaxOrderQty(APopupParent, Order, MaxQty, MaxValue);
}

bool RunningOrderSingleLimit(QWidget* APopupParent, risk::TRMOrder* Order, double& Current, double& Planned,
                             bool& CommissionAffects) {
  TmdlPositions* positions = TmdlPositions::Instance();
  return Order && positions &&
         positions->CalculateOrderSingleLimit(APopupParent, Order, Current, Planned, CommissionAffects);
}

// True means that the user has been shown the error here. False, for a calculation other than the
// maximum quantity or without a module, leaves it to the caller.
bool ShownMaxQtyLackOfData(QWidget* APopupParent, const risk::ELackOfData& E, bool ForMaxQty) {
  TmdlPositions* positions = TmdlPositions::Instance();
  if (!ForMaxQty || !positions) return false;
  positions->ShowLackOfDataError(APopupParent, E);
  return true;
}

}  // namespace edition
