// How the compiled-in configuration's attribute values read: Boolean and
// integer attributes with their defaults, comma lists, user texts keyed by
// "$" into the "config.xml" section of the language texts, and required
// attributes. What an element asks of the described tables (its Requires
// condition, an alias and rename) is description/config_conditions.h's.
// Used while a store is created, on the user-interface thread.
#pragma once

#include <QString>
#include <QStringList>

#include "rtl/xml_document.h"

namespace marketdata {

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
// The attribute Name of Element; raises rtl::EXmlError when it is absent.
QString RequiredAttribute(const rtl::XmlNode& Element, const QString& Name);

}  // namespace marketdata
