// The status indicator on real (offscreen) widgets: nested operations with
// their own bars, the texts of the counter styles, the redraw rate while
// stepping, Range, and the idle text from the desktop and the data source.
#include "connection/dialogs/status_indicator.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include "forms/forms_test_helpers.h"

namespace {

using namespace connection;

// A status area: the label and the form's bar in a row, and a clock the test sets.
struct FormsApplication {
  // A base class is built before the members of the class derived from it, so the application
  // exists by the time StatusArea creates its widgets.
  FormsApplication() { EnsureFormsApplication(); }
};

struct StatusArea : FormsApplication {
  StatusArea() {
    auto* row = new QHBoxLayout(&Form);
    row->addWidget(Label);
    row->addWidget(Bar);
    // The clock reads Ticks through this, so a StatusArea must stay where it was built.
    Indicator = std::make_unique<TStatusIndicator>(&Form, Label, Bar, [this] { return Ticks; });
  }
  // Qt lists children in the order they were added, so the last bar is the newest one.
  QList<QProgressBar*> Bars() const { return Form.findChildren<QProgressBar*>(); }

  // Declared first because Label and Bar take it as their parent, and so destroyed last, after the
  // indicator that works on them.
  QWidget Form;
  QLabel* Label = new QLabel(&Form);
  QProgressBar* Bar = new QProgressBar(&Form);
  uint32_t Ticks = 1000;
  std::unique_ptr<TStatusIndicator> Indicator;
};

TEST(StatusIndicator, NestedOperationGetsItsOwnBarAndStoppingItShowsTheOuterOneAgain) {
  StatusArea area;
  area.Form.show();
  // Showing a form shows its children unless they were hidden, so this proves that the indicator
  // hides the bar when it is made.
  EXPECT_FALSE(area.Bar->isVisible());
  area.Bar->show();
  // A rate of 0 lets each step through to the bar and the label. The test clock stands still, so
  // with the default rate the steps would not be drawn.
  area.Indicator->SetUpdateRate(0);

  area.Indicator->Start("Loading", 10, table::icsValue);
  area.Indicator->Step(3);
  EXPECT_EQ(area.Label->text(), "Loading (3)");
  EXPECT_EQ(area.Bar->value(), 3);
  EXPECT_EQ(area.Bar->maximum(), 10);

  area.Indicator->Start("Saving", 4, table::icsPercent);
  ASSERT_EQ(area.Bars().size(), 2);
  QProgressBar* inner = area.Bars().last();
  EXPECT_NE(inner, area.Bar);
  EXPECT_TRUE(inner->isVisible());
  // The new bar belongs in the layout directly behind the outer operation's bar.
  EXPECT_EQ(area.Form.layout()->indexOf(inner), area.Form.layout()->indexOf(area.Bar) + 1);
  EXPECT_EQ(area.Label->text(), "Saving 0%");
  // One step of 4 gives 25%, and only the inner bar moves; the outer one stays at 3.
  area.Indicator->Step(1);
  EXPECT_EQ(area.Label->text(), "Saving 25%");
  EXPECT_EQ(inner->value(), 1);
  EXPECT_EQ(area.Bar->value(), 3);

  area.Indicator->Stop();
  // The inner bar has to be gone from the form as soon as Stop returns, not at some later pass of
  // the event loop.
  EXPECT_EQ(area.Bars().size(), 1);
  EXPECT_EQ(area.Label->text(), "Loading (3)");
  EXPECT_EQ(area.Bar->value(), 3);
  area.Indicator->Stop();
  EXPECT_EQ(area.Indicator->OperationCount(), 0);
  EXPECT_EQ(area.Label->text(), "");
}

// Percentages are rounded to the nearest whole number: 1 of 3 gives 33%, 2 of 3 gives 67%. A plain
// counter needs no range and counts to 7 even with a count of 0.
TEST(StatusIndicator, OperationTextByStyle) {
  struct Case {
    table::TIndicatorCounterStyle Style;
    int Count;
    int Steps;
    const char* Expect;
  };
  const Case cases[] = {
      {table::icsNone, 10, 4, "Working"},      {table::icsValue, 10, 4, "Working (4)"},
      {table::icsValue, 0, 7, "Working (7)"},  {table::icsPercent, 3, 1, "Working 33%"},
      {table::icsPercent, 3, 2, "Working 67%"}, {table::icsPercent, 3, 3, "Working 100%"},
      // No range to measure against: no text at all.
      {table::icsPercent, 0, 5, ""},
  };
  for (const Case& c : cases) {
    StatusArea area;
    area.Indicator->SetUpdateRate(0);
    area.Indicator->Start("Working", c.Count, c.Style);
    for (int i = 0; i < c.Steps; ++i) area.Indicator->Step(1);
    EXPECT_EQ(area.Indicator->StatusText(), c.Expect) << c.Style << " " << c.Count << " " << c.Steps;
  }
}

TEST(StatusIndicator, SteppingRedrawsAtMostOncePerUpdateRate) {
  StatusArea area;
  int redraws = 0;
  QObject::connect(area.Bar, &QProgressBar::valueChanged, [&] { ++redraws; });
  area.Indicator->Start("Downloading", 5000, table::icsValue);
  // Start may move the bar itself, so counting begins afresh after it.
  redraws = 0;
  // 1000 steps within 100 ms of the start.
  for (int i = 0; i < 1000; ++i) {
    // Ten steps share each millisecond, so the clock runs from 1000 to 1099.
    area.Ticks = 1000 + uint32_t(i / 10);
    area.Indicator->Step(1);
  }
  EXPECT_LE(redraws, 1);
  EXPECT_EQ(area.Label->text(), "Downloading (0)");
  // 200 ms after the start the next step is drawn, and it shows the 1000 steps held back before it
  // as well, hence 1001.
  area.Ticks = 1200;
  area.Indicator->Step(1);
  EXPECT_EQ(area.Bar->value(), 1001);
  EXPECT_EQ(area.Label->text(), "Downloading (1001)");
  // Only 199 ms after the last redraw, so step 1002 is counted but not drawn. With the redraw at
  // 1200 this pins the default rate to 200 ms.
  area.Ticks = 1399;
  area.Indicator->Step(1);
  EXPECT_EQ(area.Bar->value(), 1001);
}

// A value beyond the new maximum is pulled down to it, so 7 with a range of 5 becomes 5. A count
// of 0 or less sets both maximum and value to 0.
TEST(StatusIndicator, RangeSetsTheMaximumAndKeepsTheValueWithinIt) {
  struct Case {
    int Position;
    int Count;
    int ExpectMaximum;
    int ExpectValue;
  };
  const Case cases[] = {{2, 5, 5, 2}, {7, 5, 5, 5}, {5, 5, 5, 5}, {2, 0, 0, 0}, {2, -3, 0, 0}};
  for (const Case& c : cases) {
    StatusArea area;
    area.Indicator->SetUpdateRate(0);
    area.Indicator->Start("Op", 100, table::icsValue);
    area.Indicator->Step(c.Position);
    area.Indicator->Range(c.Count);
    EXPECT_EQ(area.Bar->minimum(), 0);
    EXPECT_EQ(area.Bar->maximum(), c.ExpectMaximum) << c.Position << " " << c.Count;
    EXPECT_EQ(area.Bar->value(), c.ExpectValue) << c.Position << " " << c.Count;
  }
}

TEST(StatusIndicator, IdleTextComesFromTheDesktopOrTheDataSource) {
  StatusArea area;
  // Without a handler there is nothing to say.
  area.Indicator->SetStatusText("");
  EXPECT_EQ(area.Label->text(), "");

  int answer = 0;
  // Keeps the mark each call came in with, so the test can tell what kind of redraw asked.
  std::vector<bool> asked;
  area.Indicator->SetOnGetDataSourceState([&](bool& LongProcessing, int& State, QString& Text) {
    asked.push_back(LongProcessing);
    State = answer;
    // Filled in for every state, yet shown for -1 alone; states 0 to 5 have fixed texts that take
    // precedence.
    Text = "Reconnecting to server...";
  });
  struct Case {
    int State;
    const char* Expect;
  };
  const Case cases[] = {{0, "Disconnected"},         {1, "Connecting..."}, {2, "Loading metadata..."},
                        {3, "Restoring seqnums..."}, {4, "Connected"},     {5, "Disconnecting..."},
                        {-1, "Reconnecting to server..."}};
  for (const Case& c : cases) {
    answer = c.State;
    area.Indicator->SetStatusText("");
    EXPECT_EQ(area.Label->text(), c.Expect) << c.State;
  }
  // A text of its own is shown as given.
  area.Indicator->SetStatusText("Saving offline session");
  EXPECT_EQ(area.Indicator->StatusText(), "Saving offline session");

  // Only a forced redraw (the end of an operation) asks without the long-processing mark.
  asked.clear();
  answer = 4;
  area.Indicator->Start("Op", 1, table::icsNone);
  area.Indicator->Stop();
  EXPECT_EQ(area.Label->text(), "Connected");
  area.Indicator->SetStatusText("");
  // Stop asked with false and SetStatusText with true; starting the operation did not ask at all.
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));

  // The desktop's own work wins over the connection state.
  TMDIStatus desktop = mdiLoading;
  // The lambda reads the variable by reference, so changing it is enough, but the label follows
  // only at the next SetStatusText. The data source still answers 4, which would read "Connected".
  area.Indicator->SetDesktopStatus([&] { return desktop; });
  area.Indicator->SetStatusText("");
  EXPECT_EQ(area.Label->text(), "Loading layout...");
  desktop = mdiClosing;
  area.Indicator->SetStatusText("");
  EXPECT_EQ(area.Label->text(), "Freeing resources...");
}

TEST(StatusIndicator, OutlivesItsFormWithOperationsRunning) {
  FormsApplication app;
  // Held by pointer so that it can be destroyed while the indicator lives on.
  auto form = std::make_unique<QWidget>();
  auto* row = new QHBoxLayout(form.get());
  auto* label = new QLabel(form.get());
  auto* bar = new QProgressBar(form.get());
  row->addWidget(label);
  row->addWidget(bar);
  TStatusIndicator indicator(form.get(), label, bar);
  indicator.Start("Outer", 5, table::icsValue);
  indicator.Start("Inner", 5, table::icsValue);
  form.reset();
  // The bars and the label went with the form: nothing is touched or freed twice.
  indicator.Step(1);
  indicator.Range(3);
  indicator.SetStatusText("");
  indicator.Stop();
  indicator.Start("Again", 2, table::icsPercent);
  EXPECT_EQ(indicator.StatusText(), "");
  // Operations are still counted without widgets: two started, one stopped and one more started
  // leaves 2.
  EXPECT_EQ(indicator.OperationCount(), 2);
}

}  // namespace
