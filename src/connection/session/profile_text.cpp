/*
 * Writes a connection profile as "key=value" lines and reads such text back. Reading takes two
 * passes over the same text: ScanProfileText judges whether it holds settings and of which kind,
 * then ApplyProfileText writes the chosen sections into the profile, relying on that scan. Both
 * passes split lines with SplitLine and compare keys and engine IDs without regard to case. An
 * "Engine" line decides which session the lines after it belong to, so line order matters.
 */
#include "connection/session/profile_text.h"

#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "foundation/settings/connection_profiles.h"

namespace connection {

namespace {

using foundation::THBConnection;
using foundation::THBSessionConfig;

constexpr char16_t kLineFeed = u'\n';

struct TLine {
  QString key;
  QString value;
};

// A line without "=" carries nothing; the value ends at a further "=".
bool SplitLine(QString Line, TLine& Out) {
  // Text is split at line feeds only, so CR LF text leaves a CR here; the value isn't trimmed, and
  // "Engine=X" would then match no session.
  if (Line.endsWith(u'\r')) Line.chop(1);
  const qsizetype eq = Line.indexOf(u'=');
  if (eq < 0) return false;
  Out.key = Line.left(eq).trimmed();
  // For "Server = a=b" the key is "Server" and the value " a": only the key loses its outer
  // spaces.
  const qsizetype next = Line.indexOf(u'=', eq + 1);
  Out.value = next < 0 ? Line.mid(eq + 1) : Line.mid(eq + 1, next - eq - 1);
  return true;
}

bool Is(const QString& Key, const char* Name) { return Key.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0; }

// The result points into Sessions and holds only while that list lives unchanged; null for an
// unknown ID.
const TProfileSession* FindSession(const QList<TProfileSession>& Sessions, const QString& ID) {
  for (const TProfileSession& s : Sessions)
    if (s.ID.compare(ID, Qt::CaseInsensitive) == 0) return &s;
  return nullptr;
}

}  // namespace

QList<TProfileSession> FacadeSessions(const TIvraManager* Manager) {
  QList<TProfileSession> result;
  if (!Manager) return result;
  for (TZynClient* client : Manager->Sessions()) {
    TProfileSession s{client->ID(), client->Name(), TSessionRole::Auxiliary};
    // Principal is tested first, so a client that is both principal and secondary counts as
    // Trading.
    if (client == Manager->Principal())
      s.Role = TSessionRole::Trading;
    else if (client == Manager->Secondary())
      s.Role = TSessionRole::Clearing;
    result.append(s);
  }
  return result;
}

QList<TProfileSession> ShownSessions(QList<TProfileSession> All, bool MultiConnect, bool ClearingSupported) {
  // Of A, B, C this leaves B, C with ClearingSupported and A, C without; a lone session always
  // stays.
  if (!MultiConnect && All.size() >= 2) All.removeAt(ClearingSupported ? 0 : 1);
  return All;
}

THBSessionConfig* SessionConfig(THBConnection& Profile, const TProfileSession& Session) {
  switch (Session.Role) {
    case TSessionRole::Trading: return Profile.Ivra();
    case TSessionRole::Clearing: return Profile.Risk();
    case TSessionRole::Auxiliary: break;
  }
  // Get may create the entry, so even writing a profile out can add one to it.
  return Profile.Sessions().Get(Session.ID);
}

QString ProfileToText(THBConnection& Profile, const QList<TProfileSession>& Sessions) {
  QStringList lines{QStringLiteral("Config=") + Profile.Name()};
  const bool bridged = Profile.Kind() == foundation::dllBridge;
  for (const TProfileSession& session : Sessions) {
    const THBSessionConfig* config = SessionConfig(Profile, session);
    // The blank line and the dashes have no "=", so both reading passes skip them.
    lines << QString() << QStringLiteral("Engine=") + session.ID << QStringLiteral("-----------");
    if (session.Role == TSessionRole::Auxiliary)
      lines << QStringLiteral("Enabled=") + (config->Enabled ? u'1' : u'0');
    if (bridged) {
      lines << QStringLiteral("Host=") + config->Bridge()->Hosts()
            << QStringLiteral("Server=") + config->Bridge()->Server();
    } else {
      const foundation::TZarelQuvoConfig* quvo = config->QUVO();
      lines << QStringLiteral("Broadcast=") + quvo->Broadcast() << QStringLiteral("Server=") + quvo->Server()
            << QStringLiteral("Service=") + quvo->Service();
      // Leaving out an empty value loses nothing, as ApplyProfileText clears the field before it
      // reads a direct section.
      if (!quvo->PrefBroadcast().isEmpty()) lines << QStringLiteral("PrefBroadcast=") + quvo->PrefBroadcast();
    }
  }
  return lines.join(kLineFeed);
}

TProfileTextScan ScanProfileText(const QString& Text, const QList<TProfileSession>& Sessions) {
  TProfileTextScan scan;
  bool recognised = false;
  bool inSection = false;
  TLine line;
  for (const QString& raw : Text.split(kLineFeed)) {
    if (!SplitLine(raw, line)) continue;
    if (Is(line.key, "Config")) {
      // A name anywhere but first means two profiles, or some other text.
      if (recognised) return {};
      scan.HasName = true;
      scan.Name = line.value;
      recognised = true;
    } else if (Is(line.key, "Engine")) {
      const TProfileSession* session = FindSession(Sessions, line.value);
      if (!session) continue;
      inSection = true;
      recognised = true;
      // A repeated section lists its engine once.
      if (!scan.Engines.contains(session->ID)) scan.Engines.append(session->ID);
    } else if (Is(line.key, "Host")) {
      if (!inSection) return {};
      scan.Bridged = true;
      recognised = true;
    }
  }
  scan.IsSettings = !scan.Engines.isEmpty();
  // A text with just a "Config" line ends here, and its name is discarded too.
  if (!scan.IsSettings) return {};
  return scan;
}

void ApplyProfileText(THBConnection& Profile, const QString& Text, const TProfileTextScan& Scan,
                      const QList<TProfileSession>& Sessions, const QStringList& ChosenEngines, bool PasteName) {
  // One "Host" line makes the whole text bridged. This must be known beforehand, because "Server"
  // occurs in both kinds and goes to a different field in each.
  const bool bridged = Scan.Bridged;
  Profile.SetKind(bridged ? foundation::dllBridge : foundation::dllLocal);
  if (PasteName && Scan.HasName) Profile.SetName(Scan.Name);
  THBSessionConfig* config = nullptr;
  bool auxiliary = false;
  TLine line;
  for (const QString& raw : Text.split(kLineFeed)) {
    if (!SplitLine(raw, line)) continue;
    if (Is(line.key, "Engine")) {
      // Reset before the lookup, so that lines of an unknown or unchosen section aren't written
      // into the previous session.
      config = nullptr;
      const TProfileSession* session = FindSession(Sessions, line.value);
      if (!session || !ChosenEngines.contains(session->ID, Qt::CaseInsensitive)) continue;
      config = SessionConfig(Profile, *session);
      auxiliary = session->Role == TSessionRole::Auxiliary;
      // Fields the section doesn't mention end up empty, and a repeated section replaces the
      // earlier one; the other kind's fields keep their values.
      if (bridged) {
        config->Bridge()->SetHosts(QString());
        config->Bridge()->SetServer(QString());
      } else {
        config->QUVO()->SetBroadcast(QString());
        config->QUVO()->SetPrefBroadcast(QString());
        config->QUVO()->SetServer(QString());
        config->QUVO()->SetService(QString());
      }
      continue;
    }
    if (!config) continue;
    if (Is(line.key, "Enabled")) {
      if (auxiliary) {
        bool ok = false;
        const int value = line.value.trimmed().toInt(&ok);
        // "2" enables, "0" or "abc" disables; without an "Enabled" line the flag stays as it was.
        config->Enabled = ok && value != 0;
      }
    } else if (bridged) {
      if (Is(line.key, "Host"))
        config->Bridge()->SetHosts(line.value);
      else if (Is(line.key, "Server"))
        config->Bridge()->SetServer(line.value);
    } else if (Is(line.key, "Broadcast")) {
      config->QUVO()->SetBroadcast(line.value);
    } else if (Is(line.key, "PrefBroadcast")) {
      config->QUVO()->SetPrefBroadcast(line.value);
    } else if (Is(line.key, "Server")) {
      config->QUVO()->SetServer(line.value);
    } else if (Is(line.key, "Service")) {
      config->QUVO()->SetService(line.value);
    }
  }
}

}  // namespace connection
