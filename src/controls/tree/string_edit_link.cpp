/*
 * Drives one edit in a string tree through a borrowed edit control. PrepareEdit stores the tree
 * and cell, BeginEdit shows and focuses the control, and EndEdit or CancelEdit hides it. The
 * stopping flag ties these together: once set with a control present, later begin, end, cancel and
 * placement calls are refused.
 */
#include "controls/tree/string_edit_link.h"

#include <cmath>

namespace controls {

namespace {

constexpr int32_t kMinEditWidth = 30;

// nearbyint rounds halves to even in the default rounding mode.
int32_t RoundToPixel(qreal Value) { return int32_t(std::nearbyint(Value)); }

}  // namespace

void TBaseStringEditLink::ShowEditor() {
  if (FEdit) FEdit->Show();
}

void TBaseStringEditLink::HideEditor() {
  if (FEdit) FEdit->Hide();
}

bool TBaseStringEditLink::BeginEdit() {
  const bool result = !FStopping;
  // Without a control the call still reports success but shows nothing.
  if (result && FEdit) {
    ShowEditor();
    FEdit->SelectAll();
    FEdit->SetFocus();
  }
  return result;
}

bool TBaseStringEditLink::CancelEdit() {
  const bool result = !FStopping;
  if (result && FEdit) {
    // Set before hiding, so that a nested end or cancel call raised by hiding or by the tree is
    // refused.
    FStopping = true;
    HideEditor();
    if (FTree) FTree->CancelEditNode();
  }
  return result;
}

bool TBaseStringEditLink::EndEdit() {
  const bool result = !FStopping;
  if (result && FEdit) {
    FStopping = true;
    try {
      HideEditor();
    } catch (...) {
      // Not ended after all: the link must accept the next attempt.
      FStopping = false;
      throw;
    }
  }
  return result;
}

TRect TBaseStringEditLink::GetBounds() {
  if (!FEdit) return TRect{};
  const QRectF r = FEdit->BoundsRect();
  return TRect{RoundToPixel(r.left()), RoundToPixel(r.top()), RoundToPixel(r.right()), RoundToPixel(r.bottom())};
}

bool TBaseStringEditLink::PrepareEdit(TBaseVirtualTree* Tree, PVirtualNode Node, TColumnIndex Column) {
  auto* stringTree = dynamic_cast<TCustomVirtualStringTree*>(Tree);
  // A refused tree leaves the previously stored cell untouched.
  if (!stringTree) return false;
  FTree = stringTree;
  FNode = Node;
  FColumn = Column;
  return true;
}

void TBaseStringEditLink::SetBounds(TRect R) {
  if (FStopping || !FEdit) return;
  // Clamped before the width test, so the minimum counts from the visible edge: a left-aligned
  // -10..15 becomes 0..15, then 0..30.
  if (R.Left < 0) R.Left = 0;
  if (R.Right - R.Left < kMinEditWidth) {
    if (FAlignment == taRightJustify)
      R.Left = R.Right - kMinEditWidth;
    else
      R.Right = R.Left + kMinEditWidth;
  }
  FEdit->SetBoundsRect(QRectF(QPointF(R.Left, R.Top), QPointF(R.Right, R.Bottom)));
}

}  // namespace controls
