// Builds a description's in-memory table: the column of each field with its
// length, caption, visibility, case rule and decimals, the lookup and
// enumeration-text columns, the flag columns, renderers, optional columns
// and the primary key; and the foreign keys applied once every table exists.
#include "marketdata/calculated_columns.h"
#include "marketdata/enum_types.h"
#include "marketdata/fields.h"
#include "marketdata/iface.h"
#include "marketdata/lookups.h"
#include "marketdata/message.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {
namespace {

using namespace table;

// Types outside this list, such as dtBoolean, count as not numeric. The result decides whether a
// column can receive caShowSign.
bool IsNumeric(TVyxDataType T) {
  switch (T) {
    case dtShort: case dtSmall: case dtInteger: case dtInt64: case dtByte: case dtWord: case dtCardinal:
    case dtUInt64: case dtDouble: case dtCurrency: case dtFixed: return true;
    default: return false;
  }
}

// SetAttributes takes the complete set, so the present one is fetched and extended. Passing the
// new attribute alone would drop those set earlier.
void IncludeAttribute(TVyxColumn* Column, TVyxAttribute Attribute) {
  TVyxAttributes attributes = Column->Attributes();
  attributes.Include(Attribute);
  Column->SetAttributes(attributes);
}

// An empty filter leaves the column untouched. Callers pass the source column of the lookup, not
// the column that displays the result.
void SetLookupFilter(TVyxColumn* Column, const QString& Filter) {
  if (Filter.isEmpty()) return;
  try {
    Column->SetLookupFilter(Filter);
  } catch (const rtl::Exception&) {
    // A filter the table library rejects leaves the lookup unfiltered.
  }
}

}  // namespace

// The loop makes each field's column, then its lookup or text column directly after it. Flag
// columns, renderers, the move of optional columns and the primary key follow. Foreign keys wait
// for ApplyForeignKeys, since the master tables may not exist yet.
TVyxTable* TZarelMessage::CreateVyxTable(const QString& Name, TZarelFields* Fields, TVyxStore* Store) {
  TVyxTable* vyxTable = Store->Tables()->Add(Name);
  fVyxTable = vyxTable;
  vyxTable->SetCaption(Caption());
  TVyxTableOptions options{mtoSkipPKCheck};
  if (fFlags.Contains(mmfStaticData)) options.Include(mtoStaticData);
  vyxTable->SetOptions(options);
  TVyxTableColumnList* columns = vyxTable->Columns();
  QString primaryKey;

  for (int i = 0; i < Fields->Count(); ++i) {
    TZarelField* field = Fields->GetField(i);
    // No column is made for a disabled field, which is why later steps test for null.
    if (field->Flags().Contains(mffDisabled)) continue;
    TZarelField* twin = field->LatName();
    int length = field->Size();
    // The column is shared with the twin and must fit the longer value: sizes 8 and 15 give 15.
    if (twin && twin->Size() > length) length = twin->Size();
    // A size of 12 becomes 11 and a size of 0 is left alone. The reduced length is used for both
    // the data type and the column length.
    if (field->DataType() == ftFloatPoint && length > 0) --length;  // the decimal point

    TVyxColumn* column = columns->Add(field->Name(), field->VyxDataType(length));
    column->SetLength(length);
    column->SetDisplayLabel(field->Caption());
    column->SetDescription(field->Description());
    column->SetVisibility(field->Visibility());
    column->SetDictionary(field->Dictionary());
    column->SetDisplayMask(field->DisplayMask());
    // A text field with mffNoCase loses case sensitivity unless it is part of the key.
    if (IsTextType(column->DataType()) && field->Flags().Contains(mffNoCase) && !field->Flags().Contains(mffKey))
      column->SetCaseSensitive(false);
    const THBFieldType type = field->DataType();
    const bool numericField = type == ftInteger || type == ftFixed || type == ftFloat || type == ftFloatPoint;
    // An ftFloat with negative precision takes its decimals from the row, unless
    // mffMinStepDecimals is set. A numeric field with mfoRowDecimals does so too; otherwise the
    // field's precision is used, for example 2.
    if ((type == ftFloat && field->Precision() < 0 && !field->Flags().Contains(mffMinStepDecimals)) ||
        (numericField && field->Options().Contains(mfoRowDecimals)))
      IncludeAttribute(column, caRowDecimals);
    else
      column->SetDecimals(field->Precision());
    if (field->Options().Contains(mfoZeroEmpty)) IncludeAttribute(column, caZeroEmpty);
    if (field->Options().Contains(mfoAlwaysRender)) IncludeAttribute(column, caAlwaysRender);
    // Names collect as "A,B," in field order, and the closing comma is removed before the key is
    // set.
    if (field->Flags().Contains(mffKey)) primaryKey += field->Name() + QLatin1Char(',');
    (twin ? twin : field)->SetVyxColumn(column);

    TVyxColumn* last = column;
    // The field's visibility is saved because both branches below alter the column's own.
    const TVyxVisibility visibility = field->Visibility();
    if (const TZarelLookup* lookup = field->Lookup()) {
      // With a lookup, source and result are shown independently: ShowSource governs this column
      // and Visible the lookup column.
      column->SetVisibility(lookup->ShowSource);
      TVyxColumn* lc = columns->Add(lookup->Name, lookup->LookupTable, field->Name(), lookup->LookupField,
                                    lookup->ResultField);
      lc->SetCaseSensitive(false);
      lc->SetDisplayLabel(lookup->LookupCaption.isEmpty() ? field->Caption() : lookup->LookupCaption);
      if (!lookup->SourceCaption.isEmpty()) column->SetDisplayLabel(lookup->SourceCaption);
      lc->SetDescription(lookup->LookupDescription.isEmpty() ? field->Description() : lookup->LookupDescription);
      if (!lookup->SourceDescription.isEmpty()) column->SetDescription(lookup->SourceDescription);
      lc->SetVisibility(lookup->Visible);
      lc->SetVirtualKey(fVirtualKeys && lookup->VirtualKey);
      if (!lookup->RenderName.isEmpty()) lc->SetRenderer(GetRendererByName(this, lc, lookup->RenderName));
      if (field->Options().Contains(mfoAlwaysRender)) IncludeAttribute(lc, caAlwaysRender);
      SetLookupFilter(column, lookup->LookupFilter);
      // The lookup column now displays the value, so the sign attribute is decided by its type
      // rather than the source's.
      last = lc;
    } else if (visibility != viNothing && field->Enumeration() != nullptr) {
      // A visible enumerated field is shown through its text: the identifier column is hidden and
      // the new column inherits the caption, description and former visibility. A field that was
      // hidden anyway gets no text column.
      TZarelEnumType* enumeration = field->Enumeration();
      column->SetVisibility(viNothing);
      // The .TEXT suffix is searched for again when optional columns are moved, so a change here
      // must be made there too.
      TVyxColumn* text = columns->Add(field->Name() + QStringLiteral(".TEXT"), enumeration->VyxName(), field->Name(),
                                      QStringLiteral("ID"), QStringLiteral("TEXT"));
      text->SetDisplayLabel(field->Caption());
      text->SetDescription(field->Description());
      text->SetVisibility(visibility);
      text->SetCaseSensitive(false);
      text->SetVirtualKey(fVirtualKeys && enumeration->VirtualKey());
      text->SetRenderer(enumeration->Renderer());
      if (field->Options().Contains(mfoAlwaysRender)) IncludeAttribute(text, caAlwaysRender);
      last = text;
    }
    // A numeric code whose lookup returns text gets no sign; a lookup with a numeric result gets
    // it on the lookup column.
    if (IsNumeric(last->DataType()) && field->Options().Contains(mfoShowSign)) IncludeAttribute(last, caShowSign);
  }

  // These columns have no field behind them and are hidden. The pointer to SYS_INVALUESET is kept
  // in the message, while SYS_USERSTATUS is left to be found by name.
  switch (fTableType) {
    case mttBoards:
    case mttValidation:
    case mttMarkets:
      columns->Add(QStringLiteral("SYS_USERSTATUS"), dtBoolean)->SetVisibility(viNothing);
      break;
    case mttSecs:
    case mttHoldings: {
      TVyxColumn* flag = columns->Add(QStringLiteral("SYS_INVALUESET"), dtBoolean);
      flag->SetVisibility(viNothing);
      fValueSetFlagColumn = flag;
      break;
    }
    default: break;
  }

  // Renderers of the fields.
  for (int i = 0; i < Fields->Count(); ++i) {
    TZarelField* field = Fields->GetField(i);
    if (field->RenderName().isEmpty()) continue;
    // The first loop stored the column on the twin where one exists, so it must be fetched from
    // there.
    TZarelField* holder = field->LatName() ? field->LatName() : field;
    if (TVyxColumn* column = holder->VyxColumn()) column->SetRenderer(GetRendererByName(this, column, field->RenderName()));
  }

  // Optional columns come last, in list order, each followed by its lookup.
  if (!fOptionalFields.isEmpty()) {
    // Starting from the present options keeps mtoSkipPKCheck and mtoStaticData beside the added
    // mtoStripNulls.
    TVyxTableOptions withNulls = vyxTable->Options();
    withNulls.Include(mtoStripNulls);
    vyxTable->SetOptions(withNulls);
    // Indexes continue from the count taken before the moves: with 6 columns the first optional
    // one gets 6, its lookup 7 and the next one 8. Names without a column use no number.
    const int count = columns->Count();
    int next = 0;
    for (const QString& name : fOptionalFields) {
      TVyxColumn* column = columns->Find(name);
      if (column == nullptr) continue;
      column->SetIndex(count + next++);
      if (!column->IsLookupKey()) continue;
      const TZarelField* field = Fields->FindField(name);
      TVyxColumn* lookupColumn = nullptr;
      if (field && field->Lookup()) lookupColumn = columns->Find(field->Lookup()->Name);
      // This second search finds the text column of an enumerated field, which has no configured
      // lookup name.
      if (lookupColumn == nullptr) lookupColumn = columns->Find(name + QStringLiteral(".TEXT"));
      if (lookupColumn) lookupColumn->SetIndex(count + next++);
    }
  }

  // Without key fields the string is empty, nothing is cut and an empty key is set.
  if (primaryKey.endsWith(QLatin1Char(','))) primaryKey.chop(1);
  vyxTable->SetPrimaryKey(primaryKey);
  return vyxTable;
}

// Call this after the tables of the interface have been built. A field without a column, or whose
// master table the host does not find, is passed over, and a refused key does not affect the
// fields after it.
void TZarelMessage::ApplyForeignKeys(TZarelFields* Fields) {
  TZarelIface* market = Market();
  for (int i = 0; i < Fields->Count(); ++i) {
    TZarelField* field = Fields->GetField(i);
    if (!field->Flags().Contains(mffForeignKey)) continue;
    TVyxColumn* column = field->LatName() ? field->LatName()->VyxColumn() : field->VyxColumn();
    if (column == nullptr) continue;
    try {
      // These tests come before ForeignKey so that a missing market, host or table is handled
      // without an exception.
      if (market == nullptr || !market->Host() || market->Host()->FindTable(field->MasterTable()) == nullptr) continue;
      column->ForeignKey(field->MasterTable(), field->MasterField());
    } catch (const rtl::Exception&) {
      // A master that cannot serve as one leaves the column an ordinary one.
    }
  }
}

}  // namespace marketdata

namespace marketdata {

// Two passes are needed: a foreign key can point to a table that comes later in the building
// order. Hidden messages get no table but are still visited in the second pass.
void TZarelIface::CreateVyxTables() {
  for (TZarelMessage* message : OrderTablesByLookups())
    if (!message->Hidden()) message->CreateVyxTable(message->Name(), message->Output(), fStore);
  for (int i = 0; i < fTables->Count(); ++i) fTables->GetMessage(i)->ApplyForeignKeys(fTables->GetMessage(i)->Output());
}

// Each used enumeration becomes rows of its own table, one per constant. The tables must be in the
// store beforehand, and existing rows are not cleared.
void TZarelIface::PopulateEnums(table::TVyxStore* Store) {
  for (TZarelEnumType* type : fUsedEnums) {
    auto* vyxTable = static_cast<table::TVyxTable*>(Store->Tables()->ItemByName(type->VyxName()));
    table::TVyxTableColumnList* columns = vyxTable->Columns();
    // Positions are looked up by name once per table, because the rows below are filled by index.
    auto place = [columns](const char* Name) { return columns->GetName(QString::fromLatin1(Name))->Index(); };
    const int id = place("ID"), text = place("TEXT"), description = place("DESCRIPTION");
    // The value -1 stands for a type without an INDEX column and keeps the loop from writing one.
    const int index = type->Indexed() ? place("INDEX") : -1;
    for (int i = 0; i < type->ConstCount(); ++i) {
      const TZarelEnumConst* c = type->GetConst(i);
      // The row has a slot for each column of the table; slots not assigned below stay
      // default-constructed.
      table::TVyxRowValues values(size_t(columns->Count()));
      values[size_t(id)] = rtl::Variant(c->Id());
      values[size_t(text)] = rtl::Variant(c->Caption());
      values[size_t(description)] = rtl::Variant(c->Description());
      if (index >= 0) values[size_t(index)] = rtl::Variant(int32_t(c->Index()));
      vyxTable->Insert(values);
    }
  }
}

}  // namespace marketdata
