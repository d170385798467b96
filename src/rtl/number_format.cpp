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
  qsizetype fBegin = 0;
  qsizetype fEnd = 0;
  bool empty() const { return fBegin == fEnd; }
};

// Skips a quoted literal starting at i (the quote); returns the index behind it.
qsizetype SkipQuoted(const QString& Pattern, qsizetype Pos) {
  const QChar quote = Pattern[Pos++];
  while (Pos < Pattern.size() && Pattern[Pos] != quote) ++Pos;
  return Pos < Pattern.size() ? Pos + 1 : Pos;
}

// Up to three sections; text behind a third ";" is never used.
int SplitSections(const QString& Pattern, SectionRange (&Sections)[3]) {
  int count = 0;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < Pattern.size()) {
    const QChar c = Pattern[i];
    if (c == u'"' || c == u'\'') {
      i = SkipQuoted(Pattern, i);
    } else if (c == u';') {
      Sections[count++] = {start, i};
      if (count == 3) return count;
      start = ++i;
    } else {
      ++i;
    }
  }
  Sections[count++] = {start, Pattern.size()};
  return count;
}

// What a section asks for, found in one pass before anything is written.
struct SectionShape {
  int fDigitCount = 0;      // "0" and "#" placeholders
  int fDecimalIndex = -1;   // placeholders before the first "."
  int fFirstZero = -1;      // index of the first "0" placeholder
  int fLastZeroEnd = 0;     // index behind the last "0" placeholder
  bool fThousands = false;
  bool fScientific = false;
};

bool IsExponentAt(const QString& Pattern, qsizetype Pos, qsizetype End) {
  return (Pattern[Pos] == u'E' || Pattern[Pos] == u'e') && Pos + 1 < End &&
         (Pattern[Pos + 1] == u'+' || Pattern[Pos + 1] == u'-');
}

SectionShape ScanSection(const QString& Pattern, SectionRange Range) {
  SectionShape s;
  qsizetype i = Range.fBegin;
  while (i < Range.fEnd) {
    const QChar c = Pattern[i];
    if (c == u'"' || c == u'\'') {
      i = std::min(SkipQuoted(Pattern, i), Range.fEnd);
      continue;
    }
    if (IsExponentAt(Pattern, i, Range.fEnd)) {
      s.fScientific = true;
      i += 2;
      while (i < Range.fEnd && Pattern[i] == u'0') ++i;
      continue;
    }
    switch (c.unicode()) {
      case u'0':
        if (s.fFirstZero < 0) s.fFirstZero = s.fDigitCount;
        ++s.fDigitCount;
        s.fLastZeroEnd = s.fDigitCount;
        break;
      case u'#': ++s.fDigitCount; break;
      case u'.':
        if (s.fDecimalIndex < 0) s.fDecimalIndex = s.fDigitCount;
        break;
      case u',': s.fThousands = true; break;
      default: break;
    }
    ++i;
  }
  if (s.fDecimalIndex < 0) s.fDecimalIndex = s.fDigitCount;
  return s;
}

// The decimal digits of a currency amount, rounded as FloatToDecimal rounds.
void CurrencyToDecimal(TFloatRec& Rec, int64_t Value, int Precision, int Decimals) {
  Rec = TFloatRec{};
  if (Value == 0) return;
  Rec.Negative = Value < 0;
  // The magnitude of the most negative amount still fits an unsigned mantissa.
  uint64_t magnitude = Value < 0 ? uint64_t(0) - static_cast<uint64_t>(Value) : static_cast<uint64_t>(Value);
  char digits[24];
  const int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(magnitude));
  RoundDecimalDigits(Rec, digits, n, n - 4, Precision, Decimals);  // four decimals
}

// The number to be written: one source of digits for floats and currencies.
class NumberSource {
public:
  virtual ~NumberSource() = default;
  virtual void ToDecimal(TFloatRec& Rec, int SignificantDigits, int Decimals) const = 0;
  virtual int Sign() const = 0;
  virtual int Precision() const = 0;
};

class FloatSource final : public NumberSource {
public:
  explicit FloatSource(long double Value) : fValue(Value) {}
  void ToDecimal(TFloatRec& Rec, int SignificantDigits, int Decimals) const override {
    FloatToDecimal(Rec, fValue, SignificantDigits, Decimals);
  }
  int Sign() const override { return fValue > 0 ? 1 : fValue < 0 ? -1 : 0; }
  int Precision() const override { return kFloatPrecision; }

private:
  long double fValue;
};

class CurrencySource final : public NumberSource {
public:
  explicit CurrencySource(int64_t Value) : fValue(Value) {}
  void ToDecimal(TFloatRec& Rec, int SignificantDigits, int Decimals) const override {
    CurrencyToDecimal(Rec, fValue, SignificantDigits, Decimals);
  }
  int Sign() const override { return fValue > 0 ? 1 : fValue < 0 ? -1 : 0; }
  int Precision() const override { return kCurrencyPrecision; }

private:
  int64_t fValue;
};

void Round(const NumberSource& Number, const SectionShape& Shape, TFloatRec& Rec) {
  if (Shape.fScientific) {
    Number.ToDecimal(Rec, std::clamp(Shape.fDigitCount, 1, Number.Precision()), 9999);
  } else {
    Number.ToDecimal(Rec, Number.Precision(), std::min(Shape.fDigitCount - Shape.fDecimalIndex, kMaxDecimals));
  }
}

class SectionWriter {
public:
  SectionWriter(const QString& Pattern, SectionRange Range, const SectionShape& Shape, const TFloatRec& Rec,
                const TFormatSettings& Settings)
      : fPattern(Pattern), fRange(Range), fShape(Shape), fSettings(Settings) {
    const QByteArray digits(Rec.Digits);
    const int n = static_cast<int>(digits.size());
    const int e = Rec.Exponent;
    if (Shape.fScientific) {
      // The first placeholders before the point take the leading digits and the
      // exponent makes up the rest.
      fExponent = n == 0 ? 0 : e - Shape.fDecimalIndex;
      if (n > 0) {
        fInt = digits.left(Shape.fDecimalIndex);
        fInt = fInt.leftJustified(Shape.fDecimalIndex, '0');
        fFrac = digits.mid(Shape.fDecimalIndex);
      }
    } else {
      if (e > 0) fInt = digits.left(e).leftJustified(e, '0');
      fFrac = e >= 0 ? digits.mid(e) : QByteArray(-e, '0') + digits;
    }
    // "0" placeholders force digits from the first of them to the point, and
    // from the point to the last of them.
    const int minInt = Shape.fFirstZero >= 0 && Shape.fFirstZero < Shape.fDecimalIndex
                           ? Shape.fDecimalIndex - Shape.fFirstZero
                           : 0;
    if (fInt.size() < minInt) fInt = QByteArray(minInt - fInt.size(), '0') + fInt;
    const int minFrac = std::max(0, Shape.fLastZeroEnd - Shape.fDecimalIndex);
    if (fFrac.size() < minFrac) fFrac = fFrac.leftJustified(minFrac, '0');
  }

  void Write(QString& Out) {
    int placeholder = 0;
    qsizetype i = fRange.fBegin;
    while (i < fRange.fEnd) {
      const QChar c = fPattern[i];
      if (c == u'"' || c == u'\'') {
        qsizetype j = i + 1;
        while (j < fRange.fEnd && fPattern[j] != c) ++j;
        Out += QStringView(fPattern).mid(i + 1, j - i - 1);
        i = j < fRange.fEnd ? j + 1 : j;
        continue;
      }
      if (IsExponentAt(fPattern, i, fRange.fEnd)) {
        i = WriteExponent(Out, i);
        continue;
      }
      switch (c.unicode()) {
        case u'0':
        case u'#':
          WritePlaceholder(Out, placeholder++);
          break;
        case u'.':
        case u',':
          break;
        default: Out += c;
      }
      ++i;
    }
  }

private:
  void WritePlaceholder(QString& Out, int Index) {
    if (Index < fShape.fDecimalIndex) {
      // Placeholder index stands for the integer digit (decimalIndex - index)
      // places before the point; the first one also takes any extra digits.
      const int place = fShape.fDecimalIndex - Index;
      const int total = static_cast<int>(fInt.size());
      const int from = Index == 0 ? 0 : total - place;
      const int to = total - place + 1;
      for (int k = std::max(from, 0); k < to; ++k) {
        Out += QLatin1Char(fInt[k]);
        const int remaining = total - k - 1;
        if (fShape.fThousands && remaining > 0 && remaining % 3 == 0 && !fSettings.ThousandSeparator.isNull())
          Out += fSettings.ThousandSeparator;
      }
      return;
    }
    const int k = Index - fShape.fDecimalIndex;
    if (k >= fFrac.size()) return;
    if (!fPointWritten) {
      Out += fSettings.DecimalSeparator;
      fPointWritten = true;
    }
    Out += QLatin1Char(fFrac[k]);
  }

  qsizetype WriteExponent(QString& Out, qsizetype Pos) {
    Out += fPattern[Pos];
    const bool always = fPattern[Pos + 1] == u'+';
    Pos += 2;
    int width = 0;
    while (Pos < fRange.fEnd && fPattern[Pos] == u'0') {
      ++width;
      ++Pos;
    }
    if (fExponent < 0)
      Out += u'-';
    else if (always)
      Out += u'+';
    Out += QString::number(std::abs(fExponent)).rightJustified(std::min(width, 4), u'0');
    return Pos;
  }

  const QString& fPattern;
  SectionRange fRange;
  const SectionShape& fShape;
  const TFormatSettings& fSettings;
  QByteArray fInt;
  QByteArray fFrac;
  int fExponent = 0;
  bool fPointWritten = false;
};

QString FormatNumber(const QString& Pattern, const NumberSource& Number, const TFormatSettings& Settings) {
  SectionRange sections[3];
  const int count = SplitSections(Pattern, sections);
  auto present = [&](int s) { return s < count && !sections[s].empty(); };

  int section = 0;
  if (Number.Sign() < 0 && present(1)) section = 1;
  if (Number.Sign() == 0 && present(2)) section = 2;
  SectionShape shape = ScanSection(Pattern, sections[section]);
  TFloatRec rec;
  Round(Number, shape, rec);
  if (rec.Digits[0] == 0 && section != 2 && present(2)) {
    // Rounded to nothing: the zero section speaks for it.
    section = 2;
    shape = ScanSection(Pattern, sections[section]);
    rec = TFloatRec{};
  }

  QString out;
  // Without a section of its own a negative number is signed in front.
  if (section == 0 && rec.Negative && rec.Digits[0] != 0) out += u'-';
  SectionWriter(Pattern, sections[section], shape, rec, Settings).Write(out);
  return out;
}

}  // namespace

QString FormatFloat(const QString& Pattern, long double Value, const TFormatSettings& Settings) {
  if (Pattern.isEmpty() || std::isnan(Value) || std::isinf(Value))
    return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
  return FormatNumber(Pattern, FloatSource(Value), Settings);
}

QString FormatFloat(const QString& Pattern, long double Value) {
  return FormatFloat(Pattern, Value, FormatSettings());
}

QString FormatCurr(const QString& Pattern, Currency Value, const TFormatSettings& Settings) {
  if (Pattern.isEmpty()) return FloatToStrF(Value.ToExtended(), ffGeneral, 15, 0, Settings);
  return FormatNumber(Pattern, CurrencySource(Value.Value), Settings);
}

QString FormatCurr(const QString& Pattern, Currency Value) { return FormatCurr(Pattern, Value, FormatSettings()); }

}  // namespace rtl
