/*
 * Sets up the sorted lists and their locale-free comparisons; sorting is switched on while the
 * list is still empty, so each later Add finds its place by halving.
 */
#include "foundation/text/sorted_string_list.h"

namespace foundation {

TSortedStringList::TSortedStringList(rtl::TDuplicates ADuplicates) {
  SetDuplicates(ADuplicates);
  SetSorted(true);
}

int TSortedStringList::CompareStrings(const QString& S1, const QString& S2) const {
  return CaseSensitive() ? CompareOrdinal(S1, S2) : rtl::CompareAsciiNoCase(S1, S2);
}

TFastStringList::TFastStringList() { SetSorted(true); }

int TFastStringList::CompareStrings(const QString& S1, const QString& S2) const {
  return CompareOrdinal(S1, S2);
}

}  // namespace foundation
