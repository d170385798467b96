// Connection profiles of the trading engine: how the terminal reaches the
// engine (directly through the router or through a bridge host) for each
// session of a profile, the built-in default tables and the upgrade of
// retired default lists, the "network" elements of "config.xml" and the
// legacy ini sections beside the program that override the defaults.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/settings/global_settings.h"
#include "foundation/text/sorted_string_list.h"
#include "rtl/collection.h"
#include "rtl/xml_document.h"

namespace foundation {

class THBConnection;

enum TZynSrlDllType : uint8_t { dllLocal = 0, dllBridge = 1 };
using TZynSrlDllTypes = uint8_t;  // bit per TZynSrlDllType
// "quvo" for the router kind, "bridge" for the bridge kind.
QString DllTypeElementName(TZynSrlDllType Kind);

// ---- Crypto settings ------------------------------------------------------------

// The signing and encryption settings of one router or bridge configuration.
// This base keeps nothing; the crypto-provider client installs its own class
// in CryptoConfigClass when its module starts.
class TCryptoConfig : public rtl::TPersistent {
public:
  // Any crypto configuration accepts another one; nothing is copied here.
  void AssignTo(rtl::TPersistent* Dest) const override;
  virtual void Load(rtl::XmlNode Source);
  virtual void Save(rtl::XmlNode Target);
  // Adds the crypto connection parameters ("Name=Value" lines).
  virtual void Exec(QStringList& Params);
  virtual bool Enabled() const;
};

using TCryptoConfigClass = std::unique_ptr<TCryptoConfig> (*)();
template <class T>
std::unique_ptr<TCryptoConfig> MakeCryptoConfig() {
  return std::make_unique<T>();
}
// Null until the crypto-provider client starts: configurations then keep no crypto settings.
extern TCryptoConfigClass CryptoConfigClass;

// The crypto-provider client's settings as they are stored: the child
// "validata" with "profilename", "noldap" and "nocrlupdate", and "secure" on
// the configuration's element. The client registers this class (or its own
// subclass, which adds the provider's signing flags to Exec).
class TValidataConfig : public TCryptoConfig {
public:
  void AssignTo(rtl::TPersistent* Dest) const override;
  void Load(rtl::XmlNode Source) override;
  void Save(rtl::XmlNode Target) override;
  void Exec(QStringList& Params) override;
  bool Enabled() const override { return !ProfileName.isEmpty(); }

  QString ProfileName;
  bool NoLDAP = true;
  bool NoCRLUpdate = false;
  // Off: the connection is not encrypted.
  bool Secure = true;
};

// ---- Configurations -------------------------------------------------------------

class TZarelConnectionConfig : public rtl::TPersistent {
public:
  TZarelConnectionConfig();
  ~TZarelConnectionConfig() override;

  // Nothing for a null Source; otherwise the configuration counts as configured.
  virtual void Load(rtl::XmlNode Source);
  // The crypto content; derived configurations add their fields after it.
  virtual void Save(rtl::XmlNode Target);

  bool Configured() const { return fConfigured; }
  void SetConfigured(bool Value) { fConfigured = Value; }
  TCryptoConfig* CryptoConfig() const { return fCryptoConfig.get(); }

protected:
  // The crypto settings and Configured onto another configuration.
  void AssignCommon(TZarelConnectionConfig* Dest) const;
  void SetText(QString& Field, const QString& Value);

private:
  bool fConfigured = false;
  std::unique_ptr<TCryptoConfig> fCryptoConfig;
};

// The router kind of one session: defaults for the engine id, overridden by
// the ini section "QUVO" ("HB") or "QUVO-<id>".
class TZarelQuvoConfig : public TZarelConnectionConfig {
public:
  explicit TZarelQuvoConfig(const QString& EngineID);

  void AssignTo(rtl::TPersistent* Dest) const override;
  void Load(rtl::XmlNode Source) override;
  void Save(rtl::XmlNode Target) override;

  const QString& Server() const { return fServer; }
  void SetServer(const QString& Value) { SetText(fServer, Value); }
  const QString& Service() const { return fService; }
  void SetService(const QString& Value) { SetText(fService, Value); }
  const QString& Broadcast() const { return fBroadcast; }
  void SetBroadcast(const QString& Value) { SetText(fBroadcast, Value); }
  const QString& PrefBroadcast() const { return fPrefBroadcast; }
  void SetPrefBroadcast(const QString& Value) { SetText(fPrefBroadcast, Value); }

private:
  QString fServer;
  QString fService;
  QString fBroadcast;
  QString fPrefBroadcast;
};

// The bridge kind of one session.
class TZarelBridgeConfig : public TZarelConnectionConfig {
public:
  explicit TZarelBridgeConfig(const QString& EngineID);

  void AssignTo(rtl::TPersistent* Dest) const override;
  void Load(rtl::XmlNode Source) override;
  void Save(rtl::XmlNode Target) override;

  const QString& Hosts() const { return fHosts; }
  void SetHosts(const QString& Value) { SetText(fHosts, Value); }
  const QString& Server() const { return fServer; }
  void SetServer(const QString& Value) { SetText(fServer, Value); }
  bool ConfirmConnection() const { return fConfirmConnection; }
  void SetConfirmConnection(bool Value);

private:
  QString fHosts;
  QString fServer;
  bool fConfirmConnection = true;
};

class THBSessionConfig : public rtl::TPersistent {
public:
  explicit THBSessionConfig(const QString& EngineID);
  ~THBSessionConfig() override;

  void AssignTo(rtl::TPersistent* Dest) const override;

  TZarelBridgeConfig* Bridge() const { return fBridge.get(); }
  TZarelQuvoConfig* QUVO() const { return fQUVO.get(); }
  // The configuration of a kind.
  TZarelConnectionConfig* Config(TZynSrlDllType Kind) const;
  bool Enabled = false;

private:
  std::unique_ptr<TZarelBridgeConfig> fBridge;
  std::unique_ptr<TZarelQuvoConfig> fQUVO;
};

// The further sessions of a profile by name (ASCII letter case ignored), sorted.
class THBSessionConfigList : public rtl::TPersistent {
public:
  explicit THBSessionConfigList(THBConnection* AOwner);
  ~THBSessionConfigList() override;

  void AssignTo(rtl::TPersistent* Dest) const override;

  // Takes the session; one whose name is already present is freed.
  void Add(const QString& Name, std::unique_ptr<THBSessionConfig> Session);
  int Count() const { return fList.Count(); }
  THBSessionConfig* GetSession(int Index) const { return fList.Object<THBSessionConfig>(Index); }
  QString GetName(int Index) const { return fList.Get(Index); }
  // The session of that name, else a new one (enabled by the profile's
  // default rule) stored under the name in lower case.
  THBSessionConfig* Get(const QString& ID);
  void Clear() { fList.Clear(); }

private:
  THBConnection* fOwner;
  TSortedStringList fList;
};

// ---- The profile ----------------------------------------------------------------

class THBConnection : public TZarelConnection {
public:
  THBConnection();
  ~THBConnection() override;

  void AssignTo(rtl::TPersistent* Dest) const override;
  void Load(rtl::XmlNode Source) override;
  void Save(rtl::XmlNode Target) override;
  void SetUser(const QString& UserId) override;
  // Fills the clearing session from the trading one; the edition's profile does it.
  virtual void DeriveRiskConfigFromIvra();

  void ClearUsers() { fUsers.Clear(); }
  void DeleteUser(const QString& UserId);
  // Nobody used the profile yet, or this user did.
  bool HasUser(const QString& UserId) const;
  // The server of the current kind is a user-acceptance one.
  bool IsUAT() const;
  // Whether a session of this name is enabled when the file does not say.
  bool DefaultSessionEnabled(const QString& Name) const;
  // A text for the user when a configuration that would be used switches
  // encryption off; empty otherwise.
  QString SecurityWarning() const;

  TZynSrlDllType Kind() const { return fKind; }
  void SetKind(TZynSrlDllType Value) { fKind = Value; }
  THBSessionConfig* Ivra() const { return fIvra.get(); }
  THBSessionConfig* Risk() const { return fRisk.get(); }
  const TSortedStringList& Users() const { return fUsers; }
  THBSessionConfigList& Sessions() const { return *fSessions; }

private:
  void SaveConfig(rtl::XmlNode Parent, TZarelConnectionConfig* Config, TZynSrlDllType ConfigKind, bool Force,
                  bool Mark) const;
  void SaveNames(rtl::XmlNode Target) const;

  TZynSrlDllType fKind = dllLocal;
  std::unique_ptr<THBSessionConfig> fIvra;
  std::unique_ptr<THBSessionConfig> fRisk;
  TSortedStringList fUsers;
  std::unique_ptr<THBSessionConfigList> fSessions;
  // "name" and every "<xx>-name" as they were read, so that a profile named in
  // several languages keeps each of them when saved under any one of them.
  QList<QPair<QString, QString>> fStoredNames;
  // The attribute Name came from; empty when it was not read from a file.
  QString fNameSource;
};

// The typed list of profiles over an item class T.
template <class T>
class TZarelConnectionsOf : public TZarelConnections {
public:
  explicit TZarelConnectionsOf(rtl::TPersistent* AOwner = nullptr) : TZarelConnections(AOwner, FactoryOf<T>()) {}
  T* Add() { return static_cast<T*>(TZarelConnections::Add()); }
  T* GetItem(int Index) const { return static_cast<T*>(TZarelConnections::GetItem(Index)); }
  T* Find(const QString& Name) const { return static_cast<T*>(TZarelConnections::Find(Name)); }
  T* Current() const { return static_cast<T*>(TZarelConnections::Current()); }
};

// The profiles as "network" elements under the document element of "config.xml".
template <class T>
class THBConnections : public TZarelConnectionsOf<T> {
public:
  explicit THBConnections(rtl::TPersistent* AOwner = nullptr) : TZarelConnectionsOf<T>(AOwner) {}

  std::unique_ptr<TZarelConnections> Create() const override { return std::make_unique<THBConnections<T>>(); }
  void Load(rtl::XmlNode Source) override;
  void Save(rtl::XmlNode Target) override;
  void DeleteUser(const QString& UserId) {
    for (int i = 0; i < this->Count(); ++i) this->GetItem(i)->DeleteUser(UserId);
  }
};

// Shared by the instantiations of THBConnections.
void LoadNetworks(TZarelConnections& List, rtl::XmlNode Source);
void SaveNetworks(const TZarelConnections& List, rtl::XmlNode Target);

template <class T>
void THBConnections<T>::Load(rtl::XmlNode Source) {
  LoadNetworks(*this, Source);
}

template <class T>
void THBConnections<T>::Save(rtl::XmlNode Target) {
  SaveNetworks(*this, Target);
}

// ---- Default tables -------------------------------------------------------------

// Values by engine id (exact comparison); a missing id gives "".
class TDefaultHBConfig {
public:
  QString GetItem(const QString& Key) const { return fItems.value(Key); }
  void SetItem(const QString& Key, const QString& Value) { fItems.insert(Key, Value); }

private:
  QHash<QString, QString> fItems;
};

// The router and bridge default servers and services, filled by the edition
// at start-up. Test tables serve a test build.
class TDefaultHBConfigManager {
public:
  TDefaultHBConfigManager() = delete;
  static TDefaultHBConfig& QuvoDefaultServerProd();
  static TDefaultHBConfig& QuvoDefaultServerTest();
  static TDefaultHBConfig& QuvoDefaultServiceProd();
  static TDefaultHBConfig& QuvoDefaultServiceTest();
  static TDefaultHBConfig& BridgeDefaultServerProd();
  static TDefaultHBConfig& BridgeDefaultServerTest();
};

class TQuvoBroadcastManager {
public:
  TQuvoBroadcastManager();

  QString GetDefaultBroadcastProd(const QString& EngineID) const { return DefaultBroadcastProd.GetItem(EngineID); }
  void SetDefaultBroadcastProd(const QString& EngineID, const QString& Value) {
    DefaultBroadcastProd.SetItem(EngineID, Value);
  }
  QString GetDefaultBroadcastTest(const QString& EngineID) const { return DefaultBroadcastTest.GetItem(EngineID); }
  void SetDefaultBroadcastTest(const QString& EngineID, const QString& Value) {
    DefaultBroadcastTest.SetItem(EngineID, Value);
  }
  // Without blanks; a retired default list becomes the current one from the upgrade date on.
  QString UpgradeBroadcast(const QString& Source) const;

  TDefaultHBConfig DefaultBroadcastProd;
  TDefaultHBConfig DefaultBroadcastTest;
  QStringList RetiredBroadcasts;
  QDate UpgradeDate;
  QString ReplacementBroadcast;
  // The date the upgrade compares with; today unless a test sets it.
  std::function<QDate()> Today;
};
TQuvoBroadcastManager& QuvoBroadcastManager();

class TBridgeHostsManager {
public:
  TBridgeHostsManager();

  QString GetDefaultHostsProd(const QString& EngineID) const { return DefaultHostsProd.GetItem(EngineID); }
  void SetDefaultHostsProd(const QString& EngineID, const QString& Value) { DefaultHostsProd.SetItem(EngineID, Value); }
  QString GetDefaultHostsTest(const QString& EngineID) const { return DefaultHostsTest.GetItem(EngineID); }
  void SetDefaultHostsTest(const QString& EngineID, const QString& Value) { DefaultHostsTest.SetItem(EngineID, Value); }
  // The retired default host list, with or without ports, becomes the
  // replacement host with the port of its last entry; anything else stays.
  QString UpgradeHosts(const QString& Source) const;

  TDefaultHBConfig DefaultHostsProd;
  TDefaultHBConfig DefaultHostsTest;
  QString RetiredHosts;
  QString ReplacementHost;
};
TBridgeHostsManager& BridgeHostsManager();

// The ini file named after the program: argument zero with ".ini" as its extension.
QString LegacyIniFileName();

}  // namespace foundation
