// The order-option and activation-time frames on the simulated trading
// system: an order entered through the framework's test order dialog carries
// the letters the frames show, the market-maker box ticks by itself for the
// security the firm makes a market in, and the activation time is offered
// only on the board that takes one.
#include "elements/order_option_frames.h"
#include "elements/time_frames.h"
#include "elements/live_order_kit.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPointer>
#include <QRadioButton>
#include <QTimeEdit>

#include "connection/session/session_prompts.h"
#include "connection/session/simulated_session.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/simulated_store.h"
#include "foundation/settings/engine_settings.h"
#include "rtl/date_time.h"
#include "rtl/delegate.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/engine_test_dialog.h"
#include "transactions/lot_size_warning.h"
#include "transactions/transactions_test_host.h"

namespace order_option_frames_live_test {

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The framework's test order dialog with the order options beside its own
// order-type frame.
class OptionsOrderDialog : public txtest::EngineTestDialog {
public:
  // The frames are made as children of BuySell and moved apart by hand. SetAutoSetup lets the
  // market-maker box tick itself when the security changes; SetShowBOC adds the book-or-cancel
  // choice to the remainder group.
  explicit OptionsOrderDialog(const transactions::TTransactionDialogArgs& Args) : EngineTestDialog(Args) {
    Remainder = new elements::TfrmTransElemImmCancel(BuySell);
    Remainder->move(8, 100);
    Remainder->SetShowBOC(true);
    Split = new elements::TfrmTransElemSplitFlag(BuySell);
    Split->move(190, 100);
    MM = new elements::TfrmTransElemMMOrder(BuySell);
    MM->move(8, 200);
    MM->SetAutoSetup(true);
    Activation = new elements::TfrmTransElemActivationTime(BuySell);
    Activation->move(190, 200);
  }
  elements::TfrmTransElemImmCancel* Remainder;
  elements::TfrmTransElemSplitFlag* Split;
  elements::TfrmTransElemMMOrder* MM;
  elements::TfrmTransElemActivationTime* Activation;
};

const QString kOptionsOrderDialog = S("TdlgLiveOrderOptions");

class OrderOptionsOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  // The order matters: the logon comes before the loads, the tables before the board selection
  // that marks their rows, and the dialog class is registered before Open can create it.
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    for (const char* table : {"BOARDS", "SECURITIES", "TRDACC", "MM_STATS"}) ASSERT_TRUE(Load(table)) << table;
    // Only the boards the user chose for the session have order methods.
    fManager->SelectBoards({S("SMST"), S("SMAT")});
    // The selection reaches the store with a delay, so the rows are looked up again on each poll
    // until both carry the user's mark. A missing row or a null or empty mark counts as not chosen
    // and is sorted out before ToBoolean.
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      for (const char* board : {"SMST", "SMAT"}) {
        table::TVyxRecord* row = Find("BOARDS", board);
        const rtl::Variant chosen = row ? row->GetDataN(S("SYS_USERSTATUS")) : rtl::Variant();
        if (chosen.IsNull() || chosen.IsEmpty() || !chosen.ToBoolean()) return false;
      }
      return true;
    }));
    transactions::RegisterHBDialog<OptionsOrderDialog>(kOptionsOrderDialog);
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    // With confirmation off, the result is the one prompt an order brings up, which Submit relies
    // on when it counts them.
    profile->ConfirmTransactions = false;
    profile->AsyncTransactions = false;
    fShownPrompts = std::make_unique<connection::TScopedConnectionPrompts>(&Prompts);
    transactions::LotSizeHistory().Attach(fManager.get(), fStore.get());
  }
  void TearDown() override {
    // The dialog goes first because it works with the session that Stop ends. A dialog that closed
    // itself has already cleared the QPointer, and deleting null does nothing.
    delete Dialog.data();
    transactions::UnregisterTransactionDialogClass(kOptionsOrderDialog);
    transactions::LotSizeHistory().Attach(nullptr, nullptr);
    fShownPrompts.reset();
    Stop();
  }

  table::TVyxRecord* Find(const char* Table, const char* Board, const char* Code = nullptr) {
    return elementstest::FindRow(fStore.get(), Table, Board, Code);
  }

  // The dialog on Board with Code chosen, as a security frame would tell it.
  void Open(const char* Board, const char* Code) {
    // Passing the session's manager gives this dialog a connection to send through. Open replaces
    // the pointer without closing an earlier dialog, so call it again only once Submit has seen
    // that one close.
    Dialog = static_cast<OptionsOrderDialog*>(transactions::CreateHBDialog(
        kOptionsOrderDialog, nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter));
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
    Dialog->BoardChanged(Find("BOARDS", Board));
    Dialog->SecurityChanged(Find("SECURITIES", Board, Code));
    Dialog->Plain->Board()->setText(S(Board));
    Dialog->Plain->Security()->setText(S(Code));
    Dialog->Plain->Fixed.Put(S("ACCOUNT"), S("SIMTA0000001"));
    Dialog->show();
  }

  // Closed means destroyed here, as the QPointer turns null only then. While the dialog lives,
  // each poll also lets it update its actions.
  bool WaitClosed() {
    return zyntest::WaitUntil([&] {
      if (Dialog) Dialog->UpdateActions();
      return Dialog.isNull();
    });
  }

  // Sends the order with a price and one lot on Side; false when it was
  // not accepted.
  void Submit(QRadioButton* Side, const char* Price) {
    // The outcome is reported through gtest, not returned: a failed ASSERT leaves just this
    // method, so callers wrap it in ASSERT_NO_FATAL_FAILURE. Nothing here clears Prompts.Shown, so
    // the count of 1 allows one Submit per test.
    Side->click();
    Dialog->Plain->Price()->setText(S(Price));
    Dialog->Plain->Quantity()->setText(S("1"));
    Dialog->OkClick();
    ASSERT_TRUE(WaitClosed()) << Prompts.Shown.join(u'\n').toStdString() << fReports.join(u'\n').toStdString();
    ASSERT_EQ(Prompts.Shown.size(), 1);
    EXPECT_TRUE(Prompts.Shown[0].startsWith(S("ok: "))) << Prompts.Shown[0].toStdString();
  }

  // The fields of the last ORDER the call log shows, as name=value with
  // the blanks of the fixed-width value trimmed.
  QStringList LastOrderCall() {
    QString last;
    for (const QString& line : fSim->CallLog().split(u'\n'))
      if (line.contains(S("\tORDER "))) last = line;
    // Column 3, counted from 0, holds the call text, and mid(6) cuts off "ORDER ". The rest has no
    // separators: the fields lie end to end in the order of the description's Input, so at grows
    // by each field's size. A blank flag comes out as "MMORDER=".
    const QString args = last.section(u'\t', 3, 3).mid(6);
    QStringList fields;
    int at = 0;
    for (const sim::FieldDef& f : mdtest::SimulatedMarket().FindTransaction("ORDER")->Input) {
      fields << QString::fromStdString(f.Name) + u'=' + args.mid(at, f.Size).trimmed();
      at += f.Size;
    }
    return fields;
  }

  TransactionsHostDouble Host;
  QPointer<OptionsOrderDialog> Dialog;
  elementstest::AnswerPrompts Prompts;
  // Declared after Prompts, to which it refers, so it is destroyed first.
  std::unique_ptr<connection::TScopedConnectionPrompts> fShownPrompts;
};

TEST_F(OrderOptionsOnSimulator, TheOrderCarriesTheChosenOptions) {
  Open("SMST", "SIMA");
  // A board without order methods would leave the choices unrestricted, so this first makes sure
  // that the chosen board's methods have arrived.
  ASSERT_NE(Dialog->CurrentOrderMethods(), 0u);
  EXPECT_TRUE(Dialog->MM->MMOrder->isChecked()) << "the seeded statistics make the firm the security's market maker";
  EXPECT_FALSE(Dialog->Activation->isEnabled());
  EXPECT_FALSE(Dialog->Activation->Check->isChecked());
  Dialog->Remainder->OptionImmCancel->click();
  Dialog->Split->OptionOnePrice->click();
  ASSERT_NO_FATAL_FAILURE(Submit(Dialog->Direction->OptionBuy, "90.00"));
  const QStringList call = LastOrderCall();
  SCOPED_TRACE(call.join(u' ').toStdString());
  // MKTLIMIT=L comes from the dialog's initial order type, which the test does not touch; the
  // activation time is blank because its box stayed unticked.
  for (const char* field : {"SECBOARD=SMST", "MKTLIMIT=L", "SPLITFLAG=O", "IMMCANCEL=N", "MMORDER=M", "ACTIVATIONTIME="})
    EXPECT_TRUE(call.contains(S(field))) << field;
}

TEST_F(OrderOptionsOnSimulator, ActivationTimeIsOfferedOnTheTimedBoardAndSentFromThere) {
  Open("SMAT", "SIMA");
  EXPECT_TRUE(Dialog->Activation->isEnabled());
  EXPECT_FALSE(Dialog->MM->MMOrder->isChecked()) << "the firm makes no market on this board";
  Dialog->Activation->Check->click();
  ASSERT_TRUE(Dialog->Activation->Check->isChecked());
  // The time first offered has no seconds; the one set next, 15:30:00, travels as 153000.
  EXPECT_EQ(Dialog->Activation->dtTime->time().second(), 0);
  Dialog->Activation->dtTime->setTime(QTime(15, 30, 0));
  ASSERT_NO_FATAL_FAILURE(Submit(Dialog->Direction->OptionSell, "110.00"));
  const QStringList call = LastOrderCall();
  SCOPED_TRACE(call.join(u' ').toStdString());
  for (const char* field : {"SECBOARD=SMAT", "MMORDER=", "ACTIVATIONTIME=153000"}) EXPECT_TRUE(call.contains(S(field))) << field;
  // The same board's switch taken away, the box unticks.
  Open("SMST", "SIMA");
  EXPECT_FALSE(Dialog->Activation->isEnabled());
}

// The exchange refuses a timed order where the board takes none, whatever
// the terminal sends.
TEST_F(OrderOptionsOnSimulator, TheExchangeRefusesAnActivationTimeOnABoardWithoutTimedOrders) {
  struct Case {
    const char* board;
    bool timed;
    bool accepted;
  };
  // The third case is the control: the same order on SMST without a time is accepted, so the
  // refusal in the first is due to the time alone.
  const Case cases[] = {{"SMST", true, false}, {"SMAT", true, true}, {"SMST", false, true}};
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Add(S("SECBOARD"), S(c.board));
    params.Add(S("SECCODE"), S("SIMA"));
    params.Add(S("BUYSELL"), S("B"));
    params.Add(S("MKTLIMIT"), S("L"));
    params.Add(S("PRICE"), 90.0);
    params.Add(S("QUANTITY"), 1);
    params.Add(S("ACCOUNT"), S("SIMTA0000001"));
    if (c.timed) params.Add(S("ACTIVATIONTIME"), rtl::Variant::FromDate(rtl::EncodeTime(15, 30, 0, 0)));
    // The delegate points at this local object, so the wait has to see its call before the
    // iteration ends.
    elementstest::Completion completion;
    fManager->Execute(S("ORDER"), &params, rtl::MakeDelegate(&completion, &elementstest::Completion::Done), 0,
                      connection::TZarelJobFlags{}, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([&] { return completion.Calls > 0; })) << c.board;
    EXPECT_EQ(completion.Success, c.accepted) << c.board << " " << completion.Text.toStdString();
    if (!c.accepted) EXPECT_TRUE(completion.Text.contains(S("Activation time is not allowed"))) << completion.Text.toStdString();
  }
}

}  // namespace

}  // namespace order_option_frames_live_test
