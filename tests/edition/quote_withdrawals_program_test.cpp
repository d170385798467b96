// The quote and withdrawal-by-condition dialogs in the running program: the
// edition's main window logged on to the simulated trading system opens the
// RPS quote from its quote menu's action and the withdrawal of orders by
// condition from the orders window, and what each sends reaches the trading
// system (pictures of both under docs/screenshots when VYX_SCREENSHOTS is set).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QTabBar>
#include <chrono>
#include <functional>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/edition_main.h"
#include "edition/edition_texts.h"
#include "edition/positions_module.h"
#include "edition/quote_dialogs.h"
#include "edition/withdraw_condition.h"
#include "elements/instrument_frames.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "main_window_test_kit.h"
#include "program_dialogs.h"
#include "marketdata/description/security_math.h"
#include "table/record.h"
#include "table/table.h"
#include "table_actions/contained_action.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transactions_test_kit.h"
#include "windows/base_browse.h"
#include "edition/order_frames.h"
#include "edition_test_text.h"

namespace edition::program_quotes {
namespace {

using ::edition::test::S;

// The parameter strings of Trans the library's log holds, in order.
QStringList Sent(const QString& Log, const char* Trans) {
  QStringList sent;
  for (const QString& line : Log.split(u'\n')) {
    const QStringList fields = line.split(u'\t');
    if (fields.size() < 5 || !fields[1].startsWith(S("ZynExecTrans"))) continue;
    if (fields[3].section(u' ', 0, 0) == S(Trans)) sent << fields[3];
  }
  return sent;
}

class QuotesAndWithdrawalsInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    // The edition's table windows come with the program's resources.
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    InitEditionTexts();
    Positions = std::make_unique<TmdlPositions>();
    Positions->CompleteCreation();
    RegisterQuoteDialogs();
    RegisterWdConditionDialogs();
    ASSERT_TRUE(programtest::StartEditionProgram(Kit));
    connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
    facade->SelectBoards({S("SMST"), S("EDQT")});
    facade->LoadTableAndRefresh(S("SETTLECODES"), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([facade] {
      table::TVyxTable* secs = facade->FindVyxTable(S("SECURITIES"));
      table::TVyxTable* codes = facade->FindVyxTable(S("SETTLECODES"));
      return secs && secs->Records()->Find({S("EDQT"), S("SIMA")}) && codes && codes->Records()->Count() > 0;
    }));
  }
  void TearDown() override {
    Kit.Finish();
    Positions.reset();
    foundation::MainBplInstance = fPreviousResources;
    for (const char* name : {"TdlgTransRpsQuoteA", "TdlgTransExtRepoQuoteA", "TdlgTransWdOrdersA", "TdlgTransWdQuotesA",
                             "TdlgTransWdNegdealsA", "TdlgTransRejectNegdealsA"})
      transactions::UnregisterTransactionDialogClass(S(name));
  }

  template <class D>
  void WithDialog(const char* Name, const std::function<void(D* Dialog)>& Script) {
    programtest::WithDialog<D>(Kit, Name, Script);
  }

  // Presses OK and waits for Trans to reach the trading system; its
  // parameter string.
  QString Send(transactions::TdlgBaseTransaction* Dialog, const char* Trans) {
    const int before = int(Sent(Kit.Sim().CallLog(), Trans).size());
    txtest::ModalScript script({forms::mrOk});
    script.Ignore = [](QDialog* Shown) { return qobject_cast<transactions::TdlgBaseTransaction*>(Shown) != nullptr; };
    Dialog->UpdateActions();
    EXPECT_TRUE(Dialog->Ok()->isEnabled()) << Trans;
    Dialog->OkClick();
    EXPECT_TRUE(zyntest::WaitUntil([&] { return Sent(Kit.Sim().CallLog(), Trans).size() > size_t(before); })) << Trans;
    const QStringList sent = Sent(Kit.Sim().CallLog(), Trans);
    return sent.isEmpty() ? QString() : sent.last();
  }

  std::unique_ptr<TmdlPositions> Positions;
  mwtest::MainWindowKit Kit;
  const foundation::IResourceModule* fPreviousResources = nullptr;
};

TEST_F(QuotesAndWithdrawalsInTheProgram, TheQuoteMenuEntersAnRpsQuote) {
  WithDialog<TdlgTransRpsQuoteA>("QuoteFromMenu", [&](TdlgTransRpsQuoteA* Dialog) {
    Dialog->frmSec->lcBoard->SetKeyValue(S("EDQT"));
    Dialog->frmSec->lcSec->SetKeyValue(S("SIMA"));
    Dialog->frmPrice->edPrice->setText(S("99.50"));
    Dialog->frmQty->edQty->setText(S("3"));
    Dialog->WdActive->setChecked(true);
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(600));
    Dialog->UpdateActions();
    QApplication::processEvents();
    SaveScreenshot(Dialog, S("rps_quote.png"));
    EXPECT_EQ(Send(Dialog, "QUOTE"),
              S("QUOTE EDQT" "SIMA        " "B" "000009950" "000000000003" "T0          " "Y"));
  });
}

TEST_F(QuotesAndWithdrawalsInTheProgram, TheOrdersWindowWithdrawsOrdersByCondition) {
  Kit.Window->resize(1100, 560);
  Kit.Window->show();
  windows::TfrBaseBrowse* orders = Kit.OpenTableWindow("Orders");
  ASSERT_NE(orders, nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Kit.Window->ActiveBrowser() == orders; }));
  ASSERT_NE(orders->GetCurrent(), nullptr);
  const QString code = rtl::VarToStr(orders->GetCurrent()->GetDataN(S("SECCODE")));
  WithDialog<TdlgTransWdOrdersA>("WdOrdersCondition", [&](TdlgTransWdOrdersA* Dialog) {
    // The current order's board, security and direction; its price is no condition.
    EXPECT_EQ(rtl::VarToStr(Dialog->frmSec->lcBoard->KeyValue()), S("SMST"));
    EXPECT_EQ(Dialog->frmCondPrice->cbRelation->currentIndex(), 0);
    Dialog->WdBuySell->click();
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(600));
    Dialog->UpdateActions();
    QApplication::processEvents();
    SaveScreenshot(Dialog, S("wd_orders.png"));
    const QString sent = Send(Dialog, "WD_ORDERS");
    // Both directions, no price, no account, client, trader, firm or number.
    EXPECT_EQ(sent, S("WD_ORDERS SMST") + code.leftJustified(12) + QString(1 + 1 + 9 + 5 * 12, u' '));
  });
}

}  // namespace
}  // namespace edition::program_quotes
