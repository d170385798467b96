// The text forms of colours in the settings documents: item colours by their
// name from the table of named colours ("Red") or as "#AARRGGBB"; the
// background of styles by its classic colour name ("clRed") or as "$aarrggbb".
// ColorFromText reads every form back, and anything unreadable as no colour.
#pragma once

#include <QString>
#include <cstdint>

namespace foundation {

// Alpha, red, green, blue from the high byte down; 0 means no colour.
using TAlphaColor = uint32_t;

// The name without its prefix when the colour has one ("Red" for
// 0xFFFF0000), otherwise "#" and eight upper-case hexadecimal digits, alpha first.
QString AlphaColorToText(TAlphaColor Color);

// The classic colour name whose value equals Color as it stands ("clRed" for
// 0x000000FF, red in the lowest byte), otherwise "$" and eight lower-case
// hexadecimal digits.
QString ClassicColorToText(TAlphaColor Color);

// A classic colour identifier (a classic name, or "#" with three or six
// hexadecimal digits, red first) gives the opaque colour with the same red,
// green and blue. Otherwise the alpha forms: a colour name with or without the
// prefix "cla", "#" or "$" with up to eight hexadecimal digits, or a decimal
// number that fits 32 bits. Names ignore letter case. Anything else gives 0.
TAlphaColor ColorFromText(const QString& Text);

}  // namespace foundation
