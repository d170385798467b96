/*
 * Drives the deposit dialog through a refused order, the withdrawal of the deal that blocks it,
 * and the repeat of the order. Each test submits once, then hands the dialog made-up replies and
 * checks its state and the list of what it sent. A scripted answer stands for the user's reply to
 * the question. The wait before the repeat is worked out from a clock the fixture sets by hand but
 * runs on a real timer, so tests move fNow before completing a withdrawal and let the event loop
 * run afterwards.
 */
#include "quotes/deposit_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "connection/library/jobs.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "marketdata/reference_tables.h"
#include "table/params.h"
#include "transactions/transactions_test_kit.h"
#include "reply_job.h"
#include "zynsrl/zynsrl_api.h"

namespace quotes {
namespace {

using transactions::dmEnter;

// The two-attempt submission on a dialog without frames: its own parameters
// are a fixed VALUE, and what it submits is kept instead of sent.
class TestDepositDialog : public TdlgBaseDeposit {
public:
  using TdlgBaseDeposit::TdlgBaseDeposit;
  QString DefaultTransName() override { return QStringLiteral("aux:CCP_REPO_DEPOSIT_ORDER"); }
  // Deals found by the digits of a reply's text are usable only if they belong to this firm, so it
  // has to match the rows of NEGDEALS.
  QString UserFirmID() const override { return QStringLiteral("MC0001000000"); }
  // The added value is a constant, so a repeat that gathers anew gives the same text as the first
  // submission.
  void GatherParams(table::TVyxParams* Params) override {
    TdlgBaseDeposit::GatherParams(Params);
    Params->Put(QStringLiteral("VALUE"), rtl::Variant(QStringLiteral("2500.50")));
  }
  // Keeps one sorted line for each transaction, which lets the repeat be compared with the first
  // one as plain text.
  void SubmitTransaction(const QString& Name, table::TVyxParams* Params, bool) override {
    QStringList fields;
    for (int i = 0; i < Params->Count(); ++i)
      fields << Params->GetItem(i)->Name() + u'=' + Params->GetItem(i)->Value().ToString();
    fields.sort();
    Sent << Name + u' ' + fields.join(u',');
  }
  QStringList Sent;
};

const QString kTestClass = QStringLiteral("TdlgDepositTest");

using qtest::ReplyJob;

ReplyJob Success() { return ReplyJob(true, "", 0, {}); }

class DepositSubmission : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    RegisterDepositDialogs();
    transactions::RegisterHBDialog<TestDepositDialog>(kTestClass);
    fDeals = mdtest::AddTable(fStore.get(), "NEGDEALS",
                              {{"DEALNO", table::dtInt64}, {"FIRMID", table::dtAnsiString, 12}, {"STATUS", table::dtChar, 1}},
                              "DEALNO");
    // The only deal that is both the firm's own and open. The next two each fail one condition:
    // 222222 belongs to another firm, 333333 has another status.
    mdtest::AddRow(fDeals, {{"DEALNO", 123456}, {"FIRMID", "MC0001000000"}, {"STATUS", "O"}});
    mdtest::AddRow(fDeals, {{"DEALNO", 222222}, {"FIRMID", "MC0002000000"}, {"STATUS", "O"}});
    mdtest::AddRow(fDeals, {{"DEALNO", 333333}, {"FIRMID", "MC0001000000"}, {"STATUS", "W"}});
    // The clock is static and so shared by all the dialogs. It is put back in TearDown, because
    // the replacement refers to this fixture and must not outlive it.
    fSavedClock = TdlgBaseDeposit::TickCount;
    TdlgBaseDeposit::TickCount = [this] { return fNow; };
    Dialog = static_cast<TestDepositDialog*>(
        transactions::CreateHBDialog(kTestClass, nullptr, nullptr, fStore.get(), nullptr, dmEnter));
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
    Dialog->show();
  }
  void TearDown() override {
    delete Dialog.data();
    transactions::UnregisterTransactionDialogClass(kTestClass);
    TdlgBaseDeposit::TickCount = fSavedClock;
  }

  // The first submission, as OK sends it.
  void Submit() {
    // A reply passed to Complete answers a transaction begun here, so each test calls Submit
    // first.
    Dialog->BeginTransaction();
    table::TVyxParams params;
    Dialog->GatherParams(&params);
    Dialog->SubmitTransaction(Dialog->DefaultTransName(), &params, false);
  }
  // The reply is a temporary that lives until the call returns, long enough for the dialog to read
  // it.
  void Complete(ReplyJob&& Job) { Dialog->TransactionCompleted(nullptr, &Job); }
  // Lets the event loop run until the dialog sent Count transactions or Ms passed.
  bool WaitSent(int Count, int Ms) {
    // Measures real time, not fNow, since the repeat comes from a real timer. The dialog is looked
    // at anew in each round because running events may delete it; the result is then false.
    QElapsedTimer t;
    t.start();
    while (Dialog && Dialog->Sent.size() < Count && t.elapsed() < Ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return Dialog && Dialog->Sent.size() >= Count;
  }

  txtest::TemporarySettings fSettings;
  mdtest::Store fStore;
  table::TVyxTable* fDeals = nullptr;
  // Moves only when a test adds to it, which makes the delays worked out from it exact.
  int64_t fNow = 10000;
  std::function<int64_t()> fSavedClock;
  QPointer<TestDepositDialog> Dialog;
};

TEST_F(DepositSubmission, AnAgreedWithdrawalOfTheBlockingDealRepeatsTheTransactionWithoutForce) {
  struct Case {
    const char* on;        // the reply's "ON"
    const char* text;
    int64_t withdrawnAfterMs;  // from the answer to the withdrawal's success
    int repeatDelayMs;         // -1: at once
  };
  // The repeat waits for what is left of 1000 ms since the user's answer: 300 leaves 700, 999
  // leaves 1, and 1500 leaves nothing, so it goes out at once. Deal 690051 is not in NEGDEALS, so
  // a number given in "ON" needs no row there.
  const Case cases[] = {
      {"690051", "(10051) Deposit 5001 has an active negotiated deal, deal 690051.", 300, 700},
      {"690051", "(10051) Deposit 5001 has an active negotiated deal, deal 690051.", 1500, -1},
      // No "ON": the text's last digits, a deal the firm has open.
      {nullptr, "(10051) Deposit 5001 has an active negotiated deal, deal 123456.", 999, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Dialog->Sent.clear();
    Submit();
    txtest::ModalScript script({forms::mrYes});
    std::vector<std::pair<std::string, std::string>> params;
    if (c.on) params.push_back({"ON", c.on});
    Complete(ReplyJob(false, c.text, kActiveNegdealCode, params));
    ASSERT_EQ(script.Shown.size(), 1u);
    // No is the default although the script answers Yes, so pressing Enter alone does not withdraw
    // a deal.
    EXPECT_EQ(script.Shown[0].DefaultButton, forms::mrNo);
    const QString deal = QString::fromLatin1(c.on ? c.on : "123456");
    ASSERT_EQ(Dialog->Sent.size(), 2);
    EXPECT_EQ(Dialog->Sent[1], QStringLiteral("WD_NEGDEAL DEALNO=") + deal);
    EXPECT_EQ(Dialog->State(), TdlgBaseDeposit::dosWdNegdeal);
    // The clock must move before the success arrives, since the remaining wait is worked out at
    // that moment.
    fNow += c.withdrawnAfterMs;
    Complete(Success());
    if (c.repeatDelayMs < 0) {
      EXPECT_FALSE(Dialog->RepeatPending());
      ASSERT_EQ(Dialog->Sent.size(), 3);
    } else {
      ASSERT_TRUE(Dialog->RepeatPending());
      EXPECT_EQ(Dialog->findChild<QTimer*>(QStringLiteral("RepeatTimer"))->interval(), c.repeatDelayMs);
      // While the timer runs only the order and the withdrawal have been sent.
      EXPECT_EQ(Dialog->Sent.size(), 2);
      ASSERT_TRUE(WaitSent(3, 3000));
    }
    // A new gathering from the frames, as the first one: no FORCE.
    EXPECT_EQ(Dialog->Sent[2], Dialog->Sent[0]);
    EXPECT_FALSE(Dialog->Sent[2].contains(QStringLiteral("FORCE"))) << Dialog->Sent[2].toStdString();
    EXPECT_TRUE(Dialog->Sent[2].startsWith(QStringLiteral("aux:CCP_REPO_DEPOSIT_ORDER ")));
    EXPECT_EQ(Dialog->State(), TdlgBaseDeposit::dosSecondAttempt);
    Complete(Success());
    // Back in the first state the same dialog can serve the next case.
    EXPECT_EQ(Dialog->State(), TdlgBaseDeposit::dosFirstAttempt);
    EXPECT_FALSE(Dialog->Executing());
  }
}

TEST_F(DepositSubmission, RefusalsWithoutAUsableOwnDealAreOrdinaryFailures) {
  struct Case {
    const char* on;
    const char* text;
    int32_t code;
  };
  // Each row fails for one reason, and no question may be asked. In the first the only digits are
  // those of the code itself; a zero in "ON" names no deal; in the last "ON" is valid but the code
  // is another one.
  const Case cases[] = {
      {nullptr, "(10051) A negotiated deal of the deposit is active.", kActiveNegdealCode},  // no digits but the code
      {nullptr, "(10051) Deposit has an active deal, deal 222222.", kActiveNegdealCode},     // another firm's deal
      {nullptr, "(10051) Deposit has an active deal, deal 333333.", kActiveNegdealCode},     // not active
      {nullptr, "(10051) Deposit has an active deal, deal 777777.", kActiveNegdealCode},     // unknown
      {"0", "(10051) Deposit has an active deal.", kActiveNegdealCode},
      {"690051", "(2103) Invalid withdrawal value", 2103},                                   // another refusal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Dialog->Sent.clear();
    Submit();
    // No answers are prepared, because no window is expected.
    txtest::ModalScript script;
    std::vector<std::pair<std::string, std::string>> params;
    if (c.on) params.push_back({"ON", c.on});
    Complete(ReplyJob(false, c.text, c.code, params));
    EXPECT_TRUE(script.Shown.empty());
    EXPECT_EQ(Dialog->Sent.size(), 1);
    EXPECT_EQ(Dialog->State(), TdlgBaseDeposit::dosFirstAttempt);
    EXPECT_FALSE(Dialog->Executing());
  }
}

TEST_F(DepositSubmission, NoEndsTheTransactionAndASecondRefusalIsOrdinary) {
  Submit();
  {
    // The block ends this script before the next one is set up.
    txtest::ModalScript script({forms::mrNo});
    Complete(ReplyJob(false, "(10051) deal 690051.", kActiveNegdealCode, {{"ON", "690051"}}));
    EXPECT_EQ(script.Shown.size(), 1u);
  }
  EXPECT_EQ(Dialog->Sent.size(), 1);
  EXPECT_FALSE(Dialog->Executing());

  Dialog->Sent.clear();
  Submit();
  txtest::ModalScript script({forms::mrYes});
  Complete(ReplyJob(false, "(10051) deal 690051.", kActiveNegdealCode, {{"ON", "690051"}}));
  // 2000 ms are more than the 1000 to wait, so the repeat is sent within the next call and no
  // event loop is needed.
  fNow += 2000;
  Complete(Success());
  ASSERT_EQ(Dialog->Sent.size(), 3);
  Complete(ReplyJob(false, "(10051) deal 690052.", kActiveNegdealCode, {{"ON", "690052"}}));
  // The script is still in force, so a second question would have been counted here.
  EXPECT_EQ(script.Shown.size(), 1u);  // no second offer
  EXPECT_EQ(Dialog->Sent.size(), 3);
  EXPECT_EQ(Dialog->State(), TdlgBaseDeposit::dosFirstAttempt);
}

TEST_F(DepositSubmission, AFailedWithdrawalIsNotRepeatedAndClosingCancelsAPendingRepeat) {
  Submit();
  {
    txtest::ModalScript script({forms::mrYes});
    Complete(ReplyJob(false, "(10051) deal 690051.", kActiveNegdealCode, {{"ON", "690051"}}));
  }
  Complete(ReplyJob(false, "(131) Deal 690051 is not active", 131, {}));
  // The order and the withdrawal only: with the deal still in place a repeat is not tried.
  EXPECT_EQ(Dialog->Sent.size(), 2);
  EXPECT_EQ(Dialog->State(), TdlgBaseDeposit::dosFirstAttempt);
  EXPECT_FALSE(Dialog->Executing());

  Dialog->Sent.clear();
  Submit();
  {
    txtest::ModalScript script({forms::mrYes});
    Complete(ReplyJob(false, "(10051) deal 690051.", kActiveNegdealCode, {{"ON", "690051"}}));
  }
  // The clock has not moved since the answer, so the full 1000 ms are still to wait.
  Complete(Success());
  ASSERT_TRUE(Dialog->RepeatPending());
  Dialog->close();
  // 1300 ms is longer than the wait, so a timer still running would have sent the third
  // transaction by then.
  EXPECT_FALSE(WaitSent(3, 1300));
}

}  // namespace
}  // namespace quotes
