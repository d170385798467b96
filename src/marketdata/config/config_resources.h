// The registry of compiled-in configuration documents and their merge. Modules
// register their documents by name at start-up; registration only records the
// name, and the documents are read and merged when a store is created (the
// interface configuration) or when the roles are loaded. Used on the
// user-interface thread; registration happens before any connection.
#pragma once

#include <QList>
#include <QString>

#include "rtl/xml_document.h"

namespace marketdata {

// The resource folder of the documents this layer compiles in.
inline constexpr const char* kConfigResourceFolder = ":/config";
inline constexpr const char* kHBConfigurationPrefix = "HBConfiguration";
inline constexpr const char* kResourceNotFound = "%s resource not found";

// One registration: the document Name read from the folder Module (a resource
// folder such as ":/config", or a folder on disk).
struct THBConfigurationEntry {
  QString Module;
  QString Name;
};

class THBConfigurationRegistry {
public:
  // Entries are only added; a name registered twice counts twice.
  void Register(const QString& Module, const QString& Name);
  const QList<THBConfigurationEntry>& Entries() const { return fEntries; }

  // Merges every registered document whose name begins with Prefix (ASCII
  // case ignored). The names sorted without case, the first is the base; of
  // every further one the children of its RootName element are merged two
  // levels deep: a section joins the base's section of its name (created when
  // missing), and each child of a section replaces, whole and in place, the
  // first element of its name whose KeyAttribute has exactly its value, or is
  // appended. A child without KeyAttribute, or that is no element, is
  // appended. Raises rtl::Exception "%s resource not found" when no name
  // matches; rtl::EXmlError or rtl::EFOpenError for a document that cannot be
  // read.
  rtl::XmlDocument Load(const QString& Prefix, const QString& RootName, const QString& KeyAttribute) const;

private:
  QList<THBConfigurationEntry> fEntries;
};

// The process's registry, created on first use.
THBConfigurationRegistry& HBConfigurationRegistry();

void RegisterHBConfiguration(const QString& Module, const QString& Name);
// The interface configuration calls it with ("HBConfiguration", the store's
// name, "Name"), the role loader with ("UserRoles", "RolePerms", "Id").
rtl::XmlDocument LoadHBConfiguration(const QString& Prefix, const QString& RootName, const QString& KeyAttribute);

}  // namespace marketdata
