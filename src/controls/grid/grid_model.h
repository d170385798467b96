// The model of the data grid: its columns in display order, the row count and
// row height, the focused cell, the flavours (the grid options as the model
// sees them) with the toolkit options built from them, and the header state
// that the presentation reads. Messages to the presentation are direct calls.
// Owned by the grid; user-interface thread only.
#pragma once

#include "controls/grid/grid_types.h"

#include <QMenu>
#include <QPointer>
#include <memory>
#include <vector>


namespace controls {

class TDrunGridColumn;
class TDrunGridModelColumn;

class TDrunGridModel {
public:
  explicit TDrunGridModel(TCustomDrunGrid* Grid);
  virtual ~TDrunGridModel();

  TCustomDrunGrid* Grid() const { return fGrid; }

  TDrunGridFlavors Flavors() const { return fFlavors; }
  // A different value rebuilds the toolkit options.
  void SetFlavors(TDrunGridFlavors Value);
  // Rebuilds the toolkit options from the flavours and the header's visibility;
  // a descendant may restrict them further.
  virtual void RebuildOptions();
  TGridOptions Options() const { return fOptions; }

  QMenu* HeaderPopupMenu() const { return fHeaderPopupMenu; }
  void SetHeaderPopupMenu(QMenu* Value);
  TDrunHeaderOptions HeaderOptions() const { return fHeaderOptions; }
  void SetHeaderOptions(TDrunHeaderOptions Value);
  int HeaderHeight() const { return fHeaderHeight; }
  void SetHeaderHeight(int Value);
  TShiftState HeaderShiftState() const { return fHeaderShiftState; }
  void SetHeaderShiftState(TShiftState Value) { fHeaderShiftState = Value; }

  // The model column of a new grid column: made by CreateModelColumn, not stored.
  TDrunGridModelColumn* AddColumn(TDrunGridColumn* GridColumn, int Index);
  void RemoveColumn(TDrunGridModelColumn* Column);
  // Puts the model columns in the order of the grid's column collection.
  void SyncColumnOrder();
  int ColumnCount() const { return static_cast<int>(fColumns.size()); }
  TDrunGridModelColumn* Column(int Index) const { return fColumns[Index]; }

  void BeginUpdate() { ++fUpdateCount; }
  void EndUpdate();
  bool IsUpdating() const { return fUpdateCount > 0; }

  int RowCount() const { return fRowCount; }
  void SetRowCount(int Value) { fRowCount = Value < 0 ? 0 : Value; }
  int RowHeight() const { return fRowHeight; }
  void SetRowHeight(int Value) { fRowHeight = Value; }
  int EffectiveRowHeight() const { return fRowHeight > 0 ? fRowHeight : kFallbackRowHeight; }

  int FocusedColumn() const { return fFocusedColumn; }
  int FocusedRow() const { return fFocusedRow; }
  void SetFocused(int Column, int Row) {
    fFocusedColumn = Column;
    fFocusedRow = Row;
  }

  // The content size changed (scroll ranges); the content changed (repaint).
  void InvalidateContentSize();
  void ContentChanged();

protected:
  // The class of the model columns; descendants name their own.
  virtual std::unique_ptr<TDrunGridModelColumn> CreateModelColumn();
  void SetGridOptions(TGridOptions Value) { fOptions = Value; }

private:
  static constexpr int kFallbackRowHeight = 21;

  TCustomDrunGrid* fGrid;
  TDrunGridFlavors fFlavors = kDefaultDrunGridFlavors;
  TGridOptions fOptions{TGridOption::ColumnResize, TGridOption::ColumnMove};
  QPointer<QMenu> fHeaderPopupMenu;
  TDrunHeaderOptions fHeaderOptions{dhoVisible};
  int fHeaderHeight = 0;
  TShiftState fHeaderShiftState;
  int fAddedColumns = 0;
  int fUpdateCount = 0;
  std::vector<TDrunGridModelColumn*> fColumns;
  int fRowCount = 0;
  int fRowHeight = 0;
  int fFocusedColumn = 0;
  int fFocusedRow = -1;
  uint32_t fLastLayoutFlavors = kDefaultDrunGridFlavors.Bits();
};

}  // namespace controls
