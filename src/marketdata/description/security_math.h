// Security arithmetic and board order methods of one interface description:
// the money value of so many lots at a price (accrued interest included),
// the price or number of lots a money amount buys, face value and accrued
// interest for a settlement date, a percentage price in money, the order
// methods and market of a board, and finding a security. Reads the
// securities, accrued-interest, currency and settlement-code tables through
// their accessors; money values are doubles rounded to 2 decimals with halves
// away from zero. User-interface thread only.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "table/table_fwd.h"
#include "table_actions/market_type.h"

namespace marketdata {

class ISecSettleCodes;
class TCurrencyTable;
class TSecAccIntTable;
class TSecuritiesTable;
class TZarelIface;

// Start-up settings of the store. Intermediate rounding of order values and
// of accrued interest: both true until the edition's start-up says otherwise.
extern bool ValueIntermediateRounding;
extern bool AccIntIntermediateRounding;
// The base currency code the store compares a security's CURRENCYID with.
extern QString BASE_CURR;
// The edition's values: no intermediate rounding of order values, base
// currency "SUR".
void ApplyEditionStoreSettings();

enum TValueCalculationRule : uint8_t { vcrIncludePrice, vcrExcludePrice };

// Order-method bits the edition's actions look at.
inline constexpr uint32_t kOrderMethodExternalRepo = 1u << 10;
inline constexpr uint32_t kOrderMethodBasketRepo = 1u << 25;
// Central-counterparty REPO orders and negotiated deals: on such a board a
// security's minimum step keeps its own decimals.
inline constexpr uint32_t kOrderMethodsCcpRepo = (1u << 20) | (1u << 21);

class TSecurityArithmetic {
public:
  struct TFaceValueAndAccruedInt {
    double FaceValue;
    double AccruedInt;
  };
  enum TRoundValueMode : uint8_t { rvmRound, rvmConvert, rvmDoubleConvert };

  // Everything is borrowed. The description may be nullptr (no boards, no
  // field names, no transactions); so may the accrued-interest accessor and
  // the settlement codes.
  TSecurityArithmetic(TZarelIface* aIface, TSecuritiesTable* aSecurities, TCurrencyTable* aCurrencies,
                      TSecAccIntTable* aSecAccInt, ISecSettleCodes* aSettleCodes);

  double QuantityToValue(table::TVyxRecord* SecRow, int64_t Quantity, double Price, const QString& SettleCode,
                         TValueCalculationRule Rule, rtl::TDateTime SettleDate);
  double ValueToPrice(table::TVyxRecord* SecRow, double Value, int64_t Quantity, const QString& SettleCode,
                      TValueCalculationRule Rule, rtl::TDateTime SettleDate);
  // rtl::EIntOverflow when the estimate leaves the 64-bit range.
  int64_t ValueToQuantity(table::TVyxRecord* SecRow, double Value, double Price, const QString& SettleCode,
                          TValueCalculationRule Rule, rtl::TDateTime SettleDate);
  double RoundValue(table::TVyxRecord* SecRow, double Value, TRoundValueMode Mode, bool IntermediateRounding);
  // The accrued-interest day number is the whole days from the trade-session
  // date to the settlement date, 0 when the settlement date is not later.
  TFaceValueAndAccruedInt GetFaceValueAndAccruedInt(table::TVyxRecord* SecRow, bool UseCrossRate, double Quantity,
                                                    const QString& SettleCode, rtl::TDateTime SettleDate);
  double PriceToRoubles(double Price, const rtl::Variant& SecCode, rtl::TDateTime SettleDate);

  uint32_t GetBoardOrderMethods(table::TVyxRecord* ARow, int Index);
  uint32_t GetBoardOrderMethods(table::TVyxParams* Params, int Index);
  uint32_t GetBoardOrderMethods(table::IVyxBrowser* Browser, int Index);
  uint32_t GetBoardOrderMethods(table::IVyxDisplay* Display, int Index);
  uint32_t GetBoardOrderMethods(const QString& ABoardId, int Index);
  uint32_t GetBoardOrderMethods(table::TVyxRecord* ARow, table::TVyxColumn* ASecBoard, int Index);
  // A board's methods by its identifier from the description's boards table
  // alone, for the readers that run before the description has an arithmetic
  // (the securities read from the session cache); 0 without a description.
  static uint32_t GetBoardOrderMethods(const TZarelIface* Iface, const rtl::Variant& BoardId, int Index);
  // Cached from the first call until Reset.
  uint32_t GetAvailableOrderMethods(table::TVyxMarketType aMarket);
  void Reset() { fOrderMethodsAvailable = false; }
  bool OrderMethodsAvailable() const { return fOrderMethodsAvailable; }
  QString GetBoardMarketID(table::TVyxRecord* ARow);
  QString GetBoardMarketID(const QString& ABoardID);

  table::TVyxRecord* FindSecurity(const QString& SecBoard, const QString& SecCode);
  table::TVyxRecord* FindSecurity(table::TVyxParams* Params);
  table::TVyxRecord* FindSecurity(table::TVyxRecord* Row, table::TVyxColumn* SecBoard, table::TVyxColumn* SecCode);
  // "NameNotFound" when the row's table lacks the board or code column.
  table::TVyxRecord* FindSecurity(table::TVyxRecord* Row);
  bool IsPrimarySec(table::TVyxParams* Params);
  bool IsPrimarySec(table::IVyxBrowser* Browser);
  bool IsPrimarySec(table::TVyxRecord* Row);
  bool HasTransactionField(const QString& TransactionName, const QString& FieldName) const;
  bool HasTableInputField(const QString& TableName, const QString& FieldName) const;

private:
  double Rate(const rtl::Variant& Currency) const;
  double CrossRate(table::TVyxRecord* SecRow) const;
  double Lot(table::TVyxRecord* SecRow) const;
  char16_t QuoteBasis(table::TVyxRecord* SecRow) const;
  double UnitValue(table::TVyxRecord* SecRow, double FaceValue, double Price, TValueCalculationRule Rule) const;
  static table::TVyxTable* Boards(const TZarelIface* Iface);
  table::TVyxTable* Boards() const { return Boards(fIface); }
  table::TVyxRecord* BoardRow(table::TVyxRecord* Row, table::TVyxColumn* SecBoard) const;
  static table::TVyxRecord* BoardRowById(const TZarelIface* Iface, const rtl::Variant& BoardId);
  table::TVyxRecord* BoardRowById(const rtl::Variant& BoardId) const { return BoardRowById(fIface, BoardId); }
  static uint32_t MethodsOfBoard(const TZarelIface* Iface, table::TVyxRecord* Board, int Index);
  uint32_t MethodsOfBoard(table::TVyxRecord* Board, int Index) const { return MethodsOfBoard(fIface, Board, Index); }
  uint32_t ChooseRepoBit(uint32_t Methods, table::TVyxRecord* Security) const;
  QString MarketOfBoard(table::TVyxRecord* Board) const;
  QString SecBoardFieldName() const;
  QString SecCodeFieldName() const;
  uint32_t ParamsOrderMethods(table::TVyxParams* Params, int Index);
  bool IsPrimary(table::TVyxRecord* Security) const;

  TZarelIface* fIface;
  TSecuritiesTable* fSecurities;
  TCurrencyTable* fCurrencies;
  TSecAccIntTable* fSecAccInt;
  ISecSettleCodes* fSettleCodes;
  std::array<uint32_t, table::kMarketTypeCount> fOrderMethods{};
  bool fOrderMethodsAvailable = false;
};

}  // namespace marketdata
