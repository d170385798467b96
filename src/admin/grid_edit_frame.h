// A strip of editors under a table-bound grid (TfrmGridEdit): one editor per
// editable grid column, aligned under it, with "Add" and "Delete". Focusing a
// row loads it into the editors; Add (or Enter) stores them back, updating the
// row of the same key or adding a new one; leaving the frame stores pending
// edits into the row loaded last, also when its key was edited. Every insert,
// update and delete is announced to the owner first (OnBeforeEditRow), and
// every row filled from the editors is shown to it (OnUpsertRow), so the owner
// can fill fields of its own and record the change.
// The grid is borrowed; the editors and their list views are the frame's.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "controls/edit/number_edit_model.h"
#include "forms/base_form.h"
#include "table/item.h"
#include "table/table.h"

class QPushButton;
class QScrollArea;

namespace controls {
class TCustomVyxLookupCombo;
class TVyxGrid;
class TVyxGridColumn;
class TZarelNumberEdit;
}  // namespace controls

namespace admin {

class TfrmGridEdit : public forms::TfrBase {
  Q_OBJECT

public:
  enum TGridEditAction { rowInsert, rowDelete, rowUpdate };
  enum TSecBoardSelectionMode { smAny, smBoardThenSec, smSecThenBoard };

  using TGridEditUpsertRowEvent = std::function<void(controls::TVyxGrid* Sender, table::TVyxRecord* Row)>;
  using TGridEditBeforeEditRowEvent =
      std::function<void(controls::TVyxGrid* Sender, table::TVyxRecord* Row, TGridEditAction Action)>;

  // The identity of no row.
  static constexpr uint32_t kNoRow = 0xFFFFFFFFu;

  explicit TfrmGridEdit(QWidget* Parent = nullptr);
  ~TfrmGridEdit() override;

  QScrollArea* ScrollBox;
  QPushButton* Add;
  QPushButton* Delete;

  controls::TVyxGrid* Grid() const { return fGrid; }
  // Detaches the old grid (its handlers cleared, the editors freed) and
  // builds the editors of the new one.
  void SetGrid(controls::TVyxGrid* Value);
  int MaxRecords() const { return fMaxRecords; }
  void SetMaxRecords(int Value) { fMaxRecords = Value; }
  const QString& MaxRecordsMessage() const { return fMaxRecordsMessage; }
  void SetMaxRecordsMessage(const QString& Value) { fMaxRecordsMessage = Value; }
  bool NullKeys() const { return fNullKeys; }
  void SetNullKeys(bool Value);
  bool NullValues() const { return fNullValues; }
  void SetNullValues(bool Value);
  controls::TNumberEditOptions NumberOptions() const { return fNumberOptions; }
  void SetNumberOptions(controls::TNumberEditOptions Value);
  controls::TNumberEditOptions GetNumberOptionsFor(const QString& ColumnName) const;
  void SetNumberOptionsFor(const QString& ColumnName, controls::TNumberEditOptions Options);

  TGridEditUpsertRowEvent OnUpsertRow;
  TGridEditBeforeEditRowEvent OnBeforeEditRow;
  // Whether a row of a referenced table is offered in a lookup editor; none
  // offers every row.
  table::TVyxAcceptRecordProc OnLookupAccept;

  // The editor of a grid column by its field name (the grid column's
  // mapping); nullptr when the column has none.
  QWidget* EditorFor(const QString& Mapping) const;
  int EditorCount() const { return int(fEditors.size()); }
  // The list a lookup editor offers; nullptr for other editors.
  table::TVyxView* LookupList(const QString& Mapping) const;
  TSecBoardSelectionMode SelectionMode() const { return fSelectionMode; }
  bool Modified() const { return fModified; }
  uint32_t EditingRowID() const { return fEditingRowID; }

  // The editors stored as a row, adding allowed.
  void AddClick();
  // The selected rows, or the focused one.
  void DeleteClick();
  // Pending edits stored into the row being edited; nothing is added.
  void FrameExit();
  // Loads the grid's focused row into the editors.
  void LoadFocusedRow();

protected:
  void resizeEvent(QResizeEvent* Event) override;
  void changeEvent(QEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  enum TEditorKind { ekNumber, ekLookup, ekText };
  struct TEditor {
    controls::TVyxGridColumn* GridColumn = nullptr;
    table::TVyxColumn* Column = nullptr;
    TEditorKind Kind = ekText;
    QWidget* Widget = nullptr;
    // A lookup's key column in the grid's table, the referenced table and
    // the list the picker shows.
    table::TVyxColumn* KeyColumn = nullptr;
    table::TVyxTable* RefTable = nullptr;
    table::VyxPtr<table::TVyxView> List;
  };

  void Detach();
  void BuildEditors();
  std::unique_ptr<TEditor> MakeEditor(controls::TVyxGridColumn* GridColumn, table::TVyxColumn* Column,
                                      QWidget* Parent);
  void PlaceEditors();
  TEditor* Find(const QString& Mapping) const;
  TEditor* FindWidget(const QObject* Widget) const;
  controls::TZarelNumberEdit* NumberEdit(TEditor* Editor) const;
  controls::TCustomVyxLookupCombo* Lookup(TEditor* Editor) const;
  QString EditorText(TEditor* Editor) const;
  bool IsKeyEditor(TEditor* Editor) const;
  std::vector<table::TVyxColumn*> KeyColumns() const;

  // Stores the editors; true when a row was stored.
  bool StoreRow(bool AllowAdd);
  void FillRow(table::TVyxRecord* Row);
  void LoadRow(table::TVyxRecord* Row);
  void FocusRecord(table::TVyxRecord* Row);
  void UpdateButtons();
  void EditorChanged(TEditor* Editor);
  void ScrollToColumn(TEditor* Editor);

  void UpdateSelectionMode();
  void LookupAccept(TEditor* Editor, table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  rtl::Variant ChosenKey(TEditor* Editor) const;
  void RefreshLists(table::TVyxTable* RefTable);

  controls::TVyxGrid* fGrid = nullptr;
  std::vector<std::unique_ptr<TEditor>> fEditors;
  QWidget* fStrip = nullptr;
  bool fChanging = false;
  bool fModified = false;
  uint32_t fEditingRowID = kNoRow;
  int fMaxRecords = 0;
  QString fMaxRecordsMessage;
  bool fNullKeys = false;
  bool fNullValues = false;
  controls::TNumberEditOptions fNumberOptions;
  std::unique_ptr<std::map<QString, controls::TNumberEditOptions>> fNumberOptionsFor;
  TSecBoardSelectionMode fSelectionMode = smAny;
  table::TVyxTable* fSecsTable = nullptr;
  TEditor* fBoardsLookup = nullptr;
  TEditor* fSecUniqLookup = nullptr;
  QMetaObject::Connection fScrollLink;
};

}  // namespace admin
