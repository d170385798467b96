#include "rtl/date_time.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>

#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"

namespace rtl {
namespace {

constexpr qint64 kMSecsPerDayInt = 86400000;
constexpr int kDaysPer400Years = 146097;
constexpr int kDaysPer100Years = 36524;
constexpr int kDaysPer4Years = 1461;
// Timestamp day of 9999-12-31 counted from 0001-01-01 as day 1; anything beyond
// is no date of the calendar and decodes to zeros.
constexpr qint64 kMaxDateDay = 3652059;

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// The day (0001-01-01 is day 1) and the millisecond of the day. The time of
// day is the absolute fraction: -1.25 is the day before the epoch at 06:00.
// Rounding to the millisecond may carry into the next day.
struct TimeStamp {
  qint64 day = 0;
  qint64 msec = 0;
};

bool ToTimeStamp(TDateTime value, TimeStamp& stamp) {
  if (!std::isfinite(value) || std::fabs(value) > 1e9) return false;
  const qint64 total = std::llround(value * kMSecsPerDay);
  stamp.day = kDateDelta + total / kMSecsPerDayInt;
  stamp.msec = (total < 0 ? -total : total) % kMSecsPerDayInt;
  return true;
}

// A date before the epoch carries its time of day as a negative fraction.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  return date < 0 ? date - time : date + time;
}

int CurrentYear() { return QDate::currentDate().year(); }

// ---------------------------------------------------------------------------
// Text output

class DateTimeWriter {
public:
  DateTimeWriter(TDateTime value, const TFormatSettings& settings) : value_(value), fs_(settings) {}

  void Append(const QString& pattern, int level) {
    // A pattern that names "c", "ddddd" or "t" pulls in a settings pattern;
    // one level of that is enough and stops a settings pattern from looping.
    if (level >= 2) return;
    const qsizetype n = pattern.size();
    QChar lastToken = u' ';
    qsizetype i = 0;
    while (i < n) {
      const QChar starter = pattern[i];
      char16_t token = starter.unicode();
      if (token >= u'a' && token <= u'z') token -= 32;
      if (token >= u'A' && token <= u'Z') {
        if (token == u'M' && lastToken == u'H') token = u'N';
        lastToken = QChar(token);
      }
      ++i;
      // Repeats of the same character as written (case included) widen a field.
      auto count = [&]() {
        int c = 1;
        while (i < n && pattern[i] == starter) {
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
            AppendNumber(year_ % 100, 2);
          else
            AppendNumber(year_, 4);
          break;
        }
        case u'M': {
          const int c = count();
          DecodeDateParts();
          if (month_ < 1) {
            AppendNumber(month_, c > 2 ? 2 : c);
          } else if (c <= 2) {
            AppendNumber(month_, c);
          } else if (c == 3) {
            out_ += fs_.ShortMonthNames[month_ - 1];
          } else {
            out_ += fs_.LongMonthNames[month_ - 1];
          }
          break;
        }
        case u'D': {
          const int c = count();
          if (c <= 2) {
            DecodeDateParts();
            AppendNumber(day_, c);
          } else if (c <= 4) {
            const int dow = DayOfWeek(value_);
            if (dow >= 1 && dow <= 7) out_ += c == 3 ? fs_.ShortDayNames[dow - 1] : fs_.LongDayNames[dow - 1];
          } else if (c == 5) {
            Append(fs_.ShortDateFormat, level + 1);
          } else {
            Append(fs_.LongDateFormat, level + 1);
          }
          break;
        }
        case u'H': {
          const int c = count();
          DecodeTimeParts();
          int h = hour_;
          if (TwelveHourClockAhead(pattern, i)) {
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
          AppendNumber(minute_, c > 2 ? 2 : c);
          break;
        }
        case u'S': {
          const int c = count();
          DecodeTimeParts();
          AppendNumber(second_, c > 2 ? 2 : c);
          break;
        }
        case u'Z': {
          const int c = count();
          DecodeTimeParts();
          AppendNumber(msec_, c > 3 ? 3 : c);
          break;
        }
        case u'T': {
          const int c = count();
          Append(c == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, level + 1);
          break;
        }
        case u'C': {
          count();
          Append(fs_.ShortDateFormat, level + 1);
          DecodeTimeParts();
          if (hour_ != 0 || minute_ != 0 || second_ != 0 || msec_ != 0) {
            out_ += u' ';
            Append(fs_.LongTimeFormat, level + 1);
          }
          break;
        }
        case u'A': {
          DecodeTimeParts();
          const qsizetype at = i - 1;
          if (MatchesAt(pattern, at, u"am/pm")) {
            // The half is written in the letter case of the pattern.
            out_ += pattern.mid(hour_ >= 12 ? at + 3 : at, 2);
            i = at + 5;
          } else if (MatchesAt(pattern, at, u"a/p")) {
            out_ += pattern.mid(hour_ >= 12 ? at + 2 : at, 1);
            i = at + 3;
          } else if (MatchesAt(pattern, at, u"ampm")) {
            out_ += hour_ < 12 ? fs_.TimeAMString : fs_.TimePMString;
            i = at + 4;
          } else {
            out_ += starter;
          }
          break;
        }
        case u'/':
          if (!fs_.DateSeparator.isNull()) out_ += fs_.DateSeparator;
          break;
        case u':':
          if (!fs_.TimeSeparator.isNull()) out_ += fs_.TimeSeparator;
          break;
        case u'"':
        case u'\'': {
          const qsizetype from = i;
          while (i < n && pattern[i] != starter) ++i;
          out_ += QStringView(pattern).mid(from, i - from);
          if (i < n) ++i;
          break;
        }
        default:
          out_ += starter;
      }
    }
  }

  QString Result() const { return out_; }

private:
  static bool MatchesAt(const QString& pattern, qsizetype at, QStringView word) {
    return pattern.size() - at >= word.size() &&
           QStringView(pattern).mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
  }

  // An hour is on the twelve-hour clock when the first "a" after it (outside
  // quotes, before the next hour) starts an am/pm marker.
  static bool TwelveHourClockAhead(const QString& pattern, qsizetype from) {
    bool quoted = false;
    for (qsizetype p = from; p < pattern.size(); ++p) {
      const QChar c = pattern[p];
      if (c == u'"' || c == u'\'') {
        quoted = !quoted;
      } else if (!quoted && (c == u'a' || c == u'A')) {
        return MatchesAt(pattern, p, u"am/pm") || MatchesAt(pattern, p, u"a/p") || MatchesAt(pattern, p, u"ampm");
      } else if (c == u'h' || c == u'H') {
        return false;
      }
    }
    return false;
  }

  void AppendNumber(int number, int digits) { out_ += QString::number(number).rightJustified(digits, u'0'); }

  void DecodeDateParts() {
    if (dateDecoded_) return;
    DecodeDate(value_, year_, month_, day_);
    dateDecoded_ = true;
  }
  void DecodeTimeParts() {
    if (timeDecoded_) return;
    DecodeTime(value_, hour_, minute_, second_, msec_);
    timeDecoded_ = true;
  }

  TDateTime value_;
  const TFormatSettings& fs_;
  QString out_;
  bool dateDecoded_ = false;
  bool timeDecoded_ = false;
  int year_ = 0, month_ = 0, day_ = 0;
  int hour_ = 0, minute_ = 0, second_ = 0, msec_ = 0;
};

// ---------------------------------------------------------------------------
// Text input

class DateTimeScanner {
public:
  DateTimeScanner(const QString& text, const TFormatSettings& settings) : s_(text), fs_(settings) {}

  bool AtEnd() const { return pos_ >= s_.size(); }
  void Rewind() { pos_ = 0; }

  void SkipBlanks() {
    while (pos_ < s_.size() && s_[pos_] == u' ') ++pos_;
  }

  bool Char(QChar c) {
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool Word(const QString& word) {
    SkipBlanks();
    if (word.isEmpty() || s_.size() - pos_ < word.size()) return false;
    if (QStringView(s_).mid(pos_, word.size()).compare(word, Qt::CaseInsensitive) != 0) return false;
    pos_ += word.size();
    return true;
  }

  // Up to four digits: a longer run is no part of a date or time (so a date
  // glued to a time, "01.02.202410:30", is refused rather than misread).
  bool Number(int& value, int& length) {
    SkipBlanks();
    qsizetype i = pos_;
    int n = 0;
    while (i < s_.size() && s_[i] >= u'0' && s_[i] <= u'9') {
      if (i - pos_ >= 4) return false;
      n = n * 10 + (s_[i].unicode() - u'0');
      ++i;
    }
    if (i == pos_) return false;
    length = static_cast<int>(i - pos_);
    pos_ = i;
    value = n;
    return true;
  }

  bool ScanDate(TDateTime& date) {
    enum Order { MDY, DMY, YMD };
    Order order = MDY;
    for (QChar c : fs_.ShortDateFormat) {
      const char16_t u = c.toUpper().unicode();
      if (u == u'Y' || u == u'E') { order = YMD; break; }
      if (u == u'M') { order = MDY; break; }
      if (u == u'D') { order = DMY; break; }
    }
    int n1, n2, n3, l1, l2, l3;
    if (!(Number(n1, l1) && Char(fs_.DateSeparator) && Number(n2, l2))) return false;
    int y, m, d;
    if (Char(fs_.DateSeparator)) {
      if (!Number(n3, l3)) return false;
      int yearLength;
      switch (order) {
        case MDY: y = n3; yearLength = l3; m = n1; d = n2; break;
        case DMY: y = n3; yearLength = l3; m = n2; d = n1; break;
        default: y = n1; yearLength = l1; m = n2; d = n3; break;
      }
      if (yearLength <= 2) {
        // Two-digit years fall in the window of years around the current one.
        const int window = fs_.TwoDigitYearCenturyWindow;
        const int base = CurrentYear() - window;
        y += base / 100 * 100;
        if (window > 0 && y < base) y += 100;
      }
    } else {
      y = CurrentYear();
      if (order == DMY) {
        d = n1;
        m = n2;
      } else {
        m = n1;
        d = n2;
      }
    }
    Char(fs_.DateSeparator);
    SkipBlanks();
    return TryEncodeDate(y, m, d, date);
  }

  bool ScanTime(TDateTime& time) {
    int baseHour = -1;
    if (Word(fs_.TimeAMString) || Word(QStringLiteral("AM")))
      baseHour = 0;
    else if (Word(fs_.TimePMString) || Word(QStringLiteral("PM")))
      baseHour = 12;
    if (baseHour >= 0) SkipBlanks();
    int hour, minute = 0, second = 0, msec = 0, length;
    if (!Number(hour, length)) return false;
    if (Char(fs_.TimeSeparator)) {
      if (!Number(minute, length)) return false;
      if (Char(fs_.TimeSeparator)) {
        if (!Number(second, length)) return false;
        if (Char(fs_.DecimalSeparator) && !Number(msec, length)) return false;
      }
    }
    if (baseHour < 0) {
      if (Word(fs_.TimeAMString) || Word(QStringLiteral("AM")))
        baseHour = 0;
      else if (Word(fs_.TimePMString) || Word(QStringLiteral("PM")))
        baseHour = 12;
    }
    if (baseHour >= 0) {
      if (hour == 0 || hour > 12) return false;
      if (hour == 12) hour = 0;
      hour += baseHour;
    }
    SkipBlanks();
    return TryEncodeTime(hour, minute, second, msec, time);
  }

private:
  const QString& s_;
  const TFormatSettings& fs_;
  qsizetype pos_ = 0;
};

[[noreturn]] void RaiseNotValid(const char* text, const QString& value) { throw EConvertError(Format(text, value)); }

}  // namespace

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
    return false;
  const int* table = kMonthDays[IsLeapYear(year) ? 1 : 0];
  for (int m = 0; m < month - 1; ++m) day += table[m];
  const int y = year - 1;
  result = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + day - kDateDelta);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime result;
  if (!TryEncodeDate(year, month, day, result)) throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return result;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
  if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 || msec < 0 || msec >= 1000)
    return false;
  result = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMSecsPerDay;
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime result;
  if (!TryEncodeTime(hour, minute, second, msec, result))
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
  return result;
}

void DecodeDate(TDateTime value, int& year, int& month, int& day) {
  TimeStamp stamp;
  if (!ToTimeStamp(value, stamp) || stamp.day <= 0 || stamp.day > kMaxDateDay) {
    year = month = day = 0;
    return;
  }
  qint64 t = stamp.day - 1;
  int y = 1 + static_cast<int>(t / kDaysPer400Years) * 400;
  t %= kDaysPer400Years;
  qint64 i = t / kDaysPer100Years;
  qint64 d = t % kDaysPer100Years;
  if (i == 4) {  // the last day of a 400-year cycle
    --i;
    d += kDaysPer100Years;
  }
  y += static_cast<int>(i) * 100;
  y += static_cast<int>(d / kDaysPer4Years) * 4;
  d %= kDaysPer4Years;
  i = d / 365;
  d %= 365;
  if (i == 4) {  // the last day of a leap cycle
    --i;
    d += 365;
  }
  y += static_cast<int>(i);
  const int* table = kMonthDays[IsLeapYear(y) ? 1 : 0];
  int m = 0;
  while (d >= table[m]) d -= table[m++];
  year = y;
  month = m + 1;
  day = static_cast<int>(d) + 1;
}

void DecodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
  TimeStamp stamp;
  if (!ToTimeStamp(value, stamp)) {
    hour = minute = second = msec = 0;
    return;
  }
  qint64 t = stamp.msec;
  msec = static_cast<int>(t % 1000);
  t /= 1000;
  second = static_cast<int>(t % 60);
  t /= 60;
  minute = static_cast<int>(t % 60);
  hour = static_cast<int>(t / 60);
}

int DayOfWeek(TDateTime value) {
  TimeStamp stamp;
  if (!ToTimeStamp(value, stamp) || stamp.day <= 0) return 0;
  return static_cast<int>(stamp.day % 7) + 1;
}

TDateTime Now() { return FromQDateTime(QDateTime::currentDateTime()); }

TDateTime Date() {
  const QDate d = QDate::currentDate();
  return EncodeDate(d.year(), d.month(), d.day());
}

TDateTime Time() {
  const QTime t = QTime::currentTime();
  return EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

QString FormatDateTime(const QString& pattern, TDateTime value, const TFormatSettings& settings) {
  DateTimeWriter writer(value, settings);
  writer.Append(pattern.isEmpty() ? QStringLiteral("c") : pattern, 0);
  return writer.Result();
}

QString FormatDateTime(const QString& pattern, TDateTime value) {
  return FormatDateTime(pattern, value, FormatSettings());
}

QString DateTimeToStr(TDateTime value, const TFormatSettings& settings) {
  return FormatDateTime(QStringLiteral("c"), value, settings);
}

QString DateTimeToStr(TDateTime value) { return DateTimeToStr(value, FormatSettings()); }

QString DateToStr(TDateTime value) {
  const TFormatSettings& fs = FormatSettings();
  return FormatDateTime(fs.ShortDateFormat, value, fs);
}

QString TimeToStr(TDateTime value) {
  const TFormatSettings& fs = FormatSettings();
  return FormatDateTime(fs.LongTimeFormat, value, fs);
}

bool TryStrToDate(const QString& text, TDateTime& value, const TFormatSettings& settings) {
  DateTimeScanner scan(text, settings);
  TDateTime date;
  if (!scan.ScanDate(date) || !scan.AtEnd()) return false;
  value = date;
  return true;
}

bool TryStrToTime(const QString& text, TDateTime& value, const TFormatSettings& settings) {
  DateTimeScanner scan(text, settings);
  TDateTime time;
  if (!scan.ScanTime(time) || !scan.AtEnd()) return false;
  value = time;
  return true;
}

bool TryStrToDateTime(const QString& text, TDateTime& value, const TFormatSettings& settings) {
  DateTimeScanner scan(text, settings);
  TDateTime date;
  TDateTime time = 0;
  if (scan.ScanDate(date) && (scan.AtEnd() || (scan.ScanTime(time) && scan.AtEnd()))) {
    value = ComposeDateTime(date, time);
    return true;
  }
  return TryStrToTime(text, value, settings);
}

bool TryStrToDateTime(const QString& text, TDateTime& value) {
  return TryStrToDateTime(text, value, FormatSettings());
}

TDateTime StrToDateTime(const QString& text, const TFormatSettings& settings) {
  TDateTime value;
  if (!TryStrToDateTime(text, value, settings)) RaiseNotValid("'%s' is not a valid date and time", text);
  return value;
}

TDateTime StrToDateTime(const QString& text) { return StrToDateTime(text, FormatSettings()); }

TDateTime StrToDate(const QString& text) {
  TDateTime value;
  if (!TryStrToDate(text, value, FormatSettings())) RaiseNotValid("'%s' is not a valid date", text);
  return value;
}

TDateTime StrToTime(const QString& text) {
  TDateTime value;
  if (!TryStrToTime(text, value, FormatSettings())) RaiseNotValid("'%s' is not a valid time", text);
  return value;
}

QDateTime ToQDateTime(TDateTime value) {
  int y, m, d, h, n, s, ms;
  DecodeDate(value, y, m, d);
  DecodeTime(value, h, n, s, ms);
  return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

TDateTime FromQDateTime(const QDateTime& value) {
  if (!value.isValid()) return 0;
  const QDateTime local = value.toLocalTime();
  const QDate d = local.date();
  const QTime t = local.time();
  TDateTime date, time;
  if (!TryEncodeDate(d.year(), d.month(), d.day(), date)) return 0;
  TryEncodeTime(t.hour(), t.minute(), t.second(), t.msec(), time);
  return ComposeDateTime(date, time);
}

}  // namespace rtl
