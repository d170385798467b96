/*
 * Converts between a day count held as a double, calendar and clock parts, text and QDateTime.
 * Decoding first rounds the value to whole milliseconds in ToTimeStamp, so the date, the time and
 * the weekday agree on the day. Text output walks a pattern in DateTimeWriter, which may step into
 * the patterns of the settings. Text input runs through DateTimeScanner, and the TryStrTo
 * functions accept a result only when the whole text was used up. The raising functions wrap the
 * Try ones.
 */
#include "rtl/date_time.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

#include "rtl/ascii.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"

namespace rtl {
namespace {

// Integer form for the exact division and remainder in ToTimeStamp.
constexpr qint64 kMSecsPerDayInt = qint64(kMSecsPerDay);
// Leap days are included: 400 * 365 + 97, 100 * 365 + 24 and 4 * 365 + 1. DecodeDate peels the
// blocks off from the largest to the smallest.
constexpr int kDaysPer400Years = 146097;
constexpr int kDaysPer100Years = 36524;
constexpr int kDaysPer4Years = 1461;
// Timestamp day of 9999-12-31 counted from 0001-01-01 as day 1; anything beyond
// is no date of the calendar and decodes to zeros.
constexpr qint64 kMaxDateDay = 3652059;

// Row 1 is for leap years; the columns count months from 0.
constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// The day (0001-01-01 is day 1) and the millisecond of the day. The time of
// day is the absolute fraction: -1.25 is the day before the epoch at 06:00.
// Rounding to the millisecond may carry into the next day.
struct TimeStamp {
  qint64 fDay = 0;
  qint64 fMsec = 0;
};

bool ToTimeStamp(TDateTime Value, TimeStamp& Stamp) {
  // The limit keeps the product near 8.64e16 at most, well inside qint64, and NaN and infinities
  // never reach llround. Stamp is left as it was on failure.
  if (!std::isfinite(Value) || std::fabs(Value) > 1e9) return false;
  const qint64 total = std::llround(Value * kMSecsPerDay);
  // Division truncates toward zero, so -1.25 (total -108000000) gives day -1 from the epoch, and
  // the remainder of the absolute value, 21600000, is 06:00. A value of 0.9999999999 rounds to
  // 86400000 and becomes the next day at 00:00.
  Stamp.fDay = kDateDelta + total / kMSecsPerDayInt;
  Stamp.fMsec = (total < 0 ? -total : total) % kMSecsPerDayInt;
  return true;
}

// A date before the epoch carries its time of day as a negative fraction.
TDateTime ComposeDateTime(TDateTime DatePart, TDateTime TimePart) {
  // Day -1 with time 0.25 gives -1.25, the form ToTimeStamp takes apart again; adding would give
  // -0.75, which is another day and hour.
  return DatePart < 0 ? DatePart - TimePart : DatePart + TimePart;
}

int CurrentYear() { return QDate::currentDate().year(); }

// ---------------------------------------------------------------------------
// Text output

class DateTimeWriter {
public:
  // The settings are kept by reference and must outlive the writer.
  DateTimeWriter(TDateTime Value, const TFormatSettings& Settings) : fValue(Value), fSettings(Settings) {}

  void Append(const QString& Pattern, int Level) {
    // A pattern that names "c", "ddddd" or "t" pulls in a settings pattern;
    // one level of that is enough and stops a settings pattern from looping.
    if (Level >= 2) return;
    const qsizetype n = Pattern.size();
    // Local to each call, so a settings pattern starts without the hour context of the pattern
    // that pulled it in.
    QChar lastToken = u' ';
    qsizetype i = 0;
    while (i < n) {
      const QChar starter = Pattern[i];
      char16_t token = starter.unicode();
      token = AsciiUpper(token);
      if (token >= u'A' && token <= u'Z') {
        // In "hh:mm" the colon leaves lastToken at H, so the m run means minutes. It is then
        // recorded as N, so a second m run in "hh:mm mm" is the month again.
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = QChar(token);
      }
      ++i;
      // Repeats of the same character as written (case included) widen a field.
      auto count = [&]() {
        // The first character is already behind i, hence the start at 1.
        int c = 1;
        while (i < n && Pattern[i] == starter) {
          ++i;
          ++c;
        }
        return c;
      };
      switch (token) {
        case u'Y': {
          const int c = count();
          DecodeDateParts();
          if (c <= 2)
            AppendNumber(fYear % 100, 2);
          else
            AppendNumber(fYear, 4);
          break;
        }
        case u'M': {
          const int c = count();
          DecodeDateParts();
          // An undecodable date leaves month 0, which would index the name tables at -1; it is
          // written as zeros instead.
          if (fMonth < 1) {
            AppendNumber(fMonth, c > 2 ? 2 : c);
          } else if (c <= 2) {
            AppendNumber(fMonth, c);
          } else if (c == 3) {
            fOut += fSettings.ShortMonthNames[fMonth - 1];
          } else {
            fOut += fSettings.LongMonthNames[fMonth - 1];
          }
          break;
        }
        case u'D': {
          const int c = count();
          if (c <= 2) {
            DecodeDateParts();
            AppendNumber(fDay, c);
          } else if (c <= 4) {
            // DayOfWeek gives 0 for a value that is no date, and then no name is written.
            const int dow = DayOfWeek(fValue);
            if (dow >= 1 && dow <= 7)
              fOut += c == 3 ? fSettings.ShortDayNames[dow - 1] : fSettings.LongDayNames[dow - 1];
          } else if (c == 5) {
            Append(fSettings.ShortDateFormat, Level + 1);
          } else {
            Append(fSettings.LongDateFormat, Level + 1);
          }
          break;
        }
        case u'H': {
          const int c = count();
          DecodeTimeParts();
          int h = fHour;
          // By now i is past the hour run, so the search sees only what follows it. With a marker
          // ahead, 0 becomes 12 and 15 becomes 3; 12 stays.
          if (TwelveHourClockAhead(Pattern, i)) {
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          AppendNumber(h, c > 2 ? 2 : c);
          break;
        }
        case u'N': {
          const int c = count();
          DecodeTimeParts();
          AppendNumber(fMinute, c > 2 ? 2 : c);
          break;
        }
        case u'S': {
          const int c = count();
          DecodeTimeParts();
          AppendNumber(fSecond, c > 2 ? 2 : c);
          break;
        }
        case u'Z': {
          const int c = count();
          DecodeTimeParts();
          AppendNumber(fMsec, c > 3 ? 3 : c);
          break;
        }
        case u'T': {
          const int c = count();
          Append(c == 1 ? fSettings.ShortTimeFormat : fSettings.LongTimeFormat, Level + 1);
          break;
        }
        case u'C': {
          // Called only to swallow repeats: "cc" writes the date and time once.
          count();
          Append(fSettings.ShortDateFormat, Level + 1);
          DecodeTimeParts();
          // Midnight to the millisecond shows the date alone.
          if (fHour != 0 || fMinute != 0 || fSecond != 0 || fMsec != 0) {
            fOut += u' ';
            Append(fSettings.LongTimeFormat, Level + 1);
          }
          break;
        }
        case u'A': {
          DecodeTimeParts();
          // Steps back to the "a" itself, since i has already moved past it. For "AM/PM" at 13:00
          // the text at + 3 is "PM", and i then jumps over all five characters.
          const qsizetype at = i - 1;
          if (MatchesAt(Pattern, at, u"am/pm")) {
            // The half is written in the letter case of the pattern.
            fOut += Pattern.mid(fHour >= 12 ? at + 3 : at, 2);
            i = at + 5;
          } else if (MatchesAt(Pattern, at, u"a/p")) {
            fOut += Pattern.mid(fHour >= 12 ? at + 2 : at, 1);
            i = at + 3;
          } else if (MatchesAt(Pattern, at, u"ampm")) {
            fOut += fHour < 12 ? fSettings.TimeAMString : fSettings.TimePMString;
            i = at + 4;
          } else {
            // An "a" that starts no marker is ordinary text, and only this one character is
            // consumed.
            fOut += starter;
          }
          break;
        }
        case u'/':
          // A null separator means none is wanted, so nothing is written.
          if (!fSettings.DateSeparator.isNull()) fOut += fSettings.DateSeparator;
          break;
        case u':':
          if (!fSettings.TimeSeparator.isNull()) fOut += fSettings.TimeSeparator;
          break;
        case u'"':
        case u'\'': {
          // Only the same kind of quote closes the literal, so an apostrophe can stand inside
          // double quotes. Without a closing quote the literal runs to the end of the pattern.
          const qsizetype from = i;
          while (i < n && Pattern[i] != starter) ++i;
          fOut += QStringView(Pattern).mid(from, i - from);
          if (i < n) ++i;
          break;
        }
        default:
          fOut += starter;
      }
    }
  }

  QString Result() const { return fOut; }

private:
  static bool MatchesAt(const QString& Pattern, qsizetype At, QStringView Word) {
    return Pattern.size() - At >= Word.size() &&
           QStringView(Pattern).mid(At, Word.size()).compare(Word, Qt::CaseInsensitive) == 0;
  }

  // An hour is on the twelve-hour clock when the first "a" after it (outside
  // quotes, before the next hour) starts an am/pm marker.
  static bool TwelveHourClockAhead(const QString& Pattern, qsizetype From) {
    bool quoted = false;
    for (qsizetype p = From; p < Pattern.size(); ++p) {
      const QChar c = Pattern[p];
      if (c == u'"' || c == u'\'') {
        quoted = !quoted;
      } else if (!quoted && (c == u'a' || c == u'A')) {
        return MatchesAt(Pattern, p, u"am/pm") || MatchesAt(Pattern, p, u"a/p") || MatchesAt(Pattern, p, u"ampm");
      } else if (c == u'h' || c == u'H') {
        return false;
      }
    }
    return false;
  }

  // Pads but never cuts: 7 with two digits gives "07", while 250 with one digit stays "250".
  void AppendNumber(int Number, int Digits) { fOut += QString::number(Number).rightJustified(Digits, u'0'); }

  void DecodeDateParts() {
    // Decoded on first use and kept, so all date fields, nested patterns included, share one
    // result and a pattern of time fields skips the work.
    if (fDateDecoded) return;
    DecodeDate(fValue, fYear, fMonth, fDay);
    fDateDecoded = true;
  }
  void DecodeTimeParts() {
    if (fTimeDecoded) return;
    DecodeTime(fValue, fHour, fMinute, fSecond, fMsec);
    fTimeDecoded = true;
  }

  TDateTime fValue;
  const TFormatSettings& fSettings;
  QString fOut;
  bool fDateDecoded = false;
  bool fTimeDecoded = false;
  int fYear = 0, fMonth = 0, fDay = 0;
  int fHour = 0, fMinute = 0, fSecond = 0, fMsec = 0;
};

// ---------------------------------------------------------------------------
// Text input

class DateTimeScanner {
public:
  DateTimeScanner(const QString& Text, const TFormatSettings& Settings) : fText(Text), fSettings(Settings) {}

  bool AtEnd() const { return fPos >= fText.size(); }
  void Rewind() { fPos = 0; }

  void SkipBlanks() {
    while (fPos < fText.size() && fText[fPos] == u' ') ++fPos;
  }

  bool Char(QChar Character) {
    // Blanks stay skipped even when the character does not match, so a failed try can be followed
    // by another one at the same token.
    SkipBlanks();
    if (fPos < fText.size() && fText[fPos] == Character) {
      ++fPos;
      return true;
    }
    return false;
  }

  bool Word(const QString& Expected) {
    SkipBlanks();
    // An empty marker from the settings must not match, or it would be found at every position.
    if (Expected.isEmpty() || fText.size() - fPos < Expected.size()) return false;
    if (QStringView(fText).mid(fPos, Expected.size()).compare(Expected, Qt::CaseInsensitive) != 0) return false;
    fPos += Expected.size();
    return true;
  }

  // Up to four digits: a longer run is no part of a date or time (so a date
  // glued to a time, "01.02.202410:30", is refused rather than misread).
  bool Number(int& Value, int& Length) {
    SkipBlanks();
    qsizetype i = fPos;
    int n = 0;
    while (i < fText.size() && fText[i] >= u'0' && fText[i] <= u'9') {
      // Stops at a fifth digit. On failure Value and Length are untouched and the position stays
      // at the first digit.
      if (i - fPos >= 4) return false;
      n = n * 10 + (fText[i].unicode() - u'0');
      ++i;
    }
    if (i == fPos) return false;
    Length = static_cast<int>(i - fPos);
    fPos = i;
    Value = n;
    return true;
  }

  bool ScanDate(TDateTime& Result) {
    enum Order { MDY, DMY, YMD };
    // The first year, month or day letter of the short date pattern decides: "dd.mm.yyyy" gives
    // DMY, "yyyy-mm-dd" gives YMD. Without such a letter the order is MDY.
    Order order = MDY;
    for (QChar c : fSettings.ShortDateFormat) {
      const char16_t u = c.toUpper().unicode();
      if (u == u'Y' || u == u'E') { order = YMD; break; }
      if (u == u'M') { order = MDY; break; }
      if (u == u'D') { order = DMY; break; }
    }
    int n1, n2, n3, l1, l2, l3;
    if (!(Number(n1, l1) && Char(fSettings.DateSeparator) && Number(n2, l2))) return false;
    int y, m, d;
    // A second separator commits the text to a third number, so "31.12." is refused while "31.12"
    // is a date.
    if (Char(fSettings.DateSeparator)) {
      if (!Number(n3, l3)) return false;
      int yearLength;
      switch (order) {
        case MDY: y = n3; yearLength = l3; m = n1; d = n2; break;
        case DMY: y = n3; yearLength = l3; m = n2; d = n1; break;
        default: y = n1; yearLength = l1; m = n2; d = n3; break;
      }
      // The digits typed count, not the value: "0099" is the year 99, "99" goes through the
      // window.
      if (yearLength <= 2) {
        // Two-digit years fall in the window of years around the current one.
        const int window = fSettings.TwoDigitYearCenturyWindow;
        const int base = CurrentYear() - window;
        // With the current year 2024 and a window of 50, base is 1974: 80 becomes 1980, while 30
        // becomes 1930, lies before base and moves to 2030. A window of 0 keeps the current
        // century.
        y += base / 100 * 100;
        if (window > 0 && y < base) y += 100;
      }
    } else {
      // Two numbers are a day and month of the current year; a year-first pattern reads them as
      // month, then day.
      y = CurrentYear();
      if (order == DMY) {
        d = n1;
        m = n2;
      } else {
        m = n1;
        d = n2;
      }
    }
    // Accepts a closing separator, as in "31.12.2024.". Skipping the blanks after it lets AtEnd
    // see the end of a date followed by spaces.
    Char(fSettings.DateSeparator);
    SkipBlanks();
    return TryEncodeDate(y, m, d, Result);
  }

  bool ScanTime(TDateTime& Result) {
    // Stays -1 while no marker has been read. The marker may stand before or after the time, and
    // the second search runs only if the first found none.
    int baseHour = -1;
    if (Word(fSettings.TimeAMString) || Word(QStringLiteral("AM")))
      baseHour = 0;
    else if (Word(fSettings.TimePMString) || Word(QStringLiteral("PM")))
      baseHour = 12;
    if (baseHour >= 0) SkipBlanks();
    int hour, minute = 0, second = 0, msec = 0, length;
    if (!Number(hour, length)) return false;
    // Minutes, seconds and milliseconds are optional and stay 0, so "10" is 10:00. Once a
    // separator is read, a number must follow it: "10:" fails.
    if (Char(fSettings.TimeSeparator)) {
      if (!Number(minute, length)) return false;
      if (Char(fSettings.TimeSeparator)) {
        if (!Number(second, length)) return false;
        if (Char(fSettings.DecimalSeparator) && !Number(msec, length)) return false;
      }
    }
    if (baseHour < 0) {
      if (Word(fSettings.TimeAMString) || Word(QStringLiteral("AM")))
        baseHour = 0;
      else if (Word(fSettings.TimePMString) || Word(QStringLiteral("PM")))
        baseHour = 12;
    }
    if (baseHour >= 0) {
      // With a marker the hour must be 1 to 12. 12 counts as 0 before the half is added, so 12 AM
      // is 0, 12 PM is 12 and 3 PM is 15.
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour += baseHour;
    }
    SkipBlanks();
    return TryEncodeTime(hour, minute, second, msec, Result);
  }

private:
  // Both references are borrowed; the text and the settings must outlive the scanner.
  const QString& fText;
  const TFormatSettings& fSettings;
  qsizetype fPos = 0;
};

[[noreturn]] void RaiseNotValid(const char* Text, const QString& Value) { throw EConvertError(Format(Text, Value)); }

}  // namespace

bool IsLeapYear(int Year) { return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0); }

int DaysInMonth(int Year, int Month) {
  // The 0 for an unknown month also keeps the table index in range.
  if (Month < 1 || Month > 12) return 0;
  return kMonthDays[IsLeapYear(Year) ? 1 : 0][Month - 1];
}

bool TryEncodeDate(int Year, int Month, int Day, TDateTime& Result) {
  // Refused input leaves Result untouched. Month is tested before DaysInMonth is asked about the
  // day.
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 || Day > DaysInMonth(Year, Month))
    return false;
  const int* table = kMonthDays[IsLeapYear(Year) ? 1 : 0];
  // Turns Day into the day of the year: 1 March of a leap year is 1 + 31 + 29 = 61.
  for (int m = 0; m < Month - 1; ++m) Day += table[m];
  const int y = Year - 1;
  // Counts the days of the full years before this one, with their leap days. For 1900-01-01, y is
  // 1899: 693135 + 474 - 18 + 4 + 1 - 693594 = 2.
  Result = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + Day - kDateDelta);
  return true;
}

TDateTime EncodeDate(int Year, int Month, int Day) {
  TDateTime result;
  if (!TryEncodeDate(Year, Month, Day, result)) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return result;
}

bool TryEncodeTime(int Hour, int Minute, int Second, int Msec, TDateTime& Result) {
  // 24:00 and a leap second are out of range, so the result stays below 1.
  if (Hour < 0 || Hour >= 24 || Minute < 0 || Minute >= 60 || Second < 0 || Second >= 60 || Msec < 0 || Msec >= 1000)
    return false;
  // The double factors avoid integer division: 18:00 is 64800000 / 86400000 = 0.75.
  Result = (Hour * 3600000.0 + Minute * 60000.0 + Second * 1000.0 + Msec) / kMSecsPerDay;
  return true;
}

TDateTime EncodeTime(int Hour, int Minute, int Second, int Msec) {
  TDateTime result;
  if (!TryEncodeTime(Hour, Minute, Second, Msec, result))
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
  return result;
}

void DecodeDate(TDateTime Value, int& Year, int& Month, int& Day) {
  TimeStamp stamp;
  if (!ToTimeStamp(Value, stamp) || stamp.fDay <= 0 || stamp.fDay > kMaxDateDay) {
    Year = Month = Day = 0;
    return;
  }
  // Works on days counted from 0. For 36891 (2000-12-31) fDay is 730485 and t is 730484: four
  // 400-year blocks make y 1601 and leave 146096.
  qint64 t = stamp.fDay - 1;
  int y = 1 + static_cast<int>(t / kDaysPer400Years) * 400;
  t %= kDaysPer400Years;
  qint64 i = t / kDaysPer100Years;
  qint64 d = t % kDaysPer100Years;
  // Four centuries of 36524 days are one day short of the cycle, so that day would open a fifth
  // century. In the example i is 4 and d is 0; they become 3 and 36524, which leads to 1901 and
  // then, after 24 four-year blocks, to 1997.
  if (i == 4) {  // the last day of a 400-year cycle
    --i;
    d += kDaysPer100Years;
  }
  y += static_cast<int>(i) * 100;
  y += static_cast<int>(d / kDaysPer4Years) * 4;
  d %= kDaysPer4Years;
  i = d / 365;
  d %= 365;
  // The same correction for years: the remaining 1460 days give i = 4 and d = 0, turned into 3 and
  // 365, so the year is 2000 and not 2001.
  if (i == 4) {  // the last day of a leap cycle
    --i;
    d += 365;
  }
  y += static_cast<int>(i);
  const int* table = kMonthDays[IsLeapYear(y) ? 1 : 0];
  // d is below the length of the year, so the loop ends within the twelve months. In the example
  // 365 shrinks to 30 at December, giving day 31.
  int m = 0;
  while (d >= table[m]) d -= table[m++];
  Year = y;
  Month = m + 1;
  Day = static_cast<int>(d) + 1;
}

void DecodeTime(TDateTime Value, int& Hour, int& Minute, int& Second, int& Msec) {
  TimeStamp stamp;
  if (!ToTimeStamp(Value, stamp)) {
    Hour = Minute = Second = Msec = 0;
    return;
  }
  // Below 86400000, so the hour ends up at 23 at most.
  qint64 t = stamp.fMsec;
  Msec = static_cast<int>(t % 1000);
  t /= 1000;
  Second = static_cast<int>(t % 60);
  t /= 60;
  Minute = static_cast<int>(t % 60);
  Hour = static_cast<int>(t / 60);
}

int DayOfWeek(TDateTime Value) {
  TimeStamp stamp;
  if (!ToTimeStamp(Value, stamp) || stamp.fDay <= 0) return 0;
  // Day 1, 0001-01-01, is a Monday: 1 % 7 + 1 = 2. The epoch gives 693594 % 7 + 1 = 7, a Saturday.
  return static_cast<int>(stamp.fDay % 7) + 1;
}

// One clock reading supplies both parts; adding Date() and Time() could straddle midnight.
TDateTime Now() { return FromQDateTime(QDateTime::currentDateTime()); }

TDateTime Date() {
  const QDate d = QDate::currentDate();
  return EncodeDate(d.year(), d.month(), d.day());
}

TDateTime Time() {
  const QTime t = QTime::currentTime();
  return EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

QString FormatDateTime(const QString& Pattern, TDateTime Value, const TFormatSettings& Settings) {
  DateTimeWriter writer(Value, Settings);
  // An empty pattern counts as "c". Level 0 leaves room for one settings pattern below it.
  writer.Append(Pattern.isEmpty() ? QStringLiteral("c") : Pattern, 0);
  return writer.Result();
}

QString FormatDateTime(const QString& Pattern, TDateTime Value) {
  return FormatDateTime(Pattern, Value, FormatSettings());
}

QString DateTimeToStr(TDateTime Value, const TFormatSettings& Settings) {
  return FormatDateTime(QStringLiteral("c"), Value, Settings);
}

QString DateTimeToStr(TDateTime Value) { return DateTimeToStr(Value, FormatSettings()); }

QString DateToStr(TDateTime Value) {
  const TFormatSettings& fs = FormatSettings();
  return FormatDateTime(fs.ShortDateFormat, Value, fs);
}

QString TimeToStr(TDateTime Value) {
  const TFormatSettings& fs = FormatSettings();
  return FormatDateTime(fs.LongTimeFormat, Value, fs);
}

bool TryStrToDate(const QString& Text, TDateTime& Value, const TFormatSettings& Settings) {
  DateTimeScanner scan(Text, Settings);
  TDateTime date;
  // Leftover text refuses the whole input, and Value is written only on success.
  if (!scan.ScanDate(date) || !scan.AtEnd()) return false;
  Value = date;
  return true;
}

bool TryStrToTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings) {
  DateTimeScanner scan(Text, Settings);
  TDateTime time;
  if (!scan.ScanTime(time) || !scan.AtEnd()) return false;
  Value = time;
  return true;
}

bool TryStrToDateTime(const QString& Text, TDateTime& Value, const TFormatSettings& Settings) {
  DateTimeScanner scan(Text, Settings);
  TDateTime date;
  // Stays 0 when the text ends after the date, which means midnight.
  TDateTime time = 0;
  if (scan.ScanDate(date) && (scan.AtEnd() || (scan.ScanTime(time) && scan.AtEnd()))) {
    Value = ComposeDateTime(date, time);
    return true;
  }
  // Starts over from the beginning of the text, read as a time alone: with ":" as the time
  // separator and another one for dates, "10:30" fails as a date and gives 0.4375.
  return TryStrToTime(Text, Value, Settings);
}

bool TryStrToDateTime(const QString& Text, TDateTime& Value) {
  return TryStrToDateTime(Text, Value, FormatSettings());
}

TDateTime StrToDateTime(const QString& Text, const TFormatSettings& Settings) {
  TDateTime value;
  // RaiseNotValid does not return, so value is set whenever the next line runs.
  if (!TryStrToDateTime(Text, value, Settings)) RaiseNotValid("'%s' is not a valid date and time", Text);
  return value;
}

TDateTime StrToDateTime(const QString& Text) { return StrToDateTime(Text, FormatSettings()); }

TDateTime StrToDate(const QString& Text) {
  TDateTime value;
  if (!TryStrToDate(Text, value, FormatSettings())) RaiseNotValid("'%s' is not a valid date", Text);
  return value;
}

TDateTime StrToTime(const QString& Text) {
  TDateTime value;
  if (!TryStrToTime(Text, value, FormatSettings())) RaiseNotValid("'%s' is not a valid time", Text);
  return value;
}

QDateTime ToQDateTime(TDateTime Value) {
  int y, m, d, h, n, s, ms;
  DecodeDate(Value, y, m, d);
  DecodeTime(Value, h, n, s, ms);
  // A value outside the calendar decodes to year, month and day 0, which makes the QDateTime
  // invalid.
  return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

TDateTime FromQDateTime(const QDateTime& Value) {
  // An invalid date-time and a year outside 1 to 9999 both give 0, which is also the value of the
  // epoch itself.
  if (!Value.isValid()) return 0;
  const QDateTime local = Value.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  TDateTime date, time;
  if (!TryEncodeDate(d.year(), d.month(), d.day(), date)) return 0;
  // The result needs no check: the time of a valid QDateTime is in range.
  TryEncodeTime(t.hour(), t.minute(), t.second(), t.msec(), time);
  return ComposeDateTime(date, time);
}

}  // namespace rtl
