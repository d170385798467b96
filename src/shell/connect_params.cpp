/*
 * Turns the ini section, the profile and the logon fields into a list of key=value lines, and
 * forms what the other clients override. The list starts as the ini lines; later steps edit it
 * through small helpers that differ in whether the program's value or the ini value wins. Order
 * matters: logging is settled before the lines that depend on it, and the caller's hook runs near
 * the end. Keys are compared without regard to case.
 */
#include "shell/connect_params.h"

#include <QDir>
#include <memory>

#include "foundation/settings/connection_profiles.h"
#include "rtl/exceptions.h"

namespace shell {

namespace {

using foundation::THBSessionConfig;

// A line without an equals sign is a key as a whole. The view points into Line, so it must not be
// used once that string changes or goes.
QStringView KeyOf(const QString& Line) {
  const qsizetype eq = Line.indexOf(u'=');
  return eq >= 0 ? QStringView(Line).left(eq) : QStringView(Line);
}

// Spaces count: a line "Host =a" has the key "Host " and does not match "Host".
bool IsKey(const QString& Line, const QString& Key) { return KeyOf(Line).compare(Key, Qt::CaseInsensitive) == 0; }

int IndexOfKey(const QStringList& Lines, const QString& Key) {
  for (int i = 0; i < Lines.size(); ++i)
    if (IsKey(Lines[i], Key)) return i;
  return -1;
}

// The ini section may name a key more than once: every such line goes, so
// the program's value is the only one the client library can read.
void RemoveKey(QStringList& Lines, const QString& Key) {
  Lines.removeIf([&Key](const QString& Line) { return IsKey(Line, Key); });
}

// The first line of the key decides. A missing key and an empty value both give an empty string,
// so a caller cannot tell them apart.
QString ValueOf(const QStringList& Lines, const QString& Key) {
  const int i = IndexOfKey(Lines, Key);
  return i < 0 ? QString() : Lines[i].mid(Lines[i].indexOf(u'=') + 1).trimmed();
}

// The program's value wins. The new line goes to the end of the list, and an empty value leaves
// the key out altogether unless EvenWhenEmpty asks for a bare "Key=".
void Replace(QStringList& Lines, const QString& Key, const QString& Value, bool EvenWhenEmpty = false) {
  RemoveKey(Lines, Key);
  if (EvenWhenEmpty || !Value.isEmpty()) Lines.append(Key + u'=' + Value);
}

// The ini value wins, even an empty one: a line "LogFolder=" counts as present and keeps the
// default out.
void UnlessPresent(QStringList& Lines, const QString& Key, const QString& Value) {
  if (IndexOfKey(Lines, Key) < 0 && !Value.isEmpty()) Lines.append(Key + u'=' + Value);
}

// Changes the first line in place (dropping later lines of the key), or
// appends one.
void Set(QStringList& Lines, const QString& Key, const QString& Value) {
  const int i = IndexOfKey(Lines, Key);
  if (i < 0) {
    Lines.append(Key + u'=' + Value);
    return;
  }
  Lines[i] = Key + u'=' + Value;
  // Going backwards keeps the indexes still to be visited right after a removal; line i itself
  // stays.
  for (int j = Lines.size() - 1; j > i; --j)
    if (IsKey(Lines[j], Key)) Lines.removeAt(j);
}

QString WithDelimiter(const QString& Folder) {
  return Folder.isEmpty() || Folder.endsWith(u'/') ? Folder : Folder + u'/';
}

void AddCrypto(QStringList& Lines, foundation::TCryptoConfig* Crypto) {
  if (Crypto) Crypto->Exec(Lines);
}

const THBSessionConfig* FindSession(const foundation::THBConnection& Profile, const QString& ID) {
  foundation::THBSessionConfigList& sessions = Profile.Sessions();
  for (int i = 0; i < sessions.Count(); ++i)
    if (sessions.GetName(i).compare(ID, Qt::CaseInsensitive) == 0) return sessions.GetSession(i);
  return nullptr;
}

void AddSessionOverrides(QList<TConnectParamOverride>& Params, foundation::TZynSrlDllType Kind,
                         const THBSessionConfig* Session) {
  // The empty values clear these names from earlier registrations, so they must stand before the
  // real values appended below. Without a session, or with another kind, only the clearing is
  // left.
  for (const char* key : {"Server", "Service", "Broadcast", "PrefBroadcast", "Host"})
    Params.append({QString::fromLatin1(key), QString()});
  if (!Session) return;
  if (Kind == foundation::dllBridge) {
    Params.append({QStringLiteral("Host"), Session->Bridge()->Hosts()});
    Params.append({QStringLiteral("Server"), Session->Bridge()->Server()});
  } else if (Kind == foundation::dllLocal) {
    Params.append({QStringLiteral("Server"), Session->QUVO()->Server()});
    Params.append({QStringLiteral("Service"), Session->QUVO()->Service()});
    Params.append({QStringLiteral("Broadcast"), Session->QUVO()->Broadcast()});
    Params.append({QStringLiteral("PrefBroadcast"), Session->QUVO()->PrefBroadcast()});
  }
}

}  // namespace

TConnectParams BuildConnectParams(const TConnectParamsInput& Input) {
  VYX_ASSERT(Input.Profile, "BuildConnectParams without a connection profile");
  const foundation::THBConnection& profile = *Input.Profile;
  TConnectParams result;
  QStringList& lines = result.Lines;
  for (const foundation::IniFile::Entry& e : Input.IniSection) lines.append(e.first + u'=' + e.second);

  Replace(lines, QStringLiteral("Accept"), QStringLiteral("NewStructure,AutoUpdate,CompactTraffic"));
  // An empty PacketSize line would stand before the default and be read first.
  if (ValueOf(lines, QStringLiteral("PacketSize")).isEmpty())
    Replace(lines, QStringLiteral("PacketSize"), QStringLiteral("60000"));
  UnlessPresent(lines, QStringLiteral("Transport"), QStringLiteral("Pellor"));
  UnlessPresent(lines, QStringLiteral("JumboSize"), QStringLiteral("2"));
  RemoveKey(lines, QStringLiteral("IfaceName"));
  Replace(lines, QStringLiteral("Interface"), Input.TradingInterface);
  // A ticked box overrides the ini file; an unticked one leaves an ini value standing and supplies
  // "0,0" only when there is none.
  if (Input.LoggingTicked)
    Replace(lines, QStringLiteral("Logging"), QStringLiteral("4,2"));
  else
    UnlessPresent(lines, QStringLiteral("Logging"), QStringLiteral("0,0"));
  UnlessPresent(lines, QStringLiteral("LogFolder"), WithDelimiter(Input.UserFolder));

  // Read back from the list because the value may come from the ini file. The comparison is by
  // text, so "0, 0" with a space counts as logging on.
  result.LoggingOn = ValueOf(lines, QStringLiteral("Logging")) != QLatin1String("0,0");
  QString folder = ValueOf(lines, QStringLiteral("LogFolder"));
  if (folder.isEmpty()) folder = Input.ProgramFolder;
  // With the current folder "/home/u", "logs/../trace" becomes "/home/u/trace/"; an absolute
  // folder is not moved. cleanPath drops a trailing slash, so the delimiter is added last.
  result.LogFolder = WithDelimiter(QDir::cleanPath(QDir(Input.CurrentFolder).absoluteFilePath(folder)));
  Set(lines, QStringLiteral("LogFolder"), result.LogFolder);
  if (Input.ClearingEnabled || Input.HasAuxiliaryConnections) Set(lines, QStringLiteral("LogPrefix"), QStringLiteral("HB_"));

  const int kind = Input.KindOverride >= 0 ? Input.KindOverride : static_cast<int>(profile.Kind());
  if (kind == foundation::dllBridge) {
    const foundation::TZarelBridgeConfig* bridge = profile.Ivra()->Bridge();
    Replace(lines, QStringLiteral("Host"), bridge->Hosts(), true);
    Replace(lines, QStringLiteral("Server"), bridge->Server(), true);
    AddCrypto(lines, bridge->CryptoConfig());
    UnlessPresent(lines, QStringLiteral("Timeout"), QStringLiteral("60000"));
  } else if (kind == foundation::dllLocal) {
    const foundation::TZarelQuvoConfig* quvo = profile.Ivra()->QUVO();
    Replace(lines, QStringLiteral("Server"), quvo->Server(), true);
    Replace(lines, QStringLiteral("Service"), quvo->Service(), true);
    Replace(lines, QStringLiteral("Broadcast"), quvo->Broadcast());
    Replace(lines, QStringLiteral("PrefBroadcast"), quvo->PrefBroadcast());
    Replace(lines, QStringLiteral("CacheFolder"), WithDelimiter(Input.AppDataFolder) + QStringLiteral("IfaceCache"));
    if (result.LoggingOn) Replace(lines, QStringLiteral("LogLevel"), QStringLiteral("30"));
    AddCrypto(lines, quvo->CryptoConfig());
  } else {
    throw rtl::Exception(QStringLiteral("Unknown connection type"));
  }

  Replace(lines, QStringLiteral("UserId"), Input.UserId, true);
  Replace(lines, QStringLiteral("Password"), Input.Password, true);
  Replace(lines, QStringLiteral("Feedback"), Input.ProductName + u' ' + Input.ProductVersion + QStringLiteral(" x64"));
  Replace(lines, QStringLiteral("Language"), Input.Language);
  // The test matters: Replace with an empty value would delete a SoftwareID line that came from
  // the ini file.
  if (!Input.SoftwareID.isEmpty()) Replace(lines, QStringLiteral("SoftwareID"), Input.SoftwareID);
  // The hook sees the nearly finished list, password included, and may change it; OfflinePath is
  // set afterwards, so a value the hook gives it is lost.
  if (Input.CompleteConnectParams) Input.CompleteConnectParams(lines);
  Replace(lines, QStringLiteral("OfflinePath"), Input.OfflinePath);
  return result;
}

QStringList ConnectParamsForLog(const QStringList& Params) {
  // Works on a copy, so the caller's list keeps its password. A matching line keeps its own
  // spelling of the key: "password=abc" is shown as "password=***".
  QStringList shown = Params;
  for (QString& line : shown)
    if (IsKey(line, QStringLiteral("Password"))) line = KeyOf(line).toString() + QStringLiteral("=***");
  return shown;
}

QList<TClientOverrides> BuildClientOverrides(const foundation::THBConnection& Profile, bool ClearingEnabled,
                                              const QString& ClearingInterface, const QStringList& AuxiliaryIDs) {
  QList<TClientOverrides> result;
  if (ClearingEnabled) {
    TClientOverrides clearing{QStringLiteral("RE"), {}};
    AddSessionOverrides(clearing.Params, Profile.Kind(), Profile.Risk());
    clearing.Params.append({QStringLiteral("Interface"), ClearingInterface});
    // The clearing connection logs on with the user's own password.
    clearing.Params.append({QStringLiteral("Password"), QString()});
    clearing.Params.append({QStringLiteral("LogPrefix"), QStringLiteral("RE_")});
    result.append(clearing);
  }
  for (const QString& id : AuxiliaryIDs) {
    const THBSessionConfig* session = FindSession(Profile, id);
    // A profile that never configured the session (a fresh installation's
    // default among them) holds it with its engine's default endpoints,
    // enabled as the profile enables a new session.
    std::unique_ptr<THBSessionConfig> defaults;
    if (!session) {
      defaults = std::make_unique<THBSessionConfig>(id);
      defaults->Enabled = Profile.DefaultSessionEnabled(id);
      session = defaults.get();
    }
    TClientOverrides aux{id, {}};
    // A disabled session is passed as null, so its client gets only the five clearing entries.
    AddSessionOverrides(aux.Params, Profile.Kind(), session->Enabled ? session : nullptr);
    result.append(aux);
  }
  return result;
}

QString FormInterfaceName(const QString& Base, int32_t Version, const QString& Suffix) {
  if (Version < 0) return Base;
  static const char* const kPrefixes[] = {"IFC_Trade", "IFC_Analyt", "IFC_Clear", "IFC_Invest", "IFC_Risk"};
  QString name = Base + QString::number(Version);
  for (const char* prefix : kPrefixes) {
    const QString p = QString::fromLatin1(prefix);
    // Whatever follows the prefix is dropped, so an old version number does not remain:
    // "IFC_Trade12" with version 34 gives "IFC_Trade34". The prefix takes the table's spelling,
    // whatever the case in Base.
    if (Base.startsWith(p, Qt::CaseInsensitive)) {
      name = p + QString::number(Version);
      break;
    }
  }
  // With the suffix "R", "IFC_Trade12" and version 34 give "IFC_Trade34R", while the base
  // "IFC_Trade34" comes back unchanged because the formed name equals it.
  return name == Base ? name : name + Suffix;
}

namespace {

QString FormedInterfaceID(const QString& Chosen, const QString& Base, int32_t Version, int32_t PrevVersion, bool TestBuild,
                    const QString& Suffix) {
  if (!Chosen.isEmpty()) return Chosen;
  QString id = FormInterfaceName(Base, Version, Suffix);
  // Versions 34 and 33 of "IFC_Trade12" give "IFC_Trade34,IFC_Trade33"; each name is formed on its
  // own, so each can take the suffix.
  if (TestBuild && PrevVersion > 0) id += u',' + FormInterfaceName(Base, PrevVersion, Suffix);
  return id;
}

}  // namespace

QString TradingInterfaceID(const QString& Chosen, const QString& Base, int32_t Version, int32_t PrevVersion,
                           bool TestBuild) {
  return FormedInterfaceID(Chosen, Base, Version, PrevVersion, TestBuild, QString());
}

QString ClearingInterfaceID(const QString& Chosen, const QString& Base, int32_t Version, int32_t PrevVersion,
                            bool TestBuild) {
  return FormedInterfaceID(Chosen, Base, Version, PrevVersion, TestBuild, QStringLiteral("R"));
}

}  // namespace shell
