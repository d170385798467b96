// The desktop document on the main window over the simulated trading system:
// desktop files and their root, export then import, named desktops, where the
// session's desktop comes from (NoLayout, the switch "layout", the session
// entry, the "Layouts" folder by role) and the profile's "layout.xml" that a
// logoff writes.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "controls/edit/file_dialogs.h"
#include "controls/tablegrid/grid_styles.h"
#include "forms/base_dialog.h"
#include "foundation/settings/desktop_layouts.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/user_documents.h"
#include "main_window_test_kit.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "shell/desktop_document.h"

namespace shell {
namespace {

// A main window whose desktop file dialogs answer for the user.
class DocumentWindow : public mwtest::KitWindow {
public:
  using mwtest::KitWindow::KitWindow;
  // Stands in for the user: a set Answer is the picked file, an empty one is a cancelled dialog.
  // Title and folder are recorded before that choice, so a cancelled dialog can be counted as
  // well.
  bool ExecuteDesktopFileDialog(controls::TZarelFileDialog& Dialog) override {
    DialogTitles << Dialog.Title;
    DialogFolders << Dialog.InitialDir;
    if (Answer.isEmpty()) return false;
    Dialog.FileName = Answer;
    return true;
  }
  QStringList DialogTitles;
  QStringList DialogFolders;
  // Stays set from one dialog to the next, which lets an import read the very file that the export
  // before it wrote.
  QString Answer;
};

// Gives each test a logged-on main window with fresh temporary folders for desktop files and for
// the program. Globals changed in SetUp or by a test (resources, program folder, command line) are
// put back in TearDown.
class DesktopDocument : public ::testing::Test {
protected:
  void SetUp() override {
    // The program's built-in documents, as its start-up sets them.
    fResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    // Must be set before Start, which makes the window through it. The casts in Window() rely on
    // getting this type.
    kit.MakeWindow = [](TMainWindowNeighbours Neighbours) -> std::unique_ptr<TfmBaseMain> {
      return forms::CreateForm<DocumentWindow>(std::move(Neighbours), TInterfaceBehaviour{});
    };
    kit.Start();
    ASSERT_TRUE(kit.Logon());
    foundation::SetProgramFolder(fProgram.path());
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a failed ASSERT, so arguments set by a test do not reach
    // the next one.
    rtl::ResetCommandLineArguments();
    foundation::SetProgramFolder(QString());
    // The logoff test has already finished the kit by the time this runs, so Finish has to accept
    // being called again.
    kit.Finish();
    // Put back only after Finish, so that the logoff still runs with the built-in documents.
    foundation::MainBplInstance = fResources;
  }

  // Looked up on each call and not stored, because the logoff test starts the kit again and the
  // window may be a new one.
  DocumentWindow& Window() { return static_cast<DocumentWindow&>(*kit.Window); }
  TMDIManager& Manager() { return *Window().MDIManager(); }
  TRKBoard* Board() { return Manager().ActiveBoard(); }
  QStringList Captions() {
    QStringList list;
    // Starts at 1: the item at index 0 is not one of the sheets the tests compare, so a board with
    // Count() 2 gives one caption.
    for (int i = 1; i < Board()->Count(); ++i) list << Board()->GetItem(i)->Caption();
    return list;
  }
  foundation::TZarelLayouts* Layouts() { return kit.Settings().Layouts(); }

  // A desktop file with one sheet of that name; Root names the root element.
  QString WriteDesktop(const QString& Folder, const QString& Name, const QString& Sheet,
                       const QString& Root = QStringLiteral("Layout")) {
    const QString path = QDir(Folder).filePath(Name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // Both names go in with a single arg call, so a "%2" inside the first would not be replaced in
    // turn. Nothing is escaped, so the names have to be plain XML text.
    file.write(QStringLiteral(R"(<?xml version="1.0"?><%1><Desktop/><Board><Sheets><Sheet Name="%2"/></Sheets></Board></%1>)")
                   .arg(Root, Sheet)
                   .toUtf8());
    // The file is closed and its text written out when the local QFile is destroyed on return,
    // before the caller loads it.
    return path;
  }

  // Turns the outcome of a load into text that can be compared: empty for success, otherwise the
  // exception's message.
  QString Reload(const QString& Path) {
    // Opened outside the try, so an exception from here would fail the test. Missing and malformed
    // files are expected to get through this step and be refused by LoadDesktopFile.
    const rtl::XmlDocument document = Window().OpenDesktopDocument(Path);
    try {
      Window().LoadDesktopFile(document.DocumentElement());
    } catch (const rtl::Exception& e) {
      return e.Message();
    }
    return QString();
  }

  const foundation::IResourceModule* fResources = nullptr;
  mwtest::MainWindowKit kit;
  QTemporaryDir fFiles;
  // Serves as the program folder. It has no "Layouts" folder until a test makes one, so the other
  // tests never get a desktop from there.
  QTemporaryDir fProgram;
};

// The root's name is compared without case but as a whole: "layout" loads, "Layouts" does not. A
// wrong root, a missing file and broken XML all give the same message.
TEST_F(DesktopDocument, RootNamedLayoutInAnyCaseLoadsAndOthersFail) {
  EXPECT_EQ(Reload(WriteDesktop(fFiles.path(), QStringLiteral("lower.xml"), QStringLiteral("Lower"),
                                QStringLiteral("layout"))),
            QString());
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("Lower")});
  const QString invalid = QStringLiteral("Invalid desktop file format");
  EXPECT_EQ(Reload(WriteDesktop(fFiles.path(), QStringLiteral("plural.xml"), QStringLiteral("Other"),
                                QStringLiteral("Layouts"))),
            invalid);
  EXPECT_EQ(Reload(fFiles.filePath(QStringLiteral("missing.xml"))), invalid);
  QFile broken(fFiles.filePath(QStringLiteral("broken.xml")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("<Layout><Board>");
  // Closed by hand because the QFile lives on through the reload, which must find the text on
  // disk.
  broken.close();
  EXPECT_EQ(Reload(broken.fileName()), invalid);
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("Lower")}) << "a failed load leaves the desktop";
}

// Loads a desktop with every kind of content, exports it, resets the window, imports the file and
// saves once more. Equal text of the two saves shows that nothing was lost or reordered on the
// way.
TEST_F(DesktopDocument, ExportThenImportGivesTheSameDesktop) {
  Window().ResetDesktop();
  rtl::XmlDocument reset(QStringLiteral("Layout"));
  rtl::XmlNode resetRoot = reset.DocumentElement();
  Window().SaveDesktop(resetRoot);
  // The colour is stored as a decimal ARGB number: 4294309365 is 0xFFF5F5F5, the light grey of the
  // default desktop.
  EXPECT_EQ(resetRoot.FirstChild(QStringLiteral("Desktop")).FirstChild(QStringLiteral("DesktopColor")).Attribute(
                QStringLiteral("value")),
            QStringLiteral("4294309365"));

  rtl::XmlDocument source;
  source.LoadFromText(QStringLiteral(R"(<Layout>
      <Desktop><DesktopColor value="4278190335"/></Desktop>
      <Board Active="1"><Sheets ShowLayerCaptions="0">
        <Sheet Name="Main" Icon="0"/><Sheet Name="Aux" ID="{71EE4DFA-F2A7-452C-828A-9796297C5DBF}" Icon="2"/>
      </Sheets></Board>
      <DeletedLayers><ID>{5B723645-9C7C-4C71-84F4-4AA003E7C57E}</ID></DeletedLayers>
      <Dialogs><TdlgSample Left="10" Top="20" Width="300" Height="200"/></Dialogs>
      <Securities><Security Code="SMST;SBER" Mark="B"/></Securities></Layout>)"));
  Window().LoadDesktopFile(source.DocumentElement());
  // Marks the table scheme as changed before the export, whose Desktop element is checked below
  // for exactly one Scheme.
  Window().BrowseScheme()->SetModified(true);
  // 4278190335 in the source is 0xFF000000 + 255, that is 0xFF0000FF.
  EXPECT_EQ(Manager().Color(), 0xFF0000FFu);

  Window().Answer = fFiles.filePath(QStringLiteral("export.xml"));
  Window().DesktopExport(nullptr);
  ASSERT_TRUE(QFile::exists(Window().Answer));
  rtl::XmlDocument exported;
  exported.LoadFromFile(Window().Answer);

  // Without this reset the checks after the import would pass on what the window already held.
  Window().ResetDesktop();
  ASSERT_EQ(Captions(), QStringList{QStringLiteral("Default")});
  Window().DesktopImport(nullptr, fFiles.path());
  EXPECT_TRUE(Window().ImportAccepted());
  rtl::XmlDocument again(QStringLiteral("Layout"));
  rtl::XmlNode againRoot = again.DocumentElement();
  Window().SaveDesktop(againRoot);
  EXPECT_EQ(again.Text(), exported.Text());
  EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Main"), QStringLiteral("Aux")}));
  // The file counts sheets from 0 and the board from 1: Active="1" in the source is "Aux", item 2
  // of the board.
  EXPECT_EQ(Board()->Active(), 2);
  EXPECT_EQ(Manager().Color(), 0xFF0000FFu);
  EXPECT_TRUE(Manager().IsDeletedLayer(QStringLiteral("{5B723645-9C7C-4C71-84F4-4AA003E7C57E}")));
  const rtl::XmlNode root = exported.DocumentElement();
  EXPECT_TRUE(root.FirstChild(QStringLiteral("Dialogs")).FirstChild(QStringLiteral("TdlgSample")));
  EXPECT_TRUE(root.FirstChild(QStringLiteral("Securities")).FirstChild(QStringLiteral("Security")));
  EXPECT_EQ(root.FirstChild(QStringLiteral("Desktop")).Elements(QStringLiteral("Scheme")).size(), 1);
  EXPECT_EQ(Window().DialogTitles.last(), QStringLiteral("Choose default desktop layout"));
}

// Saving "MAIN" after "Main" replaces the entry instead of adding one, and "main" drops it.
// Loading a name that was never saved throws and does not fall back to a default.
TEST_F(DesktopDocument, NamedDesktopsCompareWithoutCase) {
  Window().SaveNamedDesktop(QStringLiteral("Main"));
  Window().SaveNamedDesktop(QStringLiteral("MAIN"));
  EXPECT_EQ(Layouts()->Count(), 1);
  EXPECT_THROW(Window().LoadNamedDesktop(nullptr, QStringLiteral("Nothing")), rtl::Exception);
  Window().DropNamedDesktop(QStringLiteral("main"));
  EXPECT_EQ(Layouts()->Count(), 0);
}

// Sets up several sources at once and then takes away the strongest one step by step: NoLayout,
// the command-line switch, the session entry.
TEST_F(DesktopDocument, SessionDesktopComesFromTheFirstSourceThatHasOne) {
  // The session entry holds "Saved".
  Window().ResetDesktop();
  Board()->GetItem(1)->SetCaption(QStringLiteral("Saved"));
  Window().SaveSessionDesktop();

  // NoLayout ticked: the default desktop whatever is saved or switched.
  rtl::SetCommandLineArguments({QStringLiteral("drun"), QStringLiteral("/layout"),
                                fFiles.filePath(QStringLiteral("none.xml"))});
  // False is the same as NoLayout ticked. The switch names a missing file at this point, so a
  // restore without an exception shows that the switch was not even looked at.
  Window().SetLastUsedLayout(false);
  Window().RestoreDesktop(true);
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("Default")});

  // The switch names a file that is not there.
  Window().SetLastUsedLayout(true);
  // The same missing file now throws: a bad switch does not fall through to the saved session
  // desktop.
  EXPECT_THROW(Window().RestoreDesktop(true), rtl::Exception);
  const QString switched = WriteDesktop(fFiles.path(), QStringLiteral("switch.xml"), QStringLiteral("Switched"));
  rtl::SetCommandLineArguments({QStringLiteral("drun"), QStringLiteral("/layout"), switched});
  Window().RestoreDesktop(true);
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("Switched")});

  // Without the switch the session entry saved at the start is next in line.
  rtl::SetCommandLineArguments({});
  Window().RestoreDesktop(true);
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("Saved")});
}

// This test saves no session desktop and sets no switch, so the search gets as far as the
// "Layouts" folder.
TEST_F(DesktopDocument, LayoutsFolderGivesTheRoleDesktopOrAsks) {
  Window().SetLastUsedLayout(true);
  const QString folder = QDir(fProgram.path()).filePath(QStringLiteral("Layouts"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString role = foundation::AccessManager().UserRoleSafe();
  ASSERT_FALSE(role.isEmpty());
  // Written in upper case to show that the file name is matched to the role without case.
  WriteDesktop(folder, role.toUpper() + QStringLiteral(".xml"), QStringLiteral("ForRole"));
  // Named after a role that is known but not this user's, so it must not be taken, here or after
  // the user's own file is gone.
  WriteDesktop(folder, QStringLiteral("TechAdmin.xml"), QStringLiteral("ForAdmin"));
  Window().RestoreDesktop(true);
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("ForRole")});

  // Leaves "TechAdmin.xml" and "Team.xml" once the next file is written. Only "Team" matches no
  // known role, and a single such file is taken without asking.
  QFile::remove(QDir(folder).filePath(role.toUpper() + QStringLiteral(".xml")));
  WriteDesktop(folder, QStringLiteral("Team.xml"), QStringLiteral("ForTeam"));
  Window().RestoreDesktop(true);
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("ForTeam")});

  WriteDesktop(folder, QStringLiteral("Desk.xml"), QStringLiteral("ForDesk"));
  Window().RestoreDesktop(true);
  // A count of one also shows that the two restores before this did not ask.
  ASSERT_EQ(Window().DialogTitles.size(), 1) << "two files named after no role: the user is asked";
  EXPECT_EQ(Window().DialogTitles.first(), QStringLiteral("Choose default desktop layout"));
  EXPECT_EQ(Window().DialogFolders.first(), folder);
  // Answer is empty, so the dialog counts as cancelled and the default desktop is loaded.
  EXPECT_EQ(Captions(), QStringList{QStringLiteral("Default")});
}

// Follows one desktop through its whole life: two sheets and three windows, one of them closed,
// saved to the session entry, written to the file at logoff and read back at the next logon.
TEST_F(DesktopDocument, LogoffWritesTheSessionDesktopToTheProfile) {
  Window().ResetDesktop();
  Board()->GetItem(1)->SetCaption(QStringLiteral("Main"));
  controls::TMDILayer* aux =
      Board()->Append(QStringLiteral("Aux"), 1, QStringLiteral("{71ee4dfa-f2a7-452c-828a-9796297c5dbf}"));
  ASSERT_NE(kit.OpenTableWindow("Secs"), nullptr);
  for (const char* name : {"Firms", "Boards"}) Window().MainAction(QString::fromLatin1(name))->trigger();
  const QList<windows::TfrBaseBrowse*> open = Window().findChildren<windows::TfrBaseBrowse*>();
  ASSERT_EQ(open.size(), 3);
  windows::TfrBaseBrowse* closing = nullptr;
  // Picked by its layout code, so the test does not depend on the order in which findChildren
  // returns the windows.
  for (windows::TfrBaseBrowse* window : open)
    if (window->LayoutCode() == QLatin1String("Firms")) closing = window;
  ASSERT_NE(closing, nullptr);
  // Closes the window by destroying its frame. The layout it had must still be saved, marked as
  // closed.
  delete closing->Frame();

  // What the profile keeps while both sheets are there.
  Window().SaveSessionDesktop();
  const rtl::XmlNode entry = Layouts()->Find(QString(), false);
  const QList<rtl::XmlNode> sheets =
      entry.FirstChild(QStringLiteral("Board")).FirstChild(QStringLiteral("Sheets")).Elements(QStringLiteral("Sheet"));
  ASSERT_EQ(sheets.size(), 2);
  EXPECT_FALSE(sheets[0].HasAttribute(QStringLiteral("ID")));
  // The identifier was given in lower case to Append and is kept in upper case.
  EXPECT_EQ(sheets[1].Attribute(QStringLiteral("ID")), QStringLiteral("{71EE4DFA-F2A7-452C-828A-9796297C5DBF}"));
  const QList<rtl::XmlNode> windows = sheets[0].Elements(QStringLiteral("Table"));
  ASSERT_EQ(windows.size(), 3);
  EXPECT_FALSE(windows[0].HasAttribute(QStringLiteral("Closed")));
  EXPECT_FALSE(windows[1].HasAttribute(QStringLiteral("Closed")));
  // "Firms" was opened second but stands last: closed windows are written after the open ones.
  EXPECT_EQ(windows[2].Attribute(QStringLiteral("Closed")), QStringLiteral("1"));
  // The element is there only once a sheet has been deleted; compare the check after the logoff.
  EXPECT_FALSE(entry.FirstChild(QStringLiteral("DeletedLayers")));
  // Setting this variable keeps copies of the file from before and after the logoff for viewing by
  // hand; unset, it changes nothing.
  if (const QString copy = qEnvironmentVariable("VYX_DESKTOP_COPY"); !copy.isEmpty())
    Layouts()->Document().SaveToFile(copy + QStringLiteral("-before.xml"));

  // Deleting "Aux" and logging off: the file lists its identifier.
  Manager().DeleteLayer(aux);
  // Taken while the session still runs, since the layouts are reached through the kit that Finish
  // shuts down.
  const QString path = QDir(Layouts()->FilePath()).filePath(Layouts()->FileName());
  // The logoff itself saves the desktop: nothing after DeleteLayer asks for a save, yet the file
  // must list the deleted sheet.
  kit.Finish();
  if (const QString copy = qEnvironmentVariable("VYX_DESKTOP_COPY"); !copy.isEmpty())
    QFile::copy(path, copy + QStringLiteral("-after.xml"));
  rtl::XmlDocument saved;
  ASSERT_NO_THROW(saved.LoadFromFile(path)) << path.toStdString();
  const rtl::XmlNode session =
      saved.DocumentElement().FindChild(QStringLiteral("Layout"), QStringLiteral("Type"), QStringLiteral("session"));
  ASSERT_TRUE(session);
  EXPECT_EQ(session.FirstChild(QStringLiteral("Desktop")).FirstChild(QStringLiteral("DesktopColor")).Attribute(
                QStringLiteral("value")),
            QStringLiteral("4294309365"));
  EXPECT_EQ(session.FirstChild(QStringLiteral("DeletedLayers")).FirstChild(QStringLiteral("ID")).Text(),
            QStringLiteral("{71EE4DFA-F2A7-452C-828A-9796297C5DBF}"));

  // The next logon finds the windows as they were left; with NoLayout ticked
  // it starts from the default desktop.
  for (const bool lastUsed : {true, false}) {
    kit.Start();
    // Between Start and Logon on purpose: the window has to exist, and the logon is what restores
    // the desktop.
    Window().SetLastUsedLayout(lastUsed);
    ASSERT_TRUE(kit.Logon());
    if (lastUsed) {
      EXPECT_EQ(Captions(), QStringList{QStringLiteral("Main")});
      QStringList codes;
      for (windows::TfrBaseBrowse* window : Window().findChildren<windows::TfrBaseBrowse*>()) codes << window->LayoutCode();
      // Sorted because only the set of windows matters here, not their order.
      codes.sort();
      EXPECT_EQ(codes, (QStringList{QStringLiteral("Boards"), QStringLiteral("Secs")}));
      // The two open windows have left the storage, so the one element left is the closed "Firms".
      EXPECT_EQ(static_cast<TRKLayer*>(Board()->GetItem(1))->Storage().ElementCount(), 1) << "the closed window's layout";
    } else {
      EXPECT_EQ(Captions(), QStringList{QStringLiteral("Default")});
      EXPECT_TRUE(Window().findChildren<windows::TfrBaseBrowse*>().isEmpty());
    }
    kit.Finish();
  }
}

TEST(ChooseRoleDesktop, PicksTheRoleFileOrTheOnlyUnknownOne) {
  // Files named after these roles are never taken for an unknown one, so another role's desktop is
  // not handed out by accident.
  const QStringList known{QStringLiteral("Trader"), QStringLiteral("TechAdmin")};
  struct Case {
    QStringList files;
    const char* display;
    // Empty means that no file could be chosen.
    const char* expect;
  };
  // The display name is tried first, without case: "DEALER" takes "Dealer.xml" although
  // "Trader.xml" is there, and with no such file the role "Trader" is next. Failing both, a single
  // file of no known role is taken: "Team.xml" beside "TechAdmin.xml" is, "Team.xml" beside
  // "Desk.xml" is not.
  const Case cases[] = {
      {{"/l/TechAdmin.xml", "/l/trader.xml", "/l/Team.xml"}, "", "/l/trader.xml"},
      {{"/l/TechAdmin.xml", "/l/Team.xml"}, "", "/l/Team.xml"},
      {{"/l/TechAdmin.xml"}, "", ""},
      {{"/l/Team.xml", "/l/Desk.xml"}, "", ""},
      {{"/l/Trader.xml", "/l/Dealer.xml"}, "DEALER", "/l/Dealer.xml"},
      {{"/l/Trader.xml"}, "Dealer", "/l/Trader.xml"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseRoleDesktopFile(c.files, known, QString::fromLatin1(c.display), QStringLiteral("Trader")),
              QString::fromLatin1(c.expect))
        << c.files.join(u',').toStdString();
}

}  // namespace
}  // namespace shell
