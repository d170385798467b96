/*
 * Builds a second table from the columns of a view's table and keeps its rows in step with that
 * view. Construction pairs source and target columns, index for index, and the row copy and the
 * key search in both directions work from those pairs. Run fills the mirror and then attaches a
 * link to the view, whose events end in one row applied, one row deleted or a complete refill,
 * with the change step after them. Fill and the events share ApplyRow, which decides between
 * editing and adding by key lookup, not by the kind of event.
 */
#include "admin/table_mirror.h"

#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/order_column_list.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_link.h"
#include "table/view_storage.h"

namespace admin {

using table::TVyxColumn;
using table::TVyxRecord;
using table::TVyxTable;

TSynchroVyxTable::TSynchroVyxTable(const QString& aName, table::TVyxView* aView, const QString& ColumnList,
                                   table::TVyxStore* Store)
    : fView(aView) {
  if (Store) fTable = Store->Tables()->Add(table::VyxPtr<TVyxTable>(new TVyxTable(aName)));
  else fTable = new TVyxTable(aName);
  // The destructor does not run when a constructor raises, so this guard frees the table if the
  // column setup fails.
  rtl::ScopeGuard failed([this] { TVyxTable::Free(fTable); });
  SetUpColumns(ColumnList, Store);
  failed.Cancel();
}

TSynchroVyxTable::~TSynchroVyxTable() {
  // The link goes first, so that no event can reach the handler once the table is freed.
  fLink.reset();
  TVyxTable::Free(fTable);
}

void TSynchroVyxTable::SetUpColumns(const QString& ColumnList, table::TVyxStore* Store) {
  // Splitting an empty text would give one empty name, and then no column outside the key would be
  // wanted. Names are compared untrimmed: "A, B" asks for "A" and " B".
  const QStringList wanted = ColumnList.isEmpty() ? QStringList() : ColumnList.split(u',');
  TVyxTable* source = fView->Table();
  table::TVyxTableColumnList* target = fTable->Columns();
  QStringList keyNames;
  for (int i = 0; i < source->Columns()->Count(); ++i) {
    TVyxColumn* s = source->Columns()->GetItem(i);
    const bool key = s->IsPrimaryKey();
    if (!key && !wanted.isEmpty() && !wanted.contains(s->Name())) continue;
    TVyxColumn* t;
    // A reference, with a master field but no target field, is rebuilt by name like a lookup, yet
    // its value is still copied.
    const bool lookup = Store && s->SourceField();
    if (lookup) {
      t = target->Add(s->Name(), s->MasterTable()->Name(), s->SourceField()->Name(), s->MasterField()->Name(),
                      s->TargetField()->Name());
    } else if (Store && s->MasterField() && !s->TargetField()) {
      t = target->Add(s->Name(), s->MasterTable()->Name(), s->MasterField()->Name());
    } else {
      t = target->Add(s->Name(), s->DataType());
    }
    t->SetLength(s->Length());
    t->SetPrecision(s->Precision());
    t->SetDisplayLabel(s->DisplayLabel());
    // A computed source value arrives as a stored one.
    table::TVyxAttributes attributes = s->Attributes();
    attributes.Exclude(table::caAutoInc);
    attributes.Exclude(table::caCalculated);
    attributes.Exclude(table::caDelayedCalc);
    attributes.Exclude(table::caDontStore);
    t->SetAttributes(attributes);
    t->SetDescription(s->Description());
    t->SetFormatter(s->Formatter());
    t->SetRenderer(s->Renderer());
    t->SetVisibility(s->Visibility());
    t->SetDecimals(s->Decimals());
    t->SetDictionary(s->Dictionary());
    t->SetCaseSensitive(s->CaseSensitive());
    // These three lists grow together; CopyRow relies on one index meaning the same column in all
    // of them.
    fSourceColumns.push_back(s);
    fTargetColumns.push_back(t);
    fCopied.push_back(!lookup);
    if (key) {
      fSourceKeys.push_back(s);
      fTargetKeys.push_back(t);
      keyNames << s->Name();
    }
  }
  // The key follows the source's column order: columns A, B under a source key "B,A" give the
  // mirror the key "A,B". Without a key no row is ever found again, and ApplyRow always adds.
  if (!keyNames.isEmpty()) fTable->SetPrimaryKey(keyNames.join(u','));
}

TVyxRecord* TSynchroVyxTable::Locate(TVyxTable* Other, const std::vector<TVyxColumn*>& FromKeys,
                                     const std::vector<TVyxColumn*>& ToKeys, TVyxRecord* Row) {
  table::TVyxView* primary = Other->PrimaryView();
  if (!primary || !Row || FromKeys.empty()) return nullptr;
  // The primary key's order need not be the column order: the key values go
  // in the order of the view's own columns.
  table::TVyxOrderColumnList* order = primary->Columns();
  std::vector<TVyxColumn*> sample;
  sample.reserve(size_t(order->Count()));
  for (int i = 0; i < order->Count(); ++i) {
    TVyxColumn* column = order->GetItem(i);
    TVyxColumn* from = nullptr;
    for (size_t k = 0; k < ToKeys.size(); ++k)
      if (ToKeys[k] == column) from = FromKeys[k];
    // A key column without a counterpart would leave the search with an incomplete key, so it
    // counts as no match.
    if (!from) return nullptr;
    sample.push_back(from);
  }
  const int index = primary->FindRow(Row, sample);
  return index < 0 ? nullptr : primary->Records()->GetItem(index);
}

TVyxRecord* TSynchroVyxTable::FindTargetRow(TVyxRecord* SourceRow) const {
  return Locate(fTable, fSourceKeys, fTargetKeys, SourceRow);
}

TVyxRecord* TSynchroVyxTable::FindSourceRow(TVyxRecord* TargetRow) const {
  return Locate(fView->Table(), fTargetKeys, fSourceKeys, TargetRow);
}

void TSynchroVyxTable::CopyRow(TVyxRecord* Source, TVyxRecord* Target) const {
  Target->SetDecimals(Source->Decimals());
  for (size_t i = 0; i < fSourceColumns.size(); ++i) {
    if (!fCopied[i]) continue;
    const void* data;
    int size;
    if (Source->GetDataP(fSourceColumns[i], data, size)) Target->SetDataP(fTargetColumns[i], data, size);
    else Target->SetNullC(fTargetColumns[i]);
  }
}

void TSynchroVyxTable::DoCalculate(TVyxRecord* Source, TVyxRecord* Target) {
  if (fOnCalculate) fOnCalculate(this, Source, Target);
}

void TSynchroVyxTable::DoChange() {
  if (fOnChange) fOnChange(this);
}

void TSynchroVyxTable::ApplyRow(TVyxRecord* Source) {
  // An insert whose key is already mirrored edits that row, and an update of a row not yet
  // mirrored adds it.
  if (TVyxRecord* t = FindTargetRow(Source)) {
    t->Edit();
    // A half-copied row must not be posted: the row keeps its previous
    // values and the error goes on to whoever changed the source.
    rtl::ScopeGuard failed([t] { t->Cancel(); });
    CopyRow(Source, t);
    // Calculated before the post, so that copied and calculated values arrive in one change.
    DoCalculate(Source, t);
    t->Post();
    failed.Cancel();
    return;
  }
  table::VyxPtr<TVyxRecord> row(fTable->NewRow(true));
  CopyRow(Source, row.get());
  DoCalculate(Source, row.get());
  fTable->Records()->Add(std::move(row));
}

void TSynchroVyxTable::Fill() {
  fTable->FreezeControls();
  // The guard also lifts the freeze when a row raises halfway through.
  rtl::ScopeGuard unlock([this] { fTable->UnlockControls(); });
  fTable->Clear();
  table::TVyxViewRecords* rows = fView->Records();
  const int count = rows->Count();
  for (int i = 0; i < count; ++i) ApplyRow(rows->GetItem(i));
}

void TSynchroVyxTable::Run() {
  Fill();
  auto link = std::make_unique<table::TVyxViewHandler>();
  link->SetCall(table::ctAlways);
  link->SetOnHandle(table::TVyxViewEvent(this, &TSynchroVyxTable::HandleViewEvent));
  // The view is set last, when the link already has its call mode and handler.
  link->SetView(fView);
  // Stored after the setup has succeeded, so a raise above does not make Running true. A second
  // Run replaces the earlier link.
  fLink = std::move(link);
}

void TSynchroVyxTable::Stop() { fLink.reset(); }

void TSynchroVyxTable::HandleViewEvent(table::TVyxView*, table::PVyxEvent Event) {
  switch (Event->Reason) {
    case table::evStatusChange:
      // A positive NewRow ends a massive load whose changes the always-told
      // link has already applied one by one.
      if (Event->NewRow > 0) return;
      Fill();
      break;
    case table::evFieldsChange:
      // The column pairs are fixed at construction, so a change of the source's fields could not
      // be followed here.
      VYX_ASSERT(false, "Should never get here!");
      break;
    case table::evRecordInsert:
    case table::evRecordUpdate:
      ApplyRow(Event->Origin);
      break;
    case table::evRecordDelete:
      // A row the mirror does not hold is passed over, but the change step still runs.
      if (TVyxRecord* t = FindTargetRow(Event->Origin)) t->Delete();
      break;
    case table::evSourceChange:
    case table::evRecordSignal:
      // Returns past DoChange, since the mirror was not touched.
      return;
  }
  DoChange();
}

}  // namespace admin
