// The window manager's model: boards, sheets and windows, the exact events
// they raise, the visit history, cascade placement and display names.
#include "controls/desktop/mdi_system.h"

#include "desktop_test_helpers.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <gmock/gmock.h>
#include <climits>
#include <cmath>
#include <limits>
#include <typeinfo>

using namespace controls;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A manager with one board on a shown screen and an event log attached.
class Desktop : public ::testing::Test {
protected:
  // The log is attached before the first board is appended, so that append's BoardInsert is
  // already in fLog when a test starts. Tests that compare exact events empty the log first,
  // through Take() or AddSheets().
  void SetUp() override {
    fScreen = MakeScreen();
    fManager = std::make_unique<TMDISystem>();
    fManager->Attach(&fLog);
    fBoard = fManager->Append(fScreen.get());
  }
  // The manager is destroyed while the screen hosting its board is still alive. The last test
  // takes the reverse order and resets fScreen itself, after which the second reset here does
  // nothing.
  void TearDown() override {
    fManager.reset();
    fScreen.reset();
  }
  // Sheets 1 .. N captioned "S1" .. "SN"; the log is emptied.
  void AddSheets(int N) {
    // Sheet 0 exists already, so on a board that holds nothing else the caption number equals the
    // index: "S3" is sheet 3. The empty id asks for a generated one.
    for (int i = 1; i <= N; ++i) fBoard->Append(QStringLiteral("S%1").arg(i), -1, QString());
    fLog.Take();
  }
  // Each call leaves FrameInsert and FrameOpened in the log but no FrameSwitch: a new window is
  // not activated by being shown. Tests that need an active window call SetActiveFrame themselves.
  TMDIFrame* AddWindow(TMDILayer* Layer, const QString& Name = QString()) {
    TMDIFrame* frame = Layer->Append(new TTestContent(Name));
    frame->Display();
    return frame;
  }

  std::unique_ptr<QWidget> fScreen;
  std::unique_ptr<TMDISystem> fManager;
  // Not owned here. A test that destroys the board sets this to null, so that nothing reaches the
  // freed object afterwards.
  TMDIBoard* fBoard = nullptr;
  TEventLog fLog;
};

TEST_F(Desktop, NewBoardHoldsOnlyTheAlwaysOnTopSheet) {
  // A log entry is the event name followed by the board, sheet and window index, with -1 for a
  // level the event does not concern or, in a switch, for nothing active.
  EXPECT_THAT(fLog.Take(), ElementsAre("BoardInsert 0 -1 -1"));
  EXPECT_EQ(fManager->Active(), -1);
  ASSERT_EQ(fBoard->Count(), 1);
  TMDILayer* top = fBoard->GetItem(0);
  EXPECT_EQ(top->Caption(), "[AlwaysOnTop]");
  EXPECT_EQ(top->Icon(), -1);
  EXPECT_TRUE(top->AutoID());
  EXPECT_FALSE(top->LayerID().isNull());
  EXPECT_EQ(top->Panel(), fBoard->Panel());
  EXPECT_EQ(fBoard->Active(), 0);

  AddSheets(2);
  // None of these four calls may change anything: sheet 0 can be neither deleted nor moved, no
  // sheet may take its place, and index 3 is past the end of a board with sheets 0 to 2. They are
  // ignored without an exception or an event.
  fBoard->Delete(0);
  fBoard->MoveTo(0, 2);
  fBoard->MoveTo(2, 0);
  fBoard->MoveTo(1, 3);
  EXPECT_EQ(fBoard->Count(), 3);
  EXPECT_EQ(fBoard->GetItem(0), top);
  EXPECT_TRUE(fLog.Take().isEmpty());
}

TEST_F(Desktop, AppendTakesTheSheetIdOnlyWhenItIsAGuid) {
  const QString guid = QStringLiteral("{6f08681e-1091-43d6-8a04-de546d0e3f33}");
  struct Case { QString sid; bool autoID; };
  const Case cases[] = {{QString(), true}, {guid, false}, {QStringLiteral("not a guid"), true}};
  fLog.Take();
  // Index 0 belongs to the always-on-top sheet, so the first appended sheet gets 1.
  int index = 1;
  for (const Case& c : cases) {
    TMDILayer* layer = fBoard->Append(QStringLiteral("Sheet"), 3, c.sid);
    EXPECT_EQ(layer->AutoID(), c.autoID) << c.sid.toStdString();
    EXPECT_FALSE(layer->LayerID().isNull());
    if (!c.autoID) EXPECT_EQ(layer->LayerID(), QUuid::fromString(guid));
    EXPECT_EQ(layer->Index(), index);
    EXPECT_THAT(fLog.Take(), ElementsAre(QStringLiteral("LayerInsert 0 %1 -1").arg(index)));
    ++index;
  }
  // The guid was the second case, hence sheet 2. The text that is no guid finds nothing, although
  // a sheet was appended with it: that sheet got a generated id and the text was not kept as a
  // key.
  EXPECT_EQ(fBoard->IndexOfLayerId(guid), 2);
  EXPECT_EQ(fBoard->IndexOfLayerId(QStringLiteral("not a guid")), -1);
  // Sheets 1 and 3 both had their ids generated, and two generated ids must differ.
  EXPECT_NE(fBoard->GetItem(1)->LayerID(), fBoard->GetItem(3)->LayerID());
}

TEST_F(Desktop, GoBackReturnsToThePreviousSheetAndRecordsNothing) {
  AddSheets(2);
  fBoard->SetActive(1);
  EXPECT_FALSE(fBoard->CanGoBack()) << "leaving sheet 0 records nothing";
  // A visit is recorded for the sheet being left. After 1, 2, 1 the history holds sheets 1 and 2,
  // so the first GoBack goes to 2 and the second to 1, which empties it. If GoBack recorded the
  // sheet it leaves, the two calls would bounce between the sheets and CanGoBack would stay true.
  fBoard->SetActive(2);
  fBoard->SetActive(1);
  EXPECT_THAT(fLog.Take(), ElementsAre("LayerSwitch 0 1 -1", "LayerSwitch 0 2 -1", "LayerSwitch 0 1 -1"));
  ASSERT_TRUE(fBoard->CanGoBack());
  fBoard->GoBack();
  EXPECT_EQ(fBoard->Active(), 2);
  EXPECT_THAT(fLog.Take(), ElementsAre("LayerSwitch 0 2 -1"));
  fBoard->GoBack();
  EXPECT_EQ(fBoard->Active(), 1);
  EXPECT_FALSE(fBoard->CanGoBack());
  EXPECT_TRUE(fBoard->GetItem(1)->Panel()->isVisible());
  EXPECT_FALSE(fBoard->GetItem(2)->Panel()->isVisible());
}

TEST_F(Desktop, DeletingTheActiveSheetSwitchesByTheRules) {
  struct Case { int sheets; int active; QStringList events; int expectActive; QString expectCaption; };
  const Case cases[] = {
      // The sheet that followed takes the index of the deleted one.
      {4, 3, {"LayerSwitch 0 4 -1", "LayerRemove 0 3 -1", "LayerSwitch 0 3 -1"}, 3, "S4"},
      // The last one: the previous sheet.
      {4, 4, {"LayerSwitch 0 3 -1", "LayerRemove 0 4 -1"}, 3, "S3"},
      // Only sheets 0 and 1.
      {1, 1, {"LayerSwitch 0 0 -1", "LayerRemove 0 1 -1"}, 0, "[AlwaysOnTop]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheets);
    // Clear keeps only sheet 0, so the sheets added next are again numbered from 1 and the cases
    // do not depend on each other.
    fBoard->Clear();
    AddSheets(c.sheets);
    // Puts sheet 1 into the history where the case activates another one. In the first case S4 is
    // still chosen over the visited S1, so the choice goes by position and not by history.
    fBoard->SetActive(1);
    fBoard->SetActive(c.active);
    TMDILayer* deleted = fBoard->GetItem(c.active);
    fLog.Take();
    // In the first case S4 is activated at index 4 while S3 still exists. Removing S3 then shifts
    // S4 down to 3, and the second LayerSwitch reports that new index. For the last sheet the
    // neighbour before it keeps its index, so one switch is enough.
    fBoard->Delete(c.active);
    EXPECT_EQ(fLog.Take(), c.events);
    EXPECT_EQ(fBoard->Active(), c.expectActive);
    EXPECT_EQ(fBoard->ActiveLayer()->Caption(), c.expectCaption);
    // The history holds pointers to sheets, and the deleted one was active just before, so an
    // entry left behind would dangle. The pointer is only compared here, as its sheet is gone.
    for (int i = 0; i < fBoard->Visits().Count(); ++i) EXPECT_NE(fBoard->Visits().Item(i), deleted);
  }
}

TEST_F(Desktop, TheThousandAndFirstVisitDropsTheOldest) {
  AddSheets(3);
  fBoard->SetActive(1);
  fBoard->SetActive(2);  // visit 1: sheet 1
  // Starting on sheet 2, each step leaves one sheet and so records one visit: 2, 3, 2, 3 and so
  // on. With the earlier visit of sheet 1 that makes 1001, one more than is kept, and sheet 2
  // becomes the oldest entry.
  for (int i = 0; i < 1000; ++i) fBoard->SetActive(i % 2 == 0 ? 3 : 2);
  ASSERT_EQ(fBoard->Visits().Count(), 1000);
  EXPECT_EQ(fBoard->Visits().Item(0), fBoard->GetItem(2)) << "the visit of sheet 1 went first";
}

TEST_F(Desktop, MoveToFindsTheActiveSheetAgainWhenAnotherMovesAcrossIt) {
  AddSheets(4);
  fBoard->SetActive(3);
  TMDILayer* active = fBoard->ActiveLayer();
  fLog.Take();
  // S1 goes from in front of the active S3 to behind it, so S3 slides from index 3 to 2. The sheet
  // is the same, but LayerSwitch is raised because its index changed, and only after the remove
  // and insert that caused it.
  fBoard->MoveTo(1, 4);
  EXPECT_THAT(fLog.Take(), ElementsAre("LayerRemove 0 1 -1", "LayerInsert 0 4 -1", "LayerSwitch 0 2 -1"));
  EXPECT_EQ(fBoard->ActiveLayer(), active);
  EXPECT_TRUE(active->Panel()->isVisible());

  // Here the active sheet itself moves, from 2 to 1. It stays active throughout, with no switch to
  // a neighbour in between as there is on deletion.
  fBoard->MoveTo(2, 1);
  EXPECT_THAT(fLog.Take(), ElementsAre("LayerRemove 0 2 -1", "LayerInsert 0 1 -1", "LayerSwitch 0 1 -1"));
  EXPECT_EQ(fBoard->ActiveLayer(), active);

  // A move behind the active sheet leaves its index alone.
  fBoard->MoveTo(2, 4);
  EXPECT_THAT(fLog.Take(), ElementsAre("LayerRemove 0 2 -1", "LayerInsert 0 4 -1"));
  EXPECT_EQ(fBoard->ActiveLayer(), active);
  EXPECT_FALSE(fBoard->CanGoBack()) << "moving records no visit";
}

TEST_F(Desktop, InsertingBeforeTheActiveSheetKeepsItActive) {
  AddSheets(2);
  fBoard->SetActive(2);
  TMDILayer* active = fBoard->ActiveLayer();
  fLog.Take();
  // The new sheet takes index 1 and pushes the active S2 from 2 to 3. The LayerSwitch after the
  // insert gives the new index to observers that remember the active sheet by number.
  fBoard->Insert(1, QStringLiteral("New"), -1, QString());
  EXPECT_THAT(fLog.Take(), ElementsAre("LayerInsert 0 1 -1", "LayerSwitch 0 3 -1"));
  EXPECT_EQ(fBoard->ActiveLayer(), active);
}

TEST_F(Desktop, CaptionAndIconChangesAreReported) {
  AddSheets(1);
  TMDILayer* layer = fBoard->GetItem(1);
  layer->SetCaption(QStringLiteral("Orders"));
  // The same caption again raises nothing: the two LayerUpdate events below come from the first
  // caption and the icon.
  layer->SetCaption(QStringLiteral("Orders"));
  layer->SetIcon(4);
  fBoard->SetColor(0xFF112233);
  EXPECT_THAT(fLog.Take(), ElementsAre("LayerUpdate 0 1 -1", "LayerUpdate 0 1 -1", "BoardUpdate 0 -1 -1"));
  EXPECT_EQ(fBoard->Color(), 0xFF112233u);
  EXPECT_EQ(fBoard->Panel()->Color(), 0xFF112233u);
}

TEST_F(Desktop, DisplayNameCutsLongCaptions) {
  AddSheets(1);
  TMDILayer* layer = fBoard->GetItem(1);
  const QString c35(35, u'a');
  // One character over the limit of 35. The first 32 are kept and three dots added, which makes 35
  // again. The "cdef" begins right at the cut, so a cut one place too late would show a "c".
  const QString c36 = QString(32, u'b') + QStringLiteral("cdef");
  layer->SetCaption(c35);
  EXPECT_EQ(layer->DisplayName(), c35);
  layer->SetCaption(c36);
  EXPECT_EQ(layer->DisplayName(), QString(32, u'b') + QStringLiteral("..."));
}

TEST_F(Desktop, NineWindowsCascadeAndStartAgain) {
  AddSheets(1);
  fBoard->SetActive(1);
  TMDILayer* layer = fBoard->GetItem(1);
  fLog.Take();
  QList<QPoint> positions;
  // Each window is placed 16 pixels further right and down than the one before. The eighth lands
  // on 112, and the ninth starts again at the corner.
  for (int i = 0; i < 9; ++i) positions << AddWindow(layer)->pos();
  EXPECT_EQ(positions, (QList<QPoint>{{0, 0}, {16, 16}, {32, 32}, {48, 48}, {64, 64}, {80, 80}, {96, 96}, {112, 112}, {0, 0}}));
  const QStringList events = fLog.Take();
  ASSERT_EQ(events.size(), 18);
  EXPECT_EQ(events[0], "FrameInsert 0 1 0");
  EXPECT_EQ(events[1], "FrameOpened 0 1 0");
  EXPECT_EQ(events[17], "FrameOpened 0 1 8");

  // A remembered location wins once and is then forgotten.
  TMDIFrame* frame = layer->Append(new TTestContent);
  frame->SetLocation(300, 40);
  EXPECT_EQ(frame->GetLocation(), QPointF(300, 40));
  frame->Display();
  EXPECT_EQ(frame->pos(), QPoint(300, 40));
  EXPECT_FALSE(frame->HasLocation());
}

TEST_F(Desktop, RemovingWindowsActivatesTheMostRecentOne) {
  AddSheets(1);
  fBoard->SetActive(1);
  TMDILayer* layer = fBoard->GetItem(1);
  TMDIFrame* a = AddWindow(layer, "a");
  TMDIFrame* b = AddWindow(layer, "b");
  TMDIFrame* c = AddWindow(layer, "c");
  // Activation order a, c, b differs from insertion order a, b, c, so the most recent window can
  // be told from a mere neighbour.
  layer->SetActiveFrame(a);
  layer->SetActiveFrame(c);
  layer->SetActiveFrame(b);
  EXPECT_EQ(layer->GetMRU(0), b);
  EXPECT_EQ(layer->GetMRU(1), c);
  fLog.Take();

  // With b gone the most recent window is c, which slides from index 2 to 1. The switch thus names
  // the same index as the removal but means another window.
  delete b;
  EXPECT_THAT(fLog.Take(), ElementsAre("FrameClosed 0 1 1", "FrameRemove 0 1 1", "FrameSwitch 0 1 1"));
  EXPECT_EQ(layer->ActiveFrame(), c);

  layer->SetActiveFrame(a);
  fLog.Take();
  // The active window a sits at index 0, in front of c, so neither the window nor its index
  // changes and no FrameSwitch follows.
  delete c;  // after the active window
  EXPECT_THAT(fLog.Take(), ElementsAre("FrameClosed 0 1 1", "FrameRemove 0 1 1"));
  EXPECT_EQ(layer->ActiveFrame(), a);

  TMDIFrame* d = AddWindow(layer, "d");
  layer->SetActiveFrame(d);
  fLog.Take();
  // Here d stays active but slides from 1 to 0, so its new index is reported. Deleting d
  // afterwards leaves the sheet empty, which is reported as a switch to -1.
  delete a;  // before the active window
  EXPECT_THAT(fLog.Take(), ElementsAre("FrameClosed 0 1 0", "FrameRemove 0 1 0", "FrameSwitch 0 1 0"));
  delete d;
  EXPECT_THAT(fLog.Take(), ElementsAre("FrameClosed 0 1 0", "FrameRemove 0 1 0", "FrameSwitch 0 1 -1"));
  EXPECT_EQ(layer->Active(), -1);
}

TEST_F(Desktop, SwitchingToASheetActivatesItsMostRecentWindow) {
  AddSheets(2);
  TMDIFrame* first = AddWindow(fBoard->GetItem(1));
  AddWindow(fBoard->GetItem(1));
  fBoard->GetItem(1)->SetActiveFrame(first);
  fBoard->SetActive(2);
  fLog.Take();
  fBoard->SetActive(1);
  // The window switch is reported before the sheet switch, although the window was chosen earlier,
  // before the log was emptied.
  EXPECT_THAT(fLog.Take(), ElementsAre("FrameSwitch 0 1 0", "LayerSwitch 0 1 -1"));
  EXPECT_TRUE(fBoard->GetItem(1)->Panel()->isVisible());
  EXPECT_FALSE(fBoard->GetItem(2)->Panel()->isVisible());
  EXPECT_TRUE(fBoard->Panel()->isVisible());
}

TEST_F(Desktop, WindowsMoveBetweenSheetsAndFollowTheirContent) {
  AddSheets(2);
  fBoard->SetActive(1);
  auto* content = new TTestContent;
  TMDIFrame* frame = fBoard->GetItem(1)->Append(content);
  frame->Display();
  EXPECT_EQ(content->Frame(), frame);
  EXPECT_EQ(content->parentWidget(), frame);
  EXPECT_EQ(fBoard->FindFrame(content), frame);
  fLog.Take();

  frame->SetLayer(fBoard->GetItem(2));
  // The window leaves the old sheet completely, down to the report that nothing is active there,
  // before it is inserted in the new one. No FrameClosed appears, because the window lives on.
  EXPECT_THAT(fLog.Take(), ElementsAre("FrameRemove 0 1 0", "FrameSwitch 0 1 -1", "FrameInsert 0 2 0"));
  EXPECT_EQ(frame->parentWidget(), fBoard->GetItem(2)->Panel());
  // Qt hides a widget when it gets a new parent, so the move has to show the window again.
  // isHidden() is asked instead of isVisible() because sheet 2 is not the active one, and a window
  // on a hidden panel is not visible either way.
  EXPECT_FALSE(frame->isHidden());

  // The content going frees its window on the next turn of the loop.
  QPointer<TMDIFrame> guarded = frame;
  delete content;
  FlushDeferredDeletes();
  EXPECT_TRUE(guarded.isNull());
  EXPECT_THAT(fLog.Take(), ElementsAre("FrameClosed 0 2 0", "FrameRemove 0 2 0", "FrameSwitch 0 2 -1"));

  // Closing a window frees its content.
  QPointer<TTestContent> other = new TTestContent;
  TMDIFrame* second = fBoard->GetItem(2)->Append(other.data());
  second->Display();
  second->Close();
  FlushDeferredDeletes();
  EXPECT_TRUE(other.isNull());
  EXPECT_EQ(fBoard->GetItem(2)->Count(), 0);
}

TEST_F(Desktop, EventsGoToTheManagerFirstThenToObserversInAttachOrder) {
  struct Manager : TMDISystem {
    QStringList* Log;
    // This override does not call the base class, yet the observers below still get the event:
    // notifying them does not depend on HandleEvent.
    void HandleEvent(const TMDIEvent& Event) override { *Log << "manager " + EventName(Event.Event); }
  };
  struct Observer : IMDIObserver {
    Observer(QString N, QStringList* L) : Name(std::move(N)), Log(L) {}
    QString Name;
    QStringList* Log;
    void MDIChanged(const TMDIEvent& Event) override { *Log << Name + ' ' + EventName(Event.Event); }
  };
  QStringList log;
  Manager manager;
  // Log has no initial value, so it must be set before anything raises an event.
  manager.Log = &log;
  Observer second("second", &log), first("first", &log);
  manager.Attach(&second);
  manager.Attach(&first);
  manager.SetActive(0);
  EXPECT_THAT(log, ElementsAre("manager BoardSwitch", "second BoardSwitch", "first BoardSwitch"));
  // The observers were declared after the manager and are therefore destroyed first. Detaching
  // them keeps the manager from holding pointers to dead objects.
  manager.Detach(&second);
  manager.Detach(&first);
  EXPECT_EQ(manager.ObserverCount(), 0);
}

TEST_F(Desktop, EventsNeedTheWholeChain) {
  fLog.Take();
  // This board was constructed directly and not appended to a manager, so there is no path from
  // its sheet to fLog. Changes must still work and simply go unreported.
  TMDIBoard detached(nullptr);
  TMDILayer* layer = detached.Append(QStringLiteral("Loose"), -1, QString());
  layer->SetCaption(QStringLiteral("Other"));
  detached.SetColor(0xFF000001);
  EXPECT_TRUE(fLog.Take().isEmpty());
}

TEST_F(Desktop, BoardsComeAndGoWithTheirEvents) {
  auto screen2 = MakeScreen(400, 300);
  TMDIBoard* second = fManager->Append(screen2.get());
  fManager->SetActive(1);
  fLog.Take();
  // The active board is the last one, so the previous board is activated first and the removal
  // follows, as with sheets.
  delete second;
  EXPECT_THAT(fLog.Take(), ElementsAre("BoardSwitch 0 -1 -1", "BoardRemove 1 -1 -1"));
  fManager->SetActive(0);
  fLog.Take();
  TMDIBoard* third = fManager->Append(nullptr);
  EXPECT_EQ(third->Index(), 1);
  // Board 0 is active and has a successor: board 1 is activated, board 0 removed, and the
  // successor reported again under its new index 0.
  delete fBoard;
  fBoard = nullptr;
  EXPECT_THAT(fLog.Take(), ElementsAre("BoardInsert 1 -1 -1", "BoardSwitch 1 -1 -1", "BoardRemove 0 -1 -1",
                                       "BoardSwitch 0 -1 -1"));
}

TEST_F(Desktop, AssertionsNameTheMisuse) {
  AddSheets(1);
  try {
    fBoard->GetItem(1)->Append(nullptr);
    // Reached only if the call did not throw. FAIL() records the failure and returns from the
    // test, so the handler below does not swallow it.
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_THAT(e.Message().toStdString(), HasSubstr("Why should I create a no-child frame?"));
  }
  // The refused Append must leave no half-made window in the sheet.
  EXPECT_EQ(fBoard->GetItem(1)->Count(), 0);
  // A dummy is accepted by Append, unlike null, and is refused only when the window is to be
  // shown.
  rtl::Ref<TMDIDummy> placeholder(new TMDIDummy(nullptr));
  TMDIFrame* empty = fBoard->GetItem(1)->Append(placeholder.get());
  try {
    empty->Display();
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_THAT(e.Message().toStdString(), HasSubstr("Why do u think I should show an empty frame?"));
  }
  TMDIFrame loose;
  try {
    loose.ParentForm();
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_THAT(e.Message().toStdString(), HasSubstr("Parent Form is undefined"));
  }
  // The board has sheets 0 and 1. A bad index raises the list error and not an assertion.
  EXPECT_THROW(fBoard->GetItem(7), rtl::EListError);
}

TEST_F(Desktop, ClearLeavesSheetZeroAlone) {
  AddSheets(3);
  // Sheet 0 itself survives Clear, but the windows on it do not.
  AddWindow(fBoard->GetItem(0));
  AddWindow(fBoard->GetItem(2));
  fBoard->SetActive(2);
  // Leaving sheet 2 records a visit, so there is a history for Clear to empty.
  fBoard->SetActive(3);
  fBoard->Clear();
  EXPECT_EQ(fBoard->Count(), 1);
  EXPECT_EQ(fBoard->GetItem(0)->Count(), 0);
  EXPECT_EQ(fBoard->Active(), 0);
  EXPECT_FALSE(fBoard->CanGoBack());
}

TEST(MDIFactory, RegisteredClassesAreMadeByTheManager) {
  EnsureDesktopApplication();
  struct Layer : TMDILayer { using TMDILayer::TMDILayer; };
  struct Factory : TMDIFactory {
    std::unique_ptr<TMDILayer> CreateLayer(TMDIPanel* Panel, const QString& Caption, const QUuid& ID, bool AutoID,
                                           int Icon) override {
      return std::make_unique<Layer>(Panel, Caption, ID, AutoID, Icon);
    }
  };
  TMDIFactory::Register([] { return std::make_unique<Factory>(); });
  {
    // The inner scope destroys the manager and its sheets before the registration is changed
    // below.
    TMDISystem manager;
    TMDIBoard* board = manager.Append(nullptr);
    EXPECT_NE(dynamic_cast<Layer*>(board->Append(QStringLiteral("x"), -1, QString())), nullptr);
  }
  // The registration outlives this test, so it is undone here. The typeid comparison then demands
  // exactly the stock class, where a dynamic_cast would also accept a derived one.
  TMDIFactory::Register(nullptr);
  EXPECT_EQ(typeid(TMDIFactory::Instance()), typeid(TMDIFactory));
}

}  // namespace

namespace {

// Places and sizes from a damaged or hostile saved desktop end inside Qt's range.
TEST_F(Desktop, WildLocationsAndSizesStayInsideQtsRange) {
  AddSheets(1);
  struct Case { int x, y, w, h; };
  const Case cases[] = {{INT_MAX, INT_MIN, INT_MAX, -5}, {INT_MIN, INT_MAX, 0, INT_MIN}, {-1, -1, 1, 1}};
  for (const Case& c : cases) {
    TMDIFrame* frame = fBoard->GetItem(1)->Append(new TTestContent);
    frame->RequestSize(c.w, c.h);
    frame->SetLocation(c.x, c.y);
    frame->Display();
    const QRect g = frame->geometry();
    // Widened before abs(), because the absolute value of INT_MIN does not fit in an int.
    EXPECT_LE(std::abs(qint64(g.x())), qint64(QWIDGETSIZE_MAX));
    EXPECT_LE(std::abs(qint64(g.y())), qint64(QWIDGETSIZE_MAX));
    EXPECT_LE(g.width(), QWIDGETSIZE_MAX);
    EXPECT_GE(g.height(), 37) << "never below the minimum";
    delete frame;
  }
  // Infinity is capped at a finite number and NaN becomes 0, so neither can spread through later
  // arithmetic.
  EXPECT_EQ(GridValue(std::numeric_limits<qreal>::infinity(), 4), 1e15);
  EXPECT_EQ(GridValue(std::nan(""), 4), 0);
}

}  // namespace

namespace {

// The widget hosting a board goes first (the main window closes): the board
// goes with its panel, its windows and their contents, and nothing is left
// pointing at them.
TEST_F(Desktop, AScreenFreedBeforeItsManagerTakesItsBoardAlong) {
  AddSheets(2);
  fBoard->SetActive(1);
  QPointer<TTestContent> top = new TTestContent;
  QPointer<TTestContent> inner = new TTestContent;
  // Sheet 0 uses the board's own panel and sheet 1 has one of its own, so windows on both kinds of
  // panel are covered.
  fBoard->GetItem(0)->Append(top.data())->Display();
  fBoard->GetItem(1)->Append(inner.data())->Display();
  fLog.Take();
  fScreen.reset();
  FlushDeferredDeletes();
  EXPECT_EQ(fManager->Count(), 0);
  EXPECT_TRUE(top.isNull());
  EXPECT_TRUE(inner.isNull());
  // Only the presence of the removal is checked, since closing windows and sheets may log events
  // of their own.
  EXPECT_TRUE(fLog.Take().contains("BoardRemove 0 -1 -1"));
  fBoard = nullptr;
}

}  // namespace
