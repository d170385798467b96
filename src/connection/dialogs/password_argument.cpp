#include "connection/dialogs/password_argument.h"

#include "connection/dialogs/secret_text.h"
#include "rtl/command_line.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace connection {
namespace {

constexpr qint64 kMaxPasswordFileSize = 4096;

// Closes a descriptor when the reading ends, whichever way it ends.
class FileDescriptor {
public:
  explicit FileDescriptor(int Fd) : fFd(Fd) {}
  ~FileDescriptor() {
    if (fFd >= 0) ::close(fFd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fFd; }

private:
  int fFd;
};

// The start and end of the argument area from /proc/self/stat (fields 48 and
// 49). The command name in field 2 may hold blanks and parentheses, so the
// fields are counted from the last ')'.
bool ArgumentArea(uint64_t& Start, uint64_t& End) {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  const qsizetype close = text.lastIndexOf(')');
  if (close < 0) return false;
  const QList<QByteArray> fields = text.mid(close + 2).trimmed().split(' ');
  // fields[0] is field 3, so field N is fields[N - 3].
  if (fields.size() < 47) return false;
  bool okStart = false, okEnd = false;
  Start = fields[45].toULongLong(&okStart);
  End = fields[46].toULongLong(&okEnd);
  return okStart && okEnd && End > Start && End - Start < (uint64_t(1) << 24);
}

}  // namespace

QString DequotedText(const QString& Value) {
  if (Value.isEmpty() || (Value[0] != u'"' && Value[0] != u'\'')) return Value;
  const QChar quote = Value[0];
  QString result;
  result.reserve(Value.size());
  for (qsizetype i = 1; i < Value.size(); ++i) {
    if (Value[i] == quote) {
      if (i + 1 < Value.size() && Value[i + 1] == quote) {
        result += quote;
        ++i;
        continue;
      }
      break;
    }
    result += Value[i];
  }
  return result;
}

bool ReadPasswordFile(const QString& Path, QString& Password, QString& Reason) {
  Password.clear();
  const QByteArray name = QFile::encodeName(Path);
  // O_NOFOLLOW: a link could point anywhere; the checks below are made on the
  // very file that was opened, so it cannot be swapped between check and read.
  FileDescriptor fd(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    Reason = errno == ELOOP ? QStringLiteral("it is a symbolic link") : QStringLiteral("it cannot be opened");
    return false;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    Reason = QStringLiteral("its attributes cannot be read");
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    Reason = QStringLiteral("it is not a regular file");
    return false;
  }
  if (info.st_uid != ::geteuid()) {
    Reason = QStringLiteral("it belongs to another user");
    return false;
  }
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    Reason = QStringLiteral("other users may read or change it");
    return false;
  }
  if (info.st_size > kMaxPasswordFileSize) {
    Reason = QStringLiteral("it is too long for a password file");
    return false;
  }
  QByteArray bytes(kMaxPasswordFileSize + 1, '\0');
  qsizetype filled = 0;
  while (filled < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      WipeBytes(bytes);
      Reason = QStringLiteral("it cannot be read");
      return false;
    }
    if (n == 0) break;
    filled += n;
  }
  if (filled > kMaxPasswordFileSize) {
    WipeBytes(bytes);
    Reason = QStringLiteral("it is too long for a password file");
    return false;
  }
  qsizetype end = 0;
  while (end < filled && bytes[end] != '\n' && bytes[end] != '\r') ++end;
  Password = QString::fromUtf8(bytes.constData(), end);
  WipeBytes(bytes);
  return true;
}

int ScrubSwitchValues(const QString& Name) {
  uint64_t start = 0, end = 0;
  if (!ArgumentArea(start, end)) return -1;
  // The area is read and written through /proc/self/mem, so an address that
  // is not what it should be gives an error instead of a stray write.
  FileDescriptor mem(::open("/proc/self/mem", O_RDWR | O_CLOEXEC));
  if (mem.get() < 0) return -1;
  QByteArray area(qsizetype(end - start), '\0');
  if (::pread(mem.get(), area.data(), size_t(area.size()), off_t(start)) != ssize_t(area.size())) return -1;

  struct Argument {
    qsizetype offset;
    qsizetype length;
  };
  QList<Argument> arguments;
  for (qsizetype at = 0; at < area.size();) {
    qsizetype stop = area.indexOf('\0', at);
    if (stop < 0) stop = area.size();
    arguments.append({at, stop - at});
    at = stop + 1;
  }

  int scrubbed = 0;
  bool failed = false;
  for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
    const Argument& sw = arguments[i];
    if (!rtl::IsCmdLineSwitch(QString::fromLocal8Bit(area.constData() + sw.offset, sw.length), Name)) continue;
    const Argument& value = arguments[i + 1];
    if (value.length == 0 || area[value.offset] == '@') continue;
    const QByteArray zeros(value.length, '\0');
    if (::pwrite(mem.get(), zeros.constData(), size_t(zeros.size()), off_t(start + uint64_t(value.offset))) ==
        ssize_t(zeros.size()))
      ++scrubbed;
    else
      failed = true;
  }
  WipeBytes(area);
  return failed ? -1 : scrubbed;
}

}  // namespace connection
