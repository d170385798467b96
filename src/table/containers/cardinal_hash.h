// TCardinalHash: unsigned 32-bit keys to untyped pointers. The tree view storage
// finds a record's tree node through it by RowID. The key's low bits choose a
// bucket, a bucket is a sorted array searched by bisection, and a one-entry cache
// answers a repeated lookup of one key at once. The pointers are never freed here.
#pragma once

#include <cstdint>
#include <memory>

namespace table {

struct TCardinalBucketItem {
  uint32_t Code;
  void* Data;
};

class TCardinalHash {
public:
  // Below 2 makes one bucket; otherwise aBucketCount must be a power of two.
  explicit TCardinalHash(int aBucketCount);
  ~TCardinalHash();
  TCardinalHash(const TCardinalHash&) = delete;
  TCardinalHash& operator=(const TCardinalHash&) = delete;

  // nil both for an absent key and for a key stored with nil.
  void* Get(uint32_t Code);
  void Put(uint32_t Code, void* Data);
  void Remove(uint32_t Code);
  // Gives every bucket's storage back; the bucket count stays.
  void Clear();
  // Summed over the buckets on each call.
  int Count() const;
  uint32_t BucketMask() const { return fBucketMask; }

  // Read access to one bucket, for inspection: its bucket count, used items and
  // allocated length.
  int BucketCount() const { return fBucketCount; }
  int BucketUsed(int Bucket) const { return fCounts[Bucket]; }
  int BucketLength(int Bucket) const { return fArrays[Bucket].Length; }
  const TCardinalBucketItem& BucketItem(int Bucket, int Index) const { return fArrays[Bucket].Items[Index]; }

private:
  // One bucket's storage; its length is its capacity and grows in steps of 16.
  struct TCardinalBucketArray {
    std::unique_ptr<TCardinalBucketItem[]> Items;
    int Length = 0;
  };

  static int SearchBucket(const TCardinalBucketItem* Items, int N, uint32_t Code, bool ExactOnly);

  std::unique_ptr<TCardinalBucketArray[]> fArrays;
  std::unique_ptr<int[]> fCounts;
  int fBucketCount = 1;
  uint32_t fBucketMask = 0;
  bool IsCacheOK = false;
  uint32_t CacheCode = 0;
  void* CacheData = nullptr;
};

}  // namespace table
