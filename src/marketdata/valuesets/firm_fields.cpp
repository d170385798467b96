/*
 * Picks the sort field or list fields for firms from a two-by-two table and adapts the name field
 * to the columns the given table has.
 */
#include "marketdata/valuesets/firm_fields.h"

#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {

QString WithFullFirmName(const QString& Text, table::TVyxTable* Firms) {
  if (Firms == nullptr || Firms->Columns()->Find(QStringLiteral("FIRMNAMEFULL")) == nullptr) return Text;
  QString result = Text;
  // Must run only once on a text: FIRMNAMEFULL itself contains FIRMNAME and would become
  // FIRMNAMEFULLFULL.
  return result.replace(QStringLiteral("FIRMNAME"), QStringLiteral("FIRMNAMEFULL"), Qt::CaseInsensitive);
}

QString FirmOrder(bool NamesInsteadOfIds, bool ShortFirmID, table::TVyxTable* Firms) {
  return WithFullFirmName(QLatin1String(sFirmOrder[NamesInsteadOfIds][ShortFirmID]), Firms);
}

QString FirmFields(bool NamesInsteadOfIds, bool ShortFirmID, table::TVyxTable* Firms) {
  return WithFullFirmName(QLatin1String(sFirmFields[NamesInsteadOfIds][ShortFirmID]), Firms);
}

}  // namespace marketdata
