// Messages on the simulated market: a long text sent by another terminal as
// slices arrives in the logged-on firm's message table and reads as one
// text; a message reaches the firms addressed and the sender's, no others.
#include <gtest/gtest.h>

#include <string>

#include "connection/session/simulated_session.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "table/params.h"
#include "transactions/mass_execution.h"
#include "transactions/transactions_test_kit.h"
#include "marketdata/description/iface.h"
#include "rtl/code_page.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/message_slices.h"

namespace message_live_test {

using namespace transactions;
using zyntest::WaitUntil;

namespace {

// Fills Text with blanks up to a fixed field width. Text must not be longer than Size: the
// subtraction is unsigned, so a longer one would wrap to a huge count instead of being cut.
std::string Pad(const std::string& Text, size_t Size) { return Text + std::string(Size - Text.size(), ' '); }

// MESSAGE_SEND's fields in the market's order: URGENCY, TOALL, USERIDTO,
// FIRMIDTO, EXCHANGE, MESSAGE.
std::string MessageParams(const std::string& User, const std::string& Firm, const std::string& Exchange,
                          const QString& Text, bool Urgent = false) {
  // TOALL stays blank in each message built here. The widths add up to 1 + 1 + 12 + 12 + 4 + 256 =
  // 286 characters, and the text is converted to ANSI before padding so that its width is counted
  // in bytes.
  return std::string(Urgent ? "U" : " ") + " " + Pad(User, 12) + Pad(Firm, 12) + Pad(Exchange, 4) +
         Pad(rtl::UnicodeToAnsi(Text).toStdString(), 256);
}

}  // namespace

class MessageLive : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    // A failed logon ends SetUp with a fatal failure, so the test body is skipped and the
    // session's reports are printed as the reason.
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
  }
  void TearDown() override { Stop(); }
};

TEST_F(MessageLive, ALongMessageArrivesAsSlicesAndReadsAsOneText) {
  QString text;
  // The running number makes the pieces differ, so a lost or swapped slice would change the joined
  // text. The loop stops at 611 characters, hence the cut to 600.
  for (int i = 0; text.size() < 600; ++i) text += QStringLiteral("Notice %1 of the desk. ").arg(i);
  text.truncate(600);
  // The market's MSGTEXT is 256 wide, as the default.
  EXPECT_EQ(MessageSplitThreshold(fManager->Market()), 256);
  EXPECT_EQ(MessageSplitThreshold(nullptr), kDefaultMessageSplitThreshold);
  const QStringList slices = SplitMessage(text, MessageSplitThreshold(fManager->Market()));
  // A mark such as [02/03] takes 7 of the 256 characters and leaves 249 for text. Two slices would
  // hold only 498 of the 600, so a third is needed.
  ASSERT_EQ(slices.size(), 3);
  std::string reply;
  for (const QString& slice : slices) {
    ASSERT_EQ(fSim->ExecAs("SIMTRADER02", "MESSAGE_SEND", MessageParams("SIMTRADER01", "", "", slice), &reply), 0)
        << reply;
    // Another conversation between the slices does not break the message.
    ASSERT_EQ(fSim->ExecAs("SIMTRADER03", "MESSAGE_SEND", MessageParams("", "MC0001000000", "", QStringLiteral("[02/03]x")),
                           &reply),
              0)
        << reply;
  }
  ASSERT_TRUE(Load("BCMESSAGES"));
  // Three slices plus the three messages of SIMTRADER03, which are addressed to the reader's firm
  // and so land in the same table.
  ASSERT_EQ(Rows("BCMESSAGES"), 6);
  table::TVyxTable* messages = fManager->FindVyxTable(QStringLiteral("BCMESSAGES"));
  table::TVyxView* view = messages->DefaultView();
  table::TVyxViewRecords* rows = view->Records();
  TMessageAggregator aggregator;
  int joined = 0;
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetItem(i);
    if (table::AsString(row, QStringLiteral("FROMUSER")) != QLatin1String("SIMTRADER02")) continue;
    EXPECT_FALSE(IsMessageToAll(row));
    // Only the first row from SIMTRADER02 starts the message; with joined at 1 and 2 the row must
    // count as a continuation.
    EXPECT_EQ(IsFollowingSlice(row), joined > 0);
    // Whichever slice is current, the whole text must come out, so the check runs for each of the
    // three rows with the same aggregator.
    aggregator.SetCurrent(view, row);
    EXPECT_TRUE(aggregator.Correct());
    // The blanks ending slices travelled as no-break spaces.
    EXPECT_EQ(aggregator.Text().replace(QChar(u'\u00A0'), QLatin1Char(' ')), text);
    ++joined;
  }
  // Without this count the test would pass even if no row matched the sender.
  EXPECT_EQ(joined, 3);
}

TEST_F(MessageLive, AMessageReachesTheFirmsAddressedAndTheSender) {
  struct Case {
    const char* User;
    const char* Firm;
    const char* Exchange;
    // Whether the message shows up in the table of SIMTRADER01, the logged-on user.
    bool Reaches;
  };
  // SIMTRADER02 (firm MC0002000000) writes; SIMTRADER01 (MC0001000000) reads.
  const Case cases[] = {{"SIMTRADER01", "", "", true}, {"SIMTRADER03", "", "", false},  {"", "MC0001000000", "", true},
                        {"", "MC0003000000", "", false}, {"", "", "SIMX", true},          {"", "", "", true}};
  std::string reply;
  int expected = 0;
  for (const Case& c : cases) {
    ASSERT_EQ(fSim->ExecAs("SIMTRADER02", "MESSAGE_SEND", MessageParams(c.User, c.Firm, c.Exchange, QStringLiteral("hi")),
                           &reply),
              0)
        << reply;
    // Adds 1 for a message that must arrive and 0 otherwise; the six cases give 4.
    expected += c.Reaches;
  }
  // An unknown user or firm must be refused with a nonzero result, and expected is left unchanged.
  EXPECT_NE(fSim->ExecAs("SIMTRADER02", "MESSAGE_SEND", MessageParams("NOBODY", "", "", QStringLiteral("hi")), &reply), 0);
  EXPECT_NE(fSim->ExecAs("SIMTRADER02", "MESSAGE_SEND", MessageParams("", "MC0009000000", "", QStringLiteral("hi")), &reply),
            0);
  // The sender's own firm keeps what it sent.
  EXPECT_EQ(fSim->ExecAs("SIMTRADER01", "MESSAGE_SEND", MessageParams("", "MC0003000000", "", QStringLiteral("own")), &reply),
            0);
  ++expected;
  ASSERT_TRUE(Load("BCMESSAGES"));
  EXPECT_EQ(Rows("BCMESSAGES"), expected);
}

TEST_F(MessageLive, AGroupOfFirmsGetsOneTransactionPerFirmAndSlice) {
  // The last firm is the sender's own; it still counts as one row, not two.
  const QStringList firms{"MC0002000000", "MC0003000000", "MC0001000000"};
  table::TVyxParams group;
  // Set once in the shared parameters, the urgency must reach each transaction; the last check of
  // the test reads it back.
  group.Put(QStringLiteral("URGENCY"), rtl::Variant(QStringLiteral("U")));
  struct Case {
    QString Text;
    int Transactions;
  };
  // The short text fits one message, so 3 firms give 3 transactions; 300 characters need two
  // slices, so 2 x 3 = 6.
  const Case cases[] = {{QStringLiteral("Limits are reset at 18:45"), 3}, {QString(300, QLatin1Char('w')), 6}};
  int sent = 0;
  for (const Case& c : cases) {
    const QStringList messages = SplitMessage(c.Text, MessageSplitThreshold(fManager->Market()));
    TdlgMultipleExecute run(nullptr, fManager.get());
    run.TransList() = MessageTransactions(group, messages, firms);
    ASSERT_EQ(int(run.TransList().size()), c.Transactions);
    // The script has to exist before Execute, which brings up the result dialog it closes. The
    // window of the run itself is left alone.
    txtest::ModalScript script{forms::mrClose};  // the result, shown even on success
    script.Ignore = [](QDialog* Dialog) { return qobject_cast<TdlgMultipleExecute*>(Dialog) != nullptr; };
    run.Execute(QStringLiteral("MESSAGE_SEND"), true);
    EXPECT_EQ(run.OkCount(), c.Transactions) << run.Details().toStdString();
    EXPECT_EQ(run.BadCount(), 0);
    sent += c.Transactions;
  }
  // Each transaction leaves the sender's own firm its copy; the slices of one
  // firm arrive in order and join again.
  ASSERT_TRUE(Load("BCMESSAGES"));
  // 3 + 6 = 9 rows over both rounds.
  ASSERT_EQ(Rows("BCMESSAGES"), sent);
  table::TVyxTable* messages = fManager->FindVyxTable(QStringLiteral("BCMESSAGES"));
  table::TVyxViewRecords* rows = messages->DefaultView()->Records();
  QStringList receivers;
  for (int i = 0; i < 3; ++i) receivers << table::AsString(rows->GetItem(i), QStringLiteral("TOFIRM"));
  EXPECT_EQ(receivers, firms);
  TMessageAggregator aggregator;
  // Rows 0 to 2 hold the short text and 3 to 8 the long one, so row 4 is a slice. The same text
  // went to three firms, and a slice of another firm joined in by mistake would break the exact
  // 300 characters.
  aggregator.SetCurrent(messages->DefaultView(), rows->GetItem(4));
  EXPECT_TRUE(aggregator.Correct());
  EXPECT_EQ(aggregator.Text(), QString(300, QLatin1Char('w')));
  EXPECT_EQ(table::AsString(rows->GetItem(4), QStringLiteral("URGENCY")), QStringLiteral("U"));
}

}  // namespace message_live_test
