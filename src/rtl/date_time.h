// TDateTime: days since 1899-12-30 as a double, the fraction being the time of
// day. Encoding and decoding, the date/time patterns of text output, text to
// date-time under the format settings, and the bridge to QDateTime.
#pragma once

#include <QString>

class QDateTime;

namespace rtl {
struct TFormatSettings;

using TDateTime = double;

inline constexpr double kMSecsPerDay = 86400000.0;
// Days from 0001-01-01 to 1899-12-30.
inline constexpr int kDateDelta = 693594;

bool IsLeapYear(int Year);
int DaysInMonth(int Year, int Month);

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result);
// Raises EConvertError "Invalid argument to date encode".
TDateTime EncodeDate(int Year, int Month, int Day);
bool TryEncodeTime(int Hour, int Minute, int Second, int Msec, TDateTime& Result);
// Raises EConvertError "Invalid argument to time encode".
TDateTime EncodeTime(int Hour, int Minute, int Second, int Msec);
void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day);
void DecodeTime(TDateTime Value, int& Hour, int& Minute, int& Second, int& Msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime Value);

TDateTime Now();
TDateTime Date();
TDateTime Time();

// Patterns: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss
// z zzz t tt am/pm a/p ampm / : "literal" 'literal'; m after h means minutes.
QString FormatDateTime(const QString& Pattern, TDateTime Value);
QString FormatDateTime(const QString& Pattern, TDateTime Value, const TFormatSettings& Settings);
QString DateTimeToStr(TDateTime Value);
QString DateTimeToStr(TDateTime Value, const TFormatSettings& Settings);
QString DateToStr(TDateTime Value);
QString TimeToStr(TDateTime Value);

// Text in the order of the short date pattern with the date separator, and/or a
// time with the time separator (and am/pm).
bool TryStrToDateTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings);
bool TryStrToDateTime(const QString& Text, TDateTime& Value);
bool TryStrToDate(const QString& Text, TDateTime& Value, const TFormatSettings& Settings);
bool TryStrToTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings);
// Raise EConvertError "'%s' is not a valid date and time" / "... date" / "... time".
TDateTime StrToDateTime(const QString& Text);
TDateTime StrToDateTime(const QString& Text, const TFormatSettings& Settings);
TDateTime StrToDate(const QString& Text);
TDateTime StrToTime(const QString& Text);

// Local wall-clock time both ways, to the millisecond.
QDateTime ToQDateTime(TDateTime Value);
TDateTime FromQDateTime(const QDateTime& Value);

}  // namespace rtl
