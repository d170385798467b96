// The one reader of delimited lists whose items may be quoted, as in
// `a, "b c",d`: the 8-bit string lists, settings, configuration attributes,
// field lists and the header of a text import all read their lists through it.
// Items end at the delimiter and, unless Strict, at a blank (a character from
// 0 to 32 other than the delimiter), and blanks around an item are skipped.
// An item that opens with the quote runs to the closing quote, a doubled
// quote inside standing for one, or to the end when it is never closed. A
// delimiter at the very end closes an empty last item.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <utility>

namespace rtl {

namespace detail {
inline unsigned QuotedListCode(char C) { return uint8_t(C); }
inline unsigned QuotedListCode(QChar C) { return C.unicode(); }
}  // namespace detail

// Calls Add with each item, a String built from the Char units.
template <class String, class Char, class AddFn>
void ReadQuotedList(const Char* P, const Char* End, Char Delimiter, Char Quote, bool Strict, AddFn Add) {
  const auto atEnd = [&] { return P == End; };
  const auto atBlank = [&] { return !atEnd() && detail::QuotedListCode(*P) <= ' ' && *P != Delimiter; };
  if (!Strict)
    while (atBlank()) ++P;
  while (!atEnd()) {
    String item;
    if (*P == Quote) {
      ++P;
      while (!atEnd()) {
        if (*P == Quote) {
          if (P + 1 == End || P[1] != Quote) {
            ++P;
            break;
          }
          ++P;
        }
        item.append(*P);
        ++P;
      }
    } else {
      const Char* start = P;
      while (!atEnd() && (Strict || detail::QuotedListCode(*P) > ' ') && *P != Delimiter) ++P;
      item = String(start, P - start);
    }
    Add(std::move(item));
    if (!Strict)
      while (atBlank()) ++P;
    if (!atEnd() && *P == Delimiter) {
      if (P + 1 == End) Add(String());
      do ++P;
      while (!Strict && atBlank());
    }
  }
}

// Items separated by commas or blanks, an item in double quotes may hold both.
inline QStringList ReadCommaList(QStringView Text) {
  QStringList items;
  ReadQuotedList<QString>(Text.data(), Text.data() + Text.size(), QChar(u','), QChar(u'"'), false,
                          [&items](QString Item) { items.append(std::move(Item)); });
  return items;
}

}  // namespace rtl
