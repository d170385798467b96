// The desktop manager on a real window manager, offscreen, with a stub table
// window: the limits and when their messages show, the reuse of an open
// window, the numbering of windows that show the same thing, the layouts of
// closed windows and of twins, and the list of deleted sheets.
#include "shell/desktop_manager.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "desktop_manager_host_double.h"
#include "controls/actions/context_action.h"
#include "forms/forms_test_helpers.h"
#include "foundation/text/message_catalogue.h"
#include "rtl/format.h"
#include "table/params.h"
#include "table_actions/context.h"
#include "windows/desktop_host.h"

namespace shell {
namespace {

using controls::TMDIFrame;
using controls::TMDILayer;
using windows::TfrBaseChild;

using StubContext = CodeContext;

// Every call makes a new object, so two calls with the same text give equal codes but different
// pointers. The reuse and numbering tests therefore show that windows are matched by what they
// show, not by the context object.
rtl::Ref<table::IVyxContext> Ctx(const char* Code) { return rtl::Ref<table::IVyxContext>(new StubContext(QString::fromLatin1(Code))); }

// A table window stand-in: keeps its context, counts activations and updates.
class StubTable : public ContextWindowStub {
  Q_OBJECT
  VYX_CHILD_CLASS(StubTable)

public:
  using ContextWindowStub::ContextWindowStub;
  static QString LayoutName() { return QStringLiteral("StubTable"); }
  // Without a context the code falls back to "SECURITIES", where the base class gives an empty
  // string. A window without a context thus shares its layout code with one opened on
  // Ctx("SECURITIES").
  QString LayoutCode() override {
    const rtl::Ref<table::IVyxContext> context = GetContext();
    return context ? context->GetCode() : QStringLiteral("SECURITIES");
  }
  void Activate(table::IVyxContext* Context) override {
    ++Activations;
    TfrBaseChild::Activate(Context);
  }
  void RequestUpdate() override { ++Updates; }
  int64_t GetViewID() override { return View; }

  int Activations = 0;
  int Updates = 0;
  int64_t View = 0;
};

// A kind that belongs on the always-on-top sheet.
class StubOnTop : public StubTable {
  Q_OBJECT
  VYX_CHILD_CLASS(StubOnTop)

public:
  using StubTable::StubTable;
  // This flag is what makes CanOpenChild pick the sheet at index 0 instead of the active one.
  static windows::TChildBehaviour Behaviour() { return {windows::cbAlwaysOnTop}; }
};

struct Message {
  QString Text;
  QString Details;
};

// Replaces the two places where the manager would turn to the user, the limit message and the new
// sheet dialog, so a test can read the messages and choose the answer beforehand.
class RecordingManager : public TMDIManager {
public:
  using TMDIManager::TMDIManager;
  std::vector<Message> Messages;
  // The sheet dialog's answer: a new sheet, or none for Cancel.
  bool AcceptNewSheet = false;
  // A null result stands for Cancel, and the caller must then leave everything as it was. An
  // accepted sheet goes in at Position with no icon (-1) and an empty identifier.
  TMDILayer* AppendLayer(controls::TMDIBoard* Board, int Position) override {
    return AcceptNewSheet ? Board->Insert(Position, QStringLiteral("New"), -1, QString()) : nullptr;
  }

protected:
  void ShowLimitMessage(const QString& Text, const QString& Details) override { Messages.push_back({Text, Details}); }
};

// The main window as the manager and the windows see it.
using Host = DesktopManagerHostDouble;

// Each test starts with one equities board that has the always-on-top sheet at index 0 and an
// active "Default" sheet at index 1. The sheet indexes used in the tests count from there.
class DesktopManager : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    // The order matters: the application must exist before any widget, the host before the manager
    // that receives its pointer, and host->Manager must be set before Empty builds the desktop and
    // windows start asking the host.
    host = std::make_unique<Host>();
    host->fForm.resize(900, 600);
    manager = std::make_unique<RecordingManager>(nullptr, host.get(), &host->fForm,
                                                 table::TVyxMarketTypes{table::mktEquities});
    host->Manager = manager.get();
    // With snapping off, the bounds a test sets can be compared exactly.
    manager->Snapping().SetEnabled(false);
    manager->Empty();
  }
  void TearDown() override {
    // The manager was built on the host and its form, so it goes first.
    manager.reset();
    host.reset();
  }

  TRKBoard* Board() { return manager->ActiveBoard(); }

  // Opens and shows a window; none when the manager opened nothing.
  StubTable* Open(windows::TBaseChildClass Clazz, const rtl::Ref<table::IVyxContext>& Context, bool ForceNew = false) {
    // Null comes back in two different cases: a limit refused the window, or an open window with
    // the same context was activated instead. Tests tell them apart by Messages and Activations.
    TfrBaseChild* child = manager->AppendChild(Clazz, Context.get(), rtl::XmlNode(), ForceNew);
    if (child) child->Display();
    // The cast is unchecked, so only StubTable and classes derived from it may be passed as Clazz.
    return static_cast<StubTable*>(child);
  }
  StubTable* Open(const rtl::Ref<table::IVyxContext>& Context, bool ForceNew = false) {
    return Open(windows::ClassOf<StubTable>(), Context, ForceNew);
  }

  std::unique_ptr<Host> host;
  std::unique_ptr<RecordingManager> manager;
};

QString LimitText(const char* Key, int Limit) { return rtl::Format(foundation::ConstText(QString::fromLatin1(Key)), Limit); }

TEST_F(DesktopManager, OneBoardPerMarketWithOnTopAndDefaultSheet) {
  ASSERT_EQ(manager->Count(), 1);
  EXPECT_EQ(Board()->Market(), table::mktEquities);
  ASSERT_EQ(Board()->Count(), 2);
  EXPECT_EQ(Board()->GetItem(0)->Caption(), QStringLiteral("[ On top of all sheets ]"));
  EXPECT_EQ(Board()->GetItem(1)->Caption(), QStringLiteral("Default"));
  EXPECT_EQ(Board()->GetItem(1)->Icon(), 0);
  EXPECT_EQ(manager->ActiveLayer(), Board()->GetItem(1));
}

TEST_F(DesktopManager, CreationWithoutHostFails) {
  // The host is required: a null one makes the constructor itself throw, so no half-built manager
  // is left behind.
  EXPECT_THROW(RecordingManager(nullptr, nullptr, nullptr, table::TVyxMarketTypes{table::mktEquities}), EInvalidCast);
}

TEST_F(DesktopManager, BoardRefusesTheHundredAndSecondSheet) {
  // The limit of 101 counts the always-on-top sheet. The board starts with 2 sheets, so the loop
  // appends 99 and leaves 100 ordinary ones.
  while (Board()->Count() < kMaxLayersPerBoard) {
    ASSERT_TRUE(Board()->CanAdd(false));
    Board()->Append(QStringLiteral("S"), -1, QString());
  }
  EXPECT_EQ(Board()->Count(), 101);
  // The argument decides whether a refusal is reported: false asks silently, true also shows the
  // message. The answer is the same.
  EXPECT_FALSE(Board()->CanAdd(false));
  EXPECT_TRUE(manager->Messages.empty());
  EXPECT_FALSE(Board()->CanAdd(true));
  ASSERT_EQ(manager->Messages.size(), 1u);
  EXPECT_EQ(manager->Messages[0].Text, QStringLiteral("No more sheets allowed"));
  // While loading the limit holds without a message.
  manager->BeginCurtain(mdiLoading);
  EXPECT_FALSE(Board()->CanAdd(true));
  manager->EndCurtain();
  EXPECT_EQ(manager->Messages.size(), 1u);
}

TEST_F(DesktopManager, SheetLimitRefusesTheTwoHundredAndFirstWindowWithItsMessage) {
  // ForceNew is needed because all these windows share one code; without it the second call would
  // activate the first window and return null.
  for (int i = 0; i < kMaxFramesPerLayer; ++i) ASSERT_NE(Open(Ctx("T"), true), nullptr) << i;
  EXPECT_TRUE(manager->Messages.empty());
  EXPECT_EQ(Open(Ctx("T"), true), nullptr);
  ASSERT_EQ(manager->Messages.size(), 1u);
  EXPECT_EQ(manager->Messages[0].Text, QStringLiteral("No more than 200 windows per sheet allowed"));
  EXPECT_EQ(manager->Messages[0].Details,
            QStringLiteral("Close unnecessary windows or move them to another sheets and try again."));
  EXPECT_EQ(manager->ActiveLayer()->Count(), kMaxFramesPerLayer);

  // While closing (or loading) the limit holds without a message.
  manager->BeginCurtain(mdiClosing);
  TMDILayer* layer = nullptr;
  // The sheet is still full, so the answer stays false; the unchanged message count below shows
  // that the curtain silenced only the report.
  EXPECT_FALSE(manager->CanOpenChild(windows::ClassOf<StubTable>(), false, layer));
  manager->EndCurtain();
  EXPECT_EQ(manager->Messages.size(), 1u);
}

TEST_F(DesktopManager, OnTopKindGoesToTheActiveSheetWhenTheOnTopSheetIsFull) {
  TMDILayer* top = Board()->GetItem(0);
  TMDILayer* layer = nullptr;
  ASSERT_TRUE(manager->CanOpenChild(windows::ClassOf<StubOnTop>(), false, layer));
  EXPECT_EQ(layer, top);
  // The second argument overrides the kind's preference: with true even an always-on-top kind is
  // sent to the active sheet.
  ASSERT_TRUE(manager->CanOpenChild(windows::ClassOf<StubOnTop>(), true, layer));
  EXPECT_EQ(layer, manager->ActiveLayer());

  for (int i = 0; i < kMaxFramesPerLayer; ++i) ASSERT_NE(Open(windows::ClassOf<StubOnTop>(), Ctx("T"), true), nullptr);
  EXPECT_EQ(top->Count(), kMaxFramesPerLayer);
  // A full always-on-top sheet is no refusal. The window falls back to the active sheet, which
  // still has room, so no message is due.
  ASSERT_TRUE(manager->CanOpenChild(windows::ClassOf<StubOnTop>(), false, layer));
  EXPECT_EQ(layer, manager->ActiveLayer());
  EXPECT_TRUE(manager->Messages.empty());
  EXPECT_FALSE(manager->CanOpenChild(nullptr, false, layer));
}

TEST_F(DesktopManager, ProgramLimitRefusesTheTwoThousandAndFirstWindow) {
  // 2000 windows at 200 per sheet need 10 sheets: the first round fills "Default" and the other
  // nine each append and activate a new one, since Open places windows on the active sheet.
  for (int s = 0; s < kMaxFramesPerApp / kMaxFramesPerLayer; ++s) {
    if (s > 0) Board()->SetActive(Board()->IndexOf(Board()->Append(QStringLiteral("S"), -1, QString())));
    for (int i = 0; i < kMaxFramesPerLayer; ++i) ASSERT_NE(Open(Ctx("T"), true), nullptr);
  }
  ASSERT_EQ(manager->Frames().size(), kMaxFramesPerApp);
  // The spare sheet is empty, so the sheet limit cannot be what refuses the next window; only the
  // limit for the whole program is left.
  Board()->SetActive(Board()->IndexOf(Board()->Append(QStringLiteral("Spare"), -1, QString())));
  EXPECT_EQ(Open(Ctx("T"), true), nullptr);
  ASSERT_EQ(manager->Messages.size(), 1u);
  EXPECT_EQ(manager->Messages[0].Text, QStringLiteral("No more than 2000 windows per application allowed"));
  EXPECT_EQ(manager->Messages[0].Text, LimitText("WindowPerAppLimit", 2000));
}

TEST_F(DesktopManager, MovingOntoAFullSheetIsRefusedAndTheWindowStays) {
  TMDILayer* first = manager->ActiveLayer();
  // The mover must be opened before "Full" is activated, or it would land on the sheet that is
  // about to be filled.
  StubTable* mover = Open(Ctx("M"));
  TMDILayer* full = Board()->Append(QStringLiteral("Full"), -1, QString());
  Board()->SetActive(Board()->IndexOf(full));
  for (int i = 0; i < kMaxFramesPerLayer; ++i) ASSERT_NE(Open(Ctx("T"), true), nullptr);

  // The refusal has its own text, and the sheet limit moves to the details. The frame has to keep
  // its old sheet, not end up on none.
  EXPECT_FALSE(manager->MoveToLayer(mover->Frame(), full));
  EXPECT_EQ(mover->Frame()->Layer(), first);
  ASSERT_EQ(manager->Messages.size(), 1u);
  EXPECT_EQ(manager->Messages[0].Text, QStringLiteral("Window can't be moved to specified sheet"));
  EXPECT_EQ(manager->Messages[0].Details, QStringLiteral("No more than 200 windows per sheet allowed."));
}

TEST_F(DesktopManager, MoveToLayerAnswersWhetherTheWindowLandedInSight) {
  TMDILayer* first = manager->ActiveLayer();
  TMDILayer* top = Board()->GetItem(0);
  TMDILayer* hidden = Board()->Append(QStringLiteral("Other"), -1, QString());
  StubTable* window = Open(Ctx("M"));
  TMDIFrame* frame = window->Frame();

  // False does not mean that the move failed: it is also the answer when the window went to a
  // sheet that is not showing. Callers that need to know where it landed must look at Layer().
  EXPECT_FALSE(manager->MoveToLayer(frame, hidden));  // moved, but out of sight
  EXPECT_EQ(frame->Layer(), hidden);
  EXPECT_FALSE(manager->MoveToLayer(frame, hidden));  // already there
  EXPECT_TRUE(manager->MoveToLayer(frame, top));
  EXPECT_EQ(frame->Layer(), top);
  // On top again: taken off onto the active sheet.
  EXPECT_TRUE(manager->MoveToLayer(frame, top));
  // The first sheet is still the active one, because neither appending "Other" nor the moves
  // changed the active sheet.
  EXPECT_EQ(frame->Layer(), first);
}

TEST_F(DesktopManager, SameContextActivatesTheOpenWindow) {
  StubTable* first = Open(Ctx("SECURITIES"));
  ASSERT_NE(first, nullptr);
  // Found also from another sheet of the board.
  Board()->SetActive(Board()->IndexOf(Board()->Append(QStringLiteral("Two"), -1, QString())));
  // Null here is a success: the manager found the window on the other sheet and activated it,
  // which the count of 1 below confirms.
  EXPECT_EQ(Open(Ctx("SECURITIES")), nullptr);
  EXPECT_EQ(first->Activations, 1);
  EXPECT_EQ(manager->Frames().size(), 1);
  // Another context, or no context at all, opens a new window.
  EXPECT_NE(Open(Ctx("TRADES")), nullptr);
  // This window's layout code is "SECURITIES" too, through the fallback in StubTable, yet it is
  // not taken for the first one: without a context there is nothing to match.
  EXPECT_NE(Open(rtl::Ref<table::IVyxContext>()), nullptr);
  EXPECT_EQ(first->Activations, 1);
}

TEST_F(DesktopManager, ForceNewAndLoadingOpenSecondWindowsNumberedOneAndTwo) {
  StubTable* first = Open(Ctx("SECURITIES"));
  // A lone window has number 0, meaning no number. Opening a twin changes the first window as
  // well, from 0 to 1, while the new one gets 2.
  EXPECT_EQ(first->InstanceIndex(), 0);
  StubTable* second = Open(Ctx("SECURITIES"), true);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->InstanceIndex(), 1);
  EXPECT_EQ(second->InstanceIndex(), 2);
  EXPECT_EQ(first->Activations, 0);

  // While loading no window is reused and numbers are left to the layouts.
  manager->BeginCurtain(mdiLoading);
  manager->SetLoadingIndexes(0, 1);
  StubTable* loaded = Open(Ctx("SECURITIES"));
  manager->EndCurtain();
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->InstanceIndex(), 0);
  EXPECT_EQ(manager->Frames().size(), 3);
}

// The remaining windows keep their opening order and close the gap. With three windows numbered 1,
// 2, 3, closing the first turns 2 and 3 into 1 and 2; with two, the survivor goes back to 0.
TEST_F(DesktopManager, ClosingRenumbersTheRest) {
  struct Case {
    int count;
    int closed;  // position among the opened windows
    std::vector<int> expect;
  };
  const Case cases[] = {
      {3, 0, {1, 2}},
      {3, 1, {1, 2}},
      {3, 2, {1, 2}},
      {2, 0, {0}},
      {2, 1, {0}},
  };
  for (const Case& c : cases) {
    std::vector<QPointer<StubTable>> windows;
    for (int i = 0; i < c.count; ++i) windows.push_back(Open(Ctx("SECURITIES"), true));
    // Another thing on the same sheet is not a sibling.
    StubTable* other = Open(Ctx("TRADES"), true);
    // Deleting the frame closes the window inside it, which is how the tests close windows
    // throughout.
    delete windows[c.closed]->Frame();
    windows.erase(windows.begin() + c.closed);
    std::vector<int> numbers;
    for (const auto& w : windows) numbers.push_back(w->InstanceIndex());
    EXPECT_EQ(numbers, c.expect) << c.count << " " << c.closed;
    EXPECT_EQ(other->InstanceIndex(), 0);
    // Clear removes the ordinary sheets too, so Empty must follow to give the next case a
    // "Default" sheet to open on.
    manager->Clear();
    manager->Empty();
  }
}

TEST_F(DesktopManager, SecondWindowOfAKindStartsBesideItsTwin) {
  StubTable* first = Open(Ctx("SECURITIES"));
  first->Frame()->SetBounds(QRectF(40, 30, 300, 200));
  StubTable* second = Open(Ctx("SECURITIES"), true);
  const QRectF bounds = second->Frame()->BoundsRect();
  // The twin is set off by 16 in both directions and keeps the size: 40 + 16 = 56 and 30 + 16 =
  // 46.
  EXPECT_EQ(bounds, QRectF(56, 46, 300, 200));
  // The shift is shared state outside the manager. It has to be back at zero after the opening, or
  // later windows would be displaced as well.
  EXPECT_EQ(windows::LayoutShiftX, 0);
  EXPECT_EQ(windows::LayoutShiftY, 0);
}

TEST_F(DesktopManager, ClosedWindowComesBackWithItsLastLayout) {
  std::vector<QString> stored;
  // Each stored layout is flattened to "name:code:closed", so the check below covers the node
  // name, which is the window's LayoutName, and both attributes in one comparison.
  manager->StoreOnFrameClose = [&stored](const rtl::XmlNode& Layout, TfrBaseChild*) {
    stored.push_back(Layout.Name() + u':' + Layout.Attribute(QStringLiteral("Code")) + u':' +
                     Layout.Attribute(QStringLiteral("Closed")));
  };
  auto* sheet = static_cast<TRKLayer*>(manager->ActiveLayer());
  StubTable* window = Open(Ctx("SECURITIES"));
  window->Frame()->SetBounds(QRectF(120, 80, 320, 210));
  delete window->Frame();
  ASSERT_EQ(stored, (std::vector<QString>{QStringLiteral("StubTable:SECURITIES:1")}));
  EXPECT_EQ(sheet->Storage().ElementCount(), 1);

  StubTable* again = Open(Ctx("SECURITIES"));
  EXPECT_EQ(again->Frame()->BoundsRect(), QRectF(120, 80, 320, 210));
  // The kept layout is used up by the window that took it.
  EXPECT_EQ(sheet->Storage().ElementCount(), 0);

  // Another sheet's kept layout serves when the target sheet has none.
  again->Frame()->SetBounds(QRectF(10, 20, 330, 220));
  delete again->Frame();
  // The layout was kept by the first sheet, where the window closed. The new sheet has none of its
  // own, so matching bounds can only come from the other sheet.
  Board()->SetActive(Board()->IndexOf(Board()->Append(QStringLiteral("Two"), -1, QString())));
  StubTable* elsewhere = Open(Ctx("SECURITIES"));
  EXPECT_EQ(elsewhere->Frame()->BoundsRect(), QRectF(10, 20, 330, 220));
}

TEST_F(DesktopManager, WhileClosingNoLayoutIsKeptAndNoNumberChanges) {
  auto* sheet = static_cast<TRKLayer*>(manager->ActiveLayer());
  StubTable* first = Open(Ctx("SECURITIES"));
  StubTable* second = Open(Ctx("SECURITIES"), true);
  manager->BeginCurtain(mdiClosing);
  // Outside the curtain this would keep a layout and set the first window back to 0. During
  // closing neither happens, so the first window still has number 1 at the end.
  delete second->Frame();
  manager->EndCurtain();
  EXPECT_EQ(sheet->Storage().ElementCount(), 0);
  EXPECT_EQ(first->InstanceIndex(), 1);
  EXPECT_EQ(manager->Frames().size(), 1);
}

TEST_F(DesktopManager, ClearClosesEverythingAndForgetsDeletedSheets) {
  // Given an explicit identifier, this sheet would be listed as deleted if it were removed by
  // DeleteLayer; Clear must leave that list empty.
  Board()->Append(QStringLiteral("Module"), 1, QStringLiteral("{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}"));
  Open(Ctx("SECURITIES"));
  Open(windows::ClassOf<StubOnTop>(), Ctx("TRADES"));
  manager->Clear();
  EXPECT_TRUE(manager->Frames().isEmpty());
  // What remains is the always-on-top sheet, emptied of its windows. "Default" does not come back
  // until Empty is called.
  EXPECT_EQ(Board()->Count(), 1);
  EXPECT_EQ(Board()->GetItem(0)->Count(), 0);
  EXPECT_TRUE(manager->DeletedLayers().isEmpty());
  EXPECT_EQ(manager->Status(), mdiRegular);
  EXPECT_EQ(manager->Active(), -1);
}

TEST_F(DesktopManager, DeletedSheetIdentifiersAreListedUntilTheSheetReturns) {
  const QString id = QStringLiteral("{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}");
  TMDILayer* given = Board()->Append(QStringLiteral("Module"), 2, id);
  TMDILayer* generated = Board()->Append(QStringLiteral("Own"), 1, QString());
  // The identifier is put into braces and upper case, the same form as the given one, so that the
  // negative answer below is not just a mismatch of spelling.
  const QString generatedId = generated->LayerID().toString(QUuid::WithBraces).toUpper();
  manager->DeleteLayer(generated);
  // Only sheets that came with an identifier are remembered when deleted; one whose identifier was
  // generated on creation is not.
  EXPECT_FALSE(manager->IsDeletedLayer(generatedId));
  manager->DeleteLayer(given);
  EXPECT_TRUE(manager->IsDeletedLayer(id));
  Board()->Append(QStringLiteral("Module"), 2, id);
  EXPECT_FALSE(manager->IsDeletedLayer(id));
  EXPECT_TRUE(manager->DeletedLayers().isEmpty());
}

TEST_F(DesktopManager, DeletingTheLastOrdinarySheetLeavesANewDefaultSheet) {
  StubTable* window = Open(Ctx("SECURITIES"));
  // The guarded pointer turns null when the frame is destroyed, so the test can check that
  // deleting a sheet deletes its windows too.
  const QPointer<TMDIFrame> frame = window->Frame();
  TMDILayer* only = manager->ActiveLayer();
  manager->DeleteLayer(only);
  EXPECT_TRUE(frame.isNull());
  EXPECT_TRUE(manager->Frames().isEmpty());
  ASSERT_EQ(Board()->Count(), 2);
  EXPECT_EQ(Board()->GetItem(1)->Caption(), QStringLiteral("Default"));
  EXPECT_EQ(Board()->Active(), 1);
  // The always-on-top sheet is never deleted.
  manager->DeleteLayer(Board()->GetItem(0));
  EXPECT_EQ(Board()->Count(), 2);
}

TEST_F(DesktopManager, AltDigitChoosesASheetThatExists) {
  Board()->Append(QStringLiteral("Two"), -1, QString());
  ASSERT_EQ(Board()->Count(), 3);
  // The digit is the sheet's index on the board. The always-on-top sheet is index 0, so Alt+2
  // means the second ordinary sheet.
  EXPECT_TRUE(manager->DialogKey(Qt::Key_2, Qt::AltModifier));
  EXPECT_EQ(Board()->Active(), 2);
  // With three sheets the highest index is 2, so Alt+3 names none. The key still counts as
  // handled, but the active sheet stays.
  EXPECT_TRUE(manager->DialogKey(Qt::Key_3, Qt::AltModifier));
  EXPECT_EQ(Board()->Active(), 2);
  // Alt+0 would name the always-on-top sheet and is not taken, and neither is a digit with a
  // further modifier.
  EXPECT_FALSE(manager->DialogKey(Qt::Key_0, Qt::AltModifier));
  EXPECT_FALSE(manager->DialogKey(Qt::Key_1, Qt::AltModifier | Qt::ControlModifier));
  EXPECT_EQ(Board()->Active(), 2);
}

TEST_F(DesktopManager, ChooseLayerStaysAmongTheOrdinarySheets) {
  Board()->Append(QStringLiteral("Two"), -1, QString());
  Board()->Append(QStringLiteral("Three"), -1, QString());
  struct Case {
    int from;
    int direction;
    bool can;
    int to;
  };
  // The ordinary sheets are 1 to 3. Direction 0 is the next sheet, 1 the previous, 2 the first and
  // 3 the last. There is no wrapping: next from 3 and previous from 1 are refused.
  const Case cases[] = {{1, 0, true, 2}, {3, 0, false, 3}, {1, 1, false, 1}, {3, 1, true, 2},
                        {2, 2, true, 1}, {1, 3, true, 3}};
  for (const Case& c : cases) {
    Board()->SetActive(c.from);
    EXPECT_EQ(manager->CanChooseLayer(c.direction), c.can) << c.from << " " << c.direction;
    // Called even when CanChooseLayer said no, since the call itself must then leave the active
    // sheet alone.
    manager->ChooseLayer(c.direction);
    EXPECT_EQ(Board()->Active(), c.to) << c.from << " " << c.direction;
  }
}

TEST_F(DesktopManager, FailViewsUpdateChildrenAndLowResources) {
  StubTable* a = Open(Ctx("A"));
  StubTable* b = Open(Ctx("B"));
  StubTable* c = Open(Ctx("C"));
  // Only A and C get view 7; B keeps the default 0 and must survive FailViews(7).
  a->View = 7;
  c->View = 7;
  manager->UpdateChildren();
  EXPECT_EQ(a->Updates + b->Updates + c->Updates, 3);
  manager->FailViews(7);
  ASSERT_EQ(manager->Frames().size(), 1);
  EXPECT_EQ(ChildOfFrame(manager->Frames()[0]), b);
  manager->LowResources();
  EXPECT_TRUE(manager->Frames().isEmpty());
  // The desktop is empty by now, so this call checks that having nothing to close is handled.
  manager->LowResources();
}

TEST_F(DesktopManager, InvisibleBoardsAreSkippedWhenActivating) {
  // The fixture's manager has one board, so it is replaced. The old one is destroyed first, so
  // that two managers never share the host and its form.
  manager.reset();
  auto two = table::TVyxMarketTypes{table::mktEquities, table::mktClearing};
  manager = std::make_unique<RecordingManager>(nullptr, host.get(), &host->fForm, two);
  host->Manager = manager.get();
  // The handler must be in place before Empty, which chooses the active board. With equities
  // hidden it skips board 0 and takes board 1.
  manager->OnGetBoardVisible = [](table::TVyxMarketType Market, bool& Visible) {
    Visible = Market != table::mktEquities;
  };
  manager->Empty();
  EXPECT_EQ(manager->Active(), 1);
  // Switching to a hidden board changes nothing; the clearing board stays active.
  manager->SwitchToMarket(table::mktEquities);
  EXPECT_EQ(manager->Active(), 1);
  EXPECT_EQ(manager->ActiveBoard()->Market(), table::mktClearing);
}

TEST_F(DesktopManager, MovingToANewSheetAsksForIt) {
  StubTable* window = Open(Ctx("M"));
  TMDILayer* first = window->Frame()->Layer();
  // A null target makes the manager ask AppendLayer for a sheet. With no sheet given, the window
  // and the sheet count stay as they were.
  EXPECT_FALSE(manager->MoveToLayer(window->Frame(), nullptr));  // cancelled
  EXPECT_EQ(window->Frame()->Layer(), first);
  EXPECT_EQ(Board()->Count(), 2);
  manager->AcceptNewSheet = true;
  EXPECT_FALSE(manager->MoveToLayer(window->Frame(), nullptr));  // moved, out of sight
  ASSERT_EQ(Board()->Count(), 3);
  EXPECT_EQ(window->Frame()->Layer(), Board()->GetItem(2));
}

TEST(CaptionWithoutInstance, DropsALeadingNumberOnly) {
  struct Case {
    const char16_t* caption;
    const char16_t* expect;
  };
  // A number is dropped only when " - " follows it. Marks such as "*[" or " {" in front of it are
  // kept, while a no-break space before the number goes with it. "2-Securities" lacks the spaces
  // and " - Securities" the number, so both stay whole.
  const Case cases[] = {
      {u"2 - Securities", u"Securities"},
      {u"*[12 - Trades", u"*[Trades"},
      {u" {\u00A03 - Orders", u" {Orders"},
      {u"\u00A03 - Orders", u"Orders"},
      {u"Securities - 2", u"Securities - 2"},
      {u"2-Securities", u"2-Securities"},
      {u" - Securities", u" - Securities"},
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CaptionWithoutInstance(QString::fromUtf16(c.caption)), QString::fromUtf16(c.expect))
        << QString::fromUtf16(c.caption).toStdString();
}

TEST_F(DesktopManager, WindowMenuListsTenWindowsThenOtherWindows) {
  QMenu menu;
  const auto texts = [&menu] {
    QStringList list;
    for (QAction* action : menu.actions()) list << action->text();
    return list;
  };
  // Windows of the always-on-top sheet are listed ahead of those on the active sheet, hence "&1."
  // for this one.
  Open(windows::ClassOf<StubOnTop>(), Ctx("TOP"))->SetCaption(QStringLiteral("On top"));
  Open(Ctx("A"))->SetCaption(QStringLiteral("Alpha"));
  manager->PopulateLayerFramesMenu(&menu);
  EXPECT_EQ(texts(), (QStringList{QStringLiteral("&1. On top"), QStringLiteral("&2. Alpha"),
                                  QStringLiteral("&Go to Window...")}));
  EXPECT_FALSE(menu.actions().last()->isChecked());

  for (int i = 0; i < 9; ++i) Open(Ctx("B"), true)->SetCaption(QStringLiteral("Beta"));
  // Filling the menu again replaces the earlier entries: there are now 1 + 1 + 9 = 11 windows, and
  // the menu has ten of them plus the last item. The tenth takes the digit 0.
  manager->PopulateLayerFramesMenu(&menu);
  const QStringList list = texts();
  ASSERT_EQ(list.size(), 11);
  EXPECT_EQ(list[9], QStringLiteral("&0. Beta"));
  EXPECT_EQ(list[10], QStringLiteral("&Other Windows..."));
  EXPECT_TRUE(menu.actions()[10]->isChecked());  // none listed is the active one
}

TEST_F(DesktopManager, MoveToSheetMenuOffersTheOrdinarySheets) {
  Board()->Append(QStringLiteral("Two"), -1, QString());
  StubTable* window = Open(Ctx("M"));
  QMenu menu;
  manager->PopulateMoveToLayerMenu(&menu, window->Frame());
  const QList<QAction*> actions = menu.actions();
  ASSERT_EQ(actions.size(), 4);
  EXPECT_EQ(actions[0]->text(), QStringLiteral("Default"));
  EXPECT_TRUE(actions[0]->isChecked());
  EXPECT_EQ(actions[1]->text(), QStringLiteral("Two"));
  EXPECT_TRUE(actions[2]->isSeparator());
  EXPECT_EQ(actions[3]->text(), QStringLiteral("New Window..."));
  // The menu leaves out the always-on-top sheet, so its entry 1 is the board's sheet 2.
  actions[1]->trigger();
  EXPECT_EQ(window->Frame()->Layer(), Board()->GetItem(2));
}

TEST_F(DesktopManager, CopyChildOpensANewWindowLikeTheActiveOne) {
  // The form has to be showing: CopyChild copies the active window, and a window becomes that by
  // taking the focus.
  host->fForm.show();
  StubTable* source = Open(Ctx("SECURITIES"));
  source->Frame()->RequestSize(310, 190);
  ASSERT_EQ(manager->ActiveChild(), source);  // a shown window takes the focus
  std::vector<TfrBaseChild*> copies;
  manager->OnAfterChildCopy = [&copies](TfrBaseChild* Child) { copies.push_back(Child); };
  TfrBaseChild* copy = manager->CopyChild();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, source);
  EXPECT_EQ(copies, std::vector<TfrBaseChild*>{copy});
  EXPECT_TRUE(copy->Frame()->isVisible());
  EXPECT_EQ(copy->Frame()->BoundsRect().size(), QSizeF(310, 190));
  EXPECT_EQ(manager->Frames().size(), 2);
}

TEST_F(DesktopManager, FocusingAWindowBringsItsSheetForward) {
  TMDILayer* second = Board()->Append(QStringLiteral("Two"), -1, QString());
  StubTable* window = Open(Ctx("M"));
  // SetLayer moves the frame without bringing the sheet forward, so the focus below is what
  // changes the active sheet.
  window->Frame()->SetLayer(second);
  ASSERT_EQ(Board()->Active(), 1);
  window->Frame()->SetFocus();
  EXPECT_EQ(Board()->Active(), 2);
  // Not while a desktop is being loaded or closed.
  Board()->SetActive(1);
  manager->BeginCurtain(mdiLoading);
  window->Frame()->SetFocus();
  manager->EndCurtain();
  EXPECT_EQ(Board()->Active(), 1);
}

TEST_F(DesktopManager, SheetButtonsFollowTheSheetsOfTheCurrentBoard) {
  QToolBar toolbar;
  toolbar.addAction(QStringLiteral("Back"));
  // The captions, the image and the "Back" action are set up before the manager is built, and icon
  // 0 needs a real picture for a button to show without its text.
  host->fShowLayerCaptions = false;
  host->fImages->Add(QIcon(QPixmap(16, 16)));
  manager.reset();
  manager = std::make_unique<RecordingManager>(nullptr, host.get(), &host->fForm,
                                               table::TVyxMarketTypes{table::mktEquities}, &toolbar);
  host->Manager = manager.get();
  manager->Empty();  // "Default" with icon 0
  for (int i = 2; i <= 10; ++i) Board()->Append(QStringLiteral("S%1").arg(i), i == 10 ? -1 : 0, QString());

  // "Back" and ten ordinary sheets make 11; the always-on-top sheet gets no button.
  ASSERT_EQ(toolbar.actions().size(), 11);
  EXPECT_EQ(toolbar.actions()[0]->text(), QStringLiteral("Back"));
  QToolButton* first = manager->SheetButton(1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text(), QString());  // icon only
  EXPECT_EQ(first->toolTip(), QStringLiteral("Default (Alt+1)"));
  EXPECT_TRUE(first->isChecked());
  EXPECT_EQ(manager->SheetButton(9)->toolTip(), QStringLiteral("S9 (Alt+9)"));
  // The hint ends at the ninth sheet because there is no Alt+digit for the tenth.
  EXPECT_EQ(manager->SheetButton(10)->toolTip(), QStringLiteral("S10"));
  EXPECT_EQ(manager->SheetButton(10)->text(), QStringLiteral("S10"));  // no icon: the text shows

  // A click activates the sheet; a removed sheet takes its button along and
  // the hints after it move up.
  manager->SheetButton(3)->click();
  EXPECT_EQ(Board()->Active(), 3);
  const QPointer<QToolButton> gone = manager->SheetButton(2);
  manager->DeleteLayer(Board()->GetItem(2));
  EXPECT_TRUE(gone.isNull());
  EXPECT_EQ(toolbar.actions().size(), 10);
  // Deleting sheet 2 moves S10 from index 10 to 9, so it gains a hint. The active sheet slides
  // from index 3 to 2 in the same way, and the check mark must follow it.
  EXPECT_EQ(manager->SheetButton(9)->toolTip(), QStringLiteral("S10 (Alt+9)"));
  EXPECT_TRUE(manager->SheetButton(2)->isChecked());

  // Renamed sheets renew their buttons; a cleared desktop has none.
  Board()->GetItem(1)->SetCaption(QStringLiteral("Main"));
  EXPECT_EQ(manager->SheetButton(1)->toolTip(), QStringLiteral("Main (Alt+1)"));
  manager->Clear();
  EXPECT_EQ(toolbar.actions().size(), 1);
  // The toolbar is local to this test, so the manager that works on it must go before it does;
  // TearDown would come too late.
  manager.reset();
}

}  // namespace
}  // namespace shell

#include "desktop_manager_test.moc"
