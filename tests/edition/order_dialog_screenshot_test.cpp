// The order dialog in the running program: the edition's main window logged
// on to the simulated trading system opens it for its order key (F2), with
// both tabs and the closing-auction hint, the maximum quantity of a what-if
// account that a click puts into the quantity, and the full-covered warning
// on OK (pictures under docs/screenshots when VYX_SCREENSHOTS is set).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <chrono>
#include <functional>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/edition_main.h"
#include "edition/order_dialog.h"
#include "edition/positions_module.h"
#include "elements/client_code_frame.h"
#include "elements/instrument_frames.h"
#include "forms/forms_test_helpers.h"
#include "main_window_test_kit.h"
#include "program_dialogs.h"
#include "marketdata/description/security_math.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/transaction_dialog.h"
#include "windows/base_browse.h"
#include "edition_program_kit.h"
#include "edition_test_text.h"

namespace edition {
namespace {

using ::edition::test::S;

class OrderDialogInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(program_kit::StartEditionProgram(Positions, Kit));
    connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
    facade->LoadTableAndRefresh(S("SETTLECODES"), nullptr, true, nullptr);
    facade->LoadTableAndRefresh(S("POSITIONS"), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([facade] {
      table::TVyxTable* codes = facade->FindVyxTable(S("SETTLECODES"));
      table::TVyxTable* assets = facade->FindVyxTable(S("ASSETS"));
      table::TVyxTable* positions = facade->FindVyxTable(S("POSITIONS"));
      return codes && codes->Records()->Find({S("T0")}) && assets && assets->Records()->Count() > 0 && positions &&
             positions->Records()->Count() > 0;
    }));
    Kit.Sim().Scenario("auction SMST SIMA closing=101.50");
    // The closing price reaches the store with the next refresh.
    table::TVyxTable* secs = Kit.Window->IvraManagerObject()->FindVyxTable(S("SECURITIES"));
    ASSERT_TRUE(zyntest::WaitUntil([secs] {
      table::TVyxRecord* sima = secs ? secs->Records()->Find({S("SMST"), S("SIMA")}) : nullptr;
      return sima && !sima->GetDataN(S("CLOSING_AUCTION_PRICE")).IsNull();
    }));
  }
  void TearDown() override {
    Kit.Finish();
    Positions.reset();
    transactions::UnregisterTransactionDialogClass(kOrderDialogClass);
  }

  // Presses the order key of the main window and runs Script on the dialog it opens.
  void WithOrderDialog(const std::function<void(TdlgTransOrderA* Dialog)>& Script) {
    QAction* enter = Kit.Window->MainAction(S("OrderFromMenu"));
    ASSERT_NE(enter, nullptr);
    EXPECT_EQ(enter->shortcut(), QKeySequence(Qt::Key_F2));
    bool opened = false;
    ::WhenModal([&](QWidget* Widget) {
      auto* dialog = dynamic_cast<TdlgTransOrderA*>(Widget);
      ASSERT_NE(dialog, nullptr) << Widget->metaObject()->className();
      opened = true;
      Script(dialog);
      dialog->Cancel()->click();
    });
    Kit.Window->UpdateActions();
    ASSERT_TRUE(enter->isEnabled());
    enter->trigger();
    EXPECT_TRUE(opened);
  }

  static void Fill(TdlgTransOrderA* Dialog, const char* Account, const char* Board = "SMST",
                   const char* Security = "SIMA") {
    Dialog->frmSec->lcBoard->SetKeyValue(S(Board));
    Dialog->frmSec->lcSec->SetKeyValue(S(Security));
    Dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S(Account));
    Dialog->frmPrice->edPrice->setText(S("100.00"));
    Dialog->frmQty->edQty->setText(S("5"));
    // The edits tell their changes after a pause in typing.
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(600));
    Dialog->UpdateActions();
  }

  std::unique_ptr<TmdlPositions> Positions;
  mwtest::MainWindowKit Kit;
};

TEST_F(OrderDialogInTheProgram, BothTabsTheMaximumAndTheAuctionHint) {
  WithOrderDialog([](TdlgTransOrderA* Dialog) {
    Fill(Dialog, "SIMTAWI30001");
    // The closing auction's price is offered beside the price edit.
    EXPECT_TRUE(Dialog->frmPrice->lbPriceCA->isVisible());
    EXPECT_TRUE(Dialog->frmPrice->lbPriceCA->text().contains(S("101.50"))) << Dialog->frmPrice->lbPriceCA->text().toStdString();
    // Repeat Last above the tabs' right end.
    EXPECT_TRUE(Dialog->RepeatLink->isVisible());
    EXPECT_TRUE(Dialog->rect().contains(Dialog->RepeatLink->geometry()));
    SaveScreenshot(Dialog, S("order_dialog_buy.png"));
    SaveScreenshot(Dialog, S("order_dialog_ca_hint.png"));
    Dialog->BuySellTabs->setCurrentIndex(1);
    Dialog->UpdateActions();
    QApplication::processEvents();
    EXPECT_EQ(Dialog->GetDirection(), u'S');
    SaveScreenshot(Dialog, S("order_dialog_sell.png"));
  });
}

// From the securities window the dialog opens on its current security; from
// no window it opens empty.
TEST_F(OrderDialogInTheProgram, TheSecurityWindowsRowIsTheOrdersSecurity) {
  table::TVyxRecord* shown = nullptr;
  WithOrderDialog([&](TdlgTransOrderA* Dialog) { shown = Dialog->CurrentSecRow(); });
  EXPECT_EQ(shown, nullptr);
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  // The window's active table window is the one shown last.
  Kit.Window->show();
  windows::TfrBaseBrowse* secs = Kit.OpenTableWindow("Secs");
  ASSERT_NE(secs, nullptr);
  table::TVyxView* rows = secs->GetGridView() ? secs->GetGridView() : secs->GetDataSet();
  int simb = -1;
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    for (int i = 0; rows && i < rows->Records()->Count() && simb < 0; ++i) {
      table::TVyxRecord* row = rows->Records()->GetItem(i);
      if (row->GetDataN(S("SECBOARD")).ToString() == S("SMST") && row->GetDataN(S("SECCODE")).ToString() == S("SIMB"))
        simb = i;
    }
    return simb >= 0;
  }));
  secs->SetFocused(QPoint(0, simb));
  WithOrderDialog([&](TdlgTransOrderA* Dialog) { shown = Dialog->CurrentSecRow(); });
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->GetDataN(S("SECBOARD")).ToString(), S("SMST"));
  EXPECT_EQ(shown->GetDataN(S("SECCODE")).ToString(), S("SIMB"));
}

// The what-if account's money allows 95 lots today (T0): the positions
// module's figure, shown once the firm's positions are in.
TEST_F(OrderDialogInTheProgram, TheMaximumFillsTheQuantity) {
  WithOrderDialog([](TdlgTransOrderA* Dialog) {
    Fill(Dialog, "SIMTAWI30001");
    ASSERT_TRUE(Dialog->frmQty->CalcMaxQty->isVisible());
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      Dialog->UpdateActions();
      return Dialog->frmQty->CalcMaxQty->isEnabled();
    }));
    Dialog->frmQty->CalcMaxQtyClick();
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      Dialog->UpdateActions();
      return Dialog->frmQty->MaxQty->isVisible() && Dialog->frmQty->MaxQty->text() != Dialog->frmQty->LoadingPrompt();
    })) << Dialog->frmQty->MaxQty->text().toStdString();
    EXPECT_EQ(Dialog->frmQty->MaxQty->text(), S("95"));
    SaveScreenshot(Dialog, S("order_dialog_maximum.png"));
    Dialog->frmQty->MaxQtyClick();
    EXPECT_EQ(Dialog->frmQty->edQty->text(), S("95"));
  });
}

// Charlie shares settle by a "Y" code on their board, and the account's bank
// account is full covered for purchases: a buy carries the warning on OK.
TEST_F(OrderDialogInTheProgram, TheFullCoveredWarningOnOk) {
  connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
  ASSERT_TRUE(zyntest::WaitUntil([facade] {
    table::TVyxTable* bankAccs = facade->FindVyxTable(S("BANKACC"));
    return bankAccs && bankAccs->Records()->Find({S("SIMBANKOF1")});
  }));
  WithOrderDialog([](TdlgTransOrderA* Dialog) {
    Fill(Dialog, "SIMTAOF00001", "EDYC", "SIMC");
    QApplication::processEvents();
    ASSERT_EQ(Dialog->GetDirection(), u'B');
    EXPECT_TRUE(Dialog->frmFullCovered->FullCovered());
    EXPECT_FALSE(Dialog->Ok()->icon().isNull());
    EXPECT_EQ(Dialog->Ok()->toolTip(), S("Prohibition of buying without full pre-funding"));
    SaveScreenshot(Dialog, S("order_dialog_full_covered.png"));
    // The account's sales are free: the Sell tab takes the warning off.
    Dialog->BuySellTabs->setCurrentIndex(1);
    QApplication::processEvents();
    ASSERT_EQ(Dialog->GetDirection(), u'S');
    EXPECT_FALSE(Dialog->frmFullCovered->FullCovered());
    EXPECT_TRUE(Dialog->Ok()->icon().isNull());
    EXPECT_EQ(Dialog->Ok()->toolTip(), QString());
  });
}

}  // namespace
}  // namespace edition
