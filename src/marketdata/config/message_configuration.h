// What the compiled-in configuration leaves on a table or transaction for the
// steps after it: the Add elements (copies, read again when the tables are
// built), the columns a table moves to its end, and a transaction's
// order-packet table. TZarelMessage owns one; the rest of a configuration
// element it applies to itself (message_config.cpp).
// User-interface thread only.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

#include "rtl/xml_document.h"

namespace marketdata {

class TMessageConfiguration {
public:
  // The Add elements; each is a copy the configuration owns, so the
  // configuration document may go once the store is created.
  QList<rtl::XmlNode> AddedFields() const;
  // Replaces them by copies of Elements.
  void SetAddedFields(const QList<rtl::XmlNode>& Elements);
  // The first Add element named Name (ASCII case ignored); a null node when
  // there is none. Valid until the Add elements are replaced.
  rtl::XmlNode FindAddedField(const QString& Name) const;

  // A table's OptionalFields attribute: columns moved to the end of the
  // table; empty when there are none.
  const QStringList& OptionalFields() const { return fOptionalFields; }
  void ReadOptionalFields(const rtl::XmlNode& Config);
  // A transaction's TableName attribute: its order-packet table.
  const QString& TableName() const { return fTableName; }
  void ReadTableName(const rtl::XmlNode& Config);
  void SetTableName(const QString& Value) { fTableName = Value; }

private:
  std::vector<rtl::XmlDocument> fAddedFields;
  QStringList fOptionalFields;
  QString fTableName;
};

}  // namespace marketdata
