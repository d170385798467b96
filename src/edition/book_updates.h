// When the main window offers its market books (the order books, the quote
// books and the negotiated-deal books) for the window the user works in, and
// when the securities window's links to them are shown. The rules read only
// what the active window tells of itself: its code, whether it gives one
// security row, its board's order methods and its security's quote basis.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

class QAction;

namespace edition {

// What the book entries read of the active window.
struct TBookWindowFacts {
  QString Code;
  // One of the market-maker statistics module's windows.
  bool MarketMaker = false;
  // A table browser: the order books then also follow the quote basis.
  bool Browser = false;
  // The window gives exactly one security row found in the store.
  bool OneSecurityRow = false;
  // The order methods of the board of the window's security.
  uint32_t Methods = 0;
  // The current security's QUOTEBASIS is not "F" (no bond priced in percent).
  bool QuoteBasisPrice = false;
};

enum TBookEntry : uint8_t {
  beOrderbook,        // the order book with yields: bonds
  beOrderbookEQ,      // the same book without yields: every other security
  beQuotebook,
  beRepoQuotebook,
  beNegdealbook,
  beRepoNegdealbook,
};

// The catalogue's entries the rules set or read; any may be absent.
struct TBookEntries {
  QAction* Orderbook = nullptr;
  QAction* OrderbookEQ = nullptr;
  QAction* Quotebook = nullptr;
  QAction* QuotebookLink = nullptr;
  QAction* QuoteLink = nullptr;
  QAction* RepoQuotebook = nullptr;
  QAction* RepoQuotebookLink = nullptr;
  QAction* Negdealbook = nullptr;
  QAction* NegdealbookLink = nullptr;
  QAction* RepoNegdealbook = nullptr;
  QAction* RepoNegdealbookLink = nullptr;
};

// Whether Entry opens for the window.
bool BookEntryEnabled(TBookEntry Entry, const TBookWindowFacts& Facts);

// Sets Sender's Enabled by the rule of Entry and, for the quote and
// negotiated-deal books, the Visible of their links in Entries. A link reads
// the order books' Enabled as their own updates left it.
void UpdateBookEntry(TBookEntry Entry, QAction* Sender, const TBookWindowFacts& Facts, const TBookEntries& Entries);

}  // namespace edition
