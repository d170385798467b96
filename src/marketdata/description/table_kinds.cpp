/*
 * Decides how many rows a table may hold and makes room when it is full. A table's limit rises
 * step by step while the memory load and a hard limit allow it. Once refused, a table tries to
 * take a step away from the orders table, while the orders table itself deletes one ended order
 * for a new row. The purge works on a view of such orders that is built once and kept, and can
 * write them to a file before they go. Limits and flags persist between calls, so one refusal
 * shapes the next allocations.
 */
#include "marketdata/description/table_kinds.h"

#include <QDir>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "foundation/export/text_exporter.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/telemetry/sys_info.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/ascii.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "rtl/scope_guard.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace marketdata {

using table::TVyxRecord;

namespace {

const QString kPurgedOrdersFile = QStringLiteral("PurgedOrders.csv");

QString& FolderOverride() {
  static QString folder;
  return folder;
}

// Whole units of Divisor in Value, a remainder counting as one more.
int64_t DivideUp(int64_t Value, int64_t Divisor) { return Value / Divisor + (Value % Divisor != 0 ? 1 : 0); }

// 2,000,000 rows per whole GiB of physical memory, upwards; 0 when the
// platform reports no memory figure.
int32_t OrdersLimitOfMemory() {
  // Rounding up makes up for memory the platform holds back: 8,200,000,000 bytes are 8,007,812
  // KiB, then 7,821 MiB, then 8 GiB, which gives 16,000,000 rows.
  const int64_t bytes = foundation::GetSysInfo(foundation::kSysInfoPhysicalMemory);
  if (bytes <= 0) return 0;
  const int64_t gib = DivideUp(DivideUp(bytes / 1024, 1024), 1024);
  // Beyond about a thousand GiB the product leaves the limit's 32 bits.
  const int64_t rows = gib > std::numeric_limits<int32_t>::max() / kOrdersPerGiB ? std::numeric_limits<int32_t>::max()
                                                                                 : gib * kOrdersPerGiB;
  return int32_t(std::min<int64_t>(rows, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t MaxOrdersSwitch() {
  QString text;
  if (!rtl::FindCmdLineSwitch(QStringLiteral("maxorders"), text)) return 0;
  bool ok = false;
  // The whole text must be a decimal number that fits 32 bits. "3000000000" does not, so it counts
  // as absent and the limit comes from memory.
  const int32_t value = text.trimmed().toInt(&ok, 10);
  return ok && value > 0 ? value : 0;
}

bool LogReusedSwitch() {
  for (int i = 1; i <= rtl::ParamCount(); ++i) {
    // Only the dash form counts here, and the last argument is looked at too.
    const QString arg = rtl::ParamStr(i);
    if (arg.startsWith(QLatin1Char('-')) && rtl::SameAsciiText(arg.mid(1), QStringLiteral("logreused"))) return true;
  }
  return false;
}

TTableGrowth GrowthOfKind(TZarelTableType Kind) {
  TTableGrowth g;
  g.MaxMemLoad = 92;
  switch (Kind) {
    case mttOrderbook:
    case mttPosnDetls:
    case mttSecs:
    case mttNegdeals:
    case mttUsTrades:
    case mttReports:
      g.MaxRecordsIncrement = 10000;
      break;
    case mttPositions:
    case mttUsers:
    case mttHoldings:
    case mttFirms:
      g.MaxRecordsIncrement = 5000;
      break;
    case mttOrders:
      g.MaxRecordsIncrement = 50000;
      g.MaxMemLoad = 90;
      // The switch wins over the memory figure. If both give 0, there is no hard limit.
      g.MaxRecordsLimit = MaxOrdersSwitch();
      if (g.MaxRecordsLimit == 0) g.MaxRecordsLimit = OrdersLimitOfMemory();
      break;
    case mttTrades:
    case mttAllTrades:
      g.MaxRecordsIncrement = 25000;
      g.MaxMemLoad = 90;
      break;
    default:
      g.MaxRecordsIncrement = 1000;
      break;
  }
  g.MaxRecords = g.MaxRecordsIncrement;
  g.LogReusedRecords = LogReusedSwitch();
  return g;
}

// ---- Purged orders

QString PurgedOrdersFolder() {
  if (!FolderOverride().isEmpty()) return FolderOverride();
  foundation::TZarelSettingsManager* settings = foundation::SettingsManager();
  return settings->UserPath(settings->GetAppDataFolder(foundation::upfLocal), settings->UserID());
}

void SetPurgedOrdersFolder(const QString& Folder) { FolderOverride() = Folder; }

TPurgedOrders::TPurgedOrders(table::TVyxTable* aOrders) {
  table::TVyxTableColumnList* columns = aOrders->Columns();
  cStatus = columns->GetName(QStringLiteral("STATUS"));
  cBalance = columns->GetName(QStringLiteral("BALANCE"));
  cQuantity = columns->GetName(QStringLiteral("QUANTITY"));
  cHidden = columns->Find(QStringLiteral("HIDDEN"));
  FacadeShowBusyCursor(true);
  rtl::ScopeGuard idle([] { FacadeShowBusyCursor(false); });
  table::TVyxColumn* order = columns->Find(QStringLiteral("WITHDRAWTIME"));
  if (!order) order = columns->Find(QStringLiteral("UPDATETIME"));
  // The columns must be found before this point, because the view's filter reads them through this
  // object. The captured pointer is also why the class cannot be copied.
  auto accept = [this](table::TVyxView*, TVyxRecord* Row, bool& Accept) { Accept = IsPurgeable(Row); };
  fOrdersToPurge.reset(order ? aOrders->SelectA(order->Name(), QString(), accept, false)
                             : aOrders->SelectA(QString(), QString(), accept, true));
}

// Defined here, where the stream and exporter types are complete; the header only declares them.
// Members go in reverse order, so the exporter is destroyed before the stream and the view it was
// built on.
TPurgedOrders::~TPurgedOrders() = default;

// Nothing is executed when the visible and hidden remainders add up to the quantity. With a
// quantity of 100, a balance of 30 and 70 hidden the order may go; with a balance of 20 and 70
// hidden, 10 were executed and it stays. A null HIDDEN adds nothing.
bool TPurgedOrders::IsPurgeable(TVyxRecord* Row) const {
  const char16_t status = table::AsChar(Row, cStatus);
  if (!QStringView(u"CDFRSW").contains(QChar(status)) || status == 0) return false;
  table::TFixed left = table::AsFixed(Row, cBalance);
  if (cHidden && !Row->GetIsNullC(cHidden)) left = left + table::AsFixed(Row, cHidden);
  return left == table::AsFixed(Row, cQuantity);
}

void TPurgedOrders::CreatePurgedOrdersExporter() {
  // Clearing everything first means a failure below leaves no stream, so the next logged purge
  // tries to create the file again.
  fPurgedOrdersExporter.reset();
  fPurgedOrdersStream.reset();
  fPurgedOrdersFileName.clear();
  const QString folder = PurgedOrdersFolder();
  QDir().mkpath(folder);
  const QString name = QDir(folder).filePath(kPurgedOrdersFile);
  // Orders are the user's business: the log is created anew for the user
  // alone, never through a link someone left in its place.
  const QByteArray path = QFile::encodeName(name);
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  // The mode given to open applies only to a newly created file, so fchmod also narrows the rights
  // of one that already existed.
  if (fd < 0 || ::fchmod(fd, 0600) != 0) {
    if (fd >= 0) ::close(fd);
    throw rtl::EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(name));
  }
  ::close(fd);
  fPurgedOrdersStream = std::make_unique<rtl::TFileStream>(name, rtl::fmOpenWrite | rtl::fmShareExclusive);
  fPurgedOrdersFileName = name;
  fPurgedOrdersExporter = std::make_unique<foundation::TVyxTextExporter>(fOrdersToPurge.get());
  fPurgedOrdersExporter->SetPrettyNames(true);
  fPurgedOrdersExporter->SetDelimiter(rtl::FormatSettings().ListSeparator);
}

// ---- Growth

TTableGrowthControl::TTableGrowthControl(TZarelMessage* aOrdersTable) : fOrdersTable(aOrdersTable) {}
TTableGrowthControl::~TTableGrowthControl() = default;

void TTableGrowthControl::DetectLimits(TZarelMessage* Message) { fGrowth[Message] = GrowthOfKind(Message->TableType()); }

// The reference stays valid when other messages are added to the map. AllocateRow depends on this,
// as it holds one table's state while ShrinkOrdersTable may insert that of the orders table.
TTableGrowth& TTableGrowthControl::Growth(TZarelMessage* Message) {
  auto it = fGrowth.find(Message);
  if (it == fGrowth.end()) it = fGrowth.emplace(Message, GrowthOfKind(Message->TableType())).first;
  return it->second;
}

void TTableGrowthControl::ReportFlags(TZarelMessage* Message, TZarelMessageFlags Before) {
  const TZarelMessageFlags after = Message->Flags();
  // Only a change in one of these two flags raises the event, so a table that stays low on memory
  // does not report it for each row.
  if (after.Contains(mmfLowMemory) != Before.Contains(mmfLowMemory) ||
      after.Contains(mmfOverflow) != Before.Contains(mmfOverflow))
    if (OnTableOverflow) OnTableOverflow(Message);
}

table::VyxPtr<TVyxRecord> TTableGrowthControl::AllocateRow(TZarelMessage* Message) {
  if (Message->Flags().Contains(mmfOverflow)) return nullptr;
  table::TVyxTable* table = Message->VyxTable();
  TTableGrowth& g = Growth(Message);
  const int count = table->Records()->Count();
  // A non-zero maximum on the table marks an earlier refusal, after which its limit is no longer
  // raised here. Otherwise the limit first catches up with the rows: with a step of 1000, a limit
  // of 1000 and 2500 rows, it becomes 3000, which is also the candidate. With exactly 1000 rows
  // the candidate is 2000.
  if (count >= g.MaxRecords && table->MaxRecords() == 0) {
    if (g.MaxRecordsIncrement > 0)
      while (g.MaxRecords < count) g.MaxRecords += g.MaxRecordsIncrement;
    const int32_t candidate = g.MaxRecords > count ? g.MaxRecords : g.MaxRecords + g.MaxRecordsIncrement;
    bool accepted = (g.MaxRecordsLimit == 0 || candidate <= g.MaxRecordsLimit) &&
                    foundation::GetSysInfo(foundation::kSysInfoMemoryLoad) < g.MaxMemLoad;
    // The orders table cannot make room for itself this way. For another table, a successful
    // shrink is enough, and the memory load is not measured again.
    if (!accepted && Message != fOrdersTable) accepted = ShrinkOrdersTable();
    if (accepted) g.MaxRecords = candidate;
    else table->SetMaxRecords(g.MaxRecords);
  }
  if (table->Records()->Count() < g.MaxRecords) return table::VyxPtr<TVyxRecord>(table->NewRow(true));
  const TZarelMessageFlags before = Message->Flags();
  table::VyxPtr<TVyxRecord> row;
  Message->IncludeFlag(mmfLowMemory);
  // Only the orders table can purge; for others the result is 0, so they overflow and later calls
  // return nullptr at once. One order out and one row in keeps the count at the limit.
  if (PurgeOrders(Message, 1) == 1) row.reset(table->NewRow(true));
  else Message->IncludeFlag(mmfOverflow);
  ReportFlags(Message, before);
  return row;
}

int32_t TTableGrowthControl::PurgeOrders(TZarelMessage* Message, int32_t Count) {
  VYX_ASSERT(Count >= 1, "PurgeOrders needs a count of at least 1");
  if (Message->TableType() != mttOrders) return 0;
  table::TVyxTable* table = Message->VyxTable();
  if (!fPurgedOrders) fPurgedOrders = std::make_unique<TPurgedOrders>(table);
  const bool batch = Count >= 2;
  if (batch) {
    FacadeShowBusyCursor(true);
    table->FreezeControls();
  }
  // Also runs on the early return after a failed log, so a frozen table is unlocked again.
  rtl::ScopeGuard done([&] {
    if (!batch) return;
    table->UnlockControls();
    FacadeShowBusyCursor(false);
  });
  table::TVyxViewRecords* rows = fPurgedOrders->OrdersToPurge()->Records();
  const int logged = std::min(Count, rows->Count());
  if (Growth(Message).LogReusedRecords && logged > 0) {
    try {
      if (!fPurgedOrders->PurgedOrdersStream()) {
        fPurgedOrders->CreatePurgedOrdersExporter();
      } else {
        foundation::TVyxExportOptions options = fPurgedOrders->PurgedOrdersExporter()->Options();
        // The file already has its captions from the first purge, so later ones append rows alone.
        options.Exclude(foundation::eoColumnNames);
        fPurgedOrders->PurgedOrdersExporter()->SetOptions(options);
      }
      fPurgedOrders->PurgedOrdersExporter()->SaveToStream(fPurgedOrders->PurgedOrdersStream(), 0, logged - 1);
    } catch (const rtl::Exception&) {
      // An order that cannot be logged is kept: this purge deletes nothing.
      return 0;
    }
  }
  // The rows are taken first: a frozen table's views catch up only at the end.
  std::vector<TVyxRecord*> doomed;
  for (int i = 0; i < logged; ++i) doomed.push_back(rows->GetItem(i));
  for (TVyxRecord* row : doomed) row->Delete();
  return int32_t(doomed.size());
}

// With a limit of 150,000, a step of 50,000 and 120,000 rows, the new limit is 100,000 and exactly
// 20,000 orders must go. If fewer can, those are still deleted, but the limit stays and the result
// is false. A limit of a single step cannot be lowered.
bool TTableGrowthControl::ShrinkOrdersTable() {
  if (!fOrdersTable || !fOrdersTable->VyxTable()) return false;
  TTableGrowth& g = Growth(fOrdersTable);
  const int32_t limit = g.MaxRecords - g.MaxRecordsIncrement;
  if (limit <= 0) return false;
  table::TVyxTable* table = fOrdersTable->VyxTable();
  const int32_t excess = table->Records()->Count() - limit;
  const TZarelMessageFlags before = fOrdersTable->Flags();
  fOrdersTable->IncludeFlag(mmfLowMemory);
  const bool shrunk = excess <= 0 || PurgeOrders(fOrdersTable, excess) == excess;
  if (shrunk) g.MaxRecords = limit;
  // Set on failure too; the non-zero maximum stops AllocateRow from raising the orders limit
  // again.
  table->SetMaxRecords(g.MaxRecords);
  ReportFlags(fOrdersTable, before);
  return shrunk;
}

}  // namespace marketdata
