// The text form of a connection profile's settings that the profile editor
// puts on the clipboard and reads back: the profile name, then one section
// per session with its direct or bridged servers. Crypto settings and the
// connection confirmation never travel in it. Also which of the facade's
// sessions the editor shows. No widgets: the paste's fuzz target runs it alone.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace foundation {
class THBConnection;
class THBSessionConfig;
}  // namespace foundation

namespace connection {

class TIvraManager;

enum class TSessionRole : uint8_t { Trading, Clearing, Auxiliary };

// A session the editor has a tab for.
struct TProfileSession {
  QString ID;
  QString Name;
  TSessionRole Role = TSessionRole::Auxiliary;
};

// The facade's sessions in its order (none without a facade).
QList<TProfileSession> FacadeSessions(const TIvraManager* Manager);
// Without MultiConnect one of two or more sessions is left out: the second,
// or the first when the build supports the clearing market.
QList<TProfileSession> ShownSessions(QList<TProfileSession> All, bool MultiConnect, bool ClearingSupported);

// The configuration of Session in Profile: the trading session's, the
// clearing session's, or the auxiliary one of its engine (made when missing).
foundation::THBSessionConfig* SessionConfig(foundation::THBConnection& Profile, const TProfileSession& Session);

QString ProfileToText(foundation::THBConnection& Profile, const QList<TProfileSession>& Sessions);

// What a scan of a text found.
struct TProfileTextScan {
  // At least one section of a known engine, and no line out of place.
  bool IsSettings = false;
  bool HasName = false;
  QString Name;
  // A "Host" line was seen.
  bool Bridged = false;
  // The known engines in the text's order, as the sessions spell them.
  QStringList Engines;
};
TProfileTextScan ScanProfileText(const QString& Text, const QList<TProfileSession>& Sessions);

// Reads a text that the scan accepted into Profile: the kind follows the
// text; the name only with PasteName; each chosen engine's fields of that
// kind are cleared and then set from its section. Other sessions stay as they are.
void ApplyProfileText(foundation::THBConnection& Profile, const QString& Text, const TProfileTextScan& Scan,
                      const QList<TProfileSession>& Sessions, const QStringList& ChosenEngines, bool PasteName);

}  // namespace connection
