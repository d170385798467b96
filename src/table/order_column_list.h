// The parsed sort order of a view: its columns in order, each caseless or not
// and descending or not, and the comparison of two orders that lets a view
// reuse another view's sort in the same or the reverse direction.
#pragma once

#include "table/column.h"

#include <vector>

namespace table {

enum TVyxIndexMatch : uint8_t { imNothing, imDirect, imReverse };

class TVyxOrderColumnList : public TVyxColumnList {
public:
  // No owner, not owning its columns, not a broadcaster.
  TVyxOrderColumnList() : TVyxColumnList(nullptr, false, false) {}

  // Fills the list from a sort text; a missing column raises "NameNotFound"
  // after the columns before it were added.
  void Setup(TVyxColumnList* Columns, const QString& Spec);
  // Count -1 means Other's column count.
  TVyxIndexMatch Match(const TVyxOrderColumnList* Other, int Count = -1) const;

  bool Caseless(int Index) const { return fCaseless[Index]; }
  bool Descends(int Index) const { return fDescends[Index]; }
  // Locate inverts the descending flags of a reversed request in place.
  void SetDescends(int Index, bool Value) { fDescends[Index] = Value; }
  void Clear() override;

private:
  std::vector<bool> fCaseless;
  std::vector<bool> fDescends;
};

}  // namespace table
