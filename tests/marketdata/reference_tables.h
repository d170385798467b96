// Small in-memory reference tables for the tests of the accessors, the
// settlement codes and the security arithmetic: a table is declared as a list
// of typed columns, a row as the values of the columns it sets (the others
// stay null).
#pragma once

#include <initializer_list>
#include <utility>

#include "rtl/variant.h"
#include "table/data_types.h"
#include "table/item.h"
#include "table/table.h"

namespace mdtest {

struct Col {
  const char* Name;
  table::TVyxDataType Type;
  int Length = 0;
};

// A new table of the store with these columns and, when given, a primary key.
table::TVyxTable* AddTable(table::TVyxStore* Store, const char* Name, std::initializer_list<Col> Columns,
                           const char* Key = nullptr);
// Inserts a row with the named values, every other column null.
table::TVyxRecord* AddRow(table::TVyxTable* Table, std::initializer_list<std::pair<const char*, rtl::Variant>> Values);
// Edits one value of a stored row.
void SetValue(table::TVyxRecord* Row, const char* Column, const rtl::Variant& Value);

// A store that frees itself.
struct Store {
  Store();
  table::VyxPtr<table::TVyxStore> store;
  table::TVyxStore* operator->() const { return store.get(); }
  table::TVyxStore* get() const { return store.get(); }
};

// SECURITIES with every column the securities accessor requires and those
// the arithmetic reads; key SECBOARD,SECCODE.
table::TVyxTable* AddSecurities(table::TVyxStore* Store);

}  // namespace mdtest
