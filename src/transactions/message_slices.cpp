#include "transactions/message_slices.h"

#include "foundation/application/signal_manager.h"
#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace transactions {
namespace {

constexpr char16_t kNoBreakSpace = u'\u00A0';

table::TVyxColumn* FindColumn(table::TVyxRecord* Row, const char* Name) {
  return Row->Table()->Columns()->Find(QLatin1String(Name));
}

QString ColumnText(table::TVyxRecord* Row, const char* Name) {
  table::TVyxColumn* column = FindColumn(Row, Name);
  return column ? table::AsString(Row, column) : QString();
}

bool HoldsValue(table::TVyxRecord* Row, const char* Name) { return !ColumnText(Row, Name).trimmed().isEmpty(); }

marketdata::TMessageSlice SliceOf(table::TVyxRecord* Row) {
  return marketdata::TMessageSlice::Create(Row ? ColumnText(Row, "MSGTEXT") : QString());
}

QString DisplayText(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Column ? Column->FormatValue(Row->GetDataC(Column), Row) : QString();
}

// Hands the other slices of Row's message in View to Found(row, slice):
// backwards in falling, then forwards in rising slice order. A row matches
// when it is the expected slice of as many and of the same conversation; the
// cheap slice test runs before the key is built.
template <typename TFound>
void GatherSlices(table::TVyxView* View, table::TVyxRecord* Row, const marketdata::TMessageSlice& Slice,
                  TFound&& Found) {
  if (Slice.Count <= 1 || View == nullptr) return;
  const int at = View->IndexOf(Row);
  if (at < 0) return;
  table::TVyxViewRecords* rows = View->Records();
  const QString key = ConversationKey(Row);
  auto matches = [&](table::TVyxRecord* Other, int Expected, marketdata::TMessageSlice& Parsed) {
    Parsed = SliceOf(Other);
    return Parsed.Index == Expected && Parsed.Count == Slice.Count && ConversationKey(Other) == key;
  };
  marketdata::TMessageSlice parsed{0, 1, QString()};
  int expected = Slice.Index - 1;
  for (int j = at - 1; j >= 0 && expected >= 0; --j) {
    table::TVyxRecord* other = rows->GetItem(j);
    if (!matches(other, expected, parsed)) continue;
    Found(other, parsed);
    --expected;
  }
  expected = Slice.Index + 1;
  const int count = rows->Count();
  for (int j = at + 1; j < count && expected < Slice.Count; ++j) {
    table::TVyxRecord* other = rows->GetItem(j);
    if (!matches(other, expected, parsed)) continue;
    Found(other, parsed);
    ++expected;
  }
}

}  // namespace

QStringList SplitMessage(const QString& Text, int T) {
  if (Text.size() <= T) return {Text};
  const int partLength = T - kSlicePrefixLength;
  if (partLength <= 0) throw rtl::Exception(rtl::Format("The message field of %d characters cannot hold a slice", T));
  const qsizetype count = (Text.size() + partLength - 1) / partLength;
  if (count > kMaxMessageSlices)
    throw rtl::Exception(rtl::Format("The message is too long: at most %d characters can be sent",
                                     LongMessageLimit(T)));
  QStringList slices;
  slices.reserve(count);
  for (qsizetype i = 0; i < count; ++i) {
    QString part = Text.mid(i * partLength, partLength);
    if (i + 1 < count && part.endsWith(u' ')) part[part.size() - 1] = kNoBreakSpace;
    slices.append(rtl::Format("[%2.2d/%2.2d]%s", int(i + 1), int(count), part));
  }
  return slices;
}

qsizetype FirstUnsendableChar(const QString& Text) {
  for (qsizetype i = 0; i < Text.size(); ++i)
    if (!rtl::IsAnsiChar(Text.at(i).unicode())) return i;
  return -1;
}

bool IsFirstSlice(table::TVyxRecord* Row) { return SliceOf(Row).Index == 0; }

bool IsFollowingSlice(table::TVyxRecord* Row) {
  const marketdata::TMessageSlice slice = SliceOf(Row);
  return slice.Count >= 2 && slice.Index > 0;
}

bool IsMessageToAll(table::TVyxRecord* Row) {
  return Row == nullptr || (!HoldsValue(Row, "TOUSER") && !HoldsValue(Row, "TOFIRM"));
}

QString ConversationKey(table::TVyxRecord* Row) {
  return ColumnText(Row, "FROMUSER") + ColumnText(Row, "TOUSER") + ColumnText(Row, "TOFIRM") +
         ColumnText(Row, "TOEXCHANGE");
}

TMessageAggregator::TMessageAggregator(foundation::ISignalManager* Signals, controls::TVyxBrowseAction* Action)
    : fSignals(Signals), fAction(Action) {}

void TMessageAggregator::SetCurrent(table::TVyxView* View, table::TVyxRecord* Row) {
  fCurrent = Row;
  fText.clear();
  fTime.clear();
  fCorrect = false;
  if (Row == nullptr) return;
  const marketdata::TMessageSlice slice = SliceOf(Row);
  table::TVyxColumn* timeColumn = FindColumn(Row, "MSGTIME");
  fText = slice.Text;
  fTime = DisplayText(Row, timeColumn);
  fCorrect = slice.Index == 0;
  GatherSlices(View, Row, slice, [&](table::TVyxRecord* Other, const marketdata::TMessageSlice& Found) {
    if (Found.Index == 0) {
      fCorrect = true;
      fTime = DisplayText(Other, timeColumn);
    }
    if (Found.Index < slice.Index)
      fText.prepend(Found.Text);
    else
      fText.append(Found.Text);
  });
}

void TMessageAggregator::MarkAsRead(table::TVyxView* View, table::TVyxRecord* Row) {
  if (Row == nullptr) return;
  auto markRead = [this](table::TVyxRecord* Read) {
    if (fSignals && fAction) fSignals->RemoveEvent(fAction, Read, false);
    table::TVyxRecordFlags flags = Read->RowFlags();
    if (flags.Contains(table::rfHighlight)) {
      flags.Exclude(table::rfHighlight);
      Read->SetRowFlags(flags);
    }
  };
  markRead(Row);
  GatherSlices(View, Row, SliceOf(Row),
               [&](table::TVyxRecord* Other, const marketdata::TMessageSlice&) { markRead(Other); });
}

}  // namespace transactions
