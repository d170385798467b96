// The table-bound grid: the data grid bound to a view of an in-memory table.
// Its rows are the view's records in view order, its columns map to table
// fields by name, its selection and check marks are record sets that follow
// their records through sorting, filtering and refreshing, and its focus
// follows the focused record. A link hears the view's events and turns them
// into row-count changes and repaints; a header click sorts the view; typing
// searches the grid's texts or the view; a column's renderer may style and
// draw its cells. User-interface thread only, like the tables it shows.
#pragma once

#include "controls/grid/data_grid.h"
#include "table/grid_bookmarks.h"
#include "table/view.h"
#include "table/view_link.h"

#include <QFontMetricsF>
#include <QString>
#include <functional>
#include <memory>

namespace foundation {
class IVyxRender;
}

namespace controls {

class TCustomVyxGrid;
class TVyxGridModel;
class TGridRepaintTracker;

enum TTextShortenStyle : uint8_t { tsAuto, tsAsterisk, tsEllipsis };
enum TVyxGridOption : uint8_t { egoShowHiddenFields, egoSkipRendering };
using TVyxGridOptions = TVTSet<TVyxGridOption, uint8_t>;
enum TVyxSearchMode : uint8_t { vsmGrid, vsmView };

// A column bound to a table field by name (table_grid_columns.cpp, with the
// bound columns and the model's side of a column below).
class TVyxGridColumn : public TDrunGridColumn {
public:
  TVyxGridColumn();

  // The table field shown. A different value rebinds the column.
  const QString& Mapping() const { return fMapping; }
  void SetMapping(const QString& Value);
  // The view table's column named by Mapping; nullptr without a view or such a column.
  table::TVyxColumn* Binding() const { return fBinding; }
  TTextShortenStyle Shorten() const { return fShorten; }
  void SetShorten(TTextShortenStyle Value);
  // Made by the grid for the view's fields; freed at the next source change.
  bool Created() const { return fCreated; }

  // Looks the binding up again in the grid's current view.
  void Rebind();

  int GetSortMode() const override;
  int GetDefaultWidth() const override;
  int OptimalWidth(unsigned MaxMeasuringTime) override;

  void Assign(const rtl::TPersistent* Source) override;

protected:
  QString GetDisplayName() const override;

private:
  friend class TCustomVyxGrid;
  friend class TVyxGridModel;
  TCustomVyxGrid* VyxGrid() const;
  // Caption and hint from the bound table column.
  void UpdateDefaults();
  // A cell's measured width: text + 8, + 17 in the first column with check boxes.
  int CellWidth(const QString& Text, const QFontMetricsF& Metrics) const;

  QString fMapping;
  table::TVyxColumn* fBinding = nullptr;
  TTextShortenStyle fShorten = tsAuto;
  bool fCreated = false;
};

// The bound columns of a grid: a typed face of the grid's column collection.
class TVyxGridColumns {
public:
  explicit TVyxGridColumns(TDrunGridColumns* Collection) : fCollection(Collection) {}
  TVyxGridColumn* Add() { return static_cast<TVyxGridColumn*>(fCollection->Add()); }
  // The first column whose Mapping equals Name, ignoring case; nullptr when none.
  TVyxGridColumn* Find(const QString& Name) const;
  TVyxGridColumn* Items(int Index) const { return static_cast<TVyxGridColumn*>(fCollection->Items(Index)); }
  int Count() const { return fCollection->Count(); }
  TDrunGridColumns* Collection() const { return fCollection; }
  void Assign(const TVyxGridColumns* Source) { fCollection->Assign(Source->fCollection); }

private:
  TDrunGridColumns* fCollection;
};

// The model's side of a bound column: cells aligned by the bound field's type.
class TVyxGridModelColumn : public TDrunGridModelColumn {
public:
  // Numbers right, Boolean and dates centred, everything else left; the
  // grid's own alignment without a binding.
  TTextAlign CellAlign() const;
};

// Hands every event of the view to the model. Called at every moment
// (ctAlways) while the grid holds a selection or check set. Defined with the
// model in table_grid_model.cpp.
class TVyxGridLink : public table::TVyxViewLink {
public:
  explicit TVyxGridLink(TVyxGridModel* Model);
  ~TVyxGridLink() override;
  TVyxGridModel* Model() const { return fModel; }
  void HandleEvent(table::PVyxEvent Event) override;

private:
  TVyxGridModel* fModel;
};

// The bound grid's model: the link, the table it listens to (as sexton and
// deacon), the focused record and the two record sets (table_grid_model.cpp).
class TVyxGridModel : public TDrunGridModel, public table::IVyxSexton {
public:
  // Made while the grid's base is still being built: it reads the grid as a
  // bound grid (VyxGrid) only later.
  explicit TVyxGridModel(TCustomDrunGrid* Grid);
  ~TVyxGridModel() override;

  TCustomVyxGrid* VyxGrid() const;
  TVyxGridLink* Link() const { return fLink.get(); }
  table::TVyxView* View() const { return fLink->View(); }
  void SetView(table::TVyxView* Value) { fLink->SetView(Value); }
  table::TVyxTable* Table() const { return fTable; }
  table::TVyxRecord* FocusedRow() const { return fFocusedRow; }
  void SetFocusedRow(table::TVyxRecord* Value) { fFocusedRow = Value; }
  table::TVyxGridBookmarks* CheckList() const { return fCheckList.get(); }
  table::TVyxGridBookmarks* Selection() const { return fSelection.get(); }

  void CreateCheckList();
  void DeleteCheckList();
  void CreateSelection();
  void DeleteSelection();

  // The view's event, as the link hands it over.
  void ViewEvent(table::PVyxEvent Event);
  // The grid was shown or hidden: a hidden grid does not follow the rows a
  // batch touches, it repaints all it shows when shown again.
  void GridShown(bool Value);

  void SubjectDestroyed(void* Sender) override;
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

protected:
  std::unique_ptr<TDrunGridModelColumn> CreateModelColumn() override;

private:
  void ListenTo(table::TVyxTable* Table);
  void UpdateCallTime();
  void Rebuild();
  void FieldsChanged();
  // Released: the table let go of a batch of changes the view took in.
  void StatusChanged(bool Released);
  void ForgetRecord(table::TVyxRecord* Row);

  std::unique_ptr<TVyxGridLink> fLink;
  // Listens to the same view at every moment, for what a release repaints.
  std::unique_ptr<TGridRepaintTracker> fRepaint;
  table::TVyxTable* fTable = nullptr;
  table::TVyxRecord* fFocusedRow = nullptr;
  std::unique_ptr<table::TVyxGridBookmarks> fCheckList;
  std::unique_ptr<table::TVyxGridBookmarks> fSelection;
};

// The bound grid itself (table_grid.cpp).
class TCustomVyxGrid : public TCustomDrunGrid {
public:
  using TVyxGridTextEvent =
      std::function<void(TCustomVyxGrid* Sender, TVyxGridColumn* Column, table::TVyxRecord* Row, QString& Text)>;
  using TVyxGridSizeEvent = std::function<void(TCustomVyxGrid* Sender, TVyxGridColumn* Column, int& Size)>;

  explicit TCustomVyxGrid(QWidget* Parent = nullptr);
  ~TCustomVyxGrid() override;

  table::TVyxView* View() const { return VyxModel()->View(); }
  void SetView(table::TVyxView* Value) { VyxModel()->SetView(Value); }
  TVyxGridColumns* Columns() { return &fVyxColumns; }
  void SetColumns(const TVyxGridColumns* Value) { fVyxColumns.Assign(Value); }
  TVyxGridOptions OptionsEx() const { return fOptionsEx; }
  void SetOptionsEx(TVyxGridOptions Value);
  TVyxSearchMode SearchMode() const { return fSearchMode; }
  void SetSearchMode(TVyxSearchMode Value) { fSearchMode = Value; }
  table::TVyxGridBookmarks* CheckList() const { return VyxModel()->CheckList(); }
  table::TVyxGridBookmarks* Selection() const { return VyxModel()->Selection(); }
  table::TVyxRecord* FocusedRow() const { return VyxModel()->FocusedRow(); }
  TVyxGridModel* VyxModel() const { return static_cast<TVyxGridModel*>(Model()); }
  // The columns' full extent + the vertical scroll bar when shown + 6.
  int DesiredWidth();
  // Header bottom + Count rows with their lines + 6.
  int GetDesiredHeight(int Count);
  // Whether the view exists and is actual.
  bool HasActualView() const;

  TVyxGridColumn* ColumnByCell(int Index) const {
    return static_cast<TVyxGridColumn*>(TCustomDrunGrid::ColumnByCell(Index));
  }
  // The display text of the view's record at the cell's row for the bound
  // column, then OnGetText; empty without a view or binding.
  QString GetCellText(const TPoint& Cell);
  // With ExtendedContent every row of the view as tab-separated text (the
  // header line with captions when ColumnNames), else the focused cell's
  // text; numbers without digit grouping.
  void CopyToClipboard(bool ColumnNames, bool ExtendedContent);
  // Fits every visible column to its content, 500 ms in all.
  void OptimizeColumns();
  // The record the painter shows in a row; nullptr outside the view.
  table::TVyxRecord* RecordAt(int Row) const;
  // Repaints the rows Low..High that are on screen, in one request.
  void InvalidateRows(int Low, int High);
  // The renderer of a bound column, when one applies under egoSkipRendering.
  foundation::IVyxRender* RendererOf(const TVyxGridColumn* Column) const;

  void ValidateFocus() override;
  // An update moved Origin from OldRow to NewRow: the focus stays on its record.
  void FollowMovedRecord(int OldRow, int NewRow, table::TVyxRecord* Origin);
  bool FormatCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) override;
  void RenderCell(TDrunCanvas& Canvas, TRect& Rect, TPoint Cell, TZarelDrawStates States) override;

  TVyxGridTextEvent OnGetText;
  TVyxGridSizeEvent OnOptimize;

protected:
  void CreateSelection() override { VyxModel()->CreateSelection(); }
  void DeleteSelection() override { VyxModel()->DeleteSelection(); }
  void CreateCheckList() override { VyxModel()->CreateCheckList(); }
  void DeleteCheckList() override { VyxModel()->DeleteCheckList(); }
  table::IZarelBookmarks* CheckListBookmarks() override { return VyxModel()->CheckList(); }
  table::IZarelBookmarks* SelectionBookmarks() override { return VyxModel()->Selection(); }
  int SearchRow(TDrunGridColumn* Column, const QString& Text) override;
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void DoFocusCell(TPoint& Cell) override;
  void DoClickCell(TPoint& Cell) override;
  rtl::TCollection::ItemFactory ColumnClass() const override;

private:
  friend class TVyxGridModel;
  friend class TVyxGridColumn;
  // The new order text of a header click on Column.
  QString HeaderClickOrder(TVyxGridColumn* Column);
  void SortByHeader(const TPoint& Cell);

  TVyxGridColumns fVyxColumns;
  TVyxGridOptions fOptionsEx;
  TVyxSearchMode fSearchMode = vsmGrid;
  bool fVyxDestroying = false;
};

// The bound grid's own presentation: the data grid's, under a class of its own.
class TStyledVyxGrid : public TStyledDrunGrid {
public:
  using TStyledDrunGrid::TStyledDrunGrid;
};

class TVyxGrid : public TCustomVyxGrid {
public:
  using TCustomVyxGrid::TCustomVyxGrid;
};

// The text a cell shows when Text is wider than Width: asterisks of the same
// length for numbers and dates (tsAuto) or always (tsAsterisk), else elided
// by character.
QString FitCellText(const QString& Text, TTextShortenStyle Shorten, table::TVyxDataType Type,
                    const QFontMetrics& Metrics, int Width);

}  // namespace controls
