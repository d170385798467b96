/*
 * Runs the compression and decompression streams against outside references: zlib's own functions,
 * the gzip tool and stored fixtures. The helpers build test bytes, push them through a stream laid
 * over a TMemoryStream and hand back the result as a byte array, so most tests are one comparison
 * of input with output. Compressed output is complete once the stream is finished or destroyed,
 * and a memory stream has to be rewound before it serves as a source. The later tests pin down
 * behaviour at the edges: exact error texts, seeking, progress calls, and a destination that takes
 * no bytes.
 */
#include "rtl/zlib_stream.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>

namespace rtl {
namespace {

// Gives repetitive text that deflate shrinks well. Row 0 is "SEC0;TQBR;100000;0" plus a newline,
// 19 bytes, and no row is shorter.
QByteArray TableLikeBytes(int Rows) {
  QByteArray out;
  for (int i = 0; i < Rows; ++i)
    out += QByteArray("SEC") + QByteArray::number(i % 977) + ";TQBR;" + QByteArray::number(100000 + i * 7) +
           ";" + QByteArray::number(i % 13) + "\n";
  return out;
}

QByteArray NoiseBytes(int Count) {
  // The fixed seed yields the same bytes on each run, so a failure can be repeated. Such noise
  // hardly compresses.
  std::mt19937 random(7);
  QByteArray out(Count, 0);
  for (auto& c : out) c = static_cast<char>(random());
  return out;
}

QByteArray Contents(TMemoryStream& Strm) {
  // Takes the whole stream whatever its position, and copies it, so the result outlives the
  // stream.
  return QByteArray(static_cast<const char*>(Strm.Memory()), static_cast<int>(Strm.Size()));
}

TMemoryStream& Fill(TMemoryStream& Strm, const QByteArray& Bytes) {
  Strm.Write(Bytes.constData(), Bytes.size());
  // Writing leaves the position at the end, where a reader would find nothing. Returning the same
  // stream lets the call stand inside a constructor's argument list.
  Strm.SetPosition(0);
  return Strm;
}

// Reads to the end in pieces of an odd size, so that reads cross the stream's buffers.
QByteArray ReadAll(TStream& Strm, int Piece = 7777) {
  QByteArray out;
  QByteArray piece(Piece, 0);
  for (;;) {
    const int64_t got = Strm.Read(piece.data(), Piece);
    // A count of zero is the sole end mark here; a short read just goes round again.
    if (got == 0) break;
    // The buffer keeps old bytes behind a short read, so only the first got bytes are taken.
    out += piece.left(static_cast<int>(got));
  }
  return out;
}

QByteArray Compress(const QByteArray& Data, TCompressionLevel Level, bool ZlibHeader) {
  TMemoryStream dest;
  {
    // There is no Finish call, so the last output is written when the inner block destroys the
    // stream. Reading dest inside the block would give a cut-off result.
    TCompressionStream strm(Level, dest, ZlibHeader);
    strm.Write(Data.constData(), Data.size());
  }
  return Contents(dest);
}

QByteArray Gzip(const QByteArray& Data, TCompressionLevel Level, const QString& Name = QString()) {
  TMemoryStream dest;
  TgzStream strm(Level, dest, Name);
  strm.Write(Data.constData(), Data.size());
  // The stream is still alive when dest is read below, so the rest of the data and the trailer
  // must be forced out here.
  strm.Finish();
  return Contents(dest);
}

QByteArray Gunzip(const QByteArray& File) {
  TMemoryStream source;
  // A damaged file may throw from the constructor or from a later read; both happen inside this
  // helper, so callers need one try block.
  TungzStream strm(Fill(source, File));
  return ReadAll(strm);
}

QByteArray ReadFixture(const char* Name) {
  QFile file(QStringLiteral(VYX_TEST_DATA "/zlib/") + QString::fromLatin1(Name));
  // ASSERT_TRUE cannot be used in a function that returns a value. After a failed open the result
  // is empty.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << Name;
  return file.readAll();
}

int RunGzip(const QStringList& Arguments, QByteArray* Output = nullptr) {
  QProcess gzip;
  gzip.start(QStringLiteral("gzip"), Arguments);
  // Covers a tool that does not start as well as one that runs over 30 seconds. Output is then
  // left untouched.
  if (!gzip.waitForFinished(30000)) return -1;
  if (Output) *Output = gzip.readAllStandardOutput();
  return gzip.exitCode();
}

const TCompressionLevel kLevels[] = {clNone, clFastest, clDefault, clMax};

TEST(ZlibStream, RawAndZlibFramingRoundTripAtEveryLevel) {
  // Joins compressible text with noise, so one stream carries both kinds of data.
  const QByteArray data = TableLikeBytes(20000) + NoiseBytes(70000);
  for (bool zlibHeader : {false, true})
    for (auto level : kLevels) {
      const QByteArray packed = Compress(data, level, zlibHeader);
      // zlib's one-shot inflate agrees on the framing.
      z_stream z{};
      // Negative window bits tell zlib to expect raw deflate, with no header or checksum; 15
      // expects the zlib wrapper.
      ASSERT_EQ(inflateInit2(&z, zlibHeader ? 15 : -15), Z_OK);
      // The 16 spare bytes leave room for slightly too long a result to show in total_out.
      QByteArray out(data.size() + 16, 0);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
      z.avail_in = packed.size();
      z.next_out = reinterpret_cast<Bytef*>(out.data());
      z.avail_out = out.size();
      EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END) << level << zlibHeader;
      EXPECT_EQ(out.left(static_cast<int>(z.total_out)), data);
      inflateEnd(&z);

      TMemoryStream source;
      TDecompressionStream strm(Fill(source, packed), zlibHeader);
      EXPECT_EQ(ReadAll(strm), data) << level << zlibHeader;
      // Asked after reading to the end, Size gives the unpacked length, not that of the source.
      EXPECT_EQ(strm.Size(), data.size());
    }
}

TEST(ZlibStream, LevelsMapToZlibLevels) {
  const QByteArray data = TableLikeBytes(5000);
  const QByteArray stored = Compress(data, clNone, false);
  EXPECT_GT(stored.size(), data.size());  // level 0 stores
  EXPECT_LT(Compress(data, clMax, false).size(), Compress(data, clFastest, false).size());
  // clDefault is zlib's default level, 6.
  uLongf size = compressBound(data.size());
  // compressBound gives the worst case. compress2 then overwrites size with the real length, which
  // the last line uses to trim the array.
  QByteArray expected(static_cast<int>(size), 0);
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(expected.data()), &size,
                      reinterpret_cast<const Bytef*>(data.constData()), data.size(), 6),
            Z_OK);
  // compress2 writes the zlib wrapper, so the header flag must be true for the bytes to match.
  EXPECT_EQ(Compress(data, clDefault, true), expected.left(static_cast<int>(size)));
}

TEST(ZlibStream, GzipFilesWePassTheGzipTool) {
  const QByteArray data = TableLikeBytes(30000);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (auto level : kLevels)
    for (const QString& name : {QString(), QStringLiteral("ticks.csv")}) {
      const QByteArray file = Gzip(data, level, name);
      const QString path = dir.filePath(QStringLiteral("out.gz"));
      QFile out(path);
      ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
      out.write(file);
      // Closing flushes the file before another process opens it.
      out.close();
      EXPECT_EQ(RunGzip({QStringLiteral("-t"), path}), 0) << level;
      QByteArray unpacked;
      EXPECT_EQ(RunGzip({QStringLiteral("-dc"), path}, &unpacked), 0);
      EXPECT_EQ(unpacked, data) << level;
      EXPECT_EQ(Gunzip(file), data) << level;

      // Ten fixed bytes: the mark 1F 8B, method 8, flags, four zero time bytes, extra flags and
      // the system byte. Flag 08 announces a name, which follows with its closing null, making 20
      // bytes for "ticks.csv".
      const QByteArray header = name.isEmpty() ? QByteArray::fromHex("1F8B080000000000000B")
                                               : QByteArray::fromHex("1F8B080800000000000B") + "ticks.csv" + '\0';
      EXPECT_EQ(file.left(header.size()), header);
      const auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), data.size()));
      uint32_t trailer[2];
      // The last eight bytes hold the CRC and then the unpacked length, both little-endian.
      // Copying them into native words matches on a little-endian machine.
      std::memcpy(trailer, file.constData() + file.size() - 8, 8);
      EXPECT_EQ(trailer[0], crc);
      EXPECT_EQ(trailer[1], static_cast<uint32_t>(data.size()));
    }
}

TEST(ZlibStream, ReadsFilesOfTheGzipTool) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("plain.txt"));
  const QByteArray data = TableLikeBytes(12000) + NoiseBytes(3000);
  QFile in(path);
  ASSERT_TRUE(in.open(QIODevice::WriteOnly));
  in.write(data);
  in.close();
  for (const char* level : {"-1", "-6", "-9"}) {
    QByteArray file;
    // With -c the tool writes to standard output and keeps plain.txt for the next level.
    ASSERT_EQ(RunGzip({QString::fromLatin1(level), QStringLiteral("-c"), path}, &file), 0);
    TMemoryStream source;
    TungzStream strm(Fill(source, file));
    // Asked before any Read, so the name must be available without unpacking data.
    EXPECT_EQ(strm.FileName(), QStringLiteral("plain.txt"));
    EXPECT_EQ(ReadAll(strm), data) << level;
    // The checksum covers what has been read so far, so it is compared after the last byte.
    EXPECT_EQ(strm.CRC(), static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.constData()), data.size())));
  }
}

TEST(ZlibStream, ReadsCommittedFixtures) {
  const QByteArray text = ReadFixture("table.txt");
  // A fixture that failed to open comes back empty, and empty results could then compare equal.
  ASSERT_FALSE(text.isEmpty());
  TMemoryStream raw;
  TDecompressionStream rawStrm(Fill(raw, ReadFixture("table_level1.deflate")), false);
  EXPECT_EQ(ReadAll(rawStrm), text);

  TMemoryStream gz;
  TungzStream gzStrm(Fill(gz, ReadFixture("named_commented.gz")));
  EXPECT_EQ(gzStrm.FileName(), QStringLiteral("quotes.csv"));
  EXPECT_EQ(gzStrm.Comments(), QStringLiteral("end of day"));
  EXPECT_EQ(ReadAll(gzStrm), text);
}

TEST(ZlibStream, DamagedGzipFilesGiveTheirErrorText) {
  const QByteArray good = Gzip(TableLikeBytes(300), clDefault);
  QByteArray badCrc = good;
  // With no name the header is 10 bytes, so deflate data starts at offset 10 and the trailer fills
  // the last 8. Flipping one bit of the first CRC byte is sure to change it.
  badCrc[badCrc.size() - 8] = static_cast<char>(badCrc[badCrc.size() - 8] ^ 1);
  QByteArray badLength = good;
  // This is the length's highest byte, zero for so small a text; setting it to 1 adds 16777216.
  badLength[badLength.size() - 1] = 1;
  QByteArray badData = good;
  badData[10] = static_cast<char>(0xFF);  // block type 3 does not exist
  const auto head = [](const char* Hex) { return QByteArray::fromHex(Hex); };
  struct Case {
    const char* what;
    QByteArray file;
    const char* text;
  };
  // The hex rows stop at or spoil one header field each. Flag 04 promises extra data with a
  // two-byte length, of which one byte is given; 08 and 10 promise a name and a comment that never
  // reach their null; 20 is a reserved bit.
  const Case cases[] = {
      {"cut inside the trailer", good.left(good.size() - 3), "Invalid trailer in .gz-file"},
      {"trailer missing", good.left(good.size() - 8), "Invalid trailer in .gz-file"},
      {"wrong CRC", badCrc, "CRC error in .gz-file"},
      {"wrong length", badLength, "Data length mismatch in .gz-file"},
      {"method 7", head("1F8B0700000000000003"), "Invalid encoding method of .gz-file"},
      {"reserved flag", head("1F8B0820000000000003"), "Invalid encoding method of .gz-file"},
      {"no flags byte", head("1F8B08"), "Invalid format of .gz-file"},
      {"short time", head("1F8B080000"), "Invalid format of .gz-file"},
      {"short extra length", head("1F8B080400000000000301"), "Corrupted extra data of .gz-file"},
      {"unended name", head("1F8B0808000000000003") + "name", "Corrupted null-terminated string in .gz-file"},
      {"unended comment", head("1F8B0810000000000003") + "note", "Corrupted null-terminated string in .gz-file"},
      {"bad deflate data", badData, "ZLib error -3: 'data error' in inflate"},
  };
  for (const auto& c : cases) {
    try {
      Gunzip(c.file);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const EDecompressionError& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.text)) << c.what;
    }
  }
}

TEST(ZlibStream, ZlibFramingErrorsGiveZlibsText) {
  TMemoryStream source;
  // Two zero bytes pass zlib's divisible-by-31 header check but name method 0 instead of 8, hence
  // the data error. It must surface in Read, since the constructor stands outside the try block.
  TDecompressionStream strm(Fill(source, QByteArray::fromHex("0000")), true);
  char buffer[16];
  try {
    strm.Read(buffer, sizeof buffer);
    ADD_FAILURE() << "no error";
  } catch (const EDecompressionError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("ZLib error -3: 'data error' in inflate"));
  }
}

TEST(ZlibStream, NonGzipSourceIsPassedThroughUnchanged) {
  // A lone 1F and 1F 8A begin like the gzip mark and then fail it, so bytes already examined must
  // still be delivered. An empty source counts as plain too.
  for (const QByteArray& text : {QByteArray("plain <xml/> text"), QByteArray("x"), QByteArray("\x1f"),
                                 QByteArray("\x1f\x8a rest"), QByteArray()}) {
    TMemoryStream source;
    TungzStream strm(Fill(source, text));
    EXPECT_TRUE(strm.Transparent());
    EXPECT_EQ(ReadAll(strm, 1), text);
  }
}

TEST(ZlibStream, EmptySourceDecompressesToNothing) {
  for (bool zlibHeader : {false, true}) {
    TMemoryStream source;
    TDecompressionStream strm(source, zlibHeader);
    char buffer[8];
    // No input at all is a normal end, even where a zlib header is expected.
    EXPECT_EQ(strm.Read(buffer, sizeof buffer), 0);
  }
}

TEST(ZlibStream, SeekToStartRereadsTheSameBytes) {
  const QByteArray data = TableLikeBytes(15000);
  struct Case {
    const char* what;
    QByteArray file;
    int framing;  // 0 raw, 1 zlib, 2 gzip
  };
  // The plain row uses framing 2 as well, which covers rewinding a gzip reader that passes its
  // source through.
  const Case cases[] = {{"raw", Compress(data, clFastest, false), 0},
                        {"zlib", Compress(data, clDefault, true), 1},
                        {"gzip", Gzip(data, clMax, QStringLiteral("n")), 2},
                        {"plain", data, 2}};
  for (const auto& c : cases) {
    TMemoryStream source;
    Fill(source, c.file);
    std::unique_ptr<TDecompressionStream> strm;
    if (c.framing == 2)
      strm = std::make_unique<TungzStream>(source);
    else
      strm = std::make_unique<TDecompressionStream>(source, c.framing == 1);
    QByteArray first(100000, 0);
    // 15000 rows of at least 19 bytes exceed 285000, so this read stops midway and the rewind
    // starts from a half-unpacked state.
    ASSERT_EQ(strm->Read(first.data(), first.size()), first.size()) << c.what;
    EXPECT_EQ(strm->Seek(0, soBeginning), 0) << c.what;
    EXPECT_EQ(ReadAll(*strm), data) << c.what;
    EXPECT_EQ(strm->Seek(0, soBeginning), 0);
    // A forward seek drops bytes; a backward one other than to 0 changes nothing.
    EXPECT_EQ(strm->Seek(5000, soCurrent), 5000) << c.what;
    // From 5000 this drops another 7000 bytes.
    EXPECT_EQ(strm->Seek(12000, soBeginning), 12000) << c.what;
    // The refused seek reports the unchanged position, and the next read proves that nothing
    // moved.
    EXPECT_EQ(strm->Seek(100, soBeginning), 12000) << c.what;
    EXPECT_EQ(ReadAll(*strm), data.mid(12000)) << c.what;
  }
}

TEST(ZlibStream, CompressionSeekAndRate) {
  const QByteArray data = TableLikeBytes(4000);
  TMemoryStream dest;
  TCompressionStream strm(clDefault, dest, false);
  // Before any input the rate is zero rather than a division by zero.
  EXPECT_EQ(strm.CompressionRate(), 0.0f);
  strm.Write(data.constData(), 1000);
  // A compressor cannot rewind: the call just reports how many unpacked bytes were written, here
  // 1000.
  EXPECT_EQ(strm.Seek(0, soBeginning), 1000);
  strm.Write(data.constData() + 1000, data.size() - 1000);
  EXPECT_EQ(strm.Seek(-5, soEnd), data.size());
  strm.Finish();
  // The rate is the percentage saved: 1000 bytes packed into 250 would give 75. Finish comes first
  // because dest grows until then.
  EXPECT_FLOAT_EQ(strm.CompressionRate(), float((1.0 - double(dest.Size()) / data.size()) * 100.0));
}

TEST(ZlibStream, ProgressFiresPerFullBuffer) {
  const QByteArray data = NoiseBytes(5 * TCustomZlibStream::kBufferSize + 123);
  TMemoryStream dest;
  int written = 0;
  {
    TCompressionStream strm(clNone, dest, false);
    strm.SetOnProgress([&](TCustomZlibStream&) { ++written; });
    strm.Write(data.constData(), data.size());
  }
  // Rounds down: the final partial buffer written at the end does not fire.
  EXPECT_EQ(written, dest.Size() / TCustomZlibStream::kBufferSize);
  int read = 0;
  dest.SetPosition(0);
  TDecompressionStream strm(dest, false);
  strm.SetOnProgress([&](TCustomZlibStream&) { ++read; });
  EXPECT_EQ(ReadAll(strm), data);
  // Rounds up: the last partial refill fires too. Five full buffers and a part give 5 calls when
  // writing and 6 when reading.
  EXPECT_EQ(read, (dest.Size() + TCustomZlibStream::kBufferSize - 1) / TCustomZlibStream::kBufferSize);
}

TEST(ZlibStream, WrongDirectionIsRefused) {
  TMemoryStream dest;
  TCompressionStream out(clDefault, dest);
  char byte = 0;
  try {
    // The exception class follows the stream's direction, though both texts share the same class
    // name.
    out.Read(&byte, 1);
    ADD_FAILURE();
  } catch (const ECompressionError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TZLibStream does not support Read method"));
  }
  TDecompressionStream in(dest);
  try {
    in.Write(&byte, 1);
    ADD_FAILURE();
  } catch (const EDecompressionError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("TZLibStream does not support Write method"));
  }
}

// A destination that refuses every byte.
class TFullStream : public TMemoryStream {
public:
  // Reports zero bytes taken instead of throwing, so the compressor has to notice the short count
  // itself.
  int64_t Write(const void*, int64_t) override { return 0; }
};

TEST(ZlibStream, FailedFinishReportsTheWriteErrorAndEndsDeflate) {
  TFullStream dest;
  const QByteArray data = TableLikeBytes(100);
  TCompressionStream strm(clDefault, dest, false);
  // The packed form of 100 rows is small enough to stay buffered, so this call succeeds and the
  // failure waits for Finish.
  strm.Write(data.constData(), data.size());
  EXPECT_THROW(strm.Finish(), EWriteError);  // the sanitizer build shows deflate's state freed
}

}  // namespace
}  // namespace rtl
