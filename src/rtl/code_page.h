// The Windows-1251 code page: the 8-bit text of the trading system, of ANSI
// columns and of settings files. Conversions never consult the system locale.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace rtl {

// The character of one byte; 0x98, the one unassigned byte, maps to U+FFFD.
char16_t AnsiCharToUnicode(uint8_t Byte);
// The byte of one character; characters outside the code page become '?'.
uint8_t UnicodeCharToAnsi(char16_t Character);
// True when the character has a byte of its own in the code page.
bool IsAnsiChar(char16_t Character);

QString AnsiToUnicode(const QByteArray& Text);
QString AnsiToUnicode(const char* Text, qsizetype Length);
QByteArray UnicodeToAnsi(const QString& Text);

// UTF-8 bytes of one value (an XML attribute, a stored string) as text. Unlike
// QString::fromUtf8 a leading U+FEFF is a character of the value and is kept:
// only a whole file's first bytes are a byte-order mark. A length of -1 reads
// up to the terminating zero.
QString Utf8ToUnicode(const char* Text, qsizetype Length = -1);
inline QString Utf8ToUnicode(const QByteArray& Text) { return Utf8ToUnicode(Text.constData(), Text.size()); }

// Upper case of one byte, for Latin and Cyrillic letters alike.
uint8_t AnsiUpper(uint8_t Byte);
uint8_t AnsiLower(uint8_t Byte);

}  // namespace rtl
