/*
 * Implements a list of strings with attached objects, optional sorting and change notifications.
 * Additions go through AddItem or InsertChecked into InsertItem, and edits are enclosed by
 * Changing and Changed, which stay silent inside an update bracket. While the list is sorted, its
 * lines must be ordered by CompareStrings, because Find relies on that for its binary search; Put
 * and InsertChecked therefore refuse to work on a sorted list.
 */
#include "foundation/string_list.h"

#include "rtl/exceptions.h"

#include <algorithm>

namespace foundation {

int CompareOrdinal(const QString& S1, const QString& S2) {
  return S1.compare(S2, Qt::CaseSensitive);
}

// Folds only a to z, by subtracting 32, so "b" (98) compares as "B" (66) and accented letters stay
// distinct. When the common part is equal the shorter string comes first: "ab" against "ABC" gives
// -1.
int CompareAsciiNoCase(const QString& S1, const QString& S2) {
  const char16_t* a = reinterpret_cast<const char16_t*>(S1.constData());
  const char16_t* b = reinterpret_cast<const char16_t*>(S2.constData());
  const qsizetype n = std::min(S1.size(), S2.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return S1.size() == S2.size() ? 0 : (S1.size() < S2.size() ? -1 : 1);
}

StringList::~StringList() {
  if (ownsObjects_)
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) FreeObject(*it);
}

void StringList::CheckIndex(int index) const {
  if (index < 0 || index >= Count()) rtl::RaiseListIndexError(index);
}

const QString& StringList::Get(int Index) const {
  CheckIndex(Index);
  return items_[static_cast<size_t>(Index)].text;
}

void StringList::Put(int Index, const QString& S) {
  if (sorted_) throw EListError(kSortedListError);
  CheckIndex(Index);
  Changing();
  items_[static_cast<size_t>(Index)].text = S;
  Changed();
}

void* StringList::GetObject(int Index) const {
  CheckIndex(Index);
  return items_[static_cast<size_t>(Index)].object;
}

void StringList::SetObject(int index, void* object, Deleter deleter) {
  CheckIndex(index);
  Changing();
  Item& item = items_[static_cast<size_t>(index)];
  item.object = object;
  item.deleter = deleter;
  Changed();
}

void StringList::FreeObject(Item& item) {
  // The pointer is cleared before the deleter runs, so the same item cannot be freed twice.
  if (item.object && item.deleter) item.deleter(std::exchange(item.object, nullptr));
}

int StringList::AddItem(const QString& S, void* object, Deleter deleter) {
  int index = Count();
  // Find also sets index when it returns false: it is then the position that keeps the order. For
  // an accepted duplicate it is the first equal line, so adding "b" to "a", "b", "b" inserts at 1,
  // ahead of the others.
  if (sorted_ && Find(S, index)) {
    switch (duplicates_) {
      // The object of a refused line is not taken: it stays the caller's.
      case dupIgnore:
        return index;
      case dupError:
        throw EListError(kDuplicateString);
      case dupAccept:
        break;
    }
  }
  InsertItem(index, S, object, deleter);
  return index;
}

void StringList::InsertChecked(int index, const QString& S, void* object, Deleter deleter) {
  if (sorted_) throw EListError(kSortedListError);
  if (index < 0 || index > Count()) rtl::RaiseListIndexError(index);
  InsertItem(index, S, object, deleter);
}

void StringList::InsertItem(int index, const QString& S, void* object, Deleter deleter) {
  Changing();
  items_.insert(items_.begin() + index, Item{S, object, deleter});
  Changed();
}

void StringList::Delete(int Index) {
  CheckIndex(Index);
  Changing();
  if (ownsObjects_) FreeObject(items_[static_cast<size_t>(Index)]);
  items_.erase(items_.begin() + Index);
  Changed();
}

void StringList::Clear() {
  if (items_.empty()) return;
  Changing();
  if (ownsObjects_)
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) FreeObject(*it);
  items_.clear();
  Changed();
}

int StringList::IndexOf(const QString& S) const {
  if (sorted_) {
    int index = 0;
    return Find(S, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(items_[static_cast<size_t>(i)].text, S) == 0) return i;
  return -1;
}

// Finds the first line not less than S, which is Count() when all are smaller. The result is
// meaningful only if the lines are ordered by CompareStrings.
bool StringList::Find(const QString& S, int& Index) const {
  int lo = 0, hi = Count();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (CompareStrings(items_[static_cast<size_t>(mid)].text, S) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  Index = lo;
  return lo < Count() && CompareStrings(items_[static_cast<size_t>(lo)].text, S) == 0;
}

void StringList::Sort() {
  if (items_.size() < 2) return;
  Changing();
  // A stable sort keeps equal lines, and the objects that travel with them, in their previous
  // order.
  std::stable_sort(items_.begin(), items_.end(),
                   [this](const Item& a, const Item& b) { return CompareStrings(a.text, b.text) < 0; });
  Changed();
}

void StringList::SetSorted(bool Value) {
  if (sorted_ == Value) return;
  // Sorting comes before the flag is set, so Find is not used on lines still out of order.
  if (Value) Sort();
  sorted_ = Value;
}

void StringList::SetCaseSensitive(bool Value) {
  if (caseSensitive_ == Value) return;
  caseSensitive_ = Value;
  // The setting changes what CompareStrings returns, so a sorted list must be put in order again.
  if (sorted_) Sort();
}

void StringList::BeginUpdate() {
  // Announced before the counter rises, since Changing is silent once it is above zero. Two nested
  // brackets thus give one OnChanging at the outer begin and one OnChange at the outer end.
  if (updateCount_ == 0) Changing();
  ++updateCount_;
}

void StringList::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) Changed();
}

void StringList::Changing() {
  if (updateCount_ == 0 && OnChanging) OnChanging(*this);
}

void StringList::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange(*this);
}

int StringList::CompareStrings(const QString& S1, const QString& S2) const {
  if (caseSensitive_) return QString::localeAwareCompare(S1, S2);
  return QString::localeAwareCompare(S1.toLower(), S2.toLower());
}

}  // namespace foundation
