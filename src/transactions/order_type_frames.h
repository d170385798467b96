// The order-type and direction frames: the one-letter fields MKTLIMIT
// (" LM": limit or market) and BUYSELL (" BS": buy or sell) as groups of
// radio buttons. The order type follows the order methods of the dialog's
// board, and the other frames read OrderType to decide what they allow; the
// direction tints the dialog with the colour the user chose for it.
// User-interface thread only.
#pragma once

#include <array>

#include "transactions/engine_dialog.h"

class QGroupBox;
class QLabel;
class QRadioButton;

namespace transactions {

// Tints the form's background with the main window's entry colour of
// Direction, white smoke when the scheme has none.
void TintWithEntryColor(QWidget* Form, char16_t Direction);

class TfrmTransElemMktLimit : public TfrmBaseTransElem {
  Q_OBJECT

public:
  static constexpr const char* kChoices = " LM";

  explicit TfrmTransElemMktLimit(QWidget* Parent = nullptr);
  ~TfrmTransElemMktLimit() override;

  QGroupBox* MktLimit;
  QRadioButton* OptionLimit;
  QRadioButton* OptionMarket;

  bool LimitEnabled() const { return !fButtonDisabled[0]; }
  void SetLimitEnabled(bool Value) { SetChoiceEnabled(0, Value); }
  bool MarketEnabled() const { return !fButtonDisabled[1]; }
  void SetMarketEnabled(bool Value) { SetChoiceEnabled(1, Value); }

  void UpdateEnabledState(bool) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;

  // ---- New virtual operations
  virtual void UpdateChoices(uint32_t OrderMethods);
  // The letter of the checked button; " " when none is.
  virtual char16_t OrderType();

  // Derived frames with a dependent group follow the order type here.
  virtual void MktLimitClick(QObject* Sender);

protected:
  // The letters of the buttons, the first for no choice; derived frames
  // with a third choice give their own.
  virtual QString Choices() const { return QString::fromLatin1(kChoices); }
  void SetChoiceEnabled(int Index, bool Value);
  // Index 0 limit, 1 market, 2 the third choice of derived frames.
  std::array<bool, 3> fButtonDisabled{};

private:
  void RefreshChoices();
};

class TfrmTransElemBuySell : public TfrmBaseTransElem {
  Q_OBJECT

public:
  static constexpr const char* kChoices = " BS";

  explicit TfrmTransElemBuySell(QWidget* Parent = nullptr);
  ~TfrmTransElemBuySell() override;

  QLabel* Operation;
  QGroupBox* BuySell;
  QRadioButton* OptionBuy;
  QRadioButton* OptionSell;

  bool DontColorize() const { return fDontColorize; }
  void SetDontColorize(bool Value) { fDontColorize = Value; }

  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void InitializeControls() override;

  // The letter of the checked button; " " when none is.
  char16_t Direction() const;
  void BuySellClick(QObject* Sender);
  void IndicateBuySell();

private:
  bool fDontColorize = false;
};

}  // namespace transactions
