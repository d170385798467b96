// The desktop manager's section of the desktop document on a real window
// manager, offscreen, with a stub window kind registered under its layout
// name: what Save writes and in which order, and how Load rebuilds boards,
// sheets and windows from hand-written documents, its modes, its limits and
// the nodes it skips.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "desktop_manager_host_double.h"
#include "connection/logon_test_setup.h"
#include "controls/actions/context_action.h"
#include "forms/forms_test_helpers.h"
#include "foundation/rights/access_manager.h"
#include "rtl/exceptions.h"
#include "shell/desktop_manager.h"
#include "shell/desktop_persistence.h"
#include "shell/sheet_icons.h"
#include "table/params.h"
#include "table_actions/context.h"

// The program's start-up makes the module sheets available; rcc defines the
// initialiser in the global namespace.
static void InitModuleSheetsForTest() { Q_INIT_RESOURCE(module_sheets); }

namespace shell {
namespace {

using controls::TMDILayer;
using windows::TfrBaseChild;

// How many windows a test wants to fail, and how.
int gFailNextWindows = 0;
// Read only while gFailNextWindows is above zero. Both are globals, so SetUp resets them, or a
// failure left over from one test would strike in the next.
bool gFailWithAbort = false;

// A window that keeps a tag in its node, so that a test can tell windows
// apart after a load; it may be told to fail while being made.
class PersistedWindow : public ContextWindowStub {
  Q_OBJECT
  VYX_CHILD_CLASS(PersistedWindow)

public:
  using ContextWindowStub::ContextWindowStub;
  // The element name of this window in a document: a node <Persisted> is matched to the registered
  // factory by it, and saved windows carry it.
  static QString LayoutName() { return QStringLiteral("Persisted"); }
  // The counter goes down before the throw, so a count of 1 fails just the first window displayed
  // and lets the following ones through. The two exception types lead to different outcomes in
  // Load: an ordinary one costs the window, EAbort ends the load.
  void Display() override {
    if (gFailNextWindows > 0) {
      --gFailNextWindows;
      if (gFailWithAbort) throw rtl::EAbort(QStringLiteral("stop"));
      throw rtl::Exception(QStringLiteral("broken"));
    }
    TfrBaseChild::Display();
  }

  QString Tag;

protected:
  // The base writes its own part first and the tag is added to the same node. The node is a
  // handle, which is why a const reference can still be written through.
  void SavePosition(const rtl::XmlNode& Target, windows::TLayoutMode Mode) override {
    TfrBaseChild::SavePosition(Target, Mode);
    Target.SetAttribute(QStringLiteral("Tag"), Tag);
  }
  // Mirrors SavePosition and has to use the same attribute name, or tags would not survive a save
  // and load.
  void LoadPosition(const rtl::XmlNode& Source, windows::TLayoutMode Mode) override {
    TfrBaseChild::LoadPosition(Source, Mode);
    Tag = Source.Attribute(QStringLiteral("Tag"));
  }
};

// The owner of the actions the user may not use: the role file lists none of
// them, so the owner decides.
class DenyingOwner : public QObject, public foundation::IExtAccessManager {
public:
  // Refuses whatever the action or code, so a window whose action belongs to this owner is not
  // restored.
  bool Accessible(QAction*, const QString&) override { return false; }
};

// A host that knows a fixed set of action codes. A window node's Code is looked up here, and the
// owner given to the action decides on access where the role file does not list it.
class PersistHost : public DesktopManagerHostDouble {
public:
  PersistHost() {
    for (const char* code : {"Secs", "Orders", "Trades"}) Allow(code, &fOwner);
    Allow("Forbidden", &fDenying);
    // Book windows: their actions carry the order methods of their books.
    Allow("Orderbook", &fOwner)->SetOrderMethods(0x3);
    Allow("RepoQuotebook", &fOwner)->SetOrderMethods(0x10000000);
    // The desktop of most tests has the equities market alone, so an action set to mktFO belongs
    // to a market without a board there.
    controls::TVyxContextAction* foreign = Allow("ForeignBook", &fOwner);
    foreign->SetOrderMethods(0x3);
    foreign->SetMarket(table::mktFO);
  }
  // An unknown code gives null and not an error; the test with "NoSuchAction" relies on this to
  // get a node with no action behind it.
  controls::TVyxContextAction* FindContextAction(QObject*, const QString& Code) override {
    const auto it = fActions.find(Code);
    return it == fActions.end() ? nullptr : it->second;
  }

private:
  // Makes the action, files it under its code and returns it so that the constructor can go on
  // setting it up. The code serves as object name and as map key, and the two have to agree. The
  // map merely points at the actions; their owners are the two members declared before it.
  controls::TVyxContextAction* Allow(const char* Code, QObject* Owner) {
    auto* action = new CodeContextAction(Owner);
    action->setObjectName(QString::fromLatin1(Code));
    fActions[QString::fromLatin1(Code)] = action;
    return action;
  }
  QObject fOwner;
  DenyingOwner fDenying;
  std::map<QString, controls::TVyxContextAction*> fActions;
};

class DesktopPersistence : public ::testing::Test {
protected:
  // The application comes first because the form and the windows need it, and the role is set
  // before Make builds the manager. Tests that need other markets call Make again, which replaces
  // the pair built here.
  void SetUp() override {
    EnsureFormsApplication();
    TfrBaseChild::RegisterFactory(windows::ClassOf<PersistedWindow>());
    gFailNextWindows = 0;
    gFailWithAbort = false;
    // The rights check asks for the user's role, as after a logon.
    zyntest::LoadRoles();
    foundation::AccessManager().SetupUserRole(1, 0, QStringLiteral("Trader"));
    Make(table::TVyxMarketTypes{table::mktEquities});
  }
  // The manager goes first, as it was built on the host and on the host's form.
  void TearDown() override {
    manager.reset();
    host.reset();
  }
  // Replaces host and manager by a new pair for the given markets, one board for each market.
  // Pointers a test took from the old pair, such as boards, sheets and windows, are invalid
  // afterwards.
  void Make(table::TVyxMarketTypes Markets) {
    manager.reset();
    // The old host's end unregisters the desktop host: it goes first.
    host.reset();
    host = std::make_unique<PersistHost>();
    // The form gets its size before the manager is built on it, so the area for windows is the
    // same in each test.
    host->fForm.resize(900, 600);
    manager = std::make_unique<TMDIManager>(nullptr, host.get(), &host->fForm, Markets);
    // Host and manager refer to each other. The manager takes the host in its constructor, so the
    // link back can be set only now.
    host->Manager = manager.get();
  }

  TRKBoard* BoardAt(int I) { return static_cast<TRKBoard*>(manager->GetItem(I)); }
  TRKBoard* Board() { return BoardAt(0); }

  // Opens a window on the active sheet of the active board, so tests set the active sheet before
  // calling it. The empty node means there is no saved layout to read. Display() is called last,
  // after the tag is set, and is the step that throws when a failure has been ordered.
  PersistedWindow* Open(const char* Code, const char* Tag) {
    rtl::Ref<table::IVyxContext> context(new CodeContext(QString::fromLatin1(Code)));
    TfrBaseChild* child =
        manager->AppendChild(windows::ClassOf<PersistedWindow>(), context.get(), rtl::XmlNode(), true);
    auto* window = static_cast<PersistedWindow*>(child);
    window->Tag = QString::fromLatin1(Tag);
    window->Display();
    return window;
  }

  // Clears the desktop and loads the document's root.
  void LoadText(const char* Xml, TMDILoadMode Mode = mdiNormal) {
    // The replace and skip modes work on what is already on the desktop, so only the normal mode
    // clears it first.
    rtl::XmlDocument document;
    document.LoadFromText(QString::fromUtf8(Xml));
    if (Mode == mdiNormal) manager->Clear();
    manager->Load(document.DocumentElement(), Mode);
  }

  // Starts at 1 because position 0 of a board holds the layer for the windows of the Global
  // section, not an ordinary sheet. Sheet numbers in the tests are therefore one higher than the
  // zero-based numbers in a document.
  QStringList Captions(int BoardIndex = 0) {
    QStringList list;
    for (int i = 1; i < BoardAt(BoardIndex)->Count(); ++i) list << BoardAt(BoardIndex)->GetItem(i)->Caption();
    return list;
  }

  // Goes through the layer's items in their own order and leaves out those whose frame holds no
  // PersistedWindow.
  QStringList Tags(const TMDILayer* Layer) {
    QStringList list;
    for (int i = 0; i < Layer->Count(); ++i)
      if (auto* w = dynamic_cast<PersistedWindow*>(ChildOfFrame(Layer->GetItem(i)))) list << w->Tag;
    return list;
  }

  // Declared before the manager so that it is also destroyed after it.
  std::unique_ptr<PersistHost> host;
  std::unique_ptr<TMDIManager> manager;
};

// One identifier in two spellings: tests hand in the lower-case form and expect the upper-case one
// in saved documents.
const char* const kAuxID = "{71ee4dfa-f2a7-452c-828a-9796297c5dbf}";
const char* const kAuxIDUpper = "{71EE4DFA-F2A7-452C-828A-9796297C5DBF}";

TEST_F(DesktopPersistence, SaveWritesTheSectionInItsOrder) {
  // After Empty() the board has its layer at position 0 and one sheet, named "Default", at
  // position 1.
  manager->Empty();
  Board()->GetItem(1)->SetCaption(QStringLiteral("Main"));
  TMDILayer* aux = Board()->Append(QStringLiteral("Aux"), 3, QString::fromLatin1(kAuxID));
  Board()->SetActive(1);
  Open("Secs", "first");
  Open("Orders", "second");
  PersistedWindow* closing = Open("Trades", "closed");
  // Deleting the frame closes the window, and the sheet keeps its layout. That is what Save later
  // writes as a node with Closed="1".
  delete closing->Frame();
  Board()->SetActive(Board()->IndexOf(aux));
  Open("Secs", "aux");
  Board()->SetActive(1);
  // Changed on the host just before saving, so that the "0" checked below is seen to come from
  // this setting.
  host->fShowLayerCaptions = false;

  rtl::XmlDocument document(QStringLiteral("Layout"));
  manager->Save(document.DocumentElement());
  const rtl::XmlNode root = document.DocumentElement();
  EXPECT_EQ(root.Attribute(QStringLiteral("Board")), QStringLiteral("0"));
  // No sheet has been deleted yet, and then no list is written at all.
  EXPECT_FALSE(root.FirstChild(QStringLiteral("DeletedLayers")));
  const rtl::XmlNode board = root.FirstChild(QStringLiteral("Board"));
  EXPECT_FALSE(board.HasAttribute(QStringLiteral("Market"))) << "one market type: no market written";
  // The active sheet is at position 1 of the board but is written as 0, because the document
  // counts ordinary sheets from zero.
  EXPECT_EQ(board.Attribute(QStringLiteral("Active")), QStringLiteral("0"));
  const rtl::XmlNode sheetsNode = board.FirstChild(QStringLiteral("Sheets"));
  EXPECT_EQ(sheetsNode.Attribute(QStringLiteral("ShowLayerCaptions")), QStringLiteral("0"));
  const QList<rtl::XmlNode> sheets = sheetsNode.Elements(QStringLiteral("Sheet"));
  ASSERT_EQ(sheets.size(), 2);
  EXPECT_EQ(sheets[0].Attribute(QStringLiteral("Name")), QStringLiteral("Main"));
  EXPECT_FALSE(sheets[0].HasAttribute(QStringLiteral("ID"))) << "a generated identifier is not written";
  EXPECT_EQ(sheets[0].Attribute(QStringLiteral("Icon")), QStringLiteral("0"));
  // The sheet was appended with the lower-case spelling; Save writes the identifier in upper case.
  EXPECT_EQ(sheets[1].Attribute(QStringLiteral("ID")), QString::fromLatin1(kAuxIDUpper));
  EXPECT_EQ(sheets[1].Attribute(QStringLiteral("Icon")), QStringLiteral("3"));

  // Open windows from the least to the most recently used, then the kept ones.
  const QList<rtl::XmlNode> windows = sheets[0].Elements();
  // Two open windows and the closed one. The window opened on "Aux" belongs to the other sheet's
  // node.
  ASSERT_EQ(windows.size(), 3);
  EXPECT_EQ(windows[0].Name(), QStringLiteral("Persisted"));
  EXPECT_EQ(windows[0].Attribute(QStringLiteral("Tag")), QStringLiteral("first"));
  EXPECT_EQ(windows[0].Attribute(QStringLiteral("Code")), QStringLiteral("Secs"));
  EXPECT_EQ(windows[1].Attribute(QStringLiteral("Tag")), QStringLiteral("second"));
  EXPECT_EQ(windows[2].Attribute(QStringLiteral("Tag")), QStringLiteral("closed"));
  EXPECT_EQ(windows[2].Attribute(QStringLiteral("Closed")), QStringLiteral("1"));
  EXPECT_TRUE(board.FirstChild(QStringLiteral("TopOne")));

  // A sheet with a given identifier that goes is remembered, upper case.
  manager->DeleteLayer(aux);
  rtl::XmlDocument again(QStringLiteral("Layout"));
  // An empty list is put in beforehand, as in a document that was saved before. Save has to remove
  // it, or the document would end up with two lists.
  again.DocumentElement().AppendElement(QStringLiteral("DeletedLayers"));
  manager->Save(again.DocumentElement());
  const QList<rtl::XmlNode> deleted = again.DocumentElement().Elements(QStringLiteral("DeletedLayers"));
  ASSERT_EQ(deleted.size(), 1) << "the older list is replaced";
  EXPECT_EQ(deleted[0].FirstChild(QStringLiteral("ID")).Text(), QString::fromLatin1(kAuxIDUpper));
}

TEST_F(DesktopPersistence, SavedDesktopLoadsBackWithTheMostRecentWindowOnTop) {
  manager->Empty();
  Open("Secs", "a");
  Open("Orders", "b");
  PersistedWindow* c = Open("Trades", "c");
  delete c->Frame();
  Board()->Append(QStringLiteral("Aux"), -1, QString::fromLatin1(kAuxID));
  rtl::XmlDocument document(QStringLiteral("Layout"));
  manager->Save(document.DocumentElement());

  // Clears the desktop so that what is checked below can come only from the document.
  manager->Clear();
  manager->Load(document.DocumentElement(), mdiNormal);
  EXPECT_EQ(manager->Status(), mdiRegular);

  ASSERT_EQ(Captions(), (QStringList{QStringLiteral("Default"), QStringLiteral("Aux")}));
  auto* sheet = static_cast<TRKLayer*>(Board()->GetItem(1));
  EXPECT_EQ(Tags(sheet), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
  // Nodes are saved from the least to the most recently used, so restoring them in that order
  // leaves b, the last open one, as the most recent.
  EXPECT_EQ(static_cast<PersistedWindow*>(ChildOfFrame(sheet->GetMRU(0)))->Tag, QStringLiteral("b"));
  // The closed window's layout is kept again, and nothing reopened it.
  EXPECT_EQ(sheet->Storage().ElementCount(), 1);
  // Only a and b have frames; c was closed and is not counted.
  EXPECT_EQ(manager->Frames().size(), 2);
  EXPECT_EQ(Board()->GetItem(2)->LayerID(), QUuid::fromString(QString::fromLatin1(kAuxID)));
  // The identifier came from the document, so the sheet must not take it for a generated one:
  // generated identifiers are not written by Save.
  EXPECT_FALSE(Board()->GetItem(2)->AutoID());
  EXPECT_EQ(manager->LoadTotal(), 3);
  // The progress position has reached the total once the load is over.
  EXPECT_EQ(manager->LoadPosition(), 3);
}

TEST_F(DesktopPersistence, SheetNamesAreMadeUnique) {
  struct Case {
    const char* sheets;
    QStringList expect;
  };
  // In the second case "x" equals "X" without regard to case and becomes "x (1)". The third
  // sheet's own "X (1)" then collides with that and gets a further suffix, "X (1) (1)", instead of
  // counting on to 2. In the third case a no-break space next to a space matches a run of blanks,
  // yet the name keeps its characters. A blank or absent name becomes "Default" and is numbered
  // likewise.
  const Case cases[] = {
      {R"(<Sheet Name="X"/><Sheet Name="X"/>)", {"X", "X (1)"}},
      {R"x(<Sheet Name="X"/><Sheet Name="x"/><Sheet Name="X (1)"/>)x", {"X", "x (1)", "X (1) (1)"}},
      {"<Sheet Name=\"a  b\"/><Sheet Name=\"A\xC2\xA0 B\"/>", {"a  b", QString::fromUtf8("A\xC2\xA0 B (1)")}},
      {R"(<Sheet Name="   "/><Sheet/>)", {"Default", "Default (1)"}},
  };
  for (const Case& c : cases) {
    const QByteArray xml = QByteArray("<Layout><Board><Sheets>") + c.sheets + "</Sheets></Board></Layout>";
    // The normal mode clears the desktop, so names from one case do not collide with those of the
    // next.
    LoadText(xml.constData());
    EXPECT_EQ(Captions(), c.expect) << c.sheets;
  }
}

TEST_F(DesktopPersistence, ActiveSheetIsClampedToTheOrdinarySheets) {
  struct Case {
    const char* active;
    int expect;
  };
  // The number counts ordinary sheets from zero, so 1 means position 2. With three sheets, 7 falls
  // back to the first sheet and not to the last, as do a negative, an absent and an unreadable
  // number.
  const Case cases[] = {
      {R"(Active="1")", 2}, {R"(Active="7")", 1}, {R"(Active="-1")", 1}, {"", 1}, {R"(Active="x")", 1},
  };
  for (const Case& c : cases) {
    const QByteArray xml = QByteArray("<Layout><Board ") + c.active +
                           "><Sheets><Sheet Name=\"A\"/><Sheet Name=\"B\"/><Sheet Name=\"C\"/></Sheets></Board></Layout>";
    LoadText(xml.constData());
    EXPECT_EQ(Board()->Active(), c.expect) << c.active;
  }
  // The older form: the number in a child element, read before the attribute.
  LoadText(R"(<Layout><Board Active="0"><Active>1</Active><Sheets><Sheet Name="A"/><Sheet Name="B"/></Sheets></Board></Layout>)");
  // The element says 1 and the attribute 0; position 2 shows that the element was taken.
  EXPECT_EQ(Board()->Active(), 2);
}

TEST_F(DesktopPersistence, FullBoardTakesOneMoreSheetAndIgnoresTheRest) {
  manager->Empty();
  while (Board()->Count() < kMaxLayersPerBoard - 1) Board()->Append(QStringLiteral("S"), -1, QString());
  // Position 0 counts towards the limit, so this is 99 ordinary sheets plus the layer below them,
  // which leaves room for exactly one more.
  ASSERT_EQ(Board()->Count(), 100);
  // A mode other than the normal one is needed here, because LoadText would otherwise clear the
  // sheets that fill the board.
  LoadText(R"(<Layout><Board><Sheets><Sheet Name="N1"/><Sheet Name="N2"/><Sheet Name="N3"/></Sheets></Board></Layout>)",
           mdiSkipExisting);
  EXPECT_EQ(Board()->Count(), kMaxLayersPerBoard);
  // N1 takes the last free position, 100. N2 and N3 are dropped without an error.
  EXPECT_EQ(Board()->GetItem(100)->Caption(), QStringLiteral("N1"));
}

TEST_F(DesktopPersistence, SingleBoardFormLoadsIntoTheFirstBoard) {
  // This document has no Board element: Global and Sheets stand directly under the root.
  LoadText(R"(<Layout><Global><Persisted Code="Secs" Tag="top"/></Global><Sheets><Sheet Name="Only"/></Sheets></Layout>)");
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("Only")});
  // Windows of the Global section land on the layer at position 0, which Captions leaves out.
  EXPECT_EQ(Tags(Board()->GetItem(0)), QStringList{QStringLiteral("top")});
}

TEST_F(DesktopPersistence, BoardsAreFoundByMarketAndAnUnknownMarketIsSkipped) {
  Make(table::TVyxMarketTypes{table::mktEquities, table::mktFO});
  // The sections stand in another order than the boards, and between them is one for a market the
  // desktop lacks. Matching by position would put "Futures" on the equities board.
  LoadText(R"(<Layout Board="1">
      <Board Market="FO"><Sheets><Sheet Name="Futures"/></Sheets></Board>
      <Board Market="Currency"><Sheets><Sheet Name="Lost"/></Sheets></Board>
      <Board Market="Equities"><Sheets><Sheet Name="Shares"/></Sheets></Board></Layout>)");
  ASSERT_EQ(BoardAt(0)->Market(), table::mktEquities);
  EXPECT_EQ(Captions(0), QStringList{QStringLiteral("Shares")});
  EXPECT_EQ(Captions(1), QStringList{QStringLiteral("Futures")});
  // Board="1" names the second board of the desktop, FO, even though its section comes first in
  // the document.
  EXPECT_EQ(manager->Active(), 1);

  // Saved with two market types, each board names its market.
  rtl::XmlDocument document(QStringLiteral("Layout"));
  manager->Save(document.DocumentElement());
  const QList<rtl::XmlNode> boards = document.DocumentElement().Elements(QStringLiteral("Board"));
  ASSERT_EQ(boards.size(), 2);
  EXPECT_EQ(boards[0].Attribute(QStringLiteral("Market")), QStringLiteral("Equities"));
  EXPECT_EQ(boards[1].Attribute(QStringLiteral("Market")), QStringLiteral("FO"));
}

TEST_F(DesktopPersistence, InvisibleBoardKeepsItsSectionAndWritesItBack) {
  Make(table::TVyxMarketTypes{table::mktEquities, table::mktFO});
  // Set before the load, since visibility decides whether sheets are made from the section.
  manager->OnGetBoardVisible = [](table::TVyxMarketType Market, bool& Visible) { Visible = Market != table::mktFO; };
  LoadText(R"(<Layout><Board Market="FO" Active="0"><Sheets><Sheet Name="Kept"><Persisted Code="Secs"/></Sheet></Sheets></Board></Layout>)");
  // The count of 1 is the layer at position 0 alone: the sheet "Kept" was not built.
  EXPECT_EQ(BoardAt(1)->Count(), 1) << "nothing made on a hidden board";
  EXPECT_TRUE(manager->Frames().isEmpty());
  rtl::XmlDocument document(QStringLiteral("Layout"));
  manager->Save(document.DocumentElement());
  // Boards are saved in desktop order, so the hidden FO board is the second element. Its sheet can
  // only come from the section kept at load time, as the board itself has none.
  const rtl::XmlNode fo = document.DocumentElement().Elements(QStringLiteral("Board"))[1];
  EXPECT_EQ(fo.Attribute(QStringLiteral("Market")), QStringLiteral("FO"));
  EXPECT_EQ(fo.Attribute(QStringLiteral("Active")), QStringLiteral("0"));
  EXPECT_EQ(fo.FirstChild(QStringLiteral("Sheets")).FirstChild(QStringLiteral("Sheet")).Attribute(QStringLiteral("Name")),
            QStringLiteral("Kept"));
}

TEST_F(DesktopPersistence, ReplaceAndSkipModesTouchOnlyTheMatchedSheet) {
  // The sheet is called "Module" here and "Mine" on the desktop, and the identifier differs in
  // case. The match therefore has to come from the identifier, compared without case.
  const QString doc = QStringLiteral(
      R"(<Layout><Board><Sheets><Sheet Name="Module" ID="%1"><Persisted Code="Orders" Tag="new"/></Sheet></Sheets></Board></Layout>)")
                          .arg(QString::fromLatin1(kAuxIDUpper));
  for (const TMDILoadMode mode : {mdiReplaceExisting, mdiSkipExisting}) {
    // Each mode starts from a new desktop, so the second run does not see what the first one
    // replaced.
    Make(table::TVyxMarketTypes{table::mktEquities});
    manager->Empty();
    Open("Secs", "user");
    TMDILayer* module = Board()->Append(QStringLiteral("Mine"), -1, QString::fromLatin1(kAuxID));
    Board()->SetActive(Board()->IndexOf(module));
    Open("Secs", "old");
    // A sheet behind the matched one shows that replacing keeps the sheet in its place: were it
    // removed and appended again, it would come last.
    Board()->Append(QStringLiteral("Last"), -1, QString());
    // The first sheet is made active so that the later check for position 2 shows that the load
    // itself moved to the matched sheet, in the skip mode as well.
    Board()->SetActive(1);
    LoadText(doc.toUtf8().constData(), mode);
    ASSERT_EQ(Captions(), (QStringList{QStringLiteral("Default"), QStringLiteral("Mine"), QStringLiteral("Last")}))
        << int(mode);
    EXPECT_EQ(Tags(Board()->GetItem(1)), QStringList{QStringLiteral("user")}) << int(mode);
    // Replacing swaps the windows of the matched sheet, skipping leaves them. The caption "Mine"
    // stays in both modes, so the document's "Module" is not taken over.
    const QStringList expect = mode == mdiReplaceExisting ? QStringList{QStringLiteral("new")} : QStringList{QStringLiteral("old")};
    EXPECT_EQ(Tags(Board()->GetItem(2)), expect) << int(mode);
    EXPECT_EQ(Board()->Active(), 2) << "the matched sheet is the default active one";
  }
  // A sheet the desktop lacks is added in either mode.
  LoadText(R"(<Layout><Board><Sheets><Sheet Name="Mine" ID="{5B723645-9C7C-4C71-84F4-4AA003E7C57E}"/></Sheets></Board></Layout>)",
           mdiReplaceExisting);
  // The identifier is unknown here, so the equal name does not count as a match. The sheet is
  // added at the end and renamed because "Mine" is taken.
  EXPECT_EQ(Captions().last(), QStringLiteral("Mine (1)"));
}

TEST_F(DesktopPersistence, NodesThatCannotBeRestoredAreSkipped) {
  // The first node is sound. The next three fail for different reasons: the owner denies the
  // action, the host knows no such code, no factory has that element name. The last one is closed,
  // so it is stored and not opened.
  LoadText(R"(<Layout><Board><Sheets><Sheet Name="A">
      <Persisted Code="Secs" Tag="ok"/>
      <Persisted Code="Forbidden" Tag="denied"/>
      <Persisted Code="NoSuchAction" Tag="unknown"/>
      <Unregistered Code="Secs"/>
      <Persisted Code="Trades" Closed="1" Tag="kept"/>
      </Sheet></Sheets></Board></Layout>)");
  auto* sheet = static_cast<TRKLayer*>(Board()->GetItem(1));
  EXPECT_EQ(Tags(sheet), QStringList{QStringLiteral("ok")});
  EXPECT_EQ(manager->Frames().size(), 1) << "nothing of a skipped node stays";
  ASSERT_EQ(sheet->Storage().ElementCount(), 1);
  // The closed node is kept together with its attributes, so a later save can write it again.
  EXPECT_EQ(sheet->Storage().Element(0).Attribute(QStringLiteral("Tag")), QStringLiteral("kept"));
}

TEST_F(DesktopPersistence, BookWindowsRestoreWhateverOrderMethodsTheirActionsCarry) {
  // The three actions differ in their order methods, and the third in its market too. The first
  // two must come back in spite of those methods, the third is refused because this desktop has an
  // equities board only.
  LoadText(R"(<Layout><Board><Sheets><Sheet Name="A">
      <Persisted Code="Orderbook" Tag="book"/>
      <Persisted Code="RepoQuotebook" Tag="repo"/>
      <Persisted Code="ForeignBook" Tag="foreign"/>
      </Sheet></Sheets></Board></Layout>)");
  auto* sheet = static_cast<TRKLayer*>(Board()->GetItem(1));
  // The board's market still decides: a book of another market stays shut.
  EXPECT_EQ(Tags(sheet), (QStringList{QStringLiteral("book"), QStringLiteral("repo")}));
}

TEST_F(DesktopPersistence, KeptNodesWithNamesTheFileCannotHoldStillSave) {
  // Element and attribute names no byte of the profile's code page spells:
  // kept as they came, they would fail every later save of the desktop.
  rtl::XmlDocument document;
  // There are two closed nodes. The first has an ordinary name but one attribute and one child
  // that cannot be written; the second cannot be written under its own name.
  document.LoadFromBytes(QByteArray("<Layout><Board><Sheets><Sheet Name=\"A\">"
                                    "<Persisted Code=\"Trades\" Closed=\"1\" \xE2\x82\xACx=\"1\"><\xE2\x98\x83/><Keep/></Persisted>"
                                    "<\xE2\x98\x83 Closed=\"1\"/></Sheet></Sheets></Board></Layout>"));
  manager->Clear();
  manager->Load(document.DocumentElement(), mdiNormal);
  rtl::XmlDocument saved(QStringLiteral("Layout"));
  manager->Save(saved.DocumentElement());
  ASSERT_NO_THROW(saved.SaveToBytes());
  const rtl::XmlNode kept = static_cast<TRKLayer*>(Board()->GetItem(1))->Storage();
  // The second node is dropped whole. The first stays and loses only what cannot be written: Code,
  // Closed and the child Keep are still there.
  ASSERT_EQ(kept.ElementCount(), 1);
  EXPECT_EQ(kept.Element(0).AttributeNames(), (QStringList{QStringLiteral("Code"), QStringLiteral("Closed")}));
  ASSERT_EQ(kept.Element(0).ElementCount(), 1);
  EXPECT_EQ(kept.Element(0).Element(0).Name(), QStringLiteral("Keep"));
}

TEST_F(DesktopPersistence, AFailedWindowIsDroppedAndAnAbortEndsTheLoad) {
  // Both settings are switched on so that the checks at the end can tell whether they are still on
  // after a load that was cut short.
  manager->Snapping().SetEnabled(true);
  manager->Snapping().SetKeepInside(true);
  const char* doc = R"(<Layout><Board><Sheets>
      <Sheet Name="A"><Persisted Code="Secs" Tag="1"/><Persisted Code="Orders" Tag="2"/><Persisted Code="Trades" Tag="3"/></Sheet>
      <Sheet Name="B"><Persisted Code="Secs" Tag="4"/></Sheet></Sheets></Board></Layout>)";
  gFailNextWindows = 1;
  LoadText(doc);
  EXPECT_EQ(Tags(Board()->GetItem(1)), (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
  // Window 1 failed, and 2, 3 and 4 were made: one ordinary failure stops neither its own sheet
  // nor the next one, and it leaves no frame behind.
  EXPECT_EQ(manager->Frames().size(), 3);

  // The first load used the counter up, so it is set again. The type set next stays in force until
  // the next SetUp.
  gFailNextWindows = 1;
  gFailWithAbort = true;
  LoadText(doc);
  // The abort strikes at the first window of sheet A, so 2 and 3 are not made either. The frames
  // of the previous load went with the clearing in LoadText.
  EXPECT_TRUE(manager->Frames().isEmpty());
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("A")}) << "the load ends after the current sheet";
  // The manager must be back in its regular state even when the load was left by an exception.
  EXPECT_EQ(manager->Status(), mdiRegular);
  EXPECT_TRUE(manager->Snapping().Enabled());
  EXPECT_TRUE(manager->Snapping().KeepInside());
}

TEST_F(DesktopPersistence, DeletedLayersAreReplacedInNormalModeOnly) {
  LoadText(R"(<Layout><Board><Sheets><Sheet Name="A"/></Sheets></Board>
      <DeletedLayers><ID>{5b723645-9c7c-4c71-84f4-4aa003e7c57e}</ID></DeletedLayers></Layout>)");
  // The document has the identifier in lower case and the question is put in upper case, so the
  // spelling must not matter.
  EXPECT_TRUE(manager->IsDeletedLayer(QStringLiteral("{5B723645-9C7C-4C71-84F4-4AA003E7C57E}")));
  LoadText(R"(<Layout><Board><Sheets><Sheet Name="B"/></Sheets></Board></Layout>)", mdiSkipExisting);
  // This document has no list of deleted sheets, and in the skip mode that leaves the old entry
  // alone.
  EXPECT_EQ(manager->DeletedLayers().size(), 1);
  LoadText(R"(<Layout><Board><Sheets><Sheet Name="C"/></Sheets></Board></Layout>)");
  // In the normal mode the same absence counts as an empty list and clears the entry.
  EXPECT_TRUE(manager->DeletedLayers().isEmpty());
}

TEST_F(DesktopPersistence, SheetIconFilesAreReadOnlyWhenTheyAreSmallRegularImages) {
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("icon.png"));
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(png));
  const QString notImage = dir.filePath(QStringLiteral("text.png"));
  {
    QFile f(notImage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
  }
  const QString big = dir.filePath(QStringLiteral("big.png"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused.
    f.write(QByteArray(int(kMaxSheetIconBytes) + 1, 'x'));
  }
  struct Case {
    QString reference;
    bool loads;
  };
  const Case cases[] = {
      {png, true},
      {QStringLiteral("file://") + png, true},
      {QStringLiteral("FILE://") + png, true},
      {notImage, false},
      {big, false},
      {dir.path(), false},
      {QStringLiteral("/dev/zero"), false},
      {dir.filePath(QStringLiteral("missing.png")), false},
      {QStringLiteral("res://no/such/resource"), false},
  };
  for (const Case& c : cases) {
    // The reference is escaped because it goes into an attribute: a path with a quote or an
    // ampersand would otherwise break the document. The Icon="5" beside it shows whether a failed
    // file falls back to a number.
    const QString xml = QStringLiteral(R"(<Layout><Board><Sheets><Sheet Name="A" Icon="5" FileName="%1"/></Sheets></Board></Layout>)")
                            .arg(c.reference.toHtmlEscaped());
    // The count before the load is also the index the next image will get.
    const int before = host->fImages->Count();
    LoadText(xml.toUtf8().constData());
    TMDILayer* sheet = Board()->GetItem(1);
    if (c.loads) {
      // With 12 images before, the new one has index 12. The reference is kept as written, with
      // its prefix and that prefix's case, so saving can repeat it.
      EXPECT_EQ(sheet->Icon(), before) << c.reference.toStdString();
      EXPECT_EQ(sheet->FileName(), c.reference) << c.reference.toStdString();
    } else {
      // A file that cannot be used gives -1, not the 5 from the document. The reference is cleared
      // too and no image is added, but the sheet itself is still loaded.
      EXPECT_EQ(sheet->Icon(), -1) << c.reference.toStdString();
      EXPECT_TRUE(sheet->FileName().isEmpty()) << c.reference.toStdString();
      EXPECT_EQ(host->fImages->Count(), before) << c.reference.toStdString();
    }
  }
  // Called directly, the loader throws, and the type tells the stage: the text file opens but does
  // not read as an image, while the device is refused on opening. During a desktop load the same
  // files merely leave the sheet without an icon.
  EXPECT_THROW(LoadSheetIcon(host.get(), notImage), rtl::EReadError);
  EXPECT_THROW(LoadSheetIcon(host.get(), QStringLiteral("/dev/zero")), rtl::EFOpenError);
}

TEST_F(DesktopPersistence, ModuleSheetDocumentsInstallTheirSheetOnceInReplaceMode) {
  // Needed before the resources are opened, or the paths starting with ":/" may not be found.
  InitModuleSheetsForTest();
  struct Case {
    const char* resource;
    const char* sheet;
    const char* id;
    int windows;
  };
  const Case cases[] = {
      {"Quotes_sheet_layout", "Quotes 2.0", "{71EE4DFA-F2A7-452C-828A-9796297C5DBF}", 10},
      {"Legacy_sheet_layout", "Bond quotes", "{5B723645-9C7C-4C71-84F4-4AA003E7C57E}", 0},
      {"RFQ_sheet_layout", "RFQ", "{211C54FF-A0B7-48AD-8146-908566BA24F1}", 6},
  };
  for (const Case& c : cases) {
    QFile resource(QStringLiteral(":/") + QString::fromLatin1(c.resource));
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly)) << c.resource;
    rtl::XmlDocument document;
    document.LoadFromBytes(resource.readAll());
    const rtl::XmlNode sheet =
        document.DocumentElement().FirstChild(QStringLiteral("Board")).FirstChild(QStringLiteral("Sheets")).FirstChild(
            QStringLiteral("Sheet"));
    // Checks the document itself, so a window added to or removed from a module sheet has to be
    // followed in the table.
    EXPECT_EQ(sheet.ElementCount(), c.windows) << c.resource;
    Make(table::TVyxMarketTypes{table::mktEquities});
    manager->Empty();
    manager->Load(document.DocumentElement(), mdiReplaceExisting);
    // The second load has to find the sheet by its identifier and replace it. Without a match it
    // would add another sheet with " (1)" after the name, and the captions below would differ.
    manager->Load(document.DocumentElement(), mdiReplaceExisting);
    ASSERT_EQ(Captions(), (QStringList{QStringLiteral("Default"), QString::fromLatin1(c.sheet)})) << c.resource;
    EXPECT_EQ(Board()->GetItem(2)->LayerID(), QUuid::fromString(QString::fromLatin1(c.id))) << c.resource;
  }
}

// The time to load and to clear a desktop of 2000 windows, printed when
// VYX_DESKTOP_TIMING is set.
TEST_F(DesktopPersistence, TwoThousandWindowsLoadAndClearTimes) {
  // Skipped unless the variable is set to something, so ordinary runs do not pay for building this
  // desktop.
  if (qEnvironmentVariableIsEmpty("VYX_DESKTOP_TIMING")) GTEST_SKIP() << "set VYX_DESKTOP_TIMING to measure";
  QString xml = QStringLiteral("<Layout><Board><Sheets>");
  // Ten sheets of 200 windows make 2000, the number the check against kMaxFramesPerApp below
  // requires. Each window lies one pixel further right and down than the one before, as the same
  // number replaces both x and y.
  for (int s = 0; s < 10; ++s) {
    xml += QStringLiteral("<Sheet Name=\"S%1\">").arg(s);
    for (int w = 0; w < 200; ++w) xml += QStringLiteral(R"(<Persisted Code="Secs"><Position x="%1" y="%1" w="300" h="200"/></Persisted>)").arg(w);
    xml += QStringLiteral("</Sheet>");
  }
  xml += QStringLiteral("</Sheets></Board></Layout>");
  rtl::XmlDocument document;
  document.LoadFromText(xml);
  // Started after the document has been parsed, so that the time covers Load alone.
  QElapsedTimer timer;
  timer.start();
  manager->Load(document.DocumentElement(), mdiNormal);
  const qint64 load = timer.elapsed();
  // Makes sure that the whole desktop was built; otherwise the times would stand for fewer windows
  // than the printed line says.
  ASSERT_EQ(manager->Frames().size(), kMaxFramesPerApp);
  timer.restart();
  manager->Clear();
  const qint64 clear = timer.elapsed();
  printf("2000 windows: load %lld ms, clear %lld ms\n", load, clear);
}

TEST(SheetNames, CompareWithoutCaseAndWithBlankRunsAsOne) {
  // A run made of a space, a no-break space and two more spaces counts as one blank, and case is
  // ignored, so both names give the same key.
  EXPECT_EQ(SheetNameKey(QString::fromUtf8("Ab \xC2\xA0  c")), SheetNameKey(QStringLiteral("aB c")));
  // A run shrinks to one blank but does not vanish, so names that differ in having a blank at all
  // stay distinct.
  EXPECT_NE(SheetNameKey(QStringLiteral("ab c")), SheetNameKey(QStringLiteral("abc")));
}

}  // namespace
}  // namespace shell

#include "desktop_persistence_test.moc"
