// A set of enumeration values stored in an integer, bit n for value n: the
// stored form of the option and state sets of every layer (columns, views,
// parameters, tables, the tree model). Every shift is done in 64 bits, so a
// set may hold values up to 63 in a wide enough integer.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace rtl {

template <class E, class TBits>
class EnumSet {
public:
  constexpr EnumSet() = default;
  constexpr EnumSet(std::initializer_list<E> Values) {
    for (E v : Values) Include(v);
  }
  static constexpr EnumSet FromBits(TBits Bits) {
    EnumSet s;
    s.fBits = Bits;
    return s;
  }
  constexpr TBits ToBits() const { return fBits; }
  constexpr TBits Bits() const { return fBits; }
  constexpr bool Contains(E Value) const { return (uint64_t(fBits) >> unsigned(Value)) & 1u; }
  constexpr void Include(E Value) { fBits = TBits(uint64_t(fBits) | Bit(Value)); }
  constexpr void Exclude(E Value) { fBits = TBits(uint64_t(fBits) & ~Bit(Value)); }
  constexpr void Include(EnumSet Other) { fBits = TBits(fBits | Other.fBits); }
  constexpr void Exclude(EnumSet Other) { fBits = TBits(fBits & ~Other.fBits); }
  // True when any member of Other is in this set.
  constexpr bool Intersects(EnumSet Other) const { return (fBits & Other.fBits) != 0; }
  constexpr bool IsEmpty() const { return fBits == 0; }
  friend constexpr bool operator==(EnumSet a, EnumSet b) = default;

private:
  static constexpr uint64_t Bit(E Value) { return uint64_t(1) << unsigned(Value); }
  TBits fBits = 0;
};

}  // namespace rtl
