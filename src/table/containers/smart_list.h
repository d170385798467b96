// TSmartList: a positional list of untyped pointers in a chain of buckets, tuned
// for appending: only the last bucket is ever split, and buckets thinned out by
// deletions are joined to a neighbour. The lite view storage keeps a view's order
// in one. Its enumerators keep their place while the list changes. The list
// neither owns nor frees the items.
#pragma once

#include "rtl/ref.h"
#include "table/containers/list_enumerator.h"
#include "table/containers/comparator.h"

#include <memory>
#include <vector>

namespace table {

// One bucket: a growable item array and the links of the chain.
struct TListBucket {
  std::vector<void*> Items;
  TListBucket* fNext = nullptr;
  TListBucket* fPrev = nullptr;
};

class TSmartListEnumerator;

class TSmartList {
public:
  // aBucketDefaultLength: the capacity of every new bucket and the count at which
  // the last bucket splits; aBucketReleaseLength: the count at or below which a
  // bucket is joined to a neighbour after a deletion.
  TSmartList(int aBucketDefaultLength, int aBucketReleaseLength);
  ~TSmartList();
  TSmartList(const TSmartList&) = delete;
  TSmartList& operator=(const TSmartList&) = delete;

  int Count() const { return fTotal; }
  int BucketDefaultLength() const { return fBucketDefaultLength; }
  int BucketReleaseLength() const { return fBucketReleaseLength; }

  void Insert(int Index, void* Value);
  void Delete(int Index);
  void* GetItem(int Index);
  // In place and not stable; live enumerators are not adjusted.
  void Sort(TComparator Comparer);
  rtl::Ref<IListEnumerator> GetEnumerator(TListEnumeratorDirection Direction);
  // Live enumerators end at once: their next MoveNext gives false.
  void Clear();

  // The chain, for inspection.
  const TListBucket* Head() const { return fHead; }
  const TListBucket* Tail() const { return fTail; }

private:
  friend class TSmartListEnumerator;

  TListBucket* BucketFor(int Index, int& Offset) const;
  TListBucket* NewBucket() const;
  void Join(TListBucket* Into, TListBucket* Joined);
  void RemoveBucket(TListBucket* Bucket);
  void FreeBuckets();
  void Unregister(TSmartListEnumerator* Enumerator);

  int fTotal = 0;
  TListBucket* fHead = nullptr;
  TListBucket* fTail = nullptr;
  std::unique_ptr<std::vector<TSmartListEnumerator*>> fEnums;
  int fBucketDefaultLength;
  int fBucketReleaseLength;
};

}  // namespace table
