// The saved filters of tables, "filters.xml", shared by every user: "Table"
// elements by "Code", each holding "Filter" elements by "Name" whose content
// the filter editors own.
#pragma once

#include "foundation/settings/settings_storage.h"

namespace foundation {

class StringList;

class TZarelFilters : public TSettingsStorage {
public:
  explicit TZarelFilters(const QString& AFileName);
  ~TZarelFilters() override;

  // Writes the built-in default when the file is missing, then reads.
  void Load() override;

  // The sorted names of the table's filters.
  void Enum(const QString& ACode, StringList& List);
  // The filter AName of table ACode; appended (with its table) when missing
  // and Force, null otherwise.
  rtl::XmlNode Find(const QString& ACode, const QString& AName, bool Force);
  // Removes the filter, and its table when nothing is left in it.
  void Drop(const QString& ACode, const QString& AName);
};

}  // namespace foundation
