// The compiled-in configuration documents and the registration each module
// makes at start-up: the main window's module the base document, the edition
// its two documents and the role document, the quotes and deposit modules
// each the auxiliary store's document. Call before any connection, on the
// user-interface thread.
#pragma once

namespace marketdata {

// "HBConfiguration00".
void RegisterBaseConfiguration();
// "HBConfiguration05", "HBConfiguration10" and "UserRoles".
void RegisterEditionConfiguration();
// "HBConfiguration20"; every module that needs the auxiliary store registers
// it, and registering it again changes nothing in the merged document.
void RegisterAuxConfiguration();

}  // namespace marketdata
