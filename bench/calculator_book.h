// The calculator benchmarks' fixture: a settlement account of 3 trading
// accounts holding collateral and a dated balance in each of 200 (or 2,000)
// assets, 3 price levels, rate tiers over 30 days, spread groups with
// parents, the currency pair, and 1,000 active orders over 30 settlement
// days; the what-if probes and refreshed orders the benchmarks apply; and a
// calculator loaded with all of it. Shared by the calculator's and the order
// handler's benchmarks, so both measure on the same book.
#pragma once

#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/risk_consts.h"
#include "risk/wealth.h"

#include <QString>

#include <memory>
#include <random>
#include <vector>

namespace calcbench {

// Generates a random but seeded risk book and loads calculators from it. MakeBook fills the domain
// first, then the wealth, then the orders, probes and changed orders, all from one generator, so
// an added or removed draw alters everything drawn after it. BookOf keeps the finished books for
// the whole run, Build makes a fresh calculator from one of them, and Withdrawal turns a
// registration into its reversal.
constexpr int kAccounts = 3;
constexpr int kOrders = 1000;
constexpr int kDays = 30;
// Also the number of refreshed orders, which are copied from the first orders, so it must not
// exceed kOrders.
constexpr int kProbes = 64;
constexpr int kOrderAssets = 200;  // the orders' assets: the first 200 of any domain

const char* const kAccountCodes[kAccounts] = {"T01", "T02", "T03"};

// The book owns its domain and wealth, so it can be moved but not copied. refreshed[i] is the
// changed form of orders[i].
struct Book {
  std::unique_ptr<risk::TRMDomain> domain;
  std::unique_ptr<risk::TRMWealth> wealth;
  std::vector<risk::TRMTransaction> orders;
  std::vector<risk::TRMTransaction> probes;
  std::vector<risk::TRMTransaction> refreshed;  // a changed version of the first kProbes orders
};

inline QString AssetCode(int Index) {
  if (Index == 0) return QStringLiteral("EUR");
  if (Index == 1) return QStringLiteral("USD");
  // Zero-padded to four digits: index 2 gives S0002, index 1999 gives S1999.
  return QStringLiteral("S%1").arg(Index, 4, 10, QChar(u'0'));
}

inline risk::TRMTransaction RandomOrder(std::mt19937& Rng, double Scale = 1) {
  std::uniform_int_distribution<int> asset(0, kOrderAssets - 1), account(0, kAccounts - 1), day(0, kDays - 1);
  std::uniform_int_distribution<int> qty(1, 200);
  const QString subject = AssetCode(asset(Rng));
  // The sign is drawn evenly and the size is 1 to 200 before scaling.
  const double units = (Rng() % 2 ? 1 : -1) * qty(Rng) * Scale;
  risk::TRMOperation op;
  // Money runs against the units at 100 apiece: 50 units go with -5,000. About seven orders in
  // eight carry the central clearing option.
  op.RegisterOrder(QString::fromLatin1(kAccountCodes[account(Rng)]),
                   Rng() % 8 ? risk::TRMOptions{risk::opCentralClearing} : risk::TRMOptions{}, subject, risk::BASE_CURR,
                   day(Rng), u'D', units, -units * 100);
  risk::TRMTransaction t;
  t.Add(op);
  return t;
}

inline Book MakeBook(int Assets) {
  Book book;
  std::mt19937 rng(93);
  book.domain = std::make_unique<risk::TRMDomain>();
  risk::TRMDomain& domain = *book.domain;
  domain.Assets()->Add(risk::BASE_CURR, u'C', 2, 1, 1, true, 100, 100, 0, u'N', u'Y', false);
  domain.ProductSpreads()->Add("EUR", "USD", 0.1);
  std::vector<risk::TRMGroup*> groups;
  for (int g = 0; g < 12; ++g) {
    groups.push_back(domain.SpreadGroups()->Add(QStringLiteral("G%1").arg(g), 10 + g));
    // Groups 0 to 3 are the roots and 4 to 11 hang under them, 7 under 3 for example; the parent
    // already exists because the roots are made first.
    if (g >= 4) groups.back()->Parent = groups[static_cast<size_t>(g % 4)];
  }
  std::uniform_real_distribution<double> price(50, 150), unit(0, 1);
  for (int i = 0; i < Assets; ++i) {
    const bool currency = i < 2;
    const double central = price(rng);
    risk::TRMAsset* asset =
        domain.Assets()->Add(AssetCode(i), currency ? u'C' : u'B', 2, 1, central, i % 3 != 0, i % 5 ? 100 : 80, 100, 0,
                             u'N', i % 7 ? u'Y' : u'N', false);
    // Currencies and every fourth asset stay without a group: asset 5 joins group 5, whose parent
    // is group 1, and asset 8 joins none.
    if (!currency && i % 4 != 0) asset->SpreadGroup = groups[static_cast<size_t>(i % 12)];
    double limit = 0;
    for (int level = 1; level <= 3; ++level) {
      limit += 500;
      // The limits grow to 500, 1,000 and 1,500 while the band widens by 5% a level: a central
      // price of 100 gives 95 to 105, 90 to 110 and 85 to 115.
      asset->PriceRanges()->Add(level, limit, central * (1 - 0.05 * level), central, central * (1 + 0.05 * level));
    }
    // Days 1, 4 and so on to 28, ten dated entries for each asset.
    for (int day = 1; day <= kDays; day += 3) {
      risk::TRmIndicative* indicative = asset->Indicatives()->Add(day);
      for (int level = 1; level <= 3; ++level) {
        risk::TRMIndicativeRange* tier = indicative->AddRange(level);
        tier->SetLimit(level * 1000);
        tier->SetCRate(8 + level * 0.25);
        tier->SetDiscountL(1.5);
        tier->SetDiscountH(2);
      }
    }
  }

  book.wealth = std::make_unique<risk::TRMWealth>(nullptr, "F1", "B1");
  for (const char* account : kAccountCodes) {
    for (int i = 0; i < Assets; ++i) {
      book.wealth->AddDeposit(account, AssetCode(i), 100 + i % 50, 0, risk::TRMWealth::wctRegular);
      book.wealth->AlterCurrent(account, AssetCode(i), static_cast<int>(rng() % kDays), (i % 2 ? 10 : -10), u'D');
    }
  }
  for (int i = 0; i < kOrders; ++i) book.orders.push_back(RandomOrder(rng));
  for (int i = 0; i < kProbes; ++i) book.probes.push_back(RandomOrder(rng));
  for (int i = 0; i < kProbes; ++i) {
    // Takes a copy, so the original order stays as it was. Each order holds a single operation,
    // and doubling both units and money keeps its price.
    risk::TRMOperation op = book.orders[static_cast<size_t>(i)][0];
    op.Units *= 2;
    op.Money *= 2;
    book.refreshed.emplace_back().Add(op);
  }
  return book;
}

inline const Book& BookOf(int Assets) {
  // Both books are built on the first call, whichever size is asked for; any size other than 200
  // gets the large one.
  static const Book small = MakeBook(200);
  static const Book large = MakeBook(2000);
  return Assets == 200 ? small : large;
}

inline risk::TRMTransaction Withdrawal(const risk::TRMTransaction& Registration) {
  risk::TRMTransaction t;
  // The loop variable is a copy, so the registration is unchanged and can be applied again later.
  for (risk::TRMOperation op : Registration) {
    op.Command = risk::cmWithdrawOrder;
    t.Add(op);
  }
  return t;
}

inline std::unique_ptr<risk::TRMCalculator> Build(const Book& B) {
  // The calculator gets plain pointers into the book, which keeps ownership; the books from BookOf
  // live until the program ends. The wealth is loaded before the orders, and Calculate is left to
  // the caller.
  auto calc = std::make_unique<risk::TRMCalculator>(B.domain.get(), "F1", "B1");
  calc->Populate(B.wealth.get(), nullptr);
  for (const risk::TRMTransaction& order : B.orders) calc->HandleTransaction(order);
  return calc;
}

}  // namespace calcbench
