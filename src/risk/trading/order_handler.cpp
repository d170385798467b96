/*
 * Answers what-if questions by trying quantities or collateral amounts on a calculator. An order
 * probe writes the quantity and, where it counts, the commission into the order, applies it, reads
 * the limit from Calculate and rewinds, so the next probe starts from the same positions. The
 * maximum quantity comes from a secant search, the close-position quantity from a ternary one and
 * the provision from a bisection over hundredths. The caller's TRMOrder serves as scratch space:
 * its Qty, Value and Commission are overwritten, and CommissionMissed records a failure anywhere
 * in the search.
 */
#include "risk/trading/order_handler.h"

#include <algorithm>
#include <utility>
#include <cmath>

#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/text/built_in_texts.h"
#include "marketdata/reference/accessors.h"
#include "risk/accounts.h"
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/numeric_functions.h"
#include "risk/risk_consts.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/fixed/decimal_round.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"

namespace risk {

namespace {

// The arguments differ in order between texts: the MinCloseQtyRepo text takes lots, REPO value and
// limit, the CantCloseRepo text limit, lots and REPO value. An edited text must keep the order and
// types its formatting call passes.
const std::pair<const char*, const char16_t*> kTexts[] = {
    {kUnifiedLimitNegative, u"You have a margin call pending"},
    {kUnifiedLimitWdActive, u"All of your active orders should be withdrawn."},
    {kUnifiedLimitWrongBS,
     u"A close position order should have an opposite direction. If you see this message for both buy and sell "
     u"orders choose another security which has open position."},
    {kUnifiedLimitMinCloseQtyRepo,
     u"A close position order at the specified price fully closes a margin call at %d lots (REPO value %s "
     u"${curr_sname}). The Unified limit value will be %s ${curr_sname}"},
    {kUnifiedLimitMinCloseQty,
     u"A close position order at the specified price fully closes a margin call at %d lots. The Unified limit "
     u"value will be %s ${curr_sname}"},
    {kUnifiedLimitCantCloseRepo,
     u"A close position order at the specified price increases the Unified limit to %s ${curr_sname} with %d lots "
     u"(REPO value %s ${curr_sname}). To fully close a margin call try increase the price for sell order or "
     u"decrease the price for buy order."},
    {kUnifiedLimitCantClose,
     u"A close position order at the specified price increases the Unified limit to %s ${curr_sname} with %d lots. "
     u"To fully close a margin call try increase the price for sell order or decrease the price for buy order."},
    {kUnifiedLimitNoWdAssets, u"Assets withdrawal is not possible."},
    {kCalcLackOfData,
     u"Could not perform calculations|Data needed to perform the requested calculations not loaded from the trading "
     u"system yet. Try again later."},
};

// Without a row or a main store the lot size is 1, so Amount then equals Qty.
table::TFixed SecurityLotSize(table::TVyxRecord* SecRow) {
  table::TVyxStore* store = RMSessionHost().MainStore();
  if (!SecRow || !store) return table::TFixed::Create(int64_t(1));
  auto securities = table::CreateHelper<marketdata::TSecuritiesTable>(store, nullptr, true);
  return securities->LotSize(SecRow);
}

// Whole days from the trade-session date to Date.
int DaysFromTradeDate(rtl::TDateTime Date) {
  marketdata::IIvraFacade* facade = RMSessionHost().Facade();
  // Both dates lose their time of day before the subtraction: 45000.25 against a session date of
  // 44998.75 gives 45000 - 44998 = 2, where the plain difference of 1.5 would be cut to 1.
  return int(std::floor(Date) - std::floor(facade ? facade->TradeSessionDate() : 0));
}

// A letter that was not given is left out of the request altogether.
void PutLetter(table::TVyxParams& Params, const char* Name, QChar Letter) {
  if (!Letter.isNull()) Params.Put(QString::fromLatin1(Name), QString(Letter));
}

}  // namespace

void RegisterOrderHandlerTexts() {
  static const bool registered = [] {
    foundation::RegisterBuiltInTexts(foundation::TConsts::Instance(), kTexts);
    return true;
  }();
  (void)registered;
}

// ---- TRMOrder ----

TRMOrder::TRMOrder(bool aIsNegdeal, table::TVyxRecord* aSecRow)
    : TRMOrder(aIsNegdeal, aSecRow, SecurityLotSize(aSecRow)) {}

TRMOrder::TRMOrder(bool aIsNegdeal, table::TVyxRecord* aSecRow, table::TFixed aLotSize)
    : fIsNegdeal(aIsNegdeal), fSecRow(aSecRow), fLotSize(aLotSize) {}

// The day counts are stored, not worked out on reading. Setting an equal code returns early and
// recounts nothing.
void TRMOrder::SetSettleCode(const QString& Value) {
  if (Value == fSettleCode) return;
  fSettleCode = Value;
  for (int leg = 0; leg < 3; ++leg) RefreshSettleDays(leg);
}

void TRMOrder::SetSettleDate(int Leg, rtl::TDateTime Value) {
  if (Value == fSettleDate[size_t(Leg)]) return;
  fSettleDate[size_t(Leg)] = Value;
  RefreshSettleDays(Leg);
}

void TRMOrder::RefreshSettleDays(int Leg) {
  const rtl::TDateTime date = fSettleDate[size_t(Leg)];
  // A date of 0 means not given and counts as -1, which SettleDaysDefined takes as undefined; the
  // session date itself counts as 0.
  fSettleDays[size_t(Leg)] = date != 0 ? DaysFromTradeDate(date) : -1;
}

double TRMOrder::Amount() const { return (table::TFixed::Create(Qty) * fLotSize).ToDouble(); }

// Days between the first two legs: 1 and 8 give 7. An unknown second leg (-1) after a first leg of
// 0 would give -1 and is raised to 0.
int TRMOrder::RepoTerm() const { return std::max(0, fSettleDays[1] - fSettleDays[0]); }

int TRMOrder::Precision() const { return fSecRow ? fSecRow->Decimals() : 0; }

void TRMOrder::SetAccount(table::TVyxRecord* TrdAccRow) {
  FirmID = TrdAccRow->GetDataN(QStringLiteral("FIRMID"));
  Account = TrdAccRow->GetDataN(QStringLiteral("TRDACCID"));
  BankAccID = TrdAccRow->GetDataN(QStringLiteral("BANKACCID"));
}

// ---- TRMOrderHandler ----

TRMOrderHandler::TRMOrderHandler() { RegisterOrderHandlerTexts(); }

// The sign of the price is dropped, so -5 and 5 give the same quantity. The quotient is compared
// with MAX_QTY while still a double, because converting one too large for int64_t is undefined.
int64_t TRMOrderHandler::MaxQtyForAmount(TRMOrder*, double Price) {
  const double p = std::fabs(Price);
  if (p <= 0) return MAX_QTY;
  const double q = MAX_VALUE / p;
  return q < double(MAX_QTY) ? int64_t(std::trunc(q)) : MAX_QTY;
}

// Firm, account, direction and price are always put; most other fields go only when they differ
// from their empty or zero default. SetProbe relies on this when it sets Value to 0, which leaves
// the quantity to describe the order.
std::unique_ptr<table::TVyxParams> TRMOrderHandler::GetCommissionParams(TRMOrder* Order) {
  auto params = std::make_unique<table::TVyxParams>();
  table::TVyxParams& p = *params;
  p.Put(QStringLiteral("FIRMID"), Order->FirmID);
  p.Put(QStringLiteral("ACCOUNT"), Order->Account);
  // A direction not given goes as an empty text: the null character cannot
  // travel in a request.
  p.Put(QStringLiteral("BUYSELL"), Order->BuySell.isNull() ? QString() : QString(Order->BuySell));
  PutLetter(p, "MKTLIMIT", Order->MktLimit);
  PutLetter(p, "SPLITFLAG", Order->SplitFlag);
  PutLetter(p, "IMMCANCEL", Order->ImmCancel);
  if (Order->IsRepo()) p.Put(QStringLiteral("REPOFLAG"), QStringLiteral("Y"));
  PutLetter(p, "PRICEYIELDENTERTYPE", Order->PriceEnterType);
  PutLetter(p, "MMORDER", Order->MMOrder);
  PutLetter(p, "ACTIVATIONTYPE", Order->ActivationType);
  if (table::TVyxRecord* sec = Order->SecRow()) {
    p.Put(QStringLiteral("SECBOARD"), table::AsString(sec, QStringLiteral("SECBOARD")));
    p.Put(QStringLiteral("SECCODE"), table::AsString(sec, QStringLiteral("SECCODE")));
  }
  if (!Order->CpFirmID.isEmpty()) p.Put(QStringLiteral("CPFIRMID"), Order->CpFirmID);
  // For a repo the price parameter carries the repo rate, and Order->Price is not sent.
  p.Put(QStringLiteral("PRICE"), Order->IsRepo() ? Order->RepoRate : Order->Price);
  if (Order->BasePrice != 0) p.Put(QStringLiteral("BASEPRICE"), Order->BasePrice);
  if (Order->Qty != 0) p.Put(QStringLiteral("QUANTITY"), Order->Qty);
  if (Order->Value != 0) p.Put(QStringLiteral("VALUE"), Order->Value);
  if (!Order->SettleCode().isEmpty()) p.Put(QStringLiteral("SETTLECODE"), Order->SettleCode());
  if (Order->IsRepo()) p.Put(QStringLiteral("REPOTERM"), Order->RepoTerm());
  if (Order->Discount != 0) p.Put(QStringLiteral("DISCOUNT"), Order->Discount);
  if (Order->Options.Contains(TRMOrder::rmoOpenDateRepo)) p.Put(QStringLiteral("ISOPENREPO"), QStringLiteral("Y"));
  if (Order->PercentPeriod > 0) p.Put(QStringLiteral("PERCENTPERIOD"), Order->PercentPeriod);
  return params;
}

// Rewinding adds the negated amount, so it has to be called with the same account, asset and
// amount as the append.
void TRMOrderHandler::AlterCollateral(TRMCalculator* Target, TUTLAlterMode Mode, const QString& Account,
                                      const QString& Asset, double Collateral) {
  Target->AddCollateral(Account, Asset, Mode == uamAppend ? Collateral : -Collateral);
}

double TRMOrderHandler::GetCommission(TRMOrder* Order) {
  double commission = 0;
  bool obtained = false;
  if (TCommissionManager::CanQueryCommission(Order->IsNegdeal())) {
    std::unique_ptr<table::TVyxParams> params = GetCommissionParams(Order);
    obtained = TCommissionManager::QueryCommission(Order->RepoFlag, Order->IsNegdeal(), params.get(), commission);
  }
  // The flag is only ever set here; CalculateMaxQty and CalculateClosePositionQty clear it when
  // they start. One failed query among many probes thus marks the whole result.
  if (!obtained) {
    Order->CommissionMissed = true;
    commission = 0;
  }
  return commission;
}

// Qty and Value must be in place before GetCommission, which builds its request from them. A
// quantity of 0 costs nothing and asks nothing.
void TRMOrderHandler::SetProbe(TRMOrder* Order, int64_t Qty, bool WithCommission) {
  Order->Qty = Qty;
  Order->Value = 0;
  Order->Commission = WithCommission && Qty > 0 ? GetCommission(Order) : 0;
}

double TRMOrderHandler::OrderProbe(TRMCalculator* Target, TRMOrder* Order, int64_t Qty, bool WithCommission) {
  SetProbe(Order, Qty, WithCommission);
  // The rewind reads the same order again, so its fields must not change between the two calls, or
  // the calculator would not get back to its earlier positions.
  AlterOrder(Target, uamAppend, Order);
  // Taken back however Calculate ends, so a failed probe leaves no order behind.
  rtl::ScopeGuard rewind([&] { AlterOrder(Target, uamRewind, Order); });
  return Target->Calculate();
}

double TRMOrderHandler::TradeProbe(TRMCalculator* Target, TRMOrder* Order, int64_t Qty, bool WithCommission) {
  SetProbe(Order, Qty, WithCommission);
  AlterTrade(Target, uamAppend, Order);
  rtl::ScopeGuard rewind([&] { AlterTrade(Target, uamRewind, Order); });
  return Target->Calculate();
}

// MaxQtyForAmount counts single units; dividing by the lot size turns them into lots, so 1000
// units at 10 a lot make 100.
int64_t TRMOrderHandler::LotsFor(TRMOrder* Order, double Price) {
  return table::TFixed::Create(MaxQtyForAmount(Order, Price)) / Order->LotSize();
}

// Looks for the quantity at which the limit crosses zero, following the straight line through two
// probes, l on the right and v on the left. With a limit of 1000 - 10 per lot and Hi = 300, the
// probes are -2000 at 300 and -1000 at 200; the line leads to 100, where the limit is 0, and the
// next step lands on 100 again and returns it.
int64_t TRMOrderHandler::SecantSearch(TRMCalculator* Target, TRMOrder* Order, int64_t Lo, int64_t Hi,
                                      bool WithCommission) {
  struct Point {
    int64_t qty;
    double limit;
  };
  const double ul0 = Target->Calculate();
  Point l{Hi, OrderProbe(Target, Order, Hi, WithCommission)};
  // If even the largest quantity keeps the limit from turning negative, one probe settles the
  // question. From here on l always has a negative limit.
  if (l.limit >= 0) return Hi;
  const int64_t m = (Lo + 2 * Hi) / 3;
  Point v{m, OrderProbe(Target, Order, m, WithCommission)};
  Point r = v;
  // A probe may leave the incremental total a rounding away from where it
  // was; the rest of the search counts from the total before it.
  const double ul1 = Target->Calculate();
  Target->UpdateComputedUL(ul0 - ul1);
  // The condition also keeps the divisor below positive.
  while (v.limit > l.limit) {
    // Zero crossing of the line: v = (200, 100) and l = (300, -100) give 200 + 100 * 100 / 200 =
    // 250. When v is negative too, the crossing lies to its left, possibly below 0, hence the
    // clamp.
    int64_t x = v.qty + int64_t(std::trunc(v.limit * double(l.qty - v.qty) / (v.limit - l.limit)));
    if (x < 0) x = 0;
    // Landing on the last probed quantity means the search has settled. If the limit was negative
    // there, the answer is one lot less: 101 becomes 100.
    if (x == r.qty) return x > 0 && r.limit < 0 ? x - 1 : x;
    r = {x, OrderProbe(Target, Order, x, WithCommission)};
    // A crossing left of v occurs only while v is still negative, so both points move left.
    // Otherwise the new probe replaces the end whose sign it shares, and the zero stays between v
    // and l.
    if (x < v.qty) {
      l = v;
      v = r;
    } else if (r.limit >= 0) {
      v = r;
    } else {
      l = r;
    }
  }
  // The limit does not fall from v to l, so there is no line to follow; CalculateMaxQty turns this
  // Hi into MAX_QTY.
  return Hi;
}

int64_t TRMOrderHandler::CalculateMaxQty(TRMCalculator* Target, TRMOrder* Order, double HintPrice,
                                         int64_t UpperQtyLimit) {
  Order->CommissionMissed = false;
  const int64_t maxLots = LotsFor(Order, HintPrice);
  // Without UTSLMaxLimitSet no probe is made and the price alone bounds the quantity.
  const int64_t q = Target->UTSLMaxLimitSet ? SecantSearch(Target, Order, 0, maxLots, CommissionAffects(Order))
                                            : maxLots;
  // Tested before the MAX_QTY case so that the caller's bound still holds when the search finds
  // none: a bound of 50 with q = maxLots = 1000 gives 50. A negative bound means there is none.
  if (UpperQtyLimit >= 0 && UpperQtyLimit < q) return UpperQtyLimit;
  return q == maxLots ? MAX_QTY : q;
}

// Ternary search over whole lots. It relies on the capped limit rising to its highest value and
// not rising again afterwards; equal probes on a flat stretch before the peak would send it the
// wrong way.
int64_t TRMOrderHandler::CalculateClosePositionQty(TRMCalculator* Target, TRMOrder* Order, double aHintPrice,
                                                   double& Limit, int64_t UpperQtyLimit) {
  Order->CommissionMissed = false;
  int64_t hi = LotsFor(Order, aHintPrice);
  if (UpperQtyLimit >= 0 && UpperQtyLimit < hi) hi = UpperQtyLimit;
  int64_t lo = 0;
  const double cap = Target->UTSLMaxLimit;
  const bool withCommission = CommissionAffects(Order);
  while (lo < hi) {
    const int64_t m1 = (2 * lo + hi) / 3;
    int64_t m2 = (lo + 2 * hi) / 3;
    // Two adjacent quantities give the same third: lo = 3 and hi = 4 make both 3. Moving m2 to 4
    // keeps the probes apart and lets the range shrink.
    if (m2 == m1) ++m2;
    // The cap makes all limits above it equal. With a cap of 0, probes of 50 and 80 both count as
    // 0, and the tie moves hi down towards the smaller quantity.
    const double f1 = std::min(TradeProbe(Target, Order, m1, withCommission), cap);
    const double f2 = std::min(TradeProbe(Target, Order, m2, withCommission), cap);
    if (f1 < f2) lo = m1 + 1;
    else hi = m2 - 1;
  }
  // Probed once more without the cap, so Limit is the real value. It also leaves the order holding
  // the quantity returned and its commission.
  Limit = TradeProbe(Target, Order, lo, withCommission);
  return lo;
}

bool TRMOrderHandler::CalculateProvision(QWidget* APopupParent, TRMCalculator* Target, const QString& BankAccID,
                                         const QString& ProvisionAsset, double& Provision) {
  (void)BankAccID;  // the collateral goes to the account "DEFAULT" of the calculator's own bank account
  if (Target->ProvidedUTSF < 0) {
    Provision = 0;
    const foundation::TConsts& consts = foundation::TConsts::Instance();
    forms::TaskMessageDlgFor(APopupParent, consts.GetValue(QString::fromLatin1(kUnifiedLimitNegative)),
                             forms::mtInformation, {forms::mrClose}, 0, 0, nullptr,
                             consts.GetValue(QString::fromLatin1(kUnifiedLimitNoWdAssets)));
    return false;
  }
  Target->CalculationMode = rcmProvision;
  // Restores the mode on every exit, including the ELackOfData thrown below. It sets rcmNormal
  // rather than the mode found on entry.
  rtl::ScopeGuard normal([Target] { Target->CalculationMode = rcmNormal; });
  double threshold = Target->UTSLMaxLimit;
  // The stricter of the two limits applies when both are set.
  if (Target->CONLMaxLimitSet) threshold = std::max(threshold, Target->CONLMaxLimit);
  bool result = true;
  const double ul = Target->Calculate();

  double lower = 0;
  // At or above the threshold collateral can only be withdrawn, so the search runs from minus the
  // position up to 0. Below it, the search runs from 0 up to an estimate of what must be added.
  if (!(threshold > ul)) {
    double settled = 0, planned = 0;
    if (TRMWealth* wealth = Target->Wealth()) {
      // Works on a copy, so the two skip flags do not reach the calculator's own parameters.
      TRMHandlingParams params = Target->Params();
      params.SkipIncomeTransfer = true;
      params.SkipProfileTransfer = true;
      wealth->GetT0Position(kDefaultAccount, ProvisionAsset, &params, settled, planned, Target->Domain());
    }
    lower = -std::max(settled, planned);
  }
  double upper = 0;
  if (!(ul >= threshold)) {
    if (ProvisionAsset == BASE_CURR) {
      upper = std::fabs(ul);
    } else {
      TRMAsset* asset = Target->Domain()->Assets()->Find(ProvisionAsset);
      if (!asset) throw ELackOfData(rtl::Format("RM_PRICERANGE: Invalid provision asset %s", ProvisionAsset));
      const double rtl = asset->PriceRanges()->Count() > 0 ? asset->PriceRanges()->GetItem(0)->RtL : 0;
      if (rtl != 0) {
        // Converts the shortfall into units of the asset, rounded up to hundredths so that
        // rounding does not shrink the range: a limit of -900 with RtL 0.9 and a reciprocal of 1
        // gives 1000.
        upper = RoundDecimal(2, table::drRndUp, std::fabs(ul) / (rtl * asset->FaceValueReciprocal));
      } else {
        upper = std::fabs(ul);
        // Without a price the shortfall itself serves as the bound. The search still runs and
        // fills Provision; only the result tells the caller that the bound was not derived from a
        // price.
        result = false;
      }
    }
  }
  int64_t lo = ToHundredths(table::drHalfDown, lower);
  int64_t hi = ToHundredths(table::drHalfDown, upper);
  // If no probe reaches the threshold, the upper bound itself is returned. With lo above hi the
  // loop does not run, and the result is hi as well.
  int64_t best = hi;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    AlterCollateral(Target, uamAppend, kDefaultAccount, ProvisionAsset, double(mid) / 100);
    double c = 0;
    {
      // The inner block takes the collateral back before the next amount is tried, even if
      // Calculate throws.
      rtl::ScopeGuard back([&] { AlterCollateral(Target, uamRewind, kDefaultAccount, ProvisionAsset, double(mid) / 100); });
      c = Target->Calculate();
    }
    // Assumes that more collateral never lowers the limit. From -10000 to 0 the first probe
    // withdraws 50.00; if the limit holds, best becomes -5000 and the search goes on with larger
    // withdrawals.
    if (threshold > c) {
      lo = mid + 1;
    } else {
      best = mid;
      hi = mid - 1;
    }
  }
  Provision = double(best) / 100;
  return result;
}

}  // namespace risk
