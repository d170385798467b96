// The main window's transfer, over-the-counter trade, confirmation and packet
// handlers: where the other leg of a complex transfer is looked for, which
// legs a packet keeps, the board a transfer security takes; and, logged on to
// the simulated trading system, the entries each window enables (the trade
// status read only in the trades' window), the withdrawal of a trade,
// and the confirmation of 99 and of 100 trades.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTextEdit>
#include <chrono>
#include <map>

#include "connection/logon_test_setup.h"
#include "connection/session/facade.h"
#include "controls/actions/contexts.h"
#include "call_log_fields.h"
#include "edition/edition_texts.h"
#include "edition/recording_dialog.h"
#include "edition/transfer_handlers.h"
#include "edition/wd_packets.h"
#include "edition_test_text.h"
#include "edition_window_kit.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"

namespace edition::transfer_handlers_test {
namespace {

using ::edition::test::S;

TEST(ComplexTransferCopy, TheSaleLooksAtTheNextNumberFirstAndThePurchaseAtThePrevious) {
  struct Case {
    int64_t OrderNo;
    bool Sale;
    int64_t First, Second;
  };
  const Case cases[] = {{500, true, 501, 499}, {500, false, 499, 501}, {1, true, 2, 0}};
  for (const Case& c : cases) {
    const std::array<int64_t, 2> numbers = TransferCounterpartNumbers(c.OrderNo, c.Sale);
    EXPECT_EQ(numbers[0], c.First) << c.OrderNo << (c.Sale ? " sale" : " purchase");
    EXPECT_EQ(numbers[1], c.Second) << c.OrderNo << (c.Sale ? " sale" : " purchase");
  }
}

// Of several selected legs only the sales stay; one selected row stays
// whatever its side.
TEST(SaveToPacket, SeveralSelectedLegsKeepTheirSalesOnly) {
  vstest::StorePtr store(new table::TVyxStore(S("LEGS")));
  table::TVyxTable* legs = vstest::AddTable(store.get(), "LEGS", {"ORDERNO", "BUYSELL"}, "ORDERNO");
  struct Case {
    const char* Sides;  // of the selected rows, in selection order
    const char* Kept;
  };
  const Case cases[] = {{"BS", "S"}, {"SB", "S"}, {"B", "B"}, {"S", "S"}, {"SBBS", "SS"}, {"BB", ""}};
  int number = 0;
  for (const Case& c : cases) {
    table::TVyxGridBookmarks selection(nullptr);
    for (const char side : std::string(c.Sides)) {
      vstest::AddRow(legs, {QByteArray::number(++number).constData(), std::string(1, side).c_str()});
      selection.Append(legs->Records()->GetRecord(legs->Records()->Count() - 1));
    }
    EXPECT_EQ(KeepSellLegsSelected(&selection), QByteArray(c.Sides) != QByteArray(c.Kept)) << c.Sides;
    QString kept;
    for (int i = 0; i < selection.Count(); ++i) kept += rtl::VarToStr(selection.GetItem(i)->GetDataN(S("BUYSELL")));
    EXPECT_EQ(kept, S(c.Kept)) << c.Sides;
  }
}

TEST(TransferSecurity, TheFirstBoardTakingTransfersInTheTablesOrder) {
  vstest::StorePtr store(new table::TVyxStore(S("HB")));
  table::TVyxTable* boards = vstest::AddTable(store.get(), "BOARDS", {"BOARDID"}, "BOARDID");
  for (const char* board : {"TQBR", "TRF1", "TRF2"}) vstest::AddRow(boards, {board});
  std::map<QString, uint32_t> methods{{S("TQBR"), 0x3}, {S("TRF1"), 0x8}, {S("TRF2"), 0x9}};
  const auto of = [&methods](const QString& Board) { return methods[Board]; };
  EXPECT_EQ(FirstTransferBoard(boards, of), S("TRF1"));
  methods[S("TRF1")] = 0x4;
  EXPECT_EQ(FirstTransferBoard(boards, of), S("TRF2"));
  methods[S("TRF2")] = 0x3;
  EXPECT_EQ(FirstTransferBoard(boards, of), QString());
  EXPECT_EQ(FirstTransferBoard(nullptr, of), QString());
}

// The parameter strings of every call of Transaction in the library's log, in order.
QStringList CallsOf(zyntest::SimLibrary& Sim, const char* Transaction) {
  return test::SentParams(Sim.CallLog(), Transaction);
}

class TransferHandlers : public EditionWindowTest {
protected:
  void SetUp() override {
    InitEditionTexts();
    RegisterRecordingDialog(S("TdlgTransExtTradeA"));
    ClearRecordedDialogs();
    EditionWindowTest::SetUp();
  }
  void TearDown() override {
    EditionWindowTest::TearDown();
    transactions::UnregisterTransactionDialogClass(S("TdlgTransExtTradeA"));
    ClearRecordedDialogs();
    zyntest::LoadRoles();
    foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
  }

  TfmMain& Main() { return *static_cast<TfmMain*>(fKit.Window.get()); }

  // The window of Code active with the row whose Column is Value in focus
  // and alone selected; null when the row does not arrive.
  windows::TfrBaseBrowse* Focus(const char* Code, const char* Column, int64_t Value) {
    windows::TfrBaseBrowse* window = OpenWindowOf<windows::TfrBaseBrowse>(S(Code));
    if (!window) {
      fKit.OpenTableWindow(Code);
      QApplication::processEvents();
      window = OpenWindowOf<windows::TfrBaseBrowse>(S(Code));
    }
    if (!window) return nullptr;
    table::TVyxView* rows = window->GetGridView() ? window->GetGridView() : window->GetDataSet();
    int index = -1;
    zyntest::WaitUntil([&] {
      for (int i = 0; rows && i < rows->Records()->Count() && index < 0; ++i)
        if (rows->Records()->GetItem(i)->GetDataN(S(Column)).ToInt64() == Value) index = i;
      return index >= 0;
    });
    if (index < 0) return nullptr;
    window->SetFocused(QPoint(0, index));
    if (controls::TMDIFrame* frame = window->Frame())
      if (controls::TMDILayer* layer = frame->Layer()) layer->SetActiveFrame(frame);
    window->GetSelection()->Clear();
    window->GetSelection()->Append(window->GetCurrent());
    return window;
  }

  // The entries of Names whose update handler enables them now, in the order given.
  QString Enabled(std::initializer_list<const char*> Names) {
    static const std::pair<const char*, void (TfmMain::*)(QObject*)> kUpdates[] = {
        {"ExtTradeWD", &TfmMain::ExtTradeWDUpdate},       {"ExtTradeEdit", &TfmMain::ExtTradeWDUpdate},
        {"ExtTradeCopy", &TfmMain::ExtTradeCopyUpdate},   {"ExtTradeEnterToolbar", &TfmMain::ExtTradeEnterToolbarUpdate},
        {"SaveToPacket", &TfmMain::SaveToPacketUpdate},   {"AcceptPacket", &TfmMain::AcceptPacketUpdate},
        {"SecTransferWd", &TfmMain::SecTransferWdUpdate}, {"TransferInfo", &TfmMain::TransferInfoUpdate},
        {"CopyQuote", &TfmMain::CopyQuoteUpdate},         {"ConfirmTrades", &TfmMain::ConfirmTradesUpdate},
        {"NegdealWdNB", &TfmMain::NegdealWdNBUpdate},
        {"BktRepoNegdealFromToolbar", &TfmMain::BktRepoNegdealFromToolbarUpdate}};
    QStringList on;
    for (const char* name : Names) {
      QAction action;
      action.setObjectName(S(name));
      for (const auto& [entry, handler] : kUpdates)
        if (QLatin1String(name) == QLatin1String(entry)) (Main().*handler)(&action);
      if (action.isEnabled()) on << S(name);
    }
    return on.join(u' ');
  }
};

// Each window enables the entries of its own rows; the trade's status is
// read only where the rows are trades (elsewhere the column is missing).
TEST_F(TransferHandlers, EachWindowEnablesTheEntriesOfItsRows) {
  struct Case {
    const char* Code;
    const char* Column;
    int64_t Value;
    const char* On;
  };
  const Case cases[] = {
      {"SentNegdeals", "DEALNO", 690102, "SaveToPacket"},
      {"ReceivedNegdeals", "DEALNO", 700001, "AcceptPacket"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " " + std::to_string(c.Value));
    ASSERT_NE(Focus(c.Code, c.Column, c.Value), nullptr);
    // Only the trades' rows have a trade status, only the securities' a
    // security type: reading either anywhere else would throw.
    EXPECT_NO_THROW(Enabled({"ExtTradeWD", "BktRepoNegdealFromToolbar"}));
    EXPECT_EQ(Enabled({"ExtTradeWD", "ExtTradeEdit", "ExtTradeCopy", "ExtTradeEnterToolbar", "SaveToPacket",
                       "AcceptPacket", "SecTransferWd", "TransferInfo", "CopyQuote", "ConfirmTrades", "NegdealWdNB"})
                  .toStdString(),
              c.On);
  }
}

// A trade withdrawn by its number after the question naming it; a No sends nothing.
TEST_F(TransferHandlers, ATradeIsWithdrawnAfterTheQuestionNamingIt) {
  auto* withdraw = dynamic_cast<controls::TVyxContextAction*>(fKit.Window->MainAction(S("ExtTradeWD")));
  ASSERT_NE(withdraw, nullptr);
  for (int answer : {int(forms::mrNo), int(forms::mrYes)}) {
    QStringList asked;
    txtest::ModalScript script{answer, forms::mrClose};
    script.Inspect = [&asked](QDialog* Shown) {
      if (auto* c = qobject_cast<transactions::TdlgTransConfirmation*>(Shown))
        asked << c->reSubject()->toPlainText().trimmed();
    };
    const int before = int(CallsOf(fKit.Sim(), "WD_EXT_TRADE").size());
    rtl::Ref<table::IVyxContext> context(new controls::TVyxContext(withdraw));
    context->GetParams()->Clear();
    context->GetParams()->Put(S("TRADENO"), S("9100901"));
    Main().ExtTradeWDExecute(withdraw, context);
    if (answer == forms::mrYes) zyntest::WaitUntil([&] { return int(CallsOf(fKit.Sim(), "WD_EXT_TRADE").size()) > before; });
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(S("withdraw over the counter trade #9100901"))) << asked[0].toStdString();
    const QStringList sent = CallsOf(fKit.Sim(), "WD_EXT_TRADE").mid(before);
    ASSERT_EQ(sent.size(), answer == forms::mrYes ? 1 : 0);
    if (!sent.isEmpty()) EXPECT_EQ(sent[0].left(12).toLongLong(), 9100901);
  }
}

// 99 selected trades go in one confirmation, in the order they arrived; 100
// are refused with the limit.
TEST_F(TransferHandlers, NinetyNineTradesAreConfirmedAndAHundredRefused) {
  table::TVyxStore* store = fKit.Window->MainStore();
  table::TVyxTable* trades = vstest::AddTable(store, "SYS_CONFIRM_CASE", {"TRADENO", "BUYSELL", "FIRMID"}, "TRADENO");
  // Arrival order 1..100; the numbers run against it, so that neither the
  // numbers nor the selection's order decide.
  for (int i = 0; i < 100; ++i)
    vstest::AddRow(trades, {QByteArray::number(7000 - i).constData(), i % 2 ? "S" : "B",
                            i == 50 ? "MC0002000000" : "MC0001000000"});
  const auto select = [trades](int Count, table::TVyxGridBookmarks& Selection) {
    for (int i = Count - 1; i >= 0; --i) Selection.Append(trades->Records()->GetRecord(i));
  };
  struct Case {
    const char* Role;
    int Count;
    const char* Refusal;      // nullptr: confirmed and sent
    const char* Transaction;  // sent
  };
  const Case cases[] = {
      {"Trader", 100, "Not more than 99 trades can be confirmed at once", nullptr},
      {"Trader", 99, nullptr, "CONFIRM_REPORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Role) + " " + std::to_string(c.Count));
    zyntest::LoadRoles();
    foundation::AccessManager().SetupUserRole(1, 1, S(c.Role));
    table::TVyxGridBookmarks selection(nullptr);
    select(c.Count, selection);
    const int plainBefore = int(CallsOf(fKit.Sim(), "CONFIRM_REPORT").size());
    const int adminBefore = int(CallsOf(fKit.Sim(), "OPR_CONFIRM_REPORT").size());
    QStringList asked;
    txtest::ModalScript script{c.Refusal ? forms::mrClose : forms::mrYes, forms::mrClose};
    script.Inspect = [&asked](QDialog* Shown) {
      if (auto* d = qobject_cast<transactions::TdlgTransConfirmation*>(Shown))
        asked << d->reSubject()->toPlainText().trimmed();
    };
    table::TVyxParams params;
    ConfirmSelectedTrades(Main(), &params, &selection);
    const auto calls = [&] {
      return CallsOf(fKit.Sim(), "CONFIRM_REPORT").mid(plainBefore) +
             CallsOf(fKit.Sim(), "OPR_CONFIRM_REPORT").mid(adminBefore);
    };
    if (!c.Refusal) zyntest::WaitUntil([&] { return !calls().isEmpty(); });
    const QStringList sent = calls();
    if (c.Refusal) {
      ASSERT_FALSE(script.Shown.empty());
      EXPECT_EQ(script.Shown[0].Text, S(c.Refusal));
      EXPECT_TRUE(asked.isEmpty());
      EXPECT_TRUE(sent.isEmpty());
      continue;
    }
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(S("confirm %1 trades").arg(c.Count))) << asked[0].toStdString();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(CallsOf(fKit.Sim(), c.Transaction).size(),
              (c.Transaction == std::string("CONFIRM_REPORT") ? plainBefore : adminBefore) + 1);
    // The administrator's names the firm's user first.
    const QString numbers = c.Transaction == std::string("OPR_CONFIRM_REPORT") ? sent[0].mid(12) : sent[0];
    if (c.Transaction == std::string("OPR_CONFIRM_REPORT")) EXPECT_FALSE(sent[0].left(12).trimmed().isEmpty());
    EXPECT_TRUE(numbers.startsWith(QString::number(c.Count))) << sent[0].left(40).toStdString();
    // Every trade number once, in arrival order: 7000 downwards.
    qsizetype at = 0;
    for (int i = 0; i < c.Count; ++i) {
      const qsizetype found = sent[0].indexOf(QString::number(7000 - i).rightJustified(12, u'0'), at);
      ASSERT_GE(found, at) << 7000 - i;
      at = found + 12;
    }
  }
}

}  // namespace
}  // namespace edition::transfer_handlers_test
