// The selection a tree model owns: the selected nodes kept in ascending order
// of node address (membership and removal are binary searches), entries taken
// out inside an update bracket only marked until packing, the range anchor,
// the level the level constraint binds to, and the scratch list range
// operations gather their nodes in. It keeps each node's vsSelected state in
// step with its list; repainting and change events stay with the tree.
// User-interface thread only, like the tree.
#pragma once

#include "controls/tree/tree_node.h"
#include "controls/tree/tree_options.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace controls {

class TreeSelection {
public:
  // Entries, including those marked inside an update bracket until Pack.
  int32_t Count() const { return fCount; }
  bool Locked() const { return fLocked; }
  void SetLocked(bool Value) { fLocked = Value; }
  // The node Shift ranges are measured from.
  PVirtualNode Anchor() const { return fAnchor; }
  void SetAnchor(PVirtualNode Value) { fAnchor = Value; }
  // The level toLevelSelectConstraint binds to; -1 while unbound.
  void SetLevel(int32_t Value) { fLevel = Value; }
  // The entries in address order; marked entries are still among them.
  const std::vector<PVirtualNode>& Entries() const { return fEntries; }

  // Selects the items that may join and gives them entries; false when none
  // did. Force takes every item not yet selected; otherwise disabled nodes and
  // those the level or sibling constraint of Options keeps out are left out.
  bool Add(PVirtualNode* Items, size_t Count, bool Force, TVTSelectionOptions Options);
  // Takes a selected node out at once; the anchor goes with the last entry.
  void Remove(PVirtualNode Node);
  // Takes a node out inside an update bracket: its entry stays, marked, until
  // Pack, so that a freed node is never read again.
  void MarkUnselected(PVirtualNode Node);
  // Drops the marked entries and counts what is left.
  void Pack();
  // Unselects every node and forgets the anchor and the level.
  void Clear();

  // The scratch list of range operations; it grows by a tenth, not per node.
  void CacheNode(PVirtualNode Node);
  void ClearCache();
  PVirtualNode* CachedNodes() { return fCache.data(); }
  uint32_t CachedCount() const { return fCacheCount; }

private:
  // Index of Node's live entry, -1 when it has none.
  ptrdiff_t Find(PVirtualNode Node) const;

  std::vector<PVirtualNode> fEntries;
  int32_t fCount = 0;
  bool fLocked = false;
  PVirtualNode fAnchor = nullptr;
  int32_t fLevel = -1;
  std::vector<PVirtualNode> fCache;
  uint32_t fCacheCount = 0;
};

}  // namespace controls
