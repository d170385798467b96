/*
 * Compiles filter parameters into tests and checks table records against them. Setup turns each
 * enabled, valid parameter into an element whose value is already in the column's stored form, so
 * Match compares raw record bytes without converting the value for every row. Elements hold copies
 * of the values, so later parameter changes take effect only after another Setup. They also hold
 * plain column pointers, which is why they are dropped when the table goes away. The parameters'
 * owner reports changes through one handler and can gather several changes into one call. The list
 * filters at the end join other filters by "and" or "or".
 */
#include "table/view_filter.h"

#include "rtl/ascii.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/collation.h"
#include "table/column.h"
#include "table/error.h"
#include "table/fixed/fixed_variant.h"
#include "table/record.h"
#include "table/table_column_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace table {

TVyxFilter::TVyxFilter(rtl::TPersistent* aOwner)
    : fParams(std::make_unique<TVyxParams>(this)), fOwner(aOwner) {
  fParams->SetOnUpdate(TCollectionEvent(this, &TVyxFilter::ParamsUpdate));
}

TVyxFilter::~TVyxFilter() {
  // The set's last updates must not reach a filter that is going away.
  if (fParams) fParams->SetOnUpdate(TCollectionEvent());
}

// Calls the handler at once, or only counts the change while a lock is held; LeaveChanges then
// reports all counted changes with a single call.
void TVyxFilter::Changed() {
  if (LockedCount > 0) {
    ++ChangeCount;
    return;
  }
  if (fOnChange) fOnChange(this);
}

// Locks nest, and only the outermost leave reports. A leave without a matching enter is ignored,
// so the counter cannot go below zero here.
void TVyxFilter::LeaveChanges() {
  if (LockedCount <= 0) return;
  if (--LockedCount == 0 && ChangeCount > 0) {
    // Reset before Changed runs, so that changes the handler makes under a new lock start counting
    // from zero.
    ChangeCount = 0;
    Changed();
  }
}

void TVyxFilter::SetActive(bool Value) {
  if (fActive == Value) return;
  fActive = Value;
  Changed();
}

void TVyxFilter::SetParams(const TVyxParams* Value) {
  fParams->Assign(Value);
  if (fActive) Changed();
}

// Independent of the active flag: a filter can be filled and still be switched off.
bool TVyxFilter::Filled() const { return fParams->Count() > 0 && fParams->Enabled(); }

void TVyxFilter::ParamsUpdate(rtl::TCollection*, rtl::TCollectionItem*) { Changed(); }

void TVyxFilter::AssignTo(rtl::TPersistent* Dest) const {
  auto* target = dynamic_cast<TVyxFilter*>(Dest);
  if (!target) {
    rtl::TPersistent::AssignTo(Dest);
    return;
  }
  // The lock folds the changes of the active flag and of the parameters into one report, made when
  // the guard leaves, also after an exception.
  target->EnterChanges();
  const rtl::ScopeGuard leave([target] { target->LeaveChanges(); });
  target->SetActive(fActive);
  target->SetParams(fParams.get());
}

// ---- row filters ----------------------------------------------------------

namespace {

// The types whose values a value list can hold in stored form.
bool IsListType(TVyxDataType T) {
  switch (T) {
    case dtShort: case dtSmall: case dtInteger: case dtInt64: case dtByte: case dtWord:
    case dtCardinal: case dtUInt64: case dtChar: case dtAnsiString: case dtMemoString: case dtWideString:
      return true;
    default:
      return false;
  }
}

// Groups types whose values count as alike when Compile narrows a list of columns. A type outside
// the groups is alike only to itself.
int TypeFamily(TVyxDataType T) {
  switch (T) {
    case dtChar: case dtAnsiString: case dtWideString: case dtMemoString:
      return 1000;
    case dtShort: case dtSmall: case dtInteger: case dtInt64: case dtByte: case dtWord:
    case dtCardinal: case dtUInt64: case dtDouble: case dtCurrency: case dtFixed:
      return 1001;
    case dtDateTime: case dtDate: case dtTime:
      return 1002;
    default:
      return int(T);
  }
}

// V as a 64-bit integer; a value beyond that range gives the limit on its side.
int64_t ClampedInt64(const rtl::Variant& V) {
  try {
    return V.ToInt64();
  } catch (const rtl::EVariantOverflowError&) {
    return V.ToDouble() < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
}

// V as a 32-bit integer, or the limits of the column's type when it overflows
// that conversion; a value that fits keeps its low-order bytes in narrower columns.
int64_t IntegerForColumn(TVyxDataType T, const rtl::Variant& V) {
  struct Limits { int64_t lo, hi; };
  Limits limits{};
  switch (T) {
    case dtShort: limits = {-128, 127}; break;
    case dtByte: limits = {0, 255}; break;
    case dtSmall: limits = {-32768, 32767}; break;
    case dtWord: limits = {0, 65535}; break;
    case dtInteger: limits = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}; break;
    case dtCardinal: limits = {0, 4294967295LL}; break;
    default: return ClampedInt64(V);
  }
  try {
    // dtCardinal goes through 64 bits because its upper half, from 2147483648 on, does not fit a
    // signed 32-bit integer.
    return T == dtCardinal ? V.ToInt64() : int64_t(V.ToInteger());
  } catch (const rtl::EVariantOverflowError&) {
    return V.ToDouble() < 0 ? limits.lo : limits.hi;
  }
}

// Wide text is kept as the row keeps it: UTF-16 code units, lengths in units.
QByteArray WideBytes(const QString& S) {
  return QByteArray(reinterpret_cast<const char*>(S.utf16()), S.size() * qsizetype(sizeof(char16_t)));
}

constexpr char16_t FoldAsciiCase(char16_t C) { return rtl::AsciiUpper(C); }

// Wide text ignores the case of a..z only.
bool WideContainsNoCase(const char16_t* Text, int N, const char16_t* Pattern, int M) {
  if (M <= 0 || !Text || M > N) return false;
  for (int i = 0; i + M <= N; ++i) {
    int k = 0;
    while (k < M && FoldAsciiCase(Text[i + k]) == FoldAsciiCase(Pattern[k])) ++k;
    if (k == M) return true;
  }
  return false;
}

// The filter value in the row's stored form; empty bytes for empty or null.
QByteArray ToStored(TVyxColumn* Column, const rtl::Variant& V) {
  if (V.IsEmpty() || V.IsNull()) return {};
  const TVyxDataType t = Column->DataType();
  auto bytes = [](const auto& x) { return QByteArray(reinterpret_cast<const char*>(&x), sizeof(x)); };
  switch (t) {
    case dtBoolean: return QByteArray(1, V.ToBoolean() ? 1 : 0);
    case dtShort: case dtByte: return bytes(uint8_t(IntegerForColumn(t, V)));
    case dtSmall: case dtWord: return bytes(uint16_t(IntegerForColumn(t, V)));
    case dtInteger: case dtCardinal: return bytes(uint32_t(IntegerForColumn(t, V)));
    case dtInt64: case dtUInt64: return bytes(ClampedInt64(V));
    case dtDouble: case dtDateTime: return bytes(V.ToDouble());
    case dtCurrency: return bytes(V.ToCurrency().Value);
    case dtDate: return bytes(int32_t(std::trunc(V.ToDateTime())) + rtl::kDateDelta);
    case dtTime: {
      const double d = V.ToDateTime();
      // The absolute fraction is the time of day even for negative dates: -1.25 gives 0.25, which
      // is six o'clock.
      const double frac = std::fabs(d - std::trunc(d));
      // A time within half a millisecond of midnight rounds up to a full day; the remainder brings
      // it back to 0.
      return bytes(int32_t(std::llround(frac * rtl::kMSecsPerDay) % int64_t(rtl::kMSecsPerDay)));
    }
    case dtFixed: {
      QByteArray out(int(kFixedStoredSize), Qt::Uninitialized);
      row_image::StoreFixed(out.data(), VarToFixed(V));
      return out;
    }
    case dtChar: case dtAnsiString: case dtMemoString:
      return rtl::UnicodeToAnsi(V.ToString());
    case dtWideString:
      return WideBytes(V.ToString());
    default:
      RaiseVyxError(QStringLiteral("CannotConvertValue"));
  }
}

// Tells whether a present value counts as empty, which is possible only for columns with
// caZeroEmpty. Text is empty at length zero, other types when they compare equal to zero bytes.
bool ZeroEmpty(TVyxColumn* Column, const void* Data, int Size, TVyxCompareModes Modes) {
  if (!Column->Attributes().Contains(caZeroEmpty)) return false;
  if (IsTextType(Column->DataType())) return Size == 0;
  static const uint8_t zero[16] = {};
  return CompareData(Column->DataType(), Data, zero, Size, Size, Modes) == 0;
}

// C is the sign of row value against filter value, so prGT means that the row's value is the
// greater one.
bool Decide(TVyxRelation R, int C) {
  switch (R) {
    case prEQ: case prEE: return C == 0;
    case prNE: return C != 0;
    case prGT: return C > 0;
    case prGE: return C >= 0;
    case prLT: return C < 0;
    case prLE: return C <= 0;
    default: return false;
  }
}

// One column of one test: sets R or leaves it as it stands.
void TestColumn(const TFilterElement& E, TVyxColumn* Column, TVyxRecord* Row, bool& R) {
  const void* data = nullptr;
  int size = 0;
  const bool present = Row->GetDataP(Column, data, size);
  const bool listEq = E.IsList && E.Relation == prEQ, listNe = E.IsList && E.Relation == prNE;
  if (!present) {
    switch (E.Relation) {
      // For an absent value a list answers by whether it had an empty entry: a list of null and 5
      // with prEQ accepts the row, and with prNE rejects it.
      case prEQ: case prGE: case prLE: case prCS: R = listEq ? E.IsEmpty : E.IsNull; break;
      case prNE: case prNS: R = listNe ? !E.IsEmpty : !E.IsNull; break;
      case prGT: case prLT: case prNN: case prBW: R = false; break;
      case prEN: break;
      case prEE: R = true; break;
    }
    return;
  }
  const TVyxCompareModes modes = E.Options.Contains(poPartial) ? TVyxCompareModes{coPartial} : TVyxCompareModes{};
  const TVyxDataType t = Column->DataType();
  // Must come before the IsNull check: these relations usually carry no value, and that check
  // would leave R as it is without looking at the row.
  if (E.Relation == prEN || E.Relation == prNN) {
    const bool empty = ZeroEmpty(Column, data, size, modes);
    R = E.Relation == prEN ? empty : !empty;
    return;
  }
  // A test without a value does not restrict rows that have one.
  if (E.IsNull) return;
  if (E.Relation == prEE && ZeroEmpty(Column, data, size, modes)) {
    R = true;
    return;
  }
  if (t == dtCustomData && (E.IsList || E.Relation == prCS || E.Relation == prNS)) {
    const rtl::Ref<rtl::IInterface> value = InterfaceAt(data);
    // A value that cannot be compared counts as no match, so prNE and prNS accept it.
    auto* comparable = dynamic_cast<IVyxComparable*>(value.get());
    const bool match =
        comparable && comparable->Matches(E.Custom.get(), E.Relation == prCS || E.Relation == prNS);
    R = (E.Relation == prNE || E.Relation == prNS) ? !match : match;
    return;
  }
  if (E.IsList) {
    VYX_ASSERT(E.Relation == prEQ || E.Relation == prNE || E.Relation == prEE,
               QStringLiteral("Only = and <> relations are supported for string lists"));
    bool found = false;
    if (!IsListType(t))
      found = false;
    else if (t == dtChar && Column->Length() == 1)
      found = size > 0 && E.CharList.contains(*static_cast<const char*>(data));
    else
      found = E.Strings && FindSortedBytes(*E.Strings, data, t == dtWideString ? size * 2 : size) >= 0;
    if (!IsListType(t)) {
      R = false;
      return;
    }
    R = E.Relation == prNE ? !found : found;
    return;
  }
  // The range checks on E.Relation here and below depend on the declared order of the relation
  // constants; reordering them changes which relations each type admits.
  if (t == dtChar || t == dtAnsiString || t == dtMemoString) {
    VYX_ASSERT(E.Relation <= prNS || E.Relation == prEE, rtl::Format("Unhandled relation: %s", RelationNames[E.Relation]));
    if (E.Relation == prCS || E.Relation == prNS) {
      const bool found = SearchBytesNoCase(E.Data.constData(), data, E.DataLen, size) != nullptr;
      R = E.Relation == prCS ? found : !found;
      return;
    }
    R = Decide(E.Relation, CompareAnsiOrder(data, E.Data.constData(), size, E.DataLen));
    return;
  }
  if (t == dtWideString) {
    VYX_ASSERT(E.Relation <= prNS || E.Relation == prEE, rtl::Format("Unhandled relation: %s", RelationNames[E.Relation]));
    if (E.Relation == prCS || E.Relation == prNS) {
      const bool found = WideContainsNoCase(static_cast<const char16_t*>(data), size,
                                            reinterpret_cast<const char16_t*>(E.Data.constData()), E.DataLen);
      R = E.Relation == prCS ? found : !found;
      return;
    }
    R = Decide(E.Relation, CompareData(t, data, E.Data.constData(), size, E.DataLen, {}));
    return;
  }
  VYX_ASSERT(E.Relation <= prLE || E.Relation == prEE || E.Relation == prBW, rtl::Format("Unhandled relation: %s",
             RelationNames[E.Relation]));
  // Data holds both bounds end to end and DataLen is the length of the lower one. For a dtInteger
  // column that is 8 bytes with DataLen 4, so the upper bound starts at offset 4. Both bounds are
  // inclusive.
  if (E.Relation == prBW) {
    const char* lo = E.Data.constData();
    const int hiLen = int(E.Data.size()) - E.DataLen;
    R = CompareData(t, data, lo, size, E.DataLen, modes) >= 0 &&
        CompareData(t, data, lo + E.DataLen, size, hiLen, modes) <= 0;
    return;
  }
  R = Decide(E.Relation, CompareData(t, data, E.Data.constData(), size, E.DataLen, modes));
}

bool TestElement(const TFilterElement& E, TVyxRecord* Row, bool R) {
  // One matching column is enough for most relations, so the loop stops at the first true. prNS is
  // the reverse: the text must be missing from each column, so the first false decides.
  auto stop = [&] { return E.Relation == prNS ? !R : R; };
  if (!E.Columns) {
    TestColumn(E, E.Column, Row, R);
    return R;
  }
  for (TVyxColumn* c : *E.Columns) {
    TestColumn(E, c, Row, R);
    if (stop()) break;
  }
  return R;
}

}  // namespace

TByteOrderStringList::TByteOrderStringList(TVyxColumn* Column) : fColumn(Column) {
  // Zero marks text entries of varying length; other types have a fixed width in bytes.
  fItemSize = IsTextType(Column->DataType()) ? 0 : Column->DataSize();
  SetCaseSensitive(true);
  SetDuplicates(rtl::dupIgnore);
  SetSorted(true);
}

// Fixed-width numbers are ordered by their stored bytes, not by value: in two bytes, 256 is 00 01
// and 1 is 01 00. That is enough, as the order serves only lookup and the removal of duplicates.
// Entries of an unexpected width are ordered by length alone.
int TByteOrderStringList::CompareStrings(const QByteArray& S1, const QByteArray& S2) const {
  if (fItemSize == 0 || (S1.size() == fItemSize && S2.size() == fItemSize))
    return CompareBytes(S1.constData(), S2.constData(), int(S1.size()), int(S2.size()));
  return int(S1.size() - S2.size());
}

// Stores the values in the column's stored form and returns whether any entry was null or empty
// text. Such entries are not stored; Compile keeps the answer in IsEmpty for rows without a value.
bool TByteOrderStringList::AddValues(const TVyxValues* Items) {
  bool hadEmpty = false;
  if (!Items || !IsListType(fColumn->DataType())) return false;
  for (int i = 0; i < Items->Count(); ++i) {
    const rtl::Variant& v = Items->GetItem(i)->Value();
    if (v.IsEmpty() || v.IsNull()) {
      hadEmpty = true;
      continue;
    }
    if (fColumn->DataType() == dtWideString) {
      const QString text = v.ToString();
      if (text.isEmpty())
        hadEmpty = true;
      else
        Add(WideBytes(text));
    } else if (fItemSize > 0) {
      const int64_t x = IntegerForColumn(fColumn->DataType(), v);
      QByteArray b(reinterpret_cast<const char*>(&x), sizeof(x));  // little-endian: low bytes first
      // Keeps as many low bytes as the column has: 300 in a two-byte column becomes 2C 01.
      Add(b.left(fItemSize));
    } else {
      const QByteArray text = rtl::UnicodeToAnsi(v.ToString());
      if (text.isEmpty())
        hadEmpty = true;
      else
        Add(text);
    }
  }
  return hadEmpty;
}

// Longer entries are left out because they can never equal a one-character column: A, B and CD
// give "AB".
QByteArray TByteOrderStringList::ToCharList() const {
  QByteArray out;
  for (int i = 0; i < Count(); ++i)
    if (Get(i).size() == 1) out += Get(i);
  return out;
}

TCustomFilter::TCustomFilter(TVyxTable* aTable) : fTable(aTable) {
  VYX_ASSERT(aTable != nullptr, QStringLiteral("TCustomFilter.Create: a table is required"));
  // Registered so that SubjectDestroyed can clear fTable; the destructor then has nothing left to
  // unregister.
  fTable->AppendSexton(rtl::Ref<IVyxSexton>(this));
}

TCustomFilter::~TCustomFilter() {
  Clear();
  if (fTable) fTable->RemoveSexton(rtl::Ref<IVyxSexton>(this));
}

void TCustomFilter::SubjectDestroyed(void* Sender) {
  if (Sender != fTable) return;
  fTable = nullptr;
  // The elements point to columns of the table that is going away, so they must go with it.
  Clear();
}

void TCustomFilter::Clear() {
  fItems.clear();
  fSkipped.clear();
}

// All elements must accept the row. Without elements every row passes, so a parameter that Setup
// skipped does not restrict anything.
bool TCustomFilter::Match(TVyxRecord* Row) const {
  for (const auto& e : fItems)
    if (!TestElement(*e, Row, true)) return false;
  return true;
}

// A lookup key in a test also counts as a test of its target field, provided that field is
// visible.
bool TCustomFilter::Contains(TVyxColumn* Column) const {
  auto tests = [Column](TVyxColumn* c) {
    return c == Column || (c->IsLookupKey() && c->TargetField() && c->TargetField()->Visible() &&
                           c->TargetField() == Column);
  };
  for (const auto& e : fItems) {
    if (tests(e->Column)) return true;
    if (e->Columns)
      for (TVyxColumn* c : *e->Columns)
        if (tests(c)) return true;
  }
  return false;
}

// The name may list several columns separated by semicolons. The first must exist, or the
// parameter fails; unknown later names are dropped. The first column also decides how the value is
// converted, unless the narrowing below replaces it.
std::unique_ptr<TFilterElement> TParamsFilter::Compile(const TVyxParam* P) const {
  const QStringList names = P->Name().split(QLatin1Char(';'));
  TVyxColumn* column = names[0].isEmpty() ? nullptr : fTable->Columns()->Find(names[0]);
  if (!column) RaiseVyxError(QStringLiteral("NameNotFound"));
  auto e = std::make_unique<TFilterElement>();
  TFilterColumns columns{column};
  for (int i = 1; i < names.size(); ++i)
    if (TVyxColumn* c = names[i].isEmpty() ? nullptr : fTable->Columns()->Find(names[i])) columns.push_back(c);

  const bool isList = P->Items()->Count() > 0;
  if (isList && column->DataType() != dtCustomData) {
    e->Strings = std::make_unique<TByteOrderStringList>(column);
    e->IsEmpty = e->Strings->AddValues(P->Items());
    if (column->DataType() == dtChar && column->Length() == 1) e->CharList = e->Strings->ToCharList();
  } else {
    const TVyxRelation r = P->Relation();
    // For these relations a lookup key is tested through its target as well as by itself.
    if (column->IsLookupKey() && (r == prCS || r == prNS || r == prEN || r == prNN)) {
      // Walks backwards so that an insertion does not shift the positions still to be visited.
      // Each target lands just before its key: keys A and B become target of A, A, target of B, B.
      for (size_t i = columns.size(); i-- > 0;)
        if (TVyxColumn* target = columns[i]->TargetField()) columns.insert(columns.begin() + long(i), target);
    }
    if ((r == prCS || r == prNS) && columns.size() > 1) {
      // The value is converted once for all columns, so those of another family than the first are
      // removed. With a numeric key and a text target the list is target, key; the key goes.
      const int family = TypeFamily(columns[0]->DataType());
      for (size_t i = columns.size() - 1; i >= 1; --i)
        if (TypeFamily(columns[i]->DataType()) != family) columns.erase(columns.begin() + long(i));
      // The leading column may itself have been removed; the value must then be converted for the
      // column that took its place.
      if (std::find(columns.begin(), columns.end(), column) == columns.end()) column = columns[0];
    }
    if (column->DataType() == dtCustomData) {
      // The column's handler turns every value (even an empty one) into one
      // comparison object; the element keeps it alive and stores its reference.
      if (!column->CustomData()) RaiseVyxError(QStringLiteral("CannotConvertValue"));
      const int n = isList ? P->Items()->Count() : 1;
      rtl::Variant values = rtl::VarArrayCreate(0, n - 1);
      for (int i = 0; i < n; ++i) values.PutElement(i, isList ? P->Items()->GetItem(i)->Value() : P->Value());
      e->Custom = column->CustomData()->CreateComparable(column, values);
      rtl::IInterface* raw = e->Custom.get();
      e->Data = QByteArray(reinterpret_cast<const char*>(&raw), sizeof(raw));
      e->DataLen = int32_t(sizeof(raw));
      e->IsNull = !raw;
    } else {
      const QByteArray first = ToStored(column, P->Value());
      const QByteArray second = r == prBW ? ToStored(column, P->Addon()) : QByteArray();
      // A range missing either bound counts as a whole as having no value.
      e->IsNull = first.isEmpty() || (r == prBW && second.isEmpty());
      // Lengths of wide text count its UTF-16 units, as the row's do.
      e->DataLen = int32_t(column->DataType() == dtWideString ? first.size() / 2 : first.size());
      e->Data = first + second;
      // Wide comparisons read up to a terminating zero unit, as in the row.
      if (column->DataType() == dtWideString) e->Data.append(2, '\0');
    }
  }
  e->Column = column;
  if (columns.size() > 1) e->Columns = std::make_unique<TFilterColumns>(std::move(columns));
  e->Relation = P->Relation();
  e->Options = P->Options();
  e->IsList = isList;
  return e;
}

// Replaces all former elements. Null or disabled parameters leave the filter empty, so it accepts
// every row.
void TParamsFilter::Setup(const TVyxParams* Params) {
  VYX_ASSERT(fTable != nullptr, QStringLiteral("TParamsFilter.Setup: the filter has no table"));
  Clear();
  if (!Params || !Params->Enabled()) return;
  for (int i = 0; i < Params->Count(); ++i) {
    const TVyxParam* p = Params->GetItem(i);
    if (!p->Enabled() || !p->Valid()) continue;
    try {
      fItems.push_back(Compile(p));
    } catch (const rtl::Exception& error) {
      // One parameter that cannot be compiled does not stop the others; its name and message are
      // kept in fSkipped. Disabled or invalid parameters are passed over without an entry.
      fSkipped << p->Name() + QStringLiteral(": ") + error.Message();
    }
  }
}

// Joins the filters by "and"; an empty list accepts every row.
bool TFilterList::Match(TVyxRecord* Row) const {
  for (const auto& f : fItems)
    if (!f->Match(Row)) return false;
  return true;
}

bool TAnyFilterList::Match(TVyxRecord* Row) const {
  // Without this an empty list would reject every row, since no filter could accept it.
  if (fItems.empty()) return true;
  for (const auto& f : fItems)
    if (f->Match(Row)) return true;
  return false;
}

}  // namespace table
