/*
 * Keeps names and objects paired in one vector that stays in CompareStrings order. AddObject and
 * IndexOf both go through Find, so a lookup is a binary search and an insertion needs no later
 * sort. CompareStrings must remain a consistent total order, or Find goes to the wrong half.
 */
#include "table/ascii_name_list.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/error.h"

#include <algorithm>

namespace table {

int TVyxStringList::CompareStrings(const QString& S1, const QString& S2) const {
  if (fCaseSensitive) return S1.compare(S2, Qt::CaseSensitive);
  const qsizetype n = std::min(S1.size(), S2.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t a = S1[i].unicode(), b = S2[i].unicode();
    // Folding goes up to capitals, which places the underscore (95) after the letters: "a_" sorts
    // behind "ab", whose 'b' counts as 66.
    if (a >= u'a' && a <= u'z') a -= 32;
    if (b >= u'a' && b <= u'z') b -= 32;
    if (a != b) return a < b ? -1 : 1;
  }
  return S1.size() < S2.size() ? -1 : S1.size() > S2.size() ? 1 : 0;
}

bool TVyxStringList::Find(const QString& S, int& Index) const {
  int lo = 0, hi = Count() - 1;
  bool found = false;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const int c = CompareStrings(fItems[mid].first, S);
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid - 1;
      if (c == 0) found = true;  // keep going left: the first equal name
    }
  }
  Index = lo;
  return found;
}

int TVyxStringList::AddObject(const QString& S, void* Object) {
  for (QChar c : S)
    if (c.unicode() >= 128) RaiseVyxErrorFmt(QStringLiteral("NameNotAscii"), QString(c));
  int index;
  // Whether the name was found does not matter: a duplicate is accepted and goes in front of its
  // equals, so IndexOf then returns the newest one.
  Find(S, index);
  fItems.insert(fItems.begin() + index, {S, Object});
  return index;
}

int TVyxStringList::IndexOf(const QString& S) const {
  int index;
  return Find(S, index) ? index : -1;
}

int TVyxStringList::IndexOfObject(const void* Object) const {
  for (int i = 0; i < Count(); ++i)
    if (fItems[i].second == Object) return i;
  return -1;
}

void TVyxStringList::Delete(int Index) {
  VYX_ASSERT(Index >= 0 && Index < Count(), rtl::Format(rtl::kListIndexError, Index));
  fItems.erase(fItems.begin() + Index);
}

const QString& TVyxStringList::Strings(int Index) const {
  VYX_ASSERT(Index >= 0 && Index < Count(), rtl::Format(rtl::kListIndexError, Index));
  return fItems[Index].first;
}

void* TVyxStringList::Objects(int Index) const {
  VYX_ASSERT(Index >= 0 && Index < Count(), rtl::Format(rtl::kListIndexError, Index));
  return fItems[Index].second;
}

}  // namespace table
