// The registration of a catalogue's built-in English texts, shared by every
// catalogue of every layer: each lists its texts as an array of {key, text}
// and registers them once, when the catalogue is made.
#pragma once

#include <QString>

#include "foundation/text/message_catalogue.h"

namespace foundation {

namespace detail {
inline QString BuiltInString(const char* Text) { return QString::fromLatin1(Text); }
inline QString BuiltInString(const char16_t* Text) { return QString::fromUtf16(Text); }
}  // namespace detail

// Sets a catalogue's built-in texts in their order. Texts is an array of
// {key, text} pairs, each a Latin-1 (char) or a UTF-16 (char16_t) string.
template <class Texts>
void RegisterBuiltInTexts(TConsts& Consts, const Texts& List) {
  for (const auto& [key, text] : List) Consts.SetValue(detail::BuiltInString(key), detail::BuiltInString(text));
}

}  // namespace foundation
