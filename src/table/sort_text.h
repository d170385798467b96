// The sort text of a view ("Price desc,Code nocase") and the splitting and
// joining of separated text that it and many other callers use.
#pragma once

#include "table/data_types.h"

#include <QString>
#include <QStringList>

namespace table {

using TVyxSortOptions = table::TEnumSet<TVyxSortOption, uint8_t>;

// The name trimmed, then " nocase", " desc", " nolook" for the options present.
QString SortSpecText(const QString& Name, TVyxSortOptions Options);
// The column name of one part of a sort text; the trailing words become options.
QString ParseSortSpec(const QString& Text, TVyxSortOptions& Options);
// Every part rewritten by SortSpecText(ParseSortSpec(...)), joined with ",".
QString NormalizeSortSpec(const QString& Spec);

// Pieces between single-character separators; empty pieces inside and at the
// start remain, a trailing separator adds none, an empty text gives none.
void SplitText(const QString& Text, QStringList& List, const QString& Separator);
// The non-empty strings of List with Separator between them.
QString JoinText(const QStringList& List, const QString& Separator);

// Blanks and control characters off both ends.
QString TrimControls(const QString& Text);

}  // namespace table
