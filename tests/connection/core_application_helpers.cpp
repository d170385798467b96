#include "connection/core_application_helpers.h"

#include <QCoreApplication>

#include "foundation/text/translator.h"

QCoreApplication* EnsureCoreApplication() {
  // In the widget tests' binary the terminal's own application may be there first.
  if (QCoreApplication* existing = QCoreApplication::instance()) return existing;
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
