// Bordered and active controls: the border zones, dragging and resizing by
// the mouse, and the focus activity.
#include "controls/desktop/active_control.h"

#include "desktop_test_helpers.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace controls;

namespace {

// Hovers, presses at Start, moves by Offset in three steps and releases.
void DragInSteps(QWidget* Widget, const QPointF& Start, const QPointF& Offset) {
  // A hover sets the zone under the pointer before a button goes down, as with a real mouse.
  SendMouse(Widget, QEvent::MouseMove, Start, Qt::NoButton, Qt::NoButton);
  SendMouse(Widget, QEvent::MouseButtonPress, Start, Qt::LeftButton, Qt::LeftButton);
  // The start is kept in global coordinates, because the widget may move or grow during the drag.
  // The later points are mapped back to wherever the widget is by then; a fixed local point would
  // add the widget's own movement to the offset.
  const QPointF globalStart = QPointF(Widget->mapToGlobal(QPointF(0, 0))) + Start;
  for (int step = 1; step <= 3; ++step) {
    // Multiplying before dividing makes the last step land on the full offset: for 20 the steps
    // are about 6.7, 13.3 and 20.
    const QPointF global = globalStart + Offset * step / 3;
    SendMouse(Widget, QEvent::MouseMove, QPointF(Widget->mapFromGlobal(global)), Qt::NoButton, Qt::LeftButton);
  }
  SendMouse(Widget, QEvent::MouseButtonRelease, QPointF(Widget->mapFromGlobal(globalStart + Offset)), Qt::LeftButton,
            Qt::NoButton);
}

// Makes the two permissions plain switches, so a test can forbid resizing and leave moving
// allowed.
class TestControl : public TCustomBorderedControl {
public:
  using TCustomBorderedControl::TCustomBorderedControl;
  bool Movable = true;
  bool Sizeable = true;
  bool CanMove() const override { return Movable; }
  bool CanResize() const override { return Sizeable; }
};

TEST(BorderZones, CornersFirstThenSides) {
  const QRectF local(0, 0, 100, 60);
  const QMargins pad(8, 8, 8, 8);
  struct Case { QPointF p; THitTestPressed zone; };
  // With padding 8 the band covers x below 8 or above 92 and y below 8 or above 52. At 3, 57 both
  // the left and the bottom band match, and the corner must win over either side; 9, 9 is already
  // inside.
  const Case cases[] = {
      {{3, 3}, THitTestPressed::htpLeftTopCorner},      {{3, 57}, THitTestPressed::htpLeftBottomCorner},
      {{97, 3}, THitTestPressed::htpRightTopCorner},    {{97, 57}, THitTestPressed::htpRightBottomCorner},
      {{3, 30}, THitTestPressed::htpLeftSide},          {{97, 30}, THitTestPressed::htpRightSide},
      {{50, 3}, THitTestPressed::htpTopSide},           {{50, 57}, THitTestPressed::htpBottomSide},
      {{9, 9}, THitTestPressed::htpNone},               {{50, 30}, THitTestPressed::htpNone},
  };
  for (const Case& c : cases) EXPECT_EQ(HitTestBand(local, pad, c.p), c.zone) << c.p.x() << "," << c.p.y();
}

class Mouse : public ::testing::Test {
protected:
  void SetUp() override {
    fScreen = MakeScreen(600, 400);
    fControl = new TestControl(fScreen.get());
    fControl->SetPadding(8);
    // Padding 8 leaves a body from 8 to 192 across and 8 to 92 down; the tests choose their points
    // by this.
    fControl->setGeometry(100, 100, 200, 100);
    fControl->show();
  }
  std::unique_ptr<QWidget> fScreen;
  TestControl* fControl = nullptr;
};

TEST_F(Mouse, PressInTheBandResizesOnlySizeableControls) {
  SendMouse(fControl, QEvent::MouseMove, {3, 3}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(fControl->HitTestPressed(), THitTestPressed::htpLeftTopCorner);
  EXPECT_EQ(fControl->cursor().shape(), Qt::SizeFDiagCursor);
  SendMouse(fControl, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(fControl->IsResizing);
  EXPECT_FALSE(fControl->IsDragging);
  SendMouse(fControl, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(fControl->IsResizing);
  // Release clears the zone although the pointer is still over the corner.
  EXPECT_EQ(fControl->HitTestPressed(), THitTestPressed::htpNone);

  fControl->Sizeable = false;
  SendMouse(fControl, QEvent::MouseMove, {3, 3}, Qt::NoButton, Qt::NoButton);
  SendMouse(fControl, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_FALSE(fControl->IsResizing);
  EXPECT_FALSE(fControl->IsDragging) << "the band never drags";
  SendMouse(fControl, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);

  // Just inside the band is body, so this press drags even while sizing is off. The offset is the
  // press point in the control's own coordinates, and the pressed rectangle keeps the size from
  // before the drag.
  SendMouse(fControl, QEvent::MouseButtonPress, {9, 9}, Qt::LeftButton, Qt::LeftButton);
  EXPECT_TRUE(fControl->IsDragging);
  EXPECT_EQ(fControl->DragOffset, QPointF(9, 9));
  EXPECT_EQ(fControl->PressedBoundsRect.size(), QSizeF(200, 100));
  SendMouse(fControl, QEvent::MouseButtonRelease, {9, 9}, Qt::LeftButton, Qt::NoButton);
}

TEST_F(Mouse, DragsAndResizesByTheOffset) {
  struct Case { const char* name; QPointF start; QPointF offset; QRect expect; };
  // A dragged edge moves and the opposite one stays. Left-top by -10, -5: the origin goes to 90,
  // 95 and the size grows to 210 by 105, so the right and bottom edges remain at 300 and 200. A
  // side ignores the offset along itself: the left side takes 15 and drops 40.
  const Case cases[] = {
      {"drag by the body", {50, 50}, {10, -5}, {110, 95, 200, 100}},
      {"right-bottom corner", {197, 97}, {20, 30}, {100, 100, 220, 130}},
      {"left-top corner", {3, 3}, {-10, -5}, {90, 95, 210, 105}},
      {"left side", {3, 50}, {15, 40}, {115, 100, 185, 100}},
      {"bottom side", {100, 97}, {40, -20}, {100, 100, 200, 80}},
  };
  for (const Case& c : cases) {
    fControl->setGeometry(100, 100, 200, 100);
    DragInSteps(fControl, c.start, c.offset);
    EXPECT_EQ(fControl->geometry(), c.expect) << c.name;
  }
  fControl->SetPadding(1);
  fControl->setGeometry(100, 100, 200, 100);
  DragInSteps(fControl, {50, 50}, {10, -5});
  EXPECT_EQ(fControl->geometry(), QRect(110, 95, 200, 100)) << "whatever the padding";
}

TEST(BorderedControl, ColourAndBorderStyle) {
  EnsureDesktopApplication();
  TBorderPanel panel;
  EXPECT_EQ(panel.BorderStyle(), TBorderStyle::bsSingle);
  EXPECT_EQ(panel.StyleLookup(), "PanelStyle");
  EXPECT_EQ(panel.Padding(), QMargins(1, 1, 1, 1));
  EXPECT_FALSE(panel.ClientFill().isValid());
  panel.SetColor(0xFF102030);
  EXPECT_EQ(panel.ClientFill(), QColor::fromRgba(0xFF102030));
  panel.SetBorderStyle(TBorderStyle::bsNone);
  EXPECT_EQ(panel.StyleLookup(), "backgroundstyle");
  // Zero means no colour of its own rather than black: the fill goes back to invalid, as on a new
  // panel.
  panel.SetColor(0);
  EXPECT_FALSE(panel.ClientFill().isValid());
}

// A form with an active control that holds a focusable widget, and one outside it.
class Activity : public ::testing::Test {
protected:
  void SetUp() override {
    fForm = MakeScreen(400, 300);
    fControl = new TCustomActiveControl(fForm.get());
    fControl->setGeometry(10, 10, 200, 150);
    fControl->setFocusPolicy(Qt::StrongFocus);
    // Plain focusable widgets: an edit would load fonts, which the leak check counts.
    fInner = new QWidget(fControl);
    fInner->setFocusPolicy(Qt::StrongFocus);
    fInner->setGeometry(20, 20, 100, 20);
    fOuter = new QWidget(fForm.get());
    fOuter->setFocusPolicy(Qt::StrongFocus);
    fOuter->setGeometry(250, 20, 100, 20);
    fControl->show();
    fInner->show();
    fOuter->show();
    // Activity depends on the active form as well as on the focus, so the form is made active
    // before a test moves the focus.
    QApplication::setActiveWindow(fForm.get());
  }
  std::unique_ptr<QWidget> fForm;
  TCustomActiveControl* fControl = nullptr;
  QWidget* fInner = nullptr;
  QWidget* fOuter = nullptr;
};

TEST_F(Activity, FollowsTheFocusAndTheActiveForm) {
  ASSERT_EQ(QApplication::activeWindow(), fForm.get());
  fInner->setFocus();
  // acComplete needs both the focus inside the control and an active form. Without the focus
  // inside it is acInactive; with the focus inside but another form active it is acSelected.
  EXPECT_EQ(fControl->Activity(), TActivity::acComplete);
  EXPECT_EQ(fControl->Activator()->Selected(), fInner);
  fOuter->setFocus();
  EXPECT_EQ(fControl->Activity(), TActivity::acInactive);

  // A press on the body gives the focus back to the inner edit.
  SendMouse(fControl, QEvent::MouseButtonPress, {150, 120}, Qt::LeftButton, Qt::LeftButton);
  SendMouse(fControl, QEvent::MouseButtonRelease, {150, 120}, Qt::LeftButton, Qt::NoButton);
  EXPECT_TRUE(fInner->hasFocus());
  EXPECT_EQ(fControl->Activity(), TActivity::acComplete);

  // Another form becomes active: the focus stays inside, the form is not active.
  auto other = MakeScreen(100, 100);
  QApplication::setActiveWindow(other.get());
  EXPECT_EQ(fControl->Activity(), TActivity::acSelected);
  QApplication::setActiveWindow(fForm.get());
  EXPECT_EQ(fControl->Activity(), TActivity::acComplete);
}

TEST_F(Activity, FocusOnTheControlItselfGoesToTheLastInnerControl) {
  fInner->setFocus();
  fOuter->setFocus();
  fControl->setFocus();
  EXPECT_TRUE(fInner->hasFocus()) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
  // With the remembered inner control deleted, the control has nowhere to pass the focus and keeps
  // it, which still counts as focus inside.
  delete fInner;
  fOuter->setFocus();
  fControl->setFocus();
  EXPECT_TRUE(fControl->hasFocus()) << "a freed inner control is forgotten";
  EXPECT_EQ(fControl->Activity(), TActivity::acComplete);
}

TEST_F(Activity, ReparentingMovesTheHook) {
  EXPECT_EQ(fControl->Activator()->Target(), fControl);
  fControl->setParent(nullptr);
  EXPECT_EQ(fControl->Activator()->Target(), nullptr);
  // Going back to the form also gives the form ownership again, so the control is freed with it at
  // the end of the test.
  fControl->setParent(fForm.get());
  EXPECT_EQ(fControl->Activator()->Target(), fControl);
  EXPECT_TRUE(fControl->Activator()->SubscriptionActive());
}

TEST(FocusMonitor, LivesWhileItHasListeners) {
  EnsureDesktopApplication();
  struct Listener : IFocusListener {
    int Calls = 0;
    void FocusChanged(QWidget*, QWidget*) override { ++Calls; }
  } a, b;
  // Holds only if no earlier test left a listener registered, because the monitor exists from the
  // first registration to the last withdrawal.
  ASSERT_EQ(TFocusMonitor::Instance(), nullptr);
  TFocusMonitor::RegisterFocusListener(&a);
  TFocusMonitor::RegisterFocusListener(&b);
  TFocusMonitor* first = TFocusMonitor::Instance();
  ASSERT_NE(first, nullptr);
  QWidget form;
  first->FormActivated(&form);
  EXPECT_EQ(a.Calls, 1);
  EXPECT_EQ(b.Calls, 1);
  QObject notAForm;
  EXPECT_THROW(first->FormActivated(&notAForm), rtl::EAssertionFailed);
  TFocusMonitor::WithdrawFocusListener(&a);
  EXPECT_EQ(TFocusMonitor::Instance(), first);
  TFocusMonitor::WithdrawFocusListener(&b);
  EXPECT_EQ(TFocusMonitor::Instance(), nullptr);
  TFocusMonitor::RegisterFocusListener(&a);
  EXPECT_NE(TFocusMonitor::Instance(), nullptr);
  // The listeners are locals, so they must be withdrawn before the test returns.
  TFocusMonitor::WithdrawFocusListener(&a);
}

TEST(WndProcHook, SubscriptionFollowsTheTarget) {
  EnsureDesktopApplication();
  TWndProcHook hook;
  auto target = std::make_unique<QWidget>();
  hook.SetTarget(target.get());
  EXPECT_TRUE(hook.SubscriptionActive());
  // The target dies while the hook lives on; the hook must drop both its pointer and its
  // subscription by itself.
  target.reset();
  EXPECT_EQ(hook.Target(), nullptr);
  EXPECT_FALSE(hook.SubscriptionActive());
}

}  // namespace
