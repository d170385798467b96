/*
 * Turns an unsettled trade into a text of number and side, and finds the row again from that text.
 * Both halves are needed, because the two sides of a trade can share one number.
 */
#include "admin/ustrade_identity.h"

#include "rtl/variant.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace admin {

namespace {

constexpr char16_t kIdentitySeparator = u'/';

QString IdentityText(const char* Text) { return QString::fromLatin1(Text); }

}  // namespace

QString UsTradeIdentity(table::TVyxRecord* Row) {
  if (!Row || !Row->Table()) return QString();
  table::TVyxTableColumnList* columns = Row->Table()->Columns();
  table::TVyxColumn* tradeNo = columns->Find(IdentityText("TRADENO"));
  table::TVyxColumn* buySell = columns->Find(IdentityText("BUYSELL"));
  if (!tradeNo || !buySell || Row->GetIsNullC(tradeNo)) return QString();
  // Trade 1234 with side B gives "1234/B".
  return QString::number(Row->GetDataC(tradeNo).ToInt64()) + kIdentitySeparator +
         rtl::VarToStr(Row->GetDataC(buySell));
}

table::TVyxRecord* FindUsTrade(table::TVyxStore* Store, const QString& Identity) {
  const qsizetype split = Identity.lastIndexOf(kIdentitySeparator);
  // Refuses a text without a separator (-1) and one with nothing before it (0). "1234/B" splits at
  // 4 into 1234 and "B".
  if (!Store || split <= 0) return nullptr;
  bool number = false;
  const int64_t tradeNo = Identity.left(split).toLongLong(&number);
  const QString side = Identity.mid(split + 1);
  if (!number || side.isEmpty()) return nullptr;
  table::TVyxTable* trades = Store->Tables()->FindTable(IdentityText("USTRADES"));
  if (!trades) return nullptr;
  table::TVyxColumn* cTradeNo = trades->Columns()->Find(IdentityText("TRADENO"));
  table::TVyxColumn* cBuySell = trades->Columns()->Find(IdentityText("BUYSELL"));
  if (!cTradeNo || !cBuySell) return nullptr;
  // Found by the key when the table is keyed by both; otherwise read through,
  // so that a key of the number alone never answers with the other side.
  if (trades->PrimaryView() && trades->PrimaryKey().compare(IdentityText("TRADENO,BUYSELL"), Qt::CaseInsensitive) == 0)
    if (table::TVyxRecord* row = trades->Records()->Find({rtl::Variant(tradeNo), rtl::Variant(side)})) return row;
  // Also reached when the keyed search finds nothing. The scan compares number and side together
  // and answers with the first row that has both.
  table::TVyxTableRecordList* records = trades->Records();
  for (int i = 0; i < records->Count(); ++i) {
    table::TVyxRecord* row = records->GetRecord(i);
    // A null number never matches, just as UsTradeIdentity gives such a row no text.
    if (row->GetIsNullC(cTradeNo)) continue;
    if (row->GetDataC(cTradeNo).ToInt64() == tradeNo && rtl::VarToStr(row->GetDataC(cBuySell)) == side) return row;
  }
  return nullptr;
}

table::TVyxRecord* UsTradeOfParams(table::TVyxStore* Store, const table::TVyxParams* Params) {
  const table::TVyxParam* param = Params ? Params->Find(QString::fromLatin1(kRowPtrParam)) : nullptr;
  // The parameter's value is looked up afresh on each call, so the answer may differ after a
  // refresh.
  return param ? FindUsTrade(Store, rtl::VarToStr(param->Value())) : nullptr;
}

}  // namespace admin
