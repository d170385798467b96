// The interface description buffer that the client library's structure call
// returns: little-endian int32 values, strings as an int32 length and that
// many Windows-1251 bytes, texts that may carry several languages. Every read
// of the description goes through TZynBuf, which knows where the block ends:
// a negative length, a length or count past the end raises EZynError before
// anything is read or allocated, so no outside byte can make a reader step
// out of the block.
#pragma once

#include <QString>
#include <cstdint>

#include "rtl/variant.h"

namespace marketdata {

// Bit of the version number that selects texts in several languages.
inline constexpr int kLocalizedTexts = 0x100;

// The read position in a description block; readers advance it.
class TZynBuf {
public:
  TZynBuf(const void* Data, int64_t Size)
      : fStart(static_cast<const uint8_t*>(Data)), fPos(fStart), fEnd(fStart + (Size > 0 ? Size : 0)) {}

  const uint8_t* Position() const { return fPos; }
  int64_t Offset() const { return fPos - fStart; }
  int64_t Remaining() const { return fEnd - fPos; }
  bool AtEnd() const { return fPos == fEnd; }

  // Count bytes from the current position, which moves past them; raises
  // EZynError (source Source) when fewer remain.
  const uint8_t* Take(int64_t Count, const char* Source);

private:
  const uint8_t* fStart;
  const uint8_t* fPos;
  const uint8_t* fEnd;
};

// A signed 32-bit little-endian integer.
int32_t ReadBufInteger(TZynBuf& Buf);
// An int32 length L and L bytes of Windows-1251 text.
QString ReadBufString(TZynBuf& Buf);
// A string; the empty text gives Unassigned.
rtl::Variant ReadBufVariant(TZynBuf& Buf);
// A string, or with kLocalizedTexts in Version a count and that many strings
// each led by a three-character language tag: the first entry's text.
QString ReadBufLocalized(TZynBuf& Buf, int Version);
// An int32 count of records that each take at least MinRecordSize bytes: a
// negative count or one the rest of the block cannot hold raises EZynError.
int32_t ReadBufCount(TZynBuf& Buf, int MinRecordSize, const char* Source);

}  // namespace marketdata
