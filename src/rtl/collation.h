// Comparing texts in the user's locale: the one entry point for every layer's
// locale order (names, sorted string lists, list sorts), over one process-wide
// ICU collator per strength. Case-insensitive means ICU's secondary strength:
// case is ignored while accents still count. Nothing here allocates for texts
// of up to 128 characters. Collators are shared by threads for comparing, so
// sorting threads may call these too.
#pragma once

#include <QStringView>

namespace rtl {

// Negative, 0 or positive as A sorts before, with or after B.
int CollateText(QStringView A, QStringView B, bool CaseSensitive);
int CollateText(const char16_t* A, int LenA, const char16_t* B, int LenB, bool CaseSensitive);

}  // namespace rtl
