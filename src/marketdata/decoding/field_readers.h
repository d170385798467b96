// Readers of the 8-bit texts of a data block's rows, each given a start and a
// length. They never fail: what they cannot read gives 0, false or no date.
// The block decoding calls them per value; any thread may call them.
#pragma once

#include <cstdint>

namespace marketdata {

// Optional sign, then decimal digits only; anything else, or a value beyond
// 64 bits, gives 0.
int64_t ParseIntText(const char* Text, int Len);
// True when the first character is "Y", "T" or "1".
bool ParseBoolText(const char* Text, int Len);
// True when every character is "+", "-" or "0" (the empty text too).
bool IsZeroDigits(const char* Text, int Len);
// Years 1 to 9999, Gregorian leap years; 1 January of year 1 is day 1.
bool TryEncodeDayNumber(int Year, int Month, int Day, int& DayNumber);
// An 8-character YYYYMMDD text other than "00000000" that holds only digits
// and a valid date; false (no date) otherwise.
bool ParseDateText(const char* Text, int Len, int& Day);
bool TryEncodeMilliseconds(int Hour, int Minute, int Second, int& Ms);
// Milliseconds since midnight of a 6-character HHMMSS text of digits; 0 for
// anything else.
int ParseTimeText(const char* Text, int Len);
// Bit i set when character i is "1"; at most 64 characters are read.
int64_t TextToBitsLsbFirst(const char* Text, int Count);

}  // namespace marketdata
