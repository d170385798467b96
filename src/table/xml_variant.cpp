/*
 * Keeps one variant in a single attribute of an element and reads it back, telling null, strings
 * and other values apart by the attribute's name.
 */
#include "table/xml_variant.h"

#include "table/canonical_text.h"

namespace table {

void XmlWriteVariant(const rtl::XmlNode& Node, const rtl::Variant& V) {
  if (!Node || V.IsEmpty()) return;
  // Strings get their own attribute, so the string 12 comes back as a string and is not decoded as
  // canonical text.
  if (V.IsNull())
    Node.SetBoolAttribute(QStringLiteral("null"), true);
  else if (V.IsStr())
    Node.SetAttribute(QStringLiteral("text"), V.ToString());
  else
    Node.SetAttribute(QStringLiteral("value"), VarToCanonicalText(V));
}

rtl::Variant XmlReadVariant(const rtl::XmlNode& Node, const rtl::Variant& Default) {
  if (!Node) return Default;
  if (Node.BoolAttribute(QStringLiteral("null"), false)) return rtl::Variant::Null();
  if (Node.HasAttribute(QStringLiteral("text"))) return rtl::Variant(Node.Attribute(QStringLiteral("text")));
  if (Node.HasAttribute(QStringLiteral("value"))) return CanonicalTextToVar(Node.Attribute(QStringLiteral("value")));
  // Forms that XmlWriteVariant does not produce are tried last: a "type" of null, then element
  // text in canonical form.
  if (Node.Attribute(QStringLiteral("type")) == QLatin1String("null")) return rtl::Variant::Null();
  const QString text = Node.Text();
  if (!text.isEmpty()) return CanonicalTextToVar(text);
  return Default;
}

rtl::Variant XmlReadVariant(const rtl::XmlNode& Node) { return XmlReadVariant(Node, rtl::Variant()); }

}  // namespace table
