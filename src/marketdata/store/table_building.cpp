// Builds a description's in-memory table: the column of each field with its
// length, caption, visibility, case rule and decimals, the lookup and
// enumeration-text columns, the flag columns, renderers, optional columns
// and the primary key; and the foreign keys applied once every table exists.
#include "marketdata/config/config_attributes.h"
#include "marketdata/description/config_conditions.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/lookups.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/library/zyn_texts.h"
#include "marketdata/store/calculated_columns.h"
#include "marketdata/store/store_builder.h"
#include "marketdata/store/store_creation.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {
namespace {

using namespace table;

// The set is read, extended and written back whole, so attributes the column already has survive.
// That lets callers stack several on one column, such as caRowDecimals and then caZeroEmpty.
void IncludeAttribute(TVyxColumn* Column, TVyxAttribute Attribute) {
  TVyxAttributes attributes = Column->Attributes();
  attributes.Include(Attribute);
  Column->SetAttributes(attributes);
}

// The filter belongs to the source column, not to the lookup column made from it. Just
// rtl::Exception is swallowed here; another exception type still ends the creation.
void SetLookupFilter(TVyxColumn* Column, const QString& Filter) {
  if (Filter.isEmpty()) return;
  try {
    Column->SetLookupFilter(Filter);
  } catch (const rtl::Exception&) {
    // A filter the table library rejects leaves the lookup unfiltered.
  }
}

// The visible text of an enumerated column: a lookup of TEXT by ID in the
// enumeration's table; Source itself is hidden.
TVyxColumn* AddEnumTextColumn(TVyxTableColumnList* Columns, TVyxColumn* Source, TZarelEnumType* Enumeration,
                              const QString& Caption, const QString& Description, TVyxVisibility Visibility,
                              bool VirtualKeys, bool AlwaysRender) {
  // This overwrites the source's visibility, so a caller that wants the text shown as the source
  // was must read that value before the call and pass it as Visibility.
  Source->SetVisibility(viNothing);
  // A source named SIDE gets the text column SIDE.TEXT. CreateVyxTable later searches for this
  // suffix when it moves optional columns, so the two spellings must stay the same.
  TVyxColumn* text = Columns->Add(Source->Name() + QStringLiteral(".TEXT"), Enumeration->VyxName(), Source->Name(),
                                  QStringLiteral("ID"), QStringLiteral("TEXT"));
  text->SetDisplayLabel(Caption);
  text->SetDescription(Description);
  text->SetVisibility(Visibility);
  text->SetCaseSensitive(false);
  // Both sides must agree: the message has to permit virtual keys and the enumeration has to ask
  // for one.
  text->SetVirtualKey(VirtualKeys && Enumeration->VirtualKey());
  text->SetRenderer(Enumeration->Renderer());
  if (AlwaysRender) IncludeAttribute(text, caAlwaysRender);
  return text;
}

// An absent Use attribute, or another value, makes the Add mandatory. CreateAddedColumns consults
// this just when a column of the same name is already there.
bool IsOptionalAdd(const rtl::XmlNode& Element) {
  return rtl::SameAsciiText(Element.Attribute(QStringLiteral("Use")), QStringLiteral("optional"));
}

}  // namespace

// Columns are made in a fixed order: fields with their lookup or text columns, flag columns, then
// Add elements. Renderers, the reordering of optional columns and the primary key follow, because
// they work on columns that must exist by then. Foreign keys are left to ApplyForeignKeys.
TVyxTable* TStoreBuilder::CreateVyxTable(TZarelMessage& Message, const QString& Name, TZarelFields* Fields,
                                         TVyxStore* Store) {
  TVyxTable* vyxTable = Store->Tables()->Add(Name);
  // CreateAddedColumns reaches the table through this member, so it has to be set before that
  // call.
  Message.fVyxTable = vyxTable;
  vyxTable->SetCaption(Message.Caption());
  TVyxTableOptions options{mtoSkipPKCheck};
  if (Message.fFlags.Contains(mmfStaticData)) options.Include(mtoStaticData);
  vyxTable->SetOptions(options);
  TVyxTableColumnList* columns = vyxTable->Columns();
  QString primaryKey;

  for (int i = 0; i < Fields->Count(); ++i) {
    TZarelField* field = Fields->GetField(i);
    // A disabled field gets no column and adds nothing to the key. Later steps therefore have to
    // cope with a field whose column is null.
    if (field->Flags().Contains(mffDisabled)) continue;
    TZarelField* twin = field->LatName();
    int length = field->Size();
    // One column serves the field and its twin, so it takes the wider size: 12 and 20 give 20.
    if (twin && twin->Size() > length) length = twin->Size();
    // A size of 10 becomes 9, while 0 stays 0. This has to come before the column is added,
    // because the length also takes part in choosing the data type.
    if (field->DataType() == ftFloatPoint && length > 0) --length;  // the decimal point

    TVyxColumn* column = columns->Add(field->Name(), field->VyxDataType(length));
    column->SetLength(length);
    column->SetDisplayLabel(field->Caption());
    column->SetDescription(field->Description());
    column->SetVisibility(field->Visibility());
    column->SetDictionary(field->Dictionary());
    column->SetDisplayMask(field->DisplayMask());
    // Key fields are left out, so a text key keeps the column's default case rule even when the
    // field carries mffNoCase.
    if (IsTextType(column->DataType()) && field->Flags().Contains(mffNoCase) && !field->Flags().Contains(mffKey))
      column->SetCaseSensitive(false);
    const THBFieldType type = field->DataType();
    const bool numericField = type == ftInteger || type == ftFixed || type == ftFloat || type == ftFloatPoint;
    // Decimals come either from the row or from the field. An ftFloat with precision -1 gets
    // caRowDecimals, an ftFixed with precision 2 gets SetDecimals(2), and mfoRowDecimals sends a
    // numeric field to the row whatever its precision. With mffMinStepDecimals, a negative
    // precision is handed to SetDecimals unchanged.
    if ((type == ftFloat && field->Precision() < 0 && !field->Flags().Contains(mffMinStepDecimals)) ||
        (numericField && field->Options().Contains(mfoRowDecimals)))
      IncludeAttribute(column, caRowDecimals);
    else
      column->SetDecimals(field->Precision());
    if (field->Options().Contains(mfoZeroEmpty)) IncludeAttribute(column, caZeroEmpty);
    if (field->Options().Contains(mfoAlwaysRender)) IncludeAttribute(column, caAlwaysRender);
    // Key names gather in field order as "A,B,"; the last comma is cut off just before the key is
    // set. The name used is the field's own, which is also the column's, even when a twin exists.
    if (field->Flags().Contains(mffKey)) primaryKey += field->Name() + QLatin1Char(',');
    (twin ? twin : field)->SetVyxColumn(column);

    TVyxColumn* last = column;
    // The value is taken from the field because the branches below change the column's visibility.
    const TVyxVisibility visibility = field->Visibility();
    // A lookup takes precedence: a field with both a lookup and an enumeration gets no .TEXT
    // column.
    if (const TZarelLookup* lookup = field->Lookup()) {
      // ShowSource replaces the visibility set from the field above; the lookup column gets its
      // own from Visible.
      column->SetVisibility(lookup->ShowSource);
      TVyxColumn* lc =
          columns->Add(lookup->Name, lookup->LookupTable, field->Name(), lookup->LookupField, lookup->ResultField);
      lc->SetCaseSensitive(false);
      // The field's caption is the fallback for the lookup column. SourceCaption works the other
      // way round: it replaces the source's label just when it is given.
      lc->SetDisplayLabel(lookup->LookupCaption.isEmpty() ? field->Caption() : lookup->LookupCaption);
      if (!lookup->SourceCaption.isEmpty()) column->SetDisplayLabel(lookup->SourceCaption);
      lc->SetDescription(lookup->LookupDescription.isEmpty() ? field->Description() : lookup->LookupDescription);
      if (!lookup->SourceDescription.isEmpty()) column->SetDescription(lookup->SourceDescription);
      lc->SetVisibility(lookup->Visible);
      lc->SetVirtualKey(Message.fVirtualKeys && lookup->VirtualKey);
      if (!lookup->RenderName.isEmpty()) lc->SetRenderer(GetRendererByName(&Message, lc, lookup->RenderName));
      if (field->Options().Contains(mfoAlwaysRender)) IncludeAttribute(lc, caAlwaysRender);
      SetLookupFilter(column, lookup->LookupFilter);
      // From here on, last is the column that shows the value, and the sign attribute below goes
      // to it.
      last = lc;
    } else if (visibility != viNothing && field->Enumeration() != nullptr) {
      // A field that is already hidden does not reach this call, so it keeps its bare column
      // without a text beside it.
      last = AddEnumTextColumn(columns, column, field->Enumeration(), field->Caption(), field->Description(),
                               visibility, Message.fVirtualKeys, field->Options().Contains(mfoAlwaysRender));
    }
    // The type tested is that of the displayed column. A numeric field whose lookup yields text
    // gets no sign, while a lookup with a numeric result gets it on the lookup column.
    if (IsNumericType(last->DataType()) && field->Options().Contains(mfoShowSign)) IncludeAttribute(last, caShowSign);
  }

  // These hidden flag columns exist before the Add elements are read, so an optional Add of the
  // same name is skipped.
  switch (Message.fTableType) {
    case mttBoards:
    case mttValidation:
    case mttMarkets:
      columns->Add(QStringLiteral("SYS_USERSTATUS"), dtBoolean)->SetVisibility(viNothing);
      break;
    case mttSecs:
    case mttHoldings: {
      TVyxColumn* flag = columns->Add(QStringLiteral("SYS_INVALUESET"), dtBoolean);
      flag->SetVisibility(viNothing);
      // The message keeps this pointer for the two table types of this case; the SYS_USERSTATUS
      // column is not remembered here.
      Message.fValueSetFlagColumn = flag;
      break;
    }
    default: break;
  }

  // The key is passed by reference because an Add with RequestId may change it. The call stands
  // before the optional step so that Add columns can be named there too.
  CreateAddedColumns(Message, primaryKey);

  // Renderers of the fields.
  for (int i = 0; i < Fields->Count(); ++i) {
    // A field's renderer goes to its source column, not to the lookup or text column. Column
    // pointers are stored on the twin when there is one, hence the choice of holder.
    TZarelField* field = Fields->GetField(i);
    if (field->RenderName().isEmpty()) continue;
    TZarelField* holder = field->LatName() ? field->LatName() : field;
    if (TVyxColumn* column = holder->VyxColumn())
      column->SetRenderer(GetRendererByName(&Message, column, field->RenderName()));
  }

  // Optional columns come last, in list order, each followed by its lookup.
  if (!Message.OptionalFields().isEmpty()) {
    // The options are read back first so that mtoSkipPKCheck and a possible mtoStaticData are
    // kept.
    TVyxTableOptions withNulls = vyxTable->Options();
    withNulls.Include(mtoStripNulls);
    vyxTable->SetOptions(withNulls);
    // The count is fixed before the moves. With 10 columns, the first optional one is given index
    // 10, its lookup 11 and the next optional one 12, so the list order is kept.
    const int count = columns->Count();
    int next = 0;
    for (const QString& name : Message.OptionalFields()) {
      TVyxColumn* column = columns->Find(name);
      // A name without a column, such as that of a disabled field or a skipped Add, uses up no
      // index.
      if (column == nullptr) continue;
      column->SetIndex(count + next++);
      if (!column->IsLookupKey()) continue;
      const TZarelField* field = Fields->FindField(name);
      TVyxColumn* lookupColumn = nullptr;
      // A field's own lookup is tried by its configured name first. The .TEXT name below then
      // finds enumeration texts, including those of Add columns, which have no field.
      if (field && field->Lookup()) lookupColumn = columns->Find(field->Lookup()->Name);
      if (lookupColumn == nullptr) lookupColumn = columns->Find(name + QStringLiteral(".TEXT"));
      if (lookupColumn) lookupColumn->SetIndex(count + next++);
    }
  }

  // The test also covers a table without key fields, whose key stays an empty string.
  if (primaryKey.endsWith(QLatin1Char(','))) primaryKey.chop(1);
  vyxTable->SetPrimaryKey(primaryKey);
  return vyxTable;
}

// Elements are handled in their listed order, and each becomes a column at once, so a later one
// can find the columns of earlier ones. Message.fVyxTable must already be set. An error leaves by
// exception and the remaining elements are not processed.
void TStoreBuilder::CreateAddedColumns(TZarelMessage& Message, QString& PrimaryKey) {
  TVyxTableColumnList* columns = Message.fVyxTable->Columns();
  TZarelIface* market = Message.Market();
  const QString ifaceName = market ? market->Name() : QString();
  for (const rtl::XmlNode& add : Message.AddedFields()) {
    const QString name = RequiredAttribute(add, QStringLiteral("Name"));
    // An optional Add gives way to an existing column of that name; a mandatory one carries on to
    // columns->Add.
    if (columns->Find(name) != nullptr && IsOptionalAdd(add)) continue;
    // Conditions are tested before the type is read, so a wrong Type in an Add that does not apply
    // raises no error.
    if (!RequiresMet(&Message, add)) continue;

    const QString typeText = add.Attribute(QStringLiteral("Type"), QStringLiteral("Char"));
    THBFieldType type = ftChar;
    int length = 0;
    // IntPtr and Price are handled apart from the ordinary type names. Their lengths are fixed,
    // and a Size attribute on them is not read.
    if (rtl::SameAsciiText(typeText, QStringLiteral("IntPtr"))) {
      type = ftInteger;
      length = kIntPtrLength;
    } else if (rtl::SameAsciiText(typeText, QStringLiteral("Price"))) {
      // With mmoBigPrice a price is an ftFloatPoint of length 16; otherwise, or without a market,
      // it is an ftFloat of length 9.
      const bool big = market && market->Options().Contains(mmoBigPrice);
      type = big ? ftFloatPoint : ftFloat;
      length = big ? kBigPriceLength : kPriceLength;
    } else {
      if (!FieldTypeOfName(typeText, type))
        throw rtl::Exception(rtl::Format(kInvalidFieldType, typeText, Message.fName, name));
      length = ConfigInt(add, QStringLiteral("Size"), LocalFieldDefaultSize(type));
    }
    int precision = ConfigInt(add, QStringLiteral("Precision"), -1);
    // An ftFixed without Precision gets two decimals. Other types keep -1, which for an ftFloat
    // selects row decimals further down.
    if (type == ftFixed && precision < 0) precision = 2;
    TVyxDataType dataType = FieldTypeToDataType(type, length, type == ftFixed ? precision : 0);
    const QString dictionary = ResolveDictionary(market, add.Attribute(QStringLiteral("Dictionary")));
    // A dictionary is accepted on Char columns alone and turns the data type into dtMemoString.
    // This must be settled before the column is added with that type.
    if (!dictionary.isEmpty()) {
      if (type != ftChar)
        RaiseZynError(QStringLiteral("TZarelMessage.CreateVyxExpressions"), kNotAllowedTypeModifier,
                      QStringLiteral("Dictionary"), ifaceName, Message.fName);
      dataType = dtMemoString;
    }
    const QString visible = add.Attribute(QStringLiteral("Visible"), QStringLiteral("true"));
    const bool russian = rtl::SameAsciiText(visible, QStringLiteral("russian"));
    // In the Latin interface such an Add is dropped whole: no column, lookup, text or request id
    // comes from it.
    if (russian && InterfaceIsLatin()) continue;

    TVyxColumn* column = columns->Add(name, dataType);
    column->SetDictionary(dictionary);
    column->SetLength(length);
    const QString caption = ConfigValue(add.Attribute(QStringLiteral("Caption")));
    const QString description = ConfigValue(add.Attribute(QStringLiteral("Description")));
    column->SetDisplayLabel(caption);
    column->SetDescription(description);
    column->SetDisplayMask(add.Attribute(QStringLiteral("DisplayMask")));
    VYX_ASSERT(!add.HasAttribute(QStringLiteral("Decimals")), kDecimalsInAddField);
    const bool numericType = type == ftInteger || type == ftFixed || type == ftFloat || type == ftFloatPoint;
    // An ordinary Price without Precision has type ftFloat and precision -1, so it takes row
    // decimals. A big price is an ftFloatPoint and does so just when RowDecimals is set.
    if ((type == ftFloat && precision < 0) || (numericType && ConfigBool(add, QStringLiteral("RowDecimals"), false)))
      IncludeAttribute(column, caRowDecimals);
    else
      column->SetDecimals(precision);
    const bool alwaysRender = ConfigBool(add, QStringLiteral("AlwaysRender"), false);
    if (ConfigBool(add, QStringLiteral("ZeroEmpty"), false)) IncludeAttribute(column, caZeroEmpty);
    if (ConfigBool(add, QStringLiteral("DontStore"), false)) IncludeAttribute(column, caDontStore);
    if (alwaysRender) IncludeAttribute(column, caAlwaysRender);
    // The values true and russian leave the column's default visibility. A value outside the four
    // known ones raises an error, and by then the column is already in the table.
    if (rtl::SameAsciiText(visible, QStringLiteral("false")))
      column->SetVisibility(viNothing);
    else if (rtl::SameAsciiText(visible, QStringLiteral("admin")))
      column->SetVisibility(viSpecial);
    else if (!russian && !rtl::SameAsciiText(visible, QStringLiteral("true")))
      RaiseZynError(QStringLiteral("TZarelLookups.Add"), kInvalidVisible, visible, Message.fName, name);
    column->SetCaseSensitive(!ConfigBool(add, QStringLiteral("NoCase"), false));

    const QString expression = add.Attribute(QStringLiteral("Expression"));
    // CreateVyxExpressions gets the first chance. When it returns false, the text is set as an
    // ordinary expression, and Origin is read in that case alone.
    if (!expression.isEmpty() && !CreateVyxExpressions(Message, column, expression)) {
      column->SetExpression(expression);
      const QString origin = add.Attribute(QStringLiteral("Origin"));
      if (!origin.isEmpty()) column->SetExpressionOrig(columns->GetName(origin));
    }
    if (Message.fFlags.Contains(mmfOrderBook) && rtl::SameAsciiText(name, QStringLiteral("SYS_VIEWID")))
      Message.fOutput->SetOrderbookViewId(column);

    const TZarelLookup* lookup = nullptr;
    // The first lookup on this column without a Dependency wins; finding it ends the loop.
    for (int i = 0; i < Message.fLookups->Count() && lookup == nullptr; ++i)
      if (rtl::SameAsciiText(Message.fLookups->GetLookup(i)->SourceField, name) &&
          !Message.fLookups->GetLookup(i)->Dependency)
        lookup = Message.fLookups->GetLookup(i);
    const QString enumName = add.Attribute(QStringLiteral("Enum"));
    const QString masterTable = add.Attribute(QStringLiteral("MasterTable"));
    // Lookup, Enum and MasterTable exclude one another in this order, so a MasterTable beside an
    // Enum is not looked at.
    if (lookup != nullptr) {
      column->SetVisibility(lookup->ShowSource);
      TVyxColumn* lc = columns->Add(lookup->Name, lookup->LookupTable, name, lookup->LookupField, lookup->ResultField);
      lc->SetCaseSensitive(false);
      lc->SetDisplayLabel(lookup->LookupCaption.isEmpty() ? caption : lookup->LookupCaption);
      // A lookup with its own caption but no description gets an empty one, so the Add's
      // description does not appear under a different caption. With neither given, both come from
      // the Add.
      lc->SetDescription(!lookup->LookupDescription.isEmpty() ? lookup->LookupDescription
                         : !lookup->LookupCaption.isEmpty() ? QString()
                                                            : description);
      lc->SetVisibility(lookup->Visible);
      lc->SetVirtualKey(Message.fVirtualKeys && lookup->VirtualKey);
      if (!lookup->RenderName.isEmpty()) lc->SetRenderer(GetRendererByName(&Message, lc, lookup->RenderName));
      if (alwaysRender) IncludeAttribute(lc, caAlwaysRender);
      SetLookupFilter(column, lookup->LookupFilter);
    } else if (!enumName.isEmpty()) {
      // Enumerations are searched in the market's types, so without a market an Enum attribute
      // ends in the error below.
      TZarelEnumType* enumeration = market ? market->Types()->FindType(enumName) : nullptr;
      if (enumeration == nullptr)
        RaiseZynError(QStringLiteral("TZarelIface.CreateTable"), kEnumNotDefined, ifaceName, enumName, Message.fName,
                      name);
      // The visibility is read as an argument, before the callee hides the source. A hidden Add
      // still gets its text column, which is then hidden as well.
      AddEnumTextColumn(columns, column, enumeration, caption, description, column->Visibility(), Message.fVirtualKeys,
                        alwaysRender);
    } else if (!masterTable.isEmpty() && market) {
      // The key is just noted here, since the master table may not have been built yet;
      // CreateVyxTables applies it at the end.
      AddExpressionForeignKey(*market, column, masterTable, add.Attribute(QStringLiteral("MasterField")));
    }

    const QString renderer = add.Attribute(QStringLiteral("Renderer"));
    if (!renderer.isEmpty()) column->SetRenderer(GetRendererByName(&Message, column, renderer));
    // The sign goes to the Add's own column even when a lookup or text column displays its value.
    if (ConfigBool(add, QStringLiteral("ShowSign"), false) && IsNumericType(column->DataType()))
      IncludeAttribute(column, caShowSign);
    if (ConfigBool(add, QStringLiteral("RequestId"), false)) SetRequestIDColumn(Message, column, PrimaryKey);
  }
}

// This needs the columns of the whole interface in place, because a master may belong to a table
// built later. Each field is tried separately, so one that fails does not stop the rest.
void TStoreBuilder::ApplyForeignKeys(TZarelMessage& Message, TZarelFields* Fields) {
  TZarelIface* market = Message.Market();
  for (int i = 0; i < Fields->Count(); ++i) {
    TZarelField* field = Fields->GetField(i);
    if (!field->Flags().Contains(mffForeignKey)) continue;
    TVyxColumn* column = field->LatName() ? field->LatName()->VyxColumn() : field->VyxColumn();
    // Disabled fields and fields of hidden messages, for which CreateVyxTables builds no table,
    // can arrive here without a column.
    if (column == nullptr) continue;
    // A field naming itself as its master (the unique securities' own
    // fields do) is no foreign key: making it one would take the column out
    // of its own table's primary key.
    if (column->Table() != nullptr && column->Table()->Name().compare(field->MasterTable(), Qt::CaseInsensitive) == 0 &&
        column->Name().compare(field->MasterField(), Qt::CaseInsensitive) == 0)
      continue;
    try {
      // A master table the host cannot find is passed over here without an exception. The continue
      // inside the try block moves on to the next field.
      if (market == nullptr || !market->Host() || market->Host()->FindTable(field->MasterTable()) == nullptr) continue;
      column->ForeignKey(field->MasterTable(), field->MasterField());
    } catch (const rtl::Exception&) {
      // A master that cannot serve as one leaves the column an ordinary one.
    }
  }
}

}  // namespace marketdata

namespace marketdata {

// Building and linking are separate passes, so two tables may refer to each other whichever is
// made first. The second pass also visits hidden messages.
void TStoreBuilder::CreateVyxTables(TZarelIface& Iface) {
  for (TZarelMessage* message : Iface.OrderTablesByLookups())
    if (!message->Hidden()) CreateVyxTable(*message, message->Name(), message->Output(), Iface.fStore);
  for (int i = 0; i < Iface.fTables->Count(); ++i)
    ApplyForeignKeys(*Iface.fTables->GetMessage(i), Iface.fTables->GetMessage(i)->Output());
  ApplyExpressionForeignKeys(Iface);
}

void TStoreBuilder::AddExpressionForeignKey(TZarelIface& Iface, table::TVyxColumn* Column, const QString& MasterTable,
                                            const QString& MasterField) {
  // The map is created with the first key, so an interface without such keys has none. Recording
  // the same column again replaces its earlier master.
  if (!Iface.fExpressionForeignKeys)
    Iface.fExpressionForeignKeys = std::make_unique<std::map<table::TVyxColumn*, TExpressionForeignKey>>();
  (*Iface.fExpressionForeignKeys)[Column] = TExpressionForeignKey{MasterTable, MasterField};
}

void TStoreBuilder::ApplyExpressionForeignKeys(TZarelIface& Iface) {
  // Taken first: the keys are forgotten whatever happens to them.
  const auto keys = std::move(Iface.fExpressionForeignKeys);
  // The move leaves the member null, so a second call stops here unless new keys have been
  // recorded.
  if (!keys) return;
  // The map is ordered by column address, so keys are not applied in the order they were recorded.
  // No table is looked up beforehand; a refused master shows up as the exception caught below.
  for (const auto& [column, key] : *keys) {
    try {
      column->ForeignKey(key.Table, key.Field);
    } catch (const rtl::Exception&) {
      // A master that cannot serve as one leaves the column an ordinary one.
    }
  }
}

// The enumeration tables must already be in the store. Rows are inserted without clearing earlier
// ones, so a second call would insert the constants again.
void TStoreBuilder::PopulateEnums(TZarelIface& Iface, table::TVyxStore* Store) {
  for (TZarelEnumType* type : Iface.fUsedEnums) {
    auto* vyxTable = static_cast<table::TVyxTable*>(Store->Tables()->ItemByName(type->VyxName()));
    table::TVyxTableColumnList* columns = vyxTable->Columns();
    // Rows are filled by position, so each column's place is found by name once per table instead
    // of being assumed.
    auto place = [columns](const char* Name) { return columns->GetName(QString::fromLatin1(Name))->Index(); };
    const int id = place("ID"), text = place("TEXT"), description = place("DESCRIPTION");
    // Just an indexed type is asked for an INDEX column; -1 marks its absence for the loop below.
    const int index = type->Indexed() ? place("INDEX") : -1;
    for (int i = 0; i < type->ConstCount(); ++i) {
      const TZarelEnumConst* c = type->GetConst(i);
      // The row is as wide as the table, and a column not assigned below keeps its
      // default-constructed value.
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
