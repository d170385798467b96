// The market-book entries of the edition's main window: which book opens for
// the window the user works in, and when the securities window shows its
// links to the books; then the books opened from the securities window of
// the running program, logged on to the simulated trading system.
#include "edition/book_updates.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

#include "controls/actions/multi_action.h"
#include "edition/edition_books.h"
#include "edition/edition_main.h"
#include "edition/turbo_order.h"
#include "edition_window_kit.h"
#include "windows/base_browse.h"

namespace edition {
namespace book_updates_test {

QString S(const char* Text) { return QString::fromLatin1(Text); }

// The entries as plain actions, named as in the catalogue.
struct Entries {
  Entries() {
    EnsureFormsApplication();
    const std::pair<const char*, QAction**> named[] = {
        {"Orderbook", &set.Orderbook},
        {"OrderbookEQ", &set.OrderbookEQ},
        {"Quotebook", &set.Quotebook},
        {"QuotebookLink", &set.QuotebookLink},
        {"QuoteLink", &set.QuoteLink},
        {"RepoQuotebook", &set.RepoQuotebook},
        {"RepoQuotebookLink", &set.RepoQuotebookLink},
        {"Negdealbook", &set.Negdealbook},
        {"NegdealbookLink", &set.NegdealbookLink},
        {"RepoNegdealbook", &set.RepoNegdealbook},
        {"RepoNegdealbookLink", &set.RepoNegdealbookLink},
    };
    for (const auto& [name, slot] : named) {
      owned.push_back(std::make_unique<QAction>());
      owned.back()->setObjectName(S(name));
      *slot = owned.back().get();
    }
  }

  // One update of the order-book group, in the order of its items: the
  // order books first, which the links of the others read.
  void Update(const TBookWindowFacts& Facts) {
    UpdateBookEntry(beOrderbook, set.Orderbook, Facts, set);
    UpdateBookEntry(beOrderbookEQ, set.OrderbookEQ, Facts, set);
    UpdateBookEntry(beNegdealbook, set.Negdealbook, Facts, set);
    UpdateBookEntry(beRepoNegdealbook, set.RepoNegdealbook, Facts, set);
    UpdateBookEntry(beQuotebook, set.Quotebook, Facts, set);
    UpdateBookEntry(beRepoQuotebook, set.RepoQuotebook, Facts, set);
  }

  // The books that are enabled and the links that are shown, in catalogue order.
  QString On() const {
    QStringList on;
    for (const auto& action : owned) {
      const bool link = action->objectName().endsWith(S("Link"));
      if (link ? action->isVisible() : action->isEnabled()) on << action->objectName();
    }
    return on.join(u' ');
  }

  TBookEntries set;
  std::vector<std::unique_ptr<QAction>> owned;
};

TEST(BookUpdates, EntriesFollowTheWindowItsRowAndTheBoardMethods) {
  struct Case {
    const char* code;
    bool marketMaker, browser, oneRow;
    uint32_t methods;
    bool priceBasis;  // QUOTEBASIS other than "F"
    const char* on;
  };
  const Case cases[] = {
      // An ordinary share opens the book without yields, a bond the one with them.
      {"Secs", false, true, true, 0x10223a3, true, "OrderbookEQ"},
      {"Secs", false, true, true, 0x223a3, false, "Orderbook"},
      // Not a table browser: the quote basis is not asked.
      {"Trades", false, false, true, 0x3, true, "Orderbook OrderbookEQ"},
      // Several rows selected, or a window of no security.
      {"Secs", false, true, false, 0x10223a3, true, ""},
      {"Positions", false, true, true, 0x10223a3, true, ""},
      {"Boards", false, true, true, 0x3, true, ""},
      // The market-maker windows are accepted by every book.
      {"MMStatsClassic", true, true, true, 0x10003, false, "Orderbook Quotebook QuotebookLink QuoteLink"},
      // A quote board: the link beside an order book only.
      {"Secs", false, true, true, 0x10000, true, "Quotebook QuoteLink"},
      {"SentQuotes", false, true, true, 0x10003, true, "Quotebook QuoteLink"},
      // Negotiated deals need both the deals and the book.
      {"Secs", false, true, true, 0x40004, true, "Negdealbook"},
      {"Secs", false, true, true, 0x4, true, ""},
      {"Secs", false, true, true, 0x40007, true, "OrderbookEQ Negdealbook NegdealbookLink"},
      {"BestNegdealBook", false, true, true, 0x40004, true, "Negdealbook"},
      // A quote book shown beside a negotiated-deal book links to itself.
      {"Negdeals", false, true, true, 0x50004, true, "Quotebook QuotebookLink QuoteLink Negdealbook"},
      // REPO: the board's row opens the REPO books too.
      {"Boards", false, true, true, 0x10000000, true, "RepoQuotebook"},
      {"FoundSecurities", false, true, true, 0x10000003, true, "OrderbookEQ RepoQuotebook RepoQuotebookLink"},
      {"Secs", false, true, true, 0x40400, true, "RepoNegdealbook"},
      {"Secs", false, true, true, 0x200000, true, ""},
      {"Boards", false, true, true, 0x240000, true, "RepoNegdealbook"},
      {"Secs", false, true, true, 0x240003, true, "OrderbookEQ RepoNegdealbook RepoNegdealbookLink"},
      {"Secs", false, true, true, 0x10040400, true, "RepoQuotebook RepoQuotebookLink RepoNegdealbook"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + QString::number(c.methods, 16).toStdString());
    Entries entries;
    TBookWindowFacts facts;
    facts.Code = S(c.code);
    facts.MarketMaker = c.marketMaker;
    facts.Browser = c.browser;
    facts.OneSecurityRow = c.oneRow;
    facts.Methods = c.methods;
    facts.QuoteBasisPrice = c.priceBasis;
    entries.Update(facts);
    EXPECT_EQ(entries.On(), S(c.on));
  }
}

// A book the user may not open (hidden by the access rules) is no reason to
// show the quote book's link, whatever its rule gives.
TEST(BookUpdates, HiddenNegdealBookShowsNoQuoteBookLink) {
  Entries entries;
  entries.set.Negdealbook->setVisible(false);
  TBookWindowFacts facts;
  facts.Code = S("Secs");
  facts.Browser = facts.OneSecurityRow = facts.QuoteBasisPrice = true;
  facts.Methods = 0x50004;
  entries.Update(facts);
  EXPECT_EQ(entries.On(), S("Quotebook QuoteLink"));
}

// ---- In the running program ----

class BookUpdatesProgram : public EditionWindowTest {
protected:
  // The securities window, active, with Board and Security its current row.
  bool FocusSecurity(const char* Board, const char* Security) {
    if (!fSecs) {
      QAction* secs = fKit.Window->MainAction(S("Secs"));
      if (!secs || !zyntest::WaitUntil([&] {
            fKit.Window->UpdateActions();
            return secs->isEnabled();
          }))
        return false;
      secs->trigger();
      QApplication::processEvents();
      fSecs = OpenWindowOf<windows::TfrBaseBrowse>(S("Secs"));
      if (!fSecs) return false;
    }
    return edition::FocusSecurity(*fSecs, S(Board), S(Security));
  }

  static void Close(windows::TfrBaseBrowse* Window) {
    QWidget* frame = Window->Frame() ? static_cast<QWidget*>(Window->Frame()) : Window;
    delete frame;
    QApplication::processEvents();
  }

  windows::TfrBaseBrowse* fSecs = nullptr;
};

// The Table menu's "Order&book" on a security of the securities window
// stands for the book that security has, and opens the edition's window of it.
TEST_F(BookUpdatesProgram, TableMenuEntryOpensTheBookOfTheSecurity) {
  struct Case {
    const char* board;
    const char* security;
    const char* caption;  // what the entry reads
    const char* opens;    // the code of the window it opens
  };
  const Case cases[] = {
      {"SMST", "SIMA", "Order&book", "OrderbookEQ"},
      {"SMBD", "SIMBOND3", "Order&book", "Orderbook"},
      {"EDXQ", "SIMA", "Repo Quote&book", "RepoQuotebook"},
      {"RNGD", "SIMA", "Repo Negdealb&ook", "RepoNegdealbook"},
  };
  auto* group = qobject_cast<controls::TVyxMultiAction*>(fKit.Window->MainAction(S("OrderbookGroup")));
  ASSERT_NE(group, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.board) + " " + c.security);
    ASSERT_TRUE(FocusSecurity(c.board, c.security));
    // The menu updates its entries as it opens.
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      group->Update();
      return group->ActiveAction() && group->ActiveAction()->objectName() == S(c.opens) && group->isEnabled();
    })) << (group->ActiveAction() ? group->ActiveAction()->objectName().toStdString() : "no entry");
    EXPECT_EQ(group->text(), S(c.caption));
    group->trigger();
    QApplication::processEvents();
    auto* window = OpenWindowOf<windows::TfrBaseBrowse>(S(c.opens));
    ASSERT_NE(window, nullptr) << c.opens << " did not open";
    EXPECT_EQ(window->Context()->GetCode(), S(c.opens));
    if (S(c.opens).startsWith(S("Orderbook"))) {
      auto* book = dynamic_cast<TfrBrowseOrderbookKV*>(window);
      ASSERT_NE(book, nullptr);
      EXPECT_NE(book->frmTurboOrder, nullptr);
    } else if (S(c.opens) == S("RepoQuotebook")) {
      EXPECT_NE(dynamic_cast<TfrBrowseRepoQuotes*>(window), nullptr);
    } else {
      EXPECT_NE(dynamic_cast<TfrBrowseRepoNegdealbookKV*>(window), nullptr);
    }
    Close(window);
  }
}

}  // namespace book_updates_test
}  // namespace edition
