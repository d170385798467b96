// Lookups of a table's field into another table, as the interface
// configuration declares them: the source field, the table and key looked
// into and the field shown. A table's lookups are kept by name.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "table/data_types.h"

namespace marketdata {

class TZarelLookups;
class TZarelMessage;

class TZarelLookup {
public:
  explicit TZarelLookup(TZarelLookups* aOwner) : fOwner(aOwner) {}

  // The looked-into table belongs to another interface description than the
  // table of the lookup.
  bool ExternalLookup() const;

  TZarelLookups* fOwner;
  QString Name;
  QString SourceField;
  TZarelMessage* LookupMsg = nullptr;
  QString LookupTable;
  QString LookupField;
  QString ResultField;
  table::TVyxVisibility Visible = table::viRegular;
  table::TVyxVisibility ShowSource = table::viRegular;
  QString RenderName;
  bool VirtualKey = true;
  QString LookupCaption;
  QString LookupDescription;
  QString LookupFilter;
  QString SourceCaption;
  QString SourceDescription;
  bool Dependency = false;
};

class TZarelLookups {
public:
  explicit TZarelLookups(TZarelMessage* aMessage) : fMessage(aMessage) {}

  void Clear() { fList.clear(); }
  int Count() const { return static_cast<int>(fList.size()); }
  TZarelLookup* GetLookup(int aIndex) const { return fList[static_cast<size_t>(aIndex)].get(); }
  TZarelMessage* Message() const { return fMessage; }

private:
  TZarelMessage* fMessage;
  std::vector<std::unique_ptr<TZarelLookup>> fList;
};

}  // namespace marketdata
