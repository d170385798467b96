// Accept packets in the running program: the edition's main window logged on
// to the simulated trading system accepts three received negotiated deals
// from their table window into the NEGDEAL packet, the packet dialog opens
// on that page, and executing it sends three accepting deals; the holdings
// of the chosen account decide the information area of the accept dialog;
// and an administrator's rows go out under the user each names (pictures of
// the dialogs under docs/screenshots when VYX_SCREENSHOTS is set).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QPushButton>
#include <QLabel>
#include <QTimer>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <chrono>
#include <tuple>

#include "admin/netting_dialog.h"
#include "connection/session/facade.h"
#include "connection/session/firm_type_mask.h"
#include "edition/edition_startup.h"
#include "connection/session/session_prompts.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/accept_packets.h"
#include "edition/confirmation_kv.h"
#include "edition/edition_main.h"
#include "edition/edition_texts.h"
#include "edition/packet_frames_kv.h"
#include "edition/positions_module.h"
#include "elements/client_code_frame.h"
#include "elements/member_frames.h"
#include "elements/order_entry_kit.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "main_window_test_kit.h"
#include "marketdata/import/trading_system_import.h"
#include "noted_import_dialogs.h"
#include "rtl/scope_guard.h"
#include "marketdata/description/security_math.h"
#include "table/grid_bookmarks.h"
#include "table_actions/contained_action.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/packet_dialog.h"
#include "transactions/packet_kinds.h"
#include "transactions/packet_execution.h"
#include "transactions/transactions_test_kit.h"
#include "windows/base_browse.h"
#include "edition_test_text.h"
#include "packet_dialog_kit.h"
#include "packet_program_kit.h"

namespace edition::program_accept_packets {
namespace {

using ::edition::test::S;

QStringList Calls(const QString& Log, const char* Trans) { return test::TransactionCalls(Log, Trans); }

class AcceptPacketsInTheProgram : public packet_program::PacketsInTheProgram {
protected:
  void SetUp() override {
    PacketsInTheProgram::SetUp();
    RegisterAcceptPacketDialogs();
  }

  bool Start(const char* User) { return Logon(User, nullptr, {"TRDACC", "USERS", "FIRMS"}); }

  // The received deals' window with the rows of these numbers selected.
  windows::TfrBaseBrowse* SelectReceived(std::initializer_list<int64_t> Deals) {
    windows::TfrBaseBrowse* window = Kit.OpenTableWindow("ReceivedNegdeals");
    if (!window) {
      QAction* action = Kit.Window->MainAction(S("ReceivedNegdeals"));
      ADD_FAILURE() << "no window of the received deals " << (action != nullptr) << " "
                    << (action && action->isEnabled()) << " " << (action && action->isVisible()) << " "
                    << Kit.Window->findChildren<windows::TfrBaseBrowse*>().size();
      return nullptr;
    }
    table::TVyxView* view = window->GetGridView() ? window->GetGridView() : window->GetDataSet();
    const bool loaded = zyntest::WaitUntil([&] {
      int found = 0;
      for (int i = 0; view && i < view->Records()->Count(); ++i)
        for (int64_t deal : Deals) found += view->Records()->GetItem(i)->GetDataN(S("DEALNO")).ToInt64() == deal;
      return found == int(Deals.size());
    });
    if (!loaded) {
      ADD_FAILURE() << "the deals did not arrive: " << (view ? view->Records()->Count() : -1);
      return nullptr;
    }
    table::TVyxGridBookmarks* selection = window->GetSelection();
    if (!selection) {
      ADD_FAILURE() << "the window selects no rows";
      return nullptr;
    }
    selection->Clear();
    for (int i = 0; i < view->Records()->Count(); ++i)
      for (int64_t deal : Deals)
        if (view->Records()->GetItem(i)->GetDataN(S("DEALNO")).ToInt64() == deal)
          selection->Append(view->Records()->GetItem(i));
    return window;
  }
};

TEST_F(AcceptPacketsInTheProgram, ThreeReceivedDealsAreAcceptedThroughThePacket) {
  ASSERT_TRUE(Start("SIMTRADER01"));
  windows::TfrBaseBrowse* window = SelectReceived({700001, 699101, 699102});
  ASSERT_NE(window, nullptr);
  QAction* accept = Kit.Window->MainAction(S("AcceptPacket"));
  ASSERT_NE(accept, nullptr);
  // The table window's menu updates its items as it opens.
  auto* contained = qobject_cast<table::TContainedAction*>(accept);
  ASSERT_NE(contained, nullptr);
  contained->Update();
  ASSERT_TRUE(accept->isEnabled());

  bool opened = false;
  ::WhenModal([&](QWidget* Widget) {
    auto* dialog = dynamic_cast<TdlgRpsAcceptPacket*>(Widget);
    ASSERT_NE(dialog, nullptr) << Widget->metaObject()->className();
    opened = true;
    EXPECT_EQ(dialog->Deals().size(), 3u);
    dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    dialog->UpdateActions();
    EXPECT_TRUE(dialog->Ok()->isEnabled());
    txtest::ModalScript done{forms::mrClose};
    dialog->OkClick();
    ASSERT_EQ(done.Shown.size(), 1u);
    EXPECT_EQ(done.Shown[0].Text, S("3 orders added to packet"));
  });
  accept->trigger();
  ASSERT_TRUE(opened);

  transactions::TdlgOrderPacket* packets = PacketDialog();
  ASSERT_NE(packets, nullptr);
  auto* page = dynamic_cast<TfrmOrderPacketKV*>(packets->CurrentFrame());
  ASSERT_NE(page, nullptr) << "the NEGDEAL page, shown first";
  EXPECT_EQ(page->TransName(), S("NEGDEAL"));
  EXPECT_EQ(page->RowCount(), 3);
  EXPECT_TRUE(page->CanExecute(false));
  packets->resize(900, 420);
  QApplication::processEvents();
  SaveScreenshot(packets, S("order_packet_kv.png"));

  const QStringList before = Calls(Kit.Sim().CallLog(), "NEGDEAL");
  EXPECT_EQ(Execute(page), 3);
  const QStringList sent = Calls(Kit.Sim().CallLog(), "NEGDEAL").mid(before.size());
  ASSERT_EQ(sent.size(), 3) << sent.join(u'\n').toStdString();
  // The parameter strings are the fields side by side: the accepted deal's
  // number is in each, once for DEALNO and once for ACCEPTEDORDERNO.
  QStringList accepted;
  for (const QString& call : sent) {
    for (const char* deal : {"700001", "699101", "699102"})
      if (call.count(S("000000") + S(deal)) == 2) accepted << S(deal);
    EXPECT_TRUE(call.contains(S("BSIMTA0000001MC0002000000"))) << call.toStdString();
  }
  accepted.sort();
  EXPECT_EQ(accepted, QStringList({S("699101"), S("699102"), S("700001")})) << sent.join(u'\n').toStdString();
}

// The page of a kind of the program's registry over its packet table, as the
// packet dialog makes it.
std::unique_ptr<transactions::TfrmBaseOrderPacket> KindPage(transactions::TOrderPacket* Kind, table::TVyxStore* Store) {
  std::unique_ptr<transactions::TfrmBaseOrderPacket> page(
      Kind->FrameClass()(nullptr, Kind->DialogClass(), Kind->TransName(), Kind->ImporterClass()));
  table::TVyxTable* table = Store->Tables()->FindTable(Kind->TableName());
  EXPECT_NE(table, nullptr) << Kind->TableName().toStdString();
  if (table) {
    table->Records()->Clear();
    page->SetupGrid(table);
  }
  page->SetupColumns(Kind->Columns());
  return page;
}

// An administrator's negotiated deals go out as OPR_NEGDEAL, each under the
// special user its row names.
TEST_F(AcceptPacketsInTheProgram, AnAdministratorsPacketGoesOutUnderTheUserOfEachRow) {
  ASSERT_TRUE(Start("SIMADMIN01"));
  ASSERT_TRUE(Kit.Window->IsAdministrator());
  // The page formats the price by the security's decimals, whose row may come with a later refresh.
  table::TVyxTable* secs = Kit.Window->IvraManagerObject()->FindVyxTable(S("SECURITIES"));
  ASSERT_TRUE(zyntest::WaitUntil([secs] { return secs && secs->Records()->Find({S("SMNG"), S("SIMA")}); }));
  transactions::TOrderPacketManager kinds(Kit.Window->MainStore(), Kit.Window->IvraManagerObject());
  Kit.Window->GetOrderPackets(&kinds);
  transactions::TOrderPacket* kind = kinds.Find(S("OPR_NEGDEAL"));
  ASSERT_NE(kind, nullptr);
  EXPECT_EQ(kind->TableName(), S("SYS_PKT_OPR_NEGDEAL"));
  EXPECT_EQ(kind->Columns().value(0), S("USERFIRMID"));
  auto page = KindPage(kind, Kit.Window->MainStore());
  ASSERT_NE(dynamic_cast<TfrmOrderPacketKV*>(page.get()), nullptr);
  table::TVyxTable* packet = page->Table();
  for (auto [user, account, quantity] : {std::tuple{"SIMTRADER01", "SIMTA0000001", 2}, {"SIMTRADER02", "SIMTA0000002", 3}})
    elementstest::AddStoreRow(packet, {{"USERFIRMID", S(user)},
                                       {"SECBOARD", S("SMNG")},
                                       {"SECCODE", S("SIMA")},
                                       {"ACCOUNT", S(account)},
                                       {"BUYSELL", S("B")},
                                       {"CPFIRMID", S("MC0003000000")},
                                       {"PRICE", 100.0},
                                       {"QUANTITY", int64_t(quantity)},
                                       {"SETTLECODE", S("T0")}});
  EXPECT_TRUE(page->CanExecute(false));
  const int before = int(Calls(Kit.Sim().CallLog(), "OPR_NEGDEAL").size());
  EXPECT_EQ(Execute(page.get()), 2);
  const QStringList sent = Calls(Kit.Sim().CallLog(), "OPR_NEGDEAL").mid(before);
  ASSERT_EQ(sent.size(), 2);
  EXPECT_TRUE(sent[0].startsWith(S("OPR_NEGDEAL SIMTRADER01"))) << sent[0].toStdString();
  EXPECT_TRUE(sent[1].startsWith(S("OPR_NEGDEAL SIMTRADER02"))) << sent[1].toStdString();
  // A row without its user holds the packet back.
  elementstest::AddStoreRow(packet, {{"SECBOARD", S("SMNG")}, {"SECCODE", S("SIMA")}});
  EXPECT_FALSE(page->CanExecute(false));
}

// Confirmation reports go out one trade a row, the count hidden. (The
// registry offers the kind to central-bank firms only, which the simulated
// market has none of; the page and the transaction are the same for them.)
TEST_F(AcceptPacketsInTheProgram, ConfirmationReportsGoOutOneTradeARow) {
  ASSERT_TRUE(Start("SIMTRADER01"));
  transactions::TOrderPacket kind(S("Confirm reports"), S("CONFIRM_REPORT"), S("SYS_PKT_CONFIRM_REPORT"), nullptr, {},
                                  nullptr, nullptr, nullptr, nullptr, S("TRADENO,BUYSELL"),
                                  ConfirmReportPacketFrameClass());
  auto page = KindPage(&kind, Kit.Window->MainStore());
  ASSERT_NE(dynamic_cast<TfrmConfirmReportPacket*>(page.get()), nullptr);
  for (auto [trade, side] : {std::pair{int64_t(5001), "B"}, {int64_t(5002), "S"}})
    elementstest::AddStoreRow(page->Table(), {{"TRADENO", trade}, {"BUYSELL", S(side)}});
  const int before = int(Calls(Kit.Sim().CallLog(), "CONFIRM_REPORT").size());
  EXPECT_EQ(Execute(page.get()), 2);
  const QStringList sent = Calls(Kit.Sim().CallLog(), "CONFIRM_REPORT").mid(before);
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0], S("CONFIRM_REPORT 01000000005001B"));
  EXPECT_EQ(sent[1], S("CONFIRM_REPORT 01000000005002S"));
}

// A row entered into the packet while an administrator nets a member is the
// netting's: its user, account and reference.
TEST_F(AcceptPacketsInTheProgram, NewRowsDuringALiquidationNettingAreTheNettings) {
  const uint32_t previousMask = connection::DefaultCpFirmTypeMask;
  connection::DefaultCpFirmTypeMask = kCpFirmTypeMask;
  rtl::ScopeGuard restore([previousMask] {
    connection::DefaultCpFirmTypeMask = previousMask;
    admin::TdlgLiquidationNetting::Cancel();
  });
  ASSERT_TRUE(Start("SIMADMIN01"));
  transactions::TOrderPacket kind(S("Negdeals"), S("OPR_NEGDEAL"), S("SYS_PKT_OPR_NEGDEAL"), nullptr, {}, nullptr,
                                  nullptr, nullptr, nullptr, S("USERFIRMID,SECCODE"), OrderPacketKVFrameClass());
  auto page = KindPage(&kind, Kit.Window->MainStore());
  table::TVyxParams off;
  page->InitNewParams(&off);
  EXPECT_EQ(off.Find(S("BROKERREF")), nullptr);

  ::WhenModal([](QWidget* Widget) {
    auto* dialog = qobject_cast<admin::TdlgLiquidationNetting*>(Widget);
    ASSERT_NE(dialog, nullptr);
    dialog->lcFirms->SetKeyValue(S("SIMX00000000"));
    dialog->UpdateActions();
    dialog->TurnOn->click();
  });
  ASSERT_TRUE(admin::TdlgLiquidationNetting::Execute(Kit.Window->MainStore(), rtl::Variant()));
  ASSERT_TRUE(admin::TdlgLiquidationNetting::Active());
  table::TVyxParams on;
  on.Put(S("ACCOUNT"), S("SIMTA0000001"));
  page->InitNewParams(&on);
  EXPECT_EQ(rtl::VarToStr(on.Get(S("USERFIRMID"))), admin::TdlgLiquidationNetting::NettingUserFirmId);
  EXPECT_EQ(rtl::VarToStr(on.Get(S("ACCOUNT"))), admin::TdlgLiquidationNetting::NettingAccount);
  EXPECT_EQ(rtl::VarToStr(on.Get(S("BROKERREF"))), S("LN//SIMX00000000"));
}

// A trader's file row without its trading account's firm takes the trader's.
TEST_F(AcceptPacketsInTheProgram, ATradersLoadedRowTakesTheTradersFirm) {
  ASSERT_TRUE(Start("SIMTRADER01"));
  transactions::TOrderPacketManager kinds(Kit.Window->MainStore(), Kit.Window->IvraManagerObject());
  Kit.Window->GetOrderPackets(&kinds);
  transactions::TOrderPacket* kind = kinds.Find(S("NEGDEAL"));
  ASSERT_NE(kind, nullptr);
  auto page = KindPage(kind, Kit.Window->MainStore());
  QTemporaryDir folder;
  const QString name = folder.filePath(S("deals.txt"));
  {
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SECBOARD\tSECCODE\tACCOUNT\tBUYSELL\tCPFIRMID\tPRICE\tQUANTITY\tSETTLECODE\r\n"
               "SMNG\tSIMA\tSIMTA0000001\tB\tMC0002000000\t100\t2\tT0\r\n");
  }
  mdtest::NotedImportDialogs dialogs;
  page->LoadPacket(name, transactions::pffTab, &dialogs);
  ASSERT_EQ(page->Table()->Records()->Count(), 1) << dialogs.Texts.join(u'|').toStdString();
  EXPECT_EQ(rtl::VarToStr(page->Table()->Records()->GetRecord(0)->GetDataN(S("TRDACCFIRMID"))), S("MC0001000000"));
}

// The firm's quotes to buy on the negotiated-deal board, opened in the RPS
// accept dialog as the table window's accept would open them (the simulated
// market has no quote board, so no quote window of the program lists them).
class QuotesAcceptInTheProgram : public AcceptPacketsInTheProgram {
protected:
  std::unique_ptr<TdlgRpsAcceptPacket> OpenQuotes() {
    connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
    facade->LoadTableAndRefresh(S("QUOTES"), nullptr, true, nullptr);
    table::TVyxTable* quotes = nullptr;
    EXPECT_TRUE(zyntest::WaitUntil([&] {
      quotes = facade->FindVyxTable(S("QUOTES"));
      return quotes && quotes->Records()->Count() >= 3;
    }));
    if (!quotes) return nullptr;
    Kinds = std::make_unique<transactions::TOrderPacketManager>(Kit.Window->MainStore(), facade);
    Kit.Window->GetOrderPackets(Kinds.get());
    transactions::TOrderPacket* kind = Kinds->Find(S("NEGDEAL"));
    EXPECT_NE(kind, nullptr);
    if (!kind) return nullptr;
    elements::TDealArray deals;
    for (int i = 0; i < quotes->Records()->Count(); ++i) {
      table::TVyxRecord* row = quotes->Records()->GetRecord(i);
      const int64_t number = row->GetDataN(S("QUOTENO")).ToInt64();
      if (number >= 800001 && number <= 800003) deals.push_back(row->RowID());
    }
    std::unique_ptr<TdlgRpsAcceptPacket> dialog(static_cast<TdlgRpsAcceptPacket*>(transactions::CreateHBDialog(
        S(TdlgRpsAcceptPacket::kClassName), Kit.Window.get(), facade, Kit.Window->MainStore(),
        Kit.Window->ValueSets(), transactions::dmEnter)));
    dialog->SetOrderPacket(kind);
    dialog->SetRecNoColumnName(S("QUOTENO"));
    dialog->SetSingleSecMode(true);
    dialog->SetDeals(deals);
    table::TVyxParams shown;
    shown.Put(S("$TableId"), S("QUOTES"));
    shown.Put(S("$TableName"), S("Received Quotes (legacy)"));
    dialog->RestoreParams(&shown);
    return dialog;
  }

  std::unique_ptr<transactions::TOrderPacketManager> Kinds;
};

// The user sells into quotes to buy: seven lots asked of an account holding
// five turn the information area red, and OK asks first, No by default, No
// keeping the dialog open with its input.
TEST_F(QuotesAcceptInTheProgram, AnAccountHoldingTooFewSecuritiesIsAskedAbout) {
  ASSERT_TRUE(Start("SIMTRADER01"));
  auto dialog = OpenQuotes();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->SelectedQuantity(), 10);
  EXPECT_EQ(dialog->HoldingsTableName(), S("ACCOUNT_BALANCE"));
  dialog->BySpecifiedQty->setChecked(true);
  dialog->BySpecifiedQtyClick();
  dialog->PartialQtyType->setCurrentIndex(qtTotalQuantity);
  dialog->QtyTotalNeeded->SetAsInteger(7);
  dialog->UpdateCounterQuantity();
  EXPECT_EQ(dialog->TargetQuantity(), 7);

  dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
  EXPECT_EQ(dialog->MaximumQuantity(), -2) << "the holdings are asked for";
  dialog->UpdateActions();
  EXPECT_FALSE(dialog->Ok()->isEnabled()) << "not while they load";
  ASSERT_TRUE(zyntest::WaitUntil([&] { return dialog->MaximumQuantity() != -2; }, std::chrono::seconds(12)));
  EXPECT_EQ(dialog->MaximumQuantity(), 5);
  EXPECT_EQ(dialog->lbInfo->palette().color(QPalette::Window).rgba(), 0xFFFF0000u);
  dialog->UpdateActions();
  EXPECT_TRUE(dialog->Ok()->isEnabled());
  dialog->show();
  QApplication::processEvents();
  SaveScreenshot(dialog.get(), S("accept_packet_rps.png"));

  table::TVyxTable* packet = dialog->PacketTable();
  ASSERT_NE(packet, nullptr);
  packet->Records()->Clear();
  {
    txtest::ModalScript script{forms::mrNo};
    dialog->OkClick();
    ASSERT_EQ(script.Shown.size(), 1u);
    EXPECT_EQ(script.Shown[0].Text, S("Create accept packet?"));
    EXPECT_EQ(script.Shown[0].DefaultButton, forms::mrNo);
    EXPECT_EQ(packet->Records()->Count(), 0);
    EXPECT_EQ(dialog->ModalResult(), forms::mrNone);
  }
  // Yes goes on: seven lots in three rows.
  txtest::ModalScript yes{forms::mrYes, forms::mrClose};
  dialog->OkClick();
  QStringList asked;
  for (const txtest::ShownDialog& shown : yes.Shown) asked << shown.Text;
  ASSERT_EQ(packet->Records()->Count(), 3) << asked.join(u'|').toStdString();
  int64_t lots = 0;
  for (int i = 0; i < packet->Records()->Count(); ++i)
    lots += packet->Records()->GetRecord(i)->GetDataN(S("QUANTITY")).ToInt64();
  EXPECT_EQ(lots, 7);
  packet->Records()->Clear();
}

// No answer within ten ticks of the holdings timer counts as none held.
TEST_F(QuotesAcceptInTheProgram, AHoldingsRequestWithoutAnswerCountsAsNoneHeld) {
  ASSERT_TRUE(Start("SIMTRADER01"));
  auto dialog = OpenQuotes();
  ASSERT_NE(dialog, nullptr);
  dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0001001"));
  ASSERT_EQ(dialog->MaximumQuantity(), -2);
  // The ticks come before the answer is let in.
  for (int tick = 1; tick < 10; ++tick) {
    dialog->HoldingsTimerTimer();
    EXPECT_EQ(dialog->MaximumQuantity(), -2) << tick;
  }
  EXPECT_TRUE(dialog->HoldingsLoadingStatus->isVisibleTo(dialog.get()));
  dialog->HoldingsTimerTimer();
  EXPECT_EQ(dialog->MaximumQuantity(), 0);
  EXPECT_FALSE(dialog->HoldingsLoadingStatus->isVisibleTo(dialog.get()));
  EXPECT_FALSE(dialog->HoldingsTimer->isActive());
  // The late answer changes nothing.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(dialog->MaximumQuantity(), 0);
}

// An account that holds enough (500 securities of lot 10) leaves the area white.
TEST_F(QuotesAcceptInTheProgram, AnAccountHoldingEnoughLeavesTheAreaWhite) {
  ASSERT_TRUE(Start("SIMTRADER01"));
  auto dialog = OpenQuotes();
  ASSERT_NE(dialog, nullptr);
  dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0001001"));
  ASSERT_TRUE(zyntest::WaitUntil([&] { return dialog->MaximumQuantity() != -2; }, std::chrono::seconds(12)));
  EXPECT_EQ(dialog->MaximumQuantity(), 50);
  EXPECT_EQ(dialog->lbInfo->palette().color(QPalette::Window).rgba(), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace edition::program_accept_packets
