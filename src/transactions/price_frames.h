// The price frames of the trading-engine dialogs: the price edit formatted
// with the step and decimals of the dialog's current security
// (TfrmTransElemPriceBase), with a hint line of accrued interest or the
// allowed price range (TfrmTransElemPriceBaseA), with the best bid, best
// offer and last price as labels that copy themselves into the edit
// (TfrmTransElemPriceA), and the condition on a price of the withdrawal by
// condition (TfrmTransElemCondPrice). A price frame gives way to the frames
// that replace a typed price (a market order, a yield, the weighted-average
// or the counterparty's price, an order value). User-interface thread only;
// the hints follow every change of the security and of the edit.
#pragma once

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "transactions/engine_dialog.h"
#include "transactions/replacing_frames.h"

class QComboBox;
class QLabel;
class QRect;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace table {
class TVyxColumn;
class TVyxTable;
}  // namespace table

namespace transactions {

class TfrmTransElemMktLimit;
class TfrmTransElemSettleCode;

// Turns one price, or two as a range, into text for a security row.
using TOnFormatPrices =
    std::function<QString(table::TVyxRecord* SecRow, const std::vector<double>& Prices, bool NoPostfix)>;

// The order-method bits the price and quantity frames read.
inline constexpr uint32_t kOmNegotiated = 0x4;
inline constexpr uint32_t kOmRepoNegotiated = 0x400;
inline constexpr uint32_t kOmHidden = 0x20000;
inline constexpr uint32_t kOmCcpRepoOrders = 0x100000;
inline constexpr uint32_t kOmCcpRepoNegotiated = 0x200000;
inline constexpr uint32_t kOmAcceptEditable = 0x8000000;

// Whether a received deal's value stays editable in dmAccept on a board with
// Methods: one of the deal kinds Kinds and the bit that allows the change.
constexpr bool AcceptEditable(uint32_t Methods, uint32_t Kinds) {
  return (Methods & Kinds) != 0 && (Methods & kOmAcceptEditable) != 0;
}

// Whether the edit holds a number that reads (an empty edit does not).
bool HoldsNumber(const controls::TZarelNumberEdit* Edit);

namespace detail {
// The controls of the price and quantity frames, owned by Parent.
QLabel* AddFrameLabel(QWidget* Parent, const char* Name, const char* Text, const QRect& Place);
controls::TZarelNumberEdit* AddFrameNumberEdit(QWidget* Parent, const char* Name, const QRect& Place);
void SetLabelColor(QLabel* Label, foundation::TAlphaColor Color);
}  // namespace detail

class TfrmTransElemPriceBase : public TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemPriceBase(QWidget* Parent = nullptr);
  ~TfrmTransElemPriceBase() override;

  QLabel* Price;
  controls::TZarelNumberEdit* edPrice;

  // ---- Properties
  const QString& ValueParamName() const { return fValueParamName; }
  void SetValueParamName(const QString& Value) { fValueParamName = Value; }
  bool ZeroEmpty() const { return fZeroEmpty; }
  void SetZeroEmpty(bool Value) { fZeroEmpty = Value; }
  const QString& ValidationName() const { return fValidationName; }
  void SetValidationName(const QString& Value) { fValidationName = Value; }
  const QString& MoneyPricePrompt() const { return sMoneyPricePrompt; }
  const QString& PercentPricePrompt() const { return sPercentPricePrompt; }
  void SetPercentPricePrompt(const QString& Value) { sPercentPricePrompt = Value; }
  const QString& FloatingRatePrompt() const { return sFloatingRatePrompt; }
  void SetFloatingRatePrompt(const QString& Value) { sFloatingRatePrompt = Value; }
  bool NegativeAllowed() const;
  void SetNegativeAllowed(bool Value);
  int PriceLength() const { return fPriceLength; }

  // ---- Protocol steps
  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) override;
  bool InputAccepted() override;
  bool Validate(table::TVyxParams* Params) override;
  bool UseMinStep() override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  void edPriceChange(QObject* Sender);
  // The accrued interest of the dialog's current security for Quantity
  // (-1: of one security), with the settle code chosen on the dialog.
  double GetAccruedInt(double Quantity);
  // Forgets a linked frame that goes away.
  void RemoveFrameLink(QObject* Frame);
  bool IsOrderType(char16_t Letter);

protected:
  TfrmTransElemSettleCode* SettleCodeFrame() const;
  // Whether the session trades on GKO or deposit markets, where a market
  // order still takes a price.
  bool GkoOrDeposits() const;
  table::TVyxMarketTypes SessionMarkets() const;

private:
  void SetStepAndDecimals(bool Adjust);

  QString fValueParamName;
  TFrameLink<TfrmTransElemMktLimit> fMarketLimitFrame;
  TFrameLink<IWaPriceFrame> fWaPriceFrame;
  TFrameLink<IByCpPriceFrame> fByCpPriceFrame;
  TFrameLink<IYieldFrame> fYieldFrame;
  TFrameLink<IOrderValueFrame> fOrderValueFrame;
  bool fZeroEmpty = false;
  QString fValidationName;
  int fPriceLength = 18;
  TFrameLink<TfrmTransElemSettleCode> fSettleCodeFrame;
  QString sMoneyPricePrompt;
  QString sPercentPricePrompt;
  QString sFloatingRatePrompt;
};

class TfrmTransElemPriceBaseA : public TfrmTransElemPriceBase {
  Q_OBJECT

public:
  explicit TfrmTransElemPriceBaseA(QWidget* Parent = nullptr);
  ~TfrmTransElemPriceBaseA() override;

  QLabel* Accrued;

  const QString& AccruedPrompt() const { return fAccruedPrompt; }
  const TOnFormatPrices& OnFormatPrices() const { return fOnFormatPrices; }
  void SetOnFormatPrices(TOnFormatPrices Value) { fOnFormatPrices = std::move(Value); }
  bool ExternalAccruedSource() const { return fExternalAccruedSource; }
  void SetExternalAccruedSource(bool Value) { fExternalAccruedSource = Value; }
  bool ShowAccrued() const { return fShowAccrued; }
  void SetShowAccrued(bool Value) { fShowAccrued = Value; }

  void InitializeColors() override;
  void InitializeControls() override;
  void FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void SecurityModified() override;

  // ---- New virtual operations
  virtual void UpdatePriceHints();

  // For dialogs that fill the hint line themselves.
  void SetAccruedValue(const QString& Text);

protected:
  // A column of the security row's table by name, resolved once per table:
  // the hints follow every notification of the security.
  table::TVyxColumn* SecColumn(table::TVyxRecord* SecRow, const QString& Name);
  // The value of a column of the row; Null without the column.
  rtl::Variant SecValue(table::TVyxRecord* SecRow, const QString& Name);
  int Decimals(table::TVyxRecord* SecRow);

private:
  QString fAccruedPrompt;
  TOnFormatPrices fOnFormatPrices;
  QString fPricePrompt;
  bool fExternalAccruedSource = false;
  bool fShowAccrued = false;
  table::TVyxTable* fColumnsOf = nullptr;
  QHash<QString, table::TVyxColumn*> fColumns;
};

class TfrmTransElemPriceA : public TfrmTransElemPriceBaseA {
  Q_OBJECT

public:
  explicit TfrmTransElemPriceA(QWidget* Parent = nullptr);
  ~TfrmTransElemPriceA() override;

  QLabel* Last;
  QLabel* Display;
  QLabel* lbBid;
  QLabel* lbOffer;
  QLabel* lbLast;

  bool HidePriceInfo() const { return fHidePriceInfo; }
  void SetHidePriceInfo(bool Value);
  bool HideLast() const { return fHideLast; }
  void SetHideLast(bool Value);

  void InitializeColors() override;
  void InitializeControls() override;
  void UpdatePriceHints() override;

  // ---- New virtual operations
  virtual void ShowPriceLabel(table::TVyxRecord* SecRow, QLabel* Target, const QString& FieldName);

  void lbBidClick(QObject* Sender);
  void lbBidMouseEnter(QObject* Sender);
  void lbBidMouseLeave(QObject* Sender);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Shows the value of ValueRow's column FieldName formatted as a price of
  // the security row SecRow: a frame may read a market value from a row of
  // another table (a further session's), which the price formatting of the
  // securities table cannot read.
  void ShowPriceValue(table::TVyxRecord* ValueRow, table::TVyxRecord* SecRow, QLabel* Target,
                      const QString& FieldName);

private:
  void UpdatePriceInfo();

  bool fHidePriceInfo = false;
  bool fHideLast = false;
};

class TfrmTransElemCondPrice : public TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemCondPrice(QWidget* Parent = nullptr);
  ~TfrmTransElemCondPrice() override;

  QLabel* Price;
  QComboBox* cbRelation;
  controls::TZarelNumberEdit* nePrice;

  const QString& ConditionName() const { return fConditionName; }
  void SetConditionName(const QString& Value) { fConditionName = Value; }

  void InitializeColors() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void SetupFocus() override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  void cbRelationChange(QObject* Sender);

private:
  QString fConditionName;
};

}  // namespace transactions
