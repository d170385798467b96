// Base utilities: splitting a "short|long" hint text, and the two diagnostic
// flags fixed at start-up (the "debug" switch, an attached debugger).
#pragma once

#include <QString>

namespace foundation {

// The part of "short|long" before the first bar (Second false) or after it
// (Second true); a text without a bar comes back whole either way.
QString HintPart(const QString& S, bool Second);

// Whether the command line carries the switch "debug" ("-" or "/", any case).
// Read on the first call and kept for the rest of the run.
bool DebugMode();
// Reads the switch now; DebugMode keeps the first answer of this.
bool ReadDebugSwitch();

// Whether a debugger was attached at start-up; never detected on this platform.
constexpr bool DebuggerPresent() { return false; }

}  // namespace foundation
