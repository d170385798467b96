// Separated text: the splitting and joining of text at a separator, and the
// trimming of blanks and control characters, which sort texts, column masks and
// order columns use.
#pragma once

#include "rtl/ascii.h"

#include <QString>
#include <QStringList>

namespace table {

// Pieces between single-character separators; empty pieces inside and at the
// start remain, a trailing separator adds none, an empty text gives none.
void SplitText(const QString& Text, QStringList& List, const QString& Separator);
// The non-empty strings of List with Separator between them.
QString JoinText(const QStringList& List, const QString& Separator);

// Blanks and control characters off both ends.
using rtl::TrimControls;

}  // namespace table
