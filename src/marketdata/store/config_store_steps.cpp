/*
 * Builds or adjusts in-memory tables from an interface description that has already been
 * configured. CreateEnumTables gives each used enumeration a table and leaves the chosen renderer
 * on the type as well as on its TEXT column. The other steps work on tables that must already be
 * there: FillTransactionsTable writes a row per transaction, and AdjustBrokerRefs, run after the
 * tables are created, changes one column if it finds it.
 */
#include "marketdata/store/config_store_steps.h"

#include <algorithm>

#include "marketdata/description/enum_types.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/render/renderers.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {

QString JoinColon(const QString& A, const QString& B) { return A + QLatin1Char(':') + B; }

void CreateEnumTables(TZarelIface& Iface, table::TVyxStore& Store) {
  for (TZarelEnumType* type : Iface.UsedEnums()) {
    table::TVyxTable* t = Store.Tables()->Add(type->VyxName());
    table::TVyxTableOptions options = t->Options();
    // The options are read, extended and written back, so those the table already has are kept.
    options.Include(table::mtoStaticData);
    t->SetOptions(options);
    t->SetCaption(type->Caption());
    // Set before the columns are made, because the TEXT column reads the renderer back from the
    // type.
    type->SetRenderer(FindRenderer(type->SimpleName()));

    table::TVyxTableColumnList* columns = t->Columns();
    columns->Add(QStringLiteral("ID"), table::dtChar)->SetLength(type->Size());
    table::TVyxColumn* text = columns->Add(QStringLiteral("TEXT"), table::dtChar);
    text->SetLength(type->MaxCaptionLength());
    text->SetRenderer(type->Renderer());
    // The column is hidden rather than left out, so a lookup that names TEXT still finds it.
    if (!type->HasCaptions()) text->SetVisibility(table::viNothing);
    // A type without a configured DescriptionLength has 0 and gets 16 here; a length of 40 stays
    // 40.
    columns->Add(QStringLiteral("DESCRIPTION"), table::dtAnsiString)
        ->SetLength(std::max(type->MaxDescriptionLength(), kEnumDescriptionMinLength));
    if (type->Indexed()) columns->Add(QStringLiteral("INDEX"), table::dtInteger);
    t->SetPrimaryKey(QStringLiteral("ID"));
  }
}

void FillTransactionsTable(TZarelIface& Iface, table::TVyxStore& MainStore) {
  // Runs before the loop, so whatever the handler changes in the descriptions is already in the
  // rows.
  if (Iface.OnFillTransaction()) Iface.OnFillTransaction()(&Iface);
  table::TVyxTable* t = MainStore.Tables()->GetTable(QStringLiteral("SYS_TRANSACTIONS"));
  TZarelMessages* transactions = Iface.Transactions();
  for (int i = 0; i < transactions->Count(); ++i) {
    const TZarelMessage* m = transactions->GetMessage(i);
    // A system index the session does not know gives an empty identifier
    // rather than reading past the list.
    const QString systemId = Iface.SystemIDs().value(m->SystemIndex());
    // The values follow the order of the table's columns. The system prefix keeps equal names of
    // two systems apart: "S1" and "ORDER" give "S1:ORDER", an unknown system gives ":ORDER".
    t->Upsert({rtl::Variant(JoinColon(systemId, m->Name())), rtl::Variant(m->Alias()), rtl::Variant(m->Caption()),
               rtl::Variant(m->TableName()), rtl::Variant(m->AffectedTables())});
  }
}

table::TVyxTable* FirstExistingTable(const TZarelIface& Iface, const QStringList& Names) {
  // The first described name decides: if that description has no in-memory table the result is
  // null, and later names are not tried.
  for (const QString& name : Names)
    if (const TZarelMessage* m = Iface.Tables()->FindMessage(name)) return m->VyxTable();
  return nullptr;
}

void AdjustBrokerRefs(TZarelIface& Iface, table::TVyxStore& Store) {
  if (!Iface.Options().Contains(mmoClientCode)) return;
  table::TVyxTable* refs = Store.Tables()->FindTable(QStringLiteral("SYS_BROKERREFS"));
  if (!refs) return;
  if (table::TVyxColumn* reference = refs->Columns()->Find(QStringLiteral("REFERENCE")))
    reference->SetLength(kBrokerRefLengthWithClientCodes);
}

}  // namespace marketdata
