// The edition's reports module in the edition's main window over the
// simulated trading system, as the broker's report manager uses it: the
// trade-rejection dialog opened from the unsettled-trades window on a trade
// whose rejection carries compensation and on one whose does not, and the
// viewer of a received report opened from the received-reports window
// (pictures of them under docs/screenshots when VYX_SCREENSHOTS is set).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <functional>

#include "admin/settlement_dialogs.h"
#include "admin/reports_program_kit.h"
#include "admin/view_report.h"
#include "controls/actions/display_actions.h"
#include "controls/edit/number_edit.h"
#include "edition/edition_main.h"
#include "edition/reports_kv.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transactions_test_kit.h"
#include "windows/base_browse.h"
#include "edition_test_text.h"

namespace edition {
namespace reports_kv_live_test {

using ::edition::test::S;

constexpr const char* kRoles =
    R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/><Role Id="FirmManager"/></Roles>
  <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group>
  <Group Id="Traders"><Role Id="Trader"/><Role Id="FirmManager"/></Group></Groups><Actions/></RolePerms>)";

class ReportsInTheEdition : public ::testing::Test {
protected:
  void SetUp() override {
    fResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    EnsureFormsApplication();
    // Made before the main window, as the program block makes it; the
    // edition's start-up registers the viewer.
    fModule = std::make_unique<TmdlReportsKV>();
    fModule->CompleteCreation();
    admin::RegisterReportViewer();
    fKit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    fKit.Start();
    zyntest::LoadRoles(kRoles);
  }
  void TearDown() override {
    fKit.Finish();
    fModule.reset();
    admin::ReportViewer() = nullptr;
    foundation::MainBplInstance = fResources;
  }

  // Opens the window of the browse action as its menu item would and
  // focuses the row wanted once the table shows it.
  windows::TfrBaseBrowse* OpenOn(controls::TVyxBrowseAction* Action,
                                 const std::function<bool(table::TVyxRecord*)>& Wanted) {
    return reportskit::OpenOn(*fKit.Window, Action, Wanted);
  }

  windows::TfrBaseBrowse* OpenOnTrade(int64_t TradeNo, const char* Side) {
    return OpenOn(fModule->UsTrades(), [TradeNo, Side](table::TVyxRecord* Row) {
      return table::AsInt64(Row, S("TRADENO")) == TradeNo && table::AsString(Row, S("BUYSELL")) == S(Side);
    });
  }

  // Runs the module's action on the active window, as its menu item would.
  bool RunAction(const char* Name) {
    controls::TVyxContextAction* action = fModule->ContextAction(Name);
    action->SetActionComponent(fKit.Window.get());
    const rtl::ScopeGuard reset([action] { action->SetActionComponent(nullptr); });
    // Executed once enabled (its rule runs as it executes), which the
    // window's loading jobs may delay.
    return zyntest::WaitUntil([action] { return action->Execute(); });
  }

  const foundation::IResourceModule* fResources = nullptr;
  std::unique_ptr<TmdlReportsKV> fModule;
  mwtest::MainWindowKit fKit;
};

TEST_F(ReportsInTheEdition, TheRejectionDialogAndTheViewerOpenFromTheProgramsWindows) {
  ASSERT_TRUE(fKit.Logon("SIMREPORT01")) << fKit.Reports.join(u'\n').toStdString();
  fKit.Window->resize(1000, 640);

  // A rejection with compensation: the counterparty's report is asked about first.
  ASSERT_NE(OpenOnTrade(8100004, "S"), nullptr);
  {
    txtest::ModalScript script{forms::mrYes, forms::mrCancel};
    int mode = -1;
    script.Inspect = [&mode](QDialog* Dialog) {
      auto* rejection = qobject_cast<admin::TdlgTransCancelUsTrade*>(Dialog);
      if (!rejection) return;
      mode = rejection->CompensationMode();
      EXPECT_NE(rejection->lbTradeNo->text(), S("-")) << "the trade is shown";
      rejection->neComp->setText(S("150.00"));
      rejection->UpdateActions();
      EXPECT_TRUE(rejection->InputAccepted());
      QApplication::processEvents();
      SaveScreenshot(rejection, S("settlement_reject_allowed.png"));
    };
    ASSERT_TRUE(RunAction("CancelUsTrade"));
    EXPECT_EQ(script.Shown.size(), 2u) << "the question, then the dialog";
    EXPECT_EQ(mode, admin::TdlgTransCancelUsTrade::cmAllowed);
  }

  // A rejection of a trade of type J: no compensation, and the form shrinks.
  ASSERT_NE(OpenOnTrade(8100003, "B"), nullptr);
  {
    txtest::ModalScript script{forms::mrCancel};
    int mode = -1;
    script.Inspect = [&mode](QDialog* Dialog) {
      auto* rejection = qobject_cast<admin::TdlgTransCancelUsTrade*>(Dialog);
      if (!rejection) return;
      mode = rejection->CompensationMode();
      EXPECT_FALSE(rejection->pnCompensation->isVisible());
      SaveScreenshot(rejection, S("settlement_reject_hidden.png"));
    };
    ASSERT_TRUE(RunAction("CancelUsTrade"));
    EXPECT_EQ(mode, admin::TdlgTransCancelUsTrade::cmHidden);
  }

  // The received report on trade 8100002, viewed with its trade.
  auto* received = qobject_cast<controls::TVyxBrowseAction*>(fModule->ContextAction("ReceivedReports"));
  ASSERT_NE(OpenOn(received, [](table::TVyxRecord* Row) { return table::AsInt64(Row, S("REPORTNO")) == 600001; }),
            nullptr);
  {
    txtest::ModalScript script{forms::mrCancel};
    QStringList listed;
    script.Inspect = [&listed](QDialog* Dialog) {
      auto* viewer = qobject_cast<admin::TdlgViewReport*>(Dialog);
      if (!viewer) return;
      zyntest::WaitUntil([viewer] { return viewer->View()->Records()->Count() > 0; });
      for (int i = 0; i < viewer->View()->Records()->Count(); ++i)
        listed << rtl::VarToStr(viewer->View()->Records()->GetItem(i)->GetDataN(S("TRADENO")));
      EXPECT_TRUE(viewer->Accept->isEnabled());
      QApplication::processEvents();
      SaveScreenshot(viewer, S("report_viewer.png"));
    };
    ASSERT_TRUE(RunAction("ReportViewRecv"));
    EXPECT_EQ(listed, QStringList{S("8100002")});
  }
}

}  // namespace reports_kv_live_test
}  // namespace edition
