// A model-based driver for the positional lists: random inserts, deletes, reads
// (and writes where the list has them) checked step by step against a
// std::vector, with live enumerators walked in both directions while the list
// changes under them. The adapter's Check sees the whole structure after each batch.
#pragma once

#include "table/containers/list_enumerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace list_model {

struct Tracker {
  rtl::Ref<table::IListEnumerator> e;
  table::TListEnumeratorDirection dir = table::ledForward;
  void* on = nullptr;       // the live item it stands on, when known
  bool fresh = true;        // made and nothing changed since: the first item is exact
  bool cleared = false;     // alive across Clear: it has ended
  bool pending = false;     // its item was deleted by the last change
  void* pendingNext = nullptr;  // then the item its next MoveNext must give (nullptr: none)
};

// Adapter: int Count(); void Insert(int, void*); void Delete(int, void* expected);
// void* Get(int); rtl::Ref<IListEnumerator> Enumerator(TListEnumeratorDirection);
// void Clear(); bool CanPut; void Put(int, void*); testing::AssertionResult Check(model).
// The list grows until it holds more than High items, then shrinks below Low, and
// so on, so that buckets both split and thin out to joins.
template <class Adapter>
void Run(Adapter& list, unsigned seed, int steps, int batch, int Low, int High) {
  std::mt19937 rng(seed);
  std::vector<void*> model;
  std::vector<Tracker> trackers;
  uintptr_t next = 16;
  bool shrinking = false;
  auto fresh_value = [&] { return reinterpret_cast<void*>(next += 8); };
  auto index_of = [&](void* v) { return int(std::find(model.begin(), model.end(), v) - model.begin()); };
  auto changed = [&] {
    for (auto& t : trackers) {
      t.fresh = false;
      t.pending = false;
    }
  };

  for (int step = 0; step < steps; ++step) {
    SCOPED_TRACE(step);
    if (step == steps * 3 / 4) {
      list.Clear();
      model.clear();
      for (auto& t : trackers) t.cleared = true;
      continue;
    }
    const int n = int(model.size());
    if (n > High) shrinking = true;
    if (n < Low) shrinking = false;
    const unsigned op = rng() % 100;
    if (op < (shrinking ? 15u : 55u) || n == 0) {
      const unsigned where = rng() % 10;
      const int at = where < 3 ? n : where < 4 ? 0 : int(rng() % (n + 1));
      void* v = fresh_value();
      changed();
      list.Insert(at, v);
      model.insert(model.begin() + at, v);
    } else if (op < 75) {
      const unsigned where = rng() % 10;
      const int at = where < 2 ? n - 1 : where < 3 ? 0 : int(rng() % n);
      void* gone = model[at];
      changed();
      list.Delete(at, gone);
      model.erase(model.begin() + at);
      for (auto& t : trackers)
        if (t.on == gone) {
          t.on = nullptr;
          t.pending = true;
          if (t.dir == table::ledForward)
            t.pendingNext = at < int(model.size()) ? model[at] : nullptr;
          else
            t.pendingNext = at > 0 ? model[at - 1] : nullptr;
        }
    } else if (op < 83) {
      const int at = int(rng() % n);
      ASSERT_EQ(list.Get(at), model[at]);
    } else if (op < 86 && list.CanPut) {
      const int at = int(rng() % n);
      void* v = fresh_value();
      list.Put(at, v);
      for (auto& t : trackers) {
        if (t.on == model[at]) t.on = v;
        if (t.pendingNext == model[at]) t.pendingNext = v;
      }
      model[at] = v;
    } else if (op < 97) {
      if (trackers.size() < 8 && rng() % 3 == 0) {
        Tracker t;
        t.dir = rng() % 2 ? table::ledForward : table::ledReverse;
        t.e = list.Enumerator(t.dir);
        trackers.push_back(std::move(t));
      }
      if (trackers.empty()) continue;
      Tracker& t = trackers[rng() % trackers.size()];
      const bool moved = t.e->MoveNext();
      if (t.cleared) {
        ASSERT_FALSE(moved);
        continue;
      }
      const int m = int(model.size());
      if (t.on) {
        const int k = index_of(t.on);
        const int want = t.dir == table::ledForward ? k + 1 : k - 1;
        if (want < 0 || want >= m) {
          ASSERT_FALSE(moved);
          ASSERT_EQ(t.e->GetCurrent(), t.on);  // a failed MoveNext stays where it was
          continue;
        }
        ASSERT_TRUE(moved);
        ASSERT_EQ(t.e->GetCurrent(), model[want]);
      } else if (t.fresh || t.pending) {
        void* want = t.fresh ? (m == 0 ? nullptr : t.dir == table::ledForward ? model[0] : model[m - 1]) : t.pendingNext;
        ASSERT_EQ(moved, want != nullptr);
        if (moved) {
          ASSERT_EQ(t.e->GetCurrent(), want);
        }
      } else if (moved) {
        // Changes at its edge leave only this certain: it gives a live item.
        ASSERT_LT(index_of(t.e->GetCurrent()), m);
      }
      t.fresh = t.pending = false;
      if (moved) t.on = t.e->GetCurrent();
    } else if (!trackers.empty()) {
      trackers.erase(trackers.begin() + rng() % trackers.size());
    }
    ASSERT_EQ(list.Count(), int(model.size()));
    if (step % batch == batch - 1) {
      ASSERT_TRUE(list.Check(model));
    }
  }
  ASSERT_TRUE(list.Check(model));
}

}  // namespace list_model
