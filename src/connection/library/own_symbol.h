// Entry points of a library loaded with dlopen, for the client-library and
// crypto-provider bindings: dlsym also finds names in the objects the library
// depends on, which do not count as the library's own.
#pragma once

namespace connection {

// The loader's own name of a loaded object, as dladdr reports it for the
// object's symbols; null when the loader cannot tell.
const char* LoadedObjectName(void* Handle);

// The address of Name in the object ObjectName itself (LoadedObjectName of
// Handle); null when the name is missing there, is found only in a dependency,
// or ObjectName is null.
void* OwnSymbol(void* Handle, const char* Name, const char* ObjectName);

}  // namespace connection
