#include "rtl/format.h"

#include "rtl/exceptions.h"
#include "rtl/float_text.h"
#include "rtl/format_settings.h"

namespace rtl {
namespace {

[[noreturn]] void Invalid(const QString& pattern) {
  throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(pattern));
}

QString PadZeros(QString digits, int precision) {
  while (digits.size() < precision) digits.prepend(u'0');
  return digits;
}

}  // namespace

QString FormatList(const QString& pattern, std::initializer_list<FormatArg> list) {
  const FormatArg* args = list.begin();
  const int count = static_cast<int>(list.size());
  QString out;
  out.reserve(pattern.size() + 16 * count);
  int next = 0;
  const qsizetype len = pattern.size();
  auto takeInt = [&](int& value) {
    if (next >= count) throw EConvertError(QStringLiteral("No argument for format '%1'").arg(pattern));
    const FormatArg& a = args[next++];
    if (a.kind() == FormatArg::Kind::Int) value = static_cast<int>(a.AsInt());
    else if (a.kind() == FormatArg::Kind::UInt) value = static_cast<int>(a.AsUInt());
    else Invalid(pattern);
  };
  for (qsizetype i = 0; i < len; ++i) {
    const QChar c = pattern[i];
    if (c != u'%') {
      out += c;
      continue;
    }
    if (++i >= len) Invalid(pattern);
    if (pattern[i] == u'%') {
      out += u'%';
      continue;
    }
    // [index:]
    qsizetype j = i;
    int number = -1;
    while (j < len && pattern[j].isDigit()) {
      number = (number < 0 ? 0 : number) * 10 + pattern[j].digitValue();
      if (number > 1000000) Invalid(pattern);
      ++j;
    }
    if (j < len && pattern[j] == u':' && number >= 0) {
      next = number;
      i = j + 1;
    }
    bool left = false;
    if (i < len && pattern[i] == u'-') {
      left = true;
      ++i;
    }
    int width = -1;
    if (i < len && pattern[i] == u'*') {
      takeInt(width);
      ++i;
    } else {
      while (i < len && pattern[i].isDigit()) {
        width = (width < 0 ? 0 : width) * 10 + pattern[i].digitValue();
        if (width > 100000) Invalid(pattern);
        ++i;
      }
    }
    int precision = -1;
    if (i < len && pattern[i] == u'.') {
      ++i;
      precision = 0;
      if (i < len && pattern[i] == u'*') {
        takeInt(precision);
        ++i;
      } else {
        while (i < len && pattern[i].isDigit()) {
          precision = precision * 10 + pattern[i].digitValue();
          if (precision > 100000) Invalid(pattern);
          ++i;
        }
      }
    }
    if (i >= len) Invalid(pattern);
    if (next >= count) throw EConvertError(QStringLiteral("No argument for format '%1'").arg(pattern));
    const FormatArg& a = args[next++];
    const char16_t type = pattern[i].toLower().unicode();
    QString piece;
    switch (type) {
      case u'd':
      case u'u': {
        if (a.kind() == FormatArg::Kind::Int) {
          const int64_t v = a.AsInt();
          if (type == u'u' && v < 0) piece = PadZeros(QString::number(static_cast<uint32_t>(v)), precision);
          else if (v < 0) piece = u'-' + PadZeros(QString::number(-static_cast<uint64_t>(v)), precision);
          else piece = PadZeros(QString::number(v), precision);
        } else if (a.kind() == FormatArg::Kind::UInt) {
          piece = PadZeros(QString::number(a.AsUInt()), precision);
        } else {
          Invalid(pattern);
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
          Invalid(pattern);
        }
        piece = PadZeros(QString::number(v, 16).toUpper(), precision);
        break;
      }
      case u'p': {
        if (a.kind() != FormatArg::Kind::Pointer) Invalid(pattern);
        piece = PadZeros(QString::number(reinterpret_cast<uintptr_t>(a.AsPointer()), 16).toUpper(), 16);
        break;
      }
      case u's': {
        if (a.kind() != FormatArg::Kind::Text) Invalid(pattern);
        piece = precision >= 0 ? a.AsText().left(precision) : a.AsText();
        break;
      }
      case u'e':
      case u'f':
      case u'g':
      case u'n':
      case u'm': {
        long double v;
        if (a.kind() == FormatArg::Kind::Float) v = a.AsFloat();
        else if (a.kind() == FormatArg::Kind::Int) v = static_cast<long double>(a.AsInt());
        else if (a.kind() == FormatArg::Kind::UInt) v = static_cast<long double>(a.AsUInt());
        else Invalid(pattern);
        const TFormatSettings& fs = FormatSettings();
        switch (type) {
          case u'e': piece = FloatToStrF(v, ffExponent, precision < 0 ? 15 : precision, 3, fs); break;
          case u'f': piece = FloatToStrF(v, ffFixed, 18, precision < 0 ? 2 : precision, fs); break;
          case u'g': piece = FloatToStrF(v, ffGeneral, precision < 0 ? 15 : precision, 0, fs); break;
          case u'n': piece = FloatToStrF(v, ffNumber, 18, precision < 0 ? 2 : precision, fs); break;
          default: piece = FloatToStrF(v, ffCurrency, 18, precision < 0 ? fs.CurrencyDecimals : precision, fs);
        }
        break;
      }
      default:
        Invalid(pattern);
    }
    if (width > piece.size()) {
      const QString pad(width - piece.size(), u' ');
      piece = left ? piece + pad : pad + piece;
    }
    out += piece;
  }
  return out;
}

}  // namespace rtl
