// A set of enumeration values stored in an integer, bit n for value n: the
// stored form of the option sets of columns, views, parameters and tables.
#pragma once

#include <initializer_list>

namespace table {

// A set of enumeration values stored in TBits (bit n for value n).
template <class E, class TBits>
class TEnumSet {
public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> Values) {
    for (E v : Values) Include(v);
  }
  static constexpr TEnumSet FromBits(TBits Bits) {
    TEnumSet s;
    s.fBits = Bits;
    return s;
  }
  constexpr TBits ToBits() const { return fBits; }
  constexpr TBits Bits() const { return fBits; }
  constexpr bool Contains(E V) const { return (fBits >> unsigned(V)) & 1u; }
  constexpr void Include(E V) { fBits = TBits(fBits | (1u << unsigned(V))); }
  constexpr void Exclude(E V) { fBits = TBits(fBits & ~(1u << unsigned(V))); }
  constexpr bool IsEmpty() const { return fBits == 0; }
  friend constexpr bool operator==(TEnumSet a, TEnumSet b) = default;

private:
  TBits fBits = 0;
};

}  // namespace table
