/*
 * Reads typed values out of configuration elements, tests an element's Requires list against the
 * described tables, and gives an object its alias or new name. The Requires test is recursive:
 * each entry is looked up as a table or field, and a field known through an Add element brings in
 * that element's own list. One set of visited fields travels through the recursion, starting empty
 * for each outside call.
 */
#include "marketdata/description/config_attributes.h"

#include <set>
#include <utility>

#include "foundation/text/translator.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "marketdata/library/zyn_texts.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/quoted_list.h"

namespace marketdata {
namespace {

// Add elements whose Requires are being tested, by table and name: an element
// met again further down its own chain closes a cycle.
using TVisited = std::set<std::pair<const TZarelMessage*, QString>>;

bool RequiresMetFrom(const TZarelMessage* Message, const rtl::XmlNode& Element, TVisited& Visited);

bool AddedFieldMet(const TZarelMessage* Message, const QString& Name, TVisited& Visited) {
  for (const rtl::XmlNode& element : Message->AddedFields()) {
    if (!rtl::SameAsciiText(element.Attribute(QStringLiteral("Name")), Name)) continue;
    const auto key = std::make_pair(Message, rtl::AsciiUpperCase(Name));
    if (!Visited.insert(key).second) return false;
    const bool met = RequiresMetFrom(Message, element, Visited);
    // Taken out again so that the set holds just the chain being followed. If A requires "B,C" and
    // both require D, D is tested twice; left in the set, the second test would look like a cycle
    // and fail.
    Visited.erase(key);
    return met;
  }
  return false;
}

// "ORDERS.PRICE" splits into table ORDERS and field PRICE; "ORDERS." leaves an empty field, so
// finding the table is enough. The first dot is the one that splits. Without a market no entry
// with a dot can hold.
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
  return table->Output()->FindField(field) != nullptr || AddedFieldMet(table, field, Visited);
}

bool RequiresMetFrom(const TZarelMessage* Message, const rtl::XmlNode& Element, TVisited& Visited) {
  if (Element.IsNull()) return false;
  for (const QString& entry : ConfigList(Element.Attribute(QStringLiteral("Requires"))))
    if (!EntryHolds(Message, entry, Visited)) return false;
  return true;
}

}  // namespace

bool ConfigBool(const rtl::XmlNode& Element, const QString& Name, bool Default) {
  const QString text = Element.Attribute(Name);
  if (rtl::SameAsciiText(text, QStringLiteral("True"))) return true;
  if (rtl::SameAsciiText(text, QStringLiteral("False"))) return false;
  return Element.BoolAttribute(Name, Default);
}

// An attribute that is present but empty is not absent: it raises the conversion error, as do
// "0x10" and 2147483648, which is past the int range. Blanks around the digits are dropped, so "
// 12 " gives 12.
int ConfigInt(const rtl::XmlNode& Element, const QString& Name, int Default) {
  if (!Element.HasAttribute(Name)) return Default;
  const QString text = Element.Attribute(Name);
  bool ok = false;
  const int value = text.trimmed().toInt(&ok, 10);
  if (!ok) throw rtl::EConvertError(rtl::Format("'%s' is not a valid integer value", text));
  return value;
}

QStringList ConfigList(const QString& CommaText) { return rtl::ReadCommaList(CommaText); }

QString ConfigValue(const QString& Value, const QString& Default) {
  if (!Value.startsWith(QLatin1Char('$'))) return Value;
  return foundation::Translator().Translate(QStringLiteral("config.xml"), Value.mid(1), Default);
}

QString RequiredAttribute(const rtl::XmlNode& Element, const QString& Name) {
  if (!Element.HasAttribute(Name)) throw rtl::EXmlError(rtl::Format(kMissingAttribute, Name, Element.Name()));
  return Element.Attribute(Name);
}

bool RequiresMet(const TZarelMessage* Message, const rtl::XmlNode& Element) {
  TVisited visited;
  return RequiresMetFrom(Message, Element, visited);
}

// Looks for Name among the Add elements alone: a described output field without an Add element
// gives false here.
bool TZarelMessage::RequireAddedField(const QString& Name) const {
  TVisited visited;
  return AddedFieldMet(this, Name, visited);
}

}  // namespace marketdata

namespace marketdata {

void ConfigureAliasAndRename(TZarelObject* Obj, const rtl::XmlNode& Config) {
  Obj->SetAlias(Config.Attribute(QStringLiteral("Alias")));
  if (!ConfigBool(Config, QStringLiteral("Rename"), false)) return;
  auto* list = dynamic_cast<TZarelList*>(Obj->Owner());
  if (Obj->Alias().isEmpty()) {
    const TZarelObject* ownerOwner = list ? list->Owner() : nullptr;
    RaiseZynError(QStringLiteral("TZarelField.Configure"), kRenameNeedsAlias,
                  ownerOwner ? ownerOwner->Name() : QString(), Obj->Name());
  }
  // Copied before the alias is emptied. The alias stays empty even when a refused rename is
  // tolerated: PRICE with alias COST, COST being taken and Use "optional", ends as PRICE without
  // an alias.
  const QString newName = Obj->Alias();
  Obj->SetAlias(QString());
  try {
    if (list) list->CheckRename(Obj, newName);
    Obj->Rename(newName);
  } catch (const rtl::Exception&) {
    // An optional element may rename to a name that is taken; it then leaves the name.
    if (!rtl::SameAsciiText(Config.Attribute(QStringLiteral("Use")), QStringLiteral("optional"))) throw;
  }
}

}  // namespace marketdata
