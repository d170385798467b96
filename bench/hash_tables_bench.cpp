// The table library's two hash containers against QHash and the standard
// unordered containers, on the work their callers give them, at 1k, 100k and 1M
// items:
// - TCardinalHash, RowID to tree node for the tree view storage, with that
//   storage's 1024 buckets: a view built by appending rows in RowID order, the
//   same rows put again in view order after a sort, Find of a row in the view
//   and of a row filtered out, Delete, Switch (a moved row puts its key again),
//   and a live table where old rows go and new RowIDs arrive. CardinalSized is
//   the same map given one bucket per row (rounded up to a power of two), what
//   a creator that knew the view's size could pass; it has no caller today.
// - TPointerSet, the marked rows of a grid: marking n rows into a fresh set,
//   Contains of a marked and of an unmarked row (each painted row asks), walking
//   the marks by index (actions, Update), unmarking a random row while marking
//   another, and dropping every mark one by one (the table deleting the rows).
// Heap per item is what a fill leaves allocated, counted through operator new
// with the allocator's block sizes, shown as the counter heap_B_per_item of the
// fill benchmarks (MapBuild, SetMark).
// Target: each of ours at most 1.0 of the faster peer on every operation its
// callers perform, at every size. The ratios are printed after the run.
#include "table/containers/cardinal_hash.h"
#include "table/containers/pointer_set.h"

#include "ratio_reporter.h"

#include <QHash>
#include <QSet>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using table::TCardinalHash;
using table::TPointerSet;

constexpr int kOps = 1000;
// The tree view storage's bucket count when its creator names none.
constexpr int kBuckets = 1024;

// Heap in use by the containers, counted by the replaced operator new below
// while a fill is measured: each block's usable size and its allocator header,
// so node containers pay for their per-node overhead as they do in use.
bool gCountHeap = false;
int64_t gHeapBytes = 0;

int64_t BlockBytes(void* Block) { return int64_t(malloc_usable_size(Block) + sizeof(size_t)); }

// Bytes per item that FillContainer leaves in use in the container that
// MakeContainer returns.
template <class Make, class Fill>
double HeapPerItem(int Items, Make&& MakeContainer, Fill&& FillContainer) {
  gHeapBytes = 0;
  gCountHeap = true;
  double perItem;
  {
    auto c = MakeContainer();
    FillContainer(*c);
    perItem = double(gHeapBytes) / Items;
  }
  gCountHeap = false;
  return perItem;
}

// A stand-in for the tree node of a row; the maps never read through it.
void* Node(uint32_t RowID) { return reinterpret_cast<void*>(uintptr_t(RowID) * 32 + 32); }

// A sequence of positions that goes on across iterations; a draw costs a
// nanosecond or so, the same for every container.
class Positions {
public:
  size_t Next(size_t Range) {
    x_ ^= x_ >> 12;
    x_ ^= x_ << 25;
    x_ ^= x_ >> 27;
    return size_t(((x_ * 0x2545F4914F6CDD1Dull) >> 32) % Range);
  }

private:
  uint64_t x_ = 0x9E3779B97F4A7C15ull;
};

// ---- RowID maps -------------------------------------------------------------

struct Cardinal {
  TCardinalHash h{kBuckets};
  explicit Cardinal(int) {}
  void Put(uint32_t k, void* v) { h.Put(k, v); }
  void* Get(uint32_t k) { return h.Get(k); }
  void Remove(uint32_t k) { h.Remove(k); }
};

struct QtHash {
  QHash<uint32_t, void*> h;
  explicit QtHash(int) {}
  void Put(uint32_t k, void* v) { h.insert(k, v); }
  void* Get(uint32_t k) { return h.value(k, nullptr); }
  void Remove(uint32_t k) { h.remove(k); }
};

struct StdMap {
  std::unordered_map<uint32_t, void*> h;
  explicit StdMap(int) {}
  void Put(uint32_t k, void* v) { h.insert_or_assign(k, v); }
  void* Get(uint32_t k) {
    const auto it = h.find(k);
    return it == h.end() ? nullptr : it->second;
  }
  void Remove(uint32_t k) { h.erase(k); }
};

// What the design could give with a creator that knew the view's size: one
// bucket per row, rounded up to a power of two.
struct CardinalSized {
  static int BucketsFor(int n) {
    int b = 1;
    while (b < n) b *= 2;
    return b;
  }
  explicit CardinalSized(int n) : h(BucketsFor(n)) {}
  TCardinalHash h;
  void Put(uint32_t k, void* v) { h.Put(k, v); }
  void* Get(uint32_t k) { return h.Get(k); }
  void Remove(uint32_t k) { h.Remove(k); }
};

// A table of 2n rows with RowIDs 0 .. 2n-1 and a view that holds a random half
// of them; the view is built in RowID order, as rows are appended.
struct RowData {
  std::vector<uint32_t> inView;   // rising
  std::vector<uint32_t> outside;  // the rows the view's filter left out
  std::vector<uint32_t> viewOrder;  // 0 .. n-1 in the order a sort left them
  std::vector<uint32_t> hits, misses;  // kOps draws from each half
};

const RowData& RowDataFor(int n) {
  static std::map<int, RowData> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return it->second;
  RowData& d = cache[n];
  std::mt19937 random(42);
  std::vector<uint32_t> all(size_t(2 * n));
  for (size_t i = 0; i < all.size(); ++i) all[i] = uint32_t(i);
  std::shuffle(all.begin(), all.end(), random);
  d.inView.assign(all.begin(), all.begin() + n);
  d.outside.assign(all.begin() + n, all.end());
  std::sort(d.inView.begin(), d.inView.end());
  d.viewOrder.resize(size_t(n));
  for (int i = 0; i < n; ++i) d.viewOrder[size_t(i)] = uint32_t(i);
  std::shuffle(d.viewOrder.begin(), d.viewOrder.end(), random);
  for (int k = 0; k < kOps; ++k) {
    d.hits.push_back(d.inView[random() % uint32_t(n)]);
    d.misses.push_back(d.outside[random() % uint32_t(n)]);
  }
  return d;
}

template <class M>
void FillView(M& m, const RowData& d) {
  for (uint32_t k : d.inView) m.Put(k, Node(k));
}

// A fresh map filled with n rising RowIDs, then freed: building a view.
template <class M>
void BM_MapBuild(benchmark::State& state) {
  const int n = int(state.range(0));
  state.counters["heap_B_per_item"] = HeapPerItem(
      n, [n] { return std::make_unique<M>(n); },
      [n](M& m) {
        for (int k = 0; k < n; ++k) m.Put(uint32_t(k), Node(uint32_t(k)));
      });
  for (auto _ : state) {
    M m(n);
    for (int k = 0; k < n; ++k) m.Put(uint32_t(k), Node(uint32_t(k)));
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// A fresh map filled with RowIDs 0 .. n-1 in the order a sort left the rows:
// the tree storage puts every row again after a rebuilding sort.
template <class M>
void BM_MapResort(benchmark::State& state) {
  const int n = int(state.range(0));
  const RowData& d = RowDataFor(n);
  for (auto _ : state) {
    M m(n);
    for (uint32_t k : d.viewOrder) m.Put(k, Node(k));
    benchmark::DoNotOptimize(m);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// kOps lookups of the keys Probes names: rows in the view, or rows outside it.
template <class M>
void MapFind(benchmark::State& state, std::vector<uint32_t> RowData::*Probes) {
  const int n = int(state.range(0));
  const RowData& d = RowDataFor(n);
  M m(n);
  FillView(m, d);
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (uint32_t k : d.*Probes) sum += uintptr_t(m.Get(k));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kOps);
}

template <class M>
void BM_MapFindHit(benchmark::State& state) { MapFind<M>(state, &RowData::hits); }
template <class M>
void BM_MapFindMiss(benchmark::State& state) { MapFind<M>(state, &RowData::misses); }

// A moved row: its RowID is put again with its new node.
template <class M>
void BM_MapSwitch(benchmark::State& state) {
  const int n = int(state.range(0));
  const RowData& d = RowDataFor(n);
  M m(n);
  FillView(m, d);
  uint32_t salt = 1;
  for (auto _ : state) {
    for (uint32_t k : d.hits) m.Put(k, Node(k + salt));
    ++salt;
  }
  state.SetItemsProcessed(state.iterations() * kOps);
}

// Timed: removal of distinct rows of the view (a quarter of it at 1k); untimed:
// putting them back, so every iteration starts from the same view.
template <class M>
void BM_MapDelete(benchmark::State& state) {
  const int n = int(state.range(0));
  const RowData& d = RowDataFor(n);
  M m(n);
  FillView(m, d);
  const int ops = std::min(kOps, n / 4);
  std::vector<uint32_t> order = d.inView;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  size_t from = 0;
  for (auto _ : state) {
    if (from + size_t(ops) > order.size()) from = 0;
    for (int k = 0; k < ops; ++k) m.Remove(order[from + size_t(k)]);
    state.PauseTiming();
    for (int k = 0; k < ops; ++k) m.Put(order[from + size_t(k)], Node(order[from + size_t(k)]));
    from += size_t(ops);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * ops);
}

// A live table: each step deletes a random row of the view and appends a new
// row with the next RowID, so the view keeps n rows.
template <class M>
void BM_MapLive(benchmark::State& state) {
  const int n = int(state.range(0));
  const RowData& d = RowDataFor(n);
  M m(n);
  FillView(m, d);
  std::vector<uint32_t> rows = d.inView;
  uint32_t next = uint32_t(2 * n);
  Positions at;
  for (auto _ : state) {
    for (int k = 0; k < kOps; ++k) {
      uint32_t& slot = rows[at.Next(rows.size())];
      m.Remove(slot);
      slot = next++;
      m.Put(slot, Node(slot));
    }
  }
  state.SetItemsProcessed(state.iterations() * kOps);
}

// ---- pointer sets -----------------------------------------------------------

struct PointerSet {
  TPointerSet s;
  bool Append(void* p) { return s.Append(p); }
  bool Remove(void* p) { return s.Remove(p); }
  bool Contains(void* p) const { return s.Contains(p); }
  uintptr_t Walk() {
    uintptr_t sum = 0;
    for (int i = 0; i < s.Count(); ++i) sum += uintptr_t(s.GetItem(i));
    return sum;
  }
};

struct QtSet {
  QSet<void*> s;
  bool Append(void* p) {
    const qsizetype before = s.size();
    s.insert(p);
    return s.size() != before;
  }
  bool Remove(void* p) { return s.remove(p); }
  bool Contains(void* p) const { return s.contains(p); }
  uintptr_t Walk() const {
    uintptr_t sum = 0;
    for (void* p : s) sum += uintptr_t(p);
    return sum;
  }
};

struct StdSet {
  std::unordered_set<void*> s;
  bool Append(void* p) { return s.insert(p).second; }
  bool Remove(void* p) { return s.erase(p) != 0; }
  bool Contains(void* p) const { return s.count(p) != 0; }
  uintptr_t Walk() const {
    uintptr_t sum = 0;
    for (void* p : s) sum += uintptr_t(p);
    return sum;
  }
};

// 2n rows of a table as the allocator places 56-byte records made one after
// another: 64 bytes apart from a heap address. The sets never read through
// them. The grid shows all of them; n are marked, a random half.
struct MarkData {
  std::vector<void*> rows;      // in view order
  std::vector<void*> marked;    // in view order
  std::vector<void*> unmarked;
  std::vector<void*> hits, misses;  // kOps draws from each
};

const MarkData& MarkDataFor(int n) {
  static std::map<int, MarkData> cache;
  auto it = cache.find(n);
  if (it != cache.end()) return it->second;
  MarkData& d = cache[n];
  static const std::unique_ptr<char[]> heap(new char[64]);
  const uintptr_t base = (uintptr_t(heap.get()) + 63) & ~uintptr_t(63);
  for (int i = 0; i < 2 * n; ++i) d.rows.push_back(reinterpret_cast<void*>(base + uintptr_t(i) * 64));
  std::mt19937 random(42);
  std::vector<char> isMarked(size_t(2 * n), 0);
  std::fill(isMarked.begin(), isMarked.begin() + n, 1);
  std::shuffle(isMarked.begin(), isMarked.end(), random);
  for (size_t i = 0; i < d.rows.size(); ++i) (isMarked[i] ? d.marked : d.unmarked).push_back(d.rows[i]);
  for (int k = 0; k < kOps; ++k) {
    d.hits.push_back(d.marked[random() % uint32_t(n)]);
    d.misses.push_back(d.unmarked[random() % uint32_t(n)]);
  }
  return d;
}

template <class S>
void FillMarks(S& s, const MarkData& d) {
  for (void* p : d.marked) s.Append(p);
}

// A fresh set that n rows are marked into in view order, then freed.
template <class S>
void BM_SetMark(benchmark::State& state) {
  const int n = int(state.range(0));
  const MarkData& d = MarkDataFor(n);
  state.counters["heap_B_per_item"] = HeapPerItem(
      n, [] { return std::make_unique<S>(); }, [&d](S& s) { FillMarks(s, d); });
  for (auto _ : state) {
    S s;
    FillMarks(s, d);
    benchmark::DoNotOptimize(s);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// kOps membership tests of the rows Probes names: marked rows, or unmarked ones.
template <class S>
void SetContains(benchmark::State& state, std::vector<void*> MarkData::*Probes) {
  const MarkData& d = MarkDataFor(int(state.range(0)));
  S s;
  FillMarks(s, d);
  for (auto _ : state) {
    int found = 0;
    for (void* p : d.*Probes) found += s.Contains(p);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kOps);
}

template <class S>
void BM_SetContainsHit(benchmark::State& state) { SetContains<S>(state, &MarkData::hits); }
template <class S>
void BM_SetContainsMiss(benchmark::State& state) { SetContains<S>(state, &MarkData::misses); }

// Every mark once: by index for ours, as its callers walk it; by iterator for the peers.
template <class S>
void BM_SetWalk(benchmark::State& state) {
  const int n = int(state.range(0));
  const MarkData& d = MarkDataFor(n);
  S s;
  FillMarks(s, d);
  for (auto _ : state) benchmark::DoNotOptimize(s.Walk());
  state.SetItemsProcessed(state.iterations() * n);
}

// Each step unmarks a random marked row and marks a random unmarked one, so the
// set keeps n members while deleted slots pile up.
template <class S>
void BM_SetToggle(benchmark::State& state) {
  const int n = int(state.range(0));
  const MarkData& d = MarkDataFor(n);
  S s;
  FillMarks(s, d);
  std::vector<void*> in = d.marked, out = d.unmarked;
  Positions at;
  for (auto _ : state) {
    for (int k = 0; k < kOps; ++k) {
      void*& a = in[at.Next(in.size())];
      void*& b = out[at.Next(out.size())];
      s.Remove(a);
      s.Append(b);
      std::swap(a, b);
    }
  }
  state.SetItemsProcessed(state.iterations() * kOps);
}

// Timed: every mark dropped one by one in random order, as a table that deletes
// its rows tells the set of each; untimed: marking them again.
template <class S>
void BM_SetDropAll(benchmark::State& state) {
  const int n = int(state.range(0));
  const MarkData& d = MarkDataFor(n);
  std::vector<void*> order = d.marked;
  std::shuffle(order.begin(), order.end(), std::mt19937(7));
  S s;
  FillMarks(s, d);
  for (auto _ : state) {
    for (void* p : order) s.Remove(p);
    state.PauseTiming();
    FillMarks(s, d);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

#define HASH_BENCH(name, type) \
  BENCHMARK_TEMPLATE(name, type)->Arg(1000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);
#define MAP_BENCH(name) \
  HASH_BENCH(name, Cardinal) HASH_BENCH(name, CardinalSized) HASH_BENCH(name, QtHash) HASH_BENCH(name, StdMap)
#define SET_BENCH(name) HASH_BENCH(name, PointerSet) HASH_BENCH(name, QtSet) HASH_BENCH(name, StdSet)

MAP_BENCH(BM_MapBuild)
MAP_BENCH(BM_MapResort)
MAP_BENCH(BM_MapFindHit)
MAP_BENCH(BM_MapFindMiss)
MAP_BENCH(BM_MapSwitch)
MAP_BENCH(BM_MapDelete)
MAP_BENCH(BM_MapLive)

SET_BENCH(BM_SetMark)
SET_BENCH(BM_SetContainsHit)
SET_BENCH(BM_SetContainsMiss)
SET_BENCH(BM_SetWalk)
SET_BENCH(BM_SetToggle)
SET_BENCH(BM_SetDropAll)

// Sized: the name of a variant of ours printed against the best peer too, or null.
void PrintRatios(const bench::TimesReporter& Times, const char* Ours, const char* Sized, const char* Qt,
                 const char* Std, const std::vector<const char*>& Ops) {
  constexpr double kTarget = 1.0;
  std::printf("\n%-20s %8s %12s %12s %12s %8s", "operation", "items", "ours / QHash", "ours / std", "ours / best",
              "target");
  if (Sized) std::printf(" %14s", "sized / best");
  std::printf("\n");
  const auto cell = [](double Ratio) {
    if (std::isnan(Ratio)) std::printf(" %12s", "-"); else std::printf(" %12.3f", Ratio);
  };
  for (const char* op : Ops)
    for (const char* n : {"1000", "100000", "1000000"}) {
      const auto time = [&](const char* type) { return Times.Time(std::string(op) + "<" + type + ">/" + n); };
      const double ours = time(Ours), qt = time(Qt), st = time(Std);
      if (std::isnan(ours)) continue;
      const double best = std::isnan(qt) ? st : std::isnan(st) ? qt : std::min(qt, st);
      std::printf("%-20s %8s", op, n);
      cell(ours / qt);
      cell(ours / st);
      cell(ours / best);
      std::printf(" %8.2f", kTarget);
      if (Sized) std::printf("  "), cell(time(Sized) / best);
      std::printf("\n");
    }
}

}  // namespace

// The array forms and the sized delete of the standard library come here too.
void* operator new(size_t Size) {
  void* block = std::malloc(Size ? Size : 1);
  if (!block) throw std::bad_alloc();
  if (gCountHeap) gHeapBytes += BlockBytes(block);
  return block;
}
void operator delete(void* Block) noexcept {
  if (Block && gCountHeap) gHeapBytes -= BlockBytes(Block);
  std::free(Block);
}
void operator delete(void* Block, size_t) noexcept { operator delete(Block); }

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    PrintRatios(times, "Cardinal", "CardinalSized", "QtHash", "StdMap",
                {"BM_MapBuild", "BM_MapResort", "BM_MapFindHit", "BM_MapFindMiss", "BM_MapSwitch", "BM_MapDelete",
                 "BM_MapLive"});
    PrintRatios(times, "PointerSet", nullptr, "QtSet", "StdSet",
                {"BM_SetMark", "BM_SetContainsHit", "BM_SetContainsMiss", "BM_SetWalk", "BM_SetToggle",
                 "BM_SetDropAll"});
  });
}
