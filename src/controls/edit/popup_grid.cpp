#include "controls/edit/popup_grid.h"

#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/view.h"
#include "table/view_link.h"
#include "table/view_storage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace controls {

class TVyxPopupGrid::Link : public table::TVyxViewLink {
public:
  // The base destructor leaves the view quietly: a grid being destroyed is not told.
  explicit Link(TVyxPopupGrid* Grid) : fGrid(Grid) {}
  void HandleEvent(table::PVyxEvent) override { fGrid->Reload(); }

private:
  TVyxPopupGrid* fGrid;
};

TVyxPopupGrid::TVyxPopupGrid(QWidget* Parent) : TDrunGrid(Parent), fLink(std::make_unique<Link>(this)) {
  setFocusPolicy(Qt::NoFocus);
  setVisible(false);
  SetOptions(TDrunGridOptions{dgoColLines, dgoRowLines, dgoHideSort, dgoSearchable});
  Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoWordWrap});
  OnClickCell = [this](TCustomDrunGrid*, TPoint Cell) {
    if (Cell.Y >= 0 && OnListClick) OnListClick(Cell.Y);
  };
  OnRowChecked = [this](TCustomDrunGrid*, int Row) {
    if (OnListChecked) OnListChecked(Row);
  };
}

TVyxPopupGrid::~TVyxPopupGrid() {
  fCheckList.reset();
  fSelection.reset();
  fLink.reset();
}

table::TVyxView* TVyxPopupGrid::View() const { return fLink->View(); }

void TVyxPopupGrid::SetView(table::TVyxView* View) {
  fLink->SetView(View);
  Reload();
}

void TVyxPopupGrid::Reload() {
  table::TVyxView* view = fLink->View();
  const int count = view && view->Actual() ? view->Records()->Count() : 0;
  SetupRows(count, true);
  Invalidate();
}

void TVyxPopupGrid::SetColumns(const std::vector<table::TVyxColumn*>& List) {
  LaunchLayout();
  const int current = Current().X;
  Columns()->Clear();
  fListColumns = List;
  TDrunColumnOptions options{dcoVisible};
  if (!Options().Contains(dgoHideSort)) options.Include(dcoClickable);
  for (table::TVyxColumn* column : List) {
    TDrunGridColumn* item = Columns()->Add();
    item->SetDefaultCaption(column->Name());
    item->SetOptions(options);
  }
  FinishLayout();
  const int row = Current().Y;
  if (row >= 0) MoveFocusTo(TPoint{current >= 0 && current < ColCount() ? current : 0, row}, false, {});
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
  SetOptions(options);
  for (int i = 0; i < Columns()->Count(); ++i) {
    TDrunGridColumn* column = Columns()->Items(i);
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

int TVyxPopupGrid::FocusedRow() const {
  const int row = Current().Y;
  return row >= 0 && row < RowCount() ? row : -1;
}

void TVyxPopupGrid::SetFocusedRow(int Row) {
  if (Row < 0 || Row >= RowCount()) return;
  const int column = std::max(0, Current().X);
  MoveFocusTo(TPoint{std::min(column, std::max(0, ColCount() - 1)), Row}, true, {smAnchor, smClear, smSelect});
}

void TVyxPopupGrid::PrepareDropDown(const QFont& Font, const QColor&) {
  BeginUpdate();
  TDrunGridOptions options = Options();
  options.Exclude(dgoFitWidth);
  SetOptions(options);
  for (int i = 0; i < Columns()->Count(); ++i) Columns()->Items(i)->SetWidth(Columns()->Items(i)->DefaultWidth());
  SetFont(Font);
  EndUpdate();
}

int TVyxPopupGrid::DesiredWidth() {
  int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
  for (int i = 0; i < Columns()->Count(); ++i) width += Columns()->Items(i)->Width();
  return width;
}

void TVyxPopupGrid::FinishDropDown() {
  TDrunGridOptions options = Options();
  options.Include(dgoFitWidth);
  SetOptions(options);
  setVisible(true);
}

void TVyxPopupGrid::KeyDown(QKeyEvent* Event) { QApplication::sendEvent(this, Event); }
void TVyxPopupGrid::KeyUp(QKeyEvent* Event) { QApplication::sendEvent(this, Event); }
void TVyxPopupGrid::Wheel(QWheelEvent* Event) { QApplication::sendEvent(viewport(), Event); }

void TVyxPopupGrid::CreateCheckList() { fCheckList = std::make_unique<table::TVyxGridBookmarks>(fLink.get()); }
void TVyxPopupGrid::DeleteCheckList() { fCheckList.reset(); }
table::IZarelBookmarks* TVyxPopupGrid::CheckListBookmarks() { return fCheckList.get(); }
void TVyxPopupGrid::CreateSelection() { fSelection = std::make_unique<table::TVyxGridBookmarks>(fLink.get()); }
void TVyxPopupGrid::DeleteSelection() { fSelection.reset(); }
table::IZarelBookmarks* TVyxPopupGrid::SelectionBookmarks() { return fSelection.get(); }

int TVyxPopupGrid::SearchRow(TDrunGridColumn* Column, const QString& Text) {
  table::TVyxView* view = fLink->View();
  const int index = Column ? Column->Index() : -1;
  if (!view || index < 0 || index >= int(fListColumns.size())) return -1;
  try {
    return view->Find(table::TVyxRowValues{rtl::Variant(Text)}, fListColumns[index]->Name(),
                      table::TVyxLocateOptions{table::loNoCase, table::loPartial, table::loNearest});
  } catch (const rtl::Exception&) {
    return -1;  // text that does not convert to the column's type finds nothing
  }
}

void TVyxPopupGrid::RenderCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) {
  table::TVyxView* view = fLink->View();
  if (Cell.Y < 0 || !view || !view->Actual() || Cell.X < 0 || Cell.X >= int(fListColumns.size())) {
    TDrunGrid::RenderCell(Canvas, Rect, Cell, States);
    return;
  }
  table::TVyxRecord* record = view->Records()->GetItem(Cell.Y);
  if (!record) return;
  Canvas.DrawText(TRect{Rect.Left + 3, Rect.Top, Rect.Right - 3, Rect.Bottom}, record->Format(fListColumns[Cell.X]),
                  Qt::AlignVCenter | Qt::AlignLeft);
}

}  // namespace controls
