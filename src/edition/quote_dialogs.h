// The quote dialogs of the edition: the RPS quote (QUOTE), which always says
// whether the quote withdraws the active ones, and the external REPO quote
// (EXT_REPO_QUOTE), which may be entered by value alone and carries a start
// discount of its own, held to the security's step. The main window opens
// them from the quote actions by the board's order methods.
// User-interface thread only.
#pragma once

#include <QString>

#include "transactions/repeat_dialogs.h"

class QCheckBox;
class QLabel;

namespace controls {
class TZarelNumberEdit;
}

namespace elements {
class TfrmTransElemMktPrice;
class TfrmTransElemRepo2Params;
class TfrmTransElemRepoValue;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
}  // namespace elements

namespace transactions {
class TfrmTransElemQtyA;
class TfrmTransElemQtyBaseA;
class TfrmTransElemRepo2;
}  // namespace transactions

namespace edition {

class TfrmTransElemPriceC;

// Board order-method bits of the two kinds of quote.
inline constexpr uint32_t kRpsQuoteOrderMethods = 0x10000;
inline constexpr uint32_t kExtRepoQuoteOrderMethods = 0x10000000;

class TdlgTransRpsQuoteA : public transactions::TdlgBaseHBBuySell {
  Q_OBJECT

 public:
  explicit TdlgTransRpsQuoteA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransRpsQuoteA() override;

  elements::TfrmTransElemSecSettlA* frmSec;
  elements::TfrmTransElemSettleCodeA* frmSettl;
  TfrmTransElemPriceC* frmPrice;
  transactions::TfrmTransElemQtyA* frmQty;
  QCheckBox* WdActive;

  QString DefaultTransName() override;
  QString ConfirmPrompt() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;

 protected:
  void FormCreate() override;
};

class TdlgTransExtRepoQuoteA : public transactions::TdlgBaseHBBuySell {
  Q_OBJECT

 public:
  // How much lower the dialog is without the REPO-parameters frame.
  static constexpr int kRepo2ParamsHeight = 18;

  explicit TdlgTransExtRepoQuoteA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransExtRepoQuoteA() override;

  elements::TfrmTransElemSecSettlA* frmSec;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  QWidget* Repo1;
  elements::TfrmTransElemRepoValue* frmRepoValue;
  transactions::TfrmTransElemQtyBaseA* frmQty;
  transactions::TfrmTransElemRepo2* frmRepo2;
  QLabel* StartDiscount;
  controls::TZarelNumberEdit* edStart;
  elements::TfrmTransElemMktPrice* frmMktPrice;
  elements::TfrmTransElemRepo2Params* frmRepo2Params;

  QString DefaultTransName() override;
  QString ConfirmPrompt() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void Validate(table::TVyxParams* Params, bool& Ok) override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;

 protected:
  void FormCreate() override;
  void FormShow() override;

 private:
  bool fShrunk = false;
};

// The two dialog classes by their names; the edition's start-up calls it once.
void RegisterQuoteDialogs();

}  // namespace edition
