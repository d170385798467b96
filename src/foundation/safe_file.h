// Writing a settings file so that a crash or a full disk never costs the
// previous version: the bytes go to a temporary file in the same folder, which
// is flushed to disk and then renamed over the old file in one step.
#pragma once

#include <QByteArray>
#include <QString>

namespace foundation {

// Replaces the file at Path by Bytes. On any failure the old file is left as it
// was, the temporary file is removed, and rtl::EFCreateError or rtl::EWriteError says
// what went wrong.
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

}  // namespace foundation
