#include "connection/core_application_helpers.h"

#include <QCoreApplication>

#include "foundation/text/translator.h"

QCoreApplication* EnsureCoreApplication() {
  static QCoreApplication* app = [] {
    static int argc = 1;
    static char name[] = "connection_session_tests";
    static char* argv[] = {name, nullptr};
    auto* a = new QCoreApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("DRUN Trade KV"));
    foundation::Translator();
    return a;
  }();
  return app;
}
