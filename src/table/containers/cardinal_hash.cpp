/*
 * Maps 32-bit keys to pointers by picking a bucket with the key's low bits and bisecting that
 * bucket's sorted items. Get, Put and Remove share SearchBucket, which either demands an exact
 * match or reports the insertion position that keeps the order. Get records its last answer,
 * misses included, so whatever changes the table has to invalidate that record.
 */
#include "table/containers/cardinal_hash.h"

#include "rtl/exceptions.h"

#include <algorithm>

namespace table {

namespace {
constexpr int kBucketGrowth = 16;
}

TCardinalHash::TCardinalHash(int aBucketCount) {
  if (aBucketCount >= 2) {
    VYX_ASSERT((aBucketCount & (aBucketCount - 1)) == 0, "Bucket number should be power of 2");
    fBucketCount = aBucketCount;
  }
  // With 16 buckets the mask is 15, so key 35 lands in bucket 3; a single bucket has mask 0 and
  // takes every key.
  fBucketMask = static_cast<uint32_t>(fBucketCount - 1);
  fArrays = std::make_unique<TCardinalBucketArray[]>(fBucketCount);
  fCounts = std::make_unique<int[]>(fBucketCount);
}

TCardinalHash::~TCardinalHash() = default;

// Keys are ordered as unsigned numbers. The first probe is the last item, so a
// key above every key of its bucket (RowIDs arrive rising) costs one comparison.
int TCardinalHash::SearchBucket(const TCardinalBucketItem* Items, int N, uint32_t Code, bool ExactOnly) {
  int lo = 0;
  int hi = N - 1;
  int mid = hi;
  while (lo <= hi) {
    const uint32_t c = Items[mid].Code;
    if (c < Code)
      lo = mid + 1;
    else if (c > Code)
      hi = mid - 1;
    else
      return mid;
    mid = (lo + hi) / 2;
  }
  if (ExactOnly) return -1;
  // The loop ends with lo one past hi. For codes 10, 20, 30 and key 25 it stops at lo 2, hi 1, mid
  // 1, which gives position 2.
  if (lo >= N) return N;
  if (hi < 0) return 0;
  return Items[mid].Code < Code ? mid + 1 : mid;
}

void* TCardinalHash::Get(uint32_t Code) {
  if (IsCacheOK && Code == CacheCode) return CacheData;
  const uint32_t b = Code & fBucketMask;
  const int i = SearchBucket(fArrays[b].Items.get(), fCounts[b], Code, true);
  void* result = i >= 0 ? fArrays[b].Items[i].Data : nullptr;
  IsCacheOK = true;
  CacheCode = Code;
  CacheData = result;
  return result;
}

void TCardinalHash::Put(uint32_t Code, void* Data) {
  // The cache is dropped whatever happens below, a failed growth included.
  struct DropCache {
    bool& ok;
    ~DropCache() { ok = false; }
  } drop{IsCacheOK};

  const uint32_t b = Code & fBucketMask;
  TCardinalBucketArray& a = fArrays[b];
  int& n = fCounts[b];
  const int pos = SearchBucket(a.Items.get(), n, Code, false);
  if (pos < n && a.Items[pos].Code == Code) {
    a.Items[pos].Data = Data;
    return;
  }
  // The larger array is filled before it replaces the old one, so a failed allocation leaves the
  // bucket as it was.
  if (n >= a.Length) {
    auto grown = std::make_unique<TCardinalBucketItem[]>(a.Length + kBucketGrowth);
    std::copy_n(a.Items.get(), n, grown.get());
    a.Items = std::move(grown);
    a.Length += kBucketGrowth;
  }
  std::copy_backward(a.Items.get() + pos, a.Items.get() + n, a.Items.get() + n + 1);
  a.Items[pos] = {Code, Data};
  ++n;
}

void TCardinalHash::Remove(uint32_t Code) {
  IsCacheOK = false;
  const uint32_t b = Code & fBucketMask;
  TCardinalBucketArray& a = fArrays[b];
  int& n = fCounts[b];
  const int i = SearchBucket(a.Items.get(), n, Code, true);
  if (i < 0) return;
  std::copy(a.Items.get() + i + 1, a.Items.get() + n, a.Items.get() + i);
  --n;
}

void TCardinalHash::Clear() {
  for (int b = 0; b < fBucketCount; ++b) {
    // Length must drop to 0 together with the storage, because Put compares the used count with it
    // to decide when to allocate.
    fArrays[b].Items.reset();
    fArrays[b].Length = 0;
    fCounts[b] = 0;
  }
  IsCacheOK = false;
}

int TCardinalHash::Count() const {
  int total = 0;
  for (int b = 0; b < fBucketCount; ++b) total += fCounts[b];
  return total;
}

}  // namespace table
