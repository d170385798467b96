// The atomic file write: a file is replaced so that a crash or a full disk
// never costs the previous version. The bytes go to a temporary file in the
// target's folder (QSaveFile), which is flushed to disk and renamed over the
// old file in one step. Settings, documents and XML files are all written so.
#pragma once

#include <QByteArray>
#include <QString>

namespace rtl {

// Replaces the file at Path by Bytes. On any failure the old file is left as it
// was, the temporary file is removed, and EFCreateError or EWriteError says
// what went wrong. A Path that is a symbolic link stays one: the file it
// points at is replaced. The replaced file's permissions are kept.
void WriteFileSafely(const QString& Path, const QByteArray& Bytes);

// Makes every safe write fail after this many bytes reached the temporary
// file, as a crash or a full disk would, for the life of the object (tests).
class ScopedSafeWriteFault {
public:
  explicit ScopedSafeWriteFault(qint64 FailAfterBytes);
  ~ScopedSafeWriteFault();
  ScopedSafeWriteFault(const ScopedSafeWriteFault&) = delete;
  ScopedSafeWriteFault& operator=(const ScopedSafeWriteFault&) = delete;

private:
  qint64 fSaved;
};

}  // namespace rtl
