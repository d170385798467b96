// Shared between the Variant's source files only: exact integer reading of a
// value, the conversions that raise the Variant errors, and the raw storage
// access the operations need. Nothing outside src/rtl/variant*.cpp includes it.
#pragma once

#include "rtl/variant.h"

namespace rtl {

using Int128 = __int128;

struct VariantAccess {
  using Storage = Variant::Data;
  static uint16_t& Type(Variant& v) { return v.type_; }
  static Storage& Data(Variant& v) { return v.data_; }
  static const Storage& Data(const Variant& v) { return v.data_; }
  static QString& Text(Storage& d) { return *std::launder(reinterpret_cast<QString*>(d.text)); }
  static const QString& Text(const Storage& d) { return *std::launder(reinterpret_cast<const QString*>(d.text)); }
  static QByteArray& Bytes(Storage& d) { return *std::launder(reinterpret_cast<QByteArray*>(d.text)); }
  static const QByteArray& Bytes(const Storage& d) {
    return *std::launder(reinterpret_cast<const QByteArray*>(d.text));
  }
};

namespace detail {

bool IsSignedKind(uint16_t type);
bool IsUnsignedKind(uint16_t type);

// The value as an exact integer for a conversion to target: floating values
// round to nearest (ties to even), text is read as an integer or a number.
// Raises the cast error for kinds without an integer reading and the overflow
// error for values beyond 64 bits.
Int128 IntegerOf(const Variant& v, VarType target);
// The value range of an integer kind.
void IntegerRange(VarType type, Int128& low, Int128& high);
// An integer Variant of the given kind; the caller has checked the range.
Variant MakeInteger(VarType type, Int128 value);
// Text read as an integer (surrounding blanks allowed); false otherwise.
bool TextToInteger(const QString& text, Int128& value);

// Raises the overflow error naming both kinds.
[[noreturn]] void ConversionOverflow(VarType from, VarType to);

}  // namespace detail
}  // namespace rtl
