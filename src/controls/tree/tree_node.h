// The node record of the virtual tree model. A node lives in one zero-filled
// block: this record, the internal data areas derived trees reserve, then the
// owner's user data. The tree allocates, links and frees every block.
#pragma once

#include "controls/tree/tree_types.h"

#include <cstdint>

namespace controls {

struct TVirtualNode;
using PVirtualNode = TVirtualNode*;

struct TVirtualNode {
  uint32_t Index;               // position among its siblings, from 0
  uint32_t ChildCount;          // children currently linked
  uint16_t NodeHeight;          // height of the node's own row
  TVirtualNodeStates States;
  uint8_t Align;                // vertical alignment of the decorations, for the view
  TCheckState CheckState;
  TCheckType CheckType;
  uint8_t Dummy;                // keeps the counters below on a 4-byte boundary
  uint32_t TotalCount;          // nodes in the subtree, this one included
  uint32_t TotalHeight;         // own height plus, while expanded, that of each visible child
  uint32_t ExpandedTotalCount;  // rows beneath while expanded, 0 while collapsed
  uint32_t VisibleIndex;        // row among all fully visible nodes
  PVirtualNode Parent;
  PVirtualNode PrevSibling;
  PVirtualNode NextSibling;
  PVirtualNode FirstChild;
  PVirtualNode LastChild;

  // The data areas follow the record directly; the internal areas are rounded
  // to 4 bytes, so the user data may be aligned to 4 only: copy values in and
  // out with memcpy rather than through a cast pointer.
  uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + sizeof(TVirtualNode); }
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this) + sizeof(TVirtualNode); }
};

static_assert(sizeof(TVirtualNode) % 8 == 0, "the data areas start 8-byte aligned");

namespace detail {

inline bool IsVisible(PVirtualNode Node) { return Node->States.Contains(vsVisible); }
inline bool IsExpanded(PVirtualNode Node) { return Node->States.Contains(vsExpanded); }

}  // namespace detail

}  // namespace controls
