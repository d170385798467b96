// Message texts come from the exchange: any MSGTEXT bytes, in any order of
// rows and any view of the message table, must parse and join without fault,
// and a joined message holds the row's own text and never more than its
// conversation sent.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>

#include "rtl/code_page.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/message_slices.h"

namespace {

constexpr int kTextSize = 256;
const char* const kSenders[] = {"U1", "U2", "System", ""};
const char* const kOrders[] = {"", "MSGTEXT", "MSGTEXT DESC", "FROMUSER,MSGTEXT"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  const uint8_t order = Data[0];
  table::VyxPtr<table::TVyxStore> store(new table::TVyxStore(QStringLiteral("FUZZ")));
  table::TVyxTable* messages = store->Tables()->Add(QStringLiteral("BCMESSAGES"));
  for (const char* name : {"FROMUSER", "TOUSER", "MSGTEXT"})
    messages->Columns()->Add(QLatin1String(name), table::dtAnsiString)->SetLength(kTextSize);
  // Rows are separated by a zero byte; the row's first byte picks its sender.
  qsizetype total = 0;
  size_t at = 1;
  while (at < Size) {
    size_t end = at;
    while (end < Size && Data[end] != 0) ++end;
    if (end > at) {
      const char* sender = kSenders[Data[at] % std::size(kSenders)];
      // MSGTEXT holds as many bytes as the field is wide.
      const qsizetype bytes = std::min<qsizetype>(qsizetype(end - at - 1), kTextSize);
      const QString text = rtl::AnsiToUnicode(reinterpret_cast<const char*>(Data + at + 1), bytes);
      total += text.size();
      messages->Insert({rtl::Variant(QString::fromLatin1(sender)), rtl::Variant(QStringLiteral("U9")), rtl::Variant(text)});
    }
    at = end + 1;
  }
  table::VyxPtr<table::TVyxView> view(messages->Select(QLatin1String(kOrders[order % std::size(kOrders)]), QString()));
  table::TVyxViewRecords* rows = view->Records();
  transactions::TMessageAggregator aggregator;
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetItem(i);
    const marketdata::TMessageSlice slice =
        marketdata::TMessageSlice::Create(table::AsString(row, QStringLiteral("MSGTEXT")));
    if (slice.Count < 1 || slice.Count > 99 || slice.Index < 0 || slice.Index >= slice.Count) std::abort();
    aggregator.SetCurrent(view.get(), row);
    if (!aggregator.Text().contains(slice.Text) || aggregator.Text().size() > total) std::abort();
    if (slice.Index == 0 && !aggregator.Correct()) std::abort();
    (void)transactions::IsFollowingSlice(row);
    aggregator.MarkAsRead(view.get(), row);
  }
  return 0;
}
