/*
 * Turns configuration text into Booleans, integers, lists and user texts. An absent integer gives
 * the caller's default, while RequiredAttribute raises.
 */
#include "marketdata/config/config_attributes.h"

#include "foundation/text/translator.h"
#include "marketdata/library/zyn_texts.h"
#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/quoted_list.h"

namespace marketdata {

// The two words are tried first; other text, absence included, is left to the node's own
// BoolAttribute.
bool ConfigBool(const rtl::XmlNode& Element, const QString& Name, bool Default) {
  const QString text = Element.Attribute(Name);
  if (rtl::SameAsciiText(text, QStringLiteral("True"))) return true;
  if (rtl::SameAsciiText(text, QStringLiteral("False"))) return false;
  return Element.BoolAttribute(Name, Default);
}

int ConfigInt(const rtl::XmlNode& Element, const QString& Name, int Default) {
  if (!Element.HasAttribute(Name)) return Default;
  const QString text = Element.Attribute(Name);
  bool ok = false;
  // Blanks around the digits are accepted, so " 12 " reads as 12, but an attribute that is present
  // and empty raises instead of giving Default.
  const int value = text.trimmed().toInt(&ok, 10);
  if (!ok) throw rtl::EConvertError(rtl::Format("'%s' is not a valid integer value", text));
  return value;
}

QStringList ConfigList(const QString& CommaText) { return rtl::ReadCommaList(CommaText); }

QString ConfigValue(const QString& Value, const QString& Default) {
  // Only the first character is a marker: "$Key" looks up "Key".
  if (!Value.startsWith(QLatin1Char('$'))) return Value;
  return foundation::Translator().Translate(QStringLiteral("config.xml"), Value.mid(1), Default);
}

QString RequiredAttribute(const rtl::XmlNode& Element, const QString& Name) {
  if (!Element.HasAttribute(Name)) throw rtl::EXmlError(rtl::Format(kMissingAttribute, Name, Element.Name()));
  return Element.Attribute(Name);
}

}  // namespace marketdata
