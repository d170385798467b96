/*
 * Turns the configuration root of one store into changes of an interface description.
 * ApplyConfigurationRoot sets the order: dictionaries first, then enumeration types, created
 * tables, the main store's checks, and last the entries that modify tables and transactions.
 * Because creation precedes both the checks and the modifications, a table made here can satisfy a
 * check and can itself be modified. Table creation comes in as a callback, and the dictionaries go
 * back through a reference.
 */
#include "marketdata/store/config_apply.h"

#include <memory>

#include "marketdata/config/config_attributes.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace marketdata {

namespace {

const QString kName = QStringLiteral("Name");

bool IsOptional(const rtl::XmlNode& Element) {
  return Element.Attribute(QStringLiteral("Use")).compare(QLatin1String("optional"), Qt::CaseInsensitive) == 0;
}

}  // namespace

TConfigDictionaries LoadConfigDictionaries(const rtl::XmlNode& Root) {
  TConfigDictionaries result;
  for (const rtl::XmlNode& e : Root.FirstChild(QStringLiteral("Dictionaries")).Elements(QStringLiteral("Dictionary"))) {
    const QString name = e.Attribute(kName);
    // QMap's insert would silently replace the earlier value, so a repeated name has to be caught
    // before it. Names are compared with case, so "A" and "a" are two dictionaries.
    if (result.contains(name)) throw rtl::EListError(rtl::Format(kDuplicateDictionary, name));
    result.insert(name, e.Attribute(QStringLiteral("Value")));
  }
  return result;
}

void CreateConfiguredEnumType(TZarelIface& Iface, const rtl::XmlNode& Element) {
  const QString name = RequiredAttribute(Element, kName);
  // The existing type stays as it is: the Enum children of the skipped element are not merged into
  // it, and it is not recorded as used here.
  if (Iface.Types()->Find(name) && IsOptional(Element)) return;
  auto type = std::make_unique<TZarelEnumType>();
  type->Rename(name);
  type->SetCaption(ConfigValue(Element.Attribute(QStringLiteral("Caption"))));
  type->SetSize(ConfigInt(Element, QStringLiteral("Size"), 1));
  type->SetIndexed(ConfigBool(Element, QStringLiteral("Indexed"), false));
  type->SetMaxCaptionLength(ConfigInt(Element, QStringLiteral("CaptionLength"), 0));
  type->SetMaxDescriptionLength(ConfigInt(Element, QStringLiteral("DescriptionLength"), 0));
  for (const rtl::XmlNode& e : Element.Elements(QStringLiteral("Enum"))) {
    const QString id = RequiredAttribute(e, QStringLiteral("Const"));
    QString description = ConfigValue(e.Attribute(QStringLiteral("LongName")));
    // Without ShortName the caption is the long name; without a long name the description is the
    // caption. ShortName "Buy" alone gives "Buy" for both, LongName "Buy order" alone gives "Buy
    // order" for both.
    const QString caption = e.HasAttribute(QStringLiteral("ShortName"))
                                ? ConfigValue(e.Attribute(QStringLiteral("ShortName")), id)
                                : description;
    if (description.isEmpty()) description = caption;
    type->AddConst(id, caption, description, ConfigInt(e, QStringLiteral("Index"), 0));
  }
  // The list takes ownership and returns the object it now holds, which is the type built above,
  // so the cast holds. A type the list refuses never reaches the used enumerations.
  auto* added = static_cast<TZarelEnumType*>(Iface.Types()->Add(std::move(type)));
  Iface.AddUsedEnum(added);
}

void ConfigureMessages(TZarelMessages& Messages, const rtl::XmlNode& Section, const QString& ElementName) {
  if (!Section) return;
  // The loop runs over the descriptions, not the elements, so an entry whose Name matches no
  // description is passed over without an error.
  for (int i = 0; i < Messages.Count(); ++i) {
    TZarelMessage* message = Messages.GetMessage(i);
    message->Configure(Section.FindChild(ElementName, kName, message->Name()));
  }
}

void ApplyConfigurationRoot(TZarelIface& Iface, const rtl::XmlNode& Root, bool IsMainStore,
                            TConfigDictionaries& Dictionaries,
                            const std::function<void(const rtl::XmlNode&)>& CreateTable) {
  if (!Root) return;
  // Replaces what the caller's map held; without a root the map is left untouched.
  Dictionaries = LoadConfigDictionaries(Root);
  for (const rtl::XmlNode& e : Root.FirstChild(QStringLiteral("CreateEnums")).Elements(QStringLiteral("EnumType")))
    CreateConfiguredEnumType(Iface, e);
  // Calling an empty std::function would throw, so without a callback the CreateTables section is
  // skipped.
  if (CreateTable)
    for (const rtl::XmlNode& e : Root.FirstChild(QStringLiteral("CreateTables")).Elements(QStringLiteral("Table")))
      CreateTable(e);
  // Checked only after the created tables, since a Table element may itself supply the SecUniq
  // table. The first one missing ends the work before any modification entry is applied.
  if (IsMainStore) {
    const QString source = QStringLiteral("TZarelIface.CreateVyxStore");
    if (!Iface.SecTable()) RaiseZynError(source, kSecuritiesTableNotFound);
    if (!Iface.BoardTable()) RaiseZynError(source, kBoardsTableNotFound);
    if (!Iface.SecUniqTable()) RaiseZynError(source, kSecUniqTableNotFound);
  }
  ConfigureMessages(*Iface.Tables(), Root.FirstChild(QStringLiteral("ModifyTables")), QStringLiteral("Table"));
  ConfigureMessages(*Iface.Transactions(), Root.FirstChild(QStringLiteral("ModifyTransactions")),
                    QStringLiteral("Transaction"));
}

}  // namespace marketdata
