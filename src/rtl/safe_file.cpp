#include "rtl/safe_file.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"

#include <QFileInfo>
#include <QSaveFile>

namespace rtl {

namespace {

// Negative: no fault injected.
qint64 gFailAfterBytes = -1;

}  // namespace

void WriteFileSafely(const QString& Path, const QByteArray& Bytes) {
  // QSaveFile writes beside the file a symbolic link points at, and renames
  // over that file, so the link itself stays.
  QSaveFile file(Path);
  if (!file.open(QIODevice::WriteOnly))
    throw EFCreateError(Format("Cannot create file \"%s\". %s", Path, file.errorString()));
  qint64 toWrite = Bytes.size();
  const bool faulted = gFailAfterBytes >= 0 && gFailAfterBytes < toWrite;
  if (faulted) toWrite = gFailAfterBytes;
  if (file.write(Bytes.constData(), toWrite) != toWrite || faulted) {
    const QString reason = faulted ? QStringLiteral("Simulated write failure") : file.errorString();
    file.cancelWriting();
    throw EWriteError(Format("Error writing file \"%s\". %s", Path, reason));
  }
  // A settings file keeps the permissions of the one it replaces.
  const QFileInfo target(QFileInfo(Path).canonicalFilePath());
  if (target.exists()) file.setPermissions(target.permissions());
  if (!file.commit()) throw EWriteError(Format("Error writing file \"%s\". %s", Path, file.errorString()));
}

ScopedSafeWriteFault::ScopedSafeWriteFault(qint64 FailAfterBytes) : fSaved(gFailAfterBytes) {
  gFailAfterBytes = FailAfterBytes;
}

ScopedSafeWriteFault::~ScopedSafeWriteFault() { gFailAfterBytes = fSaved; }

}  // namespace rtl
