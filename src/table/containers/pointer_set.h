// TPointerSet: a hash set of pointers with open addressing and linear probing,
// as the grid bookmarks keep their records. It never owns or frees its members;
// the values 0 and 1 mark empty and deleted slots and cannot be members.
#pragma once

#include <functional>
#include <vector>

namespace table {

using TForEachCallback = std::function<void(void* Item)>;

class TPointerSet {
public:
  // The table starts at 89 slots, or at 179, 359, 719 ... until it reaches InitialSize.
  explicit TPointerSet(int InitialSize = 0);

  void Clear();
  // False when Item is already a member.
  bool Append(void* Item);
  // False when Item is not a member.
  bool Remove(void* Item);
  bool Contains(void* Item) const;
  // Calls Callback with each member in slot order. The callback may remove the
  // member it is given and no other, and may not add.
  void ForEach(const TForEachCallback& Callback);
  // The Index-th member in slot order (0 .. Count - 1); neighbouring indexes are cheap.
  void* GetItem(int Index);

  int Count() const { return fCount; }
  int Size() const { return fHashSize; }
  // Makes room for NewSize members without growing on the way.
  void SetSize(int NewSize);

private:
  int HashOf(void* Item) const;
  void Resize(int NewSize);
  void Rebuild(int NewSize);
  // The slot holding Item, or -1; the probe passes deleted slots and other members.
  int FindSlot(void* Item) const;

  int fCachedIndex = -1;
  int fCachedSlot = -1;
  int fCount = 0;
  int fHashSize = 0;
  int fInitialSize = 0;
  std::vector<void*> fItems;
  bool fLockResize = false;
  // Deleted slots count toward the load, so a probe always meets an empty slot.
  int fDeleted = 0;
};

}  // namespace table
