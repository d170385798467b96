#include "foundation/text/field_parsers.h"

#include <limits>

namespace foundation {

namespace {

inline bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Leading blanks are the field's filler; only code 32 counts, so a tab or a
// zero byte makes the field bad rather than being read past.
inline const char* SkipBlanks(const char* P, const char* End) {
  while (P < End && *P == ' ') ++P;
  return P;
}

inline const char* SkipZeros(const char* P, const char* End) {
  while (P < End && *P == '0') ++P;
  return P;
}

}  // namespace

int32_t AnsiToIntDef(const char* P, int Len, int32_t Default) {
  if (P == nullptr || Len <= 0) return Default;
  const char* end = P + Len;
  const char* p = SkipBlanks(P, end);
  if (p == end) return Default;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    if (++p == end) return Default;
  }
  p = SkipZeros(p, end);
  // Unsigned so that the last step may reach 2147483648, the magnitude of the
  // lowest signed value, without overflowing.
  uint32_t v = 0;
  while (p < end && IsDigit(*p) && v <= 214748364u) {
    v = v * 10 + static_cast<uint32_t>(*p - '0');
    ++p;
  }
  if (p != end) return Default;
  if (negative) {
    if (v > 2147483648u) return Default;
    return static_cast<int32_t>(-static_cast<int64_t>(v));
  }
  if (v > 2147483647u) return Default;
  return static_cast<int32_t>(v);
}

uint32_t AnsiToUIntDef(const char* P, int Len, uint32_t Default) {
  if (P == nullptr || Len <= 0) return Default;
  const char* end = P + Len;
  const char* p = SkipBlanks(P, end);
  if (p == end) return Default;
  if (*p == '+') {
    if (++p == end) return Default;
  }
  p = SkipZeros(p, end);
  uint32_t v = 0;
  while (p < end && IsDigit(*p) && v <= 429496729u) {
    const uint32_t digit = static_cast<uint32_t>(*p - '0');
    const uint32_t next = v * 10 + digit;
    if (next < digit) break;  // wrapped past 4294967295
    v = next;
    ++p;
  }
  if (p != end) return Default;
  return v;
}

int64_t AnsiToFixed(const char* P, int Len, int16_t& Decimals) {
  Decimals = -1;
  if (P == nullptr || Len <= 0) return 0;
  const char* end = P + Len;
  const char* p = SkipBlanks(P, end);
  if (p == end) return 0;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    if (++p == end) return 0;
  }
  p = SkipZeros(p, end);
  // A mantissa beyond the 64-bit range would wrap into a different price; the
  // field is refused instead. The magnitude may reach 2^63 for a negative one.
  const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{std::numeric_limits<int64_t>::max()};
  uint64_t m = 0;
  int decimals = -1;
  for (; p < end; ++p) {
    const char c = *p;
    if (IsDigit(c)) {
      const uint64_t digit = static_cast<uint64_t>(c - '0');
      if (m > (limit - digit) / 10) return 0;
      m = m * 10 + digit;
    } else if (c == '.' && decimals < 0) {
      decimals = static_cast<int>(end - p - 1);
    } else {
      return 0;
    }
  }
  if (decimals > 16) return 0;
  Decimals = static_cast<int16_t>(decimals < 1 ? 0 : decimals);
  return negative ? static_cast<int64_t>(0 - m) : static_cast<int64_t>(m);
}

bool IsZeroText(const QString& S) {
  const QChar* p = S.constData();
  const QChar* end = p + S.size();
  while (p < end && *p == u' ') ++p;
  if (p < end && (*p == u'+' || *p == u'-')) ++p;
  while (p < end && (*p == u' ' || *p == u'0' || *p == u'.' || *p == u',')) ++p;
  return p == end;
}

}  // namespace foundation
