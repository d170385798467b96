/*
 * Checks the memory and file streams against the same contract: Read may return fewer bytes than
 * asked, while ReadBuffer and WriteBuffer raise unless the whole count is moved. The file tests
 * work in a temporary directory and also cover open errors, share modes and self-deleting
 * temporary files. Streams are closed by leaving a block wherever the next step needs the file
 * released.
 */
#include "rtl/streams.h"

#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace rtl;

TEST(MemoryStream, WritesGrowAndReadsStopAtTheEnd) {
  TMemoryStream m;
  m.WriteBuffer("hello", 5);
  EXPECT_EQ(m.Size(), 5);
  EXPECT_EQ(m.Position(), 5);
  // Storage is reserved in larger steps than the data needs: five bytes already give 8192.
  EXPECT_EQ(m.Capacity(), 8192);
  m.SetPosition(3);
  char buf[8] = {};
  // Position 3 of 5 leaves two bytes, so a request for eight is cut to two.
  EXPECT_EQ(m.Read(buf, 8), 2);
  EXPECT_EQ(QByteArray(buf, 2), QByteArray("lo"));
  m.SetPosition(3);
  EXPECT_THROW(m.ReadBuffer(buf, 3), rtl::EReadError);
}

TEST(MemoryStream, WritingPastTheEndFillsTheGapWithZeros) {
  TMemoryStream m;
  m.WriteBuffer("ab", 2);
  m.SetPosition(5);
  m.WriteBuffer("c", 1);
  ASSERT_EQ(m.Size(), 6);
  // The explicit length keeps the embedded zeros; without it the literal would end after "ab".
  EXPECT_EQ(QByteArray(static_cast<const char*>(m.Memory()), 6), QByteArray("ab\0\0\0c", 6));
}

TEST(MemoryStream, NegativePositionWritesNothing) {
  TMemoryStream m;
  m.WriteBuffer("ab", 2);
  // Position 2 minus 10 gives -8. Seek accepts that, and the error comes with the write.
  m.Seek(-10, soCurrent);
  EXPECT_THROW(m.WriteBuffer("x", 1), rtl::EWriteError);
  EXPECT_EQ(m.Size(), 2);
}

TEST(MemoryStream, ShrinkingMovesThePositionAndClearFreesTheBlock) {
  TMemoryStream m;
  m.WriteBuffer("abcdef", 6);
  m.SetSize(2);
  // The position stood at 6, past the new end, and is pulled back to 2.
  EXPECT_EQ(m.Position(), 2);
  m.Clear();
  EXPECT_EQ(m.Size(), 0);
  EXPECT_EQ(m.Capacity(), 0);
  EXPECT_EQ(m.Memory(), nullptr);
}

TEST(FileStream, RoundTripThroughAFileAndOpenErrors) {
  QTemporaryDir dir;
  const QString name = dir.filePath("data.bin");
  {
    TMemoryStream m;
    m.WriteBuffer("\x01\x02\x03", 3);
    m.SaveToFile(name);
  }
  TMemoryStream back;
  back.LoadFromFile(name);
  EXPECT_EQ(QByteArray(static_cast<const char*>(back.Memory()), int(back.Size())), QByteArray("\x01\x02\x03"));

  try {
    TFileStream missing(dir.filePath("none.bin"), fmOpenRead);
    FAIL() << "opened a missing file";
  } catch (const rtl::EFOpenError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot open file \"") + dir.filePath("none.bin") + "\". "))
        << e.Message().toStdString();
  }
  EXPECT_THROW(TFileStream(dir.filePath("no/such/folder.bin"), fmCreate), rtl::EFCreateError);
}

TEST(FileStream, ReadOnlyStreamRefusesWrites) {
  QTemporaryDir dir;
  const QString name = dir.filePath("r.bin");
  { TFileStream f(name, fmCreate); f.WriteBuffer("abc", 3); }
  TFileStream f(name, fmOpenRead);
  EXPECT_EQ(f.Size(), 3);
  EXPECT_THROW(f.WriteBuffer("x", 1), rtl::EWriteError);
  char buf[4];
  f.ReadBuffer(buf, 3);
  EXPECT_THROW(f.ReadBuffer(buf, 1), rtl::EReadError);
}

TEST(FileStream, ExclusiveShareRefusesASecondOpener) {
  QTemporaryDir dir;
  const QString name = dir.filePath("x.bin");
  { TFileStream f(name, fmCreate); }
  // The exclusive lock lasts as long as this stream, so it must stay alive during both later
  // opens.
  TFileStream first(name, fmOpenReadWrite | fmShareExclusive);
  EXPECT_THROW(TFileStream(name, fmOpenRead | fmShareDenyWrite), rtl::EFOpenError);
  TFileStream unlocked(name, fmOpenRead);  // without a share mode nothing is asked
}

TEST(FileStream, TemporaryFileIsPrivateUniqueAndRemovedWithItsStream) {
  QTemporaryDir dir;
  QString name;
  {
    auto a = TFileStream::CreateTemporary(dir.path());
    auto b = TFileStream::CreateTemporary(dir.path());
    // Copied out because the name is needed after both streams are gone.
    name = a->FileName();
    EXPECT_NE(name, b->FileName());
    EXPECT_TRUE(name.startsWith(dir.path() + "/vyx"));
    struct stat st {};
    ASSERT_EQ(::fstat(a->Handle(), &st), 0);
    // Only the owner may read and write, with no bits for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_uid, ::getuid());
    a->WriteBuffer("page", 4);
    a->SetPosition(0);
    char buf[4];
    a->ReadBuffer(buf, 4);
    EXPECT_EQ(QByteArray(buf, 4), QByteArray("page"));
  }
  EXPECT_FALSE(QFile::exists(name));
  EXPECT_THROW(TFileStream::CreateTemporary(dir.filePath("missing")), rtl::EFCreateError);
}
