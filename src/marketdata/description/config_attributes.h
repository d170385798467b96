// How the compiled-in configuration's attribute values read: Boolean and
// integer attributes with their defaults, comma lists, user texts keyed by
// "$" into the "config.xml" section of the language texts, and the Requires
// condition that makes an element depend on the tables and fields the
// interface describes. Used while a store is created, on the user-interface
// thread.
#pragma once

#include <QString>
#include <QStringList>

#include "rtl/xml_document.h"

namespace marketdata {

class TZarelMessage;
class TZarelObject;

inline constexpr const char* kRenameNeedsAlias = "Rename requires \"Alias\" attribute for %s.%s";
inline constexpr const char* kInvalidTransactionType = "Invalid transaction type \"%s\" specified for %s transaction";
inline constexpr const char* kInvalidSystemIndex = "Invalid HB system index specified for %s table: %d. Valid range is 0..%d";
inline constexpr const char* kInvalidStorable = "Invalid value \"%s\" specified for %s.Storable attribute";

// "True" or "False" in any case; absent or unreadable gives Default.
bool ConfigBool(const rtl::XmlNode& Element, const QString& Name, bool Default);
// A decimal integer; absent gives Default, anything else raises
// rtl::EConvertError.
int ConfigInt(const rtl::XmlNode& Element, const QString& Name, int Default);
// Items separated by commas or blanks; an item in double quotes may hold both.
QStringList ConfigList(const QString& CommaText);
// A value beginning with "$" names a key of the "config.xml" section of the
// language texts: its translation, or Default when it has none. Any other
// value as it is.
QString ConfigValue(const QString& Value, const QString& Default = QString());
// Whether Element's Requires hold for Message's interface: every entry
// "TABLE.FIELD", "FIELD" (of Message) or "TABLE." names a described table
// and, when a field is named, an output field of it or an Add element of it
// whose own Requires hold. False for a null element, true without Requires.
// A requirement that comes back to itself through Add elements is not met.
bool RequiresMet(const TZarelMessage* Message, const rtl::XmlNode& Element);
// The attribute Name of Element; raises rtl::EXmlError when it is absent.
QString RequiredAttribute(const rtl::XmlNode& Element, const QString& Name);
// Alias := the Alias attribute. With Rename true the object takes the alias
// as its name (refused when another object of its list bears it; Use
// "optional" ignores that refusal) and the alias is emptied; an empty alias
// then raises EZynError naming the owner's owner and the object.
void ConfigureAliasAndRename(TZarelObject* Obj, const rtl::XmlNode& Config);

}  // namespace marketdata
