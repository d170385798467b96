// The client's statistics on a screen: the long-processing text in a real
// (offscreen) status indicator. The rest of the statistics is tested headless.
#include "connection/session/client_statistics.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "connection/dialogs/status_indicator.h"
#include "connection/library/jobs.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/reference_tables.h"
#include "table/item.h"
#include "table/table.h"

namespace {

using namespace connection;

// A base class, so that its constructor runs before the members of a derived fixture: a QWidget
// member may only be built once the application object exists.
struct FormsApplication {
  FormsApplication() { EnsureFormsApplication(); }
};

// Form owns Label and Bar as their parent. Members go in reverse order of declaration, so Stats is
// destroyed before the Indicator it was given, and the Indicator before the widgets.
struct Statistics : FormsApplication {
  Statistics() {
    Indicator = std::make_unique<TStatusIndicator>(&Form, Label, Bar, [] { return 0u; });
    Stats = std::make_unique<TZynClientStatistics>(Indicator.get(), [this] { return Wall; });
    Stats->SetOnProblems([this] { ++Problems; });
  }
  QString Shown() const { return Label->text(); }

  QWidget Form;
  QLabel* Label = new QLabel(&Form);
  QProgressBar* Bar = new QProgressBar(&Form);
  std::unique_ptr<TStatusIndicator> Indicator;
  connection::timeval Wall{1800000000, 0};
  mdtest::Store Tables;
  int Problems = 0;
  std::unique_ptr<TZynClientStatistics> Stats;
};

TEST(ZynClientStatistics, LongProcessingTextFollowsTheSlowJobOrTheLargeRefresh) {
  Statistics s;
  table::TVyxTable* trades = s.Tables->Tables()->Add(QStringLiteral("TRADES"));
  TZarelJob connect(mjtConnect, true);
  s.Indicator->SetStatusText(QString());
  const QString idle = s.Shown();
  struct Step {
    const char* Name;
    bool Slow;
    const TZarelJob* Job;
    bool LargeRefresh, Stalled;
    QString Expect;
  };
  // The rows run in order on one Statistics and build on each other: "slow again" puts up the
  // "Connecting..." that "stalled" must leave in place, although the same slow call without a job
  // gives "Execution stalled..." in the second row.
  const Step steps[] = {
      {"slow job", true, &connect, false, false, QStringLiteral("Connecting...")},
      {"slow, no job", true, nullptr, false, false, QStringLiteral("Execution stalled...")},
      {"large refresh", false, nullptr, true, false, QStringLiteral("Loading table \"TRADES\"...")},
      {"slow beats refresh", true, &connect, true, false, QStringLiteral("Connecting...")},
      {"nothing", false, nullptr, false, false, idle},
      {"slow again", true, &connect, false, false, QStringLiteral("Connecting...")},
      // The client shows the stalled text itself: the last text stays.
      {"stalled", true, nullptr, true, true, QStringLiteral("Connecting...")},
  };
  for (const Step& step : steps) {
    // The flag goes in negated: the "large refresh" row passes false, and the text then names the
    // table given here. Both this and the stalled flag must be set before UpdateLongProcessing,
    // which picks the text from them.
    s.Stats->RecordRefreshPacket(!step.LargeRefresh, trades);
    s.Stats->SetStalled(step.Stalled);
    s.Stats->UpdateLongProcessing(step.Slow, step.Job);
    EXPECT_EQ(s.Shown(), step.Expect) << step.Name;
  }
}

TEST(ZynClientStatistics, OtherStatusTextLetsTheLongProcessingTextShowAgain) {
  Statistics s;
  s.Stats->UpdateLongProcessing(true, nullptr);
  ASSERT_EQ(s.Shown(), QStringLiteral("Execution stalled..."));
  s.Stats->ShowStatusText(QStringLiteral("Reconnecting to server..."));
  EXPECT_TRUE(s.Stats->LastLongProcessingMsg().isEmpty());
  // The arguments are the same as in the first call; the text comes back because ShowStatusText
  // emptied the remembered message.
  s.Stats->UpdateLongProcessing(true, nullptr);
  EXPECT_EQ(s.Shown(), QStringLiteral("Execution stalled..."));
}

}  // namespace
