/*
 * Keeps pointers in one flat array and finds them by stepping from a hashed start slot, wrapping
 * at the end, until the pointer or an empty slot turns up. Removal leaves a marker rather than an
 * empty slot; Append reuses markers or has Rebuild sweep them out. Append, Remove, ForEach and
 * SetSize pick new table sizes, and Rebuild rehashes into them. GetItem remembers the last slot it
 * reached, which a change of members or layout invalidates.
 */
#include "table/containers/pointer_set.h"

#include <cstdint>

#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace table {

namespace {

constexpr int kSmallestSize = 89;
constexpr uint32_t kHashMultiplier = 2654435761u;  // $9E3779B1

void* const kEmpty = nullptr;
void* const kDeleted = reinterpret_cast<void*>(uintptr_t(1));

inline bool IsMember(void* Slot) { return uintptr_t(Slot) > 1; }

// Three quarters of a size, without overflowing for large tables.
inline int64_t ThreeQuarters(int Size) { return int64_t(Size) * 3 / 4; }

constexpr const char* kAssertionFailure = "Assertion failure";

}  // namespace

TPointerSet::TPointerSet(int InitialSize) {
  fInitialSize = kSmallestSize;
  while (fInitialSize < InitialSize) fInitialSize = fInitialSize * 2 + 1;
  Clear();
}

void TPointerSet::Clear() {
  fCount = 0;
  fDeleted = 0;
  fHashSize = fInitialSize;
  fItems.assign(size_t(fHashSize), kEmpty);
  fCachedIndex = -1;
  fCachedSlot = -1;
}

int TPointerSet::HashOf(void* Item) const {
  // The low three bits are zero in pointers aligned to eight bytes, so they would add nothing to
  // the hash.
  const uint32_t bits = uint32_t(uintptr_t(Item)) >> 3;
  return int((bits * kHashMultiplier) % uint32_t(fHashSize));
}

int TPointerSet::FindSlot(void* Item) const {
  int slot = HashOf(Item);
  for (;;) {
    void* p = fItems[size_t(slot)];
    if (p == kEmpty) return -1;
    if (p == Item) return slot;
    if (++slot == fHashSize) slot = 0;
  }
}

bool TPointerSet::Append(void* Item) {
  VYX_ASSERT(!fLockResize, "Appending is not allowed while in ForEach");
  VYX_ASSERT(IsMember(Item), kAssertionFailure);
  fCachedIndex = -1;
  fCachedSlot = -1;
  // With 89 slots the limit is 66 members, and the next Append grows the table to 179. This comes
  // before the duplicate test, so appending an existing member can resize too.
  if (fCount >= ThreeQuarters(fHashSize))
    Resize(fHashSize * 2 + 1);
  else if (fCount + fDeleted >= ThreeQuarters(fHashSize))
    Rebuild(fHashSize);  // deleted slots have eaten the empty ones: reclaim them
  VYX_ASSERT(fCount < fHashSize, kAssertionFailure);

  int slot = HashOf(Item);
  int free = -1;
  for (;;) {
    void* p = fItems[size_t(slot)];
    if (p == kEmpty) break;
    if (p == Item) return false;
    // The first deleted slot is only remembered: Item may still sit further along, so the probe
    // must reach an empty slot first.
    if (p == kDeleted && free < 0) free = slot;
    if (++slot == fHashSize) slot = 0;
  }
  if (free >= 0)
    --fDeleted;
  else
    free = slot;
  fItems[size_t(free)] = Item;
  ++fCount;
  return true;
}

bool TPointerSet::Remove(void* Item) {
  fCachedIndex = -1;
  fCachedSlot = -1;
  if (!fLockResize && fHashSize > fInitialSize && fCount < fHashSize / 4) Resize((fHashSize - 1) / 2);
  VYX_ASSERT(fHashSize >= fInitialSize && fHashSize >= fCount, kAssertionFailure);
  if (!IsMember(Item)) return false;
  const int slot = FindSlot(Item);
  if (slot < 0) return false;
  // An empty slot here would end FindSlot early for members whose probe once passed this one.
  fItems[size_t(slot)] = kDeleted;
  --fCount;
  ++fDeleted;
  return true;
}

bool TPointerSet::Contains(void* Item) const { return IsMember(Item) && FindSlot(Item) >= 0; }

void TPointerSet::ForEach(const TForEachCallback& Callback) {
  struct Lock {
    bool& flag;
    explicit Lock(bool& F) : flag(F) { flag = true; }
    ~Lock() { flag = false; }
  };
  {
    Lock lock(fLockResize);
    // Taken before the walk, since fCount falls as the callback removes members and would end the
    // loop too soon.
    const int members = fCount;
    int visited = 0;
    // Bounded by the table too: a callback that removed other members would
    // otherwise send the walk past the last slot.
    for (int slot = 0; slot < fHashSize && visited < members; ++slot) {
      void* p = fItems[size_t(slot)];
      if (!IsMember(p)) continue;
      ++visited;
      Callback(p);
    }
  }
  // Makes up for the shrinking that Remove skips under the lock: 10 members in 359 slots go to
  // 179, then to 89.
  int size = fHashSize;
  while (size > fInitialSize && fCount < size / 4) size = (size - 1) / 2;
  if (size < fHashSize) Resize(size);
}

void* TPointerSet::GetItem(int Index) {
  if (Index < 0 || Index >= fCount)
    throw rtl::Exception(rtl::Format("Invalid index in TPointerSet.GetItem(%d). Valid range %d..%d", Index, 0, fCount - 1));
  int index, slot;
  if (fCachedIndex >= 0 && Index != 0 && Index != fCount - 1) {
    index = fCachedIndex;
    slot = fCachedSlot;
  } else if (Index < fCount / 2) {
    index = -1;
    slot = -1;
  } else {
    index = fCount;
    slot = fHashSize;
  }
  // Neither walk needs a bounds check, because Index lies within 0..fCount - 1 and so a member is
  // still ahead.
  while (index < Index) {
    do ++slot; while (!IsMember(fItems[size_t(slot)]));
    ++index;
  }
  while (index > Index) {
    do --slot; while (!IsMember(fItems[size_t(slot)]));
    --index;
  }
  fCachedIndex = Index;
  fCachedSlot = slot;
  return fItems[size_t(slot)];
}

void TPointerSet::SetSize(int NewSize) {
  int size = fHashSize;
  while (ThreeQuarters(size) < NewSize) size = size * 2 + 1;
  if (size > fHashSize) Resize(size);
}

void TPointerSet::Resize(int NewSize) {
  if (NewSize == fHashSize) return;
  VYX_ASSERT(ThreeQuarters(NewSize) >= fCount, kAssertionFailure);
  Rebuild(NewSize);
}

// A fresh table of NewSize empty slots with the members added again in their
// old slot order; deleted slots disappear.
void TPointerSet::Rebuild(int NewSize) {
  // Allocated before any field changes, so a failed allocation leaves the members in place.
  std::vector<void*> old(size_t(NewSize), kEmpty);
  old.swap(fItems);
  fHashSize = NewSize;
  fDeleted = 0;
  fCachedIndex = -1;
  fCachedSlot = -1;
  for (void* p : old) {
    if (!IsMember(p)) continue;
    int slot = HashOf(p);
    while (fItems[size_t(slot)] != kEmpty)
      if (++slot == fHashSize) slot = 0;
    fItems[size_t(slot)] = p;
  }
}

}  // namespace table
