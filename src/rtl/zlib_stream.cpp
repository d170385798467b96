/*
 * Compresses and decompresses through zlib as streams laid over another stream, either with the
 * zlib header, as raw deflate, or inside a .gz frame. Both directions share one window, FBuffer:
 * the compressor fills it and writes it out when full, the decompressor refills it when inflate
 * has used it up. A running CRC and a byte count of the uncompressed data go into the .gz trailer
 * on writing and are compared with it on reading. Compressed output is complete once Finish has
 * run, explicitly or from the destructor. The .gz classes handle their header in the constructor,
 * before any deflate data passes.
 */
#include "rtl/zlib_stream.h"

#include "rtl/format.h"
#include "rtl/scope_guard.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace rtl {

namespace {

constexpr const char* kNotSupported = "TZLibStream does not support %s method";
constexpr const char* kInvalidFormat = "Invalid format of .gz-file";
constexpr const char* kInvalidMethod = "Invalid encoding method of .gz-file";
constexpr const char* kCorruptedExtra = "Corrupted extra data of .gz-file";
constexpr const char* kCorruptedString = "Corrupted null-terminated string in .gz-file";
constexpr const char* kInvalidTrailer = "Invalid trailer in .gz-file";
constexpr const char* kCrcError = "CRC error in .gz-file";
constexpr const char* kLengthMismatch = "Data length mismatch in .gz-file";

// The fixed start of a .gz file. The writer copies it whole and may replace the flags at index 3;
// the reader compares the first two bytes to tell .gz data from plain data.
constexpr unsigned char kGzHeader[10] = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0B};
constexpr unsigned char kGzFlagCrc = 0x02, kGzFlagExtra = 0x04, kGzFlagName = 0x08,
                        kGzFlagComment = 0x10, kGzFlagsReserved = 0xE0;
constexpr int kSkipPiece = 4096;
// zlib counts in 32-bit windows: a larger request is fed in slices of this size.
constexpr int64_t kMaxSlice = std::numeric_limits<uInt>::max();

// The text of a zlib result below 0 (Z_NEED_DICT, which no caller here can
// answer, counts as a failure too, since the stream cannot go on).
QString ZlibErrorText(int Code, const char* Call) {
  // errno is copied first, because the calls that build the message may change it.
  if (Code == Z_ERRNO) {
    const int error = errno;
    return Format("Zlib: WinApi error %d: '%s' in %s", error, QString::fromLocal8Bit(std::strerror(error)),
                  QString::fromLatin1(Call));
  }
  // zError looks its text up by code, so it is asked for -6 to -2 and for 2 (Z_NEED_DICT); other
  // codes are reported by number alone.
  if ((Code >= Z_VERSION_ERROR && Code <= Z_STREAM_ERROR) || Code == Z_NEED_DICT)
    return Format("ZLib error %d: '%s' in %s", Code, QString::fromLatin1(zError(Code)), QString::fromLatin1(Call));
  return Format("ZLib error %d in %s", Code, QString::fromLatin1(Call));
}

// Z_OK (0) and Z_STREAM_END (1) pass through, so callers can test for the end of the stream in the
// same expression. E selects the exception of the compressing or decompressing side.
template <class E>
int Check(int Code, const char* Call) {
  if (Code < 0 || Code == Z_NEED_DICT) throw E(ZlibErrorText(Code, Call));
  return Code;
}

int CCheck(int Code, const char* Call) { return Check<ECompressionError>(Code, Call); }
int DCheck(int Code, const char* Call) { return Check<EDecompressionError>(Code, Call); }

int ZlibLevel(TCompressionLevel Level) {
  switch (Level) {
    case clNone: return 0;
    case clFastest: return 1;
    case clMax: return 9;
    case clDefault: break;
  }
  // clDefault lands here, leaving the choice of level to zlib.
  return Z_DEFAULT_COMPRESSION;
}

// Byte order does not depend on the machine: 0x12345678 is stored as 78 56 34 12.
void PutLittleEndian(unsigned char* Target, uint32_t Value) {
  for (int i = 0; i < 4; ++i) Target[i] = static_cast<unsigned char>(Value >> (8 * i));
}

uint32_t GetLittleEndian(const unsigned char* Source) {
  // Each byte is widened to unsigned before its shift; a top byte of 0x80 or more would otherwise
  // be shifted into the sign bit of an int.
  return uint32_t(Source[0]) | uint32_t(Source[1]) << 8 | uint32_t(Source[2]) << 16 | uint32_t(Source[3]) << 24;
}

// Reads until Count bytes arrived or the stream has no more; the bytes read.
int64_t ReadFully(TStream& Strm, void* Buffer, int64_t Count) {
  int64_t done = 0;
  while (done < Count) {
    const int64_t got = Strm.Read(static_cast<char*>(Buffer) + done, Count - done);
    // One Read may deliver less than asked without being at the end, so only a result of zero or
    // below stops the loop. Callers recognise a truncated source by a count below Count.
    if (got <= 0) break;
    done += got;
  }
  return done;
}

}  // namespace

// ---- TCustomZlibStream ------------------------------------------------------

TCustomZlibStream::TCustomZlibStream(TStream& Strm, bool ZlibHeader, bool CrcNeeded)
    : FStrm(&Strm),
      FZRec(std::make_unique<z_stream_s>()),
      FBuffer(std::make_unique<unsigned char[]>(kBufferSize)),
      FCRC(static_cast<uint32_t>(crc32(0, nullptr, 0))),
      fZlibHeader(ZlibHeader),
      fCrcNeeded(CrcNeeded) {}

TCustomZlibStream::~TCustomZlibStream() = default;

void TCustomZlibStream::SetSize(int64_t) {
  throw EZlibError(Format(kNotSupported, QStringLiteral("SetSize")));
}

// Runs once per full window written while compressing and once per refill while decompressing. The
// last, partly filled window of Finish does not report, so short data may compress without any
// call.
void TCustomZlibStream::DoProgress() {
  if (FOnProgress) FOnProgress(*this);
}

// ---- TCompressionStream -----------------------------------------------------

TCompressionStream::TCompressionStream(TCompressionLevel CompressionLevel, TStream& Dest, bool ZlibHeader,
                                       bool CrcNeeded)
    : TCustomZlibStream(Dest, ZlibHeader, CrcNeeded) {
  // The record was created zeroed, which makes zlib use its own allocators. The output window must
  // have room before the first deflate call.
  FZRec->next_out = FBuffer.get();
  FZRec->avail_out = kBufferSize;
  // Negative window bits select raw deflate without zlib's own header and checksum, as a .gz file
  // needs because it brings its own frame.
  if (fZlibHeader)
    CCheck(deflateInit_(FZRec.get(), ZlibLevel(CompressionLevel), ZLIB_VERSION, sizeof(z_stream)), "deflateInit_");
  else
    CCheck(deflateInit2_(FZRec.get(), ZlibLevel(CompressionLevel), Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY,
                         ZLIB_VERSION, sizeof(z_stream)),
           "deflateInit2_");
}

TCompressionStream::~TCompressionStream() {
  if (fFinished) return;
  try {
    Finish();
  } catch (...) {
    // A destructor cannot report; Finish has ended deflate all the same, and a
    // caller that needs the outcome calls Finish itself.
  }
}

void TCompressionStream::Finish() {
  if (fFinished) return;
  // Set before any work, so that a Finish that throws is not repeated by the destructor on a
  // deflate state that has already ended.
  fFinished = true;
  uint32_t totalIn = 0;
  {
    // deflate ends on every way out; the first failure is the one reported.
    ScopeGuard endDeflate([this] { CCheck(deflateEnd(FZRec.get()), "deflateEnd"); });
    FZRec->next_in = nullptr;
    FZRec->avail_in = 0;
    // Z_FINISH must be repeated until Z_STREAM_END. Any other accepted result with a full window
    // means more output is pending, so the window is written and emptied for the next round.
    while (CCheck(deflate(FZRec.get(), Z_FINISH), "deflate") != Z_STREAM_END && FZRec->avail_out == 0) {
      FStrm->WriteBuffer(FBuffer.get(), kBufferSize);
      FZRec->next_out = FBuffer.get();
      FZRec->avail_out = kBufferSize;
      DoProgress();
    }
    // The stream can end with the window partly or exactly full; avail_out is then the unused
    // part, and everything before it still has to be written.
    if (FZRec->avail_out < uInt(kBufferSize)) FStrm->WriteBuffer(FBuffer.get(), kBufferSize - FZRec->avail_out);
    totalIn = static_cast<uint32_t>(FZRec->total_in);
  }
  // The trailer must follow the last deflate byte, hence its place after the block. The length is
  // kept modulo 2^32: 5368709120 bytes of input are recorded as 1073741824.
  if (FGZip) {
    unsigned char trailer[8];
    PutLittleEndian(trailer, FCRC);
    PutLittleEndian(trailer + 4, totalIn);
    FStrm->WriteBuffer(trailer, sizeof trailer);
  }
}

int64_t TCompressionStream::Read(void*, int64_t) {
  throw ECompressionError(Format(kNotSupported, QStringLiteral("Read")));
}

int64_t TCompressionStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  // The deflate state is gone after Finish. An empty write has already returned 0 above and does
  // not throw.
  if (fFinished) throw ECompressionError(Format(kNotSupported, QStringLiteral("Write")));
  const auto* bytes = static_cast<const Bytef*>(Buffer);
  for (int64_t offset = 0; offset < Count;) {
    const auto slice = static_cast<uInt>(std::min(Count - offset, kMaxSlice));
    // zlib declares next_in without const by default, but deflate only reads from it.
    FZRec->next_in = const_cast<Bytef*>(bytes + offset);
    FZRec->avail_in = slice;
    // deflate stops when the slice is used up or the window is full. Emptying a full window at
    // once keeps the invariant that each deflate call starts with room for output.
    while (FZRec->avail_in > 0) {
      CCheck(deflate(FZRec.get(), Z_NO_FLUSH), "deflate");
      if (FZRec->avail_out == 0) {
        FStrm->WriteBuffer(FBuffer.get(), kBufferSize);
        FZRec->next_out = FBuffer.get();
        FZRec->avail_out = kBufferSize;
        DoProgress();
      }
    }
    // The CRC covers the uncompressed bytes. It is taken from the caller's buffer, since next_in
    // has moved to the end of the slice by now.
    if (fCrcNeeded) FCRC = static_cast<uint32_t>(crc32(FCRC, bytes + offset, slice));
    offset += slice;
  }
  return Count;
}

// Moves nothing, whatever the arguments; the answer is the number of uncompressed bytes taken in
// so far.
int64_t TCompressionStream::Seek(int64_t, TSeekOrigin) {
  return static_cast<int64_t>(FZRec->total_in);
}

// The percentage saved: 1000 bytes in and 250 out give 75, while 100 in and 110 out give about
// -10. Before any input it is 0, which avoids a division by zero.
float TCompressionStream::CompressionRate() const {
  if (FZRec->total_in == 0) return 0;
  return static_cast<float>((1.0 - double(FZRec->total_out) / double(FZRec->total_in)) * 100.0);
}

// ---- TDecompressionStream ---------------------------------------------------

TDecompressionStream::TDecompressionStream(TStream& Source, bool ZlibHeader, bool CrcNeeded)
    : TCustomZlibStream(Source, ZlibHeader, CrcNeeded) {
  // An empty window makes the first Read fetch from the source.
  FZRec->next_in = FBuffer.get();
  FZRec->avail_in = 0;
  if (fZlibHeader)
    DCheck(inflateInit_(FZRec.get(), ZLIB_VERSION, sizeof(z_stream)), "inflateInit_");
  else
    DCheck(inflateInit2_(FZRec.get(), -15, ZLIB_VERSION, sizeof(z_stream)), "inflateInit2_");
}

TDecompressionStream::~TDecompressionStream() {
  inflateEnd(FZRec.get());  // only frees the state; nothing to report
}

int64_t TDecompressionStream::Write(const void*, int64_t) {
  throw EDecompressionError(Format(kNotSupported, QStringLiteral("Write")));
}

int64_t TDecompressionStream::Read(void* Buffer, int64_t Count) {
  // After the end of the deflate data each call returns 0, so the trailer is checked once and
  // never read as data.
  if (Count <= 0 || fEnded) return 0;
  auto* out = static_cast<Bytef*>(Buffer);
  int64_t produced = 0;
  while (produced < Count && !fEnded) {
    const auto slice = static_cast<uInt>(std::min(Count - produced, kMaxSlice));
    FZRec->next_out = out + produced;
    FZRec->avail_out = slice;
    bool sourceEmpty = false;
    while (FZRec->avail_out > 0) {
      // Input left over from an earlier call is used first; the source is read only when the
      // window is empty.
      if (FZRec->avail_in == 0) {
        const int64_t got = FStrm->Read(FBuffer.get(), kBufferSize);
        if (got <= 0) {
          sourceEmpty = true;
          break;
        }
        FZRec->next_in = FBuffer.get();
        FZRec->avail_in = static_cast<uInt>(got);
        DoProgress();
      }
      if (DCheck(inflate(FZRec.get(), Z_NO_FLUSH), "inflate") == Z_STREAM_END) {
        // Bytes behind the deflate data stay in the window, where CheckTrailer picks them up.
        fEnded = true;
        break;
      }
    }
    const int64_t made = slice - FZRec->avail_out;
    if (fCrcNeeded && made > 0) FCRC = static_cast<uint32_t>(crc32(FCRC, out + produced, static_cast<uInt>(made)));
    produced += made;
    fProduced += made;
    // Without this the outer loop would keep asking an exhausted source; the caller gets the bytes
    // produced so far.
    if (sourceEmpty) break;
  }
  if (fEnded && FGZip) CheckTrailer();
  return produced;
}

void TDecompressionStream::CheckTrailer() {
  unsigned char trailer[8];
  // inflate reads ahead, so part of the trailer may already be in the window. With 3 bytes left
  // there, 3 are copied and the other 5 come from the source.
  const auto fromWindow = static_cast<int64_t>(std::min<uInt>(FZRec->avail_in, sizeof trailer));
  std::memcpy(trailer, FZRec->next_in, static_cast<size_t>(fromWindow));
  FZRec->next_in += fromWindow;
  FZRec->avail_in -= static_cast<uInt>(fromWindow);
  const int64_t got = fromWindow + ReadFully(*FStrm, trailer + fromWindow, int64_t(sizeof trailer) - fromWindow);
  if (got < int64_t(sizeof trailer)) throw EDecompressionError(QString::fromLatin1(kInvalidTrailer));
  if (GetLittleEndian(trailer) != FCRC) throw EDecompressionError(QString::fromLatin1(kCrcError));
  // The total is cut to 32 bits to match how the length is stored.
  if (GetLittleEndian(trailer + 4) != static_cast<uint32_t>(fProduced))
    throw EDecompressionError(QString::fromLatin1(kLengthMismatch));
}

// The window is discarded because its bytes belong to the old source position. CRC and count
// restart together with inflate, or the trailer comparison would fail after a rewind.
void TDecompressionStream::Restart(int64_t Start) {
  DCheck(inflateReset(FZRec.get()), "inflateReset");
  FZRec->next_in = FBuffer.get();
  FZRec->avail_in = 0;
  FStrm->Seek(Start, soBeginning);
  FCRC = static_cast<uint32_t>(crc32(0, nullptr, 0));
  fProduced = 0;
  fEnded = false;
}

// Going forward means decompressing and discarding; going back is possible only to the very start.
// With 1000 bytes produced, a seek to 6000 drops 5000, in pieces of at most 4096. Other requests
// leave the position alone, and the result tells where the stream really stands.
int64_t TDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin == soBeginning) {
    Restart(0);
    return fProduced;
  }
  int64_t toDrop = 0;
  if (Origin == soCurrent && Offset >= 0)
    toDrop = Offset;
  else if (Origin == soBeginning && Offset > fProduced)
    toDrop = Offset - fProduced;
  unsigned char piece[kSkipPiece];
  while (toDrop > 0) {
    const int64_t got = Read(piece, std::min<int64_t>(toDrop, kSkipPiece));
    if (got <= 0) break;
    toDrop -= got;
  }
  return fProduced;
}

// ---- TgzStream ----------------------------------------------------------------

TgzStream::TgzStream(TCompressionLevel CompressionLevel, TStream& Dest, const QString& FileName)
    : TCompressionStream(CompressionLevel, Dest, false, true) {
  // Makes Finish append the trailer; the CRC it needs is switched on in the base constructor call.
  FGZip = true;
  unsigned char header[sizeof kGzHeader];
  std::memcpy(header, kGzHeader, sizeof header);
  // A name ends at its first zero byte in the file, so one inside it is cut there.
  const QByteArray name = FileName.left(FileName.indexOf(QChar(0))).toLatin1();
  if (!name.isEmpty()) header[3] = kGzFlagName;
  // The base constructor writes nothing to Dest, so the header comes before the first compressed
  // byte.
  Dest.WriteBuffer(header, sizeof header);
  // The extra byte is the terminating zero that QByteArray keeps behind its data.
  if (!name.isEmpty()) Dest.WriteBuffer(name.constData(), name.size() + 1);
}

// ---- TungzStream --------------------------------------------------------------

TungzStream::TungzStream(TStream& Source) : TDecompressionStream(Source, false, true) {
  FGZip = true;
  ReadHeader();
}

// Reads straight from the source while the inflate window is still empty, so inflate later starts
// exactly where the header ends. The optional fields must be taken in this order, as the format
// gives them no other marker than their flags.
void TungzStream::ReadHeader() {
  unsigned char magic[2] = {0, 0};
  fMagicRead = static_cast<int>(ReadFully(*FStrm, magic, 2));
  FMagic = static_cast<uint16_t>(magic[0] | magic[1] << 8);
  // Data without the magic, or shorter than it, is passed through unchanged. The bytes already
  // consumed stay in FMagic, and FMagicSize counts those still owed to the reader.
  if (fMagicRead < 2 || magic[0] != kGzHeader[0] || magic[1] != kGzHeader[1]) {
    FTransparent = true;
    FMagicSize = fMagicRead;
    fDataStart = FStrm->Position();
    return;
  }
  unsigned char methodFlags[2];
  if (ReadFully(*FStrm, methodFlags, 2) != 2) throw EDecompressionError(QString::fromLatin1(kInvalidFormat));
  const unsigned char flags = methodFlags[1];
  if (methodFlags[0] != Z_DEFLATED || (flags & kGzFlagsReserved) != 0)
    throw EDecompressionError(QString::fromLatin1(kInvalidMethod));
  unsigned char rest[6];
  if (ReadFully(*FStrm, rest, 6) != 6) throw EDecompressionError(QString::fromLatin1(kInvalidFormat));
  if (flags & kGzFlagExtra) {
    unsigned char length[2];
    if (ReadFully(*FStrm, length, 2) != 2) throw EDecompressionError(QString::fromLatin1(kCorruptedExtra));
    ReadFully(*FStrm, FBuffer.get(), length[0] | length[1] << 8);
  }
  if (flags & kGzFlagName) fFileName = ReadZeroEnded();
  if (flags & kGzFlagComment) fComments = ReadZeroEnded();
  if (flags & kGzFlagCrc) {
    unsigned char crc[2];
    ReadFully(*FStrm, crc, 2);
  }
  fDataStart = FStrm->Position();
}

// Goes byte by byte so that the source stops right behind the zero, where the next field or the
// data begins.
QString TungzStream::ReadZeroEnded() {
  QByteArray text;
  for (;;) {
    char c;
    if (FStrm->Read(&c, 1) != 1) throw EDecompressionError(QString::fromLatin1(kCorruptedString));
    if (c == 0) break;
    text.append(c);
  }
  return QString::fromLatin1(text);
}

int64_t TungzStream::Read(void* Buffer, int64_t Count) {
  if (!FTransparent) return TDecompressionStream::Read(Buffer, Count);
  if (Count <= 0) return 0;
  auto* out = static_cast<unsigned char*>(Buffer);
  int64_t done = 0;
  while (FMagicSize > 0 && done < Count) {
    // The first byte sits in the low half of FMagic. With two bytes read, the shift is 0 for the
    // first and 8 for the second, even when they are fetched by separate calls.
    out[done++] = static_cast<unsigned char>(FMagic >> (8 * (fMagicRead - FMagicSize)));
    --FMagicSize;
  }
  if (done < Count) {
    const int64_t got = FStrm->Read(out + done, Count - done);
    if (got > 0) done += got;
  }
  // Counted for plain data too, because Seek works out the distance to skip from it.
  fProduced += done;
  return done;
}

int64_t TungzStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Offset == 0 && Origin == soBeginning) {
    // Back to the start of the data, past the header read at creation.
    Restart(fDataStart);
    // For plain data fDataStart lies behind the bytes held in FMagic, so they have to be handed
    // out again after a rewind.
    FMagicSize = FTransparent ? fMagicRead : 0;
    return fProduced;
  }
  return TDecompressionStream::Seek(Offset, Origin);
}

}  // namespace rtl
