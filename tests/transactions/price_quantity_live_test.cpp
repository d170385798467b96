// The price and quantity frames on the simulator, used as a new user would:
// a price off the step is held back when the user says No and the focus
// returns to it, the corrected price and a quick button's quantity reach
// the market; a price off the step that the user confirms is refused by the
// exchange and the dialog stays open. The client-side rules hear the price,
// the quantity in lots with the hidden part, and the quantity in pieces.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "connection/session/simulated_session.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "forms/toolbar_classes.h"
#include "foundation/settings/engine_settings.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/lot_size_warning.h"
#include "transactions/price_quantity_kit.h"
#include "transactions/recording_prompts.h"
#include "transactions/transactions_test_kit.h"

namespace price_quantity_live_test {

using namespace transactions;
using pqtest::FramesDialog;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The client-side rules: every value they are asked about, and always "go on".
class RecordingValidator : public connection::IIvraValidator {
public:
  explicit RecordingValidator(QStringList* Log) : fLog(Log) {}
  void SetMarket(marketdata::TZarelIface*) override {}
  int ValidateTransaction(QWidget*, const QString&, table::TVyxParams*, int, bool) override {
    return connection::kValidationGoOn;
  }
  int ValidateParameter(QWidget*, marketdata::TZarelMessage*, const QString& Name, const rtl::Variant& Value,
                        const QString&, table::TVyxRecord*, table::TVyxRecord*, bool, table::TVyxParams*) override {
    *fLog << Name + u'=' + Value.ToString();
    return connection::kValidationGoOn;
  }
  void UpdateSecsValidationFlag(table::TVyxRecord*, table::TVyxRecord*, bool) override {}

private:
  QStringList* fLog;
};

class PriceQuantityOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    connection::RegisterValidationManagerClass(
        [this](table::TVyxStore*) { return std::make_unique<RecordingValidator>(&Checked); });
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    // A share whose price moves in steps of 0.05.
    fSim->Scenario("list board=SMST code=SIMP like=SIMA minstep=0.05 lot=100");
    ASSERT_TRUE(Load("BOARDS"));
    // The rows beyond the reply's first packet come with the refreshes that follow.
    fManager->LoadTableAndRefresh(S("SECURITIES"), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([this] {
      return fManager->FindVyxTable(S("SECURITIES"))->Records()->Find({S("SMST"), S("SIMP")}) != nullptr;
    }));
    pqtest::EnterLiveDialogs(fManager.get(), fStore.get());
    fShownPrompts = std::make_unique<connection::TScopedConnectionPrompts>(&Prompts);
  }
  void TearDown() override {
    delete Dialog.data();
    pqtest::LeaveLiveDialogs();
    Stop();
    connection::RegisterValidationManagerClass({});
  }

  // The order dialog for SIMP, shown and active, as the security frame
  // leaves it once the user chose the board and the security.
  FramesDialog* Open() {
    Dialog = static_cast<FramesDialog*>(
        CreateHBDialog(pqtest::kFramesDialog, nullptr, fManager.get(), fStore.get(), nullptr, dmEnter));
    Dialog->Plain->Fixed.Put(S("ACCOUNT"), S("SIMTA0000001"));
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
    Dialog->show();
    QApplication::setActiveWindow(Dialog);
    Dialog->Plain->Board()->setText(S("SMST"));
    Dialog->Plain->Security()->setText(S("SIMP"));
    Dialog->BoardChanged(fManager->FindVyxTable(S("BOARDS"))->Records()->Find({S("SMST")}));
    Dialog->SecurityChanged(fManager->FindVyxTable(S("SECURITIES"))->Records()->Find({S("SMST"), S("SIMP")}));
    return Dialog;
  }
  void Type(QWidget* Edit, const char* Text) { pqtest::TypeOver(Edit, S(Text)); }
  // Enter, after the idle step that enables OK once the input is complete.
  void Enter(QWidget* Edit) {
    Dialog->UpdateActions();
    QTest::keyClick(Edit, Qt::Key_Return);
  }
  bool WaitClosed() {
    return zyntest::WaitUntil([&] {
      if (Dialog) Dialog->UpdateActions();
      return Dialog.isNull();
    });
  }
  bool WaitIdle() {
    return zyntest::WaitUntil([&] { return !Dialog || !Dialog->Executing(); });
  }
  // The firm's orders in SIMP: "price x lots".
  QStringList Orders() {
    QStringList found;
    if (!Load("ORDERS")) return found;
    table::TVyxTable* orders = fManager->FindVyxTable(S("ORDERS"));
    for (int i = 0; i < orders->Records()->Count(); ++i) {
      table::TVyxRecord* row = orders->Records()->GetRecord(i);
      if (row->GetDataN(S("SECCODE")).ToString() == S("SIMP"))
        found << QString::number(row->GetDataN(S("PRICE")).ToDouble(), 'f', 2) + S(" x ") +
                     row->GetDataN(S("QUANTITY")).ToString();
    }
    return found;
  }

  QStringList Checked;
  QPointer<FramesDialog> Dialog;
  txtest::RecordingPrompts Prompts;
  std::unique_ptr<connection::TScopedConnectionPrompts> fShownPrompts;
};

TEST_F(PriceQuantityOnSimulator, AnOffStepPriceIsHeldBackThenCorrectedAndEntered) {
  Open();
  controls::TZarelNumberEdit* price = Dialog->Price->edPrice;
  EXPECT_EQ(Dialog->Price->lbLast->text(), S("100.00"));
  Type(price, "100.03");
  Type(Dialog->Qty->edQty, "1");
  {
    // No: the order stays here, with the focus back in the price.
    txtest::ModalScript script{forms::mrNo};
    Enter(Dialog->Qty->edQty);
    ASSERT_EQ(script.Shown.size(), 1u);
    EXPECT_EQ(script.Shown[0].Text, S("Enter an order with the price, not a multiple of min. price step?"));
  }
  EXPECT_EQ(Dialog->focusWidget(), price);
  EXPECT_FALSE(Dialog->Executing());

  Type(price, "100.05");
  Dialog->Qty->edQty->setFocus();
  Dialog->Qty->QtyButton2->click();
  EXPECT_EQ(Dialog->Qty->edQty->text(), S("10"));
  EXPECT_EQ(Dialog->Qty->LotSize->text(), S("Lot size: 100\nSecs: 1,000 "));
  SaveScreenshot(Dialog->Qty, S("quantity_frame.png"));
  // The hidden part joins the whole order the rules check.
  Type(Dialog->Hidden->edHidden, "2");
  EXPECT_EQ(Dialog->Hidden->Total->text(), S("Total quantity: 12, Secs: 1,200 "));
  EXPECT_TRUE(Dialog->Hidden->Total->toolTip().isEmpty());
  SaveScreenshot(Dialog->Hidden, S("hidden_quantity_frame.png"));
  Checked.clear();
  Enter(Dialog->Hidden->edHidden);
  ASSERT_TRUE(WaitClosed());
  EXPECT_EQ(Checked.join(u' '), S("PRICE=100.05 QTY=12 AMOUNT=1200"));
  EXPECT_EQ(Orders(), QStringList{S("100.05 x 12")});
}

// The exchange refuses a price off its step even when the user confirmed
// it; the refusal shows and the dialog stays open for a correction. The
// rules heard the quantity in lots and in pieces.
TEST_F(PriceQuantityOnSimulator, AConfirmedOffStepPriceIsRefusedByTheExchange) {
  Open();
  Type(Dialog->Price->edPrice, "100.03");
  Type(Dialog->Qty->edQty, "3");
  {
    txtest::ModalScript script{forms::mrYes};
    Enter(Dialog->Qty->edQty);
    ASSERT_EQ(script.Shown.size(), 1u);
  }
  ASSERT_TRUE(WaitIdle());
  EXPECT_EQ(Checked.join(u' '), S("PRICE=100.03 QTY=3 AMOUNT=300"));
  ASSERT_EQ(Prompts.Shown.size(), 1) << Prompts.Shown.join(u'|').toStdString();
  EXPECT_TRUE(Prompts.Shown[0].contains(S("(101) Invalid price step"))) << Prompts.Shown[0].toStdString();
  ASSERT_FALSE(Dialog.isNull());
  EXPECT_EQ(Dialog->ModalResult(), 0);
  EXPECT_TRUE(Dialog->Price->edPrice->isEnabled());
  EXPECT_EQ(Dialog->Price->edPrice->text(), S("100.03"));
  EXPECT_TRUE(Orders().isEmpty());
}

}  // namespace

}  // namespace price_quantity_live_test
