// The minimal edit link of the string tree: it shows, hides, focuses and
// places an edit control that the view supplies (Edit), and serves one edit:
// once it starts ending or cancelling it refuses everything. It never writes
// the edited text back; the view does, through the tree's SetText.
#pragma once

#include "controls/tree/string_tree.h"
#include "controls/tree/tree_edit_link.h"
#include "rtl/ref.h"

#include <QRectF>

namespace controls {

// What the link needs of the view's edit control.
class TTreeEditControl {
public:
  virtual ~TTreeEditControl() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void SelectAll() = 0;
  virtual void SetFocus() = 0;
  virtual QRectF BoundsRect() const = 0;
  virtual void SetBoundsRect(const QRectF& Value) = 0;
};

class TBaseStringEditLink : public rtl::RefCounted, public IVTEditLink {
public:
  TBaseStringEditLink() = default;

  // Borrowed from the view; the link never creates or frees it.
  TTreeEditControl* Edit() const { return FEdit; }
  void SetEdit(TTreeEditControl* Value) { FEdit = Value; }
  TCustomVirtualStringTree* Tree() const { return FTree; }
  PVirtualNode Node() const { return FNode; }
  TColumnIndex Column() const { return FColumn; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment Value) { FAlignment = Value; }

  virtual void ShowEditor();
  virtual void HideEditor();
  bool BeginEdit() override;
  // Hides the editor and cancels the tree's edit; false once stopping.
  bool CancelEdit() override;
  // Hides the editor; false once stopping. When hiding raises, the link is
  // usable again and the error passes on.
  bool EndEdit() override;
  TRect GetBounds() override;
  // Only for a string tree; stores the cell.
  bool PrepareEdit(TBaseVirtualTree* Tree, PVirtualNode Node, TColumnIndex Column) override;
  // At least 30 pixels wide, growing away from the aligned side, never left of 0.
  void SetBounds(TRect R) override;

protected:
  TTreeEditControl* FEdit = nullptr;
  TCustomVirtualStringTree* FTree = nullptr;
  PVirtualNode FNode = nullptr;
  TColumnIndex FColumn = NoColumn;
  TAlignment FAlignment = taLeftJustify;
  TRect FTextBounds;
  bool FStopping = false;
};

}  // namespace controls
