// The firm and counterparty frames on the simulated trading system: the
// second-level firms of a clearing firm arrive with the bank accounts the
// frame loads, and the negotiated-deal board refuses one of the two
// counterparty types.
#include "elements/firm_frames.h"

#include <gtest/gtest.h>

#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "forms/forms_test_helpers.h"
#include "table/record.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/engine_dialog.h"
#include "transactions/transactions_test_host.h"
#include "transactions/value_sets_test_kit.h"

namespace firm_frames_live_test {

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

class FirmsDialog : public transactions::TdlgBaseHB {
public:
  explicit FirmsDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Firm = new elements::TfrmTransElemFirm(this);
    // The firm's clearing firm in the simulated market.
    Firm->SetClearingFirmID(S("MC0006000000"));
    CpFirm = new elements::TfrmTransElemCpFirm(this);
    CpFirm->move(0, 40);
  }
  elements::TfrmTransElemFirm* Firm;
  elements::TfrmTransElemCpFirm* CpFirm;
};

const QString kFirmsDialog = S("TdlgLiveFirms");

class FirmFramesOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    // A trader of a second-level firm: the trading system shows it its own
    // bank accounts, among them the one its clearing firm settles.
    ASSERT_TRUE(LogonToLayeredMarket("SIMTRADER02")) << fReports.join(u'\n').toStdString();
    for (const char* table : {"BOARDS", "FIRMS"}) ASSERT_TRUE(Load(table)) << table;
    transactions::RegisterHBDialog<FirmsDialog>(kFirmsDialog);
    Dialog.reset(static_cast<FirmsDialog*>(transactions::CreateHBDialog(kFirmsDialog, nullptr, fManager.get(),
                                                                        fStore.get(), nullptr, transactions::dmEnter)));
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
  }
  void TearDown() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(kFirmsDialog);
    Stop();
  }

  TransactionsHostDouble Host;
  std::unique_ptr<FirmsDialog> Dialog;
};

TEST_F(FirmFramesOnSimulator, ClearingFirmListsItsSecondLevelFirmsOnceTheBankAccountsArrive) {
  const auto listed = [this] { return vstest::Column(Dialog->Firm->lcFirm->ListSource(), "FIRMID"); };
  ASSERT_TRUE(zyntest::WaitUntil([&] { return listed().contains(S("MC0002000000")); })) << listed().toStdString();
  EXPECT_EQ(listed(), S("MC0002000000,MC0006000000"));
}

TEST_F(FirmFramesOnSimulator, NegotiatedDealBoardHidesTheTypeItsOrderMethodsLack) {
  table::TVyxTable* boards = fStore->Tables()->GetTable(S("BOARDS"));
  table::TVyxRecord* negotiated = boards->Records()->Find({S("SMNG")});
  ASSERT_NE(negotiated, nullptr);
  // The board the user picked in the board selection.
  negotiated->Edit();
  negotiated->SetDataN(S("SYS_USERSTATUS"), true);
  negotiated->Post();
  Dialog->BoardChanged(negotiated);
  ASSERT_EQ(Dialog->CurrentOrderMethods() & (3u << 18), 1u << 18);
  const QString listed = vstest::Column(Dialog->CpFirm->lcCpFirm->ListSource(), "FIRMID");
  EXPECT_TRUE(listed.contains(S("MC0005000000"))) << listed.toStdString();
  EXPECT_FALSE(listed.contains(S("MC0004000000"))) << listed.toStdString();
  EXPECT_TRUE(listed.contains(S("MC0001000000"))) << listed.toStdString();
}

}  // namespace

}  // namespace firm_frames_live_test
