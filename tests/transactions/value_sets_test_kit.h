// The small market the value-set dialog tests work on: boards, securities
// (one of them an external security), firms, client codes and the broker
// references' table, with the sets the main window registers over them plus
// the broker references filled from a file.
#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>

#include "marketdata/valuesets/external_value_set.h"
#include "marketdata/valuesets/value_sets.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace vstest {

using StorePtr = table::VyxPtr<table::TVyxStore>;

inline table::TVyxTable* AddTable(table::TVyxStore* Store, const char* Name, std::initializer_list<const char*> Columns,
                                  const char* Key) {
  table::TVyxTable* t = Store->Tables()->Add(QString::fromLatin1(Name));
  for (const char* c : Columns) t->Columns()->Add(QString::fromLatin1(c), table::dtAnsiString);
  if (Key) t->SetPrimaryKey(QString::fromLatin1(Key));
  return t;
}

inline void AddRow(table::TVyxTable* Table, std::initializer_list<const char*> Values) {
  table::TVyxRowValues row;
  for (const char* v : Values) row.push_back(v ? rtl::Variant(QString::fromUtf8(v)) : rtl::Variant::Null());
  Table->Insert(row);
}

// Boards TQBR and EQOB (and SMAL when asked); securities SBER, GAZP, LKOH on
// TQBR, SBER and GAZP on EQOB, and the external security XTRN on TQBR;
// firms MC01, MC02; client codes C1, C2; accounts L01; the empty broker
// references' table.
inline StorePtr Market(bool ThirdBoard = false) {
  StorePtr store(new table::TVyxStore(QStringLiteral("HB")));
  table::TVyxTable* boards = AddTable(store.get(), "BOARDS", {"BOARDID", "BOARDNAME"}, "BOARDID");
  AddRow(boards, {"TQBR", "Main board"});
  AddRow(boards, {"EQOB", "Bonds board"});
  if (ThirdBoard) AddRow(boards, {"SMAL", "Small board"});
  table::TVyxTable* secs = AddTable(store.get(), "SECURITIES",
                                    {"SECBOARD", "SECCODE", "SHORTNAME", "SYS_EXTERNALSECURITY"}, "SECBOARD,SECCODE");
  AddRow(secs, {"TQBR", "SBER", "Sberbank", nullptr});
  AddRow(secs, {"TQBR", "GAZP", "Gazprom", nullptr});
  AddRow(secs, {"TQBR", "LKOH", "Lukoil", nullptr});
  AddRow(secs, {"TQBR", "XTRN", "External", "Y"});
  AddRow(secs, {"EQOB", "SBER", "Sberbank", nullptr});
  AddRow(secs, {"EQOB", "GAZP", "Gazprom", nullptr});
  table::TVyxTable* firms = AddTable(store.get(), "FIRMS", {"FIRMID", "FIRMNAME"}, "FIRMID");
  AddRow(firms, {"MC01", "First firm"});
  AddRow(firms, {"MC02", "Second firm"});
  table::TVyxTable* clients = AddTable(store.get(), "CLIENTCODES", {"CLIENTCODE", "DETAILS"}, "CLIENTCODE");
  AddRow(clients, {"C1", "Client one"});
  AddRow(clients, {"C2", "Client two"});
  table::TVyxTable* accounts = AddTable(store.get(), "TRDACC", {"TRDACCID"}, "TRDACCID");
  AddRow(accounts, {"L01"});
  AddTable(store.get(), "SYS_BROKERREFS", {"SECBOARD", "ACCOUNT", "CLIENTCODE", "REFERENCE"}, nullptr);
  return store;
}

inline std::unique_ptr<marketdata::TValueSet> Secs() {
  return std::make_unique<marketdata::TValueSet>(
      marketdata::vstSecs, QStringLiteral("Security"), QStringLiteral("SECURITIES"), QStringLiteral("SECCODE"),
      QStringLiteral("SHORTNAME"), QStringLiteral("SHORTNAME,SECCODE"), QString(), true);
}

inline std::unique_ptr<marketdata::TValueSet> Firms() {
  return std::make_unique<marketdata::TValueSet>(
      marketdata::vstFirms, QStringLiteral("Counterparty"), QStringLiteral("FIRMS"), QStringLiteral("FIRMID"),
      QStringLiteral("FIRMID"), QStringLiteral("FIRMNAME,FIRMID"), QString(), true);
}

inline std::unique_ptr<marketdata::TValueSet> Clients() {
  return std::make_unique<marketdata::TValueSet>(
      marketdata::vstClientCodes, QStringLiteral("Client"), QStringLiteral("CLIENTCODES"), QStringLiteral("CLIENTCODE"),
      QStringLiteral("CLIENTCODE,DETAILS"), QStringLiteral("CLIENTCODE,DETAILS"), QString(), true);
}

inline std::unique_ptr<marketdata::TExternalValueSet> BrokerRefs() {
  auto set = std::make_unique<marketdata::TExternalValueSet>(
      marketdata::vstBrokerRefs, QStringLiteral("Broker references"), QStringLiteral("SYS_BROKERREFS"),
      QStringLiteral("REFERENCE"), QStringLiteral("REFERENCE"), QStringLiteral("REFERENCE"), QString(), true);
  set->LinkedTables() << QStringLiteral("TRDACC") << QStringLiteral("CLIENTCODES");
  return set;
}

// Securities, firms, client codes and broker references, in that order.
inline std::unique_ptr<marketdata::TValueSets> AllSets() {
  auto sets = std::make_unique<marketdata::TValueSets>();
  sets->Add(Secs());
  sets->Add(Firms());
  sets->Add(Clients());
  sets->Add(BrokerRefs());
  sets->ClearModified();
  return sets;
}

inline table::TVyxRecord* Row(table::TVyxStore* Store, const char* Table, int Index) {
  return Store->Tables()->GetTable(QString::fromLatin1(Table))->Records()->GetRecord(Index);
}

// The values of one column over a view's rows, joined by ",".
inline QString Column(table::TVyxView* View, const char* Name) {
  QStringList values;
  if (View == nullptr) return QString();
  for (int i = 0; i < View->Records()->Count(); ++i)
    values << View->Records()->GetItem(i)->GetDataN(QString::fromLatin1(Name)).ToString();
  return values.join(QLatin1Char(','));
}

// The keys a list holds, sorted and joined by ",", with "!" before them in
// exclude mode.
inline QString Keys(const marketdata::TValueList* List) {
  if (List == nullptr) return QStringLiteral("none");
  QStringList keys;
  List->ForEachStored([&](const QString& Key) { keys << Key; });
  keys.sort();
  return (List->ExcludeMode() ? QStringLiteral("!") : QString()) + keys.join(QLatin1Char(','));
}

}  // namespace vstest
