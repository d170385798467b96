/*
 * Reads a firm list into trimmed, non-empty identifiers and writes one back sorted. Reading checks
 * the size before and after loading, then decodes, then splits into lines; duplicates are kept in
 * both directions.
 */
#include "transactions/firm_list_file.h"

#include <QFile>
#include <QStringDecoder>

#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/safe_file.h"

namespace transactions {

QStringList ReadFirmListFile(const QString& Path) {
  QFile file(Path);
  if (!file.open(QIODevice::ReadOnly))
    throw rtl::Exception(rtl::Format("Cannot open the firm list %s: %s", Path, file.errorString()));
  if (file.size() > kMaxFirmListFileSize)
    throw rtl::Exception(rtl::Format("The file %s is too large for a firm list", Path));
  // One byte beyond the bound tells a file that grew while being read.
  const QByteArray bytes = file.read(kMaxFirmListFileSize + 1);
  if (bytes.size() > kMaxFirmListFileSize)
    throw rtl::Exception(rtl::Format("The file %s is too large for a firm list", Path));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (utf8.hasError()) text = rtl::AnsiToUnicode(bytes);
  // Trimming does not remove a byte order mark, which would otherwise stay part of the first
  // identifier.
  if (text.startsWith(QChar(u'\uFEFF'))) text.remove(0, 1);
  QStringList firms;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    // Also removes the carriage return that Windows line ends leave after the split.
    const QString firm = line.trimmed();
    if (!firm.isEmpty()) firms << firm;
  }
  return firms;
}

void WriteFirmListFile(const QString& Path, QStringList Firms) {
  // Firms is a copy, so the caller's list keeps its order. An empty list writes an empty file.
  Firms.sort();
  QByteArray bytes;
  for (const QString& firm : Firms) bytes += firm.toUtf8() + '\n';
  rtl::WriteFileSafely(Path, bytes);
}

}  // namespace transactions
