// The crypto provider's profiles file as the terminal reads it: the provider
// profiles offered for signing a connection, the current profile, the name
// prefixes of the provider's library kinds and the table of extended key
// usage OIDs. TValidataConnectConfig is the crypto settings class every
// connection kind of a profile makes once RegisterValidataConfig ran: it adds
// the signing and encryption lines to the connect parameters.
// The file belongs to the provider: only the keys named here are read, and
// only "CurSel" of the section "Profile" is ever written.
// User-interface thread only (the OID tables are built on first use and kept).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

#include "foundation/settings/connection_profiles.h"
#include "foundation/text/sorted_string_list.h"

namespace connection {

enum TValidataLibType : uint8_t { dllXPKI, dllRPKI, dllZPKI };
inline constexpr int kValidataLibTypeCount = 3;

// One entry of the OID table.
struct TValidataExtKeyUsage {
  int32_t Asn1Type = 0;
  QString LongName;
  QString OID;
  QString ShortName;
  int32_t Usage = 0;
  QString Value;
};

// The OID table of one PKI kind, keyed by OID (letter case ignored unless the
// list is made case-sensitive). A second entry of an OID already present
// raises the list's duplicate error.
class TValidataExtKeyUsages : public foundation::TSortedStringList {
public:
  TValidataExtKeyUsages();
  TValidataExtKeyUsage* GetKeyUsage(int AIndex) const { return Object<TValidataExtKeyUsage>(AIndex); }
  void AddKeyUsage(const TValidataExtKeyUsage& Entry);
};

class TValidataSettings {
public:
  TValidataSettings() = delete;

  enum class TLibIteration { Forward, Reverse };
  // A visit returns whether the walk goes on.
  using TLibVisit = std::function<bool(TValidataLibType Kind)>;
  static void IterateLibTypes(int PkiType, TLibIteration Order, const TLibVisit& Visit);

  static QString LibPrefix(TValidataLibType Kind);
  // The library file under the provider root; empty for the kinds without one.
  static QString LibFileName(TValidataLibType Kind);
  // Splits a stored profile name into its library kind and the name in the file.
  static TValidataLibType SplitProfileName(const QString& ProfileName, QString* Name = nullptr);
  static int PkiTypeOfLib(TValidataLibType Kind);

  // "zpki.ini" in ".Validata" of the home folder when it exists, else
  // "etc/zpki.ini" under the provider root.
  static QString ProfilesFileName();
  // The home folder the profiles file is looked for in; the user's unless
  // set. Setting it drops the OID tables built so far.
  static QString HomeFolder();
  static void SetHomeFolder(const QString& Folder);

  // Appends the profiles of a PKI kind, with their prefixes, to Profiles
  // (and their section numbers to Sections); returns how many were added.
  static int GetProfiles(int PkiType, QStringList& Profiles, QList<int>* Sections = nullptr);
  // Both PKI kinds; returns how many of the two added a profile.
  static int GetProfiles(QStringList& Profiles);
  static int GetPkiType(const QString& ProfileName);
  static QString GetPkiPrefix(int PkiType);
  // Name when it is listed; else the current profile when that is; else the
  // first listed profile; else empty. Empty stays empty.
  static QString EnsureProfileExists(const QString& Name);
  static QString GetCurrentProfile(int PkiType);
  static void SetCurrentProfile(int PkiType, const QString& Name);

  static const TValidataExtKeyUsages& Get_ExtKeyUsages(int PkiType);
  static QString GetExtKeyUsage(int PkiType, const QString& OID, bool LongName);
  static QString GetExtKeyUsages(int PkiType, const QStringList& List, const QString& Separator);
};

// The crypto settings of a connection kind, completed with what the
// provider's profiles file decides: the profile actually used and its flags.
class TValidataConnectConfig : public foundation::TValidataConfig {
public:
  void Exec(QStringList& Params) override;
};

// A profile name as the client library reads a parameter value: unchanged
// unless it holds a double quote or has blanks at either end, else quoted
// with each inner double quote doubled.
QString QuoteProfileName(const QString& Name);

// Makes TValidataConnectConfig the crypto settings class of every connection
// kind. The program calls it at start-up, before any profile is read.
void RegisterValidataConfig();

}  // namespace connection
