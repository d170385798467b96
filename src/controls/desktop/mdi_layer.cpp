/*
 * Holds the windows of one sheet in two lists, by position and by most recent use, with the same
 * members in both. InsertFrame and RemoveFrame maintain them together with the active index, and
 * events go up through the board with the sheet's index. Anchor lists record which windows touch
 * the right or bottom edge or span the area; AdjustFrame sets them when a window snaps,
 * UpdateAnchors derives them from the bounds, and Realign uses them to move or stretch windows
 * when the panel's size changes.
 */
#include "controls/desktop/mdi_layer.h"

#include "controls/desktop/desktop_texts.h"
#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_system.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

#include <QApplication>

namespace controls {

TMDILayer::TMDILayer(TMDIPanel* Panel, const QString& Caption, const QUuid& LayerID, bool AutoID, int Icon)
    : fPanel(Panel), fCaption(Caption), fImage(Icon), fLayerID(LayerID), fAutoID(AutoID) {}

TMDILayer::~TMDILayer() {
  // Leaving the board first clears fOwner, so the windows freed by Clear raise no events. They
  // must go before the panel, their Qt parent, which would otherwise delete them itself.
  if (fOwner) fOwner->RemoveLayer(this);
  Clear();
  Maximized.clear();
  AnchoredR.clear();
  AnchoredB.clear();
  AnchoredW.clear();
  AnchoredH.clear();
  fOrder.clear();
  // Sheet 0 lies on the board's own panel, which stays with the board.
  if (fOwnsPanel) delete Panel();
}

TMDIFrame* TMDILayer::Append(IMDIChild* aChild) {
  VYX_ASSERT(aChild != nullptr, detail::kNoChildFrame);
  QWidget* owner = fOwner ? static_cast<QWidget*>(fOwner->Panel()) : nullptr;
  std::unique_ptr<TMDIFrame> frame(TMDIFactory::Instance().CreateFrame(owner));
  frame->SetCaption(QString());
  frame->hide();
  frame->Header().SetButtons(THeaderButtons(THeaderButton::hbClose) | THeaderButton::hbMaximize |
                             THeaderButton::hbMinimize);
  frame->SetChild(aChild);
  InsertFrame(Count(), frame.get());
  return frame.release();
}

// Each window's destructor removes it through RemoveFrame, which shortens the list and ends the
// loop.
void TMDILayer::Clear() {
  while (!fItems.isEmpty()) delete fItems.last();
  AutoCount = 0;
}

TMDIFrame* TMDILayer::GetItem(int Index) const {
  if (Index < 0 || Index >= fItems.size()) rtl::RaiseListIndexError(Index);
  return fItems[Index];
}

TMDIFrame* TMDILayer::GetMRU(int Index) const {
  if (Index < 0 || Index >= fOrder.size()) rtl::RaiseListIndexError(Index);
  return fOrder[Index];
}

int TMDILayer::Index() const { return fOwner ? fOwner->IndexOf(this) : -1; }

void TMDILayer::SetCaption(const QString& Value) {
  if (Value == fCaption) return;
  fCaption = Value;
  DoEvent(TMDIEventType::mdiLayerUpdate, -1);
}

void TMDILayer::SetIcon(int Value) {
  if (Value == fImage) return;
  fImage = Value;
  DoEvent(TMDIEventType::mdiLayerUpdate, -1);
}

QString TMDILayer::DisplayName() const {
  // Up to 35 characters stay whole; 36 or more become the first 32 plus three dots, 35 in all.
  if (fCaption.size() < 36) return fCaption;
  return fCaption.left(32) + QString::fromLatin1(detail::kEllipsis);
}

void TMDILayer::DoEvent(TMDIEventType Event, int Frame) {
  if (fOwner == nullptr) return;
  const int index = fOwner->IndexOf(this);
  if (index < 0) return;
  fOwner->DoEvent(Event, index, Frame);
}

void TMDILayer::InsertFrame(int Index, TMDIFrame* Frame) {
  const int count = Count();
  fItems.insert(Index, Frame);
  // Appending gives position 0, the most recent place, and inserting at 0 puts the window last;
  // count is taken before the insertion for this.
  fOrder.insert(count - Index, Frame);
  Frame->fLayer = this;
  if (QWidget* panel = Panel(); panel && Frame->parentWidget() != panel) {
    // Changing the parent hides a widget; a window moved between sheets stays as it was.
    const bool shown = !Frame->isHidden();
    Frame->setParent(panel);
    if (shown) Frame->show();
  }
  UpdateAnchors(Frame);
  DoEvent(TMDIEventType::mdiFrameInsert, Index);
}

void TMDILayer::TakeOutOfAnchors(TMDIFrame* Frame) {
  Maximized.removeAll(Frame);
  AnchoredR.removeAll(Frame);
  AnchoredB.removeAll(Frame);
  AnchoredW.removeAll(Frame);
  AnchoredH.removeAll(Frame);
}

void TMDILayer::RemoveFrame(TMDIFrame* Frame) {
  const int index = IndexOf(Frame);
  if (index < 0) return;
  // Sent while the window is still in the list, so that its index is valid for listeners.
  DoEvent(TMDIEventType::mdiFrameRemove, index);
  fItems.removeAt(index);
  fOrder.removeAll(Frame);
  Frame->fLayer = nullptr;
  TakeOutOfAnchors(Frame);
  if (fItems.isEmpty()) {
    fActive = -1;
    DoEvent(TMDIEventType::mdiFrameSwitch, -1);
  } else if (index == fActive) {
    // The active window's place goes to the most recently used one left. For a window before it
    // only the index moves: active 3 less window 1 becomes 2.
    SetActiveFrame(fOrder.first());
  } else if (index < fActive) {
    --fActive;
    DoEvent(TMDIEventType::mdiFrameSwitch, fActive);
  }
}

void TMDILayer::SetActiveFrame(TMDIFrame* Frame) {
  if (Frame) {
    fActive = IndexOf(Frame);
    if (fActive >= 0) {
      fOrder.removeAll(Frame);
      fOrder.prepend(Frame);
      // A window on no form (a detached copy) takes no focus.
      QWidget* form = FindParentForm(Frame);
      // Focus moves only on the active form and the board's active sheet, and not when it already
      // lies inside the window, so the user's place in the content is kept.
      if (form != nullptr && form == QApplication::activeWindow() && fOwner && fOwner->ActiveLayer() == this &&
          CanFocus(Frame)) {
        QWidget* focused = form->focusWidget();
        if (focused == nullptr || (focused != Frame && !Frame->isAncestorOf(focused))) Frame->SetFocus();
      }
    }
  } else {
    fActive = -1;
  }
  DoEvent(TMDIEventType::mdiFrameSwitch, fActive);
}

void TMDILayer::Show() {
  if (!Panel()) return;
  Panel()->setVisible(true);
  if (Index() < 1 || fItems.isEmpty()) return;
  TMDILayer* top = fOwner->GetItem(0);
  TMDIFrame* topActive = top->ActiveFrame();
  // An active window on sheet 0 keeps its activity; otherwise the sheet's last used window is made
  // active again.
  if (topActive == nullptr || topActive->Activity() == TActivity::acInactive) SetActiveFrame(GetMRU(0));
}

// --- snapping ------------------------------------------------------------------

TSnapping* TMDILayer::Settings() const {
  return fOwner && fOwner->Owner() ? &fOwner->Owner()->Snapping() : nullptr;
}

QRectF TMDILayer::WorkArea() const {
  // In the panel's own coordinates, which are its windows' coordinates; a
  // sheet panel fills its board's panel, so this is its bounds as well.
  if (!Panel()) return QRectF();
  return QRectF(Panel()->contentsRect());
}

void TMDILayer::AdjustFrame(TMDIFrame* Frame, QRectF& Bounds, TSnapKeys Held) {
  // Realign computes final bounds itself; snapping them here would shift windows and rewrite the
  // anchors it is reading.
  if (Aligning) return;
  const QRectF area = WorkArea();
  if (Frame->Status() == TWindowState::wsMaximized) {
    AnchoredR.removeAll(Frame);
    AnchoredW.removeAll(Frame);
    AnchoredB.removeAll(Frame);
    AnchoredH.removeAll(Frame);
    if (!Maximized.contains(Frame)) Maximized.append(Frame);
    Bounds = area;
    return;
  }
  Maximized.removeAll(Frame);
  const TSnapping* settings = Settings();
  if (settings == nullptr || Frame->Resizing() || !settings->CanSnap(Held) || Bounds == Frame->BoundsRect()) return;

  // Candidates: the always-on-top windows, then those of the active sheet
  // (for an always-on-top window) or of the window's own sheet.
  QList<QRectF> neighbours;
  QList<const TMDIFrame*> seen;
  const auto collect = [&](const TMDILayer* Layer) {
    if (Layer == nullptr) return;
    for (const TMDIFrame* f : Layer->fItems)
      if (f != Frame && !f->isHidden() && !seen.contains(f)) {
        seen.append(f);
        neighbours.append(f->BoundsRect());
      }
  };
  // Settings came back non-null, which proves that fOwner is set.
  TMDILayer* top = fOwner->GetItem(0);
  collect(top);
  if (this == top) {
    if (fOwner->Active() > 0) collect(fOwner->ActiveLayer());
  } else {
    collect(this);
  }
  const TSnapWindow window{Frame->BoundsRect(), Frame->Status(), Frame->Header().Position()};
  const TSnapAnchors anchors = SnapBounds(Bounds, window, area, *settings, neighbours);
  // With nothing decided the earlier anchors stay as they were.
  if (!anchors.Decided) return;
  AnchoredR.removeAll(Frame);
  AnchoredW.removeAll(Frame);
  if (anchors.Horz == THorzAnchor::haRight) AnchoredR.append(Frame);
  if (anchors.Horz == THorzAnchor::haWidth) AnchoredW.append(Frame);
  AnchoredB.removeAll(Frame);
  AnchoredH.removeAll(Frame);
  if (anchors.Vert == TVertAnchor::vaBottom) AnchoredB.append(Frame);
  if (anchors.Vert == TVertAnchor::vaHeight) AnchoredH.append(Frame);
}

// Derives the anchors from the bounds alone, for changes that did not go through snapping; null
// means each window of the sheet.
void TMDILayer::UpdateAnchors(TMDIFrame* Frame) {
  if (Frame == nullptr) {
    for (TMDIFrame* f : fItems) UpdateAnchors(f);
    return;
  }
  if (Frame->Status() == TWindowState::wsMaximized) {
    AnchoredR.removeAll(Frame);
    AnchoredW.removeAll(Frame);
    AnchoredB.removeAll(Frame);
    AnchoredH.removeAll(Frame);
    if (!Maximized.contains(Frame)) Maximized.append(Frame);
    return;
  }
  Maximized.removeAll(Frame);
  const QRectF a = WorkArea();
  const QRectF b = Frame->BoundsRect();
  AnchoredR.removeAll(Frame);
  AnchoredW.removeAll(Frame);
  // Exact comparison: in an area from 0 to 800, a window from 600 to 800 is right-anchored, one
  // from 0 to 800 is width-anchored, and one ending at 799 gets neither.
  if (b.right() == a.right()) (b.left() != a.left() ? AnchoredR : AnchoredW).append(Frame);
  AnchoredB.removeAll(Frame);
  AnchoredH.removeAll(Frame);
  if (b.bottom() == a.bottom()) (b.top() != a.top() ? AnchoredB : AnchoredH).append(Frame);
}

void TMDILayer::Realign() {
  Aligning = true;
  const rtl::ScopeGuard done([this] { Aligning = false; });
  const QRectF a = WorkArea();
  // A copy is walked, so changes to fItems during SetBounds do not disturb the loop.
  for (TMDIFrame* frame : QList<TMDIFrame*>(fItems)) {
    QRectF b = frame->BoundsRect();
    if (frame->Status() == TWindowState::wsMaximized) {
      b = a;
    } else {
      // If the area grows from 800 to 1000, a width-anchored window becomes 0 to 1000, while a
      // right-anchored one at 600 to 800 moves to 800 to 1000 with its size kept.
      if (AnchoredW.contains(frame)) {
        b.setLeft(a.left());
        b.setRight(a.right());
      } else if (AnchoredR.contains(frame)) {
        b.translate(a.right() - b.right(), 0);
      }
      if (AnchoredH.contains(frame)) {
        b.setTop(a.top());
        b.setBottom(a.bottom());
      } else if (AnchoredB.contains(frame)) {
        b.translate(0, a.bottom() - b.bottom());
      }
    }
    frame->SetBounds(b);
  }
}

}  // namespace controls
