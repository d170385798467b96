// Small routines for flat lists shown in a tree grid (all nodes top-level and
// visible), where a node's sibling index and its row are the same number:
// column choosers and other lists that move selected items up and down.
#pragma once

#include "controls/tree/tree_node.h"

namespace controls {

class TCustomDrunTreeGrid;

// The node in row Index when Index is below the root node count, else none.
PVirtualNode NodeByIndex(TCustomDrunTreeGrid* Tree, int Index);
// The index of the first selected node; -1 when none is selected.
int FirstSelectedIndex(TCustomDrunTreeGrid* Tree);
// The index of the last selected node; the root node count when none is selected.
int FinalSelectedIndex(TCustomDrunTreeGrid* Tree);
// Deletes the selected nodes, then focuses and selects the node that took the
// first deleted node's place, or the last node when that place is past the end.
void DeleteSelectedNodes(TCustomDrunTreeGrid* Tree);
// Selects the rows From up to but not including To, then scrolls row To and
// then row From into view.
void SelectNodeRange(TCustomDrunTreeGrid* Tree, int From, int To);

}  // namespace controls
