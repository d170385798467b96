// The download's chunk checks and the saving of a received file, without a
// connection: chunks are handed in as the external-data jobs would bring them.
#include "connection/update/download.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "connection/update/update_test_kit.h"
#include "rtl/date_time.h"

namespace {

using namespace connection;
using namespace updatetest;

// Feeds the package to the download in chunks of at most ChunkSize, as the
// worker would, and saves each completed file; the first error's text.
QString Feed(TUpdateDownload& Download, const QByteArray& Package, int ChunkSize = 10240) {
  // Both the chunk checks and the saving run inside the try, so a test sees whichever refuses
  // first as plain text; an empty text means that everything was taken.
  try {
    for (TUpdatedFile* file = Download.NextFile(); file; file = Download.NextFile()) {
      bool complete = false;
      // Only AcceptChunk's true or an exception ends this loop. The offsets run from the file's
      // place in the package, not from zero.
      for (uint32_t at = file->ZipOffset(); !complete; at += uint32_t(ChunkSize)) {
        // The last chunk is cut to what is left: 70000 stored bytes at offset 0 go as six chunks
        // of 10240 and one of 8560. The sum is taken in 64 bits so that it cannot wrap.
        const int n = int(std::min<int64_t>(ChunkSize, int64_t(file->ZipOffset()) + file->ZipSize() - at));
        complete = Download.AcceptChunk(TUpdateDownload::TagOf(file), at, Package.mid(int(at), n));
      }
      Download.SaveFile(*file);
    }
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return QString();
}

TEST(UpdateDownload, StoredAndDeflatedFilesLandVerifiedWithTheirTime) {
  UpdaterFixture f;
  QByteArray big(70000, '\0');
  // The i >> 7 term changes the pattern from one 128-byte block to the next, so chunks put in the
  // wrong place would not compare equal.
  for (int i = 0; i < big.size(); ++i) big[i] = char((i * 131) ^ (i >> 7));
  const QByteArray text = QByteArray("Trading hours and board notices.\n").repeated(900);
  const Built list = BuildList({{"bin/tool.so", big, 0}, {"docs/notes.txt", text, 8}});
  f.Offer(list);
  f.Updater->CheckApplicationUptodate();  // counts the wanted size; the scripted download answers 2
  TUpdateDownload download(*f.Updater);
  EXPECT_EQ(Feed(download, list.Package), QString());
  // The count is in packed bytes: both files were wanted, so it ends at the size of the whole
  // package.
  EXPECT_EQ(download.DownloadedSize(), uint32_t(list.Package.size()));
  EXPECT_EQ(ReadFile(f.Env.Update + "bin/tool.so"), big);
  EXPECT_EQ(ReadFile(f.Env.Update + "docs/notes.txt"), text);
  const TUpdatedFile* notes = f.Updater->Files().Find("docs/notes.txt");
  EXPECT_TRUE(notes->Downloaded());
  EXPECT_EQ(notes->Data(), nullptr);
  EXPECT_EQ(QFileInfo(f.Env.Update + "docs/notes.txt").lastModified(), rtl::ToQDateTime(notes->DateTime()));
  // Saved once, they are offered for installation at the next check.
  f.Offer(list);
  // Forget the first check's questions, so that the count and the index below speak of the second
  // check alone.
  f.Prompts.Asked.clear();
  f.Prompts.FilesAnswer = 1;
  f.Updater->CheckApplicationUptodate();
  ASSERT_EQ(f.Prompts.Asked.size(), 1);
  EXPECT_TRUE(f.Prompts.Asked[0].startsWith("files: Install new version"));
}

TEST(UpdateDownload, CraftedChunksAreRefused) {
  struct Case {
    const char* name;
    // Hands in the chunks; the error's text.
    std::function<void(TUpdateDownload&, TZarelUpdater& Updater, const QByteArray& Package)> feed;
    const char* error;
  };
  // The package is 600 bytes, a.bin at 0 and b.bin at 300, and a.bin is the current file when a
  // case runs.
  const Case cases[] = {
      {"unknown tag", [](TUpdateDownload& D, TZarelUpdater&, const QByteArray& P) { D.AcceptChunk(12345, 0, P.left(10)); },
       "Invalid file ref 12345"},
      {"empty chunk",
       [](TUpdateDownload& D, TZarelUpdater& U, const QByteArray&) { D.AcceptChunk(TUpdateDownload::TagOf(U.Files().Find("a.bin")), 0, {}); },
       "Premature end of file \"a.bin\""},
      {"wrong offset",
       [](TUpdateDownload& D, TZarelUpdater& U, const QByteArray& P) {
         D.AcceptChunk(TUpdateDownload::TagOf(U.Files().Find("a.bin")), 10, P.mid(10, 10));
       },
       "Sequence error receiving file \"a.bin\""},
      {"another file than the current one",
       [](TUpdateDownload& D, TZarelUpdater& U, const QByteArray& P) {
         // The chunk itself is right for b.bin; it is refused because a.bin has not been received
         // yet.
         TUpdatedFile* second = U.Files().Find("b.bin");
         D.AcceptChunk(TUpdateDownload::TagOf(second), second->ZipOffset(), P.mid(int(second->ZipOffset()), 10));
       },
       "Sequence error receiving file \"b.bin\""},
      {"longer than the rest",
       [](TUpdateDownload& D, TZarelUpdater& U, const QByteArray& P) {
         TUpdatedFile* first = U.Files().Find("a.bin");
         // This hands in 301 bytes for a 300-byte file; the extra one is the first byte of b.bin,
         // so it is really there.
         D.AcceptChunk(TUpdateDownload::TagOf(first), 0, P.left(int(first->ZipSize()) + 1));
       },
       "Extra data received for file \"a.bin\""},
  };
  for (const auto& c : cases) {
    UpdaterFixture f;
    const Built list = BuildList({{"a.bin", QByteArray(300, 'a'), 0}, {"b.bin", QByteArray(300, 'b'), 0}});
    f.Offer(list);
    TUpdateDownload download(*f.Updater);
    // The download has to have a current file before chunks are handed in, or the cases would not
    // test what they name.
    TUpdatedFile* first = download.NextFile();
    ASSERT_EQ(first->Name(), "a.bin");
    try {
      c.feed(download, *f.Updater, list.Package);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EUpdateError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.error)) << c.name;
    }
  }
}

TEST(UpdateDownload, SavingChecksMethodAndCrc) {
  struct Case {
    const char* name;
    QByteArray from, to;  // a change to the list's text
    const char* error;
  };
  // The blank before CRC and Size matters: it keeps the change from hitting ZipCRC and ZipSize,
  // which hold the same values for a single stored file. The list is signed after the change, so
  // only the saving can object.
  const Case cases[] = {
      {"crc", " CRC=\"" + QByteArray::number(Crc(QByteArray(300, 'a')), 16) + "\"", " CRC=\"0\"",
       "CRC error for file \"a.bin\""},
      {"method", "ZipMethod=\"0\"", "ZipMethod=\"12\"", "Unknown compression method 12 for file \"a.bin\""},
      {"digest", "SHA256=\"", "SHA256=\"0", "The downloaded file \"a.bin\" does not match the SHA-256"},
      {"short data", " Size=\"300\"", " Size=\"301\"", "Stream read error"},
  };
  for (const auto& c : cases) {
    UpdaterFixture f;
    Built list = BuildList({{"a.bin", QByteArray(300, 'a'), 0}});
    list.List.replace(c.from, c.to);
    f.Offer(list);
    TUpdateDownload download(*f.Updater);
    const QString error = Feed(download, list.Package);
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << c.name << ": " << error.toStdString();
    EXPECT_FALSE(f.Updater->Files().Find("a.bin")->Downloaded()) << c.name;
  }
}

}  // namespace
