/*
 * Fills parameter sets from a record or from another set, writes them back into a record, and
 * reads and writes single cells for these jobs. Both record loaders share one path: Resolve walks
 * a parameter's values until one settles the matter, and its outcome tells the loader to set, keep
 * or drop the parameter. LoadParamsFromRecord edits the set it reads, while LoadParamsFromRecordEx
 * reads a template and writes into a separate target.
 */
#include "foundation/tables/param_refs.h"

#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/ansi_string_list.h"
#include "table/canonical_text.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

#include <algorithm>

namespace foundation {

using table::TVyxColumn;
using table::TVyxParam;
using table::TVyxParams;
using table::TVyxRecord;

namespace {

// How the search through a parameter's values ended.
enum class Outcome { NoReference, Value, Missing };

// The last three fields are filled only when outcome is Value. The column is null otherwise, so
// test the outcome before passing this to TakesOpposite.
struct Resolution {
  Outcome outcome = Outcome::NoReference;
  rtl::Variant value;
  TVyxColumn* column = nullptr;
  bool opposite = false;
};

bool IsZero(const rtl::Variant& Value) {
  try {
    return Value.ToDouble() == 0;
  } catch (const rtl::Exception&) {
    // A value that is no number is not the zero this rule is about.
    return false;
  }
}

// Null counts as missing everywhere, an empty text only in a lookup key, and a zero only when the
// caller asks for it and the numeric column carries caZeroEmpty. A 0 in a number column without
// that attribute is an ordinary value.
bool IsMissing(TVyxColumn* Column, const rtl::Variant& Value, bool ZeroIsNull) {
  if (Value.IsNull()) return true;
  if (Column->IsLookupKey() && Value.ToString().isEmpty()) return true;
  return ZeroIsNull && table::IsNumericType(Column->DataType()) &&
         Column->Attributes().Contains(table::caZeroEmpty) && IsZero(Value);
}

// Steps 2 to 4 for one parameter: its values in order until a present cell,
// a missing one kept by poStoreNull, or one that ends the parameter.
Resolution Resolve(const TVyxParam* Param, TVyxRecord* Record, bool ZeroIsNull) {
  Resolution r;
  table::TVyxTableColumnList* columns = Record->Table()->Columns();
  const int count = ParamValueCount(Param);
  for (int i = 0; i < count; ++i) {
    QString name;
    bool opposite = false;
    // Plain values and names of unknown columns leave the outcome alone, so a parameter holding
    // nothing else ends as NoReference.
    if (!ParseParamReference(ParamValueAt(Param, i), name, opposite)) continue;
    TVyxColumn* column = columns->Find(name);
    if (!column) continue;
    // Set before the cell is judged, so that it stands if the values run out. Under poSkipNull,
    // "%A" and "%B" both null end as Missing, while a null "%A" and a 5 in "%B" end as Value with
    // 5.
    r.outcome = Outcome::Missing;
    rtl::Variant value = GetRecordValue(Record, column, true);
    const bool missing = IsMissing(column, value, ZeroIsNull);
    // poStoreNull is tested first and so wins over poSkipNull when both are set.
    if (missing && !Param->Options().Contains(table::poStoreNull)) {
      if (Param->Options().Contains(table::poSkipNull)) continue;
      return r;
    }
    r.outcome = Outcome::Value;
    r.value = std::move(value);
    r.column = column;
    r.opposite = opposite;
    return r;
  }
  return r;
}

// Step 5: the other record's key of a two-record master table. False when the
// value is not one of the two keys.
bool OppositeValue(TVyxColumn* Column, const rtl::Variant& Value, rtl::Variant& Result) {
  // The loop asks for records 0 and 1 without looking at the count; callers must have passed
  // TakesOpposite first.
  table::TVyxTableRecordList* records = Column->MasterTable()->Records();
  TVyxColumn* key = Column->MasterField();
  for (int i = 0; i < 2; ++i) {
    if (table::SafeVarSameValue(records->GetRecord(i)->GetDataC(key), Value)) {
      // 1 - i turns 0 into 1 and 1 into 0: with keys "B" and "S", the value "B" gives "S".
      Result = records->GetRecord(1 - i)->GetDataC(key);
      return true;
    }
  }
  // Result is untouched here; both loaders then drop the parameter instead of using the cell's own
  // value.
  return false;
}

// When this is false despite a "!", the loaders use the cell's value as it stands. The order of
// the tests keeps a null master table from being asked for its records.
bool TakesOpposite(const Resolution& R) {
  return R.opposite && R.column->IsLookupKey() && R.column->MasterTable() &&
         R.column->MasterTable()->Records()->Count() == 2;
}

void RemoveParam(TVyxParams* Params, TVyxParam* Param) { Params->rtl::TCollection::Delete(Param->Index()); }

}  // namespace

int ParamValueCount(const TVyxParam* Param) { return std::max(Param->Items()->Count(), 1); }

// Index is ignored when the list is empty. Together with the minimum count of 1, this lets callers
// loop over single and list values in the same way.
rtl::Variant ParamValueAt(const TVyxParam* Param, int Index) {
  if (Param->Items()->Count() == 0) return Param->Value();
  return Param->Items()->GetItem(Index)->Value();
}

// "%SIDE" gives the name SIDE, "%!SIDE" gives SIDE with Opposite set, and "%%SIDE" is no
// reference. A lone "%" returns true with an empty name, which the caller's lookup has to deal
// with.
bool ParseParamReference(const rtl::Variant& Value, QString& Name, bool& Opposite) {
  if (!Value.IsStr()) return false;
  const QString text = Value.ToString();
  if (!text.startsWith(u'%') || text.startsWith(QLatin1String("%%"))) return false;
  Name = text.mid(1);
  Opposite = Name.startsWith(u'!');
  if (Opposite) Name.remove(0, 1);
  return true;
}

// A reference that Source does not know is passed over and the next value is tried; with no hit
// the parameter keeps its value. The "!" is stripped for the lookup and has no other effect here.
void ResolveParamReferences(TVyxParams* Target, TVyxParams* Source) {
  if (!Target || !Source) return;
  for (int i = Target->Count() - 1; i >= 0; --i) {
    TVyxParam* param = Target->GetItem(i);
    if (!param->Enabled()) continue;
    const int count = ParamValueCount(param);
    for (int j = 0; j < count; ++j) {
      QString name;
      bool opposite = false;
      if (!ParseParamReference(ParamValueAt(param, j), name, opposite)) continue;
      if (TVyxParam* source = Source->Find(name)) {
        // The source value is taken as it stands, so a reference inside it is not followed. The
        // search must stop here, because count was read before the value changed.
        param->SetValue(source->Value());
        break;
      }
    }
  }
}

void LoadParamsFromRecord(TVyxParams* Params, TVyxRecord* Record, bool ZeroIsNull) {
  if (!Params || !Record) return;
  const rtl::UpdateBracket update(*Params);
  // Runs backwards because RemoveParam deletes at the current place; that shifts only parameters
  // already handled.
  for (int i = Params->Count() - 1; i >= 0; --i) {
    TVyxParam* param = Params->GetItem(i);
    if (!param->Enabled()) continue;
    const Resolution r = Resolve(param, Record, ZeroIsNull);
    if (r.outcome == Outcome::NoReference) continue;
    if (r.outcome == Outcome::Missing) {
      RemoveParam(Params, param);
      continue;
    }
    if (TakesOpposite(r)) {
      rtl::Variant other;
      if (OppositeValue(r.column, r.value, other)) param->SetValue(other);
      else RemoveParam(Params, param);
      continue;
    }
    param->SetValue(r.value);
  }
}

// Target and Template must be different sets: with the same one, the first loop would disable the
// template too and the last would empty it.
void LoadParamsFromRecordEx(TVyxParams* Target, TVyxParams* Template, TVyxRecord* Record, bool ZeroIsNull) {
  if (!Target || !Template || !Record) return;
  const rtl::UpdateBracket update(*Target);
  // Enabled serves as a mark. Everything in Target is switched off first, what the template yields
  // is switched on again, and the last loop deletes whatever is still off.
  for (int i = 0; i < Target->Count(); ++i) Target->GetItem(i)->SetEnabled(false);
  for (int i = Template->Count() - 1; i >= 0; --i) {
    TVyxParam* param = Template->GetItem(i);
    if (!param->Enabled()) continue;
    const Resolution r = Resolve(param, Record, ZeroIsNull);
    if (r.outcome == Outcome::NoReference) {
      TVyxParam* target = Target->Find(param->Name());
      if (!target) target = Target->Add();
      target->Assign(param);
      continue;
    }
    // An existing target of this name stays disabled and goes in the last loop, unless another
    // template entry of the same name yields a value.
    if (r.outcome == Outcome::Missing) continue;
    rtl::Variant value = r.value;
    if (TakesOpposite(r) && !OppositeValue(r.column, r.value, value)) continue;
    TVyxParam* target = Target->Find(param->Name());
    if (!target) {
      target = Target->Add();
      target->SetName(param->Name());
    }
    target->SetValue(value);
    target->SetEnabled(true);
    target->SetVisible(param->Visible());
    target->SetAlias(param->Alias());
    target->SetOptions(param->Options());
    target->SetRelation(param->Relation());
    target->SetAddon(param->Addon());
  }
  for (int i = Target->Count() - 1; i >= 0; --i)
    if (!Target->GetItem(i)->Enabled()) Target->rtl::TCollection::Delete(i);
}

// Values are written as they stand, so references must be resolved beforehand or their "%" text
// goes into the cell. Edit and Post are left to the caller, and parameters without a matching
// column are ignored.
void StoreParamsInRecord(TVyxParams* Params, TVyxRecord* Record, bool OnlyVisible) {
  if (!Params || !Record) return;
  table::TVyxTableColumnList* columns = Record->Table()->Columns();
  for (int i = 0; i < Params->Count(); ++i) {
    TVyxParam* param = Params->GetItem(i);
    if (!param->Enabled() || (OnlyVisible && !param->Visible())) continue;
    if (TVyxColumn* column = columns->Find(param->Name())) Record->SetDataC(column, param->Value());
  }
}

TSimpleVyxParamsWrapper::TSimpleVyxParamsWrapper() : fParams(std::make_unique<TVyxParams>()) {}
TSimpleVyxParamsWrapper::~TSimpleVyxParamsWrapper() = default;

rtl::Ref<IVyxParamsWrapper> ParamsWrapper(const QString& Text) {
  auto wrapper = rtl::MakeRef<TSimpleVyxParamsWrapper>();
  // The 8-bit list holds the delimited-text rules; the parameter texts are
  // the trading system's, which its code page carries whole.
  table::TAnsiStringList items;
  // The separators have to be set before the text is assigned, since they govern how it is split.
  items.SetDelimiter(';');
  items.SetQuoteChar('"');
  items.SetDelimitedText(rtl::UnicodeToAnsi(Text));
  // The wrapper owns the set, so this pointer is good only while a reference to the wrapper is
  // held.
  TVyxParams* params = wrapper->GetParams();
  for (int i = 0; i < items.Count(); ++i) {
    const QByteArray name = items.GetName(i);
    if (name.isEmpty()) continue;
    params->Put(rtl::AnsiToUnicode(name), rtl::AnsiToUnicode(items.GetValueFromIndex(i)));
  }
  return wrapper;
}

rtl::Variant GetRecordValue(TVyxRecord* Record, TVyxColumn* Column, bool Raw) {
  rtl::Variant value = Record->GetDataC(Column);
  // Exporting comes before the array step, so an exported array is also cut to its first element
  // unless Raw is set. An object that offers no export passes through unchanged.
  if (Column->DataType() == table::dtCustomData && !value.IsEmpty() && !value.IsNull() && value.IsInterface())
    if (auto* exportable = dynamic_cast<table::IVyxExportable*>(value.RawInterface()))
      value = exportable->ExportValue();
  if (!Raw && value.IsArray())
    return value.ArrayCount() > 0 ? value.GetElement(value.ArrayLowBound()) : rtl::Variant();
  return value;
}

char16_t First(const rtl::Variant& Value) {
  switch (Value.Type()) {
    case rtl::varEmpty:
    case rtl::varNull:
      return 0;
    case rtl::varString: {
      const QByteArray& text = Value.RawAnsi();
      if (text.isEmpty()) return 0;
      // Without the cast, a signed char above 127 would be negative and pass the test for plain
      // ASCII below.
      const uint8_t byte = uint8_t(text[0]);
      if (byte < 128) return byte;
      const char16_t c = rtl::AnsiCharToUnicode(byte);
      return c == u'\xFFFD' ? 0 : c;
    }
    case rtl::varOleStr:
    case rtl::varUString: {
      const QString& text = Value.RawString();
      // This is one UTF-16 unit: a character outside the basic plane gives only its high
      // surrogate.
      return text.isEmpty() ? 0 : text[0].unicode();
    }
    default:
      rtl::RaiseAssertion("rkUtils", 264, rtl::Format("First called on invalid argument type: %d", int(Value.Type())));
  }
}

void SetVyxChar(TVyxRecord* Record, TVyxColumn* Column, char16_t Character) {
  if (Column->DataType() != table::dtChar)
    rtl::RaiseAssertion("rkUtils", 315,
                        rtl::Format("SetVyxChar called on invalid column datatype: %d", int(Column->DataType())));
  // Stays 0 when neither branch below applies, which is what gets stored for a character the code
  // page lacks.
  uint8_t byte = 0;
  if (Character < 128) byte = uint8_t(Character);
  else if (rtl::IsAnsiChar(Character)) byte = rtl::UnicodeCharToAnsi(Character);
  Record->SetDataP(Column, &byte, 1);
}

}  // namespace foundation
