// The sort text of a view ("Price desc,Code nocase"): each part a column name
// followed by the words of its options. Views, their order columns and the
// columns' lookups read and write it.
#pragma once

#include "table/data_types.h"

#include <QString>

namespace table {

using TVyxSortOptions = table::TEnumSet<TVyxSortOption, uint8_t>;

// The name trimmed, then " nocase", " desc", " nolook" for the options present.
QString SortSpecText(const QString& Name, TVyxSortOptions Options);
// The column name of one part of a sort text; the trailing words become options.
QString ParseSortSpec(const QString& Text, TVyxSortOptions& Options);
// Every part rewritten by SortSpecText(ParseSortSpec(...)), joined with ",".
QString NormalizeSortSpec(const QString& Spec);

}  // namespace table
