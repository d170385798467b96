// An action's parameters as the running main window completes them: logged
// on to the simulated market, an action run while a securities window is
// active takes the references to the focused row's columns from that row and
// the session's values, and nothing of the securities window's own criteria.
#include <gtest/gtest.h>

#include <QAction>

#include "controls/actions/context_action.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/base_display.h"

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

TEST(ContextParams, TheActiveWindowsFocusedRowFillsTheActionsReferencesOnly) {
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  mwtest::MainWindowKit kit;
  kit.Start();
  kit.Window->resize(900, 520);
  kit.Window->show();
  ASSERT_TRUE(kit.Logon());

  QAction* secs = kit.Window->MainAction(S("Secs"));
  ASSERT_NE(secs, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    kit.Window->UpdateActions();
    return secs->isEnabled();
  }));
  secs->trigger();
  std::vector<windows::TfrBaseDisplay*> open;
  windows::TfrBaseDisplay::EnumerateFrames(S("Secs"), open);
  ASSERT_FALSE(open.empty());
  auto* securities = dynamic_cast<windows::TfrBaseBrowse*>(open.back());
  ASSERT_NE(securities, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return securities->Grid()->RowCount() > 1; }));
  // The securities window keeps a criterion of its own.
  ASSERT_GT(securities->Context()->GetParams()->Count(), 0);
  securities->Grid()->MoveFocusTo(controls::TPoint{0, 1}, false, controls::TSelectionModes{});
  table::TVyxRecord* focused = securities->Grid()->RecordAt(1);
  ASSERT_NE(focused, nullptr);

  // An action of the main window with references to the row and the session.
  controls::TVyxSimpleAction action(kit.Window.get());
  table::TVyxParams params;
  params.Add(S("SECBOARD"), S("%SECBOARD"));
  params.Add(S("SECCODE"), S("%SECCODE"));
  params.Add(S("TRADERID"), S("%%USERID"));
  params.Add(S("NOSUCHCOLUMN"), S("%NOSUCHCOLUMN"));
  action.SetParams(&params);
  const rtl::Ref<table::IVyxContext> context = action.Prepare();
  table::TVyxParams* made = context->GetParams();
  EXPECT_EQ(made->Get(S("SECBOARD")).ToString().trimmed(), focused->GetDataN(S("SECBOARD")).ToString().trimmed());
  EXPECT_EQ(made->Get(S("SECCODE")).ToString().trimmed(), focused->GetDataN(S("SECCODE")).ToString().trimmed());
  EXPECT_EQ(made->Get(S("TRADERID")).ToString(), S("SIMTRADER01"));
  EXPECT_EQ(made->Find(S("NOSUCHCOLUMN")), nullptr) << "an unresolved reference leaves";
  QStringList names;
  for (int i = 0; i < made->Count(); ++i) names << made->GetItem(i)->Name();
  EXPECT_EQ(names, QStringList({"SECBOARD", "SECCODE", "TRADERID"})) << "only the action's own parameters";
  EXPECT_TRUE(kit.Reports.isEmpty()) << kit.Reports.join(u'\n').toStdString();
}

}  // namespace
