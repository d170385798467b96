// The client frame on the simulated trading system: an order entered through
// the framework's test order dialog with the account and client the frame
// offers books to them, and the exchange's ORDERS
// row holds the account, the client code and the reference the frame sent.
#include "elements/client_code_frame.h"
#include "elements/plain_account_frames.h"
#include "elements/live_order_kit.h"

#include <gtest/gtest.h>

#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "forms/forms_test_helpers.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transactions_test_host.h"
#include "connection/session/session_prompts.h"
#include "foundation/settings/engine_settings.h"
#include "transactions/engine_test_dialog.h"
#include "transactions/lot_size_warning.h"

#include <QPointer>

namespace account_frames_live_test {

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The framework's test order dialog with the client frame beside its own.
class ClientOrderDialog : public txtest::EngineTestDialog {
public:
  explicit ClientOrderDialog(const transactions::TTransactionDialogArgs& Args) : EngineTestDialog(Args) {
    Client = new elements::TfrmTransElemTrdAccGroup(BuySell);
    Client->move(8, 100);
  }
  elements::TfrmTransElemTrdAccGroup* Client;
};

// The key of the dialog class in the registry: SetUp registers under it, Open creates by it and
// TearDown unregisters it.
const QString kClientOrderDialog = S("TdlgLiveClientOrder");

class ClientFrameOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  // A failed ASSERT leaves SetUp early, yet GoogleTest still calls TearDown, which therefore has
  // to cope with a null Dialog and an empty fShownPrompts.
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    for (const char* table : {"BOARDS", "SECURITIES", "TRDACC", "CLIENTCODES", "TRDACC_CLIENTCODE"})
      ASSERT_TRUE(Load(table)) << table;
    transactions::RegisterHBDialog<ClientOrderDialog>(kClientOrderDialog);
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    // With confirmation and asynchronous sending off, the order test can count on exactly one
    // prompt after OK, the one that begins with "ok: ".
    profile->ConfirmTransactions = false;
    profile->AsyncTransactions = false;
    fShownPrompts = std::make_unique<connection::TScopedConnectionPrompts>(&Prompts);
    transactions::LotSizeHistory().Attach(fManager.get(), fStore.get());
  }
  // Undoes SetUp roughly backwards. The dialog goes while its class, the prompt handler and the
  // session are still there, and the lot-size history lets go of the raw manager and store
  // pointers before the session stops.
  void TearDown() override {
    delete Dialog.data();
    transactions::UnregisterTransactionDialogClass(kClientOrderDialog);
    transactions::LotSizeHistory().Attach(nullptr, nullptr);
    fShownPrompts.reset();
    Stop();
  }

  // Restoring an empty parameter set before showing the dialog means that the values the test
  // types are the only ones it supplies.
  void Open() {
    Dialog = static_cast<ClientOrderDialog*>(transactions::CreateHBDialog(
        kClientOrderDialog, nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter));
    Client = Dialog->Client;
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
    Dialog->show();
  }

  // Polls until the dialog has deleted itself, which the QPointer reports by turning null.
  // UpdateActions is called by hand on each poll, and only while the dialog exists.
  bool WaitClosed() {
    return zyntest::WaitUntil([&] {
      if (Dialog) Dialog->UpdateActions();
      return Dialog.isNull();
    });
  }

  TransactionsHostDouble Host;
  QPointer<ClientOrderDialog> Dialog;
  // Set by Open and borrowed from the dialog, so it is not to be used once WaitClosed has returned
  // true.
  elements::TfrmTransElemTrdAccGroup* Client = nullptr;
  elementstest::AnswerPrompts Prompts;
  // Declared after Prompts because it holds its address: members are destroyed in reverse order,
  // so the guard goes first even without the reset in TearDown.
  std::unique_ptr<connection::TScopedConnectionPrompts> fShownPrompts;
};

// Fills the client frame and the framework's own fields, presses OK, waits for the dialog to close
// and then looks for the order in the exchange's table.
TEST_F(ClientFrameOnSimulator, OrderFromTheDialogBooksToTheGatheredAccountClientAndReference) {
  Open();
  ASSERT_EQ(Client->LinkingMode(), elements::lmHB);
  ASSERT_TRUE(Client->DedicatedClientCode());
  Client->lcTrdAcc->SetKeyValue(S("SIMTA0001001"));
  Client->lcClient->SetKeyValue(S("CL0002"));
  Client->lcBrokerRef->setText(S("REF 77"));
  Dialog->Plain->Board()->setText(S("SMST"));
  Dialog->Plain->Security()->setText(S("SIMA"));
  Dialog->Plain->Price()->setText(S("90.00"));
  Dialog->Plain->Quantity()->setText(S("1"));
  Dialog->OkClick();
  ASSERT_TRUE(WaitClosed()) << Prompts.Shown.join(u'\n').toStdString() << fReports.join(u'\n').toStdString();
  ASSERT_EQ(Prompts.Shown.size(), 1);
  ASSERT_TRUE(Prompts.Shown[0].startsWith(S("ok: "))) << Prompts.Shown[0].toStdString();

  // ORDERS is not among the tables SetUp loads. It is loaded here, after the reply, so that it can
  // contain the new order.
  ASSERT_TRUE(Load("ORDERS"));
  table::TVyxTable* orders = fStore->Tables()->FindTable(S("ORDERS"));
  ASSERT_NE(orders, nullptr);
  bool found = false;
  for (int i = 0; i < orders->Records()->Count() && !found; ++i) {
    table::TVyxRecord* row = orders->Records()->GetRecord(i);
    // The reference typed above identifies the order, so rows that belong to other orders are
    // skipped.
    if (table::AsString(row, S("BROKERREF")) != QLatin1String("REF 77")) continue;
    found = true;
    EXPECT_EQ(row->GetDataN(S("ACCOUNT")).ToString(), S("SIMTA0001001"));
    EXPECT_EQ(row->GetDataN(S("CLIENTCODE")).ToString(), S("CL0002"));
  }
  // The account and client checks run only inside a matching row. Without this line a missing
  // order would pass unnoticed.
  EXPECT_TRUE(found);
}

class AccountSecDialog : public transactions::TdlgBaseHB {
public:
  explicit AccountSecDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Frame = new elements::TfrmTransElemTrdAccSec(this);
  }
  elements::TfrmTransElemTrdAccSec* Frame;
};

const QString kAccountSecDialog = S("TdlgLiveAccountSec");

// The securities come from the market's unique-securities table, narrowed by
// the dialog's filter set; absent parameters clear both lookups.
TEST_F(ClientFrameOnSimulator, AccountAndSecurityFrameListsTheFilteredUniqueSecurities) {
  transactions::RegisterHBDialog<AccountSecDialog>(kAccountSecDialog);
  // This dialog is owned by the test itself, so the fixture's Dialog stays null and TearDown has
  // nothing to delete.
  std::unique_ptr<AccountSecDialog> dialog(static_cast<AccountSecDialog*>(transactions::CreateHBDialog(
      kAccountSecDialog, nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter)));
  elements::TfrmTransElemTrdAccSec* frame = dialog->Frame;
  const int all = frame->lcSec->ListSource()->Records()->Count();
  ASSERT_GT(all, 1);
  // The drop-down shows at least eight rows and grows with the list: 3 securities would give 8,
  // and 20 would give 20.
  EXPECT_EQ(frame->lcSec->DropDownCount(), std::max(all, 8));
  // The filter acts on the list of the open dialog at once, and it is still in force when SIMA is
  // restored below.
  frame->SecurityFilter()->Put(S("SECCODE"), S("SIMA"));
  EXPECT_EQ(frame->lcSec->ListSource()->Records()->Count(), 1);

  table::TVyxParams shown;
  shown.Put(S("TRDACCID"), S("SIMTA0001001"));
  shown.Put(S("SECCODE"), S("SIMA"));
  dialog->RestoreParams(&shown);
  EXPECT_TRUE(frame->InputAccepted());
  table::TVyxParams sent;
  frame->GatherParams(&sent);
  EXPECT_EQ(sent.Get(S("TRDACCID")).ToString(), S("SIMTA0001001"));
  EXPECT_EQ(sent.Get(S("SECCODE")).ToString(), S("SIMA"));

  table::TVyxParams none;
  dialog->RestoreParams(&none);
  EXPECT_FALSE(frame->InputAccepted());
  table::TVyxParams cleared;
  frame->GatherParams(&cleared);
  // A cleared lookup still sends its SECCODE parameter, only without a value, so both its presence
  // and its emptiness are checked.
  ASSERT_NE(cleared.Find(S("SECCODE")), nullptr);
  EXPECT_TRUE(cleared.Get(S("SECCODE")).IsNull() || cleared.Get(S("SECCODE")).IsEmpty());
  EXPECT_TRUE(cleared.Get(S("TRDACCID")).IsNull() || cleared.Get(S("TRDACCID")).IsEmpty());
  // The dialog is destroyed before its class is unregistered and before TearDown stops the session
  // whose store it uses.
  dialog.reset();
  transactions::UnregisterTransactionDialogClass(kAccountSecDialog);
}

}  // namespace

}  // namespace account_frames_live_test
