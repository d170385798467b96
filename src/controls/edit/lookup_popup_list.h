// The drop-down list of the lookup combo as the combo sees it: a grid over the
// combo's list view that never takes the focus. The combo reaches its list
// only through this interface, so the grid behind it can be exchanged without
// touching the combo. User-interface thread only.
#pragma once

#include <QColor>
#include <QFont>
#include <functional>
#include <vector>

#include "table/table_fwd.h"

class QKeyEvent;
class QWheelEvent;
class QWidget;

namespace controls {

class ILookupPopupList {
public:
  virtual ~ILookupPopupList() = default;

  // The grid widget, a child of the combo's pop-up frame.
  virtual QWidget* Widget() = 0;
  virtual void SetView(table::TVyxView* View) = 0;
  // One column per list column, by name, keeping the current column when it
  // is still valid (else column 0); clickable headers unless sorting is hidden.
  virtual void SetListColumns(const std::vector<table::TVyxColumn*>& Columns) = 0;
  // Check boxes with multiple selection, or neither.
  virtual bool CheckBoxes() const = 0;
  virtual void SetCheckBoxes(bool Value) = 0;
  // Clickable column headers that sort, or hidden sorting.
  virtual bool Sortable() const = 0;
  virtual void SetSortable(bool Value) = 0;
  virtual bool HeaderVisible() const = 0;
  virtual void SetHeaderVisible(bool Value) = 0;
  // The check marks as records; none without check boxes.
  virtual table::TVyxGridBookmarks* CheckList() const = 0;
  // The view index of the focused row, -1 when no data row has the focus.
  virtual int FocusedIndex() const = 0;
  virtual void SetFocusedIndex(int Row) = 0;
  // Before the list opens: columns back to their default widths, the combo's
  // font and text colour, fitting the width switched off.
  virtual void PrepareDropDown(const QFont& Font, const QColor& TextColor) = 0;
  // The width that shows every column.
  virtual int DesiredWidth() = 0;
  // Fitting the width switched back on, the grid shown.
  virtual void FinishDropDown() = 0;
  virtual void KeyDown(QKeyEvent* Event) = 0;
  virtual void KeyUp(QKeyEvent* Event) = 0;
  virtual void Wheel(QWheelEvent* Event) = 0;
  virtual void Repaint() = 0;

  // A data cell was clicked (row >= 0); a check mark was set or cleared.
  std::function<void(int Row)> OnListClick;
  std::function<void(int Row)> OnListChecked;
};

}  // namespace controls
