// Store-creation steps that follow the configuration: the in-memory tables of
// the used enumeration types, the local table of transactions, and the
// broker-reference length of markets with client codes. Called while a store
// is created, on the user-interface thread; the table library's errors end
// the creation.
#pragma once

#include <QString>
#include <QStringList>

#include "table/table_fwd.h"

namespace marketdata {

class TZarelIface;

inline constexpr int kBrokerRefLengthWithClientCodes = 20;
inline constexpr int kEnumDescriptionMinLength = 16;

// "A:B".
QString JoinColon(const QString& A, const QString& B);

// For every used enumeration type, in order: the static-data table named by
// its store name, captioned like the type, with ID (the key), TEXT (hidden
// when the type has no captions), DESCRIPTION and, for an indexed type, INDEX.
// The type takes the renderer registered under its simple name, or none.
void CreateEnumTables(TZarelIface& Iface, table::TVyxStore& Store);

// The interface's OnFillTransaction first, when assigned; then one upsert
// into SYS_TRANSACTIONS of MainStore per transaction description:
// ID is the system identifier of its system joined to its name, then its
// alias, caption, order-packet table and affected tables.
void FillTransactionsTable(TZarelIface& Iface, table::TVyxStore& MainStore);

// The in-memory table of the first name the interface describes as a table
// (name or alias, ASCII case ignored); nullptr when none is described.
table::TVyxTable* FirstExistingTable(const TZarelIface& Iface, const QStringList& Names);

// In a market with client codes the broker reference is 20 characters long.
void AdjustBrokerRefs(TZarelIface& Iface, table::TVyxStore& Store);

}  // namespace marketdata
