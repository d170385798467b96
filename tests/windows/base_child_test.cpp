// The desktop windows' base on a real board of the window manager: the
// factory registry, the window's node in the three layout modes, the caption
// with its instance number, the out-of-view rule, the caption menu and the
// hosting frame; and a desktop saved and rebuilt through the registry.
#include "windows/base_child.h"

#include "controls/desktop/mdi_board.h"
#include "controls/desktop/mdi_layer.h"
#include "controls/desktop/mdi_system.h"
#include "desktop_host_double.h"
#include "forms/application.h"
#include "forms/forms_test_helpers.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "vyx_test.h"
#include "windows/window_node.h"
#include "windows_test_helpers.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <functional>

namespace windows {
namespace {

using controls::THeaderPosition;
using controls::TMDIFrame;
using controls::TWindowState;

// A table window stand-in: the factory "TestTable"; its code is set by whoever opens it.
class TestTableWindow : public TfrBaseChild {
  VYX_CHILD_CLASS(TestTableWindow)

public:
  explicit TestTableWindow(QWidget* Owner = nullptr) : TfrBaseChild(Owner) {}
  // The special windows below inherit this name and with it the factory. That is why asking
  // TestSpecialWindow for the class of a code gives the same answer as asking TestTableWindow.
  static QString LayoutName() { return QStringLiteral("TestTable"); }
  // This is what ends up in the node's Code attribute. An empty code writes no attribute at all.
  QString LayoutCode() override { return Code; }
  QString Code;
};

// A special table window registered under a code of the "TestTable" factory.
class TestSpecialWindow : public TestTableWindow {
  VYX_CHILD_CLASS(TestSpecialWindow)

public:
  using TestTableWindow::TestTableWindow;
};

// A second special window, registered for a code that already has one.
class TestOtherSpecialWindow : public TestTableWindow {
  VYX_CHILD_CLASS(TestOtherSpecialWindow)

public:
  using TestTableWindow::TestTableWindow;
};

// A kind whose caption never shows its number.
class TestNoNumberWindow : public TfrBaseChild {
  VYX_CHILD_CLASS(TestNoNumberWindow)

public:
  explicit TestNoNumberWindow(QWidget* Owner = nullptr) : TfrBaseChild(Owner) {}
  static QString LayoutName() { return QStringLiteral("TestNoNumber"); }
  // Static, because it describes the kind and not a single window. The caption then leaves the
  // number out although the window still has one.
  static TChildBehaviour Behaviour() { return {cbNoInstanceIndex}; }
};

// A kind without a factory name.
class TestLooseWindow : public TfrBaseChild {
  VYX_CHILD_CLASS(TestLooseWindow)

public:
  using TfrBaseChild::TfrBaseChild;
};

// A kind whose factory is never registered.
class TestOrphanWindow : public TfrBaseChild {
  VYX_CHILD_CLASS(TestOrphanWindow)

public:
  using TfrBaseChild::TfrBaseChild;
  // A name without a registered factory is an error when a class is looked up through it.
  // TestLooseWindow, which has no name, gets itself back instead.
  static QString LayoutName() { return QStringLiteral("TestOrphan"); }
};

// Reads its node through a hook that fails after recording the snapping switch.
class TestFailingWindow : public TestTableWindow {
public:
  using TestTableWindow::TestTableWindow;
  // Starts as true so that the later check for false also fails if LoadPosition was never called.
  bool SnappingDuringLoad = true;

protected:
  // The base class reads the position first, so the failure comes from the middle of a load that
  // has already changed something. The switch is recorded before the throw because nothing after
  // it runs.
  void LoadPosition(const rtl::XmlNode& Source, TLayoutMode Mode) override {
    TestTableWindow::LoadPosition(Source, Mode);
    SnappingDuringLoad = DesktopHost()->Desktop().Snapping().Enabled();
    throw rtl::Exception(QStringLiteral("broken node"));
  }
};

// A frame that counts the focus it is asked to take.
class FocusCountingFrame : public TMDIFrame {
public:
  using TMDIFrame::TMDIFrame;
  // Counts only and does not call the base class, so the frame never takes the real focus and the
  // count does not depend on the window system.
  void SetFocus() override { ++Focused; }
  int Focused = 0;
};

// Runs before each test of the fixture, so registering the same kinds again has to be harmless.
// The factory must come before its children: RegisterChild throws when the class has no registered
// factory.
void RegisterTestKinds() {
  TfrBaseChild::RegisterFactory(ClassOf<TestTableWindow>());
  TfrBaseChild::RegisterFactory(ClassOf<TestNoNumberWindow>());
  ClassOf<TestTableWindow>()->RegisterChild(QStringLiteral("TRADES"), ClassOf<TestSpecialWindow>());
  // The same code in lower case. Codes are compared without regard to case, so this one is already
  // taken and the first class, TestSpecialWindow, keeps it.
  ClassOf<TestTableWindow>()->RegisterChild(QStringLiteral("trades"), ClassOf<TestOtherSpecialWindow>());
}

// A window element as text: its attributes as "name=value", then each child
// with its attributes (or its text), all in document order.
QString ChildNodeText(const rtl::XmlNode& Window) {
  QStringList parts;
  for (const QString& name : Window.AttributeNames()) parts << name + u'=' + Window.Attribute(name);
  for (const rtl::XmlNode& child : Window.Elements()) {
    QStringList attrs;
    for (const QString& name : child.AttributeNames()) attrs << name + u'=' + child.Attribute(name);
    // Attributes take precedence over text: Position shows its attributes, while Instance has none
    // and shows its number.
    parts << child.Name() + u'(' + (attrs.isEmpty() ? child.Text() : attrs.join(u' ')) + u')';
  }
  return parts.join(u' ');
}

class BaseChild : public ::testing::Test {
protected:
  // The application object has to exist before the first widget is created, so EnsureApplication
  // comes first.
  void SetUp() override {
    testing::EnsureApplication();
    RegisterTestKinds();
    screen = std::make_unique<QWidget>();
    screen->resize(800, 500);
    board = host.Desktop().Append(screen.get());
    sheet = board->Append(QStringLiteral("Orders"), -1, QString());
    board->SetActive(1);
    screen->show();
    // Off by default so that frames stay exactly where a test puts them. The tests that watch the
    // switch being restored turn it on themselves.
    host.Desktop().Snapping().SetEnabled(false);
    // The handler is global, and a test may replace it with a lambda that refers to its own local
    // variables. TearDown puts the old one back before anything can call into a finished test.
    savedOnException = forms::OnException;
  }
  void TearDown() override {
    // The shifts are globals too. Left at 16, they would move the windows saved by later tests.
    LayoutShiftX = LayoutShiftY = 0;
    forms::OnException = savedOnException;
  }

  // A window of the class hosted on the sheet, shown at the given place.
  template <class T = TestTableWindow>
  T* Open(const QString& Caption, int Instance, const QRect& Bounds) {
    // A raw pointer, because the frame made by Append takes the window over: deleting the frame
    // deletes the window. Tests therefore get rid of a window through Frame().
    auto* window = new T();
    window->SetCaption(Caption);
    window->SetInstanceIndex(Instance);
    TMDIFrame* frame = sheet->Append(window);
    // The place and size are set before Display, because Display moves a frame that it finds out
    // of view.
    frame->SetLocation(Bounds.left(), Bounds.top());
    frame->RequestSize(Bounds.width(), Bounds.height());
    window->Display();
    return window;
  }

  // Members are destroyed in reverse order, so the screen and the widgets under it go while the
  // host still exists. Keep host declared before screen.
  DesktopHostDouble host;
  std::unique_ptr<QWidget> screen;
  controls::TMDIBoard* board = nullptr;
  controls::TMDILayer* sheet = nullptr;
  forms::TExceptionEvent savedOnException;
};

// ---- The registry -------------------------------------------------------------------

TEST_F(BaseChild, RegistryFindsFactoriesAndClassesWithoutRegardToCase) {
  TfrBaseChild::RegisterFactory(ClassOf<TestTableWindow>());  // again: nothing changes
  TfrBaseChild::RegisterFactory(ClassOf<TestLooseWindow>());  // no name: not registered
  // The lookup by factory name ignores case and answers null for an unknown or empty name, whereas
  // FindChildClass throws for an unknown code.
  EXPECT_EQ(TfrBaseChild::GetChildFactory(QStringLiteral("testtable")), ClassOf<TestTableWindow>());
  EXPECT_EQ(TfrBaseChild::GetChildFactory(QStringLiteral("TestOrphan")), nullptr);
  EXPECT_EQ(TfrBaseChild::GetChildFactory(QString()), nullptr);

  struct Case {
    // Clazz is the class that is asked, Code the window code and Expect the class that should be
    // created for it.
    TBaseChildClass Clazz;
    const char* Code;
    TBaseChildClass Expect;
  };
  const Case cases[] = {
      {ClassOf<TestTableWindow>(), "TRADES", ClassOf<TestSpecialWindow>()},
      {ClassOf<TestTableWindow>(), "Trades", ClassOf<TestSpecialWindow>()},  // the second class was ignored
      {ClassOf<TestTableWindow>(), "ORDERS", ClassOf<TestTableWindow>()},    // plain table window
      {ClassOf<TestSpecialWindow>(), "ORDERS", ClassOf<TestTableWindow>()},  // a subclass asks its factory
      {ClassOf<TestLooseWindow>(), "TRADES", ClassOf<TestLooseWindow>()},    // no factory name: itself
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.Clazz->GetChildClass(QString::fromLatin1(c.Code)), c.Expect) << qPrintable(c.Clazz->LayoutName()) << " " << c.Code;

  // This lookup starts from the code alone, with no factory given, and it ignores case as well.
  EXPECT_EQ(TfrBaseChild::FindChildClass(QStringLiteral("trades")), ClassOf<TestSpecialWindow>());
}

TEST_F(BaseChild, RegistryReportsWhatIsMissing) {
  // Returns the text of the exception, or an empty string when nothing is thrown. A missing
  // exception thus shows up as a text that does not match.
  const auto message = [](const std::function<void()>& Call) {
    try {
      Call();
    } catch (const rtl::Exception& e) {
      return e.Message();
    }
    return QString();
  };
  EXPECT_EQ(message([] { ClassOf<TestOrphanWindow>()->GetChildClass(QStringLiteral("X")); }),
            QStringLiteral("Factory for TestOrphan not found"));
  EXPECT_EQ(message([] {
              // Registering a child goes through the class's factory just as looking one up does,
              // so both fail with the same message.
              ClassOf<TestOrphanWindow>()->RegisterChild(QStringLiteral("X"), ClassOf<TestLooseWindow>());
            }),
            QStringLiteral("Factory for TestOrphan not found"));
  EXPECT_THROW(TfrBaseChild::FindChildClass(QStringLiteral("NOSUCHCODE")), rtl::EAssertionFailed);
  // Only the start of the text is compared, so whatever follows the message does not matter.
  EXPECT_TRUE(message([] { TfrBaseChild::FindChildClass(QStringLiteral("NOSUCHCODE")); })
                  .startsWith(QStringLiteral("Factory info with code NOSUCHCODE not found")));
}

TEST_F(BaseChild, ClassCreatesWindowsOfItsKind) {
  // The new window has no frame yet and belongs to the caller, so here the unique_ptr frees it.
  std::unique_ptr<TfrBaseChild> window = ClassOf<TestSpecialWindow>()->Create(nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_NE(dynamic_cast<TestSpecialWindow*>(window.get()), nullptr);
  // The created object must report the special class itself, not the factory that the class was
  // registered with.
  EXPECT_EQ(window->ChildClass(), ClassOf<TestSpecialWindow>());
  EXPECT_TRUE(window->objectName().isEmpty());
}

// ---- The window node ----------------------------------------------------------------

TEST_F(BaseChild, WritesTheNodeOfEachMode) {
  struct Case {
    const char* Name;
    TLayoutMode Mode;
    // Changes the window after it is opened and before it is saved. Null saves it just as it was
    // opened.
    std::function<void(TestTableWindow*)> Prepare;
    const char* Expect;
  };
  // A header on top, visible and of normal size writes no attributes; only deviations are written.
  // Minimized and maximized windows save their normal rectangle plus a flag, so they can later be
  // restored to it. A duplicate moves by the shift but keeps its size: x = 30 + 16 = 46 and y = 40
  // + 16 = 56.
  const Case cases[] = {
      {"complete", lmComplete, nullptr, "Code=ORDERS Position(x=30 y=40 w=300 h=200) Instance(2)"},
      {"last used: no instance", lmLastUsed, nullptr, "Code=ORDERS Position(x=30 y=40 w=300 h=200)"},
      {"template: size only, attributes kept", lmTemplate, nullptr, "Code=KEEP Stale=1 Position(w=300 h=200)"},
      {"no instance number", lmComplete, [](TestTableWindow* W) { W->SetInstanceIndex(0); },
       "Code=ORDERS Position(x=30 y=40 w=300 h=200)"},
      {"no code", lmComplete, [](TestTableWindow* W) { W->Code.clear(); },
       "Position(x=30 y=40 w=300 h=200) Instance(2)"},
      {"header hidden, left, tiny", lmComplete,
       [](TestTableWindow* W) {
         // All three header settings are changed at once, so one case shows that each gets its own
         // attribute: align, tiny and header.
         W->Frame()->Header().SetPosition(THeaderPosition::hpLeft);
         W->Frame()->Header().SetTinySize(true);
         W->Frame()->Header().SetVisible(false);
       },
       "Code=ORDERS Position(x=30 y=40 w=300 h=200 header=hide align=left tiny=1) Instance(2)"},
      {"template ignores the header", lmTemplate, [](TestTableWindow* W) { W->Frame()->Header().SetTinySize(true); },
       "Code=KEEP Stale=1 Position(w=300 h=200)"},
      {"minimized: the normal rectangle", lmComplete, [](TestTableWindow* W) { W->Frame()->Minimize(); },
       "Code=ORDERS Position(x=30 y=40 w=300 h=200 minimized=1) Instance(2)"},
      {"maximized: the normal rectangle", lmLastUsed, [](TestTableWindow* W) { W->Frame()->Maximize(); },
       "Code=ORDERS Position(x=30 y=40 w=300 h=200 maximized=1)"},
      {"duplicated: shifted by 16", lmLastUsed, [](TestTableWindow*) { LayoutShiftX = LayoutShiftY = 16; },
       "Code=ORDERS Position(x=46 y=56 w=300 h=200)"},
  };
  for (const Case& c : cases) {
    auto* window = Open(QStringLiteral("Orders"), 2, QRect(30, 40, 300, 200));
    window->Code = QStringLiteral("ORDERS");
    if (c.Prepare) c.Prepare(window);
    rtl::XmlDocument doc(QStringLiteral("Table"));
    const rtl::XmlNode node = doc.DocumentElement();
    // The node is not empty on purpose. Complete and last-used saving must replace the old
    // attributes, so KEEP and Stale vanish, even when the window has no code of its own. A
    // template keeps them. The Params child has to go in all three modes.
    node.SetAttribute(QStringLiteral("Code"), QStringLiteral("KEEP"));
    node.SetAttribute(QStringLiteral("Stale"), QStringLiteral("1"));
    node.AppendElement(QStringLiteral("Params"));
    window->SaveLayout(node, c.Mode);
    EXPECT_EQ(ChildNodeText(node), QString::fromLatin1(c.Expect)) << c.Name;
    // Reset inside the loop, since the shift is global and would otherwise change the positions of
    // any case added after the last one.
    LayoutShiftX = LayoutShiftY = 0;
    delete window->Frame();
  }
}

// The reader on its own: what a node gives over a window's present placement.
TEST(WindowNode, ReadsWhatTheModeAllows) {
  // What the window has before the node is read. A value that the node lacks, or that the mode
  // does not allow, has to stay as it is here.
  TWindowPlacement present;
  present.Bounds = QRect(10, 20, 400, 300);
  present.InstanceIndex = 7;
  const QRect container(0, 0, 800, 600);
  struct Case {
    const char* Name;
    // The children of the window element. The loop below wraps them in a Table element to make a
    // complete document.
    const char* Node;
    TLayoutMode Mode;
    // False passes no container, and the snap attributes then have nothing to stretch to.
    bool WithContainer;
    std::function<void(TWindowPlacement&)> Expect;
  };
  // In the 800 x 600 container, snapright at x = 100 gives the width 800 - 100 = 700, and
  // snapbottom at y = 100 the height 600 - 100 = 500. A window stretches only if its edge is more
  // than a quarter of its width away: for w = 400 and x = 700 the rest is 100, exactly a quarter,
  // so 400 stays, while x = 699 leaves 101 and becomes the width. A template ignores x = 500 and
  // counts from the present left: 800 - 10 = 790.
  const Case cases[] = {
      {"template ignores place, header and state",
       R"(<Position x="1" y="2" w="50" h="60" align="left" header="hide" tiny="1" maximized="1"/><Instance>3</Instance>)",
       lmTemplate, true, [](TWindowPlacement& P) { P.Bounds.setSize(QSize(50, 60)); }},
      {"complete reads everything",
       R"(<Position x="1" y="2" w="50" h="60" align="left" header="hide" tiny="1" maximized="1"/><Instance>3</Instance>)",
       lmComplete, true,
       [](TWindowPlacement& P) {
         // The template case above reads this same node and may take only the size from it.
         // Complete mode takes the place, the header, the state and the number as well.
         P.Bounds = QRect(1, 2, 50, 60);
         P.HeaderLeft = true;
         P.HeaderVisible = false;
         P.HeaderTiny = true;
         P.State = psMaximized;
         P.InstanceIndex = 3;
       }},
      {"last used keeps the number", R"(<Position x="1" y="2"/><Instance>3</Instance>)", lmLastUsed, true,
       [](TWindowPlacement& P) { P.Bounds.moveTo(1, 2); }},
      {"minimized comes back normal", R"(<Position minimized="1" maximized="1"/>)", lmComplete, true, nullptr},
      {"the document's own true", R"(<Position tiny="true" maximized="True"/>)", lmLastUsed, true,
       [](TWindowPlacement& P) {
         // Flags are accepted as "true" in either spelling as well as "1".
         P.HeaderTiny = true;
         P.State = psMaximized;
       }},
      {"no attributes: as it was", R"(<Position/>)", lmComplete, true, nullptr},
      {"no Position: not even the number", R"(<Instance>3</Instance>)", lmComplete, true, nullptr},
      {"a number that is none", R"(<Position/><Instance>abc</Instance>)", lmComplete, true, nullptr},
      {"snapright stretches", R"(<Position x="100" w="400" snapright="1"/>)", lmComplete, true,
       [](TWindowPlacement& P) { P.Bounds = QRect(100, 20, 700, 300); }},
      {"snapbottom stretches", R"(<Position y="100" h="300" snapbottom="1"/>)", lmComplete, true,
       [](TWindowPlacement& P) { P.Bounds = QRect(10, 100, 400, 500); }},
      {"snapright with an edge a quarter away keeps the width", R"(<Position x="700" w="400" snapright="1"/>)",
       lmComplete, true, [](TWindowPlacement& P) { P.Bounds.moveLeft(700); }},
      {"snapright just past a quarter", R"(<Position x="699" w="400" snapright="1"/>)", lmComplete, true,
       [](TWindowPlacement& P) { P.Bounds = QRect(699, 20, 101, 300); }},
      {"no container, no snapping", R"(<Position x="100" w="400" snapright="1"/>)", lmComplete, false,
       [](TWindowPlacement& P) { P.Bounds.moveLeft(100); }},
      {"template snaps from the present left", R"(<Position x="500" w="400" snapright="1"/>)", lmTemplate, true,
       [](TWindowPlacement& P) { P.Bounds.setWidth(790); }},
  };
  for (const Case& c : cases) {
    rtl::XmlDocument doc;
    doc.LoadFromText(QStringLiteral("<Table>") + QString::fromLatin1(c.Node) + QStringLiteral("</Table>"));
    // Starting from the present placement, each case names only what the node may change, and a
    // null Expect demands that nothing changes. That is the rule for a minimized window, even if
    // it is marked maximized too, for a node without Position, whose number is then ignored, and
    // for a number that cannot be read.
    TWindowPlacement expect = present;
    if (c.Expect) c.Expect(expect);
    const TWindowPlacement read =
        ReadWindowPlacement(doc.DocumentElement(), c.Mode, present, c.WithContainer ? &container : nullptr);
    // The rectangle is compared on its own first, so a failure tells whether the bounds or some
    // other field is wrong.
    EXPECT_EQ(read.Bounds, expect.Bounds) << c.Name;
    EXPECT_EQ(read, expect) << c.Name;
  }
}

TEST_F(BaseChild, NodesReadBackInTheThreeModes) {
  struct Case {
    TLayoutMode Mode;
    QRect Bounds;
    int Instance;
    bool HeaderLeft;
  };
  // Written from one window, read into a fresh one at (0,0) 200 x 100 with number 9.
  const Case cases[] = {
      {lmComplete, QRect(30, 40, 300, 200), 3, true},
      {lmLastUsed, QRect(30, 40, 300, 200), 9, true},
      {lmTemplate, QRect(0, 0, 300, 200), 9, false},
  };
  for (const Case& c : cases) {
    auto* source = Open(QStringLiteral("A"), 3, QRect(30, 40, 300, 200));
    // The header goes to the left because top is what a fresh frame has: only a side that differs
    // shows whether the mode carried it over.
    source->Frame()->Header().SetPosition(THeaderPosition::hpLeft);
    rtl::XmlDocument doc(QStringLiteral("Table"));
    source->SaveLayout(doc.DocumentElement(), c.Mode);
    // The source is gone before the target exists, so whatever the target shows can only come from
    // the node or from its own start values.
    delete source->Frame();

    auto* target = new TestTableWindow();
    // Nine differs from the saved 3. Complete mode must replace it, and the other two modes must
    // leave it alone.
    target->SetInstanceIndex(9);
    TMDIFrame* frame = sheet->Append(target);
    frame->SetBounds(QRectF(0, 0, 200, 100));
    // The window is already in its frame, since the frame's bounds and header are what the node
    // sets. A template brings only the size, so that target stays at (0, 0) with its header on
    // top.
    target->LoadLayout(doc.DocumentElement(), c.Mode);
    target->Display();
    EXPECT_EQ(frame->BoundsRect().toRect(), c.Bounds) << c.Mode;
    EXPECT_EQ(target->InstanceIndex(), c.Instance) << c.Mode;
    EXPECT_EQ(frame->Header().Position() == THeaderPosition::hpLeft, c.HeaderLeft) << c.Mode;
    delete frame;
  }
}

TEST_F(BaseChild, FailedLoadIsShownAndSnappingComesBack) {
  QStringList shown;
  // Takes the place of the global handler and collects the messages. TearDown restores the old
  // one, which matters because this lambda refers to a local list.
  forms::OnException = [&shown](const std::exception& E) { shown << QString::fromUtf8(E.what()); };
  // Turned on first, as the fixture leaves it off. Otherwise the check that it is on again after
  // the load would prove nothing.
  host.Desktop().Snapping().SetEnabled(true);
  auto* window = new TestFailingWindow();
  sheet->Append(window);
  rtl::XmlDocument doc;
  doc.LoadFromText(QStringLiteral(R"(<Table><Position w="321" h="123"/></Table>)"));
  // LoadLayout must not let the exception out. It hands it to forms::OnException, and it has to
  // switch snapping back on along that path too, or one broken node would leave snapping off for
  // the whole desktop.
  EXPECT_NO_THROW(window->LoadLayout(doc.DocumentElement(), lmComplete));
  EXPECT_EQ(shown, QStringList{QStringLiteral("broken node")});
  EXPECT_FALSE(window->SnappingDuringLoad);
  EXPECT_TRUE(host.Desktop().Snapping().Enabled());
}

// ---- Caption, view and display --------------------------------------------------------

TEST_F(BaseChild, CaptionShowsTheNumberUnlessTheKindForbidsIt) {
  struct Case {
    bool NoNumberKind;
    int Instance;
    const char* Expect;
  };
  const Case cases[] = {{false, 0, "Orders"}, {false, 2, "Orders: 2"}, {true, 3, "Orders"}};
  for (const Case& c : cases) {
    // The cast is needed because the two classes are siblings: without it the two branches of the
    // conditional have no common pointer type.
    TfrBaseChild* window = c.NoNumberKind ? static_cast<TfrBaseChild*>(new TestNoNumberWindow()) : new TestTableWindow();
    window->SetInstanceIndex(c.Instance);
    window->SetCaption(QStringLiteral("Orders"));
    // The number and the caption are set while the window has no frame, so the frame has to pick
    // both up when it takes the window. The tooltip must show the same text as the caption.
    TMDIFrame* frame = sheet->Append(window);
    EXPECT_EQ(frame->Caption(), QString::fromLatin1(c.Expect));
    EXPECT_EQ(frame->toolTip(), QString::fromLatin1(c.Expect));
    delete frame;
  }
  auto* window = Open(QStringLiteral("Trades"), 1, QRect(0, 0, 200, 100));
  // On a window that is already hosted, a new number has to reach the frame's caption at once,
  // without another Display.
  window->SetInstanceIndex(4);
  EXPECT_EQ(window->Frame()->Caption(), QStringLiteral("Trades: 4"));
}

TEST_F(BaseChild, OutOfViewDependsOnKeepInside) {
  // The sheet's panel is 800 x 500.
  struct Case {
    QRect Bounds;
    bool KeepInside;
    bool Expect;
  };
  const Case cases[] = {
      {QRect(10, 10, 200, 100), true, false},    // wholly inside
      {QRect(700, 10, 200, 100), true, true},    // half inside
      {QRect(700, 10, 200, 100), false, false},  // half shows
      {QRect(750, 450, 200, 100), false, true},  // an eighth shows
      {QRect(700, 450, 200, 100), false, false}, // a quarter shows
      {QRect(900, 10, 200, 100), false, true},   // nothing shows
  };
  // One window serves all cases and is only moved, so each case must set both the place and the
  // size.
  auto* window = Open(QStringLiteral("A"), 0, QRect(0, 0, 200, 100));
  for (const Case& c : cases) {
    host.Desktop().Snapping().SetKeepInside(c.KeepInside);
    window->Frame()->SetLocation(c.Bounds.left(), c.Bounds.top());
    window->Frame()->RequestSize(c.Bounds.width(), c.Bounds.height());
    // With KeepInside a window is out of view as soon as any part of it sticks out. Without it, at
    // least a quarter of its area must show. At (750, 450) the visible part is 50 x 50 = 2,500 of
    // 20,000, an eighth, so it is out. At (700, 450) it is 100 x 50 = 5,000, exactly a quarter,
    // which is enough.
    EXPECT_EQ(window->IsOutOfView(), c.Expect) << c.Bounds.left() << "," << c.Bounds.top() << " " << c.KeepInside;
  }
  // The last cases ran with KeepInside off, so it is turned on again before the test ends.
  host.Desktop().Snapping().SetKeepInside(true);
}

TEST_F(BaseChild, DisplayFocusesOnceOnARegularDesktop) {
  for (bool regular : {true, false}) {
    host.fRegular = regular;
    // Built by hand instead of through the sheet's Append, because the test needs its own frame
    // class to count the focus.
    auto* frame = new FocusCountingFrame(sheet->Panel());
    auto* window = new TestTableWindow();
    frame->SetChild(window);
    // Far beyond the 800 x 500 panel. Display has to bring the frame to the top left corner of the
    // sheet.
    frame->SetLocation(2000, 2000);  // out of view: placed again
    window->Display();
    // The second call raises the display count but must not ask for the focus again. On a desktop
    // that is not regular even the first call must not.
    window->Display();
    EXPECT_EQ(window->DisplayCount(), 2);
    EXPECT_EQ(frame->Focused, regular ? 1 : 0);
    EXPECT_EQ(frame->pos(), QPoint(0, 0));
    EXPECT_TRUE(frame->isVisible());
    delete frame;
  }
  // A window without a frame can be displayed as well. There is nothing to place or focus, and
  // only the count goes up.
  TestTableWindow unhosted;
  unhosted.Display();
  EXPECT_EQ(unhosted.DisplayCount(), 1);
}

TEST_F(BaseChild, ActivateBringsTheWindowBack) {
  // On before the call, so the last check shows that Activate leaves the switch as it found it.
  host.Desktop().Snapping().SetEnabled(true);
  auto* frame = new FocusCountingFrame(sheet->Panel());
  auto* window = new TestTableWindow();
  frame->SetChild(window);
  window->Display();
  // Thirty pixels above the sheet's top edge, where the caption could not be reached. Activate has
  // to bring the top to 0 and keep the left at 40 and the size as it is.
  frame->SetBounds(QRectF(40, -30, 200, 100));
  // Minimized after the bounds are set, so the rectangle that comes back is the one from the line
  // above, corrected at the top.
  frame->Minimize();
  window->Activate(nullptr);
  EXPECT_EQ(frame->Status(), TWindowState::wsNormal);
  EXPECT_EQ(frame->BoundsRect(), QRectF(40, 0, 200, 100));
  EXPECT_EQ(frame->Focused, 2);  // the first Display and Activate
  EXPECT_NE(frame->FlashTimer(), nullptr);
  EXPECT_TRUE(host.Desktop().Snapping().Enabled());
  delete frame;
}

TEST_F(BaseChild, MarketIsTheBoardsOrTheActiveOne) {
  host.fMarkets[0] = table::mktFO;
  host.fMarkets[-1] = table::mktCurrency;  // the double asks for the active board, none here
  auto* window = Open(QStringLiteral("A"), 0, QRect(0, 0, 200, 100));
  EXPECT_EQ(window->Market(), table::mktFO);
  // With no frame there is no board to ask, so the window falls back to the market of the active
  // one.
  TestTableWindow unhosted;
  EXPECT_EQ(unhosted.Market(), table::mktCurrency);
}

// ---- Caption menu and hosting --------------------------------------------------------

TEST_F(BaseChild, CaptionMenuMarksAndChangesTheHeader) {
  auto* window = Open(QStringLiteral("A"), 0, QRect(0, 0, 300, 200));
  TMDIFrame* frame = window->Frame();
  controls::TPanelHeader& header = frame->Header();
  // Gives the marks as four characters in the order top, left, hide and tiny, with x for a checked
  // item. "x--x" is a tiny header on top.
  const auto marks = [&] {
    // The marks are brought up to date when the menu is about to show. Emitting the signal does
    // that without opening a popup, and without it the items would still show the previous state.
    emit window->CaptionMenu()->aboutToShow();
    QString text;
    for (QAction* item : {window->CaptionTop(), window->CaptionLeft(), window->CaptionHide(), window->CaptionTiny()})
      text += item->isChecked() ? u'x' : u'-';
    return text;
  };
  EXPECT_EQ(marks(), QStringLiteral("x---"));
  EXPECT_FALSE(window->CaptionHide()->isVisible());
  EXPECT_EQ(window->NewWindow()->text(), QStringLiteral("&New Window"));
  EXPECT_EQ(window->MoveToSheet()->title(), QStringLiteral("Move To Sheet"));
  EXPECT_EQ(window->AlwaysOnTop()->text(), QStringLiteral("On &Top of All Sheets"));
  EXPECT_EQ(window->WinHeader()->title(), QStringLiteral("Window Header"));
  EXPECT_EQ(window->CloseWindow()->text(), QStringLiteral("&Close"));

  // Changing the size leaves the side alone: top stays marked next to tiny.
  window->CaptionTiny()->trigger();
  EXPECT_TRUE(header.TinySize());
  EXPECT_EQ(marks(), QStringLiteral("x--x"));
  // "Hide" is never shown, so the user cannot click it; the window manager can.
  window->HeaderPositionClick(window->CaptionHide());
  EXPECT_FALSE(header.Visible());
  // While the header is hidden neither side is marked, only "Hide". The tiny mark is independent
  // of that and stays.
  EXPECT_EQ(marks(), QStringLiteral("--xx"));
  window->CaptionTiny()->trigger();  // toggles back and shows the header
  EXPECT_FALSE(header.TinySize());
  EXPECT_TRUE(header.Visible());
  // Minimized on purpose: choosing a side has to restore the window as well as move the header.
  frame->Minimize();
  window->CaptionLeft()->trigger();  // another side: the window opens first
  EXPECT_EQ(frame->Status(), TWindowState::wsNormal);
  EXPECT_EQ(header.Position(), THeaderPosition::hpLeft);
  EXPECT_EQ(marks(), QStringLiteral("-x--"));
  // Hidden while it is on the left. Choosing the top must both move the header and show it again.
  header.SetVisible(false);
  window->CaptionTop()->trigger();
  EXPECT_EQ(header.Position(), THeaderPosition::hpTop);
  EXPECT_TRUE(header.Visible());
}

TEST_F(BaseChild, CaptionMenuItemsUseTheMainWindowsActions) {
  auto* window = Open(QStringLiteral("A"), 0, QRect(0, 0, 300, 200));
  QAction* onTop = host.MainAction(QStringLiteral("AlwaysOnTop"));
  // A QAction ignores setChecked unless it is checkable, so the order of these two lines matters.
  onTop->setCheckable(true);
  onTop->setChecked(true);
  host.MainAction(QStringLiteral("CopyWindow"))->setEnabled(false);
  // The items take over the state of the main window's actions when the menu is about to show: the
  // check mark of one and the disabled state of the other.
  emit window->CaptionMenu()->aboutToShow();
  EXPECT_TRUE(window->AlwaysOnTop()->isChecked());
  EXPECT_FALSE(window->NewWindow()->isEnabled());

  for (const char* name : {"CopyWindow", "AlwaysOnTop", "CloseWindow"}) {
    QAction* action = host.MainAction(QString::fromLatin1(name));
    // CopyWindow was disabled above, and a disabled QAction does not emit triggered. The menu item
    // has to be enabled too, a few lines below, because it copied that state.
    action->setEnabled(true);
    // A new spy for each action. Exactly one signal is expected, so an item that is connected
    // twice fails as well.
    QSignalSpy spy(action, &QAction::triggered);
    QAction* item = QString::fromLatin1(name) == u"CopyWindow"    ? window->NewWindow()
                    : QString::fromLatin1(name) == u"AlwaysOnTop" ? window->AlwaysOnTop()
                                                                  : window->CloseWindow();
    item->setEnabled(true);
    item->trigger();
    EXPECT_EQ(spy.count(), 1) << name;
  }
  // The submenu is filled when it is about to show, so its entries can be read only after this
  // signal.
  emit window->MoveToSheet()->aboutToShow();
  // An assertion and not a mere expectation, because the next line reads the first entry.
  ASSERT_EQ(window->MoveToSheet()->actions().size(), 1);
  EXPECT_EQ(window->MoveToSheet()->actions()[0]->text(), QStringLiteral("New Sheet"));
}

TEST_F(BaseChild, HostingMovesTheMenuToTheNewFrame) {
  auto* window = Open(QStringLiteral("Orders"), 2, QRect(0, 0, 300, 200));
  TMDIFrame* first = window->Frame();
  EXPECT_EQ(first->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(first->Images(), host.Images());

  // The same frame again: nothing is set up again.
  first->RequestSize(250, 150);
  window->SetFrame(first);
  EXPECT_EQ(first->size(), QSize(250, 150));

  auto second = std::make_unique<TMDIFrame>(sheet->Panel());
  // A new frame takes its size from the window it receives, so the window gets a size that neither
  // frame has.
  window->resize(333, 222);
  window->SetFrame(second.get());
  EXPECT_EQ(first->contextMenuPolicy(), Qt::DefaultContextMenu);
  EXPECT_EQ(second->contextMenuPolicy(), Qt::CustomContextMenu);
  EXPECT_EQ(second->size(), QSize(333, 222));
  EXPECT_EQ(second->Caption(), QStringLiteral("Orders: 2"));
  EXPECT_EQ(second->Images(), host.Images());

  // The signal of the frame that was left must no longer reach the window, or a right click on the
  // old frame would open the menu of a window that has moved away.
  emit first->customContextMenuRequested(QPoint(5, 5));
  EXPECT_FALSE(window->CaptionMenu()->isVisible());
  emit second->customContextMenuRequested(QPoint(5, 5));
  EXPECT_TRUE(window->CaptionMenu()->isVisible());
  // Closed again before the window changes frames, so no popup stays open when the test ends.
  window->CaptionMenu()->hide();
  window->SetFrame(first);  // back, so that the first frame frees the window
}

// ---- A desktop saved and rebuilt ------------------------------------------------------

TEST_F(BaseChild, TwoWindowsSavedClosedAndRebuiltThroughTheRegistry) {
  auto* orders = Open(QStringLiteral("Orders"), 1, QRect(20, 20, 320, 200));
  orders->Code = QStringLiteral("ORDERS");
  orders->Frame()->Header().SetPosition(THeaderPosition::hpLeft);
  // The registry answers TRADES with TestSpecialWindow. The cast is valid because that class
  // derives from TestTableWindow, and release gives up ownership since the frame made by Append
  // takes it over.
  auto* trades = static_cast<TestTableWindow*>(ClassOf<TestTableWindow>()->GetChildClass(QStringLiteral("TRADES"))
                                                   ->Create(nullptr)
                                                   .release());
  trades->Code = QStringLiteral("TRADES");
  trades->SetCaption(QStringLiteral("Trades"));
  trades->SetInstanceIndex(2);
  sheet->Append(trades);
  trades->Display();
  trades->Frame()->Header().SetTinySize(true);
  // The user moves the trades window.
  trades->Frame()->SetBounds(QRectF(380, 150, 360, 240));

  // Saved as the window manager saves a sheet: one element per window, named by its kind.
  rtl::XmlDocument doc(QStringLiteral("Sheet"));
  // What the user saw before the desktop was closed. It is copied by value because the windows and
  // frames are gone when it is compared.
  struct Was {
    QRect Bounds;
    QString Caption;
    bool Left, Tiny;
  };
  std::vector<Was> was;
  for (int i = 0; i < sheet->Count(); ++i) {
    auto* window = dynamic_cast<TfrBaseChild*>(sheet->GetItem(i)->Child());
    // Both windows are saved under the element name TestTable, as the special class inherits its
    // factory's name. Only the Code attribute tells them apart when they are rebuilt.
    window->SaveLayout(doc.DocumentElement().AppendElement(window->ChildClass()->LayoutName()), lmComplete);
    const TMDIFrame* frame = window->Frame();
    was.push_back({frame->BoundsRect().toRect(), frame->Caption(),
                   frame->Header().Position() == THeaderPosition::hpLeft, frame->Header().TinySize()});
  }
  EXPECT_EQ(was[1].Bounds, QRect(380, 150, 360, 240));
  SaveScreenshot(screen.get(), QStringLiteral("child_windows.png"));
  // Frees both windows along with their frames, so orders and trades must not be used from here
  // on. Only the document and the copied values are left to rebuild from.
  sheet->Clear();
  ASSERT_EQ(sheet->Count(), 0);

  // The elements stand in the order of the sheet, so each rebuilt window gets the same index as
  // its entry in was.
  for (const rtl::XmlNode& node : doc.DocumentElement().Elements()) {
    const TChildFactory factory = TfrBaseChild::GetChildFactory(node.Name());
    ASSERT_NE(factory, nullptr) << qPrintable(node.Name());
    const QString code = node.Attribute(QStringLiteral("Code"));
    // The element name leads to the factory, and the code then picks the class: a plain table
    // window for ORDERS and the special one for TRADES.
    std::unique_ptr<TfrBaseChild> created = factory->GetChildClass(code)->Create(nullptr);
    auto* window = static_cast<TestTableWindow*>(created.release());
    window->Code = code;
    // The node holds neither the caption text nor the code as the window's own setting, so whoever
    // opens the window supplies them. The number after the caption does come from the node.
    window->SetCaption(code == u"TRADES" ? QStringLiteral("Trades") : QStringLiteral("Orders"));
    sheet->Append(window);
    // The frame has to exist before the node is read, as it receives the bounds and the header.
    // Display follows last, when the final place is known.
    window->LoadLayout(node, lmComplete);
    window->Display();
  }
  // Asserted, because the lines below read both frames by index.
  ASSERT_EQ(sheet->Count(), 2);
  EXPECT_NE(dynamic_cast<TestSpecialWindow*>(sheet->GetItem(1)->Child()), nullptr);
  for (int i = 0; i < 2; ++i) {
    const TMDIFrame* frame = sheet->GetItem(i);
    EXPECT_EQ(frame->BoundsRect().toRect(), was[i].Bounds) << i;
    EXPECT_EQ(frame->Caption(), was[i].Caption) << i;
    EXPECT_EQ(frame->Header().Position() == THeaderPosition::hpLeft, was[i].Left) << i;
    EXPECT_EQ(frame->Header().TinySize(), was[i].Tiny) << i;
  }
  // The full captions are spelled out once, so the comparison above cannot succeed on two captions
  // that both lack their number.
  EXPECT_EQ(was[0].Caption, QStringLiteral("Orders: 1"));
  EXPECT_EQ(was[1].Caption, QStringLiteral("Trades: 2"));
}

}  // namespace
}  // namespace windows
