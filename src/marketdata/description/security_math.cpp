/*
 * Turns quantities, prices and money values of a security into one another, and answers which
 * order methods, market and primary status apply to a board or security. The money side runs
 * through one chain: GetFaceValueAndAccruedInt gathers the inputs, UnitValue applies the quote
 * basis, and RoundValue rounds and converts currency. QuantityToValue joins these, and the two
 * inverse conversions estimate an answer and then test it against QuantityToValue, so a change to
 * its rounding moves them as well. The board side reduces rows, parameters, browsers and displays
 * to a board row, whose methods count only if the user chose the board. Rounding flags and base
 * currency are globals shared by every instance.
 */
#include "marketdata/description/security_math.h"

#include <cmath>
#include <limits>

#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/reference/settle_codes.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/fixed/decimal_round.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_actions/context.h"

namespace marketdata {

using table::TVyxColumn;
using table::TVyxRecord;

bool ValueIntermediateRounding = true;
bool AccIntIntermediateRounding = true;
QString BASE_CURR;

// Changes globals, so it affects arithmetic objects that already exist too. Only the rounding of
// values is switched to a single step; accrued interest keeps its intermediate rounding.
void ApplyEditionStoreSettings() {
  ValueIntermediateRounding = false;
  BASE_CURR = QStringLiteral("SUR");
}

namespace {

// Money: 2 decimals, halves away from zero.
double R(double X) { return double(table::DecimalRoundDouble(X, 2, table::drHalfUp)); }

// A value exceeds another by more than the tolerance of money comparisons.
bool Exceeds(double Value, double Limit) { return Value - Limit > 0.005; }

// The market code of each market type, in enumeration order.
const char* const kMarketCodes[table::kMarketTypeCount] = {nullptr, nullptr, "???", "???", "???",
                                                           "???",   "GKO",   "DEPZ", "???", "???"};

// A board table without the status column counts as having no chosen boards, which makes its order
// methods 0 and its market empty.
bool UserChose(TVyxRecord* Board) {
  TVyxColumn* status = Board->Table()->Columns()->Find(QStringLiteral("SYS_USERSTATUS"));
  return status && table::AsBoolean(Board, status);
}

}  // namespace

// Stores plain pointers, which must stay valid as long as they are used here. Currencies, accrued
// interest and settlement codes may be nullptr and are tested before use; the securities accessor
// is used without a test.
TSecurityArithmetic::TSecurityArithmetic(TZarelIface* aIface, TSecuritiesTable* aSecurities,
                                         TCurrencyTable* aCurrencies, TSecAccIntTable* aSecAccInt,
                                         ISecSettleCodes* aSettleCodes)
    : fIface(aIface), fSecurities(aSecurities), fCurrencies(aCurrencies), fSecAccInt(aSecAccInt),
      fSettleCodes(aSettleCodes) {}

// ---- Arithmetic

double TSecurityArithmetic::Rate(const rtl::Variant& Currency) const {
  // Without a currency table every rate is 1, so conversions leave amounts unchanged.
  return fCurrencies ? fCurrencies->GetRate(Currency) : 1.0;
}

// The factor that takes an amount in the face unit to the security's currency: with rates of 90
// for the face unit and 1 for the currency it is 90.
double TSecurityArithmetic::CrossRate(TVyxRecord* SecRow) const {
  if (!SecRow) return 1.0;
  return Rate(SecRow->GetDataC(fSecurities->cFaceUnit)) / Rate(SecRow->GetDataC(fSecurities->cCurrencyID));
}

double TSecurityArithmetic::Lot(TVyxRecord* SecRow) const { return fSecurities->LotSize(SecRow).ToDouble(); }

// No security gives 0, which UnitValue treats like any basis other than A or F: the price is
// already money per unit.
char16_t TSecurityArithmetic::QuoteBasis(TVyxRecord* SecRow) const {
  return SecRow ? table::AsChar(SecRow, fSecurities->cQuoteBasis) : char16_t(0);
}

// Money for one unit, before lots and accrued interest. With face value 1000 and price 98.5, basis
// F gives 1000 * 98.5 / 100 = 985, while the default basis gives 98.5. Basis A divides by the face
// value, so that must not be zero.
double TSecurityArithmetic::UnitValue(TVyxRecord* SecRow, double FaceValue, double Price,
                                      TValueCalculationRule Rule) const {
  const double p = Rule == vcrExcludePrice ? 1.0 : Price;
  switch (QuoteBasis(SecRow)) {
    case u'A': return p / FaceValue;
    case u'F': return FaceValue * p / 100;
    default: return Rule == vcrExcludePrice ? FaceValue : p;
  }
}

double TSecurityArithmetic::RoundValue(TVyxRecord* SecRow, double Value, TRoundValueMode Mode,
                                       bool IntermediateRounding) {
  const double rate = CrossRate(SecRow);
  if (IntermediateRounding) {
    const double x = Mode == rvmDoubleConvert ? R(Value / rate) : R(Value);
    if ((Mode == rvmConvert || Mode == rvmDoubleConvert) && rate != 1.0) return R(x * rate);
    return x;
  }
  if (Mode == rvmConvert && rate != 1.0) return R(Value * rate);
  return R(Value);
}

// Each figure comes from the first source that has it: the settlement code's row, the security's
// row for that code, the schedule, then the security's plain columns, and last 1 for the face
// value and 0 for the interest. A positive SettleDate skips the code lookup. With Quantity above
// 0, in units rather than lots, AccruedInt is the rounded total for that quantity; otherwise it is
// per unit.
TSecurityArithmetic::TFaceValueAndAccruedInt TSecurityArithmetic::GetFaceValueAndAccruedInt(
    TVyxRecord* SecRow, bool UseCrossRate, double Quantity, const QString& SettleCode, rtl::TDateTime SettleDate) {
  double faceValue = -1;
  double accruedInt = -1;
  bool faceKnown = false;
  bool accruedKnown = false;
  rtl::TDateTime d = SettleDate;
  TSecuritiesTable* s = fSecurities;
  // 1. The settlement date and accrued interest of the code.
  if (SecRow && d <= 0 && !SettleCode.isEmpty() && fSettleCodes && fSettleCodes->Available()) {
    // A negative date also gets here; clearing it lets the test for 0 below tell whether the
    // code's row supplied a date.
    d = 0;
    const PSSCColumns c = fSettleCodes->Columns();
    TVyxRecord* row = fSettleCodes->Find(SecRow->GetDataC(s->cSecBoard), SecRow->GetDataC(s->cSecCode), SettleCode);
    if (row) {
      if (c->cSettleDate && !row->GetIsNullC(c->cSettleDate)) d = table::AsDate(row, c->cSettleDate);
      if (c->cAccruedInt && !row->GetIsNullC(c->cAccruedInt)) {
        accruedInt = table::AsDouble(row, c->cAccruedInt);
        accruedKnown = true;
      }
    }
    // The code's row gave no date, so the security's own settlement date is used, and its accrued
    // interest replaces one found in the code's row so that both describe the same settlement.
    if (d == 0) {
      TVyxColumn* settleDate = s->cSettleDate1();
      if (!SecRow->GetIsNullC(settleDate)) d = table::AsDate(SecRow, settleDate);
      if (s->cAccruedInt && !SecRow->GetIsNullC(s->cAccruedInt)) {
        accruedInt = table::AsDouble(SecRow, s->cAccruedInt);
        accruedKnown = true;
      }
    }
  }
  // 2. The accrued-interest schedule for the day number of the date.
  if (SecRow && d != 0 && fSecAccInt && fSecAccInt->Exists()) {
    // Whole days are compared, so the time of day has no effect: today 45000.6 and settlement
    // 45002.0 give day 2. Past dates use day 0.
    const double days = std::floor(d) - std::floor(fSecAccInt->Today());
    const int32_t n = days > 0 ? int32_t(days) : 0;
    TVyxRecord* row = fSecAccInt->Table()->Records()->Find({SecRow->GetDataC(s->cSecCode), rtl::Variant(n)});
    if (row) {
      faceValue = table::AsDouble(row, fSecAccInt->cFaceValue);
      faceKnown = true;
      // The schedule's face value is always taken, but its interest must not displace the figure
      // already found for the settlement code.
      if (!accruedKnown) {
        accruedInt = table::AsDouble(row, fSecAccInt->cAccruendInt);
        accruedKnown = true;
        const rtl::Variant currency = SecRow->GetDataC(s->cCurrencyID);
        // Schedule interest is divided by the currency's rate to bring it into the security's
        // currency; the base currency needs no conversion.
        if (currency.ToString() != BASE_CURR) accruedInt /= Rate(currency);
      }
    }
  }
  // 3.
  if (!faceKnown)
    faceValue = SecRow && s->cFaceValue && !SecRow->GetIsNullC(s->cFaceValue) ? table::AsDouble(SecRow, s->cFaceValue)
                                                                               : 1.0;
  // 4.
  if (UseCrossRate && SecRow) {
    // Puts the face value into the security's currency. Callers that convert later through
    // RoundValue pass UseCrossRate as false, otherwise the rate would be applied twice.
    const rtl::Variant faceUnit = SecRow->GetDataC(s->cFaceUnit);
    const rtl::Variant currency = SecRow->GetDataC(s->cCurrencyID);
    if (!rtl::VarSameValue(faceUnit, currency)) faceValue = faceValue * Rate(faceUnit) / Rate(currency);
  }
  // 5.
  if (!accruedKnown)
    accruedInt = SecRow && s->cAccruedInt && !SecRow->GetIsNullC(s->cAccruedInt)
                     ? table::AsDouble(SecRow, s->cAccruedInt)
                     : 0.0;
  // 6.
  if (Quantity > 0)
    accruedInt = RoundValue(SecRow, accruedInt * Quantity, rvmDoubleConvert, AccIntIntermediateRounding);
  return {faceValue, accruedInt};
}

// Quantity is in lots and is expanded to units first. Ten lots of 1 with face value 1000, basis F,
// price 98.5 and equal currencies give 9850 plus accrued interest.
double TSecurityArithmetic::QuantityToValue(TVyxRecord* SecRow, int64_t Quantity, double Price,
                                            const QString& SettleCode, TValueCalculationRule Rule,
                                            rtl::TDateTime SettleDate) {
  const double n = double(Quantity) * Lot(SecRow);
  const TFaceValueAndAccruedInt fa = GetFaceValueAndAccruedInt(SecRow, false, n, SettleCode, SettleDate);
  const double u = UnitValue(SecRow, fa.FaceValue, Price, Rule);
  const char16_t qb = QuoteBasis(SecRow);
  // Amounts derived from the face value by multiplication are still in the face unit and need the
  // cross rate; the others are only rounded.
  const TRoundValueMode mode = qb == u'F' || (qb != u'A' && Rule == vcrExcludePrice) ? rvmConvert : rvmRound;
  // The interest was already totalled for n units and rounded, so it is added after the value's
  // own rounding.
  return RoundValue(SecRow, u * n, mode, ValueIntermediateRounding) + fa.AccruedInt;
}

// Inverse of QuantityToValue for a fixed number of lots. The estimate ignores rounding, so it is
// only a starting point for the search below.
double TSecurityArithmetic::ValueToPrice(TVyxRecord* SecRow, double Value, int64_t Quantity,
                                         const QString& SettleCode, TValueCalculationRule Rule,
                                         rtl::TDateTime SettleDate) {
  if (Quantity <= 0) return 0;
  const char16_t qb = QuoteBasis(SecRow);
  // The estimate does not go through RoundValue, so the face value must already be in the
  // security's currency, except for basis A. Quantity 0 asks for interest per unit, which is what
  // is subtracted from the unit value.
  const TFaceValueAndAccruedInt fa = GetFaceValueAndAccruedInt(SecRow, qb != u'A', 0, SettleCode, SettleDate);
  double p = Value / double(Quantity) / Lot(SecRow) - fa.AccruedInt;
  if (qb == u'A') p = p * fa.FaceValue;
  else if (qb == u'F') p = p / fa.FaceValue * 100;
  const double step = fSecurities->MinStep(SecRow, true);
  p = fSecurities->RoundToMinStep(SecRow, p, true, TSecuritiesTable::roundNearest);
  // Starts one step above the estimate, in case rounding lets a higher price fit, and walks down
  // while the value exceeds the limit. For 9850, ten units, face value 1000, basis F and step 0.01
  // without interest, the estimate is 98.50; 98.51 costs 9851 and is rejected, so 98.50 is
  // returned. The walk ends at one step without testing that price.
  double candidate = p + step;
  while (candidate > step && Exceeds(QuantityToValue(SecRow, Quantity, candidate, SettleCode, Rule, SettleDate), Value))
    candidate -= step;
  return candidate;
}

// Finds how many lots a sum covers, interest included. With 1000 to spend, price 30, lot 10 and no
// interest, the estimate is 3; 4 lots cost 1200 and are rejected, 3 cost 900 and are returned.
int64_t TSecurityArithmetic::ValueToQuantity(TVyxRecord* SecRow, double Value, double Price,
                                             const QString& SettleCode, TValueCalculationRule Rule,
                                             rtl::TDateTime SettleDate) {
  const TFaceValueAndAccruedInt fa =
      GetFaceValueAndAccruedInt(SecRow, QuoteBasis(SecRow) != u'A', 0, SettleCode, SettleDate);
  const double u = UnitValue(SecRow, fa.FaceValue, Price, Rule);
  const double q = double(table::DecimalRoundDouble(Value / ((u + fa.AccruedInt) * Lot(SecRow)), 0, table::drRndNeg));
  // 2^63: the first double outside the 64-bit range.
  constexpr double kLimit = 9223372036854775808.0;
  // Written as a negated range test so that NaN is rejected too, since every comparison with it is
  // false. Converting such a value to int64_t would be undefined.
  if (!(q > -kLimit && q < kLimit)) throw rtl::EIntOverflow(QStringLiteral("Integer overflow"));
  int64_t candidate = int64_t(q);
  if (candidate < std::numeric_limits<int64_t>::max()) ++candidate;
  while (candidate > 0 && Exceeds(QuantityToValue(SecRow, candidate, Price, SettleCode, Rule, SettleDate), Value))
    --candidate;
  return candidate;
}

// Takes the first row with this code on whichever board, so that row's basis decides. Only basis F
// is converted, from percent to money in the security's currency: 98.5 of 1000 gives 985. Other
// prices and unknown codes return the price as given.
double TSecurityArithmetic::PriceToRoubles(double Price, const rtl::Variant& SecCode, rtl::TDateTime SettleDate) {
  if (!fSecurities->Exists()) return Price;
  table::TVyxViewRecords* rows = fSecurities->Table()->DefaultView()->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetItem(i);
    if (!rtl::VarSameValue(row->GetDataC(fSecurities->cSecCode), SecCode)) continue;
    if (QuoteBasis(row) != u'F') return Price;
    return Price * GetFaceValueAndAccruedInt(row, true, 0, QString(), SettleDate).FaceValue / 100;
  }
  return Price;
}

// ---- Boards

table::TVyxTable* TSecurityArithmetic::Boards(const TZarelIface* Iface) {
  TZarelMessage* boards = Iface ? Iface->BoardTable() : nullptr;
  return boards ? boards->VyxTable() : nullptr;
}

// The search goes by primary key, so a board table without a primary view finds nothing.
TVyxRecord* TSecurityArithmetic::BoardRowById(const TZarelIface* Iface, const rtl::Variant& BoardId) {
  table::TVyxTable* boards = Boards(Iface);
  if (!boards || !boards->PrimaryView()) return nullptr;
  return boards->Records()->Find({BoardId});
}

// Accepts a row of any table: a board row is returned itself, a lookup column into the board table
// is followed directly, and otherwise the board is searched by its id.
TVyxRecord* TSecurityArithmetic::BoardRow(TVyxRecord* Row, TVyxColumn* SecBoard) const {
  table::TVyxTable* boards = Boards();
  if (!Row || !boards) return nullptr;
  if (Row->Table() == boards) return Row;
  TVyxColumn* column = SecBoard ? SecBoard : Row->Table()->Columns()->Find(QStringLiteral("SECBOARD"));
  if (!column) return nullptr;
  if (column->IsLookupKey() && column->MasterTable() == boards) return Row->GetAsRowC(column);
  return BoardRowById(Row->GetDataC(column));
}

// A board the user has not chosen offers no methods. Board must be a row of Iface's board table,
// because that table is used here without a test.
uint32_t TSecurityArithmetic::MethodsOfBoard(const TZarelIface* Iface, TVyxRecord* Board, int Index) {
  if (!Board || !UserChose(Board)) return 0;
  TVyxColumn* column = Iface->BoardTable()->Output()->OrderMethods(Index);
  return column ? uint32_t(table::AsInt64(Board, column)) : 0;
}

// When a board allows both repo kinds, the security's type settles which one stays: G, H and L
// keep the basket bit, other types the external one. Without a security, or with only one of the
// bits set, the mask is returned unchanged.
uint32_t TSecurityArithmetic::ChooseRepoBit(uint32_t Methods, TVyxRecord* Security) const {
  constexpr uint32_t both = kOrderMethodExternalRepo | kOrderMethodBasketRepo;
  if ((Methods & both) != both || !Security) return Methods;
  const char16_t type = table::AsChar(Security, fSecurities->cSecType);
  const bool basket = type == u'G' || type == u'H' || type == u'L';
  return Methods & ~(basket ? kOrderMethodExternalRepo : kOrderMethodBasketRepo);
}

uint32_t TSecurityArithmetic::GetBoardOrderMethods(TVyxRecord* ARow, TVyxColumn* ASecBoard, int Index) {
  table::TVyxTable* boards = Boards();
  if (!ARow || !boards || !fIface->BoardTable()->Output()->OrderMethods(Index)) return 0;
  uint32_t methods = MethodsOfBoard(BoardRow(ARow, ASecBoard), Index);
  // Only the first set of methods carries the repo bits that depend on the security. A row without
  // a code column keeps the board's full mask.
  if (Index == 0 && fSecurities->cSecType) {
    table::TVyxTableColumnList* columns = ARow->Table()->Columns();
    TVyxColumn* code = columns->Find(QStringLiteral("SECCODE"));
    TVyxColumn* board = ASecBoard ? ASecBoard : columns->Find(QStringLiteral("SECBOARD"));
    if (code && board) methods = ChooseRepoBit(methods, FindSecurity(ARow, board, code));
  }
  return methods;
}

uint32_t TSecurityArithmetic::GetBoardOrderMethods(TVyxRecord* ARow, int Index) {
  return GetBoardOrderMethods(ARow, nullptr, Index);
}

uint32_t TSecurityArithmetic::ParamsOrderMethods(table::TVyxParams* Params, int Index) {
  if (!Params || !Boards() || !fIface->BoardTable()->Output()->OrderMethods(Index)) return 0;
  uint32_t methods = MethodsOfBoard(BoardRowById(Params->Get(QStringLiteral("SECBOARD"))), Index);
  if (Index == 0 && fSecurities->cSecType) methods = ChooseRepoBit(methods, FindSecurity(Params));
  return methods;
}

uint32_t TSecurityArithmetic::GetBoardOrderMethods(table::TVyxParams* Params, int Index) {
  return ParamsOrderMethods(Params, Index);
}

// The current row takes precedence; an empty browser is judged by the board and security in its
// parameters.
uint32_t TSecurityArithmetic::GetBoardOrderMethods(table::IVyxBrowser* Browser, int Index) {
  if (!Browser) return 0;
  if (TVyxRecord* current = Browser->GetCurrent()) return GetBoardOrderMethods(current, Index);
  table::TVyxParams params;
  Browser->CopyParams(&params);
  return ParamsOrderMethods(&params, Index);
}

uint32_t TSecurityArithmetic::GetBoardOrderMethods(table::IVyxDisplay* Display, int Index) {
  if (!Display) return 0;
  // A browser must take its own path, because the parameters alone would ignore its current row.
  if (auto* browser = dynamic_cast<table::IVyxBrowser*>(Display)) return GetBoardOrderMethods(browser, Index);
  table::TVyxParams params;
  Display->CopyParams(&params);
  return ParamsOrderMethods(&params, Index);
}

uint32_t TSecurityArithmetic::GetBoardOrderMethods(const QString& ABoardId, int Index) {
  if (ABoardId.isEmpty()) return 0;
  return GetBoardOrderMethods(fIface, ABoardId, Index);
}

// Knows only the board, so a board with both repo bits reports both; the row and parameter
// overloads can narrow them by security.
uint32_t TSecurityArithmetic::GetBoardOrderMethods(const TZarelIface* Iface, const rtl::Variant& BoardId, int Index) {
  if (!Boards(Iface) || !Iface->BoardTable()->Output()->OrderMethods(Index)) return 0;
  return MethodsOfBoard(Iface, BoardRowById(Iface, BoardId), Index);
}

// Builds the union of methods per market once and answers from the cache while
// fOrderMethodsAvailable stays set, even if no board table existed at the first call. Boards with
// masks 1 in GKO and 4 without a market give 5 for mktAnything and 1 for the GKO entry. aMarket
// indexes the array directly, so it must be a valid market type.
uint32_t TSecurityArithmetic::GetAvailableOrderMethods(table::TVyxMarketType aMarket) {
  if (!fOrderMethodsAvailable) {
    fOrderMethods.fill(0);
    table::TVyxTable* boards = Boards();
    if (boards && fIface->BoardTable()->Output()->OrderMethods(0)) {
      TVyxColumn* marketColumn = boards->Columns()->Find(QStringLiteral("SYS_MARKETID"));
      table::TVyxViewRecords* rows = boards->DefaultView()->Records();
      for (int i = 0; i < rows->Count(); ++i) {
        TVyxRecord* board = rows->GetItem(i);
        if (!UserChose(board)) continue;
        const uint32_t methods = MethodsOfBoard(board, 0);
        fOrderMethods[table::mktAnything] |= methods;
        const QString market = marketColumn ? table::AsString(board, marketColumn) : QString();
        // A board without a market code has already been counted under mktAnything and belongs to
        // no single market.
        if (market.isEmpty()) continue;
        for (int m = 0; m < table::kMarketTypeCount; ++m)
          if (m != table::mktAnything && kMarketCodes[m] && market == QLatin1String(kMarketCodes[m]))
            fOrderMethods[size_t(m)] |= methods;
      }
    }
    fOrderMethods[table::mktNone] = 0;
    fOrderMethodsAvailable = true;
  }
  return fOrderMethods[aMarket];
}

// Callers must first check that the market field exists. If the field has no bound column, the
// column is looked up by the field's name; the result is formatted text, not the raw value.
QString TSecurityArithmetic::MarketOfBoard(TVyxRecord* Board) const {
  if (!Board || !UserChose(Board)) return QString();
  TZarelField* field = fIface->BoardTable()->Output()->MarketIdField();
  TVyxColumn* column = field->VyxColumn() ? field->VyxColumn() : Board->Table()->Columns()->Find(field->Name());
  return column ? Board->Format(column) : QString();
}

QString TSecurityArithmetic::GetBoardMarketID(TVyxRecord* ARow) {
  if (!ARow || !Boards() || !fIface->BoardTable()->Output()->MarketIdField()) return QString();
  return MarketOfBoard(BoardRow(ARow, nullptr));
}

QString TSecurityArithmetic::GetBoardMarketID(const QString& ABoardID) {
  if (ABoardID.isEmpty() || !Boards() || !fIface->BoardTable()->Output()->MarketIdField()) return QString();
  return MarketOfBoard(BoardRowById(ABoardID));
}

// ---- Securities

QString TSecurityArithmetic::SecBoardFieldName() const {
  // The description may name the column differently, so its field is asked first and the usual
  // name serves when there is no such field.
  TZarelMessage* secs = fIface ? fIface->SecTable() : nullptr;
  TZarelField* f = secs ? secs->Output()->SecBoard() : nullptr;
  return f ? f->Name() : QStringLiteral("SECBOARD");
}

QString TSecurityArithmetic::SecCodeFieldName() const {
  TZarelMessage* secs = fIface ? fIface->SecTable() : nullptr;
  TZarelField* f = secs ? secs->Output()->SecCode() : nullptr;
  return f ? f->Name() : QStringLiteral("SECCODE");
}

TVyxRecord* TSecurityArithmetic::FindSecurity(const QString& SecBoard, const QString& SecCode) {
  return fSecurities->Find(SecBoard, SecCode);
}

TVyxRecord* TSecurityArithmetic::FindSecurity(table::TVyxParams* Params) {
  if (!Params || !fSecurities->Exists()) return nullptr;
  const rtl::Variant board = Params->Get(SecBoardFieldName());
  const rtl::Variant code = Params->Get(SecCodeFieldName());
  // Both halves of the key are required; a missing one means no security rather than a search by
  // part of the key.
  if (board.IsNull() || board.IsEmpty() || code.IsNull() || code.IsEmpty()) return nullptr;
  return fSecurities->Table()->Records()->Find({board, code});
}

// The caller names the two columns, so the row may belong to any table that refers to a security.
// The values must follow the primary key's order, board and then code.
TVyxRecord* TSecurityArithmetic::FindSecurity(TVyxRecord* Row, TVyxColumn* SecBoard, TVyxColumn* SecCode) {
  if (!Row || !fSecurities->Exists()) return nullptr;
  table::TVyxView* primary = fSecurities->Table()->PrimaryView();
  if (!primary) return nullptr;
  const int index = primary->Find(table::TVyxRowValues{Row->GetDataC(SecBoard), Row->GetDataC(SecCode)},
                                  table::TVyxLocateOptions{table::loNearest});
  return index < 0 ? nullptr : primary->Records()->GetItem(index);
}

TVyxRecord* TSecurityArithmetic::FindSecurity(TVyxRecord* Row) {
  if (!Row) return nullptr;
  table::TVyxTableColumnList* columns = Row->Table()->Columns();
  return FindSecurity(Row, columns->GetName(SecBoardFieldName()), columns->GetName(SecCodeFieldName()));
}

bool TSecurityArithmetic::IsPrimary(TVyxRecord* Security) const {
  if (!Security) return false;
  TVyxColumn* column = fSecurities->Table()->Columns()->Find(QStringLiteral("PRIMARYDIST"));
  return column && table::AsString(Security, column) == QStringLiteral("Y");
}

bool TSecurityArithmetic::IsPrimarySec(table::TVyxParams* Params) {
  // Without the column no security can be primary, so the search is skipped.
  if (!fSecurities->Exists() || !fSecurities->Table()->Columns()->Find(QStringLiteral("PRIMARYDIST"))) return false;
  return IsPrimary(FindSecurity(Params));
}

bool TSecurityArithmetic::IsPrimarySec(TVyxRecord* Row) {
  if (!fSecurities->Exists() || !fSecurities->Table()->Columns()->Find(QStringLiteral("PRIMARYDIST"))) return false;
  return IsPrimary(FindSecurity(Row));
}

bool TSecurityArithmetic::IsPrimarySec(table::IVyxBrowser* Browser) {
  // A browser without a current row passes nullptr on, which ends as false.
  return Browser && IsPrimarySec(Browser->GetCurrent());
}

// Looks among the input fields of the transaction; an unknown transaction gives false, the same as
// a missing field.
bool TSecurityArithmetic::HasTransactionField(const QString& TransactionName, const QString& FieldName) const {
  TZarelMessage* message = fIface ? fIface->Transactions()->FindMessage(TransactionName) : nullptr;
  return message && message->Input()->FindField(FieldName);
}

// The counterpart for tables: it asks about the request's input fields, not about the columns the
// table returns.
bool TSecurityArithmetic::HasTableInputField(const QString& TableName, const QString& FieldName) const {
  TZarelMessage* message = fIface ? fIface->Tables()->FindMessage(TableName) : nullptr;
  return message && message->Input()->FindField(FieldName);
}

}  // namespace marketdata
