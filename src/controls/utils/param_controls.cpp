/*
 * Carries values between named parameters and lookup combos or number edits, and tells whether the
 * two sides differ. Absence and emptiness stand for each other: a missing parameter empties the
 * control, and an empty control deletes the parameter. Number edits pass 64-bit integers or
 * doubles, according to their format. FreeVyxLookup ends a combo's use of its list view.
 */
#include "controls/utils/param_controls.h"

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "rtl/exceptions.h"
#include "table/canonical_text.h"
#include "table/params.h"
#include "table/table.h"
#include "table/view.h"

namespace controls {

namespace {

bool HasValue(const table::TVyxParam* Param) { return Param && table::VarHasValue(Param->Value()); }

bool IsInteger(const TCustomZarelNumberEdit* Edit) { return Edit->Format() == nefInteger; }

}  // namespace

bool LookupDiffersFromParam(table::TVyxParam* Param, TCustomVyxLookupCombo* Lookup) {
  const rtl::Variant key = Lookup->KeyValue();
  const bool empty = !table::VarHasValue(key);
  // Two empty sides are equal; a value on one side alone is a difference.
  if (!HasValue(Param)) return !empty;
  return !table::SafeVarSameValue(Param->Value(), key);
}

bool NumberEditDiffersFromParam(table::TVyxParam* Param, TCustomZarelNumberEdit* Edit) {
  const bool valid = Edit->Valid();
  if (!HasValue(Param)) return valid;
  if (!valid) return true;
  // Compared as 64-bit integers, because a double cannot hold every integer above 2 to the power
  // of 53.
  if (IsInteger(Edit)) return Param->Value().ToInt64() != Edit->AsInteger();
  return Param->Value().ToDouble() != Edit->AsDouble();
}

bool ParamToLookup(table::TVyxParams* Params, const QString& Name, TCustomVyxLookupCombo* Lookup) {
  table::TVyxParam* param = Params ? Params->Find(Name) : nullptr;
  if (param && !param->Value().IsEmpty()) {
    Lookup->SetKeyValue(param->Value());
    return true;
  }
  // Clears the combo so that an earlier choice does not pass for this parameter's value.
  Lookup->SetKeyValue(rtl::Variant());
  return false;
}

// Params must not be null here, whereas ParamToLookup takes null as an absent parameter.
void LookupToParam(table::TVyxParams* Params, const QString& Name, TCustomVyxLookupCombo* Lookup, bool FirmId) {
  const rtl::Variant key = Lookup->KeyValue();
  if (!table::VarHasValue(key)) {
    Params->Delete(Name);
    return;
  }
  table::TVyxParam* param = Params->Put(Name, key);
  table::TVyxParamOptions options = param->Options();
  // Adds one flag to the options already there and does not take out the other.
  options.Include(FirmId ? table::poFirmId : table::poNoLookup);
  param->SetOptions(options);
}

bool ParamToNumberEdit(table::TVyxParams* Params, const QString& Name, TCustomZarelNumberEdit* Edit) {
  table::TVyxParam* param = Params ? Params->Find(Name) : nullptr;
  if (HasValue(param)) {
    if (IsInteger(Edit)) Edit->SetAsInteger(param->Value().ToInt64());
    else Edit->SetAsFloat(param->Value().ToDouble());
    return true;
  }
  Edit->clear();
  return false;
}

void NumberEditToParam(table::TVyxParams* Params, const QString& Name, TCustomZarelNumberEdit* Edit) {
  if (!Edit->Valid()) {
    Params->Delete(Name);
    return;
  }
  if (IsInteger(Edit)) Params->Put(Name, rtl::Variant(Edit->AsInteger()));
  else Params->Put(Name, rtl::Variant(Edit->AsDouble()));
}

void FreeVyxLookup(TCustomVyxLookupCombo* Lookup) {
  table::TVyxView* view = Lookup->ListSource();
  if (!view) return;
  if (view->Table() && view == view->Table()->PrimaryView())
    rtl::RaiseAssertion("rkUtils", 1180, QStringLiteral("FreeVyxLookup: primary view overreleased"));
  // Detached before it is freed, so that the combo is not left with a view that is gone. A primary
  // view has already failed the assertion above and stays attached.
  Lookup->SetListSource(nullptr);
  table::TVyxItem::Free(view);
}

}  // namespace controls
