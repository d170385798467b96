#include "rtl/number_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "rtl/float_text.h"
#include "rtl/format_settings.h"
#include "rtl/variant.h"

namespace rtl {
namespace {

// The most significant digits a floating value is written with in the fixed
// forms, and a currency amount (its mantissa has at most 19).
constexpr int kFloatPrecision = 18;
constexpr int kCurrencyPrecision = 19;
// Decimals of 9999 and above mean "significant digits" to FloatToDecimal.
constexpr int kMaxDecimals = 9998;

struct SectionRange {
  qsizetype begin = 0;
  qsizetype end = 0;
  bool empty() const { return begin == end; }
};

// Skips a quoted literal starting at i (the quote); returns the index behind it.
qsizetype SkipQuoted(const QString& p, qsizetype i) {
  const QChar quote = p[i++];
  while (i < p.size() && p[i] != quote) ++i;
  return i < p.size() ? i + 1 : i;
}

// Up to three sections; text behind a third ";" is never used.
int SplitSections(const QString& p, SectionRange (&sections)[3]) {
  int count = 0;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < p.size()) {
    const QChar c = p[i];
    if (c == u'"' || c == u'\'') {
      i = SkipQuoted(p, i);
    } else if (c == u';') {
      sections[count++] = {start, i};
      if (count == 3) return count;
      start = ++i;
    } else {
      ++i;
    }
  }
  sections[count++] = {start, p.size()};
  return count;
}

// What a section asks for, found in one pass before anything is written.
struct SectionShape {
  int digitCount = 0;      // "0" and "#" placeholders
  int decimalIndex = -1;   // placeholders before the first "."
  int firstZero = -1;      // index of the first "0" placeholder
  int lastZeroEnd = 0;     // index behind the last "0" placeholder
  bool thousands = false;
  bool scientific = false;
};

bool IsExponentAt(const QString& p, qsizetype i, qsizetype end) {
  return (p[i] == u'E' || p[i] == u'e') && i + 1 < end && (p[i + 1] == u'+' || p[i + 1] == u'-');
}

SectionShape ScanSection(const QString& p, SectionRange r) {
  SectionShape s;
  qsizetype i = r.begin;
  while (i < r.end) {
    const QChar c = p[i];
    if (c == u'"' || c == u'\'') {
      i = std::min(SkipQuoted(p, i), r.end);
      continue;
    }
    if (IsExponentAt(p, i, r.end)) {
      s.scientific = true;
      i += 2;
      while (i < r.end && p[i] == u'0') ++i;
      continue;
    }
    switch (c.unicode()) {
      case u'0':
        if (s.firstZero < 0) s.firstZero = s.digitCount;
        ++s.digitCount;
        s.lastZeroEnd = s.digitCount;
        break;
      case u'#': ++s.digitCount; break;
      case u'.':
        if (s.decimalIndex < 0) s.decimalIndex = s.digitCount;
        break;
      case u',': s.thousands = true; break;
      default: break;
    }
    ++i;
  }
  if (s.decimalIndex < 0) s.decimalIndex = s.digitCount;
  return s;
}

// The decimal digits of a currency amount, rounded as FloatToDecimal rounds.
void CurrencyToDecimal(TFloatRec& rec, int64_t value, int precision, int decimals) {
  rec = TFloatRec{};
  if (value == 0) return;
  rec.Negative = value < 0;
  // The magnitude of the most negative amount still fits an unsigned mantissa.
  uint64_t magnitude = value < 0 ? uint64_t(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(magnitude));
  RoundDecimalDigits(rec, digits, n, n - 4, precision, decimals);  // four decimals
}

// The number to be written: one source of digits for floats and currencies.
class NumberSource {
public:
  virtual ~NumberSource() = default;
  virtual void ToDecimal(TFloatRec& rec, int precision, int decimals) const = 0;
  virtual int Sign() const = 0;
  virtual int Precision() const = 0;
};

class FloatSource final : public NumberSource {
public:
  explicit FloatSource(long double v) : v_(v) {}
  void ToDecimal(TFloatRec& rec, int precision, int decimals) const override {
    FloatToDecimal(rec, v_, precision, decimals);
  }
  int Sign() const override { return v_ > 0 ? 1 : v_ < 0 ? -1 : 0; }
  int Precision() const override { return kFloatPrecision; }

private:
  long double v_;
};

class CurrencySource final : public NumberSource {
public:
  explicit CurrencySource(int64_t v) : v_(v) {}
  void ToDecimal(TFloatRec& rec, int precision, int decimals) const override {
    CurrencyToDecimal(rec, v_, precision, decimals);
  }
  int Sign() const override { return v_ > 0 ? 1 : v_ < 0 ? -1 : 0; }
  int Precision() const override { return kCurrencyPrecision; }

private:
  int64_t v_;
};

void Round(const NumberSource& number, const SectionShape& shape, TFloatRec& rec) {
  if (shape.scientific) {
    number.ToDecimal(rec, std::clamp(shape.digitCount, 1, number.Precision()), 9999);
  } else {
    number.ToDecimal(rec, number.Precision(), std::min(shape.digitCount - shape.decimalIndex, kMaxDecimals));
  }
}

class SectionWriter {
public:
  SectionWriter(const QString& p, SectionRange r, const SectionShape& shape, const TFloatRec& rec,
                const TFormatSettings& fs)
      : p_(p), r_(r), shape_(shape), fs_(fs) {
    const QByteArray digits(rec.Digits);
    const int n = static_cast<int>(digits.size());
    const int e = rec.Exponent;
    if (shape.scientific) {
      // The first placeholders before the point take the leading digits and the
      // exponent makes up the rest.
      exponent_ = n == 0 ? 0 : e - shape.decimalIndex;
      if (n > 0) {
        int_ = digits.left(shape.decimalIndex);
        int_ = int_.leftJustified(shape.decimalIndex, '0');
        frac_ = digits.mid(shape.decimalIndex);
      }
    } else {
      if (e > 0) int_ = digits.left(e).leftJustified(e, '0');
      frac_ = e >= 0 ? digits.mid(e) : QByteArray(-e, '0') + digits;
    }
    // "0" placeholders force digits from the first of them to the point, and
    // from the point to the last of them.
    const int minInt = shape.firstZero >= 0 && shape.firstZero < shape.decimalIndex
                           ? shape.decimalIndex - shape.firstZero
                           : 0;
    if (int_.size() < minInt) int_ = QByteArray(minInt - int_.size(), '0') + int_;
    const int minFrac = std::max(0, shape.lastZeroEnd - shape.decimalIndex);
    if (frac_.size() < minFrac) frac_ = frac_.leftJustified(minFrac, '0');
  }

  void Write(QString& out) {
    int placeholder = 0;
    qsizetype i = r_.begin;
    while (i < r_.end) {
      const QChar c = p_[i];
      if (c == u'"' || c == u'\'') {
        qsizetype j = i + 1;
        while (j < r_.end && p_[j] != c) ++j;
        out += QStringView(p_).mid(i + 1, j - i - 1);
        i = j < r_.end ? j + 1 : j;
        continue;
      }
      if (IsExponentAt(p_, i, r_.end)) {
        i = WriteExponent(out, i);
        continue;
      }
      switch (c.unicode()) {
        case u'0':
        case u'#':
          WritePlaceholder(out, placeholder++);
          break;
        case u'.':
        case u',':
          break;
        default: out += c;
      }
      ++i;
    }
  }

private:
  void WritePlaceholder(QString& out, int index) {
    if (index < shape_.decimalIndex) {
      // Placeholder index stands for the integer digit (decimalIndex - index)
      // places before the point; the first one also takes any extra digits.
      const int place = shape_.decimalIndex - index;
      const int total = static_cast<int>(int_.size());
      const int from = index == 0 ? 0 : total - place;
      const int to = total - place + 1;
      for (int k = std::max(from, 0); k < to; ++k) {
        out += QLatin1Char(int_[k]);
        const int remaining = total - k - 1;
        if (shape_.thousands && remaining > 0 && remaining % 3 == 0 && !fs_.ThousandSeparator.isNull())
          out += fs_.ThousandSeparator;
      }
      return;
    }
    const int k = index - shape_.decimalIndex;
    if (k >= frac_.size()) return;
    if (!pointWritten_) {
      out += fs_.DecimalSeparator;
      pointWritten_ = true;
    }
    out += QLatin1Char(frac_[k]);
  }

  qsizetype WriteExponent(QString& out, qsizetype i) {
    out += p_[i];
    const bool always = p_[i + 1] == u'+';
    i += 2;
    int width = 0;
    while (i < r_.end && p_[i] == u'0') {
      ++width;
      ++i;
    }
    if (exponent_ < 0)
      out += u'-';
    else if (always)
      out += u'+';
    out += QString::number(std::abs(exponent_)).rightJustified(std::min(width, 4), u'0');
    return i;
  }

  const QString& p_;
  SectionRange r_;
  const SectionShape& shape_;
  const TFormatSettings& fs_;
  QByteArray int_;
  QByteArray frac_;
  int exponent_ = 0;
  bool pointWritten_ = false;
};

QString FormatNumber(const QString& pattern, const NumberSource& number, const TFormatSettings& fs) {
  SectionRange sections[3];
  const int count = SplitSections(pattern, sections);
  auto present = [&](int s) { return s < count && !sections[s].empty(); };

  int section = 0;
  if (number.Sign() < 0 && present(1)) section = 1;
  if (number.Sign() == 0 && present(2)) section = 2;
  SectionShape shape = ScanSection(pattern, sections[section]);
  TFloatRec rec;
  Round(number, shape, rec);
  if (rec.Digits[0] == 0 && section != 2 && present(2)) {
    // Rounded to nothing: the zero section speaks for it.
    section = 2;
    shape = ScanSection(pattern, sections[section]);
    rec = TFloatRec{};
  }

  QString out;
  // Without a section of its own a negative number is signed in front.
  if (section == 0 && rec.Negative && rec.Digits[0] != 0) out += u'-';
  SectionWriter(pattern, sections[section], shape, rec, fs).Write(out);
  return out;
}

}  // namespace

QString FormatFloat(const QString& pattern, long double value, const TFormatSettings& settings) {
  if (pattern.isEmpty() || std::isnan(value) || std::isinf(value))
    return FloatToStrF(value, ffGeneral, 15, 0, settings);
  return FormatNumber(pattern, FloatSource(value), settings);
}

QString FormatFloat(const QString& pattern, long double value) {
  return FormatFloat(pattern, value, FormatSettings());
}

QString FormatCurr(const QString& pattern, Currency value, const TFormatSettings& settings) {
  if (pattern.isEmpty()) return FloatToStrF(value.ToExtended(), ffGeneral, 15, 0, settings);
  return FormatNumber(pattern, CurrencySource(value.Value), settings);
}

QString FormatCurr(const QString& pattern, Currency value) { return FormatCurr(pattern, value, FormatSettings()); }

}  // namespace rtl
