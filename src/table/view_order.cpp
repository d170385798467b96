// The order of a view and the searches in it: the comparer, the column-wise
// comparison, Locate and SortedSearch, and the public Find family.
#include "table/view.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/collation.h"
#include "table/column.h"
#include "table/record_pager.h"
#include "table/row_image.h"
#include "table/order_key.h"
#include "table/table_column_list.h"
#include "table/view_storage.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace table {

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
// the case of nearly every comparison in a search, kept free of a call.
// 1 for a value, 0 for null, -1 for every other case (computed, referenced,
// fixed-length or paged values, other states, a column of another table),
// which goes through GetDataP and its checks.
// Char values are read here too: the keys of the market tables are Char.
inline int ReadPlainForCompare(TVyxRecord* Row, TVyxColumn* Column, const void*& Data, int& Size) {
  if (Row->State() != rsRegular || Column->ReadsSpecially() ||
      Row->RowFlags().Contains(rfSwapped) || Column->Owner() != Row->Table()->Columns())
    return -1;
  const uint8_t* image = Row->Buffer().Original.Image;
  const uint8_t* slot = row_image::Slot(image, Column);
  switch (Column->DataType()) {
    case dtMemoString:
      return -1;
    case dtChar:
      if (row_image::IsNull(image, Column)) break;
      Size = row_image::CharLength(slot, Column->Length());
      Data = slot;
      return 1;
    case dtAnsiString:
    case dtWideString:
      if (row_image::IsNull(image, Column)) break;
      Size = row_image::TextLength(slot);
      Data = row_image::TextChars(slot);
      return 1;
    default:
      if (row_image::IsNull(image, Column)) break;
      Size = Column->DataSize();
      Data = slot;
      return 1;
  }
  Data = nullptr;
  Size = 0;
  return 0;
}

inline bool ReadForCompare(TVyxRecord* Row, TVyxColumn* Column, const void*& Data, int& Size) {
  const int plain = ReadPlainForCompare(Row, Column, Data, Size);
  if (plain >= 0) return plain > 0;
  return Row->GetDataP(Column, Data, Size);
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

void TVyxView::ReadKeyValues(TVyxRecord* Key, TKeyValues& Values) {
  Values.Ready = false;
  if (fOnCompare || fSorting != omOrder || !fTable || Key->Table() != fTable || Key->RowFlags().Contains(rfSwapped))
    return;
  TVyxOrderColumnList* columns = fCompareColumnList;
  TVyxColumnList* list = columns;
  if (!list) list = fTable->Columns();
  const int total = list->Count();
  const int n = fCompareColumnCount < 0 || fCompareColumnCount > total ? total : fCompareColumnCount;
  if (n > TKeyValues::kMaxColumns) return;
  TVyxCompareModes modes;
  if (fCompareOptions.Contains(coNoCase)) modes.Include(coNoCase);
  if (fCompareOptions.Contains(coPartial)) modes.Include(coPartial);
  for (int i = 0; i < n; ++i) {
    TVyxColumn* column = list->GetItem(i);
    // Reading such a column may compute, resolve or page in: it is read per comparison.
    if (column->ReadsSpecially() || column->Owner() != fTable->Columns() || ReadsPagedOutRows(nullptr, column)) return;
    TKeyValues::Value& v = Values.Values[i];
    v.Column = column;
    v.Null = !ReadForCompare(Key, column, v.Data, v.Size);
    v.Modes = modes;
    if (columns && columns->Caseless(i)) v.Modes.Include(coNoCase);
    v.Descends = columns && columns->Descends(i);
  }
  Values.Count = n;
  Values.Ready = true;
}

int TVyxView::CompareWithKey(TVyxRecord* Row, TVyxRecord* Key, const TKeyValues& Values) {
  if (Row == Key) return 0;
  for (int i = 0; i < Values.Count; ++i) {
    const TKeyValues::Value& v = Values.Values[i];
    const void* data;
    int size;
    const bool null = !ReadForCompare(Row, v.Column, data, size);
    if (null || v.Null) {
      if (null && v.Null) continue;
      return null ? 1 : -1;
    }
    const int result = CompareData(v.Column->DataType(), data, v.Data, size, v.Size, v.Modes);
    if (result == 0) continue;
    if (v.Descends) return result > 0 ? -1 : 1;
    return result;
  }
  return fCompareOptions.Contains(coUseRowID) ? CompareRowIDs(Row, Key) : 0;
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

// ---- order keys ---------------------------------------------------------------

namespace {

// The bits of a key below its top two.
constexpr int kKeyBits = 62;
// The longest text a key tells exactly as its first column.
constexpr int kLongestExactText = 6;

bool KeyedColumn(TVyxView* View, TVyxColumn* Column) {
  if (Column->ReadsSpecially() || Column->Owner() != View->Table()->Columns()) return false;
  switch (Column->DataType()) {
    case dtShort:
    case dtSmall:
    case dtInteger:
    case dtDate:
    case dtByte:
    case dtWord:
    case dtCardinal:
    case dtInt64:
    case dtUInt64:
    case dtCurrency:
    case dtDouble:
    case dtChar:
    case dtAnsiString: return true;
    default: return false;
  }
}

// The width of a number type of up to 32 bits, 0 for any other type.
int ExactWidth(TVyxDataType Type) {
  switch (Type) {
    case dtShort:
    case dtByte: return 8;
    case dtSmall:
    case dtWord: return 16;
    case dtInteger:
    case dtDate:
    case dtCardinal: return 32;
    default: return 0;
  }
}

// The width of a column's exact number (see ExactValue), 0 when it has none.
int ExactBitsOf(TVyxColumn* Column) {
  const TVyxDataType type = Column->DataType();
  if (type != dtAnsiString && type != dtChar) return ExactWidth(type);
  const int length = Column->Length();
  if (length < 1 || length > kLongestExactText) return 0;
  // A Char value ends at its first byte 0, so the padding alone tells its length.
  return 8 * length + (type == dtChar ? 0 : std::bit_width(unsigned(length)));
}

// A number that two values share exactly when the comparison finds them
// equal, and that orders them as it does: the characters' ranks padded with
// rank 0 (byte 0's) to the column's length, then the length, which puts "AB"
// before "AB\0" as the comparison does. False for a text longer than Length.
bool ExactValue(TVyxDataType Type, bool Caseless, int Length, const void* Data, int Size, uint64_t& Value) {
  switch (Type) {
    case dtShort: Value = uint8_t(LoadAt<int8_t>(Data)) ^ 0x80u; return true;
    case dtByte: Value = LoadAt<uint8_t>(Data); return true;
    case dtSmall: Value = uint16_t(LoadAt<int16_t>(Data)) ^ 0x8000u; return true;
    case dtWord: Value = LoadAt<uint16_t>(Data); return true;
    case dtInteger:
    case dtDate: Value = uint32_t(LoadAt<int32_t>(Data)) ^ 0x80000000u; return true;
    case dtCardinal: Value = LoadAt<uint32_t>(Data); return true;
    case dtChar:
    case dtAnsiString: {
      if (Size > Length) return false;
      const auto& ranks = Caseless ? ByteOrderNoCase : ByteOrder;
      const auto* text = static_cast<const uint8_t*>(Data);
      uint64_t v = 0;
      for (int i = 0; i < Length; ++i) {
        const uint8_t rank = i < Size ? ranks[text[i]] : 0u;
        // Only the padding may rank 0 where the length is not kept.
        if (rank == 0 && i < Size && Type == dtChar) return false;
        v = (v << 8) | rank;
      }
      Value = Type == dtChar ? v : (v << std::bit_width(unsigned(Length))) | uint64_t(Size);
      return true;
    }
    default: return false;
  }
}

// A number in the value's order whose leading bits are its most telling,
// equal for values that compare equal; false for a value with no order (NaN).
bool LeadingValue(TVyxDataType Type, bool Caseless, const void* Data, int Size, uint64_t& Value) {
  constexpr uint64_t kSign = uint64_t(1) << 63;
  switch (Type) {
    case dtShort:
    case dtByte:
    case dtSmall:
    case dtWord:
    case dtInteger:
    case dtDate:
    case dtCardinal: {
      uint64_t v;
      ExactValue(Type, false, 0, Data, Size, v);
      Value = v << (64 - ExactWidth(Type));
      return true;
    }
    case dtInt64:
    case dtUInt64:
    case dtCurrency: Value = uint64_t(LoadAt<int64_t>(Data)) ^ kSign; return true;
    case dtDouble: {
      double d = LoadAt<double>(Data);
      if (d != d) return false;
      if (d == 0) d = 0;
      const uint64_t bits = std::bit_cast<uint64_t>(d);
      Value = bits & kSign ? ~bits : bits | kSign;
      return true;
    }
    case dtChar:
    case dtAnsiString: {
      const auto& ranks = Caseless ? ByteOrderNoCase : ByteOrder;
      const auto* text = static_cast<const uint8_t*>(Data);
      uint64_t v = 0;
      for (int i = 0; i < 8; ++i) v = (v << 8) | (i < Size ? ranks[text[i]] : 0u);
      Value = v;
      return true;
    }
    default: return false;
  }
}

// Reads a key column: 1 for a value, 0 for null, -1 when a stored key cannot
// read it.
int ReadKeyColumn(TVyxRecord* Row, TVyxColumn* Column, bool Stored, const void*& Data, int& Size) {
  const int read = ReadPlainForCompare(Row, Column, Data, Size);
  if (read >= 0 || Stored) return read;
  return Row->GetDataP(Column, Data, Size) ? 1 : 0;
}

// The key of a plan with a second column: the first column exactly in the
// high bits, the leading bits of the second below, each in its direction.
uint64_t TwoColumnKey(const TOrderKeyPlan& Plan, TVyxRecord* Row, bool Stored) {
  const void* data = nullptr;
  int size = 0;
  int read = ReadKeyColumn(Row, Plan.Column, Stored, data, size);
  if (read < 0) return 0;
  if (read == 0) return UINT64_MAX;
  uint64_t first;
  if (!ExactValue(Plan.Type, Plan.Caseless, Plan.FirstLength, data, size, first)) return 0;
  if (Plan.Descends) first = ((uint64_t(1) << Plan.FirstBits) - 1) - first;
  const int rest = kKeyBits - Plan.FirstBits;
  const uint64_t restMask = (uint64_t(1) << rest) - 1;
  read = ReadKeyColumn(Row, Plan.Then, Stored, data, size);
  if (read < 0) return 0;
  uint64_t second = restMask;  // nulls after values in either direction
  if (read > 0) {
    uint64_t leading;
    if (!LeadingValue(Plan.ThenType, Plan.ThenCaseless, data, size, leading)) return 0;
    second = leading >> (64 - rest);
    if (Plan.ThenDescends) second = restMask - second;
  }
  return 1 + ((first << rest) | second);
}

}  // namespace

bool OrderKeyPlanOf(TVyxView* View, TOrderKeyPlan& Plan) {
  Plan = TOrderKeyPlan();
  TVyxOrderColumnList* columns = View->Columns();
  if (View->Sorting() != omOrder || View->OnCompare() || !columns || columns->Count() == 0 || !View->Table())
    return false;
  TVyxColumn* column = columns->GetItem(0);
  if (!KeyedColumn(View, column)) return false;
  Plan.Column = column;
  Plan.Type = column->DataType();
  Plan.Descends = columns->Descends(0);
  Plan.Caseless = columns->Caseless(0);
  if (columns->Count() < 2) return true;
  const int firstBits = ExactBitsOf(column);
  TVyxColumn* then = columns->GetItem(1);
  if (firstBits == 0 || kKeyBits - firstBits < 8 || !KeyedColumn(View, then)) return true;
  Plan.Then = then;
  Plan.ThenType = then->DataType();
  Plan.ThenDescends = columns->Descends(1);
  Plan.ThenCaseless = columns->Caseless(1);
  Plan.FirstLength = IsSingleByteText(Plan.Type) ? column->Length() : 0;
  Plan.FirstBits = firstBits;
  return true;
}

uint64_t OrderKeyOf(const TOrderKeyPlan& Plan, TVyxRecord* Row, bool Stored) {
  if (Plan.Then) return TwoColumnKey(Plan, Row, Stored);
  const void* data = nullptr;
  int size = 0;
  int read = ReadPlainForCompare(Row, Plan.Column, data, size);
  if (read < 0) {
    if (Stored) return 0;
    read = Row->GetDataP(Plan.Column, data, size) ? 1 : 0;
  }
  if (read == 0) return UINT64_MAX;
  // A number below 2^62 in the column's own order: exact for values of up to 32
  // bits, the leading 62 bits of wider ones.
  auto fromSmall = [](int64_t v) { return uint64_t(v + (int64_t(1) << 31)); };
  auto fromWide = [](uint64_t ordered) { return ordered >> 2; };
  constexpr uint64_t kSign = uint64_t(1) << 63;
  uint64_t u = 0;
  switch (Plan.Type) {
    case dtShort: u = fromSmall(LoadAt<int8_t>(data)); break;
    case dtSmall: u = fromSmall(LoadAt<int16_t>(data)); break;
    case dtInteger:
    case dtDate: u = fromSmall(LoadAt<int32_t>(data)); break;
    case dtByte: u = LoadAt<uint8_t>(data); break;
    case dtWord: u = LoadAt<uint16_t>(data); break;
    case dtCardinal: u = LoadAt<uint32_t>(data); break;
    case dtInt64:
    case dtUInt64:
    case dtCurrency: u = fromWide(uint64_t(LoadAt<int64_t>(data)) ^ kSign); break;
    case dtDouble: {
      double d = LoadAt<double>(data);
      if (d != d) return 0;  // a NaN compares equal to everything
      if (d == 0) d = 0;     // and -0 equal to 0
      const uint64_t bits = std::bit_cast<uint64_t>(d);
      u = fromWide(bits & kSign ? ~bits : bits | kSign);
      break;
    }
    case dtChar:
    case dtAnsiString: {
      // The ranks of the first eight characters; a shorter text ranks as if
      // followed by byte 0, which keeps it no later than its longer equals.
      const auto& ranks = Plan.Caseless ? ByteOrderNoCase : ByteOrder;
      const auto* text = static_cast<const uint8_t*>(data);
      uint64_t ordered = 0;
      for (int i = 0; i < 8; ++i) ordered = (ordered << 8) | (i < size ? ranks[text[i]] : 0u);
      u = fromWide(ordered);
      break;
    }
    default: return 0;
  }
  // 0 (no key) stays below every key and the null key above.
  constexpr uint64_t kTop = (uint64_t(1) << 62) - 1;
  return 1 + (Plan.Descends ? kTop - u : u);
}

}  // namespace table
