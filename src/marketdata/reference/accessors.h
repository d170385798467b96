// Typed accessors of the trading system's reference tables (securities,
// accrued interest, currencies, system time, firms, users, trading schedule,
// unique securities, trade-account types, settlement codes). Each is a named
// table helper bound once to a store, plus the few values derived from a row:
// lot size, minimum step and rounding to it, floating-rate benchmark, exchange
// rate, precise time, user and account flags, schedule events. A nil row is
// allowed everywhere and gives the neutral answer. User-interface thread only;
// an accessor never outlives its store.
#pragma once

#include <QString>
#include <cstdint>

#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "table/fixed/fixed.h"
#include "table/item.h"
#include "table/table_fwd.h"
#include "table/table_helpers.h"

namespace marketdata {

class TSecuritiesTable : public table::TNamedTableHelper {
public:
  enum TRoundDirection : uint8_t { roundDown, roundNearest, roundUp };
  struct TFloatingRate {
    QString BenchmarkID;
    QString BenchmarkName;
    table::TFixed BenchmarkValue = table::TFixed::Zero();
  };

  explicit TSecuritiesTable(table::TVyxStore* aStore, table::TVyxTable* aTable = nullptr, bool aOptional = false)
      : TNamedTableHelper(aStore, aTable, aOptional) {}
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  table::TVyxRecord* Find(const QString& aSecBoard, const QString& aSecCode) const;
  // 1 for a nil row; trailing zeros dropped with no lower limit on the scale.
  table::TFixed LotSize(table::TVyxRecord* aSecRow) const;
  table::TFixed LotSize(const QString& aSecBoard, const QString& aSecCode) const;
  // Writes the fixed-point lot computed from LOTSIZE_INT and LOTDIVIDER into
  // LOTSIZE; nothing without LOTSIZE_INT.
  void UpdateLotSize(table::TVyxRecord* aSecRow) const;
  int Decimals(table::TVyxRecord* aSecRow) const;
  double MinStep(table::TVyxRecord* aSecRow, bool Official) const;
  int MinStepDecimals(table::TVyxRecord* aSecRow, bool Official) const;
  // Value on the minimum-step grid of the security. Computed in 128-bit
  // integers, so values of any size at up to 15 decimals are exact; a value
  // too large even for those comes back rounded to the decimals only.
  // rtl::EDivByZero when the step is 0 at the security's decimals.
  double RoundToMinStep(table::TVyxRecord* aSecRow, double Value, bool Official, TRoundDirection RoundDir) const;
  char16_t AssetType(table::TVyxRecord* aSecRow) const;
  char16_t InstrType(table::TVyxRecord* aSecRow) const;
  bool IsFloatingRateBoard(table::TVyxRecord* aBoardRow, TFloatingRate& FloatingRate) const;
  bool IsFloatingRateBoard(const rtl::Variant& aBoardID, TFloatingRate& FloatingRate) const;
  bool IsFloatingRateSecurity(table::TVyxRecord* aSecRow, TFloatingRate& FloatingRate) const;
  bool HasCounterPrice(table::TVyxRecord* aSecRow, table::TFixed& CounterPrice) const;
  // SETTLEDATE1 (SETTLEDATE2), else SETTLEDATE; "NameNotFound" when neither.
  table::TVyxColumn* cSettleDate1() const;
  table::TVyxColumn* cSettleDate2() const;

  table::TVyxColumn* fSettleDate = nullptr;
  table::TVyxColumn* fSettleDate1 = nullptr;
  table::TVyxColumn* fSettleDate2 = nullptr;
  table::TVyxColumn* cSecBoard = nullptr;
  table::TVyxColumn* cSecCode = nullptr;
  table::TVyxColumn* cShortName = nullptr;
  table::TVyxColumn* cFaceValue = nullptr;
  table::TVyxColumn* cAccruedInt = nullptr;
  table::TVyxColumn* cFaceUnit = nullptr;
  table::TVyxColumn* cCurrencyID = nullptr;
  table::TVyxColumn* cSettleCode = nullptr;
  table::TVyxColumn* cSecType = nullptr;
  table::TVyxColumn* cLotSize = nullptr;
  table::TVyxColumn* cLotSize_Int = nullptr;
  table::TVyxColumn* cLotDivider = nullptr;
  table::TVyxColumn* cQuoteBasis = nullptr;
  table::TVyxColumn* cFullCovered = nullptr;
  table::TVyxColumn* cAsset = nullptr;
  table::TVyxColumn* cDecimals = nullptr;
  table::TVyxColumn* cMinStep = nullptr;
  table::TVyxColumn* cPriceMinStep = nullptr;
  table::TVyxColumn* cInstrType = nullptr;
  table::TVyxColumn* cInstrFwd = nullptr;
  table::TVyxColumn* cBasePrice = nullptr;
  table::TVyxColumn* cInstrID = nullptr;
  table::TVyxColumn* cDpValIndicatorBuy = nullptr;
  table::TVyxColumn* cDpValIndicatorSell = nullptr;
  table::TVyxColumn* cCounterPrice = nullptr;
  table::TVyxColumn* cInValueSet = nullptr;
  table::TVyxColumn* cExternalSec = nullptr;
  table::TVyxColumn* cSecName = nullptr;

private:
  table::TVyxColumn* StepColumn(bool Official) const;
};

class TSecAccIntTable : public table::TNamedTableHelper {
public:
  explicit TSecAccIntTable(table::TVyxStore* aStore, table::TVyxTable* aTable = nullptr, bool aOptional = false)
      : TNamedTableHelper(aStore, aTable, aOptional) {}
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  // The trade-session date of the principal session.
  rtl::TDateTime Today() const;

  table::TVyxColumn* cAccruendInt = nullptr;
  table::TVyxColumn* cDayNo = nullptr;
  table::TVyxColumn* cFaceValue = nullptr;
  table::TVyxColumn* cSecCode = nullptr;
  table::TVyxColumn* cStartDate = nullptr;
};

class TCurrencyTable : public table::TNamedTableHelper {
public:
  explicit TCurrencyTable(table::TVyxStore* aStore, table::TVyxTable* aTable = nullptr, bool aOptional = false)
      : TNamedTableHelper(aStore, aTable, aOptional) {}
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  table::TVyxRecord* Find(const rtl::Variant& CurrID) const;
  // 1.0 unless the row has a positive cross rate, divided by a positive quantity.
  double GetRate(table::TVyxRecord* R) const;
  double GetRate(const rtl::Variant& CurrID) const;

  table::TVyxColumn* cCrossRate = nullptr;
  table::TVyxColumn* cQuantity = nullptr;
  table::TVyxColumn* cAsset = nullptr;
};

class TSysTimeTable : public table::TNamedTableHelper {
public:
  explicit TSysTimeTable(table::TVyxStore* aStore, table::TVyxTable* aTable = nullptr, bool aOptional = false)
      : TNamedTableHelper(aStore, aTable, aOptional) {}
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  // The time of day of TimeColumn plus the microseconds of MSecColumn.
  rtl::TDateTime GetTime(table::TVyxRecord* Row, table::TVyxColumn* TimeColumn, table::TVyxColumn* MSecColumn) const;

  table::TVyxColumn* cHBDate = nullptr;
  table::TVyxColumn* cHBTime = nullptr;
  table::TVyxColumn* cHBMSec = nullptr;
  table::TVyxColumn* cGWTime = nullptr;
  table::TVyxColumn* cGWMSec = nullptr;
  table::TVyxColumn* cTomorrowDate = nullptr;
  table::TVyxColumn* cRateDate = nullptr;
  table::TVyxColumn* cTradeSessionDate = nullptr;
};

class TFirmsTable : public table::TNamedTableHelper {
public:
  explicit TFirmsTable(table::TVyxStore* aStore, table::TVyxTable* aTable = nullptr, bool aOptional = false)
      : TNamedTableHelper(aStore, aTable, aOptional) {}
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  table::TVyxColumn* cFirmID = nullptr;
  table::TVyxColumn* cFirmName = nullptr;
  table::TVyxColumn* cStatus = nullptr;
  table::TVyxColumn* cFirmType = nullptr;
};

class TUsersTable : public table::TNamedTableHelper {
public:
  explicit TUsersTable(table::TVyxStore* aStore, table::TVyxTable* aTable = nullptr, bool aOptional = false)
      : TNamedTableHelper(aStore, aTable, aOptional) {}
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  table::TVyxRecord* FindUser(const QString& UserID) const;
  bool IsSMAUser(table::TVyxRecord* Row) const;
  bool IsSMAUser(const QString& UserID) const;
  bool CodMonitorSupported() const;
  bool CodMonitorActivated(table::TVyxRecord* Row) const;

  table::TVyxColumn* cUserID = nullptr;
  table::TVyxColumn* cUserName = nullptr;
  table::TVyxColumn* cFirmID = nullptr;
  table::TVyxColumn* cStatus = nullptr;
  table::TVyxColumn* cUserType = nullptr;
  table::TVyxColumn* cUserType32 = nullptr;
  table::TVyxColumn* cFirmType = nullptr;
  table::TVyxColumn* cUserRole = nullptr;
  table::TVyxColumn* cCODModeSubscr = nullptr;
  table::TVyxColumn* cCODMode = nullptr;
  table::TVyxColumn* cMasterUserFlag = nullptr;
  table::TVyxColumn* cMasterUser1 = nullptr;
  table::TVyxColumn* cMasterUser2 = nullptr;
  table::TVyxColumn* cSessionUID = nullptr;
  table::TVyxColumn* cUserGroup = nullptr;
};

// The trading schedule: events with a time, a type, a status and, when the
// interface has it, a confirmation flag. Keeps a view of the unconfirmed
// events while it lives.
class TTradeTimeTable : public table::TNamedTableHelper {
public:
  explicit TTradeTimeTable(table::TVyxStore* aStore, table::TVyxTable* aTable = nullptr, bool aOptional = false);
  ~TTradeTimeTable() override;
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  void Bind() override;
  bool IsEventWithoutTime(table::TVyxRecord* R) const;
  bool EventMustBeConfirmed(table::TVyxRecord* R) const;
  bool IsEventUnconfirmed(table::TVyxRecord* R) const;
  // TIME 0 with CONFIRMATION "Y..." becomes the text "U".
  void PrepareEventTime(table::TVyxParams* Params) const;
  // Edits and posts every unconfirmed event unchanged, inside one freeze,
  // so that calculated columns and observers see them again.
  void UpdateLifeTime();
  rtl::TDateTime GetEventLifeTime(rtl::TDateTime Current, table::TVyxRecord* R) const;
  table::TVyxRecord* FindEvent(char16_t EventType, char16_t EventStatus) const;
  table::TVyxView* UnconfirmedView() const { return fUnconfirmedView.get(); }

  table::TVyxColumn* cTime = nullptr;
  table::TVyxColumn* cMarket = nullptr;
  table::TVyxColumn* cInstr = nullptr;
  table::TVyxColumn* cBoard = nullptr;
  table::TVyxColumn* cSecCode = nullptr;
  table::TVyxColumn* cType = nullptr;
  table::TVyxColumn* cStatus = nullptr;
  table::TVyxColumn* cGroupType = nullptr;
  table::TVyxColumn* cConfirmation = nullptr;

private:
  table::VyxPtr<table::TVyxView> fUnconfirmedView;
};

class TUniqueSecsTable : public table::TNamedTableHelper {
public:
  explicit TUniqueSecsTable(table::TVyxStore* aStore, table::TVyxTable* aTable = nullptr, bool aOptional = false)
      : TNamedTableHelper(aStore, aTable, aOptional) {}
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  // The code's ASSET, or the code itself.
  QString GetAsset(const QString& SecCode) const;

  table::TVyxColumn* cSecCode = nullptr;
  table::TVyxColumn* cAsset = nullptr;
};

class TTrdAccTypesTable : public table::TNamedTableHelper {
public:
  explicit TTrdAccTypesTable(table::TVyxStore* aStore, table::TVyxTable* aTable = nullptr, bool aOptional = false)
      : TNamedTableHelper(aStore, aTable, aOptional) {}
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  // TrdAccType is the column of TrdAccRow that holds the account's type.
  bool IsDepositAccount(table::TVyxRecord* TrdAccRow, table::TVyxColumn* TrdAccType) const;

  table::TVyxColumn* cType = nullptr;
  table::TVyxColumn* cName = nullptr;
  table::TVyxColumn* cDescription = nullptr;
  table::TVyxColumn* cOwn = nullptr;
  table::TVyxColumn* cClient = nullptr;
  table::TVyxColumn* cTrust = nullptr;
  table::TVyxColumn* cIssuing = nullptr;
  table::TVyxColumn* cTreasury = nullptr;
  table::TVyxColumn* cDeposit = nullptr;
};

class TSettleCodesTable : public table::TNamedTableHelper {
public:
  explicit TSettleCodesTable(table::TVyxStore* aStore, table::TVyxTable* aTable = nullptr, bool aOptional = false)
      : TNamedTableHelper(aStore, aTable, aOptional) {}
  static const table::TVyxHelperClass& Class();
  const table::TVyxHelperClass& HelperClass() const override { return Class(); }

  table::TVyxRecord* Find(const QString& aSettleCode) const;
  char16_t GetClearingType(const QString& aSettleCode) const;
  bool IsDeferred(const QString& aSettleCode) const;
  bool IsNoSettle(const QString& aSettleCode) const;
  bool IsOpenRepo(const QString& aSettleCode) const;

  table::TVyxColumn* cSettleCode = nullptr;
  table::TVyxColumn* cSettleDate = nullptr;
  table::TVyxColumn* cSettleDate2 = nullptr;
  table::TVyxColumn* cClearingType = nullptr;
  table::TVyxColumn* cFixingDate = nullptr;
  table::TVyxColumn* cDeferred = nullptr;
  table::TVyxColumn* cIsOpenRepo = nullptr;
  table::TVyxColumn* cNoSettle = nullptr;
};

}  // namespace marketdata
