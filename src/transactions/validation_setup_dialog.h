// The order validation setup: where the user keeps the client-side rules of
// SYS_VALIDATION (validation_manager.h) by board and security. It lists the
// rules of the chosen board (and security), edits one rule at a time or the
// same rule for every security of the board, deletes rules and loads a rules
// file (validation_rules.h) that the profile may load again at every session
// start. There is no OK step: "Apply" writes at once, and closing offers the
// edits not yet applied. User-interface thread only.
#pragma once

#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "controls/edit/number_edit_model.h"
#include "table/view.h"
#include "transactions/engine_dialog.h"
#include "transactions/validation_manager.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace controls {
class TVyxGrid;
class TVyxLookupCombo;
class TZarelGridStyler;
class TZarelNumberEdit;
}  // namespace controls

namespace transactions {

class ITransactionMainWindow;
class TfrmTransElemSec;

// How one number edit of the rule editor takes its numbers.
struct TValidationEditFormat {
  int MaxLength = 16;
  int Precision = 0;
  double Increment = 1;
  controls::TNumberEditFormat Format = controls::nefInteger;
  bool NegativeAllowed = false;

  bool operator==(const TValidationEditFormat&) const = default;
};

// What the formats of the rule editor depend on.
struct TValidationEditFormatInputs {
  QString Parameter;
  // A security is chosen; without one the prices take two decimals and no step.
  bool HasSecurity = false;
  // The security's price decimals, and the decimals of its minimum step.
  int PriceDecimals = 2;
  int StepDecimals = 2;
  double Step = 0;
  // The board takes central-counterparty REPO orders or deals.
  bool CcpRepoBoard = false;
  // The validation manager's decimals of the parameter for the security.
  int ParameterDecimals = 2;
  bool BigPrice = false;
  bool BigQuantity = false;
  bool CurrencyMarket = false;
};

struct TValidationEditFormats {
  // VALUE's edit, and the edits of MINIMUM and MAXIMUM.
  TValidationEditFormat Value;
  TValidationEditFormat Bounds;
};

TValidationEditFormats ValidationEditFormats(const TValidationEditFormatInputs& In);

class TdlgOrderValidationSetup : public TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgOrderValidationSetup";

  explicit TdlgOrderValidationSetup(const TTransactionDialogArgs& Args);
  ~TdlgOrderValidationSetup() override;

  TfrmTransElemSec* frmSec;
  QLabel* SpecList;
  controls::TVyxGrid* ParamList;
  QPushButton* Delete;
  QPushButton* DeleteAll;
  QGroupBox* Criteria;
  QLabel* Param;
  controls::TVyxLookupCombo* lcParam;
  QLabel* ValType;
  controls::TVyxLookupCombo* lcValType;
  QLabel* Value;
  controls::TZarelNumberEdit* edValue;
  QLabel* Percent;
  controls::TZarelNumberEdit* edDeviation;
  QLabel* Min;
  controls::TZarelNumberEdit* edMinimum;
  QLabel* Max;
  controls::TZarelNumberEdit* edMaximum;
  QLabel* OrderType;
  controls::TVyxLookupCombo* lcOrderType;
  QCheckBox* Urgent;
  QCheckBox* ProhibitBreach;
  QCheckBox* ModifyExisting;
  QPushButton* Setup;
  QCheckBox* WholeBoard;
  QGroupBox* LoadPrompt;
  QLineEdit* edFileName;
  QCheckBox* AutoLoad;
  QPushButton* BrowseFile;
  QLabel* lAboutPrices;
  // The row of the order types and the two flags; hidden when none is shown.
  QWidget* pnFlags;

  const QString& StrApplyChanges() const { return fStrApplyChanges; }
  void SetStrApplyChanges(const QString& Value) { fStrApplyChanges = Value; }
  const QString& StrMinLessThanMax() const { return fStrMinLessThanMax; }
  void SetStrMinLessThanMax(const QString& Value) { fStrMinLessThanMax = Value; }
  bool Modified() const { return fModified; }
  table::TVyxTable* Rules() const { return FTable; }
  table::TVyxView* ListedRules() const { return FView.get(); }
  // The open dialog's choice; the file dialog unless replaced.
  std::function<QString(QWidget* Parent)> OnChooseFile;

  // ---- Overrides of the dialog base
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;
  void DisplayParams(table::TVyxParams* Params) override;
  void UpdateActions() override;
  void SetupFocus() override;
  bool CanClose() override;
  void Localize() override;

  // ---- Event handlers
  void SetupClick();
  void DeleteClick();
  void DeleteAllClick();
  void lcParamChange();
  void lcParamDropDown();
  void ParamListSelectionChanged();
  void BrowseFileClick();
  // The second half of BrowseFileClick: the chosen file is loaded.
  void LoadFile(const QString& FileName);
  void AutoLoadClick();
  void EditChange();
  void CancelClick();
  void FillEdits(table::TVyxRecord* R);

  // Offers the unapplied edits: false only when the user cancels.
  bool OfferChanges(bool AllowCancel);
  // The rows selected in the list; the focused row when none is marked.
  std::vector<table::TVyxRecord*> SelectedRules() const;

protected:
  void FormCreate() override;

private:
  bool Editable() const;
  // The number edits with the rule columns they show, in the rule's order.
  std::array<std::pair<controls::TZarelNumberEdit*, const char*>, 4> NumberEdits() const;
  void UpdateEditFormats();
  void RefreshParamList();
  void RefreshView();
  void ApplyRules(bool SelectRow);
  void WriteRule(const QString& SecCode, bool Overwrite);
  void SelectRule(const QString& Parameter);
  void FilterParameter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void FilterKind(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void FilterRule(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  TValidationManager* Validation() const;
  table::TVyxTable* StoreTable(const char* Name) const;
  table::TVyxView* EnumView(const char* Name, const table::TVyxAcceptRecordEvent& Accept);
  void RemoveGridColumn(const QString& Field);
  QString ParamValue() const;
  QString KindValue() const;

  table::TVyxTable* FTable = nullptr;
  table::VyxPtr<table::TVyxView> FView;
  table::TVyxColumn* FBoardColumn = nullptr;
  table::TVyxColumn* FSecColumn = nullptr;
  std::unique_ptr<controls::TZarelGridStyler> FStyler;
  int fFillingEdits = 0;
  bool fModified = false;
  QString fStrApplyChanges;
  QString fStrMinLessThanMax;

  table::VyxPtr<table::TVyxView> fParams;
  table::VyxPtr<table::TVyxView> fKinds;
  table::VyxPtr<table::TVyxView> fOrderTypes;
  table::TVyxColumn* cOrderTypes = nullptr;
  table::TVyxColumn* cUrgent = nullptr;
  table::TVyxColumn* cProhibitBreach = nullptr;
  bool fCreated = false;
  bool fLoading = false;
};

// Registers the setup dialog's class (once).
void RegisterOrderValidationSetupDialog();

// Opens the order validation setup over the main window's store, modally, as
// the main window's command does.
void ExecuteOrderValidationSetup(ITransactionMainWindow& Main);

}  // namespace transactions
