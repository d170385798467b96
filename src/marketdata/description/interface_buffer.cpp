/*
 * Decodes the integers, strings, variants, localized texts and counts of a description block. The
 * readers are layered: each one ends in Take, the single place that moves the position, so values
 * must be read in the order the block holds them.
 */
#include "marketdata/description/interface_buffer.h"

#include <cstring>

#include "marketdata/library/zyn_error.h"
#include "marketdata/library/zyn_texts.h"
#include "rtl/code_page.h"

namespace marketdata {

const uint8_t* TZynBuf::Take(int64_t Count, const char* Source) {
  if (Count < 0)
    RaiseZynError(QString::fromLatin1(Source), kNegativeLength,
                  Count, Offset());
  // Checked before fPos moves, so a refused read leaves the position where it was.
  if (Count > Remaining())
    RaiseZynError(QString::fromLatin1(Source),
                  kEndsEarly, Count, Offset(),
                  Remaining());
  const uint8_t* p = fPos;
  fPos += Count;
  return p;
}

int32_t ReadBufInteger(TZynBuf& Buf) {
  const uint8_t* p = Buf.Take(4, "ReadBufInteger");
  // Bytes 2C 01 00 00 give 300. Widening to unsigned first keeps a top byte of 0x80 or more from
  // overflowing a signed shift.
  const uint32_t v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
  return static_cast<int32_t>(v);
}

QString ReadBufString(TZynBuf& Buf) {
  const int32_t length = ReadBufInteger(Buf);
  const uint8_t* p = Buf.Take(length, "ReadBufString");
  if (length == 0) return QString();
  return rtl::AnsiToUnicode(reinterpret_cast<const char*>(p), length);
}

rtl::Variant ReadBufVariant(TZynBuf& Buf) {
  QString text = ReadBufString(Buf);
  if (text.isEmpty()) return rtl::Variant();
  return rtl::Variant(std::move(text));
}

QString ReadBufLocalized(TZynBuf& Buf, int Version) {
  if ((Version & kLocalizedTexts) == 0) return ReadBufString(Buf);
  // Four is the smallest entry: an empty string is still its length field.
  const int32_t count = ReadBufCount(Buf, 4, "ReadBufLocalized");
  QString result;
  for (int32_t i = 0; i < count; ++i) {
    QString entry = ReadBufString(Buf);
    // Later entries are read and dropped, so that the position ends behind the whole text.
    if (i == 0) result = entry.mid(3);
  }
  return result;
}

int32_t ReadBufCount(TZynBuf& Buf, int MinRecordSize, const char* Source) {
  const int64_t at = Buf.Offset();
  const int32_t count = ReadBufInteger(Buf);
  if (count < 0)
    RaiseZynError(QString::fromLatin1(Source), kNegativeCount,
                  count, at);
  // The 64-bit product cannot wrap: a count of 0x40000000 times 4 would be 0 in 32 bits.
  if (int64_t(count) * MinRecordSize > Buf.Remaining())
    RaiseZynError(QString::fromLatin1(Source),
                  kCountPastEnd,
                  count, at, Buf.Remaining());
  return count;
}

}  // namespace marketdata
