// The frames that pick the instrument side of administrative and settlement
// transactions: a security of one board or of all (TfrmTransElemSecBoard), a
// board narrowed by its order methods (TfrmTransElemBoard), a settlement code
// with its settlement date (TfrmTransElemSettleCodeA), a risk asset
// (TfrmTransElemAsset), an asset of a collateral basket for CCP REPO
// (TfrmTransElemPoolAssets) and a currency code (TfrmTransElemCurrency).
// User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "foundation/tables/bit_masks.h"
#include "rtl/variant.h"
#include "table/extended_collection.h"
#include "table/table.h"
#include "transactions/engine_dialog.h"
#include "transactions/settle_code_frame.h"

class QLabel;

namespace controls {
class TVyxLookupCombo;
}
namespace table {
class TParamsFilter;
class TVyxParams;
}  // namespace table

namespace elements {

// Whether a row of BOARDS or of a securities table belongs to the market of
// the dialog's type: always for mktAnything, else its SYS_MARKETID must be
// the identifier of that type.
bool RowOfDialogMarket(transactions::TdlgBaseHB* Dialog, table::TVyxRecord* Row);

class TfrmTransElemSecBoard : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemSecBoard(QWidget* Parent = nullptr);
  ~TfrmTransElemSecBoard() override;

  QLabel* Sec;
  controls::TVyxLookupCombo* lcSec;

  const QString& ParamName() const { return fParamName; }
  void SetParamName(const QString& Value) { fParamName = Value; }
  // Null: the unique securities of every board; any other value: the
  // securities of that board only. Setting the value it holds does nothing.
  const rtl::Variant& BoardID() const { return fBoardID; }
  void SetBoardID(const rtl::Variant& Value);
  // How often the list was built since the frame was made.
  int BuildCount() const { return fBuildCount; }

  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

private:
  void BuildList();

  QString fParamName;
  rtl::Variant fBoardID;
  bool fInitialized = false;
  int fBuildCount = 0;
  table::VyxPtr<table::TVyxView> fView;
};

class TfrmTransElemBoard : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemBoard(QWidget* Parent = nullptr);
  ~TfrmTransElemBoard() override;

  QLabel* Board;
  controls::TVyxLookupCombo* lcBoard;

  const QString& ParamName() const { return fParamName; }
  void SetParamName(const QString& Value) { fParamName = Value; }
  // Every mask must match the board's first order-method word; an empty
  // collection lists every board. A change refreshes the list.
  foundation::TMasks* OrderMethods() const { return fOrderMethods.get(); }

  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

private:
  bool Listed(table::TVyxRecord* Row) const;

  QString fParamName;
  std::unique_ptr<foundation::TMasks> fOrderMethods;
  table::VyxPtr<table::TVyxView> fView;
};

class TfrmTransElemSettleCodeA : public transactions::TfrmTransElemSettleCode {
  Q_OBJECT

public:
  explicit TfrmTransElemSettleCodeA(QWidget* Parent = nullptr);
  ~TfrmTransElemSettleCodeA() override;

  QLabel* SettleDate;

  // With a REPO frame: show the second leg's settlement date.
  bool SecondLegSettleDate() const { return fSecondLegSettleDate; }
  void SetSecondLegSettleDate(bool Value) { fSecondLegSettleDate = Value; }

  void InitializeColors() override;
  void InitializeControls() override;
  void AfterDisplayParams() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  // The line for the dialog's present security, code and term.
  void UpdateSettleDate();

private:
  QString RepoSettleDate(table::TVyxRecord* SecRow) const;
  QString PlainSettleDate(table::TVyxRecord* SecRow) const;

  QString fSpotPattern;
  QString fSwapPattern;
  bool fSecondLegSettleDate = false;
};

class TfrmTransElemAsset : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemAsset(QWidget* Parent = nullptr);
  ~TfrmTransElemAsset() override;

  QLabel* Asset;
  controls::TVyxLookupCombo* lcAsset;

  const QString& ParamName() const { return fParamName; }
  void SetParamName(const QString& Value) { fParamName = Value; }
  // The tests a listed asset passes; a change rebuilds the list's filter.
  table::TVyxParams* AssetFilter() const { return fAssetFilter.get(); }

  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

private:
  void AssetFilterChanged(rtl::TCollection* Sender, rtl::TCollectionItem* Item);

  QString fParamName;
  std::unique_ptr<table::TVyxParams> fAssetFilter;
  std::unique_ptr<table::TParamsFilter> fFilter;
  table::VyxPtr<table::TVyxView> fView;
};

class TfrmTransElemPoolAssets : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemPoolAssets(QWidget* Parent = nullptr);
  ~TfrmTransElemPoolAssets() override;

  QLabel* PoolAssets;
  controls::TVyxLookupCombo* lcPoolAssets;

  const QString& ParamName() const { return fParamName; }
  void SetParamName(const QString& Value) { fParamName = Value; }
  // The collateral pool whose assets are offered; empty: none.
  const QString& PoolID() const { return fPoolID; }
  void SetPoolID(const QString& Value);
  // The security of the dialog's current board whose code is the chosen
  // asset, while the lookup is enabled and has a row; nullptr otherwise.
  table::TVyxRecord* PoolSecRow() const;

  void InitializeControls() override;
  void FinalizeControls() override;
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void BuySellChanged(char16_t Direction) override;

private:
  // Offered only for a buy with a pool while the frame is enabled; else the
  // frame is hidden.
  void EvaluateEnabled();
  bool Chosen() const;

  QString fParamName;
  QString fPoolID;
  char16_t fDirection = 0;
  table::TVyxTable* fPoolAssetTable = nullptr;
  table::TVyxColumn* cPoolID = nullptr;
  table::VyxPtr<table::TVyxView> fView;
};

class TfrmTransElemCurrency : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemCurrency(QWidget* Parent = nullptr);
  ~TfrmTransElemCurrency() override;

  QLabel* Currency;
  controls::TVyxLookupCombo* lcCurrency;

  void InitializeControls() override;
  void FinalizeControls() override;
  void UpdateEnabledState(bool Enabled) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

private:
  table::VyxPtr<table::TVyxView> fView;
};

}  // namespace elements
