// The client's fatal report as the program shows it: the task dialog the
// session's prompts open, with the log button only while logging is on.

#include "connection/dialogs/session_prompt_dialogs.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include "connection/session/client_fixture.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "marketdata/library/zyn_error.h"

namespace {

using namespace connection;

// The client's fixture on the terminal's own application, which the dialogs need.
class ZynClientDialogTest : public connectiontest::ZynClientTest {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    ZynClientTest::SetUp();
  }
};

TEST_F(ZynClientDialogTest, TheFatalDialogOffersCloseAndShowLog) {
  const struct {
    bool logging;
    std::vector<QString> captions;
  } cases[] = {{false, {"Close"}}, {true, {"Close", "Show Log..."}}};
  for (const auto& c : cases) {
    int opened = 0;
    zyntest::ClientSlots services;
    services.LoggingTurnedOn = [&] { return c.logging; };
    services.OpenLoggingFolder = [&] { ++opened; };
    services.ShowFatalReport = ShowFatalReportDialog;
    services.QueueRefresh = [](TZynClient&, bool) { throw marketdata::EZynError("Refresh refused", "Refresh"); };
    Make(0, services);
    fClient->Connect(foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
    Complete(ConnectJob(true));
    std::vector<QString> captions;
    WhenModal([&](QWidget* w) {
      auto* d = qobject_cast<forms::TTaskDialog*>(w);
      ASSERT_NE(d, nullptr);
      for (QPushButton* b : d->Buttons()) captions.push_back(b->text().remove(u'&'));
      d->Buttons().back()->click();
    });
    Send(foundation::kTimerMessage, kRefreshTimerId);
    EXPECT_EQ(captions, c.captions);
    EXPECT_EQ(opened, c.logging ? 1 : 0);
    EXPECT_TRUE(fClient->FatalError());
    Pump();
  }
}

// After a fatal error the regular refresh stops until the next connect: the

}  // namespace
