// The found-securities window as the running program opens it: logged on to
// the simulated market, "Fo&und Securities" of the Table menu opens the
// search results in the found-securities window, opening it again brings
// back the same window, and its context menu holds no value-set command; a
// screenshot of the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <initializer_list>
#include <utility>

#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/record.h"
#include "table/table.h"
#include "windows/browse_menus.h"
#include "windows/found_securities.h"

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

TEST(FoundSecuritiesOpen, TheTableMenusCommandOpensOneFoundSecuritiesWindow) {
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  mwtest::MainWindowKit kit;
  kit.Start();
  kit.Window->resize(900, 520);
  kit.Window->show();
  ASSERT_TRUE(kit.Logon());

  // What a security search leaves behind.
  table::TVyxTable* results = kit.Window->MainStore()->Tables()->FindTable(S("SYS_SEARCHRESULTS"));
  ASSERT_NE(results, nullptr);
  const struct {
    const char* Board;
    const char* Code;
    const char* Name;
    const char* Location;
    bool Traded;
  } rows[] = {{"SMST", "SIMA", "Sima Industries", "1", true},
              {"SMBD", "SIMA", "Sima Industries", "2", true},
              {"SMNG", "SIMA", "Sima Industries", "3", false}};
  // The boards and securities the search results name, as the search fills them.
  auto addRow = [&kit](const char* Table, std::initializer_list<std::pair<const char*, const char*>> Values) {
    table::TVyxTable* target = kit.Window->MainStore()->Tables()->FindTable(S(Table));
    ASSERT_NE(target, nullptr) << Table;
    table::TVyxRecord* row = target->NewRow(true);
    for (const auto& [name, value] : Values) row->SetDataN(S(name), S(value));
    target->Records()->Add(row);
  };
  addRow("SYS_EXTBOARDS", {{"SECBOARD", "SMST"}, {"BOARDNAME", "Simulated shares"}});
  addRow("SYS_EXTBOARDS", {{"SECBOARD", "SMBD"}, {"BOARDNAME", "Simulated bonds"}});
  addRow("SYS_EXTBOARDS", {{"SECBOARD", "SMNG"}, {"BOARDNAME", "Negotiated deals"}});
  addRow("SYS_EXTSECUNIQ", {{"SECCODE", "SIMA"}, {"SHORTNAME", "Sima Ind."}, {"SECNAME", "Sima Industries"}});
  int id = 0;
  for (const auto& r : rows) {
    table::TVyxRecord* row = results->NewRow(true);
    row->SetDataN(S("OZTMARKET"), S("HB"));
    row->SetDataN(S("SECBOARD"), S(r.Board));
    row->SetDataN(S("SECCODE"), S(r.Code));
    row->SetDataN(S("SEARCHID"), ++id);
    row->SetDataN(S("NAME"), S(r.Name));
    row->SetDataN(S("LOCATION"), S(r.Location));
    row->SetDataN(S("IS_TRADED"), r.Traded);
    results->Records()->Add(row);
  }

  auto* found = dynamic_cast<windows::TfrFoundSecsBrowse*>(kit.OpenTableWindow("FoundSecurities"));
  ASSERT_NE(found, nullptr) << "the command opens the found-securities window";
  EXPECT_EQ(windows::TfrFoundSecsBrowse::Singleton(), found);
  EXPECT_EQ(found->Grid()->RowCount(), 3);
  for (const char* name : {"EditValueSets", "UseValueSets"})
    EXPECT_EQ(found->Menus()->ItemOf(kit.Window->MainAction(S(name))), nullptr) << name;

  // Again: the one table window open is the same window.
  EXPECT_EQ(kit.OpenTableWindow("FoundSecurities"), found);
  found->Frame()->setGeometry(10, 10, 560, 160);
  QApplication::processEvents();
  SaveScreenshot(kit.Window.get(), S("found_securities.png"));
}

}  // namespace
