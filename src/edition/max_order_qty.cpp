/*
 * Finds the largest quantity in whole lots that an order may carry, and the money value of that
 * quantity. CalculateMaxOrderQty sets the results to zero, calls FindMaxOrderQty and turns its
 * data and arithmetic errors into a message. FindMaxOrderQty prices one unit, may cap the quantity
 * through GetQtyLimitT0, lets the risk handler search below that cap, and passes the result to
 * ClampToFullCovered. The free functions do the lot arithmetic and keep no state.
 * CalculateOrderSingleLimit uses the same provider and calculator to give the limit before and
 * after one order.
 */
#include "edition/max_order_qty.h"

#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <memory>

#include "connection/session/facade.h"
#include "forms/dialog_parameters.h"
#include "forms/task_dialog.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "risk/calculator.h"
#include "risk/numeric_functions.h"
#include "risk/risk_consts.h"
#include "risk/trading/model_provider.h"
#include "risk/trading/order_handler.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/record.h"
#include "table/record_helpers.h"

namespace edition {

using risk::MAX_QTY;
using risk::MAX_VALUE;
using risk::TRMOrder;
using table::TFixed;

namespace {

// The end date of a one-leg order's full-covered walk: no end.
constexpr rtl::TDateTime kFullCoveredNoEnd = 2147483647.0;

// A negative scale counts as no decimals, so the rounding in LotsOfMoney never goes coarser than
// whole units.
int LotSizeDecimals(TFixed LotSize) { return std::max<int>(LotSize.Scale, 0); }

QString MaxQtyText(const char* Key) {
  // Registered on each lookup, so that the key is in the catalogue whichever message comes first.
  risk::RegisterOrderHandlerTexts();
  return foundation::TConsts::Instance().GetValue(QString::fromLatin1(Key));
}

// The catalogue's texts name the currency through the translation's
// variables; a translation without them shows the text as it is.
QString WithCurrencyName(const QString& Text) {
  try {
    bool expanded = false;
    return foundation::Translator().ExpandVariables(Text, QStringLiteral("TmdlPositions"), QString(), expanded);
  } catch (const rtl::Exception&) {
    return Text;
  }
}

void ShowMaxQtyMessage(QWidget* APopupParent, const QString& Message, const QString& Explanation) {
  forms::TaskMessageDlgFor(APopupParent, Message, forms::mtInformation, {forms::mrClose}, 0, 0, nullptr, Explanation);
}

QString FormattedAmount(double X) { return risk::FormatAmount(true, 2, X); }

// The busy cursor from here to the end of the scope, whichever way it ends.
class MaxQtyBusyCursor {
public:
  MaxQtyBusyCursor() { marketdata::FacadeShowBusyCursor(true); }
  ~MaxQtyBusyCursor() { marketdata::FacadeShowBusyCursor(false); }
  // A copy would switch the busy cursor off a second time when it is destroyed.
  MaxQtyBusyCursor(const MaxQtyBusyCursor&) = delete;
  MaxQtyBusyCursor& operator=(const MaxQtyBusyCursor&) = delete;
};

}  // namespace

int64_t LotsOfMoney(double Money, double UnitValue, TFixed LotSize) {
  // Tested before dividing, because a floating-point division by zero gives infinity or NaN and
  // raises nothing by itself.
  if (UnitValue == 0 || !std::isfinite(UnitValue))
    throw rtl::EZeroDivide(rtl::Format("Unit value %g cannot divide %g", UnitValue, Money));
  // Rounding down first keeps a fraction of a unit from being counted. Money 1000 at unit value 3
  // gives 333.33, cut to 333 for a lot size without decimals; with lots of 10 that makes 33 lots.
  const double units = risk::RoundDecimal(LotSizeDecimals(LotSize), table::drRndDown, Money / UnitValue);
  // Stops an infinite or NaN quotient, such as one from NaN money, before it is turned into fixed
  // point.
  if (!std::isfinite(units)) throw rtl::EOverflow(rtl::Format("Lots of %g at %g", Money, UnitValue));
  return TFixed(units) / LotSize;
}

int64_t LotsOfUnits(double Units, TFixed LotSize) { return TFixed(Units) / LotSize; }

double LotValue(TFixed LotSize, double UnitValue) { return (LotSize * TFixed(UnitValue)).ToDouble(); }

double ValueOfLots(int64_t Qty, double LotValue) { return risk::MultiplyRounded(2, double(Qty), LotValue); }

// Figures with Param2 in their name are units and those with Param3 are money, so each goes
// through its own conversion to lots. In the two-leg branches a figure that is not set is replaced
// by MAX_QTY or MAX_VALUE and so does not bind. The money conversion still runs there, and a zero
// UnitValue raises EZeroDivide even when no cash figure is set.
int64_t ClampToFullCovered(int64_t MaxQty, const TFullCoveredOrder& Order,
                           const TmdlPositions::TFullCoveredLimits& Limits,
                           const TmdlPositions::TFullCoveredParams& Params) {
  const auto money = [&Order](double Money) { return LotsOfMoney(Money, Order.UnitValue, Order.LotSize); };
  // The smallest of MaxQty and the given lots, but not below 0: MaxQty 50 with lots 30 and 80
  // gives 30, and a single -5 gives 0.
  const auto clamp = [MaxQty](std::initializer_list<int64_t> Lots) {
    return std::max<int64_t>(std::min({MaxQty, std::min(Lots)}), 0);
  };
  // Turns an amount on the second leg's date into the principal whose interest it covers: 1000 at
  // a factor of 0.05 gives 20000. The callers rule out a zero factor first.
  const auto perFactor = [&Order](double Money) {
    return risk::DivideRounded(2, table::drHalfUp, Money, Order.RepoFactor);
  };
  if (Order.TwoLeg) {
    if (Order.BuySell == u'B' && (Limits.Limit2Set || Limits.Limit3Set)) {
      const int64_t qtyA =
          Limits.Limit2Set && Params.Param2Set1 ? LotsOfUnits(Params.Param2Date1, Order.LotSize) : MAX_QTY;
      // Only a positive factor makes the second leg's cash bind a buy; with a zero or negative one
      // the cash side stays at MAX_VALUE.
      const double cash =
          Limits.Limit3Set && Params.Param3Set2 && Order.RepoFactor > 0 ? perFactor(Params.Param3Date2) : MAX_VALUE;
      return clamp({qtyA, money(cash)});
    }
    if (Order.BuySell == u'S' && Limits.Limit3Set) {
      const double cash1 = Params.Param3Set1 ? Params.Param3Date1 : MAX_VALUE;
      // The mirror case for a sell: only a negative factor binds. Both signs are turned, so 500 at
      // -0.05 becomes -500 / -0.05 = 10000.
      const double cash2 = Params.Param3Set2 && Order.RepoFactor < 0 ? perFactor(-Params.Param3Date2) : MAX_VALUE;
      return clamp({money(cash1), money(cash2)});
    }
    return MaxQty;
  }
  // Without the first leg's date the caller gathers no figures, so there is nothing to clamp to.
  if (!Order.FirstLegKnown) return MaxQty;
  // With one leg, a buy is bound by money and a sell by units, both taken at the first date. In
  // the two-leg case above it is the buy that units bind.
  if (Order.BuySell == u'B' && Limits.Limit3Set && Params.Param3Set1) return clamp({money(Params.Param3Date1)});
  if (Order.BuySell == u'S' && Limits.Limit2Set && Params.Param2Set1)
    return clamp({LotsOfUnits(Params.Param2Date1, Order.LotSize)});
  return MaxQty;
}

// ---- the positions module's answers ----

void TmdlPositions::ShowLackOfDataError(QWidget* APopupParent, const risk::ELackOfData& E) {
  const QString text = MaxQtyText(risk::kCalcLackOfData);
  // The catalogue text holds message and explanation in one string, parted by the first bar: "A|B"
  // gives message "A" and explanation "B". Without a bar the whole text is the message. The
  // exception's own text goes into the memo.
  const qsizetype bar = text.indexOf(u'|');
  const QString message = bar < 0 ? text : text.left(bar);
  const QString explanation = bar < 0 ? QString() : text.mid(bar + 1);
  forms::ExecuteTaskDialog(APopupParent, QString(), explanation, {forms::mrClose}, QStringList(),
                           std::make_unique<forms::TdpMemo>(E.Message(), true), nullptr, message, QString(),
                           forms::mtInformation, nullptr, 0, 0, nullptr);
}

// Lots available right now, either from money at aPrice or from the security held. Gaps are
// treated differently: a missing positions table raises ELackOfData, while a missing security row,
// holdings table or holding gives 0 lots.
int64_t TmdlPositions::GetQtyLimitT0(TRMOrder* Order, double aPrice, bool ControlMoney) {
  table::TVyxRecord* secRow = Order->SecRow();
  if (!secRow) return 0;
  const TFixed lotSize = Order->LotSize();
  if (ControlMoney) {
    const QString curr = table::AsString(secRow, QStringLiteral("CURRENCYID"));
    const QString tag = GetPosnTag(curr, QStringLiteral("Y"));
    // Has to come before the lines below, which take their columns from fPositions.
    if (!fPositions) throw risk::ELackOfData(QStringLiteral("POSITIONS table not found"));
    const QString firm = rtl::VarToStr(Order->FirmID), bankAcc = rtl::VarToStr(Order->BankAccID);
    double money = GetPosition(firm, bankAcc, tag, curr, fPositions->cPlanned, fPositions->cMaxLimit);
    // The settlement balance column is optional. Where it exists the larger figure counts: 100 and
    // 250 give 250.
    if (fPositions->cSettleBal) money = std::max(money, GetPosition(firm, bankAcc, tag, curr, fPositions->cSettleBal));
    return LotsOfMoney(money, aPrice, lotSize);
  }
  if (!fHoldings || !fHoldings->Table()) return 0;
  table::TVyxRecord* row =
      fHoldings->Find(Order->FirmID, table::AsString(secRow, QStringLiteral("SECCODE")), Order->Account);
  if (!row) return 0;
  TFixed free = table::AsFixed(row, fHoldings->cPlanned);
  // The part already limited for sale is not free. Planned 100 less 30 leaves 70, which is 7 lots
  // of 10.
  if (fHoldings->cLimitSell) free = free - table::AsFixed(row, fHoldings->cLimitSell);
  return free / lotSize;
}

bool TmdlPositions::CalculateMaxOrderQty(QWidget* APopupParent, TRMOrder* Order, int64_t& aMaxQty,
                                         double& aMaxValue) {
  // Cleared first, because FindMaxOrderQty can return false without touching either result.
  aMaxQty = 0;
  aMaxValue = 0;
  try {
    return FindMaxOrderQty(APopupParent, *Order, aMaxQty, aMaxValue);
  } catch (const risk::ELackOfData& e) {
    // FindMaxOrderQty may have stored a quantity before a later step raised the error, so each
    // handler clears both results again. Exceptions of other kinds pass through to the caller.
    aMaxQty = 0;
    aMaxValue = 0;
    ShowLackOfDataError(APopupParent, e);
  } catch (const rtl::EIntError& e) {
    // An overflow must not pass for "not limited": the trader is told and
    // the frames show no quantity.
    aMaxQty = 0;
    aMaxValue = 0;
    ShowMaxQtyMessage(APopupParent, QStringLiteral("overflow"), e.Message());
  } catch (const rtl::EMathError& e) {
    aMaxQty = 0;
    aMaxValue = 0;
    ShowMaxQtyMessage(APopupParent, QStringLiteral("overflow"), e.Message());
  }
  return false;
}

// Needs an account, a security row, a side of "B" or "S" and a settlement code, or it raises
// ELackOfData. It returns true when a quantity was found, which may be 0, and false after telling
// the user why there is none. It may leave Order.Qty changed to 1.
bool TmdlPositions::FindMaxOrderQty(QWidget* APopupParent, TRMOrder& Order, int64_t& aMaxQty, double& aMaxValue) {
  if (rtl::VarToStr(Order.Account).isEmpty() || !Order.SecRow() || (Order.BuySell != u'B' && Order.BuySell != u'S') ||
      Order.SettleCode().isEmpty())
    throw risk::ELackOfData(QStringLiteral("TrdAccRow=nil or SecRow=nil or invalid BuySell/SettleCode"));
  table::TVyxRecord* secRow = Order.SecRow();
  const QString asset1 = table::AsString(secRow, QStringLiteral("ASSET"));
  const QString asset2 = table::AsString(secRow, QStringLiteral("CURRENCYID"));
  MaxQtyBusyCursor busy;

  // The calculator goes before its provider.
  const std::unique_ptr<risk::TRMProvider> provider(NewProvider(nullptr));
  // Locals are destroyed in reverse order, so the calculator has to be declared after the
  // provider.
  const std::unique_ptr<risk::TRMCalculator> calc(
      provider->NewCalculator(rtl::VarToStr(Order.FirmID), rtl::VarToStr(Order.BankAccID), nullptr));
  risk::TRMOrderHandler* handler = provider->Handler();
  // Stays at MAX_QTY, meaning no cap, unless the check for immediate settlement below lowers it.
  int64_t qtyCap = MAX_QTY;

  // A negative number of days for the second leg marks an order with one leg.
  const bool twoLeg = Order.SettleDays2() >= 0;
  double unitValue = 0, repoFactor = 0;
  if (twoLeg) {
    unitValue = GetRepoUnitValue(Order.RepoFlag, secRow, Order.SettleDays1(), Order.Discount, Order.Amount());
    // A rate of 10 over half a year gives 10 / 100 * 0.5 = 0.05. A negative rate gives a negative
    // factor, and the sign decides which side ClampToFullCovered binds.
    repoFactor = Order.RepoRate / 100 * YearFraction(Order.SettleDate1(), Order.SettleDate2());
  } else {
    unitValue = GetUnitValue(secRow, Order.SettleDays1(), Order.Price, 0, Order.Amount());
  }

  if (NotCentral(Order.SettleCode()) || Order.SettleDays1() < 0) {
    // Money binds an ordinary buy and a CCP REPO sell, the security an
    // ordinary sell and a CCP REPO buy.
    const bool controlMoney = (Order.BuySell == u'S') == (Order.RepoFlag == risk::TCommissionManager::rfCcpRepo);
    qtyCap = GetQtyLimitT0(&Order, unitValue, controlMoney);
  }

  const double lotValue = LotValue(Order.LotSize(), unitValue);
  if (!fPositions) throw risk::ELackOfData(QStringLiteral("POSITIONS table not found"));
  const double planned = GetPosition(Order.FirmID, Order.BankAccID, QStringLiteral("UTSL"), marketdata::BASE_CURR,
                                     fPositions->cPlanned, true);
  bool result = false;
  // The planned position is below the calculator's limit, so only an order that improves it is of
  // use. The steps below look for a closing quantity instead of the ordinary maximum.
  if (calc->UTSLMaxLimit > planned) {
    const QString negative = MaxQtyText(risk::kUnifiedLimitNegative);
    const double current = GetPosition(Order.FirmID, Order.BankAccID, QStringLiteral("UTSL"), marketdata::BASE_CURR,
                                       fPositions->cCurrent, true);
    // A closing quantity is worked out only when the current and planned positions agree exactly;
    // a NaN on either side counts as a difference.
    if (current != planned || std::isnan(current) || std::isnan(planned)) {
      ShowMaxQtyMessage(APopupParent, negative, MaxQtyText(risk::kUnifiedLimitWdActive));
      return false;
    }
    // Tries the order with a single lot to see which way it moves the limit. If the result falls
    // below the planned position, the order is on the wrong side and is refused; an equal result
    // passes.
    Order.Qty = 1;
    handler->AlterOrder(calc.get(), risk::uamAppend, &Order);
    const double probe = calc->Calculate(true);
    // Takes the trial lot out again, so that the closing search starts from a calculator without
    // this order.
    handler->AlterOrder(calc.get(), risk::uamRewind, &Order);
    if (planned > probe) {
      ShowMaxQtyMessage(APopupParent, negative, MaxQtyText(risk::kUnifiedLimitWrongBS));
      return false;
    }
    double limit = 0;
    aMaxQty = handler->CalculateClosePositionQty(calc.get(), &Order, unitValue, limit, qtyCap);
    // Set here because the messages below print it; it is worked out again after the clamp.
    aMaxValue = ValueOfLots(aMaxQty, lotValue);
    result = true;
    // The limit reached with aMaxQty decides the text: still short of the required one, or enough
    // to close. The two texts take their arguments in different orders, the limit first in one and
    // last in the other.
    if (calc->UTSLMaxLimit > limit)
      ShowMaxQtyMessage(APopupParent, negative,
                      WithCurrencyName(rtl::Format(MaxQtyText(risk::kUnifiedLimitCantCloseRepo), FormattedAmount(limit), aMaxQty,
                                                 FormattedAmount(aMaxValue))));
    else
      ShowMaxQtyMessage(APopupParent, negative,
                      WithCurrencyName(rtl::Format(MaxQtyText(risk::kUnifiedLimitMinCloseQtyRepo), aMaxQty,
                                                 FormattedAmount(aMaxValue), FormattedAmount(limit))));
  } else {
    aMaxQty = handler->CalculateMaxQty(calc.get(), &Order, unitValue, qtyCap);
    result = true;
  }

  // The clamp can only lower a positive quantity, so at 0 the limits need not be gathered.
  if (result && aMaxQty > 0) {
    TFullCoveredLimits limits;
    GetFullCoveredLimits(Order.FirmID, Order.BankAccID, Order.Account, asset1, asset2, limits);
    TFullCoveredParams params;
    // Filled by position, so the values must follow the order of the fields in TFullCoveredOrder.
    TFullCoveredOrder clamp{twoLeg, Order.SettleDays1() >= 0, Order.BuySell, unitValue, repoFactor, Order.LotSize()};
    if (twoLeg)
      GatherFullCoveredParams(Order.FirmID, Order.BankAccID, Order.Account, asset1, asset2, Order.SettleDate1(),
                              Order.SettleDate2(), limits, params);
    else if (clamp.FirstLegKnown)
      GatherFullCoveredParams(Order.FirmID, Order.BankAccID, Order.Account, asset1, asset2, Order.SettleDate1(),
                              kFullCoveredNoEnd, limits, params);
    aMaxQty = ClampToFullCovered(aMaxQty, clamp, limits, params);
  }
  // Uses the clamped quantity, so that the value returned belongs to the quantity returned.
  if (result) aMaxValue = ValueOfLots(aMaxQty, lotValue);
  return result;
}

// Gives the limit without the order in Current and with it in Planned, using Order's own quantity.
// Only ELackOfData is handled here; arithmetic errors reach the caller. On false the results must
// not be used, as Current may already be set.
bool TmdlPositions::CalculateOrderSingleLimit(QWidget* APopupParent, TRMOrder* Order, double& Current,
                                              double& Planned, bool& CommissionAffects) {
  try {
    MaxQtyBusyCursor busy;
    const std::unique_ptr<risk::TRMProvider> provider(NewProvider(nullptr));
    const std::unique_ptr<risk::TRMCalculator> calc(
        provider->NewCalculator(rtl::VarToStr(Order->FirmID), rtl::VarToStr(Order->BankAccID), nullptr));
    Current = calc->Calculate(true);
    // Needs no rewind: the calculator is local and goes away with the order in it.
    provider->Handler()->AlterOrder(calc.get(), risk::uamAppend, Order);
    Planned = calc->Calculate(true);
    CommissionAffects = AffectsTPlusCommission(*Order);
    return true;
  } catch (const risk::ELackOfData& e) {
    ShowLackOfDataError(APopupParent, e);
    return false;
  }
}

}  // namespace edition
