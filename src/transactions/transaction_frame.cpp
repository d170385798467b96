/*
 * Closes the gap that a hidden or shrunken frame leaves in its dialog, and carries a frame's
 * enabled state down to its controls. The move starts among the frame's neighbours, where
 * ArrangeFrames pulls up what lies below, and then climbs container by container, the distance
 * from one level serving as the shift for the next. Anchors and alignment are kept as dynamic
 * properties on each widget and must be set before the layout runs wherever the defaults do not
 * fit.
 */
#include "transactions/transaction_frame.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/edit/lookup_combo.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "transactions/quiet_children.h"
#include "transactions/transaction_texts.h"

namespace transactions {

namespace {

const char* const kAnchorsProperty = "VyxAnchors";
const char* const kAlignProperty = "VyxAlign";
// The least gap kept between the controls moved up and the control above them.
constexpr int kFrameGap = 12;

// Passes Value to every control inside Parent, at any depth; a plain edit
// box that is read-only keeps its state (a lookup combo does not).
void SetChildrenEnabled(QWidget* Parent, bool Value) {
  for (QObject* child : Parent->children()) {
    auto* control = qobject_cast<QWidget*>(child);
    if (control == nullptr || control->isWindow()) continue;
    auto* edit = qobject_cast<QLineEdit*>(control);
    const bool keep = edit && edit->isReadOnly() && !dynamic_cast<controls::TCustomZarelComboEdit*>(control);
    if (!keep) control->setEnabled(Value);
    SetChildrenEnabled(control, Value);
  }
}

int Bottom(const QWidget* W) { return W->y() + W->height(); }

// Shrinks Container by D, keeping what its children anchored to the bottom
// need: a control anchored only to the bottom moves up with it, one anchored
// to both shrinks.
void ShrinkKeepingAnchors(QWidget* Container, int D) {
  Container->resize(Container->width(), Container->height() - D);
  for (QObject* child : Container->children()) {
    auto* x = qobject_cast<QWidget*>(child);
    if (x == nullptr || x->isWindow()) continue;
    const unsigned anchors = ControlAnchors(x);
    if (!(anchors & akBottom)) continue;
    // Either way the bottom edge rises by D. With D 40, a control at 100 that is 60 high becomes
    // 20 high when anchored to both, or moves to 60 when anchored only to the bottom.
    if (anchors & akTop)
      x->resize(x->width(), x->height() - D);
    else
      x->move(x->x(), x->y() - D);
  }
}

}  // namespace

void SetControlAnchors(QWidget* Control, unsigned Anchors) { Control->setProperty(kAnchorsProperty, Anchors); }

unsigned ControlAnchors(const QWidget* Control) {
  const QVariant v = Control->property(kAnchorsProperty);
  return v.isValid() ? v.toUInt() : unsigned(akTop);
}

void SetControlAlign(QWidget* Control, TControlAlign Align) { Control->setProperty(kAlignProperty, int(Align)); }

TControlAlign ControlAlign(const QWidget* Control) {
  const QVariant v = Control->property(kAlignProperty);
  return v.isValid() ? TControlAlign(v.toInt()) : alNone;
}

int ArrangeFrames(QWidget* C, bool CheckHorizontal, int Shift) {
  const QPoint at = C->isWindow() ? C->frameGeometry().topLeft() : C->pos();
  const int top = at.y();
  const int left = at.x();
  QWidget* parent = C->isWindow() ? nullptr : C->parentWidget();
  if (parent == nullptr) return Shift > 0 ? Shift : 0;
  // Space down to the container's edge, which stays the answer when nothing lies below C and no
  // Shift is given.
  int limit = parent->height() - top;
  std::vector<QWidget*> below;
  std::vector<QWidget*> others;
  for (QObject* child : parent->children()) {
    auto* x = qobject_cast<QWidget*>(child);
    if (x == nullptr || x == C || x->isWindow() || x->isHidden()) continue;
    const TControlAlign align = ControlAlign(x);
    if (align != alNone && align != alTop) continue;
    // The comparison is strict: with C at 10 and 30 high, a control at 41 is below, while one at
    // 40 goes to others and may limit the move.
    const bool lower = x->y() > top + C->height();
    const bool overlaps = !(left + C->width() < x->x() || x->x() + x->width() < left);
    if (lower && (!CheckHorizontal || overlaps)) {
      below.push_back(x);
      // The next control is to land at C's top, not at its lower edge: with C at 10 and the
      // control at 50 the distance is 40.
      limit = std::min(limit, x->y() - top);
    } else {
      others.push_back(x);
    }
  }
  if (Shift > 0) limit = Shift;
  QWidget* first = nullptr;
  for (QWidget* x : below)
    if (first == nullptr || x->y() < first->y()) first = x;
  if (first) {
    QWidget* blocker = nullptr;
    for (QWidget* x : others) {
      const bool above = x->y() < first->y();
      const bool overlaps = x->x() <= first->x() + first->width() && first->x() <= x->x() + x->width();
      if (above && overlaps && (blocker == nullptr || Bottom(x) > Bottom(blocker))) blocker = x;
    }
    // With first at 50, a blocker ending at 5 and a limit of 40, the result is 50 - 17 = 33 and
    // first lands at 17. The max with 0 keeps controls from being pushed down where the gap is
    // already below kFrameGap.
    if (blocker) limit = std::max(0, std::min(limit, first->y() - (Bottom(blocker) + kFrameGap)));
  }
  for (QWidget* x : below) {
    const unsigned anchors = ControlAnchors(x);
    if (!(anchors & akBottom)) {
      x->move(x->x(), x->y() - limit);
    } else if (anchors & akTop) {
      // The height grows by what the top moves, so the bottom edge stays put; if
      // ShrinkKeepingAnchors then shortens the container, it takes that height back. A control
      // anchored only to the bottom is left to that step alone.
      x->setGeometry(x->x(), x->y() - limit, x->width(), x->height() + limit);
    }
  }
  return limit;
}

TfrmBaseTransaction::TfrmBaseTransaction(QWidget* Parent) : forms::TfrBase(Parent) { resize(172, 60); }

// The frame's own parts are gone: its controls, going after it, tell nobody.
TfrmBaseTransaction::~TfrmBaseTransaction() { QuietenChildren(this); }

TdlgBaseTransaction* TfrmBaseTransaction::FindDialog() const {
  for (QWidget* p = parentWidget(); p; p = p->parentWidget())
    if (auto* dialog = qobject_cast<TdlgBaseTransaction*>(p)) return dialog;
  return nullptr;
}

TdlgBaseTransaction* TfrmBaseTransaction::Dialog() const {
  if (TdlgBaseTransaction* dialog = FindDialog()) return dialog;
  throw rtl::Exception(
      rtl::Format(detail::kFrameOutsideDialog, objectName(), QString::fromLatin1(metaObject()->className())));
}

void TfrmBaseTransaction::SetFrameEnabled(bool Value) {
  if (Value == fFrameEnabled) return;
  fFrameEnabled = Value;
  UpdateEnabledState(Value);
}

void TfrmBaseTransaction::SetClearDisabled(bool Value) {
  if (Value == fClearDisabled) return;
  fClearDisabled = Value;
  UpdateEnabledState(Value);
}

void TfrmBaseTransaction::SetEnabled(bool Value) {
  // WA_ForceDisabled reflects the frame's own state, whereas isEnabled would also be false under a
  // disabled parent. setEnabled is called only when that own state differs from Value.
  if (Value == testAttribute(Qt::WA_ForceDisabled)) setEnabled(Value);
  // While a transaction runs the dialog disables and restores the controls itself.
  TdlgBaseTransaction* dialog = FindDialog();
  if (dialog && dialog->Executing()) return;
  SetChildrenEnabled(this, Value);
}

void TfrmBaseTransaction::InitializeControls() {
  if (fIsActionClient) fRegisteredAsActionClient = true;
  InitializeColors();
}

void TfrmBaseTransaction::FinalizeControls() {
  if (fIsActionClient) fRegisteredAsActionClient = false;
}

void TfrmBaseTransaction::HideAndAdjustRest() {
  ResizeAndAdjustRest(-1, nullptr);
  setVisible(false);
}

void TfrmBaseTransaction::ResizeAndAdjustRest(int Shift, QWidget* StopAtParent) {
  int d = ArrangeFrames(this, false, Shift);
  QWidget* p = LayoutParent();
  while (p && p != StopAtParent) {
    // A container anchored to its bottom keeps its height, yet d is still passed on to the
    // controls below it. StopAtParent itself is not resized, though controls directly inside it
    // may move.
    if (d > 0 && !(ControlAnchors(p) & akBottom)) ShrinkKeepingAnchors(p, d);
    if (p->isWindow() || p->parentWidget() == nullptr) break;
    d = ArrangeFrames(p, true, d);
    p = p->parentWidget();
  }
}

}  // namespace transactions
