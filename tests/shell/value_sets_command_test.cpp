// The main window's value-sets command: the value sets dialog over the
// window's own sets, facade and store, whose result the window takes back
// after OK.
#include <gtest/gtest.h>

#include <QTabBar>

#include "shell/main_window_test_kit.h"
#include "transactions/value_sets_dialog.h"

namespace value_sets_command_test {

using mwtest::MainWindowKit;

namespace {

TEST(ValueSetsCommand, OpensTheDialogOverTheWindowsSetsAndTakesTheResultBackAfterOk) {
  MainWindowKit kit;
  kit.Start();
  ASSERT_TRUE(kit.Logon());
  marketdata::TValueSets* sets = kit.Window->ValueSets();
  ASSERT_GT(sets->Count(), 0);
  int tabs = -1;
  txtest::ModalScript script{forms::mrOk};
  script.Inspect = [&](QDialog* Dialog) {
    auto* d = qobject_cast<transactions::TdlgValueSets*>(Dialog);
    ASSERT_NE(d, nullptr);
    tabs = d->TabControl->count();
    // OK waits for the set tables the dialog asked for.
    ASSERT_TRUE(zyntest::WaitUntil([d] { return d->LoadTableCount() == 0; }));
    marketdata::TValueSet* secs = d->ResultingSets()->GetSet(marketdata::vstSecs);
    secs->EnsureList(QStringLiteral("XBRD"))->Include(QStringLiteral("SBER"));
  };
  kit.Window->EditValueSetsExecute();
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Caption, "Data Sets");
  EXPECT_EQ(tabs, sets->Count());
  marketdata::TValueList* list = sets->GetSet(marketdata::vstSecs)->GetList(QStringLiteral("XBRD"));
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->Contains(QStringLiteral("SBER")));
}

}  // namespace

}  // namespace value_sets_command_test
