#include "rtl/safe_file.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"

#include <QFileInfo>
#include <QSaveFile>

namespace rtl {

namespace {

// Negative: no fault injected.
qint64 gFailAfterBytes = -1;
int gFailingStep = -1;

}  // namespace

void WriteFileSafely(const QString& Path, const QByteArray& Bytes) {
  // QSaveFile writes beside the file a symbolic link points at, and renames
  // over that file, so the link itself stays. Its temporary file has a name
  // of its own, so two writers of one file never share it.
  QSaveFile file(Path);
  if (gFailingStep == swsOpen)
    throw EFCreateError(Format("Cannot create file \"%s\". %s", Path, QStringLiteral("Simulated open failure")));
  if (!file.open(QIODevice::WriteOnly))
    throw EFCreateError(Format("Cannot create file \"%s\". %s", Path, file.errorString()));
  qint64 toWrite = Bytes.size();
  const bool faulted = gFailingStep == swsWrite || (gFailAfterBytes >= 0 && gFailAfterBytes < toWrite);
  if (faulted) toWrite = gFailingStep == swsWrite ? toWrite / 2 : gFailAfterBytes;
  if (file.write(Bytes.constData(), toWrite) != toWrite || faulted) {
    const QString reason = faulted ? QStringLiteral("Simulated write failure") : file.errorString();
    file.cancelWriting();
    throw EWriteError(Format("Error writing file \"%s\". %s", Path, reason));
  }
  // A settings file keeps the permissions of the one it replaces.
  const QFileInfo target(QFileInfo(Path).canonicalFilePath());
  if (target.exists()) file.setPermissions(target.permissions());
  if (gFailingStep == swsCommit) {
    // The temporary file goes with the object, as after a refused rename.
    file.cancelWriting();
    throw EWriteError(Format("Error writing file \"%s\". %s", Path, QStringLiteral("Simulated commit failure")));
  }
  if (!file.commit()) throw EWriteError(Format("Error writing file \"%s\". %s", Path, file.errorString()));
}

ScopedSafeWriteFault::ScopedSafeWriteFault(qint64 FailAfterBytes)
    : fSavedBytes(gFailAfterBytes), fSavedStep(gFailingStep) {
  gFailAfterBytes = FailAfterBytes;
}

ScopedSafeWriteFault::ScopedSafeWriteFault(TSafeWriteStep Step)
    : fSavedBytes(gFailAfterBytes), fSavedStep(gFailingStep) {
  gFailingStep = Step;
}

ScopedSafeWriteFault::~ScopedSafeWriteFault() {
  gFailAfterBytes = fSavedBytes;
  gFailingStep = fSavedStep;
}

}  // namespace rtl
