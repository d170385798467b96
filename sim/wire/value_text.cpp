/*
 * Translates between canonical cell texts and fixed-width field texts. Numbers pass through a
 * Decimal, an integer mantissa with a scale, so no floating-point rounding takes place. Encoding
 * parses the cell, rescales it to the decimals the field implies, pads it with zeros and checks
 * the width last. Decoding trims the text, parses the digits and puts the point back. Both
 * directions take the decimals from the field or from the row, so they must be given the same ones
 * for a value to survive the round trip.
 */
#include "wire/value_text.h"

#include "wire/bytes.h"

#include <limits>

namespace sim {
namespace {

// Powers up to 10^18, the largest that fits int64_t; this is why scales stop at 18.
constexpr int64_t kPow10[19] = {1,
                                10,
                                100,
                                1000,
                                10000,
                                100000,
                                1000000,
                                10000000,
                                100000000,
                                1000000000,
                                10000000000,
                                100000000000,
                                1000000000000,
                                10000000000000,
                                100000000000000,
                                1000000000000000,
                                10000000000000000,
                                100000000000000000,
                                1000000000000000000};

// "-" then zeros up to Width, then the digits: the fixed-width form of a number.
std::string ZeroPadded(std::string_view Digits, bool Negative, size_t Width) {
  std::string out;
  if (Negative) out += '-';
  // The sign counts towards the width. Longer digits are not cut, so Fit still sees the excess and
  // refuses it.
  if (out.size() + Digits.size() < Width) out.append(Width - out.size() - Digits.size(), '0');
  out.append(Digits);
  return out;
}

// A text that is too long throws instead of being cut, since a shortened number would be a
// different value. Shorter text stands left with blanks behind it.
std::string Fit(const FieldDef& Field, std::string Text) {
  if (Text.size() > size_t(Field.Size))
    throw WireError("value '" + Text + "' does not fit field " + Field.Name + " of size " +
                    std::to_string(Field.Size));
  Text.append(size_t(Field.Size) - Text.size(), ' ');
  return Text;
}

// "-12.5" with two decimals in a field of size 8 becomes the mantissa -1250 and then "-0001250".
std::string ImpliedDecimals(const FieldDef& Field, const std::string& Value, int Decimals) {
  const auto d = ParseDecimal(Value);
  if (!d) throw WireError("field " + Field.Name + " holds no number: '" + Value + "'");
  const int64_t m = Rescale(*d, Decimals);
  // Negating in unsigned arithmetic also covers the smallest int64_t, which has no positive
  // counterpart.
  const uint64_t magnitude = m < 0 ? uint64_t(0) - uint64_t(m) : uint64_t(m);
  return ZeroPadded(std::to_string(magnitude), m < 0, size_t(Field.Size));
}

}  // namespace

std::optional<Decimal> ParseDecimal(std::string_view Text) {
  size_t i = 0;
  bool negative = false;
  if (i < Text.size() && (Text[i] == '-' || Text[i] == '+')) negative = Text[i++] == '-';
  Decimal d;
  bool point = false;
  int digits = 0;
  for (; i < Text.size(); ++i) {
    const char c = Text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    // Checked before the multiplication, so that ten times the mantissa plus a digit of 9 still
    // fits. The bound is slightly strict: a few values just below the int64_t maximum are refused
    // too.
    if (d.Mantissa > (std::numeric_limits<int64_t>::max() - 9) / 10) return std::nullopt;
    d.Mantissa = d.Mantissa * 10 + (c - '0');
    ++digits;
    if (point && ++d.Scale > 18) return std::nullopt;
  }
  // Refuses an empty text, a lone sign and a lone point. "12." and ".5" pass, as a digit on either
  // side is enough.
  if (digits == 0) return std::nullopt;
  if (negative) d.Mantissa = -d.Mantissa;
  return d;
}

// Value.Scale must lie within 0 to 18, as ParseDecimal ensures, because the difference of the
// scales indexes kPow10.
int64_t Rescale(const Decimal& Value, int Scale) {
  if (Scale < 0 || Scale > 18) throw WireError("bad scale");
  if (Scale >= Value.Scale) {
    const int64_t f = kPow10[Scale - Value.Scale];
    // Dividing the limits by the factor finds an overflow before it can happen, as signed overflow
    // is undefined.
    if (Value.Mantissa != 0 && (Value.Mantissa > std::numeric_limits<int64_t>::max() / f ||
                                Value.Mantissa < std::numeric_limits<int64_t>::min() / f))
      throw WireError("number too large");
    return Value.Mantissa * f;
  }
  const int64_t f = kPow10[Value.Scale - Scale];
  const int64_t q = Value.Mantissa / f;
  const int64_t r = Value.Mantissa % f;
  // -12.345 at scale 2 gives q = -1234 and r = -5; twice 5 reaches the factor 10, so the result is
  // -1235. The direction comes from the mantissa and not from q, which has lost the sign when it
  // is 0: -0.6 at scale 0 gives -1.
  if (2 * (r < 0 ? -r : r) >= f) return Value.Mantissa < 0 ? q - 1 : q + 1;
  return q;
}

std::string DecimalText(int64_t Mantissa, int Scale) {
  const bool negative = Mantissa < 0;
  std::string digits = std::to_string(negative ? uint64_t(0) - uint64_t(Mantissa) : uint64_t(Mantissa));
  if (Scale > 0) {
    // Zeros are added until one digit is left before the point: 5 at scale 2 becomes "005" and
    // then "0.05".
    if (digits.size() <= size_t(Scale)) digits.insert(0, size_t(Scale) + 1 - digits.size(), '0');
    digits.insert(digits.size() - size_t(Scale), 1, '.');
  }
  return negative ? "-" + digits : digits;
}

std::string EncodeFieldValue(const FieldDef& Field, const Cell& Value, int RowDecimals) {
  if (!Value || Value->empty()) return std::string(size_t(Field.Size), ' ');
  const std::string& v = *Value;
  switch (Field.Type) {
    case FieldType::Char:
    case FieldType::Date:
    case FieldType::Time:
      return Fit(Field, v);
    case FieldType::Integer:
      // A fraction in an Integer field is rounded, not refused: "7.5" is written as 8.
      return Fit(Field, ImpliedDecimals(Field, v, 0));
    case FieldType::Fixed:
      return Fit(Field, ImpliedDecimals(Field, v, Field.Decimals));
    case FieldType::Float:
      // RowDecimals outside 0 to 15 count as none, here and in DecodeFieldValue.
      return Fit(Field, ImpliedDecimals(Field, v, (RowDecimals >= 0 && RowDecimals <= 15) ? RowDecimals : 0));
    case FieldType::FloatPoint: {
      // The parse only validates; the digits are written as they stand, without rescaling. A plus
      // sign is dropped, and "-1.5" in a field of size 6 becomes "-001.5".
      if (!ParseDecimal(v)) throw WireError("field " + Field.Name + " holds no number: '" + v + "'");
      const bool negative = v[0] == '-';
      const std::string_view body = std::string_view(v).substr((v[0] == '-' || v[0] == '+') ? 1 : 0);
      return Fit(Field, ZeroPadded(body, negative, size_t(Field.Size)));
    }
  }
  // Reached only when Type holds a code outside the enumeration.
  throw WireError("field " + Field.Name + " has an unknown type");
}

// The comparison is unsigned because Windows-1251 letters lie above 127; as signed characters they
// would be negative and would be cut as well.
std::string_view TrimWire(std::string_view Text) {
  while (!Text.empty() && uint8_t(Text.back()) < uint8_t('!')) Text.remove_suffix(1);
  return Text;
}

Cell DecodeFieldValue(const FieldDef& Field, std::string_view Text, int RowDecimals) {
  // Leading blanks are dropped except in Char fields, where they are part of the value.
  std::string_view t = TrimWire(Text);
  while (Field.Type != FieldType::Char && !t.empty() && t.front() == ' ') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  auto number = [&](int Decimals) -> Cell {
    const auto d = ParseDecimal(t);
    // The point is implied, so a text with written decimals is refused. "00001250" with two
    // decimals reads as "12.50".
    if (!d || d->Scale != 0) throw WireError("field " + Field.Name + " holds no number");
    return DecimalText(d->Mantissa, Decimals);
  };
  switch (Field.Type) {
    case FieldType::Integer: return number(0);
    case FieldType::Fixed: return number(Field.Decimals);
    case FieldType::Float: return number((RowDecimals >= 0 && RowDecimals <= 15) ? RowDecimals : 0);
    case FieldType::FloatPoint: {
      const auto d = ParseDecimal(t);
      if (!d) throw WireError("field " + Field.Name + " holds no number");
      // Writing the parsed number anew drops the padding zeros: "-001.5" becomes "-1.5".
      return DecimalText(d->Mantissa, d->Scale);
    }
    default: return std::string(t);
  }
}

}  // namespace sim
