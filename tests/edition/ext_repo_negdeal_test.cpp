// The external REPO negotiated deal on the simulated market, logged on
// through the edition's main window with the positions module: what each way
// of entering a deal sends (the call log's parameter string, field by
// field), the published discounts filled in, the direction boards with
// published discounts force, the first-leg prompts, and the rate check with
// its benchmark and floating-rate board.
#include "edition/ext_repo_negdeal.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/cp_firm_frame.h"
#include "edition/edition_settings.h"
#include "edition/edition_texts.h"
#include "edition/kv_storage.h"
#include "edition/repo2_frames.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/commission_frames.h"
#include "elements/instrument_frames.h"
#include "elements/price_limit_frames.h"
#include "elements/repo_frames.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/settings_manager.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_manager.h"
#include "call_log_fields.h"
#include "transaction_table.h"
#include "whatif_session_kit.h"

namespace edition {
namespace {

using test::S;
using whatiftest::WhatIfSession;

using TLayout = test::TFieldLayout;

// The layouts of the deals' parameter strings, as the market's layer gives them.
const TLayout& DealLayout() {
  // Built once on first use and shared by reference. Names and widths follow the order of the
  // parameter string, so a field missing here or a wrong width would shift the reading of the
  // fields behind it. QUANTITY, for example, takes ten characters, "0000000005" for five lots.
  static const TLayout layout = {
      {"ACCEPTEDORDERNO", 12}, {"ACCEPTEDQUOTENO", 12}, {"SECCODE", 12},      {"SECBOARD", 4},
      {"TRDACCFIRMID", 12},    {"ACCOUNT", 12},         {"BUYSELL", 1},       {"CPFIRMID", 12},
      {"REPOORDERVALUE", 16},  {"QUANTITY", 10},        {"CLIENTCODE", 12},   {"BROKERREF", 20},
      {"MATCHREF", 10},        {"SETTLECODE", 12},      {"REPOTERM", 5},      {"ISOPENREPO", 1},
      {"OPENREPOEVERGREENTERM", 5}, {"REPORATE", 10},   {"BENCHMARK", 4},     {"STARTDISCOUNT", 8},
      {"LOWERDISCOUNT", 8},    {"UPPERDISCOUNT", 8},    {"REFUNDRATE", 8},    {"BLOCKSECURITIES", 1}};
  return layout;
}

const TLayout& ComplexLayout() {
  // Differs from DealLayout in more than the added CPACCOUNT, CPCLIENTCODE and CPBROKERREF: the
  // accepted order and quote numbers are absent, and CLIENTCODE and BROKERREF stand before
  // BUYSELL. Reading a complex deal with the other layout would therefore cut it at the wrong
  // places.
  static const TLayout layout = {
      {"SECCODE", 12},        {"SECBOARD", 4},      {"TRDACCFIRMID", 12},         {"ACCOUNT", 12},
      {"CLIENTCODE", 12},     {"BROKERREF", 20},    {"BUYSELL", 1},               {"CPFIRMID", 12},
      {"CPACCOUNT", 12},      {"CPCLIENTCODE", 12}, {"CPBROKERREF", 20},          {"REPOORDERVALUE", 16},
      {"QUANTITY", 10},       {"MATCHREF", 10},     {"SETTLECODE", 12},           {"REPOTERM", 5},
      {"ISOPENREPO", 1},      {"OPENREPOEVERGREENTERM", 5}, {"REPORATE", 10},     {"BENCHMARK", 4},
      {"STARTDISCOUNT", 8},   {"LOWERDISCOUNT", 8}, {"UPPERDISCOUNT", 8},         {"REFUNDRATE", 8},
      {"BLOCKSECURITIES", 1}};
  return layout;
}

// Fixture that runs the real dialogs against a simulated session. It swaps the global settings
// hook for settings in a temporary folder, loads the discount and benchmark tables, and offers
// helpers to open a dialog, fill it in and read back what was sent.
class ExtRepoNegdeal : public WhatIfSession {
protected:
  void SetUp() override {
    // The session's validation manager runs the rate check.
    transactions::RegisterValidationManager();
    WhatIfSession::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the code below would go on with a session that was not brought up.
    if (HasFatalFailure()) return;
    InitEditionTexts();
    RegisterExtRepoNegdealDialogs();
    // The start-up's rate check, unless the program has it already (other
    // tests may have started the edition, or cleared the list).
    bool registered = false;
    // The validator list belongs to the whole process and outlives a single test. The dynamic_cast
    // finds an instance of this class whoever registered it.
    for (transactions::TTransactionValidator* validator :
         transactions::TValidationManager::Validators(S("EXT_REPO_NEGDEAL")))
      registered = registered || dynamic_cast<TExtRepoNegdealRateValidator*>(validator);
    // Registering a second instance would let the same rate question come up twice for one deal
    // and upset the count of shown dialogs in the tests. One object is registered under three
    // transaction names, and the list takes over its ownership.
    if (!registered)
      transactions::TValidationManager::Register(
          QStringList{S("EXT_REPO_NEGDEAL"), S("OPR_EXT_REPO_NEGDEAL"), S("EXT_REPO_COMPLEX_NEGDEAL")},
          std::make_unique<TExtRepoNegdealRateValidator>());
    fSettings = std::make_unique<TKVSettingsManager>(false);
    fSettings->SetFolder(fFolder.path());
    // The hook is global, so the former one is kept for TearDown to put back.
    fPrevious = foundation::OnGetSettings;
    TKVSettingsManager* settings = fSettings.get();
    // The lambda holds a bare pointer, so the hook may be used only while fSettings lives.
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
    // Without the general confirmation, the rate question is the one dialog that the scripts of
    // the sending tests have to answer.
    fSettings->TypedProfile()->ConfirmTransactions = false;
    fSettings->TypedProfile()->AsyncTransactions = false;
    // The edition's table storage, whose discount accessor the dialog reads.
    fKv = std::make_unique<TKvStorage>();
    // The accessors are created before the tables are loaded, so that they are in place when the
    // dialog first asks for a discount.
    fKv->CreateAccessors(Manager());
    for (const char* name : {"REPO_DISCOUNT", "BENCHMARKS"})
      Manager()->LoadTableAndRefresh(S(name), nullptr, true, nullptr);
    // Loading is asynchronous, so the tests may start only when both the security's row on the
    // published-discount board and the discount table are there.
    ASSERT_TRUE(zyntest::WaitUntil([this] { return Row("SECURITIES", {"EPDS", "SIMA"}) && Table("REPO_DISCOUNT"); }));
  }
  void TearDown() override {
    // Dialogs go first, while the settings, the storage and the session they work with still
    // exist. A dialog that has already deleted itself has left a null QPointer, and deleting null
    // does nothing.
    for (QPointer<TdlgTransExtRepoNegdealA>& dialog : fDialogs) delete dialog.data();
    fDialogs.clear();
    if (fPrevious) foundation::OnGetSettings = fPrevious;
    fKv.reset();
    WhatIfSession::TearDown();
    connection::RegisterValidationManagerClass({});
  }

  // A dialog on the board's SIMA, shown, with the first firm's own account,
  // the settlement code T0 and the second firm as counterparty.
  TdlgTransExtRepoNegdealA* Open(const char* Board, char16_t Direction = u'S', const char* Security = "SIMA",
                                 const char* SettleCode = "T0") {
    // The class is looked up by its registered name, which is why SetUp registers the dialogs
    // beforehand. The static_cast relies on that name leading to this very class.
    auto* dialog = static_cast<TdlgTransExtRepoNegdealA*>(
        transactions::CreateHBDialog(S(TdlgTransExtRepoNegdealA::kClassName), nullptr, Manager(),
                                     Manager()->MainStore(), nullptr, transactions::dmEnter));
    // Recorded before anything can fail below, so that TearDown finds the dialog in either case.
    fDialogs.emplace_back(dialog);
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S(Board));
    params.Put(S("SECCODE"), S(Security));
    params.Put(S("BUYSELL"), QString(QChar(Direction)));
    params.Put(S("SETTLECODE"), S(SettleCode));
    params.Put(S("CPFIRMID"), S("MC0002000000"));
    // The parameters play the part of the row a deal is opened from: they set board, security,
    // direction, settlement code and counterparty before the dialog is shown. The trading account
    // is not among them and is chosen separately afterwards.
    dialog->RestoreParams(&params);
    dialog->show();
    dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    // The terms arrive with the security's settlement codes.
    EXPECT_TRUE(zyntest::WaitUntil([dialog] { return dialog->frmRepo2->SettleCodesLoaded(); }));
    return dialog;
  }
  // Sets the text and then calls the edit's change handler directly, if one is assigned, so the
  // handler already finds the new text in the edit.
  static void Type(controls::TZarelNumberEdit* Edit, const char* Text) {
    Edit->setText(S(Text));
    if (Edit->OnChange) Edit->OnChange(Edit);
  }
  // The user's input by short names: qty, value, start, rate, term.
  template <class TDialog>
  static void Enter(TDialog* Dialog, const std::map<std::string, const char*>& Input) {
    // The map is walked in alphabetical order of its keys, whatever order the caller wrote:
    // benchmark, qty, rate, start, term, value. A test that depends on another order of typing
    // needs several calls.
    for (const auto& [name, text] : Input) {
      if (name == "benchmark") {
        Dialog->frmRepo2->lcBenchmark->SetKeyValue(S(text));
        // A key without a row in the list would leave the choice unresolved, so the test stops
        // trusting its input here and names the text that failed.
        EXPECT_TRUE(Dialog->frmRepo2->lcBenchmark->CurrentRow()) << text;
        continue;
      }
      if (name == "term") {
        Dialog->frmRepo2->lcTerm->SetKeyValue(S(text));
        EXPECT_TRUE(Dialog->frmRepo2->lcTerm->CurrentRow()) << text;
        continue;
      }
      // The last branch takes every name not matched before it, so "rate" is never compared and a
      // misspelt key would land in the rate edit.
      controls::TZarelNumberEdit* edit = name == "qty"     ? Dialog->frmQty->edQty
                                         : name == "value" ? Dialog->frmRepoValue->edValue
                                         : name == "start" ? Dialog->frmDiscount->edStart
                                                           : Dialog->frmRepo2->edRate;
      Type(edit, text);
    }
    // Brings the state of the buttons up to date with the new input, since the tests look at the
    // Ok button right afterwards.
    Dialog->UpdateActions();
  }

  // The fields of the deals of Transaction the call log shows, "NAME=value".
  QStringList Sent(const char* Transaction, const TLayout& Layout) {
    // Returns the matching deals of the whole call log, earlier ones included. Callers count them
    // before acting and then look at those past that count.
    return test::SentFields(kit.Sim().CallLog(), Transaction, Layout);
  }
  // QPointer, because a dialog may be destroyed on closing after its deal was sent, before
  // TearDown gets to it.
  std::vector<QPointer<TdlgTransExtRepoNegdealA>> fDialogs;
  std::unique_ptr<TKvStorage> fKv;
  // Declared ahead of fSettings: members are destroyed in reverse order, so the folder is removed
  // after the settings object that was pointed at it.
  QTemporaryDir fFolder;
  std::unique_ptr<TKVSettingsManager> fSettings;
  std::function<foundation::TZarelSettingsManager*()> fPrevious;
};

// The common part of every deal below.
QString Deal(const char* Board, const char* Rest) {
  // The fields come in the order of DealLayout, since the whole line is compared as one string.
  // Rest has to continue with the fields behind CPFIRMID in that same order.
  return S("SECCODE=SIMA SECBOARD=") + S(Board) +
         S(" TRDACCFIRMID=MC0001000000 ACCOUNT=SIMTA0000001 BUYSELL=S CPFIRMID=MC0002000000 ") + S(Rest);
}

// What the user enters and what goes out; the answers are those of the rate
// question, and no "sent" means nothing may be sent. Each case runs in a
// session of its own.
struct SendCase {
  const char* name;
  const char* board;
  // Keyed by the short names that Enter understands; a field left out here stays as the dialog has
  // it.
  std::map<std::string, const char*> input;
  // One entry for each question expected; an empty list also states that no question may appear.
  std::vector<int> answers;
  // The tail of the expected line, appended by Deal to the common fields.
  const char* sent;
  const char* security = "SIMA";
  const char* settleCode = "T0";
  // Looked at only when the case has answers, so the cases without a question can leave the
  // default.
  const char* askedRate = "100.01";
};
// The expected strings show two ways of writing numbers. Values and discounts go out as hundredths
// without a point: 12.5 becomes 00001250 and 100000 becomes 0000000010000000. The rate keeps its
// decimal point and is padded with zeros to ten characters: 7.5 becomes 00000007.5.
const SendCase kSendCases[] = {
    {"by quantity", "EREP", {{"qty", "5"}, {"term", "7"}, {"rate", "7.5"}, {"start", "10"}}, {},
     "QUANTITY=0000000005 SETTLECODE=T0 REPOTERM=00007 REPORATE=00000007.5 STARTDISCOUNT=00001000 BLOCKSECURITIES=N"},
    {"by REPO value with a start discount", "EREP",
     {{"value", "100000"}, {"term", "30"}, {"rate", "8"}, {"start", "12.5"}}, {},
     "REPOORDERVALUE=0000000010000000 SETTLECODE=T0 REPOTERM=00030 REPORATE=0000000008 STARTDISCOUNT=00001250 "
     "BLOCKSECURITIES=N"},
    {"a rate of exactly 100 is sent unasked", "EREP", {{"qty", "1"}, {"term", "7"}, {"rate", "100"}}, {},
     "QUANTITY=0000000001 SETTLECODE=T0 REPOTERM=00007 REPORATE=0000000100 BLOCKSECURITIES=N"},
    {"100.01 asked and sent on Yes", "EREP", {{"qty", "1"}, {"term", "7"}, {"rate", "100.01"}}, {forms::mrYes},
     "QUANTITY=0000000001 SETTLECODE=T0 REPOTERM=00007 REPORATE=0000100.01 BLOCKSECURITIES=N"},
    {"100.01 asked and refused on No", "EREP", {{"qty", "1"}, {"term", "7"}, {"rate", "100.01"}}, {forms::mrNo},
     nullptr},
    // 96 over the dollar term rate of 4.6 % is a rate of 100.6 %.
    {"with a benchmark, asked with it and sent on Yes", "R2EX",
     {{"qty", "2"}, {"term", "7"}, {"rate", "96"}, {"benchmark", "SIMT"}}, {forms::mrYes},
     "QUANTITY=0000000002 SETTLECODE=R1 REPOTERM=00007 REPORATE=0000000096 BENCHMARK=SIMT BLOCKSECURITIES=N",
     "SIMRF", "R1", "100.6"},
};

// The parameter is an index into kSendCases, so a new case needs nothing but a new row in that
// table.
class ExtRepoNegdealSends : public ExtRepoNegdeal, public ::testing::WithParamInterface<size_t> {};

TEST_P(ExtRepoNegdealSends, TheDealGoesOutWithItsOwnFieldsOrNotAtAll) {
  const SendCase& c = kSendCases[GetParam()];
  SCOPED_TRACE(c.name);
  const int before = int(Sent("EXT_REPO_NEGDEAL", DealLayout()).size());
  // Held by QPointer, because the wait after OkClick has to notice when the dialog has been
  // destroyed.
  QPointer<TdlgTransExtRepoNegdealA> dialog = Open(c.board, u'S', c.security, c.settleCode);
  Enter(dialog.data(), c.input);
  // The script must exist before OkClick, since the question is put and answered inside that call.
  txtest::ModalScript script;
  for (int answer : c.answers) script.Add(answer);
  dialog->UpdateActions();
  // Ok is enabled for the refused rate as well: the rate is checked when the deal is entered, not
  // while it is being typed.
  ASSERT_TRUE(dialog->Ok()->isEnabled());
  ASSERT_NO_THROW(dialog->OkClick());
  // A sent deal closes the dialog once the trading system has answered.
  if (c.sent) zyntest::WaitUntil([&] { return !dialog || !dialog->isVisible(); });
  // The condition is never met, so this simply lets 50 ms pass. A deal sent late, against the
  // expectation, would thus still reach the log before it is read.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(script.Shown.size(), c.answers.size());
  EXPECT_EQ(script.Unexpected, 0);
  if (!c.answers.empty() && !script.Shown.empty()) {
    EXPECT_EQ(script.Shown[0].Text, S("Are you sure to enter negdeal with the rate %1%?").arg(S(c.askedRate)));
    EXPECT_EQ(script.Shown[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo}));
    // No is the default, so confirming the question without thought does not send the deal.
    EXPECT_EQ(script.Shown[0].DefaultButton, forms::mrNo);
  }
  const QStringList sent = Sent("EXT_REPO_NEGDEAL", DealLayout()).mid(before);
  if (!c.sent) {
    EXPECT_TRUE(sent.isEmpty()) << sent.join(u'\n').toStdString();
    return;
  }
  ASSERT_EQ(sent.size(), 1);
  // Deal always writes SIMA, and the replacement puts in the security of the case. The account
  // SIMTA0000001 does not contain that sequence and stays as it is.
  EXPECT_EQ(sent[0].toStdString(), Deal(c.board, c.sent).replace(S("SIMA"), S(c.security)).toStdString());
}

// The upper end of Range is excluded, so the indices run from 0 to the last row.
INSTANTIATE_TEST_SUITE_P(Cases, ExtRepoNegdealSends, ::testing::Range(size_t(0), std::size(kSendCases)));

TEST_F(ExtRepoNegdeal, APublishedDiscountIsFilledInAndSentAndOneOfAHundredLeavesTheEditEmpty) {
  TdlgTransExtRepoNegdealA* dialog = Open("EPDS");
  Enter(dialog, {{"qty", "5"}, {"term", "7"}, {"rate", "7.5"}});
  // No start discount was typed, so a text in this edit can come from the published discounts
  // alone. They arrive with a delay, hence the wait.
  ASSERT_TRUE(zyntest::WaitUntil([dialog] { return !dialog->frmDiscount->edStart->text().isEmpty(); }));
  EXPECT_EQ(dialog->frmDiscount->edStart->AsFloat(), 20.0);
  EXPECT_EQ(dialog->frmDiscount->edLower->AsFloat(), 15.0);
  EXPECT_EQ(dialog->frmDiscount->edUpper->AsFloat(), 25.0);
  // The published start discount prices the lots typed: 50 shares at 100, less a fifth.
  ASSERT_TRUE(zyntest::WaitUntil([dialog] {
    dialog->UpdateActions();
    return !dialog->frmRepoValue->edValue->EmptyText().isEmpty();
  }));
  // The figure stands as the edit's empty text, a hint and not an input. That is why the deal
  // below goes out with QUANTITY and without REPOORDERVALUE.
  EXPECT_EQ(dialog->frmRepoValue->edValue->EmptyText(), S("4,000.00"));
  // The picture is written only on request through the environment variable; an ordinary run
  // leaves the source tree untouched.
  if (!qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
    const QString pictures = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
    QDir().mkpath(pictures);
    dialog->grab().save(pictures + S("/ext_repo_negdeal.png"));
  }
  const int before = int(Sent("EXT_REPO_NEGDEAL", DealLayout()).size());
  QPointer<TdlgTransExtRepoNegdealA> sending = dialog;
  ASSERT_NO_THROW(dialog->OkClick());
  zyntest::WaitUntil([&] { return !sending || !sending->isVisible(); });
  const QStringList sent = Sent("EXT_REPO_NEGDEAL", DealLayout()).mid(before);
  ASSERT_EQ(sent.size(), 1);
  // The filled-in discounts are sent like typed ones, in hundredths: 20 as 00002000, 15 as
  // 00001500 and 25 as 00002500.
  EXPECT_EQ(sent[0].toStdString(), Deal("EPDS", "QUANTITY=0000000005 SETTLECODE=T0 REPOTERM=00007 REPORATE=00000007.5 "
                                  "STARTDISCOUNT=00002000 LOWERDISCOUNT=00001500 UPPERDISCOUNT=00002500 "
                                  "BLOCKSECURITIES=N").toStdString());

  // A month's REPO: the exchange publishes 100, no discount of its own.
  dialog = Open("EPDS");
  // A value is typed first so that the empty edit at the end proves it was cleared, not merely
  // left alone.
  Type(dialog->frmDiscount->edStart, "3");
  Enter(dialog, {{"term", "30"}});
  // A fixed wait, because the lower and upper edits may be empty from the start and would give a
  // polling condition nothing to wait for.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  for (controls::TZarelNumberEdit* edit :
       {dialog->frmDiscount->edStart, dialog->frmDiscount->edLower, dialog->frmDiscount->edUpper})
    EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
}

TEST_F(ExtRepoNegdeal, WithAStartDiscountTheLotsGiveTheValueAndTheValueGivesTheLots) {
  TdlgTransExtRepoNegdealA* dialog = Open("EREP");
  Enter(dialog, {{"qty", "5"}, {"term", "7"}, {"rate", "7.5"}, {"start", "10"}});
  // The hints are worked out with a delay, so the figures may be read only when no hint is pending
  // and the order value timer has stopped. UpdateActions is repeated in the loop to keep that work
  // moving.
  auto settled = [dialog] {
    return zyntest::WaitUntil([dialog] {
      dialog->UpdateActions();
      return !dialog->HintsPending() && !dialog->OrderValueTimer->isActive();
    });
  };
  ASSERT_TRUE(settled());
  // Five lots of ten at 100, less the tenth.
  EXPECT_EQ(dialog->frmRepoValue->edValue->EmptyText(), S("4,500.00"));
  // The edit the user typed in gets no hint; the calculation goes from the filled field to the
  // empty one.
  EXPECT_TRUE(dialog->frmQty->edQty->EmptyText().isEmpty());

  dialog->frmQty->edQty->clear();
  // The empty quantity is passed through Enter as well, so that the change handler runs after the
  // clear. It comes before the value because qty sorts first.
  Enter(dialog, {{"qty", ""}, {"value", "9000"}});
  ASSERT_TRUE(settled());
  // A lot is worth 10 times 100 less a tenth, that is 900, so 9000 gives ten lots.
  EXPECT_EQ(dialog->frmQty->edQty->EmptyText(), S("10"));
  EXPECT_TRUE(dialog->frmRepoValue->edValue->EmptyText().isEmpty());

  // Without a start discount there is nothing to work out.
  Enter(dialog, {{"start", ""}});
  ASSERT_TRUE(settled());
  EXPECT_TRUE(dialog->frmQty->edQty->EmptyText().isEmpty());
}

TEST_F(ExtRepoNegdeal, TheDialogOffersNoMaximumAndItsCommissionAsksWithTheRepoFigures) {
  TdlgTransExtRepoNegdealA* dialog = Open("EREP");
  Enter(dialog, {{"qty", "5"}, {"term", "7"}, {"rate", "7.5"}});
  EXPECT_FALSE(dialog->CanCalculate(risk::rmMaxQty));
  EXPECT_FALSE(dialog->CanCalculate(risk::rmMaxValue));
  EXPECT_TRUE(dialog->CanCalculate(risk::rmCommission));
  // No rate, no commission.
  Enter(dialog, {{"rate", ""}});
  EXPECT_FALSE(dialog->CanCalculate(risk::rmCommission));

  // The commission frame's callback is called directly with made-up figures. It has to translate
  // the REPO names into the general ones: REPOORDERVALUE to VALUE, STARTDISCOUNT to DISCOUNT and
  // REPORATE to PRICE.
  table::TVyxParams query;
  query.Put(S("REPOORDERVALUE"), 25000.0);
  query.Put(S("STARTDISCOUNT"), 12.5);
  query.Put(S("REPORATE"), 7.25);
  ASSERT_TRUE(dialog->frmCommission->OnCommissionQuery);
  dialog->frmCommission->OnCommissionQuery(dialog->frmCommission, &query);
  EXPECT_EQ(query.Get(S("VALUE")).ToDouble(), 25000.0);
  EXPECT_EQ(query.Get(S("DISCOUNT")).ToDouble(), 12.5);
  EXPECT_EQ(query.Get(S("PRICE")).ToDouble(), 7.25);
}

TEST_F(ExtRepoNegdeal, TheBoardsAreExternalRepoOutsideTheCreditMarketAndTheSecuritiesNoBaskets) {
  TdlgTransExtRepoNegdealA* dialog = Open("EREP");
  EXPECT_TRUE(dialog->frmSec->ShowCurrencyID());
  EXPECT_EQ(dialog->frmQty->RequireValue(), transactions::rvAny);
  EXPECT_FALSE(dialog->frmRepo2->PriceLimits->isVisible());
  for (bool credit : {false, true}) {
    SCOPED_TRACE(credit);
    // A bare frame outside the dialog shows what SetupBoardFilter adds by itself. The same market
    // value serves both modes, with only the relation turned from "not equal" to "equal".
    elements::TfrmTransElemSecSettlA frame;
    SetupBoardFilter(&frame, credit);
    table::TVyxParam* market = frame.BoardsFilter()->Find(S("MARKETID"));
    ASSERT_TRUE(market);
    EXPECT_EQ(market->Relation(), credit ? table::prEQ : table::prNE);
    EXPECT_EQ(market->Value().ToString(), S("CRED"));
    EXPECT_FALSE(market->Visible());
    // The restriction on security types is not part of this function; the dialog's own filter,
    // checked below, carries it.
    EXPECT_EQ(frame.SecurityFilter()->Find(S("SECTYPE")), nullptr);
  }
  table::TVyxParam* types = dialog->frmSec->SecurityFilter()->Find(S("SECTYPE"));
  ASSERT_TRUE(types);
  // With the relation "not equal", the three items are the types kept out.
  EXPECT_EQ(types->Relation(), table::prNE);
  ASSERT_EQ(types->Items()->Count(), 3);
  // The basket security of the board cannot be chosen.
  table::TVyxParams params;
  params.Put(S("SECBOARD"), S("EREP"));
  params.Put(S("SECCODE"), S("SIMBSK"));
  // Opening parameters do not get round the filter: the basket is named outright here and still
  // does not become the current security.
  dialog->RestoreParams(&params);
  EXPECT_NE(dialog->CurrentSec(), S("SIMBSK"));
}

TEST_F(ExtRepoNegdeal, BlockSecuritiesIsSentButNotShownAndARefundRateOfZeroIsNotSent) {
  TdlgTransExtRepoNegdealA* dialog = Open("EREP");
  table::TVyxParams params;
  params.Put(S("REFUNDRATE"), S("0"));
  // Called directly on a parameter set holding nothing but the zero refund rate, which shows that
  // the step both adds and removes parameters before sending.
  dialog->BeforeExecute(&params);
  ASSERT_TRUE(params.Find(S("BLOCKSECURITIES")));
  EXPECT_EQ(params.Get(S("BLOCKSECURITIES")).ToString(), S("N"));
  EXPECT_FALSE(params.Find(S("BLOCKSECURITIES"))->Visible());
  EXPECT_FALSE(params.Find(S("REFUNDRATE")));
}

TEST_F(ExtRepoNegdeal, TheMainWindowsEntryOpensTheDialogOfItsOwnMethods) {
  auto* window = static_cast<TfmMain*>(kit.Window.get());
  QAction* entry = window->MainAction(S("ExtRepoNegdealFromMenu"));
  ASSERT_TRUE(entry);
  QPointer<TdlgTransExtRepoNegdealA> shown;
  // Covers the modal way of showing: Inspect notes the dialog and the script cancels it. The
  // search through the top-level windows below covers the other way.
  txtest::ModalScript script{forms::mrCancel};
  script.Inspect = [&shown](QDialog* Dialog) { shown = qobject_cast<TdlgTransExtRepoNegdealA*>(Dialog); };
  window->ExtRepoNegdealExecute(entry, nullptr);
  // Shown non-modally, it waits among the program's windows.
  if (!shown)
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<TdlgTransExtRepoNegdealA*>(top)) shown = dialog;
  ASSERT_FALSE(shown.isNull());
  // The window opened this dialog, not Open, so it has to be added here for TearDown to delete it.
  fDialogs.emplace_back(shown);
  EXPECT_EQ(shown->TransactionName(), S("EXT_REPO_NEGDEAL"));
  // The cast by class would accept a derived dialog too, so the request-for-quote variant is ruled
  // out explicitly.
  EXPECT_FALSE(dynamic_cast<TdlgTransRfqAcceptExtRepo*>(shown.data()));
}

// The complex deal moves the REPO between two accounts of the own firm, which
// is the counterparty; only the selling tab is offered.
TEST_F(ExtRepoNegdeal, AComplexDealGoesOutBetweenItsTwoAccounts) {
  // SetUp has already made this call, so the registration has to bear being repeated.
  RegisterExtRepoNegdealDialogs();
  const int before = int(Sent("EXT_REPO_COMPLEX_NEGDEAL", ComplexLayout()).size());
  QPointer<TdlgTransExtRepoNegdealComplexA> dialog = static_cast<TdlgTransExtRepoNegdealComplexA*>(
      transactions::CreateHBDialog(S(TdlgTransExtRepoNegdealComplexA::kClassName), nullptr, Manager(),
                                   Manager()->MainStore(), nullptr, transactions::dmEnter));
  ASSERT_TRUE(dialog);
  table::TVyxParams params;
  params.Put(S("SECBOARD"), S("EREP"));
  params.Put(S("SECCODE"), S("SIMA"));
  params.Put(S("SETTLECODE"), S("T0"));
  // No counterparty firm is given; the dialog itself has to supply the own firm, which shows up as
  // CPFIRMID in the sent line.
  dialog->RestoreParams(&params);
  dialog->show();
  EXPECT_EQ(dialog->windowTitle().contains(S("Complex Negdeal")), true);
  ASSERT_EQ(dialog->BuySellTabs->count(), 1);
  EXPECT_EQ(dialog->GetDirection(), u'S');
  EXPECT_EQ(dialog->Source->TrdAccBox->title(), S(" Source account "));
  EXPECT_EQ(dialog->Target->TrdAccBox->title(), S(" Target account "));
  dialog->Source->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
  // Source and target may be the same account; the test uses one for both, so ACCOUNT and
  // CPACCOUNT come out equal.
  dialog->Target->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
  ASSERT_TRUE(zyntest::WaitUntil([&] { return dialog->frmRepo2->SettleCodesLoaded(); }));
  Enter(dialog.data(), {{"qty", "5"}, {"term", "7"}, {"rate", "7.5"}, {"start", "10"}});
  ASSERT_TRUE(dialog->Ok()->isEnabled());
  ASSERT_NO_THROW(dialog->OkClick());
  zyntest::WaitUntil([&] { return !dialog || !dialog->isVisible(); });
  const QStringList sent = Sent("EXT_REPO_COMPLEX_NEGDEAL", ComplexLayout()).mid(before);
  ASSERT_EQ(sent.size(), 1);
  // Unlike the plain deal, this line has no TRDACCFIRMID, and the account on the other side is
  // named in CPACCOUNT.
  EXPECT_EQ(sent[0].toStdString(),
            std::string("SECCODE=SIMA SECBOARD=EREP ACCOUNT=SIMTA0000001 BUYSELL=S CPFIRMID=MC0001000000 "
                        "CPACCOUNT=SIMTA0000001 QUANTITY=0000000005 SETTLECODE=T0 REPOTERM=00007 "
                        "REPORATE=00000007.5 STARTDISCOUNT=00001000 BLOCKSECURITIES=N"));
  // This dialog is not in fDialogs, which holds pointers to another class, so the test deletes it
  // itself. If closing has already destroyed it, the pointer is null.
  delete dialog.data();
}

// The rate that counts is REPORATE plus the benchmark named, or on a
// floating-rate board without one the board's benchmark (SIMR, 7.5 %).
TEST_F(ExtRepoNegdeal, TheRateCheckAsksBeyondAHundredPercentBenchmarkIncluded) {
  // The validator is called directly with a manager of the test's own, so no dialog is needed and
  // the parameters can be set freely, even without a rate.
  transactions::TValidationManager manager(Manager()->MainStore());
  manager.SetMarket(Manager()->Market());
  TExtRepoNegdealRateValidator validator;
  struct Case {
    const char* name;
    const char* rate;
    const char* benchmark;
    const char* board;
    const char* shown;  // the rate put to the user; nullptr: nothing asked
  };
  // The limit itself is allowed on both sides, and the sum is what counts: 92.5 plus 7.5 is
  // exactly 100 and passes, while 95 plus 7.5 gives 102.5 and is asked. Naming NONE on the
  // floating-rate board adds nothing, so 95 stays 95.
  const Case cases[] = {
      {"no rate", nullptr, nullptr, "EREP", nullptr},
      {"exactly 100", "100", nullptr, "EREP", nullptr},
      {"exactly -100", "-100", nullptr, "EREP", nullptr},
      {"100.01", "100.01", nullptr, "EREP", "100.01"},
      {"-100.01", "-100.01", nullptr, "EREP", "-100.01"},
      {"95 over the benchmark", "95", "SIMR", "EREP", "102.5"},
      {"92.5 over the benchmark is 100", "92.5", "SIMR", "EREP", nullptr},
      {"95 on a floating-rate board", "95", nullptr, "EFLT", "102.5"},
      {"the benchmark named wins over the board's", "95", "NONE", "EFLT", nullptr},
      {"1000 in thousands", "1000", nullptr, "EREP", "1,000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both answers are tried, to show that the validator hands back the user's choice unchanged.
    // Where nothing is asked, the two rounds are identical.
    for (int answer : {forms::mrYes, forms::mrNo}) {
      table::TVyxParams params;
      params.Put(S("SECBOARD"), S(c.board));
      params.Put(S("SECCODE"), S("SIMA"));
      // A missing rate is left out of the parameters altogether, not put in as an empty value.
      if (c.rate) params.Put(S("REPORATE"), table::StrToFixed(S(c.rate)));
      if (c.benchmark) params.Put(S("BENCHMARK"), S(c.benchmark));
      txtest::ModalScript script;
      // Without an expected question the script stays empty, and a dialog appearing nevertheless
      // would be counted as unexpected.
      if (c.shown) script.Add(answer);
      QStringList details;
      // The warning sits in a text widget of the question, not in its main text. Reading the
      // plainText property finds it whatever the widget's class; widgets without that property
      // yield an empty string and are skipped.
      script.Inspect = [&details](QDialog* Dialog) {
        for (QWidget* widget : Dialog->findChildren<QWidget*>())
          if (const QString text = widget->property("plainText").toString(); !text.isEmpty()) details << text;
      };
      const int result = validator.Validate(&manager, S("EXT_REPO_NEGDEAL"), &params, transactions::tvmInteractive);
      EXPECT_EQ(script.Unexpected, 0);
      if (!c.shown) {
        // A rate within the limits counts as consent, so the caller can treat it like an answered
        // Yes.
        EXPECT_EQ(result, forms::mrYes);
        EXPECT_TRUE(script.Shown.empty());
        continue;
      }
      EXPECT_EQ(result, answer);
      ASSERT_EQ(script.Shown.size(), 1u);
      EXPECT_EQ(script.Shown[0].Text, S("Are you sure to enter negdeal with the rate %1%?").arg(S(c.shown)));
      EXPECT_EQ(script.Shown[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo}));
      EXPECT_TRUE(details.join(u'\n').contains(S("Warning! The REPO rate exceeds +/-100%")));
    }
  }
}

}  // namespace
}  // namespace edition

namespace edition::txtable {
namespace {

// Fixture for cases written as table rows, each run by the base class. The texts and dialog
// classes must be registered before Run, because a row names its dialog only by a string.
class ExtRepoNegdealTable : public TransactionTable {
protected:
  void SetUp() override {
    InitEditionTexts();
    RegisterExtRepoNegdealDialogs();
  }
};

char16_t Direction(transactions::TdlgBaseHB* Dialog) {
  // The cast is unchecked, so this may be used only for dialogs with a buy and a sell side.
  return static_cast<transactions::TdlgBaseHBBuySell*>(Dialog)->GetDirection();
}

// On a board with published discounts (0x2000000) the central bank only
// borrows securities and every other firm only lends them, whatever the
// dialog was opened with; other boards keep the direction given.
TEST_F(ExtRepoNegdealTable, OnABoardWithPublishedDiscountsTheFirmKindFixesTheDirection) {
  struct Case {
    const char* name;
    const char* user;
    const char* board;
    const char* opened;
    char16_t shown;
  };
  // The first two rows open the dialog with the direction opposite to the one expected, so a
  // dialog that just kept its opening value would fail. The third shows that the firm kind has no
  // say on an ordinary board.
  const Case cases[] = {
      {"a central bank on a published-discount board", "SIMCBANK01", "EPDS", "S", u'B'},
      {"a member on a published-discount board", "SIMTRADER01", "EPDS", "B", u'S'},
      {"a member on an ordinary board keeps its choice", "SIMTRADER01", "EREP", "B", u'B'},
  };
  for (const Case& c : cases) {
    TTransactionRow row{.Name = c.name, .DialogClass = "TdlgTransExtRepoNegdealA", .User = c.user};
    row.Boards = {c.board};
    row.Opening = {{"SECBOARD", c.board}, {"SECCODE", "SIMA"}, {"BUYSELL", c.opened}};
    row.After = arNothingSent;
    // The expected direction is copied into the lambda, so the stored function does not refer to
    // the loop variable.
    row.Inspect = [shown = c.shown](transactions::TdlgBaseHB* Dialog) { EXPECT_EQ(Direction(Dialog), shown); };
    Run(row);
  }
}

TEST_F(ExtRepoNegdealTable, AnAdministratorEntersTheOprFormAndARequestForQuoteKeepsItsName) {
  TTransactionRow row{.Name = "administrator", .DialogClass = "TdlgTransExtRepoNegdealA", .Administrator = true};
  row.Boards = {"EREP"};
  row.Opening = {{"SECBOARD", "EREP"}, {"SECCODE", "SIMA"}};
  row.After = arNothingSent;
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    // The class is the same as for a trader; the administrator flag alone changes the
    // transaction's name to the OPR form.
    EXPECT_EQ(Dialog->TransactionName(), S("OPR_EXT_REPO_NEGDEAL"));
    EXPECT_EQ(Dialog->windowTitle().contains(S("Negdeal")), true);
  };
  Run(row);
  // The request-for-quote answer is the same dialog under its handler's name,
  // with the component names the handler finds its frames by.
  row = {.Name = "request for quote", .DialogClass = "TdlgTransRfqAcceptExtRepo"};
  // The assignment above replaces the whole row, dropping the administrator flag, so boards,
  // opening values and the rest are set anew.
  row.Boards = {"EREP"};
  row.Opening = {{"SECBOARD", "EREP"}, {"SECCODE", "SIMA"}};
  row.After = arNothingSent;
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    EXPECT_TRUE(dynamic_cast<TdlgTransRfqAcceptExtRepo*>(Dialog));
    EXPECT_EQ(Dialog->TransactionName(), S("EXT_REPO_NEGDEAL"));
    for (const char* name : {"frmCpFirm", "frmRepo2", "frmDiscount"})
      EXPECT_TRUE(Dialog->findChild<QWidget*>(S(name))) << name;
  };
  Run(row);
}

}  // namespace
}  // namespace edition::txtable
