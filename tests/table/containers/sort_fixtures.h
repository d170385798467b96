// Item data for the sorting tests: rows with a key and their original position,
// in the shapes that exercise the run detection and merging, and comparators
// that count their calls or fail on purpose.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

namespace sort_fixtures {

struct Row {
  int key;
  int tag;  // original position: shows whether equal keys kept their order
};

enum class Shape { Random, ManyDuplicates, Sorted, Reversed, OrganPipe };

inline const char* ShapeName(Shape s) {
  switch (s) {
    case Shape::Random: return "random";
    case Shape::ManyDuplicates: return "many-duplicates";
    case Shape::Sorted: return "sorted";
    case Shape::Reversed: return "reversed";
    case Shape::OrganPipe: return "organ-pipe";
  }
  return "?";
}

inline std::vector<Row> MakeRows(int n, Shape shape, uint32_t seed = 12345) {
  std::mt19937 random(seed);
  std::vector<Row> rows(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    int key = 0;
    switch (shape) {
      case Shape::Random: key = int(random() % 1000000000u); break;
      case Shape::ManyDuplicates: key = int(random() % 8u); break;
      case Shape::Sorted: key = i; break;
      case Shape::Reversed: key = n - i; break;
      case Shape::OrganPipe: key = std::min(i, n - 1 - i); break;
    }
    rows[size_t(i)] = {key, i};
  }
  return rows;
}

inline std::vector<void*> PointersTo(std::vector<Row>& rows) {
  std::vector<void*> items;
  items.reserve(rows.size());
  for (auto& r : rows) items.push_back(&r);
  return items;
}

inline int KeyOf(void* p) { return static_cast<Row*>(p)->key; }

inline int CompareKeys(void* a, void* b) {
  const int x = KeyOf(a), y = KeyOf(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

// The reference result: what a stable sort by key gives.
inline std::vector<void*> StableSorted(std::vector<void*> items) {
  std::stable_sort(items.begin(), items.end(), [](void* a, void* b) { return CompareKeys(a, b) < 0; });
  return items;
}

struct CountingCompare {
  std::atomic<int64_t> calls{0};
  int operator()(void* a, void* b) {
    calls.fetch_add(1, std::memory_order_relaxed);
    return CompareKeys(a, b);
  }
};

struct CompareFailure : std::runtime_error {
  CompareFailure() : std::runtime_error("comparison failed") {}
};

// Raises on its Nth call (counted over all threads).
struct FailingCompare {
  int64_t failAt;
  std::atomic<int64_t> calls{0};
  explicit FailingCompare(int64_t n) : failAt(n) {}
  int operator()(void* a, void* b) {
    if (calls.fetch_add(1, std::memory_order_relaxed) + 1 == failAt) throw CompareFailure();
    return CompareKeys(a, b);
  }
};

// True when items holds exactly the rows of `rows`, each once.
inline bool HoldsEachRowOnce(const std::vector<void*>& items, std::vector<Row>& rows) {
  std::vector<void*> a = items, b = PointersTo(rows);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

}  // namespace sort_fixtures
