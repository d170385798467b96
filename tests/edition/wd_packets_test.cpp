// The main window's bulk routines over the simulated trading system: the
// accept-packet dialog opened on one packet kind, the packet kinds' names per
// user kind, the withdrawals of selected negotiated deals in one packet or
// one by one with their limits and confirmations, and the comparers.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QTextEdit>
#include <algorithm>
#include <chrono>

#include "edition/accept_packets.h"
#include "edition/edition_texts.h"
#include "edition/wd_packets.h"
#include "edition_test_text.h"
#include "edition_window_kit.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_actions/contained_action.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/mass_execution.h"
#include "connection/logon_test_setup.h"
#include "foundation/rights/access_manager.h"
#include "transactions/packet_kinds.h"
#include "transactions/transactions_test_kit.h"

namespace edition::wd_packets {
namespace {

using ::edition::test::S;

// Numbers past 32 bits keep their order: a comparer that narrowed them
// would put 2^32 + 1 below 2.
TEST(WithdrawalComparers, NumbersCompareAsSixtyFourBitIntegers) {
  const struct {
    int64_t Left, Right;
    int Expect;
  } cases[] = {{1, 2, -1}, {2, 1, 1}, {7, 7, 0}, {(int64_t(1) << 32) + 1, 2, 1}, {2, (int64_t(1) << 32) + 1, -1}};
  for (const auto& c : cases) {
    table::TVyxParams left, right;
    left.Put(S("DEALNO"), rtl::Variant(c.Left));
    right.Put(S("DEALNO"), rtl::Variant(c.Right));
    left.Put(S("QUOTENO"), rtl::Variant(c.Left));
    right.Put(S("QUOTENO"), rtl::Variant(c.Right));
    EXPECT_EQ(CompareParamsByDealNo(&left, &right), c.Expect) << c.Left << " " << c.Right;
    EXPECT_EQ(CompareByQuoteNo(&left, &right), c.Expect) << c.Left << " " << c.Right;
  }
}

class AcceptPacketRoutine : public EditionWindowTest {
protected:
  void SetUp() override {
    RegisterAcceptPacketDialogs();
    InitEditionTexts();
    EditionWindowTest::SetUp();
  }
  TfmMain& Main() { return *static_cast<TfmMain*>(fKit.Window.get()); }
};

TEST_F(AcceptPacketRoutine, AKindTheSessionLacksIsReportedAndNothingOpens) {
  txtest::ModalScript script{forms::mrClose};
  table::TVyxParams params;
  EXPECT_FALSE(ShowAcceptPacketDialog(Main(), S("TdlgAcceptPacket"), S("NO_SUCH_PACKET"), &params));
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("Missing order packet definition."));
  EXPECT_EQ(script.Shown[0].Kind, int(forms::mtWarning));
  EXPECT_EQ(script.Shown[0].Buttons, QList<int>{forms::mrClose});
  EXPECT_EQ(script.Unexpected, 0);
}

TEST_F(AcceptPacketRoutine, TheDialogOpensOnTheNamedKind) {
  table::TVyxParams params;
  QString kind, className;
  ::WhenModal([&](QWidget* Widget) {
    auto* dialog = dynamic_cast<elements::TdlgBaseAcceptPacket*>(Widget);
    ASSERT_NE(dialog, nullptr) << Widget->metaObject()->className();
    className = QString::fromLatin1(Widget->metaObject()->className());
    kind = dialog->OrderPacket() ? dialog->OrderPacket()->TransName() : QString();
    dialog->Cancel()->click();
  });
  // Cancelled: the packet window stays closed.
  EXPECT_FALSE(ShowAcceptPacketDialog(Main(), S("TdlgAcceptPacket"), S("NEGDEAL"), &params));
  EXPECT_EQ(className, S("edition::TdlgAcceptPacket"));
  EXPECT_EQ(kind, S("NEGDEAL"));
}

// A negotiated deal of SIMTRADER01 to the second firm, as the trading
// system's NEGDEAL reads it (fields in the description's order and widths).
std::string NegdealParams() {
  const std::pair<const char*, int> layout[] = {{"SMNG", 4}, {"SIMA", 12}, {"S", 1}, {"SIMTA0000001", 12},
                                                {"MC0002000000", 12}, {"100", 9}, {"1", 10}};
  std::string text;
  for (const auto& [value, size] : layout) {
    std::string field = value;
    field.resize(size_t(size), ' ');
    text += field;
  }
  return text;
}

// The deal numbers of every WD_NEGDEAL_PKT in the call log, one list a call.
QList<QList<int64_t>> PacketCalls(zyntest::SimLibrary& Sim) {
  QList<QList<int64_t>> calls;
  for (const QString& line : Sim.CallLog().split(u'\n')) {
    const QString args = line.section(u'\t', 3, 3);
    if (!args.startsWith(S("WD_NEGDEAL_PKT "))) continue;
    QList<int64_t> numbers;
    // DEALNO repeats in fields of 12 digits; SENTRECV follows the list.
    const QString fields = args.mid(QStringLiteral("WD_NEGDEAL_PKT ").size());
    for (int at = 0; at + 12 <= fields.size(); at += 12) {
      bool ok = false;
      const int64_t number = fields.mid(at, 12).trimmed().toLongLong(&ok);
      if (ok) numbers << number;
    }
    calls << numbers;
  }
  return calls;
}

// SIMTRADER01's own active deals in the sent deals' window: 120 of them,
// entered through the trading system before the window opens.
class PacketWithdrawals : public EditionWindowTest {
protected:
  void SetUp() override {
    RegisterAcceptPacketDialogs();
    InitEditionTexts();
    EditionWindowTest::SetUp();
    for (int i = 0; i < 120; ++i) {
      std::string reply;
      ASSERT_EQ(fKit.Sim().ExecAs("SIMTRADER01", "NEGDEAL", NegdealParams(), &reply), 0) << reply;
    }
    // The library's call log lives as long as the process.
    fCallsBefore = int(PacketCalls(fKit.Sim()).size());
  }

  QList<QList<int64_t>> NewPacketCalls() { return PacketCalls(fKit.Sim()).mid(fCallsBefore); }

  // The window of the sent deals with the n lowest of the seeded deals
  // selected, the highest first; false when they did not arrive.
  bool SelectLowest(int Count) {
    fWindow = fKit.OpenTableWindow("SentNegdeals");
    if (!fWindow) return false;
    table::TVyxView* view = fWindow->GetGridView() ? fWindow->GetGridView() : fWindow->GetDataSet();
    std::vector<table::TVyxRecord*> own;
    const bool arrived = zyntest::WaitUntil([&] {
      own.clear();
      for (int i = 0; view && i < view->Records()->Count(); ++i) {
        table::TVyxRecord* row = view->Records()->GetItem(i);
        if (row->GetDataN(S("USERID")).ToString().trimmed() == S("SIMTRADER01") &&
            row->GetDataN(S("STATUS")).ToString().trimmed() == S("O") &&
            row->GetDataN(S("SECBOARD")).ToString().trimmed() == S("SMNG"))
          own.push_back(row);
      }
      return own.size() >= 120;
    });
    if (!arrived) return false;
    std::sort(own.begin(), own.end(), [](table::TVyxRecord* A, table::TVyxRecord* B) {
      return A->GetDataN(S("DEALNO")).ToInt64() < B->GetDataN(S("DEALNO")).ToInt64();
    });
    fLowest.clear();
    table::TVyxGridBookmarks* selection = fWindow->GetSelection();
    selection->Clear();
    for (int i = Count - 1; i >= 0; --i) selection->Append(own[size_t(i)]);
    for (int i = 0; i < Count; ++i) fLowest << own[size_t(i)]->GetDataN(S("DEALNO")).ToInt64();
    return true;
  }

  // Runs the window's packet withdrawal with the answers given.
  void Withdraw() {
    QAction* action = fKit.Window->MainAction(S("NegdealWdPkt"));
    EXPECT_NE(action, nullptr);
    if (auto* contained = qobject_cast<table::TContainedAction*>(action)) contained->Update();
    EXPECT_TRUE(action && action->isEnabled());
    if (action) action->trigger();
    // The packet's answer comes back through the session.
    zyntest::WaitUntil([&] { return false; }, std::chrono::milliseconds(300));
  }

  // The subject of every confirmation the script answers.
  void NoteConfirmations(txtest::ModalScript& Script) {
    Script.Inspect = [this](QDialog* Shown) {
      if (auto* c = qobject_cast<transactions::TdlgTransConfirmation*>(Shown))
        fConfirmed << c->reSubject()->toPlainText().trimmed();
    };
  }

  windows::TfrBaseBrowse* fWindow = nullptr;
  QList<int64_t> fLowest;
  QStringList fConfirmed;
  int fCallsBefore = 0;
};

TEST_F(PacketWithdrawals, AHundredDealsAskAndSendTheLowestNinetyNine) {
  ASSERT_TRUE(SelectLowest(100));
  txtest::ModalScript script{forms::mrYes, forms::mrYes};
  QStringList texts;
  script.Inspect = [&texts](QDialog* Shown) {
    if (auto* task = qobject_cast<forms::TTaskDialog*>(Shown)) texts << task->ContentText()->toPlainText().trimmed();
  };
  Withdraw();
  EXPECT_TRUE(texts.contains(S("You've selected 100 orders. Whould you like to withdraw first 99 ones")))
      << texts.join(u'|').toStdString();
  ASSERT_GE(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("Not more than 99 orders can be withdrawn at once"));
  EXPECT_EQ(script.Shown[0].DefaultButton, int(forms::mrNo));
  const QList<QList<int64_t>> calls = NewPacketCalls();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0], fLowest.mid(0, 99));
}

TEST_F(PacketWithdrawals, NinetyNineDealsGoWithoutTheQuestion) {
  ASSERT_TRUE(SelectLowest(99));
  txtest::ModalScript script{forms::mrYes};
  NoteConfirmations(script);
  Withdraw();
  ASSERT_EQ(script.Shown.size(), 1u);  // the confirmation only
  ASSERT_EQ(fConfirmed.size(), 1);
  EXPECT_TRUE(fConfirmed[0].contains(S("withdraw 99 negdeals with"))) << fConfirmed[0].toStdString();
  const QList<QList<int64_t>> calls = NewPacketCalls();
  ASSERT_EQ(calls.size(), 1);
  EXPECT_EQ(calls[0], fLowest);
}

TEST_F(PacketWithdrawals, DecliningTheLimitSendsNothing) {
  ASSERT_TRUE(SelectLowest(100));
  txtest::ModalScript script{forms::mrNo};
  Withdraw();
  EXPECT_EQ(script.Shown.size(), 1u);
  EXPECT_TRUE(NewPacketCalls().isEmpty());
}

// The deal numbers of the WD_NEGDEAL_BY_NUMBER calls in the log, in order.
QList<int64_t> OneByOneCalls(zyntest::SimLibrary& Sim) {
  QList<int64_t> numbers;
  for (const QString& line : Sim.CallLog().split(u'\n')) {
    const QString args = line.section(u'\t', 3, 3);
    if (args.startsWith(S("WD_NEGDEAL_BY_NUMBER ")))
      numbers << args.mid(QStringLiteral("WD_NEGDEAL_BY_NUMBER ").size(), 12).trimmed().toLongLong();
  }
  return numbers;
}

// One by one, only a member of the withdraw-all group is limited to 32 deals
// (and asked first); anyone else withdraws every deal selected, unasked.
class OneByOneWithdrawals : public PacketWithdrawals {
protected:
  void Run(const char* Roles, int Sent, bool Asked) {
    QAction* action = fKit.Window->MainAction(S("NegdealWdPkt"));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(SelectLowest(33));
    zyntest::LoadRoles(Roles);
    foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
    const int before = int(OneByOneCalls(fKit.Sim()).size());
    txtest::ModalScript script;
    if (Asked) script.Add(forms::mrYes);
    script.Add(forms::mrYes);  // the confirmation
    // The progress window closes by itself when the last answer is in.
    script.Ignore = [](QDialog* Shown) { return qobject_cast<transactions::TdlgMultipleExecute*>(Shown) != nullptr; };
    WithdrawOneByOne(*static_cast<TfmMain*>(fKit.Window.get()), action, nullptr, fWindow->GetSelection());
    zyntest::LoadRoles();
    foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
    EXPECT_EQ(script.Unexpected, 0);
    ASSERT_GE(script.Shown.size(), 1u);
    EXPECT_EQ(script.Shown[0].Text == S("Not more than 32 orders can be withdrawn at once"), Asked);
    EXPECT_EQ(OneByOneCalls(fKit.Sim()).mid(before), fLowest.mid(0, Sent));
  }
};

// The idle pass runs the entries' handlers, which ask for the administrators' group.
TEST_F(OneByOneWithdrawals, AMemberOfTheWithdrawAllGroupWithdrawsTheLowestThirtyTwo) {
  Run(R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/></Roles>
        <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group>
        <Group Id="WdAllHbOrders"><Role Id="Trader"/></Group></Groups><Actions/></RolePerms>)",
      32, true);
}

TEST_F(OneByOneWithdrawals, AnyOtherUserWithdrawsEveryDealUnasked) { Run(zyntest::kTraderAndAdminRoles, 33, false); }

// The trading system takes at most 99 deals in one packet: a longer list is
// refused whole with its code, and nothing is withdrawn.
TEST_F(PacketWithdrawals, TheMarketRefusesAPacketOfAHundredDeals) {
  ASSERT_TRUE(SelectLowest(100));
  auto packet = [&](int Count) {
    std::string params;
    for (int i = 0; i < Count; ++i) {
      std::string number = std::to_string(fLowest[i]);
      number.resize(12, ' ');
      params += number;
    }
    return params + "S";
  };
  std::string reply;
  EXPECT_NE(fKit.Sim().ExecAs("SIMTRADER01", "WD_NEGDEAL_PKT", packet(100), &reply), 0);
  EXPECT_NE(reply.find("(133)"), std::string::npos) << reply;
  EXPECT_EQ(fKit.Sim().ExecAs("SIMTRADER01", "WD_NEGDEAL_PKT", packet(99), &reply), 0) << reply;
  EXPECT_NE(reply.find("99 deal(s) withdrawn"), std::string::npos) << reply;
}

// The received deals rejected in a packet: the confirmation names them in
// the singular for one and in the plural for two; No sends nothing.
TEST_F(PacketWithdrawals, TheRejectConfirmationCountsTheDeals) {
  windows::TfrBaseBrowse* received = fKit.OpenTableWindow("ReceivedNegdeals");
  ASSERT_NE(received, nullptr);
  table::TVyxView* view = received->GetGridView() ? received->GetGridView() : received->GetDataSet();
  auto row = [&](int64_t Deal) -> table::TVyxRecord* {
    for (int i = 0; view && i < view->Records()->Count(); ++i)
      if (view->Records()->GetItem(i)->GetDataN(S("DEALNO")).ToInt64() == Deal) return view->Records()->GetItem(i);
    return nullptr;
  };
  ASSERT_TRUE(zyntest::WaitUntil([&] { return row(699101) && row(699102); }));
  QAction* reject = fKit.Window->MainAction(S("NegdealRejectPkt"));
  ASSERT_NE(reject, nullptr);
  const struct {
    std::vector<int64_t> Deals;
    const char* Text;
  } cases[] = {{{699101}, "reject 1 negdeal"}, {{699101, 699102}, "reject 2 negdeals"}};
  for (const auto& c : cases) {
    table::TVyxGridBookmarks* selection = received->GetSelection();
    selection->Clear();
    for (int64_t deal : c.Deals) selection->Append(row(deal));
    fConfirmed.clear();
    txtest::ModalScript script{forms::mrNo};
    NoteConfirmations(script);
    table::TVyxParams params;
    params.Put(S("SENTRECV"), S("R"));
    WithdrawAsPacket(*static_cast<TfmMain*>(fKit.Window.get()), reject, &params, selection);
    ASSERT_EQ(fConfirmed.size(), 1);
    EXPECT_TRUE(fConfirmed[0].contains(S(c.Text) + S(" with"))) << fConfirmed[0].toStdString();
  }
  EXPECT_TRUE(NewPacketCalls().isEmpty());
}

// Rows without a withdrawable status, and rows of a table without STATUS or
// DEALNO, are never sent: the selection is reported empty.
TEST_F(PacketWithdrawals, RowsThatCannotBeNamedOrToldActiveAreNotSent) {
  table::TVyxStore* store = fKit.Window->MainStore();
  struct Case {
    const char* Name;
    std::vector<const char*> Columns;
    const char* Status;
  };
  const Case cases[] = {
      {"withdrawn deals", {"DEALNO", "STATUS"}, "W"},
      {"a table without STATUS", {"DEALNO"}, nullptr},
      {"a table without DEALNO", {"STATUS"}, "O"},
  };
  int n = 0;
  for (const Case& c : cases) {
    table::TVyxTable* t = store->Tables()->Add(S("SYS_WDPKT_CASE") + QString::number(++n));
    for (const char* column : c.Columns)
      t->Columns()->Add(S(column), QLatin1String(column) == QLatin1String("DEALNO") ? table::dtInt64 : table::dtAnsiString);
    table::TVyxGridBookmarks selection(nullptr);
    for (int64_t deal : {900001, 900002}) {
      table::VyxPtr<table::TVyxRecord> r(t->NewRow(true));
      if (t->Columns()->Find(S("DEALNO"))) r->SetDataN(S("DEALNO"), deal);
      if (c.Status) r->SetDataN(S("STATUS"), S(c.Status));
      table::TVyxRecord* kept = r.get();
      t->Records()->Add(std::move(r));
      selection.Append(kept);
    }
    txtest::ModalScript script{forms::mrClose};
    table::TVyxParams params;
    WithdrawAsPacket(*static_cast<TfmMain*>(fKit.Window.get()), nullptr, &params, &selection);
    ASSERT_EQ(script.Shown.size(), 1u) << c.Name;
    EXPECT_EQ(script.Shown[0].Text, S("No active orders in the selection to withdraw")) << c.Name;
  }
  EXPECT_TRUE(NewPacketCalls().isEmpty());
}

}  // namespace
}  // namespace edition::wd_packets
