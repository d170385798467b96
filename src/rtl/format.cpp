/*
 * A single pass over the pattern copies plain text and expands each "%" specifier: its parts are
 * parsed in order, an argument is taken through a moving cursor, converted by the type letter,
 * then padded to the width. Floating types are handed to FloatToStrF with the process settings. A
 * pattern that does not fit its arguments throws, so the caller gets the whole text or none.
 */
#include "rtl/format.h"

#include "rtl/exceptions.h"
#include "rtl/float_text.h"
#include "rtl/format_settings.h"

namespace rtl {
namespace {

// The message is built with QString::arg instead of Format, so reporting a bad pattern does not
// enter the formatter again.
[[noreturn]] void Invalid(const QString& Pattern) {
  throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(Pattern));
}

// A precision of -1, meaning none given, adds nothing. Callers put the minus on afterwards, so
// that the zeros follow it.
QString PadZeros(QString Digits, int Precision) {
  while (Digits.size() < Precision) Digits.prepend(u'0');
  return Digits;
}

}  // namespace

QString FormatList(const QString& Pattern, std::initializer_list<FormatArg> List) {
  const FormatArg* args = List.begin();
  const int count = static_cast<int>(List.size());
  QString out;
  out.reserve(Pattern.size() + 16 * count);
  // Values and "*" share this cursor: "%*.*f" takes the width, the precision and then the value,
  // in that order.
  int next = 0;
  const qsizetype len = Pattern.size();
  auto takeInt = [&](int& value) {
    if (next >= count) throw EConvertError(QStringLiteral("No argument for format '%1'").arg(Pattern));
    const FormatArg& a = args[next++];
    if (a.kind() == FormatArg::Kind::Int) value = static_cast<int>(a.AsInt());
    else if (a.kind() == FormatArg::Kind::UInt) value = static_cast<int>(a.AsUInt());
    else Invalid(Pattern);
  };
  for (qsizetype i = 0; i < len; ++i) {
    const QChar c = Pattern[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (++i >= len) Invalid(Pattern);
    if (Pattern[i] == u'%') {
      out += u'%';
      continue;
    }
    // [index:]
    qsizetype j = i;
    // A run of digits is an index only if a colon follows. Otherwise i has not moved and the same
    // digits are read again below as the width.
    int number = -1;
    while (j < len && Pattern[j].isDigit()) {
      number = (number < 0 ? 0 : number) * 10 + Pattern[j].digitValue();
      // Testing after each digit keeps the next multiplication by ten within int.
      if (number > 1000000) Invalid(Pattern);
      ++j;
    }
    if (j < len && Pattern[j] == u':' && number >= 0) {
      // Indexes count from zero, and later specifiers go on from there: "%1:s %s" takes arguments
      // 1 and 2. Whether the argument exists is checked when it is taken.
      next = number;
      i = j + 1;
    }
    bool left = false;
    if (i < len && Pattern[i] == u'-') {
      left = true;
      ++i;
    }
    int width = -1;
    if (i < len && Pattern[i] == u'*') {
      takeInt(width);
      ++i;
    } else {
      while (i < len && Pattern[i].isDigit()) {
        width = (width < 0 ? 0 : width) * 10 + Pattern[i].digitValue();
        if (width > 100000) Invalid(Pattern);
        ++i;
      }
    }
    // -1 means no precision and selects each type's default; a negative one from "*" does the
    // same. A bare "." means 0, so "%.s" gives empty text.
    int precision = -1;
    if (i < len && Pattern[i] == u'.') {
      ++i;
      precision = 0;
      if (i < len && Pattern[i] == u'*') {
        takeInt(precision);
        ++i;
      } else {
        while (i < len && Pattern[i].isDigit()) {
          precision = precision * 10 + Pattern[i].digitValue();
          if (precision > 100000) Invalid(Pattern);
          ++i;
        }
      }
    }
    if (i >= len) Invalid(Pattern);
    if (next >= count) throw EConvertError(QStringLiteral("No argument for format '%1'").arg(Pattern));
    const FormatArg& a = args[next++];
    const char16_t type = Pattern[i].toLower().unicode();
    QString piece;
    switch (type) {
      case u'd':
      case u'u': {
        if (a.kind() == FormatArg::Kind::Int) {
          const int64_t v = a.AsInt();
          // In %u, -1 shows as its 32-bit pattern, 4294967295. For %d the magnitude is taken
          // unsigned, because the lowest 64-bit value has no positive counterpart; -7 at precision
          // 3 gives -007.
          if (type == u'u' && v < 0) piece = PadZeros(QString::number(static_cast<uint32_t>(v)), precision);
          else if (v < 0) piece = u'-' + PadZeros(QString::number(-static_cast<uint64_t>(v)), precision);
          else piece = PadZeros(QString::number(v), precision);
        } else if (a.kind() == FormatArg::Kind::UInt) {
          piece = PadZeros(QString::number(a.AsUInt()), precision);
        } else {
          Invalid(Pattern);
        }
        break;
      }
      case u'x': {
        uint64_t v;
        if (a.kind() == FormatArg::Kind::Int) {
          const int64_t s = a.AsInt();
          // A negative 32-bit value shows as its 32-bit pattern, as integers of that width do.
          v = (s < 0 && s >= INT32_MIN) ? static_cast<uint32_t>(s) : static_cast<uint64_t>(s);
        } else if (a.kind() == FormatArg::Kind::UInt) {
          v = a.AsUInt();
        } else if (a.kind() == FormatArg::Kind::Pointer) {
          v = reinterpret_cast<uintptr_t>(a.AsPointer());
        } else {
          Invalid(Pattern);
        }
        piece = PadZeros(QString::number(v, 16).toUpper(), precision);
        break;
      }
      case u'p': {
        if (a.kind() != FormatArg::Kind::Pointer) Invalid(Pattern);
        piece = PadZeros(QString::number(reinterpret_cast<uintptr_t>(a.AsPointer()), 16).toUpper(), 16);
        break;
      }
      case u's': {
        // Numbers are not converted for %s; passing one raises the error.
        if (a.kind() != FormatArg::Kind::Text) Invalid(Pattern);
        piece = precision >= 0 ? a.AsText().left(precision) : a.AsText();
        break;
      }
      case u'e':
      case u'f':
      case u'g':
      case u'n':
      case u'm': {
        // Integers are accepted for the floating types too, so 3 in %f reads 3.00.
        long double v;
        if (a.kind() == FormatArg::Kind::Float) v = a.AsFloat();
        else if (a.kind() == FormatArg::Kind::Int) v = static_cast<long double>(a.AsInt());
        else if (a.kind() == FormatArg::Kind::UInt) v = static_cast<long double>(a.AsUInt());
        else Invalid(Pattern);
        const TFormatSettings& fs = FormatSettings();
        switch (type) {
          case u'e': piece = FloatToStrF(v, ffExponent, precision < 0 ? 15 : precision, 3, fs); break;
          // For f, n and m the precision counts decimals, within a fixed 18 significant digits;
          // for e and g it counts significant digits. Thus 1234.5 gives 1234.50 in %f and
          // 1.2345E+003 in %.5e.
          case u'f': piece = FloatToStrF(v, ffFixed, 18, precision < 0 ? 2 : precision, fs); break;
          case u'g': piece = FloatToStrF(v, ffGeneral, precision < 0 ? 15 : precision, 0, fs); break;
          case u'n': piece = FloatToStrF(v, ffNumber, 18, precision < 0 ? 2 : precision, fs); break;
          default: piece = FloatToStrF(v, ffCurrency, 18, precision < 0 ? fs.CurrencyDecimals : precision, fs);
        }
        break;
      }
      default:
        Invalid(Pattern);
    }
    // The width is a minimum: longer text stays whole, and a negative width from "*" pads nothing.
    if (width > piece.size()) {
      const QString pad(width - piece.size(), u' ');
      piece = left ? piece + pad : pad + piece;
    }
    out += piece;
  }
  return out;
}

}  // namespace rtl
