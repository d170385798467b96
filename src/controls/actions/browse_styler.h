// The stylers a styled action makes for the window it opens. The browse
// styler installs a painter that lets the browse action format and draw each
// cell, and lends the action's cell-text and column-width hooks to the grid;
// it chains the grid's previous painter and hooks and gives them back when it
// lets the grid go. The chart and web-view stylers carry plain styles.
// User-interface thread only.
#pragma once

#include <functional>

#include "controls/grid/grid_painter.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/style/color_schemes.h"

namespace controls {

class TVyxBrowseAction;

// Sets colours and font for a cell's text (the canvas's fill, stroke and
// font); Rect may be changed.
using TVyxFormatEvent = std::function<void(TCustomDrunGrid* Grid, TZarelGridStyles* Styles, TDrunCanvas& Canvas,
                                           TRect& Rect, TPoint Cell, TZarelDrawStates States)>;
// Draws a cell's content; Handled true skips the grid's own drawing.
using TVyxRenderEvent = std::function<void(TCustomDrunGrid* Grid, TZarelGridStyles* Styles, TDrunCanvas& Canvas,
                                           TRect& Rect, TPoint Cell, TZarelDrawStates States, bool& Handled)>;
using TVyxGridTextEvent = TCustomVyxGrid::TVyxGridTextEvent;
using TVyxGridSizeEvent = TCustomVyxGrid::TVyxGridSizeEvent;

// The browse action's cell painter.
class TVyxGridPainter : public TDrunGridPainter {
public:
  TVyxGridPainter(TVyxBrowseAction* Action, TZarelGridStyles* Styles) : fAction(Action), fStyles(Styles) {}

protected:
  // The grid's own background step; only when it reports true, OnFormat.
  bool PaintBackground(const TRect& Rect, const TPoint& Cell) override;
  // OnRender; the grid's own text step unless it handled the cell.
  void PaintText(const TRect& Rect, const TPoint& Cell) override;

private:
  TVyxBrowseAction* fAction;
  TZarelGridStyles* fStyles;
};

class TVyxBrowseStyler : public TZarelGridStyler {
  Q_OBJECT

public:
  explicit TVyxBrowseStyler(TVyxBrowseAction* Action);
  // Gives the grid back its painter and hooks.
  ~TVyxBrowseStyler() override;

  TVyxBrowseAction* Action() const { return fAction; }
  const rtl::Ref<IZarelPainter>& Painter() const { return fPainter; }
  // The grid's painter before this styler attached; none while detached.
  const rtl::Ref<IZarelPainter>& Chained() const { return fChained; }

protected:
  void AttachTarget() override;
  void DetachTarget() override;

private:
  TVyxBrowseAction* fAction;
  rtl::Ref<IZarelPainter> fPainter;
  rtl::Ref<IZarelPainter> fChained;
  TVyxGridTextEvent fSaveGetText;
  TVyxGridSizeEvent fSaveOptimize;
};

class TBandChartStyler : public foundation::TZarelCustomStyler {
  Q_OBJECT

public:
  using TZarelCustomStyler::TZarelCustomStyler;

protected:
  std::unique_ptr<foundation::TZarelCustomStyles> CreateStyles() override;
};

class TWebViewStyler : public foundation::TZarelCustomStyler {
  Q_OBJECT

public:
  using TZarelCustomStyler::TZarelCustomStyler;

protected:
  std::unique_ptr<foundation::TZarelCustomStyles> CreateStyles() override;
};

}  // namespace controls
