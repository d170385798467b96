/*
 * Keeps the grid's columns, flavours and header settings, and passes changes on to the grid and
 * its presentation. Setters return early on an equal value, so only real changes cause work.
 * Flavours flow through RebuildOptions into toolkit options, and those that affect layout also
 * refresh the content size. BeginUpdate and EndUpdate nest through a counter that holds back the
 * notice of added columns until the outermost end. The column list holds plain pointers, and each
 * column's stored index must match its position there.
 */
#include "controls/grid/grid_model.h"

#include "controls/grid/data_grid.h"

#include <QMenu>
#include <algorithm>

namespace controls {

TDrunGridModel::TDrunGridModel(TCustomDrunGrid* Grid) : fGrid(Grid) {}

TDrunGridModel::~TDrunGridModel() = default;

void TDrunGridModel::SetFlavors(TDrunGridFlavors Value) {
  if (Value == fFlavors) return;
  fFlavors = Value;
  RebuildOptions();
}

void TDrunGridModel::RebuildOptions() {
  // SetFlavors has already overwritten fFlavors, so the earlier state comes from the bits saved by
  // the last rebuild.
  const TDrunGridFlavors old = TDrunGridFlavors::FromBits(fLastLayoutFlavors);
  BeginUpdate();
  TGridOptions options{TGridOption::ColumnResize, TGridOption::ColumnMove};
  if (fGrid->Header()->Options().Contains(dhoVisible)) options.Include(TGridOption::Header);
  if (fFlavors.Contains(TDrunGridFlavor::ColLines)) options.Include(TGridOption::ColLines);
  if (fFlavors.Contains(TDrunGridFlavor::RowLines)) options.Include(TGridOption::RowLines);
  // HideFocus and HideSort work in reverse: the toolkit option is set when the flavour is absent.
  if (!fFlavors.Contains(TDrunGridFlavor::HideFocus)) options.Include(TGridOption::AlwaysShowSelection);
  if (!fFlavors.Contains(TDrunGridFlavor::HideSort)) options.Include(TGridOption::HeaderClick);
  if (fFlavors.Contains(TDrunGridFlavor::RowHilight)) options.Include(TGridOption::RowSelect);
  fOptions = options;
  const TDrunGridFlavors layoutMembers{TDrunGridFlavor::Indicator, TDrunGridFlavor::VarHeight,
                                       TDrunGridFlavor::FitWidth};
  // XOR leaves the flavours that differ and the mask keeps the layout ones. Toggling only ColLines
  // gives zero here and costs a repaint; toggling Indicator also updates the content size.
  if ((old.Bits() ^ fFlavors.Bits()) & layoutMembers.Bits()) InvalidateContentSize();
  fLastLayoutFlavors = fFlavors.Bits();
  ContentChanged();
  EndUpdate();
}

void TDrunGridModel::SetHeaderPopupMenu(QMenu* Value) {
  if (fHeaderPopupMenu == Value) return;
  fHeaderPopupMenu = Value;
  if (fGrid->Presentation()) fGrid->Presentation()->RehookHeaderItems();
}

void TDrunGridModel::SetHeaderOptions(TDrunHeaderOptions Value) {
  if (Value == fHeaderOptions) return;
  const bool wrapChanged = Value.Contains(dhoWordWrap) != fHeaderOptions.Contains(dhoWordWrap);
  fHeaderOptions = Value;
  // Columns are written only when word wrap itself flips, so another option change leaves their
  // own HeaderWordWrap alone.
  if (wrapChanged)
    for (TDrunGridModelColumn* column : fColumns) column->HeaderWordWrap = Value.Contains(dhoWordWrap);
  if (fGrid->Presentation()) fGrid->Presentation()->RehookHeaderItems();
}

void TDrunGridModel::SetHeaderHeight(int Value) {
  if (Value == fHeaderHeight) return;
  fHeaderHeight = Value;
  if (fGrid->Presentation()) fGrid->Presentation()->SetHeaderHeight(Value);
}

std::unique_ptr<TDrunGridModelColumn> TDrunGridModel::CreateModelColumn() {
  return std::make_unique<TDrunGridModelColumn>();
}

TDrunGridModelColumn* TDrunGridModel::AddColumn(TDrunGridColumn* GridColumn, int Index) {
  std::unique_ptr<TDrunGridModelColumn> created = CreateModelColumn();
  TDrunGridModelColumn* column = created.release();  // the grid column takes it over at once
  column->Stored = false;
  column->fGridColumn = GridColumn;
  // A negative or too large index appends: with three columns, -1 and 7 both become 3.
  const int at = (Index < 0 || Index > ColumnCount()) ? ColumnCount() : Index;
  fColumns.insert(fColumns.begin() + at, column);
  for (int i = at; i < ColumnCount(); ++i) fColumns[i]->fIndex = i;
  // Within an update the additions are only counted, and EndUpdate sends one ColumnsAdded for the
  // lot.
  if (IsUpdating())
    ++fAddedColumns;
  else if (fGrid->Presentation())
    fGrid->Presentation()->ColumnsAdded();
  return column;
}

void TDrunGridModel::RemoveColumn(TDrunGridModelColumn* Column) {
  const auto it = std::find(fColumns.begin(), fColumns.end(), Column);
  if (it == fColumns.end()) return;
  // Only the pointer leaves the list; the column object is not deleted here.
  fColumns.erase(it);
  for (int i = 0; i < ColumnCount(); ++i) fColumns[i]->fIndex = i;
}

void TDrunGridModel::SyncColumnOrder() {
  // The comparison dereferences fGridColumn, so every model column needs a live grid column at
  // this point.
  std::stable_sort(fColumns.begin(), fColumns.end(), [](TDrunGridModelColumn* a, TDrunGridModelColumn* b) {
    return a->fGridColumn->Index() < b->fGridColumn->Index();
  });
  for (int i = 0; i < ColumnCount(); ++i) fColumns[i]->fIndex = i;
}

void TDrunGridModel::EndUpdate() {
  if (fUpdateCount == 0) return;
  if (--fUpdateCount > 0) return;
  if (fAddedColumns != 0) {
    fAddedColumns = 0;
    if (fGrid->Presentation()) fGrid->Presentation()->ColumnsAdded();
  }
}

void TDrunGridModel::InvalidateContentSize() { fGrid->UpdateContentSize(); }

void TDrunGridModel::ContentChanged() {
  // A count of 1 still repaints, because RebuildOptions calls this inside its own update bracket.
  if (!IsUpdating() || fUpdateCount == 1) fGrid->Invalidate();
}

}  // namespace controls
