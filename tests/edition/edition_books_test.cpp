// The edition's book windows in the running program, logged on to the
// simulated trading system: the order book opened from the securities table
// words itself for ordinary, CCP REPO and deposit boards (column captions,
// sides, its context menu) and keeps the one-click strip's switch in its
// layout; the REPO quote book sends its ranges of term and rate to the
// trading system from its page and keeps them through a saved desktop; the
// REPO negotiated-deal book words deposit boards apart (pictures under
// docs/screenshots when VYX_SCREENSHOTS is set).
#include "edition/edition_books.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextEdit>
#include <cmath>

#include "connection/session/facade.h"
#include "edition_window_kit.h"
#include "controls/actions/context_action.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "edition/edition_main.h"
#include "edition/turbo_order.h"
#include "forms/application.h"
#include "forms/forms_test_helpers.h"
#include "forms/property_sheets.h"
#include "forms/task_dialog.h"
#include "foundation/settings/user_documents.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "rtl/xml_document.h"
#include "shell/main_window_test_kit.h"
#include "transactions/transactions_test_kit.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/browse_menus.h"

namespace edition {
namespace edition_books_test {

// Decodes the literal as UTF-8, so a caption with characters outside ASCII compares correctly with
// the window's text.
QString S(const char* Text) { return QString::fromUtf8(Text); }

// A properties dialog that only counts the changes its pages report.
struct CountingSheets : forms::IZarelPropertySheets {
  // Pages are not kept here, which is why the tests fetch the page from the book itself, through
  // OrderbookKVFrame or RepoQuotesFrame, after InitPropertySheets.
  void AddSheet(const QString&, const QString&, QWidget*) override {}
  void SheetModified() override { ++Modified; }
  int Modified = 0;
};

// Takes the window code as a plain literal and forwards to the kit's template. The call is
// qualified because this overload hides the outer one of the same name. The result is null when no
// window of class T is open under the code.
template <class T>
T* OpenWindowOf(const char* Code) {
  return edition::OpenWindowOf<T>(S(Code));
}

// Fixture shared by the tests of the three books. A test opens a book through OpenFromSecurity,
// which drives the securities table as a user would, then inspects the window's public state. The
// helpers return null or false on failure, so a test asserts on the result before using it.
class EditionBooks : public EditionWindowTest {
protected:
  // Runs a main window action by name once it can be used. False means that the name is unknown or
  // that the action did not become enabled and visible within the wait.
  bool Trigger(const char* Name) {
    QAction* action = fKit.Window->MainAction(S(Name));
    if (!action) return false;
    if (!zyntest::WaitUntil([&] {
          // Refreshed on each poll, because the action's enabled and visible flags are recomputed
          // by this call as the session's data comes in.
          fKit.Window->UpdateActions();
          return action->isEnabled() && action->isVisible();
        }))
      return false;
    action->trigger();
    // Lets work queued by the action run before the caller looks for the new window.
    QApplication::processEvents();
    return true;
  }

  // Opens Code from the securities table with Board and Security focused, as
  // the user does.
  template <class T>
  T* OpenFromSecurity(const char* Code, const char* Board, const char* Security) {
    // The securities table is opened on the first call and reused by later ones, so a loop over
    // several boards opens it once per test.
    if (!fSecs) {
      EXPECT_TRUE(Trigger("Secs"));
      fSecs = OpenWindowOf<windows::TfrBaseBrowse>("Secs");
      if (!fSecs) return nullptr;
    }
    // The focused row supplies the board and security the book opens on. A row that is not listed
    // ends the call here, since going on would open the book for whatever row had the focus
    // before.
    if (!FocusSecurity(*fSecs, S(Board), S(Security))) {
      ADD_FAILURE() << Board << " " << Security << " not listed";
      return nullptr;
    }
    // The action's own path runs from the focused row, whichever book the
    // main window's entries offer for it, so that each window opens on
    // every kind of board.
    auto* action = qobject_cast<controls::TVyxContextAction*>(fKit.Window->MainAction(S(Code)));
    if (!action) {
      ADD_FAILURE() << Code << " is not an action of the main window";
      return nullptr;
    }
    action->ExecuteContext(action->Prepare());
    QApplication::processEvents();
    // The lookup is by class as well as by code, so a window of another class under the same code
    // yields null and fails the expectation below.
    T* window = OpenWindowOf<T>(Code);
    EXPECT_NE(window, nullptr) << Code << " opens the edition's class";
    // ViewID stays 0 until the window has its opened table. Tests later pass it to
    // GetOpenedTableParam, so the helper waits for it here.
    if (window) EXPECT_TRUE(zyntest::WaitUntil([&] { return window->ViewID() != 0; }));
    return window;
  }

  // Describes a parameter for failure messages, keeping apart one that is absent, one that is
  // present but null, and one with a value.
  static std::string ParamText(windows::TfrBaseBrowse* Window, const char* Name) {
    const table::TVyxParam* param = Window->Context()->GetParams()->Find(S(Name));
    return !param ? "<none>" : param->Value().IsNull() ? "<null>" : param->Value().ToString().toStdString();
  }

  static void Close(windows::TfrBaseBrowse* Window) {
    // A framed window goes together with its frame, while a window without one is deleted
    // directly. The caller's pointer dangles afterwards. Loops call this at the end of each case
    // so that the next lookup by code can find just its own window.
    QWidget* frame = Window->Frame() ? static_cast<QWidget*>(Window->Frame()) : Window;
    delete frame;
    QApplication::processEvents();
  }

  // The texts of the context menu's items above its own ones, as the user sees them.
  static QStringList LeadingItems(windows::TfrBaseBrowse* Window) {
    // The menu's action part is rebuilt for the current board before it is read; otherwise the
    // texts could be those of an earlier state.
    Window->UpdatePopup(windows::TPopupParts{windows::ppActions});
    QStringList texts;
    for (QAction* item : Window->ContentMenu()->actions()) {
      // The window's own items begin at this one, so the walk stops here. Ampersands of the
      // shortcuts stay in the texts, as in "Enter &Sell/Buy Order...".
      if (item == Window->Menus()->FirstCtxMenuItem()) break;
      if (!item->isSeparator()) texts << item->text();
    }
    return texts;
  }

  // The parameter strings REPO_QUOTEBOOK was opened with.
  QStringList QuoteBookOpens() {
    // Collects whole lines of the simulator's call log. The log grows as the test runs, so callers
    // note the size first and compare it later to see whether the table was opened again.
    QStringList opens;
    for (const QString& line : fKit.Sim().CallLog().split(u'\n'))
      if (line.contains(S("OpenTable")) && line.contains(S("REPO_QUOTEBOOK"))) opens << line;
    return opens;
  }

  // Null until the first OpenFromSecurity of the test.
  windows::TfrBaseBrowse* fSecs = nullptr;
};

// ---- The order book ----

TEST_F(EditionBooks, OrderBookWordsItselfByTheKindOfItsBoard) {
  struct Case {
    const char* board;
    const char* code;
    // Deposit cases are REPO cases too. RPEQ appears with both values of deposit: SIMA there is
    // plain REPO and SIMGC is a deposit, so the board alone does not settle the kind.
    bool repo, deposit;
    const char* priceCaption;  // the shared price column of the Classic book
    const char* buyLots;       // the buy side's copy of QUANTITY
    const char* buySideName;
    const char* first;  // the first item of the menu: the buy entry's place
    bool depositItem;
  };
  // For SIMA on SMST the buy side reads "(B) Lots" and "BuyOrders". The same security on RPEQ
  // reads "(S/B) Lots" and "SellOrders", and the first menu entry changes with it.
  const Case cases[] = {
      {"SMST", "SIMA", false, false, "Price", "(B) Lots", "BuyOrders", "Enter Buy Order...", false},
      {"RPEQ", "SIMA", true, false, "Rate, %", "(S/B) Lots", "SellOrders", "Enter &Sell/Buy Order...", false},
      {"RPEQ", "SIMGC", true, true, "Rate, %", "(S/B) Lots", "SellOrders", "Enter &Sell/Buy Order...", true},
      {"DZRP", "SIMDZ", true, true, "Rate, %", "(S/B) Lots", "SellOrders", "Enter &Sell/Buy Order...", true},
  };
  QAction* orderBuy = fKit.Window->MainAction(S("OrderBuy"));
  QAction* orderSell = fKit.Window->MainAction(S("OrderSell"));
  ASSERT_TRUE(orderBuy && orderSell);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.board) + " " + c.code);
    auto* book = OpenFromSecurity<TfrBrowseOrderbookKV>("Orderbook", c.board, c.code);
    ASSERT_NE(book, nullptr);
    // The security, the quotes table and the rows arrive after the window opens. A positive buy
    // count shows that the book has been built, so the captions below are the final ones.
    ASSERT_TRUE(zyntest::WaitUntil([&] { return book->fSecurity && book->Quotes() && book->TotalCountB > 0; }))
        << (book->fSecurity != nullptr) << (book->Quotes() != nullptr) << book->TotalCountB << " "
        << " " << ParamText(book, "SECBOARD") << " " << ParamText(book, "SECCODE");
    EXPECT_EQ(book->IsRepo(), c.repo);
    EXPECT_EQ(book->IsDeposit(), c.deposit);
    ASSERT_NE(book->QuotesPrice, nullptr);
    EXPECT_EQ(book->QuotesPrice->DisplayLabel(), S(c.priceCaption));
    table::TVyxColumn* buyLots = book->Quotes()->Columns()->Find(S("QUANTITYB"));
    ASSERT_NE(buyLots, nullptr);
    EXPECT_EQ(buyLots->DisplayLabel(), S(c.buyLots));
    // On REPO boards the sides trade names: side B answers "SellOrders" there and "BuyOrders" on
    // the ordinary board.
    EXPECT_EQ(book->SideName(u'B'), S(c.buySideName));
    // The user reads the same words in the grid's header.
    controls::TVyxGridColumn* shown = book->FieldColumn(S("QUANTITYB"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->ActualCaption(), S(c.buyLots));

    const QStringList items = LeadingItems(book);
    // Has to be an assertion, since items[0] is read next.
    ASSERT_GE(items.size(), 2) << items.join(u'|').toStdString();
    EXPECT_EQ(items[0], S(c.first));
    // On REPO boards the entries swap their images too.
    QAction* first = book->Menus()->ItemOf(orderBuy);
    ASSERT_NE(first, nullptr);
    // Equal cache keys mean that both icons share the same image data, so this tells the swapped
    // picture from the original without comparing pixels.
    EXPECT_EQ(first->icon().cacheKey(), (c.repo ? orderSell : orderBuy)->icon().cacheKey());
    EXPECT_EQ(items.contains(S("Enter Deposit Order...")), c.depositItem) << items.join(u'|').toStdString();
    // The deposit entry has no item at all in this menu, which is stronger than being absent from
    // the texts read above.
    if (!c.deposit) EXPECT_EQ(book->Menus()->ItemOf(fKit.Window->MainAction(S("CcpDepositOrderFromMenu"))), nullptr);
    Close(book);
  }
}

TEST_F(EditionBooks, OneClickSwitchReadsAndWritesTheLayoutAttribute) {
  // One book goes through all the cases, so LoadOptions has to switch the strip off as well as on:
  // after "1" has shown it, "yes" must hide it again.
  auto* book = OpenFromSecurity<TfrBrowseOrderbookKV>("Orderbook", "SMST", "SIMA");
  ASSERT_NE(book, nullptr);
  struct Case {
    const char* text;
    bool shown;
  };
  // The whole text is compared, ignoring case and without trimming: "y", "TRUE" and "1" switch the
  // strip on, whereas "yes" and " 1" do not.
  const Case cases[] = {{"y", true},  {"TRUE", true}, {"True", true}, {"1", true},
                        {"yes", false}, {"0", false}, {"", false},     {" 1", false}};
  for (const Case& c : cases) {
    rtl::XmlDocument document(S("Options"));
    rtl::XmlNode node = document.DocumentElement();
    // The empty case leaves the attribute out altogether, so it stands for a layout that does not
    // mention the strip.
    if (*c.text) node.SetAttribute(S("BuySellButtons"), S(c.text));
    book->LoadOptions(node);
    // isHidden looks at the strip's own flag. isVisible would also turn false whenever a parent
    // window is not shown.
    EXPECT_EQ(!book->frmTurboOrder->isHidden(), c.shown) << c.text;
    rtl::XmlDocument saved(S("Options"));
    book->SaveOptions(saved.DocumentElement());
    // Saving writes nothing for a hidden strip and the one spelling "True" for a shown one,
    // whatever spelling was loaded.
    EXPECT_EQ(saved.DocumentElement().HasAttribute(S("BuySellButtons")), c.shown) << c.text;
    if (c.shown) EXPECT_EQ(saved.DocumentElement().Attribute(S("BuySellButtons")), S("True"));
  }
}

TEST_F(EditionBooks, PropertiesPageSwitchesTheStripAndHidingItDropsTheAttribute) {
  auto* book = OpenFromSecurity<TfrBrowseOrderbookKV>("Orderbook", "RPEQ", "SIMA");
  ASSERT_NE(book, nullptr);
  CountingSheets sheets;
  // Builds the page, fills it from the window's present state and returns it. The page lives until
  // DropPropertySheets, so a frame from an earlier call must not be used after that.
  const auto page = [&] {
    book->MakePropertySheets(&sheets);
    book->InitPropertySheets();
    return book->OrderbookKVFrame();
  };
  TfrSetupOrderbookKV* frame = page();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->BuySellButtons->isEnabled());
  EXPECT_FALSE(frame->BuySellButtons->isChecked());
  EXPECT_EQ(frame->BuySellButtons->text(), S("Quick order entry buttons (turbo mode)"));
  // click toggles the box and sends its signals as a user's click does, which is what lets the
  // page report the change to the dialog.
  frame->BuySellButtons->click();
  EXPECT_EQ(sheets.Modified, 1) << "the dialog hears of the change";
  // Saving reads the page's controls, so it has to come before the page is dropped.
  book->SavePropertySheets();
  book->DropPropertySheets();
  EXPECT_FALSE(book->frmTurboOrder->isHidden());
  // The strip stands above the book, and the caption header is painted in
  // the turbo colour (the window's "TurboMode" item, white from its creation).
  EXPECT_LT(book->frmTurboOrder->geometry().top(), book->Grid()->geometry().top());
  EXPECT_EQ(book->HeaderColor().rgba(), 0xFFFFFFFFu);
  ASSERT_NE(book->Frame(), nullptr);
  EXPECT_EQ(book->Frame()->Header().Color(), 0xFFFFFFFFu);

  rtl::XmlDocument layout(S("Options"));
  // The layout starts with the attribute set, so the save further down has to remove it; merely
  // leaving it unwritten would fail the last check.
  layout.DocumentElement().SetAttribute(S("BuySellButtons"), S("True"));
  frame = page();
  // The second page is checked from the start because it reads the strip's state left by the first
  // save.
  EXPECT_TRUE(frame->BuySellButtons->isChecked());
  frame->BuySellButtons->click();
  book->SavePropertySheets();
  book->DropPropertySheets();
  EXPECT_TRUE(book->frmTurboOrder->isHidden());
  book->SaveOptions(layout.DocumentElement());
  EXPECT_FALSE(layout.DocumentElement().HasAttribute(S("BuySellButtons")));
}

TEST_F(EditionBooks, OneClickStripFollowsTheBookItIsShownOver) {
  auto* book = OpenFromSecurity<TfrBrowseOrderbookKV>("Orderbook", "RPEQ", "SIMA");
  ASSERT_NE(book, nullptr);
  rtl::XmlDocument layout(S("Options"));
  // Capital "Y" is accepted just as "y" is in the attribute test.
  layout.DocumentElement().SetAttribute(S("BuySellButtons"), S("Y"));
  book->LoadOptions(layout.DocumentElement());
  TfrTurboOrder* strip = book->frmTurboOrder;
  ASSERT_FALSE(strip->isHidden());
  // Both sides must hold rows, since the best bid and the best offer are each compared below.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return book->TotalCountB > 0 && book->TotalCountS > 0; }));
  EXPECT_EQ(strip->Security(), book->fSecurity);
  EXPECT_TRUE(strip->IsCcpRepo());
  // The strip shares the book's context object instead of having its own. The cast brings both
  // pointers to one type for the comparison.
  EXPECT_EQ(strip->Context().get(), static_cast<table::IVyxDisplayContext*>(book->Context().get()));
  // The buttons' font is the grid's, 2 points larger.
  book->AppearanceChanged();
  EXPECT_DOUBLE_EQ(strip->SellButton->font().pointSizeF(), book->Grid()->Font().pointSizeF() + 2);

  // The value is typed through key events with the edit focused, so the edit's change handling
  // runs and the strip prices both buttons for 5 lots.
  strip->neOrderValue->setFocus();
  QTest::keyClicks(strip->neOrderValue, S("5"));
  ASSERT_TRUE(zyntest::WaitUntil([&] { return strip->RightSide().Valid && strip->LeftSide().Valid; }));
  // The right side buys, so its price comes from the sell offers; the left side sells and takes
  // the best bid.
  EXPECT_DOUBLE_EQ(strip->RightSide().Price, book->BestPriceS) << "5 lots fill at the best offer";
  EXPECT_DOUBLE_EQ(strip->LeftSide().Price, book->BestPriceB);

  // A better offer of the market: after the rebuild the buy button prices it.
  const double better = book->BestPriceS - 0.01;
  ASSERT_GT(better, book->BestPriceB);
  table::TVyxParams order;
  order.Add(S("SECBOARD"), S("RPEQ"));
  order.Add(S("SECCODE"), S("SIMA"));
  order.Add(S("BUYSELL"), S("S"));
  order.Add(S("MKTLIMIT"), S("L"));
  order.Add(S("PRICE"), better);
  // As many lots as the strip asks for, so this order alone covers the 5 lots and the button's
  // price is exactly its price.
  order.Add(S("QUANTITY"), 5);
  order.Add(S("ACCOUNT"), S("SIMTA0000001"));
  fKit.Window->IvraManagerObject()->Execute(S("ORDER"), &order, {}, 0, connection::TZarelJobFlags{}, nullptr);
  // The strip reprices after the order has travelled through the trading system and the book has
  // been rebuilt. The tolerance absorbs rounding from the subtraction above.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return std::abs(strip->RightSide().Price - better) < 1e-9; }))
      << strip->RightSide().Price;
  EXPECT_EQ(strip->RightSide().Quantity, 5);

  book->Frame()->resize(560, 360);
  QApplication::processEvents();
  SaveScreenshot(fKit.Window.get(), S("orderbook_kv.png"));
}

// ---- The REPO quote book ----

TEST_F(EditionBooks, RepoRangeLeftWithTheLowerBoundAboveTheUpperIsRefused) {
  auto* book = OpenFromSecurity<TfrBrowseRepoQuotes>("RepoQuotebook", "EDXQ", "SIMA");
  ASSERT_NE(book, nullptr);
  CountingSheets sheets;
  book->MakePropertySheets(&sheets);
  book->InitPropertySheets();
  TfrSetupRepoQuotes* page = book->RepoQuotesFrame();
  ASSERT_NE(page, nullptr);
  // The cases point at the edits of the live page, so the table is built after InitPropertySheets
  // and must not be used once the page is dropped.
  struct Case {
    controls::TZarelNumberEdit* low;
    controls::TZarelNumberEdit* high;
    const char* lowText;
    const char* highText;
    bool refused;
  };
  // Equal bounds pass, negative rates are allowed and an empty upper bound means no limit. The
  // pair 30 and 7 shows that the comparison is numeric: as text, "30" sorts before "7" and would
  // slip through.
  const Case cases[] = {
      {page->MinRepoRate, page->MaxRepoRate, "5.00", "4.99", true},
      {page->MinRepoRate, page->MaxRepoRate, "5.00", "5.00", false},
      {page->MinRepoRate, page->MaxRepoRate, "-1.50", "2.00", false},
      {page->MinRepoTerm, page->MaxRepoTerm, "30", "7", true},
      {page->MinRepoTerm, page->MaxRepoTerm, "7", "7", false},
      {page->MinRepoTerm, page->MaxRepoTerm, "7", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lowText) + " .. " + c.highText);
    c.low->setText(S(c.lowText));
    c.high->setText(S(c.highText));
    // Set up before the exit handler runs, because the refusal is a modal message that needs an
    // answer. A new one per case makes Shown count the messages of that case alone.
    txtest::ModalScript modal{forms::mrClose};
    // Leaving the upper bound's edit.
    if (c.high == page->MaxRepoRate)
      page->MinRepoRateExit(c.high);
    else
      page->MinRepoTermExit(c.high);
    // An assertion, as the refused branch reads Shown[0].
    ASSERT_EQ(modal.Shown.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(modal.Shown[0].Text, S("Second value must be not less then first one"));
      EXPECT_EQ(modal.Shown[0].Buttons, QList<int>{forms::mrClose});
      EXPECT_TRUE(c.high->text().isEmpty()) << "the edit that was left is emptied";
      EXPECT_EQ(c.low->text(), S(c.lowText)) << "the other keeps its value";
    } else {
      EXPECT_EQ(c.high->text(), S(c.highText));
    }
  }
  // Typing in any of the four tells the dialog.
  const int before = sheets.Modified;
  QTest::keyClick(page->MaxRepoTerm, Qt::Key_5);
  EXPECT_EQ(sheets.Modified, before + 1);
  book->DropPropertySheets();
}

TEST_F(EditionBooks, RepoRangesReachTheQueryAndComeBackWithTheSavedWindow) {
  auto* book = OpenFromSecurity<TfrBrowseRepoQuotes>("RepoQuotebook", "EDXQ", "SIMA");
  ASSERT_NE(book, nullptr);
  // The opening request must already be in the log, or it would be mistaken below for a reopening
  // caused by the page.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !QuoteBookOpens().isEmpty(); }));
  EXPECT_FALSE(book->HasInputParams());
  CountingSheets sheets;

  // Saving the page untouched leaves the query alone.
  const int opens = int(QuoteBookOpens().size());
  book->MakePropertySheets(&sheets);
  book->InitPropertySheets();
  book->SavePropertySheets();
  book->DropPropertySheets();
  QApplication::processEvents();
  // The condition can't become true, so this is a plain 200 ms wait that gives an unwanted
  // reopening time to reach the log.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(int(QuoteBookOpens().size()), opens);

  book->MakePropertySheets(&sheets);
  book->InitPropertySheets();
  TfrSetupRepoQuotes* page = book->RepoQuotesFrame();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->RepoRate->isEnabled() && page->RepoTerm->isEnabled()) << "connected";
  // Three of the four bounds are filled. The upper rate stays empty, to show that an open bound is
  // left out of the query.
  page->MinRepoTerm->setText(S("7"));
  page->MaxRepoTerm->setText(S("14"));
  page->MinRepoRate->setText(S("6.00"));
  book->SavePropertySheets();
  book->DropPropertySheets();
  // The trading system is asked for the ranges; the upper rate stays open.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return int(QuoteBookOpens().size()) > opens; }));
  // A second wait, since the request in the log and the window's parameters need not change at the
  // same moment. The parameters are fetched anew on each poll for the same reason.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    const table::TVyxParams* params = book->Context()->GetParams();
    return params->Find(S("MINREPOTERM")) != nullptr;
  }));
  table::TVyxParams* params = book->Context()->GetParams();
  EXPECT_EQ(params->Get(S("MINREPOTERM")).ToInt64(), 7);
  EXPECT_EQ(params->Get(S("MAXREPOTERM")).ToInt64(), 14);
  EXPECT_DOUBLE_EQ(params->Get(S("MINREPORATE")).ToDouble(), 6.0);
  // The open bound is absent from the parameters, not present as null or zero.
  EXPECT_EQ(params->Find(S("MAXREPORATE")), nullptr);
  EXPECT_TRUE(book->HasInputParams());
  connection::TIvraManager* ivra = fKit.Window->IvraManagerObject();
  // Asks the manager what the table was really opened with, while the checks above read the
  // window's own context.
  EXPECT_EQ(ivra->GetOpenedTableParam(book->ViewID(), S("MAXREPOTERM")).ToInt64(), 14);

  if (book->Frame()) book->Frame()->resize(620, 260);
  QApplication::processEvents();
  SaveScreenshot(fKit.Window.get(), S("repo_quotebook.png"));

  // The window's node in the saved desktop keeps the ranges, and a window
  // made from it asks the trading system for them again.
  rtl::XmlDocument desktop(S("Table"));
  // The node belongs to the local document, so it outlives the window that writes into it and can
  // be loaded into the next one.
  rtl::XmlNode node = desktop.DocumentElement();
  book->SaveLayout(node, windows::lmComplete);
  Close(book);
  // Makes sure that the old window is gone, so the one found below is new and can't owe its ranges
  // to the first.
  ASSERT_EQ(OpenWindowOf<TfrBrowseRepoQuotes>("RepoQuotebook"), nullptr);
  const int beforeRestore = int(QuoteBookOpens().size());
  TfrBrowseRepoQuotes* again = OpenFromSecurity<TfrBrowseRepoQuotes>("RepoQuotebook", "EDXQ", "SIMA");
  ASSERT_NE(again, nullptr);
  // The new window has first opened on the focused row without ranges. Loading the node is what
  // supplies them and makes it ask again.
  again->LoadLayout(node, windows::lmComplete);
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    // Polls the manager's view of the table, because the reopening is asynchronous. The lower term
    // comes back as the text "7".
    return ivra->GetOpenedTableParam(again->ViewID(), S("MINREPOTERM")).ToString() == S("7");
  })) << QuoteBookOpens().mid(beforeRestore).join(u'\n').toStdString();
  EXPECT_EQ(again->Context()->GetParams()->Get(S("MAXREPOTERM")).ToInt64(), 14);
  EXPECT_DOUBLE_EQ(ivra->GetOpenedTableParam(again->ViewID(), S("MINREPORATE")).ToDouble(), 6.0);
  // ... and its page shows them.
  again->MakePropertySheets(&sheets);
  again->InitPropertySheets();
  EXPECT_EQ(again->RepoQuotesFrame()->MinRepoTerm->AsInteger(), 7);
  // The bound left open is still open after the round trip through the layout.
  EXPECT_TRUE(again->RepoQuotesFrame()->MaxRepoRate->text().isEmpty());
  again->DropPropertySheets();
}

// The page of a book whose connection is down.
class DisconnectedRepoQuotes : public TfrBrowseRepoQuotes {
protected:
  // Forces the disconnected branch without having to break the session of the running main window.
  bool Connected() override { return false; }
};

TEST_F(EditionBooks, RepoRangesCannotBeEditedWhileDisconnected) {
  // Constructed directly, with no board and no frame: filling the page needs no more than the
  // window itself.
  DisconnectedRepoQuotes book;
  CountingSheets sheets;
  book.MakePropertySheets(&sheets);
  book.InitPropertySheets();
  TfrSetupRepoQuotes* page = book.RepoQuotesFrame();
  ASSERT_NE(page, nullptr);
  // Checks both range controls and one edit of each pair. The casts give the list a single element
  // type.
  for (QWidget* control : {static_cast<QWidget*>(page->RepoRate), static_cast<QWidget*>(page->RepoTerm),
                           static_cast<QWidget*>(page->MinRepoRate), static_cast<QWidget*>(page->MaxRepoTerm)})
    EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
  book.DropPropertySheets();
}

// ---- The REPO negotiated-deal book ----

TEST_F(EditionBooks, RepoNegdealBookWordsDepositBoardsApart) {
  struct Case {
    const char* board;
    const char* code;
    bool deposit;
    // Text of the buy entry; null means that it keeps the text of the main window's action.
    const char* first;
  };
  const Case cases[] = {
      {"RPEQ", "SIMA", false, nullptr},
      {"DZRP", "SIMDZ", true, "Enter &Sell/Buy Order..."},
  };
  QAction* buyGroup = fKit.Window->MainAction(S("RepoNegdealBuyGroup"));
  ASSERT_NE(buyGroup, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    auto* book = OpenFromSecurity<TfrBrowseRepoNegdealbookKV>("RepoNegdealbook", c.board, c.code);
    ASSERT_NE(book, nullptr);
    // The board's order methods reach the window after it has opened. The message adds the
    // market's own value, which tells a slow window from a board without methods.
    ASSERT_TRUE(zyntest::WaitUntil([&] { return book->OrderMethods() != 0; }))
        << ParamText(book, "SECBOARD") << " "
        << fKit.Window->IvraManagerObject()->Market()->SecurityArithmetic()->GetBoardOrderMethods(S(c.board), 0);
    EXPECT_TRUE(book->IsRepo());
    EXPECT_EQ(book->IsDeposit(), c.deposit);
    // Both boards are REPO, so the swapped side names hold for each case; the menu texts below are
    // what sets the deposit board apart.
    EXPECT_EQ(book->SideName(u'S'), S("BuyOrders"));
    EXPECT_EQ(book->SellShortFormat, S("(B/S) %s"));
    const QStringList items = LeadingItems(book);
    // ItemOf gives this window's menu item for a main window action, or null if the menu has none,
    // so it is asserted before its text is read.
    QAction* item = book->Menus()->ItemOf(buyGroup);
    ASSERT_NE(item, nullptr) << items.join(u'|').toStdString();
    EXPECT_EQ(item->text(), c.first ? S(c.first) : buyGroup->text());
    EXPECT_EQ(items.contains(S("Enter Deposit Order...")), c.deposit) << items.join(u'|').toStdString();
    Close(book);
  }
}

}  // namespace edition_books_test
}  // namespace edition
