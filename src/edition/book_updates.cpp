/*
 * Decides whether a market book can be opened for the active window and shows or hides the links
 * that go with it. BookEntryEnabled checks the window's code, then the single security row and the
 * board's order methods, and in a browser the quote basis. UpdateBookEntry puts that answer on the
 * sender and works out the link from the current state of the actions. The order books therefore
 * have to be updated first, then the negotiated-deal books, then the quote books, or a link
 * follows an outdated state.
 */
#include "edition/book_updates.h"

#include <QAction>
#include <QStringList>

#include "edition/edition_main.h"

namespace edition {
namespace {

// The securities window links to a negotiated-deal book only beside an
// order or quote book of the same security.
constexpr uint32_t kNegdealLinkMethods = 0x10010003;
constexpr uint32_t kRepoNegdealLinkMethods = 0x10010007;

// Splits at bare commas without trimming, so a space in a list would become part of a code and
// stop it matching.
QStringList Codes(const char* List) { return QString::fromLatin1(List).split(u','); }

// The windows whose row names a security each book can be opened for.
const QStringList& WindowsOf(TBookEntry Entry) {
  static const QStringList kOrderbook =
      Codes("Secs,FoundSecurities,Orders,SecOrders,Trades,SecTrades,RiskTrades,AuctStats,AllTrades,AuctStatsMoneyMarket");
  static const QStringList kQuotebook = Codes(
      "Secs,FoundSecurities,SentQuotes,ReceivedQuotes,Quotes,SentNegdeals,ReceivedNegdeals,Negdeals,Trades,SecTrades,"
      "RiskTrades");
  // Built from the list above, which must stay initialised first.
  static const QStringList kRepoQuotebook = kQuotebook + Codes("Boards");
  static const QStringList kNegdealbook = Codes(
      "Secs,FoundSecurities,Negdeals,SentNegdeals,ReceivedNegdeals,Trades,SecTrades,RiskTrades,BestNegdealBook");
  static const QStringList kRepoNegdealbook = kNegdealbook + Codes("Boards");
  switch (Entry) {
    case beOrderbook:
    case beOrderbookEQ: return kOrderbook;
    case beQuotebook: return kQuotebook;
    case beRepoQuotebook: return kRepoQuotebook;
    case beNegdealbook: return kNegdealbook;
    case beRepoNegdealbook: return kRepoNegdealbook;
  }
  // Reached only by a value outside the enumeration, which MethodsFit then refuses.
  return kOrderbook;
}

bool MethodsFit(TBookEntry Entry, uint32_t Methods) {
  switch (Entry) {
    case beOrderbook:
    case beOrderbookEQ: return (Methods & omOrders) != 0;
    case beQuotebook: return (Methods & omQuotes) != 0;
    case beRepoQuotebook: return (Methods & omExtRepoQuotes) != 0;
    case beNegdealbook: return (Methods & omNegdeals) != 0 && (Methods & omRepoBook) != 0;
    // Needs omRepoBook together with at least one of the other two; a single mask of all three
    // would accept any one alone.
    case beRepoNegdealbook: return (Methods & omRepoBook) != 0 && (Methods & (omExtRepo | omCcpRepoNegdeals)) != 0;
  }
  return false;
}

bool Enabled(const QAction* Action) { return Action && Action->isEnabled(); }
bool Shown(const QAction* Action) { return Action && Action->isVisible() && Action->isEnabled(); }

void SetVisible(QAction* Action, bool Visible) {
  if (Action) Action->setVisible(Visible);
}

}  // namespace

bool BookEntryEnabled(TBookEntry Entry, const TBookWindowFacts& Facts) {
  if (!Facts.MarketMaker && !WindowsOf(Entry).contains(Facts.Code)) return false;
  if (!Facts.OneSecurityRow || !MethodsFit(Entry, Facts.Methods)) return false;
  // A bond opens the book with yields, any other security the book without.
  if (Facts.Browser && Entry == beOrderbook) return !Facts.QuoteBasisPrice;
  if (Facts.Browser && Entry == beOrderbookEQ) return Facts.QuoteBasisPrice;
  // Outside a browser the quote basis is not consulted, so both order books can be enabled at
  // once.
  return true;
}

void UpdateBookEntry(TBookEntry Entry, QAction* Sender, const TBookWindowFacts& Facts, const TBookEntries& Entries) {
  const bool enabled = BookEntryEnabled(Entry, Facts);
  // Set before the links are worked out, because Shown reads this same action when Sender is the
  // book's own entry.
  if (Sender) Sender->setEnabled(enabled);
  const bool orderBook = Enabled(Entries.Orderbook) || Enabled(Entries.OrderbookEQ);
  switch (Entry) {
    case beOrderbook:
    case beOrderbookEQ: break;
    case beQuotebook:
      SetVisible(Entries.QuotebookLink, (orderBook || Shown(Entries.Negdealbook)) && Shown(Entries.Quotebook));
      // Follows the book's rule alone, with no order book needed beside it.
      SetVisible(Entries.QuoteLink, enabled);
      break;
    case beRepoQuotebook:
      SetVisible(Entries.RepoQuotebookLink,
                 (orderBook || Shown(Entries.RepoNegdealbook)) && Shown(Entries.RepoQuotebook));
      break;
    case beNegdealbook:
      SetVisible(Entries.NegdealbookLink,
                 orderBook && Shown(Entries.Negdealbook) && (Facts.Methods & kNegdealLinkMethods) != 0);
      break;
    case beRepoNegdealbook:
      SetVisible(Entries.RepoNegdealbookLink,
                 orderBook && Shown(Entries.RepoNegdealbook) && (Facts.Methods & kRepoNegdealLinkMethods) != 0);
      break;
  }
}

}  // namespace edition
