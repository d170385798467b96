// ParallelSort against std::stable_sort on one million item pointers compared
// through the rows they point to, as a view rebuild sorts them. Both get the
// same comparison lambda; ours is also measured through TComparator, the form
// the containers and views pass.
// Targets: random data on one thread within 1.3x of std::stable_sort; sorted and
// reversed data at least 5x faster than it; two threads at least 1.6x faster
// than one on random data.
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "table/containers/parallel_sort.h"

using namespace table;

namespace {

constexpr int kItems = 1000000;

struct Row {
  int64_t key;
  int64_t payload;
};

enum Shape { kRandom, kSorted, kReversed, kPartial };
const char* const kShapeNames[] = {"random", "sorted", "reversed", "partial"};

int CompareRows(void* a, void* b) {
  const int64_t x = static_cast<Row*>(a)->key, y = static_cast<Row*>(b)->key;
  return x < y ? -1 : x > y ? 1 : 0;
}

// The rows lie in memory in allocation order; the keys give the shape.
struct Data {
  std::vector<Row> rows;
  std::vector<void*> items;
};

const Data& DataFor(Shape shape) {
  static std::map<Shape, Data> cache;
  auto it = cache.find(shape);
  if (it != cache.end()) return it->second;
  Data& d = cache[shape];
  d.rows.resize(kItems);
  std::mt19937_64 random(42);
  for (int i = 0; i < kItems; ++i) {
    int64_t key = 0;
    switch (shape) {
      case kRandom: key = int64_t(random() % 1000000000); break;
      case kSorted: key = i; break;
      case kReversed: key = kItems - i; break;
      case kPartial: key = i; break;
    }
    d.rows[size_t(i)] = {key, i};
  }
  if (shape == kPartial) {
    // Sorted with one key in twenty moved somewhere at random.
    for (int i = 0; i < kItems / 20; ++i) std::swap(d.rows[random() % kItems].key, d.rows[random() % kItems].key);
  }
  for (auto& r : d.rows) d.items.push_back(&r);
  return d;
}

void BM_ParallelSort(benchmark::State& state) {
  const auto shape = Shape(state.range(0));
  const int threads = int(state.range(1));
  const Data& data = DataFor(shape);
  auto compare = [](void* a, void* b) { return CompareRows(a, b); };
  std::vector<void*> items;
  for (auto _ : state) {
    state.PauseTiming();
    items = data.items;
    state.ResumeTiming();
    ParallelSort(items.data(), 0, kItems - 1, compare, threads);
    benchmark::DoNotOptimize(items.data());
  }
}

void BM_ParallelSortTComparator(benchmark::State& state) {
  const auto shape = Shape(state.range(0));
  const int threads = int(state.range(1));
  const Data& data = DataFor(shape);
  std::vector<void*> items;
  for (auto _ : state) {
    state.PauseTiming();
    items = data.items;
    state.ResumeTiming();
    ParallelSort(items.data(), 0, kItems - 1, TComparator(&CompareRows), threads);
    benchmark::DoNotOptimize(items.data());
  }
}

void BM_StdStableSort(benchmark::State& state) {
  const auto shape = Shape(state.range(0));
  const Data& data = DataFor(shape);
  std::vector<void*> items;
  for (auto _ : state) {
    state.PauseTiming();
    items = data.items;
    state.ResumeTiming();
    std::stable_sort(items.begin(), items.end(), [](void* a, void* b) { return CompareRows(a, b) < 0; });
    benchmark::DoNotOptimize(items.data());
  }
}

// The peer through the same TComparator, for the containers' form of our sort.
void BM_StdStableSortTComparator(benchmark::State& state) {
  const auto shape = Shape(state.range(0));
  const Data& data = DataFor(shape);
  const TComparator compare(&CompareRows);
  std::vector<void*> items;
  for (auto _ : state) {
    state.PauseTiming();
    items = data.items;
    state.ResumeTiming();
    std::stable_sort(items.begin(), items.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
    benchmark::DoNotOptimize(items.data());
  }
}

void Shapes(benchmark::internal::Benchmark* b, bool withThreads) {
  for (int shape = kRandom; shape <= kPartial; ++shape) {
    if (withThreads) {
      b->Args({shape, 1});
      b->Args({shape, 2});
    } else {
      b->Args({shape, 0});
    }
  }
}

BENCHMARK(BM_ParallelSort)->Apply([](auto* b) { Shapes(b, true); })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParallelSortTComparator)->Apply([](auto* b) { Shapes(b, true); })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StdStableSort)->Apply([](auto* b) { Shapes(b, false); })->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StdStableSortTComparator)->Apply([](auto* b) { Shapes(b, false); })->Unit(benchmark::kMillisecond)->UseRealTime();

// A run's time: the given thread count, or the one run of a peer that takes none.
double Time(const bench::TimesReporter& times, const char* name, int shape, int threads) {
  const std::string prefix = std::string(name) + "/" + std::to_string(shape) + "/";
  const std::string key = prefix + std::to_string(threads) + "/real_time";
  if (times.Has(key)) return times.Time(key);
  return times.Has(prefix + "0/real_time") ? times.Time(prefix + "0/real_time") : -1;
}

void PrintRatios(const bench::TimesReporter& times) {
  std::printf("\nSame inlined comparison for both sorts:\n");
  std::printf("%-10s %9s %9s %9s %8s %8s %8s\n", "data", "1T ms", "2T ms", "std ms", "std/1T", "std/2T", "1T/2T");
  for (int shape = kRandom; shape <= kPartial; ++shape) {
    const double one = Time(times, "BM_ParallelSort", shape, 1);
    const double two = Time(times, "BM_ParallelSort", shape, 2);
    const double peer = Time(times, "BM_StdStableSort", shape, 0);
    if (one > 0 && two > 0 && peer > 0)
      std::printf("%-10s %9.2f %9.2f %9.2f %8.2f %8.2f %8.2f\n", kShapeNames[shape], one, two, peer, peer / one,
                  peer / two, one / two);
  }
  std::printf("\nBoth sorts through TComparator (the containers' form):\n");
  std::printf("%-10s %9s %9s %9s %8s %8s %8s %12s\n", "data", "1T ms", "2T ms", "std ms", "std/1T", "std/2T", "1T/2T",
              "inl std/1T");
  for (int shape = kRandom; shape <= kPartial; ++shape) {
    const double one = Time(times, "BM_ParallelSortTComparator", shape, 1);
    const double two = Time(times, "BM_ParallelSortTComparator", shape, 2);
    const double peer = Time(times, "BM_StdStableSortTComparator", shape, 0);
    const double inlinedPeer = Time(times, "BM_StdStableSort", shape, 0);
    if (one > 0 && two > 0 && peer > 0 && inlinedPeer > 0)
      std::printf("%-10s %9.2f %9.2f %9.2f %8.2f %8.2f %8.2f %12.2f\n", kShapeNames[shape], one, two, peer, peer / one,
                  peer / two, one / two, inlinedPeer / one);
  }
  std::printf("targets: random std/1T >= 0.77 (within 1.3x); sorted and reversed std/1T >= 5; random 1T/2T >= 1.6\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Let the caller's limit decide between one and two threads.
  table::SetMaxSortingThreads(16);
  return bench::RunAndReport(argc, argv, PrintRatios);
}
