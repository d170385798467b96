// The REPO auction packet on the simulated market's store without a
// connection: the walk over the ranked deals (cut-off, maximum, the last
// deal in part or skipped), the candidates of a board and firm, the counter,
// the rows saved with the REPO value accepted from each deal, and the board
// remembered between two openings.
#include "edition/auction_packet.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <chrono>

#include "controls/actions/context_action.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/packet_frames_kv.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/member_frames.h"
#include "elements/order_entry_kit.h"
#include "forms/task_dialog.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "edition/edition_main.h"
#include "edition/market_helpers.h"
#include "edition/edition_texts.h"
#include "forms/application.h"
#include "foundation/settings/user_documents.h"
#include "edition/positions_module.h"
#include "edition/packet_frames_kv.h"
#include "forms/forms_test_helpers.h"
#include "main_window_test_kit.h"
#include "packet_dialog_kit.h"
#include "packet_program_kit.h"
#include "marketdata/description/security_math.h"
#include "marketdata/import/trading_system_import.h"
#include "table_actions/contained_action.h"
#include "transactions/packet_kinds.h"
#include "transactions/transactions_test_kit.h"

namespace edition {
namespace auction_packet_test {
namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// A TFixed here is a raw integer with its count of decimals, so 100000000 with 2 decimals is
// 1,000,000.00. Amounts are divided by this constant to compare them in whole millions.
const table::TFixed kMillion{100000000, 2};
// Millions(40) holds the raw value 4,000,000,000 with 2 decimals, which is 40,000,000.00. The
// scale must stay the same as in kMillion.
table::TFixed Millions(int64_t N) { return table::TFixed{N * 100000000, 2}; }

// The Part's three deals: 7.5 % for 40 million, 7.2 % for 30, 6.9 % for 50.
std::vector<TAuctionDeal> ThreeDeals() {
  // Each entry is whether the deal has a rate, the rate and the REPO value. The rates fall from
  // entry to entry because the walk takes the deals in the order it is given.
  return {{true, 7.5, Millions(40)}, {true, 7.2, Millions(30)}, {true, 6.9, Millions(50)}};
}

TEST(AuctionSelection, TheRankedDealsAreTakenToTheMaximum) {
  // The largest raw value stands for "no maximum": no sum of the deals below comes near it, so the
  // limit never cuts a walk short.
  const table::TFixed none{std::numeric_limits<int64_t>::max(), 2};
  struct Case {
    const char* Name;
    std::vector<TAuctionDeal> Deals;
    double CutOff;
    table::TFixed Max;
    bool Partial;
    std::vector<int64_t> AcceptedMillions;
  };
  // With a maximum of 60 the first deal leaves room for 20. The second is worth 30, so it is left
  // out whole, or taken for 20 when partial acceptance is on. With a maximum of 90, 40 + 30 = 70
  // fits and 50 more would make 120, so the third gets 0. The expected lists keep a 0 for a deal
  // that is passed over, so each position still belongs to the deal at that position.
  const Case cases[] = {
      {"whole deals: 30 would pass 60 and 6.9 is below the cut-off", ThreeDeals(), 7.0, Millions(60), false,
       {40, 0, 0}},
      {"in part: 20 of the 30 fill the maximum", ThreeDeals(), 7.0, Millions(60), true, {40, 20, 0}},
      {"a maximum of the first deal stops the walk", ThreeDeals(), 0, Millions(40), false, {40, 0, 0}},
      {"a maximum of the first deal stops it in part too", ThreeDeals(), 0, Millions(40), true, {40, 0, 0}},
      {"no cut-off and no maximum take every deal", ThreeDeals(), 0, none, false, {40, 30, 50}},
      {"a smaller deal further down still fits", ThreeDeals(), 0, Millions(90), false, {40, 30, 0}},
      {"a cut-off equal to a rate keeps the deal", ThreeDeals(), 7.2, none, false, {40, 30, 0}},
      {"a deal without a rate is skipped",
       {{false, 0, Millions(10)}, {true, 7.0, Millions(5)}}, 0, none, false, {0, 5}},
  };
  for (const Case& c : cases) {
    const TAuctionSelection got = SelectAuctionDeals(c.Deals, c.CutOff, c.Max, c.Partial);
    std::vector<int64_t> millions;
    int64_t total = 0;
    for (const table::TFixed& value : got.Accepted) {
      // A deal passed over comes back as a zero value and not as a missing entry. It is mapped to
      // 0 without a division.
      millions.push_back(value.IsZero() ? 0 : table::FixedDivideToInteger(value, kMillion));
      total += millions.back();
    }
    EXPECT_EQ(millions, c.AcceptedMillions) << c.Name;
    // The total is checked against the sum of the accepted parts, so a walk that counts a partly
    // taken deal at its full value fails here. In the case of 40 and 20 it has to be 60, not 70.
    EXPECT_EQ(table::FixedDivideToInteger(got.Total, kMillion), total) << c.Name;
  }
}

// NEGDEALS of basket REPO deals on two auction boards, one of them taking
// the last deal in part, and the packet kind they are accepted into.
class AuctionPacketTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  // Builds what the dialog needs before a test opens it: the registered dialog class, the boards
  // with their method bits, an account to pick, the source table of deals and the table the packet
  // writes to. RAGK and RAGB differ only in the partial bit, so a different result for the same
  // deals comes from that bit.
  void SetUp() override {
    RegisterAuctionPacketDialog();
    AddBoard("RAGK", kAuctionBoardMethods | kAuctionPartialMethod);
    AddBoard("RAGB", kAuctionBoardMethods);
    AddBoard("SMNG", 0x4);
    elementstest::AddStoreRow(Session.Table(S("TRDACC")), {{"TRDACCID", S("SIMTA0005001")}, {"FIRMID", QString()}});
    Deals = Session.store->Tables()->Add(S("NEGDEALS"));
    table::TVyxTableColumnList* d = Deals->Columns();
    d->Add(S("DEALNO"), table::dtInt64);
    for (const char* name : {"STATUS", "FIRMID", "CPFIRMID", "ACCOUNT", "CLIENTCODE", "SECBOARD", "SECCODE", "BUYSELL"})
      d->Add(S(name), table::dtAnsiString)->SetLength(12);
    for (const char* name : {"QUANTITY", "BALANCE"}) d->Add(S(name), table::dtInt64);
    for (const char* name : {"VALUE", "ACCRUEDINT", "REPORATE"}) d->Add(S(name), table::dtDouble);
    d->Add(S("REPOVALUE"), table::dtFixed);
    // The name must match the table name handed to the packet kind at the end of SetUp. PacketRows
    // reads the saved rows back from this table.
    Packet = Session.store->Tables()->Add(S("SYS_PKT_BKT_REPO_NEGDEAL"));
    table::TVyxTableColumnList* p = Packet->Columns();
    for (const char* name : {"SECBOARD", "SECCODE", "BUYSELL", "ACCOUNT", "CPFIRMID", "USERFIRMID"})
      p->Add(S(name), table::dtAnsiString)->SetLength(12);
    p->Add(S("ACCEPTEDORDERNO"), table::dtInt64);
    p->Add(S("REPOORDERVALUE"), table::dtFixed);
    p->Add(S("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    table::TVyxParams fields;
    for (const char* name : {"SECBOARD", "SECCODE"}) fields.Put(S(name), S("%") + S(name));
    fields.Put(S("BUYSELL"), S("%!BUYSELL"));
    // The counterparty of the packet row is given the deal's FIRMID, not its CPFIRMID: whoever
    // accepts a deal has the firm that made it on the other side.
    fields.Put(S("CPFIRMID"), S("%FIRMID"));
    Action.setObjectName(S("NegdealAccept"));
    Action.SetParams(&fields);
    // The field list repeats the columns of the packet table except SYS_ENTRYSTATUS. A field added
    // to one of them needs the same change in the other.
    Kind = std::make_unique<transactions::TOrderPacket>(
        S("Basket REPO"), S("BKT_REPO_NEGDEAL"), S("SYS_PKT_BKT_REPO_NEGDEAL"), nullptr,
        transactions::TIvraImporterClass(), &Action, &Action, nullptr, nullptr,
        S("ACCEPTEDORDERNO,SECBOARD,SECCODE,BUYSELL,ACCOUNT,CPFIRMID,REPOORDERVALUE,USERFIRMID"),
        OrderPacketKVFrameClass());
  }

  // A deal to the firm Firm; the defaults make an active sell on RAGK.
  void AddDeal(int64_t No, double Rate, int64_t Millions, const char* Board = "RAGK", const char* Firm = "",
               const char* Side = "S", const char* Status = "O") {
    // The parameter Millions hides the function of that name, hence the qualified call for
    // REPOVALUE. The amount is stored as a fixed value, not as a double.
    elementstest::AddStoreRow(Deals, {{"DEALNO", No},
                                      {"STATUS", S(Status)},
                                      {"FIRMID", S("MC0002000000")},
                                      {"CPFIRMID", S(Firm)},
                                      {"SECBOARD", S(Board)},
                                      {"SECCODE", S("SIMBKT1")},
                                      {"BUYSELL", S(Side)},
                                      {"REPORATE", Rate},
                                      {"REPOVALUE", rtl::Variant(auction_packet_test::Millions(Millions))}});
  }

  // The same rates and amounts as ThreeDeals, as table rows numbered 1 to 3, so the results of the
  // bare walk can be compared with those of the dialog.
  void AddThreeDeals(const char* Board) {
    AddDeal(1, 7.5, 40, Board);
    AddDeal(2, 7.2, 30, Board);
    AddDeal(3, 6.9, 50, Board);
  }

  // Creates the dialog by its class name, which works once SetUp has registered it, and the cast
  // relies on that name. The caller owns the dialog, while the packet kind stays with the fixture
  // and outlives it.
  std::unique_ptr<TdlgAuctionPacket> Open(const char* Board = nullptr) {
    std::unique_ptr<TdlgAuctionPacket> dialog(static_cast<TdlgAuctionPacket*>(transactions::CreateHBDialog(
        S(TdlgAuctionPacket::kClassName), nullptr, nullptr, Session.store.get(), nullptr, transactions::dmEnter)));
    dialog->SetOrderPacket(Kind.get());
    table::TVyxParams shown;
    // Without a board no SECBOARD is passed at all, which leaves the choice to the dialog: its
    // default or the board it remembers.
    if (Board) shown.Put(S("SECBOARD"), S(Board));
    dialog->RestoreParams(&shown);
    dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0005001"));
    return dialog;
  }

  // The board picked in the list, as the user picks it.
  static void Choose(TdlgAuctionPacket& Dialog, const char* Board) {
    Dialog.frmBoard->lcBoard->SetKeyValue(S(Board));
    // The change handler is called by hand, so the tests do not depend on whether setting the key
    // in code raises it.
    Dialog.frmBoardlcBoardChange();
  }

  static void Enter(TdlgAuctionPacket& Dialog, const char* Rate, const char* Max) {
    Dialog.neRepoRate->setText(S(Rate));
    Dialog.neMaxValue->setText(S(Max));
    // Recounts at once. The edits alone would only start the dialog's timer, and the count would
    // still be the old one.
    Dialog.CalcAuctionSelection();
  }

  // DEALNO and the accepted value of the packet's rows, in millions.
  std::vector<std::pair<int64_t, int64_t>> PacketRows() const {
    std::vector<std::pair<int64_t, int64_t>> rows;
    for (int i = 0; i < Packet->Records()->Count(); ++i) {
      table::TVyxRecord* row = Packet->Records()->GetRecord(i);
      rows.emplace_back(row->GetDataN(S("ACCEPTEDORDERNO")).ToInt64(),
                        table::FixedDivideToInteger(table::TFixed(row->GetDataN(S("REPOORDERVALUE"))), kMillion));
    }
    // Sorted by deal number, so the expected lists do not depend on the order in which the rows
    // were saved.
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  table::TVyxTable* Deals = nullptr;
  table::TVyxTable* Packet = nullptr;
  // Kind is given the address of Action. Members are destroyed in reverse order, so Action has to
  // stay declared before Kind to outlive it.
  controls::TVyxSimpleAction Action;
  std::unique_ptr<transactions::TOrderPacket> Kind;
};

// The same three deals, cut-off 7 and maximum 60 million on both boards. RAGB takes whole deals,
// and 40 + 30 would pass 60, so one order is left. RAGK fills the remaining 20 from the second
// deal. The 6.9 deal is below the cut-off on both.
TEST_F(AuctionPacketTest, TheCounterAndTheSavedRowsFollowTheBoardsPartialBit) {
  struct Case {
    const char* Board;
    const char* Counter;
    std::vector<std::pair<int64_t, int64_t>> Rows;
  };
  const Case cases[] = {
      {"RAGB", "1 order to create, total value: 40,000,000.00 rub.", {{1, 40}}},
      {"RAGK", "2 orders to create, total value: 60,000,000.00 rub.", {{1, 40}, {2, 20}}},
  };
  for (const Case& c : cases) {
    // Both cases share one fixture, so the deals and saved rows of the first must go before the
    // second starts.
    Deals->Records()->Clear();
    Packet->Records()->Clear();
    AddThreeDeals(c.Board);
    auto dialog = Open();
    // The board is chosen explicitly because the dialog remembers the last one: the second pass
    // would otherwise open on RAGB.
    Choose(*dialog, c.Board);
    Enter(*dialog, "7", "60000000");
    EXPECT_EQ(dialog->CounterQty->text().toStdString(), c.Counter) << c.Board;
    // The script has to exist before OkClick, which shows a modal window and does not return until
    // it is answered. Unexpected must stay 0.
    txtest::ModalScript script{forms::mrClose};
    dialog->OkClick();
    EXPECT_EQ(PacketRows(), c.Rows) << c.Board;
    EXPECT_EQ(script.Unexpected, 0) << c.Board;
  }
}

// The four deals that must be left out carry 8.0, between the 7.0 and 9.0 of the two valid ones.
// If a condition failed to exclude one, it would show up in the middle of the ranking. The
// expected order 6, 1 also proves that the highest rate comes first.
TEST_F(AuctionPacketTest, OnlyActiveSellsOnTheBoardToTheFirmAreCandidates) {
  AddDeal(1, 7.0, 1);
  AddDeal(2, 8.0, 1, "RAGB");                    // another board
  AddDeal(3, 8.0, 1, "RAGK", "MC0003000000");    // another firm
  AddDeal(4, 8.0, 1, "RAGK", "", "B");           // a purchase
  AddDeal(5, 8.0, 1, "RAGK", "", "S", "M");      // matched already
  AddDeal(6, 9.0, 1);
  auto dialog = Open("RAGK");
  std::vector<int64_t> ranked;
  for (int i = 0; i < dialog->SortedDeals()->Records()->Count(); ++i)
    ranked.push_back(dialog->SortedDeals()->Records()->GetItem(i)->GetDataN(S("DEALNO")).ToInt64());
  EXPECT_EQ(ranked, (std::vector<int64_t>{6, 1}));
  EXPECT_EQ(dialog->SelectedCount(), 2);
}

TEST_F(AuctionPacketTest, TheFirmFilterNamesTheFirmTheDealsAreAddressedTo) {
  AddDeal(1, 7.0, 1);
  AddDeal(2, 7.0, 1, "RAGK", "MC0003000000");
  table::TVyxParams filter;
  table::TVyxParam* firm = filter.Put(S("FIRMID"), S("MC0003000000"));
  Host.fFirmFilter = firm;
  auto dialog = Open("RAGK");
  // The filter points into a local parameter list, so it is cleared before that list goes.
  // CpFirmID still answers with the firm afterwards, so the dialog took it while opening.
  Host.fFirmFilter = nullptr;
  EXPECT_EQ(dialog->CpFirmID(), S("MC0003000000"));
  ASSERT_EQ(dialog->SortedDeals()->Records()->Count(), 1);
  EXPECT_EQ(dialog->SortedDeals()->Records()->GetItem(0)->GetDataN(S("DEALNO")).ToInt64(), 2);
}

TEST_F(AuctionPacketTest, TheBoardIsRagkUntilOneIsRemembered) {
  AddThreeDeals("RAGB");
  {
    // The inner block destroys the first dialog before the second opens, so the board has to
    // survive outside the dialog. The deals are on RAGB only, which is why the count is 0 on the
    // default board and 3 after the choice.
    auto dialog = Open();
    EXPECT_EQ(dialog->frmBoard->lcBoard->KeyValue().ToString().trimmed(), S("RAGK"));
    EXPECT_EQ(dialog->SelectedCount(), 0);
    Choose(*dialog, "RAGB");
    EXPECT_EQ(dialog->SelectedCount(), 3);
  }
  // The board chosen last wins over the one the action gives.
  auto dialog = Open("RAGK");
  EXPECT_EQ(dialog->frmBoard->lcBoard->KeyValue().ToString().trimmed(), S("RAGB"));
  EXPECT_EQ(dialog->SelectedCount(), 3);
}

TEST_F(AuctionPacketTest, EditsRecountHalfASecondAfterTheLastChange) {
  AddThreeDeals("RAGB");
  auto dialog = Open("RAGB");
  EXPECT_EQ(dialog->SelectedCount(), 3);
  dialog->neMaxValue->setText(S("40000000"));
  EXPECT_TRUE(dialog->Timer->isActive());
  EXPECT_EQ(dialog->Timer->interval(), 500);
  // The old count stands while the timer runs. The test then calls the timer's handler itself
  // instead of waiting 500 ms. The handler stops the timer and recounts: the first deal alone
  // fills the 40 million, so 3 becomes 1.
  EXPECT_EQ(dialog->SelectedCount(), 3);
  dialog->TimerTimer();
  EXPECT_FALSE(dialog->Timer->isActive());
  EXPECT_EQ(dialog->SelectedCount(), 1);
}

// ---- In the running program ----

// The auction firm's trader logged on, "RAGK" made an auction board that
// accepts in part; the auction entry of the main window opens the dialog.
class AuctionPacketInTheProgram : public packet_program::PacketsInTheProgram {
protected:
  void SetUp() override {
    PacketsInTheProgram::SetUp();
    RegisterAuctionPacketDialog();
    ASSERT_TRUE(Logon("SIMAUCT01", "repo_auction", {"TRDACC", "USERS", "FIRMS", "NEGDEALS"}));
    connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
    table::TVyxTable* boards = facade->FindVyxTable(S("BOARDS"));
    ASSERT_NE(boards, nullptr);
    for (int i = 0; i < boards->Records()->Count(); ++i) {
      table::TVyxRecord* row = boards->Records()->GetRecord(i);
      row->Edit();
      row->SetDataN(S("SYS_USERSTATUS"), true);
      row->Post();
    }
    facade->Market()->SecurityArithmetic()->Reset();
  }

  // The auction entry run; Script works the dialog it opens.
  void WithAuctionDialog(const std::function<void(TdlgAuctionPacket*)>& Script) {
    // The modal handler is set up before the action is triggered, because trigger does not return
    // while the dialog is open.
    QAction* action = Kit.Window->MainAction(S("AuctionPacket"));
    ASSERT_NE(action, nullptr);
    bool opened = false;
    ::WhenModal([&](QWidget* Widget) {
      auto* dialog = dynamic_cast<TdlgAuctionPacket*>(Widget);
      ASSERT_NE(dialog, nullptr) << Widget->metaObject()->className();
      opened = true;
      Script(dialog);
      // Closes a dialog the script left open, otherwise the modal loop would not end. A failed
      // ASSERT in the script leaves only the script, so this line still runs.
      if (dialog->isVisible()) dialog->Cancel()->click();
    });
    action->trigger();
    // Without this check a test would pass with its whole script skipped if no dialog appeared.
    EXPECT_TRUE(opened);
  }

};

TEST_F(AuctionPacketInTheProgram, TheAuctionBoardTakesTheLastDealInPart) {
  ASSERT_TRUE(TdlgAuctionPacket::Available());
  // Another firm's user is not offered the dialog.
  const QString auctionFirm = SpecialFirmCodes().RepoAuctionFirm;
  // The firm codes are shared by the whole program, so the real one is put back two lines below.
  // The check between them is an EXPECT, since a failed ASSERT would leave the test with the wrong
  // code in place.
  SpecialFirmCodes().RepoAuctionFirm = S("MC0001000000");
  EXPECT_FALSE(TdlgAuctionPacket::Available());
  SpecialFirmCodes().RepoAuctionFirm = auctionFirm;
  WithAuctionDialog([&](TdlgAuctionPacket* Dialog) {
    EXPECT_EQ(Dialog->frmBoard->lcBoard->KeyValue().ToString().trimmed(), S("RAGK"));
    EXPECT_EQ(Dialog->CpFirmID(), S("MC0000500000"));
    Dialog->neRepoRate->setText(S("7"));
    Dialog->neMaxValue->setText(S("60000000"));
    Dialog->CalcAuctionSelection();
    EXPECT_EQ(Dialog->CounterQty->text().toStdString(), "2 orders to create, total value: 60,000,000.00 rub.");
    Dialog->resize(Dialog->sizeHint().expandedTo(QSize(460, 0)));
    QApplication::processEvents();
    SaveScreenshot(Dialog, S("auction_packet.png"));
  });
}

// The packet of the whole-deals board executed from the packet dialog: the
// one deal at or above 7.3 % is accepted for its REPO value; the deal taken,
// a second save finds nothing more to accept.
TEST_F(AuctionPacketInTheProgram, APacketBuiltFromTheAuctionIsExecutedOnce) {
  // Selects, checks the count and saves. Expected is the number of deals selected. Ok has to be
  // enabled even when it is 0, as in the second save.
  auto save = [&](int Expected) {
    WithAuctionDialog([&](TdlgAuctionPacket* Dialog) {
      Dialog->frmBoard->lcBoard->SetKeyValue(S("RAGB"));
      Dialog->frmBoardlcBoardChange();
      Dialog->neRepoRate->setText(S("7.3"));
      Dialog->neMaxValue->setText(S("60000000"));
      Dialog->CalcAuctionSelection();
      EXPECT_EQ(Dialog->SelectedCount(), Expected);
      Dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0005001"));
      // Called by hand after the account is set, so the state of the Ok button is up to date when
      // it is checked.
      Dialog->UpdateActions();
      ASSERT_TRUE(Dialog->Ok()->isEnabled());
      txtest::ModalScript done{forms::mrClose, forms::mrClose};
      Dialog->OkClick();
      ASSERT_GE(done.Shown.size(), 1u);
    });
  };
  save(1);
  transactions::TdlgOrderPacket* packets = test::OpenPacketDialog();
  ASSERT_NE(packets, nullptr);
  auto* page = dynamic_cast<transactions::TfrmBaseOrderPacket*>(packets->CurrentFrame());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->TransName(), S("BKT_REPO_NEGDEAL"));
  // The log may already hold calls of this transaction. Their number is taken first, so that
  // mid(before) keeps only those sent by this execution.
  const int before = int(test::TransactionCalls(Kit.Sim().CallLog(), "BKT_REPO_NEGDEAL").size());
  EXPECT_EQ(test::ExecutePacketPage(Kit.Window->IvraManagerObject(), page), 1);
  const QStringList sent = test::TransactionCalls(Kit.Sim().CallLog(), "BKT_REPO_NEGDEAL").mid(before);
  ASSERT_EQ(sent.size(), 1);
  // The deal number is sent padded with zeros to 12 digits: 690601 becomes 000000690601.
  EXPECT_TRUE(sent[0].contains(S("000000690601"))) << sent[0].toStdString();
  EXPECT_TRUE(sent[0].contains(S("40000000"))) << sent[0].toStdString();
  // The deal answered in full no longer waits for an answer.
  table::TVyxTable* deals = Kit.Window->IvraManagerObject()->FindVyxTable(S("NEGDEALS"));
  // The new status arrives some time after the execution, so the table is searched again on each
  // poll. The second save depends on this wait: while the deal is still active it would be a
  // candidate again.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    for (int i = 0; i < deals->Records()->Count(); ++i)
      if (table::TVyxRecord* row = deals->Records()->GetRecord(i); row->GetDataN(S("DEALNO")).ToInt64() == 690601)
        return row->GetDataN(S("STATUS")).ToString().trimmed() == S("M");
    return false;
  }));
  // Counted after the execution, so the comparison below shows only what the second save adds,
  // which must be nothing.
  const int rows = page->RowCount();
  save(0);
  EXPECT_EQ(page->RowCount(), rows);
}

}  // namespace
}  // namespace auction_packet_test
}  // namespace edition
