// The main window's order-book and trade-confirmation handlers, logged on to
// the simulated trading system: the book's withdrawal of the user's own
// orders at the focused level, enabled only where the terminal counted own
// orders; a CCP REPO order from the book entered by value when the user's
// profile says so; and an administrator's confirmation of a firm's trades.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QTextEdit>
#include <chrono>

#include "connection/logon_test_setup.h"
#include "connection/session/facade.h"
#include "connection/session/session_prompts.h"
#include "controls/actions/context_action.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "call_log_fields.h"
#include "edition/edition_texts.h"
#include "edition/recording_dialog.h"
#include "edition/wd_packets.h"
#include "edition_test_text.h"
#include "edition_window_kit.h"
#include "kept_job_answers.h"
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

namespace edition::handler_gaps_test {
namespace {

using ::edition::test::S;

class HandlerGaps : public EditionWindowTest {
protected:
  void SetUp() override {
    InitEditionTexts();
    RegisterRecordingDialog(S("TdlgTransCcpRepoOrder"));
    ClearRecordedDialogs();
    EditionWindowTest::SetUp();
    // The edition's own profile, as the program installs it.
    fPreviousSettings = foundation::OnGetSettings;
    fSettings = std::make_unique<TKVSettingsManager>(false);
    fSettings->SetFolder(fFolder.path());
    TKVSettingsManager* settings = fSettings.get();
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
  }
  void TearDown() override {
    foundation::OnGetSettings = fPreviousSettings;
    EditionWindowTest::TearDown();
    fSettings.reset();
    transactions::UnregisterTransactionDialogClass(S("TdlgTransCcpRepoOrder"));
    ClearRecordedDialogs();
    zyntest::LoadRoles();
    foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
  }

  TfmMain& Main() { return *static_cast<TfmMain*>(fKit.Window.get()); }

  // A resting limit buy of Board's Security at Price.
  void EnterOrder(const char* Board, const char* Security, const char* Price) {
    table::TVyxParams order;
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"SECBOARD", Board}, {"SECCODE", Security}, {"BUYSELL", "B"}, {"MKTLIMIT", "L"}, {"PRICE", Price},
             {"ACCOUNT", "SIMTA0000001"}})
      order.Put(S(name), S(value));
    order.Put(S("QUANTITY"), 3);
    // The price is written by the security's decimals: its row may come with a
    // later packet of the securities.
    connection::TIvraManager* manager = fKit.Window->IvraManagerObject();
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      table::TVyxTable* secs = manager->FindVyxTable(S("SECURITIES"));
      return secs && secs->Records()->Find({S(Board), S(Security)});
    }));
    fKit.Window->ExecuteNoUI(S("ORDER"), &order);
  }

  // The book of Board's Security opened from the securities window, as the
  // user opens it.
  windows::TfrBaseBrowse* OpenBook(const char* Board, const char* Security) {
    QAction* secsAction = fKit.Window->MainAction(S("Secs"));
    if (!secsAction) return nullptr;
    windows::TfrBaseBrowse* secs = OpenWindowOf<windows::TfrBaseBrowse>(S("Secs"));
    if (!secs) {
      secsAction->trigger();
      QApplication::processEvents();
      secs = OpenWindowOf<windows::TfrBaseBrowse>(S("Secs"));
    }
    if (!secs || !FocusSecurity(*secs, S(Board), S(Security))) return nullptr;
    auto* action = qobject_cast<controls::TVyxContextAction*>(fKit.Window->MainAction(S("Orderbook")));
    if (!action) return nullptr;
    action->ExecuteContext(action->Prepare());
    QApplication::processEvents();
    return OpenWindowOf<windows::TfrBaseBrowse>(S("Orderbook"));
  }

  // A column's text of Row; empty when its table has no such column.
  static QString Text(table::TVyxRecord* Row, const char* Column) {
    table::TVyxColumn* column = Row ? Row->Table()->Columns()->Find(S(Column)) : nullptr;
    return column ? rtl::VarToStr(Row->GetDataC(column)).trimmed() : QString();
  }

  // The book active with the buy side of its line at Price focused (the
  // grid's first column is the buy side's); false when the level does not
  // arrive.
  static bool FocusBuyLevel(windows::TfrBaseBrowse& Book, double Price) {
    controls::TVyxGrid* grid = Book.Grid();
    if (!grid) return false;
    int found = -1;
    zyntest::WaitUntil([&] {
      for (int i = 0; i < grid->RowCount() && found < 0; ++i) {
        table::TVyxRecord* line = grid->RecordAt(i);
        if (!Text(line, "QUANTITYB").isEmpty() && std::abs(Text(line, "PRICE").toDouble() - Price) < 1e-9) found = i;
      }
      return found >= 0;
    });
    if (found < 0) return false;
    if (controls::TMDIFrame* frame = Book.Frame())
      if (controls::TMDILayer* layer = frame->Layer()) layer->SetActiveFrame(frame);
    grid->MoveFocusTo(controls::TPoint{0, found}, false, controls::TSelectionModes{});
    // The keyboard focus lives in the active top-level window only.
    QWidget* top = grid->window();
    top->activateWindow();
    QApplication::setActiveWindow(top);
    grid->setFocus();
    QApplication::processEvents();
    return true;
  }

  // The price of the book's first buy level without the user's orders; 0 when none.
  static double OtherBuyLevel(windows::TfrBaseBrowse& Book) {
    for (int i = 0; Book.Grid() && i < Book.Grid()->RowCount(); ++i) {
      table::TVyxRecord* line = Book.Grid()->RecordAt(i);
      if (!Text(line, "QUANTITYB").isEmpty() && Text(line, "MYORDERSB").isEmpty()) return Text(line, "PRICE").toDouble();
    }
    return 0;
  }

  bool BookWithdrawalEnabled() {
    QAction action;
    action.setObjectName(S("WdOrdersOB"));
    Main().WdOrdersOBUpdate(&action);
    return action.isEnabled();
  }

  std::unique_ptr<TKVSettingsManager> fSettings;
  std::function<foundation::TZarelSettingsManager*()> fPreviousSettings;
  QTemporaryDir fFolder;
  // The session's answers kept, never shown.
  edition::test::KeptJobAnswers fPrompts;
  connection::TScopedConnectionPrompts fInstalledPrompts{&fPrompts};
};

// The book offers to withdraw the user's own orders only at a level where the
// terminal counted some of them, and only while its grid has the focus (the
// key would otherwise reach another control's row).
TEST_F(HandlerGaps, TheBookWithdrawsOwnOrdersOnlyAtAnOwnLevelOfItsFocusedGrid) {
  fKit.Window->IvraManagerObject()->LoadTableAndRefresh(S("ORDERS"), nullptr, true, nullptr);
  EnterOrder("SMST", "SIMA", "99.90");
  windows::TfrBaseBrowse* book = OpenBook("SMST", "SIMA");
  ASSERT_NE(book, nullptr);
  ASSERT_TRUE(FocusBuyLevel(*book, 99.9));
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !Text(book->GetCurrent(), "MYORDERS").isEmpty(); }))
      << "the terminal counts the user's own orders in the book";
  // Another buy level of the book, none of it the user's.
  const double other = OtherBuyLevel(*book);
  ASSERT_NE(other, 0);
  struct Case {
    const char* Name;
    double Price;
    bool GridFocused;
    bool Enabled;
  } cases[] = {
      {"own level", 99.9, true, true},
      {"own level, focus elsewhere", 99.9, false, false},
      {"a level without own orders", other, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(FocusBuyLevel(*book, c.Price));
    if (!c.GridFocused) fKit.Window->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(BookWithdrawalEnabled(), c.Enabled);
  }
  // The orders window is no book, whatever its row.
  QAction* orders = fKit.Window->MainAction(S("Orders"));
  ASSERT_NE(orders, nullptr);
  orders->trigger();
  QApplication::processEvents();
  windows::TfrBaseBrowse* list = OpenWindowOf<windows::TfrBaseBrowse>(S("Orders"));
  ASSERT_NE(list, nullptr);
  if (controls::TMDIFrame* frame = list->Frame())
    if (controls::TMDILayer* layer = frame->Layer()) layer->SetActiveFrame(frame);
  QApplication::processEvents();
  EXPECT_FALSE(BookWithdrawalEnabled());
}

// A CCP REPO order from the order book takes the level's REPO value instead
// of its quantity when the user's profile says so; from the securities
// window, or with the option off, the order is entered by quantity.
TEST_F(HandlerGaps, ACcpRepoOrderFromTheBookIsEnteredByValueWhenTheProfileSays) {
  windows::TfrBaseBrowse* book = OpenBook("RPEQ", "SIMA");
  ASSERT_NE(book, nullptr);
  windows::TfrBaseBrowse* secs = OpenWindowOf<windows::TfrBaseBrowse>(S("Secs"));
  ASSERT_NE(secs, nullptr);
  double price = 0;
  ASSERT_TRUE(zyntest::WaitUntil([&] { return (price = OtherBuyLevel(*book)) != 0; }));
  struct Case {
    const char* Window;
    bool ByValue;  // the profile's option
    const char* Kept;
    const char* Dropped;
  } cases[] = {
      // The simulated book sends no REPO value to seed ORDERVALUE with.
      {"Orderbook", true, nullptr, "QUANTITY"},
      {"Orderbook", false, "QUANTITY", "ORDERVALUE"},
      // A securities row has no level to take the quantity from.
      {"Secs", true, nullptr, "ORDERVALUE"},
  };
  auto* entry = qobject_cast<controls::TVyxContextAction*>(fKit.Window->MainAction(S("CcpRepoOrderFromToolbar")));
  ASSERT_NE(entry, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Window) + (c.ByValue ? " by value" : " by quantity"));
    fSettings->TypedProfile()->RepoValueAsQuantity = c.ByValue;
    if (S(c.Window) == S("Secs")) ASSERT_TRUE(FocusSecurity(*secs, S("RPEQ"), S("SIMA")));
    else ASSERT_TRUE(FocusBuyLevel(*book, price));
    ClearRecordedDialogs();
    Main().OrderExecute(entry, entry->Prepare());
    ASSERT_EQ(RecordedDialogs().size(), 1u);
    const TRecordedDialog& shown = RecordedDialogs()[0];
    EXPECT_EQ(shown.ClassName, S("TdlgTransCcpRepoOrder"));
    EXPECT_EQ(shown.Mode, transactions::dmEnter);
    ASSERT_TRUE(shown.Params);
    EXPECT_EQ(rtl::VarToStr(shown.Params->Get(S("SECBOARD"))).trimmed(), S("RPEQ"));
    if (c.Kept) EXPECT_NE(shown.Params->Find(S(c.Kept)), nullptr) << c.Kept;
    EXPECT_EQ(shown.Params->Find(S(c.Dropped)), nullptr) << c.Dropped;
  }
}

// An administrator logged on: the firm's trades are confirmed for its user,
// trades of two firms never.
class AdminTradeConfirmation : public ::testing::Test {
protected:
  void SetUp() override {
    InitEditionTexts();
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    StartEditionWindow(fKit, 1000, 560);
    ASSERT_TRUE(fKit.Logon("SIMADMIN01")) << fKit.Reports.join(u'\n').toStdString();
    ASSERT_TRUE(ChooseEveryBoard(fKit.Window.get()));
  }
  void TearDown() override {
    fKit.Finish();
    foundation::MainBplInstance = fPreviousResources;
    zyntest::LoadRoles();
    foundation::AccessManager().SetupUserRole(1, 1, S("Trader"));
  }
  TfmMain& Main() { return *static_cast<TfmMain*>(fKit.Window.get()); }

  // The session's answers kept, never shown: a shown answer would stand in
  // front of the next question, which then closes unanswered.
  edition::test::KeptJobAnswers fPrompts;
  connection::TScopedConnectionPrompts fInstalledPrompts{&fPrompts};
  mwtest::MainWindowKit fKit;
  const foundation::IResourceModule* fPreviousResources = nullptr;
};

TEST_F(AdminTradeConfirmation, OneFirmsTradesGoForItsUserAndTwoFirmsAreRefused) {
  ASSERT_TRUE(Main().IsAdministrator());
  table::TVyxStore* store = fKit.Window->MainStore();
  table::TVyxTable* trades = vstest::AddTable(store, "SYS_CONFIRM_CASE", {"TRADENO", "BUYSELL", "FIRMID"}, "TRADENO");
  vstest::AddRow(trades, {"7001", "B", "MC0001000000"});
  vstest::AddRow(trades, {"7002", "S", "MC0001000000"});
  vstest::AddRow(trades, {"7003", "B", "MC0002000000"});
  // The firm's own user that an administrator acts for (the administrator's
  // member choice lists users of that kind only).
  table::TVyxTable* users = store->Tables()->FindTable(S("USERS"));
  ASSERT_NE(users, nullptr);
  {
    table::VyxPtr<table::TVyxRecord> desk(users->NewRow(true));
    for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
             {"USERID", "SIMDESK01"}, {"USERNAME", "Sim Broker Desk"}, {"FIRMID", "MC0001000000"}, {"STATUS", "A"}})
      desk->SetDataN(S(name), S(value));
    desk->SetDataN(S("USERTYPE"), int32_t(0x200000));
    users->Records()->Add(std::move(desk));
  }
  struct Case {
    const char* Name;
    std::vector<int> Rows;
    const char* Refusal;  // nullptr: confirmed and sent
  } cases[] = {
      {"one firm", {0, 1}, nullptr},
      {"two firms", {0, 2}, "All selected trades should belong to the same firm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    table::TVyxGridBookmarks selection(nullptr);
    for (int row : c.Rows) selection.Append(trades->Records()->GetRecord(row));
    const qsizetype before = test::SentParams(fKit.Sim().CallLog(), "OPR_CONFIRM_REPORT").size();
    const qsizetype plainBefore = test::SentParams(fKit.Sim().CallLog(), "CONFIRM_REPORT").size();
    QStringList asked;
    txtest::ModalScript script{c.Refusal ? forms::mrClose : forms::mrYes, forms::mrClose};
    script.Inspect = [&asked](QDialog* Shown) {
      if (auto* d = qobject_cast<transactions::TdlgTransConfirmation*>(Shown))
        asked << d->reSubject()->toPlainText().trimmed();
    };
    table::TVyxParams params;
    ConfirmSelectedTrades(Main(), &params, &selection);
    if (!c.Refusal) zyntest::WaitUntil([&] { return test::SentParams(fKit.Sim().CallLog(), "OPR_CONFIRM_REPORT").size() > before; });
    const QStringList sent = test::SentParams(fKit.Sim().CallLog(), "OPR_CONFIRM_REPORT").mid(before);
    EXPECT_EQ(test::SentParams(fKit.Sim().CallLog(), "CONFIRM_REPORT").size(), plainBefore);
    if (c.Refusal) {
      ASSERT_EQ(script.Shown.size(), 1u) << sent.join(u'|').toStdString() << " asked " << asked.join(u'|').toStdString();
      EXPECT_EQ(script.Shown[0].Text, S(c.Refusal));
      EXPECT_TRUE(asked.isEmpty());
      EXPECT_TRUE(sent.isEmpty());
      continue;
    }
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains(S("confirm 2 trades"))) << asked[0].toStdString();
    ASSERT_EQ(sent.size(), 1);
    // The firm's user first, then the count and each trade with its side.
    EXPECT_EQ(sent[0].left(12).trimmed(), S("SIMDESK01")) << sent[0].toStdString();
    EXPECT_TRUE(sent[0].mid(12).contains(S("7001B")) && sent[0].contains(S("7002S"))) << sent[0].toStdString();
  }
}

}  // namespace
}  // namespace edition::handler_gaps_test
