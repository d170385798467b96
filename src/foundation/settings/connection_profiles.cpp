/*
 * Holds the settings of connection profiles and moves them between compiled-in defaults, the old
 * ini file, the XML settings and copies of the objects. A config's constructor takes ini values or
 * defaults, Load lays the XML over them, and Save writes back what is configured or in use. The
 * configured flag carries that decision: value setters raise it on a real change, constructors
 * lower it again, and copying transfers it. A profile owns a main config pair, a risk pair and a
 * list of named sessions, and its kind selects the transport for all of them. LoadNetworks and
 * SaveNetworks apply this to the whole list and keep track of the active profile.
 */
#include "foundation/settings/connection_profiles.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "foundation/settings/ini_file.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/translator.h"
#include "rtl/ascii.h"
#include "rtl/command_line.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

namespace foundation {

namespace {

const QString kQuvo = QStringLiteral("quvo");
const QString kBridge = QStringLiteral("bridge");
const QString kHB = QStringLiteral("HB");
const QString kActive = QStringLiteral("active");

bool SameAscii(const QString& A, const QString& B) { return rtl::SameAsciiText(A, B); }

QString AsciiLower(QString S) { return rtl::AsciiLowerCase(std::move(S)); }

// The main engine "HB" reads the plain section "QUVO"; the others get a suffix, so "RE" reads
// "QUVO-RE". Both transports of an engine share the section.
QString IniSection(const QString& EngineID) {
  return SameAscii(EngineID, kHB) ? QStringLiteral("QUVO") : QStringLiteral("QUVO-") + EngineID;
}

// Text of a child element, or Default when the child is missing.
QString ChildText(rtl::XmlNode Parent, const QString& Name, const QString& Default) {
  // Only a missing child gives Default; a child that is present but empty gives an empty string.
  const rtl::XmlNode child = Parent.FirstChild(Name);
  return child ? child.Text() : Default;
}

void SetChildText(rtl::XmlNode Parent, const QString& Name, const QString& Value) {
  Parent.EnsureElement(Name).SetText(Value);
}

// Replaces or, for an empty value, removes the parameter "Name=...".
void SetParam(QStringList& Params, const QString& Name, const QString& Value) {
  // The equals sign belongs to the prefix so that setting "Signing" does not hit
  // "Signing.ProfileName=...".
  const QString prefix = Name + u'=';
  for (qsizetype i = 0; i < Params.size(); ++i) {
    if (!Params[i].startsWith(prefix, Qt::CaseInsensitive)) continue;
    if (Value.isEmpty())
      Params.removeAt(i);
    else
      Params[i] = prefix + Value;
    return;
  }
  if (!Value.isEmpty()) Params.append(prefix + Value);
}

bool IsLocalizedNameAttribute(const QString& Name) {
  // Matches a two-letter language code before "-name", such as "ru-name"; plain "name" does not
  // match and is handled separately by the callers.
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z]{2}-name$"));
  return pattern.match(Name).hasMatch();
}

}  // namespace

QString DllTypeElementName(TZynSrlDllType Kind) { return Kind == dllBridge ? kBridge : kQuvo; }

// Swaps the program's extension for ".ini" in the same folder: "/opt/app/client.bin" gives
// "/opt/app/client.ini". A dot at position 0 does not count as an extension, so ".client" becomes
// ".client.ini". Without a program name the result is empty.
QString LegacyIniFileName() {
  const QFileInfo program(rtl::ParamStr(0));
  if (program.fileName().isEmpty()) return QString();
  const QString folder = program.path() + u'/';
  const QString name = program.fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return folder + (dot > 0 ? name.left(dot) : name) + QStringLiteral(".ini");
}

// ---- Crypto settings ------------------------------------------------------------

TCryptoConfigClass CryptoConfigClass = nullptr;

// The base settings have no fields, so a target of any crypto class is accepted with nothing
// copied. Other targets go to TPersistent.
void TCryptoConfig::AssignTo(rtl::TPersistent* Dest) const {
  if (dynamic_cast<TCryptoConfig*>(Dest)) return;
  rtl::TPersistent::AssignTo(Dest);
}

// These defaults let a profile work when no crypto class is registered: nothing is read, written
// or added to the parameters, and signing counts as disabled.
void TCryptoConfig::Load(rtl::XmlNode) {}
void TCryptoConfig::Save(rtl::XmlNode) {}
void TCryptoConfig::Exec(QStringList&) {}
bool TCryptoConfig::Enabled() const { return false; }

void TValidataConfig::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* target = dynamic_cast<TValidataConfig*>(Dest)) {
    target->ProfileName = ProfileName;
    target->NoLDAP = NoLDAP;
    target->NoCRLUpdate = NoCRLUpdate;
    target->Secure = Secure;
    return;
  }
  // Reached when the target is not a Validata config; a target of another crypto class is accepted
  // and left unchanged.
  TCryptoConfig::AssignTo(Dest);
}

// Missing attributes give NoLDAP true, NoCRLUpdate false and Secure true. "secure" sits on the
// transport element itself, the others on its "validata" child. Save relies on these same defaults
// when it leaves values out.
void TValidataConfig::Load(rtl::XmlNode Source) {
  if (!Source) return;
  const rtl::XmlNode validata = Source.EnsureElement(QStringLiteral("validata"));
  ProfileName = validata.Attribute(QStringLiteral("profilename"));
  NoLDAP = validata.BoolAttribute(QStringLiteral("noldap"), true);
  NoCRLUpdate = validata.BoolAttribute(QStringLiteral("nocrlupdate"), false);
  Secure = Source.BoolAttribute(QStringLiteral("secure"), true);
}

// Writes only what differs from the defaults in Load, and the LDAP and CRL flags only together
// with a profile name. Values at their default are skipped rather than removed, so the target
// should hold no older ones; THBConnection::Save clears the element first.
void TValidataConfig::Save(rtl::XmlNode Target) {
  if (!Target) return;
  if (!ProfileName.isEmpty()) {
    const rtl::XmlNode validata = Target.EnsureElement(QStringLiteral("validata"));
    validata.SetAttribute(QStringLiteral("profilename"), ProfileName);
    if (!NoLDAP) validata.SetBoolAttribute(QStringLiteral("noldap"), false);
    if (NoCRLUpdate) validata.SetBoolAttribute(QStringLiteral("nocrlupdate"), true);
  }
  if (!Secure) Target.SetBoolAttribute(QStringLiteral("secure"), false);
}

// Every setting goes through SetParam, where an empty value deletes the parameter. Entries left
// from an earlier run are therefore replaced or dropped, and running this twice gives the same
// list.
void TValidataConfig::Exec(QStringList& Params) {
  SetParam(Params, QStringLiteral("Signing.ProfileName"), ProfileName);
  SetParam(Params, QStringLiteral("Signing"), Enabled() ? QStringLiteral("Validata") : QString());
  // The flag values belong to the provider's library; its client's subclass adds them.
  SetParam(Params, QStringLiteral("Signing.InitFlags"), QString());
  SetParam(Params, QStringLiteral("Encrypt"), Secure ? QStringLiteral("Any") : QString());
}

// ---- Configurations -------------------------------------------------------------

TZarelConnectionConfig::TZarelConnectionConfig()
    : fCryptoConfig(CryptoConfigClass ? CryptoConfigClass() : std::make_unique<TCryptoConfig>()) {}

TZarelConnectionConfig::~TZarelConnectionConfig() = default;

// The presence of the element is enough to mark the config as configured, even if its values equal
// the defaults. A null node leaves both the values and the flag as they were.
void TZarelConnectionConfig::Load(rtl::XmlNode Source) {
  if (!Source) return;
  fConfigured = true;
  fCryptoConfig->Load(Source);
}

void TZarelConnectionConfig::Save(rtl::XmlNode Target) { fCryptoConfig->Save(Target); }

// Subclasses call this after copying their own fields: their setters may raise the target's flag,
// and the source's flag must have the last word.
void TZarelConnectionConfig::AssignCommon(TZarelConnectionConfig* Dest) const {
  Dest->fCryptoConfig->Assign(fCryptoConfig.get());
  Dest->fConfigured = fConfigured;
}

// Assigning the value already held does not count as a choice by the user, so the flag rises only
// on a real change.
void TZarelConnectionConfig::SetText(QString& Field, const QString& Value) {
  if (Field == Value) return;
  Field = Value;
  fConfigured = true;
}

// Each value comes from the ini section if present, otherwise from the default table for this
// engine, test or production according to IsTestVersion.
TZarelQuvoConfig::TZarelQuvoConfig(const QString& EngineID) {
  const IniFile ini(LegacyIniFileName());
  const QString section = IniSection(EngineID);
  const bool test = IsTestVersion();
  TQuvoBroadcastManager& broadcasts = QuvoBroadcastManager();
  SetServer(ini.ReadString(section, QStringLiteral("Server"),
                           (test ? TDefaultHBConfigManager::QuvoDefaultServerTest()
                                 : TDefaultHBConfigManager::QuvoDefaultServerProd())
                               .GetItem(EngineID)));
  SetService(ini.ReadString(section, QStringLiteral("Service"),
                            (test ? TDefaultHBConfigManager::QuvoDefaultServiceTest()
                                  : TDefaultHBConfigManager::QuvoDefaultServiceProd())
                                .GetItem(EngineID)));
  // Only the default passes through UpgradeBroadcast; a value from the ini file is taken as
  // written.
  SetBroadcast(ini.ReadString(
      section, QStringLiteral("Broadcast"),
      broadcasts.UpgradeBroadcast(test ? broadcasts.GetDefaultBroadcastTest(EngineID)
                                       : broadcasts.GetDefaultBroadcastProd(EngineID))));
  SetPrefBroadcast(ini.ReadString(section, QStringLiteral("PrefBroadcast"), fPrefBroadcast));
  // Defaults and ini values are not the user's choice: they do not reach the file on their own.
  SetConfigured(false);
}

void TZarelQuvoConfig::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* target = dynamic_cast<TZarelQuvoConfig*>(Dest)) {
    target->SetServer(fServer);
    target->SetService(fService);
    target->SetBroadcast(fBroadcast);
    target->SetPrefBroadcast(fPrefBroadcast);
    AssignCommon(target);
    return;
  }
  TZarelConnectionConfig::AssignTo(Dest);
}

// The current field is passed as the default, so a child missing from the XML keeps the value the
// constructor found. A retired broadcast list is replaced here, and because the element marks the
// config as configured, the next Save writes the new list.
void TZarelQuvoConfig::Load(rtl::XmlNode Source) {
  if (!Source) return;
  TZarelConnectionConfig::Load(Source);
  SetBroadcast(QuvoBroadcastManager().UpgradeBroadcast(ChildText(Source, QStringLiteral("broadcast"), fBroadcast)));
  SetPrefBroadcast(ChildText(Source, QStringLiteral("prefbroadcast"), fPrefBroadcast));
  SetServer(ChildText(Source, QStringLiteral("server"), fServer));
  SetService(ChildText(Source, QStringLiteral("service"), fService));
}

void TZarelQuvoConfig::Save(rtl::XmlNode Target) {
  if (!Target) return;
  TZarelConnectionConfig::Save(Target);
  SetChildText(Target, QStringLiteral("broadcast"), fBroadcast);
  if (fPrefBroadcast.isEmpty())
    Target.RemoveChild(QStringLiteral("prefbroadcast"));
  else
    SetChildText(Target, QStringLiteral("prefbroadcast"), fPrefBroadcast);
  // Written even when empty: an empty element loads as an empty string, whereas a missing one
  // would bring back the constructor's value.
  SetChildText(Target, QStringLiteral("server"), fServer);
  SetChildText(Target, QStringLiteral("service"), fService);
}

// Reads the same ini section as the quvo config of this engine. The key is "Host" here, while the
// XML child is called "hosts". As with broadcasts, only the default list is upgraded.
TZarelBridgeConfig::TZarelBridgeConfig(const QString& EngineID) {
  const IniFile ini(LegacyIniFileName());
  const QString section = IniSection(EngineID);
  const bool test = IsTestVersion();
  TBridgeHostsManager& hosts = BridgeHostsManager();
  SetHosts(ini.ReadString(
      section, QStringLiteral("Host"),
      hosts.UpgradeHosts(test ? hosts.GetDefaultHostsTest(EngineID) : hosts.GetDefaultHostsProd(EngineID))));
  SetServer(ini.ReadString(section, QStringLiteral("Server"),
                           (test ? TDefaultHBConfigManager::BridgeDefaultServerTest()
                                 : TDefaultHBConfigManager::BridgeDefaultServerProd())
                               .GetItem(EngineID)));
  fConfirmConnection = true;
  // The setters above may have raised the flag; it is lowered last so that an untouched config
  // stays unconfigured.
  SetConfigured(false);
}

void TZarelBridgeConfig::SetConfirmConnection(bool Value) {
  if (fConfirmConnection == Value) return;
  fConfirmConnection = Value;
  SetConfigured(true);
}

void TZarelBridgeConfig::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* target = dynamic_cast<TZarelBridgeConfig*>(Dest)) {
    target->SetHosts(fHosts);
    target->SetServer(fServer);
    // A re-read of the file must not undo the answer the user gave on this machine.
    if (!ReloadingZarelConnections) target->SetConfirmConnection(fConfirmConnection);
    // Comes last so that the source's configured flag replaces whatever the setters did to the
    // target's.
    AssignCommon(target);
    return;
  }
  TZarelConnectionConfig::AssignTo(Dest);
}

void TZarelBridgeConfig::Load(rtl::XmlNode Source) {
  if (!Source) return;
  TZarelConnectionConfig::Load(Source);
  SetHosts(BridgeHostsManager().UpgradeHosts(ChildText(Source, QStringLiteral("hosts"), fHosts)));
  SetServer(ChildText(Source, QStringLiteral("server"), fServer));
  // Unlike the other values, a missing attribute means true and does not keep the current value.
  // Save removes the attribute when the setting is true, so the two must stay in step.
  SetConfirmConnection(Source.BoolAttribute(QStringLiteral("confirmconnection"), true));
}

void TZarelBridgeConfig::Save(rtl::XmlNode Target) {
  if (!Target) return;
  TZarelConnectionConfig::Save(Target);
  SetChildText(Target, QStringLiteral("hosts"), fHosts);
  SetChildText(Target, QStringLiteral("server"), fServer);
  if (fConfirmConnection)
    Target.RemoveAttribute(QStringLiteral("confirmconnection"));
  else
    Target.SetBoolAttribute(QStringLiteral("confirmconnection"), false);
}

// Both transports exist for the whole life of the session, whichever is in use, so switching the
// kind needs no new objects and keeps the settings of the other.
THBSessionConfig::THBSessionConfig(const QString& EngineID) {
  fQUVO = std::make_unique<TZarelQuvoConfig>(EngineID);
  fBridge = std::make_unique<TZarelBridgeConfig>(EngineID);
}

THBSessionConfig::~THBSessionConfig() {
  fQUVO.reset();
  fBridge.reset();
}

TZarelConnectionConfig* THBSessionConfig::Config(TZynSrlDllType Kind) const {
  // The cast gives both branches the common base pointer type. Any kind other than dllBridge
  // selects the quvo config.
  return Kind == dllBridge ? static_cast<TZarelConnectionConfig*>(fBridge.get()) : fQUVO.get();
}

// Copies values into the pair the target already owns; the target's config objects stay the same,
// so pointers to them remain valid.
void THBSessionConfig::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* target = dynamic_cast<THBSessionConfig*>(Dest)) {
    target->fBridge->Assign(fBridge.get());
    target->fQUVO->Assign(fQUVO.get());
    target->Enabled = Enabled;
    return;
  }
  rtl::TPersistent::AssignTo(Dest);
}

// Names are unique without regard to case, and the list owns its sessions.
THBSessionConfigList::THBSessionConfigList(THBConnection* AOwner) : fOwner(AOwner), fList(rtl::dupIgnore) {
  fList.SetCaseSensitive(false);
  fList.SetOwnsObjects(true);
}

THBSessionConfigList::~THBSessionConfigList() = default;

void THBSessionConfigList::Add(const QString& Name, std::unique_ptr<THBSessionConfig> Session) {
  int index = 0;
  // An ignored duplicate would leave the session with nobody to free it.
  if (fList.Find(Name, index)) return;
  fList.AddObject(Name, Session.release());
}

// Never returns null: an unknown ID gets a session built from ini values and defaults, enabled
// according to the owning profile. The name is stored in lower case, while the session itself is
// built with the ID as given. The list keeps ownership of the result.
THBSessionConfig* THBSessionConfigList::Get(const QString& ID) {
  int index = 0;
  if (fList.Find(ID, index)) return GetSession(index);
  auto session = std::make_unique<THBSessionConfig>(ID);
  session->Enabled = fOwner->DefaultSessionEnabled(ID);
  THBSessionConfig* result = session.get();
  Add(AsciiLower(ID), std::move(session));
  return result;
}

void THBSessionConfigList::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* target = dynamic_cast<THBSessionConfigList*>(Dest)) {
    // Without this, Add would ignore every name the target already has and its old settings would
    // survive.
    target->Clear();
    for (int i = 0; i < Count(); ++i) {
      auto session = std::make_unique<THBSessionConfig>(GetName(i));
      session->Assign(GetSession(i));
      target->Add(GetName(i), std::move(session));
    }
    return;
  }
  rtl::TPersistent::AssignTo(Dest);
}

// ---- The profile ----------------------------------------------------------------

THBConnection::THBConnection() : fUsers(rtl::dupIgnore) {
  fIvra = std::make_unique<THBSessionConfig>(kHB);
  // A new profile starts on the bridge only if there is no broadcast list but there are bridge
  // hosts; if both or neither are set, it starts on the local kind.
  fKind = fIvra->QUVO()->Broadcast().isEmpty() && !fIvra->Bridge()->Hosts().isEmpty() ? dllBridge : dllLocal;
  fRisk = std::make_unique<THBSessionConfig>(QStringLiteral("RE"));
  fUsers.SetCaseSensitive(false);
  fSessions = std::make_unique<THBSessionConfigList>(this);
}

THBConnection::~THBConnection() {
  // Leave the collection while the profile is whole: the list's notification may look at it.
  SetCollection(nullptr);
}

void THBConnection::DeriveRiskConfigFromIvra() {}

void THBConnection::SetUser(const QString& UserId) { fUsers.Add(UserId); }

void THBConnection::DeleteUser(const QString& UserId) {
  const int index = fUsers.IndexOf(UserId);
  if (index >= 0) fUsers.Delete(index);
}

// An empty list means the profile is open to every user; once it has an entry, only the listed
// users match.
bool THBConnection::HasUser(const QString& UserId) const {
  return fUsers.Count() == 0 || fUsers.IndexOf(UserId) >= 0;
}

// Looks at the server name of the transport in use and is case-sensitive: "UAT1" matches, "uat1"
// does not.
bool THBConnection::IsUAT() const {
  const QString& server = fKind == dllLocal ? fIvra->QUVO()->Server() : fIvra->Bridge()->Server();
  return server.contains(QStringLiteral("UAT"), Qt::CaseSensitive);
}

// In a test version whose server is not UAT, every session starts enabled; otherwise only "aux"
// does. The answer depends on the kind and on the main server names, so Load must set those before
// it asks.
bool THBConnection::DefaultSessionEnabled(const QString& Name) const {
  if (IsTestVersion() && !IsUAT()) return true;
  return SameAscii(Name, QStringLiteral("aux"));
}

QString THBConnection::SecurityWarning() const {
  auto insecure = [this](const THBSessionConfig* session) {
    // Only the transport in use is examined. Crypto settings of a class other than Validata give a
    // null pointer here and raise no warning.
    const auto* crypto = dynamic_cast<const TValidataConfig*>(session->Config(fKind)->CryptoConfig());
    return crypto && !crypto->Secure;
  };
  // The risk pair counts only with MultiConnectSupport, and a named session only while it is
  // enabled. The loop ends at the first insecure one.
  bool off = insecure(fIvra.get()) || (MultiConnectSupport && insecure(fRisk.get()));
  for (int i = 0; !off && i < fSessions->Count(); ++i)
    off = fSessions->GetSession(i)->Enabled && insecure(fSessions->GetSession(i));
  if (!off) return QString();
  const QString text = Translator().Translate(
      QStringLiteral("hbSettings"), QStringLiteral("SEncryptionOff"),
      QStringLiteral("Encryption is switched off in the connection profile \"%s\": the data exchanged with the "
                     "trading system will not be protected."));
  return rtl::Format(text, Name());
}

void THBConnection::AssignTo(rtl::TPersistent* Dest) const {
  if (auto* target = dynamic_cast<THBConnection*>(Dest)) {
    TZarelConnection::AssignTo(Dest);
    target->fStoredNames = fStoredNames;
    target->fNameSource = fNameSource;
    target->fKind = fKind;
    target->fIvra->Assign(fIvra.get());
    target->fRisk->Assign(fRisk.get());
    // When the file is re-read, the target keeps its own user list; any other copy replaces it.
    if (!ReloadingZarelConnections) {
      target->fUsers.Clear();
      for (int i = 0; i < fUsers.Count(); ++i) target->fUsers.Add(fUsers.Get(i));
    }
    target->fSessions->Assign(fSessions.get());
    return;
  }
  TZarelConnection::AssignTo(Dest);
}

void THBConnection::Load(rtl::XmlNode Source) {
  if (!Source) return;
  // Built from the first two letters of the locale: "ru_RU" gives "ru-name".
  const QString localized = Translator().LocaleName().left(2) + QStringLiteral("-name");
  fStoredNames.clear();
  // All names are kept, including those of other languages, so that SaveNames can write them back.
  for (const QString& attribute : Source.AttributeNames())
    if (attribute == QStringLiteral("name") || IsLocalizedNameAttribute(attribute))
      fStoredNames.append({attribute, Source.Attribute(attribute)});
  fNameSource = localized;
  // The order is the localized name, the current name, plain "name", then "Default". fNameSource
  // records the attribute that supplied the name and is empty if none did; SaveNames uses it to
  // decide which attribute receives an edit.
  QString name = Source.Attribute(localized, Name());
  if (name.isEmpty()) {
    fNameSource = QStringLiteral("name");
    name = Source.Attribute(QStringLiteral("name"));
  }
  if (name.isEmpty()) {
    fNameSource.clear();
    name = QStringLiteral("Default");
  }
  // The current name, kept because the element had no localized name, came from nowhere in the file.
  if (fNameSource == localized && !Source.HasAttribute(localized)) fNameSource.clear();
  SetName(name);

  const rtl::XmlNode quvo = Source.FirstChild(kQuvo);
  // The bridge is checked after quvo, so it wins if both are marked active. If neither is, the
  // kind stays as it was. Loading a missing element is a no-op that keeps the constructor's
  // values.
  if (quvo && quvo.BoolAttribute(kActive, false)) fKind = dllLocal;
  fIvra->QUVO()->Load(quvo);
  const rtl::XmlNode bridge = Source.FirstChild(kBridge);
  if (bridge && bridge.BoolAttribute(kActive, false)) fKind = dllBridge;
  fIvra->Bridge()->Load(bridge);

  fUsers.Clear();
  for (const rtl::XmlNode& id : Source.FirstChild(QStringLiteral("Users")).Elements(QStringLiteral("Id")))
    fUsers.Add(id.Text());

  const rtl::XmlNode risk = Source.FirstChild(QStringLiteral("risk"));
  if (!risk) {
    if (MultiConnectSupport) DeriveRiskConfigFromIvra();
  } else {
    fRisk->QUVO()->Load(risk.FirstChild(kQuvo));
    fRisk->Bridge()->Load(risk.FirstChild(kBridge));
  }

  // Any other child holding a quvo or bridge element is a session named after its tag. This must
  // follow the main configs, because DefaultSessionEnabled looks at the kind and server they set.
  for (const rtl::XmlNode& child : Source.Elements()) {
    QString id = child.Name();
    // The former tag "deposit" is read as "aux", and Save then writes it under the new name.
    if (SameAscii(id, QStringLiteral("deposit"))) id = QStringLiteral("aux");
    if (SameAscii(id, kQuvo) || SameAscii(id, kBridge) || SameAscii(id, QStringLiteral("risk")) ||
        SameAscii(id, QStringLiteral("users")))
      continue;
    const rtl::XmlNode sessionQuvo = child.FirstChild(kQuvo);
    const rtl::XmlNode sessionBridge = child.FirstChild(kBridge);
    if (!sessionQuvo && !sessionBridge) continue;
    auto session = std::make_unique<THBSessionConfig>(id);
    session->QUVO()->Load(sessionQuvo);
    session->Bridge()->Load(sessionBridge);
    session->Enabled = child.BoolAttribute(QStringLiteral("Enabled"), DefaultSessionEnabled(id));
    fSessions->Add(id, std::move(session));
  }
}

void THBConnection::SaveConfig(rtl::XmlNode Parent, TZarelConnectionConfig* Config, TZynSrlDllType ConfigKind,
                               bool Force, bool Mark) const {
  // An unconfigured config is skipped unless it is forced and belongs to the kind in use. A fresh
  // profile of kind dllLocal thus writes its quvo element and no bridge element.
  if (!Config->Configured() && !(Force && ConfigKind == fKind)) return;
  const rtl::XmlNode element = Parent.EnsureElement(DllTypeElementName(ConfigKind));
  Config->Save(element);
  if (Mark && ConfigKind == fKind) element.SetBoolAttribute(kActive, true);
}

void THBConnection::SaveNames(rtl::XmlNode Target) const {
  // Name is what the user sees and edits: it goes back where it came from, and
  // every other name of the profile is written as it was read.
  QString original;
  for (const auto& [attribute, value] : fStoredNames)
    if (attribute == QStringLiteral("name")) original = value;
  // If the shown name came from "ru-name", an edit goes there and plain "name" keeps its stored
  // text. With name "Main" and ru-name "A" edited to "B", the result is name "Main" and ru-name
  // "B". Without a stored plain name, the current name is written there too.
  const bool fromLocalized = !fNameSource.isEmpty() && fNameSource != QStringLiteral("name");
  Target.SetAttribute(QStringLiteral("name"), fromLocalized && !original.isEmpty() ? original : Name());
  for (const auto& [attribute, value] : fStoredNames) {
    if (attribute == QStringLiteral("name")) continue;
    Target.SetAttribute(attribute, attribute == fNameSource ? Name() : value);
  }
}

void THBConnection::Save(rtl::XmlNode Target) {
  if (!Target) return;
  // The element is rebuilt from scratch, since the savers below leave out defaults and
  // unconfigured parts without removing older entries.
  Target.Clear();
  SaveNames(Target);

  SaveConfig(Target, fIvra->QUVO(), dllLocal, true, true);
  SaveConfig(Target, fIvra->Bridge(), dllBridge, true, true);

  if (fUsers.Count() > 0) {
    const rtl::XmlNode users = Target.EnsureElement(QStringLiteral("Users"));
    for (int i = 0; i < fUsers.Count(); ++i) users.AppendElement(QStringLiteral("Id")).SetText(fUsers.Get(i));
  }

  // With MultiConnectSupport the risk element is written even when nothing in it is configured,
  // holding at least the transport in use.
  const bool forceRisk = MultiConnectSupport;
  if (fRisk->QUVO()->Configured() || fRisk->Bridge()->Configured() || forceRisk) {
    const rtl::XmlNode risk = Target.EnsureElement(QStringLiteral("risk"));
    // Risk and session configs carry no active mark, because the profile's own kind applies to
    // them as well.
    SaveConfig(risk, fRisk->QUVO(), dllLocal, forceRisk, false);
    SaveConfig(risk, fRisk->Bridge(), dllBridge, forceRisk, false);
  }

  for (int i = 0; i < fSessions->Count(); ++i) {
    const QString name = fSessions->GetName(i);
    THBSessionConfig* session = fSessions->GetSession(i);
    const rtl::XmlNode element = Target.EnsureElement(name);
    SaveConfig(element, session->QUVO(), dllLocal, true, false);
    SaveConfig(element, session->Bridge(), dllBridge, true, false);
    // The attribute is left out only if the session is disabled and that is also its default,
    // which Load then restores. A disabled "aux" is written explicitly, as it would otherwise come
    // back enabled.
    if (session->Enabled || DefaultSessionEnabled(name))
      element.SetBoolAttribute(QStringLiteral("Enabled"), session->Enabled);
  }
}

// ---- The list -------------------------------------------------------------------

void LoadNetworks(TZarelConnections& List, rtl::XmlNode Source) {
  // Also after a failed load the list holds at least the default network, and
  // one of them (the first then) is active. The guards run in reverse order.
  int active = 0;
  // Declared first and so run last, once the update bracket has closed and the fallback has made
  // sure there is a network to activate.
  const rtl::ScopeGuard activate([&] { List.SetActive(active); });
  const rtl::UpdateBracket update(List);
  const rtl::ScopeGuard fallback([&] {
    if (List.Count() == 0) List.AddDefault();
  });
  // If a load throws, networks read so far stay in the list, but an active mark already seen is
  // dropped in favour of index 0.
  rtl::ScopeGuard failed([&] { active = 0; });
  List.Clear();
  for (const rtl::XmlNode& network : Source.Elements(QStringLiteral("network"))) {
    TZarelConnection* item = List.Add();
    item->Load(network);
    // If several networks are marked active, the last one wins; with no mark the first is used.
    if (network.BoolAttribute(kActive, false)) active = item->Index();
  }
  // The load succeeded, so the index found above is kept.
  failed.Cancel();
}

void SaveNetworks(const TZarelConnections& List, rtl::XmlNode Target) {
  if (!Target) return;
  // Removes one network per pass until none is found; other children of the target are kept.
  while (Target.RemoveChild(QStringLiteral("network"))) {
  }
  for (int i = 0; i < List.Count(); ++i) {
    const rtl::XmlNode network = Target.AppendElement(QStringLiteral("network"));
    List.GetItem(i)->Save(network);
    // Set after the item's Save, because a profile begins its Save by clearing the element.
    if (i == List.Active()) network.SetBoolAttribute(kActive, true);
  }
}

// ---- Default tables -------------------------------------------------------------

#define HB_DEFAULT_TABLE(Name)                 \
  TDefaultHBConfig& TDefaultHBConfigManager::Name() { \
    static TDefaultHBConfig table;             \
    return table;                              \
  }
// Each accessor creates its table on the first call and returns a reference to that one object.
// Entries must be in place before a config is constructed, since the constructors read the tables
// once.
HB_DEFAULT_TABLE(QuvoDefaultServerProd)
HB_DEFAULT_TABLE(QuvoDefaultServerTest)
HB_DEFAULT_TABLE(QuvoDefaultServiceProd)
HB_DEFAULT_TABLE(QuvoDefaultServiceTest)
HB_DEFAULT_TABLE(BridgeDefaultServerProd)
HB_DEFAULT_TABLE(BridgeDefaultServerTest)
#undef HB_DEFAULT_TABLE

// Default broadcast lists of earlier releases, retired when the exchange
// renumbered its private network, and the list that replaced them.
TQuvoBroadcastManager::TQuvoBroadcastManager()
    : RetiredBroadcasts({QStringLiteral("10.16.1.255,10.16.2.255"), QStringLiteral("10.16.1.255,10.16.3.255"),
                         QStringLiteral("10.17.1.255,10.17.2.255"), QStringLiteral("10.17.1.255,10.17.3.255")}),
      UpgradeDate(2016, 9, 12),
      ReplacementBroadcast(QStringLiteral("10.32.1.255,10.32.2.255,10.32.3.255")) {}

// Spaces are dropped before the comparison, so "a, b" matches a retired "a,b"; the result has no
// spaces even when nothing is replaced. The whole list must match, so the same addresses in
// another order are kept. Replacement starts on UpgradeDate itself, and Today, when set, stands in
// for the system clock.
QString TQuvoBroadcastManager::UpgradeBroadcast(const QString& Source) const {
  QString result = Source;
  result.remove(u' ');
  const QDate today = Today ? Today() : QDate::currentDate();
  if (today >= UpgradeDate && RetiredBroadcasts.contains(result)) return ReplacementBroadcast;
  return result;
}

TQuvoBroadcastManager& QuvoBroadcastManager() {
  static TQuvoBroadcastManager manager;
  return manager;
}

// The gateway addresses of earlier releases, replaced by the public host name.
TBridgeHostsManager::TBridgeHostsManager()
    : RetiredHosts(QStringLiteral("194.0.10.1,194.0.10.2,194.0.11.1,194.0.11.2")),
      ReplacementHost(QStringLiteral("gate.drun-exchange.net")) {}

// Compares the host list with its ports cut out and carries the last port over to the replacement.
// For "a:80,b:81" the first pass leaves "a,b:81", the second leaves "a,b" with port ":81". If that
// equals the retired list, the result is the new host followed by ":81"; if not, Source is
// returned unchanged, ports included.
QString TBridgeHostsManager::UpgradeHosts(const QString& Source) const {
  QString rest = Source;
  QString port;
  for (qsizetype colon = rest.indexOf(u':'); colon >= 0; colon = rest.indexOf(u':')) {
    qsizetype comma = rest.indexOf(u',', colon);
    if (comma < 0) comma = rest.size();
    port = rest.mid(colon, comma - colon);
    rest.remove(colon, comma - colon);
  }
  return rest == RetiredHosts ? ReplacementHost + port : Source;
}

TBridgeHostsManager& BridgeHostsManager() {
  static TBridgeHostsManager manager;
  return manager;
}

}  // namespace foundation
