// String lists kept sorted with a fast comparison that ignores the user's
// locale: TSortedStringList (ordinal, or with only ASCII letters folded) and
// TFastStringList (always ordinal). Used as keyed lookups by code or name.
#pragma once

#include "foundation/text/string_list.h"

namespace foundation {

// Sorted from creation with the given duplicate policy. Case-sensitive lists
// compare code unit by code unit; the others fold only a..z to upper case, so
// 'abc' finds 'ABC' while 'Ä' still sorts after 'Z'.
class TSortedStringList : public StringList {
public:
  explicit TSortedStringList(rtl::TDuplicates ADuplicates);

protected:
  int CompareStrings(const QString& S1, const QString& S2) const override;
};

// Always sorted, searched and ordered code unit by code unit, whatever the
// case-sensitivity setting says.
class TFastStringList : public StringList {
public:
  TFastStringList();

protected:
  int CompareStrings(const QString& S1, const QString& S2) const override;
};

}  // namespace foundation
