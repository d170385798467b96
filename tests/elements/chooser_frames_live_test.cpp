// The board and security choosers on the simulated trading system: the board
// list by an order-method mask, and the securities of all boards (each once)
// or of one board, as the session's tables deliver them.
#include "elements/chooser_frames.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "elements/frame_helpers.h"
#include "forms/forms_test_helpers.h"
#include "foundation/tables/bit_masks.h"
#include "table/record.h"
#include "table/view.h"
#include "transactions/engine_dialog.h"
#include "transactions/security_frame.h"
#include "transactions/transactions_test_host.h"
#include "transactions/value_sets_test_kit.h"

namespace chooser_frames_live_test {

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

class ChoosersDialog : public transactions::TdlgBaseHB {
public:
  explicit ChoosersDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Board = new elements::TfrmTransElemBoard(this);
    Sec = new elements::TfrmTransElemSecBoard(this);
    Sec->move(0, 30);
  }
  elements::TfrmTransElemBoard* Board;
  elements::TfrmTransElemSecBoard* Sec;
};

const QString kChoosersDialog = S("TdlgLiveChoosers");

class ChoosersOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(LogonToLayeredMarket("SIMTRADER02")) << fReports.join(u'\n').toStdString();
    for (const char* table : {"BOARDS", "SECURITIES"}) ASSERT_TRUE(Load(table)) << table;
    transactions::RegisterHBDialog<ChoosersDialog>(kChoosersDialog);
    Dialog.reset(static_cast<ChoosersDialog*>(transactions::CreateHBDialog(
        kChoosersDialog, nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter)));
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
  }
  void TearDown() override {
    Dialog.reset();
    transactions::UnregisterTransactionDialogClass(kChoosersDialog);
    Stop();
  }

  TransactionsHostDouble Host;
  std::unique_ptr<ChoosersDialog> Dialog;
};

TEST_F(ChoosersOnSimulator, BoardMaskListsOnlyTheNegotiatedDealsBoard) {
  const QString all = vstest::Column(Dialog->Board->lcBoard->ListSource(), "BOARDID");
  table::TVyxTable* boards = fStore->Tables()->GetTable(S("BOARDS"));
  for (const char* board : {"SMST", "SMBD", "SMNG"}) {
    EXPECT_TRUE(all.split(u',').contains(S(board))) << all.toStdString();
    // The boards the user picked in the board selection: a board not picked
    // reports no order methods.
    table::TVyxRecord* row = boards->Records()->Find({S(board)});
    ASSERT_NE(row, nullptr) << board;
    row->Edit();
    row->SetDataN(S("SYS_USERSTATUS"), true);
    row->Post();
  }
  Dialog->Board->OrderMethods()->Add(0x4, foundation::mmAnyBitSet);
  EXPECT_EQ(vstest::Column(Dialog->Board->lcBoard->ListSource(), "BOARDID"), S("SMNG"));
}

TEST_F(ChoosersOnSimulator, SecuritiesOfAllBoardsOnceOrOfOneBoard) {
  const auto listed = [this] { return vstest::Column(Dialog->Sec->lcSec->ListSource(), "SECCODE").split(u','); };
  // SIMA trades on SMST and SMNG; the unique securities hold it once.
  EXPECT_EQ(listed().count(S("SIMA")), 1) << listed().join(u',').toStdString();
  Dialog->Sec->SetBoardID(S("SMST"));
  QStringList smst = listed();
  smst.sort();
  EXPECT_EQ(smst.join(u','), S("SIMA,SIMB,SIMC,SIMD"));
}

// A dialog of a concrete market compares SYS_MARKETID with the identifier of
// its market type, while the store holds there the market of the row itself.
TEST_F(ChoosersOnSimulator, MarketIdentifierAgainstWhatTheStoreHolds) {
  table::TVyxRecord* sima = fStore->Tables()->GetTable(S("SECURITIES"))->Records()->Find({S("SMST"), S("SIMA")});
  table::TVyxRecord* smst = fStore->Tables()->GetTable(S("BOARDS"))->Records()->Find({S("SMST")});
  ASSERT_NE(sima, nullptr);
  ASSERT_NE(smst, nullptr);
  QString compared;
  ASSERT_TRUE(transactions::MarketIdOf(table::mktEquities, compared));
  const QString security = elements::RowText(sima, S("SYS_MARKETID"));
  const QString board = elements::RowText(smst, S("SYS_MARKETID"));
  std::printf("SYS_MARKETID: security '%s', board '%s'; an equities dialog compares with '%s'\n",
              qPrintable(security), qPrintable(board), qPrintable(compared));
  EXPECT_NE(security, compared);
  EXPECT_NE(board, compared);
  // This session's dialog is of no concrete market: every row is listed.
  EXPECT_TRUE(elements::RowOfDialogMarket(Dialog.get(), sima));
}

}  // namespace
}  // namespace chooser_frames_live_test
