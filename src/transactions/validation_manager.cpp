/*
 * Tests one value of a transaction against the band its rule allows and, when the value falls
 * outside or the band cannot be worked out, asks the user what to do. A check goes from
 * ValidateParameter through CheckParameter to ComputeBand, which reads the rule row and the
 * security row, and ends in Warn, which turns the dialog's buttons into the answer. The same rule
 * rows also yield the text of the securities' SYS_VALIDATION column, and the Accept functions say
 * which parameters, conditions and arguments a rule may combine. Lookups that need the market
 * interface find nothing or fall back to the store until SetMarket has been given one.
 */
#include "transactions/validation_manager.h"

#include <optional>

#include "connection/library/library_consts.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/lot_size_warning.h"
#include "transactions/validation_rows.h"
#include "transactions/validation_texts.h"

namespace transactions {

// These three switches are read by AcceptParameter at each call, so a change takes effect at the
// next question without rebuilding anything.
bool ValidateNegdealValue = false;
bool ValidateTransferQuantity = true;
bool ValidateTransferValue = false;

namespace {

using table::TFixed;
using table::TVyxColumn;
using table::TVyxRecord;

// Not owned: the constructor sets it and the destructor clears it, so it may be null at either end
// of the program.
TValidationManager* gInstance = nullptr;

// The position in this array is cast to TValidationKind by KindOf, so the order must follow the
// enum: WAPRICE at index 1 becomes vkWAPrice, MAX at index 9 becomes vkMax.
constexpr const char16_t* kKindTexts[] = {u"ZARELPARAM", u"WAPRICE",     u"PREVWAPRICE", u"LAST",
                                          u"MKTPRICE",   u"VALUE",       u"EXCHANGEVAL", u"RANGE",
                                          u"MIN",        u"MAX",         u"BIDOFFER"};

// Bits of the mask BoardOrderMethods returns. Orders take two bits, and either of them is enough
// for Has.
constexpr uint32_t kOrders = 0x1 | 0x2;
constexpr uint32_t kNegdeals = 0x4;
constexpr uint32_t kTransfers = 0x8;
constexpr uint32_t kCcpRepoOrders = 0x100000;
constexpr uint32_t kBasketRepo = 0x2000000;

// True when at least one of Bits is set, not when all are; the wide masks in AcceptParameter
// depend on this.
inline bool Has(uint32_t Methods, uint32_t Bits) { return (Methods & Bits) != 0; }

using detail::ColumnOf;
using detail::IsNullCell;

// A number of a row; a missing column or a null raises, so that a band
// without its reference value counts as a breach.
TFixed NeedFixed(TVyxRecord* Row, TVyxColumn* Column, const QString& Name) {
  if (IsNullCell(Row, Column)) throw rtl::EConvertError(rtl::Format("No value of %s", Name));
  return TFixed(Row->GetDataC(Column));
}

TFixed NeedFixed(TVyxRecord* Row, const QString& Name) { return NeedFixed(Row, ColumnOf(Row, Name), Name); }

bool IsYes(TVyxRecord* Row, const QString& Name) { return detail::CellText(Row, Name) == QStringLiteral("Y"); }

// A missing or null DECIMALS counts as 0 and does not raise, so the width of a band is then cut to
// a whole number: 12.525 becomes 12.
int RowDecimals(TVyxRecord* Row) {
  TVyxColumn* column = ColumnOf(Row, QStringLiteral("DECIMALS"));
  return IsNullCell(Row, column) ? 0 : table::AsInteger(Row, column);
}

table::TVyxMarketType FirstMarket() { return connection::GetFirstMarket(connection::GetSupportedMarketTypes()); }

bool BuildHasDerivativesOrAuctions() {
  const table::TVyxMarketTypes types = connection::GetSupportedMarketTypes();
  return types.Contains(table::mktFO) || types.Contains(table::mktCommodity) || types.Contains(table::mktAuction);
}

// The securities' columns whose choice depends on the build's first market type.
struct TMarketColumns {
  QString WeightedAverage, PrevWeightedAverage, BandPercent;
};

// Lets one rule text serve all markets: a WAPRICE rule reads SETTLEPRICE on derivatives and
// clearing, and WAPRICE elsewhere. BandPercent is the security's own percentage and serves only
// the ZARELPARAM band.
TMarketColumns MarketColumns() {
  switch (FirstMarket()) {
    case table::mktFO:
    case table::mktCommodity: return {QStringLiteral("SETTLEPRICE"), QStringLiteral("PREVSETTLEPRICE"), QStringLiteral("PRICEMVTLIMIT")};
    case table::mktClearing: return {QStringLiteral("SETTLEPRICE"), QStringLiteral("PREVSETTLEPRICE"), QStringLiteral("PRICEMOVEMENT")};
    case table::mktAuction: return {QStringLiteral("WAPRICE"), QStringLiteral("PREVWAPRICE"), QString()};
    default: return {QStringLiteral("WAPRICE"), QStringLiteral("PREVWAPRICE"), QStringLiteral("WARNPRICEPCT")};
  }
}

// A bound as text: rounded to Decimals by Mode, or as it stands for -1.
QString BoundText(TFixed Value, int Decimals, table::TFixedRoundingMode Mode) {
  return table::FixedToStr(Decimals < 0 ? Value : Value.Rescale(int16_t(Decimals), Mode));
}

bool SameText(const QString& A, const char16_t* B) { return rtl::SameAsciiText(A, B); }

bool OneOf(const QString& Text, std::initializer_list<const char16_t*> Names) {
  for (const char16_t* name : Names)
    if (SameText(Text, name)) return true;
  return false;
}

}  // namespace

// What a rule allows: null bounds do not limit.
struct TValidationManager::TBand {
  TValidationKind Kind = vkNone;
  // Filled one at a time, so when a later read raises, the bound already found remains for the
  // warning to show.
  std::optional<TFixed> Min, Max;
  bool Urgent = false;
  // Leaves the user no Yes button in Warn; closing the dialog then answers No.
  bool ProhibitBreach = false;
};

// Blanks around the text are ignored. An unknown text gives vkNone, which CheckParameter treats as
// no limit at all.
TValidationManager::TValidationKind TValidationManager::KindOf(const QString& Validation) {
  const QString text = Validation.trimmed();
  for (int i = 0; i < int(std::size(kKindTexts)); ++i)
    if (SameText(text, kKindTexts[i])) return TValidationKind(i);
  return vkNone;
}

TValidationManager::TValidationManager(table::TVyxStore* aStore) : fStore(aStore) {
  using namespace detail;
  fWarnPriceExternal = ZynText(kWarnPriceExternal);
  fWarnPriceInternal = ZynText(kWarnPriceInternal);
  fWarnPriceWa = ZynText(kWarnPriceWa);
  fWarnPricePrevWa = ZynText(kWarnPricePrevWa);
  fWarnPriceLast = ZynText(kWarnPriceLast);
  fWarnPriceMarket = ZynText(kWarnPriceMarket);
  fWarnPriceValue = ZynText(kWarnPriceValue);
  fWarnPriceRange = ZynText(kWarnPriceRange);
  fWarnPriceBadRange = ZynText(kWarnPriceBadRange);
  fWarnPriceMin = ZynText(kWarnPriceMin);
  fWarnPriceMax = ZynText(kWarnPriceMax);
  fWarnPriceBidOffer = ZynText(kWarnPriceBidOffer);
  fWarnPriceNoCheck = ZynText(kWarnPriceNoCheck);
  fWarnPriceError = ZynText(kWarnPriceError);
  fWarnPriceFailure = ZynText(kWarnPriceFailure);
  fWarnPriceAgainstRules = ZynText(kWarnPriceAgainstRules);
  // The newest manager becomes the instance, replacing an earlier one that still lives.
  gInstance = this;
}

TValidationManager::~TValidationManager() {
  // An older manager may be destroyed after a newer one was made; the test keeps it from clearing
  // the newer one's pointer.
  if (gInstance == this) gInstance = nullptr;
}

TValidationManager* TValidationManager::Instance() { return gInstance; }

// Accepts null, which detaches the market. The table of best negotiated quotes is looked up once
// here and kept, from the market's store when it has one; the rules are still read from fStore
// whatever the market is.
void TValidationManager::SetMarket(marketdata::TZarelIface* Value) {
  fMarket = Value;
  fCachedCopyLoaded = false;
  table::TVyxStore* store = fMarket && fMarket->Store() ? fMarket->Store() : fStore;
  fBestNegdeals = store ? store->Tables()->FindTable(QString::fromLatin1(connection::kSettleCodeStatsTable)) : nullptr;
  if (fMarket) LotSizeHistory().Attach(connection::TIvraManager::Instance(), fStore);
}

// ---- lookups ----

table::TVyxTable* TValidationManager::RulesTable() const {
  return fStore ? fStore->Tables()->FindTable(QStringLiteral("SYS_VALIDATION")) : nullptr;
}

table::TVyxRecord* TValidationManager::FindRule(const QString& SecBoard, const QString& SecCode,
                                                const QString& Parameter) const {
  // A rule is keyed by board, code and parameter together, so each parameter of a security has at
  // most the one row found here. Without a store or a table the answer is null, which callers take
  // as no rule.
  table::TVyxTable* rules = RulesTable();
  return rules ? rules->Records()->Find({SecBoard, SecCode, Parameter}) : nullptr;
}

marketdata::TSecuritiesTable* TValidationManager::Securities() const {
  return fMarket ? fMarket->Securities() : nullptr;
}

table::TVyxRecord* TValidationManager::FindSecurity(const QString& SecBoard, const QString& SecCode) const {
  // An existing securities table of the market decides alone: if it lacks the security the answer
  // is null, and the store's SECURITIES is not tried.
  if (marketdata::TSecuritiesTable* secs = Securities(); secs && secs->Exists()) return secs->Find(SecBoard, SecCode);
  table::TVyxTable* table = fStore ? fStore->Tables()->FindTable(QStringLiteral("SECURITIES")) : nullptr;
  return table ? table->Records()->Find({SecBoard, SecCode}) : nullptr;
}

uint32_t TValidationManager::BoardOrderMethods(const QString& SecBoard) const {
  // Without a market no method bit is set, so BidOfferRow then stays with the security's own row.
  if (!fMarket) return 0;
  if (marketdata::TSecurityArithmetic* math = fMarket->SecurityArithmetic())
    return math->GetBoardOrderMethods(SecBoard, 0);
  return marketdata::TSecurityArithmetic::GetBoardOrderMethods(fMarket, rtl::Variant(SecBoard), 0);
}

// ---- the check of one value ----

table::TVyxRecord* TValidationManager::BidOfferRow(table::TVyxRecord* SecRow, table::TVyxParams* Params) {
  // Picks the row whose BID and OFFER a BIDOFFER rule uses. Quotes by settlement code are taken
  // only when the table, the parameters, a board with negotiated deals and a SETTLECODE are all
  // there; each missing piece falls back to the security row.
  if (!fBestNegdeals || !Params) return SecRow;
  const QString board = detail::CellText(SecRow, QStringLiteral("SECBOARD"));
  if (!Has(BoardOrderMethods(board), kNegdeals)) return SecRow;
  const rtl::Variant settleCode = Params->Get(QStringLiteral("SETTLECODE"));
  if (settleCode.IsNull() || settleCode.IsEmpty()) return SecRow;
  TVyxRecord* stats =
      fBestNegdeals->Records()->Find({board, detail::CellText(SecRow, QStringLiteral("SECCODE")), settleCode.ToString()});
  // A settlement code with no statistics row is not an error; the security's own quotes serve.
  return stats ? stats : SecRow;
}

// Writes into Band as it goes and does not return a finished one, because NeedFixed may raise
// midway and both callers still use what was set before that. Kind and the two flags are therefore
// read first.
void TValidationManager::ComputeBand(TBand& Band, table::TVyxRecord* ValidationRow, table::TVyxRecord* SecRow,
                                     const QString& AName, QChar ABuySell, table::TVyxParams* Params) {
  if (ValidationRow) {
    Band.Kind = KindOf(detail::CellText(ValidationRow, QStringLiteral("VALIDATION")));
    Band.Urgent = IsYes(ValidationRow, QStringLiteral("URGENT"));
    Band.ProhibitBreach = IsYes(ValidationRow, QStringLiteral("PROHIBITBREACH"));
  } else if (AName == QStringLiteral("PRICE") && !BuildHasDerivativesOrAuctions()) {
    // A price without a rule row falls back to the band the security itself carries, except in
    // builds with derivatives, commodities or auctions. Other parameters without a row keep vkNone
    // and are not limited.
    Band.Kind = vkZarelParam;
  }
  // The kinds with fixed bounds finish in this first switch, since they need neither a reference
  // price nor a percentage.
  switch (Band.Kind) {
    case vkNone: return;
    case vkRange:
      // With a null MAXIMUM the next line raises, and the warning then shows this minimum alone.
      Band.Min = NeedFixed(ValidationRow, QStringLiteral("MINIMUM"));
      Band.Max = NeedFixed(ValidationRow, QStringLiteral("MAXIMUM"));
      return;
    case vkMin: Band.Min = NeedFixed(ValidationRow, QStringLiteral("MINIMUM")); return;
    case vkMax: Band.Max = NeedFixed(ValidationRow, QStringLiteral("MAXIMUM")); return;
    default: break;
  }
  const TMarketColumns columns = MarketColumns();
  TFixed ref, percent;
  switch (Band.Kind) {
    case vkZarelParam: {
      const QString type = detail::CellText(SecRow, QStringLiteral("WARNPRICETYPE"));
      const QChar letter = type.isEmpty() ? QChar() : type[0];
      // Here the columns are named outright and not taken from MarketColumns; only the percentage
      // below depends on the market.
      if (letter == u'C') ref = NeedFixed(SecRow, QStringLiteral("WAPRICE"));
      else if (letter == u'D') ref = NeedFixed(SecRow, QStringLiteral("WARNPRICE"));
      else if (letter == u'P') ref = NeedFixed(SecRow, QStringLiteral("PREVWAPRICE"));
      else {
        // Any other letter, or none, means the security sets no band. Resetting the kind makes
        // CheckParameter accept the value, where raising would have made it a breach.
        Band.Kind = vkNone;
        return;
      }
      percent = NeedFixed(SecRow, columns.BandPercent);
      break;
    }
    case vkWAPrice: {
      TVyxColumn* average = ColumnOf(SecRow, columns.WeightedAverage);
      TVyxColumn* previous = ColumnOf(SecRow, columns.PrevWeightedAverage);
      // Until today's average exists the previous one stands in. If the previous column does not
      // exist either, the average is asked for after all, so that the error names it.
      ref = IsNullCell(SecRow, average) && previous ? NeedFixed(SecRow, previous, columns.PrevWeightedAverage)
                                                : NeedFixed(SecRow, average, columns.WeightedAverage);
      break;
    }
    case vkPrevWAPrice: ref = NeedFixed(SecRow, columns.PrevWeightedAverage); break;
    case vkLast: {
      TVyxColumn* last = ColumnOf(SecRow, QStringLiteral("LAST"));
      TVyxColumn* previous = ColumnOf(SecRow, QStringLiteral("PREVPRICE"));
      // Same fallback as for the average: before the first trade PREVPRICE serves as the last
      // price.
      ref = IsNullCell(SecRow, last) && previous ? NeedFixed(SecRow, previous, QStringLiteral("PREVPRICE"))
                                             : NeedFixed(SecRow, last, QStringLiteral("LAST"));
      break;
    }
    case vkMarketPrice: ref = NeedFixed(SecRow, QStringLiteral("MARKETPRICE")); break;
    case vkValue: ref = NeedFixed(ValidationRow, QStringLiteral("VALUE")); break;
    case vkExchangeValue: ref = NeedFixed(SecRow, QStringLiteral("WARNPRICE")); break;
    case vkBidOffer: {
      TVyxRecord* source = BidOfferRow(SecRow, Params);
      // Only a side of B compares with BID; every other side, an empty one included, compares with
      // OFFER.
      ref = NeedFixed(source, ABuySell == u'B' ? QStringLiteral("BID") : QStringLiteral("OFFER"));
      break;
    }
    default: return;
  }
  // For vkZarelParam the percentage already came from the security. Every other kind that gets
  // here was read from a rule row, so ValidationRow is not null.
  if (Band.Kind != vkZarelParam) percent = NeedFixed(ValidationRow, QStringLiteral("PERCENT"));
  // Rounding the width down never widens the band: with a reference of 101.37, 5 percent and 2
  // decimals, 5.0685 becomes 5.06 and the band runs from 96.31 to 106.43. The absolute value keeps
  // Min below Max for a negative reference: -20 with 10 percent gives -22 to -18.
  const TFixed delta =
      table::FixedAbs(table::FixedDivide(percent * ref, TFixed(100), RowDecimals(SecRow), table::rmDown));
  Band.Min = ref - delta;
  Band.Max = ref + delta;
}

int TValidationManager::ValidateParameter(QWidget* APopupParent, const QString& ATransaction, const QString& AName,
                                          table::TFixed AValue, QChar ABuySell, table::TVyxRecord* ValidationRow,
                                          table::TVyxRecord* SecRow, bool AllowAbort, table::TVyxParams* Params) {
  // Warn takes the dialog's parent from this member, so it must be set for the whole check. The
  // guard clears it on every way out, exceptions included, so that no pointer to a closed window
  // stays behind.
  fPopupParent = APopupParent;
  rtl::ScopeGuard clear([this] { fPopupParent = nullptr; });
  return CheckParameter(ATransaction, AName, AValue, ABuySell, ValidationRow, SecRow, AllowAbort, Params);
}

int TValidationManager::CheckParameter(const QString& ATransaction, const QString& AName, table::TFixed AValue,
                                       QChar ABuySell, table::TVyxRecord* ValidationRow, table::TVyxRecord* SecRow,
                                       bool AllowAbort, table::TVyxParams* Params) {
  // Without a security there is nothing to derive a band from, and the value passes.
  if (!SecRow) return forms::mrYes;
  TBand band;
  try {
    ComputeBand(band, ValidationRow, SecRow, AName, ABuySell, Params);
    if (band.Kind == vkNone) return forms::mrYes;
    // Both bounds are inclusive and the value is compared unrounded: in a band of 96.31 to 106.43,
    // 106.43 passes and 106.431 warns.
    if ((!band.Min || AValue >= *band.Min) && (!band.Max || AValue <= *band.Max)) return forms::mrYes;
  } catch (const std::exception&) {
    // A band that cannot be computed is a breach: the user sees the bounds
    // found so far and decides.
    if (band.Kind == vkNone) band.Kind = ValidationRow ? vkValue : vkZarelParam;
  }
  // Reached by a value outside the band and by a band that raised; the user is asked in the same
  // way for both.
  return Warn(band, ATransaction, AName, &AValue, SecRow, AllowAbort);
}

// Always ends in a warning, since there is no number to compare; the band is computed only to show
// the limits. SecRow must not be null, which the caller tests first.
int TValidationManager::UnreadableParameter(const QString& ATransaction, const QString& AName, QChar ABuySell,
                                            table::TVyxRecord* ValidationRow, table::TVyxRecord* SecRow,
                                            bool AllowAbort) {
  TBand band;
  try {
    // No parameters are passed, so a BIDOFFER rule shows limits from the security's own quotes
    // here.
    ComputeBand(band, ValidationRow, SecRow, AName, ABuySell, nullptr);
  } catch (const std::exception&) {
    // The bounds found so far are shown.
  }
  // Warn picks the reason by kind, so a missing or unknown rule still needs one. CheckParameter
  // would have let the same vkNone pass.
  if (band.Kind == vkNone) band.Kind = ValidationRow ? vkValue : vkZarelParam;
  return Warn(band, ATransaction, AName, nullptr, SecRow, AllowAbort);
}

// The caption comes from the enumeration of the PARAMETER field in the market's rules message. If
// any link of that chain is missing or the caption is empty, the raw name is shown.
QString TValidationManager::ParameterCaption(const QString& AName) const {
  marketdata::TZarelMessage* rules = fMarket ? fMarket->ValidationTable() : nullptr;
  marketdata::TZarelField* field = rules && rules->Output() ? rules->Output()->FindField(QStringLiteral("PARAMETER")) : nullptr;
  const marketdata::TZarelEnumConst* constant =
      field && field->Enumeration() ? field->Enumeration()->Find(AName) : nullptr;
  return constant && !constant->Caption().isEmpty() ? constant->Caption() : AName;
}

int TValidationManager::Warn(const TBand& Band, const QString& ATransaction, const QString& AName,
                             const table::TFixed* AValue, table::TVyxRecord* SecRow, bool AllowAbort) {
  const int decimals = ParameterDecimals(AName, SecRow);
  QString range;
  // Bounds are rounded inwards, the minimum up and the maximum down, so that the limits shown
  // would themselves be accepted: with 2 decimals 10.004 to 10.996 reads as 10.01 to 10.99. With
  // no bound found, a general text stands in for the range.
  if (!Band.Min && !Band.Max) range = fWarnPriceBadRange;
  else if (!Band.Min) range = rtl::Format(fWarnPriceMax, BoundText(*Band.Max, decimals, table::rmFloor));
  else if (!Band.Max) range = rtl::Format(fWarnPriceMin, BoundText(*Band.Min, decimals, table::rmCeiling));
  else
    range = rtl::Format(fWarnPriceRange, BoundText(*Band.Min, decimals, table::rmCeiling),
                        BoundText(*Band.Max, decimals, table::rmFloor));

  TValidationWarningInfo info;
  info.Reason = Band.Kind == vkZarelParam ? fWarnPriceAgainstRules : fWarnPriceFailure;
  info.Urgent = Band.Urgent;
  info.AllowAbort = AllowAbort;
  info.ProhibitBreach = Band.ProhibitBreach;
  info.Transaction = ATransaction;
  info.ParamName = AName;
  // For an unreadable value ParamValue keeps its default, and the value's place in the description
  // stays empty.
  if (AValue) info.ParamValue = *AValue;
  info.SecRow = SecRow;
  // A prohibited breach can only be closed, not confirmed.
  info.Buttons = Band.ProhibitBreach ? QList<int>{forms::mrClose} : QList<int>{forms::mrYes, forms::mrNo};
  if (AllowAbort) info.Buttons.append(forms::mrAbort);
  const QString valueText = AValue ? BoundText(*AValue, decimals, table::rmDown) : QString();
  info.Description = rtl::Format(fWarnPriceError, ParameterCaption(AName), valueText, range);
  if (Band.ProhibitBreach) {
    // When the breach is prohibited, everything from the last carriage return of the text on is
    // dropped, so the warning text must keep its closing line apart by one.
    const qsizetype cut = info.Description.lastIndexOf(u'\r');
    if (cut >= 0) info.Description.truncate(cut);
  }
  bool dontShowAgain = false;
  // Offered only where the caller can also abort. The pointer leads to a local variable, so a
  // handler must not keep it after it returns.
  if (AllowAbort) info.pDontShowAgain = &dontShowAgain;

  // The handler may answer in place of the dialog; 0, or no handler, means the dialog is shown.
  int answer = fOnWarning ? fOnWarning(this, info) : 0;
  if (answer == 0)
    answer = forms::TaskMessageDlgFor(fPopupParent, info.Reason, forms::mtError, info.Buttons, 0, forms::mrNo,
                                      info.pDontShowAgain, info.Description);
  // Callers see a single refusal: Cancel and Close both become No.
  if (answer == forms::mrCancel || answer == forms::mrClose) answer = forms::mrNo;
  if (dontShowAgain) {
    // The tick widens Yes or No to the rest of the run; an Abort stays an Abort.
    if (answer == forms::mrYes) answer = forms::mrYesToAll;
    else if (answer == forms::mrNo) answer = forms::mrNoToAll;
  }
  return answer;
}

// ---- the facade's calls ----

int TValidationManager::ValidateTransaction(QWidget* APopupParent, const QString& Name, table::TVyxParams* Params,
                                            int Mode, bool AllowAbort) {
  // Any number other than tvmBatch counts as interactive.
  return ValidateTransaction(APopupParent, Name, Params, Mode == tvmBatch ? tvmBatch : tvmInteractive, AllowAbort);
}

int TValidationManager::ValidateParameter(QWidget* APopupParent, marketdata::TZarelMessage* Transaction,
                                          const QString& Name, const rtl::Variant& Value, const QString& BuySell,
                                          table::TVyxRecord* ValidationRow, table::TVyxRecord* SecRow, bool AllowAbort,
                                          table::TVyxParams* Params) {
  const QString transaction = Transaction ? Transaction->Name() : QString();
  // Only the first character of the side matters; an empty side becomes a null character.
  const QChar side = BuySell.isEmpty() ? QChar() : BuySell[0];
  // Nothing entered is nothing to check.
  if (Value.IsNull() || Value.IsEmpty()) return forms::mrYes;
  TFixed value;
  try {
    value = TFixed(Value);
  } catch (const std::exception&) {
    // This path goes straight to UnreadableParameter and bypasses the overload that sets the
    // parent, so it sets and clears it itself.
    fPopupParent = APopupParent;
    rtl::ScopeGuard clear([this] { fPopupParent = nullptr; });
    return SecRow ? UnreadableParameter(transaction, Name, side, ValidationRow, SecRow, AllowAbort) : forms::mrYes;
  }
  return ValidateParameter(APopupParent, transaction, Name, value, side, ValidationRow, SecRow, AllowAbort, Params);
}

// ---- rule descriptions ----

QString TValidationManager::RuleDescription(table::TVyxRecord* SecRow, table::TVyxRecord* ValidationRow) {
  // Follows ComputeBand: where a price without a rule has no default band, there is nothing to
  // describe and the column stays empty.
  if (!ValidationRow && BuildHasDerivativesOrAuctions()) return QString();
  TValidationKind kind = ValidationRow ? KindOf(detail::CellText(ValidationRow, QStringLiteral("VALIDATION"))) : vkZarelParam;
  if (kind == vkNone) return fWarnPriceNoCheck;
  const int decimals = RowDecimals(SecRow);
  // Appended to the kind's text before formatting, so %s takes the percentage and the doubled sign
  // prints one percent sign.
  const QString plusMinus = QStringLiteral(" \u00B1 %s%%");
  try {
    const auto percentText = [&](bool FromSecurity) {
      const TFixed p = FromSecurity ? NeedFixed(SecRow, MarketColumns().BandPercent)
                                    : NeedFixed(ValidationRow, QStringLiteral("PERCENT"));
      // Rounded half up, as this is only for reading: 7.125 shows as 7.13. The check itself uses
      // the full percentage.
      return BoundText(p, 2, table::rmHalfUp);
    };
    bool bandPercent = false;
    if (kind == vkZarelParam) {
      const QString type = detail::CellText(SecRow, QStringLiteral("WARNPRICETYPE"));
      const QChar letter = type.isEmpty() ? QChar() : type[0];
      // The security's letter is turned into the rule kind with the same reference, so both share
      // one text. An unknown letter gives an empty result when there is no rule row.
      if (letter == u'C') kind = vkWAPrice;
      else if (letter == u'D') kind = vkExchangeValue;
      else if (letter == u'P') kind = vkPrevWAPrice;
      else return ValidationRow ? fWarnPriceNoCheck : QString();
      // Remembers that the percentage belongs to the security, because kind has just been
      // overwritten and no longer tells.
      bandPercent = true;
    }
    switch (kind) {
      case vkWAPrice: return rtl::Format(fWarnPriceWa + plusMinus, percentText(bandPercent));
      case vkPrevWAPrice: return rtl::Format(fWarnPricePrevWa + plusMinus, percentText(bandPercent));
      case vkLast: return rtl::Format(fWarnPriceLast + plusMinus, percentText(bandPercent));
      case vkMarketPrice: return rtl::Format(fWarnPriceMarket + plusMinus, percentText(bandPercent));
      case vkValue:
        return rtl::Format(fWarnPriceValue + plusMinus,
                           BoundText(NeedFixed(ValidationRow, QStringLiteral("VALUE")), decimals, table::rmHalfUp),
                           percentText(bandPercent));
      case vkExchangeValue:
        // Shares the text of a VALUE rule, but the reference is the security's WARNPRICE.
        return rtl::Format(fWarnPriceValue + plusMinus,
                           BoundText(NeedFixed(SecRow, QStringLiteral("WARNPRICE")), decimals, table::rmHalfUp),
                           percentText(bandPercent));
      case vkRange:
        // Rounded inwards as in Warn, so the column and the warning show the same limits for
        // prices.
        return rtl::Format(fWarnPriceRange,
                           BoundText(NeedFixed(ValidationRow, QStringLiteral("MINIMUM")), decimals, table::rmCeiling),
                           BoundText(NeedFixed(ValidationRow, QStringLiteral("MAXIMUM")), decimals, table::rmFloor));
      case vkMin:
        return rtl::Format(fWarnPriceMin,
                           BoundText(NeedFixed(ValidationRow, QStringLiteral("MINIMUM")), decimals, table::rmCeiling));
      case vkMax:
        return rtl::Format(fWarnPriceMax,
                           BoundText(NeedFixed(ValidationRow, QStringLiteral("MAXIMUM")), decimals, table::rmFloor));
      case vkBidOffer: return rtl::Format(fWarnPriceBidOffer + plusMinus, percentText(bandPercent));
      default: return fWarnPriceNoCheck;
    }
  } catch (const std::exception&) {
    // A value the description needs is missing: the rule's kind alone tells
    // nothing reliable, so the column says it cannot be checked.
    return fWarnPriceNoCheck;
  }
}

// Called from either side: with a security its price rule is looked up, with only a rule row its
// security is. When SecRow is given, ValidationRow and the deletion flag are not used.
void TValidationManager::UpdateSecsValidationFlag(table::TVyxRecord* SecRow, table::TVyxRecord* ValidationRow,
                                                  bool ValidationRowDeleted) {
  TVyxRecord* rule = nullptr;
  if (SecRow) {
    rule = FindRule(detail::CellText(SecRow, QStringLiteral("SECBOARD")), detail::CellText(SecRow, QStringLiteral("SECCODE")),
                    QStringLiteral("PRICE"));
  } else {
    // The column describes the price rule alone, so changes to rules of other parameters end here.
    if (!ValidationRow || !SameText(detail::CellText(ValidationRow, QStringLiteral("PARAMETER")).trimmed(), u"PRICE")) return;
    SecRow = FindSecurity(detail::CellText(ValidationRow, QStringLiteral("SECBOARD")),
                          detail::CellText(ValidationRow, QStringLiteral("SECCODE")));
    if (!SecRow) return;
    // The flag tells that the rule no longer counts although its row is still passed in. With a
    // null rule the text falls back to the security's own band.
    rule = ValidationRowDeleted ? nullptr : ValidationRow;
  }
  TVyxColumn* column = ColumnOf(SecRow, QStringLiteral("SYS_VALIDATION"));
  if (!column) return;
  QString text = RuleDescription(SecRow, rule);
  if (!text.isEmpty()) text.prepend(rule ? fWarnPriceInternal : fWarnPriceExternal);
  const QString current = detail::CellText(SecRow, column);
  // An unchanged text spares the row an edit and a post.
  if (text == current) return;
  // A row that is already being edited or inserted is only written to; posting it is left to
  // whoever began that change.
  const bool regular = SecRow->State() == table::rsRegular;
  if (regular) SecRow->Edit();
  // An empty description is stored as null, not as an empty text.
  if (text.isEmpty()) SecRow->SetNullC(column);
  else SecRow->SetDataC(column, rtl::Variant(text));
  if (regular) SecRow->Post();
}

// ---- acceptance ----

bool TValidationManager::AcceptParameter(const QString& Parameter, uint32_t OrderMethods, const QString& SecBoard) {
  (void)SecBoard;
  const uint32_t m = OrderMethods;
  // The role is asked only where a rule depends on it: it is unknown before logon.
  const auto corporate = [] { return foundation::AccessManager().AmI(QStringLiteral("Corporate")); };
  // A method in the first mask rules the price out unless an ordinary order method is there too:
  // 0x8 alone is refused, 0x9 is accepted through bit 0x1, and 0x100001 is refused because of the
  // bit in kCcpRepoOrders.
  if (Parameter == QStringLiteral("PRICE"))
    return !Has(m, 0x10300408) || (Has(m, 0x1000003) && !Has(m, kCcpRepoOrders));
  // With the switches as initialised only the first condition can hold: an order method without
  // kCcpRepoOrders.
  if (Parameter == QStringLiteral("VALUE"))
    return (Has(m, kOrders) && !Has(m, kCcpRepoOrders)) || (ValidateNegdealValue && Has(m, 0x10004)) ||
           (ValidateTransferValue && Has(m, kTransfers));
  // The mask is tested first, so the role is not asked for boards without these methods.
  if (Parameter == QStringLiteral("REPOVALUE")) return Has(m, 0x10300400) && !corporate();
  if (Parameter == QStringLiteral("REPORATE")) return Has(m, 0x10300400);
  if (Parameter == QStringLiteral("DISCOUNT")) return Has(m, 0x10200400) && !Has(m, kBasketRepo) && !corporate();
  // Basket repo alone refuses quantities, but not together with a bit of 0x300000: 0x2000000 is
  // refused and 0x2100000 accepted. Transfers are refused only while ValidateTransferQuantity is
  // off.
  if (Parameter == QStringLiteral("QTY") || Parameter == QStringLiteral("AMOUNT"))
    return (!Has(m, kBasketRepo) || Has(m, 0x300000)) && (!Has(m, kTransfers) || ValidateTransferQuantity);
  return true;
}

// A price takes every condition but EXCHANGEVAL, and not MKTPRICE where the build supports the
// currency market. The other listed parameters have no reference price and take fixed bounds only.
bool TValidationManager::AcceptCondition(const QString& Parameter, const QString& Condition) {
  if (Parameter == QStringLiteral("PRICE")) {
    if (SameText(Condition, u"EXCHANGEVAL")) return false;
    if (SameText(Condition, u"MKTPRICE") && connection::GetSupportedMarketTypes().Contains(table::mktCurrency))
      return false;
    return true;
  }
  if (OneOf(Parameter, {u"DISCOUNT", u"REPORATE", u"QTY", u"AMOUNT", u"VALUE", u"REPOVALUE"}))
    return OneOf(Condition, {u"RANGE", u"MIN", u"MAX"});
  // Any other named parameter can only be capped; an empty name accepts every condition.
  if (!Parameter.isEmpty()) return SameText(Condition, u"MAX");
  return true;
}

// Matches what ComputeBand reads from the rule row: VALUE needs both a value and a percentage,
// RANGE both bounds. ZARELPARAM takes no argument, since its figures come from the security.
bool TValidationManager::AcceptArgument(const QString& Condition, TValidationArgument Argument) {
  switch (Argument) {
    case vaValue: return SameText(Condition, u"VALUE");
    case vaPercent:
      return OneOf(Condition, {u"WAPRICE", u"PREVWAPRICE", u"LAST", u"MKTPRICE", u"VALUE", u"EXCHANGEVAL", u"BIDOFFER"});
    case vaMinimum: return OneOf(Condition, {u"MIN", u"RANGE"});
    case vaMaximum: return OneOf(Condition, {u"MAX", u"RANGE"});
  }
  return false;
}

// Names are matched by the part they contain, so REPOVALUE gets 2 decimals like VALUE. The -1 for
// amounts tells BoundText not to round; prices, rates and discounts use the security's DECIMALS,
// or 2 without a security.
int TValidationManager::ParameterDecimals(const QString& Parameter, table::TVyxRecord* SecRow) {
  if (Parameter.contains(QLatin1String("VALUE"))) return 2;
  if (Parameter.contains(QLatin1String("AMOUNT"))) return -1;
  if (Parameter.contains(QLatin1String("QTY"))) return 0;
  return SecRow ? RowDecimals(SecRow) : 2;
}

// Registers a factory and not an object: each manager is made for the store it is given and
// belongs to whoever called the factory.
void RegisterValidationManager() {
  connection::RegisterValidationManagerClass(
      [](table::TVyxStore* Store) { return std::make_unique<TValidationManager>(Store); });
}

}  // namespace transactions
