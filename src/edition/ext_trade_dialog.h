// The registration of an over-the-counter trade (EXT_TRADE): a trade the firm
// concluded outside the exchange, reported with its price, quantity,
// currency, settlement code and the kind of account it was made for. The
// board comes only from the parameters the dialog opens with (no board is
// offered in the security frame); a large trade names its own settlement
// date. Opened by the main window's over-the-counter entries, and in edit
// mode once a registered trade was withdrawn for amending.
// User-interface thread only.
#pragma once

#include <QString>

#include "table/item.h"
#include "transactions/repeat_dialogs.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;

namespace controls {
class TVyxLookupCombo;
}

namespace table {
class TVyxView;
}

namespace transactions {
class TfrmTransElemPriceBase;
class TfrmTransElemQtyA;
}  // namespace transactions

namespace elements {
class TfrmTransElemCurrency;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
}  // namespace elements

namespace edition {

class TdlgTransExtTradeA : public transactions::TdlgBaseHBBuySell {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransExtTradeA";
  // The settlement code a trade takes when the parameters name none.
  static constexpr const char* kDefaultSettleCode = "UPTO5";
  // The longest price and quantity the trading system takes.
  static constexpr int kValueLength = 16;
  static constexpr int kBrokerRefLength = 20;

  explicit TdlgTransExtTradeA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransExtTradeA() override;

  elements::TfrmTransElemSecSettlA* frmSec;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  transactions::TfrmTransElemPriceBase* frmPrice;
  transactions::TfrmTransElemQtyA* frmQty;
  elements::TfrmTransElemCurrency* frmCurrency;
  QLabel* ForAccount;
  controls::TVyxLookupCombo* lcForAccount;
  QLabel* BrokerRef;
  QLineEdit* edBrokerRef;
  QCheckBox* LargeTrade;
  QLabel* SettleDate;
  QDateEdit* edSettleDate;

  QString DefaultTransName() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  QString ConfirmAction(transactions::TDialogMode Mode) override;
  QString ConfirmPrompt() override;
  void LargeTradeClick();

protected:
  void FormCreate() override;
  // Releases the "For account" lookup's list before the frames go (from the
  // destructor).
  void FormDestroy();

private:
  void OfferOpeningBoard(table::TVyxParams* Params);
  // The store's table of the enumeration behind EXT_TRADES.FORACCOUNT.
  table::TVyxTable* ForAccountTable() const;

  table::VyxPtr<table::TVyxView> fForAccountView;
};

// Registers the dialog under its class name (once).
void RegisterExtTradeDialog();

}  // namespace edition
