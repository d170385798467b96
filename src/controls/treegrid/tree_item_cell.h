// The control that draws the main column of a tree grid: the node's
// indentation, expander button, check box, image and text, and that answers a
// click on a row by toggling the check box or the expander under it. One
// control serves every row; a click lays out the clicked row afresh, so the
// hit rectangles are that row's own. User-interface thread only.
#pragma once

#include "controls/grid/grid_types.h"
#include "controls/tree/tree_node.h"
#include "controls/treegrid/tree_view_item.h"

#include <QString>

namespace controls {

class TCustomDrunTreeGrid;
class TDrunCanvas;
class TTreeColumn;

class TTreeItemCell : public TDrunTreeViewItem {
public:
  // Where the parts of one row's item lie, in grid coordinates.
  struct TLayout {
    TRect Item;
    TRect Button;
    TRect Check;
    TRect Image;
    TRect Text;
    bool ButtonVisible = false;
    bool CheckVisible = false;
  };

  explicit TTreeItemCell(TCustomDrunTreeGrid* Grid) : fGrid(Grid) {}

  // The tree's indent times the node's level.
  int Indentation(PVirtualNode Node) const;
  TLayout Layout(PVirtualNode Node, const TRect& Bounds, bool HasText) const;

  static bool IsNodeChecked(TCheckState State) { return State == csCheckedNormal || State == csCheckedPressed; }
  // Unchecked and checked swap (pressed stays pressed); mixed stays mixed.
  static TCheckState OppositeCheckState(TCheckState State);
  bool IsNodeChecked(PVirtualNode Node) const;
  void SetNodeOppositeChecked(PVirtualNode Node);
  bool IsNodeExpanded(PVirtualNode Node) const;
  void SetNodeOppositeExpanded(PVirtualNode Node);

  // Takes on one row's node (bounds, text, expander, check box, image) and
  // draws it; nothing for an empty value or no node.
  void Draw(TDrunCanvas& Canvas, const TRect& Bounds, PVirtualNode Node, const QString& Value, TTreeColumn* Column);
  // A click at Point (grid coordinates) on the row's cell Bounds: toggles the
  // check box or else the expander under it. True when one was toggled.
  bool Click(PVirtualNode Node, const TRect& Bounds, const TPoint& Point);

private:
  TCustomDrunTreeGrid* fGrid;
};

}  // namespace controls
