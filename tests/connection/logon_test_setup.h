// What a test that logs on and builds the store needs of the program's
// start-up: the configuration documents and renderers registered, and the
// roles of a trader and an administrator ("Admins") loaded.
#pragma once

#include <QString>

#include "foundation/rights/access_manager.h"
#include "marketdata/description/cell_renderers.h"
#include "marketdata/config/config_documents.h"
#include "rtl/xml_document.h"

namespace zyntest {

inline constexpr const char* kTraderAndAdminRoles =
    R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/></Roles>
  <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group><Group Id="Traders"><Role Id="Trader"/></Group></Groups>
  <Actions/></RolePerms>)";

inline void LoadRoles(const char* Xml = kTraderAndAdminRoles) {
  rtl::XmlDocument doc;
  doc.LoadFromText(QString::fromLatin1(Xml));
  foundation::AccessManager().LoadFromXML(&doc);
}

inline void RegisterTerminalConfiguration() {
  marketdata::RegisterBaseConfiguration();
  marketdata::RegisterEditionConfiguration();
  marketdata::RegisterAuxConfiguration();
  marketdata::RegisterStoreRenderers();
}

}  // namespace zyntest
