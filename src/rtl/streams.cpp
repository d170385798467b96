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
constexpr int64_t kMemoryDelta = 8192;

QString SystemReason(int error) { return QString::fromStdString(std::generic_category().message(error)); }

}  // namespace

// ---------------------------------------------------------------- TStream

int64_t TStream::Size() {
  const int64_t position = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
  if (count != 0 && Read(buffer, count) != count) throw EReadError(QString::fromLatin1(kReadError));
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
  if (count != 0 && Write(buffer, count) != count) throw EWriteError(QString::fromLatin1(kWriteError));
}

// ---------------------------------------------------------------- TMemoryStream

TMemoryStream::~TMemoryStream() { std::free(memory_); }

int64_t TMemoryStream::RoundUp(int64_t value, int64_t step) {
  if (value > std::numeric_limits<int64_t>::max() - (step - 1))
    throw EStreamError(QString::fromLatin1(kMemoryStreamError));
  return (value + (step - 1)) & ~(step - 1);
}

void TMemoryStream::ResizeBlock(int64_t capacity) {
  if (capacity == 0) {
    std::free(memory_);
    memory_ = nullptr;
  } else {
    if (uint64_t(capacity) > std::numeric_limits<size_t>::max())
      throw EStreamError(QString::fromLatin1(kMemoryStreamError));
    void* block = std::realloc(memory_, size_t(capacity));
    if (!block) throw EStreamError(QString::fromLatin1(kMemoryStreamError));
    memory_ = static_cast<char*>(block);
  }
  capacity_ = capacity;
}

void TMemoryStream::Realloc(int64_t& capacity) {
  if (capacity > 0 && capacity != size_) capacity = RoundUp(capacity, kMemoryDelta);
  if (capacity != capacity_) ResizeBlock(capacity);
}

void TMemoryStream::SetCapacity(int64_t capacity) {
  if (capacity < 0) throw EStreamError(QString::fromLatin1(kMemoryStreamError));
  Realloc(capacity);
}

void TMemoryStream::SetSize(int64_t size) {
  if (size < 0) throw EStreamError(QString::fromLatin1(kMemoryStreamError));
  const int64_t oldPosition = position_;
  const int64_t oldSize = size_;
  SetCapacity(size);
  // Bytes that become part of the stream start as zeros, never as whatever
  // the allocator left there: they may end up in a file.
  if (size > oldSize) std::memset(memory_ + oldSize, 0, size_t(size - oldSize));
  size_ = size;
  if (oldPosition > size) position_ = size;
}

void TMemoryStream::Clear() {
  SetCapacity(0);
  size_ = 0;
  position_ = 0;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (position_ < 0 || count <= 0) return 0;
  int64_t n = size_ - position_;
  if (n <= 0) return 0;
  if (n > count) n = count;
  std::memcpy(buffer, memory_ + position_, size_t(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  // A position before the start writes nothing, so WriteBuffer reports it
  // instead of the bytes landing in front of the block.
  if (position_ < 0 || count <= 0) return 0;
  if (count > std::numeric_limits<int64_t>::max() - position_)
    throw EStreamError(QString::fromLatin1(kMemoryStreamError));
  const int64_t end = position_ + count;
  if (end > size_) {
    if (end > capacity_) SetCapacity(end);
    if (position_ > size_) std::memset(memory_ + size_, 0, size_t(position_ - size_));
    size_ = end;
  }
  std::memcpy(memory_ + position_, buffer, size_t(count));
  position_ = end;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  switch (origin) {
    case soBeginning: position_ = offset; break;
    case soCurrent: position_ += offset; break;
    case soEnd: position_ = size_ + offset; break;
  }
  return position_;
}

void TMemoryStream::LoadFromStream(TStream& source) {
  source.SetPosition(0);
  const int64_t count = source.Size();
  SetSize(count);
  if (count != 0) source.ReadBuffer(memory_, count);
}

void TMemoryStream::SaveToStream(TStream& target) {
  if (size_ != 0) target.WriteBuffer(memory_, size_);
}

void TMemoryStream::LoadFromFile(const QString& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToFile(const QString& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---------------------------------------------------------------- TFileStream

TFileStream::TFileStream(const QString& fileName, uint16_t mode) : fileName_(fileName) {
  const QByteArray path = QFile::encodeName(fileName);
  const bool create = (mode & fmCreate) == fmCreate;
  int flags = O_CLOEXEC;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 3) {
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: flags |= O_RDONLY; break;
    }
  }
  fd_ = path.isEmpty() ? -1 : ::open(path.constData(), flags, 0666);
  if (fd_ < 0) {
    const int error = path.isEmpty() ? ENOENT : errno;
    if (create) throw EFCreateError(Format(kFCreateError, fileName, SystemReason(error)));
    throw EFOpenError(Format(kFOpenError, fileName, SystemReason(error)));
  }
  int lock = 0;
  switch (mode & 0xF0) {
    case fmShareExclusive:
    case fmShareDenyRead: lock = LOCK_EX; break;
    case fmShareDenyWrite: lock = LOCK_SH; break;
    default: break;
  }
  if (lock != 0 && ::flock(fd_, lock | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd_);
    fd_ = -1;
    if (create) throw EFCreateError(Format(kFCreateError, fileName, SystemReason(error)));
    throw EFOpenError(Format(kFOpenError, fileName, SystemReason(error)));
  }
}

TFileStream::TFileStream(int fd, QString fileName, bool removeOnClose)
    : fd_(fd), fileName_(std::move(fileName)), removeOnClose_(removeOnClose) {}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
  if (removeOnClose_) ::unlink(QFile::encodeName(fileName_).constData());
}

std::unique_ptr<TFileStream> TFileStream::CreateTemporary(const QString& directory, const QString& prefix) {
  const QString folder = directory.isEmpty() ? QDir::tempPath() : directory;
  QByteArray pattern = QFile::encodeName(QDir(folder).filePath(prefix + QStringLiteral("XXXXXX")));
  // mkostemp creates the name with O_EXCL and mode 0600: no race with a file or
  // link planted under the same name, and no other user can read the pages.
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    throw EFCreateError(Format(kFCreateError, QFile::decodeName(pattern), SystemReason(error)));
  }
  return std::unique_ptr<TFileStream>(new TFileStream(fd, QFile::decodeName(pattern), true));
}

int64_t TFileStream::Read(void* buffer, int64_t count) {
  int64_t done = 0;
  char* out = static_cast<char*>(buffer);
  while (done < count) {
    const ssize_t n = ::read(fd_, out + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0 ? done : n;
    done += n;
  }
  return done;
}

int64_t TFileStream::Write(const void* buffer, int64_t count) {
  int64_t done = 0;
  const char* in = static_cast<const char*>(buffer);
  while (done < count) {
    const ssize_t n = ::write(fd_, in + done, size_t(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return done > 0 ? done : n;
    done += n;
  }
  return done;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  return ::lseek(fd_, off_t(offset), whence);
}

void TFileStream::SetSize(int64_t size) {
  const int64_t position = Position();
  if (size < 0 || ::ftruncate(fd_, off_t(size)) != 0) {
    const int error = size < 0 ? EINVAL : errno;
    throw EStreamError(Format(kSetSizeError, fileName_, SystemReason(error)));
  }
  if (position > size) Seek(size, soBeginning);
}

}  // namespace rtl
