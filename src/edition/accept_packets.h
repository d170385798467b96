// The edition's accept-packet dialogs: TdlgAcceptPacket adds the accepting
// trader and the account group frame to the framework's base, and
// TdlgRpsAcceptPacket the "Match orders" group of negotiated deals and quotes:
// partial acceptance of one security's quotes (a fraction of each row, or a
// total with the lots rounded off spread over the first rows), a price for
// rows without one, the "or better" and coupon filters, and the check of the
// securities held when the user sells. The counting helpers below the
// dialogs carry the arithmetic, so that it is tested and measured alone.
// User-interface thread only.
#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "elements/packet_frames.h"
#include "table/fixed/fixed.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPaintEvent;
class QRadioButton;
class QTimer;
class QWidget;

namespace controls {
class TVyxLookupCombo;
class TCustomVyxLookupCombo;
class TZarelNumberEdit;
}  // namespace controls

namespace marketdata {
class TZarelParamedJob;
}

namespace table {
class TParamsFilter;
class TVyxColumn;
class TVyxView;
}  // namespace table

namespace elements {
class TfrmTransElemTrdAccGroup;
}

namespace edition {

// Order methods the accept dialogs look at.
inline constexpr uint32_t kAcceptBasketRepoMethod = 0x2000000;
inline constexpr uint32_t kAcceptQuotesMethod = 0x8000000;

// ---- Counting ----

enum TPartialQtyType : int8_t { qtNone = -1, qtSimpleFraction, qtDecimalFraction, qtTotalQuantity };
enum TScanningMode : uint8_t { smGather, smDither };

// A MATCHREF text read as a coupon value: trimmed, "," and "." taken as the
// decimal point, one trailing "%" dropped. False when no number remains.
bool ReadCouponValue(const QString& MatchRef, table::TFixed& Value);

// The share of a quantity: Quantity x Coeff rounded toward zero by decimal
// rounding, which absorbs the product's binary error (100 x 0.29 is 29).
// RoundedOff tells whether lots were cut off.
int64_t PartialQuantity(int64_t Quantity, double Coeff, bool& RoundedOff);

// The spreading of the lots rounded off over a total: the first count
// (smGather) counts the rows rounded down; the second (smDither) gives the
// first Gathered of them one lot more. Plain data, so that a count costs
// nothing per row beyond the arithmetic.
struct TQuantitySpreader {
  double Coeff = 1.0;
  bool Partial = false;
  bool Spread = false;  // total quantity: the rounded-off rows are counted or dithered
  TScanningMode Mode = smGather;
  int64_t Gathered = 0;
  int64_t Dithered = 0;

  // Restarts the second count's lots from the first count's rows.
  void Restart() { Dithered = Gathered; }
  int64_t Apply(int64_t Quantity);
};

// Row filter of the "or better" price: a buy row passes at or above the
// typed price, a sell row at or below it, any other row not at all.
bool PriceIsAcceptable(QChar BuySell, const table::TFixed& RowPrice, const table::TFixed& Typed);

// ---- Dialogs ----

class TdlgAcceptPacket : public elements::TdlgBaseAcceptPacket {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgAcceptPacket";

  explicit TdlgAcceptPacket(const transactions::TTransactionDialogArgs& Args);
  ~TdlgAcceptPacket() override;

  QGroupBox* gbTrdAcc;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  QWidget* TradePanel;
  QLabel* Trader;
  controls::TVyxLookupCombo* lcTrader;

  const QString& UserID() const { return fUserID; }
  const QString& NoCpFirmMain() const { return fNoCpFirmMain; }
  void SetNoCpFirmMain(const QString& Value) { fNoCpFirmMain = Value; }
  const QString& NoCpFirmText() const { return fNoCpFirmText; }
  void SetNoCpFirmText(const QString& Value) { fNoCpFirmText = Value; }
  bool ShowClientCode() const { return fShowClientCode; }
  void SetShowClientCode(bool Value);
  // The users the trader list offers.
  table::TVyxView* Traders() const { return fTraders; }
  bool TradersOfJunction() const { return fTradersOfJunction; }

  void CanShow(bool& Accept) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  bool IsPrimarySecurity() override;
  // The trader list goes with the frames' views, at the close, while the
  // store it lists still exists (the dialog itself is freed later).
  bool NotifyFrames(QWidget* Parent, int Code, const transactions::TNotifyValue& Value = {}) override;
  void Validate(table::TVyxParams* Params, bool& Ok) override;

protected:
  void FormCreate() override;
  // Called when the account of the account group frame changes.
  virtual void TrdAccChanged() {}

private:
  void BuildTraderList();
  void ReleaseTraderList();

  QString fUserID;
  QString fNoCpFirmMain;
  QString fNoCpFirmText;
  bool fShowClientCode = true;
  table::TVyxView* fTraders = nullptr;
  bool fTradersOfJunction = false;
  std::unique_ptr<table::TParamsFilter> fTraderFilter;
};

class TdlgRpsAcceptPacket : public TdlgAcceptPacket {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgRpsAcceptPacket";

  struct TOrderProps {
    bool HasPrice = true;
    table::TFixed Price = table::TFixed::Zero();
    int64_t Quantity = 0;
  };

  explicit TdlgRpsAcceptPacket(const transactions::TTransactionDialogArgs& Args);
  ~TdlgRpsAcceptPacket() override;

  QGroupBox* MatchOrders;
  QRadioButton* ByOrderQty;
  QRadioButton* BySpecifiedQty;
  QComboBox* PartialQtyType;
  controls::TZarelNumberEdit* QtyNumerator;
  QLabel* Slash;
  controls::TZarelNumberEdit* QtyDenominator;
  controls::TZarelNumberEdit* QtyFraction;
  QLabel* QtyFractionHint;
  controls::TZarelNumberEdit* QtyTotalNeeded;
  QLabel* QtyTotalNeededHint;
  QWidget* pnPrice;
  QRadioButton* ByOrderPrice;
  QRadioButton* BySpecifiedPrice;
  controls::TZarelNumberEdit* Price;
  QLabel* BySpecifiedPriceHint;
  QCheckBox* AcceptedCoupon;
  controls::TZarelNumberEdit* CouponValue;
  QLabel* CouponValueHint;
  QLabel* lbInfo;
  QLabel* SelectedQty;
  QLabel* CounterQty;
  QLabel* CpPriceWarning;
  QLabel* HoldingsLoadingStatus;
  QTimer* Timer;
  QTimer* HoldingsTimer;

  // ---- State, as last counted
  bool PriceHasNulls() const { return fPriceHasNulls; }
  bool QtyHasNulls() const { return fQtyHasNulls; }
  int64_t SelectedQuantity() const { return fSelectedQuantity; }
  int64_t FilteredQuantity() const { return fFilteredQuantity; }
  int64_t TargetQuantity() const { return fTargetQuantity; }
  int64_t MaximumQuantity() const { return fMaximumQuantity; }
  int CounterOrders() const { return fCounterOrders; }
  double QtyCoeff() const { return fSpreader.Coeff; }
  TPartialQtyType PartialType() const { return fPartialQtyType; }
  const table::TFixed& CouponLimit() const { return fCouponValue; }
  int HoldingsTicks() const { return fHoldingsLoadingCounter; }
  // The holdings table the request loads; set at display.
  const QString& HoldingsTableName() const { return fHoldingsTable; }

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void Validate(table::TVyxParams* Params, bool& Ok) override;
  void PacketLoaded() override;
  bool AcceptRecord(table::TVyxRecord* Row) override;
  void RecordNumber(int64_t& Quantity) override;
  bool IsPrimarySecurity() override;

  // ---- Control reactions
  void BySpecifiedQtyClick();
  void PartialQtyTypeChange();
  void QtyNumeratorChange();
  void PriceChange();
  void CouponValueChange();
  void BySpecifiedPriceClick();
  void AcceptedCouponClick();
  void TimerTimer();
  void HoldingsTimerTimer();
  void HoldingsLoaded(QObject* Sender, marketdata::TZarelParamedJob* Job);
  // Recounts now what the timer would recount.
  void UpdateCounterQuantity();
  void CountFilteredQuantity();

  const TOrderProps& GetOrderProps(table::TVyxRecord* Row);
  bool IsPartialInputSet() const;
  bool IsPartialInputValid() const;

protected:
  void FormCreate() override;
  void TrdAccChanged() override;
  void paintEvent(QPaintEvent* Event) override;

private:
  void UpdateSelectionHints();
  void UpdateInfoColor();
  void DropOrderProps();
  int64_t SumCounterQuantity(int& Orders);
  bool TypedPrice(table::TFixed& Value) const;
  bool CanPartial() const;
  bool HasPartialFilled(controls::TZarelNumberEdit* Edit) const;
  table::TVyxRecord* FirstSelectedRow() const;
  void EndHoldingsWait(int64_t Held);
  QRect InfoRect() const;

  bool fInitializing = false;
  bool fPriceHasNulls = false;
  bool fQtyHasNulls = false;
  int64_t fSelectedQuantity = 0;
  int64_t fFilteredQuantity = 0;
  int64_t fTargetQuantity = 0;
  int64_t fMaximumQuantity = -1;
  int fCounterOrders = 0;
  TQuantitySpreader fSpreader;
  TPartialQtyType fPartialQtyType = qtNone;
  bool fNeedUpdateFilter = false;
  table::TFixed fCouponValue = table::TFixed::Zero();
  QString sInputHint;
  QString sCounterHint;
  QString sHasCpPrice;
  QString sNoCpPrice;
  QString sQtyByThisPrice;
  table::TVyxColumn* cMatchRef = nullptr;
  table::TVyxColumn* cEntryType = nullptr;
  table::TVyxColumn* cBuySell = nullptr;
  table::TVyxColumn* cValue = nullptr;
  table::TVyxColumn* cSettleCode = nullptr;
  table::TVyxColumn* cQuantity = nullptr;
  table::TVyxColumn* cPrice = nullptr;
  // The order properties by the row's place among the selected rows (which
  // the base keeps sorted by row identifier): one slot per row, made once
  // per display, so a count allocates nothing.
  std::vector<TOrderProps> fOrderProps;
  std::vector<uint8_t> fOrderPropsValid;
  int fHoldingsLoadingCounter = 0;
  bool fHoldingsCursorSet = false;
  QString fHoldingsTable;
};

// Registers both dialog classes by name, once.
void RegisterAcceptPacketDialogs();

}  // namespace edition
