// The frames that decide how an order lives in the book: the order type with
// a weighted-average choice or a price-limit type (MKTLIMIT), what becomes of
// an unfilled remainder (IMMCANCEL), split or one price (SPLITFLAG), the
// market-maker and stabiliser flags (MMORDER), the provision calculation of a
// packet row (SYS_ENTRYSTATUS) and the single-limit check (RMCHECKFLAGS).
// Each choice follows the board's order methods (0 allows every choice) and
// the order type the dialog's order-type frame shows; a check never stays on
// a disabled button. User-interface thread only.
#pragma once

#include <QString>
#include <array>

#include "transactions/order_type_frames.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;

namespace table {
class TVyxColumn;
class TVyxTable;
}  // namespace table

namespace elements {

class TfrmTransElemMktLimitVWAP : public transactions::TfrmTransElemMktLimit {
  Q_OBJECT

public:
  static constexpr const char* kVWAPChoices = " LMW";
  static constexpr uint32_t kWeightedAverageMethod = 0x1000000;

  explicit TfrmTransElemMktLimitVWAP(QWidget* Parent = nullptr);
  ~TfrmTransElemMktLimitVWAP() override;

  QRadioButton* OptionWaPrice;

  bool VWAPEnabled() const { return !fButtonDisabled[2]; }
  void SetVWAPEnabled(bool Value) { SetChoiceEnabled(2, Value); }

  void DisplayParams(table::TVyxParams* Params) override;
  void UpdateChoices(uint32_t OrderMethods) override;

protected:
  QString Choices() const override { return QString::fromLatin1(kVWAPChoices); }
};

class TfrmTransElemMktLimitWLIM : public transactions::TfrmTransElemMktLimit {
  Q_OBJECT

public:
  static constexpr const char* kWLIMChoices = " LW";

  explicit TfrmTransElemMktLimitWLIM(QWidget* Parent = nullptr);
  ~TfrmTransElemMktLimitWLIM() override;

  QGroupBox* WLIM;
  QRadioButton* OptionAbsolute;
  QRadioButton* OptionAverage;

  // Switched off, the price-limit type stays "Absolute".
  bool WLIMEnabled() const { return !fButtonDisabled[2]; }
  void SetWLIMEnabled(bool Value) { SetChoiceEnabled(2, Value); }

  void DisplayParams(table::TVyxParams* Params) override;
  void UpdateChoices(uint32_t OrderMethods) override;
  // The inherited letter; "W" for a limit order with an average price limit.
  char16_t OrderType() override;
  void MktLimitClick(QObject* Sender) override;

  void UpdateWLIMButtons(uint32_t OrderMethods);
  void WLIMClick(QObject* Sender);
};

// What the remainder-mode and price-mode frames share: enabled only where a
// new order is entered, each choice switchable by the dialog, and the
// choices refreshed when the board or the order type changes.
class TOrderTypeChoiceFrame : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  using TfrmBaseTransElem::TfrmBaseTransElem;

  void UpdateEnabledState(bool Enabled) override;
  void InitializeControls() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;

protected:
  // Enables the buttons by the board, the order type and fButtonDisabled,
  // then moves the check off a disabled one.
  virtual void RefreshChoices() = 0;
  bool ChoiceEnabled(int Index) const { return !fButtonDisabled[size_t(Index)]; }
  void SetChoiceEnabled(int Index, bool Value);

  // The dialog's order-type frame; nullptr when it has none.
  transactions::TfrmTransElemMktLimit* fMarketLimitFrame = nullptr;
  std::array<bool, 4> fButtonDisabled{};
};

class TfrmTransElemImmCancel : public TOrderTypeChoiceFrame {
  Q_OBJECT

public:
  // Both no choice and "Put into queue" are written as a blank.
  static constexpr const char* kChoices = "  WN";
  static constexpr const char* kChoicesBOC = "  WNB";

  explicit TfrmTransElemImmCancel(QWidget* Parent = nullptr);
  ~TfrmTransElemImmCancel() override;

  QGroupBox* ImmCancel;
  QRadioButton* OptionQueue;
  QRadioButton* OptionWithdraw;
  QRadioButton* OptionImmCancel;
  // Freed when the controls are initialised without ShowBOC.
  QRadioButton* OptionBookCancel;

  bool KeepRemainderEnabled() const { return ChoiceEnabled(0); }
  void SetKeepRemainderEnabled(bool Value) { SetChoiceEnabled(0, Value); }
  bool WithdrawRemainderEnabled() const { return ChoiceEnabled(1); }
  void SetWithdrawRemainderEnabled(bool Value) { SetChoiceEnabled(1, Value); }
  bool FillOrKillEnabled() const { return ChoiceEnabled(2); }
  void SetFillOrKillEnabled(bool Value) { SetChoiceEnabled(2, Value); }
  bool BOCEnabled() const { return ChoiceEnabled(3); }
  void SetBOCEnabled(bool Value) { SetChoiceEnabled(3, Value); }
  // Offer "Book or cancel"; set before the controls are initialised.
  bool ShowBOC() const { return fShowBOC; }
  void SetShowBOC(bool Value) { fShowBOC = Value; }

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;

  // The letter of the checked button (" " for queue or none, "W", "N", "B").
  char16_t OrderType() const;
  void ImmCancelClick(QObject* Sender);

protected:
  void RefreshChoices() override;

private:
  QString Choices() const;

  bool fShowBOC = false;
};

class TfrmTransElemSplitFlag : public TOrderTypeChoiceFrame {
  Q_OBJECT

public:
  static constexpr const char* kChoices = " SO";

  explicit TfrmTransElemSplitFlag(QWidget* Parent = nullptr);
  ~TfrmTransElemSplitFlag() override;

  QGroupBox* Split;
  QRadioButton* OptionSplit;
  QRadioButton* OptionOnePrice;

  bool SplitEnabled() const { return ChoiceEnabled(0); }
  void SetSplitEnabled(bool Value) { SetChoiceEnabled(0, Value); }
  bool OnePriceEnabled() const { return ChoiceEnabled(1); }
  void SetOnePriceEnabled(bool Value) { SetChoiceEnabled(1, Value); }

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;

  char16_t OrderType() const;
  void SplitClick(QObject* Sender);

protected:
  void RefreshChoices() override;
};

class TfrmTransElemMMOrder : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemMMOrder(QWidget* Parent = nullptr);
  ~TfrmTransElemMMOrder() override;

  QCheckBox* MMOrder;
  QCheckBox* StabOrder;

  // Tick MMOrder by itself when the statistics say the firm makes the market
  // in the security.
  bool AutoSetup() const { return fAutoSetup; }
  void SetAutoSetup(bool Value);
  // Show and use StabOrder.
  bool ExtendedMode() const { return fExtendedMode; }
  void SetExtendedMode(bool Value);
  // The firm looked up in the statistics; the user's own unless set.
  const QString& FirmID() const { return fFirmID; }
  void SetFirmID(const QString& Value);
  bool MMOrderEnabled() const { return !fMMOrderDisabled; }
  void SetMMOrderEnabled(bool Value);

  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  // "M" market maker, "S" stabiliser, " " neither.
  char16_t OrderType() const;
  void MMOrderClick(QObject* Sender);
  void StabOrderClick(QObject* Sender);

protected:
  void Loaded() override;

private:
  // Ticks MMOrder exactly when the statistics hold the firm's row for the
  // security; false when it does not apply (no row, no statistics, not asked).
  bool AutoCheck(table::TVyxRecord* SecRow);
  table::TVyxRecord* CurrentSecRow() const;

  table::TVyxTable* fMMStats = nullptr;
  table::TVyxTable* fMMStatsExt = nullptr;
  table::TVyxColumn* cUpdateTime = nullptr;
  bool fAutoSetup = false;
  bool fExtendedMode = false;
  QString fFirmID;
  bool fFirmIDLoaded = false;
  transactions::TfrmTransElemMktLimit* fMktLimitFrame = nullptr;
  TfrmTransElemImmCancel* fImmCancelFrame = nullptr;
  bool fMMOrderDisabled = false;
};

class TfrmTransElemCalcProvision : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemCalcProvision(QWidget* Parent = nullptr);
  ~TfrmTransElemCalcProvision() override;

  QCheckBox* CalcProvision;

  void InitializeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
};

class TfrmTransElemRmCheck : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  // The user-type bit of users who may skip the single-limit check.
  static constexpr uint32_t kSkipCheckUserType = 0x10000000;

  explicit TfrmTransElemRmCheck(QWidget* Parent = nullptr);
  ~TfrmTransElemRmCheck() override;

  QCheckBox* RmCheckFlag;

  // The transaction whose description must carry RMCHECKFLAGS; the
  // dialog's own unless set.
  QString TransactionName() const;
  void SetTransactionName(const QString& Value) { fTransactionName = Value; }
  // A text the dialogs may give the box under the segregation scheme.
  const QString& UKUTCaption() const { return sUKUTCaption; }
  void SetUKUTCaption(const QString& Value) { sUKUTCaption = Value; }

  void InitializeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void GatherParams(table::TVyxParams* Params) override;

  // In edit mode the withdrawn order goes back ("Restore") with its own
  // flag, or "U" while the user has ticked the box.
  void RestoreParams();

private:
  void RmCheckFlagClick();
  bool Shown() const { return !isHidden(); }

  QString fTransactionName;
  QString sUKUTCaption;
  // The flag of the order shown in edit mode; empty when it carried none.
  rtl::Variant fOriginalFlag;
  bool fOriginalFlagKept = false;
};

}  // namespace elements
