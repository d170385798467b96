// The saved filters of tables, "filters.xml", shared by every user: "Table"
// elements by "Code", each holding "Filter" elements by "Name" whose content
// the filter editors own.
#pragma once

#include "foundation/settings_storage.h"

namespace foundation {

class StringList;

class TZarelFilters : public TSettingsStorage {
public:
  explicit TZarelFilters(const QString& aFileName);
  ~TZarelFilters() override;

  // Writes the built-in default when the file is missing, then reads.
  void Load() override;

  // The sorted names of the table's filters.
  void Enum(const QString& aCode, StringList& List);
  // The filter aName of table aCode; appended (with its table) when missing
  // and Force, null otherwise.
  rtl::XmlNode Find(const QString& aCode, const QString& aName, bool Force);
  // Removes the filter, and its table when nothing is left in it.
  void Drop(const QString& aCode, const QString& aName);
};

}  // namespace foundation
