// Names of the interface description compare with only the ASCII letters
// folded: a Cyrillic letter in a name is matched exactly, as the trading
// system's own lookups do.
#pragma once

#include <QString>

namespace marketdata {

bool SameNameAscii(const QString& A, const QString& B);
QString UpperAscii(const QString& Text);

}  // namespace marketdata
