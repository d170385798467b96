/*
 * Sets up the owning and the flagged string list on top of StringList, and implements a plain list
 * of 32-bit integers. The integer list accepts duplicates, searches from the front and raises a
 * list index error for a position outside its range.
 */
#include "foundation/text/small_lists.h"

#include "rtl/exceptions.h"

#include <algorithm>

namespace foundation {

TObjectStringList::TObjectStringList(bool AOwnsObjects) { SetOwnsObjects(AOwnsObjects); }

TObjectStringList::~TObjectStringList() {
  // Nobody hears a list that is going away.
  OnChange = nullptr;
  OnChanging = nullptr;
  // Empties the list here, so the base destructor finds no line left to free.
  Clear();
}

// CompareStrings is ordinal whatever this flag says, but the parameter functions read the flag to
// decide how names compare.
TEnabledStringList::TEnabledStringList() { SetCaseSensitive(true); }

void TEnabledStringList::SetEnabled(bool Value) {
  if (fEnabled == Value) return;
  Changing();
  fEnabled = Value;
  Changed();
}

int TEnabledStringList::CompareStrings(const QString& S1, const QString& S2) const {
  return CompareOrdinal(S1, S2);
}

void TIntegerList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) rtl::RaiseListIndexError(Index);
}

int TIntegerList::Add(int32_t Item) {
  fItems.push_back(Item);
  return Count() - 1;
}

int TIntegerList::IndexOf(int32_t Item) const {
  const auto it = std::find(fItems.begin(), fItems.end(), Item);
  return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

void TIntegerList::Insert(int Index, int32_t Item) {
  // Index may equal Count(), which appends; CheckIndex would refuse that position.
  if (Index < 0 || Index > Count()) rtl::RaiseListIndexError(Index);
  fItems.insert(fItems.begin() + Index, Item);
}

int TIntegerList::Remove(int32_t Item) {
  const int index = IndexOf(Item);
  if (index >= 0) fItems.erase(fItems.begin() + index);
  return index;
}

void TIntegerList::Delete(int Index) {
  CheckIndex(Index);
  fItems.erase(fItems.begin() + Index);
}

int32_t TIntegerList::GetItem(int Index) const {
  CheckIndex(Index);
  return fItems[static_cast<size_t>(Index)];
}

void TIntegerList::SetItem(int Index, int32_t Value) {
  CheckIndex(Index);
  fItems[static_cast<size_t>(Index)] = Value;
}

}  // namespace foundation
