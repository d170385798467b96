/*
 * Paints and hit-tests rows of a tree grid's main column through one reused control. Draw and
 * Click both take their rectangles from Layout, so what is painted and what reacts to a click
 * follow the same arithmetic. Draw copies the row's state into the inherited item fields, then
 * paints the parts from left to right with the text last. Click writes the new check or expanded
 * state to the tree inside an update bracket on the grid's model. The tree holds the node states;
 * the fields set here describe the row drawn last.
 */
#include "controls/treegrid/tree_item_cell.h"

#include "controls/grid/grid_canvas.h"
#include "controls/tree/tree_options.h"
#include "controls/treegrid/tree_grid.h"
#include "controls/treegrid/tree_image_list.h"
#include "rtl/scope_guard.h"

#include <QPainter>
#include <cmath>

namespace controls {

namespace {

// Right and bottom lie outside, so a point where two parts meet belongs to one of them, and a
// rectangle without width or height holds no point.
bool Contains(const TRect& R, const TPoint& P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

constexpr int kPartSize = 16;

}  // namespace

int TTreeItemCell::Indentation(PVirtualNode Node) const {
  TVirtualStringTreeModel* tree = fGrid->Tree();
  return static_cast<int>(tree->Indent() * tree->GetNodeLevel(Node));
}

// Moves from part to part, and one that is not shown takes no room. With toShowRoot set, bounds
// starting at 0, an indentation of 40 and button and check widths of 16, the button spans 40 to
// 56, the check box 56 to 72 and the image 74 to 90, and the text starts at 94; without an image
// it starts at 74. Both callers turn away a null node first.
TTreeItemCell::TLayout TTreeItemCell::Layout(PVirtualNode Node, const TRect& Bounds, bool HasText) const {
  TVirtualStringTreeModel* tree = fGrid->Tree();
  TLayout layout;
  TRect r = Bounds;
  r.Left += Indentation(Node);
  layout.CheckVisible = tree->TreeOptions()->MiscOptions().Contains(toCheckSupport);
  if (!tree->TreeOptions()->PaintOptions().Contains(toShowRoot))
    r.Left -= static_cast<int>(std::lround(layout.CheckVisible ? ButtonWidth() : CheckWidth()));
  layout.Item = r;
  // While the control is loading its expander keeps the visibility it has.
  layout.ButtonVisible =
      Loading() ? ButtonVisible() : Node && tree->GetChildCount(Node) > 0 && ButtonWidth() > 0;
  // Centres the parts in the row: top 100 and bottom 120 give 102. In a lower row than the parts
  // need they stick out, and Draw's clip cuts them off.
  const int top = r.Top + (r.Bottom - r.Top - kPartSize) / 2;
  const int buttonWidth = static_cast<int>(std::lround(ButtonWidth()));
  int left = r.Left;
  layout.Button = TRect{left, top, left + buttonWidth, top + kPartSize};
  if (layout.ButtonVisible) left += buttonWidth;
  if (layout.CheckVisible && CheckWidth() > 0) {
    const int checkWidth = static_cast<int>(std::lround(CheckWidth()));
    layout.Check = TRect{left, top, left + checkWidth, top + kPartSize};
    left += checkWidth;
  }
  int index = -1;
  TVTImageList* list = nullptr;
  if (Node) fGrid->CellImage(Node, tree->Header()->MainColumn(), index, list);
  if (list && list->HasImage(index)) {
    layout.Image = TRect{left + 2, top, left + 2 + kPartSize, top + kPartSize};
    left = layout.Image.Right + 4;
  } else {
    left += 2;
  }
  if (HasText) layout.Text = TRect{left, r.Top, r.Right, r.Bottom};
  return layout;
}

TCheckState TTreeItemCell::OppositeCheckState(TCheckState State) {
  switch (State) {
    case csUncheckedNormal: return csCheckedNormal;
    case csUncheckedPressed: return csCheckedPressed;
    case csCheckedNormal: return csUncheckedNormal;
    case csCheckedPressed: return csUncheckedPressed;
    default: return State;
  }
}

bool TTreeItemCell::IsNodeChecked(PVirtualNode Node) const {
  return Node && IsNodeChecked(fGrid->Tree()->GetCheckState(Node));
}

void TTreeItemCell::SetNodeOppositeChecked(PVirtualNode Node) {
  if (!Node) return;
  const TCheckState state = fGrid->Tree()->GetCheckState(Node);
  const TCheckState opposite = OppositeCheckState(state);
  // A mixed state is its own opposite, so the tree gets no SetCheckState call for it.
  if (opposite != state) fGrid->Tree()->SetCheckState(Node, opposite);
}

bool TTreeItemCell::IsNodeExpanded(PVirtualNode Node) const { return Node && fGrid->Tree()->GetExpanded(Node); }

// Does not ask whether the node has children; Click comes here only when Layout reports a visible
// button.
void TTreeItemCell::SetNodeOppositeExpanded(PVirtualNode Node) {
  if (!Node) return;
  fGrid->Tree()->SetExpanded(Node, !fGrid->Tree()->GetExpanded(Node));
}

void TTreeItemCell::Draw(TDrunCanvas& Canvas, const TRect& Bounds, PVirtualNode Node, const QString& Value,
                         TTreeColumn* Column) {
  if (Value.isEmpty() || !Column || !Node) return;
  if (Bounds.Right - Bounds.Left <= 1 || Bounds.Bottom - Bounds.Top <= 1) return;
  // Must run before SetButtonVisible below: while the control is loading, Layout reads the
  // visibility it still holds.
  const TLayout layout = Layout(Node, Bounds, true);
  SetBounds(TRectF{double(layout.Item.Left), double(layout.Item.Top), double(layout.Item.Right),
                   double(layout.Item.Bottom)});
  SetText(Value);
  SetIsExpanded(IsNodeExpanded(Node));
  SetIsChecked(IsNodeChecked(Node));
  SetButtonVisible(layout.ButtonVisible);
  {
    int index = -1;
    TVTImageList* list = nullptr;
    fGrid->CellImage(Node, Column->OriginalIndex(), index, list);
    SetImages(list ? list : fGrid->Tree()->Images());
    SetImageIndex(index);
  }
  QPainter& painter = Canvas.Painter();
  painter.save();
  // Runs on every way out, also when a paint handler throws. The painter returns to its saved
  // state first, then the canvas, whose painter was used directly here, is notified.
  const rtl::ScopeGuard restore([&painter, &Canvas] {
    painter.restore();
    Canvas.ForgetPainterState();
  });
  painter.setClipRect(ToQRect(Bounds));
  const QColor line(0xFF606060);
  if (layout.ButtonVisible) {
    const QRect box = ToQRect(layout.Button).adjusted(4, 4, -4, -4);
    painter.setPen(line);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    const QPoint c = box.center();
    painter.drawLine(c.x() - 2, c.y(), c.x() + 2, c.y());
    if (!IsNodeExpanded(Node)) painter.drawLine(c.x(), c.y() - 2, c.x(), c.y() + 2);
  }
  if (layout.CheckVisible && !IsEmptyRect(layout.Check)) {
    const QRect box = ToQRect(layout.Check).adjusted(2, 2, -2, -2);
    painter.setPen(line);
    painter.setBrush(Qt::white);
    painter.drawRect(box);
    const TCheckState state = fGrid->Tree()->GetCheckState(Node);
    if (IsNodeChecked(state)) {
      painter.setPen(QPen(QColor(0xFF202020), 2));
      painter.drawLine(box.left() + 3, box.center().y(), box.center().x(), box.bottom() - 3);
      painter.drawLine(box.center().x(), box.bottom() - 3, box.right() - 2, box.top() + 3);
    } else if (state == csMixedNormal || state == csMixedPressed) {
      painter.fillRect(box.adjusted(3, 3, -2, -2), QColor(0xFF404040));
    }
  }
  // Layout reserved this place by the header's main column, while the image index was asked for
  // with Column, so both the rectangle and the list are tested.
  if (!IsEmptyRect(layout.Image) && Images() && Images()->HasImage(ImageIndex()))
    painter.drawPixmap(ToQRect(layout.Image), Images()->Image(ImageIndex()));
  // The text colour starts from the style's for every row; OnPaintText may
  // change it for this row only.
  TAlphaColor color = 0xFF000000;
  QFont font = fGrid->Font();
  // The handler receives the text colour in the brush and the font in the painter, and what it
  // leaves there is used for the text. Both are read before the restore, which discards its other
  // changes to the painter state.
  if (fGrid->Tree()->OnPaintText) {
    painter.save();
    painter.setBrush(QColor::fromRgba(color));
    painter.setFont(font);
    fGrid->Tree()->OnPaintText(fGrid->Tree(), &painter, Node, Column->OriginalIndex(), ttNormal);
    color = painter.brush().color().rgba();
    font = painter.font();
    painter.restore();
  }
  painter.setPen(QColor::fromRgba(color));
  painter.setFont(font);
  painter.drawText(ToQRect(layout.Text), Qt::AlignVCenter | Qt::AlignLeft, Value);
}

// A hit on a mixed check box also returns true, although the state stays as it was. The
// indentation, image and text return false.
bool TTreeItemCell::Click(PVirtualNode Node, const TRect& Bounds, const TPoint& Point) {
  if (!Node || !Contains(Bounds, Point)) return false;
  const TLayout layout = Layout(Node, Bounds, false);
  TDrunGridModel* model = fGrid->Model();
  if (layout.CheckVisible && Contains(layout.Check, Point)) {
    const rtl::UpdateBracket done(*model);
    SetNodeOppositeChecked(Node);
    return true;
  }
  if (layout.ButtonVisible && Contains(layout.Button, Point)) {
    const rtl::UpdateBracket done(*model);
    SetNodeOppositeExpanded(Node);
    return true;
  }
  return false;
}

}  // namespace controls
