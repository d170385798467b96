// The value-list criterion editor: for foreign keys and for custom data that
// names a value table, the criterion is chosen by ticking values in a list of
// that table (list mode: "equal to one of", stored as the parameter's value
// list), or typed as text matched against the display text (text mode). The
// Choices button switches; enumeration tables list code and description.
// TfrmFilterEditor::CreateFor hands these columns this kind once this unit is
// linked in. The popup list lives as long as its editor; the editor frees the
// list's view before its filters. User-interface thread only.
#pragma once

#include <QHash>
#include <QString>
#include <memory>

#include "forms/base_dialog.h"
#include "table/table.h"
#include "table/view.h"
#include "windows/filter_editors.h"

class QToolButton;
class QPushButton;

namespace controls {
class TVyxGrid;
class TZarelCheckBox;
class TZarelGridStyler;
}  // namespace controls
namespace table {
class TParamsFilter;
class TVyxView;
}  // namespace table

namespace windows {

class TfrmLookupEditor;

// Tables of more records than this get no list: the editor stays in text mode.
inline constexpr int kLookupListLimit = 10'000'000;
// OK of the list stays disabled with more ticked values than this.
inline constexpr int kLookupCheckLimit = 10'000;
// The description of the chosen values is cut once it is longer than this.
inline constexpr int kValueTextLimit = 1023;

// Codes already taken into a list, each with the record that first brought
// it. Without CaseSensitive the keys are folded to upper case.
class TUniqueStringList {
public:
  bool CaseSensitive() const { return fCaseSensitive; }
  void SetCaseSensitive(bool Value) { fCaseSensitive = Value; }
  // Clears the list and makes room for Size keys.
  void InitSize(int Size);
  void AddObject(const QString& Key, void* Obj);
  bool GetObject(const QString& Key, void*& Obj) const;
  int Count() const { return int(fHash.size()); }

private:
  QString KeyOf(const QString& Key) const { return fCaseSensitive ? Key : Key.toUpper(); }

  QHash<QString, void*> fHash;
  bool fCaseSensitive = true;
};

// The list's view: when it goes (freed by the editor, or with its table) the
// editor's filter of the chosen values goes with it.
class TCustomSortVyxView : public table::TVyxView {
public:
  TCustomSortVyxView(table::TVyxTable* aTable, const QString& aName, TfrmLookupEditor* aEditor)
      : table::TVyxView(aTable, aName), fEditor(aEditor) {}
  ~TCustomSortVyxView() override;

private:
  TfrmLookupEditor* fEditor;
};

// The list of values: a check-box grid over the value table with a counter of
// ticked rows above it and OK/Cancel below; the column filter also gets
// Clear (3) and Filter (6). Shown modally by the filter builder, non-modally
// (hidden when it loses activation, with result 0) by the column filter.
class TfmLookupPopup : public forms::TdlgBase {
  Q_OBJECT

public:
  TfmLookupPopup();
  ~TfmLookupPopup() override;

  // Counts the ticked rows and sets the counter box and OK from them.
  void UpdateCounter();
  // Frame, padding and the bars around the grid.
  int ExtraWidth() const;
  int ExtraHeight() const;
  // Closes with Result: done() for a modal popup, hidden for the other.
  void CloseNonModal(int Result);
  // The result of the last close; 0 while shown.
  int ModalResult() const { return fModalResult; }

  QWidget* Interior = nullptr;
  QWidget* Contents = nullptr;
  QWidget* Selection = nullptr;
  QWidget* Markers = nullptr;
  controls::TZarelCheckBox* Selected = nullptr;
  QToolButton* Single = nullptr;
  controls::TVyxGrid* Grid = nullptr;
  QWidget* Controls = nullptr;
  QWidget* Buttons = nullptr;
  QToolButton* Clear = nullptr;
  QToolButton* Filter = nullptr;
  QPushButton* OK = nullptr;
  QPushButton* Cancel = nullptr;

  bool Locked = false;
  int InitialCount = 0;
  int CurrentCount = 0;
  QString SelectedCaption;
  int StartupRow = -1;
  // Told when the popup closes, with the result.
  std::function<void(int Result)> OnClose;

protected:
  void FormCreate() override;
  void FormShow() override;
  void changeEvent(QEvent* Event) override;
  void done(int Result) override;

private:
  void SelectedClick();
  std::unique_ptr<controls::TZarelGridStyler> FStyler;
  int fModalResult = 0;
  bool fWasActive = false;
};

class TfrmLookupEditor : public TfrmStringEditor {
  Q_OBJECT

public:
  explicit TfrmLookupEditor(QWidget* Owner);
  ~TfrmLookupEditor() override;

  QString FormatValue() override;
  table::TVyxRelationSet AllowedRelations() override;
  void LoadCriterion() override;
  void StoreCriterion() override;
  QString RelationText() override;
  void UpdateCondition() override;
  void Popup(const QPoint& Desire, const QPoint& Anchor) override;
  bool Valid() override;

  // List mode (true) or text mode.
  bool WantsPopup() const { return fWantsPopup; }
  void SwitchMode(bool ListMode);
  void ChoicesClick();
  void ModifyClick();
  // What the popup's close does with its result (also called by tests).
  void PopupClosed(int Result);

  QWidget* Specials = nullptr;
  QToolButton* Choices = nullptr;

  table::TVyxTable* DataTable = nullptr;
  table::TVyxColumn* DataField = nullptr;
  table::TVyxColumn* ShowField = nullptr;
  table::TVyxColumn* CodeField = nullptr;
  table::TVyxColumn* SortField = nullptr;
  table::TVyxColumn* DescField = nullptr;
  std::unique_ptr<TfmLookupPopup> PopupForm;
  QString ValueText;
  bool ValueTextOverflow = false;
  bool EnumTable = false;
  bool fDualList = false;
  std::unique_ptr<table::TVyxParams> ViewParams;
  std::unique_ptr<table::TParamsFilter> ViewFilter;
  std::unique_ptr<table::TParamsFilter> SortFilter;
  TUniqueStringList UniqueCode;
  QString ChoiceHint;

  // The list's view, while it exists.
  table::TVyxView* ListView() const { return fListView; }

private:
  friend class TCustomSortVyxView;

  void FindValueSource();
  QString MatchName() const;
  void CreatePopup();
  void BuildViewFilter();
  void BuildSortFilter();
  void SyncChecks();
  void AddValueText(const QString& Text);
  void FinishValueText();
  void AcceptRecord(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  int CompareRecords(table::TVyxRecord* Row1, table::TVyxRecord* Row2);
  void FreeListView();
  void ViewGone();

  bool fWantsPopup = false;
  table::TVyxView* fListView = nullptr;
};

}  // namespace windows
