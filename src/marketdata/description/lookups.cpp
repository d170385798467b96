/*
 * Turns the Lookup and Dependency elements of a table's configuration into a sorted list of
 * lookups tied to the tables and fields they name. Add resolves the looked-into table first, then
 * the source field, and only then creates the entry, marks both sides and counts the reference.
 * What cannot be resolved is skipped for an optional element and raises an error for others.
 * AllLookupTablesLoaded later reads the resolved tables to tell whether this table's turn has come
 * in a loading order.
 */
#include "marketdata/description/lookups.h"

#include <algorithm>

#include "marketdata/config/config_attributes.h"
#include "marketdata/description/config_conditions.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/library/zyn_texts.h"
#include "rtl/ascii.h"

namespace marketdata {
namespace {

const QString kAddSource = QStringLiteral("TZarelLookups.Add");

// Without a Use attribute the element is mandatory, and a missing table or field raises.
bool IsOptionalLookup(const rtl::XmlNode& Element) {
  return rtl::SameAsciiText(Element.Attribute(QStringLiteral("Use")), QStringLiteral("optional"));
}

// Folds case just as SameAsciiText ignores it, so the sort order and the duplicate test in Add
// agree on which names are equal.
bool NameLess(const QString& A, const QString& B) {
  return rtl::AsciiUpperCase(A) < rtl::AsciiUpperCase(B);
}

// A table of this interface, or through the host "tag:name" of another
// session's interface; without a host only this interface's own tables.
TZarelMessage* FindLookupTable(TZarelMessage* Message, const QString& Name) {
  TZarelIface* market = Message->Market();
  if (market == nullptr) return nullptr;
  // With a host even untagged names go through it, so the host's own name rules apply.
  if (market->Host()) return market->Host()->FindTable(Name);
  return Name.contains(QLatin1Char(':')) ? nullptr : market->Tables()->FindMessage(Name);
}

// The Add child of TableConfig named Name whose Requires hold.
bool AddedColumnMet(TZarelMessage* Message, const rtl::XmlNode& TableConfig, const QString& Name) {
  if (TableConfig.IsNull()) return false;
  // Several Add elements may share a name under different Requires; one that holds is enough.
  for (const rtl::XmlNode& add : TableConfig.Elements(QStringLiteral("Add")))
    if (rtl::SameAsciiText(add.Attribute(QStringLiteral("Name")), Name) && RequiresMet(Message, add)) return true;
  return false;
}

}  // namespace

// Compares the interface descriptions themselves, not system indexes. A lookup with no resolved
// table or no owning message counts as internal.
bool TZarelLookup::ExternalLookup() const {
  return LookupMsg != nullptr && fOwner != nullptr && fOwner->Message() != nullptr &&
         LookupMsg->Market() != fOwner->Message()->Market();
}

table::TVyxVisibility ParseLookupVisibility(const QString& Value, table::TVyxVisibility Default,
                                            const TZarelMessage* Message, const QString& LookupName) {
  const QString value = rtl::AsciiLowerCase(Value);
  if (value.isEmpty()) return Default;
  if (value == QLatin1String("false")) return table::viNothing;
  if (value == QLatin1String("true")) return table::viRegular;
  if (value == QLatin1String("admin")) return table::viSpecial;
  // Quotes the text as configured, not the lowercased copy used for the comparisons.
  RaiseZynError(kAddSource, kInvalidVisible, Value, Message ? Message->Name() : QString(), LookupName);
}

void TZarelLookups::Add(const rtl::XmlNode& Node, const rtl::XmlNode& TableConfig, bool JustADependency) {
  // Tested before any attribute is demanded, so an element that does not apply may be incomplete
  // without raising.
  if (!RequiresMet(fMessage, Node)) return;
  const QString name = RequiredAttribute(Node, QStringLiteral("Name"));
  const QString lookupTable = RequiredAttribute(Node, QStringLiteral("LookupTable"));
  const bool optional = IsOptionalLookup(Node);
  const QString messageName = fMessage->Name();

  TZarelMessage* lookupMsg = FindLookupTable(fMessage, lookupTable);
  if (lookupMsg == nullptr) {
    if (optional) return;
    RaiseZynError(kAddSource, kLookupTableMissing, messageName, name, lookupTable);
  }
  if (lookupMsg->BaseTable() == fMessage)
    RaiseZynError(kAddSource, kLookupTableCircular, messageName, name, lookupTable);
  // A table may look into its own system or into system 0. From system 2, tables of 2 and 0 are
  // accepted, while one of system 1 is skipped if optional and raises otherwise.
  if (lookupMsg->SystemIndex() != fMessage->SystemIndex() && lookupMsg->SystemIndex() != 0) {
    if (optional) return;
    RaiseZynError(kAddSource, kLookupOtherConnection, messageName, name, lookupTable);
  }

  QString sourceField;
  TZarelField* source = nullptr;
  if (!JustADependency) {
    sourceField = RequiredAttribute(Node, QStringLiteral("SourceField"));
    // Tables carry their fields in the output, transactions in the input.
    source = (fMessage->IsTable() ? fMessage->Output() : fMessage->Input())->FindField(sourceField);
    // A column that the configuration adds has no field here yet; source then stays null and the
    // lookup keeps only the field's name.
    if (source == nullptr && !AddedColumnMet(fMessage, TableConfig, sourceField)) {
      if (optional) return;
      RaiseZynError(kAddSource, kLookupSourceMissing, messageName, name, sourceField);
    }
  }
  // Null for a dependency and for an added column, which therefore get no flags or value set here.
  if (source != nullptr) {
    source->IncludeFlag(mffLookup);
    if (ConfigBool(Node, QStringLiteral("SecCode"), false)) source->IncludeFlag(mffSecCode);
    if (ConfigBool(Node, QStringLiteral("SecBoard"), false)) source->IncludeFlag(mffSecBoard);
    ConfigureFieldValueSet(source, Node);
  }

  // Finds both the place to insert and the only place a duplicate can be. With "Board" and "Sec"
  // listed, adding "SEC" stops at "Sec", which matches without regard to case and raises.
  const auto at = std::lower_bound(fList.begin(), fList.end(), name,
                                   [](const auto& l, const QString& n) { return NameLess(l->Name, n); });
  if (at != fList.end() && rtl::SameAsciiText((*at)->Name, name))
    RaiseZynError(kAddSource, kLookupDuplicate, messageName, name);

  auto lookup = std::make_unique<TZarelLookup>(this);
  lookup->Dependency = JustADependency;
  lookup->Name = name;
  lookup->SourceField = sourceField;
  lookup->LookupTable = lookupTable;
  lookup->LookupMsg = lookupMsg;
  // The field borrows the pointer while fList owns the lookup. The insert below moves the owning
  // pointer, not the object, so the address stays good.
  if (source != nullptr) source->SetLookup(lookup.get());
  lookupMsg->IncludeFlag(mmfLookup);
  // The base table is marked as well, so the flag can be found on either of the two.
  if (lookupMsg->BaseTable() != nullptr) lookupMsg->BaseTable()->IncludeFlag(mmfLookup);

  // A dependency stops here: it names a table that must come first but shows nothing.
  if (!JustADependency) {
    lookup->LookupField = RequiredAttribute(Node, QStringLiteral("LookupField"));
    lookup->ResultField = RequiredAttribute(Node, QStringLiteral("ResultField"));
    lookup->Visible = ParseLookupVisibility(Node.Attribute(QStringLiteral("Visible"), QStringLiteral("true")),
                                            table::viRegular, fMessage, name);
    lookup->ShowSource = ParseLookupVisibility(Node.Attribute(QStringLiteral("ShowSource"), QStringLiteral("false")),
                                               table::viNothing, fMessage, name);
    // An admin-only lookup never shows its source to others.
    if (lookup->Visible == table::viSpecial && lookup->ShowSource != table::viNothing)
      lookup->ShowSource = table::viSpecial;
    lookup->RenderName = Node.Attribute(QStringLiteral("Renderer"));
    // The element can only switch virtual keys off; the message must allow them too.
    lookup->VirtualKey = ConfigBool(Node, QStringLiteral("VirtualKey"), true) && fMessage->VirtualKeys();
    lookup->LookupCaption = ConfigValue(Node.Attribute(QStringLiteral("Caption")));
    lookup->LookupDescription = ConfigValue(Node.Attribute(QStringLiteral("Description")));
    lookup->LookupFilter = Node.Attribute(QStringLiteral("LookupFilter"));
    lookup->SourceCaption = ConfigValue(Node.Attribute(QStringLiteral("SourceCaption")));
    lookup->SourceDescription = ConfigValue(Node.Attribute(QStringLiteral("SourceDescription")));
  }

  // Dependencies count as references too. An element whose attributes raised above never gets this
  // far, so it is not counted.
  lookupMsg->SetRefererCount(lookupMsg->RefererCount() + 1);
  // Inserting at the position found above keeps the list sorted by name.
  fList.insert(at, std::move(lookup));
}

TZarelLookup* TZarelLookups::Find(const QString& Name) const {
  for (const auto& l : fList)
    if (rtl::SameAsciiText(l->Name, Name)) return l.get();
  return nullptr;
}

bool TZarelLookups::AllLookupTablesLoaded(const std::vector<TZarelMessage*>& Loaded) const {
  for (const auto& l : fList) {
    // Dependencies are not skipped, so they hold a table back just as lookups do. A table with no
    // entries is ready at once.
    if (l->ExternalLookup() || l->LookupMsg == nullptr) continue;
    if (std::find(Loaded.begin(), Loaded.end(), l->LookupMsg) == Loaded.end()) return false;
  }
  return true;
}

}  // namespace marketdata
