// The data grid under every table window, list and lookup popup: our own
// control on QAbstractScrollArea, painted with QPainter. It holds no data: the
// owner sets the row count and draws each cell in the render step. Three
// layers: the event layer (every grid event and the routing of input to it),
// TCustomDrunGrid (options, columns, header, colours, layout, painting,
// focus, selection, check marks, search) and TDrunGrid, which only publishes.
// User-interface thread only. An event handler that raises leaves the grid as
// it was at that step; brackets (layout, update) are closed by guards.
#pragma once

#include "controls/grid/grid_axes.h"
#include "controls/grid/grid_canvas.h"
#include "controls/grid/grid_columns.h"
#include "controls/grid/grid_model.h"
#include "controls/grid/grid_painter.h"
#include "controls/grid/grid_presentation.h"
#include "controls/grid/grid_types.h"
#include "rtl/ref.h"
#include "table/grid_bookmarks.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMenu;

namespace controls {

struct THintInfo {
  QString HintStr;
  TRect CursorRect;
};

// The event layer: every grid event and the routing of the control's input to
// them; all of it defined in data_grid.cpp.
class TCustomVclCompatibleEventsDrunGrid : public QAbstractScrollArea {
public:
  using TDrunKeyEvent = std::function<void(TCustomDrunGrid* Sender, uint16_t& Key, TShiftState Shift)>;
  using TDrunKeyPressEvent =
      std::function<void(TCustomDrunGrid* Sender, uint16_t& Key, QChar& Char, TShiftState Shift)>;
  using TZarelGridMarkedEvent = std::function<void(TCustomDrunGrid* Sender, int Index, bool& Allow)>;
  using TZarelGridColumnEvent = std::function<void(TCustomDrunGrid* Sender, int Index)>;
  using TZarelGridNotifyEvent = std::function<void(TCustomDrunGrid* Sender)>;
  using TZarelAfterPaintEvent = std::function<void(TCustomDrunGrid* Sender, TDrunCanvas& Canvas, const TRect& Rect)>;
  // The font stands for the canvas: the row height is measured outside painting.
  using TZarelGridDefaultRowHeightEvent =
      std::function<void(TCustomDrunGrid* Sender, const QFont& Font, int& RowHeight)>;
  using TZarelGridMeasureRowHeightEvent =
      std::function<void(TCustomDrunGrid* Sender, const QFont& Font, int Index, int& RowHeight)>;
  using TZarelGridRenderGroupHeaderEvent =
      std::function<void(TCustomDrunGrid* Sender, TDrunCanvas& Canvas, TRect& Rect, const TRect& ClipRect, int Index,
                         TZarelGroupHeaderPart Part, bool& DefaultDraw)>;
  using TZarelCellNotifyEvent = std::function<void(TCustomDrunGrid* Sender, TPoint Cell)>;
  using TZarelGridOnHintEvent = std::function<void(TCustomDrunGrid* Sender, TPoint Cell, THintInfo* HintInfo)>;
  using TZarelCellRenderEvent = std::function<void(TCustomDrunGrid* Sender, TDrunCanvas& Canvas, TRect& Rect,
                                                   TPoint Cell, TZarelDrawStates States)>;
  // The control's own notifications, before the grid's routing.
  using TSelectCellEvent = std::function<void(TCustomDrunGrid* Sender, int ACol, int ARow, bool& CanSelect)>;

  explicit TCustomVclCompatibleEventsDrunGrid(QWidget* Parent);

  TDrunKeyEvent OnKeyDown;
  TDrunKeyPressEvent OnKeyPress;
  TDrunKeyEvent OnKeyUp;
  TZarelGridMarkedEvent OnRowChecking;
  TZarelGridColumnEvent OnRowChecked;
  TZarelGridMarkedEvent OnRowSelecting;
  TZarelGridColumnEvent OnRowSelected;
  TZarelGridNotifyEvent OnSelectionChanged;
  TZarelGridNotifyEvent OnChecksChanged;
  TZarelAfterPaintEvent OnAfterPaint;
  TZarelGridDefaultRowHeightEvent OnDefaultRowHeight;
  TZarelGridMeasureRowHeightEvent OnMeasureRowHeight;
  TZarelGridMeasureRowHeightEvent OnMeasureGroupHeader;
  TZarelGridRenderGroupHeaderEvent OnRenderGroupHeader;
  TZarelGridMarkedEvent OnColComboActive;
  TZarelGridMarkedEvent OnCanColCombo;
  TZarelGridColumnEvent OnColumnCombo;
  TZarelGridColumnEvent OnColumnMoved;
  TZarelGridColumnEvent OnColumnSized;
  TZarelCellNotifyEvent OnClickCell;
  TZarelCellNotifyEvent OnFocusCell;
  TZarelGridNotifyEvent OnRowNoChange;
  TZarelGridOnHintEvent OnShowHint;
  TZarelCellRenderEvent OnFormatCell;
  TZarelCellRenderEvent OnRenderCell;
  TZarelGridNotifyEvent OnScroll;

  TSelectCellEvent OnSelectCell;
  TZarelGridNotifyEvent OnSelChanged;
  TZarelGridNotifyEvent OnDblClick;

protected:
  TCustomDrunGrid* Self();

  virtual bool DoColComboActive(int Index);
  virtual bool DoCanColCombo(int Index);
  virtual void DoColumnCombo(int Index);
  virtual void DoColumnMoved(int Index);
  virtual void DoColumnSized(int Index);
  virtual void DoClickCell(TPoint& Cell);
  virtual void DoFocusCell(TPoint& Cell);
  virtual void DoFormatCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States);
  virtual void DoRenderCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States);
  virtual void DoRowNoChange();

  // Routing of the control's notifications to the grid's events.
  void RouteCellDblClick();
  void RouteKeyDown(uint16_t& Key, QChar& KeyChar, TShiftState Shift);
  void RouteKeyUp(uint16_t& Key, TShiftState Shift);
  void RouteColumnMoved(int FromIndex, int ToIndex);
  void RouteCellClick(int Column, int Row);
  void RouteHeaderClick(int Column);
  // OnScroll only when the position really changed.
  void RouteViewportPositionChanged(const TPoint& OldPosition, const TPoint& NewPosition);
};

// Members are defined over several files by subject; each section names the
// file that defines it.
class TCustomDrunGrid : public TCustomVclCompatibleEventsDrunGrid {
public:
  static constexpr int kIndicatorWidth = 12;
  static constexpr int kTinyHeaderHeight = 5;
  static constexpr int kDefaultColumnWidth = 64;
  static constexpr uint32_t kSearchPause = 2000;
  // Pixels a pressed header item must travel before it is being dragged.
  static constexpr int kHeaderDragDistance = 4;

  explicit TCustomDrunGrid(QWidget* Parent = nullptr);
  ~TCustomDrunGrid() override;

  // ---- settings (data_grid.cpp) ---------------------------------------------
  TDrunGridOptions Options() const { return fOptions; }
  void SetOptions(TDrunGridOptions Value);
  TAlphaColor Color() const { return fColor; }
  void SetColor(TAlphaColor Value) { fColor = Value; }
  TDrunGridColors* Colors() const { return fColors.get(); }
  void SetColors(const TDrunGridColors* Value) { fColors->Assign(Value); }
  TDrunGridColumns* Columns() const { return fColumns.get(); }
  void SetColumns(const TDrunGridColumns* Value) { fColumns->Assign(Value); }
  const QFont& Font() const { return fFont; }
  void SetFont(const QFont& Value) { fFont = Value; }
  TDrunGridHeader* Header() const { return fHeader.get(); }
  void SetHeader(const TDrunGridHeader* Value) { fHeader->Assign(Value); }
  int HiliteStep() const { return fHiliteStep; }
  void SetHiliteStep(int Value);
  int LineWidth() const { return fLineWidth; }
  void SetLineWidth(int Value);
  int DefaultLineWidth() const { return fDefaultLineWidth; }
  int SortedColumnCount() const { return fSortedColumnCount; }
  int DefaultColumnWidth() const { return fDefaultColumnWidth; }
  bool BookmarkLock() const { return fBookmarkLock; }
  void SetBookmarkLock(bool Value) { fBookmarkLock = Value; }
  bool IsShortCut() const { return fIsShortCut; }
  void SetIsShortCut(bool Value) { fIsShortCut = Value; }

  TDrunGridModel* Model() const { return fModel.get(); }
  TStyledDrunGrid* Presentation() const { return fPresentation.get(); }
  // Replaces the presentation; the grid asks it for its default line width again.
  void SetPresentation(std::unique_ptr<TStyledDrunGrid> Value);
  int ColCount() const { return fModel->ColumnCount(); }
  int RowCount() const { return fModel->RowCount(); }
  rtl::Ref<IZarelPainter> Painter();
  void SetPainter(rtl::Ref<IZarelPainter> Value);
  const TDrunGridAxis& ColumnAxis() const { return fColumnAxis; }
  const TDrunGridAxis& RowAxis() const { return fRowAxis; }
  bool IsLoading() const { return fLoading; }
  bool IsDestroying() const { return fDestroying; }
  // Where incremental search reads the time (milliseconds); tests inject theirs.
  void SetTickSource(std::function<uint32_t()> Value) { fTickSource = std::move(Value); }
  // The grid's absolute opacity; half of it paints marks.
  double AbsoluteOpacity() const { return 1.0; }
  // Check boxes of a disabled grid are drawn this much fainter.
  static constexpr double kDisabledOpacity = 0.6;
  TPoint Current() const { return TPoint{fModel->FocusedColumn(), fModel->FocusedRow()}; }
  bool IsValidCell(const TPoint& Cell) const {
    return Cell.X >= 0 && Cell.X < ColCount() && Cell.Y >= 0 && Cell.Y < RowCount();
  }
  virtual QString GetCellHint(const TPoint& Cell) { return QString(); }

  // ---- columns and the settings objects' calls (data_grid.cpp) --------------
  int CellByColumn(const TDrunGridColumn* Column) const;
  TDrunGridColumn* ColumnByCell(int Index) const;
  void HeaderOptionsChanged(TDrunHeaderOptions OldValue, TDrunHeaderOptions NewValue);
  void ColumnWidthChanged(TDrunGridColumn* Column);
  void ColumnsUpdated(TDrunGridColumn* Item);
  void RebuildFlavors();
  // Scroll ranges follow the axes' full extents.
  void UpdateContentSize() { UpdateScrollBars(); }

  // ---- model hooks called by the presentation's header items (data_grid.cpp) --
  void ColumnSized(TDrunGridModelColumn* Column, double& NewSize);
  void HeaderColSizeDblClick(TDrunGridModelColumn* Column);
  bool CanClickColumnCombo(TDrunGridModelColumn* Column);
  bool ColumnComboActive(TDrunGridModelColumn* Column);
  void ClickColumnCombo(TDrunGridModelColumn* Column);
  void StyleApplied() { Relayout(); }
  // The control moved a column (the user dragged its header item).
  void ModelColumnMoved(TDrunGridModelColumn* Column, int NewIndex);

  // ---- cell steps (data_grid.cpp) ---------------------------------------------
  // The painter's view of the grid's check marks for one row (no range check cost).
  bool RowCheckedForPaint(int Index) { return GetRowChecked(Index); }
  // The paint steps call these.
  virtual bool FormatCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States);
  virtual void RenderCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States);
  // The states of a data or header cell under the focus and selection rules.
  TZarelDrawStates CellStates(int Column, int Row);

  // ---- repaint requests, clipped to the control, empty ones dropped (data_grid.cpp)
  void Invalidate();
  void InvalidateCell(const TPoint& Cell);
  void InvalidateCol(int Index);
  void InvalidateRow(int Index, bool Propagate = false);
  void InvalidateData();

  // ---- focus, selection and check marks (grid_input.cpp) --------------------
  bool MoveFocusTo(const TPoint& Cell, bool Show, TSelectionModes Modes);
  void SelectAll();
  bool GetRowChecked(int Index);
  void SetRowChecked(int Index, bool Value);
  bool GetRowSelected(int Index);
  void SetRowSelected(int Index, bool Value);

  // ---- brackets, layout, rows, bounds and scrolling (grid_layout.cpp) --------
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return fUpdateCount; }
  void LaunchLayout();
  void FinishLayout();
  int LayoutCount() const { return fLayoutCount; }
  // Runs the layout step now unless a bracket is open.
  void Relayout();
  void SetupRows(int Count, bool UpdateBookmarks);
  // SetupRows without its repaint of the data area: for a caller that
  // repaints only the rows it knows changed.
  void AdjustRows(int Count, bool UpdateBookmarks);
  // The row slots the data area shows, First..Last, counted on past the last
  // row down to the viewport's bottom. False where rows differ in height or
  // nothing of the data area is on screen.
  bool ShownRowSlots(int& First, int& Last);
  // Repaints the row slots Low..High of a fixed-pitch grid, past the last row
  // too (a row that went away), in one request clipped to the data area.
  void InvalidateRowSlots(int Low, int High);
  void ClearRows();
  int GetEffectiveRowHeight() const { return fModel->EffectiveRowHeight(); }
  TRect GetRowBounds(int Row);
  TRect GetColBounds(int Col);
  TRect GetCellBounds(const TPoint& Cell);
  TRect GetActualColBounds(int Index);
  TRect GetActualRowBounds(int Index);
  TRect GetActualCellBounds(const TPoint& Cell);
  TPoint GetCellAtPoint(const TPoint& Point);
  int GetColAtPoint(const TPoint& Point);
  int GetRowAtPoint(const TPoint& Point);
  virtual void ValidateFocus();
  void CenterIntoView(const TPoint& Cell);
  bool ScrollIntoView(const TPoint& Cell);

protected:
  // For descendants with a model of their own (a base constructor cannot reach
  // a derived override). Model must have been made for this grid.
  using ModelFactory = std::function<std::unique_ptr<TDrunGridModel>(TCustomDrunGrid* Grid)>;
  TCustomDrunGrid(QWidget* Parent, const ModelFactory& MakeModel);

  // ---- what a bound descendant supplies ----------------------------------------
  virtual void CreateSelection() {}
  virtual void DeleteSelection() {}
  virtual void CreateCheckList() {}
  virtual void DeleteCheckList() {}
  virtual table::IZarelBookmarks* CheckListBookmarks() { return nullptr; }
  virtual table::IZarelBookmarks* SelectionBookmarks() { return nullptr; }
  virtual int SearchRow(TDrunGridColumn* Column, const QString& Text) { return -1; }
  // The column collection's item class and the model's class (data_grid.cpp).
  virtual rtl::TCollection::ItemFactory ColumnClass() const;

  // ---- the control underneath and Qt's input events (grid_input.cpp) ----------
  void DoFocusCell(TPoint& Cell) override;
  // Selects a cell as the control does: OnSelectCell, the focus step, then the
  // focused cell changes. False when refused or invalid.
  virtual bool ToolkitSelectCell(const TPoint& Cell);
  void ToolkitKeyDown(uint16_t& Key, QChar& KeyChar, TShiftState Shift);
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void scrollContentsBy(int DX, int DY) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  bool viewportEvent(QEvent* Event) override;

  // ---- the layout step (grid_layout.cpp) ---------------------------------------
  virtual void UpdateLayout();

  // ---- painting (grid_paint.cpp) -------------------------------------------------
  void paintEvent(QPaintEvent* Event) override;

private:
  friend class TDrunGridColumns;

  // ---- repaint requests (data_grid.cpp) ---------------------------------------
  void InvalidateRect(const TRect& Rect);

  // ---- input helpers (grid_input.cpp) -------------------------------------------
  void ApplySelection(const TPoint& Cell);
  void ToggleRowSelected(int Index);
  void UserToggleCheck(int Row);
  bool InCheckbox(const TPoint& Cell, const TPoint& Point);
  void HandleSearchChar(QChar Char);
  // Header mouse handling.
  bool HeaderMousePress(QMouseEvent* Event, TShiftState Shift);
  bool HeaderMouseMove(QMouseEvent* Event);
  bool HeaderMouseRelease(QMouseEvent* Event);
  int HeaderGripperAt(const TPoint& Point);

  // ---- layout helpers (grid_layout.cpp) -----------------------------------------
  int ColumnExtent(int Index) const;
  int RowExtent(int Index) const;
  int RowTop(int Row);
  void InvalidateRowTops() { fRowTops.Invalidate(); }
  void MeasureRowAndHeader(int& RowHeight, int& HeaderHeight);
  int MeasureHeaderHeight();
  void ComputeColumnExtents();
  void FitColumnsToWidth();
  void FitColumns();
  void UpdateScrollBars();
  TPoint ViewportPosition() const;
  int DataViewportWidth() const;
  int VisibleRowCount();

  // ---- painting, one frame (grid_paint.cpp) -------------------------------------
  void PaintHeaderRow(TDrunCanvas& Canvas, const QRect& Clip, IZarelPainter* Painter);
  void PaintDataRows(TDrunCanvas& Canvas, const QRect& Clip, IZarelPainter* Painter);
  TRect ComboButtonRect(const TRect& HeaderCell) const;
  bool ComboButtonShown(int Col);

  bool fBookmarkLock = false;
  int fSelectionChanges = 0;
  bool fIsShortCut = false;
  rtl::Ref<IZarelPainter> fPainter;
  uint8_t fUpdateCount = 0;
  uint8_t fLayoutCount = 0;
  bool fFitWidthDone = false;
  TPoint fMousePosition;
  TPoint fClickPosition;
  bool fClicked = false;
  TPoint fClickedCell = kNoCell;
  TPoint fRangeAnchor{-1, -1};
  int fSavedRowCount = 0;
  QString fSearchText;
  uint32_t fSearchTime = 0;
  TSelectionModes fSelectionModes;
  TDrunGridOptions fOptions = kDefaultDrunGridOptions;
  TAlphaColor fColor = 0xFFFFFFFF;
  std::unique_ptr<TDrunGridColors> fColors;
  std::unique_ptr<TDrunGridColumns> fColumns;
  QFont fFont;
  std::unique_ptr<TDrunGridHeader> fHeader;
  int fHiliteStep = 0;
  int fLineWidth = 1;
  int fDefaultLineWidth = 1;
  int fSortedColumnCount = 0;
  TDrunGridAxis fColumnAxis;
  TDrunGridAxis fRowAxis;
  int fDefaultColumnWidth = kDefaultColumnWidth;

  std::unique_ptr<TDrunGridModel> fModel;
  std::unique_ptr<TStyledDrunGrid> fPresentation;
  std::function<uint32_t()> fTickSource;
  bool fLoading = false;
  bool fDestroying = false;
  bool fIgnoreRelease = false;
  GridRowTops fRowTops;
  // Reused each frame: the visible columns with their left and right edges.
  struct VisibleColumn {
    int Index;
    int Left;
    int Right;
    bool Fixed;
  };
  std::vector<VisibleColumn> fFrameColumns;
  // Header interaction.
  int fSizingColumn = -1;
  int fSizingStartX = 0;
  int fSizingStartWidth = 0;
  int fPressedHeader = -1;
  int fHeaderPressX = 0;
  bool fHeaderDragging = false;
  int fPressedCombo = -1;
  int fHoverHeader = -1;
  TPoint fLastViewportPosition;
};

class TDrunGrid : public TCustomDrunGrid {
public:
  using TCustomDrunGrid::TCustomDrunGrid;
};

}  // namespace controls
