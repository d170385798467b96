// Storing own orders into the ORDER packet on the simulated trading system:
// the first trader's two orders of the market, one partly filled, go into the
// packet with their remaining balance when the balance is chosen; and the
// accept and store dialogs as the user sees them.
#include "elements/orders_to_packet.h"
#include "elements/accept_packet_kit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>

#include <cstdlib>

#include "connection/session/simulated_session.h"
#include "controls/actions/context_action.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/packet_kinds.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace orders_to_packet_live_test {

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Each test runs against a logged-on simulated session. SetUp loads the tables, narrows the boards
// to SMST and builds a packet kind over the live SYS_PKT_ORDER table. A test then collects row IDs
// with OwnOrders, opens a dialog on them and reads the result back from Packet.
class StoreOwnOrdersOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    for (const char* name : {"MARKETS", "BOARDS", "SECURITIES", "ORDERS"}) ASSERT_TRUE(Load(name)) << name;
    fManager->SelectBoards({S("SMST")});
    connection::TZynClient* hb = fManager->Principal();
    // The selection reaches the client some time after SelectBoards returns, so the test polls
    // until the client reports it. Going on earlier could open a dialog under the old selection.
    ASSERT_TRUE(zyntest::WaitUntil([&] { return hb->SelectedBoards() == S("SMST"); }));
    elements::RegisterStoreOrdersDialog();
    elements::RegisterAcceptPacketDialog();
    Packet = fManager->FindVyxTable(S("SYS_PKT_ORDER"));
    ASSERT_NE(Packet, nullptr);
    // The tests count the packet's records from zero, so rows already in the table must go first.
    Packet->Records()->Clear();
    // The fields an order of the packet takes from the stored order.
    table::TVyxParams fields;
    // Each parameter is a percent sign plus a field name, so SECCODE gets "%SECCODE", which stands
    // for the value of that field in the order being stored.
    for (const char* name : {"SECBOARD", "SECCODE", "BUYSELL", "MKTLIMIT", "PRICE", "QUANTITY", "ACCOUNT"})
      fields.Put(S(name), S("%") + S(name));
    Store = std::make_unique<controls::TVyxSimpleAction>();
    Store->setObjectName(S("OrderCopy"));
    Store->SetParams(&fields);
    // The kind receives raw pointers to Store, so the action has to outlive it.
    Kind = std::make_unique<transactions::TOrderPacket>(S("Orders"), S("ORDER"), S("SYS_PKT_ORDER"), nullptr,
                                                        transactions::TIvraImporterClass(), Store.get(), Store.get(), nullptr,
                                                        nullptr, S("SECBOARD,SECCODE,BUYSELL,PRICE,QUANTITY,ACCOUNT"));
  }
  void TearDown() override {
    // The remembered choice is static and outlives the fixture; left at true it would tick the box
    // in whichever test runs next.
    elements::TStoreOrdersRules::SetRememberedBalance(false);
    // Kind goes before the action it points to, and both go before the session stops.
    Kind.reset();
    Store.reset();
    Stop();
  }

  // The market's own orders of the user's firm that the layer adds.
  elements::TDealArray OwnOrders() {
    elements::TDealArray deals;
    table::TVyxTable* orders = fManager->FindVyxTable(S("ORDERS"));
    for (int i = 0; i < orders->Records()->Count(); ++i) {
      table::TVyxRecord* row = orders->Records()->GetRecord(i);
      // The order number tells the added orders from the others. Row IDs are collected rather than
      // record pointers because the dialogs take their selection as IDs.
      if (row->GetDataN(S("ORDERNO")).ToInt64() >= 9000001) deals.push_back(row->RowID());
    }
    return deals;
  }

  template <class T>
  std::unique_ptr<T> Open(const elements::TDealArray& Deals, bool SingleSecurity = false) {
    return elementstest::OpenAcceptDialog<T>(fManager.get(), fStore.get(), Kind.get(), Deals, SingleSecurity);
  }

  TransactionsHostDouble Host;
  table::TVyxTable* Packet = nullptr;
  // Made once the application exists.
  std::unique_ptr<controls::TVyxSimpleAction> Store;
  std::unique_ptr<transactions::TOrderPacket> Kind;
};

TEST_F(StoreOwnOrdersOnSimulator, APartlyFilledOrderGoesIntoThePacketWithItsRemainingBalance) {
  const elements::TDealArray deals = OwnOrders();
  ASSERT_EQ(deals.size(), 2u);
  // This must come before the dialog is opened, since the box takes its initial state from the
  // remembered choice.
  elements::TStoreOrdersRules::SetRememberedBalance(true);
  auto dialog = Open<elements::TdlgStoreOrdersToPacket>(deals);
  EXPECT_EQ(dialog->AcceptMode(), transactions::amStoreOwn);
  EXPECT_TRUE(dialog->cbUseBalance->isEnabled());
  EXPECT_TRUE(dialog->cbUseBalance->isChecked());
  EXPECT_EQ(dialog->QuantityMode(), elements::qmBalance);
  EXPECT_EQ(dialog->HintMessage->text(), S("There are 2 orders selected in \"Orders\" table to be saved to order packet."));
  // OkClick reports its result in a modal box. The script has to exist before the click, to answer
  // that box with mrClose and record its text; otherwise the test would wait for a user.
  txtest::ModalScript script{forms::mrClose};
  dialog->OkClick();
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("2 orders added to packet"));
  // The dialog's own result is mrOk although the message box was answered with mrClose: the two
  // results are independent.
  EXPECT_EQ(dialog->ModalResult(), forms::mrOk);

  ASSERT_EQ(Packet->Records()->Count(), 2);
  QStringList rows;
  for (int i = 0; i < Packet->Records()->Count(); ++i) {
    table::TVyxRecord* row = Packet->Records()->GetRecord(i);
    // Codes are trimmed so that padding in the text columns does not affect the comparison.
    rows << QStringList{row->GetDataN(S("SECCODE")).ToString().trimmed(), row->GetDataN(S("BUYSELL")).ToString(),
                        row->GetDataN(S("QUANTITY")).ToString(), row->GetDataN(S("ACCOUNT")).ToString().trimmed()}
                .join(u' ');
  }
  // Sorting makes the check independent of the order in which the records were added.
  rows.sort();
  // The SIMD order has a quantity of 10 with 4 left, so 4 is stored; the SIMC order has its full 7
  // left and gives 7 in either mode.
  EXPECT_EQ(rows, QStringList({S("SIMC B 7 SIMTA0000001"), S("SIMD S 4 SIMTA0000001")}));

  // Without the balance the whole quantity of the partly filled order is stored.
  Packet->Records()->Clear();
  elements::TStoreOrdersRules::SetRememberedBalance(false);
  // A new dialog is needed to pick up the changed choice. The same two row IDs are used, so the
  // mode alone accounts for the difference.
  auto whole = Open<elements::TdlgStoreOrdersToPacket>(deals);
  txtest::ModalScript again{forms::mrClose};
  whole->OkClick();
  QStringList quantities;
  for (int i = 0; i < Packet->Records()->Count(); ++i)
    quantities << Packet->Records()->GetRecord(i)->GetDataN(S("QUANTITY")).ToString();
  // These are strings, so "10" sorts before "7".
  quantities.sort();
  EXPECT_EQ(quantities, QStringList({S("10"), S("7")}));
}

TEST_F(StoreOwnOrdersOnSimulator, OneSecuritysHintNamesItAndItsBoard) {
  const elements::TDealArray deals = OwnOrders();
  ASSERT_FALSE(deals.empty());
  // One row ID together with the single-security flag makes the dialog look up the security's row,
  // which the hint then needs for its names.
  auto dialog =
      Open<elements::TdlgStoreOrdersToPacket>({deals.front()}, true);
  ASSERT_NE(dialog->SingleSecRow(), nullptr);
  const QString hint = dialog->HintMessage->text();
  // The start and the end of the hint are checked, leaving the security and board names between
  // them free to vary.
  EXPECT_TRUE(hint.startsWith(S("There is 1 order selected for \""))) << hint.toStdString();
  EXPECT_TRUE(hint.endsWith(S("\" board in \"Orders\" table to be saved to order packet."))) << hint.toStdString();
}

TEST_F(StoreOwnOrdersOnSimulator, Screenshots) {
  // Writing pictures into the documentation folder is opt-in, so an ordinary run skips this test.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  // Saving a pixmap does not create missing folders, so the path is made first.
  QDir().mkpath(folder);
  const elements::TDealArray deals = OwnOrders();
  {
    auto accept = Open<elements::TdlgBaseAcceptPacket>(deals);
    accept->show();
    // Without a running event loop the controls are refreshed by hand, and the pending events are
    // processed, before the window is grabbed.
    accept->UpdateActions();
    QApplication::processEvents();
    EXPECT_TRUE(accept->grab().save(folder + S("/accept_packet.png")));
  }
  // Set before opening, so that the picture shows the balance box ticked.
  elements::TStoreOrdersRules::SetRememberedBalance(true);
  auto store = Open<elements::TdlgStoreOrdersToPacket>(deals);
  store->show();
  store->UpdateActions();
  QApplication::processEvents();
  EXPECT_TRUE(store->grab().save(folder + S("/store_orders_packet.png")));
}

}  // namespace
}  // namespace orders_to_packet_live_test
