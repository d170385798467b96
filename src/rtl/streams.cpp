/*
 * Implements byte streams over memory and over POSIX file descriptors. The base class builds Size,
 * ReadBuffer and WriteBuffer on Read, Write and Seek, turning a short transfer into an exception.
 * The memory stream keeps its bytes in one heap block whose capacity grows in steps, while size
 * and position are tracked apart from it. Loading and saving a memory stream by file name goes
 * through a temporary file stream object and the same buffer calls. Failed system calls have errno
 * saved at once, before clean-up can change it, and reported as text.
 */
#include "rtl/streams.h"

#include "rtl/exceptions.h"
#include "rtl/format.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {
namespace {

constexpr const char* kReadError = "Stream read error";
constexpr const char* kWriteError = "Stream write error";
constexpr const char* kMemoryStreamError = "Out of memory while expanding memory stream";
constexpr const char* kFCreateError = "Cannot create file \"%s\". %s";
constexpr const char* kFOpenError = "Cannot open file \"%s\". %s";
constexpr const char* kSetSizeError = "Cannot change the size of file \"%s\". %s";
// Must stay a power of two, because RoundUp works with a bit mask.
constexpr int64_t kMemoryDelta = 8192;

QString SystemReason(int Error) { return QString::fromStdString(std::generic_category().message(Error)); }

}  // namespace

// ---------------------------------------------------------------- TStream

int64_t TStream::Size() {
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

// All or an error: on a short read the bytes already fetched stay in Buffer and the position has
// moved past them.
void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  if (Count != 0 && Read(Buffer, Count) != Count) throw EReadError(QString::fromLatin1(kReadError));
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count != 0 && Write(Buffer, Count) != Count) throw EWriteError(QString::fromLatin1(kWriteError));
}

// ---------------------------------------------------------------- TMemoryStream

TMemoryStream::~TMemoryStream() { std::free(fMemory); }

int64_t TMemoryStream::RoundUp(int64_t Value, int64_t Step) {
  // Checked before adding, since signed overflow is undefined. With a step of 8192, 1 gives 8192
  // and 8193 gives 16384.
  if (Value > std::numeric_limits<int64_t>::max() - (Step - 1))
    throw EStreamError(QString::fromLatin1(kMemoryStreamError));
  return (Value + (Step - 1)) & ~(Step - 1);
}

void TMemoryStream::ResizeBlock(int64_t NewCapacity) {
  if (NewCapacity == 0) {
    std::free(fMemory);
    fMemory = nullptr;
  } else {
    if (uint64_t(NewCapacity) > std::numeric_limits<size_t>::max())
      throw EStreamError(QString::fromLatin1(kMemoryStreamError));
    // The result goes to a local first: when realloc fails the old block is still valid and
    // fMemory must keep owning it. Capacity changes only after success.
    void* block = std::realloc(fMemory, size_t(NewCapacity));
    if (!block) throw EStreamError(QString::fromLatin1(kMemoryStreamError));
    fMemory = static_cast<char*>(block);
  }
  fCapacity = NewCapacity;
}

void TMemoryStream::Realloc(int64_t& NewCapacity) {
  // A request equal to the current size is left exact, which trims the block; others are rounded
  // up, so small writes in a row seldom reallocate. At size 100, asking for 100 gives 100 and
  // asking for 101 gives 8192.
  if (NewCapacity > 0 && NewCapacity != fSize) NewCapacity = RoundUp(NewCapacity, kMemoryDelta);
  if (NewCapacity != fCapacity) ResizeBlock(NewCapacity);
}

// Leaves fSize alone; SetSize, Clear and Write set it after this call, so an exception here leaves
// the stream's size as it was.
void TMemoryStream::SetCapacity(int64_t NewCapacity) {
  if (NewCapacity < 0) throw EStreamError(QString::fromLatin1(kMemoryStreamError));
  Realloc(NewCapacity);
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(QString::fromLatin1(kMemoryStreamError));
  const int64_t oldPosition = fPosition;
  const int64_t oldSize = fSize;
  SetCapacity(NewSize);
  // Bytes that become part of the stream start as zeros, never as whatever
  // the allocator left there: they may end up in a file.
  if (NewSize > oldSize) std::memset(fMemory + oldSize, 0, size_t(NewSize - oldSize));
  fSize = NewSize;
  // A position behind the new end is pulled back to it; otherwise it stays.
  if (oldPosition > NewSize) fPosition = NewSize;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  fSize = 0;
  fPosition = 0;
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
  if (fPosition < 0 || Count <= 0) return 0;
  // Seek may have put the position behind the end, which makes this negative and reads nothing.
  int64_t n = fSize - fPosition;
  if (n <= 0) return 0;
  if (n > Count) n = Count;
  std::memcpy(Buffer, fMemory + fPosition, size_t(n));
  fPosition += n;
  return n;
}

// Buffer must not point into this stream's own block: growing can move the block, and memcpy
// forbids overlap.
int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
  // A position before the start writes nothing, so WriteBuffer reports it
  // instead of the bytes landing in front of the block.
  if (fPosition < 0 || Count <= 0) return 0;
  if (Count > std::numeric_limits<int64_t>::max() - fPosition)
    throw EStreamError(QString::fromLatin1(kMemoryStreamError));
  const int64_t end = fPosition + Count;
  if (end > fSize) {
    if (end > fCapacity) SetCapacity(end);
    // Fills the gap left by seeking past the end: at size 10 and position 15, bytes 10 to 14
    // become zeros.
    if (fPosition > fSize) std::memset(fMemory + fSize, 0, size_t(fPosition - fSize));
    fSize = end;
  }
  std::memcpy(fMemory + fPosition, Buffer, size_t(Count));
  fPosition = end;
  return Count;
}

// Accepts positions outside the data without complaint; Read and Write deal with them.
int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case soBeginning: fPosition = Offset; break;
    case soCurrent: fPosition += Offset; break;
    case soEnd: fPosition = fSize + Offset; break;
  }
  return fPosition;
}

// Replaces the whole content from the start of Source. This stream's own position is not rewound,
// only limited to the new size.
void TMemoryStream::LoadFromStream(TStream& Source) {
  Source.SetPosition(0);
  const int64_t count = Source.Size();
  SetSize(count);
  if (count != 0) Source.ReadBuffer(fMemory, count);
}

// Writes the whole content at Target's current position, whatever this stream's position is.
void TMemoryStream::SaveToStream(TStream& Target) {
  if (fSize != 0) Target.WriteBuffer(fMemory, fSize);
}

void TMemoryStream::LoadFromFile(const QString& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const QString& FileName) {
  TFileStream file(FileName, fmCreate);
  SaveToStream(file);
}

// ---------------------------------------------------------------- TFileStream

TFileStream::TFileStream(const QString& Path, uint16_t Mode) : fFileName(Path) {
  const QByteArray path = QFile::encodeName(Path);
  // Compares the full mask, so a mode sharing only some of its bits does not count as creation.
  const bool create = (Mode & fmCreate) == fmCreate;
  int flags = O_CLOEXEC;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (Mode & 3) {
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY; break;
    }
  }
  // An empty path never reaches open and is reported as ENOENT. The process umask narrows the 0666
  // permissions.
  fHandle = path.isEmpty() ? -1 : ::open(path.constData(), flags, 0666);
  if (fHandle < 0) {
    const int error = path.isEmpty() ? ENOENT : errno;
    if (create) throw EFCreateError(Format(kFCreateError, Path, SystemReason(error)));
    throw EFOpenError(Format(kFOpenError, Path, SystemReason(error)));
  }
  int lock = 0;
  switch (Mode & 0xF0) {
    case fmShareExclusive:
    case fmShareDenyRead: lock = LOCK_EX; break;
    case fmShareDenyWrite: lock = LOCK_SH; break;
    default: break;
  }
  // These locks are advisory and bind only programs that also use flock. LOCK_NB makes a conflict
  // fail at once instead of waiting.
  if (lock != 0 && ::flock(fHandle, lock | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fHandle);
    // A constructor that throws gets no destructor call, so the descriptor is closed here by hand.
    fHandle = -1;
    if (create) throw EFCreateError(Format(kFCreateError, Path, SystemReason(error)));
    throw EFOpenError(Format(kFOpenError, Path, SystemReason(error)));
  }
}

// Takes over an open descriptor; the destructor closes it and, with RemoveOnClose, deletes the
// file.
TFileStream::TFileStream(int Descriptor, QString Path, bool RemoveOnClose)
    : fHandle(Descriptor), fFileName(std::move(Path)), fRemoveOnClose(RemoveOnClose) {}

TFileStream::~TFileStream() {
  if (fHandle >= 0) ::close(fHandle);
  if (fRemoveOnClose) ::unlink(QFile::encodeName(fFileName).constData());
}

std::unique_ptr<TFileStream> TFileStream::CreateTemporary(const QString& Directory, const QString& Prefix) {
  const QString folder = Directory.isEmpty() ? QDir::tempPath() : Directory;
  // mkostemp needs the six X characters at the end and overwrites them in place, so pattern
  // afterwards holds the real name.
  QByteArray pattern = QFile::encodeName(QDir(folder).filePath(Prefix + QStringLiteral("XXXXXX")));
  // mkostemp creates the name with O_EXCL and mode 0600: no race with a file or
  // link planted under the same name, and no other user can read the pages.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw EFCreateError(Format(kFCreateError, QFile::decodeName(pattern), SystemReason(error)));
  }
  return std::unique_ptr<TFileStream>(new TFileStream(fd, QFile::decodeName(pattern), true));
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  int64_t done = 0;
  char* out = static_cast<char*>(Buffer);
  while (done < Count) {
    const ssize_t n = ::read(fHandle, out + done, size_t(Count - done));
    if (n < 0 && errno == EINTR) continue;
    // End of file or an error after some bytes returns the count so far; -1 comes back only when
    // nothing was read.
    if (n <= 0) return done > 0 ? done : n;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  int64_t done = 0;
  const char* in = static_cast<const char*>(Buffer);
  while (done < Count) {
    const ssize_t n = ::write(fHandle, in + done, size_t(Count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0 ? done : n;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  const int whence = Origin == soBeginning ? SEEK_SET : Origin == soCurrent ? SEEK_CUR : SEEK_END;
  // A failed seek returns -1 and does not throw.
  return ::lseek(fHandle, off_t(Offset), whence);
}

void TFileStream::SetSize(int64_t NewSize) {
  const int64_t position = Position();
  if (NewSize < 0 || ::ftruncate(fHandle, off_t(NewSize)) != 0) {
    const int error = NewSize < 0 ? EINVAL : errno;
    throw EStreamError(Format(kSetSizeError, fFileName, SystemReason(error)));
  }
  // ftruncate does not move the file offset, so a position behind the new end is pulled back here.
  if (position > NewSize) Seek(NewSize, soBeginning);
}

}  // namespace rtl
