/*
 * Turns three columns of a limits table into values worked out at read time.
 * SupplyFullCoveredLimitValues finds the columns by name and hangs a supplier on each; a read then
 * runs the supplier, which asks FullCoveredEffectiveLimit or FullCoveredMaxLimit for the row's
 * value. Both rest on LimitSet, which decides whether a limit counts.
 */
#include "admin/fullcovered_limits.h"

#include <algorithm>

#include "rtl/delegate.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace admin {

namespace {

table::TVyxColumn* Column(table::TVyxRecord* Row, const char* Name) {
  return Row->Table()->Columns()->Find(QString::fromLatin1(Name));
}

// False also when the flag or limit column is absent, so once this is true the limit's column can
// be used without a null check. Spaces around the flag are ignored, but a lower-case "y" does not
// count.
bool LimitSet(table::TVyxRecord* Row, int N) {
  table::TVyxColumn* flag = Column(Row, N == 1 ? "LIMIT1SET" : "LIMIT2SET");
  table::TVyxColumn* limit = Column(Row, N == 1 ? "LIMIT1" : "LIMIT2");
  return flag && limit && table::AsString(Row, flag).trimmed() == u"Y";
}

// The suppliers, one per column, each reading only the row it is asked of.
class TFullCoveredValues {
public:
  static TFullCoveredValues& Instance() {
    // The delegates keep a pointer to this object, so it must live as long as a column may call
    // it.
    static TFullCoveredValues values;
    return values;
  }
  void EffLimit1(table::TVyxColumn*, table::TVyxRecord* Row, rtl::Variant& Value) {
    Value = FullCoveredEffectiveLimit(Row, 1);
  }
  void EffLimit2(table::TVyxColumn*, table::TVyxRecord* Row, rtl::Variant& Value) {
    Value = FullCoveredEffectiveLimit(Row, 2);
  }
  void MaxLimit(table::TVyxColumn*, table::TVyxRecord* Row, rtl::Variant& Value) { Value = FullCoveredMaxLimit(Row); }
};

bool ComputeOnRead(table::TVyxColumn* Column, const table::TVyxGetValueEvent& Event) {
  // A column already marked caDontStore is refused, so a second call installs nothing and returns
  // false.
  if (!Column || Column->Attributes().Contains(table::caDontStore)) return false;
  if (Column->Table()->Records()->Count() > 0) return false;
  table::TVyxAttributes attributes = Column->Attributes();
  attributes.Include(table::caCalculated);
  attributes.Include(table::caDontStore);
  Column->SetAttributes(attributes);
  Column->SetOnGetValue(Event);
  return true;
}

}  // namespace

rtl::Variant FullCoveredEffectiveLimit(table::TVyxRecord* Row, int N) {
  if (!LimitSet(Row, N)) return rtl::Variant::Null();
  return Row->GetDataC(Column(Row, N == 1 ? "LIMIT1" : "LIMIT2"));
}

rtl::Variant FullCoveredMaxLimit(table::TVyxRecord* Row) {
  const bool set1 = LimitSet(Row, 1), set2 = LimitSet(Row, 2);
  if (!set1 && !set2) return rtl::Variant::Null();
  // Called just for limits found set. With LIMIT1 100 and LIMIT2 250, both flagged, the result is
  // 250; with LIMIT2's flag "N" it is 100.
  auto limit = [Row](const char* Name) { return table::AsDouble(Row, Column(Row, Name)); };
  if (set1 && set2) return rtl::Variant(std::max(limit("LIMIT1"), limit("LIMIT2")));
  return rtl::Variant(limit(set1 ? "LIMIT1" : "LIMIT2"));
}

bool SupplyFullCoveredLimitValues(table::TVyxTable* Limits) {
  if (!Limits) return false;
  TFullCoveredValues& values = TFullCoveredValues::Instance();
  table::TVyxTableColumnList* columns = Limits->Columns();
  bool installed = false;
  // The |= does not short-circuit, so the later columns are tried even after an earlier one
  // succeeded.
  installed |= ComputeOnRead(columns->Find(QStringLiteral("EFFLIMIT1")),
                             rtl::MakeDelegate(&values, &TFullCoveredValues::EffLimit1));
  installed |= ComputeOnRead(columns->Find(QStringLiteral("EFFLIMIT2")),
                             rtl::MakeDelegate(&values, &TFullCoveredValues::EffLimit2));
  installed |= ComputeOnRead(columns->Find(QStringLiteral("MAXLIMIT")),
                             rtl::MakeDelegate(&values, &TFullCoveredValues::MaxLimit));
  return installed;
}

}  // namespace admin
