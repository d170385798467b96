/*
 * Tests a file write that either replaces the old content completely or leaves it as it was. Most
 * tests write a first version into a temporary folder, write again, and then compare the content
 * and often the folder listing, where a leftover temporary file would show. Failures are provoked
 * by a fault object that lasts as long as its scope, so later writes work again.
 */
#include "rtl/safe_file.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "rtl/exceptions.h"

namespace {

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  // A file that cannot be opened reads as empty. The tests compare with non-empty content, so a
  // lost file still fails them.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hidden files are listed too, so a leftover whose name starts with a dot is noticed.
QStringList FolderEntries(const QString& Folder) { return QDir(Folder).entryList(QDir::Files | QDir::Hidden); }

}  // namespace

TEST(SafeFile, ReplacesTheFileAndLeavesNothingBehind) {
  QTemporaryDir dir;
  const QString path = dir.filePath("config.xml");
  rtl::WriteFileSafely(path, "first");
  rtl::WriteFileSafely(path, "second, longer");
  EXPECT_EQ(ReadAll(path), QByteArray("second, longer"));
  EXPECT_EQ(FolderEntries(dir.path()), QStringList{"config.xml"});
}

TEST(SafeFile, AFailedWriteLeavesTheOldFileWhole) {
  QTemporaryDir dir;
  const QString path = dir.filePath("profile.xml");
  rtl::WriteFileSafely(path, "the previous settings");
  // Each limit is below the length of the new text, so the write cannot finish.
  for (qint64 failAfter : {0, 3, 10}) {
    rtl::ScopedSafeWriteFault fault(failAfter);
    EXPECT_THROW(rtl::WriteFileSafely(path, "new settings that never arrive"), rtl::EWriteError) << failAfter;
    EXPECT_EQ(ReadAll(path), QByteArray("the previous settings")) << failAfter;
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"profile.xml"}) << failAfter;
  }
  rtl::WriteFileSafely(path, "after the fault");
  EXPECT_EQ(ReadAll(path), QByteArray("after the fault"));
}

// Each step of the write can fail; none costs the old file or leaves a temporary one.
TEST(SafeFile, AFailureAtEachStepLeavesTheOldFileWhole) {
  struct Case {
    rtl::TSafeWriteStep step;
    bool createError;
  };
  // The flag says which exception is due: a failure to open is a create error, while a failure to
  // write or commit is a write error.
  const Case cases[] = {{rtl::swsOpen, true}, {rtl::swsWrite, false}, {rtl::swsCommit, false}};
  QTemporaryDir dir;
  const QString path = dir.filePath("Snapshot.bin");
  rtl::WriteFileSafely(path, "the previous snapshot");
  for (const Case& c : cases) {
    rtl::ScopedSafeWriteFault fault(c.step);
    try {
      rtl::WriteFileSafely(path, "a new snapshot that never arrives");
      ADD_FAILURE() << int(c.step);
    } catch (const rtl::EFCreateError&) {
      EXPECT_TRUE(c.createError) << int(c.step);
    } catch (const rtl::EWriteError&) {
      EXPECT_FALSE(c.createError) << int(c.step);
    }
    EXPECT_EQ(ReadAll(path), QByteArray("the previous snapshot")) << int(c.step);
    EXPECT_EQ(FolderEntries(dir.path()), QStringList{"Snapshot.bin"}) << int(c.step);
  }
  rtl::WriteFileSafely(path, "after the faults");
  EXPECT_EQ(ReadAll(path), QByteArray("after the faults"));
}

TEST(SafeFile, MissingFolderIsACreateError) {
  QTemporaryDir dir;
  EXPECT_THROW(rtl::WriteFileSafely(dir.filePath("gone/config.xml"), "x"), rtl::EFCreateError);
}

TEST(SafeFile, KeepsThePermissionsOfTheFileItReplaces) {
  QTemporaryDir dir;
  const QString path = dir.filePath("config.xml");
  rtl::WriteFileSafely(path, "a");
  // A new file that takes over the name does not inherit these rights by itself; the second write
  // has to carry them across.
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  rtl::WriteFileSafely(path, "b");
  EXPECT_TRUE(QFile::permissions(path) & QFile::ReadOther);
}

TEST(SafeFile, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  QTemporaryDir dir;
  const QString target = dir.filePath("real.ini");
  const QString link = dir.filePath("settings.ini");
  rtl::WriteFileSafely(target, "old");
  ASSERT_TRUE(QFile::link(target, link));
  // Putting a new file in place of the link's own path would destroy the link, so the write has to
  // go to the file it points to.
  rtl::WriteFileSafely(link, "new");
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(ReadAll(target), QByteArray("new"));
  EXPECT_EQ(ReadAll(link), QByteArray("new"));
}
