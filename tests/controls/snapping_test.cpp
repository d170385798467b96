// Snapping of the desktop's windows: the settings, the grid step and the
// correction of proposed bounds on a sheet whose work area starts at 0.
#include "controls/desktop/snapping.h"

#include "controls/desktop/mdi_system.h"
#include "desktop_test_helpers.h"
#include "vyx_test.h"

#include <QTest>
#include <gmock/gmock.h>

using namespace controls;

namespace {

// Checks the snapping settings by themselves, then the rounding to the grid, then how a layer
// corrects bounds proposed for a frame. The fixture builds a screen, a manager, a board and a
// layer in that order and places one frame on the sheet. Tests hand AdjustFrame a rectangle, which
// it changes in place, and compare the result and the anchor sets of the layer. Those sets record
// which work area edges a frame is tied to, and the last test shows them moving frames when the
// sheet grows.
TEST(Snapping, DefaultsAndCopy) {
  TSnapping s;
  EXPECT_TRUE(s.Enabled());
  EXPECT_EQ(s.GridSize().AsPoint(), QPoint(4, 4));
  EXPECT_EQ(s.SnapSize().AsPoint(), QPoint(12, 12));
  EXPECT_EQ(s.GridSize().RangeX().Min, 1);
  EXPECT_EQ(s.SnapSize().RangeY().Max, 128);
  EXPECT_TRUE(s.FriendSnap() && s.ParentSnap() && s.SnapToGrid() && s.KeepInside());
  EXPECT_EQ(s.SnapKeys(), TSnapKeys());

  TSnapping other;
  int switches = 0;
  other.SetOnSwitch([&](TSnapping*) { ++switches; });
  s.SetEnabled(false);
  s.GridSize().SetX(8);
  s.SetSnapKeys(TSnapKey::skCtrl);
  s.SetFriendSnap(false);
  other.Assign(s);
  EXPECT_EQ(switches, 1);
  EXPECT_FALSE(other.Enabled());
  EXPECT_EQ(other.GridSize().X(), 8);
  EXPECT_EQ(other.SnapKeys(), TSnapKeys(TSnapKey::skCtrl));
  EXPECT_FALSE(other.FriendSnap());
  EXPECT_FALSE(other.Switch(true));
  EXPECT_TRUE(other.Enabled());
  EXPECT_EQ(switches, 2);
}

// The held keys must equal SnapKeys as a set. With the default empty set, holding Shift turns
// snapping off, and with Shift and Ctrl set, Shift alone is not enough. SnapKeysOf leaves out
// Meta, which has no part in the set.
TEST(Snapping, CanSnapWantsExactlyTheSnapKeys) {
  TSnapping s;
  EXPECT_TRUE(s.CanSnap(TSnapKeys()));
  EXPECT_FALSE(s.CanSnap(TSnapKey::skShift));
  s.SetSnapKeys(TSnapKeys(TSnapKey::skShift) | TSnapKey::skCtrl);
  EXPECT_FALSE(s.CanSnap(TSnapKey::skShift));
  EXPECT_TRUE(s.CanSnap(TSnapKeys(TSnapKey::skShift) | TSnapKey::skCtrl));
  s.SetEnabled(false);
  EXPECT_FALSE(s.CanSnap(TSnapKeys(TSnapKey::skShift) | TSnapKey::skCtrl));
  EXPECT_EQ(SnapKeysOf(Qt::ShiftModifier | Qt::MetaModifier), TSnapKeys(TSnapKey::skShift));
}

// The value is first rounded to a whole number, then cut to full steps towards zero: 5.5 becomes 6
// and then 4, 11 gives 8, and -5 gives -4. A step of zero or less counts as 1, so 7.4 with step -3
// gives 7.
TEST(Snapping, GridRoundsHalfToEvenAndTruncatesTheQuotient) {
  struct Case { qreal value; int step; qreal expect; };
  const Case cases[] = {{13, 4, 12}, {11, 4, 8}, {12, 4, 12}, {2.5, 1, 2}, {3.5, 1, 4}, {5.5, 4, 4},
                        {-5, 4, -4}, {7, 0, 7}, {7.4, -3, 7}};
  for (const Case& c : cases) EXPECT_EQ(GridValue(c.value, c.step), c.expect) << c.value << " / " << c.step;
}

// A sheet 800 by 600 at the origin, a window on it and at times a neighbour.
class AdjustFrame : public ::testing::Test {
protected:
  void SetUp() override {
    fScreen = MakeScreen(800, 600);
    fManager = std::make_unique<TMDISystem>();
    fBoard = fManager->Append(fScreen.get());
    fLayer = fBoard->Append(QStringLiteral("Sheet"), -1, QString());
    fBoard->SetActive(1);
    fFrame = Window(QRect(100, 100, 200, 100));
  }
  // The manager goes first because its board was made on the screen, which must still exist.
  void TearDown() override {
    fManager.reset();
    fScreen.reset();
  }
  // Places and sizes the frame before showing it. The layer receives the new content, and the
  // frame is returned for the test to move or delete.
  TMDIFrame* Window(const QRect& Bounds) {
    TMDIFrame* frame = fLayer->Append(new TTestContent);
    frame->SetLocation(Bounds.x(), Bounds.y());
    frame->resize(Bounds.size());
    frame->Display();
    return frame;
  }
  // Writes one letter for each set that holds the frame, always in the order M, R, W, B, H, so
  // cases can compare plain strings such as "RB".
  QString Anchors() const {
    QString s;
    if (fLayer->Maximized.contains(fFrame)) s += 'M';
    if (fLayer->AnchoredR.contains(fFrame)) s += 'R';
    if (fLayer->AnchoredW.contains(fFrame)) s += 'W';
    if (fLayer->AnchoredB.contains(fFrame)) s += 'B';
    if (fLayer->AnchoredH.contains(fFrame)) s += 'H';
    return s;
  }

  std::unique_ptr<QWidget> fScreen;
  std::unique_ptr<TMDISystem> fManager;
  TMDIBoard* fBoard = nullptr;
  TMDILayer* fLayer = nullptr;
  TMDIFrame* fFrame = nullptr;
};

TEST_F(AdjustFrame, WorkAreaIsTheSheetPanelLessItsPadding) {
  EXPECT_EQ(fLayer->WorkArea(), QRectF(0, 0, 800, 600));
}

// The cases rest on the default snap size of 12 and grid step of 4: a left edge at 11 goes to 0,
// while one at 13 is too far away and drops to 12 on the grid. Equal sizes in current and proposed
// mean a move, which shifts the frame. A different size means a resize, which moves the free edge:
// width 295 from 100 ends at 395, 5 short of the neighbour at 400, and becomes 300.
TEST_F(AdjustFrame, EdgeCases) {
  struct Case {
    const char* name;
    QRect current;
    QRectF proposed;
    QRectF expect;
    const char* anchors;
    QRect neighbour = QRect();
    TSnapKeys held = TSnapKeys();
    TWindowState status = TWindowState::wsNormal;
  };
  const Case cases[] = {
      {"11 pixels from the left edge snaps to it", {100, 100, 200, 100}, {11, 100, 200, 100}, {0, 100, 200, 100}, ""},
      {"13 pixels: only the grid", {100, 100, 200, 100}, {13, 101, 200, 100}, {12, 100, 200, 100}, ""},
      {"Shift with empty SnapKeys", {100, 100, 200, 100}, {11, 101, 200, 100}, {11, 101, 200, 100}, "",
       {}, TSnapKey::skShift},
      {"past the right edge: pushed inside, AnchoredR", {100, 100, 200, 100}, {650, 100, 200, 100},
       {600, 100, 200, 100}, "R"},
      {"resized to near the right edge: full width, AnchoredW", {0, 100, 200, 100}, {0, 100, 790, 100},
       {0, 100, 800, 100}, "W"},
      {"resized next to a neighbour 5 pixels away", {100, 100, 200, 100}, {100, 100, 295, 100},
       {100, 100, 300, 100}, "", {400, 100, 200, 100}},
      {"moved onto a neighbour's right edge takes its top", {500, 300, 200, 100}, {305, 107, 200, 100},
       {300, 100, 200, 100}, "", {100, 100, 200, 100}},
      {"moved onto a neighbour's bottom takes its left", {500, 300, 200, 100}, {104, 206, 200, 100},
       {100, 200, 200, 100}, "", {100, 100, 200, 100}},
      {"wider than the work area", {0, 0, 900, 100}, {50, 100, 900, 100}, {0, 100, 900, 100}, ""},
      {"bottom and right edges: AnchoredR and AnchoredB", {100, 100, 200, 100}, {595, 495, 200, 100},
       {600, 500, 200, 100}, "RB"},
      {"full height: AnchoredH", {100, 0, 200, 100}, {100, 0, 200, 590}, {100, 0, 200, 600}, "H"},
      {"a resize snaps the free edge to the grid", {100, 100, 200, 100}, {100, 100, 203, 143},
       {100, 100, 200, 140}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fFrame->setGeometry(c.current);
    // Brings the anchors in line with the new geometry, so a case does not start with those of the
    // case before.
    fLayer->UpdateAnchors(fFrame);
    TMDIFrame* neighbour = c.neighbour.isNull() ? nullptr : Window(c.neighbour);
    QRectF r = c.proposed;
    fLayer->AdjustFrame(fFrame, r, c.held);
    EXPECT_EQ(r, c.expect);
    EXPECT_EQ(Anchors(), QString::fromLatin1(c.anchors));
    // The neighbour belongs to one case and would otherwise attract the frame in later ones.
    delete neighbour;
  }
}

TEST_F(AdjustFrame, MaximizedFramesFillTheWorkArea) {
  fFrame->Maximize();
  EXPECT_EQ(fFrame->BoundsRect(), QRectF(0, 0, 800, 600));
  EXPECT_EQ(Anchors(), "M");
  QRectF r(5, 5, 10, 10);
  // While maximized, the proposal is ignored and the whole work area returned. Restore then brings
  // back the bounds from before Maximize and removes the M anchor.
  fLayer->AdjustFrame(fFrame, r, TSnapKeys());
  EXPECT_EQ(r, QRectF(0, 0, 800, 600));
  fFrame->Restore();
  EXPECT_EQ(fFrame->BoundsRect(), QRectF(100, 100, 200, 100));
  EXPECT_EQ(Anchors(), "");
}

// The bottom of the proposal is at 143, which is off the grid. The minimized frame keeps it, while
// the normal one drops it to 140 and gets height 40.
TEST_F(AdjustFrame, MinimizedTopHeaderSnapsOnlyItsTopToTheGrid) {
  fFrame->Minimize();
  ASSERT_EQ(fFrame->BoundsRect(), QRectF(100, 100, 200, 37));
  // A proposed change of height keeps its bottom off the grid: only the top snaps.
  QRectF r(100, 100, 200, 43);
  fLayer->AdjustFrame(fFrame, r, TSnapKeys());
  EXPECT_EQ(r, QRectF(100, 100, 200, 43));
  // A normal window with the same proposal snaps its bottom.
  fFrame->Restore();
  fFrame->setGeometry(100, 100, 200, 37);
  r = QRectF(100, 100, 200, 43);
  fLayer->AdjustFrame(fFrame, r, TSnapKeys());
  EXPECT_EQ(r, QRectF(100, 100, 200, 40));
}

// A left edge at 11 would normally snap to 0, so an unchanged rectangle shows that AdjustFrame did
// nothing. The first half uses the Aligning flag, the second turns snapping off in the manager.
// The rectangle is reused because the first call must not change it.
TEST_F(AdjustFrame, NothingMovesWhileTheSheetRealignsOrTheWindowChangesState) {
  fLayer->Aligning = true;
  QRectF r(11, 100, 200, 100);
  fLayer->AdjustFrame(fFrame, r, TSnapKeys());
  EXPECT_EQ(r, QRectF(11, 100, 200, 100));
  fLayer->Aligning = false;
  fManager->Snapping().SetEnabled(false);
  fLayer->AdjustFrame(fFrame, r, TSnapKeys());
  EXPECT_EQ(r, QRectF(11, 100, 200, 100));
}

TEST_F(AdjustFrame, AZeroGridStepFromALocationWithoutRangeIsTakenAsOne) {
  // The ranges are set first because the default lower limit of 1 stands in the way of a step of
  // 0.
  fManager->Snapping().GridSize().SetRangeX(0, 0);
  fManager->Snapping().GridSize().SetRangeY(0, 0);
  fManager->Snapping().GridSize().SetAsPoint(QPoint(0, 0));
  ASSERT_EQ(fManager->Snapping().GridSize().X(), 0);
  QRectF r(213.4, 150.6, 200, 100);
  fLayer->AdjustFrame(fFrame, r, TSnapKeys());
  // With a step of 1 the position is still rounded to whole pixels: 213.4 to 213 and 150.6 to 151.
  EXPECT_EQ(r, QRectF(213, 151, 200, 100));
}

TEST_F(AdjustFrame, RealignFollowsTheWorkArea) {
  fFrame->setGeometry(600, 100, 200, 100);
  TMDIFrame* wide = Window(QRect(0, 500, 800, 100));
  // A null frame refreshes the anchors of all frames on the layer. This is needed after
  // setGeometry, as realigning goes by the anchors.
  fLayer->UpdateAnchors(nullptr);
  EXPECT_TRUE(fLayer->AnchoredR.contains(fFrame));
  EXPECT_TRUE(fLayer->AnchoredW.contains(wide));
  EXPECT_TRUE(fLayer->AnchoredB.contains(wide));
  fScreen->resize(1000, 700);
  // The panel may take its new size later, through the event loop, so this waits up to about a
  // second in steps of 10 ms.
  for (int i = 0; i < 100 && fBoard->Panel()->width() != 1000; ++i) QTest::qWait(10);
  // The sheet grew by 200 by 100. The frame tied to the right moves from 600 to 800, and the one
  // tied to width and bottom widens to 1000 and moves down from 500 to 600.
  EXPECT_EQ(fFrame->BoundsRect(), QRectF(800, 100, 200, 100));
  EXPECT_EQ(wide->BoundsRect(), QRectF(0, 600, 1000, 100));
}

}  // namespace
