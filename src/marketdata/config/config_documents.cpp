#include "marketdata/config/config_documents.h"

#include <QString>

#include "foundation/text/translator.h"
#include "marketdata/config/config_resources.h"

// Resource initialisers of a static library are called by name from the
// global namespace, or the linker may drop the documents.
static void InitConfigDocuments() {
  Q_INIT_RESOURCE(config_documents);
  Q_INIT_RESOURCE(user_roles);
}

// The English texts of the documents' "$" keys are a language source of their
// own; it is listed before the first translator is made, as the foundation's
// sources are, since the translator reads its list of sources only once.
static void InitConfigTexts() { Q_INIT_RESOURCE(config_texts); }

namespace marketdata {

namespace {

[[maybe_unused]] const bool kConfigTextsRegistered = [] {
  InitConfigTexts();
  foundation::TZarelResourceTranslator::AddResource(QStringLiteral(":/languages/marketdata"),
                                                    QStringLiteral("English_Config_lng"));
  return true;
}();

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
