// Separated text: the splitting and joining of text at a separator, which sort
// texts and order columns use.
#pragma once

#include <QString>
#include <QStringList>

namespace table {

// Pieces between single-character separators; empty pieces inside and at the
// start remain, a trailing separator adds none, an empty text gives none.
void SplitText(const QString& Text, QStringList& List, const QString& Separator);
// The non-empty strings of List with Separator between them.
QString JoinText(const QStringList& List, const QString& Separator);

}  // namespace table
