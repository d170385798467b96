// Building the in-memory store of a trading session from its interface
// description: creating the principal session's store (store_creation.cpp),
// the in-memory tables and enumerations (table_building.cpp), the calculated
// columns and the renderers for administrators (calculated_columns.cpp), and
// binding a further session to the principal one (store_binding.cpp). The
// session's connection, the tools and the tests call it; everything runs on
// the user-interface thread. An error ends the step it happens in; what was
// made before it stays.
#pragma once

#include <QString>

#include "rtl/xml_document.h"
#include "table/table_fwd.h"

namespace marketdata {

class TZarelField;
class TZarelFields;
class TZarelIface;
class TZarelMessage;
class TZarelMessages;

// Both absent, or both present with names equal ignoring ASCII case.
bool SameMessage(const TZarelMessage* A, const TZarelMessage* B);
// The first description of List of the system whose interface name is
// Message's name exactly; nullptr when none.
TZarelMessage* FindSystemMessage(int SystemIndex, const TZarelMessages* List, const TZarelMessage* Message);

// The store's builder works on the descriptions' own state, whose friend it
// is; the descriptions keep what the building leaves (their in-memory
// tables, request-identifier column, foreign keys still to apply).
class TStoreBuilder {
public:
  // ==== Creating the store: store_creation.cpp.
  // The principal session's store: the configuration applied, then the
  // enumeration tables, the in-memory tables, the transactions table, the
  // order-packet tables, the broker-reference length, the own-order books
  // and the reference-table accessors.
  static void CreateVyxStore(TZarelIface& Iface, table::TVyxStore* aStore, table::TVyxStore* aMainStore,
                             bool MultiMarketMode);
  // The merged configuration's root named after the store applied to the
  // description; nothing without such a root.
  static void ApplyHBConfiguration(TZarelIface& Iface);
  // A CreateTables Table element: a table based on another described table,
  // or a local table of the terminal's own.
  static void CreateTable(TZarelIface& Iface, const rtl::XmlNode& Element);
  // The in-memory table TargetTableName made from the transaction's input
  // fields, with the entry-status, market and commission columns.
  static void CreateOrderPacketTable(TZarelIface& Iface, TZarelMessage* SourceTransaction,
                                     const QString& TargetTableName, bool MultiMarketMode);
  // That table for every transaction that names one.
  static void CreateOrderPacketTables(TZarelIface& Iface, bool MultiMarketMode);

  // ==== Building the tables and the enumerations: table_building.cpp.
  // Creates the in-memory table Name of Store from Fields and records it as
  // Message's table: a column per field that is not disabled (with its
  // lookup or enumeration-text column), the flag columns of its kind, the
  // field renderers, the optional columns moved last and the primary key.
  static table::TVyxTable* CreateVyxTable(TZarelMessage& Message, const QString& Name, TZarelFields* Fields,
                                          table::TVyxStore* Store);
  // The columns of the configuration's Add elements, in order; a request
  // identifier among them joins PrimaryKey.
  static void CreateAddedColumns(TZarelMessage& Message, QString& PrimaryKey);
  // Makes the column of every foreign-key field of Fields a foreign key of
  // its master table; a master the host cannot find, or any failure, leaves
  // the column as it is.
  static void ApplyForeignKeys(TZarelMessage& Message, TZarelFields* Fields);
  // Creates the in-memory table of every visible description of Iface in
  // lookup order, then applies the foreign keys.
  static void CreateVyxTables(TZarelIface& Iface);
  // Records an added column's foreign key until ApplyExpressionForeignKeys,
  // which makes each (a failure leaves the column as it is) and forgets them.
  static void AddExpressionForeignKey(TZarelIface& Iface, table::TVyxColumn* Column, const QString& MasterTable,
                                      const QString& MasterField);
  static void ApplyExpressionForeignKeys(TZarelIface& Iface);
  // Fills the table of every used enumeration type of Store (its VyxName;
  // the store's not-found error when missing) with a row per constant: ID,
  // TEXT, DESCRIPTION and, for an indexed type, INDEX.
  static void PopulateEnums(TZarelIface& Iface, table::TVyxStore* Store);

  // ==== Calculated columns and renderers: calculated_columns.cpp.
  // A column's configured expression when it is one of the store's own
  // forms: "MarketId", "Change(FIELD)" or "ValueOf(FIELD)" (the column then
  // follows the output field's changes). False for any other text, which
  // the caller installs as an ordinary expression.
  static bool CreateVyxExpressions(TZarelMessage& Message, table::TVyxColumn* Column, const QString& ExpressionText);
  // Makes the Int64 Column the table's only request-identifier column and
  // appends its name and "," to PrimaryKey; raises rtl::Exception otherwise.
  static void SetRequestIDColumn(TZarelMessage& Message, table::TVyxColumn* Column, QString& PrimaryKey);
  // The columns whose renderer only administrators see lose their
  // renderers; the list is emptied.
  static void HideNotAdminRenderers(TZarelIface& Iface);

  // ==== Binding a further session: store_binding.cpp.
  // A further session's description: every table and transaction takes
  // SystemIndex and is bound to the principal description's counterpart of
  // that system and interface name, when there is one.
  static void BindToVyxStore(TZarelIface& Iface, table::TVyxStore* aStore, table::TVyxStore* aMainStore,
                             TZarelIface* PrincipalIface, int SystemIndex);
  // Links Message, a table of a further session, with Principal both ways
  // and takes over its in-memory table and settings; each output field
  // Principal has is bound to its counterpart.
  static void BindTableToPrincipal(TZarelMessage& Message, TZarelMessage* Principal);
  // The same for a transaction: its type, order-packet table and affected
  // tables.
  static void BindTransactionToPrincipal(TZarelMessage& Message, TZarelMessage* Principal);
  // Field takes Principal's column and settings; the two must describe the
  // same column (an assertion fails otherwise).
  static void BindFieldToPrincipal(TZarelField& Field, const TZarelField& Principal);
};

}  // namespace marketdata
