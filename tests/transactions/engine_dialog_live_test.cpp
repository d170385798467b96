// The trading-engine dialog on the simulator: an order closes it, its reply
// is shown unless transactions are asynchronous, a refusal keeps it open,
// a held call keeps it from closing until the connection drops, amend and
// counterparty edit send their transactions, a failing step goes on only
// when told, and a new user enters two sell orders by keyboard.
#include "transactions/engine_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "connection/session/session_prompts.h"
#include "connection/session/simulated_session.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/engine_test_dialog.h"
#include "transactions/lot_size_warning.h"
#include "transactions/recording_prompts.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace engine_dialog_live_test {

using namespace transactions;
using txtest::EngineTestDialog;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

using txtest::RecordingPrompts;

struct Submission {
  QString Name;
  QStringList Params;  // "NAME=value", invisible ones marked "(hidden)"
};

class EngineDialogOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    // The facade formats prices by the security's decimals.
    ASSERT_TRUE(Load("BOARDS"));
    ASSERT_TRUE(Load("SECURITIES"));
    txtest::RegisterEngineTestDialog();
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    profile->ConfirmTransactions = false;
    profile->AsyncTransactions = false;
    fShownPrompts = std::make_unique<connection::TScopedConnectionPrompts>(&Prompts);
    // The lot-size warning reads this session's store, not an earlier test's.
    LotSizeHistory().Attach(fManager.get(), fStore.get());
  }
  void TearDown() override {
    delete Dialog.data();
    UnregisterTransactionDialogClass(txtest::kEngineTestDialog);
    EngineTestDialog::TransName = S("ORDER");
    LotSizeHistory().Attach(nullptr, nullptr);
    Stop();
  }

  EngineTestDialog* Open(TDialogMode Mode, table::TVyxParams* Shown = nullptr) {
    Dialog = static_cast<EngineTestDialog*>(
        CreateHBDialog(txtest::kEngineTestDialog, nullptr, fManager.get(), fStore.get(), nullptr, Mode));
    Dialog->Plain->Fixed.Put(S("ACCOUNT"), S("SIMTA0000001"));
    Dialog->Observe = [this](const QString& Name, table::TVyxParams* Params, bool) {
      Submission s{Name, {}};
      for (int i = 0; i < Params->Count(); ++i) {
        const table::TVyxParam* p = Params->GetItem(i);
        s.Params << p->Name() + u'=' + p->Value().ToString() + (p->Visible() ? QString() : S("(hidden)"));
      }
      Sent.push_back(s);
    };
    // Openers always show a parameter set, if only an empty one.
    table::TVyxParams none;
    Dialog->RestoreParams(Shown ? Shown : &none);
    Dialog->show();
    return Dialog;
  }

  void FillOrder(const char* Price) {
    Dialog->Plain->Board()->setText(S("SMST"));
    Dialog->Plain->Security()->setText(S("SIMA"));
    Dialog->Plain->Price()->setText(S(Price));
    Dialog->Plain->Quantity()->setText(S("1"));
  }

  // The application's idle step closes a dialog that has its result.
  bool WaitClosed() {
    return zyntest::WaitUntil([&] {
      if (Dialog) Dialog->UpdateActions();
      return Dialog.isNull();
    });
  }

  bool WaitIdle() {
    return zyntest::WaitUntil([&] { return !Dialog || !Dialog->Executing(); });
  }

  int OwnOrders(const char* Side) {
    if (!Load("ORDERS")) return -1;
    table::TVyxTable* orders = fManager->FindVyxTable(S("ORDERS"));
    int count = 0;
    // The market's standing own orders (numbers from 9000001) do not count.
    for (int i = 0; i < orders->Records()->Count(); ++i)
      if (orders->Records()->GetRecord(i)->GetDataN(S("BUYSELL")).ToString() == S(Side) &&
          orders->Records()->GetRecord(i)->GetDataN(S("ORDERNO")).ToInt64() < 9000000)
        ++count;
    return count;
  }

  TransactionsHostDouble Host;
  QPointer<EngineTestDialog> Dialog;
  std::vector<Submission> Sent;
  RecordingPrompts Prompts;
  std::unique_ptr<connection::TScopedConnectionPrompts> fShownPrompts;
};

// A successful order closes the dialog; the trading system's reply is shown
// first unless transactions are asynchronous.
TEST_F(EngineDialogOnSimulator, AnOrderClosesTheDialogAndShowsTheReplyUnlessAsynchronous) {
  for (bool async : {false, true}) {
    foundation::HBSettings()->Profile()->AsyncTransactions = async;
    Prompts.Shown.clear();
    Open(dmEnter);
    FillOrder("100.00");
    Dialog->OkClick();
    ASSERT_TRUE(WaitClosed()) << async;
    ASSERT_EQ(Prompts.Shown.size(), async ? 0 : 1) << async;
    if (!async) EXPECT_TRUE(Prompts.Shown[0].startsWith(S("ok: "))) << Prompts.Shown[0].toStdString();
    ASSERT_EQ(Sent.size(), 1u);
    EXPECT_EQ(Sent[0].Name, S("ORDER"));
    Sent.clear();
  }
}

TEST_F(EngineDialogOnSimulator, ARefusalKeepsTheDialogOpenAndEnabled) {
  fSim->Scenario("fault entry=* trans=ORDER result=-8 text=\"(101) Invalid price step\"");
  Open(dmEnter);
  FillOrder("100.03");
  Dialog->OkClick();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(Prompts.Shown.size(), 1);
  EXPECT_TRUE(Prompts.Shown[0].contains(S("(101) Invalid price step"))) << Prompts.Shown[0].toStdString();
  EXPECT_EQ(Dialog->ModalResult(), 0);
  Dialog->UpdateActions();
  EXPECT_TRUE(Dialog->Ok()->isEnabled());
  EXPECT_TRUE(Dialog->Plain->Price()->isEnabled());
  EXPECT_EQ(Dialog->Plain->Price()->text(), S("100.03"));
}

// While the market holds the call, the dialog refuses to close; once the
// connection is lost the failure shows nothing and the dialog may close.
TEST_F(EngineDialogOnSimulator, AHeldCallKeepsTheDialogUntilTheConnectionDrops) {
  fSim->Scenario("fault entry=* trans=ORDER hold\nfault entry=* trans=ORDER lost");
  Open(dmEnter);
  FillOrder("100.00");
  Dialog->OkClick();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return fSim->HeldCalls() > 0; }));
  EXPECT_TRUE(Dialog->Executing());
  EXPECT_FALSE(Dialog->Plain->Price()->isEnabled());
  Dialog->close();
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(50));
  ASSERT_FALSE(Dialog.isNull());
  EXPECT_TRUE(Dialog->isVisible());

  fSim->Release("*");
  ASSERT_TRUE(zyntest::WaitUntil([&] { return fManager->State() != marketdata::mcsConnected && !Dialog->Executing(); }));
  EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join(u'|').toStdString();
  EXPECT_TRUE(Dialog->CanClose());
  Dialog->close();
  EXPECT_TRUE(WaitClosed());
}

// A dialog freed while its call is held is never called back.
TEST_F(EngineDialogOnSimulator, ADialogFreedWhileItsCallIsHeldIsNeverCalledBack) {
  fSim->Scenario("fault entry=* trans=ORDER hold");
  Open(dmEnter);
  FillOrder("100.00");
  Dialog->OkClick();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return fSim->HeldCalls() > 0; }));
  delete Dialog.data();
  fSim->Release("*");
  EXPECT_TRUE(zyntest::WaitUntil([&] { return fSim->HeldCalls() == 0 && fManager->PendingJobCount() == 0; }));
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join(u'|').toStdString();
}

TEST_F(EngineDialogOnSimulator, AnAmendSendsAmendOrderWithTheOrderNumber) {
  Open(dmEnter);
  FillOrder("99.00");
  Dialog->OkClick();
  ASSERT_TRUE(WaitClosed());
  ASSERT_TRUE(Load("ORDERS"));
  table::TVyxTable* orders = fManager->FindVyxTable(S("ORDERS"));
  ASSERT_GT(orders->Records()->Count(), 0);
  table::TVyxRecord* order = orders->Records()->Last();
  const QString number = order->GetDataN(S("ORDERNO")).ToString();

  table::TVyxParams shown;
  for (const char* field : {"ORDERNO", "SECBOARD", "SECCODE", "BUYSELL", "PRICE", "QUANTITY", "MKTLIMIT"})
    shown.Put(S(field), order->GetDataN(S(field)));
  Sent.clear();
  Open(dmAmend, &shown);
  Dialog->Plain->Price()->setText(S("99.50"));
  Dialog->OkClick();
  ASSERT_TRUE(WaitIdle());
  ASSERT_EQ(Sent.size(), 1u);
  EXPECT_EQ(Sent[0].Name, S("AMEND_ORDER"));
  EXPECT_TRUE(Sent[0].Params.contains(S("ORDERNO=") + number)) << Sent[0].Params.join(u' ').toStdString();
  EXPECT_TRUE(Sent[0].Params.contains(S("PRICE=99.50"))) << Sent[0].Params.join(u' ').toStdString();
  EXPECT_EQ(Dialog.isNull() || Dialog->ModalResult() == forms::mrOk, true);
}

// The deal the second firm sent us, opened for a counterparty edit.
std::unique_ptr<table::TVyxParams> ReceivedDeal() {
  auto p = std::make_unique<table::TVyxParams>();
  p->Put(S("DEALNO"), S("700001"));
  p->Put(S("SECBOARD"), S("SMNG"));
  p->Put(S("SECCODE"), S("SIMA"));
  p->Put(S("BUYSELL"), S("B"));
  p->Put(S("CPFIRMID"), S("MC0002000000"));
  p->Put(S("PRICE"), S("101.00"));
  p->Put(S("QUANTITY"), S("5"));
  return p;
}

// The counterparty's deal is rejected first, then ours goes; a
// non-administrator's rejection carries SENTRECV "R", unlisted.
TEST_F(EngineDialogOnSimulator, ACounterpartyEditRejectsTheDealThenSendsOurs) {
  struct Case {
    bool administrator;
    const char* sentRecv;  // nullptr: not sent
  };
  for (const Case& c : {Case{false, "SENTRECV=R(hidden)"}, Case{true, nullptr}}) {
    Host.fAdministrator = c.administrator;
    EngineTestDialog::TransName = S("NEGDEAL");
    auto deal = ReceivedDeal();
    Open(dmCpEdit, deal.get());
    Dialog->Plain->Fixed.Put(S("CPFIRMID"), S("MC0002000000"));
    Dialog->Plain->Price()->setText(S("100.50"));
    Dialog->OkClick();
    ASSERT_TRUE(WaitIdle());
    ASSERT_GE(Sent.size(), 1u) << c.administrator;
    EXPECT_EQ(Sent[0].Name, S("WD_NEGDEAL"));
    EXPECT_TRUE(Sent[0].Params.contains(S("DEALNO=700001"))) << Sent[0].Params.join(u' ').toStdString();
    const bool hasSentRecv = Sent[0].Params.filter(S("SENTRECV")).size() > 0;
    EXPECT_EQ(hasSentRecv, c.sentRecv != nullptr) << Sent[0].Params.join(u' ').toStdString();
    if (c.sentRecv) EXPECT_TRUE(Sent[0].Params.contains(S(c.sentRecv))) << Sent[0].Params.join(u' ').toStdString();
    if (!c.administrator) {
      // The market took both: the dialog closed after the new deal.
      ASSERT_EQ(Sent.size(), 2u);
      EXPECT_EQ(Sent[1].Name, S("NEGDEAL"));
      EXPECT_TRUE(Sent[1].Params.contains(S("PRICE=100.50"))) << Sent[1].Params.join(u' ').toStdString();
      EXPECT_TRUE(Dialog.isNull() || Dialog->ModalResult() == forms::mrOk);
      // In the market: the received deal is rejected, ours is waiting.
      ASSERT_TRUE(Load("NEGDEALS"));
      table::TVyxTable* deals = fManager->FindVyxTable(S("NEGDEALS"));
      QStringList seen;
      for (int i = 0; i < deals->Records()->Count(); ++i) {
        table::TVyxRecord* row = deals->Records()->GetRecord(i);
        auto text = [row](const char* Field) {
          const rtl::Variant v = row->GetDataN(S(Field));
          return v.IsNull() || v.IsEmpty() ? QString() : v.ToString();
        };
        seen << text("DEALNO") + u':' + text("STATUS") + u':' + text("FIRMID");
      }
      EXPECT_TRUE(seen.contains(S("700001:C:MC0002000000"))) << seen.join(u' ').toStdString();
      EXPECT_TRUE(seen.contains(S("700002:O:MC0001000000"))) << seen.join(u' ').toStdString();
    }
    delete Dialog.data();
    Sent.clear();
  }
}

// A failing step of several ends the run unless it carries "$GoOnIfError";
// "$SilentError" keeps its failure from being shown.
TEST_F(EngineDialogOnSimulator, AFailedStepGoesOnOnlyWhenItSaysSo) {
  struct Case {
    const char* steer;  // nullptr: none
    size_t sent;
    size_t shown;
  };
  const Case cases[] = {{nullptr, 1, 1}, {"$GoOnIfError", 2, 2}, {"$SilentError", 2, 1}};
  for (const Case& c : cases) {
    EngineTestDialog::TransName = S("ORDER");
    Prompts.Shown.clear();
    Open(dmEnter);
    table::TVyxParams withdrawal;
    withdrawal.Put(S("DEALNO"), S("123456"));  // no such deal
    if (c.steer) withdrawal.Put(S("$GoOnIfError"), S("Y"));
    if (c.steer && QString::fromLatin1(c.steer) == S("$SilentError")) withdrawal.Put(S("$SilentError"), S("Y"));
    FillOrder("100.00");
    table::TVyxParams order;
    Dialog->GatherParams(&order);
    Dialog->MultiExecute({S("WD_NEGDEAL"), S("ORDER")}, {&withdrawal, &order}, 1, true);
    ASSERT_TRUE(WaitIdle()) << (c.steer ? c.steer : "none");
    EXPECT_EQ(Sent.size(), c.sent) << (c.steer ? c.steer : "none");
    EXPECT_EQ(Prompts.Shown.size(), qsizetype(c.shown)) << Prompts.Shown.join(u'|').toStdString();
    delete Dialog.data();
    Sent.clear();
  }
}

// A new user, keyboard only: Ctrl+Tab to Sell, Enter; the next dialog,
// Ctrl+R and Enter again: two sell orders in the market.
TEST_F(EngineDialogOnSimulator, TwoSellOrdersByKeyboard) {
  Host.fBuy.SetBackColor(0xFFDDF2DD);
  Host.fSell.SetBackColor(0xFFF6DCDC);
  Host.fBuy.SetSpecified({foundation::zcvBackColor});
  Host.fSell.SetSpecified({foundation::zcvBackColor});
  foundation::HBSettings()->Profile()->AsyncTransactions = true;
  Open(dmEnter);
  QApplication::setActiveWindow(Dialog);
  QLineEdit* board = Dialog->Plain->Board();
  board->setFocus();
  QTest::keyClicks(board, S("SMST"));
  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : board, Qt::Key_Tab);
  QTest::keyClicks(Dialog->Plain->Security(), S("SIMA"));
  QTest::keyClicks(Dialog->Plain->Price(), S("100.00"));
  QTest::keyClicks(Dialog->Plain->Quantity(), S("2"));
  QTest::keyClick(Dialog->Plain->Quantity(), Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Dialog->BuySellTabs->tabText(Dialog->BuySellTabs->currentIndex()), S("Sell"));
  QTest::keyClick(Dialog->Plain->Quantity(), Qt::Key_Return);
  ASSERT_TRUE(WaitClosed());

  Open(dmEnter);
  QApplication::setActiveWindow(Dialog);
  Dialog->UpdateActions();
  EXPECT_TRUE(Dialog->RepeatLink->isEnabled());
  Dialog->adjustSize();
  SaveScreenshot(Dialog, S("engine_dialog_buy_tab.png"));
  Dialog->Plain->Board()->setFocus();
  QTest::keyClick(Dialog->Plain->Board(), Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(Dialog->GetDirection(), u'S');
  EXPECT_EQ(Dialog->Plain->Price()->text(), S("100.00"));
  SaveScreenshot(Dialog, S("engine_dialog_sell_tab.png"));
  QTest::keyClick(Dialog->Plain->Board(), Qt::Key_Return);
  ASSERT_TRUE(WaitClosed());
  EXPECT_TRUE(Prompts.Shown.isEmpty()) << Prompts.Shown.join(u'|').toStdString();
  // A fresh session: the firm's only sell orders are these two.
  EXPECT_EQ(OwnOrders("S"), 2);
  ASSERT_EQ(Sent.size(), 2u);
  for (const Submission& s : Sent) EXPECT_TRUE(s.Params.contains(S("BUYSELL=S"))) << s.Params.join(u' ').toStdString();
}

}  // namespace
}  // namespace engine_dialog_live_test
