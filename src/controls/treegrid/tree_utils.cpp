/*
 * Translates between rows and nodes of a flat list and moves selection, focus and scroll position
 * by row number; the tree itself keeps all of that state.
 */
#include "controls/treegrid/tree_utils.h"

#include "controls/treegrid/tree_grid.h"

namespace controls {

PVirtualNode NodeByIndex(TCustomDrunTreeGrid* Tree, int Index) {
  if (Index < 0 || Index >= static_cast<int>(Tree->Tree()->RootNodeCount())) return nullptr;
  return Tree->GetNode(Index);
}

int FirstSelectedIndex(TCustomDrunTreeGrid* Tree) {
  PVirtualNode node = Tree->Tree()->GetFirstSelected();
  return node ? static_cast<int>(node->Index) : -1;
}

int FinalSelectedIndex(TCustomDrunTreeGrid* Tree) {
  TVirtualStringTreeModel* tree = Tree->Tree();
  int result = static_cast<int>(tree->RootNodeCount());
  // Each selected node overwrites the result, so the last one visited wins.
  for (PVirtualNode node = tree->GetFirstSelected(); node; node = tree->GetNextSelected(node))
    result = static_cast<int>(node->Index);
  return result;
}

void DeleteSelectedNodes(TCustomDrunTreeGrid* Tree) {
  TVirtualStringTreeModel* tree = Tree->Tree();
  // Read before the deletion, which destroys the node it comes from. Deleting rows 3 and 4 of five
  // gives first 3 and count 3, so row 2 is selected; with nothing selected first is -1 and the
  // last row is chosen.
  const int first = FirstSelectedIndex(Tree);
  tree->DeleteSelectedNodes();
  const int count = static_cast<int>(tree->RootNodeCount());
  if (count == 0) return;
  const int place = first >= 0 && first < count ? first : count - 1;
  PVirtualNode node = NodeByIndex(Tree, place);
  tree->SetFocusedNode(node);
  tree->SetSelected(node, true);
}

void SelectNodeRange(TCustomDrunTreeGrid* Tree, int From, int To) {
  TVirtualStringTreeModel* tree = Tree->Tree();
  tree->ClearSelection();
  for (PVirtualNode node = NodeByIndex(Tree, From); node && static_cast<int>(node->Index) < To;
       node = tree->GetNextSibling(node))
    tree->SetSelected(node, true);
  tree->ScrollIntoView(NodeByIndex(Tree, To), false, false);
  // Scrolled last, so that From has precedence when the range is taller than the view.
  tree->ScrollIntoView(NodeByIndex(Tree, From), false, false);
}

}  // namespace controls
