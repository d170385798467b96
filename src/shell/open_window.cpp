#include "shell/open_window.h"

#include "shell/desktop_manager.h"

namespace shell {

void OpenWindowContext(TMDIManager& Manager, table::IVyxContext* Context) {
  (void)Manager;
  (void)Context;
}

}  // namespace shell
