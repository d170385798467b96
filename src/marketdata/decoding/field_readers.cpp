// The readers of a data block's 8-bit texts, called per value by the block
// decoding: no allocation, no exception.
#include "marketdata/decoding/field_readers.h"

#include <limits>

namespace marketdata {
namespace {

int Digit(char C) { return C - '0'; }
bool AllDigits(const char* Text, int Len) {
  for (int i = 0; i < Len; ++i)
    if (Text[i] < '0' || Text[i] > '9') return false;
  return true;
}

}  // namespace

// Returns 0 for empty text, a stray character or an overflow, so a caller cannot tell these from a
// real zero.
int64_t ParseIntText(const char* Text, int Len) {
  int i = 0;
  bool negative = false;
  if (Len > 0 && (Text[0] == '+' || Text[0] == '-')) {
    negative = Text[0] == '-';
    ++i;
  }
  while (i < Len && Text[i] == '0') ++i;
  uint64_t magnitude = 0;
  // One above the int64_t maximum, because the negative range reaches one further than the
  // positive.
  constexpr uint64_t kLimit = uint64_t(std::numeric_limits<int64_t>::max()) + 1;
  for (; i < Len; ++i) {
    const char c = Text[i];
    if (c < '0' || c > '9') return 0;
    // Tested before multiplying, so magnitude never passes kLimit: after 922337203685477580 a
    // digit 8 still fits, a 9 gives 0.
    if (magnitude > (kLimit - Digit(c)) / 10) return 0;
    magnitude = magnitude * 10 + Digit(c);
  }
  // The minimum is returned directly, since its magnitude has no positive int64_t to negate.
  if (negative) return magnitude == kLimit ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
  return magnitude == kLimit ? 0 : int64_t(magnitude);
}

// Only the first character counts, and case matters: "Yes" is true, "yes" is false.
bool ParseBoolText(const char* Text, int Len) {
  return Len > 0 && (Text[0] == 'Y' || Text[0] == 'T' || Text[0] == '1');
}

// Empty text and bare signs also count as zero.
bool IsZeroDigits(const char* Text, int Len) {
  for (int i = 0; i < Len; ++i)
    if (Text[i] != '+' && Text[i] != '-' && Text[i] != '0') return false;
  return true;
}

// DayNumber is written only on success.
bool TryEncodeDayNumber(int Year, int Month, int Day, int& DayNumber) {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1) return false;
  const bool leap = (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int length = kDays[Month - 1] + (Month == 2 && leap ? 1 : 0);
  if (Day > length) return false;
  int dayOfYear = Day;
  for (int m = 1; m < Month; ++m) dayOfYear += kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  const int y = Year - 1;
  // Whole years before this one plus their leap days, so 1 January of year 1 is day 1 and 1 March
  // 2024 is 738885 + 61 = 738946.
  DayNumber = y * 365 + y / 4 - y / 100 + y / 400 + dayOfYear;
  return true;
}

bool ParseDateText(const char* Text, int Len, int& Day) {
  if (Len != 8 || IsZeroDigits(Text, Len) || !AllDigits(Text, Len)) return false;
  const int year = Digit(Text[0]) * 1000 + Digit(Text[1]) * 100 + Digit(Text[2]) * 10 + Digit(Text[3]);
  const int month = Digit(Text[4]) * 10 + Digit(Text[5]);
  const int day = Digit(Text[6]) * 10 + Digit(Text[7]);
  return TryEncodeDayNumber(year, month, day, Day);
}

bool TryEncodeMilliseconds(int Hour, int Minute, int Second, int& Ms) {
  if (Hour < 0 || Hour > 23 || Minute < 0 || Minute > 59 || Second < 0 || Second > 59) return false;
  Ms = Hour * 3600000 + Minute * 60000 + Second * 1000;
  return true;
}

// Milliseconds since midnight: "093015" gives 34215000. Malformed text gives 0, the same as
// midnight.
int ParseTimeText(const char* Text, int Len) {
  if (Len != 6 || !AllDigits(Text, Len)) return 0;
  int ms = 0;
  if (!TryEncodeMilliseconds(Digit(Text[0]) * 10 + Digit(Text[1]), Digit(Text[2]) * 10 + Digit(Text[3]),
                             Digit(Text[4]) * 10 + Digit(Text[5]), ms))
    return 0;
  return ms;
}

// The first character is bit 0, so "1101" gives 11. Characters past the 64th are ignored, and a
// '1' in the 64th makes the result negative.
int64_t TextToBitsLsbFirst(const char* Text, int Count) {
  uint64_t bits = 0;
  for (int i = 0; i < Count && i < 64; ++i)
    if (Text[i] == '1') bits |= uint64_t(1) << i;
  return int64_t(bits);
}

}  // namespace marketdata
