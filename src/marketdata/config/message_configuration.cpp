/*
 * Keeps each Add element as a document of its own, so the nodes handed out point into fAddedFields
 * and are good only while its contents stay. The Read methods copy plain attribute text.
 */
#include "marketdata/config/message_configuration.h"

#include "marketdata/config/config_attributes.h"
#include "rtl/ascii.h"

namespace marketdata {

QList<rtl::XmlNode> TMessageConfiguration::AddedFields() const {
  QList<rtl::XmlNode> result;
  for (const rtl::XmlDocument& element : fAddedFields) result << element.DocumentElement();
  return result;
}

void TMessageConfiguration::SetAddedFields(const QList<rtl::XmlNode>& Elements) {
  // Copies: the configuration document goes once the store is created, the
  // elements are read again when tables are built.
  std::vector<rtl::XmlDocument> copies;
  copies.reserve(size_t(Elements.size()));
  for (const rtl::XmlNode& element : Elements) copies.push_back(element.Clone());
  // The new list is complete before it replaces the old one, so Elements may be nodes that
  // AddedFields returned, and a clone that throws leaves the old list in place.
  fAddedFields = std::move(copies);
}

rtl::XmlNode TMessageConfiguration::FindAddedField(const QString& Name) const {
  for (const rtl::XmlDocument& document : fAddedFields) {
    rtl::XmlNode element = document.DocumentElement();
    if (rtl::SameAsciiText(element.Attribute(QStringLiteral("Name")), Name)) return element;
  }
  return rtl::XmlNode();
}

void TMessageConfiguration::ReadOptionalFields(const rtl::XmlNode& Config) {
  fOptionalFields = ConfigList(Config.Attribute(QStringLiteral("OptionalFields")));
}

void TMessageConfiguration::ReadTableName(const rtl::XmlNode& Config) {
  fTableName = Config.Attribute(QStringLiteral("TableName"));
}

}  // namespace marketdata
