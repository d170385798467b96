/*
 * Keeps the borrowed main window pointer in one plain global without locking, null until something
 * is installed.
 */
#include "foundation/application/main_window_services.h"

namespace foundation {
namespace {

IMainWindowServices* gMainWindow = nullptr;

}  // namespace

IMainWindowServices* MainWindowServices() { return gMainWindow; }

void SetMainWindowServices(IMainWindowServices* Services) { gMainWindow = Services; }

}  // namespace foundation
