/*
 * Decides whether a configuration element applies to the described tables, and gives an object the
 * alias or new name its element asks for. The helpers call one another down the chain of Add
 * elements, and a set passed by reference notices a field that comes round again. That set belongs
 * to one outside call, so no result depends on an earlier one.
 */
#include "marketdata/description/config_conditions.h"

#include <set>
#include <utility>

#include "marketdata/config/config_attributes.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"

namespace marketdata {
namespace {

// Add elements whose Requires are being tested, by table and name: an element
// met again further down its own chain closes a cycle.
using TVisited = std::set<std::pair<const TZarelMessage*, QString>>;

bool RequiresMetFrom(const TZarelMessage* Message, const rtl::XmlNode& Element, TVisited& Visited);

bool AddedFieldMet(const TZarelMessage* Message, const QString& Name, TVisited& Visited) {
  const rtl::XmlNode element = Message->Configuration().FindAddedField(Name);
  if (element.IsNull()) return false;
  const auto key = std::make_pair(Message, rtl::AsciiUpperCase(Name));
  // A refused insert means this field is already being tested higher up: X requiring Y and Y
  // requiring X comes back to X and gives false instead of recursing without end. The upper-case
  // key makes "Price" and "PRICE" one field.
  if (!Visited.insert(key).second) return false;
  const bool met = RequiresMetFrom(Message, element, Visited);
  Visited.erase(key);
  return met;
}

bool EntryHolds(const TZarelMessage* Message, const QString& Entry, TVisited& Visited) {
  const qsizetype dot = Entry.indexOf(QLatin1Char('.'));
  const TZarelMessage* table = Message;
  QString field = Entry;
  if (dot >= 0) {
    TZarelIface* market = Message->Market();
    table = market ? market->Tables()->FindMessage(Entry.left(dot)) : nullptr;
    field = Entry.mid(dot + 1);
  }
  if (table == nullptr) return false;
  if (field.isEmpty()) return true;
  // The described output fields are tried first, so an Add element's own Requires are not
  // consulted for a field that is already there.
  return table->Output()->FindField(field) != nullptr || AddedFieldMet(table, field, Visited);
}

// The entries all have to hold, and the first that fails ends the test.
bool RequiresMetFrom(const TZarelMessage* Message, const rtl::XmlNode& Element, TVisited& Visited) {
  if (Element.IsNull()) return false;
  for (const QString& entry : ConfigList(Element.Attribute(QStringLiteral("Requires"))))
    if (!EntryHolds(Message, entry, Visited)) return false;
  return true;
}

}  // namespace

bool RequiresMet(const TZarelMessage* Message, const rtl::XmlNode& Element) {
  TVisited visited;
  return RequiresMetFrom(Message, Element, visited);
}

bool TZarelMessage::RequireAddedField(const QString& Name) const {
  TVisited visited;
  return AddedFieldMet(this, Name, visited);
}

void ConfigureAliasAndRename(TZarelObject* Obj, const rtl::XmlNode& Config) {
  Obj->SetAlias(Config.Attribute(QStringLiteral("Alias")));
  if (!ConfigBool(Config, QStringLiteral("Rename"), false)) return;
  auto* list = dynamic_cast<TZarelList*>(Obj->Owner());
  if (Obj->Alias().isEmpty()) {
    const TZarelObject* ownerOwner = list ? list->Owner() : nullptr;
    RaiseZynError(QStringLiteral("TZarelField.Configure"), kRenameNeedsAlias,
                  ownerOwner ? ownerOwner->Name() : QString(), Obj->Name());
  }
  const QString newName = Obj->Alias();
  Obj->SetAlias(QString());
  try {
    // Asked before Rename, so a refusal raised here leaves the old name in place. An object whose
    // owner is not a TZarelList skips the check.
    if (list) list->CheckRename(Obj, newName);
    Obj->Rename(newName);
  } catch (const rtl::Exception&) {
    // An optional element may rename to a name that is taken; it then leaves the name.
    if (!rtl::SameAsciiText(Config.Attribute(QStringLiteral("Use")), QStringLiteral("optional"))) throw;
  }
}

}  // namespace marketdata
