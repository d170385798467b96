// The best received offer of each security kept up to date while the quote
// book changes: 100,000 inserts, price updates and withdrawals of quotes over
// 200 securities, through the auxiliary store's offer helper (two ordered
// views of the book and the offer table, told by the views' events) against
// Boost.MultiIndex keeping the same quotes under the same two orders and the
// same best offers in a hash map. Both end with the same offers (checked
// before timing). Target: ours at most 2x the peer.
#include <benchmark/benchmark.h>

#include <boost/multi_index/composite_key.hpp>
#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/ordered_index.hpp>
#include <boost/multi_index_container.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "quotes/deposit_storage.h"
#include "ratio_reporter.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace {

// Operations builds one fixed sequence of book changes, and TOurs and TPeer each replay it through
// a Run method with the same signature. TOurs writes quote rows into a table and leaves the offers
// to the storage object it created beforehand, while TPeer changes one of two sorted containers
// and then recomputes the touched security itself. main replays the sequence through both once and
// compares their final offers as TOffers maps. Only if these match are the two benchmarks run,
// each building a fresh book per iteration outside the timed part, and the ratio of their times
// printed.
constexpr int kOperations = 100000;
constexpr int kSecurities = 200;

enum TOpKind { opInsert, opUpdate, opWithdraw };
// Security and Side are filled in for updates and withdrawals too, because the peer needs them to
// pick its container and to know which security to refresh.
struct TOp {
  TOpKind Kind;
  int64_t QuoteNo;
  int Security;
  char Side;
  double Price;
};

// Half inserts, three in ten price changes and one in five withdrawals of
// quotes still open; prices on a grid of hundredths so that equal prices occur.
const std::vector<TOp>& Operations() {
  // Built on the first call and then shared, so main's comparison pays for the generation and the
  // timed loops only read it. The fixed seed gives each run the same sequence.
  static const std::vector<TOp> ops = [] {
    std::vector<TOp> out;
    std::mt19937 random(20261219);
    std::vector<TOp> open;
    int64_t next = 1;
    while (int(out.size()) < kOperations) {
      // Picks 0 to 4 insert, 5 to 7 change a price, 8 and 9 withdraw. With no quote open every
      // pick inserts, so an update or withdrawal always names a quote inserted earlier and not yet
      // withdrawn.
      const int pick = int(random() % 10);
      if (open.empty() || pick < 5) {
        // Braced initializers are evaluated left to right, so the draws for security, side and
        // price keep a defined order. Numbers only grow and are not reused, which lets both books
        // key on them.
        TOp op{opInsert, next++, int(random() % kSecurities), random() % 2 ? 'B' : 'S',
               700 + double(random() % 100) / 100};
        open.push_back(op);
        out.push_back(op);
      } else {
        const size_t i = random() % open.size();
        if (pick < 8) {
          // The open quote is changed before it is copied, so a later withdrawal carries its
          // latest price. A remainder of 37 gives 700.37.
          open[i].Price = 700 + double(random() % 100) / 100;
          TOp op = open[i];
          op.Kind = opUpdate;
          out.push_back(op);
        } else {
          TOp op = open[i];
          op.Kind = opWithdraw;
          out.push_back(op);
          // The last open quote fills the gap, which removes one in constant time; the order of
          // the open list does not matter because picks are random. The operation was copied out
          // above, before this overwrites it.
          open[i] = open.back();
          open.pop_back();
        }
      }
    }
    return out;
  }();
  return ops;
}

// Security 7 becomes SEC0007. Result strips the first three characters and parses the rest, so a
// change of prefix length must be made in both places.
QString Code(int Security) { return QStringLiteral("SEC%1").arg(Security, 4, 10, QLatin1Char('0')); }

struct TOffer {
  std::optional<int64_t> BuyNo, SellNo;
  double Buy = 0, Sell = 0;
  bool operator==(const TOffer& O) const {
    // A price counts only when its side has a quote, so a leftover price on an empty side cannot
    // make two offers differ. Prices are compared exactly, without a tolerance.
    return BuyNo == O.BuyNo && SellNo == O.SellNo && (!BuyNo || Buy == O.Buy) && (!SellNo || Sell == O.Sell);
  }
};
using TOffers = std::unordered_map<int, TOffer>;

// ---- ours: the store's tables and the deposit storage's offer helper

struct TOurs {
  // Store names are unique while the stores live.
  table::VyxPtr<table::TVyxStore> Aux{new table::TVyxStore(QStringLiteral("AUX%1").arg(++Made))};
  inline static int Made = 0;
  table::TVyxTable* Book = nullptr;
  table::TVyxTable* Offers = nullptr;
  std::unique_ptr<quotes::TDepositStorage> Storage;
  table::TVyxColumn *cNo, *cCode, *cPrice, *cSide, *cStatus, *cType;
  // Finds a row again by its quote number for updates and withdrawals. Withdrawn rows stay in the
  // map as well as in the book.
  std::unordered_map<int64_t, table::TVyxRecord*> Rows;

  static table::TVyxTable* AddTable(table::TVyxStore* Store, const char* Name,
                                    std::initializer_list<std::pair<const char*, table::TVyxDataType>> Columns,
                                    const char* Key) {
    table::TVyxTable* t = Store->Tables()->Add(QString::fromLatin1(Name));
    for (const auto& [name, type] : Columns) {
      table::TVyxColumn* c = t->Columns()->Add(QString::fromLatin1(name), type);
      if (type == table::dtAnsiString) c->SetLength(12);
    }
    // The key names one of the columns, so it is set after the loop has added them.
    t->SetPrimaryKey(QString::fromLatin1(Key));
    return t;
  }

  TOurs() {
    using namespace table;
    Book = AddTable(Aux.get(), "QUOTEBOOK",
                    {{"QUOTENO", dtInt64}, {"SECCODE", dtAnsiString}, {"PRICE", dtDouble}, {"BUYSELL", dtChar},
                     {"STATUS", dtChar}, {"FIRMID", dtAnsiString}, {"QUOTETYPE", dtChar}, {"ISOPENREPO", dtChar}},
                    "QUOTENO");
    Offers = AddTable(Aux.get(), "RECEIVED_OFFER",
                      {{"SECCODE", dtAnsiString}, {"QUOTENOBUY", dtInt64}, {"QUOTENOSELL", dtInt64},
                       {"PRICEBUY", dtDouble}, {"PRICESELL", dtDouble}},
                      "SECCODE");
    // The storage is created once both tables exist and while the book is still empty, so each
    // offer comes from the operations replayed later.
    Storage = std::make_unique<quotes::TDepositStorage>(Aux.get(), nullptr, false, Aux.get());
    const auto col = [this](const char* N) { return Book->Columns()->Find(QString::fromLatin1(N)); };
    // Columns are looked up once here, so that Run sets cells through pointers and the timed loop
    // has no lookups by name.
    cNo = col("QUOTENO");
    cCode = col("SECCODE");
    cPrice = col("PRICE");
    cSide = col("BUYSELL");
    cStatus = col("STATUS");
    cType = col("QUOTETYPE");
  }
  // The storage was given the raw store pointer, so it goes first, while the store and its tables
  // are still alive.
  ~TOurs() { Storage.reset(); }

  void Run(const TOp& Op) {
    switch (Op.Kind) {
      case opInsert: {
        table::TVyxRecord* row = Book->NewRow(false);
        row->SetDataC(cNo, rtl::Variant(Op.QuoteNo));
        row->SetDataC(cCode, rtl::Variant(Code(Op.Security)));
        row->SetDataC(cPrice, rtl::Variant(Op.Price));
        row->SetDataC(cSide, rtl::Variant(QString(QChar(Op.Side))));
        row->SetDataC(cStatus, rtl::Variant(QStringLiteral("O")));
        row->SetDataC(cType, rtl::Variant(QStringLiteral("B")));
        // The row is added only after its cells are filled, so it enters the book with its
        // security, price, side and status already in place.
        Book->Records()->Add(row);
        Rows[Op.QuoteNo] = row;
        return;
      }
      case opUpdate: {
        // The subscript would create a null pointer for an unknown number; the sequence rules that
        // out by inserting each quote first.
        table::TVyxRecord* row = Rows[Op.QuoteNo];
        row->Edit();
        row->SetDataC(cPrice, rtl::Variant(Op.Price));
        row->Post();
        return;
      }
      case opWithdraw: {
        table::TVyxRecord* row = Rows[Op.QuoteNo];
        row->Edit();
        // A withdrawal only changes the status from O to W and the row remains, so this book keeps
        // growing, whereas the peer erases the quote.
        row->SetDataC(cStatus, rtl::Variant(QStringLiteral("W")));
        row->Post();
        return;
      }
    }
  }

  TOffers Result() const {
    TOffers out;
    table::TVyxTableRecordList* rows = Offers->Records();
    for (int i = 0; i < rows->Count(); ++i) {
      table::TVyxRecord* r = rows->GetRecord(i);
      TOffer o;
      if (!r->GetIsNullN(QStringLiteral("QUOTENOBUY"))) {
        o.BuyNo = table::AsInt64(r, "QUOTENOBUY");
        o.Buy = table::AsDouble(r, "PRICEBUY");
      }
      if (!r->GetIsNullN(QStringLiteral("QUOTENOSELL"))) {
        o.SellNo = table::AsInt64(r, "QUOTENOSELL");
        o.Sell = table::AsDouble(r, "PRICESELL");
      }
      // A row with both sides null would still produce an entry here. The peer erases such a
      // security, so the maps would then differ in size and the check in main would fail.
      out[table::AsString(r, "SECCODE").mid(3).toInt()] = o;
    }
    return out;
  }
};

// ---- the peer: Boost.MultiIndex with the same two orders

namespace bmi = boost::multi_index;

struct TQuote {
  int64_t QuoteNo;
  int Security;
  double Price;
};

struct ByNo {};
// The composite key runs by security, price and quote number, so the quotes of one security lie
// together with the best one first. Of two buys at 700.50 numbered 12 and 40, number 12 leads.
struct ByBest {};
// Buys best first: the highest price, then the earliest quote; sells: the lowest price.
template <class PriceOrder>
using TSide = bmi::multi_index_container<
    TQuote,
    bmi::indexed_by<
        bmi::hashed_unique<bmi::tag<ByNo>, bmi::member<TQuote, int64_t, &TQuote::QuoteNo>>,
        bmi::ordered_non_unique<
            bmi::tag<ByBest>,
            bmi::composite_key<TQuote, bmi::member<TQuote, int, &TQuote::Security>,
                               bmi::member<TQuote, double, &TQuote::Price>, bmi::member<TQuote, int64_t, &TQuote::QuoteNo>>,
            bmi::composite_key_compare<std::less<int>, PriceOrder, std::less<int64_t>>>>>;

struct TPeer {
  TSide<std::greater<double>> Buys;
  TSide<std::less<double>> Sells;
  std::unordered_map<int64_t, char> SideOf;
  TOffers Offers;

  template <class S>
  static std::optional<TQuote> Best(const S& Side, int Security) {
    const auto& best = Side.template get<ByBest>();
    // Searching by the security alone, a prefix of the key, lands on its best quote. If security 5
    // has none, the search stops at the next security present or at the end, hence the test below.
    auto it = best.lower_bound(std::make_tuple(Security));
    if (it == best.end() || it->Security != Security) return std::nullopt;
    return *it;
  }

  // Must run after the change is applied, since it reads the best quotes afresh from both
  // containers. The entry is dropped when neither side has a quote.
  void Refresh(int Security) {
    const auto buy = Best(Buys, Security), sell = Best(Sells, Security);
    if (!buy && !sell) {
      Offers.erase(Security);
      return;
    }
    TOffer& o = Offers[Security];
    o.BuyNo = buy ? std::optional<int64_t>(buy->QuoteNo) : std::nullopt;
    o.Buy = buy ? buy->Price : 0;
    o.SellNo = sell ? std::optional<int64_t>(sell->QuoteNo) : std::nullopt;
    o.Sell = sell ? sell->Price : 0;
  }

  template <class S>
  static void Apply(S& Side, const TOp& Op) {
    auto& byNo = Side.template get<ByNo>();
    switch (Op.Kind) {
      case opInsert: Side.insert(TQuote{Op.QuoteNo, Op.Security, Op.Price}); return;
      case opUpdate: {
        auto it = byNo.find(Op.QuoteNo);
        // Elements are constant through iterators; modify changes the price and moves the quote to
        // its new place in the ordered index. It needs a valid iterator, so the quote must be
        // present on this side.
        byNo.modify(it, [&](TQuote& Q) { Q.Price = Op.Price; });
        return;
      }
      case opWithdraw: byNo.erase(Op.QuoteNo); return;
    }
  }

  void Run(const TOp& Op) {
    if (Op.Side == 'B') Apply(Buys, Op);
    else Apply(Sells, Op);
    Refresh(Op.Security);
  }
};

void BM_DepositOffers(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto book = std::make_unique<TOurs>();
    State.ResumeTiming();
    // The sequence starts numbering at 1, so each iteration needs an empty book; replaying into a
    // used one would insert the same keys again.
    for (const TOp& op : Operations()) book->Run(op);
    benchmark::DoNotOptimize(book->Offers->Records()->Count());
    State.PauseTiming();
    // The book is destroyed while the timer is paused, so freeing its rows is not counted.
    book.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * kOperations);
}

void BM_BoostMultiIndexOffers(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto book = std::make_unique<TPeer>();
    State.ResumeTiming();
    for (const TOp& op : Operations()) book->Run(op);
    benchmark::DoNotOptimize(book->Offers.size());
    State.PauseTiming();
    book.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(State.iterations() * kOperations);
}

BENCHMARK(BM_DepositOffers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostMultiIndexOffers)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Both keep the same offers, or the figures compare nothing.
  {
    TOurs ours;
    TPeer peer;
    for (const TOp& op : Operations()) {
      ours.Run(op);
      peer.Run(op);
    }
    // Only the final offers are compared, not those after each operation. Map equality ignores the
    // order of entries.
    if (!(ours.Result() == peer.Offers)) {
      std::fprintf(stderr, "the offer helper and the peer disagree\n");
      return 1;
    }
  }
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    // A run filtered to one of the benchmarks has no ratio to print.
    if (!times.Has("BM_DepositOffers") || !times.Has("BM_BoostMultiIndexOffers")) return;
    const double ratio = times.Time("BM_DepositOffers") / times.Time("BM_BoostMultiIndexOffers");
    std::printf("\n%-20s %-26s %8s %8s\n", "ours", "peer", "ratio", "target");
    // A ratio of 1.50 means ours took half as long again as the peer. The target is only printed
    // beside it and does not affect the result.
    std::printf("%-20s %-26s %8.2f %7.1fx\n", "BM_DepositOffers", "BM_BoostMultiIndexOffers", ratio, 2.0);
  });
}
