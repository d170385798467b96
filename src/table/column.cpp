/*
 * Keeps a column's settings and turns its values into text. Most setters return early when nothing
 * changes and otherwise run the change between a prepare and a confirm notification, whose flag
 * tells structural changes from cosmetic ones. Type and length together decide the slot size, so
 * the setters of both recompute it; expression and value handler together decide whether the
 * column counts as calculated. ForeignKey ties a column to a master table, and LookupValue reads
 * through the master of its target column. The provider feeds the columns of one row to an
 * expression and needs that row set before it can give values.
 */
#include "table/column.h"
#include "table/row_image.h"

#include "rtl/ascii.h"
#include "rtl/date_time.h"
#include "rtl/float_text.h"
#include "rtl/format_settings.h"
#include "rtl/number_format.h"
#include "table/error.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/record.h"
#include "table/separated_text.h"
#include "table/sort_spec.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

#include <algorithm>

namespace table {

namespace {

// The attributes whose change may change the layout or the calculation.
constexpr TVyxAttribute kStructural[] = {caCalculated, caCaseless,  caDelayedCalc,
                                         caVirtualKey, caDontStore, caLazyLookup};

// Covers the signed and unsigned widths alike, since any of them can carry an auto-increment
// number without a change of type.
bool IsIntegerType(TVyxDataType T) {
  switch (T) {
    case dtShort: case dtSmall: case dtInteger: case dtInt64:
    case dtByte: case dtWord: case dtCardinal: case dtUInt64:
      return true;
    default:
      return false;
  }
}

// Brackets a change with the prepare/confirm pair; the change runs between them.
template <class F>
void Changing(TVyxColumn* Column, int Flag, F&& Change) {
  // Flag 1 goes with changes such as type, length, index or expression, and 0 with labels, masks,
  // visibility and the like.
  Column->Notify(acPrepareUpdate, nullptr, Flag);
  Change();
  Column->Notify(acConfirmUpdate, nullptr, Flag);
}

// A Boolean mask "Yes;No": the text before and after the first semicolon; a
// mask without one splits at its length, so true shows all but its last character.
void SplitBooleanMask(const QString& Mask, QString& Yes, QString& No) {
  // "Yes;No" splits at 3 into "Yes" and "No". "On" has no semicolon, so it splits at 2 into "O"
  // and an empty text, and false then shows nothing.
  const qsizetype split = Mask.contains(u';') ? Mask.indexOf(u';') : Mask.size();
  Yes = Mask.left(split > 0 && !Mask.contains(u';') ? split - 1 : split);
  No = Mask.contains(u';') ? Mask.mid(split + 1) : QString();
}

}  // namespace

TVyxColumn::TVyxColumn(const QString& aName, TVyxDataType aDataType) : TVyxName(nullptr, aName) {
  SetDataType(aDataType);
}

TVyxColumn::~TVyxColumn() = default;

// A column without an owner has no table and gives nullptr, but one owned by another kind of list
// raises, so callers must be ready for both outcomes.
TVyxTable* TVyxColumn::Table() const {
  if (!fOwner) return nullptr;
  auto* list = dynamic_cast<TVyxTableColumnList*>(fOwner);
  if (!list) throw rtl::EConvertError(QStringLiteral("Invalid class typecast"));
  return list->Table();
}

// Has to run after each change of type or length on a text column, or the stored size no longer
// matches the slot the value needs.
void TVyxColumn::RecomputeDataSize() {
  fDataSize = row_image::SlotBytes(fDataType, fLength);
}

// Resets precision, decimals and length to the defaults of the type, even when the type stays the
// same, so settings of the caller's own must come afterwards. Negative decimals mean that no fixed
// number is set, which FormatValue handles case by case.
void TVyxColumn::SetDataType(TVyxDataType Value) {
  Changing(this, 1, [&] {
    fDataType = Value;
    switch (Value) {
      case dtDouble: fPrecision = 15; fDecimals = -1; break;
      case dtCurrency: fPrecision = 18; fDecimals = rtl::FormatSettings().CurrencyDecimals; break;
      case dtFixed: fPrecision = 18; fDecimals = -1; break;
      default: fPrecision = 0; fDecimals = 0;
    }
    // Length is set before the size is recomputed, because the slot size is derived from both.
    switch (Value) {
      case dtChar: fLength = 1; break;
      case dtAnsiString: case dtWideString: case dtMemoString: fLength = DefaultVariableLength; break;
      default: fLength = 0;
    }
    RecomputeDataSize();
  });
}

void TVyxColumn::SetLength(int Value) {
  if (Value == fLength) return;
  // On other types the length is no part of the layout and only narrows DisplayWidth, so it is
  // stored without a notification or a new size.
  if (!IsTextType(fDataType)) {
    fLength = Value;
    return;
  }
  Changing(this, 1, [&] {
    fLength = Value;
    RecomputeDataSize();
  });
}

void TVyxColumn::SetAttributes(TVyxAttributes Value) {
  if (Value == fAttributes) return;
  // Stays 0 when only attributes outside kStructural differ, for example caReadOnly; a single
  // structural difference is enough to make it 1.
  int flag = 0;
  for (TVyxAttribute a : kStructural)
    if (Value.Contains(a) != fAttributes.Contains(a)) flag = 1;
  Changing(this, flag, [&] {
    // fAttributes still holds the old set here, which is how switching auto-increment on is told
    // from leaving it on. A dtDouble column becomes dtInteger, with its length, precision and
    // decimals reset, and the pair sent by SetDataType nests inside this one.
    if (Value.Contains(caAutoInc) && !fAttributes.Contains(caAutoInc) && !IsIntegerType(fDataType))
      SetDataType(dtInteger);
    fAttributes = Value;
  });
}

namespace {
// Works on a copy, so the column's own set stays as it was until SetAttributes has compared the
// two.
TVyxAttributes With(TVyxAttributes Set, TVyxAttribute A, bool On) {
  if (On) Set.Include(A);
  else Set.Exclude(A);
  return Set;
}
}  // namespace

void TVyxColumn::SetAllowNull(bool Value) {
  // A lookup key that stops accepting nulls also takes the virtual key attribute from its target
  // column, before its own attributes change.
  if (!Value && IsLookupKey() && fTargetField) fTargetField->SetVirtualKey(false);
  SetAttributes(With(fAttributes, caAllowNull, Value));
}
void TVyxColumn::SetReadOnly(bool Value) { SetAttributes(With(fAttributes, caReadOnly, Value)); }
void TVyxColumn::SetAutoIncrement(bool Value) { SetAttributes(With(fAttributes, caAutoInc, Value)); }
void TVyxColumn::SetCalculated(bool Value) { SetAttributes(With(fAttributes, caCalculated, Value)); }
// The attribute stores the opposite sense, so the value is negated on its way in.
void TVyxColumn::SetCaseSensitive(bool Value) { SetAttributes(With(fAttributes, caCaseless, !Value)); }
void TVyxColumn::SetDelayedCalc(bool Value) { SetAttributes(With(fAttributes, caDelayedCalc, Value)); }

void TVyxColumn::SetVirtualKey(bool Value) {
  // A request for a virtual key is turned into a refusal when the source column is a primary key
  // that allows no nulls. The call then still clears an attribute that was set before.
  if (Value && fSourceField && !fSourceField->AllowNull() && fSourceField->IsPrimaryKey()) Value = false;
  TVyxAttributes set = With(fAttributes, caVirtualKey, Value);
  // Virtual key and lazy lookup exclude each other, and the virtual key wins. Switching it off
  // again does not bring lazy lookup back.
  if (Value) set.Exclude(caLazyLookup);
  SetAttributes(set);
}

void TVyxColumn::SetLazyLookup(bool Value) {
  // The other side of that exclusion: on a virtual key, a request for lazy lookup ends as false.
  SetAttributes(With(fAttributes, caLazyLookup, Value && !fAttributes.Contains(caVirtualKey)));
}

void TVyxColumn::SetDefaultValue(const rtl::Variant& Value) {
  // The type is compared as well, so the same number held in another variant type still counts as
  // a change.
  if (rtl::VarSameValue(Value, fDefaultValue) && Value.Type() == fDefaultValue.Type()) return;
  Changing(this, 1, [&] { fDefaultValue = Value; });
}

void TVyxColumn::SetDescription(const QString& Value) {
  if (Value == fDescription) return;
  Changing(this, 0, [&] { fDescription = Value; });
}

void TVyxColumn::SetDictionary(const QString& Value) {
  if (Value == fDictionary) return;
  Changing(this, 1, [&] { fDictionary = Value; });
}

void TVyxColumn::SetDisplayLabel(const QString& Value) {
  // Compared with the label as shown, which falls back to the name. Setting the name as label on
  // an unlabelled column therefore stores nothing, and the label goes on following the name.
  if (Value == DisplayLabel()) return;
  Changing(this, 0, [&] { fDisplayLabel = Value; });
}

void TVyxColumn::SetDisplayMask(const QString& Value) {
  if (Value == fDisplayMask) return;
  Changing(this, 0, [&] { fDisplayMask = rtl::TrimControls(Value); });
}

namespace {
// Calculated when an expression or a handler gives the value.
TVyxAttributes CalculatedBy(TVyxAttributes Set, bool Calculated) {
  // Becoming calculated drops caReadOnly, and ceasing to be calculated does not restore it.
  if (Calculated) {
    Set.Include(caCalculated);
    Set.Exclude(caReadOnly);
  } else {
    Set.Exclude(caCalculated);
  }
  return Set;
}
}  // namespace

void TVyxColumn::SetExpression(const QString& Value) {
  if (Value == fExpression) return;
  Changing(this, 1, [&] {
    fExpression = Value;
    // Clearing the expression leaves the column calculated as long as a handler is still assigned.
    // The set is written directly, so a single notification pair covers both fields.
    fAttributes = CalculatedBy(fAttributes, !Value.isEmpty() || bool(fOnGetValue));
  });
}

// There is no test for an equal handler, so each assignment notifies, even one that repeats the
// current handler.
void TVyxColumn::SetOnGetValue(const TVyxGetValueEvent& Value) {
  Changing(this, 1, [&] {
    fOnGetValue = Value;
    fAttributes = CalculatedBy(fAttributes, !fExpression.isEmpty() || bool(Value));
  });
}

void TVyxColumn::SetIndex(int Value) {
  if (Value == fIndex) return;
  Changing(this, 1, [&] { fIndex = Value; });
}

void TVyxColumn::SetLookupFilter(const QString& Value) {
  if (Value == fLookupFilter) return;
  // The check runs before the change starts, so a refused text leaves the old filter in place and
  // sends no notification. An empty text clears the filter and needs no master table.
  if (!Value.isEmpty()) {
    // Compiled once to refuse a faulty text; only the text is kept.
    if (!fMasterTable) RaiseVyxError(QStringLiteral("LookupReference"));
    auto parser = table::CoExpressionParser::Create();
    parser->Set_Expression(Value);
    parser->Set_Provider(rtl::Ref<table::IExpressionProvider>(new TVyxProvider(fMasterTable->Columns())));
    parser->Parse();
  }
  Changing(this, 0, [&] { fLookupFilter = Value; });
}

void TVyxColumn::SetPrecision(int Value) {
  if (Value == fPrecision) return;
  Changing(this, 0, [&] { fPrecision = Value; });
}

void TVyxColumn::SetVisibility(TVyxVisibility Value) {
  if (Value == fVisibility) return;
  Changing(this, 0, [&] { fVisibility = Value; });
}

void TVyxColumn::SetCustomData(const rtl::Ref<IVyxCustomData>& Value) {
  if (fDataType != dtCustomData) throw EVyxError(QStringLiteral("Unsupported datatype!!!"));
  fCustomData = Value;
}

// True for any column that takes part in the order of the primary view, so each part of a compound
// key counts. A column without a table or a primary view gives false.
bool TVyxColumn::IsPrimaryKey() const {
  TVyxTable* table = Table();
  if (!table || !table->PrimaryView()) return false;
  TVyxOrderColumnList* order = table->PrimaryView()->Columns();
  return order->IndexOf(const_cast<TVyxColumn*>(this)) >= 0;
}

bool TVyxColumn::Visible() const {
  switch (fVisibility) {
    case viRegular: return true;
    case viNothing: return false;
    // Such a column shows only while the store itself is set to viSpecial; without a table or a
    // store it stays hidden.
    case viSpecial: {
      TVyxTable* table = Table();
      return table && table->Store() && table->Store()->Visibility() == viSpecial;
    }
  }
  return false;
}

int TVyxColumn::DisplayWidth() const {
  // A length below 1 means no limit of its own, so 50 stands in. An integer column of length 0
  // gets min(50, 11) = 11 characters, and one of length 5 gets 5.
  const int a = fLength < 1 ? 50 : fLength;
  // The 2 is added after the limit is applied: a dtDouble with precision 15 and length 0 gives
  // min(50, 15) + 2 = 17.
  auto floatWidth = [&](int fallback) { return std::min(a, fPrecision < 1 ? fallback : fPrecision) + 2; };
  int w;
  switch (fDataType) {
    case dtBoolean: w = 5; break;
    case dtShort: w = std::min(a, 4); break;
    case dtSmall: w = std::min(a, 6); break;
    case dtInteger: w = std::min(a, 11); break;
    case dtInt64: w = std::min(a, 21); break;
    case dtByte: w = std::min(a, 3); break;
    case dtWord: w = std::min(a, 5); break;
    case dtCardinal: w = std::min(a, 10); break;
    case dtUInt64: w = std::min(a, 20); break;
    case dtChar: case dtAnsiString: case dtWideString: case dtMemoString: w = fLength; break;
    case dtDouble: w = floatWidth(16); break;
    case dtCurrency: case dtFixed: w = floatWidth(20); break;
    case dtDateTime: w = 27; break;
    case dtDate: w = 10; break;
    case dtTime: w = 8; break;
    default: w = 20;
  }
  return std::min(w, 50);
}

// The order of the tests matters. A calculated column that is not stored takes no room whatever
// else it is, a reference takes the size of a reference, and only then does the virtual key count:
// without it the plain slot size holds, with it a lookup key takes nothing and others take a
// reference.
int TVyxColumn::ActualSize() const {
  if (fOccurences.Contains(coCalculated) && fOccurences.Contains(coDontStore)) return 0;
  if (fOccurences.Contains(coReference)) return row_image::ReferenceBytes(row_image::IsShortReference(this));
  if (!fOccurences.Contains(coVirtualKey)) return fDataSize;
  if (IsLookupKey()) return 0;
  return row_image::ReferenceBytes(row_image::IsShortReference(this));
}

int TVyxColumn::NextAutoInc() {
  // The step is added before the value is returned, so the seed always holds the last number given
  // out. From the initial seed -1 and step 1 the first call gives 0.
  fAutoIncSeed += fAutoIncStep;
  return fAutoIncSeed;
}

QString TVyxColumn::FormatValue(const rtl::Variant& Value, TVyxRecord* Source) const {
  if (Value.IsNull() || Value.IsEmpty()) return QString();
  const rtl::TFormatSettings& fs = rtl::FormatSettings();
  // For numbers and Booleans a display mask is applied before this attribute is looked at, so a
  // masked zero still shows. For dates the zero test comes first and the mask second.
  const bool zeroEmpty = fAttributes.Contains(caZeroEmpty);
  const bool showSign = fAttributes.Contains(caShowSign);
  switch (fDataType) {
    case dtChar:
    case dtAnsiString:
    case dtWideString:
    case dtMemoString:
      // Edit masks are a presentation of the grids; the library shows the text itself.
      return Value.ToString();
    case dtShort: case dtSmall: case dtInteger: case dtInt64:
    case dtByte: case dtWord: case dtCardinal: case dtUInt64: {
      if (!fDisplayMask.isEmpty()) return rtl::FormatFloat(fDisplayMask, Value.ToDouble());
      const int64_t v = Value.ToInt64();
      if (zeroEmpty && v == 0) return QString();
      QString s = table::FixedToStrF(table::TFixed{v, 0}, fs, true, 0);
      return showSign && v >= 1 ? u'+' + s : s;
    }
    case dtDouble: case dtCurrency: case dtFixed: {
      if (!fDisplayMask.isEmpty()) return rtl::FormatFloat(fDisplayMask, Value.ToDouble());
      const bool isFixed = table::VarIsFixed(Value);
      const bool isZero = isFixed ? table::VarToFixed(Value).Value == 0
                          : Value.Type() == rtl::varBoolean ? !Value.ToBoolean()
                                                            : Value.ToDouble() == 0;
      if (zeroEmpty && isZero) return QString();
      // Row decimals replace the column's own only when a record is passed. A value still negative
      // after that means the format settings' count for currency and general notation for floating
      // point.
      int d = fDecimals;
      if (fAttributes.Contains(caRowDecimals) && Source) d = Source->Decimals();
      QString s;
      bool positive;
      if (fDataType == dtCurrency) {
        const rtl::Currency c = Value.ToCurrency();
        positive = c.Value > 0;
        const int digits = d < 0 ? fs.CurrencyDecimals : d;
        s = rtl::FloatToStrF(c.ToExtended(), fAttributes.Contains(caCurrency) ? rtl::ffCurrency : rtl::ffNumber, 18,
                             digits, fs);
      } else if (isFixed) {
        const table::TFixed f = table::VarToFixed(Value);
        positive = f.Value > 0;
        s = table::FixedToStrF(f, fs, true, d);
      } else if (Value.IsOrdinal() || Value.Type() == rtl::varBoolean) {
        // Whole numbers take the fixed-point path rather than a double, which could not hold
        // integers beyond 2^53 exactly.
        const int64_t v = Value.ToInt64();
        positive = v > 0;
        s = table::FixedToStrF(table::TFixed{v, 0}, fs, true, d);
      } else {
        const double v = Value.ToDouble();
        positive = v > 0;
        s = d < 0 ? rtl::FloatToStrF(v, rtl::ffGeneral, fPrecision, 0, fs)
                  : rtl::FloatToStrF(v, rtl::ffNumber, fPrecision, d, fs);
      }
      // Only values above zero get the plus; zero stays bare.
      return showSign && positive ? u'+' + s : s;
    }
    case dtDateTime: case dtDate: case dtTime: {
      const double v = Value.ToDateTime();
      if (zeroEmpty && v == 0) return QString();
      if (!fDisplayMask.isEmpty()) return rtl::FormatDateTime(fDisplayMask, v);
      if (fDataType == dtDate) return rtl::FormatDateTime(fs.ShortDateFormat, v);
      if (fDataType == dtTime) return rtl::FormatDateTime(fs.LongTimeFormat, v);
      return rtl::DateTimeToStr(v);
    }
    case dtBoolean: {
      const bool b = Value.ToBoolean();
      if (!fDisplayMask.isEmpty()) {
        QString yes, no;
        SplitBooleanMask(fDisplayMask, yes, no);
        return b ? yes : no;
      }
      if (b) return QStringLiteral("+");
      return zeroEmpty ? QString() : QStringLiteral("-");
    }
    case dtCustomData:
      // The handler takes a mutable column, hence the const_cast. Without a handler a placeholder
      // text is shown.
      if (fCustomData) return fCustomData->FormatValue(const_cast<TVyxColumn*>(this), Source, Value.ToInterface().get());
      return QStringLiteral("<custom>");
    default:
      return QString();
  }
}

// Translates a key into what the master's row shows for it. The key comes back unchanged when the
// column is no lookup key, the master has no primary view or no row matches, so the caller cannot
// tell a failed lookup from a translated value by the result alone.
rtl::Variant TVyxColumn::LookupValue(const rtl::Variant& Value) const {
  if (!IsLookupKey() || !fTargetField) return Value;
  // The master's primary view of now: the one remembered when the lookup was
  // made is gone when the master's primary key was set again since.
  TVyxTable* master = fTargetField->fMasterTable;
  TVyxView* index = master ? master->PrimaryView() : nullptr;
  if (!index) return Value;
  const int position = index->Find(TVyxRowValues{Value});
  if (position < 0) return Value;
  TVyxRecord* row = index->Records()->GetItem(position);
  // Two steps are needed: this column's target names the master, and the target of that target is
  // the column to read there.
  return row->GetDataC(fTargetField->fTargetField);
}

void TVyxColumn::ForeignKey(const QString& MasterTable, const QString& MasterField) {
  TVyxTable* table = Table();
  if (!table || !table->Store()) RaiseVyxErrorFmt(QStringLiteral("TablePartOfStore"), table ? table->Name() : fName);
  TVyxTable* master;
  // A colon names another store: "Main:Orders" has it at 4 and means table "Orders" in store
  // "Main". Without a colon the table is looked up in this column's own store.
  const qsizetype colon = MasterTable.indexOf(u':');
  if (colon >= 0)
    master = VyxStores()->GetStore(MasterTable.left(colon))->Tables()->GetTable(MasterTable.mid(colon + 1));
  else
    master = table->Store()->Tables()->GetTable(MasterTable);
  TVyxColumn* field = master->Columns()->GetName(MasterField);
  // These three types may refer to one another; dtWideString agrees only with itself.
  auto singleByteText = [](TVyxDataType t) { return t == dtChar || t == dtAnsiString || t == dtMemoString; };
  const bool agree = fDataType == field->fDataType || (singleByteText(fDataType) && singleByteText(field->fDataType));
  if (!agree)
    RaiseVyxErrorFmt(QStringLiteral("DataTypeMismatch"), table->Name(), fName, master->Name(), field->Name());
  // The fields are set after the checks, so a type mismatch leaves an earlier reference as it was.
  // The index is the primary view of this moment, and LookupValue asks the master for its current
  // one instead.
  fMasterTable = master;
  fMasterIndex = master->PrimaryView();
  fMasterField = field;
  Notify(acConfirmUpdate, nullptr, 1);
}

// ---- TVyxProvider -------------------------------------------------------------

bool TVyxProvider::Contains(const QString& Name, int32_t& Index) {
  Index = fColumns->IndexOfName(Name);
  return Index >= 0;
}

// Without a row the result is null, which lets an expression be parsed before a row is chosen.
rtl::Variant TVyxProvider::Evaluate(int32_t Index) {
  if (!fPosition) return rtl::Variant::Null();
  return fPosition->GetDataI(Index);
}

// The number is a record's address in disguise. The provider does not own the record, so it must
// outlive the evaluations made on it.
void TVyxProvider::Position(int64_t Row) { fPosition = reinterpret_cast<TVyxRecord*>(static_cast<intptr_t>(Row)); }

QString ColumnTableName(const TVyxColumn* Column) {
  // Table() raises for a column owned by another kind of list, and that error must not replace the
  // assertion being reported.
  try {
    TVyxTable* table = Column ? Column->Table() : nullptr;
    return table ? table->Name() : QString();
  } catch (...) {
    // Names a table in an assertion's text: the text must be made even for
    // a column whose owner is being torn down.
    return QString();
  }
}

}  // namespace table
