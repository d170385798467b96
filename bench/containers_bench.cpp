// Positional containers: insert and delete at random positions, and indexed get
// (random and sequential), of the unrolled skip list against std::vector and
// against the order-statistics tree of libstdc++ (a red-black tree keyed by
// spaced integers, so that a position maps to a key) at 10k, 100k and 1M items.
// Targets at 1M items: random insert and delete at least 20 times faster than
// std::vector (ratio ours / vector at most 0.05); sequential get within 3 times
// of std::vector (ratio at most 3). The ratios are printed after the run.
#include "table/containers/skip_list.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace table;

namespace {

constexpr int kOps = 1000;

void* Item(uint64_t i) { return reinterpret_cast<void*>(uintptr_t(i * 8 + 8)); }

struct SkipList {
  TUnrolledSkipList list;
  void Fill(int n) {
    for (int i = 0; i < n; ++i) list.Add(Item(i));
  }
  int Count() const { return list.Count(); }
  void Insert(int i, void* v) { list.Insert(i, v); }
  void Delete(int i) { list.Delete(i); }
  void* Get(int i) { return list.Get(i); }
};

struct Vector {
  std::vector<void*> v;
  void Fill(int n) {
    for (int i = 0; i < n; ++i) v.push_back(Item(i));
  }
  int Count() const { return int(v.size()); }
  void Insert(int i, void* x) { v.insert(v.begin() + i, x); }
  void Delete(int i) { v.erase(v.begin() + i); }
  void* Get(int i) { return v[i]; }
};

// A position is the rank of a key; a new item takes the key halfway between its
// neighbours' keys. Keys start 2^40 apart; when two neighbours have no key left
// between them, every key is spaced out again (rare, and counted in its time).
struct OrderTree {
  using Tree = __gnu_pbds::tree<uint64_t, void*, std::less<uint64_t>, __gnu_pbds::rb_tree_tag,
                                __gnu_pbds::tree_order_statistics_node_update>;
  static constexpr uint64_t kGap = uint64_t(1) << 40;
  Tree t;
  void Fill(int n) {
    for (int i = 0; i < n; ++i) t.insert({(uint64_t(i) + 1) * kGap, Item(i)});
  }
  int Count() const { return int(t.size()); }
  void Insert(int i, void* v) {
    uint64_t lo = i > 0 ? t.find_by_order(i - 1)->first : 0;
    uint64_t hi = i < int(t.size()) ? t.find_by_order(i)->first : lo + 2 * kGap;
    if (hi - lo < 2) {
      Respace();
      lo = i > 0 ? t.find_by_order(i - 1)->first : 0;
      hi = i < int(t.size()) ? t.find_by_order(i)->first : lo + 2 * kGap;
    }
    t.insert({lo + (hi - lo) / 2, v});
  }
  void Respace() {
    Tree spaced;
    uint64_t key = 0;
    for (const auto& [k, v] : t) spaced.insert({key += kGap, v});
    t.swap(spaced);
  }
  void Delete(int i) { t.erase(t.find_by_order(i)); }
  void* Get(int i) { return t.find_by_order(i)->second; }
};

std::vector<uint32_t> Draws(int n) {
  std::mt19937 rng(42);
  std::vector<uint32_t> d(n);
  for (auto& x : d) x = rng();
  return d;
}

// Positions for inserts and deletes: a sequence that goes on across iterations,
// so that changes spread over the whole list as they would in use; a draw costs
// a nanosecond or so.
class Positions {
public:
  int Next(int range) {
    x_ ^= x_ >> 12;
    x_ ^= x_ << 25;
    x_ ^= x_ >> 27;
    return int(((x_ * 0x2545F4914F6CDD1Dull) >> 32) % uint64_t(range));
  }

private:
  uint64_t x_ = 0x9E3779B97F4A7C15ull;
};

// Timed: kOps inserts at random positions; untimed: as many deletes, so every
// iteration starts from n items.
template <class C>
void BM_Insert(benchmark::State& state) {
  C c;
  c.Fill(int(state.range(0)));
  Positions at;
  for (auto _ : state) {
    for (int k = 0; k < kOps; ++k) c.Insert(at.Next(c.Count() + 1), Item(k));
    state.PauseTiming();
    for (int k = 0; k < kOps; ++k) c.Delete(at.Next(c.Count()));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kOps);
}

template <class C>
void BM_Delete(benchmark::State& state) {
  C c;
  c.Fill(int(state.range(0)));
  Positions at;
  for (auto _ : state) {
    for (int k = 0; k < kOps; ++k) c.Delete(at.Next(c.Count()));
    state.PauseTiming();
    for (int k = 0; k < kOps; ++k) c.Insert(at.Next(c.Count() + 1), Item(k));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kOps);
}

template <class C>
void BM_GetRandom(benchmark::State& state) {
  C c;
  const int n = int(state.range(0));
  c.Fill(n);
  const auto draws = Draws(kOps);
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (int k = 0; k < kOps; ++k) sum += reinterpret_cast<uintptr_t>(c.Get(int(draws[k] % uint32_t(n))));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kOps);
}

template <class C>
void BM_GetSequential(benchmark::State& state) {
  C c;
  const int n = int(state.range(0));
  c.Fill(n);
  for (auto _ : state) {
    uintptr_t sum = 0;
    for (int i = 0; i < n; ++i) sum += reinterpret_cast<uintptr_t>(c.Get(i));
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

#define CONTAINERS_BENCH(name)                                                                            \
  BENCHMARK_TEMPLATE(name, SkipList)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_TEMPLATE(name, Vector)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);   \
  BENCHMARK_TEMPLATE(name, OrderTree)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

CONTAINERS_BENCH(BM_Insert)
CONTAINERS_BENCH(BM_Delete)
CONTAINERS_BENCH(BM_GetRandom)
CONTAINERS_BENCH(BM_GetSequential)

}  // namespace

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& times) {
    struct Target { const char* op; double vsVector; };  // 0: no target
    const Target ops[] = {{"BM_Insert", 0.05}, {"BM_Delete", 0.05}, {"BM_GetRandom", 0}, {"BM_GetSequential", 3}};
    std::printf("\n%-18s %8s %16s %8s %16s\n", "operation", "items", "ours / vector", "target", "ours / tree");
    for (const auto& op : ops)
      for (const char* n : {"10000", "100000", "1000000"}) {
        const std::string ours = std::string(op.op) + "<SkipList>/" + n;
        const std::string vec = std::string(op.op) + "<Vector>/" + n;
        const std::string tree = std::string(op.op) + "<OrderTree>/" + n;
        if (!times.Has(ours)) continue;
        std::printf("%-18s %8s", op.op, n);
        if (times.Has(vec)) std::printf(" %16.3f", times.Time(ours) / times.Time(vec)); else std::printf(" %16s", "-");
        if (op.vsVector > 0 && std::string(n) == "1000000") std::printf(" %8.2f", op.vsVector); else std::printf(" %8s", "");
        if (times.Has(tree)) std::printf(" %16.3f", times.Time(ours) / times.Time(tree)); else std::printf(" %16s", "-");
        std::printf("\n");
      }
  });
}
