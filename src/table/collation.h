// How the table library orders, compares and searches text: the four
// process-wide 256-entry collation tables of Windows-1251 bytes with the byte
// routines over them, and the ordinal UTF-16 compares of wide text.
// Records, views, filters and the value comparison all come through here.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

namespace table {

class TAnsiStringList;

// Entry b: the one-character Unicode string of byte b (empty for 0).
extern std::array<QString, 256> ByteText;
// Entry b: the byte of b's upper-case character (0 for 0).
extern std::array<uint8_t, 256> ByteUpper;
// Entry b: the rank of b in the locale's case-sensitive order of single
// characters; a permutation of 0..255 with byte 0 at rank 0.
extern std::array<uint8_t, 256> ByteOrder;
// Entry b: ByteOrder of ByteUpper of b.
extern std::array<uint8_t, 256> ByteOrderNoCase;

// Rebuilds the four tables from the user's locale. Runs at start-up; call it
// again when the locale changes, never while another thread compares text.
void InitByteOrderTables();

inline const QString& AnsiCharText(uint8_t B) { return ByteText[B]; }

// Compares two byte runs: 0 for the same address whatever the lengths; else
// 1 or -1 at the first differing position (through the table), else
// Len1 - Len2. Never allocates.
int CompareBytes(const void* P1, const void* P2, int Len1, int Len2);
int CompareAnsiOrder(const void* P1, const void* P2, int Len1, int Len2);
int CompareAnsiOrderNoCase(const void* P1, const void* P2, int Len1, int Len2);
// -1, 0 or 1 over Len positions of both runs.
int CompareAnsiOrderSameLength(const void* P1, const void* P2, int Len);

inline int CompareCharOrder(uint8_t B1, uint8_t B2) {
  const int a = ByteOrder[B1], b = ByteOrder[B2];
  return a < b ? -1 : a > b ? 1 : 0;
}
inline int CompareCharOrderNoCase(uint8_t B1, uint8_t B2) {
  const int a = ByteOrderNoCase[B1], b = ByteOrderNoCase[B2];
  return a < b ? -1 : a > b ? 1 : 0;
}

// The first place in Text where all PatternLen bytes agree with Pattern once
// both are mapped through Table; nullptr when none, for an empty pattern, a
// null pointer, or a text shorter than the pattern (nothing is read then).
const char* SearchBytes(const void* Pattern, const void* Text, int PatternLen, int TextLen, const uint8_t* Table);
const char* SearchBytesNoCase(const void* Pattern, const void* Text, int PatternLen, int TextLen);
// The first of Len bytes equal to B; nullptr when none, for a null Text or Len 0.
const char* ScanByte(uint8_t B, const void* Text, int Len);
// Bisects a list kept in CompareBytes order (without duplicates) for the key;
// the index of the equal item met first, or -1.
int FindSortedBytes(const TAnsiStringList& List, const void* Key, int KeyLen);

// Zero-terminated UTF-16 text, compared ordinally; results are differences of
// code units. The I forms fold only a..z onto A..Z.
int WideStrLen(const char16_t* P);
int WideStrComp(const char16_t* P1, const char16_t* P2);
int WideStrLComp(const char16_t* P1, const char16_t* P2, int Count);
int WideStrIComp(const char16_t* P1, const char16_t* P2);
int WideStrLIComp(const char16_t* P1, const char16_t* P2, int Count);

}  // namespace table
