// The lookup combo's drop-down grid: the table-bound grid over the combo's
// list view, one bound column per list field. Rows, check marks, focus,
// sorting by a header click, incremental search, renderers and the styled
// presentation are the bound grid's own. It never takes the focus: the combo
// hands it the keys and the wheel. User-interface thread only.
#pragma once

#include "controls/edit/lookup_popup_list.h"
#include "controls/tablegrid/table_grid.h"

#include <QColor>

namespace controls {

class TVyxPopupGrid : public TCustomVyxGrid, public ILookupPopupList {
public:
  explicit TVyxPopupGrid(QWidget* Parent);

  QWidget* Widget() override { return this; }
  void SetView(table::TVyxView* Value) override { TCustomVyxGrid::SetView(Value); }
  void SetListColumns(const std::vector<table::TVyxColumn*>& List) override;
  bool CheckBoxes() const override;
  void SetCheckBoxes(bool Value) override;
  bool Sortable() const override;
  void SetSortable(bool Value) override;
  bool HeaderVisible() const override;
  void SetHeaderVisible(bool Value) override;
  // None without check boxes.
  table::TVyxGridBookmarks* CheckList() const override { return TCustomVyxGrid::CheckList(); }
  int FocusedIndex() const override;
  void SetFocusedIndex(int Row) override;
  void PrepareDropDown(const QFont& Font, const QColor& TextColor) override;
  int DesiredWidth() override { return TCustomVyxGrid::DesiredWidth(); }
  void FinishDropDown() override;
  void KeyDown(QKeyEvent* Event) override;
  void KeyUp(QKeyEvent* Event) override;
  void Wheel(QWheelEvent* Event) override;
  void Repaint() override { Invalidate(); }

  // The combo's text colour, in which plain cells are written.
  QColor TextColor() const { return fTextColor; }
  bool FormatCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) override;

private:
  QColor fTextColor;
};

}  // namespace controls
