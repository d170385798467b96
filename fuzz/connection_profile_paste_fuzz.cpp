// Two kinds of outside text reach the connection settings: whatever the user
// has on the clipboard when pasting into a profile, and the crypto
// provider's profiles file. The first byte picks one. A paste that the scan
// accepts must apply without harm and leave a profile whose own text scans
// again; any profiles file must read, its listed profiles must be what
// EnsureProfileExists answers, and choosing one as current must not change
// the list.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include "connection/library/crypto_api.h"
#include "connection/library/validata_settings.h"
#include "connection/session/profile_text.h"
#include "foundation/settings/connection_profiles.h"
#include "rtl/exceptions.h"

namespace {

using namespace connection;

const QList<TProfileSession> kSessions{{"HB", "Trading System", TSessionRole::Trading},
                                       {"RE", "Clearing System", TSessionRole::Clearing},
                                       {"AUX", "Auxiliary", TSessionRole::Auxiliary}};

void Paste(const QByteArray& Bytes) {
  const QString text = QString::fromUtf8(Bytes);
  const TProfileTextScan scan = ScanProfileText(text, kSessions);
  if (!scan.IsSettings) return;
  foundation::THBConnection profile;
  ApplyProfileText(profile, text, scan, kSessions, scan.Engines, true);
  const QString copied = ProfileToText(profile, kSessions);
  if (!ScanProfileText(copied, kSessions).IsSettings) {
    fprintf(stderr, "a pasted profile's own text is refused:\n%s\n", qPrintable(copied));
    abort();
  }
}

void ProfilesFile(const QByteArray& Bytes) {
  static QTemporaryDir dir;
  static const bool ready = [] {
    QDir(dir.path()).mkpath(QStringLiteral(".Validata"));
    TValidataSettings::SetHomeFolder(dir.path());
    TVCERTApi::SetProviderRoot(dir.filePath(QStringLiteral("none")));
    return true;
  }();
  (void)ready;
  const QString path = dir.filePath(QStringLiteral(".Validata/zpki.ini"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
    file.write(Bytes);
  }
  TValidataSettings::SetHomeFolder(dir.path());
  QStringList profiles;
  QList<int> sections;
  const int count = TValidataSettings::GetProfiles(1, profiles, &sections);
  if (count != profiles.size() || count != sections.size()) abort();
  for (int i = 1; i < sections.size(); ++i)
    if (sections[i] <= sections[i - 1]) abort();
  (void)TValidataSettings::GetCurrentProfile(1);
  for (const QString& p : profiles) {
    const QString ensured = TValidataSettings::EnsureProfileExists(p);
    if (ensured.compare(p, Qt::CaseInsensitive) != 0) abort();
  }
  if (!profiles.isEmpty()) {
    TValidataSettings::SetCurrentProfile(1, profiles.last());
    QStringList again;
    TValidataSettings::GetProfiles(1, again);
    if (again != profiles) {
      fprintf(stderr, "choosing the current profile changed the list\n");
      abort();
    }
  }
  try {
    (void)TValidataSettings::Get_ExtKeyUsages(1).Count();
  } catch (const rtl::EConvertError&) {
    // A count, type or usage that is no number: the table is refused, as it should be.
  } catch (const rtl::EListError&) {
    // The same OID twice.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
  if (data[0] & 1)
    ProfilesFile(bytes);
  else
    Paste(bytes);
  return 0;
}
