#include "windows_test_helpers.h"

#include <QApplication>
#include <cstdlib>

namespace windows::testing {

void EnsureApplication() {
  if (QApplication::instance()) return;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int argc = 1;
  static char name[] = "windows_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives for the whole test run
}

}  // namespace windows::testing
