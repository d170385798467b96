// What the report entry dialog's sources share: the texts it reads, the
// value comparisons of its row test and the parameter helpers of its
// gathering, and the scope of its nesting busy cursor.
// User-interface thread only.
#pragma once

#include <QString>

#include "admin/report_entry.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "rtl/variant.h"
#include "table/params.h"

namespace admin::detail {

inline QString EntryText(const char* Text) { return QString::fromLatin1(Text); }
// The reports module's texts in the shared catalogue.
inline QString ReportText(const char* Key) { return foundation::ConstText(EntryText(Key)); }
// A text of the dialog's own translation section.
inline QString SectionText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(EntryText("TransReport"), EntryText(Key), QString::fromUtf8(Default));
}

// The access group whose members act for every firm.
inline constexpr const char* kWdAllGroupName = "WdAllHbOrders";

inline char16_t FirstLetterOf(const rtl::Variant& Value) {
  const QString text = rtl::VarToStr(Value).trimmed();
  return text.isEmpty() ? char16_t(0) : text.at(0).unicode();
}

inline bool HasValue(const rtl::Variant& Value) { return !Value.IsNull() && !Value.IsEmpty(); }

// Variant comparison after conversion to the first value's type; empty and
// null equal only themselves.
inline bool SameValue(const rtl::Variant& Left, const rtl::Variant& Right) {
  if (Left.IsEmpty() || Right.IsEmpty()) return Left.IsEmpty() && Right.IsEmpty();
  if (Left.IsNull() || Right.IsNull()) return Left.IsNull() && Right.IsNull();
  if (Left.IsNumeric() && Right.IsNumeric()) return Left.ToDouble() == Right.ToDouble();
  return rtl::VarToStr(Left).trimmed() == rtl::VarToStr(Right).trimmed();
}

// Appends Value to the value list of the parameter Name, made when absent.
inline void AppendValue(table::TVyxParams* Params, const QString& Name, const rtl::Variant& Value) {
  table::TVyxParam* param = Params->Find(Name);
  if (!param) param = Params->Add(Name, rtl::Variant());
  param->Items()->Add()->SetValue(Value);
}

inline void PutHiddenParam(table::TVyxParams* Params, const QString& Name, const rtl::Variant& Value) {
  Params->Put(Name, Value)->SetVisible(false);
}

// Holds the dialog's busy cursor for a scope.
class TBusyScope {
public:
  explicit TBusyScope(TdlgTransReport& Dialog) : fDialog(Dialog) { fDialog.BeginBusy(); }
  ~TBusyScope() { fDialog.EndBusy(); }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

private:
  TdlgTransReport& fDialog;
};

}  // namespace admin::detail
