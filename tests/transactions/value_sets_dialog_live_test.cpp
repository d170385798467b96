// The value sets dialog over the facade logged on to the simulator: while the
// securities the dialog asked for are still on their way, OK is refused and
// Cancel closes; once they arrive the tab shows them and OK closes.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTextEdit>

#include "connection/session/simulated_session.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "table/params.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/value_sets_dialog.h"
#include "transactions/value_sets_test_kit.h"

namespace value_sets_dialog_live_test {

using namespace transactions;

namespace {

class ValueSetsDialogOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
 protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    ASSERT_TRUE(Load("BOARDS"));
    table::TVyxTable* boards = fManager->FindVyxTable(QStringLiteral("BOARDS"));
    ASSERT_GT(boards->Records()->Count(), 0);
    table::TVyxRecord* first = boards->Records()->GetRecord(0);
    Board = first->GetDataN(QStringLiteral("BOARDID")).ToString();
    // The dialog lists the boards the user chose for the session.
    fManager->SelectBoards({Board});
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      const rtl::Variant chosen = first->GetDataN(QStringLiteral("SYS_USERSTATUS"));
      return !chosen.IsNull() && !chosen.IsEmpty() && chosen.ToBoolean();
    }));
    Sets.Add(vstest::Secs());
    Sets.Add(vstest::Firms());
    // Every security of the board is chosen, those to come included.
    marketdata::TValueList all(QString(), Sets.GetSet(marketdata::vstSecs));
    all.SetExcludeMode(true);
    Sets.GetSet(marketdata::vstSecs)->SetList(Board, &all);
  }
  void TearDown() override {
    fSim->Release("ZynOpenTable");
    Stop();
  }

  std::unique_ptr<TdlgValueSets> Open() {
    table::TVyxParams params;
    params.Put(QStringLiteral("VALUESET"), QStringLiteral("Secs"));
    params.Put(QStringLiteral("BOARDID"), Board);
    auto dialog = forms::CreateForm<TdlgValueSets>(nullptr, &Sets, fManager.get(), fStore.get(), &params);
    dialog->show();
    return dialog;
  }

  marketdata::TValueSets Sets;
  QString Board;
};

TEST_F(ValueSetsDialogOnSimulator, OkWaitsForTheSecuritiesCancelDoesNotAndTheTabFillsWhenTheyArrive) {
  fSim->Scenario("fault entry=ZynOpenTable table=SECURITIES hold");
  auto waiting = Open();
  auto cancelled = Open();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return fSim->HeldCalls() > 0; }));
  // Only the board chosen for the session is listed.
  EXPECT_EQ(waiting->BoardList->count(), 1);
  EXPECT_EQ(Rows("SECURITIES"), 0);
  EXPECT_GT(waiting->LoadTableCount(), 0);

  waiting->done(forms::mrOk);
  EXPECT_TRUE(waiting->isVisible());
  cancelled->done(forms::mrCancel);
  EXPECT_FALSE(cancelled->isVisible());
  EXPECT_FALSE(waiting->SelectedView() && waiting->SelectedView()->Records()->Count() > 0);

  fSim->ClearFaults();
  fSim->Release("ZynOpenTable");
  ASSERT_TRUE(zyntest::WaitUntil([&] { return waiting->LoadTableCount() == 0; })) << waiting->LoadTableCount();
  ASSERT_GT(Rows("SECURITIES"), 0);
  ASSERT_EQ(waiting->SelectedBoards(), QStringList{Board});
  ASSERT_NE(waiting->SelectedView(), nullptr);
  EXPECT_GT(waiting->SelectedView()->Records()->Count(), 0);
  EXPECT_FALSE(waiting->Selected->isHidden());
  waiting->done(forms::mrOk);
  EXPECT_FALSE(waiting->isVisible());
}

}  // namespace

}  // namespace value_sets_dialog_live_test
