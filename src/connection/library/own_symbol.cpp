/*
 * Confines symbol lookup to one loaded library by comparing the loader's name for the handle with
 * the name of the object that holds the found address.
 */
#include "connection/library/own_symbol.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace connection {

const char* LoadedObjectName(void* Handle) {
  link_map* map = nullptr;
  if (dlinfo(Handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return nullptr;
  return map->l_name;
}

void* OwnSymbol(void* Handle, const char* Name, const char* ObjectName) {
  if (!ObjectName) return nullptr;
  void* symbol = dlsym(Handle, Name);
  if (!symbol) return nullptr;
  Dl_info info{};
  // The names are compared as text, so ObjectName has to be the loader's spelling.
  if (!dladdr(symbol, &info) || !info.dli_fname || std::strcmp(info.dli_fname, ObjectName) != 0) return nullptr;
  return symbol;
}

}  // namespace connection
