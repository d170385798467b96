// TMemBlk's operations on the program's side: blocks the program builds are
// allocated with malloc, so that either side's C allocator can be told apart
// from the provider's FreeMem by who filled the block.
#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <cstring>

#include "connection/library/crypto_records.h"
#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "rtl/safe_file.h"
#include "rtl/streams.h"

namespace connection {

namespace {

uint8_t* Allocate(uint32_t Length) {
  void* memory = std::malloc(Length ? Length : 1);
  if (!memory) throw rtl::EOutOfMemory(QStringLiteral("Out of memory"));
  return static_cast<uint8_t*>(memory);
}

}  // namespace

void TMemBlk::CreateFrom(const void* Buf, uint32_t Len) {
  buf = static_cast<uint8_t*>(const_cast<void*>(Buf));
  len = Len;
}

void TMemBlk::LoadFromStream(rtl::TStream& Source) {
  const int64_t size = Source.Size();
  if (size < 0 || size > int64_t(UINT32_MAX)) throw rtl::EReadError(QStringLiteral("Stream read error"));
  uint8_t* memory = Allocate(uint32_t(size));
  try {
    Source.ReadBuffer(memory, size);
  } catch (...) {
    // The block is not filled: give the memory back before the error passes on.
    std::free(memory);
    throw;
  }
  buf = memory;
  len = uint32_t(size);
}

void TMemBlk::LoadFromFile(const QString& FileName) {
  rtl::TFileStream stream(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(stream);
}

void TMemBlk::AllocFrom(const TMemBlk& Source) {
  uint8_t* memory = Allocate(Source.len);
  if (Source.len) std::memcpy(memory, Source.buf, Source.len);
  buf = memory;
  len = Source.len;
}

void TMemBlk::Clear() {
  len = 0;
  buf = nullptr;
}

void TMemBlk::SaveToStream(rtl::TStream& Target) const {
  if (len) Target.WriteBuffer(buf, len);
}

void TMemBlk::SaveToFile(const QString& FileName) const {
  rtl::WriteFileSafely(FileName, QByteArray::fromRawData(reinterpret_cast<const char*>(buf), qsizetype(len)));
}

QString TMemBlk::ToString() const {
  if (!buf) return QString();
  uint32_t length = len;
  while (length > 0 && buf[length - 1] < 32) --length;
  return rtl::AnsiToUnicode(reinterpret_cast<const char*>(buf), length);
}

void TMemBlk::FreeOwned() {
  std::free(buf);
  Clear();
}

}  // namespace connection
