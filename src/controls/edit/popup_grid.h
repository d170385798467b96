// The lookup combo's drop-down grid: the data grid over the combo's list view,
// showing each list column's formatted value, with check marks kept as the
// view's records and incremental search through the view. It never takes the
// focus: the combo hands it the keys and the wheel. User-interface thread only.
#pragma once

#include "controls/edit/lookup_popup_list.h"
#include "controls/grid/drun_grid.h"

#include <memory>
#include <vector>

namespace table {
class TVyxGridBookmarks;
}

namespace controls {

class TVyxPopupGrid : public TDrunGrid, public ILookupPopupList {
public:
  explicit TVyxPopupGrid(QWidget* Parent);
  ~TVyxPopupGrid() override;

  QWidget* Widget() override { return this; }
  table::TVyxView* View() const;
  void SetView(table::TVyxView* View) override;
  void SetColumns(const std::vector<table::TVyxColumn*>& List) override;
  bool CheckBoxes() const override;
  void SetCheckBoxes(bool Value) override;
  bool Sortable() const override;
  void SetSortable(bool Value) override;
  bool HeaderVisible() const override;
  void SetHeaderVisible(bool Value) override;
  // None without check boxes.
  table::TVyxGridBookmarks* CheckList() override { return fCheckList.get(); }
  int FocusedRow() const override;
  void SetFocusedRow(int Row) override;
  void PrepareDropDown(const QFont& Font, const QColor& TextColor) override;
  int DesiredWidth() override;
  void FinishDropDown() override;
  void KeyDown(QKeyEvent* Event) override;
  void KeyUp(QKeyEvent* Event) override;
  void Wheel(QWheelEvent* Event) override;
  void Repaint() override { Invalidate(); }

  // The view's rows as they are now.
  void Reload();

protected:
  void CreateCheckList() override;
  void DeleteCheckList() override;
  table::IZarelBookmarks* CheckListBookmarks() override;
  void CreateSelection() override;
  void DeleteSelection() override;
  table::IZarelBookmarks* SelectionBookmarks() override;
  int SearchRow(TDrunGridColumn* Column, const QString& Text) override;
  void RenderCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) override;

private:
  class Link;
  std::unique_ptr<Link> fLink;
  // Made and dropped with the check-box and multiple-selection options.
  std::unique_ptr<table::TVyxGridBookmarks> fCheckList;
  std::unique_ptr<table::TVyxGridBookmarks> fSelection;
  std::vector<table::TVyxColumn*> fListColumns;
};

}  // namespace controls
