// The transfer dialogs over the simulated market: the money transfer on the
// transfer board with the "Withdraw" tab, the securities transfer of a
// firm's accounts with the counterparty account derived from the own one,
// both to a trading member, the plain and the complex transfer order, and an
// administrator's forms; each sent one is compared with the parameter string
// the trading system received.
#include "edition/transfer_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

#include "elements/member_frames.h"

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/confirmation_kv.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/firm_frames.h"
#include "elements/option_frames.h"
#include "elements/order_option_frames.h"
#include "elements/reference_frames.h"
#include "table/params.h"
#include "table/view.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_frames.h"
#include "transactions/value_sets_test_kit.h"
#include "whatif_session_kit.h"

namespace edition {
namespace {

using whatiftest::S;
using whatiftest::WhatIfSession;

constexpr const char* kMain = "SIMTATR00001";
constexpr const char* kSub = "SIMTATR00002";
constexpr const char* kCollateral = "SIMTATR0000U";
constexpr const char* kMemberFirm = "MC0001000000";
// The text equals kCollateral, so the account field alone cannot show which of the two a dialog
// sent. The firm field beside it tells them apart: the user's own firm for the collateral account,
// kMemberFirm for this one.
constexpr const char* kMemberAccount = "SIMTATR0000U";
// Another firm of the market, the counterparty of the transfer orders.
constexpr const char* kCpFirm = "MC0002000000";
// Typed as plain text into the complex transfer order, whereas the accounts in the other dialogs
// are set as lookup keys.
constexpr const char* kCpAccount = "SIMTA0000002";

using TParamList = std::vector<std::pair<const char*, const char*>>;

// The arguments of each transaction call of the library's log for Trans,
// with the call's result after " -> ".
QStringList Calls(const QString& Log, const char* Trans) {
  QStringList calls;
  // A log line is split at tabs: field 1 holds the library function, field 3 the transaction name
  // and its parameters, field 4 the result. Field 3 "ORDER abc" with field 4 "0" becomes "ORDER
  // abc -> 0". Nothing is trimmed, because the blanks that pad the parameters take part in the
  // comparisons.
  for (const QString& line : Log.split(u'\n')) {
    const QStringList fields = line.split(u'\t');
    // The size check comes first, so that shorter lines of the log are passed over before fields
    // 1, 3 and 4 are read.
    if (fields.size() < 5 || !fields[1].startsWith(S("ZynExecTrans"))) continue;
    // The whole first word is compared, not a prefix or a part of it: a search for
    // COMPLEX_TRANSFER does not pick up OPR_COMPLEX_TRANSFER.
    if (fields[3].section(u' ', 0, 0) == S(Trans)) calls << fields[3] + S(" -> ") + fields[4];
  }
  return calls;
}

// The parameter string of Trans as the trading system reads it: each field
// blank-padded to its width, then the call's result.
std::string Sent(const char* Trans, std::initializer_list<std::pair<const char*, int>> Fields) {
  std::string line = std::string(Trans) + ' ';
  for (const auto& [value, width] : Fields) {
    std::string field = value;
    // Blanks are added on the right: "SUR" with width 12 gets nine of them. Numbers must therefore
    // arrive with their leading zeros already written. resize also cuts a value longer than its
    // width, so a width given too small shortens the expected text without a message.
    field.resize(size_t(width), ' ');
    line += field;
  }
  // The result belongs to the expected text, so a call with the right parameters that returned
  // anything but 0 fails the comparison as well.
  return line + " -> 0";
}

// The fields the transfers of two accounts leave blank: TRANSFERTYPE,
// RMCHECKFLAGS, CLIENTCODE, BROKERREF, CPCLIENTCODE and CPBROKERREF.
#define VYX_BLANK_TRANSFER_TAIL {" ", 1}, {" ", 1}, {"", 12}, {"", 20}, {"", 12}, {"", 20}

// Runs the transfer dialogs against a logged-on simulated session. A test opens a dialog with
// Open, which also hands it its starting parameters, fills in the frames, and then either reads
// the parameters back with Gathered or sends the dialog with Send and compares the logged call
// with Sent. The fixture owns the dialogs it opened until Send takes one over.
class TransferSession : public WhatIfSession {
protected:
  void SetUp() override {
    WhatIfSession::SetUp();
    // A failed ASSERT in the base SetUp leaves that function alone, so the failure has to be asked
    // for here before the session is used.
    if (HasFatalFailure()) return;
    RegisterTransferDialogs();
    InstallConfirmationDialogKV();
    // The tables arrive after the logon. The tests choose these accounts, the board and the
    // security by key and expect lists and derived accounts from them, so they start when the rows
    // are there.
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      return Row("TRDACC", {kMain, whatiftest::kFirm}) && Row("TRDACC", {kCollateral, whatiftest::kFirm}) &&
             Row("SECURITIES", {"TRAN", "SUR"}) && Row("BOARDS", {"TRAN"});
    }));
  }
  void TearDown() override {
    // The dialogs were created on the session's manager and main store, so they go before the base
    // class takes the session down.
    fDialogs.clear();
    // Takes back what InstallConfirmationDialogKV set in SetUp, so that the choice of confirmation
    // dialog does not reach the tests that follow.
    transactions::SetConfirmationDialogClass({});
    WhatIfSession::TearDown();
  }

  template <class D>
  D* Open(const char* ClassName, const TParamList& Values = {}, table::TVyxParams* Shown = nullptr) {
    // The cast is unchecked: ClassName must name the dialog registered for D. The fixture keeps
    // the pointer in fDialogs, and the caller gets a plain one that it must not delete.
    auto* dialog = static_cast<D*>(transactions::CreateHBDialog(S(ClassName), nullptr, Manager(),
                                                                Manager()->MainStore(), nullptr, transactions::dmEnter));
    fDialogs.emplace_back(dialog);
    table::TVyxParams own;
    // RestoreParams may add to the set it is given. A caller that passes Shown can look afterwards
    // at what the dialog put there; otherwise a local set is used and dropped on return.
    table::TVyxParams* params = Shown ? Shown : &own;
    for (const auto& [name, value] : Values) params->Put(S(name), S(value));
    dialog->RestoreParams(params);
    return dialog;
  }

  std::unique_ptr<table::TVyxParams> Gathered(transactions::TdlgBaseTransaction* Dialog) {
    auto params = std::make_unique<table::TVyxParams>();
    Dialog->GatherParams(params.get());
    return params;
  }
  static QString Value(const std::unique_ptr<table::TVyxParams>& P, const char* Name) {
    // A missing parameter gives "<absent>", which keeps it apart from one that is present but
    // blank, such as the " " of a disabled box.
    return P->Find(S(Name)) ? rtl::VarToStr(P->Get(S(Name))) : S("<absent>");
  }

  // Sends the dialog with OK, answering the confirmation with OK; the
  // parameter string the trading system received for Trans.
  QString Send(transactions::TdlgBaseTransaction* Dialog, const char* Trans, QStringList* Confirmed = nullptr,
               const char* Screenshot = nullptr) {
    // The dialog may be destroyed while its answer is handled. The guarded pointer turns null
    // then, so the code below can ask whether the dialog still exists.
    QPointer<transactions::TdlgBaseTransaction> d = Dialog;
    for (auto& owned : fDialogs)
      if (owned.get() == Dialog) owned.release();
    d->show();
    d->UpdateActions();
    txtest::ModalScript script({forms::mrOk});
    script.Inspect = [&](QDialog* Shown) {
      // The script sees other modal dialogs too. For those the cast gives null, and neither a
      // picture is taken nor a line collected.
      auto* confirmation = qobject_cast<transactions::TdlgTransConfirmation*>(Shown);
      if (confirmation && Screenshot) SaveScreenshot(confirmation, S(Screenshot));
      if (!confirmation || !Confirmed) return;
      for (int i = 0; i < confirmation->ParamList()->count(); ++i)
        *Confirmed << confirmation->ParamList()->item(i)->text() + S(" = ") +
                          confirmation->ParamList()->item(i)->data(transactions::TdlgTransConfirmation::kDetailRole).toString();
    };
    // Copied before OK is pressed, because the log may already hold calls of the same transaction;
    // one more than in this copy means that the dialog's own call has arrived.
    const QString before = kit.Sim().CallLog();
    d->OkClick();
    const bool sent = zyntest::WaitUntil([&] {
      // Either event ends the wait: the dialog is gone, or the log has one more call of Trans.
      // Which parameters went out is left to the caller's comparison.
      return d.isNull() || Calls(kit.Sim().CallLog(), Trans).size() > Calls(before, Trans).size();
    });
    QStringList shown;
    for (const txtest::ShownDialog& dialog : script.Shown) shown << dialog.ClassName + S(": ") + dialog.Caption + S(" ") + dialog.Text;
    // On failure the message lists the modal dialogs that came up and the logged library calls,
    // which shows whether a refusal took the place of the confirmation.
    EXPECT_TRUE(sent) << Trans << " " << shown.join(u'|').toStdString() << "\n"
                      << kit.Sim().CallLog().split(u'\n').filter(S("ZynExec")).join(u'\n').toStdString() << " lines " << kit.Sim().CallLog().count(u'\n');
    // The call is logged before the dialog has handled its answer, so the dialog gets up to three
    // seconds to close by itself.
    zyntest::WaitUntil([&] { return d.isNull(); }, std::chrono::seconds(3));
    // Deletes a dialog that is still open, since fDialogs no longer owns it. If it has closed
    // itself the pointer is null and the delete does nothing.
    delete d.data();
    const QStringList calls = Calls(kit.Sim().CallLog(), Trans);
    // The newest call stands last. With no call at all the result is an empty string, which fails
    // the caller's comparison instead of reading past the list.
    return calls.isEmpty() ? QString() : calls.last();
  }

  std::vector<std::unique_ptr<transactions::TdlgBaseTransaction>> fDialogs;
};

TEST(TransferAccountSign, TheFirstPlusOrElseTheFirstMinusIsSwapped) {
  // In "A1+B-C" the plus turns into a minus and the later minus stays. "A1-B-C" has no plus, so
  // its first minus turns into a plus and the second stays. A text without a sign, or an empty
  // one, comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"A1+B", "A1-B"}, {"A1-B-C", "A1+B-C"}, {"A1+B-C", "A1-B-C"}, {"A1B", "A1B"}, {"", ""}, {"+", "-"}};
  for (const auto& [given, expected] : cases) EXPECT_EQ(SwappedAccountSign(S(given)), S(expected)) << given;
}

TEST_F(TransferSession, AMoneyTransferStartsOnTheTransferBoardWithdrawingInACurrency) {
  table::TVyxParams shown;
  auto* d = Open<TdlgTransMoneyTransferA>("TdlgTransMoneyTransferA", {}, &shown);
  EXPECT_EQ(d->windowTitle(), S("Enter Money Transfer Order"));
  EXPECT_EQ(d->TransactionName(), S("COMPLEX_CASHTRANSFER"));
  EXPECT_EQ(rtl::VarToStr(d->frmSec->lcBoard->KeyValue()), S("TRAN"));
  // Direction S belongs to the "Withdraw" tab, and tab 0, "Assign", is the buy side. The titles of
  // the two account boxes follow from this choice.
  EXPECT_EQ(d->GetDirection(), u'S');
  EXPECT_EQ(d->BuySellTabs->tabText(d->BuySellTabs->currentIndex()), S("Withdraw"));
  EXPECT_EQ(d->BuySellTabs->tabText(0), S("Assign"));
  // The sell tab withdraws from the own account into the counterparty's.
  EXPECT_EQ(d->frmTrdAcc->TrdAccBox->title(), S(" Withdraw from "));
  EXPECT_EQ(d->frmCpTrdAcc->TrdAccBox->title(), S(" Assign to"));
  const QString listed = vstest::Column(d->frmSec->lcSec->ListSource(), "SECCODE");
  // The money transfer offers currencies and leaves out the share SIMA; the securities transfer is
  // tested below for the opposite choice on the same board.
  EXPECT_TRUE(listed.contains(S("SUR")) && listed.contains(S("USD"))) << listed.toStdString();
  EXPECT_FALSE(listed.contains(S("SIMA"))) << listed.toStdString();
  EXPECT_EQ(d->ConfirmPrompt(), S("money transfer order"));

  // The variant to a trading member leaves the direction to the caller.
  table::TVyxParams complexShown;
  auto* complex = Open<TdlgTransMoneyTransferComplex>("TdlgTransMoneyTransferComplex", {}, &complexShown);
  EXPECT_EQ(complex->windowTitle(), S("Enter Money Transfer Order to Trading Member"));
  EXPECT_EQ(rtl::VarToStr(complex->frmSec->lcBoard->KeyValue()), S("TRAN"));
  // Neither caller passed BUYSELL. The plain money transfer wrote its own S into the set while
  // restoring, and the variant to a trading member left the set without it.
  EXPECT_EQ(rtl::VarToStr(shown.Get(S("BUYSELL"))), S("S"));
  EXPECT_EQ(complexShown.Find(S("BUYSELL")), nullptr);
  ASSERT_NE(complex->TrdAccFirmFrame(), nullptr);
  EXPECT_EQ(complex->frmTrdAccFirm->Firm->text(), S("Trading member:"));
}

TEST_F(TransferSession, AMoneyTransferIsSentAsTheTradingSystemExpects) {
  auto* d = Open<TdlgTransMoneyTransferA>("TdlgTransMoneyTransferA", {{"SECCODE", "SUR"}});
  d->frmTrdAcc->lcTrdAcc->SetKeyValue(S(kMain));
  // A main account's counterpart is its collateral account.
  EXPECT_EQ(rtl::VarToStr(d->frmCpTrdAcc->lcTrdAcc->KeyValue()), S(kCollateral));
  d->frmValue->edOrderValue->setText(S("1500.25"));
  QStringList confirmed;
  const QString sent = Send(d, "COMPLEX_CASHTRANSFER", &confirmed);
  // The amount travels as hundredths without a point, in 16 digits: 1500.25 becomes 150025 with
  // ten zeros before it. The firm after it is the user's own, since this dialog has no choice of a
  // member.
  EXPECT_EQ(sent.toStdString(), Sent("COMPLEX_CASHTRANSFER", {{"TRAN", 4}, {"SUR", 12}, {kMain, 12}, {"S", 1},
                                                              {"0000000000150025", 16}, {whatiftest::kFirm, 12},
                                                              {kCollateral, 12}, VYX_BLANK_TRANSFER_TAIL}));
  // The confirmation names each account by its side; the firm is not shown.
  EXPECT_EQ(confirmed.join(u'|').toStdString(),
            "Direction = Sell|SECBOARD = Transfers|SECCODE = Rouble|Available amount =  |RMCHECKFLAGS =  |"
            "Amount = 1,500.25|Account to withdraw = SIMTATR00001|Account to assign to = SIMTATR0000U");
}

TEST_F(TransferSession, CounterpartAccountsAreDerivedOnlyIntoAnEmptyFrame) {
  // An empty text skips its step. The steps run in the order PresetCp, Own, FromCp, and both
  // frames are compared at the end.
  struct Case {
    const char* Own;
    const char* PresetCp;
    const char* FromCp;
    const char* ExpectedOwn;
    const char* ExpectedCp;
  };
  const Case cases[] = {
      // A sub-account's counterpart is its main account.
      {kSub, "", "", kSub, kMain},
      // A main account asks the positions module for its collateral account.
      {kMain, "", "", kMain, kCollateral},
      // A chosen counterparty account stays.
      {kSub, kCollateral, "", kSub, kCollateral},
      // The derivation runs the other way too.
      {"", "", kSub, kMain, kSub},
  };
  for (const Case& c : cases) {
    // Each case gets a new dialog, because an account left over from the case before would keep
    // the derivation from filling the frame.
    auto* d = Open<TdlgTransSecTransferChpoA>("TdlgTransSecTransferChpoA", {{"SECCODE", "SIMA"}});
    // The preset has to come before the own account. Set afterwards, it would just overwrite the
    // derived account, and the case would not show that a chosen one is kept.
    if (*c.PresetCp) d->frmCpTrdAcc->lcTrdAcc->SetKeyValue(S(c.PresetCp));
    if (*c.Own) d->frmTrdAcc->lcTrdAcc->SetKeyValue(S(c.Own));
    if (*c.FromCp) d->frmCpTrdAcc->lcTrdAcc->SetKeyValue(S(c.FromCp));
    EXPECT_EQ(rtl::VarToStr(d->frmTrdAcc->lcTrdAcc->KeyValue()), S(c.ExpectedOwn)) << c.Own << c.FromCp;
    EXPECT_EQ(rtl::VarToStr(d->frmCpTrdAcc->lcTrdAcc->KeyValue()), S(c.ExpectedCp)) << c.Own << c.FromCp;
  }
}

TEST_F(TransferSession, ASecuritiesTransferDerivesTheCounterpartyAccountAndIsSent) {
  auto* d = Open<TdlgTransSecTransferChpoA>("TdlgTransSecTransferChpoA",
                                            {{"SECCODE", "SIMA"}, {"ACCOUNT", kSub}, {"QUANTITY", "7"}});
  EXPECT_EQ(d->windowTitle(), S("Enter Security Transfer Order"));
  EXPECT_EQ(d->TransactionName(), S("COMPLEX_TRANSFER"));
  // No settlement code was passed, so T0 is the dialog's own default; it goes out as the last
  // field of the string below.
  EXPECT_EQ(rtl::VarToStr(d->frmSettleCode->lcSettleCode->KeyValue()), S("T0"));
  // Shown parameters derive the counterparty account afterwards.
  EXPECT_EQ(rtl::VarToStr(d->frmCpTrdAcc->lcTrdAcc->KeyValue()), S(kMain));
  const QString listed = vstest::Column(d->frmSec->lcSec->ListSource(), "SECCODE");
  EXPECT_TRUE(listed.contains(S("SIMA"))) << listed.toStdString();
  EXPECT_FALSE(listed.contains(S("SUR"))) << listed.toStdString();
  // The collateral filters are the fixed texts, on only with the hidden box.
  EXPECT_EQ(d->TrdAccFilter(), S("FIRMUSE='U'"));
  EXPECT_EQ(d->CpTrdAccFilter(), S("MAINTRDACCID=TRDACCID"));
  EXPECT_TRUE(d->OnlyChpoAccounts->isHidden());
  EXPECT_TRUE(d->frmTrdAcc->TrdAccFilter().isEmpty());
  QStringList confirmed;
  // The quantity is sent in 10 digits and without decimals, so 7 becomes 0000000007, unlike the 16
  // digits in hundredths of a money amount.
  EXPECT_EQ(Send(d, "COMPLEX_TRANSFER", &confirmed, "confirmation_complex_transfer.png").toStdString(),
            Sent("COMPLEX_TRANSFER", {{"TRAN", 4}, {"SIMA", 12}, {kSub, 12}, {"S", 1}, {"0000000007", 10},
                                      {whatiftest::kFirm, 12}, {kMain, 12}, VYX_BLANK_TRANSFER_TAIL, {"T0", 12}}));
  EXPECT_TRUE(confirmed.contains(S("Account to withdraw = SIMTATR00002"))) << confirmed.join(u'|').toStdString();
  EXPECT_TRUE(confirmed.contains(S("Account to assign to = SIMTATR00001"))) << confirmed.join(u'|').toStdString();
}

TEST_F(TransferSession, TheTransferTypeBoxIsSentOnlyWhileEnabled) {
  auto* d = Open<TdlgTransMoneyTransferA>("TdlgTransMoneyTransferA", {{"TRANSFERTYPE", "F"}});
  EXPECT_TRUE(d->TransferType->isChecked());
  auto p = Gathered(d);
  EXPECT_EQ(Value(p, "TRANSFERTYPE"), S("F"));
  EXPECT_TRUE(p->Find(S("TRANSFERTYPE"))->Visible());
  // CPFIRMID is the user's own firm, not shown.
  EXPECT_EQ(Value(p, "CPFIRMID"), S(whatiftest::kFirm));
  EXPECT_FALSE(p->Find(S("CPFIRMID"))->Visible());
  d->TransferType->setEnabled(false);
  // The box is checked on purpose after it was disabled: the blank gathered next then comes from
  // the disabled state and not from a cleared check mark.
  d->TransferType->setChecked(true);
  EXPECT_EQ(Value(Gathered(d), "TRANSFERTYPE"), S(" "));
  // Shown again while disabled the box is cleared.
  table::TVyxParams again;
  again.Put(S("TRANSFERTYPE"), S("F"));
  d->RestoreParams(&again);
  EXPECT_FALSE(d->TransferType->isChecked());
}

TEST_F(TransferSession, TheUsersRiskCheckFrameIsEnabledOnlyOnTheTransferBoard) {
  auto* d = Open<TdlgTransMoneyTransferA>("TdlgTransMoneyTransferA");
  EXPECT_EQ(d->frmRmCheckAdmin, nullptr);
  ASSERT_NE(d->frmRmCheckUser, nullptr);
  EXPECT_TRUE(d->frmRmCheckUser->isEnabled());
  // The handler is called directly with a board's row, so the board shown in the dialog stays as
  // it is. Going to SMST and back to TRAN shows that the frame is also enabled again.
  d->BoardChanged(Row("BOARDS", {"SMST"}));
  EXPECT_FALSE(d->frmRmCheckUser->isEnabled());
  d->BoardChanged(Row("BOARDS", {"TRAN"}));
  EXPECT_TRUE(d->frmRmCheckUser->isEnabled());
}

TEST_F(TransferSession, TheComplexMoneyTransferSendsToTheChosenTradingMember) {
  // This dialog sets no direction of its own, so the test passes BUYSELL; B comes back in the sent
  // string.
  auto* money = Open<TdlgTransMoneyTransferComplex>("TdlgTransMoneyTransferComplex", {{"SECCODE", "SUR"}, {"BUYSELL", "B"}});
  EXPECT_EQ(money->frmCpTrdAcc->TrdAccLevel(), elements::taclSecondAndThird);
  EXPECT_TRUE(money->frmTrdAccFirm->ExcludeClearingFirm());
  money->frmTrdAcc->lcTrdAcc->SetKeyValue(S(kMain));
  // The member comes before the account: choosing it hands its firm to the counterparty account
  // frame, as the next check shows, and the account is then chosen for that firm.
  money->frmTrdAccFirm->SetFirmID(S(kMemberFirm));
  EXPECT_EQ(money->frmCpTrdAcc->FirmID(), S(kMemberFirm));
  money->frmCpTrdAcc->lcTrdAcc->SetKeyValue(S(kMemberAccount));
  money->frmValue->edOrderValue->setText(S("10"));
  // The buy tab assigns to the own account from the counterparty's.
  EXPECT_EQ(money->frmTrdAcc->TrdAccBox->title(), S(" Assign to"));
  // Here CPFIRMID carries the chosen member, where the plain money transfer puts the user's own
  // firm.
  EXPECT_EQ(Value(Gathered(money), "CPFIRMID"), S(kMemberFirm));
  EXPECT_EQ(Send(money, "COMPLEX_CASHTRANSFER").toStdString(),
            Sent("COMPLEX_CASHTRANSFER", {{"TRAN", 4}, {"SUR", 12}, {kMain, 12}, {"B", 1}, {"0000000000001000", 16},
                                          {kMemberFirm, 12}, {kMemberAccount, 12}, VYX_BLANK_TRANSFER_TAIL}));
}

TEST_F(TransferSession, TheComplexSecuritiesTransferSendsToTheChosenTradingMember) {
  auto* securities =
      Open<TdlgTransSecTransferChpoComplex>("TdlgTransSecTransferChpoComplex", {{"SECCODE", "SIMA"}, {"BUYSELL", "S"}});
  EXPECT_EQ(securities->windowTitle(), S("Enter Security Transfer Order to Trading Member"));
  securities->frmTrdAcc->lcTrdAcc->SetKeyValue(S(kMain));
  securities->frmTrdAccFirm->SetFirmID(S(kMemberFirm));
  securities->frmCpTrdAcc->lcTrdAcc->SetKeyValue(S(kMemberAccount));
  securities->frmQty->edQty->setText(S("2"));
  // The member's firm and account fill the two counterparty fields. T0 was not entered by the test
  // and comes from the dialog.
  EXPECT_EQ(Send(securities, "COMPLEX_TRANSFER").toStdString(),
            Sent("COMPLEX_TRANSFER", {{"TRAN", 4}, {"SIMA", 12}, {kMain, 12}, {"S", 1}, {"0000000002", 10},
                                      {kMemberFirm, 12}, {kMemberAccount, 12}, VYX_BLANK_TRANSFER_TAIL, {"T0", 12}}));
}

TEST_F(TransferSession, ThePlainTransferOrderGoesToTheCounterpartyFirm) {
  auto* plain = Open<TdlgTransSecTransferA>("TdlgTransSecTransferA", {{"SECBOARD", "TRAN"}, {"SECCODE", "SIMA"}});
  EXPECT_EQ(plain->windowTitle(), S("Enter Transfer Order"));
  EXPECT_EQ(plain->BuySellTabs->tabText(0), S("Buy"));
  EXPECT_EQ(plain->TransactionName(), S("SECTRANSFER"));
  plain->frmCpFirm->lcCpFirm->SetKeyValue(S(kCpFirm));
  plain->frmQty->edQty->setText(S("3"));
  plain->frmTrdAcc->lcTrdAcc->SetKeyValue(S(kMain));
  // SECTRANSFER has its own layout: the counterparty firm stands before the quantity and the
  // direction comes last. The B comes from the dialog, as the test passes no BUYSELL.
  EXPECT_EQ(Send(plain, "SECTRANSFER").toStdString(),
            Sent("SECTRANSFER", {{"TRAN", 4}, {"SIMA", 12}, {kCpFirm, 12}, {"0000000003", 10}, {kMain, 12},
                                 {"", 20}, {"", 10}, {"B", 1}}));
}

TEST_F(TransferSession, TheComplexTransferOrderNeedsACounterpartyAccount) {
  auto* complex =
      Open<TdlgTransSecTransferComplexA>("TdlgTransSecTransferComplexA", {{"SECBOARD", "TRAN"}, {"SECCODE", "SIMA"}});
  EXPECT_EQ(complex->BuySellTabs->tabText(0), S("Credit"));
  EXPECT_EQ(complex->BuySellTabs->tabText(1), S("Debit"));
  EXPECT_EQ(complex->TransactionName(), S("COMPLEX_TRANSFER"));
  // Both tabs are visited because the two box titles change together and in opposite senses: a
  // credit deposits to the own account, a debit withdraws from it. The dialog stays on tab 1,
  // which is why S is sent below.
  complex->BuySellTabs->setCurrentIndex(0);
  EXPECT_EQ(complex->frmTrdAcc->TrdAccBox->title(), S(" Deposit to account "));
  EXPECT_EQ(complex->CpAccBox->title(), S(" Withdraw from counterparty account "));
  complex->BuySellTabs->setCurrentIndex(1);
  EXPECT_EQ(complex->frmTrdAcc->TrdAccBox->title(), S(" Withdraw from account "));
  EXPECT_EQ(complex->CpAccBox->title(), S(" Deposit to counterparty account "));
  complex->frmCpFirm->lcCpFirm->SetKeyValue(S(kCpFirm));
  complex->frmQty->edQty->setText(S("4"));
  complex->frmTrdAcc->lcTrdAcc->SetKeyValue(S(kMain));
  // OK waits for the counterparty's account.
  EXPECT_FALSE(complex->InputAccepted());
  complex->frmCpTrdAcc->lcCpTrdAcc->setText(S(kCpAccount));
  EXPECT_TRUE(complex->InputAccepted());
  // The last field, which holds T0 in the securities transfers above, is blank in this form.
  EXPECT_EQ(Send(complex, "COMPLEX_TRANSFER").toStdString(),
            Sent("COMPLEX_TRANSFER", {{"TRAN", 4}, {"SIMA", 12}, {kMain, 12}, {"S", 1}, {"0000000004", 10},
                                      {kCpFirm, 12}, {kCpAccount, 12}, VYX_BLANK_TRANSFER_TAIL, {"", 12}}));
}

// The money transfer as the user fills it in (its picture is taken from the
// running program, transfer_dialogs_program_test.cpp).
TEST_F(TransferSession, TheMoneyTransferFilledIn) {
  auto* d = Open<TdlgTransMoneyTransferA>("TdlgTransMoneyTransferA", {{"SECCODE", "SUR"}});
  d->frmTrdAcc->lcTrdAcc->SetKeyValue(S(kMain));
  d->frmValue->edOrderValue->setText(S("250000.00"));
  // Nothing is sent here, so the dialog stays in fDialogs and is destroyed by TearDown.
  d->show();
  d->UpdateActions();
  QApplication::processEvents();
  EXPECT_TRUE(d->Ok()->isEnabled());
}

// An administrator's transfers: the OPR_ transactions, only the
// administrator's risk-check frame, and USERFIRMID confirmed with the name
// of the user's firm.
class AdminTransferSession : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    // The factory is set before Start so that the kit runs with the edition's own main window.
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    kit.Start();
    ASSERT_TRUE(kit.Logon("SIMADMIN01")) << kit.Reports.join(u'\n').toStdString();
    RegisterTransferDialogs();
    InstallConfirmationDialogKV();
  }
  void TearDown() override {
    // The dialogs work on the window's manager and main store, so they are destroyed before Finish
    // ends the session.
    fDialogs.clear();
    transactions::SetConfirmationDialogClass({});
    kit.Finish();
  }
  template <class D>
  D* Open(const char* ClassName) {
    connection::TIvraManager* manager = kit.Window->IvraManagerObject();
    auto* dialog = static_cast<D*>(transactions::CreateHBDialog(S(ClassName), nullptr, manager, manager->MainStore(),
                                                                nullptr, transactions::dmEnter));
    fDialogs.emplace_back(dialog);
    table::TVyxParams none;
    dialog->RestoreParams(&none);
    return dialog;
  }

  mwtest::MainWindowKit kit;
  // Declared after kit, so that this list is also destroyed before it.
  std::vector<std::unique_ptr<transactions::TdlgBaseTransaction>> fDialogs;
};

TEST_F(AdminTransferSession, TheAdministratorSendsTheOprFormsAndSeesTheUsersFirm) {
  // The form names below depend on the administrator's rights, so without them the test stops
  // here.
  ASSERT_TRUE(transactions::TransactionMainWindow()->IsAdministrator());
  auto* money = Open<TdlgTransMoneyTransferA>("TdlgTransMoneyTransferA");
  EXPECT_EQ(money->TransactionName(), S("OPR_COMPLEX_CASHTRANSFER"));
  // This administrator may not skip the single-limit check (no user type
  // 0x10000000), so its own frame hides itself: the user's frame stays.
  EXPECT_EQ(money->frmRmCheckAdmin, nullptr);
  ASSERT_NE(money->frmRmCheckUser, nullptr);
  EXPECT_FALSE(money->frmRmCheckUser->isHidden());
  auto* securities = Open<TdlgTransSecTransferChpoComplex>("TdlgTransSecTransferChpoComplex");
  EXPECT_EQ(securities->TransactionName(), S("OPR_COMPLEX_TRANSFER"));
  // An administrator may choose the clearing firm itself as the member.
  EXPECT_FALSE(securities->frmTrdAccFirm->ExcludeClearingFirm());
  // The plain and complex transfer orders have no administrator's form.
  EXPECT_EQ(Open<TdlgTransSecTransferA>("TdlgTransSecTransferA")->TransactionName(), S("SECTRANSFER"));

  // The administrator's session made the junction of users and firms over its
  // tables; every user counts here, not only the desks for an administrator's orders.
  elements::TUserFirmJunction* users = elements::TUserFirmJunction::Instance();
  ASSERT_NE(users, nullptr);
  // The junction has to read the main store of this very window; one left on another session's
  // tables would not find this session's users.
  EXPECT_EQ(users->Store(), kit.Window->IvraManagerObject()->MainStore());
  users->SetUserTypeMask(0);
  table::TVyxParams params;
  params.Put(S("USERFIRMID"), S("SIMTRADER01"));
  params.Put(S("BUYSELL"), S("B"));
  params.Put(S("ACCOUNT"), S(kMain));
  std::unique_ptr<transactions::TdlgTransConfirmation> confirmation = transactions::CreateConfirmationDialog(nullptr);
  ASSERT_NE(dynamic_cast<TdlgTransConfirmationKV*>(confirmation.get()), nullptr);
  // The dialog is filled directly with a transaction name and parameters, so its lines can be
  // checked without sending anything.
  confirmation->FillParameters(S("OPR_COMPLEX_CASHTRANSFER"), &params);
  QStringList lines;
  for (int i = 0; i < confirmation->ParamList()->count(); ++i)
    lines << confirmation->ParamList()->item(i)->text() + S(" = ") +
                 confirmation->ParamList()->item(i)->data(transactions::TdlgTransConfirmation::kDetailRole).toString();
  // Without a matching line, value(0) gives an empty string, and the check below fails with its
  // message instead of reading outside the list.
  const QString user = lines.filter(S("SIMTRADER01")).value(0);
  elements::TUserFirmJunction* junction = elements::TUserFirmJunction::Instance();
  // The user's name must be followed by a semicolon and then by more text. A line ending in the
  // semicolon would mean that no firm name was found, and the message then prints what the
  // junction returns for this user.
  EXPECT_TRUE(user.contains(S("SIMTRADER01;")) && !user.endsWith(u';'))
      << lines.join(u'|').toStdString() << " junction " << (junction != nullptr) << " "
      << (junction ? junction->FirmOfUser(S("SIMTRADER01"), true).toStdString() : std::string());
  // The parameters say B, so the own account is the one assigned to; with S the same account would
  // be named as the one to withdraw from.
  EXPECT_TRUE(lines.contains(S("Account to assign to = SIMTATR00001"))) << lines.join(u'|').toStdString();
}

}  // namespace
}  // namespace edition
