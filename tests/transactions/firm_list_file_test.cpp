/*
 * Checks that a firm list file survives both directions: bytes in either encoding are read into
 * trimmed, non-empty lines, and a written list comes back sorted. Each test works in its own
 * temporary folder, which is removed with its contents at the end.
 */
#include "transactions/firm_list_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "rtl/exceptions.h"

using namespace transactions;

namespace {

// The same firms.txt is overwritten on each call. The QFile destructor closes it on return, so the
// bytes are on disk before the caller reads them.
QString WriteBytes(const QTemporaryDir& Folder, const QByteArray& Bytes) {
  const QString path = Folder.filePath(QStringLiteral("firms.txt"));
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(Bytes);
  return path;
}

}  // namespace

TEST(FirmListFile, ReadsUtf8OrWindows1251AndTrimsTheLines) {
  QTemporaryDir folder;
  struct Case {
    QByteArray Bytes;
    QStringList Firms;
  };
  // The last but one case cannot be UTF-8, as 0xD4 needs a continuation byte and 0xC8 is none.
  const Case cases[] = {
      {"MC0002000000\r\n  MC0001000000 \n\n", {"MC0002000000", "MC0001000000"}},
      {"\xEF\xBB\xBF\xD0\xA4\xD0\x98\xD0\xA0\xD0\x9C\n", {QStringLiteral("ФИРМ")}},  // UTF-8 with its mark
      {"\xD4\xC8\xD0\xCC\r\nMC01", {QStringLiteral("ФИРМ"), "MC01"}},              // Windows-1251
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadFirmListFile(WriteBytes(folder, c.Bytes)), c.Firms) << c.Bytes.toStdString();
}

TEST(FirmListFile, WritesSortedUtf8ThatReadsBack) {
  QTemporaryDir folder;
  const QString path = folder.filePath(QStringLiteral("saved.txt"));
  WriteFirmListFile(path, {"MC03", QStringLiteral("ФИРМ"), "MC01"});
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("MC01\nMC03\n\xD0\xA4\xD0\x98\xD0\xA0\xD0\x9C\n"));
  EXPECT_EQ(ReadFirmListFile(path), (QStringList{"MC01", "MC03", QStringLiteral("ФИРМ")}));
}

TEST(FirmListFile, RefusesAMissingOrOversizedFile) {
  QTemporaryDir folder;
  EXPECT_THROW(ReadFirmListFile(folder.filePath(QStringLiteral("none.txt"))), rtl::Exception);
  // One byte above the limit.
  EXPECT_THROW(ReadFirmListFile(WriteBytes(folder, QByteArray(kMaxFirmListFileSize + 1, 'M'))), rtl::Exception);
}
