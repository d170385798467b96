/*
 * Converts text between Windows-1251 bytes and UTF-16 by table lookup. The tables are built once,
 * on first use, and are read-only afterwards; the ANSI functions reach them through T().
 * Utf8ToUnicode does not use them and relies on Qt's decoders.
 */
#include "rtl/code_page.h"

#include <QChar>
#include <QStringDecoder>
#include <cstring>
#include <array>

namespace rtl {
namespace {

// Bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr char16_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

// Holds the byte-to-character table, its inverse and two case tables. The constructor must fill
// them in this order, since the inverse is derived from the first and Map needs the inverse to
// build the case tables. A 0 in the inverse means that the character has no byte.
struct Tables {
  std::array<char16_t, 256> fToUnicode{};
  std::array<uint8_t, 0x2200> fFromUnicode{};  // every mapped character is below U+2200
  std::array<uint8_t, 256> fUpper{};
  std::array<uint8_t, 256> fLower{};

  Tables() {
    for (int b = 0; b < 256; ++b) {
      char16_t c = b < 0x80 ? char16_t(b) : b < 0xC0 ? kHigh[b - 0x80] : char16_t(0x0410 + (b - 0xC0));
      fToUnicode[b] = c;
    }
    fFromUnicode.fill(0);
    // Byte 0 is skipped because its entry is 0 anyway. U+FFFD has to be left out: it lies far
    // beyond the end of the inverse table.
    for (int b = 1; b < 256; ++b)
      if (fToUnicode[b] != 0xFFFD) fFromUnicode[fToUnicode[b]] = uint8_t(b);
    for (int b = 0; b < 256; ++b) {
      const QChar c(fToUnicode[b]);
      // A character without a case partner, or whose partner has no byte in the code page, keeps
      // its own byte.
      fUpper[b] = Map(c.toUpper().unicode(), b);
      fLower[b] = Map(c.toLower().unicode(), b);
    }
  }
  uint8_t Map(char16_t Character, int Fallback) const {
    // The range test comes first to protect the index. Character 0 is let through by name because
    // its valid byte equals the mark for unmapped.
    if (Character < fFromUnicode.size() && (Character == 0 || fFromUnicode[Character] != 0))
      return fFromUnicode[Character];
    return uint8_t(Fallback);
  }
};

const Tables& T() {
  static const Tables kTables;
  return kTables;
}

}  // namespace

char16_t AnsiCharToUnicode(uint8_t Byte) { return T().fToUnicode[Byte]; }

bool IsAnsiChar(char16_t Character) {
  return Character == 0 || (Character < T().fFromUnicode.size() && T().fFromUnicode[Character] != 0);
}

uint8_t UnicodeCharToAnsi(char16_t Character) {
  return IsAnsiChar(Character) ? T().fFromUnicode[Character] : uint8_t('?');
}

QString AnsiToUnicode(const char* Text, qsizetype Length) {
  // One byte gives exactly one UTF-16 unit, so the size is known beforehand and the loop fills
  // every unit. A negative Length does not mean zero-terminated here, unlike in Utf8ToUnicode.
  QString out(Length, Qt::Uninitialized);
  char16_t* d = reinterpret_cast<char16_t*>(out.data());
  const auto& map = T().fToUnicode;
  for (qsizetype i = 0; i < Length; ++i) d[i] = map[uint8_t(Text[i])];
  return out;
}

QString AnsiToUnicode(const QByteArray& Text) { return AnsiToUnicode(Text.constData(), Text.size()); }

QString Utf8ToUnicode(const char* Text, qsizetype Length) {
  if (Length < 0) Length = qsizetype(std::strlen(Text));
  // fromUtf8 would drop a leading U+FEFF, so only text starting with those three bytes takes the
  // decoder path, whose ConvertInitialBom flag keeps it.
  if (Length < 3 || std::memcmp(Text, "\xEF\xBB\xBF", 3) != 0) return QString::fromUtf8(Text, Length);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(Text, Length));
}

QByteArray UnicodeToAnsi(const QString& Text) {
  QByteArray out(Text.size(), Qt::Uninitialized);
  char* d = out.data();
  const char16_t* s = reinterpret_cast<const char16_t*>(Text.constData());
  // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
  for (qsizetype i = 0; i < Text.size(); ++i) d[i] = char(UnicodeCharToAnsi(s[i]));
  return out;
}

uint8_t AnsiUpper(uint8_t Byte) { return T().fUpper[Byte]; }
uint8_t AnsiLower(uint8_t Byte) { return T().fLower[Byte]; }

}  // namespace rtl
