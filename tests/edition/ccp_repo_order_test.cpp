// The CCP REPO order dialog on the simulated market, logged on through the
// edition's main window with the positions module: what each way of entering
// an order sends (the call log's parameter string, field by field), the
// questions and refusals before sending, the settlement data that arrive by
// callback, the iceberg frame's parts and bounds, and the visible-part
// validator.
#include "edition/ccp_repo_order.h"

#include <gtest/gtest.h>

#include "foundation/rights/access_manager.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/edition_settings.h"
#include "edition/edition_texts.h"
#include "edition/fk_order_limits.h"
#include "edition/order_frames.h"
#include "edition/record_date.h"
#include "edition/repo_iceberg.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/instrument_frames.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/iface.h"
#include "rtl/date_time.h"
#include "table/params.h"
#include "transactions/order_type_frames.h"
#include "transactions/price_frames.h"
#include "transactions/security_frame.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_manager.h"
#include "whatif_session_kit.h"

namespace edition {
namespace {

using test::S;
using whatiftest::WhatIfSession;

// The layout of the order's parameter string, as the market's layer gives it.
const std::pair<const char*, int> kLayout[] = {
    {"SECBOARD", 4},    {"SECCODE", 12},         {"LSECCODE", 12}, {"TRDACCFIRMID", 12}, {"ACCOUNT", 12},
    {"BUYSELL", 1},     {"MKTLIMIT", 1},         {"ORDERVALUE", 16}, {"QUANTITY", 10},   {"VISIBILITYFACTOR", 6},
    {"PRICE", 9},       {"CLIENTCODE", 12},      {"BROKERREF", 20}, {"ACTIVATIONTIME", 6}, {"SPLITFLAG", 1},
    {"IMMCANCEL", 1},   {"PRICEYIELDENTERTYPE", 1}, {"MMORDER", 1}, {"CCPTRADETYPE", 1},  {"RMCHECKFLAGS", 12},
    {"STARTDISCOUNT", 6}, {"REPOORDERVALUEHINT", 16}};

// A CCP REPO order dialog that also carries an activation time, as the
// order rows a user copies do.
class TimedCcpRepoOrder : public TdlgTransCcpRepoOrder {
public:
  using TdlgTransCcpRepoOrder::TdlgTransCcpRepoOrder;
  // Adds the time after the dialog has gathered its own parameters, and leaves the field out
  // altogether while no time is set, so the dialog then gathers the same set as its base.
  void GatherParams(table::TVyxParams* Params) override {
    TdlgTransCcpRepoOrder::GatherParams(Params);
    if (!Activation.IsEmpty()) Params->Put(S("ACTIVATIONTIME"), Activation);
  }
  // Static because the registry creates the dialog from its name alone and leaves no way to pass
  // the time in. TearDown empties it, or the next test would inherit the time.
  inline static rtl::Variant Activation;
};

const QString kTimedDialog = S("TdlgCcpRepoOrderTimedTest");

// Opens the order dialog in a logged-on session with the order's validators in place, and reads
// what was sent back out of the call log. Its settings and dialogs are its own and end with each
// test.
class CcpRepoOrder : public WhatIfSession {
protected:
  void SetUp() override {
    // Comes before the session starts, and its counterpart is cleared after the session has ended,
    // so the session has a validation manager for its whole life.
    transactions::RegisterValidationManager();
    WhatIfSession::SetUp();
    // A failed logon leaves just the base's SetUp, so the rest has to be stopped here.
    if (HasFatalFailure()) return;
    InitEditionTexts();
    RegisterCcpRepoOrderDialog();
    RegisterFkOrderLimitsDialog();
    // The test's dialog gets a name of its own and so does not replace the real order dialog in
    // the registry.
    transactions::RegisterHBDialog<TimedCcpRepoOrder>(kTimedDialog);
    // The start-up's validators of the order, once for the whole program.
    static const bool registered = [] {
      // Runs in the first SetUp that reaches it and not again in later tests of the same process,
      // as the initialiser of a local static does.
      const QStringList names{S("CCP_REPO_ORDER")};
      transactions::TValidationManager::Register(names, std::make_unique<TRepoRecordDateValidator>());
      transactions::TValidationManager::Register(names, std::make_unique<TFkOrderLimitValidator>());
      transactions::TValidationManager::Register(names, std::make_unique<TIcebergOrderLimitValidator>());
      return true;
    }();
    (void)registered;
    fSettings = std::make_unique<TKVSettingsManager>(false);
    fSettings->SetFolder(fFolder.path());
    // Kept for TearDown, because the hook serves the whole program while the settings it will
    // return belong to this fixture.
    fPrevious = foundation::OnGetSettings;
    TKVSettingsManager* settings = fSettings.get();
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
    // With the general confirmation off, the questions a test sees are those of the checks, and
    // the answers listed in a case match them one by one.
    fSettings->TypedProfile()->ConfirmTransactions = false;
    fSettings->TypedProfile()->AsyncTransactions = false;
    // Off for all tests but the one about the time window, which turns it on and sets the bounds
    // itself.
    fSettings->TypedProfile()->FkOrderLimits.CheckActivationTime = false;
  }
  void TearDown() override {
    // The dialogs are destroyed before their class is unregistered and before the settings they
    // use are replaced. Those already closed for good are null here.
    for (QPointer<TdlgTransCcpRepoOrder>& dialog : fDialogs) delete dialog.data();
    fDialogs.clear();
    transactions::UnregisterTransactionDialogClass(kTimedDialog);
    TimedCcpRepoOrder::Activation = rtl::Variant();
    if (fPrevious) foundation::OnGetSettings = fPrevious;
    WhatIfSession::TearDown();
    connection::RegisterValidationManagerClass({});
  }

  // A dialog on the board's security, shown, with the first firm's own account.
  TdlgTransCcpRepoOrder* Open(const char* Security, char16_t Direction = u'S', const QString& ClassName = {}) {
    // An empty name stands for the real dialog. The cast is unchecked, so another name has to
    // belong to a class derived from TdlgTransCcpRepoOrder, as the timed one is.
    auto* dialog = static_cast<TdlgTransCcpRepoOrder*>(transactions::CreateHBDialog(
        ClassName.isEmpty() ? S(TdlgTransCcpRepoOrder::kClassName) : ClassName, nullptr, Manager(),
        Manager()->MainStore(), nullptr, transactions::dmEnter));
    fDialogs.emplace_back(dialog);
    table::TVyxParams params;
    // The board is fixed: tests vary the security and the side, and the expected strings begin
    // with CRPO accordingly.
    params.Put(S("SECBOARD"), S("CRPO"));
    params.Put(S("SECCODE"), S(Security));
    params.Put(S("BUYSELL"), QString(QChar(Direction)));
    dialog->RestoreParams(&params);
    dialog->show();
    dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    return dialog;
  }
  // Idle steps until the settlement data are in and the prompts worked out.
  static ::testing::AssertionResult Settled(TdlgTransCcpRepoOrder* Dialog) {
    // Each round makes an idle step, since the figures are worked out there. Both dates have to be
    // known and no prompt outstanding; a test that goes on earlier may read prompts left from the
    // previous input.
    if (zyntest::WaitUntil([Dialog] {
          Dialog->UpdateActions();
          return Dialog->Date1() != 0 && Dialog->Date2() != 0 && !Dialog->ValuePromptsPending();
        }))
      return ::testing::AssertionSuccess();
    // The state goes into the message, so a timeout tells whether the dates, the prompts or the
    // timer held it up.
    return ::testing::AssertionFailure() << "dates " << Dialog->Date1() << " " << Dialog->Date2() << " pending "
                                         << Dialog->ValuePromptsPending() << " retry "
                                         << Dialog->OrderValueTimer->isActive() << " sec " << Dialog->CurrentSec().toStdString();
  }
  // Sets the text and calls the change handler by hand, as after a user's input. An empty text is
  // passed on too, which is how a test reports a cleared edit.
  static void Type(controls::TZarelNumberEdit* Edit, const char* Text) {
    Edit->setText(S(Text));
    if (Edit->OnChange) Edit->OnChange(Edit);
  }

  // The fields of the CCP REPO orders the call log shows since the test began.
  QStringList SentOrders() {
    // Walks kLayout and cuts the string field by field: SECBOARD is characters 0 to 3, QUANTITY
    // the ten from 70 on. Blank fields are dropped, so an expected string lists just what is
    // filled, in layout order.
    QStringList sent;
    for (const QString& line : kit.Sim().CallLog().split(u'\n')) {
      const QString args = line.section(u'\t', 3, 3);
      if (!args.startsWith(S("CCP_REPO_ORDER "))) continue;
      // The name and the space behind it are 15 characters. Nothing more may be trimmed, since
      // leading blanks would belong to the first field.
      const QString fields = args.mid(15);
      QStringList named;
      int at = 0;
      for (const auto& [name, size] : kLayout) {
        const QString value = fields.mid(at, size).trimmed();
        if (!value.isEmpty()) named << S(name) + u'=' + value;
        at += size;
      }
      // The widths add up to 172. A string of another length means that the layout here and the
      // market's have parted, and the fields cut from it cannot be relied on.
      EXPECT_EQ(at, fields.size()) << fields.toStdString();
      sent << named.join(u' ');
    }
    return sent.mid(fSentBefore);
  }
  void MarkSent() {
    // SentOrders() leaves out what came before the mark, so the mark is cleared before counting.
    // With two orders in the log and the mark at 2, a second call would otherwise count 0 and let
    // the old orders back in.
    fSentBefore = 0;
    fSentBefore = SentOrders().size();
  }

  // Guarded pointers, because an order that was sent may destroy its window before TearDown comes
  // to it.
  std::vector<QPointer<TdlgTransCcpRepoOrder>> fDialogs;
  // Declared before the settings, so the folder is removed after they are gone.
  QTemporaryDir fFolder;
  std::unique_ptr<TKVSettingsManager> fSettings;
  std::function<foundation::TZarelSettingsManager*()> fPrevious;
  int fSentBefore = 0;
};

// The details line of the task dialog a script answers.
QString DetailsOf(QDialog* Dialog) {
  // Collects the text of each child widget by property name and so needs no knowledge of how the
  // box is built. A widget without such a property gives an empty text, which is skipped.
  QStringList texts;
  for (QWidget* widget : Dialog->findChildren<QWidget*>())
    for (const char* property : {"text", "plainText"})
      if (const QString text = widget->property(property).toString(); !text.isEmpty()) texts << text;
  return texts.join(u'\n');
}

TEST_F(CcpRepoOrder, TheFirstTabLendsSecuritiesAndTheSecondMoney) {
  TdlgTransCcpRepoOrder* dialog = Open("SIMCR");
  EXPECT_EQ(dialog->TransactionName(), S("CCP_REPO_ORDER"));
  ASSERT_EQ(dialog->BuySellTabs->count(), 2);
  EXPECT_EQ(dialog->GetBuySellTab(0)->BuySellCode(), u'S');
  EXPECT_EQ(dialog->GetBuySellTab(1)->BuySellCode(), u'B');
}

// What the user enters and what goes out; the answers are those of the
// questions asked on the way, and an empty "sent" means nothing was sent.
// Each case runs in a session of its own.
struct SendCase {
  const char* name;
  const char* security;
  char16_t direction;
  // A null pointer here or in the value leaves that edit untouched, which is not the same as
  // typing an empty text.
  const char* qty;
  const char* value;
  const char* factor;  // nullptr: no iceberg
  // One answer for each box expected, in the order in which they appear.
  std::initializer_list<int> answers;
  const char* sent;  // "" when nothing is sent
  // The text of the first box, or null where the case does not check it.
  const char* question;
};
// Amounts travel without a point and with two implied decimals: the rate 7.5 is PRICE=000000750,
// the factor 20 is 002000 and the value 25000 is 0000000002500000. An order by value still carries
// a quantity, all zeros and not blank.
const SendCase kSendCases[] = {
    {"by lots", "SIMCR", u'S', "7", nullptr, nullptr, {},
     "SECBOARD=CRPO SECCODE=SIMCR TRDACCFIRMID=MC0001000000 ACCOUNT=SIMTA0000001 BUYSELL=S MKTLIMIT=L "
     "QUANTITY=0000000007 PRICE=000000750 SPLITFLAG=S PRICEYIELDENTERTYPE=P",
     nullptr},
    {"by value alone", "SIMCR", u'B', nullptr, "25000", nullptr, {},
     "SECBOARD=CRPO SECCODE=SIMCR TRDACCFIRMID=MC0001000000 ACCOUNT=SIMTA0000001 BUYSELL=B MKTLIMIT=L "
     "ORDERVALUE=0000000002500000 QUANTITY=0000000000 PRICE=000000750 SPLITFLAG=S PRICEYIELDENTERTYPE=P",
     nullptr},
    {"iceberg at 20", "SIMCR", u'S', "7", nullptr, "20", {},
     "SECBOARD=CRPO SECCODE=SIMCR TRDACCFIRMID=MC0001000000 ACCOUNT=SIMTA0000001 BUYSELL=S MKTLIMIT=L "
     "QUANTITY=0000000007 VISIBILITYFACTOR=002000 PRICE=000000750 SPLITFLAG=S PRICEYIELDENTERTYPE=P",
     nullptr},
    {"iceberg at 80", "SIMCR", u'S', "7", nullptr, "80", {},
     "SECBOARD=CRPO SECCODE=SIMCR TRDACCFIRMID=MC0001000000 ACCOUNT=SIMTA0000001 BUYSELL=S MKTLIMIT=L "
     "QUANTITY=0000000007 VISIBILITYFACTOR=008000 PRICE=000000750 SPLITFLAG=S PRICEYIELDENTERTYPE=P",
     nullptr},
    {"iceberg at 19.99", "SIMCR", u'S', "7", nullptr, "19.99", {forms::mrClose}, "",
     "Iceberg-order parameters breached"},
    {"iceberg at 80.01", "SIMCR", u'S', "7", nullptr, "80.01", {forms::mrClose}, "",
     "Iceberg-order parameters breached"},
    {"a term off the standard, Yes", "SIMUSD1", u'S', "3", nullptr, nullptr, {forms::mrYes},
     "SECBOARD=CRPO SECCODE=SIMUSD1 TRDACCFIRMID=MC0001000000 ACCOUNT=SIMTA0000001 BUYSELL=S MKTLIMIT=L "
     "QUANTITY=0000000003 PRICE=000000750 SPLITFLAG=S PRICEYIELDENTERTYPE=P",
     "Enter an order with the REPO term that differ from the standard one for the board?"},
    {"a term off the standard, No", "SIMUSD1", u'S', "3", nullptr, nullptr, {forms::mrNo}, "",
     "Enter an order with the REPO term that differ from the standard one for the board?"},
    {"a record date, No", "SIMA", u'S', "2", nullptr, nullptr, {forms::mrNo}, "", nullptr},
};

class CcpRepoOrderSends : public CcpRepoOrder, public ::testing::WithParamInterface<size_t> {};

TEST_P(CcpRepoOrderSends, TheOrderGoesOutWithItsOwnFieldsOrNotAtAll) {
  const SendCase& c = kSendCases[GetParam()];
  SCOPED_TRACE(c.name);
  QPointer<TdlgTransCcpRepoOrder> dialog = Open(c.security, c.direction);
  // The settlement dates are awaited before anything is typed, so the later figures are worked out
  // on known dates.
  ASSERT_TRUE(Settled(dialog));
  Type(dialog->frmRate->edPrice, "7.5");
  if (c.qty) Type(dialog->frmQty->edQty, c.qty);
  if (c.value) Type(dialog->frmRepoValue->edOrderValue, c.value);
  if (c.factor) {
    // The click turns the iceberg on and fills in 50; the case's own factor then replaces it.
    dialog->frmIceberg->Iceberg->click();
    Type(dialog->frmIceberg->edVisibilityFactor, c.factor);
  }
  // Waited for once more, because the input has set off new calculations whose prompts the checks
  // read when OK is pressed.
  ASSERT_TRUE(Settled(dialog));
  // Marked right before OK, so that just the orders of this press count.
  MarkSent();
  // Has to exist before OK: the boxes are modal, and the call would otherwise wait for a user.
  txtest::ModalScript script(c.answers);
  QString details;
  // Gathers the texts of all boxes shown into one string, since the bounds are named in the
  // details and not in the question itself.
  script.Inspect = [&details](QDialog* Shown) { details += DetailsOf(Shown); };
  ASSERT_NO_THROW(dialog->OkClick()) << dialog->CurrentBoard().toStdString() << dialog->CurrentSec().toStdString();
  const bool expectSent = *c.sent != 0;
  // A sent order closes the dialog once the trading system has answered.
  if (expectSent) zyntest::WaitUntil([&] { return !dialog || !dialog->isVisible(); });
  // A plain wait, as the condition stays false. An order sent in spite of a refusal, or a second
  // one after the first, gets time to reach the log before it is read.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(50));
  const QStringList sent = SentOrders();
  if (expectSent) {
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].toStdString(), std::string(c.sent));
  } else {
    EXPECT_TRUE(sent.isEmpty()) << sent.join(u'\n').toStdString();
  }
  // Fatal, since the next checks read the first box. More boxes than answers are allowed.
  ASSERT_GE(script.Shown.size(), c.answers.size());
  if (c.question) EXPECT_EQ(script.Shown[0].Text, S(c.question));
  // A question answered Yes or No has to offer No as its default, so that pressing Enter by habit
  // does not send the order. Refusals, which can just be closed, are left out.
  if (c.question && c.answers.size() == 1 && *c.answers.begin() != forms::mrClose)
    EXPECT_EQ(script.Shown[0].DefaultButton, forms::mrNo);
  if (c.factor && !expectSent) EXPECT_TRUE(details.contains(S("The visible part must be in range 20-80%."))) << details.toStdString();
  // The fixture's guarded pointer turns null with this, so TearDown does not delete the dialog a
  // second time.
  delete dialog.data();
}

INSTANTIATE_TEST_SUITE_P(Cases, CcpRepoOrderSends, ::testing::Range(size_t(0), std::size(kSendCases)));

TEST_F(CcpRepoOrder, AValueAloneShowsTheLotsAndLotsAloneTheValueWhichTheChecksReadButTheOrderDoesNotCarry) {
  TdlgTransCcpRepoOrder* dialog = Open("SIMCR");
  ASSERT_TRUE(Settled(dialog));
  Type(dialog->frmRate->edPrice, "7.5");
  Type(dialog->frmRepoValue->edOrderValue, "25000");
  ASSERT_TRUE(Settled(dialog));
  // The figure worked out appears as a prompt in the empty edit and not as its text, so it cannot
  // be taken for something the user entered.
  EXPECT_FALSE(dialog->frmQty->edQty->EmptyText().isEmpty());
  EXPECT_TRUE(dialog->frmRepoValue->edOrderValue->EmptyText().isEmpty());
  EXPECT_TRUE(dialog->ReturnValue->text().startsWith(S("Return value: "))) << dialog->ReturnValue->text().toStdString();

  dialog->frmRepoValue->edOrderValue->clear();
  // The edit was emptied by the line above; this call is made for the change handler, which tells
  // the dialog that the value is gone.
  Type(dialog->frmRepoValue->edOrderValue, "");
  Type(dialog->frmQty->edQty, "10");
  ASSERT_TRUE(Settled(dialog));
  const QString prompt = dialog->frmRepoValue->edOrderValue->EmptyText();
  ASSERT_FALSE(prompt.isEmpty());
  table::TVyxParams params;
  dialog->GatherParams(&params);
  table::TVyxParam* value = params.Find(S("REPOORDERVALUE"));
  ASSERT_NE(value, nullptr);
  // The prompt is written with thousands separators, which are taken out before the comparison. It
  // is rounded for display, hence the tolerance of half a hundredth.
  EXPECT_NEAR(value->Value().ToDouble(), QString(prompt).remove(u',').toDouble(), 0.005);
  // The computed value is among the parameters so that the checks can read it, yet marked neither
  // visible nor enabled. In the send cases an order by lots accordingly goes out without
  // ORDERVALUE.
  EXPECT_FALSE(value->Visible());
  EXPECT_FALSE(value->Enabled());
  EXPECT_EQ(params.Get(S("PRICEYIELDENTERTYPE")).ToString(), S("P"));
}

TEST_F(CcpRepoOrder, APoolSecuritySendsItsChosenAssetAsLSecCode) {
  TdlgTransCcpRepoOrder* dialog = Open("GCO1", u'B');
  // The frame is used on the next lines, so the test stops here if the dialog has none for a pool
  // security.
  ASSERT_NE(dialog->frmPoolAssets, nullptr);
  EXPECT_EQ(dialog->frmPoolAssets->PoolID(), S("GCPOOL1"));
  // Chosen before the wait, so that the figures settle for this asset. It goes out as LSECCODE,
  // while SECCODE stays the pool security GCO1.
  dialog->frmPoolAssets->lcPoolAssets->SetKeyValue(S("SIMA"));
  ASSERT_TRUE(Settled(dialog));
  Type(dialog->frmRate->edPrice, "7.5");
  Type(dialog->frmQty->edQty, "4");
  ASSERT_TRUE(Settled(dialog));
  EXPECT_TRUE(dialog->frmQty->edQty->toolTip().startsWith(S("Lot size: 10"))) << dialog->frmQty->edQty->toolTip().toStdString();
  MarkSent();
  // The pool asset SIMA spans its record date: the question is answered Yes.
  txtest::ModalScript script{forms::mrYes};
  dialog->OkClick();
  // Waits for the first order to reach the log; the assertion below reports it if none came.
  zyntest::WaitUntil([&] { return SentOrders().size() == 1; });
  const QStringList sent = SentOrders();
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].toStdString(),
            "SECBOARD=CRPO SECCODE=GCO1 LSECCODE=SIMA TRDACCFIRMID=MC0001000000 ACCOUNT=SIMTA0000001 BUYSELL=B "
            "MKTLIMIT=L QUANTITY=0000000004 PRICE=000000750 SPLITFLAG=S PRICEYIELDENTERTYPE=P");
}

TEST_F(CcpRepoOrder, AnActivationTimeOutsideTheTreasuryWindowIsRefused) {
  // A reference into the live settings: the dialog's checks see the new bounds at once, without
  // saving or reloading.
  TKVProfile::TFkOrderLimits& limits = fSettings->TypedProfile()->FkOrderLimits;
  limits.CheckActivationTime = true;
  limits.ActivationTimeFrom = rtl::EncodeTime(10, 0, 0, 0);
  limits.ActivationTimeTo = rtl::EncodeTime(18, 45, 0, 0);
  QAction* action = kit.Window->MainAction(S("FkOrderLimits"));
  ASSERT_NE(action, nullptr);
  // The session offers the limits to a federal treasury's traders only: the trader here stands in for one.
  foundation::AccessManager().UpdateAccessible(action, true);
  // Today at 19:00, a quarter of an hour past the upper bound of 18:45. It is set before the
  // dialog opens and read each time the dialog gathers its parameters.
  TimedCcpRepoOrder::Activation = rtl::Variant::FromDate(Today() + rtl::EncodeTime(19, 0, 0, 0));
  auto* dialog = Open("SIMCR", u'S', kTimedDialog);
  ASSERT_TRUE(Settled(dialog));
  Type(dialog->frmRate->edPrice, "7.5");
  Type(dialog->frmQty->edQty, "7");
  MarkSent();
  txtest::ModalScript script{forms::mrClose};
  dialog->OkClick();
  EXPECT_TRUE(SentOrders().isEmpty());
  // Exactly one box: the order is stopped at the time limit, and no further question follows.
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("Federal Treasury order limits breached"));
}

TEST_F(CcpRepoOrder, ATermOffTheBoardsStandardIsShownInRed) {
  TdlgTransCcpRepoOrder* dialog = Open("SIMUSD1");
  ASSERT_TRUE(Settled(dialog));
  // SIMUSD1 is also the security for which the send cases are asked about the term. The label thus
  // warns on the open dialog of what OK will ask.
  EXPECT_TRUE(dialog->RepoTermMismatch());
  EXPECT_EQ(dialog->lbRepoTerm->text(), S("14"));
  EXPECT_EQ(dialog->lbRepoTerm->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_EQ(dialog->CurrentSettleCode(), S("Y0"));
  // Opened beside the first as a control: a term that fits has to be black, which shows that red
  // is not simply the label's colour.
  TdlgTransCcpRepoOrder* standard = Open("SIMCR");
  ASSERT_TRUE(Settled(standard));
  EXPECT_FALSE(standard->RepoTermMismatch());
  EXPECT_EQ(standard->lbRepoTerm->palette().color(QPalette::WindowText), QColor(Qt::black));
}

TEST_F(CcpRepoOrder, AClosedDialogIsNeverCalledWhenItsSettlementDataArrive) {
  marketdata::ISecSettleCodes* codes = Manager()->Market()->SecSettleCodes().get();
  ASSERT_NE(codes, nullptr);
  // Drops what earlier loads have left, so the dialog opened next has to ask again and its answer
  // is still on the way when it closes.
  codes->ResetSettleCodes(rtl::Variant(S("CRPO")), rtl::Variant(S("SIMCR")));
  codes->ResetSettleCodes(rtl::Variant(S("CRPO")), rtl::Variant(S("DRUN")));
  QPointer<TdlgTransCcpRepoOrder> dialog = Open("SIMCR");
  // Zero proves that the data are not in yet. Had they arrived already, the rest of the test would
  // show nothing about a late answer.
  EXPECT_EQ(dialog->Date1(), 0);
  dialog->close();
  // Closing may or may not destroy the window. Deleting through the guarded pointer is right in
  // both cases.
  delete dialog.data();
  // The loads the dialog asked for complete after it is gone.
  ASSERT_TRUE(zyntest::WaitUntil(
      [codes] { return codes->SettleCodesState(rtl::Variant(S("CRPO")), rtl::Variant(S("SIMCR"))) == marketdata::scFound; }));
  // Goes on running for 100 ms after the data are found, so that a callback still bound to the
  // dead dialog would be called within the test.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(dialog.isNull());
}

// ---- The iceberg frame ----

TEST_F(CcpRepoOrder, TheIcebergSplitsTheLotsRoundingTheVisiblePartUp) {
  struct Case {
    int64_t total;
    double factor;
    int64_t visible, hidden;
  };
  // The visible part is the share rounded up and the hidden part the rest: 50% of 7 is 3.5, giving
  // 4 and 3; 33.33% of 3 is 0.9999, giving 1 and 2. The bounds of 20 and 80 play no part in the
  // split, as 19.99 shows.
  for (const Case& c : {Case{7, 50, 4, 3}, Case{7, 20, 2, 5}, Case{10, 80, 8, 2}, Case{3, 33.33, 1, 2},
                        Case{100, 19.99, 20, 80}, Case{0, 50, 0, 0}}) {
    const auto parts = TfrmTransElemRepoIceberg::SplitLots(c.total, c.factor);
    EXPECT_EQ(parts.Visible, c.visible) << c.total << " at " << c.factor;
    EXPECT_EQ(parts.Hidden, c.hidden) << c.total << " at " << c.factor;
  }
}

TEST_F(CcpRepoOrder, TickingPutsFiftyAndTheFrameShowsFourVisibleAndThreeHiddenOfSeven) {
  TdlgTransCcpRepoOrder* dialog = Open("SIMCR");
  ASSERT_TRUE(Settled(dialog));
  TfrmTransElemRepoIceberg* iceberg = dialog->frmIceberg;
  ASSERT_TRUE(iceberg->isVisible());
  ASSERT_TRUE(iceberg->Iceberg->isEnabled());
  Type(dialog->frmRate->edPrice, "7.5");
  Type(dialog->frmQty->edQty, "7");
  iceberg->Iceberg->click();
  EXPECT_TRUE(iceberg->IsIcebergOrder());
  EXPECT_DOUBLE_EQ(iceberg->edVisibilityFactor->AsFloat(), 50);
  ASSERT_TRUE(Settled(dialog));
  EXPECT_EQ(iceberg->VisibleQty->text(), S("Lots: 4"));
  EXPECT_EQ(iceberg->HiddenQty->text(), S("Lots: 3"));
  EXPECT_TRUE(dialog->IsIceberg());
  // While the iceberg is ticked, a market order cannot be chosen; clearing the tick at the end of
  // the test allows it again.
  EXPECT_FALSE(dialog->frmMktLimit->MarketEnabled());
  if (!qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
    // The picture is taken from a second dialog whose term is off the standard, so it shows the
    // red label and the iceberg together. This part runs just when VYX_SCREENSHOTS is set.
    TdlgTransCcpRepoOrder* red = Open("SIMUSD1");
    ASSERT_TRUE(Settled(red));
    Type(red->frmRate->edPrice, "7.5");
    Type(red->frmQty->edQty, "7");
    red->frmIceberg->Iceberg->click();
    ASSERT_TRUE(Settled(red));
    const QString pictures = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
    QDir().mkpath(pictures);
    red->grab().save(pictures + S("/ccp_repo_order.png"));
  }
  // Clearing empties the factor and the parts show their bare prompts.
  iceberg->Iceberg->click();
  // The factor is emptied and not set to zero, so it does not stand there as a figure the user
  // typed.
  EXPECT_TRUE(iceberg->edVisibilityFactor->text().isEmpty());
  EXPECT_EQ(iceberg->VisibleQty->text(), S("Lots:"));
  EXPECT_TRUE(dialog->frmMktLimit->MarketEnabled());
}

TEST_F(CcpRepoOrder, AFactorIsKeptWithinZeroAndAHundredOnLeavingTheEdit) {
  TdlgTransCcpRepoOrder* dialog = Open("SIMCR");
  TfrmTransElemRepoIceberg* iceberg = dialog->frmIceberg;
  iceberg->Iceberg->click();
  struct Case {
    const char* typed;
    double kept;
  };
  for (const Case& c : {Case{"150", 100}, Case{"-5", 0}, Case{"35.5", 35.5}}) {
    Type(iceberg->edVisibilityFactor, c.typed);
    // Called directly, since setting the text moves no focus. Typing alone does not bring the
    // figure into range; leaving the edit does.
    iceberg->edVisibilityFactorExit();
    EXPECT_DOUBLE_EQ(iceberg->edVisibilityFactor->AsFloat(), c.kept) << c.typed;
  }
  // The 100 it became is still refused before sending.
  Type(iceberg->edVisibilityFactor, "150");
  iceberg->edVisibilityFactorExit();
  table::TVyxParams params;
  iceberg->GatherParams(&params);
  EXPECT_DOUBLE_EQ(params.Get(S("VISIBILITYFACTOR")).ToDouble(), 100);
  TIcebergOrderLimitValidator validator;
  txtest::ModalScript script{forms::mrClose};
  // The edit keeps a factor within 0 to 100, which is wider than the 20 to 80 the validator
  // admits, so the two limits are separate checks. The validator is called here without a dialog
  // and answers No.
  EXPECT_EQ(validator.Validate(nullptr, S("CCP_REPO_ORDER"), &params, transactions::tvmInteractive), forms::mrNo);
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("Iceberg-order parameters breached"));
}

TEST_F(CcpRepoOrder, TheValidatorPassesSetsWithoutAFactorAndTheBoundsThemselves) {
  TIcebergOrderLimitValidator validator;
  struct Case {
    rtl::Variant factor;
    int answer;
  };
  txtest::ModalScript script{forms::mrClose, forms::mrClose};
  // The two bounds pass and a hundredth beyond either is refused. A set without a factor passes
  // too, as it is no iceberg order.
  for (const Case& c : {Case{rtl::Variant(), forms::mrYes}, Case{rtl::Variant(20.0), forms::mrYes},
                        Case{rtl::Variant(80.0), forms::mrYes}, Case{rtl::Variant(19.99), forms::mrNo},
                        Case{rtl::Variant(80.01), forms::mrNo}}) {
    table::TVyxParams params;
    params.Put(S("SECCODE"), S("SIMCR"));
    // Without a factor the parameter is left out altogether, which is the form a plain order has.
    if (!c.factor.IsEmpty()) params.Put(S("VISIBILITYFACTOR"), c.factor);
    EXPECT_EQ(validator.Validate(nullptr, S("CCP_REPO_ORDER"), &params, transactions::tvmBatch), c.answer)
        << c.factor.ToString().toStdString();
  }
  // One box for each of the two refusals: batch mode reports them as well, and the sets that pass
  // show nothing.
  EXPECT_EQ(script.Shown.size(), 2u);
}

TEST_F(CcpRepoOrder, AnOrderRowIsMadeReadyForEditingAndCopying) {
  struct Case {
    const char* board;
    bool editing;
    const char* entry;
    int64_t quantity, hidden, balance;
    int64_t expectQuantity;
  };
  // Editing on CRPO takes the balance, 5. Copying an order entered by quantity adds the hidden
  // lots to the visible ones, 4 + 3 = 7. One entered by value, or on the board SMST, keeps its 4.
  for (const Case& c : {Case{"CRPO", true, "Q", 7, 3, 5, 5}, Case{"CRPO", false, "Q", 4, 3, 5, 7},
                        Case{"CRPO", false, "V", 4, 3, 5, 4}, Case{"SMST", false, "Q", 4, 3, 5, 4}}) {
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S(c.board));
    params.Put(S("VALUEENTRYTYPE"), S(c.entry));
    params.Put(S("QUANTITY"), c.quantity);
    params.Put(S("HIDDEN"), c.hidden);
    params.Put(S("BALANCE"), c.balance);
    TfrmTransElemRepoIceberg::UpdateOrderQuantity(&params, c.editing);
    EXPECT_EQ(params.Get(S("QUANTITY")).ToInt64(), c.expectQuantity) << c.board << c.editing << c.entry;
  }
}

}  // namespace
}  // namespace edition

namespace edition {
namespace {

// The parameter string of an order, each field at its width.
std::string OrderParams(std::initializer_list<std::pair<const char*, const char*>> Values, bool Administrator) {
  std::string text;
  // The administrator's form begins with the firm it acts for, twelve characters in front of the
  // trader's layout, which makes 184 in place of 172.
  if (Administrator) text += "MC0001000000";
  for (const auto& [name, size] : kLayout) {
    std::string value;
    // A field that is not given stays blank. A name that the layout does not know is passed over
    // silently, so a misspelt one shows just as a missing field.
    for (const auto& [given, v] : Values)
      if (std::string(given) == name) value = v;
    // Fills up with blanks on the right and would also cut a value that is too long, so the fields
    // behind it keep their places. Numbers need their leading zeros from the caller.
    value.resize(size_t(size), ' ');
    text += value;
  }
  return text;
}

// The administrator's form acts for the named firm; a trader cannot use it.
TEST_F(CcpRepoOrder, OnlyAnAdministratorEntersTheOrderForAFirm) {
  // The first element spells out its type because the list's type cannot be deduced from inner
  // braces alone.
  const auto order = {std::pair<const char*, const char*>{"SECBOARD", "CRPO"}, {"SECCODE", "SIMCR"},
                      {"ACCOUNT", "SIMTA0000001"}, {"BUYSELL", "S"}, {"QUANTITY", "0000000005"},
                      {"PRICE", "000000750"}};
  struct Case {
    const char* user;
    int code;
    const char* refusal;
  };
  // Both users send the same string straight to the market, past the dialog and its validators, so
  // the refusal of the trader is the market's own.
  for (const Case& c : {Case{"SIMTRADER01", -8, "(130)"}, Case{"SIMADMIN01", 0, ""}}) {
    std::string reply;
    EXPECT_EQ(kit.Sim().ExecAs(c.user, "OPR_CCP_REPO_ORDER", OrderParams(order, true), &reply), c.code)
        << c.user << ": " << reply;
    if (*c.refusal) EXPECT_NE(reply.find(c.refusal), std::string::npos) << reply;
  }
}

}  // namespace
}  // namespace edition

namespace edition {
namespace {

// The main window's order action on a CCP REPO order board opens this dialog.
TEST_F(CcpRepoOrder, TheMainWindowsOrderActionOpensItOnACcpRepoBoard) {
  auto* window = static_cast<TfmMain*>(kit.Window.get());
  table::TVyxParams params;
  params.Put(S("SECBOARD"), S("CRPO"));
  params.Put(S("SECCODE"), S("SIMUSD1"));
  params.Put(S("BUYSELL"), S("S"));
  QPointer<TdlgTransCcpRepoOrder> shown;
  txtest::ModalScript script{forms::mrCancel};
  // Another kind of dialog gives null here, so the test fails on it below and does not take it for
  // the order.
  script.Inspect = [&shown](QDialog* Dialog) { shown = qobject_cast<TdlgTransCcpRepoOrder*>(Dialog); };
  ASSERT_TRUE(window->ShowOrderDialog(&params, transactions::dmEnter));
  // Shown non-modally, it waits among the program's windows.
  if (!shown)
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<TdlgTransCcpRepoOrder*>(top)) shown = dialog;
  ASSERT_FALSE(shown.isNull());
  // The main window opened this dialog, not Open(), so it is handed to the fixture, which deletes
  // it in TearDown before the session ends.
  fDialogs.emplace_back(shown);
  EXPECT_EQ(shown->TransactionName(), S("CCP_REPO_ORDER"));
}

}  // namespace
}  // namespace edition
