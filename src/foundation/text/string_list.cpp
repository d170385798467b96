/*
 * Keeps text lines with optional objects and announces changes to them. Add goes through AddItem,
 * which asks Find for the place in a sorted list, and then through InsertItem; Find, IndexOf and
 * Sort all rely on CompareStrings, so the order of a sorted list and its searches agree only while
 * that comparison stays the same. Changing and Changed surround each modification and stay silent
 * inside an update bracket.
 */
#include "foundation/text/string_list.h"

#include "rtl/collation.h"
#include "rtl/exceptions.h"

#include <algorithm>

namespace foundation {

int CompareOrdinal(const QString& S1, const QString& S2) {
  return S1.compare(S2, Qt::CaseSensitive);
}

StringList::~StringList() {
  if (fOwnsObjects)
    for (auto it = fItems.rbegin(); it != fItems.rend(); ++it) FreeObject(*it);
}

void StringList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) rtl::RaiseListIndexError(Index);
}

const QString& StringList::Get(int Index) const {
  CheckIndex(Index);
  return fItems[static_cast<size_t>(Index)].text;
}

void StringList::Put(int Index, const QString& S) {
  if (fSorted) throw rtl::EListError(kSortedListError);
  CheckIndex(Index);
  Changing();
  fItems[static_cast<size_t>(Index)].text = S;
  Changed();
}

void* StringList::GetObject(int Index) const {
  CheckIndex(Index);
  return fItems[static_cast<size_t>(Index)].object;
}

void StringList::SetObject(int Index, void* Object, Deleter Free) {
  CheckIndex(Index);
  Changing();
  Item& item = fItems[static_cast<size_t>(Index)];
  item.object = Object;
  item.deleter = Free;
  Changed();
}

void StringList::FreeObject(Item& Entry) {
  // The pointer is cleared before the deleter runs, so a second call for the same line does
  // nothing.
  if (Entry.object && Entry.deleter) Entry.deleter(std::exchange(Entry.object, nullptr));
}

int StringList::AddItem(const QString& S, void* Object, Deleter Free) {
  int index = Count();
  // Find sets index even when S is absent: in "a", "c" the text "b" gets 1. An unsorted list keeps
  // Count() and appends. An accepted duplicate goes before its equals.
  if (fSorted && Find(S, index)) {
    switch (fDuplicates) {
      // The object of a refused line is not taken: it stays the caller's.
      case rtl::dupIgnore:
        return index;
      case rtl::dupError:
        throw rtl::EListError(kDuplicateString);
      case rtl::dupAccept:
        break;
    }
  }
  InsertItem(index, S, Object, Free);
  return index;
}

void StringList::InsertChecked(int Index, const QString& S, void* Object, Deleter Free) {
  if (fSorted) throw rtl::EListError(kSortedListError);
  if (Index < 0 || Index > Count()) rtl::RaiseListIndexError(Index);
  InsertItem(Index, S, Object, Free);
}

void StringList::InsertItem(int Index, const QString& S, void* Object, Deleter Free) {
  Changing();
  fItems.insert(fItems.begin() + Index, Item{S, Object, Free});
  Changed();
}

void StringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  if (fOwnsObjects) FreeObject(fItems[static_cast<size_t>(Index)]);
  fItems.erase(fItems.begin() + Index);
  Changed();
}

void StringList::Clear() {
  if (fItems.empty()) return;
  Changing();
  if (fOwnsObjects)
    for (auto it = fItems.rbegin(); it != fItems.rend(); ++it) FreeObject(*it);
  fItems.clear();
  Changed();
}

int StringList::IndexOf(const QString& S) const {
  if (fSorted) {
    int index = 0;
    return Find(S, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(fItems[static_cast<size_t>(i)].text, S) == 0) return i;
  return -1;
}

// Halves down to the first line not less than S. For "b" in a, b, b, c the range 0..4 shrinks to
// 0..2, 0..1 and 1..1, so Index is 1. The lines must already be in CompareStrings order.
bool StringList::Find(const QString& S, int& Index) const {
  int lo = 0, hi = Count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (CompareStrings(fItems[static_cast<size_t>(mid)].text, S) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Index = lo;
  return lo < Count() && CompareStrings(fItems[static_cast<size_t>(lo)].text, S) == 0;
}

void StringList::Sort() {
  if (fItems.size() < 2) return;
  Changing();
  std::stable_sort(fItems.begin(), fItems.end(),
                   [this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
  Changed();
}

void StringList::SetSorted(bool Value) {
  if (fSorted == Value) return;
  // Duplicates already present stay, because the duplicate policy is applied only when a line is
  // added.
  if (Value) Sort();
  fSorted = Value;
}

void StringList::SetCaseSensitive(bool Value) {
  if (fCaseSensitive == Value) return;
  // The flag changes before the sort, which must already compare by the new rule.
  fCaseSensitive = Value;
  if (fSorted) Sort();
}

void StringList::BeginUpdate() {
  // Announced before the count rises, since Changing is silent at any count above zero; EndUpdate
  // lowers the count first for the same reason.
  if (fUpdateCount == 0) Changing();
  ++fUpdateCount;
}

void StringList::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored, so the count cannot go negative.
  if (fUpdateCount == 0) return;
  if (--fUpdateCount == 0) Changed();
}

void StringList::Changing() {
  if (fUpdateCount == 0 && OnChanging) OnChanging(*this);
}

void StringList::Changed() {
  if (fUpdateCount == 0 && OnChange) OnChange(*this);
}

int StringList::CompareStrings(const QString& S1, const QString& S2) const {
  return rtl::CollateText(S1, S2, fCaseSensitive);
}

}  // namespace foundation
