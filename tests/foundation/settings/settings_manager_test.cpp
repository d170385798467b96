/*
 * Runs the settings manager and its storages inside a sandbox folder and checks both the documents
 * in memory and the files on disk. Making a manager settles the product folders and the test and
 * demo state; setting a user ID then opens that user's profile folder, and only after that can a
 * per-user storage attach. The manager saves, reloads and finally frees what is attached to it, so
 * tests hand over heap objects through SetManager, while attached storages on the stack are
 * detached with SetManager(nullptr) before they end. Failed writes go to the global
 * OnSettingsSaveError handler, whose result decides whether to try again.
 */
#include "foundation/settings/settings_manager.h"
#include "foundation/settings_test_helpers.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "foundation/settings/desktop_layouts.h"
#include "rtl/safe_file.h"
#include "foundation/settings/settings_storage.h"
#include "foundation/settings/user_profile.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"

namespace foundation {
using namespace settings_test;

namespace {

// A per-user storage that counts its loads and saves.
class CountingStorage : public TSettingsStorage {
public:
  CountingStorage(const QString& File, bool Relative) : TSettingsStorage(File, "counted", Relative) {}
  // Detaching here, while the object is still a CountingStorage, lets a save made during the
  // detach reach the counting override. In the base destructor the virtual call would no longer
  // get here.
  ~CountingStorage() override { SetManager(nullptr); }
  void Load() override {
    ++loads;
    TSettingsStorage::Load();
  }
  void Save() override {
    ++saves;
    TSettingsStorage::Save();
  }
  int loads = 0;
  int saves = 0;
};

}  // namespace

TEST(SettingsManager, FolderLayoutUnderHome) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  EXPECT_EQ(m->Folder(), box.Base());
  EXPECT_TRUE(QFileInfo(box.Base()).isDir());
  EXPECT_EQ(m->GetAppDataFolder(upfLocal), box.Home() + "/.cache/ZAREL/Trade KV/");
  // Setting the user creates the profile folder as well, with the characters that cannot stand in
  // a folder name replaced: a/b:c becomes a_b_c.
  m->SetUserID("a/b:c");
  EXPECT_EQ(m->UserPath(m->BasePath(), m->UserID()), box.Base() + "Profiles/a_b_c/");
  EXPECT_TRUE(QFileInfo(box.Base() + "Profiles/a_b_c").isDir());
  EXPECT_EQ(m->VyxCacheFolder(), box.Home() + "/.cache/ZAREL/Trade KV/Profiles/a_b_c/VYX/");
  EXPECT_EQ(m->GlobalCacheFolder("x"), box.Base() + "Profiles/x/Tables/");
}

TEST(SettingsManager, ProductFolderFromTheApplicationId) {
  SettingsSandbox box;
  struct Case { const char* id; const char* roaming; const char* local; };
  // A leading DRUN or ZAREL is dropped in either case, together with a blank or dash after it. The
  // two folders can differ: DrunTrade-X loses its -X suffix in the roaming path but keeps it in
  // the local one. A name without such a prefix is used whole.
  const Case cases[] = {
      {"DRUN Trade KV", "/ZAREL/Trade KV/", "/.cache/ZAREL/Trade KV/"},
      {"DrunTrade-X", "/ZAREL/Trade/", "/.cache/ZAREL/Trade-X/"},
      {"zarel-Quotes", "/ZAREL/Quotes/", "/.cache/ZAREL/Quotes/"},
      {"Other App", "/ZAREL/Other App/", "/.cache/ZAREL/Other App/"},
  };
  for (const auto& c : cases) {
    // The name has to be set before the manager is made, because the folders are derived from it.
    QCoreApplication::setApplicationName(c.id);
    TestManager m(true);
    EXPECT_EQ(m.GetAppDataFolder(upfRoaming), box.Home() + c.roaming) << c.id;
    EXPECT_EQ(m.GetAppDataFolder(upfLocal), box.Home() + c.local) << c.id;
  }
}

TEST(SettingsManager, TestBuildIsDecidedWhenTheManagerIsMade) {
  SettingsSandbox box;
  WriteFile(box.Program() + "version.dat", "1");
  EXPECT_FALSE(IsTestVersion());  // nothing decided yet in this run: not a test build
  {
    // The version.dat file beside the program is what turns the test state on. The suffix then
    // goes into the ID, the title and the folder, so a test build keeps its settings apart from
    // the normal ones.
    TestManager m(true);
    EXPECT_TRUE(IsTestVersion());
    EXPECT_EQ(m.ApplicationID(), QString("DRUN Trade KV (test)"));
    EXPECT_EQ(m.ApplicationTitle(), QString("DRUN Trade KV (test version)"));
    EXPECT_EQ(m.GetAppDataFolder(upfRoaming), box.Home() + "/ZAREL/Trade KV (test)/");
  }
  QFile::remove(box.Program() + "version.dat");
  // Removing the file is not enough by itself; a new manager has to be made for the state to be
  // decided again.
  TestManager m(true);
  EXPECT_FALSE(IsTestVersion());
  EXPECT_EQ(m.ApplicationTitle(), QString("DRUN Trade KV"));
}

TEST(SettingsManager, DemoModeFromTheSwitch) {
  SettingsSandbox box;
  {
    rtl::ScopedCommandLine args({"prog", "-DEMO"});
    TestManager m(true);
    EXPECT_TRUE(IsDemoMode());
  }
  // The scoped arguments are gone by now, so this manager finds no switch and the demo state is
  // off again.
  TestManager m(true);
  EXPECT_FALSE(IsDemoMode());
}

TEST(SettingsManager, SafeFolderNamesStayInsideProfiles) {
  struct Case { QString id; QString folder; };
  // Each forbidden or control character becomes one underscore, so the seven in the third case
  // give seven underscores. Dots are replaced only when the whole name is "." or "..", which is
  // why ../../etc keeps its dots and loses just its slashes. An empty ID still needs a folder and
  // gets "_", and letters outside ASCII pass unchanged.
  const Case cases[] = {
      {"TRADER1", "TRADER1"},       {"a/b:c", "a_b_c"},          {"\"*<>?\\|", "_______"},
      {"..", "__"},                 {".", "_"},                  {"", "_"},
      {"../../etc", ".._.._etc"},   {QString("x\ny\t") + QChar(0), "x_y__"}, {"Иванов", "Иванов"},
  };
  for (const auto& c : cases) {
    const QString name = SafeFolderName(c.id);
    EXPECT_EQ(name, c.folder) << c.id.toStdString();
    // Either dot name would resolve to Profiles itself or to its parent, and a slash would add
    // another folder level.
    EXPECT_NE(name, ".");
    EXPECT_NE(name, "..");
    EXPECT_FALSE(name.contains('/'));
  }
}

TEST(SettingsManager, PerUserStorageNeedsALogon) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  // Held by a unique_ptr because the attach is expected to throw, so the manager never takes the
  // storage over and the test has to free it.
  auto storage = std::make_unique<CountingStorage>("user.xml", true);
  try {
    storage->SetManager(m.get());
    FAIL() << "attached";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("User specific settings storage (CountingStorage) created without user logged on"))
        << e.Message().toStdString();
  }
  // A refused attach must leave no link on either side: the storage has no manager and the manager
  // does not list the storage.
  EXPECT_EQ(storage->Manager(), nullptr);
  EXPECT_TRUE(m->Stores().isEmpty());
  // Shared storages attach before logon.
  CountingStorage* shared = new CountingStorage("shared.xml", false);
  shared->SetManager(m.get());
  EXPECT_EQ(m->Stores().size(), 1);
  // Without a manager a storage cannot tell where it lives.
  CountingStorage detached("x.xml", true);
  try {
    detached.GetRelative();
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("Manager must be initialized")) << e.Message().toStdString();
  }
}

TEST(SettingsManager, SwitchingUsersSavesTheOldAndLoadsTheNew) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  m->SetUserID("ALICE");
  // This pointer stays valid across the user switches below; the same storage object is reloaded
  // with the other user's document.
  auto* layouts = m->Layouts();
  layouts->Find("alice desk", true);
  auto* shared = new CountingStorage("shared.xml", false);
  shared->SetManager(m.get());
  // Taken after the attach, so that only saves caused by the user switch would show as a
  // difference.
  const int sharedSaves = shared->saves;

  m->SetUserID("BOB");
  EXPECT_TRUE(ReadFile(box.Base() + "Profiles/ALICE/layout.xml").contains("alice desk"));
  EXPECT_TRUE(layouts->Find("alice desk", false).IsNull());  // Bob's (empty) documents now
  EXPECT_EQ(shared->saves, sharedSaves);                      // shared storages stay as they are
  // This layout exists only in memory until the next SetUserID saves Bob's document, which the
  // last check reads from disk.
  layouts->Find("bob desk", true);

  m->SetUserID("ALICE");
  EXPECT_FALSE(layouts->Find("alice desk", false).IsNull());
  EXPECT_TRUE(layouts->Find("bob desk", false).IsNull());
  EXPECT_TRUE(ReadFile(box.Base() + "Profiles/BOB/layout.xml").contains("bob desk"));
}

TEST(SettingsManager, SameUserOrFolderAgainDoesNothing) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  m->SetUserID("U");
  auto* s = new CountingStorage("c.xml", true);
  s->SetManager(m.get());
  // Attaching may itself load or save, so the counts are taken as a baseline here instead of being
  // assumed to be zero.
  const int loads = s->loads, saves = s->saves;
  m->SetUserID("U");
  m->SetFolder(m->Folder());
  EXPECT_EQ(s->loads, loads);
  EXPECT_EQ(s->saves, saves);
}

TEST(SettingsManager, FreeingTheManagerSavesEachStorageOnce) {
  SettingsSandbox box;
  int saves[2] = {0, 0};
  {
    auto m = box.MakeManager();
    m->SetUserID("U");
    auto* a = new CountingStorage("a.xml", true);
    auto* b = new CountingStorage("b.xml", false);
    a->SetManager(m.get());
    b->SetManager(m.get());
    m->Layouts();
    // Count through the destructor: the storages are gone afterwards.
    struct Spy : CountingStorage {
      // Takes the address of an outer counter, because the object's own count disappears with it.
      Spy(int* Out) : CountingStorage("spy.xml", true), fOut(Out) {}
      ~Spy() override {
        // Detaching first puts a save made by the detach into the count. The base destructor
        // detaches once more, which must then add nothing. Inside this class the plain name saves
        // means the inherited counter, not the array of the test.
        SetManager(nullptr);
        *fOut = saves;
      }
      int* fOut;
    };
    (new Spy(&saves[0]))->SetManager(m.get());
    (void)a;
    (void)b;
  }
  EXPECT_EQ(saves[0], 1);
  // Nothing was changed in these storages, yet each leaves a file: per-user ones in the profile
  // folder and the shared one directly in the base folder.
  EXPECT_TRUE(QFile::exists(box.Base() + "Profiles/U/a.xml"));
  EXPECT_TRUE(QFile::exists(box.Base() + "b.xml"));
  EXPECT_TRUE(QFile::exists(box.Base() + "Profiles/U/layout.xml"));
}

TEST(SettingsStorage, SavedFileIsUtf8WithBomAndTwoBlankIndent) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  m->SetUserID("U");
  TZarelLayouts* layouts = m->Layouts();
  // An empty layout name selects the session layout, stored as Type="session". The attribute value
  // mixes Cyrillic with an ampersand and angle brackets, so it covers both the encoding and the
  // escaping.
  layouts->Find(QString(), true).AppendElement("Desktop").SetAttribute("Name", "Рабочий стол & <1>");
  layouts->Save();
  const QString path = box.Base() + "Profiles/U/layout.xml";
  // Compared byte for byte: the mark comes first, each level is indented by two blanks, an empty
  // element ends with a blank before the slash, and the file ends with a line feed.
  EXPECT_EQ(ReadFile(path),
            QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<layouts>\n"
                       "  <Layout Type=\"session\">\n"
                       "    <Desktop Name=\"\xD0\xA0\xD0\xB0\xD0\xB1\xD0\xBE\xD1\x87\xD0\xB8\xD0\xB9 "
                       "\xD1\x81\xD1\x82\xD0\xBE\xD0\xBB &amp; &lt;1&gt;\" />\n"
                       "  </Layout>\n"
                       "</layouts>\n"));
  bool skipped = false;
  EXPECT_EQ(XmlLint(path, &skipped), QString());
}

TEST(SettingsStorage, ForeignRootIsIgnoredBySilentLoadAndReplacedOnSave) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  m->SetUserID("U");
  const QString path = box.Base() + "Profiles/U/layout.xml";
  // Written before the first Layouts call, so that the load made for that call meets the foreign
  // file.
  WriteFile(path, "<?xml version=\"1.0\"?><config><Layout Type=\"session\"/></config>");
  TZarelLayouts* layouts = m->Layouts();
  EXPECT_TRUE(layouts->Find(QString(), false).IsNull());
  // The document falls back to an empty one with the right root, so the Layout element inside
  // config is not visible. The save that follows replaces the foreign content for good.
  EXPECT_EQ(layouts->Document().DocumentElement().Name(), QString("layouts"));
  layouts->Save();
  EXPECT_TRUE(ReadFile(path).contains("<layouts />"));
  // The root name is compared without regard to ASCII case.
  WriteFile(path, "<LAYOUTS><Layout Type=\"session\"/></LAYOUTS>");
  EXPECT_TRUE(layouts->LoadFromFile(true));
  EXPECT_FALSE(layouts->Find(QString(), false).IsNull());
}

TEST(SettingsStorage, BadFilesGiveDefaultsAndAClearMessageWhenNotSilent) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  m->SetUserID("U");
  TZarelLayouts* layouts = m->Layouts();
  const QString path = box.Base() + "Profiles/U/layout.xml";
  struct Case { const char* what; QByteArray bytes; const char* cause; };
  // An empty file and a missing one are separate cases: the first opens and fails in the parser,
  // the second fails on opening. Malformed XML and a well-formed document with another root also
  // give different causes.
  const Case cases[] = {
      {"truncated", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<layouts>\n  <Layout Ty", "XML parse error"},
      {"empty", "", "XML parse error"},
      {"not XML", "PK\x03\x04 binary junk", "XML parse error"},
      {"foreign", "<profile/>", "Invalid stream format"},
      {"missing", QByteArray(), "Cannot open file"},
  };
  for (const auto& c : cases) {
    // Clears the file of the previous case, without which the missing case would find one.
    QFile::remove(path);
    if (QByteArray(c.what) != "missing") WriteFile(path, c.bytes);
    // A silent load reports the failure only through its result, while the same load without
    // silence throws. Both must leave an empty document with the proper root.
    EXPECT_FALSE(layouts->LoadFromFile(true)) << c.what;
    EXPECT_EQ(layouts->Document().DocumentElement().Name(), QString("layouts"));
    try {
      layouts->LoadFromFile(false);
      // Does not return from the test, unlike FAIL, so the remaining cases still run.
      ADD_FAILURE() << c.what;
    } catch (const rtl::Exception& e) {
      const QString expectStart = "Error loading application settings from file \"" + path + "\": ";
      EXPECT_TRUE(e.Message().startsWith(expectStart)) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(c.cause)) << c.what << ": " << e.Message().toStdString();
    }
    EXPECT_EQ(layouts->Document().DocumentElement().Name(), QString("layouts")) << c.what;
    // A truncated file must not leave the part that was parsed before the error.
    EXPECT_FALSE(layouts->Document().DocumentElement().HasChildNodes()) << c.what;
  }
}

TEST(SettingsStorage, FailedWriteAsksUntilCloseAndKeepsTheOldFile) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  m->SetUserID("U");
  TZarelLayouts* layouts = m->Layouts();
  layouts->Find("kept", true);
  layouts->Save();
  const QString path = box.Base() + "Profiles/U/layout.xml";
  const QByteArray before = ReadFile(path);

  int asked = 0;
  QString message, details;
  // True asks for another attempt and false gives up. The counter is raised before the comparison,
  // so the three calls compare 1, 2 and 3 with 3 and answer true, true and false.
  OnSettingsSaveError = [&](const QString& m, const QString& d) {
    message = m;
    details = d;
    return ++asked < 3;  // Retry twice, then Close
  };
  layouts->Find("lost in the crash", true);
  {
    rtl::ScopedSafeWriteFault fault(20);
    // The failure is reported through the handler and must not reach the caller as an exception.
    EXPECT_NO_THROW(layouts->Save());
  }
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(message, QString("Error saving application settings into file"));
  EXPECT_TRUE(details.contains(path)) << details.toStdString();
  // The failed attempts must not touch the existing file, so its bytes equal those read before the
  // fault was set.
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_FALSE(layouts->Find("lost in the crash", false).IsNull());  // memory unchanged
  // A second storage on the same file shows what is really on disk, since the first one still
  // holds the unsaved layout in memory.
  TZarelLayouts reread("layout.xml");
  reread.SetManager(m.get());
  EXPECT_FALSE(reread.Find("kept", false).IsNull());
  // The manager frees the storages attached to it, so one on the stack has to be detached while it
  // still exists.
  reread.SetManager(nullptr);

  // A retry that succeeds ends the loop; while terminating nobody is asked.
  asked = 0;
  {
    rtl::ScopedSafeWriteFault fault(20);
    SetApplicationTerminating(true);
    layouts->Save();
    // The flag is not tied to this manager, so it is put back; left on, it would keep later save
    // errors from being asked about.
    SetApplicationTerminating(false);
  }
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(ReadFile(path), before);
}

TEST(SettingsStorage, VanishedFolderIsSkippedByTheManagerButNotByADirectSave) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  m->SetUserID("U");
  TZarelLayouts* layouts = m->Layouts();
  // Deleted behind the manager's back while the storage is still attached.
  QDir(box.Base() + "Profiles/U").removeRecursively();
  int asked = 0;
  // The comma operator counts the call and then returns false, so a failing save asks once and
  // stops.
  OnSettingsSaveError = [&](const QString&, const QString&) { return ++asked, false; };
  EXPECT_FALSE(layouts->HasDocument(false));
  m->Save(false);
  EXPECT_EQ(asked, 0);
  // A direct save makes no such check first: it tries to write, fails and asks.
  layouts->Save();
  EXPECT_EQ(asked, 1);
}

TEST(SettingsStorage, CopyFromFolderOverwritesUnlessKeepingAndIgnoresFailures) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  TSettingsStorage s("config.xml", "config", false);
  s.SetManager(m.get());
  WriteFile(box.Program() + "config.xml", "<config>default</config>");
  WriteFile(box.Base() + "config.xml", "<config>mine</config>");
  // True keeps a file that already exists at the target; false in the next call replaces it with
  // the program's copy.
  s.CopyFromFolder(box.Program(), true);
  EXPECT_EQ(ReadFile(box.Base() + "config.xml"), QByteArray("<config>mine</config>"));
  s.CopyFromFolder(box.Program(), false);
  EXPECT_EQ(ReadFile(box.Base() + "config.xml"), QByteArray("<config>default</config>"));
  EXPECT_NO_THROW(s.CopyFromFolder(box.Home() + "/nowhere", false));
  EXPECT_EQ(ReadFile(box.Base() + "config.xml"), QByteArray("<config>default</config>"));
  s.SetManager(nullptr);
}

TEST(SettingsStorage, ComponentsKeepTheNamedPublishedProperties) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  TSettingsStorage s("panel.xml", "panel", false);
  s.SetManager(m.get());
  TSignalSettings settings;
  settings.SoundOn = false;
  settings.Replay = true;
  s.SaveComponent(&settings, "SoundOn,Replay", "Signals");
  const rtl::XmlNode saved = s.Document().DocumentElement().FirstChild("Signals");
  ASSERT_EQ(saved.ElementCount(), 2);
  // A Boolean is stored as the word False in the text attribute, and the elements follow the order
  // of the name list.
  EXPECT_EQ(saved.Element(0).Attribute("text"), QString("False"));
  EXPECT_EQ(saved.Element(1).Name(), QString("Replay"));

  TSignalSettings loaded;
  s.LoadComponent(&loaded, "SoundOn, Replay", "Signals");  // " Replay" names no property
  EXPECT_FALSE(loaded.SoundOn);
  EXPECT_FALSE(loaded.Replay);
  // An empty name list stands for all published properties, so Replay is now read from the same
  // element that the misspelt list left unread.
  s.LoadComponent(&loaded, "", "Signals");
  EXPECT_TRUE(loaded.Replay);
  s.LoadComponent(&loaded, "", "Missing");  // reads nothing
  EXPECT_TRUE(loaded.Replay);
  s.SetManager(nullptr);
}

}  // namespace foundation
