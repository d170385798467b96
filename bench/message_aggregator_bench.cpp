// The text of every row of a message table of 10,000 rows, a fifth of them
// slices of long messages (some of which lost their first slice), as the
// message table's formatter shows it: through the aggregator, row by row.
// Peer: one pass that groups the rows by conversation key in an
// std::unordered_map and joins each message's slices. Target: within 3x.
#include <benchmark/benchmark.h>

#include <QString>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "ratio_reporter.h"
#include "marketdata/render/transaction_texts.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/message_slices.h"

namespace {

constexpr int kRows = 10000;

struct World {
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(QStringLiteral("MSG"))};
  table::TVyxTable* messages = nullptr;
  table::TVyxView* view = nullptr;
  World() {
    messages = store->Tables()->Add(QStringLiteral("BCMESSAGES"));
    for (const char* name : {"FROMUSER", "TOUSER", "TOFIRM", "TOEXCHANGE", "MSGTEXT"})
      messages->Columns()->Add(QLatin1String(name), table::dtAnsiString)->SetLength(256);
    const QString body(249, QLatin1Char('m'));
    int rows = 0;
    int message = 0;
    // Every fifteenth message is one of three slices, the slices of one
    // message interleaved with those of its neighbours; every tenth of
    // those has lost its first slice.
    while (rows < kRows) {
      const QString from = QStringLiteral("U%1").arg(message % 50);
      const QString to = QStringLiteral("U%1").arg((message * 7) % 50);
      if (message % 5 == 0 && rows + 3 <= kRows) {
        const bool lost = (message / 5) % 10 == 0;
        for (int i = lost ? 1 : 0; i < 3; ++i) {
          Add(from, to, QStringLiteral("[%1/03]").arg(i + 1, 2, 10, QLatin1Char('0')) + body);
          ++rows;
          if (rows < kRows && i < 2) {
            Add(QStringLiteral("System"), QString(), QStringLiteral("Session notice %1").arg(rows));
            ++rows;
          }
        }
      } else {
        Add(from, to, QStringLiteral("Message %1 of the desk").arg(message));
        ++rows;
      }
      ++message;
    }
    view = messages->DefaultView();
  }
  void Add(const QString& From, const QString& To, const QString& Text) {
    messages->Insert({rtl::Variant(From), To.isEmpty() ? rtl::Variant::Null() : rtl::Variant(To), rtl::Variant::Null(),
                      rtl::Variant::Null(), rtl::Variant(Text)});
  }
};

World& Shared() {
  static World world;
  return world;
}

// As the message table's formatter does: a short-lived aggregator per sliced row.
void BM_Aggregator(benchmark::State& State) {
  World& w = Shared();
  table::TVyxViewRecords* rows = w.view->Records();
  table::TVyxColumn* text = w.messages->Columns()->Find(QStringLiteral("MSGTEXT"));
  qsizetype length = 0;
  for (auto _ : State) {
    length = 0;
    for (int i = 0; i < rows->Count(); ++i) {
      table::TVyxRecord* row = rows->GetItem(i);
      QString shown;
      if (marketdata::IsSlicedMessage(row)) {
        transactions::TMessageAggregator aggregator;
        aggregator.SetCurrent(w.view, row);
        if (aggregator.Correct()) shown = aggregator.Text();
      }
      if (shown.isNull()) shown = table::AsString(row, text);
      length += shown.size();
    }
    benchmark::DoNotOptimize(length);
  }
  State.counters["chars"] = double(length);
}
BENCHMARK(BM_Aggregator)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(3)->ReportAggregatesOnly(true);

// The floor: one pass groups each conversation's slices of a message in an
// std::unordered_map; a message with its first slice is shown joined.
void BM_UnorderedMapByConversation(benchmark::State& State) {
  World& w = Shared();
  table::TVyxViewRecords* rows = w.view->Records();
  table::TVyxColumn* text = w.messages->Columns()->Find(QStringLiteral("MSGTEXT"));
  qsizetype length = 0;
  struct Joined {
    QString Text;
    bool First = false;
  };
  for (auto _ : State) {
    std::unordered_map<QString, Joined> open;
    std::vector<std::pair<QString, QString>> shown;  // key of a sliced row, else its own text
    shown.reserve(rows->Count());
    for (int i = 0; i < rows->Count(); ++i) {
      table::TVyxRecord* row = rows->GetItem(i);
      const QString own = table::AsString(row, text);
      const marketdata::TMessageSlice slice = marketdata::TMessageSlice::Create(own);
      if (slice.Count <= 1) {
        shown.emplace_back(QString(), own);
        continue;
      }
      const QString key = transactions::ConversationKey(row) + QString::number(slice.Count);
      Joined& joined = open[key];
      if (slice.Index == 0) joined = Joined{QString(), true};
      joined.Text += slice.Text;
      shown.emplace_back(key, own);
    }
    length = 0;
    for (const auto& [key, own] : shown) {
      if (key.isEmpty()) {
        length += own.size();
        continue;
      }
      const Joined& joined = open[key];
      length += joined.First ? joined.Text.size() : own.size();
    }
    benchmark::DoNotOptimize(length);
  }
  State.counters["chars"] = double(length);
}
BENCHMARK(BM_UnorderedMapByConversation)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

void PrintRatios(const bench::TimesReporter& Times) {
  const auto time = [&](const std::string& Name) { return Times.Time(Name + "/min_time:2.000/repeats:3"); };
  const double ours = time("BM_Aggregator"), peer = time("BM_UnorderedMapByConversation");
  if (!(ours > 0 && peer > 0)) return;
  std::printf("\n%-52s %10.2f ms\n", "10,000 message rows through the aggregator (ours)", ours);
  std::printf("%-52s %10.2f ms\n", "one pass grouped in std::unordered_map (floor)", peer);
  std::printf("%-52s %10.2f (target <= 3)\n", "ours / floor", ours / peer);
}

}  // namespace

int main(int argc, char** argv) {
  Shared();  // the table is filled before any benchmark runs
  return bench::RunAndReport(argc, argv, PrintRatios);
}
