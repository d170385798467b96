// Byte streams: the TStream base with its exact-count ReadBuffer/WriteBuffer,
// the growable TMemoryStream, and TFileStream over a POSIX descriptor, which
// also makes the private temporary files of the table cache and the pager.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

namespace rtl {

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
  virtual ~TStream() = default;

  // At most Count bytes from the position on; the number actually moved.
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // The new position.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t NewPosition) { Seek(NewPosition, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize) = 0;

  // Exactly Count bytes, or EReadError "Stream read error" / EWriteError
  // "Stream write error": a short read or write is never taken as success.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);

protected:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;
};

// A stream over one block of memory that grows as it is written. Capacity is
// rounded up by Realloc, which a derived stream may replace with its own step.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return fSize; }
  // The capacity follows the size; a position beyond the new end moves to it.
  void SetSize(int64_t NewSize) override;

  void* Memory() const { return fMemory; }
  int64_t Capacity() const { return fCapacity; }
  void Clear();

  // The whole of source, from its start, replaces the contents.
  void LoadFromStream(TStream& Source);
  void SaveToStream(TStream& Target);
  void LoadFromFile(const QString& FileName);
  void SaveToFile(const QString& FileName);

protected:
  void SetCapacity(int64_t NewCapacity);
  // Gives the block room for `NewCapacity` bytes: rounds the request up to the
  // stream's step (8 KiB here) unless it is 0 or the current size, and
  // resizes the block when the rounded value differs from the capacity.
  // On return `NewCapacity` holds the capacity the block now has.
  virtual void Realloc(int64_t& NewCapacity);
  // Resizes the block to exactly `NewCapacity` bytes, keeping what fits; 0 frees
  // it. Raises EStreamError "Out of memory while expanding memory stream".
  void ResizeBlock(int64_t NewCapacity);
  // `Value` rounded up to a multiple of `Step` (a power of two); raises the
  // out-of-memory stream error when that does not fit in 63 bits.
  static int64_t RoundUp(int64_t Value, int64_t Step);

private:
  char* fMemory = nullptr;
  int64_t fSize = 0;
  int64_t fPosition = 0;
  int64_t fCapacity = 0;
};

// Open modes: one access mode or fmCreate, combined with one share mode.
// Share modes are advisory whole-file locks (flock), so they hold between
// programs that ask for them and never stop a program that does not.
enum : uint16_t {
  fmOpenRead = 0x0000,
  fmOpenWrite = 0x0001,
  fmOpenReadWrite = 0x0002,
  fmShareCompat = 0x0000,
  fmShareExclusive = 0x0010,
  fmShareDenyWrite = 0x0020,
  fmShareDenyRead = 0x0030,
  fmShareDenyNone = 0x0040,
  fmCreate = 0xFF00,
};

class TFileStream : public TStream {
public:
  // Raises EFCreateError "Cannot create file "%s". %s" for fmCreate and
  // EFOpenError "Cannot open file "%s". %s" otherwise, with the system's reason.
  TFileStream(const QString& Path, uint16_t Mode);
  ~TFileStream() override;

  // A new, empty file with a unique name in `Directory` (the system's
  // temporary folder when empty), readable and writable by the user alone and
  // created without following any name an attacker could have planted. The
  // file is removed when the stream is destroyed. Raises EFCreateError.
  static std::unique_ptr<TFileStream> CreateTemporary(const QString& Directory = QString(),
                                      const QString& Prefix = QStringLiteral("vyx"));

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;

  const QString& FileName() const { return fFileName; }
  int Handle() const { return fHandle; }

private:
  TFileStream(int Descriptor, QString Path, bool RemoveOnClose);

  int fHandle = -1;
  QString fFileName;
  bool fRemoveOnClose = false;
};

}  // namespace rtl
