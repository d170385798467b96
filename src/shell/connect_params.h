// The key=value parameter list that a logon hands to the facade's Connect,
// the per-client overrides registered before it, and the interface names the
// list carries. Everything here is a pure function of its inputs: the main
// window gathers the ini section, the profile and the logon dialog's fields,
// and does the side effects (creating the log folder, registering the
// overrides, connecting) itself.
//
// The list holds the user's password in the clear: log it only through
// ConnectParamsForLog, and never put a line of it into an exception text.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "foundation/settings/ini_file.h"

namespace foundation {
class THBConnection;
}

namespace shell {

// What the connection parameter list is built from. The kind is the
// profile's unless KindOverride is set (a stored profile may hold a kind this
// release does not know).
struct TConnectParamsInput {
  // The section "QUVO" (direct) or "HBAP" (bridge) of the program's ini file,
  // in the file's order, duplicates kept.
  QList<foundation::IniFile::Entry> IniSection;
  const foundation::THBConnection* Profile = nullptr;
  int KindOverride = -1;
  QString TradingInterface;
  // The logon dialog's logging box was visible and ticked.
  bool LoggingTicked = false;
  // The settings manager's user path of the user (the default log folder).
  QString UserFolder;
  // A relative log folder is expanded against this folder.
  QString CurrentFolder;
  // Used when the list's log folder is empty.
  QString ProgramFolder;
  QString AppDataFolder;
  bool ClearingEnabled = false;
  bool HasAuxiliaryConnections = false;
  QString UserId;
  QString Password;
  QString ProductName;
  QString ProductVersion;
  QString Language;
  QString SoftwareID;
  QString OfflinePath;
  // The edition's chance to change the list; nothing in the base.
  std::function<void(QStringList& Params)> CompleteConnectParams;
};

struct TConnectParams {
  QStringList Lines;
  // The final Logging value differs from "0,0".
  bool LoggingOn = false;
  // Full path with a trailing separator; the caller creates it when logging is on.
  QString LogFolder;
};

// Raises rtl::Exception "Unknown connection type" for a kind other than
// direct and bridge.
TConnectParams BuildConnectParams(const TConnectParamsInput& Input);

// The list with the value of every Password line replaced by "***".
QStringList ConnectParamsForLog(const QStringList& Params);

// One override as RegisterConnectParam takes it: an empty value only removes
// an earlier override of that name.
struct TConnectParamOverride {
  QString Name;
  QString Value;
  bool operator==(const TConnectParamOverride&) const = default;
};

struct TClientOverrides {
  // The client's session identifier ("RE" for the clearing client).
  QString ClientID;
  QList<TConnectParamOverride> Params;
};

// The overrides for the clients other than the principal one, in the order
// they are registered: the clearing client first when its connection is
// enabled, then each auxiliary session in the order given.
QList<TClientOverrides> BuildClientOverrides(const foundation::THBConnection& Profile, bool ClearingEnabled,
                                              const QString& ClearingInterface, const QStringList& AuxiliaryIDs);

// A name formed from a base and a version: a negative version gives the base;
// a base beginning with a known prefix gives the prefix and the version,
// another base the base and the version; a formed name that differs from the
// base takes the suffix.
QString FormInterfaceName(const QString& Base, int32_t Version, const QString& Suffix = QString());

// The trading interface identifier: the logon dialog's choice when there is
// one, else the formed name, followed in a test build with a positive previous
// version by a comma and the previous name.
QString TradingInterfaceID(const QString& Chosen, const QString& Base, int32_t Version,
                           int32_t PrevVersion, bool TestBuild);
// Likewise for the clearing interface, each formed name with the suffix "R".
QString ClearingInterfaceID(const QString& Chosen, const QString& Base, int32_t Version,
                            int32_t PrevVersion, bool TestBuild);

}  // namespace shell
