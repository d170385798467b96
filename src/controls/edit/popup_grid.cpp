/*
 * Serves a table-bound grid as a popup list: clicks and check changes leave as bare row numbers
 * through OnListClick and OnListChecked. Most settings are kept in no field here but read from and
 * written to the grid's own option sets, so getters and setters cannot drift apart. Showing takes
 * two steps: PrepareDropDown gives the columns their default widths with dgoFitWidth off, then
 * FinishDropDown turns it on again and makes the grid visible.
 */
#include "controls/edit/popup_grid.h"

#include "table/column.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWheelEvent>

namespace controls {

TVyxPopupGrid::TVyxPopupGrid(QWidget* Parent) : TCustomVyxGrid(Parent) {
  setFocusPolicy(Qt::NoFocus);
  setVisible(false);
  SetOptions(TDrunGridOptions{dgoColLines, dgoRowLines, dgoHideSort, dgoSearchable});
  Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoWordWrap});
  OnClickCell = [this](TCustomDrunGrid*, TPoint Cell) {
    // A header click comes through the same event with row -1 and must not count as choosing a
    // list row.
    if (Cell.Y >= 0 && OnListClick) OnListClick(Cell.Y);
  };
  OnRowChecked = [this](TCustomDrunGrid*, int Row) {
    if (OnListChecked) OnListChecked(Row);
  };
}

void TVyxPopupGrid::SetListColumns(const std::vector<table::TVyxColumn*>& List) {
  LaunchLayout();
  // Read before Clear, because the focused column may not survive emptying the collection.
  const int current = Current().X;
  TVyxGridColumns* columns = Columns();
  columns->Collection()->Clear();
  TDrunColumnOptions options{dcoVisible};
  if (Sortable()) options.Include(dcoClickable);
  for (table::TVyxColumn* field : List) {
    TVyxGridColumn* column = columns->Add();
    column->SetOptions(options);
    column->SetMapping(field->Name());
  }
  FinishLayout();
  const int row = Current().Y;
  // The row is kept, but a column index that no longer exists falls back to 0: focus in column 2
  // of three moves to column 0 when the new list has two.
  if (row >= 0 && ColCount() > 0)
    MoveFocusTo(TPoint{current >= 0 && current < ColCount() ? current : 0, row}, false, {});
}

bool TVyxPopupGrid::CheckBoxes() const { return Options().Contains(dgoCheckboxes); }

void TVyxPopupGrid::SetCheckBoxes(bool Value) {
  TDrunGridOptions options = Options();
  if (Value) {
    options.Include(dgoCheckboxes);
    options.Include(dgoMultiSelect);
  } else {
    options.Exclude(dgoCheckboxes);
    options.Exclude(dgoMultiSelect);
  }
  SetOptions(options);
}

bool TVyxPopupGrid::Sortable() const { return !Options().Contains(dgoHideSort); }

void TVyxPopupGrid::SetSortable(bool Value) {
  TDrunGridOptions options = Options();
  if (Value)
    options.Exclude(dgoHideSort);
  else
    options.Include(dgoHideSort);
  // Sorting is held in two places, the grid's dgoHideSort and each column's dcoClickable, so
  // existing columns must follow; later ones pick it up in SetListColumns.
  SetOptions(options);
  TVyxGridColumns* columns = Columns();
  for (int i = 0; i < columns->Count(); ++i) {
    TVyxGridColumn* column = columns->Items(i);
    TDrunColumnOptions columnOptions = column->Options();
    if (Value)
      columnOptions.Include(dcoClickable);
    else
      columnOptions.Exclude(dcoClickable);
    column->SetOptions(columnOptions);
  }
}

bool TVyxPopupGrid::HeaderVisible() const { return Header()->Options().Contains(dhoVisible); }

void TVyxPopupGrid::SetHeaderVisible(bool Value) {
  TDrunHeaderOptions options = Header()->Options();
  if (Value)
    options.Include(dhoVisible);
  else
    options.Exclude(dhoVisible);
  Header()->SetOptions(options);
}

int TVyxPopupGrid::FocusedIndex() const {
  const int row = Current().Y;
  return row >= 0 && row < RowCount() ? row : -1;
}

void TVyxPopupGrid::SetFocusedIndex(int Row) {
  // The check for no columns also protects the clamp below, whose upper bound would otherwise be
  // -1, under its lower bound.
  if (Row < 0 || Row >= RowCount() || ColCount() == 0) return;
  const int column = std::clamp(Current().X, 0, ColCount() - 1);
  MoveFocusTo(TPoint{column, Row}, true, {smAnchor, smClear, smSelect});
}

void TVyxPopupGrid::PrepareDropDown(const QFont& Font, const QColor& TextColor) {
  BeginUpdate();
  TDrunGridOptions options = Options();
  options.Exclude(dgoFitWidth);
  SetOptions(options);
  TVyxGridColumns* columns = Columns();
  for (int i = 0; i < columns->Count(); ++i) columns->Items(i)->SetWidth(columns->Items(i)->DefaultWidth());
  SetFont(Font);
  fTextColor = TextColor;
  EndUpdate();
}

void TVyxPopupGrid::FinishDropDown() {
  TDrunGridOptions options = Options();
  // Since PrepareDropDown removed the option, this counts as an addition and starts a new fit; an
  // unchanged set would make SetOptions return at once.
  options.Include(dgoFitWidth);
  SetOptions(options);
  setVisible(true);
}

bool TVyxPopupGrid::FormatCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) {
  // Focus, selection and a renderer still colour the text over this.
  if (Cell.Y >= 0 && fTextColor.isValid()) Canvas.StrokeColor = fTextColor.rgba();
  return TCustomVyxGrid::FormatCell(Canvas, Rect, Cell, States);
}

void TVyxPopupGrid::KeyDown(QKeyEvent* Event) { QApplication::sendEvent(this, Event); }
void TVyxPopupGrid::KeyUp(QKeyEvent* Event) { QApplication::sendEvent(this, Event); }
// The wheel goes to the viewport, where a Qt scroll area receives its wheel events, while keys go
// to the grid itself.
void TVyxPopupGrid::Wheel(QWheelEvent* Event) { QApplication::sendEvent(viewport(), Event); }

}  // namespace controls
