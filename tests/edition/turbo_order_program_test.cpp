// The one-click order frame in the running program: the edition's main window
// logged on to the simulated trading system as SIMTRADER01, the frame over the
// stock SIMA of board SMST with the program's host, and what the market
// receives when the trader clicks (the library's call log compared whole).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLocale>
#include <QPointer>
#include <chrono>
#include <functional>

#include "connection/session/facade.h"
#include "connection/session/session_prompts.h"
#include "controls/edit/number_edit.h"
#include "edition/confirmation_kv.h"
#include "edition/edition_main.h"
#include "edition/order_dialog.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "edition/turbo_order.h"
#include "edition_program_kit.h"
#include "edition_test_text.h"
#include "forms/forms_test_helpers.h"
#include "main_window_test_kit.h"
#include "marketdata/valuesets/value_sets.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transactions_test_kit.h"

namespace edition::program_turbo {
namespace {

using ::edition::test::S;

constexpr const char* kAccount = "SIMTA0000001";

class TurboInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(program_kit::StartEditionProgram(Positions, Kit));
    InstallConfirmationDialogKV();
    connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
    facade->LoadTableAndRefresh(S("TRDACC"), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([facade] {
      table::TVyxTable* accounts = facade->FindVyxTable(S("TRDACC"));
      table::TVyxTable* secs = facade->FindVyxTable(S("SECURITIES"));
      return accounts && accounts->Records()->Count() > 0 && secs && secs->Records()->Find({S("SMST"), S("SIMA")});
    }));
    // The library's log runs on over the tests of this binary: only what follows counts.
    LogMark = int(Kit.Sim().CallLog().split(u'\n').size()) - 1;
    Security = facade->FindVyxTable(S("SECURITIES"))->Records()->Find({S("SMST"), S("SIMA")});
    Parent = std::make_unique<QWidget>();
    Parent->resize(520, 120);
    Parent->show();
  }

  void TearDown() override {
    Frame.reset();
    Parent.reset();
    Kit.Finish();
    Positions.reset();
    transactions::SetConfirmationDialogClass({});
    transactions::UnregisterTransactionDialogClass(kOrderDialogClass);
  }

  void SetDefaultAccount(const char* Account, const char* Board = "SMST") {
    marketdata::TValueSet* set = Kit.Window->ValueSets()->GetSet(marketdata::vstTrdAccs);
    ASSERT_NE(set, nullptr);
    set->SetDefault(S(Board), Account ? rtl::Variant(S(Account)) : rtl::Variant());
  }

  table::TVyxRecord* FindSecurity(const char* Board, const char* Code) {
    table::TVyxTable* secs = Kit.Window->IvraManagerObject()->FindVyxTable(S("SECURITIES"));
    return secs ? secs->Records()->Find({S(Board), S(Code)}) : nullptr;
  }

  // A turbo click on the buy button answered Yes; what the market received.
  QString TurboBuy(TfrTurboOrder& Frame) {
    Frame.TurboMode->setChecked(true);
    txtest::ModalScript script({forms::mrYes});
    Frame.BuyButton->click();
    EXPECT_TRUE(WaitSent(1)) << Prompts.Answers.join(u'|').toStdString();
    return Sent().join(u'\n');
  }

  // The frame over SIMA's book: offers 100.00 x 5 and 100.10 x 10, bids 99.90 x 20.
  TfrTurboOrder& OpenFrame(const char* Quantity, table::TVyxRecord* Row = nullptr) {
    QFont font;
    font.setPointSize(12);
    Frame = std::make_unique<TfrTurboOrder>(TurboOrderProgramHost(), font, Parent.get());
    Frame->show();
    Frame->SetSecurity(Row ? Row : Security);
    windows::TQuoteIndexArray lines(3);
    lines[0].Direction = u'S', lines[0].Price = 100.00, lines[0].RecNo = 0, lines[0].RunningSum = 5;
    lines[1].Direction = u'S', lines[1].Price = 100.10, lines[1].RecNo = 1, lines[1].RunningSum = 15;
    lines[2].Direction = u'B', lines[2].Price = 99.90, lines[2].RecNo = 2, lines[2].RunningSum = 20;
    Frame->UpdateQuotes(lines);
    Frame->neOrderValue->setText(S(Quantity));
    Frame->neOrderValueChange();
    return *Frame;
  }

  // "NAME parameters" of the transactions the market received, blanks as "_".
  QStringList Sent() {
    QStringList sent;
    const QStringList lines = Kit.Sim().CallLog().split(u'\n');
    for (int i = LogMark; i < lines.size(); ++i)
      if (const QString& line = lines[i]; line.section(u'\t', 1, 1).startsWith(QLatin1String("ZynExecTrans")))
        sent << line.section(u'\t', 3, 3).replace(u' ', u'_');
    return sent;
  }

  bool WaitSent(int Count) {
    return zyntest::WaitUntil([&] { return Sent().size() >= Count; }, std::chrono::seconds(5));
  }

  std::unique_ptr<TmdlPositions> Positions;
  program_kit::KeptJobAnswers Prompts;
  connection::TScopedConnectionPrompts InstalledPrompts{&Prompts};
  mwtest::MainWindowKit Kit;
  table::TVyxRecord* Security = nullptr;
  int LogMark = 0;
  std::unique_ptr<QWidget> Parent;
  std::unique_ptr<TfrTurboOrder> Frame;
};

TEST_F(TurboInTheProgram, TurboClickSendsTheOrderOnceAfterTheConfirmation) {
  SetDefaultAccount(kAccount);
  TfrTurboOrder& frame = OpenFrame("8");
  ASSERT_TRUE(frame.TurboMode->isEnabled());
  ASSERT_TRUE(frame.BuyButton->isEnabled());
  frame.TurboMode->setChecked(true);
  frame.TurboModeClick();
  {
    txtest::ModalScript script({forms::mrYes});
    // A double click: the second one, well inside half a second, is the same order.
    frame.BuyButton->click();
    frame.BuyButton->click();
    ASSERT_TRUE(WaitSent(1)) << Prompts.Answers.join(u'|').toStdString();
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(script.Shown.size(), 1u);
  }
  EXPECT_EQ(Sent().join(u'\n').toStdString(),
            "ORDER_SMSTSIMA________BLS_00001001000000000080000000000SIMTA0000001________________________________P_______"
            "MC0001000000___________________");
}

// The board takes VWAP orders: the weighted price goes out with MKTLIMIT "W"
// and IMMCANCEL "N", and the market takes the order up (filled in full or
// killed), never refusing its type.
TEST_F(TurboInTheProgram, VwapClickSendsTheWeightedPrice) {
  SetDefaultAccount(kAccount);
  TfrTurboOrder& frame = OpenFrame("8");
  ASSERT_TRUE(frame.VwapMode->isEnabled());
  frame.VwapMode->setChecked(true);
  frame.VwapModeClick();
  frame.TurboMode->setChecked(true);
  txtest::ModalScript script({forms::mrYes});
  frame.BuyButton->click();
  ASSERT_TRUE(WaitSent(1)) << Prompts.Answers.join(u'|').toStdString();
  EXPECT_EQ(Sent().join(u'\n').toStdString(),
            "ORDER_SMSTSIMA________BWSN00001000400000000080000000000SIMTA0000001________________________________P_______"
            "MC0001000000___________________");
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !Prompts.Answers.isEmpty(); }));
  EXPECT_EQ(Prompts.Answers.filter(S("not supported")).size(), 0) << Prompts.Answers.join(u'|').toStdString();
}

TEST_F(TurboInTheProgram, DealBoardSendsTheDealToTheNamedFirm) {
  SetDefaultAccount(kAccount, "SMNG");
  table::TVyxRecord* row = FindSecurity("SMNG", "SIMA");
  ASSERT_NE(row, nullptr);
  TfrTurboOrder& frame = OpenFrame("8", row);
  EXPECT_EQ(TurboBuy(frame).toStdString(),
            "NEGDEAL_SMNGSIMA________BSIMTA0000001MC00020000000000100100000000008_______________________________________"
            "___________________________________________________MC0001000000________________");
}

TEST_F(TurboInTheProgram, CcpRepoBoardSendsTheRepoOrder) {
  SetDefaultAccount(kAccount, "CRPO");
  table::TVyxRecord* row = FindSecurity("CRPO", "SIMCR");
  ASSERT_NE(row, nullptr);
  // The engine values the security at its indicative price (251.37 less the
  // discount of 12.50%), and at the central price of ASSETS (250) until the
  // positions module's load of RM_INDICATIVE has come in.
  ASSERT_TRUE(zyntest::WaitUntil([this] {
    table::TVyxTable* rates = Kit.Window->IvraManagerObject()->FindVyxTable(S("RM_INDICATIVE"));
    return rates && rates->Records()->Find({S("SIMCR")});
  }));
  TfrTurboOrder& frame = OpenFrame("8", row);
  // The frame shows the what-if engine's value and hands it on as
  // REPOORDERVALUEHINT, the order's last field.
  EXPECT_DOUBLE_EQ(frame.OrderRepoValue(), 17596.0);
  EXPECT_EQ(frame.LotSizeCaption(), S("Qty: 80, value: 17,596.00 Rouble"));
  EXPECT_EQ(TurboBuy(frame).toStdString(),
            "CCP_REPO_ORDER_CRPOSIMCR___________________MC0001000000SIMTA0000001BL________________0000000008______"
            "000010010______________________________________S_P____________________0000000001759600");
}

TEST_F(TurboInTheProgram, RefusedConfirmationSendsNothing) {
  SetDefaultAccount(kAccount);
  TfrTurboOrder& frame = OpenFrame("8");
  frame.TurboMode->setChecked(true);
  txtest::ModalScript script({forms::mrNo});
  frame.SellButton->click();
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(500));
  EXPECT_EQ(script.Shown.size(), 1u);
  EXPECT_TRUE(Sent().isEmpty()) << Sent().join(u'\n').toStdString();
}

TEST_F(TurboInTheProgram, WithoutDefaultAccountTheOrderDialogOpensPreFilled) {
  SetDefaultAccount(nullptr);
  TfrTurboOrder& frame = OpenFrame("8");
  frame.TurboMode->setChecked(true);
  QString filled;
  txtest::ModalScript script({forms::mrClose, forms::mrCancel});
  script.Inspect = [&](QDialog* Dialog) {
    if (auto* order = dynamic_cast<TdlgTransOrderA*>(Dialog))
      filled = QString(QChar(order->AnnouncedBuySell())) + u' ' + order->frmPrice->edPrice->text() + u' ' +
               order->frmQty->edQty->text();
  };
  frame.BuyButton->click();
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(500));
  ASSERT_EQ(script.Shown.size(), 2u);
  EXPECT_EQ(script.Shown[0].Text, frame.NoDefaultAccount);
  EXPECT_EQ(script.Shown[1].ClassName, S("edition::TdlgTransOrderA"));
  EXPECT_EQ(filled, S("B 100.10 8"));
  EXPECT_TRUE(Sent().isEmpty()) << Sent().join(u'\n').toStdString();
}

}  // namespace
}  // namespace edition::program_turbo
