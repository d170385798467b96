// The settlement-code frame of the trading-engine dialogs: the field
// SETTLECODE. The trading system gives a security's valid codes only on
// request, so the frame lists the exchange-wide codes of the user's value set
// while they load, then only the security's own codes, and asks for them again
// when the user presses its refresh button. User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "marketdata/reference/settle_codes.h"
#include "rtl/variant.h"
#include "table/table.h"
#include "transactions/engine_dialog.h"

class QLabel;

namespace forms {
class TTBXButton;
}  // namespace forms

namespace controls {
class TVyxLookupCombo;
}  // namespace controls

namespace table {
class TParamsFilter;
}  // namespace table

namespace transactions {

enum TSettleCodeFrameOption : uint8_t { scfoUseSecSettleCodeSource = 1, scfoShowAllIfNotDefined = 2 };
using TSettleCodeFrameOptions = uint8_t;

class TfrmTransElemSettleCode : public TfrmBaseTransElem, public marketdata::ISettleCodesObserver {
  Q_OBJECT

public:
  explicit TfrmTransElemSettleCode(QWidget* Parent = nullptr);
  ~TfrmTransElemSettleCode() override;

  QLabel* SettleCode;
  controls::TVyxLookupCombo* lcSettleCode;
  forms::TTBXButton* QuerySecSettleCodes;

  // ---- Properties the dialog sets before the controls are initialised
  bool TransfersOnly() const { return fTransfersOnly; }
  void SetTransfersOnly(bool Value) { fTransfersOnly = Value; }
  const table::TVyxAcceptRecordEvent& OnAccept() const { return fOnAccept; }
  void SetOnAccept(const table::TVyxAcceptRecordEvent& Value);
  TSettleCodeFrameOptions Options() const { return fOptions; }
  void SetOptions(TSettleCodeFrameOptions Value) { fOptions = Value; }
  // The dialog's REPO second-leg frame; nullptr when it has none.
  TfrmBaseTransElem* RepoTermFrame() const { return fRepoTermFrame; }

  // ---- Protocol steps
  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) override;

  // ---- The settlement-code store's answer
  void SettleCodesLoaded(bool Success, table::TVyxParams* Params) override;
  QObject* ObserverComponent() override { return this; }

  void SetupCodeList(table::TVyxRecord* SecRow);
  void SelectDefaultSettleCode(bool ClearWhenNone);
  void RequestSecurityCodes();

  // Control events.
  void lcSettleCodeChange();
  void lcSettleCodeDropDown();
  void lcSettleCodeDblClick();
  void QuerySecSettleCodesClick();

private:
  void FilterBySecurityCodes(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void FilterSecurityCodeRow(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void FilterCodeRow(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  marketdata::ISecSettleCodes* Codes() const;
  table::TVyxTable* SettleCodesTable() const;
  bool Connected() const;
  bool Editable() const;
  int ListedCount() const;
  bool ChooseCode(const rtl::Variant& Code);

  std::unique_ptr<table::TParamsFilter> fSecStlCodeFilter;
  rtl::Variant fSettleCodeValue;
  bool fSettleCodeReload = false;
  bool fTransfersOnly = false;
  table::TVyxAcceptRecordEvent fOnAccept;
  TSettleCodeFrameOptions fOptions = 0;
  table::TVyxTable* fSecSettleCodes = nullptr;
  TfrmBaseTransElem* fRepoTermFrame = nullptr;
  table::TVyxView* vSettleCodes = nullptr;
  table::TVyxView* vSecStlCodes = nullptr;
};

}  // namespace transactions
