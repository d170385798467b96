/*
 * Reads the provider's ini file for signing profiles and usage OIDs, and turns the chosen profile
 * into connect parameters. The lookups by PKI kind walk the library kinds through IterateLibTypes,
 * and names leave here with the kind's prefix, so later comparisons and SplitProfileName depend on
 * that prefix. Profile queries open the file anew on each call, while OID tables are cached per
 * PKI kind until SetHomeFolder clears them. At connect time Exec runs the base settings first,
 * checks the stored profile against the file and then replaces the signing and encryption lines.
 */
#include "connection/library/validata_settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <memory>

#include "connection/library/crypto_api.h"
#include "foundation/settings/ini_file.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/safe_file.h"

namespace connection {

namespace {

// One row per library kind: the prefix put before its profile names and its library path, which is
// empty for a kind without a library.
struct TLibTypeInfo {
  const char* prefix;
  const char* file;
};
// Indexed directly by TValidataLibType, so the rows must stay in the order of that enum.
constexpr TLibTypeInfo kLibTypes[kValidataLibTypeCount] = {
    {"xpki:", ""},
    {"rpki:", ""},
    {"zpki:", "lib/amd64/libzpki1.so"},
};

// PKI kind 1 covers dllXPKI and dllZPKI, kind 2 covers dllRPKI. Another number matches nothing, so
// a walk over it makes no visit.
bool InPkiType(int PkiType, TValidataLibType Kind) {
  switch (PkiType) {
    case 1: return Kind == dllXPKI || Kind == dllZPKI;
    case 2: return Kind == dllRPKI;
    default: return false;
  }
}

// Counts only while gHomeFolderSet is true; the separate flag lets even an empty folder stand as a
// set value.
QString gHomeFolder;
bool gHomeFolderSet = false;

// Tables are held by pointer, so a reference handed out stays valid while other kinds are added;
// clearing the map ends it.
std::map<int, std::unique_ptr<TValidataExtKeyUsages>>& KeyUsageTables() {
  static std::map<int, std::unique_ptr<TValidataExtKeyUsages>> tables;
  return tables;
}

QString ProfileSection(int N) { return QStringLiteral("Profile_") + QString::number(N); }

// Only a decimal integer counts; anything else (blank, words, hex) is no number.
bool ReadDecimal(const QString& Text, int& Value) {
  // Value is written only on success, so a caller's preset survives text that is no number.
  bool ok = false;
  const int v = Text.trimmed().toInt(&ok, 10);
  if (ok) Value = v;
  return ok;
}

// For values that must be present: blank text raises too, as it is no number.
int DecimalOrRaise(const QString& Text) {
  int value = 0;
  if (!ReadDecimal(Text, value)) throw rtl::EConvertError(rtl::Format("'%s' is not a valid integer value", Text));
  return value;
}

// A listed name with the number N of its "Profile_N" section, which is what "CurSel" stores.
struct TProfileEntry {
  QString name;
  int section;
};

// The profiles one library kind lists; only the kind with a library has any.
QList<TProfileEntry> ReadProfiles(const foundation::IniFile& Ini, TValidataLibType Kind, bool WithPrefix) {
  QList<TProfileEntry> result;
  if (Kind != dllZPKI) return result;
  int count = 0;
  if (!ReadDecimal(Ini.ReadString(QStringLiteral("Profile"), QStringLiteral("Count"), QString()), count))
    return result;
  const QString prefix = WithPrefix ? TValidataSettings::LibPrefix(Kind) : QString();
  // Sections count from 0 and nameless ones are skipped without renumbering. With Count=3 and no
  // name in Profile_1 the result holds sections 0 and 2, so a list position must not be used as a
  // section number.
  for (int n = 0; n < count; ++n) {
    const QString name = Ini.ReadString(ProfileSection(n), QStringLiteral("Name"), QString());
    if (!name.isEmpty()) result.append({prefix + name, n});
  }
  return result;
}

// Follows "CurSel" to the section it numbers: CurSel=2 gives the Name of Profile_2 with the prefix
// of Kind. A missing number or name gives an empty string, which callers take as no current
// profile.
QString ReadCurrentProfile(const foundation::IniFile& Ini, TValidataLibType Kind) {
  int n = 0;
  if (!ReadDecimal(Ini.ReadString(QStringLiteral("Profile"), QStringLiteral("CurSel"), QString()), n)) return QString();
  const QString name = Ini.ReadString(ProfileSection(n), QStringLiteral("Name"), QString());
  return name.isEmpty() ? QString() : TValidataSettings::LibPrefix(Kind) + name;
}

// The result points into List, so the list must outlive it; null when no name matches.
const TProfileEntry* FindProfile(const QList<TProfileEntry>& List, const QString& Name) {
  for (const TProfileEntry& entry : List)
    if (entry.name.compare(Name, Qt::CaseInsensitive) == 0) return &entry;
  return nullptr;
}

// Writes "CurSel" of the section "Profile" and leaves every other byte of the
// provider's file as it was.
void WriteCurSel(const QString& Path, int Section) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly)) return;
  // Splitting and joining at the line feed alone is lossless: a carriage return stays at the end
  // of its line and is put back with it.
  QList<QByteArray> lines = file.readAll().split('\n');
  file.close();
  const QByteArray value = QByteArray("CurSel=") + QByteArray::number(Section);
  qsizetype header = -1;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QByteArray line = lines[i].trimmed();
    // A UTF-8 byte order mark would hide a section header on the first line. It is cut from the
    // working copy only, so the file keeps it.
    if (i == 0 && line.startsWith("\xEF\xBB\xBF")) line = line.mid(3).trimmed();
    if (line.startsWith('[')) {
      // The next header ends the section, so a "CurSel" in a later section is never touched.
      if (header >= 0) break;
      const qsizetype close = line.indexOf(']');
      if (close > 0 && line.mid(1, close - 1).trimmed().toLower() == "profile") header = i;
      continue;
    }
    if (header < 0) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq > 0 && line.left(eq).trimmed().toLower() == "cursel") {
      // The new line takes over the line ending of the one it replaces, so a file with CR LF
      // endings stays uniform.
      lines[i] = lines[i].endsWith('\r') ? value + '\r' : value;
      rtl::WriteFileSafely(Path, lines.join('\n'));
      return;
    }
  }
  // Without the section the file is left alone. With the section but no key, the key goes directly
  // below the header and copies the header's line ending.
  if (header < 0) return;
  lines.insert(header + 1, lines[header].endsWith('\r') ? value + '\r' : value);
  rtl::WriteFileSafely(Path, lines.join('\n'));
}

// A parameter line replaced: the line of Name goes, "Name=Value" is appended
// unless the value is empty and empty values are not wanted.
void ReplaceParam(QStringList& Params, const QString& Name, const QString& Value, bool AllowNulls) {
  // The equals sign is part of the match, so replacing "Signing" does not remove
  // "Signing.ProfileName=...".
  const QString prefix = Name + u'=';
  for (qsizetype i = 0; i < Params.size(); ++i) {
    if (Params[i].startsWith(prefix, Qt::CaseInsensitive)) {
      Params.removeAt(i);
      break;
    }
  }
  if (AllowNulls || !Value.isEmpty()) Params.append(prefix + Value);
}

}  // namespace

// ---- OID table ------------------------------------------------------------------

TValidataExtKeyUsages::TValidataExtKeyUsages() : TSortedStringList(rtl::dupError) { SetOwnsObjects(true); }

// AddObject raises on a duplicate OID. Ownership is released only after it returned, so a refused
// entry is freed here and an accepted one belongs to the list.
void TValidataExtKeyUsages::AddKeyUsage(const TValidataExtKeyUsage& Entry) {
  auto entry = std::make_unique<TValidataExtKeyUsage>(Entry);
  AddObject(Entry.OID, entry.get());
  entry.release();
}

// ---- The profiles file ----------------------------------------------------------

void TValidataSettings::IterateLibTypes(int PkiType, TLibIteration Order, const TLibVisit& Visit) {
  for (int i = 0; i < kValidataLibTypeCount; ++i) {
    // Reverse turns i = 0, 1, 2 into kinds 2, 1, 0, so dllZPKI is visited before dllXPKI for PKI
    // kind 1.
    const auto kind = static_cast<TValidataLibType>(Order == TLibIteration::Forward ? i : kValidataLibTypeCount - 1 - i);
    if (InPkiType(PkiType, kind) && !Visit(kind)) return;
  }
}

QString TValidataSettings::LibPrefix(TValidataLibType Kind) { return QString::fromLatin1(kLibTypes[Kind].prefix); }
QString TValidataSettings::LibFileName(TValidataLibType Kind) { return QString::fromLatin1(kLibTypes[Kind].file); }

// "ZPKI:Main" gives dllZPKI and "Main", as letter case is ignored. A name without a known prefix
// is returned whole and counted as dllZPKI.
TValidataLibType TValidataSettings::SplitProfileName(const QString& ProfileName, QString* Name) {
  for (int i = 0; i < kValidataLibTypeCount; ++i) {
    const QString prefix = LibPrefix(static_cast<TValidataLibType>(i));
    if (!prefix.isEmpty() && ProfileName.startsWith(prefix, Qt::CaseInsensitive)) {
      if (Name) *Name = ProfileName.mid(prefix.size());
      return static_cast<TValidataLibType>(i);
    }
  }
  if (Name) *Name = ProfileName;
  return dllZPKI;
}

// Reverse of InPkiType: dllRPKI gives 2, the other two kinds give 1.
int TValidataSettings::PkiTypeOfLib(TValidataLibType Kind) {
  for (int pki : {1, 2})
    if (InPkiType(pki, Kind)) return pki;
  return 1;
}

QString TValidataSettings::HomeFolder() { return gHomeFolderSet ? gHomeFolder : QDir::homePath(); }

void TValidataSettings::SetHomeFolder(const QString& Folder) {
  gHomeFolder = Folder;
  gHomeFolderSet = true;
  // The cached tables came from the file of the former folder, so references from Get_ExtKeyUsages
  // end here.
  KeyUsageTables().clear();
}

// Decided anew on each call, so a file that appears in the home folder is picked up by the next
// query.
QString TValidataSettings::ProfilesFileName() {
  const QString home = QDir(HomeFolder()).filePath(QStringLiteral(".Validata/zpki.ini"));
  if (QFileInfo(home).isFile()) return home;
  return QDir(TVCERTApi::ProviderRoot()).filePath(QStringLiteral("etc/zpki.ini"));
}

// Appends without clearing, so the caller can gather several PKI kinds in one list. Sections grows
// in step with Profiles, one number for each name added.
int TValidataSettings::GetProfiles(int PkiType, QStringList& Profiles, QList<int>* Sections) {
  const foundation::IniFile ini(ProfilesFileName());
  int added = 0;
  IterateLibTypes(PkiType, TLibIteration::Forward, [&](TValidataLibType Kind) {
    for (const TProfileEntry& entry : ReadProfiles(ini, Kind, true)) {
      Profiles.append(entry.name);
      if (Sections) Sections->append(entry.section);
      ++added;
    }
    return true;
  });
  return added;
}

int TValidataSettings::GetProfiles(QStringList& Profiles) {
  int kinds = 0;
  for (int pki : {1, 2})
    if (GetProfiles(pki, Profiles) > 0) ++kinds;
  return kinds;
}

int TValidataSettings::GetPkiType(const QString& ProfileName) { return PkiTypeOfLib(SplitProfileName(ProfileName)); }

QString TValidataSettings::GetPkiPrefix(int PkiType) {
  QString result;
  // Stops at the first kind with a prefix: PKI kind 1 gives "zpki:", kind 2 gives "rpki:", an
  // unknown kind an empty string.
  IterateLibTypes(PkiType, TLibIteration::Reverse, [&](TValidataLibType Kind) {
    result = LibPrefix(Kind);
    return result.isEmpty();
  });
  return result;
}

QString TValidataSettings::EnsureProfileExists(const QString& Name) {
  if (Name.isEmpty()) return Name;
  QStringList profiles;
  // The prefix decides which PKI kind is searched, so a replacement comes from the same kind as
  // the lost profile.
  const int pki = GetPkiType(Name);
  GetProfiles(pki, profiles);
  // Returns the spelling of the list, not of the candidate, so a name stored in other letter case
  // comes back as the file has it.
  auto listed = [&profiles](const QString& Candidate) -> QString {
    for (const QString& p : profiles)
      if (!Candidate.isEmpty() && p.compare(Candidate, Qt::CaseInsensitive) == 0) return p;
    return QString();
  };
  QString found = listed(Name);
  if (found.isEmpty()) found = listed(GetCurrentProfile(pki));
  if (found.isEmpty() && !profiles.isEmpty()) found = profiles.first();
  return found;
}

// Takes the first non-empty answer, starting with the last kind; empty when no kind gives one.
QString TValidataSettings::GetCurrentProfile(int PkiType) {
  const foundation::IniFile ini(ProfilesFileName());
  QString result;
  IterateLibTypes(PkiType, TLibIteration::Reverse, [&](TValidataLibType Kind) {
    result = ReadCurrentProfile(ini, Kind);
    return result.isEmpty();
  });
  return result;
}

// Name must carry its prefix, as it is compared with prefixed names. A name that is not listed
// leaves the file unchanged.
void TValidataSettings::SetCurrentProfile(int PkiType, const QString& Name) {
  const QString path = ProfilesFileName();
  const foundation::IniFile ini(path);
  IterateLibTypes(PkiType, TLibIteration::Reverse, [&](TValidataLibType Kind) {
    const QList<TProfileEntry> profiles = ReadProfiles(ini, Kind, true);
    const TProfileEntry* found = FindProfile(profiles, Name);
    if (!found) return true;
    if (ini.HasSection(QStringLiteral("Profile"))) WriteCurSel(path, found->section);
    return false;
  });
}

const TValidataExtKeyUsages& TValidataSettings::Get_ExtKeyUsages(int PkiType) {
  auto& tables = KeyUsageTables();
  auto it = tables.find(PkiType);
  if (it != tables.end()) return *it->second;
  // Built aside and cached only when complete: a bad number or a duplicate OID raises before the
  // emplace, and the next call reads the file again. Without the section "OIDs" an empty table is
  // cached.
  auto table = std::make_unique<TValidataExtKeyUsages>();
  const foundation::IniFile ini(ProfilesFileName());
  IterateLibTypes(PkiType, TLibIteration::Reverse, [&](TValidataLibType) {
    if (!ini.HasSection(QStringLiteral("OIDs"))) return true;
    const int count = DecimalOrRaise(ini.ReadString(QStringLiteral("OIDs"), QStringLiteral("Count"), QStringLiteral("0")));
    for (int i = 0; i <= count; ++i) {
      const QString section = QStringLiteral("OIDs_") + QString::number(i);
      // Gaps in the numbering are allowed, but a section that exists must hold valid Asn1Type and
      // Usage numbers.
      if (!ini.HasSection(section)) continue;
      auto read = [&](const char* Key) { return ini.ReadString(section, QString::fromLatin1(Key), QString()); };
      TValidataExtKeyUsage entry;
      entry.Asn1Type = DecimalOrRaise(read("Asn1Type"));
      entry.LongName = read("LN");
      entry.OID = read("OID");
      entry.ShortName = read("SN");
      entry.Usage = DecimalOrRaise(read("Usage"));
      entry.Value = read("Value");
      table->AddKeyUsage(entry);
    }
    return false;
  });
  return *tables.emplace(PkiType, std::move(table)).first->second;
}

// An OID missing from the table is returned as it is, so the caller still has something to show.
QString TValidataSettings::GetExtKeyUsage(int PkiType, const QString& OID, bool LongName) {
  const TValidataExtKeyUsages& table = Get_ExtKeyUsages(PkiType);
  int index = 0;
  if (!table.Find(OID, index)) return OID;
  const TValidataExtKeyUsage* entry = table.GetKeyUsage(index);
  return LongName ? entry->LongName : entry->ShortName;
}

QString TValidataSettings::GetExtKeyUsages(int PkiType, const QStringList& List, const QString& Separator) {
  QStringList names;
  for (const QString& oid : List) names.append(GetExtKeyUsage(PkiType, oid, false));
  return names.join(Separator);
}

// ---- Connection parameters ------------------------------------------------------

QString QuoteProfileName(const QString& Name) {
  // A name such as A"B becomes "A""B"; one with a blank at either end is only wrapped in quotes.
  if (!Name.contains(u'"') && Name == Name.trimmed()) return Name;
  QString quoted = Name;
  quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
  return u'"' + quoted + u'"';
}

void TValidataConnectConfig::Exec(QStringList& Params) {
  // The base class fills the list first, so the replacements below win over the lines it wrote.
  foundation::TCryptoConfig::Exec(Params);
  // A profile that left the provider's file is replaced by the one the
  // provider would use, so the line never names a profile that is gone.
  const QString profile = TValidataSettings::EnsureProfileExists(ProfileName);
  ReplaceParam(Params, QStringLiteral("Signing.ProfileName"), profile.isEmpty() ? QString() : QuoteProfileName(profile),
               false);
  if (!profile.isEmpty()) {
    ReplaceParam(Params, QStringLiteral("Signing"), QStringLiteral("Validata"), false);
    // The flags add up: 4 for NoLDAP and 1 for NoCRLUpdate, so both together give 5 and neither
    // gives 0, which is still written.
    ReplaceParam(Params, QStringLiteral("Signing.InitFlags"),
                 QString::number((NoLDAP ? 4 : 0) + (NoCRLUpdate ? 1 : 0)), false);
  } else {
    // With no usable profile the signing lines are taken out altogether; an empty value with
    // AllowNulls false only removes.
    ReplaceParam(Params, QStringLiteral("Signing"), QString(), false);
    ReplaceParam(Params, QStringLiteral("Signing.InitFlags"), QString(), false);
  }
  // Secure gives "Encrypt=Any". Otherwise an empty "Encrypt=" is written on purpose, which is why
  // AllowNulls is true just then.
  ReplaceParam(Params, QStringLiteral("Encrypt"), Secure ? QStringLiteral("Any") : QString(), !Secure);
}

void RegisterValidataConfig() {
  foundation::CryptoConfigClass = foundation::MakeCryptoConfig<TValidataConnectConfig>;
}

}  // namespace connection
