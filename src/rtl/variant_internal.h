// Shared between the Variant's source files only: exact integer reading of a
// value, the conversions that raise the Variant errors, and the raw storage
// access the operations need. Nothing outside src/rtl/variant*.cpp includes it.
#pragma once

#include "rtl/variant.h"

namespace rtl {

using Int128 = __int128;

struct VariantAccess {
  using Storage = Variant::Data;
  static uint16_t& Type(Variant& Value) { return Value.fType; }
  static Storage& Data(Variant& Value) { return Value.fData; }
  static const Storage& Data(const Variant& Value) { return Value.fData; }
  static QString& Text(Storage& Store) { return *std::launder(reinterpret_cast<QString*>(Store.fText)); }
  static const QString& Text(const Storage& Store) {
    return *std::launder(reinterpret_cast<const QString*>(Store.fText));
  }
  static QByteArray& Bytes(Storage& Store) { return *std::launder(reinterpret_cast<QByteArray*>(Store.fText)); }
  static const QByteArray& Bytes(const Storage& Store) {
    return *std::launder(reinterpret_cast<const QByteArray*>(Store.fText));
  }
};

namespace detail {

bool IsSignedKind(uint16_t Type);
bool IsUnsignedKind(uint16_t Type);

// The value as an exact integer for a conversion to Target: floating values
// round to nearest (ties to even), text is read as an integer or a number.
// Raises the cast error for kinds without an integer reading and the overflow
// error for values beyond 64 bits.
Int128 IntegerOf(const Variant& Value, VarType Target);
// The value range of an integer kind.
void IntegerRange(VarType Type, Int128& Low, Int128& High);
// An integer Variant of the given kind; the caller has checked the range.
Variant MakeInteger(VarType Type, Int128 Value);
// Text read as an integer (surrounding blanks allowed); false otherwise.
bool TextToInteger(const QString& Text, Int128& Value);

// Raises the overflow error naming both kinds.
[[noreturn]] void ConversionOverflow(VarType From, VarType To);

}  // namespace detail
}  // namespace rtl
