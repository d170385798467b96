/*
 * Checks the warning that a REPO deal spans a security's record date at three levels:
 * CheckRecordDate itself, the validator that turns its message into a question, and the frame that
 * appears in a dialog. The tests write security and settlement-code rows into a simulated session,
 * dated in days from one fixed record day, and then ask about a deal put together as parameters.
 * The expected messages are built from the same text catalogue, so InitEditionTexts has to run
 * before any text is compared. The dialog tests also need the dialog class that the fixture's
 * constructor registers and its destructor removes.
 */
#include "edition/record_date.h"

#include <gtest/gtest.h>

#include <QTextEdit>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

#include "controls/edit/lookup_combo.h"
#include "edition/edition_texts.h"
#include "edition_test_text.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "forms/toolbar_classes.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/simulated_store.h"
#include "reference_tables.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/engine_dialog.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_manager.h"

namespace edition {
namespace {

using test::S;
using TValues = std::initializer_list<std::pair<const char*, rtl::Variant>>;

// Origin of the dates in these tests: offsets are added to it in days, so a fraction is a time of
// day.
const rtl::TDateTime kRecordDay = rtl::EncodeDate(2026, 12, 21);

// An offset of 0.75 gives 18:00 on the record day itself, and an offset of minus kRecordDay gives
// the zero date.
rtl::Variant RecordDay(double Offset) { return rtl::Variant::FromDate(kRecordDay + Offset); }

// A REPO deal's dialog for the warning frame: the deal's board, security,
// settlement code and term are what the test puts in.
class RecordDateDialog : public transactions::TdlgBaseHB {
public:
  // The settlement-code frame is made only if WithSettleCode is already set when the dialog is
  // constructed; setting it later has no effect on a living dialog.
  explicit RecordDateDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    // The frames are owned by the dialog.
    Frame = new TfrmTransElemRecordDate(this);
    if (WithSettleCode) {
      Code = new transactions::TfrmTransElemSettleCode(this);
      Code->move(0, 30);
    }
  }
  // The same transaction name the direct checks pass to CheckRecordDate, so the frame judges the
  // deal under the same rules.
  QString DefaultTransName() override { return S("CCP_REPO_ORDER"); }
  // The test's deal goes in after what the base class has gathered. Gathered counts the calls,
  // which lets a test prove that the warning was worked out anew and not just left as it was.
  void GatherParams(table::TVyxParams* Params) override {
    TdlgBaseHB::GatherParams(Params);
    ++Gathered;
    for (const auto& [name, value] : Deal) Params->Put(name, value);
  }

  TfrmTransElemRecordDate* Frame;
  transactions::TfrmTransElemSettleCode* Code = nullptr;
  // Read only when parameters are gathered: changing it does not move the warning until the dialog
  // is told of a change.
  std::vector<std::pair<QString, rtl::Variant>> Deal;
  int Gathered = 0;
  // Static because the dialog is created by class name through the registry, where a test has no
  // way to hand over an argument of its own.
  inline static bool WithSettleCode = false;
};

// Owns the session whose tables hold the test rows and keeps the dialog class registered for the
// length of one test. Deal is public and static so that the test outside the fixture can use it
// too.
class RecordDateTest : public ::testing::Test {
public:
  // Code Y1 and term 7 are the same values SettleCode writes, so a row made by that helper for the
  // same board and security is the one this deal finds.
  static void Deal(table::TVyxParams& Params, const char* Board, const char* Code) {
    Params.Put(S("SECBOARD"), S(Board));
    Params.Put(S("SECCODE"), S(Code));
    Params.Put(S("SETTLECODE"), S("Y1"));
    Params.Put(S("REPOTERM"), int64_t(7));
  }

protected:
  // Adds two boards that differ in their order methods: RPOB serves the tests as a CCP REPO order
  // board, where the security's own dates may be used, and NGDL as a negotiated-deal board, where
  // they may not.
  RecordDateTest() {
    EnsureFormsApplication();
    InitEditionTexts();
    transactions::RegisterHBDialog<RecordDateDialog>(S("TdlgRecordDateTest"));
    mdtest::AddRow(Session.Table(S("BOARDS")), {{"BOARDID", S("RPOB")},
                                                {"ORDERMETHODS", int64_t(0x100003)},
                                                {"ORDERMETHODS2", int64_t(0)},
                                                {"SYS_USERSTATUS", true}});
    mdtest::AddRow(Session.Table(S("BOARDS")), {{"BOARDID", S("NGDL")},
                                                {"ORDERMETHODS", int64_t(0x4)},
                                                {"ORDERMETHODS2", int64_t(0)},
                                                {"SYS_USERSTATUS", true}});
  }
  // Registration and the flag outlive the fixture object, so both are put back here; otherwise the
  // next test would start with a settlement-code frame in its dialog.
  ~RecordDateTest() override {
    transactions::UnregisterTransactionDialogClass(S("TdlgRecordDateTest"));
    RecordDateDialog::WithSettleCode = false;
  }

  // A security on Board whose record dates and own settle dates are Dates.
  table::TVyxRecord* Security(const char* Board, const char* Code, TValues Dates) {
    // Columns not named in Dates stay unset, which is how the tests obtain a missing record date
    // or a missing second leg.
    table::TVyxRecord* row =
        mdtest::AddRow(Session.Table(S("SECURITIES")),
                       {{"SECBOARD", S(Board)}, {"SECCODE", S(Code)}, {"DECIMALS", 2}, {"LOTSIZE", 1}});
    row->Edit();
    for (const auto& [name, value] : Dates) row->SetDataN(S(name), value);
    row->Post();
    return row;
  }
  // First and Second are the two legs in days from the record day; 0 and 7 settle the first leg on
  // it and the second a week later.
  void SettleCode(const char* Board, const char* Code, double First, double Second) {
    mdtest::AddRow(Session.Table(S("SEC_SETTLECODE")), {{"SECBOARD", S(Board)},
                                                        {"SECCODE", S(Code)},
                                                        {"SETTLECODE", S("Y1")},
                                                        {"REPOTERM", 7},
                                                        {"SETTLEDATE", RecordDay(First)},
                                                        {"SETTLEDATE2", RecordDay(Second)}});
  }
  // The check's answer and message for the deal on Board and Code.
  bool Check(const char* Board, const char* Code, QString& Message) {
    table::TVyxParams params;
    Deal(params, Board, Code);
    // True means there is nothing to warn about; false comes with the warning in Message, which
    // replaces the text of an earlier call.
    return CheckRecordDate(nullptr, Session.iface.get(), S("CCP_REPO_ORDER"), &params, transactions::tvmInteractive,
                           Message);
  }
  // Record is an offset in days, but Charging is finished text, because the charging date may have
  // to read n/a.
  static QString FeeText(double Record, const QString& Charging) {
    return rtl::Format(foundation::ConstText(S("RepoRecordDateText")), rtl::DateToStr(kRecordDay + Record), Charging);
  }
  static QString DividendText(double Record) {
    return rtl::Format(foundation::ConstText(S("RepoDividendDateText")), rtl::DateToStr(kRecordDay + Record));
  }

  // Declared before Session, so the temporary settings are in place when the session is built and
  // are still there when it is destroyed.
  txtest::TemporarySettings Settings;
  // The layered market gives SECURITIES the record date columns; the default session of the test
  // without the fixture lacks them.
  mdtest::PrincipalSession Session{{}, &mdtest::LayeredSimulatedMarket()};
  TransactionsHostDouble Host;
};

// The rule is first leg <= record date < second leg, compared by whole days.
TEST_F(RecordDateTest, ADealSpansARecordDateWhenItsFirstLegIsNotAfterItAndItsSecondIs) {
  struct Case {
    const char* what;
    double first, second;  // days from the record date; fractions are times of day
    bool warns;
  };
  // With legs at 0.75 and 1.25 the times drop away, leaving days 0 and 1, so the deal warns. With
  // -7 and 0.9 the second leg still falls on day 0, which is not after the record date, so it does
  // not.
  const Case cases[] = {
      {"first leg on the record date, second the day after", 0, 1, true},
      {"first leg before, second after", -3, 4, true},
      {"a later time on the record date is still that date", 0.75, 1.25, true},
      {"both legs after", 1, 8, false},
      {"both legs on or before", -7, 0.9, false},
  };
  int no = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new security code per case keeps the rows of earlier cases from answering for this one.
    const QByteArray code = "SPAN" + QByteArray::number(++no);
    Security("NGDL", code.constData(), {{"RECORD_DATE_CALC", RecordDay(0)}, {"ACTION_DATE_CALC", RecordDay(10)}});
    SettleCode("NGDL", code.constData(), c.first, c.second);
    QString message;
    EXPECT_EQ(Check("NGDL", code.constData(), message), !c.warns);
    EXPECT_EQ(message, c.warns ? FeeText(0, rtl::DateToStr(kRecordDay + 10)) : QString());
  }
}

TEST_F(RecordDateTest, TheTextsStandApartByABlankLineAndAZeroChargingDateIsNotAvailable) {
  // Record day 1 and dividend day 2 both lie within legs 0 and 7, so both texts are due, the fee
  // text first.
  Security("NGDL", "BOTH",
           {{"RECORD_DATE_CALC", RecordDay(1)}, {"ACTION_DATE_CALC", RecordDay(5)}, {"DIVIDENDDATE", RecordDay(2)}});
  SettleCode("NGDL", "BOTH", 0, 7);
  QString message;
  EXPECT_FALSE(Check("NGDL", "BOTH", message));
  EXPECT_EQ(message, FeeText(1, rtl::DateToStr(kRecordDay + 5)) + S("\r\n\r\n") + DividendText(2));
  // The fee text's own line break is a real one.
  EXPECT_TRUE(message.contains(S("fee.\r\nS"))) << message.toStdString();
  // The escape sequence must have become a line break and not stand in the message as backslash
  // characters.
  EXPECT_FALSE(message.contains(S("\\r\\n")));

  // The offset cancels the record day and leaves date zero, which has to be shown as n/a and not
  // as a calendar day.
  Security("NGDL", "NOCHARGE", {{"RECORD_DATE_CALC", RecordDay(1)}, {"ACTION_DATE_CALC", RecordDay(-kRecordDay)}});
  SettleCode("NGDL", "NOCHARGE", 0, 7);
  EXPECT_FALSE(Check("NGDL", "NOCHARGE", message));
  EXPECT_EQ(message, FeeText(1, S("n/a")));

  Security("NGDL", "DIVONLY", {{"DIVIDENDDATE", RecordDay(3)}});
  // The first leg falls on the dividend date itself: 3 <= 3 < 4 still counts as spanning, and
  // without a record date the fee text is left out.
  SettleCode("NGDL", "DIVONLY", 3, 4);
  EXPECT_FALSE(Check("NGDL", "DIVONLY", message));
  EXPECT_EQ(message, DividendText(3));
}

// Tells the two sources apart by giving them different answers, so the result shows which one was
// read.
TEST_F(RecordDateTest, TheDatesComeFromTheSettleCodeRowElseFromTheSecurityOnCcpRepoOrderBoards) {
  struct Case {
    const char* what;
    const char* board;
    bool settleCodeRow;
    bool warns;
  };
  const Case cases[] = {
      {"settle-code row on a negotiated-deal board", "NGDL", true, true},
      {"no settle-code row off CCP REPO order boards", "NGDL", false, false},
      {"no settle-code row on a CCP REPO order board: the security's dates", "RPOB", false, true},
      {"the settle-code row before the security's dates", "RPOB", true, false},
  };
  int no = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QByteArray code = "SRC" + QByteArray::number(++no);
    // The security's own dates span the record date; the settle-code row's do not.
    Security(c.board, code.constData(),
             {{"RECORD_DATE_CALC", RecordDay(0)},
              {"ACTION_DATE_CALC", RecordDay(3)},
              {"SETTLEDATE1", RecordDay(0)},
              {"SETTLEDATE2", RecordDay(7)}});
    // A warning row has legs at -1 and 1 around record day 0; a quiet one has 2 and 9, both after
    // it. In the last case the security's own 0 and 7 would warn, so silence proves that the row
    // was used.
    if (c.settleCodeRow) SettleCode(c.board, code.constData(), c.warns ? -1 : 2, c.warns ? 1 : 9);
    QString message;
    EXPECT_EQ(Check(c.board, code.constData(), message), !c.warns);
  }
}

// One message serves all the checks here and must still be empty at the end, so a check that finds
// nothing writes nothing.
TEST_F(RecordDateTest, NothingWarnsWithoutDatesOrRecordDates) {
  QString message;
  // A zero second leg, null record dates, an unknown security.
  Security("RPOB", "NOLEG2",
           {{"RECORD_DATE_CALC", RecordDay(0)}, {"ACTION_DATE_CALC", RecordDay(3)}, {"SETTLEDATE1", RecordDay(0)}});
  EXPECT_TRUE(Check("RPOB", "NOLEG2", message));
  Security("RPOB", "NODATES", {{"SETTLEDATE1", RecordDay(0)}, {"SETTLEDATE2", RecordDay(7)}});
  EXPECT_TRUE(Check("RPOB", "NODATES", message));
  EXPECT_TRUE(Check("RPOB", "MISSING", message));
  EXPECT_TRUE(message.isEmpty());
}

// A market whose securities lack the three columns never warns.
TEST(RecordDate, ASecurityWithoutTheRecordDateColumnsNeverWarns) {
  EnsureFormsApplication();
  InitEditionTexts();
  // Default market, whose SECURITIES table has no record date columns.
  mdtest::PrincipalSession plain;
  QString message;
  mdtest::AddRow(
      plain.Table(S("SECURITIES")),
      {{"SECBOARD", S("SMST")}, {"SECCODE", S("PLAIN")}, {"SETTLEDATE1", RecordDay(0)}, {"SETTLEDATE2", RecordDay(7)}});
  table::TVyxParams params;
  // Legs 0 and 7 are present, so only the missing columns are left to explain the silence.
  RecordDateTest::Deal(params, "SMST", "PLAIN");
  EXPECT_TRUE(
      CheckRecordDate(nullptr, plain.iface.get(), S("CCP_REPO_ORDER"), &params, transactions::tvmBatch, message));
}

TEST_F(RecordDateTest, TheValidatorAsksAndTheUsersAnswerDecides) {
  Security("NGDL", "ASKED", {{"RECORD_DATE_CALC", RecordDay(0)}, {"ACTION_DATE_CALC", RecordDay(3)}});
  SettleCode("NGDL", "ASKED", 0, 7);
  Security("NGDL", "CALM", {{"RECORD_DATE_CALC", RecordDay(0)}, {"ACTION_DATE_CALC", RecordDay(3)}});
  SettleCode("NGDL", "CALM", 1, 7);
  transactions::TValidationManager manager(Session.store.get());
  // The validator is given only the manager, so the market must be set on it before Validate is
  // called.
  manager.SetMarket(Session.iface.get());
  TRepoRecordDateValidator validator;
  struct Case {
    const char* code;
    int answer;  // 0: nothing asked
    int expect;
  };
  // Cancel counts as No. CALM has its first leg on day 1, after record day 0, so the validator
  // answers Yes without asking.
  const Case cases[] = {{"ASKED", forms::mrYes, forms::mrYes},
                        {"ASKED", forms::mrNo, forms::mrNo},
                        {"ASKED", forms::mrCancel, forms::mrNo},
                        {"CALM", 0, forms::mrYes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " " << c.answer);
    // No answer is queued for the quiet case, and a dialog that appeared there would show up in
    // the counts below.
    txtest::ModalScript script;
    if (c.answer) script.Add(c.answer);
    QStringList details;
    // The record date text stands in a text edit of the question dialog, not in its main message,
    // so it is collected while the dialog is up.
    script.Inspect = [&details](QDialog* Dialog) {
      for (QTextEdit* text : Dialog->findChildren<QTextEdit*>()) details << text->toPlainText();
    };
    table::TVyxParams params;
    Deal(params, "NGDL", c.code);
    EXPECT_EQ(validator.Validate(&manager, S("CCP_REPO_ORDER"), &params, transactions::tvmInteractive), c.expect);
    // Has to stop the test on failure, because Shown[0] is read below.
    ASSERT_EQ(script.Shown.size(), c.answer ? 1u : 0u);
    EXPECT_EQ(script.Unexpected, 0);
    if (!c.answer) continue;
    EXPECT_EQ(script.Shown[0].Text, S("Are you sure to conclude the trade with this security?"));
    EXPECT_EQ(script.Shown[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo}));
    EXPECT_TRUE(details.join(S("\n")).contains(S("is the record date for depository commission fee")));
  }
}

TEST_F(RecordDateTest, TheFrameShowsItselfWhileTheDealSpansARecordDate) {
  table::TVyxRecord* spans =
      Security("NGDL", "FSPAN", {{"RECORD_DATE_CALC", RecordDay(0)}, {"ACTION_DATE_CALC", RecordDay(3)}});
  SettleCode("NGDL", "FSPAN", 0, 7);
  // A dividend on day 20 lies beyond the second leg on day 7, so this deal is quiet until the date
  // is moved.
  table::TVyxRecord* calm = Security("NGDL", "FCALM", {{"DIVIDENDDATE", RecordDay(20)}});
  SettleCode("NGDL", "FCALM", 0, 7);
  std::unique_ptr<RecordDateDialog> dialog(static_cast<RecordDateDialog*>(transactions::CreateHBDialog(
      S("TdlgRecordDateTest"), nullptr, nullptr, Session.store.get(), nullptr, transactions::dmEnter)));
  TfrmTransElemRecordDate* frame = dialog->Frame;
  // isHidden tells of the frame's own state, so it can be tested although the dialog is never
  // shown.
  EXPECT_TRUE(frame->isHidden());
  // Only prepares what GatherParams will hand out; the SecurityChanged call that follows makes the
  // frame evaluate it.
  const auto choose = [&dialog](const char* Code) {
    dialog->Deal = {
        {S("SECBOARD"), S("NGDL")}, {S("SECCODE"), S(Code)}, {S("SETTLECODE"), S("Y1")}, {S("REPOTERM"), int64_t(7)}};
  };
  choose("FSPAN");
  dialog->SecurityChanged(spans);
  EXPECT_TRUE(frame->WarningOn());
  EXPECT_FALSE(frame->isHidden());
  EXPECT_EQ(frame->WarningIcon->toolTip(), FeeText(0, rtl::DateToStr(kRecordDay + 3)));
  choose("FCALM");
  dialog->SecurityChanged(calm);
  EXPECT_FALSE(frame->WarningOn());
  EXPECT_TRUE(frame->isHidden());
  // A change of the security's own row is heard too.
  calm->Edit();
  // Day 3 falls between legs 0 and 7, so the same security and the same deal must now warn.
  calm->SetDataN(S("DIVIDENDDATE"), RecordDay(3));
  calm->Post();
  const int gathered = dialog->Gathered;
  dialog->SecurityModified();
  // The count must grow, which shows that the frame asked the dialog for the deal again.
  EXPECT_GT(dialog->Gathered, gathered);
  EXPECT_TRUE(frame->WarningOn());
  EXPECT_EQ(frame->WarningIcon->toolTip(), DividendText(3));
}

TEST_F(RecordDateTest, OnlyTheSettleCodeChoiceOfItsFrameReevaluatesTheWarning) {
  table::TVyxRecord* sec =
      Security("NGDL", "FCODE", {{"RECORD_DATE_CALC", RecordDay(0)}, {"ACTION_DATE_CALC", RecordDay(3)}});
  SettleCode("NGDL", "FCODE", 0, 7);  // code Y1 spans the record date
  // Y0 settles its first leg on day 1, after the record date, so changing from Y0 to Y1 is what
  // should turn the warning on.
  mdtest::AddRow(Session.Table(S("SEC_SETTLECODE")), {{"SECBOARD", S("NGDL")},
                                                      {"SECCODE", S("FCODE")},
                                                      {"SETTLECODE", S("Y0")},
                                                      {"REPOTERM", 7},
                                                      {"SETTLEDATE", RecordDay(1)},
                                                      {"SETTLEDATE2", RecordDay(8)}});
  // Must be set before the dialog is created, since its constructor reads the flag.
  RecordDateDialog::WithSettleCode = true;
  std::unique_ptr<RecordDateDialog> dialog(static_cast<RecordDateDialog*>(transactions::CreateHBDialog(
      S("TdlgRecordDateTest"), nullptr, nullptr, Session.store.get(), nullptr, transactions::dmEnter)));
  ASSERT_NE(dialog->Code, nullptr);
  const auto deal = [&dialog](const char* Code) {
    dialog->Deal = {{S("SECBOARD"), S("NGDL")},
                    {S("SECCODE"), S("FCODE")},
                    {S("SETTLECODE"), S(Code)},
                    {S("REPOTERM"), int64_t(7)}};
  };
  deal("Y0");
  dialog->SecurityChanged(sec);
  EXPECT_FALSE(dialog->Frame->WarningOn());
  // From here the deal would warn, but the frame still holds its answer for Y0 until the right
  // control reports a change.
  deal("Y1");
  // Another control of the settle-code frame leaves the warning as it was.
  dialog->FrameChanged(dialog->Code, dialog->Code->QuerySecSettleCodes);
  EXPECT_FALSE(dialog->Frame->WarningOn());
  dialog->FrameChanged(dialog->Code, dialog->Code->lcSettleCode);
  EXPECT_TRUE(dialog->Frame->WarningOn());
}

}  // namespace
}  // namespace edition
