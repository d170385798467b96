// The price-move limit frame on the simulated trading system: two quick
// presses reach the trading system once, and the upper limit clicked into the
// price makes an order the trading system accepts.
#include "elements/price_limit_frames.h"
#include "elements/live_order_kit.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "connection/session/session_prompts.h"
#include "connection/session/simulated_session.h"
#include "controls/edit/number_edit.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/engine_test_dialog.h"
#include "transactions/lot_size_warning.h"
#include "transactions/transactions_test_host.h"

namespace price_limit_frames_live_test {

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The framework's test order dialog whose price comes from the limit frame.
class LimitsOrderDialog : public txtest::EngineTestDialog {
public:
  explicit LimitsOrderDialog(const transactions::TTransactionDialogArgs& Args) : EngineTestDialog(Args) {
    // Plain field 2 gives way to the limit frame: its name is cleared and its edit hidden, so that
    // the price has one source.
    Plain->Names[2].clear();
    Plain->Edits[2]->hide();
    Price = new elements::TfrmTransElemPricePML(BuySell);
    Price->move(8, 100);
    // The frame sits at 8,100 inside BuySell, so BuySell is enlarged to have room for it, and the
    // dialog is made larger still.
    BuySell->resize(420, 200);
    resize(440, 280);
  }
  elements::TfrmTransElemPricePML* Price;
};

const QString kLimitsOrderDialog = S("TdlgLiveOrderLimits");

class PriceLimitsOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    for (const char* table : {"BOARDS", "SECURITIES", "TRDACC"}) ASSERT_TRUE(Load(table)) << table;
    fManager->SelectBoards({S("SMST")});
    // The board selection takes effect only after events have run, so the test waits for the row's
    // SYS_USERSTATUS to become true. A missing row and a null or empty value count as not yet
    // chosen, which keeps ToBoolean away from them.
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      table::TVyxRecord* row = Find("BOARDS", "SMST");
      const rtl::Variant chosen = row ? row->GetDataN(S("SYS_USERSTATUS")) : rtl::Variant();
      return !chosen.IsNull() && !chosen.IsEmpty() && chosen.ToBoolean();
    }));
    transactions::RegisterHBDialog<LimitsOrderDialog>(kLimitsOrderDialog);
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    profile->ConfirmTransactions = false;
    profile->AsyncTransactions = false;
    // Installed after the logon and the loading, so Prompts.Shown holds only answers that come
    // later; the test counts on finding exactly one.
    fShownPrompts = std::make_unique<connection::TScopedConnectionPrompts>(&Prompts);
    transactions::LotSizeHistory().Attach(fManager.get(), fStore.get());
    Action = std::make_unique<QAction>(nullptr);
    // The host keeps a bare pointer. Action is declared before Host and so outlives it.
    Host.fMainActions[S("PriceLimits")] = Action.get();
  }
  // The dialog goes while its class is registered and the session still runs, and the prompts are
  // taken off before Stop. After an accepted order the dialog is already gone and the delete does
  // nothing.
  void TearDown() override {
    delete Dialog.data();
    transactions::UnregisterTransactionDialogClass(kLimitsOrderDialog);
    transactions::LotSizeHistory().Attach(nullptr, nullptr);
    fShownPrompts.reset();
    Stop();
  }

  table::TVyxRecord* Find(const char* Table, const char* Board, const char* Code = nullptr) {
    return elementstest::FindRow(fStore.get(), Table, Board, Code);
  }
  // Counts over the whole call log of the session, so a test has to compare the number before and
  // after its own step.
  int LimitQueries() const { return int(fSim->CallLog().count(S("PRICEMOVELIMIT"))); }

  std::unique_ptr<QAction> Action;  // made once the application exists
  TransactionsHostDouble Host;
  QPointer<LimitsOrderDialog> Dialog;
  elementstest::AnswerPrompts Prompts;
  std::unique_ptr<connection::TScopedConnectionPrompts> fShownPrompts;
};

TEST_F(PriceLimitsOnSimulator, QuickPressesAskOnceAndTheUpperLimitMakesAnAcceptedOrder) {
  Dialog = static_cast<LimitsOrderDialog*>(transactions::CreateHBDialog(
      kLimitsOrderDialog, nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter));
  table::TVyxParams none;
  Dialog->RestoreParams(&none);
  // The board is announced to the frames before the security that trades on it. The plain fields
  // are filled separately below, because they are typed text and do not follow these calls.
  Dialog->BoardChanged(Find("BOARDS", "SMST"));
  Dialog->SecurityChanged(Find("SECURITIES", "SMST", "SIMA"));
  Dialog->Plain->Board()->setText(S("SMST"));
  Dialog->Plain->Security()->setText(S("SIMA"));
  Dialog->Plain->Fixed.Put(S("ACCOUNT"), S("SIMTA0000001"));
  Dialog->show();
  elements::TfrmTransElemPricePML* price = Dialog->Price;
  ASSERT_TRUE(price->PriceLimits->isEnabled());
  const int before = LimitQueries();
  // No events are handled between the two clicks, so the second one comes before the answer to the
  // first can be processed. Waiting in between would test two separate requests instead.
  price->PriceLimits->click();
  price->PriceLimits->click();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return price->lbUpper->isVisible(); }));
  EXPECT_EQ(LimitQueries() - before, 1) << fSim->CallLog().toStdString();
  // A label reading "not defined" carries no limit, so clicking it could not give a usable price.
  ASSERT_NE(price->lbUpper->text(), S("not defined"));

  // The click on the label is what fills edPrice; the test types no price itself.
  QTest::mouseClick(price->lbUpper, Qt::LeftButton);
  ASSERT_FALSE(price->edPrice->text().isEmpty());
  Dialog->Direction->OptionSell->click();
  Dialog->Plain->Quantity()->setText(S("1"));
  Dialog->OkClick();
  // The dialog closes itself once the order is accepted, which the guarded pointer reports by
  // turning null. UpdateActions is called by hand on each round, and only while the dialog still
  // exists.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    if (Dialog) Dialog->UpdateActions();
    return Dialog.isNull();
  })) << Prompts.Shown.join(u'\n').toStdString();
  // Exactly one answer means one order was sent; the size is asserted first because the next line
  // reads element 0.
  ASSERT_EQ(Prompts.Shown.size(), 1);
  EXPECT_TRUE(Prompts.Shown[0].startsWith(S("ok: "))) << Prompts.Shown[0].toStdString();
}

}  // namespace
}  // namespace price_limit_frames_live_test
