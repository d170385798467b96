#include "foundation/export/export_float_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "rtl/float_text.h"

namespace foundation {
namespace {

// Marks "round to significant digits only" for RoundDecimalDigits.
constexpr int kNoDecimals = 9999;

// The decimal digits of a magnitude: Digits[0..Count), value 0.Digits x 10^Exponent.
struct TExactDigits {
  char Digits[48];
  int Count = 0;
  int Exponent = 0;
  bool Negative = false;
};

// Forty significant digits of the exact binary value, as the run-time's float
// conversion takes them, so both round alike; to_chars is the fast way to them.
void DoubleDigits(double Value, TExactDigits& D) {
  D.Negative = std::signbit(Value);
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::scientific, 39);
  const char* p = buf;
  for (; p < res.ptr && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') D.Digits[D.Count++] = *p;
  int exp10 = 0;
  if (p < res.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), res.ptr, exp10);
  D.Exponent = exp10 + 1;
}

// The digits of an integer magnitude times 10^-Scale.
void IntegerDigits(int64_t Value, int Scale, TExactDigits& D) {
  D.Negative = Value < 0;
  const uint64_t magnitude = Value < 0 ? uint64_t(0) - uint64_t(Value) : uint64_t(Value);
  const auto res = std::to_chars(D.Digits, D.Digits + sizeof D.Digits, magnitude);
  D.Count = int(res.ptr - D.Digits);
  D.Exponent = D.Count - Scale;
}

void Round(rtl::TFloatRec& Rec, const TExactDigits& D, int Precision, int Decimals) {
  Rec = rtl::TFloatRec{};
  Rec.Negative = D.Negative;
  if (D.Count == 0 || (D.Count == 1 && D.Digits[0] == '0')) {
    Rec.Negative = false;
    return;
  }
  char digits[48];
  std::memcpy(digits, D.Digits, size_t(D.Count));
  rtl::RoundDecimalDigits(Rec, digits, D.Count, D.Exponent, Precision, Decimals);
}

int WriteUnsigned(char* Out, unsigned Value) {
  return int(std::to_chars(Out, Out + 12, Value).ptr - Out);
}

int SpecialText(char* Out, const rtl::TFloatRec& Rec) {
  const char* text = Rec.Nan ? "NAN" : Rec.Negative ? "-INF" : "INF";
  const int n = int(std::strlen(text));
  std::memcpy(Out, text, size_t(n));
  return n;
}

// The fixed-point form of a rounded value; the caller has checked that its
// integer part fits.
int FixedForm(char* Out, const rtl::TFloatRec& Rec, int Decimals, char DecimalSeparator) {
  char* p = Out;
  const int count = int(std::strlen(Rec.Digits));
  const int e = count == 0 ? 0 : Rec.Exponent;
  if (Rec.Negative && count > 0) *p++ = '-';
  if (e <= 0) {
    *p++ = '0';
  } else {
    for (int i = 0; i < e; ++i) *p++ = i < count ? Rec.Digits[i] : '0';
  }
  if (Decimals > 0) {
    *p++ = DecimalSeparator;
    for (int i = 0; i < Decimals; ++i) {
      const int at = e + i;
      *p++ = at >= 0 && at < count ? Rec.Digits[at] : '0';
    }
  }
  return int(p - Out);
}

// Rounds D and writes it; Decimals below 0 asks for the general form.
int WriteDigits(char* Out, const TExactDigits& D, int Precision, int Decimals, char DecimalSeparator) {
  rtl::TFloatRec rec;
  if (Decimals >= 0) {
    Round(rec, D, Precision, Decimals);
    if (rec.Digits[0] == 0 || rec.Exponent <= Precision) return FixedForm(Out, rec, Decimals, DecimalSeparator);
  }
  Round(rec, D, Precision, kNoDecimals);
  return FormatExportGeneral(Out, rec, Precision, DecimalSeparator);
}

}  // namespace

int FormatExportGeneral(char* Out, const rtl::TFloatRec& Rec, int Precision, char DecimalSeparator) {
  if (Rec.Nan || Rec.Infinite) return SpecialText(Out, Rec);
  char* p = Out;
  const int count = int(std::strlen(Rec.Digits));
  if (count == 0) {
    *p++ = '0';
    return 1;
  }
  if (Rec.Negative) *p++ = '-';
  const int e = Rec.Exponent;
  if (e > Precision || e < -3) {
    *p++ = Rec.Digits[0];
    if (count > 1) {
      *p++ = DecimalSeparator;
      for (int i = 1; i < count; ++i) *p++ = Rec.Digits[i];
    }
    *p++ = 'E';
    const int x = e - 1;
    if (x < 0) *p++ = '-';
    p += WriteUnsigned(p, unsigned(x < 0 ? -x : x));
  } else if (e <= 0) {
    *p++ = '0';
    *p++ = DecimalSeparator;
    for (int i = 0; i < -e; ++i) *p++ = '0';
    for (int i = 0; i < count; ++i) *p++ = Rec.Digits[i];
  } else {
    for (int i = 0; i < e; ++i) *p++ = i < count ? Rec.Digits[i] : '0';
    if (count > e) {
      *p++ = DecimalSeparator;
      for (int i = e; i < count; ++i) *p++ = Rec.Digits[i];
    }
  }
  return int(p - Out);
}

int ExportDoubleText(char* Out, double Value, int Precision, int Decimals, char DecimalSeparator) {
  Precision = std::clamp(Precision, 2, 17);
  if (!std::isfinite(Value)) {
    rtl::TFloatRec rec;
    rec.Nan = std::isnan(Value);
    rec.Infinite = !rec.Nan;
    rec.Negative = std::signbit(Value);
    return SpecialText(Out, rec);
  }
  TExactDigits d;
  if (Value != 0) DoubleDigits(Value, d);
  // Decimals beyond what a double holds only add zeros; the bound keeps the
  // text inside its room.
  return WriteDigits(Out, d, Precision, std::min(Decimals, 40), DecimalSeparator);
}

int ExportCurrencyText(char* Out, int64_t Scaled, int Precision, int Decimals, char DecimalSeparator) {
  TExactDigits d;
  IntegerDigits(Scaled, 4, d);
  return WriteDigits(Out, d, std::clamp(Precision, 2, 19), std::clamp(Decimals, 0, 40), DecimalSeparator);
}

int ExportFixedText(char* Out, int64_t Value, int Scale, int Precision, int Decimals, char DecimalSeparator) {
  if (Decimals < 0) Decimals = std::max(Scale, 0);
  Precision = std::clamp(Precision, 2, 17);
  TExactDigits d;
  IntegerDigits(Value, Scale, d);
  if (Value != 0 && d.Exponent > 30000) {
    // Beyond the rounding's exponent range (a tiny value rounds to zero before
    // it matters): rounded around a neutral exponent,
    // then written in the scientific form, which the general form gives for
    // any value this large or small.
    TExactDigits unit = d;
    unit.Exponent = 1;
    rtl::TFloatRec rec;
    Round(rec, unit, Precision, kNoDecimals);
    const int shift = rec.Exponent - 1;
    rec.Exponent = 1;
    char* p = Out + FormatExportGeneral(Out, rec, Precision, DecimalSeparator);
    const int x = d.Exponent - 1 + shift;
    *p++ = 'E';
    if (x < 0) *p++ = '-';
    p += WriteUnsigned(p, unsigned(x < 0 ? -x : x));
    return int(p - Out);
  }
  return WriteDigits(Out, d, Precision, std::min(Decimals, 40), DecimalSeparator);
}

}  // namespace foundation

