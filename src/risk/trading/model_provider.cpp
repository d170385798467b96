/*
 * Builds and caches the domain and the wealths that a subclass fills, hands them to calculators,
 * and turns order rows into TRMOrder objects applied to a calculator. An object enters the cache
 * only after its build has succeeded, and its destroyed signal takes it out again. On the feeding
 * path FeedOrder finds the security, LoadOrder copies the row's fields, and the subclass's handler
 * appends the result as an order or a trade. FeedActiveOrders and TFeedBatch keep one securities
 * helper in fFeedSecurities for that path; without it FeedOrder makes its own for the call.
 */
#include "risk/trading/model_provider.h"

#include <memory>

#include "marketdata/reference/accessors.h"
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/trading/model_builders.h"
#include "risk/trading/order_handler.h"
#include "risk/trading/session_host.h"
#include "rtl/scope_guard.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"

namespace risk {

using table::TVyxRecord;

TRMProvider::TRMProvider(QObject* aOwner) : QObject(aOwner) {}

// The wealths have to go here, while the map and the connections to it still exist: QObject's
// destructor would free them as children only after fWealthList is gone. The loop ends only
// because each notice erases its entry; otherwise it would delete the same pointer twice.
TRMProvider::~TRMProvider() {
  // Each wealth leaves the list through its own destruction notice.
  while (!fWealthList.empty()) delete fWealthList.begin()->second;
  delete fDomain;
}

// fDomain is set only once BuildDomain has returned, so an override must work on the domain it is
// given. Calling GetDomain from there would start another build.
TRMDomain* TRMProvider::GetDomain() {
  if (fDomain) return fDomain;
  auto* domain = new TRMDomain(this);
  rtl::ScopeGuard drop([domain] { delete domain; });
  BuildDomain(domain);
  drop.Cancel();
  fDomain = domain;
  // The domain can be freed before the provider. Comparing the pointer keeps a late notice from
  // clearing a different domain.
  connect(domain, &QObject::destroyed, this, [this, domain] {
    if (fDomain == domain) fDomain = nullptr;
  });
  return fDomain;
}

TRMWealth* TRMProvider::GetWealth(const QString& aFirmID, const QString& aNumber) {
  if (auto it = fWealthList.find(aNumber); it != fWealthList.end()) return it->second;
  auto* wealth = new TRMWealth(this, aFirmID, aNumber);
  rtl::ScopeGuard drop([wealth] { delete wealth; });
  BuildWealth(wealth);
  drop.Cancel();
  fWealthList[aNumber] = wealth;
  // The number is captured by value because aNumber refers to the caller's string, which may be
  // gone when the wealth is destroyed.
  connect(wealth, &QObject::destroyed, this, [this, aNumber, wealth] {
    auto it = fWealthList.find(aNumber);
    if (it != fWealthList.end() && it->second == wealth) fWealthList.erase(it);
  });
  return wealth;
}

TRMCalculator* TRMProvider::NewCalculator(const QString& aFirmID, const QString& aNumber, PRMHandlingParams aParams) {
  // The unique_ptr frees the calculator if a later step throws, the building of the wealth
  // included. PopulateCalculator runs before Populate receives the wealth, so an override cannot
  // count on it yet.
  auto calculator = std::make_unique<TRMCalculator>(GetDomain(), aFirmID, aNumber);
  PopulateCalculator(calculator.get(), aParams);
  calculator->Populate(GetWealth(aFirmID, aNumber), aParams);
  return calculator.release();
}

TRMProvider::TFeedBatch::TFeedBatch(TRMProvider* aProvider) : fProvider(aProvider) {
  // With a helper already in place fOwn stays false, so an inner batch does not release what an
  // outer one still uses.
  if (fProvider->fFeedSecurities) return;
  if (table::TVyxStore* store = RMSessionHost().MainStore()) {
    fProvider->fFeedSecurities = table::CreateHelper<marketdata::TSecuritiesTable>(store, nullptr, true);
    fOwn = true;
  }
}

TRMProvider::TFeedBatch::~TFeedBatch() {
  if (fOwn) fProvider->fFeedSecurities.reset();
}

bool TRMProvider::FeedOrder(TRMCalculator* Target, TVyxRecord* OrderRow, const TRMOrdersColumns& Columns,
                            bool TreatAsTrade, bool FromTradingSystem, const TRMOrderSettleDateProc& GetSettleDate) {
  // Declared outside the if so that a helper made for this call lives until the handler has
  // finished with the rows found through it.
  std::unique_ptr<marketdata::TSecuritiesTable> own;
  marketdata::TSecuritiesTable* securities = fFeedSecurities.get();
  if (!securities) {
    table::TVyxStore* store = RMSessionHost().MainStore();
    if (!store) return false;
    own = table::CreateHelper<marketdata::TSecuritiesTable>(store, nullptr, true);
    securities = own.get();
  }
  const QString board = table::AsString(OrderRow, Columns.cSecBoard);
  TVyxRecord* secRow = securities->Find(board, table::AsString(OrderRow, Columns.cSecCode));
  if (!secRow) return false;
  // Passing the lot size spares the second securities helper that the two-argument constructor
  // would make. The order lives on the stack, so a handler must not keep its address.
  TRMOrder order(Columns.IsNegdeal, secRow, securities->LotSize(secRow));
  // A pool order settles in the pool's own security of the same board.
  if (Columns.cLSecCode && !OrderRow->GetIsNullC(Columns.cLSecCode))
    order.PoolSecRow = securities->Find(board, table::AsString(OrderRow, Columns.cLSecCode));
  LoadOrder(Target, &order, OrderRow, Columns, FromTradingSystem, GetSettleDate);
  if (TreatAsTrade)
    Handler()->DoAlterTrade(Target, uamAppend, &order);
  else
    Handler()->DoAlterOrder(Target, uamAppend, &order);
  return true;
}

void TRMProvider::LoadOrder(TRMCalculator*, TRMOrder* Order, TVyxRecord* Row, const TRMOrdersColumns& Columns,
                            bool FromTradingSystem, const TRMOrderSettleDateProc&) {
  auto letter = [Row](table::TVyxColumn* Column) {
    const QString text = table::AsString(Row, Column);
    return text.isEmpty() ? QChar() : text.at(0);
  };
  // The trading account and direction columns are read without a test, so Columns must supply
  // them. The tested ones may be missing and then leave the order's default.
  Order->FirmID = Columns.cFirmId ? Row->GetDataC(Columns.cFirmId) : rtl::Variant(RMSessionHost().FirmID());
  Order->Account = Row->GetDataC(Columns.cTrdAcc);
  if (Columns.cBankAccID) Order->BankAccID = Row->GetDataC(Columns.cBankAccID);
  Order->BuySell = letter(Columns.cBuySell);
  if (Columns.cMktLimit) Order->MktLimit = letter(Columns.cMktLimit);
  if (Columns.cSplitFlag) Order->SplitFlag = letter(Columns.cSplitFlag);
  if (Columns.cImmCancel) Order->ImmCancel = letter(Columns.cImmCancel);
  if (Columns.cPriceEnterType) Order->PriceEnterType = letter(Columns.cPriceEnterType);
  if (Columns.cMMOrder) Order->MMOrder = letter(Columns.cMMOrder);
  if (Columns.cActivationType) Order->ActivationType = letter(Columns.cActivationType);
  if (Columns.cCpFirmID) Order->CpFirmID = table::AsString(Row, Columns.cCpFirmID);
  // The row's own benchmark wins. Only an order that did not come from the trading system falls
  // back on the benchmark of a floating-rate security.
  if (Columns.cBenchmark && !Row->GetIsNullC(Columns.cBenchmark)) {
    Order->Benchmark = table::AsString(Row, Columns.cBenchmark);
  } else if (!FromTradingSystem && Order->SecRow()) {
    if (table::TVyxStore* store = RMSessionHost().MainStore()) {
      auto securities = table::CreateHelper<marketdata::TSecuritiesTable>(store, nullptr, true);
      marketdata::TSecuritiesTable::TFloatingRate rate;
      if (securities->IsFloatingRateSecurity(Order->SecRow(), rate)) Order->Benchmark = rate.BenchmarkID;
    }
  }
  if (FromTradingSystem || !Columns.cCommission)
    Order->Commission = 0;
  else
    Order->Commission = table::AsDouble(Row, Columns.cCommission, 0);
  if (Columns.cSettleCode2) Order->SettleCode2 = table::AsString(Row, Columns.cSettleCode2);
}

int FeedActiveOrders(TRMProvider* Provider, TRMCalculator* Target, table::TVyxTable* Table,
                     const TRMOrdersColumns& Columns, const TRMOrderSettleDateProc& GetSettleDate) {
  int fed = 0;
  if (table::TVyxStore* store = RMSessionHost().MainStore())
    Provider->fFeedSecurities = table::CreateHelper<marketdata::TSecuritiesTable>(store, nullptr, true);
  // Releases the helper on every way out, a throwing FeedOrder included.
  const rtl::ScopeGuard drop([Provider] { Provider->fFeedSecurities.reset(); });
  table::TVyxRecordList* rows = Table->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetRecord(i);
    if (!table::AsString(row, Columns.cStatus).startsWith(u'O')) continue;
    // Without a bank account column no row can be matched to the calculator, so nothing is fed.
    if (!Columns.cBankAccID || table::AsString(row, Columns.cBankAccID) != Target->Number()) continue;
    if (!Columns.cBalance || row->GetIsNullC(Columns.cBalance)) continue;
    // Fed as an order from the trading system, for which the base LoadOrder sets the commission to
    // 0. Rows that FeedOrder refuses are passed over and not counted.
    if (Provider->FeedOrder(Target, row, Columns, false, true, GetSettleDate)) ++fed;
  }
  return fed;
}

}  // namespace risk
