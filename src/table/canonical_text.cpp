#include "table/canonical_text.h"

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

bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Exactly count ASCII digits at pos.
bool ReadDigits(const QString& s, qsizetype& pos, int count, int& value) {
  if (pos + count > s.size()) return false;
  value = 0;
  for (int i = 0; i < count; ++i) {
    const QChar c = s[pos + i];
    if (!IsDigit(c)) return false;
    value = value * 10 + (c.unicode() - u'0');
  }
  pos += count;
  return true;
}

bool ReadChar(const QString& s, qsizetype& pos, QChar a, QChar b) {
  if (pos >= s.size() || (s[pos] != a && s[pos] != b)) return false;
  ++pos;
  return true;
}

// "yyyy-mm-dd", each separator "-" or ".".
bool ReadDate(const QString& s, qsizetype& pos, rtl::TDateTime& date) {
  int y, m, d;
  return ReadDigits(s, pos, 4, y) && ReadChar(s, pos, u'-', u'.') && ReadDigits(s, pos, 2, m) &&
         ReadChar(s, pos, u'-', u'.') && ReadDigits(s, pos, 2, d) && rtl::TryEncodeDate(y, m, d, date);
}

// "hh:nn:ss".
bool ReadTime(const QString& s, qsizetype& pos, rtl::TDateTime& time) {
  int h, n, sec;
  return ReadDigits(s, pos, 2, h) && ReadChar(s, pos, u':', u':') && ReadDigits(s, pos, 2, n) &&
         ReadChar(s, pos, u':', u':') && ReadDigits(s, pos, 2, sec) && rtl::TryEncodeTime(h, n, sec, 0, time);
}

// "%today%" with its ASCII letters in any case; no other character folds to them.
bool StartsWithToday(const QString& s) {
  static constexpr char16_t kToday[] = u"%today%";
  if (s.size() < 7) return false;
  for (int i = 0; i < 7; ++i) {
    char16_t c = s[i].unicode();
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != kToday[i]) return false;
  }
  return true;
}

// A day before day zero counts its time of day backwards from the day.
rtl::TDateTime Combine(rtl::TDateTime date, rtl::TDateTime time) { return date < 0 ? date - time : date + time; }

// Optional sign and decimal digits within 32 bits.
bool ReadInt32(const QString& s, int32_t& value) {
  qsizetype i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  if (i == s.size()) return false;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!IsDigit(s[i])) return false;
    v = v * 10 + (s[i].unicode() - u'0');
    if (v > static_cast<int64_t>(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

Variant ScanCanonical(const QString& s) {
  const Variant asText(s);
  qsizetype pos = 0;
  rtl::TDateTime date = 0;
  bool haveDate = false;
  if (StartsWithToday(s)) {
    date = rtl::Date();
    pos = 7;
    haveDate = true;
  } else {
    haveDate = ReadDate(s, pos, date);
    if (!haveDate) pos = 0;
  }
  if (haveDate) {
    if (pos == s.size()) return Variant::FromDate(date);
    if (s[pos] == u' ' || s[pos] == u'T') {
      ++pos;
      rtl::TDateTime time;
      if (ReadTime(s, pos, time) && pos == s.size()) return Variant::FromDate(Combine(date, time));
    }
    return asText;
  }
  rtl::TDateTime time;
  if (ReadTime(s, pos, time)) return pos == s.size() ? Variant::FromDate(time) : asText;
  const QChar first = s[0];
  if (first != u'+' && first != u'-' && !IsDigit(first)) return asText;
  if (s.back() <= u' ') return asText;  // blanks or control characters at the end
  long double x;
  if (!rtl::TextToFloat(s, x, u'.') || !std::isfinite(x) || std::fabs(x) > static_cast<long double>(DBL_MAX))
    return asText;
  int32_t i;
  if (ReadInt32(s, i)) return Variant(i);
  return Variant(static_cast<double>(x));
}

}  // namespace

bool VarHasValue(const Variant& v) { return !v.IsEmpty() && !v.IsNull(); }

bool SafeVarSameValue(const Variant& a, const Variant& b) {
  try {
    if (VarHasValue(a) && VarHasValue(b) && a.Type() != b.Type())
      return rtl::VarSameValue(a, rtl::VarAsType(b, a.Type()));
    return rtl::VarSameValue(a, b);
  } catch (const std::exception&) {
    return false;
  }
}

QString FormatCanonicalFloat(int precision, long double x) {
  rtl::TFormatSettings settings = rtl::FormatSettings();
  settings.DecimalSeparator = u'.';
  settings.ThousandSeparator = QChar(0);
  return rtl::FloatToStrF(x, rtl::ffGeneral, precision, 0, settings);
}

QString VarToCanonicalText(const Variant& v) {
  switch (v.Type()) {
    case rtl::varEmpty:
    case rtl::varNull: return QString();
    case rtl::varSingle: return FormatCanonicalFloat(8, v.RawSingle());
    case rtl::varDouble: return FormatCanonicalFloat(16, v.RawDouble());
    case rtl::varCurrency: return FormatCanonicalFloat(18, v.RawCurrency().ToExtended());
    case rtl::varBoolean: return v.RawBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    case rtl::varDate: {
      const double value = v.RawDouble();
      double days = std::trunc(value);
      const double timeOfDay = std::fabs(value - days);
      // Whole milliseconds first, as every date-time is decoded; then the
      // milliseconds are simply not written.
      int64_t ms = std::llround(timeOfDay * rtl::kMSecsPerDay);
      if (ms >= static_cast<int64_t>(rtl::kMSecsPerDay)) {
        ms -= static_cast<int64_t>(rtl::kMSecsPerDay);
        days += value < 0 ? -1 : 1;
      }
      const int hour = static_cast<int>(ms / 3600000), minute = static_cast<int>(ms / 60000 % 60),
                second = static_cast<int>(ms / 1000 % 60);
      if (days <= 0) return rtl::Format("%.2d:%.2d:%.2d", hour, minute, second);
      int year, month, day;
      rtl::DecodeDate(days, year, month, day);
      if (timeOfDay > 0)
        return rtl::Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", year, month, day, hour, minute, second);
      return rtl::Format("%.4d-%.2d-%.2d", year, month, day);
    }
    default:
      // A fixed-point number is written with "." whatever the locale: settings
      // written under one language must read back as numbers under another.
      if (VarIsFixed(v)) return FixedToStrFS(VarToFixed(v), rtl::TFormatSettings::Invariant());
      return v.ToString();
  }
}

Variant CanonicalTextToVar(const QString& s) {
  if (s.isEmpty()) return Variant::Null();
  Variant result = ScanCanonical(s);
  // Only a text that reads back exactly may change kind: "007", "1.0" and
  // "+5" stay text. Dates are exempt: "2024.03.15" is still that day.
  if (result.Type() != rtl::varDate && !result.IsStr() && VarToCanonicalText(result) != s) return Variant(s);
  return result;
}

}  // namespace table
