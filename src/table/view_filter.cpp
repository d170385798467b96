#include "table/view_filter.h"

#include "rtl/code_page.h"
#include "rtl/format.h"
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

void TVyxFilter::Changed() {
  if (LockedCount > 0) {
    ++ChangeCount;
    return;
  }
  if (fOnChange) fOnChange(this);
}

void TVyxFilter::LeaveChanges() {
  if (LockedCount <= 0) return;
  if (--LockedCount == 0 && ChangeCount > 0) {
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

bool TVyxFilter::Filled() const { return fParams->Count() > 0 && fParams->Enabled(); }

void TVyxFilter::ParamsUpdate(rtl::TCollection*, rtl::TCollectionItem*) { Changed(); }

void TVyxFilter::AssignTo(rtl::TPersistent* Dest) const {
  auto* target = dynamic_cast<TVyxFilter*>(Dest);
  if (!target) {
    rtl::TPersistent::AssignTo(Dest);
    return;
  }
  target->EnterChanges();
  try {
    target->SetActive(fActive);
    target->SetParams(fParams.get());
  } catch (...) {
    target->LeaveChanges();
    throw;
  }
  target->LeaveChanges();
}

// ---- row filters ----------------------------------------------------------

namespace {

// The types whose values a value list can hold in stored form.
bool IsListType(TVyxDataType t) {
  switch (t) {
    case dtShort: case dtSmall: case dtInteger: case dtInt64: case dtByte: case dtWord:
    case dtCardinal: case dtUInt64: case dtChar: case dtAnsiString: case dtMemoString: case dtWideString:
      return true;
    default:
      return false;
  }
}

int TypeFamily(TVyxDataType t) {
  switch (t) {
    case dtChar: case dtAnsiString: case dtWideString: case dtMemoString:
      return 1000;
    case dtShort: case dtSmall: case dtInteger: case dtInt64: case dtByte: case dtWord:
    case dtCardinal: case dtUInt64: case dtDouble: case dtCurrency: case dtFixed:
      return 1001;
    case dtDateTime: case dtDate: case dtTime:
      return 1002;
    default:
      return int(t);
  }
}

// V as a 64-bit integer; a value beyond that range gives the limit on its side.
int64_t ClampedInt64(const rtl::Variant& V) {
  try {
    return V.ToInt64();
  } catch (const EVariantOverflowError&) {
    return V.ToDouble() < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
}

// V as a 32-bit integer, or the limits of the column's type when it overflows
// that conversion; a value that fits keeps its low-order bytes in narrower columns.
int64_t IntegerForColumn(TVyxDataType t, const rtl::Variant& V) {
  struct Limits { int64_t lo, hi; };
  Limits limits{};
  switch (t) {
    case dtShort: limits = {-128, 127}; break;
    case dtByte: limits = {0, 255}; break;
    case dtSmall: limits = {-32768, 32767}; break;
    case dtWord: limits = {0, 65535}; break;
    case dtInteger: limits = {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()}; break;
    case dtCardinal: limits = {0, 4294967295LL}; break;
    default: return ClampedInt64(V);
  }
  try {
    return t == dtCardinal ? V.ToInt64() : int64_t(V.ToInteger());
  } catch (const EVariantOverflowError&) {
    return V.ToDouble() < 0 ? limits.lo : limits.hi;
  }
}

// Wide text is kept as the row keeps it: UTF-16 code units, lengths in units.
QByteArray WideBytes(const QString& s) {
  return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * qsizetype(sizeof(char16_t)));
}

char16_t FoldAsciiCase(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

// Wide text ignores the case of a..z only.
bool WideContainsNoCase(const char16_t* text, int n, const char16_t* pattern, int m) {
  if (m <= 0 || !text || m > n) return false;
  for (int i = 0; i + m <= n; ++i) {
    int k = 0;
    while (k < m && FoldAsciiCase(text[i + k]) == FoldAsciiCase(pattern[k])) ++k;
    if (k == m) return true;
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
    case dtDate: return bytes(int32_t(std::trunc(V.ToDateTime())) + 693594);
    case dtTime: {
      const double d = V.ToDateTime();
      const double frac = std::fabs(d - std::trunc(d));
      return bytes(int32_t(std::llround(frac * 86400000.0)) % 86400000);
    }
    case dtFixed: {
      const TFixed f = VarToFixed(V);
      QByteArray out = bytes(f.Value);
      out += bytes(f.Scale);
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

bool ZeroEmpty(TVyxColumn* Column, const void* Data, int Size, TVyxCompareModes Modes) {
  if (!Column->Attributes().Contains(caZeroEmpty)) return false;
  if (IsTextType(Column->DataType())) return Size == 0;
  static const uint8_t zero[16] = {};
  return CompareData(Column->DataType(), Data, zero, Size, Size, Modes) == 0;
}

bool Decide(TVyxRelation r, int c) {
  switch (r) {
    case prEQ: case prEE: return c == 0;
    case prNE: return c != 0;
    case prGT: return c > 0;
    case prGE: return c >= 0;
    case prLT: return c < 0;
    case prLE: return c <= 0;
    default: return false;
  }
}

// One column of one test: sets R or leaves it as it stands.
void TestColumn(const TFilterElement& e, TVyxColumn* column, TVyxRecord* row, bool& R) {
  const void* data = nullptr;
  int size = 0;
  const bool present = row->GetDataP(column, data, size);
  const bool listEq = e.IsList && e.Relation == prEQ, listNe = e.IsList && e.Relation == prNE;
  if (!present) {
    switch (e.Relation) {
      case prEQ: case prGE: case prLE: case prCS: R = listEq ? e.IsEmpty : e.IsNull; break;
      case prNE: case prNS: R = listNe ? !e.IsEmpty : !e.IsNull; break;
      case prGT: case prLT: case prNN: case prBW: R = false; break;
      case prEN: break;
      case prEE: R = true; break;
    }
    return;
  }
  const TVyxCompareModes modes = e.Options.Contains(poPartial) ? TVyxCompareModes{coPartial} : TVyxCompareModes{};
  const TVyxDataType t = column->DataType();
  if (e.Relation == prEN || e.Relation == prNN) {
    const bool empty = ZeroEmpty(column, data, size, modes);
    R = e.Relation == prEN ? empty : !empty;
    return;
  }
  if (e.IsNull) return;
  if (e.Relation == prEE && ZeroEmpty(column, data, size, modes)) {
    R = true;
    return;
  }
  if (t == dtCustomData && (e.IsList || e.Relation == prCS || e.Relation == prNS)) {
    const rtl::Ref<rtl::IInterface> value = InterfaceAt(data);
    auto* comparable = dynamic_cast<IVyxComparable*>(value.get());
    const bool match =
        comparable && comparable->Matches(e.Custom.get(), e.Relation == prCS || e.Relation == prNS);
    R = (e.Relation == prNE || e.Relation == prNS) ? !match : match;
    return;
  }
  if (e.IsList) {
    VYX_ASSERT(e.Relation == prEQ || e.Relation == prNE || e.Relation == prEE,
               QStringLiteral("Only = and <> relations are supported for string lists"));
    bool found = false;
    if (!IsListType(t))
      found = false;
    else if (t == dtChar && column->Length() == 1)
      found = size > 0 && e.CharList.contains(*static_cast<const char*>(data));
    else
      found = e.Strings && FindSortedBytes(*e.Strings, data, t == dtWideString ? size * 2 : size) >= 0;
    if (!IsListType(t)) {
      R = false;
      return;
    }
    R = e.Relation == prNE ? !found : found;
    return;
  }
  if (t == dtChar || t == dtAnsiString || t == dtMemoString) {
    VYX_ASSERT(e.Relation <= prNS || e.Relation == prEE, rtl::Format("Unhandled relation: %s", RelationNames[e.Relation]));
    if (e.Relation == prCS || e.Relation == prNS) {
      const bool found = SearchBytesNoCase(e.Data.constData(), data, e.DataLen, size) != nullptr;
      R = e.Relation == prCS ? found : !found;
      return;
    }
    R = Decide(e.Relation, CompareAnsiOrder(data, e.Data.constData(), size, e.DataLen));
    return;
  }
  if (t == dtWideString) {
    VYX_ASSERT(e.Relation <= prNS || e.Relation == prEE, rtl::Format("Unhandled relation: %s", RelationNames[e.Relation]));
    if (e.Relation == prCS || e.Relation == prNS) {
      const bool found = WideContainsNoCase(static_cast<const char16_t*>(data), size,
                                            reinterpret_cast<const char16_t*>(e.Data.constData()), e.DataLen);
      R = e.Relation == prCS ? found : !found;
      return;
    }
    R = Decide(e.Relation, CompareData(t, data, e.Data.constData(), size, e.DataLen, {}));
    return;
  }
  VYX_ASSERT(e.Relation <= prLE || e.Relation == prEE || e.Relation == prBW, rtl::Format("Unhandled relation: %s",
             RelationNames[e.Relation]));
  if (e.Relation == prBW) {
    const char* lo = e.Data.constData();
    const int hiLen = int(e.Data.size()) - e.DataLen;
    R = CompareData(t, data, lo, size, e.DataLen, modes) >= 0 &&
        CompareData(t, data, lo + e.DataLen, size, hiLen, modes) <= 0;
    return;
  }
  R = Decide(e.Relation, CompareData(t, data, e.Data.constData(), size, e.DataLen, modes));
}

bool TestElement(const TFilterElement& e, TVyxRecord* row, bool R) {
  auto stop = [&] { return e.Relation == prNS ? !R : R; };
  if (!e.Columns) {
    TestColumn(e, e.Column, row, R);
    return R;
  }
  for (TVyxColumn* c : *e.Columns) {
    TestColumn(e, c, row, R);
    if (stop()) break;
  }
  return R;
}

}  // namespace

TByteOrderStringList::TByteOrderStringList(TVyxColumn* Column) : fColumn(Column) {
  fItemSize = IsTextType(Column->DataType()) ? 0 : Column->DataSize();
  SetCaseSensitive(true);
  SetDuplicates(dupIgnore);
  SetSorted(true);
}

int TByteOrderStringList::CompareStrings(const QByteArray& S1, const QByteArray& S2) const {
  if (fItemSize == 0 || (S1.size() == fItemSize && S2.size() == fItemSize))
    return CompareBytes(S1.constData(), S2.constData(), int(S1.size()), int(S2.size()));
  return int(S1.size() - S2.size());
}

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

QByteArray TByteOrderStringList::ToCharList() const {
  QByteArray out;
  for (int i = 0; i < Count(); ++i)
    if (Get(i).size() == 1) out += Get(i);
  return out;
}

TCustomFilter::TCustomFilter(TVyxTable* aTable) : fTable(aTable) {
  VYX_ASSERT(aTable != nullptr, QStringLiteral("TCustomFilter.Create: a table is required"));
  fTable->AppendSexton(rtl::Ref<IVyxSexton>(this));
}

TCustomFilter::~TCustomFilter() {
  Clear();
  if (fTable) fTable->RemoveSexton(rtl::Ref<IVyxSexton>(this));
}

void TCustomFilter::SubjectDestroyed(void* Sender) {
  if (Sender != fTable) return;
  fTable = nullptr;
  Clear();
}

void TCustomFilter::Clear() {
  fItems.clear();
  fSkipped.clear();
}

bool TCustomFilter::Match(TVyxRecord* Row) const {
  for (const auto& e : fItems)
    if (!TestElement(*e, Row, true)) return false;
  return true;
}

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
    if (column->IsLookupKey() && (r == prCS || r == prNS || r == prEN || r == prNN)) {
      for (size_t i = columns.size(); i-- > 0;)
        if (TVyxColumn* target = columns[i]->TargetField()) columns.insert(columns.begin() + long(i), target);
    }
    if ((r == prCS || r == prNS) && columns.size() > 1) {
      const int family = TypeFamily(columns[0]->DataType());
      for (size_t i = columns.size() - 1; i >= 1; --i)
        if (TypeFamily(columns[i]->DataType()) != family) columns.erase(columns.begin() + long(i));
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
      fSkipped << p->Name() + QStringLiteral(": ") + error.Message();
    }
  }
}

bool TFilterList::Match(TVyxRecord* Row) const {
  for (const auto& f : fItems)
    if (!f->Match(Row)) return false;
  return true;
}

bool TAnyFilterList::Match(TVyxRecord* Row) const {
  if (fItems.empty()) return true;
  for (const auto& f : fItems)
    if (f->Match(Row)) return true;
  return false;
}

}  // namespace table
