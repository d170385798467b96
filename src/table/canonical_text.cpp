/*
 * Converts parameter values to text and back, and compares values of different kinds. On reading,
 * ScanCanonical tries a date, then a time, then a number, and CanonicalTextToVar keeps a number
 * only if VarToCanonicalText writes the very same text again. A change to how numbers are written
 * therefore also changes which texts are read as numbers.
 */
#include "table/canonical_text.h"

#include "rtl/ascii.h"
#include "rtl/date_time.h"
#include "rtl/float_text.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"

#include <cfloat>
#include <cmath>
#include <exception>

namespace table {

using rtl::Variant;

namespace {

bool IsDigit(QChar C) { return C >= u'0' && C <= u'9'; }

// Exactly count ASCII digits at pos.
bool ReadDigits(const QString& S, qsizetype& Pos, int Count, int& Value) {
  if (Pos + Count > S.size()) return false;
  Value = 0;
  for (int i = 0; i < Count; ++i) {
    const QChar c = S[Pos + i];
    if (!IsDigit(c)) return false;
    Value = Value * 10 + (c.unicode() - u'0');
  }
  Pos += Count;
  return true;
}

bool ReadChar(const QString& S, qsizetype& Pos, QChar A, QChar B) {
  if (Pos >= S.size() || (S[Pos] != A && S[Pos] != B)) return false;
  ++Pos;
  return true;
}

// "yyyy-mm-dd", each separator "-" or ".".
bool ReadDate(const QString& S, qsizetype& Pos, rtl::TDateTime& Date) {
  int y, m, d;
  return ReadDigits(S, Pos, 4, y) && ReadChar(S, Pos, u'-', u'.') && ReadDigits(S, Pos, 2, m) &&
         ReadChar(S, Pos, u'-', u'.') && ReadDigits(S, Pos, 2, d) && rtl::TryEncodeDate(y, m, d, Date);
}

// "hh:nn:ss".
bool ReadTime(const QString& S, qsizetype& Pos, rtl::TDateTime& Time) {
  int h, n, sec;
  return ReadDigits(S, Pos, 2, h) && ReadChar(S, Pos, u':', u':') && ReadDigits(S, Pos, 2, n) &&
         ReadChar(S, Pos, u':', u':') && ReadDigits(S, Pos, 2, sec) && rtl::TryEncodeTime(h, n, sec, 0, Time);
}

// A day before day zero counts its time of day backwards from the day.
rtl::TDateTime Combine(rtl::TDateTime Date, rtl::TDateTime Time) { return Date < 0 ? Date - Time : Date + Time; }

// Optional sign and decimal digits within 32 bits.
bool ReadInt32(const QString& S, int32_t& Value) {
  qsizetype i = 0;
  bool negative = false;
  if (i < S.size() && (S[i] == u'+' || S[i] == u'-')) negative = S[i++] == u'-';
  if (i == S.size()) return false;
  int64_t v = 0;
  for (; i < S.size(); ++i) {
    if (!IsDigit(S[i])) return false;
    v = v * 10 + (S[i].unicode() - u'0');
    // Stopping here keeps v from overflowing however many digits follow. 2147483648 still passes
    // because it may be negative; the range check after the sign refuses it as a positive number.
    if (v > static_cast<int64_t>(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  Value = static_cast<int32_t>(v);
  return true;
}

Variant ScanCanonical(const QString& S) {
  const Variant asText(S);
  qsizetype pos = 0;
  rtl::TDateTime date = 0;
  bool haveDate = false;
  if (rtl::StartsWithAsciiNoCase(S, u"%today%")) {
    date = rtl::Date();
    pos = 7;
    haveDate = true;
  } else {
    haveDate = ReadDate(S, pos, date);
    // A failed ReadDate can leave pos part-way. Without the reset, "202412:30:00" would continue
    // at position 4 and be taken for the time 12:30:00.
    if (!haveDate) pos = 0;
  }
  if (haveDate) {
    if (pos == S.size()) return Variant::FromDate(date);
    if (S[pos] == u' ' || S[pos] == u'T') {
      ++pos;
      rtl::TDateTime time;
      if (ReadTime(S, pos, time) && pos == S.size()) return Variant::FromDate(Combine(date, time));
    }
    return asText;
  }
  rtl::TDateTime time;
  if (ReadTime(S, pos, time)) return pos == S.size() ? Variant::FromDate(time) : asText;
  // There is a first character because CanonicalTextToVar has already turned the empty text into
  // null.
  const QChar first = S[0];
  if (first != u'+' && first != u'-' && !IsDigit(first)) return asText;
  if (S.back() <= u' ') return asText;  // blanks or control characters at the end
  long double x;
  // A long double can hold numbers beyond the range of a double; those stay text instead of
  // becoming infinite in the cast below.
  if (!rtl::TextToFloat(S, x, u'.') || !std::isfinite(x) || std::fabs(x) > static_cast<long double>(DBL_MAX))
    return asText;
  int32_t i;
  // "2147483648" fails here, becomes a Double and is written back with the same digits, so it
  // keeps that kind.
  if (ReadInt32(S, i)) return Variant(i);
  return Variant(static_cast<double>(x));
}

}  // namespace

bool VarHasValue(const Variant& V) { return !V.IsEmpty() && !V.IsNull(); }

bool SafeVarSameValue(const Variant& A, const Variant& B) {
  try {
    // Only B is converted, so the order of the arguments can matter: 7 against "007" compares
    // numbers, "007" against 7 compares texts.
    if (VarHasValue(A) && VarHasValue(B) && A.Type() != B.Type())
      return rtl::VarSameValue(A, rtl::VarAsType(B, A.Type()));
    return rtl::VarSameValue(A, B);
  } catch (const std::exception&) {
    return false;
  }
}

QString FormatCanonicalFloat(int Precision, long double X) {
  rtl::TFormatSettings settings = rtl::FormatSettings();
  settings.DecimalSeparator = u'.';
  settings.ThousandSeparator = QChar(0);
  return rtl::FloatToStrF(X, rtl::ffGeneral, Precision, 0, settings);
}

QString VarToCanonicalText(const Variant& V) {
  switch (V.Type()) {
    case rtl::varEmpty:
    case rtl::varNull: return QString();
    case rtl::varSingle: return FormatCanonicalFloat(8, V.RawSingle());
    // The precision also limits what is read as a Double: a number with seventeen significant
    // digits is written back differently and so stays text.
    case rtl::varDouble: return FormatCanonicalFloat(16, V.RawDouble());
    case rtl::varCurrency: return FormatCanonicalFloat(18, V.RawCurrency().ToExtended());
    case rtl::varBoolean: return V.RawBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case rtl::varDate: {
      const double value = V.RawDouble();
      // Truncation undoes Combine: -1.25 splits into day -1 and 0.25, which is 06:00:00, where
      // rounding down would give day -2 and 18:00:00.
      double days = std::trunc(value);
      const double timeOfDay = std::fabs(value - days);
      // Whole milliseconds first, as every date-time is decoded; then the
      // milliseconds are simply not written.
      int64_t ms = std::llround(timeOfDay * rtl::kMSecsPerDay);
      // Rounding can reach a full day: 45000.999999999 gives 86400000 ms, which becomes 0 ms on
      // day 45001 instead of hour 24.
      if (ms >= static_cast<int64_t>(rtl::kMSecsPerDay)) {
        ms -= static_cast<int64_t>(rtl::kMSecsPerDay);
        days += value < 0 ? -1 : 1;
      }
      const int hour = static_cast<int>(ms / 3600000), minute = static_cast<int>(ms / 60000 % 60),
                second = static_cast<int>(ms / 1000 % 60);
      if (days <= 0) return rtl::Format("%.2d:%.2d:%.2d", hour, minute, second);
      int year, month, day;
      rtl::DecodeDate(days, year, month, day);
      // This tests the fraction before rounding, so a value that rolled over to midnight is still
      // written with "T00:00:00".
      if (timeOfDay > 0)
        return rtl::Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", year, month, day, hour, minute, second);
      return rtl::Format("%.4d-%.2d-%.2d", year, month, day);
    }
    default:
      // A fixed-point number is written with "." whatever the locale: settings
      // written under one language must read back as numbers under another.
      if (VarIsFixed(V)) return FixedToStrFS(VarToFixed(V), rtl::TFormatSettings::Invariant());
      return V.ToString();
  }
}

Variant CanonicalTextToVar(const QString& S) {
  if (S.isEmpty()) return Variant::Null();
  Variant result = ScanCanonical(S);
  // Only a text that reads back exactly may change kind: "007", "1.0" and
  // "+5" stay text. Dates are exempt: "2024.03.15" is still that day.
  if (result.Type() != rtl::varDate && !result.IsStr() && VarToCanonicalText(result) != S) return Variant(S);
  return result;
}

}  // namespace table
