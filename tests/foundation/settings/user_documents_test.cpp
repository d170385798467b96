/*
 * Exercises the documents the settings manager hands out beside the profile: layouts, templates,
 * filters, stored parameters and value sets. A test gets a document from a manager over a
 * temporary home, changes it through calls such as Find, Enum and Drop, and compares the XML tree
 * or the bytes on disk. Per-user documents live under Profiles/U, the shared ones directly in the
 * base folder. Where a test seeds a per-user file after user U is already logged on, it switches
 * to V and back to U before asking for the document, so that the file is read.
 */
#include "foundation/settings/user_documents.h"
#include "foundation/settings_test_helpers.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include "foundation/settings/desktop_layouts.h"
#include "foundation/settings/display_templates.h"
#include "rtl/safe_file.h"
#include "foundation/settings/saved_filters.h"
#include "foundation/settings/stored_params.h"
#include "foundation/text/string_list.h"
#include "foundation/settings/value_sets.h"
#include "rtl/exceptions.h"

namespace foundation {
using namespace settings_test;

namespace {

// Keeps the order of the list, so one string comparison checks both content and sorting.
QString Joined(const StringList& List) {
  QStringList parts;
  for (int i = 0; i < List.Count(); ++i) parts << List.Get(i);
  return parts.join(',');
}

// The order of the members matters: m is built from box, and on destruction m goes first, while
// its folder and the globals set by the sandbox still exist.
struct LoggedOn {
  SettingsSandbox box;
  std::unique_ptr<TestManager> m = box.MakeManager();
  LoggedOn() { m->SetUserID("U"); }
  QString UserFile(const QString& Name) const { return box.Base() + "Profiles/U/" + Name; }
};

}  // namespace

TEST(Layouts, SessionDesktopIsMadeOnceAndNamedOnesAreCounted) {
  LoggedOn s;
  TZarelLayouts* l = s.m->Layouts();
  EXPECT_TRUE(l->Find(QString(), false).IsNull());
  const rtl::XmlNode session = l->Find(QString(), true);
  // A forced Find must return the existing session layout; the count of one below shows that no
  // second element was appended.
  EXPECT_EQ(session, l->Find(QString(), true));
  EXPECT_EQ(l->Document().DocumentElement().Elements("Layout").size(), 1);
  EXPECT_EQ(session.Attribute("Type"), QString("session"));
  EXPECT_FALSE(session.HasAttribute("Name"));

  l->Find("Morning", true);
  l->Find("Evening", true);
  EXPECT_EQ(l->Find("MORNING", false), l->Find("Morning", false));  // names ignore letter case
  // The document now holds three Layout elements, but the unnamed session layout is not part of
  // Count.
  EXPECT_EQ(l->Count(), 2);
  StringList names;
  // This entry must be gone afterwards: Enum replaces the contents of the list instead of adding
  // to them.
  names.Add("stale");
  l->Enum(names);
  EXPECT_EQ(Joined(names), QString("Morning,Evening"));
  l->Drop("morning");
  // The session layout has no name, so an empty name could match it by accident. Only the drop of
  // "morning" may take effect, which brings the count from 2 to 1 and leaves the session layout in
  // place.
  l->Drop("");
  l->Drop("absent");
  EXPECT_EQ(l->Count(), 1);
  EXPECT_FALSE(l->Find(QString(), false).IsNull());
}

TEST(Layouts, ModeHidesOtherModes) {
  LoggedOn s;
  TZarelLayouts* l = s.m->Layouts();
  l->Find("Plain", true);
  l->SetMode("quotes");
  EXPECT_EQ(l->Count(), 0);
  // "Plain" already exists without a mode, but it is hidden here, so the forced Find makes a
  // second layout of that name and stamps it with the current mode. That is why clearing the mode
  // shows two.
  const rtl::XmlNode q = l->Find("Plain", true);
  EXPECT_EQ(q.Attribute("Mode"), QString("quotes"));
  EXPECT_EQ(l->Count(), 1);
  l->SetMode(QString());
  EXPECT_EQ(l->Count(), 2);  // without a mode every layout is seen
}

TEST(Templates, BuiltInDefaultIsWrittenWhenMissingAndMainModuleIsRequired) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  TZarelTemplates* t = m->Templates();
  const QByteArray file = ReadFile(box.Base() + "template.xml");
  EXPECT_TRUE(file.startsWith(kUtf8XmlHead + "<templates>\n  <!--")) << file.toStdString();
  EXPECT_EQ(t->Document().DocumentElement().Name(), QString("templates"));

  // The built-in document comes from the main module's resources. Loading without that module must
  // raise the assertion, even though the manager above has already written template.xml.
  MainBplInstance = nullptr;
  TZarelTemplates orphan("template.xml", true);
  try {
    orphan.SetManager(m.get());
    FAIL();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith("Main BPL Instance not initialized"));
  }
  // The pointer is global and the sandbox destructor does not restore it, so the test puts it back
  // itself.
  MainBplInstance = &FoundationResources();
}

TEST(Templates, EnumSortsAndFindsTheDefault) {
  SettingsSandbox box;
  WriteFile(box.Base() + "template.xml", "<templates><Grid Code=\"SECURITIES\">"
                                         "<Template Name=\"B\"/><Template Name=\"a\"/>"
                                         "<Template Name=\"C\" Default=\"1\"/></Grid>"
                                         "<Grid Code=\"ORDERS\"><Template Name=\"Z\"/></Grid></templates>");
  auto m = box.MakeManager();
  TZarelTemplates* t = m->Templates();
  StringList list;
  // 99 is no possible result here, so the checks below prove that Enum writes the index itself.
  int def = 99;
  t->Enum("Grid", "SECURITIES", list, def);
  // Sorting ignores letter case; by character code "a" would come last. The returned index refers
  // to this sorted list, where C stands at 2.
  EXPECT_EQ(Joined(list), QString("a,B,C"));
  EXPECT_EQ(def, 2);
  // ORDERS has a template but none marked as default, which gives -1 just as an absent grid does.
  // The absent grid must also empty the list left by this call.
  t->Enum("Grid", "ORDERS", list, def);
  EXPECT_EQ(def, -1);
  t->Enum("Grid", "NONE", list, def);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(def, -1);
}

TEST(Templates, FindAndDrop) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  TZarelTemplates* t = m->Templates();
  EXPECT_TRUE(t->Find("Grid", "SEC", "", false, false).IsNull());
  // The fourth argument asks for the default template, the fifth allows creation. The first
  // template made for a grid with an empty name is called "Default" and marked as the default; the
  // named one made later gets 0.
  const rtl::XmlNode def = t->Find("Grid", "SEC", "", false, true);
  EXPECT_EQ(def.Attribute("Name"), QString("Default"));
  EXPECT_EQ(def.Attribute("Default"), QString("1"));
  EXPECT_EQ(t->Find("Grid", "SEC", "Anything", true, true), def);  // Default asks for the marked one
  const rtl::XmlNode mine = t->Find("Grid", "SEC", "Mine", false, true);
  EXPECT_EQ(mine.Attribute("Default"), QString("0"));
  EXPECT_EQ(t->Find("Grid", "SEC", "Mine", false, false), mine);
  // Both templates share the code SEC, so the second creation must reuse the Grid element.
  EXPECT_EQ(t->Document().DocumentElement().Elements("Grid").size(), 1);
  t->Find("Grid", "SEC", "mine", false, true);  // Find is exact: a second one
  t->Drop("Grid", "SEC", "MINE");                 // Drop ignores case: both go
  StringList list;
  int d = 0;
  t->Enum("Grid", "SEC", list, d);
  EXPECT_EQ(Joined(list), QString("Default"));
  EXPECT_EQ(d, 0);
}

TEST(Filters, DefaultDocumentAndDroppingTheLastFilterRemovesTheTable) {
  SettingsSandbox box;
  auto m = box.MakeManager();
  TZarelFilters* f = m->Filters();
  EXPECT_EQ(ReadFile(box.Base() + "filters.xml"), kUtf8XmlHead + "<filters />\n");
  EXPECT_TRUE(f->Find("ORDERS", "Mine", false).IsNull());
  EXPECT_TRUE(f->Document().DocumentElement().Elements().isEmpty());  // no Force, no change
  f->Find("ORDERS", "b", true);
  f->Find("ORDERS", "A", true);
  StringList list;
  f->Enum("ORDERS", list);
  // The filters were added as b, then A, so this order comes from Enum and not from the document.
  EXPECT_EQ(Joined(list), QString("A,b"));
  f->Drop("ORDERS", "A");
  EXPECT_EQ(f->Document().DocumentElement().Elements("Table").size(), 1);
  f->Drop("ORDERS", "b");
  EXPECT_TRUE(f->Document().DocumentElement().Elements("Table").isEmpty());
  // Dropping from a table that does not exist must not create that table on the way.
  f->Drop("TRADES", "x");
  EXPECT_EQ(f->Document().DocumentElement().ElementCount(), 0);
}

TEST(StoredParams, RepeatedNamesMergeAndOptionsNeedBrackets) {
  LoggedOn s;
  WriteFile(s.UserFile("params.xml"),
            "<storage>"
            "<Transaction Name=\"ORDER\" Options=\"[AlternativeSecuritySelectionMode]\">"
            "<Params><Param Name=\"P\" value=\"1\"/></Params></Transaction>"
            "<Transaction Name=\"order\"><Params><Param Name=\"Q\" value=\"2\"/></Params></Transaction>"
            "<Transaction Name=\"BARE\" Options=\"AlternativeSecuritySelectionMode\"/>"
            "<Transaction Name=\"ODD\" Options=\"[alternativesecurityselectionmode,Unknown]\"/>"
            "<Transaction><Params><Param Name=\"X\"/></Params></Transaction>"
            "</storage>");
  // U was logged on before the file was written; leaving and returning makes the manager take up
  // the new contents.
  s.m->SetUserID("V");
  s.m->SetUserID("U");
  TZarelStorage* st = s.m->Storage();
  // Five elements give three items: ORDER and order are one name, and the Transaction without a
  // name is skipped.
  ASSERT_EQ(st->Count(), 3);
  TZarelStorageItem* order = st->Find("Order");
  // The second element has no Options attribute, so the options of the first stay although its
  // parameters are replaced.
  EXPECT_EQ(order->Options, StorageOption(zsoAlternativeSecuritySelectionMode));
  ASSERT_NE(order->Params(), nullptr);
  EXPECT_EQ(order->Params()->Count(), 1);
  EXPECT_EQ(order->Params()->Params().Element(0).Attribute("Name"), QString("Q"));  // the second replaces the first
  // The set is read only in its bracketed form; the same word without brackets yields no options,
  // which leaves the item empty.
  EXPECT_EQ(st->Find("BARE")->Options, 0);
  EXPECT_TRUE(st->Find("BARE")->IsEmpty());
  // Option names ignore letter case, and an unknown name is skipped without losing the valid one
  // beside it.
  EXPECT_EQ(st->Find("ODD")->Options, StorageOption(zsoAlternativeSecuritySelectionMode));
}

TEST(StoredParams, SaveWritesNonEmptyItemsInNameOrder) {
  LoggedOn s;
  TZarelStorage* st = s.m->Storage();
  st->Find("Zeta")->Options = StorageOption(zsoAlternativeSecuritySelectionMode);
  // Find creates a missing item here without a force flag. This one gets neither options nor
  // parameters, so Save leaves it out.
  st->Find("empty");
  TSettingsParams params;
  params.Params().AppendElement("Param").SetAttribute("Name", "SECCODE");
  st->Find("alpha")->SetParams(params);
  st->Save();
  // The order ignores letter case: alpha precedes Zeta, though Zeta was created first and has the
  // lower character code.
  EXPECT_EQ(ReadFile(s.UserFile("params.xml")), kUtf8XmlHead +
                                                    "<storage>\n"
                                                    "  <Transaction Name=\"alpha\">\n"
                                                    "    <Params>\n"
                                                    "      <Param Name=\"SECCODE\" />\n"
                                                    "    </Params>\n"
                                                    "  </Transaction>\n"
                                                    "  <Transaction Name=\"Zeta\" Options=\"[AlternativeSecuritySelectionMode]\" />\n"
                                                    "</storage>\n");
}

TEST(ValueSets, MovedFromTheProfileOnlyOnceTheNewFileReadsBack) {
  LoggedOn s;
  WriteFile(s.UserFile("profile.xml"), "<profile><ValueSets><Set Name=\"1\"/><Set Name=\"2\"/></ValueSets></profile>");
  s.m->SetUserID("V");
  s.m->SetUserID("U");
  TZarelDatasets* d = s.m->Datasets();
  EXPECT_EQ(d->Document().DocumentElement().Elements("Set").size(), 2);
  EXPECT_TRUE(ReadFile(s.UserFile("datasets.xml")).contains("<Set Name=\"2\" />"));
  // The move also takes the section out of the profile in memory; the profile file follows only
  // with the next Save.
  EXPECT_TRUE(s.m->Profile()->Document().DocumentElement().FirstChild("ValueSets").IsNull());
  s.m->Profile()->Save();
  EXPECT_FALSE(ReadFile(s.UserFile("profile.xml")).contains("ValueSets"));
}

TEST(ValueSets, AFailedWriteKeepsThemInTheProfile) {
  LoggedOn s;
  WriteFile(s.UserFile("profile.xml"), "<profile><ValueSets><Set Name=\"1\"/></ValueSets></profile>");
  s.m->SetUserID("V");
  s.m->SetUserID("U");
  // Loads the profile before the fault is armed, so the faulted scope covers just the creation of
  // the value sets.
  s.m->Profile();
  TZarelDatasets* d = nullptr;
  {
    rtl::ScopedSafeWriteFault fault(5);
    d = s.m->Datasets();
  }
  EXPECT_FALSE(QFile::exists(s.UserFile("datasets.xml")));
  EXPECT_EQ(d->Document().DocumentElement().Elements("Set").size(), 1);  // usable this session
  // With no new file on disk, the profile still holds the only stored copy, so the section must
  // stay there and survive the next Save.
  EXPECT_FALSE(s.m->Profile()->Document().DocumentElement().FirstChild("ValueSets").IsNull());
  s.m->Profile()->Save();
  EXPECT_TRUE(ReadFile(s.UserFile("profile.xml")).contains("<Set Name=\"1\" />"));
}

TEST(ValueSets, NoValueSetsAnywhereGivesAnEmptyFile) {
  LoggedOn s;
  s.m->Datasets();
  EXPECT_EQ(ReadFile(s.UserFile("datasets.xml")), kUtf8XmlHead + "<datasets />\n");
  EXPECT_FALSE(s.m->Datasets()->ReadOnly());
}

}  // namespace foundation
