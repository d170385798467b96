// The principal session's store: the configuration's created tables, the
// order-packet tables of transactions and the order of the creation steps.
#include "marketdata/store/store_creation.h"

#include <iterator>
#include <memory>

#include "foundation/text/message_catalogue.h"
#include "marketdata/config/config_attributes.h"
#include "marketdata/config/config_resources.h"
#include "marketdata/description/config_conditions.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/lookups.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/store/calculated_columns.h"
#include "marketdata/store/config_apply.h"
#include "marketdata/store/config_store_steps.h"
#include "marketdata/store/store_builder.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace marketdata {

namespace {

// One field type that a local table may name. FieldTypeOfName searches the rows by Name and
// LocalFieldDefaultSize by Type, so a new type needs just one row to be accepted and to have a
// size when the element gives none.
struct TFieldTypeName {
  THBFieldType Type;
  const char* Name;
  int DefaultSize;
};
constexpr TFieldTypeName kFieldTypes[] = {
    {ftChar, "Char", 1},     {ftInteger, "Integer", 9},       {ftFixed, "Fixed", 9},   {ftFloat, "Float", 9},
    {ftDate, "Date", 8},     {ftTime, "Time", 6},             {ftFloatPoint, "FloatPoint", 9},
    {ftBitStr, "BitStr", 1}, {ftBoolean, "Boolean", 1},       {ftDateTime, "DateTime", 6},
};

// A Char field this wide or wider is kept as a memo string.
constexpr int kMemoFieldSize = 64;

// One word accepted in the Storable attribute; a word without a row here ends the creation of the
// table.
struct TStorableKind {
  TStorableTableType Type;
  const char* Name;
};
constexpr TStorableKind kStorableKinds[] = {
    {sttNone, "none"}, {sttSession, "session"}, {sttLocal, "local"}, {sttGlobal, "global"}};

bool IsOptionalTable(const rtl::XmlNode& Element) {
  return rtl::SameAsciiText(Element.Attribute(QStringLiteral("Use")), QStringLiteral("optional"));
}

const QString kCreateTableSource = QStringLiteral("TZarelIface.CreateTable");

}  // namespace

// Whole names are compared with ASCII case ignored, so "float" finds Float and never FloatPoint.
// Type is written only on success; on false the caller's value remains.
bool FieldTypeOfName(const QString& Name, THBFieldType& Type) {
  for (const TFieldTypeName& t : kFieldTypes)
    if (rtl::SameAsciiText(Name, QString::fromLatin1(t.Name))) {
      Type = t.Type;
      return true;
    }
  return false;
}

// Used when a field has no Size: an Integer gets 9, a Time 6, and a type without a row 1.
int LocalFieldDefaultSize(THBFieldType Type) {
  for (const TFieldTypeName& t : kFieldTypes)
    if (t.Type == Type) return t.DefaultSize;
  return 1;
}

// The order of the steps matters. The stores come first because the following steps reach them
// through the description. The configuration then adds the enumeration types and tables from which
// the next two steps build. The broker-reference step looks for its table in the store, so it has
// to follow the creation of the tables.
void TStoreBuilder::CreateVyxStore(TZarelIface& Iface, table::TVyxStore* aStore, table::TVyxStore* aMainStore,
                                   bool MultiMarketMode) {
  Iface.SetStores(aStore, aMainStore);
  ApplyHBConfiguration(Iface);
  CreateEnumTables(Iface, *Iface.fStore);
  CreateVyxTables(Iface);
  FillTransactionsTable(Iface, *Iface.fMainStore);
  CreateOrderPacketTables(Iface, MultiMarketMode);
  AdjustBrokerRefs(Iface, *Iface.fStore);
  // The books work on the in-memory tables: a hidden description has none.
  Iface.CreateOrderBooks();
  Iface.CreateTableAccessors(Iface.fStore);
}

void TStoreBuilder::ApplyHBConfiguration(TZarelIface& Iface) {
  const QString storeName = Iface.fStore->Name();
  const rtl::XmlDocument document =
      LoadHBConfiguration(QString::fromLatin1(kHBConfigurationPrefix), storeName, QStringLiteral("Name"));
  const rtl::XmlNode root = document.Root().FirstChild(storeName);
  if (!root) return;
  // Fields and added columns of the created tables and of the modifications
  // read the dictionaries from the description, so they are in place before
  // any section is applied.
  Iface.fDictionaries.clear();
  // A dictionary name given twice throws here, when the description's own dictionaries have
  // already been cleared.
  const TConfigDictionaries dictionaries = LoadConfigDictionaries(root);
  for (auto it = dictionaries.cbegin(); it != dictionaries.cend(); ++it) Iface.fDictionaries[it.key()] = it.value();
  // ApplyConfigurationRoot loads the dictionaries once more into its output parameter. This local
  // only receives them; the description already has its copy.
  TConfigDictionaries applied;
  // A store counts as the main one when both pointers are the same, and only then are the required
  // tables checked.
  ApplyConfigurationRoot(Iface, root, Iface.fStore == Iface.fMainStore, applied,
                         [&Iface](const rtl::XmlNode& Element) { CreateTable(Iface, Element); });
}

// The description is built in a unique_ptr and joins the interface's tables only when its fields
// are complete, so an error in a field frees it and leaves the list of tables as it was. With
// BasedOn the fields are copied from another description; otherwise they are made from the element
// alone and laid out here.
void TStoreBuilder::CreateTable(TZarelIface& Iface, const rtl::XmlNode& Element) {
  const QString name = RequiredAttribute(Element, QStringLiteral("Name"));
  if (Iface.fTables->Find(name) != nullptr) {
    if (IsOptionalTable(Element)) return;
    RaiseZynError(kCreateTableSource, kTableExists, name);
  }
  auto table = std::make_unique<TZarelMessage>(true);
  table->Rename(name);
  table->DetectTableType();
  table->SetCaption(ConfigValue(Element.Attribute(QStringLiteral("Caption"))));
  if (ConfigBool(Element, QStringLiteral("StaticData"), false)) table->IncludeFlag(mmfStaticData);
  table->SetVirtualKeys(ConfigBool(Element, QStringLiteral("VirtualKeys"), true));
  TZarelFields* output = table->Output();

  const QString baseName = Element.Attribute(QStringLiteral("BasedOn"));
  if (!baseName.isEmpty()) {
    // The base may be given by name or alias and must already be described. Tables are added one
    // by one in document order, so a created table can serve as base for a later one but not for
    // an earlier one.
    TZarelMessage* base = Iface.fTables->FindMessage(baseName);
    if (base == nullptr) RaiseZynError(kCreateTableSource, kBaseTableNotFound, baseName, name);
    table->SetBaseTable(base);
    for (const rtl::XmlNode& e : Element.Elements(QStringLiteral("Field"))) {
      const QString fieldName = RequiredAttribute(e, QStringLiteral("Name"));
      // The field's own name is tried first and its BasedOn only when that fails. Name "PRICE2"
      // with BasedOn "PRICE" copies PRICE under the name PRICE2, provided the base has no PRICE2
      // itself.
      TZarelField* baseField = base->Output()->FindField(fieldName);
      if (baseField == nullptr) {
        const QString alternative = e.Attribute(QStringLiteral("BasedOn"));
        if (!alternative.isEmpty()) baseField = base->Output()->FindField(alternative);
      }
      if (baseField == nullptr) {
        // A field the base lacks is left out quietly when its requirements are not met, and is an
        // error when they are. The requirements are not consulted for a field that was found.
        if (!RequiresMet(base, e)) continue;
        RaiseZynError(kCreateTableSource, kBaseFieldNotFound, fieldName, base->Name(), name);
      }
      TZarelField* field = output->Add(TZarelField::CreateCopy(*baseField, fieldName));
      const QString latName = e.Attribute(QStringLiteral("LatName"));
      // With a Latin interface the new field keeps its name but takes the size of the Latin twin,
      // which also becomes its base field. Name "TITLE" with LatName "LATTITLE" gives a field
      // TITLE based on LATTITLE. A missing twin is an error only in this mode.
      if (!latName.isEmpty() && InterfaceIsLatin()) {
        TZarelField* twin = base->Output()->FindField(latName);
        if (twin == nullptr) RaiseZynError(kCreateTableSource, kBaseFieldNotFound, latName, base->Name(), name);
        field->SetSize(twin->Size());
        baseField = twin;
      }
      field->SetBaseField(baseField);
      // Runs after the copy and the change of size, so the element's own attributes are applied on
      // top of what came from the base.
      field->ConfigureXML(e, nullptr, &Iface);
      ApplyVisibleAttribute(field, e.Attribute(QStringLiteral("Visible")), TVisibleValues{vvRussian}, table.get(),
                            QStringLiteral("TZarelIface.CreateTableBasedOn"));
    }
  } else {
    table->SetNotHBTable(true);
    // An absent attribute counts as "none"; a word that is not in the list throws.
    const QString storable = Element.Attribute(QStringLiteral("Storable"), QStringLiteral("none"));
    const auto* kind = std::find_if(std::begin(kStorableKinds), std::end(kStorableKinds), [&](const TStorableKind& s) {
      return rtl::SameAsciiText(storable, QString::fromLatin1(s.Name));
    });
    if (kind == std::end(kStorableKinds)) throw rtl::Exception(rtl::Format(kInvalidStorable, storable, name));
    table->SetStorable(kind->Type);
    // Fields lie one after another without gaps. An Integer and a Time without sizes followed by a
    // Char of size 20 get offsets 0, 9 and 15, and the list's length becomes 35.
    int offset = 0;
    for (const rtl::XmlNode& e : Element.Elements(QStringLiteral("Field"))) {
      const QString fieldName = RequiredAttribute(e, QStringLiteral("Name"));
      const QString typeText = e.Attribute(QStringLiteral("Type"), QStringLiteral("Char"));
      THBFieldType type = ftChar;
      if (!FieldTypeOfName(typeText, type))
        throw rtl::Exception(rtl::Format(kInvalidFieldType, typeText, name, fieldName));
      auto created = std::make_unique<TZarelField>(false);
      created->Rename(fieldName);
      // In the list from the start, so that its key and its name checks
      // reach the table; a failure frees the whole description.
      TZarelField* field = output->Add(std::move(created));
      field->SetDataType(type);
      const int size = ConfigInt(e, QStringLiteral("Size"), LocalFieldDefaultSize(type));
      field->SetSize(size);
      field->SetOffset(offset);
      offset += size;
      // The limit is inclusive: a Char of 64 becomes a memo string, one of 63 does not. A Char
      // without a Size has size 1 and so gets the single-character option on the next line.
      if (type == ftChar && size >= kMemoFieldSize) field->SetTypeOverride(table::dtMemoString);
      if (type == ftChar && size == 1) field->SetOption(mfoSingleChar, true);
      field->ConfigureXML(e, table.get(), &Iface);
      ApplyVisibleAttribute(field, e.Attribute(QStringLiteral("Visible")), TVisibleValues{vvFalse, vvAdmin, vvRussian},
                            table.get(), kCreateTableSource);
    }
    output->SetLength(offset);
  }

  output->InitSpecialFields();
  // The list owns the description from here on and table is null, so the remaining steps go
  // through added. An error in the lookups below leaves the table in the list.
  TZarelMessage* added = Iface.fTables->Add(std::move(table));
  if (added->TableType() == mttValidation) Iface.fValidationTable = added;
  // The attribute overrides the type detected after the renaming. Recording the table here is what
  // lets a created table pass the main store's SecUniq check.
  if (rtl::SameAsciiText(Element.Attribute(QStringLiteral("Type")), QStringLiteral("SECUNIQ"))) {
    added->SetTableType(mttSecUniq);
    Iface.fSecUniqTable = added;
  }
  for (const rtl::XmlNode& lookup : Element.Elements(QStringLiteral("Lookup")))
    added->Lookups()->Add(lookup, Element, false);
  added->SetAddedFields(Element.Elements(QStringLiteral("Add")));
}

void TStoreBuilder::CreateOrderPacketTables(TZarelIface& Iface, bool MultiMarketMode) {
  for (int i = 0; i < Iface.fTransactions->Count(); ++i) {
    TZarelMessage* transaction = Iface.fTransactions->GetMessage(i);
    if (!transaction->TableName().isEmpty())
      CreateOrderPacketTable(Iface, transaction, transaction->TableName(), MultiMarketMode);
  }
}

// The packet table is built from the transaction's input fields and becomes the transaction's
// in-memory table. CreateVyxTable has set the primary key by the time it returns, so the columns
// added below are not part of it.
void TStoreBuilder::CreateOrderPacketTable(TZarelIface& Iface, TZarelMessage* SourceTransaction,
                                           const QString& TargetTableName, bool MultiMarketMode) {
  table::TVyxTable* packet =
      CreateVyxTable(*SourceTransaction, TargetTableName, SourceTransaction->Input(), Iface.fStore);
  table::TVyxTableColumnList* columns = packet->Columns();
  // Outside multi-market mode the column does not exist at all, so code that reads it must allow
  // for its absence.
  if (MultiMarketMode) {
    table::TVyxColumn* market = columns->Add(QStringLiteral("SYS_MARKETID"), table::dtAnsiString);
    market->SetLength(4);
    market->SetVisibility(table::viNothing);
  }
  // Holds the one-character status code and stays hidden; what the user sees is the text column
  // below.
  table::TVyxColumn* status = columns->Add(QStringLiteral("SYS_ENTRYSTATUS"), table::dtChar);
  status->SetLength(1);
  status->SetVisibility(table::viNothing);
  // A lookup column: the code in SYS_ENTRYSTATUS is matched with ID in ENUM_ENTRYSTATUS and the
  // row's TEXT is shown. ID and TEXT are the column names CreateEnumTables gives to every
  // enumeration table.
  table::TVyxColumn* text =
      columns->Add(QStringLiteral("SYS_ENTRYSTATUS.TEXT"), QStringLiteral("ENUM_ENTRYSTATUS"),
                   QStringLiteral("SYS_ENTRYSTATUS"), QStringLiteral("ID"), QStringLiteral("TEXT"));
  text->SetDisplayLabel(foundation::ConstText(QStringLiteral("EntryStatusCaption")));
  text->SetDescription(foundation::ConstText(QStringLiteral("EntryStatusDescrip")));
  // Without the configuration's entry-status type the column is no virtual key.
  const TZarelEnumType* entryStatus = Iface.fTypes->FindType(QStringLiteral("TEntryStatus"));
  // The null test must stay ahead of the call on entryStatus, since the type may be absent.
  text->SetVirtualKey(SourceTransaction->VirtualKeys() && entryStatus != nullptr && entryStatus->VirtualKey());
  // Raises an error when no renderer has this name, so the renderer must be registered before the
  // first packet table is created.
  text->SetRenderer(GetRendererByName(SourceTransaction, text, QStringLiteral("EntryStatus")));
  // Hidden like the status code, and kept with two decimals.
  table::TVyxColumn* commission = columns->Add(QStringLiteral("COMMISSION"), table::dtFixed);
  commission->SetDecimals(2);
  commission->SetVisibility(table::viNothing);
}

}  // namespace marketdata
