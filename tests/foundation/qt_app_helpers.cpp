/*
 * Creates the shared application on the first call and returns it afterwards; its arguments are
 * static because Qt keeps using them after construction.
 */
#include "qt_app_helpers.h"

#include <QGuiApplication>
#include <cstdlib>

QGuiApplication* EnsureQtApplication() {
  if (QCoreApplication::instance() == nullptr) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "foundation_tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
  }
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance());
}
