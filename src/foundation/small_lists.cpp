/*
 * Provides string lists with owned objects or an on/off state, and a plain list of 32-bit
 * integers. The string lists report changes through Changing and Changed; the integer list has no
 * notifications and checks positions before it touches its vector.
 */
#include "foundation/small_lists.h"

#include "rtl/exceptions.h"

#include <algorithm>

namespace foundation {

TObjectStringList::TObjectStringList(bool aOwnsObjects) { SetOwnsObjects(aOwnsObjects); }

TObjectStringList::~TObjectStringList() {
  // Nobody hears a list that is going away.
  OnChange = nullptr;
  OnChanging = nullptr;
  Clear();
}

TEnabledStringList::TEnabledStringList() { SetCaseSensitive(true); }

// Switching the state notifies listeners just as an edit of the lines does, but setting the same
// value again is silent.
void TEnabledStringList::SetEnabled(bool Value) {
  if (fEnabled == Value) return;
  Changing();
  fEnabled = Value;
  Changed();
}

// Goes by character code whatever the case setting, so "B" (66) precedes "a" (97).
int TEnabledStringList::CompareStrings(const QString& S1, const QString& S2) const {
  return CompareOrdinal(S1, S2);
}

void TIntegerList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) rtl::RaiseListIndexError(index);
}

int TIntegerList::Add(int32_t Item) {
  items_.push_back(Item);
  return Count() - 1;
}

int TIntegerList::IndexOf(int32_t Item) const {
  const auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TIntegerList::Insert(int Index, int32_t Item) {
  if (Index < 0 || Index > Count()) rtl::RaiseListIndexError(Index);
  items_.insert(items_.begin() + Index, Item);
}

// Removes only the first match: taking 5 from 5, 7, 5 returns 0 and leaves 7, 5.
int TIntegerList::Remove(int32_t Item) {
  const int index = IndexOf(Item);
  if (index >= 0) items_.erase(items_.begin() + index);
  return index;
}

void TIntegerList::Delete(int Index) {
  CheckIndex(Index);
  items_.erase(items_.begin() + Index);
}

int32_t TIntegerList::GetItem(int Index) const {
  CheckIndex(Index);
  return items_[static_cast<size_t>(Index)];
}

void TIntegerList::SetItem(int Index, int32_t Value) {
  CheckIndex(Index);
  items_[static_cast<size_t>(Index)] = Value;
}

}  // namespace foundation
