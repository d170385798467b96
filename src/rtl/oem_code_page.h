// Code page 866, the 8-bit text of dBase files: its characters, and the byte
// map from the tables' Windows-1251 text into it that the dBase exporters use.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rtl {

// The character of one code page 866 byte.
char16_t OemCharToUnicode(uint8_t Byte);
// The code page 866 byte of one Windows-1251 byte; '?' for a character that
// code page 866 lacks (typographic quotes, dashes, the euro sign...).
uint8_t AnsiToOemByte(uint8_t Byte);
// Converts Count Windows-1251 bytes in place.
void AnsiToOemInPlace(char* Text, size_t Count);

}  // namespace rtl
