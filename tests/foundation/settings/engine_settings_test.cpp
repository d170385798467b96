/*
 * Checks how the engine's profile and global settings turn into XML and come back: each round trip
 * writes a document, looks at its elements and reads it into a fresh object. The profile tests
 * work on small in-memory documents, options and sections separately. The globals test goes
 * through a real config.xml in the sandbox folder and needs the OnGetSettings hook, through which
 * HBSettings() reaches the manager. Such hooks are process-wide, so a test that sets one also
 * clears it.
 */
#include "foundation/settings/engine_settings.h"
#include "foundation/settings_test_helpers.h"
#include "foundation/xml_test_helpers.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include "rtl/command_line.h"
#include "rtl/exceptions.h"

namespace foundation {
using namespace settings_test;
using xml_test::Parse;

namespace {

// What a profile with untouched defaults writes after the inherited options, in document order.
// The options that are written only away from their default are absent, and the tests add them
// where needed.
const QStringList kEngineOptionOrder = {
    "RefreshInterval",     "AsyncTransactions", "ConfirmTransactions", "UseValueSets",     "FieldsFromWindow",
    "ReferenceKeyMode",    "EnableDDEServer",   "BestSumAsQuantity",   "ShowCpFirmName",   "QelCompatibility",
    "SimpleTablesMenu",    "GrayPlusAddsPrice", "SpaceTogglesBuySell", "ModalDialogs",     "MultipleOrderDialog",
    "BlendInactiveOrders", "BlendingValue",     "ShowCtxActions",      "CacheTables",      "TransValidationFile",
    "SlashInBrokerRef"};

// Keeps document order and repeated names, so comparing the result also checks the sequence and
// the number of equal elements.
QStringList ChildNames(rtl::XmlNode Node) {
  QStringList names;
  for (const rtl::XmlNode& child : Node.Elements()) names << child.Name();
  return names;
}

// The profile's sections written and read back into a new profile.
void RoundTripSections(THBProfile& From, THBProfile& To) {
  rtl::XmlDocument doc = Parse("<profile/>");
  From.WriteSections(doc.DocumentElement());
  To.ReadSections(doc.DocumentElement());
}

// Makes M the manager that OnGetSettings returns for the length of a scope. It does not own M, so
// declare it after the manager: it is then destroyed first and the hook never returns a dead
// pointer. The destructor sets null and does not restore an earlier hook.
struct SettingsHook {
  explicit SettingsHook(TZarelSettingsManager* M) { OnGetSettings = [M] { return M; }; }
  ~SettingsHook() { OnGetSettings = nullptr; }
};

}  // namespace

TEST(HBProfile, WritesItsOptionsInTableOrderAfterTheInheritedOnes) {
  SettingsSandbox box;
  THBProfile p;
  rtl::XmlDocument doc = Parse("<Options/>");
  p.WriteOptions(doc.DocumentElement());
  const QStringList names = ChildNames(doc.DocumentElement());
  const qsizetype first = names.indexOf("RefreshInterval");
  // Zero would mean that no inherited option comes first, and -1 that RefreshInterval is missing.
  // ASSERT stops the test here, because the position is used for slicing below.
  ASSERT_GT(first, 0);
  EXPECT_EQ(names.mid(first), kEngineOptionOrder);

  // Every option switched away from its default adds the conditional ones in their places.
  p.ConfirmLongMessages = false;
  p.CheckGWSlowdown = true;
  p.ThousandSeparators = false;
  p.ShortFirmID = true;
  p.MyOrderbookPerUser = true;
  rtl::XmlDocument all = Parse("<Options/>");
  p.WriteOptions(all.DocumentElement());
  // ConfirmLongMessages goes in at index 3, between ConfirmTransactions and UseValueSets; the
  // other four follow SlashInBrokerRef. The position found in the first document still fits the
  // second, as no inherited option was changed in between.
  QStringList expected = kEngineOptionOrder;
  expected.insert(expected.indexOf("UseValueSets"), "ConfirmLongMessages");
  expected << "CheckGWSlowdown" << "ThousandSeparators" << "ShortFirmID" << "MyOrderbookPerUser";
  EXPECT_EQ(ChildNames(all.DocumentElement()).mid(first), expected);
}

TEST(HBProfile, OptionsWrittenOnlyAwayFromTheirDefaultComeAndGo) {
  SettingsSandbox box;
  // The member pointer lets one loop drive different bool fields; changed is the value opposite to
  // the field's default.
  struct Case {
    const char* key;
    bool THBProfile::*field;
    bool changed;
  };
  const Case cases[] = {
      {"ConfirmLongMessages", &THBProfile::ConfirmLongMessages, false},
      {"CheckGWSlowdown", &THBProfile::CheckGWSlowdown, true},
      {"ThousandSeparators", &THBProfile::ThousandSeparators, false},
      {"ShortFirmID", &THBProfile::ShortFirmID, true},
      {"MyOrderbookPerUser", &THBProfile::MyOrderbookPerUser, true},
  };
  for (const Case& c : cases) {
    THBProfile p;
    // The same document takes all three writes: the element is first absent, then present, then
    // gone again. The last step shows that writing removes an element left by an earlier write
    // instead of just not adding one.
    rtl::XmlDocument doc = Parse("<Options/>");
    p.WriteOptions(doc.DocumentElement());
    EXPECT_TRUE(doc.DocumentElement().FirstChild(c.key).IsNull()) << c.key;
    p.*c.field = c.changed;
    p.WriteOptions(doc.DocumentElement());
    EXPECT_EQ(doc.DocumentElement().FirstChild(c.key).Text(), QString(c.changed ? "1" : "0")) << c.key;
    // A new profile starts with the default, so a match with the changed value can only come from
    // the document.
    THBProfile reread;
    reread.ReadOptions(doc.DocumentElement());
    EXPECT_EQ(reread.*c.field, c.changed) << c.key;
    p.*c.field = !c.changed;
    p.WriteOptions(doc.DocumentElement());
    EXPECT_TRUE(doc.DocumentElement().FirstChild(c.key).IsNull()) << c.key;
  }
}

TEST(HBProfile, ReadsDefaultsLimitsAndTheOfferedExportVersion) {
  SettingsSandbox box;
  // The offered versions, in order: the first serves as the default and the last as the fallback
  // for an unknown value.
  OnGetQelCompatibilityVersions = [] { return QStringList{"3.20", "4.10", "5.00"}; };
  struct Case {
    const char* options;
    double refresh;
    const char* qel;
  };
  // A refresh of 0.1 is raised to the lower limit 0.2, while 2.5 passes unchanged. Version 9.99 is
  // not offered and becomes 5.00, 4.10 is offered and stays, and a missing or empty element gives
  // 3.20.
  const Case cases[] = {
      {"<Options/>", 1.0, "3.20"},
      {"<Options><RefreshInterval>0.1</RefreshInterval><QelCompatibility>9.99</QelCompatibility></Options>", 0.2,
       "5.00"},
      {"<Options><RefreshInterval>2.5</RefreshInterval><QelCompatibility>4.10</QelCompatibility></Options>", 2.5,
       "4.10"},
      {"<Options><QelCompatibility></QelCompatibility></Options>", 1.0, "3.20"},
  };
  for (const Case& c : cases) {
    THBProfile p;
    rtl::XmlDocument doc = Parse(c.options);
    p.ReadOptions(doc.DocumentElement());
    EXPECT_DOUBLE_EQ(p.RefreshInterval, c.refresh) << c.options;
    EXPECT_EQ(p.QelCompatibility, QString(c.qel)) << c.options;
  }
  OnGetQelCompatibilityVersions = nullptr;

  THBProfile p;
  // Both flags start as true, so the false values expected after reading show that ReadOptions
  // really changed them.
  p.BlendInactiveOrders = true;
  p.SetTransValidationFileReadOnly(true);
  rtl::XmlDocument doc = Parse(
      "<Options><BlendInactiveOrders>1</BlendInactiveOrders><BlendingValue>40</BlendingValue>"
      "<ShowCpFirmName>0</ShowCpFirmName><ReferenceKeyMode>2</ReferenceKeyMode>"
      "<TransValidationFile>rules.xml</TransValidationFile></Options>");
  p.ReadOptions(doc.DocumentElement());
  EXPECT_FALSE(p.BlendInactiveOrders);
  EXPECT_EQ(p.BlendingValue, 40);
  EXPECT_FALSE(p.NamesInsteadOfIds);
  EXPECT_EQ(p.ReferenceKeyMode, kmBoth);
  EXPECT_EQ(p.TransValidationFile(), QString("rules.xml"));
  EXPECT_FALSE(p.TransValidationFileReadOnly());

  // A file the user may not change is not written back.
  p.SetTransValidationFileReadOnly(true);
  // The read above cleared the read-only flag, hence it was set again. The profile still holds
  // rules.xml, so the missing element is due to the flag and not to an empty path.
  rtl::XmlDocument out = Parse("<Options/>");
  p.WriteOptions(out.DocumentElement());
  EXPECT_TRUE(out.DocumentElement().FirstChild("TransValidationFile").IsNull());
}

TEST(HBProfile, SectionsRoundTrip) {
  SettingsSandbox box;
  THBProfile p;
  // Boards and firms are added out of alphabetical order; the lists sort them, which is why EQBR,
  // PSEQ and F1 are expected first below.
  p.SelectedBoards().Add("TQBR");
  p.SelectedBoards().Add("EQBR");
  p.UnavailableBoards().Add("SMAL");
  p.UnavailableBoards().Add("PSEQ");
  p.OnceSelectedBoards = "EQBR,TQBR";
  p.ClientAccounts().Add("C1");
  p.FirmFilterList().Add("F2");
  p.FirmFilterList().Add("F1");
  p.FirmFilterList().SetEnabled(true);
  p.OrderPacketSettings().ShowSuccess = true;
  // One switch is turned on and one off, so both directions are tested; ValidateParams is left
  // alone and must come back as true.
  p.OrderPacketSettings().DeleteExecuted = false;

  rtl::XmlDocument doc = Parse("<profile/>");
  p.WriteSections(doc.DocumentElement());
  const rtl::XmlNode boards = doc.DocumentElement().FirstChild("Boards");
  EXPECT_EQ(boards.Attribute("Once"), QString("EQBR,TQBR"));
  EXPECT_EQ(boards.Attribute("Unavailable"), QString("PSEQ,SMAL"));
  // The filter's switch is stored as an element ahead of the firms, with one Firm element per
  // entry.
  EXPECT_EQ(ChildNames(doc.DocumentElement().FirstChild("FirmFilter")), QStringList({"Enabled", "Firm", "Firm"}));

  THBProfile q;
  q.ReadSections(doc.DocumentElement());
  EXPECT_EQ(q.SelectedBoards().Count(), 2);
  EXPECT_EQ(q.SelectedBoards().Get(0), QString("EQBR"));
  EXPECT_EQ(q.UnavailableBoards().Count(), 2);
  EXPECT_EQ(q.OnceSelectedBoards, QString("EQBR,TQBR"));
  EXPECT_EQ(q.ClientAccounts().Get(0), QString("C1"));
  EXPECT_EQ(q.FirmFilterList().Count(), 2);
  EXPECT_TRUE(q.FirmFilterList().Enabled());
  EXPECT_EQ(q.FirmFilterList().Get(0), QString("F1"));
  EXPECT_TRUE(q.OrderPacketSettings().ShowSuccess);
  EXPECT_FALSE(q.OrderPacketSettings().DeleteExecuted);
  EXPECT_TRUE(q.OrderPacketSettings().ValidateParams);

  // Emptied lists drop their sections, and with them the filter's switch and
  // the boards' attributes; "Boards" comes back for one attribute alone.
  q.SelectedBoards().Clear();
  q.UnavailableBoards().Clear();
  q.FirmFilterList().Clear();
  q.ClientAccounts().Clear();
  // Writes into the document that still holds the first profile's sections, so old content has to
  // be removed and not merely left unwritten.
  q.WriteSections(doc.DocumentElement());
  EXPECT_TRUE(doc.DocumentElement().FirstChild("FirmFilter").IsNull());
  EXPECT_TRUE(doc.DocumentElement().FirstChild("TrdAccTypeOverride").IsNull());
  EXPECT_EQ(ChildNames(doc.DocumentElement().FirstChild("Boards")), QStringList());
  EXPECT_FALSE(doc.DocumentElement().FirstChild("Boards").HasAttribute("Unavailable"));
  THBProfile fresh;
  fresh.ReadSections(doc.DocumentElement());
  EXPECT_FALSE(fresh.FirmFilterList().Enabled());
  EXPECT_EQ(fresh.OnceSelectedBoards, QString("EQBR,TQBR"));
}

TEST(HBProfile, SelectBoardsOnceKeepsTheLaterOfEqualBoards) {
  SettingsSandbox box;
  THBProfile p;
  // The first A is dropped in favour of the later one, giving B then A, while the remembered
  // string is the sorted A,B.
  EXPECT_EQ(p.SelectBoardsOnce("A,B,A", true), QStringList({"B", "A"}));
  EXPECT_EQ(p.OnceSelectedBoards, QString("A,B"));
  // Selected once already: only the new board is returned; without Forget nothing is remembered.
  EXPECT_EQ(p.SelectBoardsOnce("B;C", false), QStringList({"C"}));
  // A semicolon separates boards as well as a comma does. B is filtered out as already remembered,
  // and C is returned without being added.
  EXPECT_EQ(p.OnceSelectedBoards, QString("A,B"));
}

TEST(HBGlobals, RemindersKeepTheLastTenMostRecentLast) {
  SettingsSandbox box;
  THBDefaultGlobals g;
  // The eleventh reminder pushes out the oldest, number 1, leaving 2 to 11.
  for (int n = 1; n <= 11; ++n) g.TurnOffReminder(n);
  EXPECT_EQ(g.ReminderOff().Count(), 10);
  EXPECT_FALSE(g.IsReminderOff(1));
  EXPECT_TRUE(g.IsReminderOff(2));
  // Turning off a reminder already in the list moves it to the end, index 9, instead of adding a
  // second entry, so nothing is pushed out and 2 stays first.
  g.TurnOffReminder(5);
  EXPECT_EQ(g.ReminderOff().Count(), 10);
  EXPECT_EQ(g.ReminderOff().Get(9), QString("5"));
  EXPECT_EQ(g.ReminderOff().Get(0), QString("2"));
}

TEST(HBGlobals, OptionsAndProfilesSurviveTheFile) {
  SettingsSandbox box;
  auto manager = std::make_unique<THBDefaultSettingsManager>(true);
  manager->SetFolder(manager->GetAppDataFolder(upfRoaming));
  SettingsHook hook(manager.get());
  THBGlobals* g = HBSettings()->Globals();
  g->SyncHBTime = true;
  g->OfflineDir = "/data/offline";
  g->TurnOffReminder(77);
  // The cast is unchecked; it holds because the hook returns a THBDefaultSettingsManager, whose
  // globals are of this type.
  auto* list = static_cast<THBDefaultGlobals*>(g)->TypedConnections();
  list->Current()->SetName("Main");
  list->Current()->Ivra()->QUVO()->SetServer("SRV");
  g->Save();

  const QByteArray file = ReadFile(box.Base() + "config.xml");
  EXPECT_TRUE(file.contains("<network name=\"Main\" active=\"1\">")) << file.constData();
  EXPECT_TRUE(file.contains("<SessionID>77</SessionID>")) << file.constData();

  // A second globals object on the same file, separate from the manager's own. The file name has
  // to be set before SetManager, since the stored values are expected right after that call.
  THBDefaultGlobals reread;
  reread.InitFileName("config.xml");
  reread.SetManager(manager.get());
  EXPECT_TRUE(reread.SyncHBTime);
  EXPECT_EQ(reread.OfflineDir, QString("/data/offline"));
  EXPECT_TRUE(reread.IsReminderOff(77));
  EXPECT_EQ(reread.TypedConnections()->Current()->Ivra()->QUVO()->Server(), QString("SRV"));
  reread.SetManager(nullptr);

  // With a user set, changing the profile is enough for the current connection to know u1; u2 was
  // never set and stays unknown.
  manager->SetUserID("u1");
  HBSettings()->Profile()->RefreshInterval = 3;
  EXPECT_TRUE(list->Current()->HasUser("u1"));
  EXPECT_FALSE(list->Current()->HasUser("u2"));
}

TEST(HBSettings, AnotherKindOfManagerIsAnAssertion) {
  SettingsSandbox box;
  auto manager = box.MakeManager();
  SettingsHook hook(manager.get());
  // Caught by hand and not with EXPECT_THROW because the message text matters too. The sandbox's
  // manager is of another type than HBSettings() requires, so reaching FAIL means the type check
  // did not fire.
  try {
    HBSettings();
    FAIL() << "no assertion";
  } catch (const rtl::Exception& e) {
    EXPECT_TRUE(e.Message().contains("Type Cast Error: Incompatible Settings Generics")) << e.Message().toStdString();
  }
}

TEST(HBAppTitleKinds, OffersTheEngineCaptionElements) {
  const std::unique_ptr<TAppTitleKinds> kinds = MakeAppTitleKinds<THBAppTitleKinds>();
  QStringList shown;
  // Each element becomes one string, with + for visible by default and - for hidden, so a single
  // comparison covers key, caption, visibility and order.
  for (int i = 0; i < kinds->Count(); ++i)
    shown << kinds->GetItem(i)->Key + "=" + kinds->GetItem(i)->DefaultCaption + (kinds->GetItem(i)->DefaultVisible ? "+" : "-");
  EXPECT_EQ(shown, QStringList({"UserId=User Identifier-", "UserName=User Name+", "UserRole=User Type+",
                                "ProfileName=Connection Profile Name-", "MarketName=Market Name+"}));
}

}  // namespace foundation
