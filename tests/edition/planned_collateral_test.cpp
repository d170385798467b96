// The collateral securities of the planned operations calculator: the clamps
// of a line's transfer, the typed quantities, the list's and views' orders,
// and the group over the simulated market in a small calculator of the
// test's own (the lines of a bank account, editing and copying "Transfer
// qty", sorting by the headers, holdings news, the transfers counted as
// collateral and the transfer packet, down to its rows being sent).
#include "edition/planned_collateral.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "controls/tree/tree_header.h"
#include "controls/treegrid/tree_grid.h"
#include "edition/calculators_base.h"
#include "edition/planned_ops.h"
#include "elements/firm_account_frames.h"
#include "controls/edit/lookup_combo.h"
#include "edition/utl_provider.h"
#include "forms/task_dialog.h"
#include "risk/calculator.h"
#include "risk/trading/order_handler.h"
#include "risk/wealth.h"
#include "rtl/exceptions.h"
#include "foundation/text/string_list.h"
#include "rtl/format_settings.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "transactions/packet_dialog.h"
#include "transactions/packet_execution.h"
#include "transactions/packet_kinds.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transactions_test_kit.h"
#include "calculators_test_kit.h"

namespace edition {
namespace {

using whatiftest::kFirm;
using whatiftest::S;

// ---- Lines, quantities, list and views ----

TEST(CollateralLine, TransferIsClampedByTheTradingQuantityAndWhatMayGoBack) {
  // A row is one independent line: what its two accounts hold, what is known of the uncovered
  // sells, the quantity typed and the one kept. A positive quantity goes from the trading to the
  // collateral account, a negative one comes back.
  struct Case {
    const char* what;
    int64_t trading, collateral;
    bool uncoveredSet, badSec;
    double uncovered;
    int64_t typed, stored;
  };
  // Two limits apply on the way back, and the smaller wins. With 300 held as collateral and 120.5
  // uncovered sells known, -1000 gives min(300, 121) = 121, so -121 is kept. 120.5 is exact in
  // binary, so that row really tells rounding half up from rounding half to even, which would give
  // -120.
  const Case cases[] = {
      {"more than the trading account holds", 600, 300, false, false, 0, 1000, 600},
      {"within the trading account", 600, 300, false, false, 0, 250, 250},
      {"zero", 600, 300, false, false, 0, 0, 0},
      {"more back than the collateral holds", 600, 300, false, false, 0, -1000, -300},
      {"back within the collateral", 600, 300, false, false, 0, -100, -100},
      {"uncovered sells known, rounded down", 600, 300, true, false, 120.4, -1000, -120},
      {"uncovered sells known, half rounded up", 600, 300, true, false, 120.5, -1000, -121},
      {"uncovered sells above the collateral", 600, 300, true, false, 5000, -1000, -300},
      {"negative uncovered sells do not limit", 600, 300, true, false, -5, -1000, -300},
      {"a limited security with nothing known", 600, 300, false, true, 0, -1000, 0},
      {"uncovered sells unknown are not read", 600, 300, false, false, 10, -1000, -300},
      {"no trading quantity", 0, 300, false, false, 0, 5, 0},
  };
  for (const Case& c : cases) {
    // A new line for every row, so that no flag or quantity is carried over from the row before.
    TCollateral line(S("SIMA"), S("Alpha"), S("T1"), c.trading, S("C1"), c.collateral);
    // The uncovered figures go in before the quantity, so the expected value holds whether the
    // clamp works on storing or on reading.
    line.SetUncoveredSet(c.uncoveredSet);
    line.SetUncoveredBadSec(c.badSec);
    line.SetUncoveredSell(c.uncovered);
    line.SetTransferQty(c.typed);
    EXPECT_EQ(line.TransferQty(), c.stored) << c.what;
  }
}

// Fill takes everything the trading account holds, Kill goes back to zero, and Revert takes back
// as much as the limits allow.
TEST(CollateralLine, FillKillAndRevert) {
  TCollateral line(S("SIMA"), S("Alpha"), S("T1"), 600, S("C1"), 300);
  line.Fill();
  EXPECT_EQ(line.TransferQty(), 600);
  line.Kill();
  EXPECT_EQ(line.TransferQty(), 0);
  // These are set after the line was made and filled, so Revert has to use the figures of the
  // moment it is called: 99.6 rounds to 100, less than the 300 held, hence -100.
  line.SetUncoveredSet(true);
  line.SetUncoveredSell(99.6);
  line.Revert();
  EXPECT_EQ(line.TransferQty(), -100);
}

TEST(CollateralQty, TypedQuantities) {
  // Taken from the settings in force instead of a fixed character, so the test holds under any
  // regional format.
  const QChar thousands = rtl::FormatSettings().ThousandSeparator;
  struct Case {
    QString text;
    bool valid;
    int64_t value;
  };
  // The limit is 16 digits, with the minus and the separators not counted: the 16-digit number
  // passes with either sign, while 17 digits are refused although an int64_t could hold them. An
  // explicit plus is refused too.
  const Case cases[] = {
      {S("600"), true, 600},
      {S("-300"), true, -300},
      {S("0"), true, 0},
      {S("1") + thousands + S("000") + thousands + S("000"), true, 1000000},
      {S("-1") + thousands + S("500"), true, -1500},
      {S("1234567890123456"), true, 1234567890123456},
      {S("-1234567890123456"), true, -1234567890123456},
      {S("12345678901234567"), false, 0},
      {S("1.5"), false, 0},
      {S("-"), false, 0},
      {S("--5"), false, 0},
      {S("5-"), false, 0},
      {S("+5"), false, 0},
      {S("abc"), false, 0},
      {S(""), false, 0},
  };
  for (const Case& c : cases) {
    // No row expects -7, so a parser that returned true without writing the value would be caught.
    int64_t value = -7;
    EXPECT_EQ(TryParseQty(c.text, value), c.valid) << c.text.toStdString();
    // After a refusal the value is not looked at: callers may rely on the returned flag alone.
    if (c.valid) {
      EXPECT_EQ(value, c.value) << c.text.toStdString();
    }
  }
}

// The second argument asks for thousand separators. The third one, true when left out, turns a
// zero into an empty text.
TEST(CollateralQty, TextsOfQuantities) {
  const QChar thousands = rtl::FormatSettings().ThousandSeparator;
  EXPECT_EQ(FormatQty(0, true), QString());
  EXPECT_EQ(FormatQty(0, true, false), S("0"));
  EXPECT_EQ(FormatQty(1234567, false), S("1234567"));
  EXPECT_EQ(FormatQty(1234567, true), S("1") + thousands + S("234") + thousands + S("567"));
  // Beyond 32 bits, so a narrowing on the way to the text would show here.
  EXPECT_EQ(FormatQty(-5000000000, false), S("-5000000000"));
  EXPECT_EQ(FormatQty(1234567890123456, false), S("1234567890123456"));
}

// The texts of a line in the order code, name, trading account, collateral account. The pointers
// are not copied, so they have to be literals or live as long as the definition is used.
struct LineDef {
  const char* code;
  const char* name;
  const char* trading;
  const char* collateral;
};

// The quantities 10 and 5 are the same for each line, since the tests using this compare names,
// accounts and order. The caller gets ownership and normally hands it to a list.
std::unique_ptr<TCollateral> MakeLine(const LineDef& Def) {
  return std::make_unique<TCollateral>(S(Def.code), S(Def.name), S(Def.trading), 10, S(Def.collateral), 5);
}

// "code/trading/collateral" of each line, in order.
template <class L>
QStringList Order(const L& Lines) {
  // Needs just Count and GetItem, which lets the same helper read a list and a view.
  QStringList out;
  for (int i = 0; i < Lines.Count(); ++i) {
    const TCollateral* line = Lines.GetItem(i);
    out << line->SecCode() + u'/' + line->TradingAccount() + u'/' + line->CollateralAccount();
  }
  return out;
}

// Deliberately unsorted, with differences in case only: the two SIMA lines have equal names and
// collateral accounts once case is ignored, but different trading accounts, and T1 also appears as
// t1. Whether both SIMA lines survive in a view thus depends on its sorting mode.
const LineDef kLines[] = {
    {"SIMC", "charlie", "T2", "c2"}, {"SIMA", "Alpha", "T2", "C1"}, {"SIMB", "Bravo", "T1", "C2"},
    {"SIMA", "alpha", "T1", "c1"},   {"SIMD", "Delta", "t1", "C1"},
};

// The list keeps equal lines and the view drops them, and they settle ties the opposite way, so
// both are fed from the same additions and compared.
TEST(CollateralList, SortedByNameThenCollateralAccountCaseIgnoredNewestFirstAmongEquals) {
  TCollateralList list;
  // Created before the lines are added, so the view meets them in the order of the additions. It
  // therefore keeps the T2 alpha, which arrives first, while the list puts the later T1 alpha in
  // front.
  std::unique_ptr<TCollateralView> view = list.CreateView();
  for (const LineDef& def : kLines) list.Add(MakeLine(def));
  // The two alphas are equal in name and account: the later one comes first.
  EXPECT_EQ(Order(list).join(u' '), S("SIMA/T1/c1 SIMA/T2/C1 SIMB/T1/C2 SIMC/T2/c2 SIMD/t1/C1"));
  // The view keeps the first of equal keys it was given.
  EXPECT_EQ(Order(*view).join(u' '), S("SIMA/T2/C1 SIMB/T1/C2 SIMC/T2/c2 SIMD/t1/C1"));
}

// Setting a mode refills the view from the list's order and not from the order of the additions.
// That is why smSecName keeps the T1 alpha here, whereas a view that saw the lines arrive keeps
// the T2 one.
TEST(CollateralView, EachModeSortsWithoutDuplicatesAndRebuildsInListOrder) {
  struct Case {
    TSortingMode mode;
    const char* order;
  };
  // The two SIMA lines are equal under collateral account and under name, so four lines remain
  // there. By trading account they differ (T1 and T2), and all five stay.
  const Case cases[] = {
      // Collateral account, then name: C1 holds both alphas (equal: one kept) and Delta.
      {smCollateral, "SIMA/T1/c1 SIMD/t1/C1 SIMB/T1/C2 SIMC/T2/c2"},
      // Trading account, then name: T1 has an alpha, Bravo and Delta; T2 the other alpha and Charlie.
      {smTrdAcc, "SIMA/T1/c1 SIMB/T1/C2 SIMD/t1/C1 SIMA/T2/C1 SIMC/T2/c2"},
      {smSecName, "SIMA/T1/c1 SIMB/T1/C2 SIMC/T2/c2 SIMD/t1/C1"},
  };
  TCollateralList list;
  for (const LineDef& def : kLines) list.Add(MakeLine(def));
  // A view made for a list that already has lines starts empty; setting a mode is what fills it.
  std::unique_ptr<TCollateralView> view = list.CreateView();
  EXPECT_EQ(view->Count(), 0);
  for (const Case& c : cases) {
    view->SetSortingMode(c.mode);
    EXPECT_EQ(Order(*view).join(u' '), S(c.order)) << int(c.mode);
  }
  // A line added later reaches the view in its place.
  view->SetSortingMode(smTrdAcc);
  // Echo sorts after Delta within T1, so it has to land in the middle, before the T2 lines, and
  // not at the end.
  list.Add(MakeLine({"SIME", "Echo", "T1", "C9"}));
  EXPECT_EQ(Order(*view).join(u' '), S("SIMA/T1/c1 SIMB/T1/C2 SIMD/t1/C1 SIME/T1/C9 SIMA/T2/C1 SIMC/T2/c2"));
  // The list was given the lines, so clearing it has to empty its views as well, or they would go
  // on offering lines that the list has dropped.
  list.Clear();
  EXPECT_EQ(view->Count(), 0);
  EXPECT_EQ(list.Count(), 0);
}

// The list counts its views, and a view outlives its list without harm. Both directions matter,
// because each side has to be told when the other goes.
TEST(CollateralView, AViewAndItsListMayGoInEitherOrder) {
  auto list = std::make_unique<TCollateralList>();
  std::unique_ptr<TCollateralView> first = list->CreateView();
  std::unique_ptr<TCollateralView> second = list->CreateView();
  EXPECT_EQ(list->ViewCount(), 2);
  first.reset();
  EXPECT_EQ(list->ViewCount(), 1);
  // The list now passes a line on after one of its views has gone; a leftover entry for that view
  // would be used here.
  list->Add(MakeLine(kLines[0]));
  EXPECT_EQ(second->Count(), 1);
  list.reset();
  EXPECT_EQ(second->Count(), 0);
  // Setting a mode normally refills the view from its list. With the list gone there is nothing to
  // read, and the view has to stay empty instead of reaching for it.
  second->SetSortingMode(smTrdAcc);
  EXPECT_EQ(second->Count(), 0);
}

// The probe is an ordinary line of which the code, the name and the account of one side count. The
// use character picks the side: N compares the trading account, U and C the collateral account.
TEST(CollateralList, FindsALineByCodeAndTheAccountOfItsSide) {
  TCollateralList list;
  for (const LineDef& def : kLines) list.Add(MakeLine(def));
  struct Case {
    const char* what;
    LineDef probe;
    QChar use;
    const char* found;  // nullptr: none
  };
  // The misses each spoil one part of a probe that would otherwise match: the account, the side it
  // is looked for on, or the code. In the last row SIMX has the name and trading account of a real
  // line, so name and account alone are not enough.
  const Case cases[] = {
      {"trading side", {"SIMA", "ALPHA", "T2", ""}, u'N', "SIMA/T2/C1"},
      {"collateral side", {"SIMA", "alpha", "", "c1"}, u'U', "SIMA/T1/c1"},
      {"clearing use C", {"SIMD", "delta", "", "C1"}, u'C', "SIMD/t1/C1"},
      {"another trading account", {"SIMA", "Alpha", "T9", ""}, u'N', nullptr},
      {"the trading account on the collateral side", {"SIMA", "Alpha", "T2", ""}, u'U', nullptr},
      {"another code of the same name", {"SIMX", "Alpha", "T2", ""}, u'N', nullptr},
  };
  for (const Case& c : cases) {
    // Neither a valid index nor the -1 of a miss, so the search has to write the index in both
    // outcomes.
    int index = -7;
    // The probe is a temporary that lives until the end of this statement, long enough for the
    // comparison.
    const bool found = list.FindCollateral(*MakeLine(c.probe), c.use, index);
    // Fatal on a mismatch, because the index is used below to fetch a line.
    ASSERT_EQ(found, c.found != nullptr) << c.what;
    if (!found) {
      EXPECT_EQ(index, -1) << c.what;
      continue;
    }
    const TCollateral* line = list.GetItem(index);
    EXPECT_EQ(line->SecCode() + u'/' + line->TradingAccount() + u'/' + line->CollateralAccount(), S(c.found))
        << c.what;
  }
}

// ---- The group over the simulated market ----

constexpr const char* kBankAcc = "SIMBANKCL1";
// The accounts work in pairs: lines join kTrading1 with kCollateral1 and kTrading2 with
// kCollateral2.
constexpr const char* kTrading1 = "SIMTACL00001";
constexpr const char* kCollateral1 = "SIMTACL0000U";
constexpr const char* kTrading2 = "SIMTACL00002";
constexpr const char* kCollateral2 = "SIMTACL0002U";
constexpr const char* kHostClass = "TdlgCollateralTestHost";

// A calculator of the test's own holding the group, as the planned
// operations calculator does: the grid's cells go to the group.
class CollateralHost : public TdlgBaseVT, public ICollateralHost {
public:
  // The group takes this object as its host and asks it for the firm, bank account and transfer
  // board. It also gets the dialog's own Clear action instead of making one.
  explicit CollateralHost(const transactions::TTransactionDialogArgs& Args) : TdlgBaseVT(Args) {
    auto* box = new QGroupBox(S(" Choose securities for collateral "), this);  // owned by the dialog
    Group = new TCollateralGroup(box, this, Clear, TmdlPositions::Instance());  // owned by the group box
    auto* layout = new QVBoxLayout(this);                                        // owned by the dialog
    layout->addWidget(box);
    // Has to come after the group is made, since the grid bound here is its member.
    BindGrid(Group->vtCollateral);
    resize(800, 300);
  }

  // A tree that is not the group's gets an empty text, is not editable and has its typed text
  // dropped, which the next two overrides keep to as well.
  QString GetCellText(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column,
                      bool Formatted) override {
    return Group->IsCollateralTree(Tree) ? Group->GetCellText(Node, Column, Formatted) : QString();
  }
  bool CanEditCell(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column) override {
    return Group->IsCollateralTree(Tree) && Group->CanEditCell(Node, Column);
  }
  void SetCellText(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column,
                   const QString& Text) override {
    if (Group->IsCollateralTree(Tree)) Group->SetCellText(Node, Column, Text);
  }
  // The idle step is what loads the lines: while the group is flagged as needing it, the first
  // call after the flag is set runs InitializeCollateral. The action states are updated before
  // that load, so a test that selects lines has to update them again.
  void ActionsUpdate() override {
    TdlgBaseVT::ActionsUpdate();
    Group->UpdateActions();
    if (Group->NeedToInitializeCollateral()) Group->InitializeCollateral();
  }

  QString CollateralFirm() override { return S(kFirm); }
  // Returned from plain fields, so a test can change the bank account or the board on a living
  // dialog and the group sees it at its next question.
  QString CollateralBankAcc() override { return BankAcc; }
  QString TransferBoard() override { return Board; }
  // Nothing is calculated; the requests are recorded in order, with true for a change made by the
  // user.
  void ScheduleCalculation(bool FromUser) override { Scheduled << FromUser; }

  // Not owned here: the group box deletes it, and the pointer is valid as long as the dialog
  // lives.
  TCollateralGroup* Group;
  QString BankAcc = S(kBankAcc);
  QString Board = S("TRAN");
  QList<bool> Scheduled;
};


// Starts the session, waits for the data the lines are built from, registers and opens the host
// dialog and lets one idle step load the lines. Each test thus begins with a filled grid.
class CollateralOnSimulator : public test::CalculatorSession {
protected:
  void SetUp() override {
    CalculatorSession::SetUp();
    // A fatal failure in the base leaves only the base's own function, so it has to be checked
    // here before the session is used.
    if (HasFatalFailure()) return;
    // The tables fill while the test runs. Lines built before the holdings, the accounts and the
    // board's securities have arrived would be incomplete.
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      return Row("ACCOUNT_BALANCE", {kFirm, "SIMC", kCollateral2}) && Row("TRDACC", {kCollateral2, kFirm}) &&
             Row("SECURITIES", {"TRAN", "SIMB"});
    }));
    // Must precede the creation below, which finds the class by this name; the same name is what
    // makes the static_cast correct.
    RegisterCalculatorDialog(kHostClass, [](const transactions::TTransactionDialogArgs& Args) {
      return std::make_unique<CollateralHost>(Args);
    });
    dialog.reset(static_cast<CollateralHost*>(transactions::CreateHBDialog(
        S(kHostClass), nullptr, Manager(), kit.Window->MainStore(), nullptr, transactions::dmEnter)));
    table::TVyxParams none;
    dialog->RestoreParams(&none);
    group = dialog->Group;
    // The holdings table goes in before the flag and the idle step, because UpdateActions builds
    // the lines straight away.
    group->SetHoldingsTable(Table("ACCOUNT_BALANCE"));
    group->SetNeedToInitializeCollateral(true);
    dialog->UpdateActions();
  }
  void TearDown() override {
    // The dialog goes while the session it was opened on still exists. The class name is then
    // released so that it can be registered again for the next test.
    dialog.reset();
    transactions::UnregisterTransactionDialogClass(S(kHostClass));
    CalculatorSession::TearDown();
  }

  // Counts from zero in grid order and gives nullptr when there are fewer nodes, so a wrong index
  // does not step past the end.
  controls::PVirtualNode Node(int Index) {
    controls::PVirtualNode node = group->vtCollateral->GetFirst();
    for (int i = 0; i < Index && node; ++i) node = group->vtCollateral->GetNext(node);
    return node;
  }
  // The node of a line by code and trading account.
  controls::PVirtualNode NodeOf(const char* Code, const char* Trading) {
    for (controls::PVirtualNode node = group->vtCollateral->GetFirst(); node;
         node = group->vtCollateral->GetNext(node))
      if (TCollateral* line = group->LineOf(node);
          line && line->SecCode() == S(Code) && line->TradingAccount() == S(Trading))
        return node;
    // The trading account is needed besides the code, since SIMB has a line on each pair of
    // accounts. No match gives nullptr.
    return nullptr;
  }
  TCollateral* LineOf(const char* Code, const char* Trading) { return group->LineOf(NodeOf(Code, Trading)); }
  QString Cell(controls::PVirtualNode Node, int Column) { return group->vtCollateral->GetText(Node, Column); }
  // Each node's "name|collateral account|collateral qty|trading account|quantity|uncovered|transfer".
  QStringList Rows() {
    QStringList out;
    for (controls::PVirtualNode node = group->vtCollateral->GetFirst(); node;
         node = group->vtCollateral->GetNext(node)) {
      QStringList cells;
      for (int c = 0; c < 7; ++c) cells << Cell(node, c);
      out << cells.join(u'|');
    }
    return out;
  }
  // Changes just the stored record. A test that wants the group to take notice calls
  // HoldingChanged itself.
  void Change(table::TVyxRecord* Row, const char* Name, const rtl::Variant& Value) {
    Row->Edit();
    Row->SetDataN(S(Name), Value);
    Row->Post();
  }
  // Replaces the selection instead of adding to it. The buttons follow at the next update of the
  // actions, so tests run one before triggering.
  void Select(std::initializer_list<controls::PVirtualNode> Nodes) {
    controls::TVirtualStringTreeModel* tree = group->vtCollateral->Tree();
    tree->ClearSelection();
    for (controls::PVirtualNode node : Nodes) tree->SetSelected(node, true);
  }
  table::TVyxTable* Packet() { return Manager()->NeedVyxTable(S("SYS_PKT_COMPLEX_TRANSFER")); }
  // "ACCOUNT>CPACCOUNT SECCODE QUANTITY" of each packet row, with the fields every row shares checked.
  QStringList PacketRows() {
    // The rows say "sell" whichever way a transfer goes: its direction lies in which account is
    // ACCOUNT and which is CPACCOUNT, and the quantity is positive. A transfer of -300 therefore
    // reads "SIMTACL0000U>SIMTACL00001 SIMA 300". Texts are trimmed because fields may be padded.
    QStringList out;
    table::TVyxTable* packet = Packet();
    for (int i = 0; i < packet->Records()->Count(); ++i) {
      table::TVyxRecord* row = packet->Records()->GetRecord(i);
      EXPECT_EQ(table::AsString(row, S("BUYSELL")), S("S"));
      EXPECT_EQ(table::AsString(row, S("SECBOARD")).trimmed(), S("TRAN"));
      EXPECT_EQ(table::AsString(row, S("CPFIRMID")).trimmed(), S(kFirm));
      out << table::AsString(row, S("ACCOUNT")).trimmed() + u'>' + table::AsString(row, S("CPACCOUNT")).trimmed() +
                 u' ' + table::AsString(row, S("SECCODE")).trimmed() + u' ' +
                 QString::number(table::AsInt64(row, S("QUANTITY")));
    }
    return out;
  }
  // Closes the packet dialog the transfer opened; true when there was one.
  bool ClosePacketDialog() {
    // Hidden packet dialogs are passed over, since a closed one may still be among the
    // application's top-level widgets.
    bool found = false;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* packets = qobject_cast<transactions::TdlgOrderPacket*>(widget); packets && packets->isVisible()) {
        packets->close();
        found = true;
      }
    return found;
  }

  std::unique_ptr<CollateralHost> dialog;
  // A shortcut to the dialog's own group, dangling once the dialog is reset.
  TCollateralGroup* group = nullptr;
};

TEST_F(CollateralOnSimulator, TheLinesOfTheBankAccountSortedByName) {
  const QChar t = rtl::FormatSettings().ThousandSeparator;
  EXPECT_FALSE(group->NeedToInitializeCollateral());
  EXPECT_EQ(group->vtCollateral->RootNodeCount(), 4u);
  // The separator cannot be written into the literal below, so the one grouped number is put in
  // through its %1.
  const QString big = S("5") + t + S("000") + t + S("000") + t + S("000");
  // A pair gets a line even when one side holds nothing, and that side is left blank instead of
  // showing 0: Bravo has no quantity on the first collateral account and none on the second
  // trading account. The last two columns are blank because no uncovered sells are known yet and
  // nothing is being moved.
  EXPECT_EQ(Rows().join(u'\n').toStdString(),
            S("Alpha ord|SIMTACL0000U|300|SIMTACL00001|600||\n"
              "Bravo ord|SIMTACL0000U||SIMTACL00001|%1||\n"
              "Bravo ord|SIMTACL0002U|700|SIMTACL00002|||\n"
              "Charlie ord|SIMTACL0002U|50|SIMTACL00002|100||")
                .arg(big)
                .toStdString());
  EXPECT_EQ(group->vtCollateral->Tree()->Header()->SortColumn(), 0);
  // Charlie is not on the transfer board; without a transfer board nothing may move.
  EXPECT_TRUE(group->IsTransferable(LineOf("SIMA", kTrading1)));
  EXPECT_FALSE(group->IsTransferable(LineOf("SIMC", kTrading2)));
  EXPECT_TRUE(group->CanEditCell(NodeOf("SIMA", kTrading1), TCollateralGroup::kColTransfer));
  EXPECT_FALSE(group->CanEditCell(NodeOf("SIMA", kTrading1), TCollateralGroup::kColQuantity));
  EXPECT_FALSE(group->CanEditCell(NodeOf("SIMC", kTrading2), TCollateralGroup::kColTransfer));
  // The same dialog loses its board without being rebuilt, so the group has to ask for it again
  // each time.
  dialog->Board.clear();
  EXPECT_FALSE(group->CanEditCell(NodeOf("SIMA", kTrading1), TCollateralGroup::kColTransfer));
  // Alpha and the first Bravo, both transferable as long as there is a board. The missing board
  // alone is what disables the four actions, as their return with the board shows.
  Select({Node(0), Node(1)});
  group->UpdateActions();
  for (QAction* action : {group->Clear, group->Feed, group->Revert, group->Transfer})
    EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
  dialog->Board = S("TRAN");
  group->UpdateActions();
  for (QAction* action : {group->Clear, group->Feed, group->Revert, group->Transfer})
    EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
  // A selection holding no line that may move disables the button even with a board set.
  Select({NodeOf("SIMC", kTrading2)});
  group->UpdateActions();
  EXPECT_FALSE(group->Transfer->isEnabled());
}

TEST_F(CollateralOnSimulator, HeaderClicksSortByNameCollateralOrTradingAccountOnly) {
  // Reads the view and not the grid, so these checks are about the sorting itself; the link to the
  // grid is checked at the end.
  const auto codes = [&] {
    QStringList out;
    for (int i = 0; i < group->CollateralView()->Count(); ++i) {
      const TCollateral* line = group->CollateralView()->GetItem(i);
      out << line->SecCode() + u'@' + line->TradingAccount();
    }
    return out.join(u' ');
  };
  controls::TVTHeader* header = group->vtCollateral->Tree()->Header();
  const QString byName = S("SIMA@SIMTACL00001 SIMB@SIMTACL00001 SIMB@SIMTACL00002 SIMC@SIMTACL00002");
  EXPECT_EQ(codes(), byName);
  // "Quantity", "Collateral qty", "Uncovered sells" and "Transfer qty" change nothing.
  for (int column : {2, 4, 5, 6}) {
    // The handler is called directly, with no mouse event. The sort mark has to stay where it was,
    // or the header would claim an order the lines do not have.
    group->vtCollateral->Tree()->OnHeaderClick(header, column, controls::mbLeft, {}, 0, 0);
    EXPECT_EQ(codes(), byName) << column;
    EXPECT_EQ(header->SortColumn(), 0) << column;
  }
  group->vtCollateral->Tree()->OnHeaderClick(header, 3, controls::mbLeft, {}, 0, 0);
  EXPECT_EQ(header->SortColumn(), 3);
  EXPECT_EQ(header->SortDirection(), controls::sdAscending);
  EXPECT_EQ(codes(), byName);  // these trading accounts already follow the names
  // The lines do not move in this data, so the mode is the proof that the click was taken.
  EXPECT_EQ(group->CollateralView()->SortingMode(), smTrdAcc);
  group->vtCollateral->Tree()->OnHeaderClick(header, 1, controls::mbLeft, {}, 0, 0);
  EXPECT_EQ(group->CollateralView()->SortingMode(), smCollateral);
  EXPECT_EQ(header->SortColumn(), 1);
  // The grid follows the view: node 0 is the view's first line.
  EXPECT_EQ(group->LineOf(Node(0)), group->CollateralView()->GetItem(0));
}

TEST_F(CollateralOnSimulator, TypedTransfersAreClampedAndABadTextKeepsThePrevious) {
  // One answer, for the one message expected from "abc". Any further message box would be counted
  // as unexpected.
  txtest::ModalScript script({forms::mrClose});
  controls::PVirtualNode alpha = NodeOf("SIMA", kTrading1);
  TCollateral* line = group->LineOf(alpha);
  struct Case {
    const char* typed;
    int64_t stored;
    const char* shown;
  };
  // The rows build on one another: "abc" shows 250 because that was stored just before. The empty
  // text counts as zero without a message, although TryParseQty refuses it, so it has to be
  // handled before the parsing.
  const Case cases[] = {
      {"1000", 600, "600"}, {"-1000", -300, "-300"}, {"250", 250, "250"},
      {"abc", 250, "250"},  {"", 0, ""},              {"-5", -5, "-5"},
  };
  for (const Case& c : cases) {
    // The path of a finished cell edit: the dialog's handler passes the text through SetCellText
    // to the group, which parses, clamps and stores it.
    dialog->vtNewText(group->vtCollateral->Tree(), alpha, TCollateralGroup::kColTransfer, S(c.typed));
    EXPECT_EQ(line->TransferQty(), c.stored) << c.typed;
    EXPECT_EQ(Cell(alpha, TCollateralGroup::kColTransfer), S(c.shown)) << c.typed;
  }
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("Invalid number entered"));
  EXPECT_EQ(script.Unexpected, 0);
  // Each accepted edit asks for a calculation as the user's change.
  EXPECT_EQ(dialog->Scheduled.size(), 6);
  // Six typed texts gave six requests, the refused one included, and each carries the user's flag.
  EXPECT_FALSE(dialog->Scheduled.contains(false));
  // With the uncovered sells known, less may go back.
  line->SetUncoveredSet(true);
  // The figure is kept unrounded and rounded where it is used: 120.4 limits the way back to 120
  // and is shown as 120.
  line->SetUncoveredSell(120.4);
  dialog->vtNewText(group->vtCollateral->Tree(), alpha, TCollateralGroup::kColTransfer, S("-1000"));
  EXPECT_EQ(line->TransferQty(), -120);
  EXPECT_EQ(Cell(alpha, TCollateralGroup::kColUncovered), S("120"));
  // A known zero is shown as 0, unlike the blank cell of a line whose uncovered sells are unknown.
  line->SetUncoveredSell(0);
  EXPECT_EQ(Cell(alpha, TCollateralGroup::kColUncovered), S("0"));
}

TEST_F(CollateralOnSimulator, KeysTypeCopyPasteAndSearchInTheGrid) {
  // Shown for real, because keyboard focus and cell editors need a visible window.
  dialog->show();
  QApplication::processEvents();
  controls::TVirtualStringTreeGrid* grid = group->vtCollateral;
  grid->setFocus();
  TCollateral* alpha = group->LineOf(Node(0));
  ASSERT_EQ(alpha->SecCode(), S("SIMA"));

  // Copying "Collateral qty" gives the transfer that takes it all back.
  ASSERT_TRUE(grid->MoveFocusTo(controls::TPoint{TCollateralGroup::kColCollateralQty, 0}, false, {}));
  // Paste depends on the focused cell, and this column cannot be edited. The state is refreshed by
  // hand here, as after each later move, instead of waiting for an idle step.
  dialog->ActionsUpdate();
  EXPECT_FALSE(dialog->CellPaste->isEnabled());
  // The cell shows 300 and the copy is its negative, so pasting it into the transfer column is a
  // complete return.
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), S("-300"));
  ASSERT_TRUE(grid->MoveFocusTo(controls::TPoint{TCollateralGroup::kColTransfer, 0}, false, {}));
  dialog->ActionsUpdate();
  ASSERT_TRUE(dialog->CellPaste->isEnabled());
  // Triggering a disabled action does nothing, which is why its state was asserted first.
  dialog->CellPaste->trigger();
  QApplication::processEvents();
  // The paste is stored at once and leaves no open editor waiting for Return.
  EXPECT_EQ(grid->Editor(), nullptr);
  EXPECT_EQ(alpha->TransferQty(), -300);
  EXPECT_EQ(grid->GetValue(TCollateralGroup::kColTransfer, 0), S("-300"));
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_EQ(alpha->TransferQty(), 0);

  // Typing: at most 16 characters, no decimals; more than the trading
  // account holds is stored as all of it.
  QTest::keyClick(grid, Qt::Key_1);
  // The digit itself opens the editor and is its first character. The cast also checks that the
  // grid made the number editor and not a plain text one.
  auto* editor = dynamic_cast<TNumTreeItemCellEditor*>(grid->Editor());
  ASSERT_NE(editor, nullptr);
  // The minus takes one of these 16 places, so the editor is slightly stricter than TryParseQty.
  EXPECT_EQ(editor->maxLength(), 16);
  // The point and the comma are dropped, 0 turns "1" into "10", and t appends three zeros, giving
  // "10000". On Return the clamp brings that down to the 600 held.
  QTest::keyClicks(editor, ".,0t");
  EXPECT_EQ(editor->text(), S("10000"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(grid->Editor(), nullptr);
  EXPECT_EQ(alpha->TransferQty(), 600);

  // Letters search the focused column instead of being dropped.
  ASSERT_TRUE(grid->MoveFocusTo(controls::TPoint{TCollateralGroup::kColSecurity, 0}, false, {}));
  // This column is not editable, so the keys go to the search, and both letters count together:
  // "ch" leads to "Charlie ord".
  QTest::keyClicks(grid, "ch");
  EXPECT_EQ(grid->Editor(), nullptr);
  EXPECT_EQ(group->LineOf(grid->Tree()->FocusedNode())->SecCode(), S("SIMC"));
  dialog->hide();
}

// The buttons pass over selected lines that may not move instead of refusing the whole selection.
TEST_F(CollateralOnSimulator, ButtonsActOnTheSelectedTransferableLines) {
  controls::PVirtualNode alpha = NodeOf("SIMA", kTrading1);
  controls::PVirtualNode bravo2 = NodeOf("SIMB", kTrading2);
  controls::PVirtualNode charlie = NodeOf("SIMC", kTrading2);
  Select({alpha, bravo2, charlie});
  // Refreshes the actions for the new selection; they may still be disabled for the old one.
  dialog->UpdateActions();
  group->Feed->trigger();
  EXPECT_EQ(group->LineOf(alpha)->TransferQty(), 600);
  EXPECT_EQ(group->LineOf(bravo2)->TransferQty(), 0);  // nothing on its trading account
  EXPECT_EQ(group->LineOf(charlie)->TransferQty(), 0);  // not on the transfer board
  // Replaces what Feed stored instead of adding to it: Alpha goes from 600 to -300, the whole of
  // its collateral.
  group->Revert->trigger();
  EXPECT_EQ(group->LineOf(alpha)->TransferQty(), -300);
  EXPECT_EQ(group->LineOf(bravo2)->TransferQty(), -700);
  EXPECT_EQ(group->LineOf(charlie)->TransferQty(), 0);
  Select({alpha});
  dialog->UpdateActions();
  // Only Alpha is selected now, so the second Bravo keeps its -700.
  group->Clear->trigger();
  EXPECT_EQ(group->LineOf(alpha)->TransferQty(), 0);
  EXPECT_EQ(group->LineOf(bravo2)->TransferQty(), -700);
  // One request for each button pressed, however many lines it changed.
  EXPECT_EQ(dialog->Scheduled, (QList<bool>{true, true, true}));
}

TEST_F(CollateralOnSimulator, LettersSearchTheFocusedColumn) {
  controls::TVirtualStringTreeModel* tree = group->vtCollateral->Tree();
  tree->SetFocusedNode(Node(0));
  tree->SetFocusedColumn(TCollateralGroup::kColSecurity);
  // The search starts from the focused node and moves the focus to the match, here from Alpha to
  // Charlie.
  EXPECT_TRUE(group->IncrementalSearchKey(u'c'));
  EXPECT_EQ(group->LineOf(tree->FocusedNode())->SecCode(), S("SIMC"));
  // The focused column decides which text is compared, so SearchMatches now looks at trading
  // accounts. Node 3 is Charlie, on SIMTACL00002, and the lower-case text matches because case is
  // ignored.
  tree->SetFocusedColumn(TCollateralGroup::kColTradingAccount);
  tree->SetFocusedNode(Node(0));
  EXPECT_TRUE(group->SearchMatches(Node(3), S("simtacl00002")));
  EXPECT_FALSE(group->SearchMatches(Node(3), S("SIMTACL00001")));
}

TEST_F(CollateralOnSimulator, HoldingsNewsChangeTheirLineOrAddOne) {
  // A changed planned quantity replaces its side only.
  table::TVyxRecord* trading = Row("ACCOUNT_BALANCE", {kFirm, "SIMA", kTrading1});
  ASSERT_NE(trading, nullptr);
  // The record is changed first and the news given afterwards, since HoldingChanged takes the new
  // quantity from the record it is handed.
  Change(trading, "PLANNED", int64_t(450));
  group->HoldingChanged(trading);
  EXPECT_EQ(LineOf("SIMA", kTrading1)->TradingAccountQty(), 450);
  // The other side was not in the news, so it has to keep its 300.
  EXPECT_EQ(LineOf("SIMA", kTrading1)->CollateralQty(), 300);
  table::TVyxRecord* collateral = Row("ACCOUNT_BALANCE", {kFirm, "SIMA", kCollateral1});
  Change(collateral, "PLANNED", int64_t(20));
  group->HoldingChanged(collateral);
  EXPECT_EQ(LineOf("SIMA", kTrading1)->CollateralQty(), 20);
  // A new security on the collateral account finds its trading partner.
  table::TVyxRecord* added = AddRow("ACCOUNT_BALANCE", {{"FIRMID", S(kFirm)},
                                                        {"SECCODE", S("SIMD")},
                                                        {"ACCOUNT", S(kCollateral1)},
                                                        {"BANKACCID", S(kBankAcc)},
                                                        {"FIRMUSE", S("U")},
                                                        {"PLANNED", int64_t(70)}});
  // The row names just the collateral account, with use U; the group has to work out the trading
  // account that belongs to it.
  group->HoldingChanged(added);
  ASSERT_EQ(group->vtCollateral->RootNodeCount(), 5u);
  TCollateral* delta = LineOf("SIMD", kTrading1);
  ASSERT_NE(delta, nullptr);
  EXPECT_EQ(delta->CollateralAccount(), S(kCollateral1));
  EXPECT_EQ(delta->CollateralQty(), 70);
  // There is no SIMD holding on the partner account, so its side starts at zero.
  EXPECT_EQ(delta->TradingAccountQty(), 0);
  // An account without a partner, or a new row of nothing, adds no line.
  table::TVyxRecord* lonely = AddRow("ACCOUNT_BALANCE", {{"FIRMID", S(kFirm)},
                                                         {"SECCODE", S("SIMD")},
                                                         {"ACCOUNT", S("SIMTA0005T02")},
                                                         {"BANKACCID", S(kBankAcc)},
                                                         {"FIRMUSE", S("N")},
                                                         {"PLANNED", int64_t(5)}});
  group->HoldingChanged(lonely);
  // This account does have a collateral partner, so the quantity of zero is the one reason left
  // for not adding a line.
  table::TVyxRecord* empty = AddRow("ACCOUNT_BALANCE", {{"FIRMID", S(kFirm)},
                                                        {"SECCODE", S("SIMD")},
                                                        {"ACCOUNT", S(kTrading2)},
                                                        {"BANKACCID", S(kBankAcc)},
                                                        {"FIRMUSE", S("N")},
                                                        {"PLANNED", int64_t(0)}});
  group->HoldingChanged(empty);
  EXPECT_EQ(group->vtCollateral->RootNodeCount(), 5u);
  // A holdings status change asks for a calculation that is not the user's.
  dialog->Scheduled.clear();
  group->HoldingsStatusChanged();
  EXPECT_EQ(dialog->Scheduled, QList<bool>{false});
}

TEST_F(CollateralOnSimulator, TransfersCountAsCollateralOfTheirAccountsAndSecurities) {
  // The simulated shares are not accepted as collateral until they are here.
  for (const char* asset : {"SIMA", "SIMB"}) Change(Row("ASSETS", {asset}), "COLLATERAL", S("Y"));
  // Set directly on the lines, past the grid and its request for a calculation, because the
  // amounts are added by hand below.
  LineOf("SIMA", kTrading1)->SetTransferQty(600);
  LineOf("SIMB", kTrading2)->SetTransferQty(-700);
  // Runs one complete calculation with whatever Add contributes. Provider, wealth and calculator
  // are new at each call, so the results are independent and can be compared.
  const auto limit = [&](const std::function<void(risk::TRMOrderHandler*, risk::TRMCalculator*)>& Add) {
    TUTLProvider provider(module.get());
    std::unique_ptr<risk::TRMWealth> wealth(provider.GetWealth(S(kFirm), S(kBankAcc)));
    std::unique_ptr<risk::TRMCalculator> calc(provider.NewCalculator(S(kFirm), S(kBankAcc), nullptr));
    Add(provider.Handler(), calc.get());
    const double value = calc->Calculate();
    // The calculator goes first, ahead of the wealth and the provider it was obtained from.
    calc.reset();
    return value;
  };
  // The baseline without transfers. Without it, a group that added nothing and a handler that
  // ignored the additions would still agree.
  const double none = limit([](risk::TRMOrderHandler*, risk::TRMCalculator*) {});
  const double byGroup = limit([&](risk::TRMOrderHandler* H, risk::TRMCalculator* C) {
    group->AddSecurityTransfers(H, C);
  });
  const double byHand = limit([&](risk::TRMOrderHandler* H, risk::TRMCalculator* C) {
    // What the group has to amount to: the collateral account of each line with the sign kept, so
    // 600 is added to one account and 700 taken off the other. The trading accounts are not
    // touched.
    H->AlterCollateral(C, risk::uamAppend, S(kCollateral1), S("SIMA"), 600);
    H->AlterCollateral(C, risk::uamAppend, S(kCollateral2), S("SIMB"), -700);
  });
  EXPECT_DOUBLE_EQ(byGroup, byHand);
  EXPECT_NE(byGroup, none);
  // Without transfers nothing is added.
  LineOf("SIMA", kTrading1)->Kill();
  LineOf("SIMB", kTrading2)->Kill();
  EXPECT_DOUBLE_EQ(limit([&](risk::TRMOrderHandler* H, risk::TRMCalculator* C) { group->AddSecurityTransfers(H, C); }),
                   none);
  // The uncovered sells of each line are the full-covered figures of its
  // collateral account and security against roubles.
  group->CalculateUncoveredSells();
  for (int i = 0; i < group->Collateral()->Count(); ++i) {
    const TCollateral* line = group->Collateral()->GetItem(i);
    // New structures for each line, so that a flag set for one cannot be taken for the next.
    TmdlPositions::TFullCoveredLimits limits;
    module->GetFullCoveredLimits(S(kFirm), S(kBankAcc), line->CollateralAccount(), line->SecCode(), S("SUR"),
                                 limits);
    TmdlPositions::TFullCoveredParams params;
    module->GatherFullCoveredParams(S(kFirm), S(kBankAcc), line->CollateralAccount(), line->SecCode(), S("SUR"),
                                    Today(), 2147483647, limits, params);
    // Both flags are needed: the figure counts as known when its limit is set and the parameter
    // itself was found.
    const bool known = limits.Limit2Set && params.Param2Set1;
    EXPECT_EQ(line->UncoveredSet(), known) << line->SecCode().toStdString();
    // An unknown figure is not compared, as the line's value then has no meaning.
    if (known) {
      EXPECT_DOUBLE_EQ(line->UncoveredSell(), params.Param2Date1);
    }
    // This flag bars the way back entirely while the uncovered sells are unknown, so it is checked
    // for known and unknown lines alike.
    EXPECT_EQ(line->UncoveredBadSec(), limits.Limit1Set);
  }
}

TEST_F(CollateralOnSimulator, TheTransferPacketSplitsLargeTransfersAndIsSent) {
  // An empty packet means no question whether to clear it, and the rows below can be compared
  // exactly.
  Packet()->Records()->Clear();
  controls::PVirtualNode alpha = NodeOf("SIMA", kTrading1);
  controls::PVirtualNode bravo = NodeOf("SIMB", kTrading1);
  controls::PVirtualNode bravo2 = NodeOf("SIMB", kTrading2);
  group->LineOf(alpha)->SetTransferQty(-300);
  // Exactly what Bravo's first trading account holds, so the clamp leaves it whole, and too much
  // for a 32-bit quantity.
  group->LineOf(bravo)->SetTransferQty(5000000000);
  group->LineOf(bravo2)->SetTransferQty(-700);
  // Only selected lines go; bravo2 stays out.
  Select({alpha, bravo});
  dialog->UpdateActions();
  {
    txtest::ModalScript script({forms::mrClose});
    group->Transfer->trigger();
    ASSERT_EQ(script.Shown.size(), 1u);
    // One row for Alpha and three for Bravo: 5000000000 is cut into pieces of at most 2000000000,
    // which gives 2, 2 and 1 thousand million.
    EXPECT_EQ(script.Shown[0].Text, S("4 orders added to packet"));
  }
  EXPECT_EQ(PacketRows().join(u'\n').toStdString(),
            "SIMTACL0000U>SIMTACL00001 SIMA 300\n"
            "SIMTACL00001>SIMTACL0000U SIMB 2000000000\n"
            "SIMTACL00001>SIMTACL0000U SIMB 2000000000\n"
            "SIMTACL00001>SIMTACL0000U SIMB 1000000000");
  // The administrator's user firm is not a column of the user's packet, and
  // nothing else was filled.
  for (int i = 0; i < Packet()->Records()->Count(); ++i)
    for (const char* empty : {"CLIENTCODE", "BROKERREF", "TRANSFERTYPE", "SETTLECODE"})
      EXPECT_TRUE(table::AsString(Packet()->Records()->GetRecord(i), S(empty)).trimmed().isEmpty()) << empty;
  // Lines that went into the packet start again from zero, so pressing the button twice does not
  // send them twice. The unselected line keeps its quantity.
  EXPECT_EQ(group->LineOf(alpha)->TransferQty(), 0);
  EXPECT_EQ(group->LineOf(bravo)->TransferQty(), 0);
  EXPECT_EQ(group->LineOf(bravo2)->TransferQty(), -700);
  EXPECT_EQ(dialog->Scheduled.last(), true);

  // The packet dialog opened on this kind; its rows reach the trading system.
  QPointer<transactions::TdlgOrderPacket> packets;
  // Polled, so the test does not depend on the dialog being visible the moment the button's action
  // returns.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<transactions::TdlgOrderPacket*>(widget); d && d->isVisible()) packets = d;
    return !packets.isNull();
  }));
  // Filled the way the window fills its own list of kinds, so the index found is comparable with
  // that of the dialog's tab.
  transactions::TOrderPacketManager kinds(kit.Window->MainStore(), Manager());
  kit.Window->GetOrderPackets(&kinds);
  EXPECT_EQ(packets->Packets->currentIndex(), kinds.Find(S("COMPLEX_TRANSFER"))->Index());
  // The log may hold earlier calls, so the difference is checked and not the total.
  const int before = zyntest::TransactionCalls(kit.Sim().CallLog(), "COMPLEX_TRANSFER");
  {
    // Whatever each transfer asks is answered with OK; the run is started
    // and closed once it ends.
    txtest::ModalScript answers;
    // Twelve is room to spare and not an expected number; how many answers were used is not
    // checked.
    for (int i = 0; i < 12; ++i) answers.Add(forms::mrOk);
    // The run's own dialog is modal too. The script has to leave it alone, because the handler
    // below starts and closes it.
    answers.Ignore = [](QDialog* D) { return dynamic_cast<transactions::TdlgExecutePacket*>(D) != nullptr; };
    bool ran = false;
    ::WhenModal([&](QWidget* Widget) {
      auto* run = dynamic_cast<transactions::TdlgExecutePacket*>(Widget);
      // Leaves just this handler when it fails; ran then stays false and the check after the run
      // fails as well.
      ASSERT_NE(run, nullptr);
      EXPECT_EQ(run->TotalCount(), 4);
      run->StartStopClick();
      ran = zyntest::WaitUntil([&] { return run->IsFinished(); });
      // Ends the modal loop. ExecutePacket returns only after that, so the dialog has to be closed
      // from in here.
      run->done(0);
    });
    // Blocks until the run's dialog is closed, which is why the handler and the answers were set
    // up before.
    packets->ExecutePacket(true);
    EXPECT_TRUE(ran);
  }
  EXPECT_EQ(zyntest::TransactionCalls(kit.Sim().CallLog(), "COMPLEX_TRANSFER"), before + 4);
  ClosePacketDialog();
}

// Three rounds on one packet that already holds a row: cancel, append, then clear and replace. The
// quantities 100, 200 and 300 differ so that each row shows which round it came from.
TEST_F(CollateralOnSimulator, APacketWithRowsAsksFirstCancelKeepsEverythingNoAppends) {
  Packet()->Records()->Clear();
  controls::PVirtualNode alpha = NodeOf("SIMA", kTrading1);
  group->LineOf(alpha)->SetTransferQty(100);
  Select({alpha});
  dialog->UpdateActions();
  {
    // The packet is empty, so the closing message is the one box to answer.
    txtest::ModalScript script({forms::mrClose});
    group->Transfer->trigger();
  }
  ClosePacketDialog();
  ASSERT_EQ(Packet()->Records()->Count(), 1);
  // The first transfer put the line back to zero, so it needs a quantity again.
  group->LineOf(alpha)->SetTransferQty(200);
  {
    // Cancel has to stop everything: one box shown, the packet unchanged, the typed 200 kept and
    // no packet dialog opened.
    txtest::ModalScript script({forms::mrCancel});
    group->Transfer->trigger();
    ASSERT_EQ(script.Shown.size(), 1u);
    EXPECT_EQ(script.Shown[0].Text, S("Clear packet before saving orders?"));
    EXPECT_EQ(script.Shown[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo, forms::mrCancel}));
  }
  EXPECT_EQ(PacketRows(), QStringList{S("SIMTACL00001>SIMTACL0000U SIMA 100")});
  EXPECT_EQ(group->LineOf(alpha)->TransferQty(), 200);
  EXPECT_FALSE(ClosePacketDialog());
  {
    // Two boxes in this order: the question, then the message with the number of orders added.
    txtest::ModalScript script({forms::mrNo, forms::mrClose});
    group->Transfer->trigger();
    EXPECT_EQ(script.Unexpected, 0);
  }
  EXPECT_EQ(PacketRows(),
            (QStringList{S("SIMTACL00001>SIMTACL0000U SIMA 100"), S("SIMTACL00001>SIMTACL0000U SIMA 200")}));
  ClosePacketDialog();
  group->LineOf(alpha)->SetTransferQty(300);
  {
    // Yes empties the packet before the new row is added, so neither of the two older rows
    // remains.
    txtest::ModalScript script({forms::mrYes, forms::mrClose});
    group->Transfer->trigger();
  }
  EXPECT_EQ(PacketRows(), QStringList{S("SIMTACL00001>SIMTACL0000U SIMA 300")});
  ClosePacketDialog();
}

// ---- In the planned operations calculator ----

class CollateralInPlannedOps : public test::CalculatorSession {
protected:
  void SetUp() override {
    // The clock function reads this fixture's field, so it is set before anything can ask for the
    // time and taken back in TearDown before the fixture goes.
    SetPlannedOpsClock([this] { return fNow; });
    CalculatorSession::SetUp();
    if (HasFatalFailure()) return;
    RegisterPlannedOpsDialog();
    RegisterPlannedCollateral();
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      return Row("ACCOUNT_BALANCE", {kFirm, "SIMC", kCollateral2}) &&
             Row("POSITIONS", {kFirm, "SUR", "UTSL", kBankAcc});
    }));
    // Packets are emptied because rows left in them would belong to another test. A table that
    // does not exist is skipped.
    for (const char* name : {"SYS_PKT_ORDER", "SYS_PKT_NEGDEAL", "SYS_PKT_CCP_REPO_ORDER"})
      if (table::TVyxTable* packet = Table(name)) packet->Records()->Clear();
  }
  void TearDown() override {
    // The dialog class and the factory are registered for the whole program, so both are taken
    // back here. The clock goes last, after the session that may still use it.
    transactions::UnregisterTransactionDialogClass(S(TdlgPlannedOpsEx::kClassName));
    SetPlannedCollateralFactory({});
    CalculatorSession::TearDown();
    SetPlannedOpsClock({});
  }
  void Change(table::TVyxRecord* Row, const char* Name, const rtl::Variant& Value) {
    Row->Edit();
    Row->SetDataN(S(Name), Value);
    Row->Post();
  }

  std::unique_ptr<TdlgPlannedOpsEx> Open(const char* BankAcc) { return OpenCalculator<TdlgPlannedOpsEx>(BankAcc); }
  // Nothing advances it by itself, so time stands still for the calculator.
  uint32_t fNow = 1000;
};

TEST_F(CollateralInPlannedOps, TheCalculatorShowsTheGroupAndCountsItsTransfers) {
  // Shares count as collateral here, so that moving them shows.
  for (const char* asset : {"SIMA", "SIMB"}) Change(Row("ASSETS", {asset}), "COLLATERAL", S("Y"));
  // Answers boxes that the calculator may open, which would otherwise block the test.
  test::ModalAnswers answers;
  std::unique_ptr<TdlgPlannedOpsEx> dialog = Open(kBankAcc);
  // An action Qt holds invisible stays disabled, and the calculator's idle
  // step reads the lines only while "Calculate" is enabled.
  dialog->Calculate->setVisible(true);
  TPlannedCollateralGroup* group = dialog->CollateralGroup();
  ASSERT_NE(group, nullptr);
  controls::TVirtualStringTreeGrid* grid = group->Grid();
  ASSERT_NE(grid, nullptr);
  // The grid sits in the group's own box, which in turn lies in the place the calculator keeps for
  // it.
  EXPECT_EQ(grid->parentWidget()->parentWidget(), dialog->CollateralSecs);
  // The lines are loaded by the idle step once the data are there, so every attempt has to run
  // that step itself.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    dialog->UpdateActions();
    return grid->RootNodeCount() == 4u;
  }));
  EXPECT_TRUE(dialog->CollateralSecs->isVisibleTo(dialog.get()));

  // The dialog's cells are the group's; its transfer board is the first with
  // order method 0x100.
  controls::PVirtualNode alpha = grid->GetFirst();
  EXPECT_EQ(dialog->TransferBoard(), S("SMST"));
  ASSERT_EQ(dialog->GetCellText(grid->Tree(), alpha, TCollateralGroup::kColSecurity, true), S("Alpha ord"));
  ASSERT_TRUE(dialog->CanEditCell(grid->Tree(), alpha, TCollateralGroup::kColTransfer));
  EXPECT_FALSE(dialog->CanEditCell(grid->Tree(), alpha, TCollateralGroup::kColQuantity));
  // Goes the whole way through the real calculator: more than the 600 held is typed, and the
  // clamped amount is read back from the cell.
  dialog->vtNewText(grid->Tree(), alpha, TCollateralGroup::kColTransfer, S("1000"));
  EXPECT_EQ(dialog->GetCellText(grid->Tree(), alpha, TCollateralGroup::kColTransfer, false), S("600"));

  // What the calculation adds for the group: the transfer on its collateral account.
  const auto limit = [&](bool ByGroup) {
    TUTLProvider provider(module.get());
    std::unique_ptr<risk::TRMWealth> wealth(provider.GetWealth(S(kFirm), S(kBankAcc)));
    std::unique_ptr<risk::TRMCalculator> calc(provider.NewCalculator(S(kFirm), S(kBankAcc), nullptr));
    if (ByGroup)
      group->AddSecurityTransfers(calc.get());
    else
      provider.Handler()->AlterCollateral(calc.get(), risk::uamAppend, S(kCollateral1), S("SIMA"), 600);
    const double value = calc->Calculate();
    calc.reset();
    return value;
  };
  EXPECT_DOUBLE_EQ(limit(true), limit(false));

  // Runs only when the environment variable is set, so an ordinary run writes no picture.
  if (!qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
    dialog->show();
    dialog->resize(dialog->width(), 720);
    QApplication::processEvents();
    // A selected line lets the next update enable the buttons, so the picture shows them in use.
    grid->Tree()->SetSelected(alpha, true);
    dialog->UpdateActions();
    QApplication::processEvents();
    const QString pictures = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
    QDir().mkpath(pictures);
    dialog->grab().save(pictures + S("/planned_collateral.png"));
    dialog->hide();
  }

  // Without a bank account the group is empty.
  group->ClearCollateral();
  EXPECT_EQ(grid->RootNodeCount(), 0u);
  // Called directly instead of through the idle step, to show that a cleared group can be filled
  // again.
  group->InitializeCollateral();
  EXPECT_EQ(grid->RootNodeCount(), 4u);
}

}  // namespace
}  // namespace edition
