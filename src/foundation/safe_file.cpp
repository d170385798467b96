#include "foundation/safe_file.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace foundation {
namespace {

// Negative: no fault injected.
qint64 gFailAfterBytes = -1;

}  // namespace

void WriteFileSafely(const QString& Path, const QByteArray& Bytes) {
  const QFileInfo target(Path);
  // The temporary file lives beside the target so that the rename stays on one
  // file system and is atomic.
  QTemporaryFile temp(target.absolutePath() + QLatin1Char('/') + target.fileName() + QLatin1String(".XXXXXX.tmp"));
  if (!temp.open())
    throw rtl::EFCreateError(rtl::Format("Cannot create file \"%s\". %s", Path, temp.errorString()));

  qint64 toWrite = Bytes.size();
  bool faulted = false;
  if (gFailAfterBytes >= 0 && gFailAfterBytes < toWrite) {
    toWrite = gFailAfterBytes;
    faulted = true;
  }
  const bool written = temp.write(Bytes.constData(), toWrite) == toWrite && temp.flush();
  if (!written || faulted)
    throw rtl::EWriteError(rtl::Format("Error writing file \"%s\". %s", Path,
                                  faulted ? QStringLiteral("Simulated write failure") : temp.errorString()));
  if (::fsync(temp.handle()) != 0)
    throw rtl::EWriteError(rtl::Format("Error writing file \"%s\". %s", Path, QString::fromLocal8Bit(strerror(errno))));
  // A settings file keeps the permissions of the one it replaces.
  if (target.exists()) temp.setPermissions(QFile::permissions(Path));
  temp.close();
  if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(Path).constData()) != 0)
    throw rtl::EFCreateError(rtl::Format("Cannot create file \"%s\". %s", Path, QString::fromLocal8Bit(strerror(errno))));
  // Renamed away: nothing left for the temporary file's destructor to remove.
  temp.setAutoRemove(false);
}

ScopedSafeWriteFault::ScopedSafeWriteFault(qint64 FailAfterBytes) : fSaved(gFailAfterBytes) {
  gFailAfterBytes = FailAfterBytes;
}

ScopedSafeWriteFault::~ScopedSafeWriteFault() { gFailAfterBytes = fSaved; }

}  // namespace foundation
