// How the tables of one interface description grow: each table's kind sets
// a growth step, a memory load from which it no longer grows freely and, for
// the orders table, a hard limit. A table that may not grow gives up ended,
// unfilled orders (oldest first, optionally logged to "PurgedOrders.csv")
// when it is the orders table, or stops taking rows otherwise; every change
// of the low-memory and overflow flags is reported through OnTableOverflow.
// The row decoding obtains every new row through AllocateRow.
// User-interface thread only, inside packet decoding.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>

#include "marketdata/description/message.h"
#include "table/item.h"
#include "table/table_fwd.h"

namespace rtl {
class TFileStream;
}
namespace foundation {
class TVyxTextExporter;
}

namespace marketdata {

// The growth state of one table description.
struct TTableGrowth {
  int32_t MaxRecords = 0;           // the current limit of rows
  int32_t MaxRecordsIncrement = 0;  // the step by which the limit grows
  int32_t MaxRecordsLimit = 0;      // the hard limit of MaxRecords; 0: none
  int32_t MaxMemLoad = 92;          // percent from which the table stops growing freely
  bool LogReusedRecords = false;    // purged orders are logged first
};

// Rows of the orders table per GiB of physical memory.
inline constexpr int64_t kOrdersPerGiB = 2000000;

// The value of "-maxorders N" or "/maxorders N" (any letter case) among the
// arguments but the last; 0 when absent, not a number or not above 0.
int32_t MaxOrdersSwitch();
// Whether "-logreused" (any letter case) is among the arguments.
bool LogReusedSwitch();
// The growth state of a table of this kind; the orders table's hard limit
// comes from "maxorders", else from the physical memory (whole GiB, upwards).
TTableGrowth GrowthOfKind(TZarelTableType Kind);

using TTableOverflowEvent = std::function<void(TZarelMessage* Message)>;

// The ended, unfilled orders of the orders table, oldest first, and the log
// they are written to before they go.
class TPurgedOrders {
public:
  // STATUS, BALANCE and QUANTITY must exist ("NameNotFound" otherwise).
  explicit TPurgedOrders(table::TVyxTable* aOrders);
  ~TPurgedOrders();
  TPurgedOrders(const TPurgedOrders&) = delete;
  TPurgedOrders& operator=(const TPurgedOrders&) = delete;

  // Creates the log anew, empty and readable by the user alone, in the
  // user's folder, and the exporter that writes rows of OrdersToPurge to it
  // with column captions and the locale's list separator.
  void CreatePurgedOrdersExporter();
  // Ended (STATUS C, D, F, R, S or W) with nothing executed.
  bool IsPurgeable(table::TVyxRecord* Row) const;

  table::TVyxView* OrdersToPurge() const { return fOrdersToPurge.get(); }
  const QString& PurgedOrdersFileName() const { return fPurgedOrdersFileName; }
  rtl::TFileStream* PurgedOrdersStream() const { return fPurgedOrdersStream.get(); }
  foundation::TVyxTextExporter* PurgedOrdersExporter() const { return fPurgedOrdersExporter.get(); }

private:
  table::TVyxColumn* cStatus;
  table::TVyxColumn* cBalance;
  table::TVyxColumn* cQuantity;
  table::TVyxColumn* cHidden;
  table::VyxPtr<table::TVyxView> fOrdersToPurge;
  QString fPurgedOrdersFileName;
  std::unique_ptr<rtl::TFileStream> fPurgedOrdersStream;
  std::unique_ptr<foundation::TVyxTextExporter> fPurgedOrdersExporter;
};

// The folder the purged-orders log goes to: the logged-on user's folder under
// the local application-data folder, unless a folder was set (tests).
QString PurgedOrdersFolder();
void SetPurgedOrdersFolder(const QString& Folder);

// The growth of every table of one description, and its purged orders.
class TTableGrowthControl {
public:
  // The orders table may be nullptr (an interface without one).
  explicit TTableGrowthControl(TZarelMessage* aOrdersTable);
  ~TTableGrowthControl();
  // The description's orders table, once its tables are known.
  void SetOrdersTable(TZarelMessage* Value) { fOrdersTable = Value; }
  TZarelMessage* OrdersTable() const { return fOrdersTable; }

  // Sets the message's growth state from its kind.
  void DetectLimits(TZarelMessage* Message);
  // The message's growth state, set from its kind on first use.
  TTableGrowth& Growth(TZarelMessage* Message);
  // A new detached row of the message's table with the column defaults, or
  // nullptr when the table takes no more rows.
  table::VyxPtr<table::TVyxRecord> AllocateRow(TZarelMessage* Message);
  // Deletes up to Count (at least 1) purgeable orders, logging them first
  // when asked to; the number deleted. 0 for any other table, and when the
  // log cannot be written.
  int32_t PurgeOrders(TZarelMessage* Message, int32_t Count);
  // Lowers the orders table's limit by one step; true when it did.
  bool ShrinkOrdersTable();

  TPurgedOrders* PurgedOrders() const { return fPurgedOrders.get(); }
  TTableOverflowEvent OnTableOverflow;

private:
  void ReportFlags(TZarelMessage* Message, TZarelMessageFlags Before);

  TZarelMessage* fOrdersTable;
  std::unordered_map<TZarelMessage*, TTableGrowth> fGrowth;
  std::unique_ptr<TPurgedOrders> fPurgedOrders;
};

}  // namespace marketdata
