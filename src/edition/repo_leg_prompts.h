// The second leg's texts that the CCP REPO order and the CCP deposit order
// both show: the halves of the designed second-leg label ("Benchmark: %s
// (%s)|Settle date: %s") and the floating-rate benchmark of the board with
// its value on the first settle date. Each dialog formats its own line.
// User-interface thread only.
#pragma once

#include <QString>

#include "marketdata/reference/accessors.h"
#include "rtl/date_time.h"
#include "table/fixed/fixed.h"

namespace marketdata {
class TZarelIface;
}  // namespace marketdata

namespace table {
class TVyxRecord;
}  // namespace table

namespace edition {

// The part of DesignText before its "|" is the benchmark prompt, the part
// after it the return-date prompt; without a "|" all of it is the
// return-date prompt and the benchmark prompt is left as it was.
void SplitSecondLegPrompt(const QString& DesignText, QString& BenchmarkPrompt, QString& ReturnDatePrompt);

// True on a floating-rate Board: Rate is its benchmark. Value is the
// benchmark's value on SettleDate as the positions module knows it (0
// without the module).
bool BoardBenchmarkValue(marketdata::TZarelIface* Market, table::TVyxRecord* Board, rtl::TDateTime SettleDate,
                         marketdata::TSecuritiesTable::TFloatingRate& Rate, table::TFixed& Value);

// The benchmark an order on Board floats on; empty on a fixed-rate board.
QString BoardBenchmarkID(marketdata::TZarelIface* Market, table::TVyxRecord* Board);

}  // namespace edition
