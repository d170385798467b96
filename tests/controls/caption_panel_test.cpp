// Caption panels: header, buttons and minimum size, the window states with
// their collapse rule, closing, the mouse on header and icon, colours and
// flashing on a driven timer.
#include "controls/desktop/caption_panel.h"

#include "desktop_test_helpers.h"
#include "vyx_test.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QTimerEvent>
#include <gtest/gtest.h>

using namespace controls;

namespace {

const THeaderButtons kAllButtons = THeaderButtons(THeaderButton::hbClose) | THeaderButton::hbMaximize |
                                   THeaderButton::hbMinimize;

// Makes one move over the whole offset. The move and the release are both mapped from the screen
// afresh, since the panel may have shifted or grown between them and the same global point then
// has another local position.
void Drag(QWidget* Widget, const QPointF& Start, const QPointF& Offset) {
  SendMouse(Widget, QEvent::MouseMove, Start, Qt::NoButton);
  SendMouse(Widget, QEvent::MouseButtonPress, Start);
  const QPointF globalStart = QPointF(Widget->mapToGlobal(QPointF(0, 0))) + Start;
  SendMouse(Widget, QEvent::MouseMove, QPointF(Widget->mapFromGlobal(globalStart + Offset)));
  SendMouse(Widget, QEvent::MouseButtonRelease, QPointF(Widget->mapFromGlobal(globalStart + Offset)), Qt::NoButton);
}

// One tick of a running timer, as the event loop would deliver it.
void Tick(QTimer* Timer) {
  // QTimer emits its timeout when the event carries its own id, so a flash can be driven step by
  // step without waiting for the interval.
  QTimerEvent event(Timer->timerId());
  QCoreApplication::sendEvent(Timer, &event);
}

class CaptionPanel : public ::testing::Test {
protected:
  void SetUp() override {
    fScreen = MakeScreen(600, 400);
    // Without margins the maximized rectangle is the whole screen widget, 600 by 400.
    fScreen->setContentsMargins(0, 0, 0, 0);
    fPanel = new TCaptionPanel(fScreen.get());
    fPanel->setGeometry(100, 100, 200, 120);
    fPanel->show();
  }
  std::unique_ptr<QWidget> fScreen;
  TCaptionPanel* fPanel = nullptr;
};

TEST_F(CaptionPanel, DefaultHeaderHasOnlyTheCloseButton) {
  EXPECT_EQ(fPanel->Header().HeaderSize(), 21);
  // The band of 8 on both sides leaves 200 - 16 = 184 for the header's width. The client area
  // starts below the header at 8 + 21 = 29 and has 120 - 29 - 8 = 83 left in height.
  EXPECT_EQ(fPanel->HeaderRect(), QRect(8, 8, 184, 21));
  EXPECT_EQ(fPanel->BtnCount(), 1);
  EXPECT_FALSE(fPanel->Button(THeaderButton::hbClose)->isHidden());
  EXPECT_TRUE(fPanel->Button(THeaderButton::hbMaximize)->isHidden());
  // Button positions count from the header's corner: 166 + 18 = 184, so the button ends flush with
  // the header's right edge.
  EXPECT_EQ(fPanel->Button(THeaderButton::hbClose)->geometry(), QRect(166, 0, 18, 18));
  EXPECT_EQ(fPanel->Button(THeaderButton::hbClose)->text(), "x");
  EXPECT_EQ(fPanel->Button(THeaderButton::hbMaximize)->text(), QString(QChar(0x25A2)));
  EXPECT_EQ(fPanel->Button(THeaderButton::hbMinimize)->text(), "_");
  EXPECT_EQ(fPanel->ClientRectF(), QRectF(8, 29, 184, 83));
  EXPECT_EQ(fPanel->Padding(), QMargins(8, 8, 8, 8));
  EXPECT_EQ(fPanel->Status(), TWindowState::wsNormal);
  EXPECT_EQ(fPanel->Alignment(), TAlignment::taCenter);
  EXPECT_EQ(fPanel->BorderStyle(), TBorderStyle::bsNone);
  EXPECT_EQ(fPanel->Options(), TPanelOptions(TPanelOption::poMoveable) | TPanelOption::poSizeable);
}

TEST_F(CaptionPanel, TinyHeaderShowsNoCaptionAndColouredButtons) {
  fPanel->Header().SetButtons(kAllButtons);
  fPanel->Header().SetTinySize(true);
  EXPECT_EQ(fPanel->Header().HeaderSize(), 5);
  EXPECT_EQ(fPanel->HeaderRect().height(), 5);
  EXPECT_EQ(fPanel->Button(THeaderButton::hbClose)->FillColor(), QColor(0xFF, 0, 0));
  EXPECT_EQ(fPanel->Button(THeaderButton::hbMaximize)->FillColor(), QColor(0, 0x80, 0));
  EXPECT_EQ(fPanel->Button(THeaderButton::hbMinimize)->FillColor(), QColor(0, 0, 0xFF));
  TCustomImageList images;
  images.Add(QIcon(QPixmap(16, 16)));
  fPanel->SetImages(&images);
  fPanel->SetImageIndex(0);
  EXPECT_FALSE(fPanel->IconVisible());
  // The image list is a local and the panel outlives it, so it is detached before the test
  // returns.
  fPanel->SetImages(nullptr);
}

TEST_F(CaptionPanel, MinimumSizeCountsButtonsIconAndHeader) {
  fPanel->Header().SetButtons(kAllButtons);
  // Width is 16 for the band plus 3 buttons of 18, which is 70; height is 16 plus the header's 21,
  // which is 37. An icon adds 24 to the width.
  EXPECT_EQ(fPanel->MinWinSize(), QSizeF(70, 37));
  TCustomImageList images;
  images.Add(QIcon(QPixmap(16, 16)));
  fPanel->SetImages(&images);
  fPanel->SetImageIndex(0);
  EXPECT_EQ(fPanel->MinWinSize(), QSizeF(94, 37));
  fPanel->SetImageIndex(-1);
  // A header on the left swaps the two measures, and without a header just the band on both sides
  // remains: 16 by 16.
  fPanel->Header().SetPosition(THeaderPosition::hpLeft);
  EXPECT_EQ(fPanel->MinWinSize(), QSizeF(37, 70));
  fPanel->Header().SetVisible(false);
  EXPECT_EQ(fPanel->MinWinSize(), QSizeF(16, 16));
  fPanel->SetImages(nullptr);
}

TEST_F(CaptionPanel, DragAndResizeByTheBandAndCorners) {
  fPanel->Header().SetButtons(kAllButtons);
  Drag(fPanel, {60, 60}, {10, -5});
  EXPECT_EQ(fPanel->geometry(), QRect(110, 95, 200, 120));
  // The panel is 200 by 120, so 196, 116 lies in the right-bottom corner. The later points follow
  // the size reached by then: 226, 146 is the same corner at 230 by 150.
  Drag(fPanel, {196, 116}, {20, 30});
  EXPECT_EQ(fPanel->geometry(), QRect(110, 95, 220, 150));
  Drag(fPanel, {3, 60}, {-10, 0});
  EXPECT_EQ(fPanel->geometry(), QRect(100, 95, 230, 150));
  // Far below the minimum: it stops at 70 by 37.
  Drag(fPanel, {226, 146}, {-500, -500});
  EXPECT_EQ(fPanel->size(), QSize(70, 37));

  // A maximized panel neither moves nor resizes; a minimized one moves only.
  fPanel->Maximize();
  EXPECT_FALSE(fPanel->CanMove());
  EXPECT_FALSE(fPanel->CanResize());
  fPanel->Minimize();
  EXPECT_TRUE(fPanel->CanMove());
  EXPECT_FALSE(fPanel->CanResize());
  fPanel->SetOptions(TPanelOption::poSizeable);
  EXPECT_FALSE(fPanel->CanMove());
}

TEST_F(CaptionPanel, StatesFollowTheTransitionTable) {
  fPanel->Header().SetButtons(kAllButtons);
  const QRect normal(100, 100, 200, 120);
  fPanel->Minimize();
  // Minimizing with a top header keeps position and width and cuts the height to the minimum of
  // 37; the normal rectangle remembers the full size.
  EXPECT_EQ(fPanel->geometry(), QRect(100, 100, 200, 37));
  EXPECT_EQ(fPanel->NormalRect(), QRectF(normal));
  fPanel->Restore();
  EXPECT_EQ(fPanel->geometry(), normal);
  fPanel->Maximize();
  EXPECT_EQ(fPanel->geometry(), QRect(0, 0, 600, 400));
  EXPECT_EQ(fPanel->NormalRect(), QRectF(normal));
  fPanel->Minimize();
  EXPECT_EQ(fPanel->geometry(), QRect(100, 100, 200, 37)) << "the normal rectangle collapsed";
  // The minimized rectangle must not be taken as the normal one on the way through Maximize, or
  // Restore would bring back a height of 37.
  fPanel->Maximize();
  fPanel->Restore();
  EXPECT_EQ(fPanel->geometry(), normal) << "back to the rectangle before the first minimize";
  EXPECT_FALSE(fPanel->Resizing());
}

TEST_F(CaptionPanel, CollapsingKeepsABottomEdgeOnTheMaximizedArea) {
  fPanel->setGeometry(100, 280, 200, 120);  // bottom at 400, the maximized area's bottom
  fPanel->Minimize();
  // The panel's bottom touches the area's bottom, so the top moves down instead: 400 - 37 = 363.
  // With the bottom at 220, as in SetUp, the top edge stays.
  EXPECT_EQ(fPanel->geometry(), QRect(100, 363, 200, 37));
  fPanel->Restore();
  EXPECT_EQ(fPanel->geometry(), QRect(100, 280, 200, 120));

  // A left header collapses across its width.
  fPanel->Header().SetPosition(THeaderPosition::hpLeft);
  fPanel->setGeometry(100, 100, 200, 120);
  // The header's thickness now counts across: it is 21 wide and 120 - 16 = 104 high, leaving 200 -
  // 29 - 8 = 163 for the client's width.
  EXPECT_EQ(fPanel->HeaderRect(), QRect(8, 8, 21, 104));
  EXPECT_EQ(fPanel->ClientRectF(), QRectF(29, 8, 163, 104));
  fPanel->Minimize();
  EXPECT_EQ(fPanel->geometry(), QRect(100, 100, 37, 120));
  fPanel->Restore();
  EXPECT_EQ(fPanel->geometry(), QRect(100, 100, 200, 120));
}

TEST_F(CaptionPanel, ButtonsAndDoubleClicksChangeTheState) {
  fPanel->Header().SetButtons(kAllButtons);
  fPanel->Button(THeaderButton::hbMaximize)->click();
  EXPECT_EQ(fPanel->Status(), TWindowState::wsMaximized);
  fPanel->Button(THeaderButton::hbMaximize)->click();
  EXPECT_EQ(fPanel->Status(), TWindowState::wsNormal);
  fPanel->Button(THeaderButton::hbMinimize)->click();
  EXPECT_EQ(fPanel->Status(), TWindowState::wsMinimized);
  // The point lies in the header, which spans 8 to 29 down, and well left of the buttons at its
  // right end. A double click there restores a minimized or maximized panel and maximizes a normal
  // one.
  SendMouse(fPanel, QEvent::MouseButtonDblClick, {60, 15});
  EXPECT_EQ(fPanel->Status(), TWindowState::wsNormal);
  SendMouse(fPanel, QEvent::MouseButtonDblClick, {60, 15});
  EXPECT_EQ(fPanel->Status(), TWindowState::wsMaximized);
  SendMouse(fPanel, QEvent::MouseButtonDblClick, {60, 15});
  EXPECT_EQ(fPanel->Status(), TWindowState::wsNormal);

  // Without the maximise button a double click leaves a normal panel alone.
  fPanel->Header().SetButtons(THeaderButton::hbClose);
  SendMouse(fPanel, QEvent::MouseButtonDblClick, {60, 15});
  EXPECT_EQ(fPanel->Status(), TWindowState::wsNormal);
  // A disabled header ignores its buttons.
  fPanel->Header().SetButtons(kAllButtons);
  fPanel->Header().SetEnabled(false);
  // Calls the handler directly, so the panel's own check is tested whatever the button widget does
  // with a click. The buttons were set back first, leaving the disabled header as the one reason
  // to ignore it.
  fPanel->ButtonClicked(THeaderButton::hbMaximize);
  EXPECT_EQ(fPanel->Status(), TWindowState::wsNormal);
}

TEST_F(CaptionPanel, CloseFollowsTheAction) {
  struct Case { TCloseAction action; bool alive; bool visible; TWindowState state; };
  const Case cases[] = {
      {TCloseAction::caNone, true, true, TWindowState::wsNormal},
      {TCloseAction::caHide, true, false, TWindowState::wsNormal},
      {TCloseAction::caMinimize, true, true, TWindowState::wsMinimized},
      {TCloseAction::caFree, false, false, TWindowState::wsNormal},
  };
  for (const Case& c : cases) {
    QPointer<TCaptionPanel> panel = new TCaptionPanel(fScreen.get());
    panel->show();
    panel->SetOnClose([&c](TCustomCaptionPanel*, TCloseAction& Action) {
      // The handler is offered caFree and may replace it; Close acts on what the handler leaves in
      // the reference.
      EXPECT_EQ(Action, TCloseAction::caFree);
      Action = c.action;
    });
    panel->Close();
    // caFree may delete through the event queue, so deferred deletions run before the check.
    FlushDeferredDeletes();
    ASSERT_EQ(!panel.isNull(), c.alive) << int(c.action);
    if (!panel) continue;
    EXPECT_EQ(panel->isVisible(), c.visible);
    EXPECT_EQ(panel->Status(), c.state);
    delete panel.data();
  }
}

TEST_F(CaptionPanel, TheIconClicksOrClosesAndNeverDrags) {
  TCustomImageList images;
  images.Add(QIcon(QPixmap(16, 16)));
  fPanel->SetImages(&images);
  fPanel->SetImageIndex(0);
  const QRect icon = fPanel->IconRect();
  ASSERT_EQ(icon, QRect(8, 9, 16, 16));
  int clicks = 0;
  fPanel->SetOnIconClick([&](TCustomCaptionPanel*) { ++clicks; });
  const QRect before = fPanel->geometry();
  Drag(fPanel, icon.center(), {30, 30});
  EXPECT_EQ(fPanel->geometry(), before);
  EXPECT_EQ(clicks, 0) << "released away from the icon";
  SendMouse(fPanel, QEvent::MouseButtonPress, icon.center());
  SendMouse(fPanel, QEvent::MouseButtonRelease, icon.center(), Qt::NoButton);
  EXPECT_EQ(clicks, 1);
  SendMouse(fPanel, QEvent::MouseButtonDblClick, icon.center());
  FlushDeferredDeletes();
  ASSERT_FALSE(fPanel->isHidden()) << "with a click handler the icon does not close";

  // With no click handler a double click on the icon closes the panel, and with no close handler
  // the default caFree applies. After the flush fPanel must not be used, so the guarded pointer is
  // asked.
  fPanel->SetOnIconClick(nullptr);
  QPointer<TCaptionPanel> guarded = fPanel;
  SendMouse(fPanel, QEvent::MouseButtonDblClick, icon.center());
  FlushDeferredDeletes();
  EXPECT_TRUE(guarded.isNull());
}

TEST_F(CaptionPanel, FlashingOnADrivenTimer) {
  ASSERT_NE(fPanel->Activity(), TActivity::acComplete);
  fPanel->Flash(true);
  QTimer* timer = fPanel->FlashTimer();
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(timer->interval(), 200);
  EXPECT_TRUE(timer->isActive());
  QList<bool> lit{fPanel->Highlighted()};
  // The timer is fetched anew on every pass, because the panel drops it after the last step.
  while (fPanel->FlashTimer()) {
    Tick(fPanel->FlashTimer());
    lit << fPanel->Highlighted();
  }
  // Five steps, the first at once: the highlight shows twice and ends off.
  EXPECT_EQ(lit, (QList<bool>{false, true, false, true, false}));
  EXPECT_EQ(fPanel->FlashCount(), 0);

  // Stopped while lit, the panel must go back to unlit and not stay in the phase the flash had
  // reached.
  fPanel->Flash(true);
  Tick(fPanel->FlashTimer());
  EXPECT_TRUE(fPanel->Highlighted());
  fPanel->Flash(false);
  EXPECT_EQ(fPanel->FlashTimer(), nullptr);
  EXPECT_EQ(fPanel->FlashCount(), 0);
  EXPECT_FALSE(fPanel->Highlighted());

  // An acComplete panel flashes in six steps and ends lit.
  fPanel->setFocus();
  ASSERT_EQ(fPanel->Activity(), TActivity::acComplete);
  fPanel->Flash(true);
  lit = {fPanel->Highlighted()};
  // Counting starts at 1 for the step that Flash itself takes; five ticks follow. A focused panel
  // is lit to begin with, so the first step turns it off and the sixth turns it on.
  int steps = 1;
  while (fPanel->FlashTimer()) {
    Tick(fPanel->FlashTimer());
    lit << fPanel->Highlighted();
    ++steps;
  }
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(lit, (QList<bool>{false, true, false, true, false, true}));
}

TEST_F(CaptionPanel, ColoursFollowTheHighlight) {
  fPanel->Header().SetButtons(kAllButtons);
  TCaptionButton* max = fPanel->Button(THeaderButton::hbMaximize);
  TCaptionButton* close = fPanel->Button(THeaderButton::hbClose);
  EXPECT_EQ(max->FillColor(), QColor(0xAD, 0xD8, 0xE6));
  EXPECT_EQ(close->FillColor(), QColor(0xDC, 0x14, 0x3C));
  EXPECT_EQ(close->GlyphColor(), QColor(0xD3, 0xD3, 0xD3));
  fPanel->setFocus();
  ASSERT_TRUE(fPanel->Highlighted());
  EXPECT_EQ(max->FillColor(), QColor(0x87, 0xCE, 0xFA));
  // The panel is still focused here, so the disabled greys take precedence over the highlight
  // colours.
  fPanel->Header().SetEnabled(false);
  EXPECT_EQ(max->FillColor(), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(close->GlyphColor(), QColor(0x69, 0x69, 0x69));
}

TEST_F(CaptionPanel, ClientColourComesFromTheNearestColouredParent) {
  // The fill is found in this order: the panel's own colour, then a coloured parent, then the
  // window colour of the screen. A panel with neither parent nor colour has none.
  EXPECT_EQ(fPanel->ClientFill(), fScreen->palette().color(QPalette::Window));
  auto* border = new TBorderPanel(fScreen.get());
  border->SetColor(0xFF203040);
  auto* inner = new TCaptionPanel(border);
  EXPECT_EQ(inner->ClientFill(), QColor::fromRgba(0xFF203040));
  inner->SetColor(0xFFFFFFFF);
  EXPECT_EQ(inner->ClientFill(), QColor(Qt::white));
  TCaptionPanel loose;
  EXPECT_FALSE(loose.ClientFill().isValid());
}

TEST_F(CaptionPanel, RedFrameComesAndGoes) {
  fPanel->SetRedFrame(true);
  EXPECT_TRUE(fPanel->RedFrame());
  fPanel->SetRedFrame(false);
  EXPECT_FALSE(fPanel->RedFrame());
}

TEST(PanelHeader, ChangesAreReportedWhileVisibleAndOnceAfterALock) {
  TPanelHeader header;
  int changes = 0;
  header.SetOnChange([&](TPanelHeader*) { ++changes; });
  header.SetTinySize(true);
  header.SetTinySize(true);
  EXPECT_EQ(changes, 1);
  header.SetVisible(false);
  EXPECT_EQ(changes, 2);
  header.SetColor(0xFF000000);
  header.SetButtons(kAllButtons);
  EXPECT_EQ(changes, 2) << "an invisible header reports only Visible";
  // Becoming visible is itself a report, the third; the buttons set while invisible were stored,
  // as the copy shows later.
  header.SetVisible(true);
  header.BeginUpdate();
  // Locks nest: the first EndUpdate leaves one lock open and reports nothing, and the second sends
  // a single report for both changes, from 3 to 4.
  header.BeginUpdate();
  header.SetPosition(THeaderPosition::hpLeft);
  header.SetEnabled(false);
  header.EndUpdate();
  EXPECT_EQ(changes, 3);
  header.EndUpdate();
  EXPECT_EQ(changes, 4);

  TPanelHeader copy;
  int copies = 0;
  copy.SetOnChange([&](TPanelHeader*) { ++copies; });
  // Assign carries over several properties but reports once.
  copy.Assign(header);
  EXPECT_EQ(copies, 1);
  EXPECT_EQ(copy.Buttons(), kAllButtons);
  EXPECT_EQ(copy.Position(), THeaderPosition::hpLeft);
  EXPECT_TRUE(copy.TinySize());
  EXPECT_FALSE(copy.Enabled());
  EXPECT_EQ(copy.Color(), 0x20000000u) << "the colour is not copied";
}

}  // namespace
