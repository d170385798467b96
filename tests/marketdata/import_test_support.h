// The market the text import tests load into: a packet table with every kind
// of column the importer treats apart (texts with a length and a default, a
// price with decimals, a quantity, a flag, a date, a foreign key, a lookup and
// the market id), and its two master tables.
#pragma once

#include <QString>

#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace import_test {

inline QString Fixture(const char* Name) { return QStringLiteral(VYX_TEST_DATA "/import/") + QLatin1String(Name); }

struct ImportMarket {
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(QStringLiteral("TextImport"))};
  table::TVyxTable* packet = nullptr;

  ImportMarket() {
    table::TVyxTable* accounts = store->Tables()->Add(QStringLiteral("ACCOUNTS"));
    accounts->Columns()->Add(QStringLiteral("ACCOUNT"), table::dtAnsiString)->SetLength(12);
    accounts->SetPrimaryKey(QStringLiteral("ACCOUNT"));
    accounts->Insert({QStringLiteral("L01")});
    accounts->Insert({QStringLiteral(" ")});
    table::TVyxTable* firms = store->Tables()->Add(QStringLiteral("FIRMS"));
    firms->Columns()->Add(QStringLiteral("FIRMID"), table::dtAnsiString)->SetLength(12);
    firms->Columns()->Add(QStringLiteral("FIRMNAME"), table::dtAnsiString)->SetLength(30);
    firms->SetPrimaryKey(QStringLiteral("FIRMID"));
    firms->Insert({QStringLiteral("MC01"), QStringLiteral("Alpha Bank")});

    packet = store->Tables()->Add(QStringLiteral("PACKET"));
    table::TVyxTableColumnList* c = packet->Columns();
    c->Add(QStringLiteral("SECBOARD"), table::dtAnsiString)->SetLength(4);
    c->Add(QStringLiteral("SECCODE"), table::dtAnsiString)->SetLength(12);
    table::TVyxColumn* price = c->Add(QStringLiteral("PRICE"), table::dtDouble);
    price->SetLength(10);
    price->SetDecimals(2);
    price->SetDisplayLabel(QStringLiteral("Price"));
    c->Add(QStringLiteral("QUANTITY"), table::dtInteger);
    table::TVyxColumn* comment = c->Add(QStringLiteral("COMMENT"), table::dtAnsiString);
    comment->SetLength(20);
    comment->SetDefaultValue(QStringLiteral("none"));
    c->Add(QStringLiteral("ISMARKET"), table::dtBoolean);
    c->Add(QStringLiteral("SETTLEDATE"), table::dtDate);
    c->Add(QStringLiteral("ACCOUNT"), QStringLiteral("ACCOUNTS"), QStringLiteral("ACCOUNT"));
    c->Add(QStringLiteral("FIRMID"), table::dtAnsiString)->SetLength(12);
    c->Add(QStringLiteral("FIRMNAME"), QStringLiteral("FIRMS"), QStringLiteral("FIRMID"), QStringLiteral("FIRMID"),
           QStringLiteral("FIRMNAME"));
    c->Add(QStringLiteral("SYS_MARKETID"), table::dtAnsiString)->SetLength(4);
  }
};

}  // namespace import_test
