// The client frame on the simulated trading system: an order entered with
// the account and client it offers books to them, and the exchange's ORDERS
// row holds the account, the client code and the reference the frame sent.
#include "elements/client_code_frame.h"

#include <gtest/gtest.h>

#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "forms/forms_test_helpers.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "transactions/transactions_test_host.h"
#include "connection/library/jobs.h"
#include "rtl/delegate.h"

namespace account_frames_live_test {

namespace {

class OrderDialog : public transactions::TdlgBaseHB {
public:
  explicit OrderDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Frame = new elements::TfrmTransElemTrdAccGroup(this);
  }
  QString DefaultTransName() override { return QStringLiteral("ORDER"); }
  void GatherParams(table::TVyxParams* Params) override {
    TdlgBaseHB::GatherParams(Params);
    Params->Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
    Params->Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
    Params->Put(QStringLiteral("BUYSELL"), QStringLiteral("B"));
    Params->Put(QStringLiteral("MKTLIMIT"), QStringLiteral("L"));
    Params->Put(QStringLiteral("PRICE"), 90.0);
    Params->Put(QStringLiteral("QUANTITY"), 1);
  }
  void Done(QObject*, connection::TZarelJob* Job) {
    Succeeded = Job->Success();
    Message = Job->ErrorMsg();
    Finished = true;
  }
  elements::TfrmTransElemTrdAccGroup* Frame;
  bool Finished = false;
  bool Succeeded = false;
  QString Message;
};

const QString kOrderDialog = QStringLiteral("TdlgLiveAccountOrder");

class ClientFrameOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    for (const char* table : {"BOARDS", "SECURITIES", "TRDACC", "CLIENTCODES", "TRDACC_CLIENTCODE"})
      ASSERT_TRUE(Load(table)) << table;
    transactions::RegisterHBDialog<OrderDialog>(kOrderDialog);
  }
  void TearDown() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(kOrderDialog);
    Stop();
  }
  TransactionsHostDouble Host;
  std::unique_ptr<OrderDialog> Dialog;
};

TEST_F(ClientFrameOnSimulator, OrderBooksToTheGatheredAccountClientAndReference) {
  Dialog.reset(static_cast<OrderDialog*>(transactions::CreateHBDialog(kOrderDialog, nullptr, fManager.get(),
                                                                      fStore.get(), nullptr, transactions::dmEnter)));
  elements::TfrmTransElemTrdAccGroup* frame = Dialog->Frame;
  ASSERT_EQ(frame->LinkingMode(), elements::lmHB);
  ASSERT_TRUE(frame->DedicatedClientCode());
  frame->lcTrdAcc->SetKeyValue(QStringLiteral("SIMTA0001001"));
  frame->lcClient->SetKeyValue(QStringLiteral("CL0002"));
  frame->lcBrokerRef->setText(QStringLiteral("REF 77"));
  table::TVyxParams params;
  Dialog->GatherParams(&params);
  ASSERT_EQ(params.Get(QStringLiteral("ACCOUNT")).ToString(), QStringLiteral("SIMTA0001001"));
  ASSERT_EQ(params.Get(QStringLiteral("CLIENTCODE")).ToString(), QStringLiteral("CL0002"));
  fManager->Execute(QStringLiteral("ORDER"), &params, rtl::MakeDelegate(Dialog.get(), &OrderDialog::Done), 0, {},
                    nullptr);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Dialog->Finished; })) << fReports.join(u'\n').toStdString();
  ASSERT_TRUE(Dialog->Succeeded) << Dialog->Message.toStdString();

  ASSERT_TRUE(Load("ORDERS"));
  table::TVyxTable* orders = fStore->Tables()->FindTable(QStringLiteral("ORDERS"));
  ASSERT_NE(orders, nullptr);
  bool found = false;
  for (int i = 0; i < orders->Records()->Count() && !found; ++i) {
    table::TVyxRecord* row = orders->Records()->GetRecord(i);
    if (row->GetDataN(QStringLiteral("BROKERREF")).ToString() != QLatin1String("REF 77")) continue;
    found = true;
    EXPECT_EQ(row->GetDataN(QStringLiteral("ACCOUNT")).ToString(), QStringLiteral("SIMTA0001001"));
    EXPECT_EQ(row->GetDataN(QStringLiteral("CLIENTCODE")).ToString(), QStringLiteral("CL0002"));
  }
  EXPECT_TRUE(found);
}

}  // namespace

}  // namespace account_frames_live_test
