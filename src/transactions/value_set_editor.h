// The value-set editor (TdlgValueSetEdit): chooses the records of one value
// set for one board or several: the available records on the left, the chosen
// ones on the right, buttons between them, the default value and the choice
// of an include list or an exclude list (records added to the table later are
// then chosen by themselves). It edits a list of its own; nothing reaches the
// set until the caller copies Values and Default after OK. Used by the value
// sets dialog and by the transaction dialogs. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "forms/base_dialog.h"
#include "rtl/variant.h"
#include "table/item.h"
#include "table/table.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QTextEdit;

namespace controls {
class TCustomDrunGrid;
class TVyxGrid;
class TVyxLookupCombo;
class TZarelGridStyler;
}  // namespace controls
namespace marketdata {
class TValueList;
class TValueSet;
}  // namespace marketdata

namespace transactions {

// The columns of Table named by IdFields, in order; a name the table lacks is
// left out.
std::vector<table::TVyxColumn*> ValueSetKeyColumns(table::TVyxTable* Table, const QStringList& IdFields);
// The key a value list keeps for Row: the texts of the key columns joined by
// a TAB (one column: its text alone); a null value is an empty text.
QString ValueSetRecordKey(table::TVyxRecord* Row, const std::vector<table::TVyxColumn*>& Columns);
// A view over Table ordered by the set's display fields (its id fields when
// it has none) and filtered by the set's filter, with Accept.
table::VyxPtr<table::TVyxView> SelectValueSetRecords(table::TVyxTable* Table, const marketdata::TValueSet& Set,
                                                     const table::TVyxAcceptRecordEvent& Accept);
// The text of a key of the section "ValueSetConsts" (the value-set dialogs'
// texts are registered there with their English defaults).
QString ValueSetText(const char* Key);

namespace detail {
// What both value-set dialogs build alike.
inline constexpr int kClientCodeLength = 12;
QPushButton* ValueSetButton(QWidget* Parent, const char* Name, const QString& Text);
// The read-only, disabled prompt box shown in a grid's place.
QTextEdit* ValueSetInfoMemo(QWidget* Parent);
// One column per field; the header only with two fields or more; the
// columns fill the grid's width.
void ShowValueSetFields(controls::TVyxGrid* Grid, const QStringList& Fields);
// The grid takes the colours of the main window's browse scheme.
std::unique_ptr<controls::TZarelGridStyler> StyleValueSetGrid(controls::TVyxGrid* Grid);
// The default value's row: "Default value:", a lookup of the set's records
// (list style), and the button that deletes the default.
struct TDefaultPanel {
  QWidget* Panel;
  QLabel* Label;
  controls::TVyxLookupCombo* Combo;
  QPushButton* Delete;
};
TDefaultPanel MakeDefaultPanel(QWidget* Parent, const QString& DeleteText, int TopMargin);
}  // namespace detail

class TdlgValueSetEdit : public forms::TdlgBaseOkCancel {
  Q_OBJECT

 public:
  explicit TdlgValueSetEdit(QWidget* PopupParent);
  ~TdlgValueSetEdit() override;

  // The edited list; nullptr: the set is not configured for the boards.
  // The caller may put a copy of the current list here before Setup.
  marketdata::TValueList* Values() const { return fValues.get(); }
  void SetValues(std::unique_ptr<marketdata::TValueList> Value);
  // The chosen default; unassigned for none.
  rtl::Variant Default() const;

  // Binds the editor. AView: the records that may be chosen (the editor owns
  // it from now on); BoardIds: the board ids as comma text; AAllowEmptyPrompt:
  // whether a list without values shows its prompt at once.
  void Setup(table::TVyxView* AView, marketdata::TValueSet* ASet, const QString& BoardIds, bool AAllowEmptyPrompt,
             const rtl::Variant& ADefaultValue);

  void AddClick();
  void DeleteClick();
  void AddAllClick();
  void DeleteAllClick();
  void ClearClick();
  void DeleteDefaultClick();
  void ExcludeModeClick();
  void UpdateActions() override;

  table::TVyxView* AvailableView() const { return fView.get(); }
  table::TVyxView* SelectedView() const { return fSelectedView.get(); }

  QLabel* Available = nullptr;
  controls::TVyxGrid* AllList = nullptr;
  QLabel* Selected = nullptr;
  controls::TVyxGrid* SelList = nullptr;
  QTextEdit* InfoMemo = nullptr;
  QPushButton* Add = nullptr;
  QPushButton* Delete = nullptr;
  QPushButton* AddAll = nullptr;
  QPushButton* DeleteAll = nullptr;
  QPushButton* Clear = nullptr;
  QWidget* DefaultPanel = nullptr;
  QLabel* DefaultValue = nullptr;
  controls::TVyxLookupCombo* lcDefault = nullptr;
  QPushButton* DeleteDefault = nullptr;
  QCheckBox* ExcludeMode = nullptr;

 protected:
  void FormCreate() override;
  void FormShow() override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool PassesBase(table::TVyxRecord* Row);
  void IsAvailable(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void IsSelected(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  QString KeyOf(table::TVyxRecord* Row) const { return ValueSetRecordKey(Row, fKeyColumns); }
  // The base-passing records of the view's whole table.
  std::vector<table::TVyxRecord*> WholeTable();
  std::unique_ptr<marketdata::TValueList> NewList(bool Exclude);
  void EnsureList();
  void UpdateInfo();
  void Refresh();
  void CheckDefault();
  void FitToRecords();
  void PlaceBody();
  void ShowInfo(bool Info);
  static std::vector<table::TVyxRecord*> SelectedRows(controls::TVyxGrid* Grid);

  table::VyxPtr<table::TVyxView> fView;
  table::VyxPtr<table::TVyxView> fSelectedView;
  table::VyxPtr<table::TVyxView> fDefaultView;
  marketdata::TValueSet* fSet = nullptr;
  std::unique_ptr<marketdata::TValueList> fValues;
  std::vector<table::TVyxColumn*> fKeyColumns;
  bool fAllowEmptyPrompt = false;
  QString fStrMultiSelected;
  QString fStrNoSetPrompt;
  QString fStrEmptySetPrompt;
  std::unique_ptr<controls::TZarelGridStyler> fAllStyler;
  std::unique_ptr<controls::TZarelGridStyler> fSelStyler;
  table::TVyxAcceptRecordEvent fSavedFilter;
  int fAllRecordCount = 0;
  table::TVyxColumn* cExtSecurity = nullptr;
  QWidget* fBody = nullptr;
};

// The editor for ASet, owned by the caller. For the client-code set while the
// broker references of the same collection come from a file: an information
// message over AOwner, then a silent abort (rtl::EAbort), and no editor.
std::unique_ptr<TdlgValueSetEdit> CreateValueSetEditor(QWidget* AOwner, marketdata::TValueSet* ASet);

}  // namespace transactions
