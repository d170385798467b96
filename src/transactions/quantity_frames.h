// The quantity frames of the trading-engine dialogs, counted in lots: the
// quantity edit with its validation in lots and in pieces and the facts of
// the security other frames read (TfrmTransElemQtyBase), with the lot-size
// hint of what the quantity amounts to (TfrmTransElemQtyBaseA), with six
// quick-quantity buttons that fill the focused quantity edit
// (TfrmTransElemQtyA), and the hidden part of an iceberg order with its
// total line (TfrmTransElemHidden). User-interface thread only; the hints
// follow every change of the security and of the quantity.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>

#include "controls/desktop/active_control.h"
#include "controls/edit/number_edit.h"
#include "table/fixed/fixed.h"
#include "transactions/engine_dialog.h"
#include "transactions/replacing_frames.h"

class QLabel;

namespace forms {
class TTBXButton;
}  // namespace forms

namespace transactions {

class TfrmTransElemHidden;

// What a quantity frame needs to know of a security: whether it trades on
// the derivatives side, whether it counts in money, its lot, face value and
// currency.
struct TSecurityProps {
  bool FO = false;
  bool InstrIsCurrency = false;
  table::TFixed LotSize = table::TFixed(1, 0);
  double FaceValue = 1;
  QString CurrencyName;
  // False for a derivative whose security type the store does not hold:
  // its lot is unknown and taken as 1.
  bool Known = true;
};

// The text shown in Label cut line by line to its width, the whole text as
// its hint when cut.
void ShowTrimmedText(QLabel* Label, const QString& Text);

class TfrmTransElemQtyBase : public TfrmBaseTransElem {
  Q_OBJECT

public:
  enum TQtyValidationMode : uint8_t { valAsQty, valAsAmount };

  explicit TfrmTransElemQtyBase(QWidget* Parent = nullptr);
  ~TfrmTransElemQtyBase() override;

  QLabel* Qty;
  controls::TZarelNumberEdit* edQty;

  const QString& ValueParamName() const { return fValueParamName; }
  void SetValueParamName(const QString& Value) { fValueParamName = Value; }
  const QString& ValidationNameQty() const { return fValidationNameQty; }
  void SetValidationNameQty(const QString& Value) { fValidationNameQty = Value; }
  const QString& ValidationNameAmount() const { return fValidationNameAmount; }
  void SetValidationNameAmount(const QString& Value) { fValidationNameAmount = Value; }
  TQtyValidationMode QtyValidationMode() const { return fQtyValidationMode; }
  void SetQtyValidationMode(TQtyValidationMode Value) { fQtyValidationMode = Value; }

  // ---- Protocol steps
  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) override;
  void SetupFocus() override;
  bool InputAccepted() override;
  bool Validate(table::TVyxParams* Params) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void SecurityModified() override;

  void edQtyChange(QObject* Sender);
  // The facts of SecRow, worked out once per security and kept while the
  // security stays the same.
  const TSecurityProps& GetSecurityProps(table::TVyxRecord* SecRow);
  table::TVyxMarketTypes SessionMarkets() const;

protected:
  // The quantity stays editable in dmAmend.
  bool fQtyCanAmend = false;

private:
  bool GetQuantity(int64_t& Qty) const;
  bool QtyBlocked() const;

  QString fValueParamName;
  TFrameLink<IOrderValueFrame> fOrderValueFrame;
  QString fValidationNameQty;
  QString fValidationNameAmount;
  TFrameLink<TfrmTransElemHidden> fHiddenFrame;
  TQtyValidationMode fQtyValidationMode = valAsQty;
  table::TVyxRecord* fPropsOf = nullptr;
  TSecurityProps fProps;
};

class TfrmTransElemQtyBaseA : public TfrmTransElemQtyBase {
  Q_OBJECT

public:
  explicit TfrmTransElemQtyBaseA(QWidget* Parent = nullptr);
  ~TfrmTransElemQtyBaseA() override;

  QLabel* LotSize;

  const QString& SecsCaption() const { return fValueCaptions[0]; }
  void SetSecsCaption(const QString& Value) { fValueCaptions[0] = Value; }
  const QString& MoneyCaption() const { return fValueCaptions[1]; }
  void SetMoneyCaption(const QString& Value) { fValueCaptions[1] = Value; }
  const QString& FaceCaption() const { return fValueCaptions[2]; }
  void SetFaceCaption(const QString& Value) { fValueCaptions[2] = Value; }
  bool ShowFaceValue() const { return fShowFaceValue; }
  void SetShowFaceValue(bool Value) { fShowFaceValue = Value; }

  void InitializeColors() override;
  void InitializeControls() override;
  void FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void SecurityModified() override;

  // ---- New virtual operations
  virtual void UpdateLotSizeHint(table::TVyxRecord* SecRow);
  virtual QString AssetUnits(table::TVyxRecord* SecRow) { return QString(); }

  QString GetAssetUnits(table::TVyxRecord* SecRow) { return AssetUnits(SecRow); }
  // A fixed hint in place of the computed one; empty restores the computed.
  void SetLotSizeHint(const QString& Text);

private:
  QString fLotSizePrompt;
  std::array<QString, 3> fValueCaptions;
  bool fShowFaceValue = false;
  QString fLotSizeHint;
};

class TfrmTransElemQtyA : public TfrmTransElemQtyBaseA, public controls::IFocusListener {
  Q_OBJECT

public:
  explicit TfrmTransElemQtyA(QWidget* Parent = nullptr);
  ~TfrmTransElemQtyA() override;

  forms::TTBXButton* QtyButton;
  forms::TTBXButton* QtyButton2;
  forms::TTBXButton* QtyButton3;
  forms::TTBXButton* QtyButton4;
  forms::TTBXButton* QtyButton5;
  forms::TTBXButton* QtyButton6;

  void InitializeControls() override;
  void UpdateEnabledState(bool Enabled) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void UpdateLotSizeHint(table::TVyxRecord* SecRow) override;

  // ---- New virtual operations
  // The lots of button Index (0 to 5); ForClick: asked for a click, not for
  // a caption. Derived frames may add a Caption or disable the button.
  virtual int64_t ButtonLots(table::TVyxRecord* SecRow, int Index, bool ForClick, QString& Caption, bool& Enable);

  void RegisterEditor(controls::TZarelNumberEdit* Editor);
  QString FormatButtonCaption(table::TVyxRecord* SecRow, int Index, bool& Enable);
  int64_t GetButtonLots(table::TVyxRecord* SecRow, int Index);
  void QtyButtonClick(QObject* Sender);
  void QtyButtonMouseEnter(QObject* Sender);
  // The registered edit that has the focus; nullptr when it went elsewhere.
  controls::TZarelNumberEdit* Current() const { return fCurrent.data(); }

  void FocusChanged(QWidget* Activated, QWidget* Deactivated) override;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void UpdateButtons();
  void ApplyButtonStates();
  bool IsEditor(const QWidget* Control) const;

  QPointer<controls::TZarelNumberEdit> fCurrent;
  QList<QPointer<controls::TZarelNumberEdit>> Editors;
  std::array<forms::TTBXButton*, 6> Buttons{};
  std::array<bool, 6> Allowed{};
  bool fDestroying = false;
  QMetaObject::Connection fFocusChanges;
};

class TfrmTransElemHidden : public TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemHidden(QWidget* Parent = nullptr);
  ~TfrmTransElemHidden() override;

  QLabel* Hidden;
  controls::TZarelNumberEdit* edHidden;
  QLabel* Total;

  TfrmTransElemQtyBase* QtyFrame() const { return fQtyFrame.Get(); }
  const QString& SecsCaption() const { return fValueCaptions[0]; }
  void SetSecsCaption(const QString& Value) { fValueCaptions[0] = Value; }
  const QString& MoneyCaption() const { return fValueCaptions[1]; }
  void SetMoneyCaption(const QString& Value) { fValueCaptions[1] = Value; }

  void InitializeColors() override;
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FrameChanged(TfrmBaseTransaction* Frame, QObject* Control) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  void edHiddenChange(QObject* Sender);
  // Prepares the parameters of an existing order for editing: its hidden
  // part is what the balance holds beyond the visible quantity.
  void UpdateOrderBalance(table::TVyxParams* Params);

private:
  void UpdateTotal();

  TFrameLink<TfrmTransElemQtyBase> fQtyFrame;
  QString sTotalPrompt;
  bool fTotalVisible = true;
  std::array<QString, 2> fValueCaptions;
  TFrameLink<IOrderValueFrame> fOrderValueFrame;
};

// The maximum length of a quantity edit still at its default of 18 digits:
// 16 on a market of big quantities, else 10.
void ApplyQtyEditLength(controls::TZarelNumberEdit* Edit, marketdata::TZarelIface* Market);

}  // namespace transactions
