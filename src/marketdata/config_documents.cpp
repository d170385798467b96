#include "marketdata/config_documents.h"

#include <QString>

#include "marketdata/config_resources.h"

// Resource initialisers of a static library are called by name from the
// global namespace, or the linker may drop the documents.
static void InitConfigDocuments() {
  Q_INIT_RESOURCE(config_documents);
  Q_INIT_RESOURCE(user_roles);
}

namespace marketdata {

namespace {

void Register(const char* Name) {
  static const bool initialised = [] {
    InitConfigDocuments();
    return true;
  }();
  (void)initialised;
  RegisterHBConfiguration(QString::fromLatin1(kConfigResourceFolder), QString::fromLatin1(Name));
}

}  // namespace

void RegisterBaseConfiguration() { Register("HBConfiguration00"); }

void RegisterEditionConfiguration() {
  Register("HBConfiguration05");
  Register("HBConfiguration10");
  Register("UserRoles");
}

void RegisterAuxConfiguration() { Register("HBConfiguration20"); }

}  // namespace marketdata
