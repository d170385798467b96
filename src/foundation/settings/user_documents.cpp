/*
 * Supplies the built-in default documents as UTF-8 bytes and writes one of them to a file on
 * request. FoundationResources answers lookups by exact name. WriteDefaultDocument asks whichever
 * module MainBplInstance points to, so that pointer must be set first; while it is null nothing is
 * written.
 */
#include "foundation/settings/user_documents.h"

#include "rtl/safe_file.h"
#include "rtl/exceptions.h"

namespace foundation {
namespace {

class TFoundationResources final : public IResourceModule {
public:
  std::optional<QByteArray> FindResource(const QString& Name) const override {
    if (Name == QLatin1String("DefaultTemplate"))
      return QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<templates>\n  <!--Display templates of table windows-->\n</templates>\n");
    if (Name == QLatin1String("DefaultFilters"))
      return QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<filters />\n");
    return std::nullopt;
  }
};

}  // namespace

const IResourceModule* MainBplInstance = nullptr;

const IResourceModule& FoundationResources() {
  // Built on the first call, so the reference is usable even during static initialisation
  // elsewhere.
  static const TFoundationResources resources;
  return resources;
}

void WriteDefaultDocument(const QString& ResourceName, const QString& Path) {
  if (!MainBplInstance) return;
  const std::optional<QByteArray> bytes = MainBplInstance->FindResource(ResourceName);
  if (!bytes) return;
  try {
    rtl::WriteFileSafely(Path, *bytes);
  } catch (const rtl::Exception&) {
  }
}

}  // namespace foundation
