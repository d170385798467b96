/*
 * Hands the base filter a single-entry parameter set, so one Boolean column decides which rows
 * stay.
 */
#include "marketdata/valuesets/value_sets_filter.h"

#include "table/params.h"

namespace marketdata {

TValueSetsFilter::TValueSetsFilter(table::TVyxTable* aTable) : table::TParamsFilter(aTable) {
  table::TVyxParams params;
  params.Add(QStringLiteral("SYS_INVALUESET"), rtl::Variant(true));
  Setup(&params);
}

}  // namespace marketdata
