// Streams that compress into, or decompress from, another stream with zlib, in
// three framings: raw deflate, zlib-wrapped data and gzip files. The connect
// job reads the gzipped update list through TungzStream; the updater unpacks
// raw-deflate package members through TDecompressionStream.
// A stream borrows the stream it wraps, which must outlive it. After any
// failure (an EZlibError) a stream is unusable and may only be destroyed.
// Not thread-safe: one thread uses a stream at a time.
#pragma once

#include "rtl/exceptions.h"
#include "rtl/streams.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

struct z_stream_s;  // zlib's own state, kept out of this header's users

namespace rtl {

VYX_DECLARE_EXCEPTION(EZlibError, Exception)
VYX_DECLARE_EXCEPTION(ECompressionError, EZlibError)
VYX_DECLARE_EXCEPTION(EDecompressionError, EZlibError)

// zlib levels 0, 1, -1 (zlib's default) and 9.
enum TCompressionLevel { clNone, clFastest, clDefault, clMax };

class TCustomZlibStream : public TStream {
public:
  using TProgressEvent = std::function<void(TCustomZlibStream& Sender)>;

  ~TCustomZlibStream() override;

  // Fired each time a full buffer is exchanged with the wrapped stream.
  void SetOnProgress(TProgressEvent Handler) { FOnProgress = std::move(Handler); }
  void SetSize(int64_t NewSize) override;

  static constexpr int kBufferSize = 65536;

protected:
  TCustomZlibStream(TStream& Strm, bool ZlibHeader, bool CrcNeeded);
  void DoProgress();

  TStream* FStrm;
  TProgressEvent FOnProgress;
  std::unique_ptr<z_stream_s> FZRec;
  std::unique_ptr<unsigned char[]> FBuffer;
  bool FGZip = false;
  uint32_t FCRC;
  bool fZlibHeader;
  bool fCrcNeeded;
};

class TCompressionStream : public TCustomZlibStream {
public:
  TCompressionStream(TCompressionLevel CompressionLevel, TStream& Dest, bool ZlibHeader = true,
                     bool CrcNeeded = false);
  // Finishes the data when Finish was not called; a failure then is lost, so
  // a caller that must know calls Finish first.
  ~TCompressionStream() override;

  // Raises ECompressionError: a compression stream is written only.
  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  // The number of input bytes taken so far, whatever the arguments.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // 0 before any input, else (1 - output / input) x 100.
  float CompressionRate() const;

  // Flushes the rest of the compressed data (and, for gzip, the trailer) to
  // the destination and ends deflate even when writing fails. Once only.
  void Finish();

private:
  bool fFinished = false;
};

class TDecompressionStream : public TCustomZlibStream {
public:
  TDecompressionStream(TStream& Source, bool ZlibHeader = true, bool CrcNeeded = false);
  ~TDecompressionStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  // Raises EDecompressionError: a decompression stream is read only.
  int64_t Write(const void* Buffer, int64_t Count) override;
  // Offset 0 from the beginning starts again (the source must be seekable); a
  // forward move reads and drops the bytes; the bytes produced so far.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return fProduced; }

protected:
  // Starts inflating again from the wrapped stream's position Start.
  void Restart(int64_t Start);
  // Checks the eight bytes after the deflate data of a gzip file.
  void CheckTrailer();

  int64_t fProduced = 0;
  bool fEnded = false;
};

// Writes a gzip file: the header at creation, the trailer when finished.
class TgzStream : public TCompressionStream {
public:
  TgzStream(TCompressionLevel CompressionLevel, TStream& Dest, const QString& FileName = QString());
};

// Reads a gzip file; a source that is not gzip data is passed through unchanged.
class TungzStream : public TDecompressionStream {
public:
  // Reads the header; raises EDecompressionError for a damaged one.
  explicit TungzStream(TStream& Source);

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  const QString& FileName() const { return fFileName; }
  const QString& Comments() const { return fComments; }
  uint32_t CRC() const { return FCRC; }
  bool Transparent() const { return FTransparent; }

private:
  void ReadHeader();
  QString ReadZeroEnded();

  bool FTransparent = false;
  uint16_t FMagic = 0;     // the first two bytes read, the first in the low byte
  int FMagicSize = 0;      // how many of them are still to be handed out
  int fMagicRead = 0;      // how many were read at all
  int64_t fDataStart = 0;  // where the deflate data (or the passed-through bytes) begin
  QString fFileName;
  QString fComments;
};

}  // namespace rtl
