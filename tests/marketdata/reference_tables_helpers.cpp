/*
 * Builds tables, rows and stores for the tests from plain C strings and initializer lists. A test
 * makes a Store, passes its pointer to AddTable or AddSecurities, and fills the returned table
 * with AddRow. SetValue then changes a stored row through an edit and post pair.
 */
#include "reference_tables.h"

#include <vector>

#include "table/column.h"
#include "table/record.h"
#include "table/table_column_list.h"

namespace mdtest {

using namespace table;

Store::Store() {
  // The count runs on for the whole process, so the stores are named MD1, MD2 and so on, and two
  // living stores do not share a name.
  static int count = 0;
  store.reset(new TVyxStore(QStringLiteral("MD%1").arg(++count)));
}

TVyxTable* AddTable(TVyxStore* Store, const char* Name, std::initializer_list<Col> Columns, const char* Key) {
  TVyxTable* t = Store->Tables()->Add(QString::fromLatin1(Name));
  for (const Col& c : Columns) {
    TVyxColumn* column = t->Columns()->Add(QString::fromLatin1(c.Name), c.Type);
    // A Length of 0 means none was declared, as for the dates and numbers in AddSecurities, and
    // the column keeps what Add gave it.
    if (c.Length) column->SetLength(c.Length);
  }
  if (Key) t->SetPrimaryKey(QString::fromLatin1(Key));
  return t;
}

TVyxRecord* AddRow(TVyxTable* Table, std::initializer_list<std::pair<const char*, rtl::Variant>> Values) {
  TVyxRecord* row = Table->NewRow(false);
  // The values go in before the row joins Records, so no Edit and Post are needed here, unlike in
  // SetValue.
  for (const auto& [name, value] : Values) row->SetDataN(QString::fromLatin1(name), value);
  Table->Records()->Add(row);
  return row;
}

void SetValue(TVyxRecord* Row, const char* Column, const rtl::Variant& Value) {
  Row->Edit();
  Row->SetDataN(QString::fromLatin1(Column), Value);
  Row->Post();
}

TVyxTable* AddSecurities(TVyxStore* Store) {
  return AddTable(Store, "SECURITIES",
                  {{"SECBOARD", dtAnsiString, 4},
                   {"SECCODE", dtAnsiString, 12},
                   {"SHORTNAME", dtAnsiString, 10},
                   {"FACEVALUE", dtDouble},
                   {"FACEUNIT", dtAnsiString, 4},
                   {"CURRENCYID", dtAnsiString, 4},
                   {"SETTLECODE", dtAnsiString, 12},
                   {"SETTLEDATE", dtDate},
                   {"ACCRUEDINT", dtDouble},
                   {"SECTYPE", dtChar, 1},
                   {"LOTSIZE", dtInteger},
                   {"LOTDIVIDER", dtInteger},
                   {"QUOTEBASIS", dtChar, 1},
                   {"ASSET", dtAnsiString, 12},
                   {"DECIMALS", dtInteger},
                   {"MINSTEP", dtDouble},
                   {"PRICEMINSTEP", dtDouble},
                   {"PRIMARYDIST", dtChar, 1}},
                  "SECBOARD,SECCODE");
}

}  // namespace mdtest
