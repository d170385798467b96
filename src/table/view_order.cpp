// The order of a view and the searches in it: the comparer, the column-wise
// comparison, Locate and SortedSearch, and the public Find family.
#include "table/view.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/table_column_list.h"
#include "table/view_storage.h"

#include <algorithm>
#include <cstring>

namespace {

TVyxCompareOptions CompareOptionsOf(TVyxLocateOptions Options) {
  TVyxCompareOptions result;
  if (Options.Contains(loNoCase)) result.Include(coNoCase);
  if (Options.Contains(loPartial)) result.Include(coPartial);
  if (Options.Contains(loUseRowID)) result.Include(coUseRowID);
  return result;
}

// The raw value a comparison reads, straight from the image for a plain stored
// column of a row of the column's table held in memory and not being edited:
// the case of nearly every comparison in a search, kept free of a call. All
// else (computed, referenced, fixed-length or paged values, other states, a
// column of another table) goes through GetDataP and its checks.
inline bool ReadForCompare(TVyxRecord* Row, TVyxColumn* Column, const void*& Data, int& Size) {
  constexpr uint16_t kSpecialRead =
      (1u << coDontStore) | (1u << coDelayedCalc) | (1u << coReference) | (1u << coVirtualKey);
  if (Row->State() != rsRegular || (Column->Occurences().ToBits() & kSpecialRead) ||
      Row->RowFlags().Contains(rfSwapped) || Column->Owner() != Row->Table()->Columns())
    return Row->GetDataP(Column, Data, Size);
  const uint8_t* image = Row->Buffer().Original.Image;
  const uint8_t* slot = image + Column->DataOffset();
  switch (Column->DataType()) {
    case dtChar:
    case dtMemoString:
      return Row->GetDataP(Column, Data, Size);
    case dtAnsiString:
    case dtWideString:
      if (TVyxTableColumnList::IsNull(image, Column)) break;
      uint16_t length;
      std::memcpy(&length, slot, sizeof length);
      Size = length;
      Data = slot + 2;
      return true;
    default:
      if (TVyxTableColumnList::IsNull(image, Column)) break;
      Size = Column->DataSize();
      Data = slot;
      return true;
  }
  Data = nullptr;
  Size = 0;
  return false;
}

int CompareRowIDs(const TVyxRecord* Row1, const TVyxRecord* Row2) {
  const uint32_t a = Row1->RowID();
  const uint32_t b = Row2->RowID();
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

TVyxComparer TVyxView::GetComparer(TVyxCompareOptions Options) {
  fCompareOptions = Options;
  return TVyxComparer(this, &TVyxView::CompareRecords);
}

TComparator TVyxView::SortComparer(TVyxCompareOptions Options) {
  fCompareOptions = Options;
  return TComparator::Method<&TVyxView::CompareItems>(this);
}

int TVyxView::CompareRecords(TVyxRecord* Row1, TVyxRecord* Row2) {
  if (Row1 == Row2) return 0;
  if (fOnCompare) {
    const int result = fOnCompare(Row1, Row2);
    if (result != 0) return result;
  }
  if (fSorting == omOrder) {
    const int result = CompareColumns(Row1, fCompareColumnList, fCompareColumnCount, Row2, fCompareOptions);
    if (result != 0 || !fCompareOptions.Contains(coUseRowID)) return result;
  }
  return CompareRowIDs(Row1, Row2);
}

int TVyxView::CompareColumns(TVyxRecord* Row1, TVyxOrderColumnList* Columns, int Count, TVyxRecord* Row2,
                             TVyxCompareOptions Options) {
  TVyxColumnList* list = Columns;
  if (!list) list = Row1->Table()->Columns();
  const int total = list->Count();
  const int n = Count < 0 || Count > total ? total : Count;
  TVyxCompareModes modes;
  if (Options.Contains(coNoCase)) modes.Include(coNoCase);
  if (Options.Contains(coPartial)) modes.Include(coPartial);
  for (int i = 0; i < n; ++i) {
    TVyxColumn* column = list->GetItem(i);
    const void* data1;
    const void* data2;
    int size1, size2;
    const bool null1 = !ReadForCompare(Row1, column, data1, size1);
    const bool null2 = !ReadForCompare(Row2, column, data2, size2);
    // Nulls come after values whatever the direction.
    if (null1 || null2) {
      if (null1 && null2) continue;
      return null1 ? 1 : -1;
    }
    TVyxCompareModes columnModes = modes;
    if (Columns && Columns->Caseless(i)) columnModes.Include(coNoCase);
    int result = CompareData(column->DataType(), data1, data2, size1, size2, columnModes);
    if (result == 0) continue;
    if (Columns && Columns->Descends(i)) return result > 0 ? -1 : 1;
    return result;
  }
  return 0;
}

TVyxIndexMatch TVyxView::OrderMatch(TVyxOrderColumnList* Columns, int Count) {
  if (fSorting != omOrder) return imNothing;
  return fColumns->Match(Columns, Count);
}

void TVyxView::SortedSearch(TVyxRecord* Record, TVyxOrderColumnList* Columns, int Count, TVyxLocateOptions Options,
                            int& Index, bool& Found) {
  Index = Options.Contains(loNearest) ? 0 : -1;
  Found = false;
  if (fStorage->Records()->Count() == 0) return;
  struct RestoreCompareList {
    TVyxView* view;
    ~RestoreCompareList() {
      view->fCompareColumnList = view->fColumns.get();
      view->fCompareColumnCount = -1;
    }
  } restore{this};
  fCompareColumnList = Columns ? Columns : fColumns.get();
  fCompareColumnCount = Count;
  fStorage->Search(Record, Options, CompareOptionsOf(Options), Index, Found);
}

void TVyxView::Locate(TVyxRecord* Record, TVyxOrderColumnList* Columns, int Count, TVyxLocateOptions Options,
                      int& Index, bool& Found) {
  TVyxIndexMatch match = imNothing;
  if (fSorting == omOrder) match = Columns ? OrderMatch(Columns, Count) : imDirect;
  if (match != imNothing) {
    if (match == imReverse) {
      const int n = Count < 0 ? Columns->Count() : Count;
      for (int i = 0; i < n; ++i) Columns->SetDescends(i, !Columns->Descends(i));
    }
    SortedSearch(Record, Columns, Count, Options, Index, Found);
    return;
  }

  Index = -1;
  Found = false;
  if (Record->Table() == fTable && fTable && Record->Owner() == fTable->Records()) {
    Index = IndexOf(Record);
    Found = Index != -1;
  } else {
    TVyxCompareOptions compare;
    if (Options.Contains(loNoCase)) compare.Include(coNoCase);
    if (Options.Contains(loPartial)) compare.Include(coPartial);
    TVyxViewRecords* rows = fStorage->Records();
    const int count = rows->Count();
    for (int i = 0; i < count; ++i) {
      TVyxRecord* row = rows->GetItem(i);
      if (row == Record && Options.Contains(loNoKeyRow)) continue;
      if (CompareColumns(row, Columns, Count, Record, compare) == 0) {
        Index = i;
        Found = true;
        break;
      }
    }
  }
  if (!Found && Options.Contains(loNearest)) Index = fStorage->Records()->Count();
}

int TVyxView::IndexOf(TVyxRecord* Record) {
  if (!Record || Record->Table() != fTable) return -1;
  if (Record->RowID() == kNoRowID) {
    // A row not yet stored has no identity to look for, only its key.
    VYX_ASSERT(IsUniqueOrder(), rtl::Format("TVyxView.IndexOf(%s): a row that is not stored", fName));
    int index;
    bool found;
    SortedSearch(Record, nullptr, -1, {}, index, found);
    return found ? index : -1;
  }
  return fStorage->Find(Record);
}

namespace {

void CheckFindOptions(TVyxLocateOptions Options) {
  VYX_ASSERT(!Options.Contains(loNoKeyRow) && !Options.Contains(loUseRowID),
             "TVyxView.Find: loNoKeyRow and loUseRowID are not for callers");
}

}  // namespace

int TVyxView::Find(TVyxRecord* Record, TVyxLocateOptions Options) {
  CheckFindOptions(Options);
  if (!fActual) return -1;
  int index;
  bool found;
  Locate(Record, nullptr, -1, Options, index, found);
  return found ? index : -1;
}

TVyxView::TForcedLocator::TForcedLocator(TVyxRecord* Locator)
    : fLocator(Locator), fState(Locator->fRowState), fOldState(Locator->fOldState) {
  VYX_ASSERT(fState == rsDetached || fState == rsRegular || fState == rsDefaults,
             "TVyxView.Find: the locator is in use");
  if (fState != rsDefaults) fLocator->fOldState = fState;
  fLocator->fRowState = rsForced;
}

TVyxView::TForcedLocator::~TForcedLocator() {
  fLocator->fRowState = fState;
  fLocator->fOldState = fOldState;
}

int TVyxView::Find(const TVyxRowValues& Values, TVyxLocateOptions Options) {
  CheckFindOptions(Options);
  if (!fActual) return -1;
  const int orderCount = fColumns->Count();
  const int n = std::min(static_cast<int>(Values.size()), orderCount);
  TVyxRecord* locator = fTable->Locator();
  {
    TForcedLocator forced(locator);
    for (int i = 0; i < n; ++i) locator->SetDataC(fColumns->GetItem(i), Values[i]);
  }
  int index;
  bool found;
  if (n == orderCount) Locate(locator, nullptr, -1, Options, index, found);
  else Locate(locator, fColumns.get(), n, Options, index, found);
  return found ? index : -1;
}

int TVyxView::Find(const TVyxRowValues& Values, const QString& Columns, TVyxLocateOptions Options) {
  CheckFindOptions(Options);
  if (!fActual) return -1;
  VyxPtr<TVyxOrderColumnList> list(new TVyxOrderColumnList);
  list->Setup(fTable->Columns(), Columns);
  const int n = std::min(static_cast<int>(Values.size()), list->Count());
  TVyxRecord* locator = fTable->Locator();
  {
    TForcedLocator forced(locator);
    for (int i = 0; i < n; ++i) locator->SetDataC(list->GetItem(i), Values[i]);
  }
  int index;
  bool found;
  Locate(locator, list.get(), n, Options, index, found);
  return found ? index : -1;
}

int TVyxView::FindRow(TVyxRecord* Sample, const std::vector<TVyxColumn*>& Columns, TVyxLocateOptions Options) {
  CheckFindOptions(Options);
  if (!fActual) return -1;
  const int orderCount = fColumns->Count();
  const int n = std::min(static_cast<int>(Columns.size()), orderCount);
  TVyxRecord* locator = fTable->Locator();
  {
    TForcedLocator forced(locator);
    for (int i = 0; i < n; ++i) {
      const void* data;
      int size;
      if (Sample->GetDataP(Columns[i], data, size)) locator->SetDataP(fColumns->GetItem(i), data, size);
      else locator->SetDataP(fColumns->GetItem(i), nullptr, 0);
    }
  }
  int index;
  bool found;
  if (n == orderCount) Locate(locator, nullptr, -1, Options, index, found);
  else Locate(locator, fColumns.get(), n, Options, index, found);
  return found ? index : -1;
}
