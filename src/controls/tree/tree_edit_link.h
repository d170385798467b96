// The in-place editor of a tree cell as the tree model sees it: the model
// prepares, begins, ends and cancels an edit through this interface; the
// bounds are for the view. The tree holds its running editor by a counted
// reference, so an editor lives as long as the tree (or a caller) keeps it.
#pragma once

#include "controls/tree/tree_node.h"
#include "controls/tree/tree_types.h"
#include "rtl/ref.h"

namespace controls {

class TBaseVirtualTree;

class IVTEditLink : public virtual rtl::IInterface {
public:
  // False ends the edit before it starts.
  virtual bool BeginEdit() = 0;
  // False refuses the cancellation; the edit goes on.
  virtual bool CancelEdit() = 0;
  // False refuses to end; the edit goes on.
  virtual bool EndEdit() = 0;
  // False: this editor cannot edit that cell, and no edit starts.
  virtual bool PrepareEdit(TBaseVirtualTree* Tree, PVirtualNode Node, TColumnIndex Column) = 0;
  virtual TRect GetBounds() = 0;
  virtual void SetBounds(TRect R) = 0;
};

}  // namespace controls
