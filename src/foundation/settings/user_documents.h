// What the per-user and shared documents of the settings manager have in
// common: the module whose resources hold their built-in default documents,
// and the writing of such a default when a document's file is missing.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace foundation {

// A module whose raw-data resources hold built-in documents.
class IResourceModule {
public:
  virtual std::optional<QByteArray> FindResource(const QString& Name) const = 0;

protected:
  ~IResourceModule() = default;
};

// Set by the edition at start-up; the templates and filters assert it.
extern const IResourceModule* MainBplInstance;

// The foundation's own built-in documents: "DefaultTemplate" (the element
// "templates" holding only a comment) and "DefaultFilters" (an empty "filters").
const IResourceModule& FoundationResources();

// Writes the resource Name of MainBplInstance to Path; any failure (no such
// resource, an unwritable folder) is ignored and the storage starts empty.
void WriteDefaultDocument(const QString& ResourceName, const QString& Path);

}  // namespace foundation
