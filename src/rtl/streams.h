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

  // At most count bytes from the position on; the number actually moved.
  virtual int64_t Read(void* buffer, int64_t count) = 0;
  virtual int64_t Write(const void* buffer, int64_t count) = 0;
  // The new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t position) { Seek(position, soBeginning); }
  virtual int64_t Size();
  virtual void SetSize(int64_t size) = 0;

  // Exactly count bytes, or EReadError "Stream read error" / EWriteError
  // "Stream write error": a short read or write is never taken as success.
  void ReadBuffer(void* buffer, int64_t count);
  void WriteBuffer(const void* buffer, int64_t count);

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

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return size_; }
  // The capacity follows the size; a position beyond the new end moves to it.
  void SetSize(int64_t size) override;

  void* Memory() const { return memory_; }
  int64_t Capacity() const { return capacity_; }
  void Clear();

  // The whole of source, from its start, replaces the contents.
  void LoadFromStream(TStream& source);
  void SaveToStream(TStream& target);
  void LoadFromFile(const QString& fileName);
  void SaveToFile(const QString& fileName);

protected:
  void SetCapacity(int64_t capacity);
  // Gives the block room for `capacity` bytes: rounds the request up to the
  // stream's step (8 KiB here) unless it is 0 or the current size, and
  // resizes the block when the rounded value differs from the capacity.
  // On return `capacity` holds the capacity the block now has.
  virtual void Realloc(int64_t& capacity);
  // Resizes the block to exactly `capacity` bytes, keeping what fits; 0 frees
  // it. Raises EStreamError "Out of memory while expanding memory stream".
  void ResizeBlock(int64_t capacity);
  // `value` rounded up to a multiple of `step` (a power of two); raises the
  // out-of-memory stream error when that does not fit in 63 bits.
  static int64_t RoundUp(int64_t value, int64_t step);

private:
  char* memory_ = nullptr;
  int64_t size_ = 0;
  int64_t position_ = 0;
  int64_t capacity_ = 0;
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
  TFileStream(const QString& fileName, uint16_t mode);
  ~TFileStream() override;

  // A new, empty file with a unique name in `directory` (the system's
  // temporary folder when empty), readable and writable by the user alone and
  // created without following any name an attacker could have planted. The
  // file is removed when the stream is destroyed. Raises EFCreateError.
  static std::unique_ptr<TFileStream> CreateTemporary(const QString& directory = QString(),
                                      const QString& prefix = QStringLiteral("vyx"));

  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void* buffer, int64_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  const QString& FileName() const { return fileName_; }
  int Handle() const { return fd_; }

private:
  TFileStream(int fd, QString fileName, bool removeOnClose);

  int fd_ = -1;
  QString fileName_;
  bool removeOnClose_ = false;
};

}  // namespace rtl
