// The yield, weighted-average price and order-value frames on the simulator,
// used as a trader would: a bond ordered by its yield shows the price the
// exchange works out and reaches the orders at that price; an order at the
// weighted-average price goes in at the price the day's trades made; an
// order by value buys the whole lots the value pays for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "connection/session/simulated_session.h"
#include "controls/edit/number_edit.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/lot_size_warning.h"
#include "transactions/price_quantity_kit.h"
#include "transactions/recording_prompts.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_frames.h"
#include "transactions/yield_frames.h"

namespace yield_value_live_test {

using namespace transactions;
using pqtest::FramesDialog;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

class YieldValueOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    ASSERT_TRUE(Load("BOARDS"));
    ASSERT_TRUE(Load("SECURITIES"));
    FramesDialog::Configure = [](FramesDialog* D) {
      delete D->WaPrice;
      D->WaPrice = nullptr;
      auto* yield = new TfrmTransElemYield(D->BuySell);
      yield->move(8, 252);
      auto* wa = new TfrmTransElemWaPrice(D->BuySell);
      wa->move(200, 252);
      auto* value = new TfrmTransElemOrderValue(D->BuySell);
      value->SetCompatibleWithPrice(true);
      value->move(8, 280);
      D->BuySell->resize(460, 330);
      D->resize(480, 410);
    };
    pqtest::EnterLiveDialogs(fManager.get(), fStore.get());
    fShownPrompts = std::make_unique<connection::TScopedConnectionPrompts>(&Prompts);
  }
  void TearDown() override {
    delete Dialog.data();
    FramesDialog::Configure = {};
    pqtest::LeaveLiveDialogs();
    Stop();
  }

  // The order dialog for the security, shown and active, a limit order.
  FramesDialog* Open(const char* Board, const char* Code) {
    delete Dialog.data();
    EXPECT_TRUE(Load("SECURITIES"));
    Dialog = static_cast<FramesDialog*>(
        CreateHBDialog(pqtest::kFramesDialog, nullptr, fManager.get(), fStore.get(), nullptr, dmEnter));
    Dialog->Plain->Fixed.Put(S("ACCOUNT"), S("SIMTA0000001"));
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
    Dialog->show();
    QApplication::setActiveWindow(Dialog);
    Dialog->Plain->Board()->setText(S(Board));
    Dialog->Plain->Security()->setText(S(Code));
    Dialog->BoardChanged(fManager->FindVyxTable(S("BOARDS"))->Records()->Find({S(Board)}));
    Dialog->SecurityChanged(fManager->FindVyxTable(S("SECURITIES"))->Records()->Find({S(Board), S(Code)}));
    Dialog->MktLimit->OptionLimit->setChecked(true);
    Yield = Dialog->findChild<TfrmTransElemYield*>();
    Wa = Dialog->findChild<TfrmTransElemWaPrice*>();
    Value = Dialog->findChild<TfrmTransElemOrderValue*>();
    return Dialog;
  }
  void Type(QWidget* Edit, const char* Text) { pqtest::TypeOver(Edit, S(Text)); }
  // OK, after the idle step that enables it once the input is complete.
  bool EnterAndWaitClosed() {
    Dialog->UpdateActions();
    if (!Dialog->Ok()->isEnabled()) return false;
    Dialog->Ok()->click();
    return zyntest::WaitUntil([&] {
      if (Dialog) Dialog->UpdateActions();
      return Dialog.isNull();
    });
  }
  // The firm's orders in a security: "price x lots", "market x lots".
  QStringList Orders(const char* Code) {
    QStringList found;
    if (!Load("ORDERS")) return found;
    table::TVyxTable* orders = fManager->FindVyxTable(S("ORDERS"));
    for (int i = 0; i < orders->Records()->Count(); ++i) {
      table::TVyxRecord* row = orders->Records()->GetRecord(i);
      if (row->GetDataN(S("SECCODE")).ToString() != S(Code)) continue;
      const QString price = row->GetIsNullN(S("PRICE")) ? S("market")
                                                        : QString::number(row->GetDataN(S("PRICE")).ToDouble(), 'f', 2);
      found << price + S(" x ") + row->GetDataN(S("QUANTITY")).ToString();
    }
    return found;
  }

  QPointer<FramesDialog> Dialog;
  TfrmTransElemYield* Yield = nullptr;
  TfrmTransElemWaPrice* Wa = nullptr;
  TfrmTransElemOrderValue* Value = nullptr;
  txtest::RecordingPrompts Prompts;
  std::unique_ptr<connection::TScopedConnectionPrompts> fShownPrompts;
};

}  // namespace

// 7.5% a year on the one-year discount bond of the simulated market is a
// price of 100 / 1.075 = 93.02 per cent.
TEST_F(YieldValueOnSimulator, ABondEnteredByYieldGoesInAtTheExchangesPrice) {
  Open("SMBD", "SIMBOND1");
  ASSERT_TRUE(Yield->isEnabled());
  Type(Yield->edYield, "7.5");
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !Dialog->Price->edPrice->EmptyText().isEmpty(); }))
      << Prompts.Shown.join(u'|').toStdString();
  EXPECT_EQ(Dialog->Price->edPrice->EmptyText(), S("93.02"));
  EXPECT_FALSE(Dialog->Price->edPrice->isEnabled());
  Type(Dialog->Qty->edQty, "2");
  SaveScreenshot(Dialog, S("yield_frame.png"));
  ASSERT_TRUE(EnterAndWaitClosed()) << Prompts.Shown.join(u'|').toStdString();
  EXPECT_EQ(Orders("SIMBOND1"), QStringList{S("93.02 x 2")}) << Prompts.Shown.join(u'|').toStdString();
}

// A first order trades at the best offer and so makes the day's weighted
// average; the order by that average goes in at it.
TEST_F(YieldValueOnSimulator, AnOrderAtTheWeightedAveragePrice) {
  // Kept open and refreshed, as a securities window keeps it.
  fManager->LoadTableAndRefresh(S("SECURITIES"), nullptr, true, nullptr);
  Open("SMST", "SIMA");
  Dialog->MktLimit->OptionMarket->setChecked(true);
  Type(Dialog->Qty->edQty, "1");
  ASSERT_TRUE(EnterAndWaitClosed()) << Prompts.Shown.join(u'|').toStdString();
  table::TVyxRecord* sima = fManager->FindVyxTable(S("SECURITIES"))->Records()->Find({S("SMST"), S("SIMA")});
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !sima->GetIsNullN(S("WAPRICE")); }))
      << Prompts.Shown.join(u'|').toStdString();

  Open("SMST", "SIMA");
  ASSERT_TRUE(Wa->lbWaPrice->isVisibleTo(Dialog));
  const QString average = Wa->lbWaPrice->text();
  Wa->WaPrice->click();
  EXPECT_FALSE(Dialog->Price->edPrice->isEnabled());
  Type(Dialog->Qty->edQty, "1");
  ASSERT_TRUE(EnterAndWaitClosed()) << Prompts.Shown.join(u'|').toStdString();
  EXPECT_TRUE(Orders("SIMA").contains(average + S(" x 1"))) << Orders("SIMA").join(u' ').toStdString();
}

// 5,000 at 49 a share in lots of 10 pays for 10 whole lots; the quantity
// gives way to the value.
TEST_F(YieldValueOnSimulator, AnOrderByValueBuysTheLotsItPaysFor) {
  Open("SMST", "SIMB");
  Type(Dialog->Price->edPrice, "49");
  Type(Value->edOrderValue, "5000");
  EXPECT_FALSE(Dialog->Qty->edQty->isEnabled());
  ASSERT_TRUE(EnterAndWaitClosed()) << Prompts.Shown.join(u'|').toStdString();
  EXPECT_EQ(Orders("SIMB"), QStringList{S("49.00 x 10")}) << Prompts.Shown.join(u'|').toStdString();
}

}  // namespace yield_value_live_test
