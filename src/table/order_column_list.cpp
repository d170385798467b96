/*
 * Builds a list of sort columns from a comma-separated text and tells whether two such lists
 * describe the same order, directly or reversed. The case and direction flags stand in two arrays
 * parallel to the columns, so Setup and Clear change them together.
 */
#include "table/order_column_list.h"

#include "table/separated_text.h"
#include "table/sort_spec.h"

namespace table {

void TVyxOrderColumnList::Clear() {
  TVyxColumnList::Clear();
  fCaseless.clear();
  fDescends.clear();
}

void TVyxOrderColumnList::Setup(TVyxColumnList* Columns, const QString& Spec) {
  Clear();
  QStringList parts;
  SplitText(Spec, parts, QStringLiteral(","));
  fCaseless.assign(parts.size(), false);
  fDescends.assign(parts.size(), false);
  for (qsizetype i = 0; i < parts.size(); ++i) {
    TVyxSortOptions options;
    const QString name = ParseSortSpec(parts[i], options);
    TVyxColumn* column = Columns->GetName(name);
    Add(column);
    const bool nocase = options.Contains(soNoCase) || column->Occurences().Contains(coCaseless);
    switch (column->DataType()) {
      case dtChar:
      case dtAnsiString:
      case dtWideString:
      case dtMemoString:
        fCaseless[i] = nocase;
        break;
      default:
        // Case has no meaning for these types; a fixed false keeps a stray option from making
        // Match fail.
        fCaseless[i] = false;
    }
    fDescends[i] = options.Contains(soDescending);
  }
}

// Compares the first Count columns, -1 meaning the length of Other, so a longer list can match a
// shorter one. The first column fixes the direction: A up, B down against A down, B up is
// imReverse, against A up, B up imNothing.
TVyxIndexMatch TVyxOrderColumnList::Match(const TVyxOrderColumnList* Other, int Count) const {
  if (!Other) return imNothing;
  if (Count == -1) Count = Other->Count();
  if (Count < 1 || this->Count() < Count || Other->Count() < Count) return imNothing;
  TVyxIndexMatch result = imDirect;
  for (int i = 0; i < Count; ++i) {
    if (GetItem(i) != Other->GetItem(i) || fCaseless[i] != Other->fCaseless[i]) return imNothing;
    const bool sameDirection = fDescends[i] == Other->fDescends[i];
    if (result == imDirect) {
      if (!sameDirection) {
        if (i != 0) return imNothing;
        result = imReverse;
      }
    } else if (sameDirection) {
      return imNothing;
    }
  }
  return result;
}

}  // namespace table
