/*
 * Cuts an outgoing text into numbered slices and joins the slices of a received message again. For
 * sending, SplitMessage yields the texts and MessageTransactions turns them into one parameter set
 * per receiver and text. For reading, a row's MSGTEXT is parsed into a TMessageSlice, whose Index
 * counts from 0 although the prefix counts from 01. GatherSlices then walks the view away from a
 * row to find its sibling slices; the aggregator uses that walk both to join the text and to mark
 * the rows as read.
 */
#include "transactions/message_slices.h"

#include "foundation/application/signal_manager.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "rtl/code_page.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace transactions {
namespace {

constexpr char16_t kNoBreakSpace = u'\u00A0';

table::TVyxColumn* FindColumn(table::TVyxTable* Table, const char* Name) {
  return Table->Columns()->Find(QLatin1String(Name));
}

// A column the table lacks reads as an empty text, so the callers work on any message table
// without testing for each column.
QString ColumnText(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Column ? table::AsString(Row, Column) : QString();
}

// The columns of a message table, looked up once per walk: a walk past a
// message whose first slice is missing reads every row before it.
struct MessageColumns {
  explicit MessageColumns(table::TVyxTable* Table)
      : Text(FindColumn(Table, "MSGTEXT")),
        Time(FindColumn(Table, "MSGTIME")),
        Key{FindColumn(Table, "FROMUSER"), FindColumn(Table, "TOUSER"), FindColumn(Table, "TOFIRM"),
            FindColumn(Table, "TOEXCHANGE")} {}
  table::TVyxColumn* Text;
  table::TVyxColumn* Time;
  table::TVyxColumn* Key[4];

  marketdata::TMessageSlice Slice(table::TVyxRecord* Row) const {
    return marketdata::TMessageSlice::Create(ColumnText(Row, Text));
  }
  QString ConversationKey(table::TVyxRecord* Row) const {
    QString key;
    for (table::TVyxColumn* column : Key) key += ColumnText(Row, column);
    return key;
  }
  QString TimeText(table::TVyxRecord* Row) const {
    return Time ? Time->FormatValue(Row->GetDataC(Time), Row) : QString();
  }
};

// Without a row the result is slice 0 of 1 with no text, so IsFirstSlice(nullptr) is true and
// IsFollowingSlice(nullptr) is false.
marketdata::TMessageSlice SliceOf(table::TVyxRecord* Row) {
  return Row ? MessageColumns(Row->Table()).Slice(Row) : marketdata::TMessageSlice{0, 1, QString()};
}

// Row must not be null. The value is trimmed first, so a field filled with blanks counts as empty.
bool HoldsValue(table::TVyxRecord* Row, const char* Name) {
  return !ColumnText(Row, FindColumn(Row->Table(), Name)).trimmed().isEmpty();
}

// Hands the other slices of Row's message in View to Found(row, slice):
// backwards in falling, then forwards in rising slice order. A row matches
// when it is the expected slice of as many and of the same conversation; the
// cheap slice test runs before the key is built.
template <typename TFound>
void GatherSlices(const MessageColumns& Columns, table::TVyxView* View, table::TVyxRecord* Row,
                  const marketdata::TMessageSlice& Slice, TFound&& Found) {
  if (Slice.Count <= 1 || View == nullptr) return;
  const int at = View->IndexOf(Row);
  // A row that is not in the view has no neighbours to walk, so the caller is left with the row's
  // own slice.
  if (at < 0) return;
  table::TVyxViewRecords* rows = View->Records();
  const QString key = Columns.ConversationKey(Row);
  auto matches = [&](table::TVyxRecord* Other, int Expected, marketdata::TMessageSlice& Parsed) {
    Parsed = Columns.Slice(Other);
    return Parsed.Index == Expected && Parsed.Count == Slice.Count && Columns.ConversationKey(Other) == key;
  };
  marketdata::TMessageSlice parsed{0, 1, QString()};
  // From slice 1 of 3 the backward walk looks for 0 and the forward walk for 2. The expected
  // number moves on after a match alone, so a missing slice ends the gathering in that direction:
  // the walk runs on to the edge of the view, and slices beyond the gap are not handed out. Of two
  // rows with the same slice number the nearer one is taken.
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

int MessageSplitThreshold(marketdata::TZarelIface* Iface) {
  marketdata::TZarelMessage* table = Iface ? Iface->Tables()->FindMessage(QStringLiteral("BCMESSAGES")) : nullptr;
  marketdata::TZarelField* text = table ? table->Output()->FindField(QStringLiteral("MSGTEXT")) : nullptr;
  // A missing interface, table or field, or a size that is not positive, all end in the default.
  return text && text->Size() > 0 ? text->Size() : kDefaultMessageSplitThreshold;
}

QStringList SplitMessage(const QString& Text, int T) {
  // Refused before any slice goes: a character the field cannot hold would
  // arrive as '?', and a slice might end inside a pair of UTF-16 units.
  const qsizetype unsendable = FirstUnsendableChar(Text);
  // The index counts from 0, the position shown to the user from 1.
  if (unsendable >= 0)
    throw rtl::Exception(rtl::Format(
        "The message cannot be sent: the character at position %d has no place in the trading system's code page",
        int(unsendable + 1)));
  // The threshold applies to the bare text, so a text of exactly T characters goes without a
  // prefix. The checks below concern longer texts alone.
  if (Text.size() <= T) return {Text};
  const int partLength = T - kSlicePrefixLength;
  if (partLength <= 0) throw rtl::Exception(rtl::Format("The message field of %d characters cannot hold a slice", T));
  // Rounds up. With T = 256 a slice has room for 249 characters, so 257 characters give (257 +
  // 248) / 249 = 2 slices, of 249 and 8 characters, and the 99 slices allowed hold 24651.
  const qsizetype count = (Text.size() + partLength - 1) / partLength;
  if (count > kMaxMessageSlices)
    throw rtl::Exception(rtl::Format("The message is too long: at most %d characters can be sent",
                                     LongMessageLimit(T)));
  QStringList slices;
  slices.reserve(count);
  for (qsizetype i = 0; i < count; ++i) {
    QString part = Text.mid(i * partLength, partLength);
    // One character replaces another, so the slice keeps its length and still fits the field. The
    // last slice is left as typed.
    if (i + 1 < count && part.endsWith(u' ')) part[part.size() - 1] = kNoBreakSpace;
    // Both numbers are padded to two digits, which keeps the prefix at the seven characters
    // subtracted from T above; the limit of 99 slices guarantees that two digits are enough.
    slices.append(rtl::Format("[%2.2d/%2.2d]%s", int(i + 1), int(count), part));
  }
  return slices;
}

std::vector<std::unique_ptr<table::TVyxParams>> MessageTransactions(const table::TVyxParams& Template,
                                                                    const QStringList& Messages,
                                                                    const QStringList& Firms) {
  std::vector<std::unique_ptr<table::TVyxParams>> transactions;
  // The single empty entry makes the outer loop run once when no firms are given. FIRMIDTO is then
  // not written, so the receiver copied from Template stays. Two firms and three slices give six
  // transactions: the three slices for the first firm, then the three for the second.
  const QStringList receivers = Firms.isEmpty() ? QStringList{QString()} : Firms;
  for (const QString& firm : receivers)
    for (const QString& message : Messages) {
      auto params = std::make_unique<table::TVyxParams>();
      params->Assign(&Template);
      if (!Firms.isEmpty()) params->Put(QStringLiteral("FIRMIDTO"), rtl::Variant(firm));
      params->Put(QStringLiteral("MESSAGE"), rtl::Variant(message));
      transactions.push_back(std::move(params));
    }
  return transactions;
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

// TOEXCHANGE is not looked at, so a message to the firms of one exchange also counts as sent to
// all. A missing row counts too.
bool IsMessageToAll(table::TVyxRecord* Row) {
  return Row == nullptr || (!HoldsValue(Row, "TOUSER") && !HoldsValue(Row, "TOFIRM"));
}

QString ConversationKey(table::TVyxRecord* Row) { return MessageColumns(Row->Table()).ConversationKey(Row); }

TMessageAggregator::TMessageAggregator(foundation::ISignalManager* Signals, controls::TVyxBrowseAction* Action)
    : fSignals(Signals), fAction(Action) {}

// Everything is reset before the null test, so a call without a row leaves an empty text and time.
// The row's own slice is the starting text, and its time stands until the first slice turns up.
void TMessageAggregator::SetCurrent(table::TVyxView* View, table::TVyxRecord* Row) {
  fCurrent = Row;
  fText.clear();
  fTime.clear();
  fCorrect = false;
  if (Row == nullptr) return;
  const MessageColumns columns(Row->Table());
  const marketdata::TMessageSlice slice = columns.Slice(Row);
  fText = slice.Text;
  fTime = columns.TimeText(Row);
  fCorrect = slice.Index == 0;
  GatherSlices(columns, View, Row, slice, [&](table::TVyxRecord* Other, const marketdata::TMessageSlice& Found) {
    if (Found.Index == 0) {
      fCorrect = true;
      fTime = columns.TimeText(Other);
    }
    // This relies on GatherSlices handing out the lower slices in falling and the higher ones in
    // rising order. With slice 2 of "A", "B", "C" as the current row, the text grows from "B" to
    // "AB" to "ABC".
    if (Found.Index < slice.Index)
      fText.prepend(Found.Text);
    else
      fText.append(Found.Text);
  });
}

// Works from Row alone and does not touch the text and time that SetCurrent has gathered.
void TMessageAggregator::MarkAsRead(table::TVyxView* View, table::TVyxRecord* Row) {
  if (Row == nullptr) return;
  auto markRead = [this](table::TVyxRecord* Read) {
    if (fSignals && fAction) fSignals->RemoveEvent(fAction, Read, false);
    table::TVyxRecordFlags flags = Read->RowFlags();
    // The flags are written back just for rows that carry the highlight, so the other rows are not
    // set again for nothing.
    if (flags.Contains(table::rfHighlight)) {
      flags.Exclude(table::rfHighlight);
      Read->SetRowFlags(flags);
    }
  };
  // GatherSlices leaves out the row it starts from, so that row is marked here, even when it is
  // not in the view.
  markRead(Row);
  const MessageColumns columns(Row->Table());
  GatherSlices(columns, View, Row, columns.Slice(Row),
               [&](table::TVyxRecord* Other, const marketdata::TMessageSlice&) { markRead(Other); });
}

}  // namespace transactions
