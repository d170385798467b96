// The exchange packet on the simulated market's store without a connection:
// the split of one client's money (groups at the threshold, the weights, the
// balance issue rounded up to a whole lot, the kopeck rounding), the sell
// board the main window opens it with, the source rows a sell board gives
// and their client groups, the threshold and balance-issue controls, the
// refusals (a price of zero, weights not summing to 100), the rows saved
// into the packet once per group, and the choices kept for the next dialog;
// then in the edition's main window logged on to the simulated trading
// system, from its action to the deals executed from the packet dialog (a
// picture of the dialog under docs/screenshots when VYX_SCREENSHOTS is set).
#include "edition/exchange_packet.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <tuple>

#include "controls/actions/context_action.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/packet_frames_kv.h"
#include "elements/chooser_frames.h"
#include "elements/order_entry_kit.h"
#include "forms/task_dialog.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/stored_params.h"
#include "table/params.h"
#include "table/record_helpers.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/xml_filters.h"
#include "transactions/packet_kinds.h"
#include "transactions/transactions_test_kit.h"
#include "packet_program_kit.h"
#include "table_actions/contained_action.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/import/trading_system_import.h"

namespace edition {
namespace exchange_packet_test {
namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

using Shares = std::array<TExchangeShare, kExchangeTargets>;

// An expected row. It compares with a TExchangeLine field by field, the money within 1e-9 because
// products of doubles need not match the written decimals exactly.
struct Line {
  int Target;
  int64_t Quantity;
  double Money;
  bool operator==(const TExchangeLine& Other) const {
    return Target == Other.Target && Quantity == Other.Quantity && std::abs(Money - Other.Money) < 1e-9;
  }
};

// A group of at most Threshold securities buys the balance issue alone. A larger one gives the
// other targets their weight's share of the amount, rounded down to whole lots, and the balance
// issue the remainder, rounded up, as the last row whatever its position.
TEST(ExchangeSplit, ClientGroupsAreSplitOverTheTargetsWithTheBalanceIssueTakingTheRest) {
  struct Case {
    const char* Name;
    double Amount;
    double Quantity;
    int Threshold;
    Shares Targets;
    int Balance;
    std::vector<Line> Lines;
  };
  // The fourth case worked through: 30% of 20000 is 6000, or 24 lots at 250; 20% is 4000, or 40
  // lots at 99.95 for 3998. The 10002 left come to 9.99 lots at 1001.50, so 10 are bought for
  // 10015. The balance issue's own weight of 0.5 does not enter.
  const Case cases[] = {
      {"3 shares for 3,000 at most the threshold: the balance issue alone, one lot more",
       3000, 3, 10, {{{1001.50, 0.5}, {500, 0.5}, {100, 0}}}, 0, {{0, 3, 3004.50}}},
      {"10 shares is still at most the threshold", 10000, 10, 10, {{{1000, 0.5}, {500, 0.5}, {100, 0}}}, 0,
       {{0, 10, 10000}}},
      {"50, 50, 0 with the third the balance issue: halves, the rest rounded up to a lot",
       10000, 20, 10, {{{300, 0.5}, {700, 0.5}, {99.95, 0}}}, 2, {{0, 16, 4800}, {1, 7, 4900}, {2, 4, 399.80}}},
      {"11 shares is above a threshold of 10", 20000, 11, 10, {{{1001.50, 0.5}, {250, 0.3}, {99.95, 0.2}}}, 0,
       {{1, 24, 6000}, {2, 40, 3998}, {0, 10, 10015}}},
      {"an amount that buys whole lots takes no lot more", 2000, 2, 10, {{{1000, 1}, {1, 0}, {1, 0}}}, 0,
       {{0, 2, 2000}}},
      {"a lot of 1.005 costs 1.01: the rounding is decimal, so 1.01 needs no second lot", 1.01, 1, 10,
       {{{1.005, 1}, {1, 0}, {1, 0}}}, 0, {{0, 1, 1.01}}},
      {"a weighted target too dear for its share gets no row", 1000, 50, 10, {{{600, 0.5}, {200, 0.5}, {1, 0}}}, 1,
       {{1, 5, 1000}}},
      {"nothing raised: nothing bought", 0, 5, 10, {{{100, 1}, {1, 0}, {1, 0}}}, 0, {}},
  };
  for (const Case& c : cases) {
    const std::vector<TExchangeLine> lines = SplitExchangeAmount(c.Amount, c.Quantity, c.Threshold, c.Targets, c.Balance);
    // Asserted since the loop indexes both lists by the same i; a shorter expected list would be
    // read past its end.
    ASSERT_EQ(lines.size(), c.Lines.size()) << c.Name;
    double total = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(c.Lines[i] == lines[i]) << c.Name << ": row " << i << " is target " << lines[i].Target << ", "
                                          << lines[i].Quantity << " lots, " << lines[i].Money;
      total += lines[i].Money;
    }
    // Rounding the rest up means that the money spent is not below the amount: in the third case
    // 4800 + 4900 + 399.80 make 10099.80 for 10000.
    if (!lines.empty()) {
      EXPECT_GE(total + 1e-9, c.Amount) << c.Name;
    }
  }
}

// 1.005 has no exact binary form and is stored slightly below its value, so rounding 100 times it
// in plain binary arithmetic would give 1.00. The negative case shows that halves move away from
// zero, not upwards.
TEST(ExchangeSplit, MoneyRoundsToKopecksHalfAwayFromZero) {
  EXPECT_DOUBLE_EQ(RoundExchangeMoney(1.005), 1.01);
  EXPECT_DOUBLE_EQ(RoundExchangeMoney(2.675), 2.68);
  EXPECT_DOUBLE_EQ(RoundExchangeMoney(-1.005), -1.01);
  EXPECT_DOUBLE_EQ(RoundExchangeMoney(3004.5), 3004.5);
}

// Works on the parameters alone, without a dialog. A SELLBOARD that ends in BB stays, another is
// replaced from the table, and SECBOARD has to come through unchanged.
TEST(ExchangeSellBoard, ABoardNotOfBBGivesWayToTheFirstThatIs) {
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(S("T"))};
  table::TVyxTable* table = vstest::AddTable(store.get(), "BOARDS", {"BOARDID"}, "BOARDID");
  // Row order matters: SMST comes first but does not qualify, and EXBB precedes ZZBB, so a result
  // of EXBB shows that the first match was taken.
  for (const char* id : {"SMST", "EXBB", "ZZBB"}) elementstest::AddStoreRow(table, {{"BOARDID", S(id)}});
  struct Case {
    const char* Given;  // nullptr: no SELLBOARD parameter
    const char* Expect;  // nullptr: none afterwards
    bool WithBoards;
  };
  // An absent SELLBOARD stays absent, whereas an empty one counts as given and is filled with
  // EXBB. Without a BOARDS table there is nothing to choose from and the parameter is removed.
  const Case cases[] = {
      {"SMST", "EXBB", true}, {"ZZBB", "ZZBB", true}, {"", "EXBB", true},
      {"exbb", "EXBB", true},  // the suffix is compared case-sensitively
      {nullptr, nullptr, true}, {"SMST", nullptr, false},
  };
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S("PSAU"));
    if (c.Given) params.Put(S("SELLBOARD"), S(c.Given));
    ChooseExchangeSellBoard(&params, c.WithBoards ? table : nullptr);
    // Find gives null for a parameter that is not there, which tells a removed SELLBOARD from an
    // empty one.
    const table::TVyxParam* sell = params.Find(S("SELLBOARD"));
    if (c.Expect) {
      ASSERT_NE(sell, nullptr) << (c.Given ? c.Given : "none");
      EXPECT_EQ(sell->Value().ToString(), S(c.Expect)) << (c.Given ? c.Given : "none");
    } else {
      EXPECT_EQ(sell, nullptr) << (c.Given ? c.Given : "none");
    }
    EXPECT_EQ(params.Get(S("SECBOARD")).ToString(), S("PSAU"));
  }
}

// A sell board of orders and one of negotiated deals, a buy board of three
// targets, the NEGDEAL packet of the program's columns.
class ExchangeDialogTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  // Lays out the store in order: boards, securities, the firm, the source tables, the packet table
  // and last the packet kind, whose constructor takes the action prepared just before it.
  void SetUp() override {
    // Has to come before Open, which creates the dialog by its class name.
    RegisterExchangePacketDialog();
    // The order-method bits decide which lists a board enters, as the first dialog test checks:
    // EXBB lacks 0x4 and is a sell board alone, while EXNB and PSAU carry it and appear in both
    // lists.
    AddBoard("EXBB", 0x3);
    AddBoard("EXNB", 0x4 | 0x40000);
    AddBoard("PSAU", 0x4);
    AddBoard("CCBB", 0x1 | 0x100000);  // a CCP board: no sell board
    AddBoard("PXAU", 0x4 | 0x20000000);  // no buy board
    table::TVyxTable* securities = Session.Table(S("SECURITIES"));
    // The three EXU prices are those of the fourth split case, so packet rows can be worked out in
    // the same way. SIMB has a lot of ten, which shows whether quantities are turned from lots
    // into securities.
    for (auto [board, code, lot, price] : {std::tuple{"EXBB", "SIMA", 1, 1000.0}, {"EXBB", "SIMB", 10, 50.0},
                                           {"EXNB", "SIMB", 10, 100.0}, {"PSAU", "EXU1", 1, 1001.50},
                                           {"PSAU", "EXU2", 1, 250.0}, {"PSAU", "EXU3", 1, 99.95}})
      elementstest::AddStoreRow(securities, {{"SECBOARD", S(board)},
                                             {"SECCODE", S(code)},
                                             {"SHORTNAME", S(code)},
                                             {"DECIMALS", int64_t(2)},
                                             {"MINSTEP", 0.01},
                                             {"LOTSIZE", int64_t(lot)},
                                             {"FACEVALUE", 1.0},
                                             {"QUOTEBASIS", S(" ")},
                                             {"MARKETPRICE", price}});
    // The orders' firm is a lookup key into FIRMS.
    if (table::TVyxTable* firms = Session.Table(S("FIRMS")))
      elementstest::AddStoreRow(firms, {{"FIRMID", S("MC0001000000")}, {"FIRMNAME", S("Sim Broker")}});
    Orders = SourceTable("ORDERS", "ORDERNO");
    Deals = SourceTable("NEGDEALS", "DEALNO");
    Packet = Session.store->Tables()->Add(S("SYS_PKT_NEGDEAL"));
    table::TVyxTableColumnList* p = Packet->Columns();
    // Twelve characters is just the length of MCEXCH000000, the counterparty that the saved rows
    // are expected to hold.
    for (const char* name : {"SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT", "CPFIRMID", "MATCHREF", "SETTLECODE",
                             "CLIENTCODE", "BROKERREF"})
      p->Add(S(name), table::dtAnsiString)->SetLength(12);
    p->Add(S("PRICE"), table::dtDouble);
    p->Add(S("QUANTITY"), table::dtInt64);
    p->Add(S("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    // The kind's store-own action: the order's own fields.
    table::TVyxParams fields;
    // Maps a field to the value of the same name, for example PRICE to %PRICE. CPFIRMID and
    // SETTLECODE are not among them, yet the saved rows hold MCEXCH000000 and B0 there, so those
    // two reach the row by another way than this action's fields.
    for (const char* name : {"SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT", "PRICE", "QUANTITY", "CLIENTCODE",
                             "BROKERREF"})
      fields.Put(S(name), S("%") + S(name));
    Action.setObjectName(S("NegdealStore"));
    Action.SetParams(&fields);
    // Refers to the packet table by the name under which it was added above; the two strings have
    // to stay the same for the dialog's rows to land in Packet.
    Kind = std::make_unique<transactions::TOrderPacket>(
        S("Negdeals"), S("NEGDEAL"), S("SYS_PKT_NEGDEAL"), nullptr, transactions::TIvraImporterClass(), &Action,
        &Action, nullptr, nullptr, S("SECBOARD,SECCODE,BUYSELL,ACCOUNT,CPFIRMID,PRICE,QUANTITY,SETTLECODE,CLIENTCODE"),
        OrderPacketKVFrameClass());
  }

  // An own orders (or deals) table of the columns the dialog reads.
  table::TVyxTable* SourceTable(const char* Name, const char* Number) {
    // The session may already hold the table, so it is extended rather than replaced: a column
    // that exists keeps its type, and the primary key is set just when the table is made here.
    table::TVyxTable* t = Session.Table(S(Name));
    const bool made = t == nullptr;
    if (made) t = Session.store->Tables()->Add(S(Name));
    table::TVyxTableColumnList* c = t->Columns();
    auto add = [c](const char* Column, table::TVyxDataType Type) {
      if (c->Find(S(Column))) return;
      table::TVyxColumn* column = c->Add(S(Column), Type);
      if (Type == table::dtAnsiString) column->SetLength(12);
    };
    add(Number, table::dtInt64);
    for (const char* name : {"STATUS", "BUYSELL", "SECBOARD", "SECCODE", "ACCOUNT", "CLIENTCODE", "BROKERREF",
                             "FIRMID"})
      add(name, table::dtAnsiString);
    for (const char* name : {"QUANTITY", "BALANCE"}) add(name, table::dtInt64);
    for (const char* name : {"PRICE", "VALUE", "ACCRUEDINT"}) add(name, table::dtDouble);
    // Rows with this flag off are left out of the source, so AddOrder sets it to true.
    add("SYS_VISIBLE", table::dtBoolean);
    if (made) t->SetPrimaryKey(S(Number));
    return t;
  }

  // The defaults describe an order that qualifies as a source: a sell on EXBB with status O and a
  // full balance. A test changes an argument to make a row that must be left out. A negative
  // Balance means untouched and is stored as Quantity. Returns the row id, which is what Deals()
  // lists.
  uint32_t AddOrder(int64_t No, const char* Account, const char* Client, int64_t Quantity, double Value,
                    const rtl::Variant& AccruedInt = rtl::Variant::Null(), const char* Board = "EXBB",
                    const char* Side = "S", const char* Status = "O", int64_t Balance = -1,
                    const char* SecCode = "SIMA") {
    return elementstest::AddStoreRow(Orders, {{"ORDERNO", No},
                                              {"STATUS", S(Status)},
                                              {"BUYSELL", S(Side)},
                                              {"SECBOARD", S(Board)},
                                              {"SECCODE", S(SecCode)},
                                              {"PRICE", 1000.0},
                                              {"QUANTITY", Quantity},
                                              {"BALANCE", Balance < 0 ? Quantity : Balance},
                                              {"VALUE", Value},
                                              {"ACCRUEDINT", AccruedInt},
                                              {"ACCOUNT", S(Account)},
                                              {"CLIENTCODE", S(Client)},
                                              {"BROKERREF", S("REF")},
                                              {"FIRMID", S("MC0001000000")},
                                              {"SYS_VISIBLE", true}})
        ->RowID();
  }

  // A board passed as nullptr is left out of the parameters altogether, so the dialog has to fall
  // back on its kept choice. The static_cast holds because the dialog is created under
  // TdlgExchangePacket's own class name.
  std::unique_ptr<TdlgExchangePacket> Open(const char* SellBoard = "EXBB", const char* BuyBoard = "PSAU") {
    std::unique_ptr<TdlgExchangePacket> dialog(static_cast<TdlgExchangePacket*>(transactions::CreateHBDialog(
        S(TdlgExchangePacket::kClassName), nullptr, nullptr, Session.store.get(), nullptr, transactions::dmEnter)));
    dialog->SetOrderPacket(Kind.get());
    table::TVyxParams shown;
    if (SellBoard) shown.Put(S("SELLBOARD"), S(SellBoard));
    if (BuyBoard) shown.Put(S("SECBOARD"), S(BuyBoard));
    dialog->RestoreParams(&shown);
    return dialog;
  }

  // The three targets with their weights; the first is the balance issue
  // unless told otherwise.
  static void ChooseTargets(TdlgExchangePacket& Dialog, std::array<double, 3> Weights, int Balance = 0) {
    const char* codes[] = {"EXU1", "EXU2", "EXU3"};
    for (int i = 0; i < kExchangeTargets; ++i) {
      Dialog.TargetControls(i).lcSec->SetKeyValue(S(codes[i]));
      // Runs the handler that brings in the security's market price. A test that wants another
      // price has to set it after ChooseTargets.
      Dialog.frmSecChange(i);
      Dialog.TargetControls(i).neWeight->SetAsFloat(Weights[size_t(i)]);
    }
    // Clicking a box that is already checked leaves it checked, so the default of 0 is harmless in
    // a new dialog.
    Dialog.TargetControls(Balance).cbBalance->click();
    Dialog.UpdateActions();
  }

  // Writes a row as text: the codes, then the price to two decimals and the quantity. An empty
  // BROKERREF still takes its place, hence the double blank after B0 in the expected rows.
  QStringList PacketRows() const {
    QStringList rows;
    for (int i = 0; i < Packet->Records()->Count(); ++i) {
      table::TVyxRecord* row = Packet->Records()->GetRecord(i);
      QStringList cells;
      for (const char* name : {"SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT", "CLIENTCODE", "CPFIRMID", "SETTLECODE",
                               "BROKERREF"})
        cells << rtl::VarToStr(row->GetDataN(S(name))).trimmed();
      cells << QString::number(row->GetDataN(S("PRICE")).ToDouble(), 'f', 2)
            << QString::number(row->GetDataN(S("QUANTITY")).ToInt64());
      rows << cells.join(u' ');
    }
    return rows;
  }

  table::TVyxTable* Orders = nullptr;
  table::TVyxTable* Deals = nullptr;
  table::TVyxTable* Packet = nullptr;
  // Declared before Kind, which is built with its address, so that it is destroyed after Kind.
  controls::TVyxSimpleAction Action;
  std::unique_ptr<transactions::TOrderPacket> Kind;
};

TEST_F(ExchangeDialogTest, BoardListsFollowTheirOrderMethods) {
  auto dialog = Open();
  // A frame without a list source gives an empty list, which fails the comparison instead of
  // crashing. Sorting takes the view's own order out of the check.
  auto listed = [](elements::TfrmTransElemBoard* Frame) {
    QStringList ids;
    table::TVyxView* view = Frame->lcBoard->ListSource();
    for (int i = 0; view && i < view->Records()->Count(); ++i)
      ids << view->Records()->GetItem(i)->GetDataN(S("BOARDID")).ToString().trimmed();
    ids.sort();
    return ids;
  };
  // CCBB is missing from both lists. PXAU can sell but not buy: its 0x4 alone would admit it, as
  // it does PSAU, and the added bit 0x20000000 keeps it out of the second list.
  EXPECT_EQ(listed(dialog->frmSellBoard), QStringList({S("EXBB"), S("EXNB"), S("PSAU"), S("PXAU")}));
  EXPECT_EQ(listed(dialog->frmBuyBoard), QStringList({S("EXNB"), S("PSAU")}));
  EXPECT_EQ(dialog->frmSellBoard->Board->text(), S("Sell board:"));
  EXPECT_EQ(dialog->frmBuyBoard->Board->text(), S("Buy board:"));
}

// Untouched active sell orders of the board are the source, by number; the
// others are not, and two orders of one client make one group.
TEST_F(ExchangeDialogTest, SourceRowsAndTheirClientGroups) {
  // Orders 12 and 11 share firm, account and client and make one group; 13 has no client code and
  // forms its own. The four after it break one condition each, so a wrongly taken row points at
  // its rule.
  const uint32_t first = AddOrder(12, "ACC1", "CL1", 3, 2990, 10.0);
  const uint32_t second = AddOrder(11, "ACC1", "CL1", 2, 1980);
  const uint32_t other = AddOrder(13, "ACC2", "", 2, 500);
  AddOrder(14, "ACC3", "CL3", 5, 5000, {}, "EXBB", "S", "O", 2);  // partly filled
  AddOrder(15, "ACC3", "CL3", 5, 5000, {}, "EXBB", "S", "W");     // inactive
  AddOrder(16, "ACC3", "CL3", 5, 5000, {}, "EXBB", "B");          // a buy
  AddOrder(17, "ACC3", "CL3", 5, 5000, {}, "SMST");               // another board
  auto dialog = Open();
  EXPECT_EQ(dialog->RecNoColumnName(), S("ORDERNO"));
  EXPECT_EQ(dialog->Table(), Orders);
  elements::TDealArray expected{first, second, other};
  // Deals() is expected in ascending order of row id, which need not be the order of the order
  // numbers.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dialog->Deals(), expected);
  const auto& groups = dialog->SourceOrders();
  QStringList keys;
  for (const auto& [key, group] : groups) keys << key;
  ASSERT_EQ(groups.size(), 2u) << keys.join(u' ').toStdString();
  // The key is firm, account and client code joined by dots. With an empty client code the last
  // dot stays, so the key of ACC2 ends in a dot.
  ASSERT_TRUE(groups.count(S("MC0001000000.ACC1.CL1"))) << keys.join(u' ').toStdString();
  const TdlgExchangePacket::TSourceOrders& one = groups.at(S("MC0001000000.ACC1.CL1"));
  EXPECT_EQ(one.Quantity, table::TFixed(int64_t(5)));
  // Accrued interest counts towards the money: 2990 + 10 for the first order and 1980 for the
  // second, whose interest is null and adds nothing, make 4980.
  EXPECT_DOUBLE_EQ(one.Amount, 2990 + 10 + 1980);
  ASSERT_TRUE(groups.count(S("MC0001000000.ACC2."))) << "no client code is a key of its own";
  EXPECT_TRUE(dialog->HintMessage->text().startsWith(S("3 orders in"))) << dialog->HintMessage->text().toStdString();

  // Hidden rows of the table window are no source either.
  table::TVyxRecord* hidden = Orders->Records()->FindRowID(second);
  hidden->Edit();
  hidden->SetDataN(S("SYS_VISIBLE"), false);
  hidden->Post();
  // The source is gathered when the board change is handled, so the handler is called again to
  // take the edited row into account. Of the three rows two remain.
  dialog->frmSellBoardChange();
  EXPECT_EQ(dialog->Deals().size(), 2u);

  // A sell board of negotiated deals takes NEGDEALS by DEALNO.
  const uint32_t deal = elementstest::AddStoreRow(Deals, {{"DEALNO", int64_t(700900)},
                                                          {"STATUS", S("O")},
                                                          {"BUYSELL", S("S")},
                                                          {"SECBOARD", S("EXNB")},
                                                          {"SECCODE", S("SIMB")},
                                                          {"QUANTITY", int64_t(4)},
                                                          {"BALANCE", int64_t(4)},
                                                          {"VALUE", 4000.0},
                                                          {"ACCOUNT", S("ACC1")},
                                                          {"FIRMID", S("MC0001000000")},
                                                          {"SYS_VISIBLE", true}})
                            ->RowID();
  // Going to EXNB switches both the source table and the number column; the rows taken from ORDERS
  // must be gone, which the exact comparison of Deals() shows.
  dialog->frmSellBoard->lcBoard->SetKeyValue(S("EXNB"));
  dialog->frmSellBoardChange();
  EXPECT_EQ(dialog->RecNoColumnName(), S("DEALNO"));
  EXPECT_EQ(dialog->Table(), Deals);
  EXPECT_EQ(dialog->Deals(), elements::TDealArray{deal});
  // Quantities count in securities: SIMB's lot is ten.
  ASSERT_EQ(dialog->SourceOrders().size(), 1u);
  // 4 lots of SIMB at ten to a lot are 40 securities, while the money is the row's VALUE as it
  // stands.
  EXPECT_EQ(dialog->SourceOrders().begin()->second.Quantity, table::TFixed(int64_t(40)));
  EXPECT_DOUBLE_EQ(dialog->SourceOrders().begin()->second.Amount, 4000);

  // No sell board: nothing selected.
  dialog->frmSellBoard->lcBoard->SetKeyValue(rtl::Variant::Null());
  dialog->frmSellBoardChange();
  EXPECT_TRUE(dialog->Deals().empty());
  // The message that counted the orders gives way to the text held in NoOrdersHint, so no figure
  // from the last board lingers.
  EXPECT_EQ(dialog->HintMessage->text(), dialog->NoOrdersHint->text());
}

TEST_F(ExchangeDialogTest, ThresholdIsAWholeNumberFromOneToTen) {
  auto dialog = Open();
  EXPECT_EQ(dialog->neThreshold->AsInteger(), 10);
  struct Case {
    const char* Typed;
    int Shown;
  };
  // A value below the range goes to 10 just as one above it does, not to the nearer limit 1: both
  // 0 and 25 give 10, and so does an empty field.
  for (const Case& c : {Case{"0", 10}, {"25", 10}, {"5", 5}, {"1", 1}, {"", 10}}) {
    dialog->neThreshold->setText(S(c.Typed));
    // Read before the field is left, so the limit must not depend on the exit handler; that
    // handler then writes the limited number back into the field.
    EXPECT_EQ(dialog->ThresholdValue(), c.Shown) << c.Typed;
    dialog->neThresholdExit();
    EXPECT_EQ(dialog->neThreshold->AsInteger(), c.Shown) << c.Typed;
  }
}

TEST_F(ExchangeDialogTest, OneBalanceIssueIsAlwaysChecked) {
  auto dialog = Open();
  EXPECT_TRUE(dialog->cbBalance1->isChecked());
  // BalanceIssue() counts from zero while the boxes are numbered from one, so cbBalance3 answers
  // with 2.
  EXPECT_EQ(dialog->BalanceIssue(), 0);
  dialog->cbBalance3->click();
  EXPECT_EQ(dialog->BalanceIssue(), 2);
  EXPECT_FALSE(dialog->cbBalance1->isChecked());
  EXPECT_TRUE(dialog->cbBalance3->isChecked());
  // A click would normally clear a checked box; here the check has to come back, otherwise no
  // target would take the rest of the money.
  dialog->cbBalance3->click();  // the checked box stays checked
  EXPECT_TRUE(dialog->cbBalance3->isChecked());
  EXPECT_EQ(dialog->BalanceIssue(), 2);
}

// The targets take the buy board's securities and their market prices; OK
// needs three positive prices (a price of zero would divide by zero), and
// the weights must sum to 100.
TEST_F(ExchangeDialogTest, PricesAndWeightsAreCheckedBeforeSaving) {
  AddOrder(1, "ACC1", "CL1", 3, 3000);
  auto dialog = Open();
  ChooseTargets(*dialog, {50, 30, 20});
  // TFixed(100150, 2) is 1001.50, an integer with two decimal places. The price came with the
  // security, as the test has not entered one.
  EXPECT_EQ(dialog->nePrice1->AsFixed(), table::TFixed(100150, 2));
  EXPECT_TRUE(dialog->InputAccepted());
  struct Case {
    const char* Price;
    bool Accepted;
  };
  // Just the second price is varied while the others stay positive, so it alone decides. The last
  // case puts 250 back, which leaves the dialog valid for the checks that follow.
  for (const Case& c : {Case{"0", false}, {"", false}, {"-5", false}, {"0.01", true}, {"250", true}}) {
    dialog->nePrice2->setText(S(c.Price));
    EXPECT_EQ(dialog->InputAccepted(), c.Accepted) << "price " << c.Price;
  }

  table::TVyxParams entered;
  bool ok = true;
  {
    // An empty script: a message shown during Validate would be recorded in Shown. The block ends
    // it before the next script starts.
    txtest::ModalScript none;
    dialog->Validate(&entered, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(none.Shown.empty());
  }
  // 50 + 30 + 30 make 110, so the check of the sum refuses.
  dialog->neWeight3->SetAsFloat(30);
  txtest::ModalScript warning{forms::mrClose};
  // Validate reports a refusal by clearing ok, so it has to go in as true for the check to mean
  // anything.
  ok = true;
  dialog->Validate(&entered, ok);
  EXPECT_FALSE(ok);
  ASSERT_EQ(warning.Shown.size(), 1u);
  EXPECT_EQ(warning.Shown[0].Text, S("The sum of weights of purchased securities should be equal to 100%"));
}

// Saving: each client group buys once, at its first row, on the buy board
// from the exchange; a second save without a new sell board adds nothing.
TEST_F(ExchangeDialogTest, RowsAreMadeOncePerClientGroup) {
  // CL1's two orders make 3 securities for 2000 + 990 + 10 = 3000, below the threshold of 10.
  // CL2's 20 are above it and are split by weight.
  AddOrder(1, "ACC1", "CL1", 2, 2000);
  AddOrder(2, "ACC1", "CL1", 1, 990, 10.0);
  AddOrder(3, "ACC2", "CL2", 20, 20000);
  auto dialog = Open();
  ChooseTargets(*dialog, {50, 30, 20});
  ASSERT_TRUE(dialog->InputAccepted());
  {
    txtest::ModalScript done{forms::mrClose};
    // The packet is still empty, so just the closing message is shown and one scripted answer is
    // enough.
    dialog->OkClick();
    ASSERT_EQ(done.Shown.size(), 1u);
    EXPECT_EQ(done.Shown[0].Text, S("4 orders added to packet"));
  }
  // CL1 gets the balance issue alone, 3 at 1001.50 for its 3000. For CL2's 20000 the weights give
  // 6000 for 24 of EXU2 and 4000 for 40 of EXU3; the 10002 left buy 10 of EXU1, which therefore
  // comes last though it is the first target.
  EXPECT_EQ(PacketRows(), QStringList({
                              S("PSAU EXU1 B ACC1 CL1 MCEXCH000000 B0  1001.50 3"),
                              S("PSAU EXU2 B ACC2 CL2 MCEXCH000000 B0  250.00 24"),
                              S("PSAU EXU3 B ACC2 CL2 MCEXCH000000 B0  99.95 40"),
                              S("PSAU EXU1 B ACC2 CL2 MCEXCH000000 B0  1001.50 10"),
                          }));
  EXPECT_EQ(dialog->ModalResult(), forms::mrOk);
  // Again, keeping the rows: none is added.
  dialog->SetModalResult(0);
  // The packet now holds rows, so a question comes first: mrNo keeps them, and mrClose shuts the
  // message with the count. The groups already exchanged are skipped, hence four rows still and a
  // count of 0.
  txtest::ModalScript again{forms::mrNo, forms::mrClose};
  dialog->OkClick();
  EXPECT_EQ(Packet->Records()->Count(), 4);
  ASSERT_EQ(again.Shown.size(), 2u);
  EXPECT_EQ(again.Shown[1].Text, S("0 orders added to packet"));
}

// The choices are kept when the dialog goes and shown by the next one.
TEST_F(ExchangeDialogTest, ChoicesAreRestoredByTheNextDialog) {
  {
    auto dialog = Open();
    ChooseTargets(*dialog, {20, 30, 50}, 1);
    // Set after ChooseTargets, whose change handler fills in the market price of 99.95. The second
    // dialog must show 101.25, so restoring the security may not put the market price over the
    // kept one.
    dialog->nePrice3->SetAsFloat(101.25);
    dialog->neThreshold->SetAsInteger(4);
  }
  // Opened with a board that is not in the sell list and with no buy board, so the kept EXBB and
  // PSAU fill both places.
  auto dialog = Open("SMST", nullptr);
  EXPECT_EQ(dialog->frmSellBoard->lcBoard->KeyValue().ToString(), S("EXBB"));
  EXPECT_EQ(dialog->frmBuyBoard->lcBoard->KeyValue().ToString(), S("PSAU"));
  EXPECT_EQ(dialog->TargetControls(2).lcSec->KeyValue().ToString(), S("EXU3"));
  EXPECT_EQ(dialog->nePrice3->AsFixed(), table::TFixed(10125, 2));
  EXPECT_DOUBLE_EQ(dialog->neWeight1->AsFloat(), 20);
  EXPECT_DOUBLE_EQ(dialog->neWeight3->AsFloat(), 50);
  EXPECT_TRUE(dialog->cbBalance2->isChecked());
  EXPECT_FALSE(dialog->cbBalance1->isChecked());
  EXPECT_EQ(dialog->BalanceIssue(), 1);
  EXPECT_EQ(dialog->neThreshold->AsInteger(), 4);
}

TEST_F(ExchangeDialogTest, SavedValuesOutOfRangeAreShownAsTheirLimits) {
  // The settings are written by hand under the dialog's class name, and before Open, since the
  // dialog reads them while it opens.
  table::TVyxParams kept;
  kept.Put(S("SELLBOARD"), S("GONE"));
  kept.Put(S("BALANCEISSUE"), rtl::Variant(int32_t(1)));
  kept.Put(S("THRESHOLD"), rtl::Variant(int32_t(30)));
  // The array is taken element by element: the null and the text leave the presets 33 and 34, and
  // 40 is accepted although the sum is then 107, as the sum is checked by Validate and not on
  // restoring.
  kept.Put(S("WEIGHT"), rtl::VarArrayOf({rtl::Variant::Null(), S("n/a"), 40.0}));
  foundation::TSettingsParams stored;
  table::XmlWriteParams(stored.Params(), QString(), &kept);
  foundation::SettingsManager()->Storage()->Find(S(TdlgExchangePacket::kClassName))->SetParams(stored);
  auto dialog = Open("EXBB");
  EXPECT_EQ(dialog->frmSellBoard->lcBoard->KeyValue().ToString(), S("EXBB")) << "the board opened with";
  EXPECT_TRUE(dialog->cbBalance2->isChecked());
  EXPECT_EQ(dialog->neThreshold->AsInteger(), 10);
  EXPECT_DOUBLE_EQ(dialog->neWeight1->AsFloat(), 33) << "a null keeps the preset";
  EXPECT_DOUBLE_EQ(dialog->neWeight2->AsFloat(), 34) << "a text that is no number keeps the preset";
  EXPECT_DOUBLE_EQ(dialog->neWeight3->AsFloat(), 40);
}


// ---- In the running program ----

using ::edition::test::TransactionCalls;

// Runs the dialog from the edition's main window over the simulated trading system. Start is a
// step of its own that a test asserts, since logging on or waiting for the orders may fail.
class ExchangePacketInTheProgram : public ::edition::packet_program::PacketsInTheProgram {
protected:
  void SetUp() override {
    PacketsInTheProgram::SetUp();
    RegisterExchangePacketDialog();
  }

  // SIMTRADER02 logged on, with its firm's clients' orders arrived.
  bool Start() {
    if (!Logon("SIMTRADER02")) return false;
    connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
    // Asks for the tables that the dialog and its lookups read; the rows may arrive later, hence
    // the wait below.
    for (const char* name : {"ORDERS", "SECURITIES", "BOARDS", "FIRMS"})
      facade->LoadTableAndRefresh(S(name), nullptr, true, nullptr);
    // Waits for one particular order rather than a row count, since the table may be there before
    // the clients' rows are. A missing table means not yet, so the wait goes on.
    return zyntest::WaitUntil([facade] {
      table::TVyxTable* orders = facade->FindVyxTable(S("ORDERS"));
      if (!orders) return false;
      for (int i = 0; i < orders->Records()->Count(); ++i)
        if (orders->Records()->GetRecord(i)->GetDataN(S("ORDERNO")).ToInt64() == 9117004) return true;
      return false;
    });
  }
};

// Three clients' sales on the "BB" board are exchanged into the buy board's
// three funds from the action of the main window; the packet dialog opens on
// the NEGDEAL page and executing it sends the seven buy deals.
TEST_F(ExchangePacketInTheProgram, SalesAreExchangedThroughTheNegdealPacket) {
  ASSERT_TRUE(Start());
  QAction* exchange = Kit.Window->MainAction(S("ExchangePacket"));
  ASSERT_NE(exchange, nullptr);
  // Brings the action's enabled state up to date before it is checked. An action of another class
  // is checked as it is.
  if (auto* contained = qobject_cast<table::TContainedAction*>(exchange)) contained->Update();
  ASSERT_TRUE(exchange->isEnabled());
  // Set inside the handler below. If no dialog came up, the checks in the handler would not run
  // and could not fail; the assertion after trigger() catches that. It also catches a dialog of
  // another class, as the ASSERT in the handler returns before the flag is set.
  bool opened = false;
  ::WhenModal([&](QWidget* Widget) {
    auto* dialog = dynamic_cast<TdlgExchangePacket*>(Widget);
    ASSERT_NE(dialog, nullptr) << Widget->metaObject()->className();
    opened = true;
    EXPECT_EQ(dialog->windowTitle(), S("Exchange Order Packet"));
    // Opened from the menu, without a current row: no sell board until chosen.
    EXPECT_FALSE(dialog->frmSellBoard->lcBoard->CurrentRow());
    dialog->frmSellBoard->lcBoard->SetKeyValue(S("EXBB"));
    dialog->frmSellBoardChange();
    EXPECT_EQ(dialog->frmSellBoard->lcBoard->KeyValue().ToString(), S("EXBB"));
    EXPECT_EQ(dialog->frmBuyBoard->lcBoard->KeyValue().ToString(), S("PSAU"));
    EXPECT_EQ(dialog->Deals().size(), 4u) << "the partly filled, inactive and buy orders are left out";
    // Four orders in three groups: two of them share firm, account and client code.
    EXPECT_EQ(dialog->SourceOrders().size(), 3u);
    const char* codes[] = {"EXU1", "EXU2", "EXU3"};
    const double weights[] = {50, 30, 20};
    for (int i = 0; i < kExchangeTargets; ++i) {
      dialog->TargetControls(i).lcSec->SetKeyValue(S(codes[i]));
      dialog->frmSecChange(i);
      dialog->TargetControls(i).neWeight->SetAsFloat(weights[i]);
    }
    EXPECT_EQ(dialog->nePrice3->AsFixed(), table::TFixed(9995, 2)) << "the market price";
    // Refreshes the state of OK from what has been entered before that state is checked.
    dialog->UpdateActions();
    EXPECT_TRUE(dialog->Ok()->isEnabled());
    // Gives the dialog its final size and lets pending events run, so that the picture shows it
    // laid out and painted.
    dialog->adjustSize();
    QApplication::processEvents();
    SaveScreenshot(dialog, S("exchange_packet.png"));
    {
      txtest::ModalScript done{forms::mrClose};
      dialog->OkClick();
      ASSERT_EQ(done.Shown.size(), 1u);
      // Seven rows from three groups: a group at or below the threshold gives one row, and the two
      // larger ones give three each.
      EXPECT_EQ(done.Shown[0].Text, S("7 orders added to packet"));
    }
    // Saved once: the groups are exchanged, a file of them gets no row.
    QTemporaryDir folder;
    txtest::ModalScript again{forms::mrClose};
    // Returns true although there is nothing left to write: the packet stays at seven rows and no
    // file is created.
    EXPECT_TRUE(dialog->SaveRowsToFile(folder.filePath(S("again.txt")), 2));
    EXPECT_EQ(dialog->PacketTable()->Records()->Count(), 7);
    EXPECT_FALSE(QFile::exists(folder.filePath(S("again.txt"))));
  });
  // The handler above runs while this call has the dialog open, so it has to be in place
  // beforehand.
  exchange->trigger();
  ASSERT_TRUE(opened);

  // The test does nothing to open the packet dialog; it has to be there as a result of saving the
  // exchange.
  transactions::TdlgOrderPacket* packets = PacketDialog();
  ASSERT_NE(packets, nullptr);
  transactions::TfrmBaseOrderPacket* page = packets->CurrentFrame();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->TransName(), S("NEGDEAL"));
  EXPECT_EQ(page->RowCount(), 7);
  // The call log holds earlier calls too, so the NEGDEAL calls made so far are counted here and
  // cut off after executing.
  const QStringList before = TransactionCalls(Kit.Sim().CallLog(), "NEGDEAL");
  EXPECT_EQ(Execute(page), 7);
  const QStringList sent = TransactionCalls(Kit.Sim().CallLog(), "NEGDEAL").mid(before.size());
  ASSERT_EQ(sent.size(), 7) << sent.join(u'\n').toStdString();
  // The parameter strings are the fields side by side, in the order of the
  // transaction: board, code, side, account, counterparty, price, lots.
  QStringList bought;
  // Reduces a call to its target and account: EXU1 for SIMTA0000002 becomes "EXU1 2", for another
  // account "EXU1 1".
  for (const QString& call : sent) {
    EXPECT_TRUE(call.startsWith(S("NEGDEAL PSAU"))) << call.toStdString();
    EXPECT_TRUE(call.contains(S("MCEXCH000000"))) << call.toStdString();
    for (const char* code : {"EXU1", "EXU2", "EXU3"})
      if (call.contains(S(code))) bought << S(code) + S(call.contains(S("SIMTA0000002")) ? " 2" : " 1");
  }
  // Sorted because the order of sending is not what is checked here. "EXU1 1" is expected twice:
  // besides a group split over three targets, a small one buys the balance issue alone.
  bought.sort();
  EXPECT_EQ(bought, QStringList({S("EXU1 1"), S("EXU1 1"), S("EXU1 2"), S("EXU2 1"), S("EXU2 2"), S("EXU3 1"),
                                 S("EXU3 2")}))
      << sent.join(u'\n').toStdString();
}

}  // namespace
}  // namespace exchange_packet_test
}  // namespace edition
