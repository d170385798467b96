// ShowJobError, the one dialog every form shows for a job's outcome: a timer
// reads and closes the modal dialogs it opens through the session's prompts.

#include "connection/session/session_coordinator.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "connection/library/jobs.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "marketdata/description/message.h"

namespace {

using namespace connection;

// What a dialog showed.
struct Shown {
  // Stays false when no dialog came up, and the other fields then keep their defaults, so a caller
  // has to look at this one first.
  bool Seen = false;
  QString Caption, Instruction, Content, AllTexts;
  forms::TMsgDlgTypeEx Kind = forms::mtCustom;
  int Buttons = 0;
};

// Runs ShowJobError, reading and closing the dialog it opens, if any.
Shown ShowAndRead(TZarelJob& Job, const QString& Caption) {
  Shown shown;
  // The timer has to run before ShowJobError is called: that call blocks in the modal dialog's own
  // event loop, and only a timer firing inside that loop can read the dialog and close it.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    // The cast gives null while no modal widget is up or another kind of widget is; the handler
    // then leaves and tries again 10 ms later.
    auto* dialog = qobject_cast<forms::TTaskDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    shown.Seen = true;
    shown.Caption = dialog->windowTitle();
    shown.Instruction = dialog->MainInstruction()->toPlainText();
    shown.Content = dialog->ContentText()->toPlainText();
    shown.Kind = dialog->Kind();
    shown.Buttons = int(dialog->Buttons().size());
    // The details are behind the "More" switch.
    if (dialog->MoreButton() && dialog->HasMorePart()) dialog->MoreButton()->click();
    // Read after the click, so the details count too. QTextEdit and QPlainTextEdit are unrelated
    // classes in Qt, hence the two searches.
    for (auto* edit : dialog->findChildren<QTextEdit*>()) shown.AllTexts += edit->toPlainText() + u'\n';
    for (auto* edit : dialog->findChildren<QPlainTextEdit*>()) shown.AllTexts += edit->toPlainText() + u'\n';
    // Ends the modal loop and lets ShowJobError return; without it the test would hang here.
    dialog->done(forms::mrClose);
  });
  poll.start();
  ShowJobError(nullptr, Job, Caption);
  return shown;
}

// With a summary reply the message is split at its first line break: the first line becomes the
// content, the rest is trimmed and put under the caption. "3 orders placed\n  Total 300  " thus
// gives the instruction "New orders\nTotal 300". A plain reply keeps both lines in the content,
// and a summary of one line leaves the caption alone.
TEST(ShowJobError, AnsweredJobsShowTheirMessageAndASummaryExtendsTheCaption) {
  EnsureFormsApplication();
  marketdata::TZarelMessage summary(false);
  summary.SetTransactionType(marketdata::mtrMultiReplyWithSummary);
  marketdata::TZarelMessage plain(false);
  plain.SetTransactionType(marketdata::mtrMultiReply);
  const struct {
    marketdata::TZarelMessage* trans;
    bool success;
    TZynResult code;
    const char* message;
    const char* instruction;
    const char* content;
    forms::TMsgDlgTypeEx kind;
  } cases[] = {
      {&summary, true, 0, "3 orders placed\n  Total 300  ", "New orders\nTotal 300", "3 orders placed",
       forms::mtInformation},
      {&summary, false, -8, "refused\nby the firm", "New orders\nby the firm", "refused", forms::mtError},
      {&plain, true, 0, "3 orders placed\nTotal 300", "New orders", "3 orders placed\nTotal 300",
       forms::mtInformation},
      {&summary, false, -18, "one line only", "New orders", "one line only", forms::mtError},
  };
  for (const auto& c : cases) {
    TZarelExecuteJob job(c.trans, QString(), 0, nullptr, {});
    job.SetResult(c.success, c.code, "EZynError", c.message, "Src");
    const Shown shown = ShowAndRead(job, "New orders");
    ASSERT_TRUE(shown.Seen) << c.message;
    EXPECT_EQ(shown.Instruction, c.instruction) << c.message;
    EXPECT_EQ(shown.Content, c.content) << c.message;
    EXPECT_EQ(shown.Kind, c.kind) << c.message;
    EXPECT_EQ(shown.Buttons, 1) << c.message;
    // Once the dialog has closed, the job's own message is down to the content as well: in the
    // first row "Total 300" is no longer part of it.
    EXPECT_EQ(job.ErrorMsg(), c.content) << c.message;
    EXPECT_EQ(job.ErrorCode(), c.code) << c.message;
  }
}

// The window title carries the error class, and the content joins caption and message with a blank
// line between. An empty caption leaves the message alone, and a message equal to the error class
// is left out, so the last row shows just "New order".
TEST(ShowJobError, FailuresShowTheErrorDialogWithDetailsUnlessSilentlyCancelled) {
  EnsureFormsApplication();
  const struct {
    TZynResult code;
    bool silent;
    const char* errorClass;
    const char* message;
    const char* caption;
    bool seen;
    const char* text;
  } cases[] = {
      {kZynJobCancelled, true, "Cancelled", "table failed", "Orders", false, ""},
      {kZynJobCancelled, false, "Cancelled", "table failed", "Orders", true, "Orders\n\ntable failed"},
      {-5, false, "EZynError", "not connected", "", true, "not connected"},
      {-3, false, "Transaction refused", "Transaction refused", "New order", true, "New order"},
  };
  for (const auto& c : cases) {
    TZarelJob job(mjtLoadTable, true);
    job.Failed(c.code, c.errorClass, c.message, "JobSource");
    // Set after the failure and still honoured, so the mark counts as it stands when the job is
    // shown.
    job.SetSilent(c.silent);
    const Shown shown = ShowAndRead(job, c.caption);
    EXPECT_EQ(shown.Seen, c.seen) << c.code << c.silent;
    if (!c.seen) continue;
    EXPECT_EQ(shown.Content, c.text) << c.code;
    EXPECT_EQ(shown.Caption, c.errorClass) << c.code;
    EXPECT_EQ(shown.Kind, forms::mtError) << c.code;
    EXPECT_EQ(shown.Buttons, 1) << c.code;
    QString details = job.ErrorDetails();
    // Qt's toPlainText separates lines with a bare "\n", so details with "\r\n" would not be found
    // in the dialog's texts.
    details.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_TRUE(shown.AllTexts.contains(details)) << shown.AllTexts.toStdString();
    // Unlike a summary reply, a failed job keeps its message unchanged, even where the dialog left
    // it out.
    EXPECT_EQ(job.ErrorMsg(), c.message);
  }
}

}  // namespace
