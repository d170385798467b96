/*
 * Drives a wizard through a real modal dialog and counts, through hooks on the process and its
 * pages, what it reports back. The pages are added to the process, which shows them in a dialog
 * from Execute; the clicks therefore run inside a WhenModal callback, installed before Execute.
 * Button states, the current page and the hook counters together show each step of the walk.
 */
#include "forms/wizard.h"

#include "forms_test_helpers.h"
#include "vyx_test.h"

#include <QPushButton>
#include <gtest/gtest.h>

using namespace forms;

namespace {

class Page : public TWizardFrame {
public:
  // Pages of one wizard share a single counter, so a test sees the total of their saves and not
  // which page saved.
  Page(TWizardProcess* Process, int* Saves, bool CanGoOn = true) : TWizardFrame(Process), fSaves(Saves), fCanGoOn(CanGoOn) {}
  bool CanGoNext() const override { return fCanGoOn; }

protected:
  void DoSave() override { ++*fSaves; }

private:
  int* fSaves;
  bool fCanGoOn;
};

class Process : public TWizardProcess {
public:
  int launched = 0, finished = 0, cancelled = 0;

protected:
  void DoLaunch() override { ++launched; }
  void DoFinish() override { ++finished; }
  void DoCancel() override { ++cancelled; }
};

struct Buttons {
  bool back, next, finish;
  bool operator==(const Buttons&) const = default;
};

Buttons StateOf(TWizardDialog* D) {
  // Refreshes the enabled states first, so the buttons are read as they stand for the current
  // page.
  D->UpdateActions();
  return {D->GoBackButton()->isEnabled(), D->GoNextButton()->isEnabled(), D->FinishButton()->isEnabled()};
}

}  // namespace

TEST(WizardProcess, ActiveIsClampedIntoThePages) {
  EnsureFormsApplication();
  Process process;
  int saves = 0;
  for (int i = 0; i < 3; ++i) process.Frames().Add(std::make_unique<Page>(&process, &saves));
  struct Case {
    int write, expect;
  };
  // With three pages the valid range is 0 to 2: 99 becomes 2 and -50 becomes 0, while 1 stays as
  // written.
  const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {99, 2}, {-1, 0}, {-50, 0}, {0, 0}};
  for (const Case& c : cases) {
    process.SetActive(c.write);
    EXPECT_EQ(process.Active(), c.expect) << c.write;
  }
  EXPECT_EQ(process.Caption(), QStringLiteral("Wizard"));
}

TEST(WizardProcess, EmptyWizardIsAnAssertionFailure) {
  EnsureFormsApplication();
  Process process;
  try {
    process.Execute();
    FAIL() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Nothing to be done by wizard!")));
  }
}

TEST(WizardDialog, WalksForwardAndBackAndFinishesOnTheLastPage) {
  EnsureFormsApplication();
  Process process;
  process.SetCaption(QStringLiteral("New template"));
  int saves = 0;
  for (int i = 0; i < 3; ++i) process.Frames().Add(std::make_unique<Page>(&process, &saves));
  // Registered ahead of Execute because the clicks must happen while Execute is still showing the
  // dialog.
  WhenModal([&process](QWidget* w) {
    auto* d = qobject_cast<TWizardDialog*>(w);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("New template"));
    EXPECT_EQ(process.launched, 1);
    EXPECT_EQ(d->Current(), process.Frames().GetItem(0));
    EXPECT_EQ(StateOf(d), (Buttons{false, true, false}));
    d->GoNextButton()->click();
    EXPECT_EQ(StateOf(d), (Buttons{true, true, false}));
    d->GoNextButton()->click();
    EXPECT_EQ(d->Current(), process.Frames().GetItem(2));
    EXPECT_FALSE(process.Frames().GetItem(1)->isVisible());
    EXPECT_EQ(StateOf(d), (Buttons{true, false, true}));
    d->GoBackButton()->click();
    EXPECT_EQ(process.Active(), 1);
    d->GoNextButton()->click();
    d->FinishButton()->click();
  });
  EXPECT_TRUE(process.Execute());
  // Three clicks on Next and one on Finish give three saves in total, so the count is not one per
  // forward click.
  EXPECT_EQ(saves, 3);
  EXPECT_EQ(process.finished, 1);
  EXPECT_EQ(process.cancelled, 0);
  // The pages outlive the dialog: they belong to the process.
  EXPECT_EQ(process.Frames().GetItem(2)->parentWidget(), nullptr);
}

TEST(WizardDialog, LastPageThatCannotGoOnKeepsFinishDisabledAndCancelRunsTheCancelHook) {
  EnsureFormsApplication();
  Process process;
  int saves = 0;
  process.Frames().Add(std::make_unique<Page>(&process, &saves));
  process.Frames().Add(std::make_unique<Page>(&process, &saves, false));
  WhenModal([](QWidget* w) {
    auto* d = qobject_cast<TWizardDialog*>(w);
    ASSERT_NE(d, nullptr);
    d->GoNextButton()->click();
    // Page 1 is the last, so Next is off, and its CanGoNext answers false, which keeps Finish off
    // too.
    EXPECT_EQ(StateOf(d), (Buttons{true, false, false}));
    d->CancelButtonControl()->click();
  });
  EXPECT_FALSE(process.Execute());
  EXPECT_EQ(process.cancelled, 1);
  EXPECT_EQ(process.finished, 0);
}
