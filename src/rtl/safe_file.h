// The atomic file write: a file is replaced so that a crash or a full disk
// never costs the previous version. The bytes go to a temporary file in the
// target's folder (QSaveFile), which is flushed to disk and renamed over the
// old file in one step. Settings, documents and XML files are all written so.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace rtl {

// Replaces the file at Path by Bytes. On any failure the old file is left as it
// was, the temporary file is removed, and EFCreateError or EWriteError says
// what went wrong. A Path that is a symbolic link stays one: the file it
// points at is replaced. The replaced file's permissions are kept.
void WriteFileSafely(const QString& Path, const QByteArray& Bytes);

// The steps of a safe write that a test can make fail.
enum TSafeWriteStep : uint8_t { swsOpen, swsWrite, swsCommit };

// Makes every safe write fail for the life of the object (tests): after this
// many bytes reached the temporary file, as a crash or a full disk would, or
// at one step: the temporary file cannot be made, a write is refused half
// way, or the finished file cannot replace the old one. Not thread-safe: set
// it while no other thread writes.
class ScopedSafeWriteFault {
public:
  explicit ScopedSafeWriteFault(qint64 FailAfterBytes);
  explicit ScopedSafeWriteFault(TSafeWriteStep Step);
  ~ScopedSafeWriteFault();
  ScopedSafeWriteFault(const ScopedSafeWriteFault&) = delete;
  ScopedSafeWriteFault& operator=(const ScopedSafeWriteFault&) = delete;

private:
  qint64 fSavedBytes;
  int fSavedStep;
};

}  // namespace rtl
