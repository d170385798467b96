// Long messages of the exchange's message table: how the send dialog cuts a
// text into numbered slices, the tests on one message row, and the aggregator
// that puts the slices of a message together again for the viewer and for the
// message table's text formatter. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "marketdata/render/transaction_texts.h"
#include "table/table_fwd.h"

namespace controls {
class TVyxBrowseAction;
}
namespace foundation {
class ISignalManager;
}
namespace marketdata {
class TZarelIface;
}

namespace table {
class TVyxParams;
}

namespace transactions {

// The longest text sent as one message when the message table does not say
// how wide its MSGTEXT is.
inline constexpr int kDefaultMessageSplitThreshold = 256;
// A message holds at most this many slices: the prefix has two digits.
inline constexpr int kMaxMessageSlices = 99;
// Room the prefix "[nn/nn]" takes in each slice.
inline constexpr int kSlicePrefixLength = 7;

// The longest text sent as one message on the market Iface describes: the
// size of MSGTEXT of its BCMESSAGES table, else the default.
int MessageSplitThreshold(marketdata::TZarelIface* Iface);

// The longest text that may be split with the threshold T (99 slices).
inline constexpr int LongMessageLimit(int T) { return kMaxMessageSlices * (T - kSlicePrefixLength); }

// The messages that carry Text with the threshold T: the text itself when it
// fits, else its slices "[01/nn]..." in order. A blank that ends a slice other
// than the last travels as U+00A0, so that a receiver trimming its messages
// keeps it. Raises rtl::Exception when the text holds a character the
// message field (Windows-1251) cannot, needs more than 99 slices, or T leaves
// no room for text.
QStringList SplitMessage(const QString& Text, int T);

// The transactions of one message sent as Messages (its text or its slices)
// to each of Firms in order (as FIRMIDTO), or once with Template's own
// receiver when Firms is empty: copies of Template, the slices of one firm in
// slice order, each with MESSAGE set to its slice.
std::vector<std::unique_ptr<table::TVyxParams>> MessageTransactions(const table::TVyxParams& Template,
                                                                    const QStringList& Messages,
                                                                    const QStringList& Firms);

// The first character of Text that the message field (Windows-1251 bytes)
// cannot hold, or -1 when it holds them all.
qsizetype FirstUnsendableChar(const QString& Text);

// Tests on a message row; a missing row or column reads as an empty text.
bool IsFirstSlice(table::TVyxRecord* Row);
bool IsFollowingSlice(table::TVyxRecord* Row);
// Neither TOUSER nor TOFIRM holds a non-blank value.
bool IsMessageToAll(table::TVyxRecord* Row);

// The conversation a message row belongs to: FROMUSER, TOUSER, TOFIRM and
// TOEXCHANGE joined (a missing column gives an empty part).
QString ConversationKey(table::TVyxRecord* Row);

// Joins the slices of one message found in a view of the message table.
// Slices of one message are found by walking away from the row, skipping the
// rows of other conversations, while the expected slice numbers keep coming.
class TMessageAggregator : public marketdata::IMessageAggregator {
public:
  // Signals and Action: the signal manager and the main window's messages
  // action that MarkAsRead reports handled rows to; both may be nullptr where
  // the aggregator only joins (the table's text formatter).
  explicit TMessageAggregator(foundation::ISignalManager* Signals = nullptr,
                              controls::TVyxBrowseAction* Action = nullptr);

  void SetCurrent(table::TVyxView* View, table::TVyxRecord* Row) override;
  // Row and its sibling slices lose their signal (not forgotten) and their highlight.
  void MarkAsRead(table::TVyxView* View, table::TVyxRecord* Row);

  table::TVyxRecord* Current() const { return fCurrent; }
  QString Text() const override { return fText; }
  // Display text of MSGTIME of the first slice, or of the current row until
  // the first slice is found; empty when the table has no MSGTIME.
  QString Time() const { return fTime; }
  // The first slice was among the rows gathered.
  bool Correct() const override { return fCorrect; }

private:
  foundation::ISignalManager* fSignals;
  controls::TVyxBrowseAction* fAction;
  table::TVyxRecord* fCurrent = nullptr;
  QString fText;
  QString fTime;
  bool fCorrect = false;
};

}  // namespace transactions
