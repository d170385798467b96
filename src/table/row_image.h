// The packed row image of a table: the one place that knows its bytes. The
// column list lays a table's columns out with it; records, the view's order
// reads, the snapshot, the record pager and the data-type conversions read and
// write slots only through it, so that a new reader (a grid painting cells, a
// decoder writing rows) adds no copy of the layout.
//
// An image is the null area, then one slot per stored column at an even
// offset, in layout order (a reference right after its key):
//   null area   one bit per column in column order (bit i%8 of byte i/8), set
//               while the column holds a value; a clear bit is a null.
//   fixed size  the value as it lies in memory: 1, 2, 4 or 8 bytes; a fixed
//               point number is an int64 and its int16 scale (10 bytes); a date
//               the day number (1 = 0001-01-01), a time the milliseconds of
//               the day, 4 bytes each.
//   Char        Length bytes, ended by a 0 when shorter.
//   AnsiString  a uint16 length, the bytes and a 0 (Length + 3 bytes).
//   WideString  a uint16 length, the UTF-16 units and a 0 unit (2 Length + 4).
//   MemoString, CustomData  an 8-byte pointer to a counted value.
//   reference   2 bytes, the master row's position (0xFFFF none), for a master
//               with static data; else 8: the position (int32, -1 none) and
//               that row's RowID.
//   delayed     a calculated column computed on read keeps its table's version
//               (int32) right after its value.
// With stripped nulls an image may end before its trailing null columns: a
// slot at or beyond the stored size is null and must not be read.
// Slots lie at even offsets only, so every value is read and written by copy.
#pragma once

#include "table/column.h"
#include "table/data_types.h"
#include "table/fixed/fixed.h"

#include <cstdint>
#include <cstring>

namespace table {

// Values read from and written to any byte offset of an image or key buffer.
template <class T>
inline T LoadAt(const void* P) {
  T v;
  std::memcpy(&v, P, sizeof v);
  return v;
}

template <class T>
inline void StoreAt(void* P, T V) {
  std::memcpy(P, &V, sizeof V);
}

namespace row_image {

// ---- layout ----------------------------------------------------------------------

inline constexpr int kLengthPrefix = 2;
inline constexpr int kPointerBytes = 8;
inline constexpr int kShortReferenceBytes = 2;
inline constexpr int kNormalReferenceBytes = 8;
inline constexpr int kDelayedStampBytes = 4;
inline constexpr int kFixedScaleOffset = 8;
inline constexpr uint16_t kNoShortReference = 0xFFFF;
inline constexpr uint16_t kLongestShortReference = 0xFFFE;

inline constexpr int EvenOffset(int Offset) { return (Offset + 1) & ~1; }
inline constexpr int NullAreaBytes(int ColumnCount) { return (ColumnCount + 7) / 8; }
inline constexpr int ReferenceBytes(bool Short) { return Short ? kShortReferenceBytes : kNormalReferenceBytes; }

// The null bit of the column at Index, as the column keeps it: the offset of
// its 32-bit group in the null area and the bit in that group.
inline constexpr int NullGroupOffset(int Index) { return (Index / 32) * 4; }
inline constexpr uint32_t NullGroupMask(int Index) { return 1u << (Index % 32); }

// The slot size of a value of a type: text by its length, the rest fixed.
inline constexpr int SlotBytes(TVyxDataType Type, int Length) {
  switch (Type) {
    case dtChar: return Length;
    case dtAnsiString: return Length + kLengthPrefix + 1;
    case dtWideString: return 2 * Length + kLengthPrefix + 2;
    default: return Type < kVyxDataTypeCount ? DataSizeMap[Type] : 0;
  }
}

// ---- null area -------------------------------------------------------------------

// Only the byte holding the bit is touched, so an image shrunk to its stored
// size is never read beyond its end.
inline bool IsNull(const uint8_t* Image, const TVyxColumn* Column) {
  if (!Image) return true;
  const uint32_t mask = Column->NullMask();
  const int shift = mask ? __builtin_ctz(mask) : 0;
  return (Image[Column->NullOffset() + (shift >> 3)] & (1u << (shift & 7))) == 0;
}

inline void SetNull(uint8_t* Image, const TVyxColumn* Column, bool Null) {
  const uint32_t mask = Column->NullMask();
  const int shift = mask ? __builtin_ctz(mask) : 0;
  uint8_t& byte = Image[Column->NullOffset() + (shift >> 3)];
  const uint8_t bit = uint8_t(1u << (shift & 7));
  byte = Null ? uint8_t(byte & ~bit) : uint8_t(byte | bit);
}

// ---- slots -----------------------------------------------------------------------

inline uint8_t* Slot(uint8_t* Image, const TVyxColumn* Column) { return Image + Column->DataOffset(); }
inline const uint8_t* Slot(const uint8_t* Image, const TVyxColumn* Column) { return Image + Column->DataOffset(); }
// Whether the column's slot lies beyond an image stored with Size bytes.
inline bool Beyond(const TVyxColumn* Column, int Size) { return Column->DataOffset() >= Size; }

// Char: the characters before the ending 0, at most Length.
inline int CharLength(const uint8_t* Slot, int Length) {
  int n = 0;
  while (n < Length && Slot[n] != 0) ++n;
  return n;
}
inline void StoreChar(uint8_t* Slot, const void* Data, int Size, int Length) {
  if (Data) {
    std::memcpy(Slot, Data, size_t(Size));
    if (Size < Length) Slot[Size] = 0;
  } else if (Length > 0) {
    Slot[0] = 0;
  }
}

// AnsiString and WideString: the length in characters and where they start.
inline int TextLength(const uint8_t* Slot) { return LoadAt<uint16_t>(Slot); }
inline const uint8_t* TextChars(const uint8_t* Slot) { return Slot + kLengthPrefix; }
// Text of Size characters (nullptr: empty), followed by a 0 character.
inline void StoreAnsiText(uint8_t* Slot, const void* Data, int Size) {
  if (!Data) Size = 0;
  StoreAt<uint16_t>(Slot, uint16_t(Size));
  if (Size > 0) std::memcpy(Slot + kLengthPrefix, Data, size_t(Size));
  Slot[kLengthPrefix + Size] = 0;
}
inline void StoreWideText(uint8_t* Slot, const void* Data, int Size) {
  if (!Data) Size = 0;
  StoreAt<uint16_t>(Slot, uint16_t(Size));
  if (Size > 0) std::memcpy(Slot + kLengthPrefix, Data, size_t(Size) * 2);
  StoreAt<char16_t>(Slot + kLengthPrefix + size_t(Size) * 2, 0);
}

// The bytes of a stored value that tell it from another of its column: the
// characters of a Char, the length and characters of a text, the whole slot
// of a fixed-size value; -1 for values held outside the image.
inline int ValueBytes(const TVyxColumn* Column, const uint8_t* Slot) {
  switch (Column->DataType()) {
    case dtChar: return CharLength(Slot, Column->Length());
    case dtAnsiString: return kLengthPrefix + TextLength(Slot);
    case dtWideString: return kLengthPrefix + TextLength(Slot) * 2;
    case dtMemoString:
    case dtCustomData:
    case dtUnknown:
    case dtExtended: return -1;
    default: return Column->DataSize();
  }
}

// MemoString and CustomData: the counted value's address.
inline const void* PointerAt(const uint8_t* Slot) { return LoadAt<const void*>(Slot); }
inline void SetPointerAt(uint8_t* Slot, const void* P) { StoreAt<const void*>(Slot, P); }
// Clears the address in a column's slot that starts within Size bytes (an
// address means nothing in a file, and must not be freed when read back).
inline void ClearPointer(uint8_t* Image, const TVyxColumn* Column, int Size) {
  if (!Beyond(Column, Size)) SetPointerAt(Slot(Image, Column), nullptr);
}
// Whether a column's slot holds such an address (not a reference or a virtual key).
inline bool HoldsPointer(const TVyxColumn* Column) {
  const TVyxDataType t = Column->DataType();
  return (t == dtMemoString || t == dtCustomData) && !Column->IsReference() &&
         !Column->Occurences().Contains(coVirtualKey);
}

// The version stamp of a delayed calculated column.
inline int32_t DelayedStamp(const uint8_t* Image, const TVyxColumn* Column) {
  return LoadAt<int32_t>(Image + Column->DataOffset() + Column->DataSize());
}
inline void SetDelayedStamp(uint8_t* Image, const TVyxColumn* Column, int32_t Version) {
  StoreAt<int32_t>(Image + Column->DataOffset() + Column->DataSize(), Version);
}

// ---- references ------------------------------------------------------------------

inline bool IsShortReference(const TVyxColumn* Column) { return Column->Occurences().Contains(coShortLookup); }
inline int ReferenceBytes(const TVyxColumn* Column) { return ReferenceBytes(IsShortReference(Column)); }
// The master row's position, -1 for none.
inline int ReferencePosition(const uint8_t* Image, const TVyxColumn* Column) {
  const uint8_t* slot = Image + Column->DataOffset();
  if (IsShortReference(Column)) {
    const uint16_t index = LoadAt<uint16_t>(slot);
    return index == kNoShortReference ? -1 : int(index);
  }
  return LoadAt<TVyxNormalLookup>(slot).Index;
}
// The RowID a normal reference was set for.
inline uint32_t ReferenceRowID(const uint8_t* Image, const TVyxColumn* Column) {
  return LoadAt<TVyxNormalLookup>(Image + Column->DataOffset()).RowID;
}
// Position -1 for none; a short reference keeps no RowID.
inline void StoreReference(uint8_t* Image, const TVyxColumn* Column, int Position, uint32_t RowID) {
  uint8_t* slot = Image + Column->DataOffset();
  if (IsShortReference(Column))
    StoreAt<uint16_t>(slot, Position < 0 ? kNoShortReference : uint16_t(Position));
  else
    StoreAt(slot, TVyxNormalLookup{Position, RowID});
}
inline void SetReferenceRowID(uint8_t* Image, const TVyxColumn* Column, uint32_t RowID) {
  TVyxNormalLookup ref = LoadAt<TVyxNormalLookup>(Image + Column->DataOffset());
  ref.RowID = RowID;
  StoreAt(Image + Column->DataOffset(), ref);
}
// The slot's raw bytes (nullptr: zeros), as SetDataP writes a reference column.
inline void CopyReference(uint8_t* Image, const TVyxColumn* Column, const void* Data) {
  uint8_t* slot = Image + Column->DataOffset();
  const size_t bytes = size_t(ReferenceBytes(Column));
  if (Data) std::memcpy(slot, Data, bytes);
  else std::memset(slot, 0, bytes);
}

// ---- values ----------------------------------------------------------------------
// How the typed values lie in a slot or in a key buffer of the same form.

inline TFixed LoadFixed(const void* Data) {
  const auto* bytes = static_cast<const uint8_t*>(Data);
  return TFixed{LoadAt<int64_t>(bytes), LoadAt<int16_t>(bytes + kFixedScaleOffset)};
}
inline void StoreFixed(void* Data, const TFixed& Value) {
  auto* bytes = static_cast<uint8_t*>(Data);
  StoreAt<int64_t>(bytes, Value.Value);
  StoreAt<int16_t>(bytes + kFixedScaleOffset, Value.Scale);
}

}  // namespace row_image
}  // namespace table
