// Lookups of a table's field into another table, as the interface
// configuration declares them: the source field, the table and key looked
// into and the field shown. A table's lookups are kept by name.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "rtl/xml_document.h"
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

// The visibility a lookup's Visible or ShowSource value names ("false",
// "true", "admin", any case); empty gives Default. Another text raises
// EZynError naming Message and the lookup.
table::TVyxVisibility ParseLookupVisibility(const QString& Value, table::TVyxVisibility Default,
                                            const TZarelMessage* Message, const QString& LookupName);

// A table's lookups, kept sorted by name (ASCII case ignored); a name given
// twice is refused.
class TZarelLookups {
public:
  explicit TZarelLookups(TZarelMessage* aMessage) : fMessage(aMessage) {}

  // A Lookup (or, with JustADependency, a Dependency) element of the
  // message's configuration; TableConfig is the element of the table, whose
  // Add children may stand in for the source field. Nothing when the
  // element's Requires fail, or when an optional element's table or source
  // field is missing; else raises EZynError.
  void Add(const rtl::XmlNode& Node, const rtl::XmlNode& TableConfig, bool JustADependency);
  TZarelLookup* Find(const QString& Name) const;
  // Whether every lookup into this interface looks into a table of Loaded;
  // lookups into another interface are not waited for.
  bool AllLookupTablesLoaded(const std::vector<TZarelMessage*>& Loaded) const;

  void Clear() { fList.clear(); }
  int Count() const { return static_cast<int>(fList.size()); }
  TZarelLookup* GetLookup(int aIndex) const { return fList[static_cast<size_t>(aIndex)].get(); }
  TZarelMessage* Message() const { return fMessage; }

private:
  TZarelMessage* fMessage;
  std::vector<std::unique_ptr<TZarelLookup>> fList;
};

}  // namespace marketdata
