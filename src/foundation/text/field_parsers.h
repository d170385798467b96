// Parsers of the fixed-width, blank-filled number fields inside the trading
// system's data blocks. They run once per field of every decoded row, so they
// work in place on the packet bytes, never allocate and never throw: a bad
// field costs its default value (or Decimals = -1 for AnsiToFixed).
#pragma once

#include <QString>
#include <cstdint>

namespace foundation {

// The field as a signed 32-bit integer; blanks lead, an optional sign, digits
// to the very end of the field. Anything else, or a value out of range, gives
// Default.
int32_t AnsiToIntDef(const char* P, int Len, int32_t Default);

// As AnsiToIntDef for 0 .. 4294967295; only "+" is accepted as a sign.
uint32_t AnsiToUIntDef(const char* P, int Len, uint32_t Default);

// The field as a mantissa and its count of decimals (value = result /
// 10^Decimals). Bad input, more than 16 decimals or a mantissa beyond 64 bits
// return 0 with Decimals = -1: the caller then marks the field null.
int64_t AnsiToFixed(const char* P, int Len, int16_t& Decimals);

// Whether a number text means zero: blanks, one sign, then only blanks,
// zeros, points and commas. The empty text means zero.
bool IsZeroText(const QString& S);

// The four bytes in reverse order.
constexpr uint32_t ByteSwap32(uint32_t Value) {
  return (Value >> 24) | ((Value >> 8) & 0x0000FF00u) | ((Value << 8) & 0x00FF0000u) | (Value << 24);
}

}  // namespace foundation
