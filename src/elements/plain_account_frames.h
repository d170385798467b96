// Two plain account frames for dialogs of the terminal's add-ons: the
// trading account alone (ACCOUNT unless told another name), remembered per
// board through the user's account value set; and a trading account with a
// security (TRDACCID and SECCODE), the securities narrowed by a parameter
// set the dialog fills. User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "table/params.h"
#include "table/table.h"
#include "transactions/engine_dialog.h"

class QLabel;

namespace controls {
class TVyxLookupCombo;
}
namespace table {
class TParamsFilter;
}

namespace elements {

class TfrmTransElemTrdAccJust : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemTrdAccJust(QWidget* Parent = nullptr);
  ~TfrmTransElemTrdAccJust() override;

  QLabel* TrdAcc;
  controls::TVyxLookupCombo* lcTrdAcc;

  const QString& TrdAccName() const { return FTrdAccName; }
  void SetTrdAccName(const QString& Value) { FTrdAccName = Value; }
  bool NoDefaults() const { return FNoDefaults; }
  void SetNoDefaults(bool Value) { FNoDefaults = Value; }
  const QString& TrdAccFilter() const { return FTrdAccFilter; }
  void SetTrdAccFilter(const QString& Value);

  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) override;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void SelectDefault(bool ClearIfNone);
  void ShowValue(const rtl::Variant& Value);
  void ResizeDropDown();
  void FilterAccount(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept);

  table::TVyxTable* fTrdAccTable = nullptr;
  table::VyxPtr<table::TVyxView> fAccounts;
  QString FTrdAccName;
  QString FTrdAccFilter;
  bool FNoDefaults = false;
  table::TVyxColumn* cTrdAccID = nullptr;
};

class TfrmTransElemTrdAccSec : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  explicit TfrmTransElemTrdAccSec(QWidget* Parent = nullptr);
  ~TfrmTransElemTrdAccSec() override;

  QLabel* Account;
  QLabel* SecCode;
  controls::TVyxLookupCombo* lcTrdAcc;
  controls::TVyxLookupCombo* lcSec;

  // Filled by the dialog; a change narrows the securities again.
  table::TVyxParams* SecurityFilter() { return &fSecurityFilter; }

  void InitializeControls() override;
  void FinalizeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;

private:
  void SecurityFilterChanged(rtl::TCollection* Sender, rtl::TCollectionItem* Item);
  void FilterSecurity(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept);

  table::TVyxParams fSecurityFilter;
  std::unique_ptr<table::TParamsFilter> fSecFilter;
  table::VyxPtr<table::TVyxView> fSecurities;
  table::VyxPtr<table::TVyxView> fAccounts;
};

}  // namespace elements
