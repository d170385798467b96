// Small texts and values that windows and dialogs share: file names from
// window captions, numeric text, line endings, version and time texts, the
// select-all key and the program's folder.
#pragma once

#include "rtl/date_time.h"

#include <QString>
#include <Qt>
#include <cstdint>

namespace foundation {

// How a signal counter captions itself.
enum TCaptionStyle : uint8_t { csBothActiveTotal, csTotalEventsOnly, csJustText };

// The text and one blank; the empty text stays empty.
QString SpaceAfter(const QString& Text);
// Only the digits, "+", "-" and the locale's decimal separator remain.
QString StripNonNumeric(const QString& Text);
QString StripNonNumericText(const QString& Text);
// Trimmed, line breaks (CR LF, LF, CR) made line feeds, trimmed again.
QString TrimLines(const QString& Text);
// A file name made of any text (window captions come from the trading
// system): control characters, "/" and "~" become "-", and the name is never
// "." or ".." (dots become "_") nor starts with "-" (it becomes "_"), so it
// stays one entry inside the intended folder and is never read as a switch.
QString ValidFileName(const QString& Text);
// "a.b.c.d" from the bytes of Value, lowest first.
QString VersionText(uint32_t Value);
// The time of day at the start of the next minute (23:59 wraps to 00:00).
rtl::TDateTime NextWholeMinute(rtl::TDateTime Time);
// "A" with Ctrl, whatever other modifiers.
bool IsSelectAllKey(int Key, Qt::KeyboardModifiers Shift);
// The program file's folder with a trailing separator.
QString ApplicationFolder();
// Previews of the desktop's layers can be drawn on this platform.
constexpr bool PreviewsAvailable() { return true; }

}  // namespace foundation
