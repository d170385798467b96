/*
 * Keeps one host pointer for the whole program; a later call replaces it.
 */
#include "windows/desktop_host.h"

namespace windows {

namespace {
IDesktopHost* gDesktopHost = nullptr;
}  // namespace

IDesktopHost* DesktopHost() { return gDesktopHost; }

void SetDesktopHost(IDesktopHost* Host) { gDesktopHost = Host; }

}  // namespace windows
