/*
 * Checks how the global settings and their list of connection profiles are loaded, merged and
 * saved through config.xml. Making a manager loads the file from the sandbox's base folder, with a
 * default file beside the program as the source for a first start, a reset or an unreadable file.
 * Tests therefore prepare files and command line first and make the manager afterwards. The list
 * tests cover the index of the current profile, which has to follow deletions and merges, and the
 * last test follows a logon from the manager to that profile.
 */
#include "foundation/settings/global_settings.h"
#include "foundation/settings_test_helpers.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include "foundation/settings/settings_manager.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"

namespace foundation {
using namespace settings_test;

namespace {

// The UTF-8 byte order mark; saved files are expected to start with it, so exact comparisons
// include it.
const QByteArray kBom = "\xEF\xBB\xBF";
// A fixed identifier, since the one the constructor provides cannot be written into an expected
// text.
const QString kGuid = "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}";

// Both arguments are inserted as raw XML without escaping. Options land inside the options
// element, Networks after it as direct children of config.
QByteArray ConfigWith(const QByteArray& Options, const QByteArray& Networks = "") {
  return kBom + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config>\n  <options>" + Options + "</options>" + Networks +
         "\n</config>\n";
}

}  // namespace

TEST(GlobalSettings, ConstructorDefaults) {
  SettingsSandbox box;
  TestGlobals g;
  EXPECT_TRUE(g.AutoLogon());
  EXPECT_TRUE(g.ConfirmQuit());
  EXPECT_EQ(g.LastUser(), QString());
  // Language and identifier have no fixed default, so only a non-empty text and the GUID form are
  // checked.
  EXPECT_FALSE(g.Language().isEmpty());
  EXPECT_TRUE(IsGuidText(g.AnalyticsID())) << g.AnalyticsID().toStdString();
  EXPECT_EQ(g.RootName(), QString("config"));
  EXPECT_EQ(g.TypedConnections()->Names(), QString("Default"));
  EXPECT_EQ(g.Connections()->Active(), 0);
}

TEST(GlobalSettings, FirstStartWithoutAnyFileKeepsDefaultsAndSaveWritesThem) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  TestGlobals* g = m->TypedGlobals();
  EXPECT_TRUE(g->AutoLogon());
  g->SetLanguage("English");
  g->SetLastUser("TRADER");
  g->SetConfirmQuit(false);
  g->SetAnalyticsID(kGuid);
  g->Save();
  const QString path = box.Base() + "config.xml";
  // Compares the whole file byte by byte: mark, indentation, option order and the form of empty
  // attributes. Adding or moving an option means changing this text.
  EXPECT_EQ(ReadFile(path), kBom +
                                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                "<config>\n"
                                "  <options>\n"
                                "    <Language>English</Language>\n"
                                "    <LastUser>TRADER</LastUser>\n"
                                "    <ConfirmQuit>0</ConfirmQuit>\n"
                                "    <AutoLogon>1</AutoLogon>\n"
                                "    <AnalyticsID>{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}</AnalyticsID>\n"
                                "    <AnalyticsEnabled>1</AnalyticsEnabled>\n"
                                "  </options>\n"
                                "  <network Name=\"Default\" Server=\"\" Active=\"1\" />\n"
                                "</config>\n");
  bool skipped = false;
  EXPECT_EQ(XmlLint(path, &skipped), QString());

  // Read back by a new run.
  m.reset();
  // The first manager is destroyed before this one is made, so the values can only come from the
  // file.
  auto again = box.MakeManager();
  EXPECT_EQ(again->Globals()->LastUser(), QString("TRADER"));
  EXPECT_FALSE(again->Globals()->ConfirmQuit());
  EXPECT_EQ(again->Globals()->AnalyticsID(), kGuid);
}

TEST(GlobalSettings, DefaultConfigBesideTheProgramIsCopiedOnFirstStartAndOnReset) {
  SettingsSandbox box;
  WriteFile(box.Program() + "config.xml", ConfigWith("<LastUser>FROM-DEFAULT</LastUser><AutoLogon>0</AutoLogon>"));
  {
    auto m = box.MakeManager();
    EXPECT_EQ(m->Globals()->LastUser(), QString("FROM-DEFAULT"));
    EXPECT_FALSE(m->Globals()->AutoLogon());
    // Save is not called here, yet the next manager finds MINE: the change has reached the file by
    // the time this manager is gone.
    m->Globals()->SetLastUser("MINE");
  }
  {
    auto m = box.MakeManager();
    EXPECT_EQ(m->Globals()->LastUser(), QString("MINE"));  // an existing file is kept
  }
  // The switch has to be in place before the manager is made, because the file is loaded then. It
  // makes the default file win over the existing one, and MINE is lost.
  rtl::ScopedCommandLine args({"prog", "/ResetConfig"});
  auto m = box.MakeManager();
  EXPECT_EQ(m->Globals()->LastUser(), QString("FROM-DEFAULT"));
}

TEST(GlobalSettings, UnreadableConfigIsReplacedByTheDefaultOrGivesDefaults) {
  SettingsSandbox box;
  // Cut off in the middle of an element, and with no default file beside the program, so the
  // built-in values apply.
  WriteFile(box.Base() + "config.xml", "<config><options><LastUser>half");
  {
    auto m = box.MakeManager();
    EXPECT_EQ(m->Globals()->LastUser(), QString());
    EXPECT_TRUE(m->Globals()->AutoLogon());
  }
  // Well-formed, but the root is profile and not config, which counts as unreadable too. This time
  // a default file exists and supplies the values.
  WriteFile(box.Base() + "config.xml", "<profile/>");
  WriteFile(box.Program() + "config.xml", ConfigWith("<LastUser>FROM-DEFAULT</LastUser>"));
  auto m = box.MakeManager();
  EXPECT_EQ(m->Globals()->LastUser(), QString("FROM-DEFAULT"));
}

TEST(GlobalSettings, ReadingOptions) {
  SettingsSandbox box;
  // keepsGuid tells whether the stored identifier must survive; otherwise it is enough that the
  // result has the form of a GUID.
  struct Case { const char* what; QByteArray options; bool autoLogon; bool analytics; bool keepsGuid; };
  // Missing and empty elements both give the default, true. False and TRUE are understood as words
  // whatever their case, a text that is no GUID is replaced by one, and AutoLogon may also hold
  // its value in an attribute.
  const Case cases[] = {
      {"all set", "<AutoLogon>0</AutoLogon><AnalyticsEnabled>0</AnalyticsEnabled><AnalyticsID>" + kGuid.toUtf8() +
                      "</AnalyticsID>", false, false, true},
      {"missing", "", true, true, false},
      {"empty texts", "<AutoLogon/><AnalyticsEnabled></AnalyticsEnabled><AnalyticsID/>", true, true, false},
      {"words", "<AutoLogon>False</AutoLogon><AnalyticsEnabled>TRUE</AnalyticsEnabled><AnalyticsID>not a guid</AnalyticsID>",
       false, true, false},
      {"attribute form", "<AutoLogon value=\"0\"/><AnalyticsID text=\"" + kGuid.toUtf8() + "\"/>", false, true, false},
  };
  for (const auto& c : cases) {
    // The previous round's manager is already destroyed here, so nothing it writes can overwrite
    // this case's file.
    WriteFile(box.Base() + "config.xml", ConfigWith(c.options));
    auto m = box.MakeManager();
    TZarelGlobals* g = m->Globals();
    EXPECT_EQ(g->AutoLogon(), c.autoLogon) << c.what;
    g->SetAnalyticsEnabled(c.analytics);  // the stored switch as read is written back
    EXPECT_TRUE(IsGuidText(g->AnalyticsID())) << c.what << ' ' << g->AnalyticsID().toStdString();
    if (c.keepsGuid) EXPECT_EQ(g->AnalyticsID(), kGuid) << c.what;
  }
}

TEST(GlobalSettings, AnalyticsOnlyInATestBuild) {
  SettingsSandbox box;
  {
    auto m = box.MakeManager();
    m->Globals()->SetAnalyticsEnabled(true);
    EXPECT_FALSE(m->Globals()->AnalyticsEnabled());
  }
  // An empty version.dat beside the program is enough to mark a test build; without it the switch
  // reads as false even after being set to true.
  WriteFile(box.Program() + "version.dat", "");
  auto m = box.MakeManager();
  m->Globals()->SetAnalyticsEnabled(true);
  EXPECT_TRUE(m->Globals()->AnalyticsEnabled());
  m->Globals()->SetAnalyticsEnabled(false);
  EXPECT_FALSE(m->Globals()->AnalyticsEnabled());
  QFile::remove(box.Program() + "version.dat");
  TestManager reset(true);
}

TEST(GlobalSettings, IsLatin) {
  SettingsSandbox box;
  TestGlobals g;
  for (const char* l : {"English", "ENGLISH", "english"}) {
    g.SetLanguage(l);
    EXPECT_TRUE(g.IsLatin()) << l;
  }
  g.SetLanguage("Russian");
  EXPECT_FALSE(g.IsLatin());
}

TEST(ConnectionList, ActiveFollowsDeletesAndGuardsTheCurrentProfile) {
  TestConnections list;
  list.Add()->SetName("A");
  list.Add()->SetName("B");
  EXPECT_EQ(list.Names(), QString("Default,A,B"));
  // Index 2 is B. Deleting Default in front of it moves the active index to 1, so the current
  // profile stays the same although its position changes.
  list.SetActive(2);
  EXPECT_EQ(list.Current()->Name(), QString("B"));
  list.Delete(0);  // before the current one
  EXPECT_EQ(list.Active(), 1);
  EXPECT_EQ(list.Current()->Name(), QString("B"));
  // The refused delete leaves the list as it was, which the names on the next line confirm.
  EXPECT_THROW(list.Delete(1), rtl::EAssertionFailed);  // the current one
  EXPECT_EQ(list.Names(), QString("A,B"));
  // Removing by pointer has to correct the active index just as Delete does: B moves from 1 to 0.
  list.Remove(list.Find("A"));
  EXPECT_EQ(list.Current()->Name(), QString("B"));
  EXPECT_THROW(list.SetActive(5), rtl::EAssertionFailed);
  EXPECT_THROW(list.InitCurrent(nullptr), rtl::EAssertionFailed);
  EXPECT_EQ(list.Find("b"), nullptr);  // exact names
}

TEST(ConnectionList, AssignCopiesItemsAndActive) {
  TestConnections source, target;
  source.Add()->SetName("X");
  source.SetActive(1);
  static_cast<TestConnection*>(source.GetItem(1))->Server = "srv";
  // The target begins with its own Default. Assign replaces the content, so the result is
  // Default,X and not a list with two defaults.
  target.Assign(&source);
  EXPECT_EQ(target.Names(), QString("Default,X"));
  EXPECT_EQ(target.Active(), 1);
  EXPECT_EQ(target.Item(1)->Server, QString("srv"));
}

TEST(ConnectionList, MergeFollowsTheFile) {
  SettingsSandbox box;
  struct Case {
    const char* what;
    QByteArray networks;                // in the file
    QStringList memory;                 // in memory before
    int current;                        // index current before
    const char* names;                  // after
    const char* currentName;            // current after
  };
  // In the first case B is updated, C is dropped and A is appended, giving B,A. In the second Z
  // goes, its index 2 lies past the two remaining profiles, and the first becomes current. In the
  // third index 1 is still valid after GONE is dropped and now means R, while Q is appended behind
  // it. Profiles known in memory thus keep their order and new ones follow.
  const Case cases[] = {
      {"update, append, delete", "<network Name=\"A\" Server=\"a\"/><network Name=\"B\" Server=\"b-new\"/>",
       {"B", "C"}, 0, "B,A", "B"},
      {"current gone, index kept", "<network Name=\"X\"/><network Name=\"Y\"/>", {"X", "Y", "Z"}, 2, "X,Y", "X"},
      {"current gone, index inside", "<network Name=\"P\"/><network Name=\"Q\"/><network Name=\"R\"/>",
       {"P", "GONE", "R"}, 1, "P,R,Q", "R"},
      // The file's list starts as a new list does, with the default profile.
      {"no profiles in the file", "", {"M"}, 0, "Default", "Default"},
  };
  for (const auto& c : cases) {
    WriteFile(box.Base() + "config.xml", ConfigWith("", c.networks));
    auto m = box.MakeManager();
    TestConnections* list = m->TypedGlobals()->TypedConnections();
    list->BeginUpdate();
    // The manager has already loaded the file's networks, so they are replaced by the case's names
    // to make memory and file differ.
    list->Clear();
    for (const QString& name : c.memory) list->Add()->SetName(name);
    list->EndUpdate();
    list->SetActive(c.current);
    list->MergeConnections();
    EXPECT_EQ(list->Names(), QString(c.names)) << c.what;
    EXPECT_EQ(list->Current()->Name(), QString(c.currentName)) << c.what;
    // The flag is global and is raised only while a merge runs; it has to be down again
    // afterwards.
    EXPECT_FALSE(ReloadingZarelConnections);
    if (QByteArray(c.what) == "update, append, delete") {
      // Item 0 is B, which kept its place and took the file's server. Exactly one copy was made
      // into it during the merge.
      EXPECT_EQ(list->Item(0)->Server, QString("b-new"));
      EXPECT_EQ(list->Item(0)->ReloadCopies, 1);  // updated while the flag was set
    }
  }
}

TEST(ConnectionList, MergeWithAnUnreadableFileChangesNothing) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  TestConnections* list = m->TypedGlobals()->TypedConnections();
  list->Add()->SetName("Mine");
  list->SetActive(1);
  WriteFile(box.Base() + "config.xml", "not xml");
  // The first merge meets a file that is not XML, the second no file at all. Both leave the names
  // and the active index alone instead of treating the file as an empty list.
  list->MergeConnections();
  QFile::remove(box.Base() + "config.xml");
  list->MergeConnections();
  EXPECT_EQ(list->Names(), QString("Default,Mine"));
  EXPECT_EQ(list->Active(), 1);
}

TEST(ConnectionList, StoreConnectionsWritesTheFileOnly) {
  SettingsSandbox box;
  WriteFile(box.Base() + "config.xml", ConfigWith("<LastUser>KEEP</LastUser>", "<network Name=\"Old\"/>"));
  auto m = box.MakeManager();
  TestGlobals* g = m->TypedGlobals();
  // Snapshot of the document held in memory, to prove below that storing the edited list touches
  // the file and not this document.
  const QString inMemoryBefore = g->Document().Text();
  // The caller owns the copy and edits it freely; its storage still points to the globals, which
  // is how StoreConnections finds the file.
  std::unique_ptr<TZarelConnections> edited = g->Connections()->EditingCopy();
  EXPECT_EQ(edited->Storage(), g);
  edited->Add()->SetName("New");
  edited->StoreConnections();
  // The network elements are replaced as a set, so Old disappears, while the options already in
  // the file are kept.
  const QByteArray file = ReadFile(box.Base() + "config.xml");
  EXPECT_TRUE(file.startsWith(kBom));
  EXPECT_TRUE(file.contains("<network Name=\"New\""));
  EXPECT_FALSE(file.contains("\"Old\""));
  EXPECT_TRUE(file.contains("<LastUser>KEEP</LastUser>"));
  EXPECT_EQ(g->Document().Text(), inMemoryBefore);
  // The globals bring their list in line with the file before they write it.
  g->Save();
  EXPECT_EQ(g->TypedConnections()->Names(), QString("Default,New"));
}

TEST(GlobalSettings, LogonTellsTheCurrentConnectionProfile) {
  SettingsSandbox box;
  // Notes each user it is told about, so the test can check the calls and their order.
  struct Recording : TestConnection {
    void SetUser(const QString& UserId) override { users << UserId; }
    QStringList users;
  };
  // Removes the profile that the base constructor adds and puts a Recording in its place, so the
  // current profile is the one that notes the calls.
  struct RecordingList : TestConnections {
    explicit RecordingList(rtl::TPersistent* O = nullptr) : TestConnections(O) {
      BeginUpdate();
      Clear();
      EndUpdate();
      rtl::TCollectionItem* item = new Recording;
      item->SetCollection(this);
    }
  };
  using Manager = TZarelSettingsManagerOf<TZarelGlobalsOf<RecordingList>, TZarelProfile>;
  Manager m(true);
  m.SetFolder(m.GetAppDataFolder(upfRoaming));
  m.SetUserID("TRADER");
  // An empty user is not passed on to the connection profile, so TRADER remains the only entry.
  m.SetUserID("");
  // The cast is unchecked; it relies on the list's constructor having left a Recording as its
  // single item.
  EXPECT_EQ(static_cast<Recording*>(m.Globals()->Connections()->Current())->users, QStringList{"TRADER"});
}

}  // namespace foundation
