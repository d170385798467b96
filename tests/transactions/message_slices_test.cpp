/*
 * Checks how a long message text is cut into numbered slices, and how slices stored as table rows
 * are recognised, joined again and marked as read. The split tests work on plain strings, and a
 * random round trip reads the slices back and rejoins them. The row tests fill a small message
 * table of their own, whose default view the aggregator searches for the slices belonging to the
 * row it is given.
 */
#include "transactions/message_slices.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <initializer_list>

#include "foundation/application/signal_manager.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

using namespace transactions;

namespace {

using StorePtr = table::VyxPtr<table::TVyxStore>;
int gStores = 0;

// A message table in the order of its columns; the rows are kept in arrival
// order by the table's default view.
struct MessageTable {
  // Stores are named items: two at once need two names.
  StorePtr Store{new table::TVyxStore(QStringLiteral("MSG%1").arg(++gStores))};
  table::TVyxTable* Table;
  explicit MessageTable(std::initializer_list<const char*> Columns = {"FROMUSER", "TOUSER", "TOFIRM", "TOEXCHANGE",
                                                                  "MSGTIME", "MSGTEXT"}) {
    Table = Store->Tables()->Add(QStringLiteral("BCMESSAGES"));
    for (const char* c : Columns) Table->Columns()->Add(QString::fromLatin1(c), table::dtAnsiString);
  }
  // Values in column order; nullptr leaves a column null.
  table::TVyxRecord* Add(std::initializer_list<const char*> Values) {
    table::TVyxRowValues row;
    for (const char* v : Values) row.push_back(v ? rtl::Variant(QString::fromUtf8(v)) : rtl::Variant::Null());
    return Table->Insert(row);
  }
  table::TVyxView* View() { return Table->DefaultView(); }
};

QString RepeatChar(char16_t C, int N) { return QString(N, QChar(C)); }

}  // namespace

// A slice holds 256 units, 7 of them the prefix, which leaves 249 for text; the rows with 249 hold
// only for that threshold. A text of 257 units leaves 257 - 249 = 8 for the second slice, and 499
// leaves a third slice with 1. The longest text allowed fills 99 slices, 99 * 249 = 24651 units.
TEST(MessageSplit, CutsTextsAboveTheThresholdIntoNumberedSlices) {
  struct Case {
    int Length;
    int Slices;
    int LastTextLength;
  };
  const int t = kDefaultMessageSplitThreshold;
  const Case cases[] = {{0, 1, 0},       {1, 1, 1},     {t, 1, t},      {t + 1, 2, 8},
                        {2 * 249, 2, 249}, {2 * 249 + 1, 3, 1}, {LongMessageLimit(t), 99, 249}};
  for (const Case& c : cases) {
    const QString text = RepeatChar(u'x', c.Length);
    const QStringList slices = SplitMessage(text, t);
    ASSERT_EQ(slices.size(), c.Slices) << c.Length;
    if (c.Slices == 1) {
      EXPECT_EQ(slices.first(), text);
      continue;
    }
    EXPECT_TRUE(slices.first().startsWith(QStringLiteral("[01/%1]").arg(c.Slices, 2, 10, QLatin1Char('0'))));
    EXPECT_EQ(slices.first().size(), t) << c.Length;
    EXPECT_EQ(slices.last().left(7), QStringLiteral("[%1/%1]").arg(c.Slices, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(slices.last().size() - 7, c.LastTextLength) << c.Length;
  }
}

// The text is 498 units, exactly two slices of 249, and both end in a blank. Only the first slice
// has its blank replaced; the last one keeps the plain blank.
TEST(MessageSplit, ABlankEndingASliceButTheLastTravelsAsNoBreakSpace) {
  QString text = RepeatChar(u'a', 248) + u' ' + RepeatChar(u'b', 248) + u' ';
  const QStringList slices = SplitMessage(text, 256);
  ASSERT_EQ(slices.size(), 2);
  EXPECT_EQ(slices[0], QStringLiteral("[01/02]") + RepeatChar(u'a', 248) + QChar(u'\u00A0'));
  EXPECT_EQ(slices[1], QStringLiteral("[02/02]") + RepeatChar(u'b', 248) + u' ');
}

// One unit above the limit would need a hundredth slice, which two digits cannot number. A
// threshold of 7 is used up by the prefix, so 8 units are refused, yet 7 units pass because a text
// that fits is kept whole, without a prefix.
TEST(MessageSplit, RefusesMoreThanNinetyNineSlicesAndAThresholdWithoutRoom) {
  EXPECT_THROW(SplitMessage(RepeatChar(u'x', LongMessageLimit(256) + 1), 256), rtl::Exception);
  EXPECT_THROW(SplitMessage(QStringLiteral("12345678"), 7), rtl::Exception);
  EXPECT_EQ(SplitMessage(QStringLiteral("1234567"), 7).size(), 1);
}

// FirstUnsendableChar returns a zero-based index in UTF-16 units, or -1 when the field can hold
// the whole text. The emoji takes two units, and the index is that of the first.
TEST(MessageSplit, CountsUtf16UnitsAndFindsCharactersTheFieldCannotHold) {
  EXPECT_EQ(FirstUnsendableChar(QStringLiteral("Торги открыты, № 5 — «ок»")), -1);
  EXPECT_EQ(FirstUnsendableChar(QStringLiteral("abc\u4E2D")), 3);
  EXPECT_EQ(FirstUnsendableChar(QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600")), 2);
  // Refused before slicing, with the position of the character.
  try {
    // The 300 units before the emoji put it at index 300, which the exception text reports counted
    // from one, as 301.
    SplitMessage(RepeatChar(u'x', 300) + QString::fromUcs4(U"\U0001F600"), 256);
    ADD_FAILURE() << "a character outside the code page was sliced";
  } catch (const rtl::Exception& e) {
    EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("position 301"))) << e.what();
  }
  EXPECT_EQ(SplitMessage(QStringLiteral("Цена ±5 ‰"), 256).size(), 1);
}

// Whatever the text, every message fits the field, and the slices read back
// rejoin to the text but for the blanks that travelled as U+00A0.
TEST(MessageSplit, SlicesFitAndRejoinForRandomTexts) {
  QRandomGenerator random(76);
  const char16_t alphabet[] = {u'a', u' ', u'[', u']', u'/', u'1', u'0', u'\u00A0', u'Ж'};
  for (int round = 0; round < 300; ++round) {
    // Thresholds run from 8, the smallest that leaves one unit of text after the prefix, to 67.
    const int t = 8 + int(random.bounded(60));
    const int length = int(random.bounded(LongMessageLimit(t) + 1));
    QString text;
    for (int i = 0; i < length; ++i) text += QChar(alphabet[random.bounded(int(std::size(alphabet)))]);
    const QStringList slices = SplitMessage(text, t);
    QString joined;
    for (qsizetype i = 0; i < slices.size(); ++i) {
      ASSERT_LE(slices[i].size(), t) << text.toStdString();
      const marketdata::TMessageSlice slice = marketdata::TMessageSlice::Create(slices[i]);
      // A whole text is compared as it stands, not through slice.Text, since the alphabet can
      // produce a text that itself looks like a prefix.
      if (slices.size() == 1) {
        joined = slices[i];
        break;
      }
      // Index counts from zero although the prefix counts from one: "[01/05]" gives 0.
      ASSERT_EQ(slice.Index, i);
      ASSERT_EQ(slice.Count, slices.size());
      joined += slice.Text;
    }
    QString expected = text;
    if (slices.size() > 1)
      for (qsizetype i = 1; i < slices.size(); ++i) {
        // The last unit of slice i, counted from one. With t = 10 a slice carries 3 units, so the
        // first ends at index 2 and the second at 5. The loop stops before the last slice, whose
        // blank stays as it is.
        const qsizetype end = i * (t - kSlicePrefixLength) - 1;
        if (expected[end] == u' ') expected[end] = u'\u00A0';
      }
    ASSERT_EQ(joined, expected) << "T " << t << " length " << length;
  }
}

// A number above its count, as in "[04/03]", does not make a slice, so that row counts as a first
// one, like a plain text. Receivers made of blanks count as missing, just as null ones do.
TEST(MessageSliceTests, FirstFollowingAndToAll) {
  MessageTable m;
  struct Case {
    const char* ToUser;
    const char* ToFirm;
    const char* Text;
    bool First;
    bool Following;
    bool ToAll;
  };
  const Case cases[] = {{"U2", nullptr, "plain", true, false, false},   {nullptr, "MC01", "[1/3]a", true, false, false},
                        {" ", nullptr, "[02/03]b", false, true, true},   {nullptr, nullptr, "[3/3]c", false, true, true},
                        {nullptr, "  ", "[04/03]d", true, false, true}};
  for (const Case& c : cases) {
    table::TVyxRecord* row = m.Add({"U1", c.ToUser, c.ToFirm, nullptr, nullptr, c.Text});
    EXPECT_EQ(IsFirstSlice(row), c.First) << c.Text;
    EXPECT_EQ(IsFollowingSlice(row), c.Following) << c.Text;
    EXPECT_EQ(IsMessageToAll(row), c.ToAll) << c.Text;
  }
  MessageTable bare({"MSGTEXT"});
  EXPECT_TRUE(IsMessageToAll(bare.Add({"[2/2]x"})));
  EXPECT_TRUE(IsFollowingSlice(bare.Add({"[2/2]x"})));
}

// The row of U3 and the one addressed to MC01 carry fitting numbers but another sender or
// receiver, so they must stay out. The time is that of the first slice, whichever slice is
// current.
TEST(MessageAggregator, JoinsSlicesPastOtherConversationsFromAnySlice) {
  MessageTable m;
  table::TVyxRecord* first = m.Add({"U1", "U2", nullptr, nullptr, "10:00:01", "[01/03]Trading "});
  m.Add({"U3", "U2", nullptr, nullptr, "10:00:02", "[02/03]other "});
  table::TVyxRecord* second = m.Add({"U1", "U2", nullptr, nullptr, "10:00:03", "[02/03]halts "});
  m.Add({"U1", nullptr, "MC01", nullptr, "10:00:04", "[03/03]elsewhere"});
  table::TVyxRecord* third = m.Add({"U1", "U2", nullptr, nullptr, "10:00:05", "[03/03]at noon"});
  TMessageAggregator aggregator;
  for (table::TVyxRecord* row : {first, second, third}) {
    aggregator.SetCurrent(m.View(), row);
    EXPECT_EQ(aggregator.Text(), QStringLiteral("Trading halts at noon"));
    EXPECT_TRUE(aggregator.Correct());
    EXPECT_EQ(aggregator.Time(), QStringLiteral("10:00:01"));
    EXPECT_EQ(aggregator.Current(), row);
  }
  aggregator.SetCurrent(m.View(), nullptr);
  EXPECT_EQ(aggregator.Text(), QString());
  EXPECT_FALSE(aggregator.Correct());
}

// The slices present are joined, and the time falls back to the current row's 10:00:05 instead of
// taking 10:00:03 from the second slice. The last row has a count of 2, so it cannot supply the
// missing first of 3.
TEST(MessageAggregator, WithoutTheFirstSliceItIsNotCorrect) {
  MessageTable m;
  m.Add({"U1", "U2", nullptr, nullptr, "10:00:03", "[02/03]halts "});
  table::TVyxRecord* third = m.Add({"U1", "U2", nullptr, nullptr, "10:00:05", "[03/03]at noon"});
  // The same words as a whole message of its own do not join in.
  m.Add({"U1", "U2", nullptr, nullptr, "10:00:06", "[01/02]not this"});
  TMessageAggregator aggregator;
  aggregator.SetCurrent(m.View(), third);
  EXPECT_EQ(aggregator.Text(), QStringLiteral("halts at noon"));
  EXPECT_FALSE(aggregator.Correct());
  EXPECT_EQ(aggregator.Time(), QStringLiteral("10:00:05"));
}

// "[13]" has no slash and no count, so it is not a prefix and stays in the text.
TEST(MessageAggregator, KeepsAWholeMessageAsItIsAndHasNoTimeWithoutTheColumn) {
  MessageTable m({"FROMUSER", "MSGTEXT"});
  table::TVyxRecord* whole = m.Add({"U1", "[13] plain"});
  m.Add({"U1", "[02/02]x"});
  TMessageAggregator aggregator;
  aggregator.SetCurrent(m.View(), whole);
  EXPECT_EQ(aggregator.Text(), QStringLiteral("[13] plain"));
  EXPECT_TRUE(aggregator.Correct());
  EXPECT_EQ(aggregator.Time(), QString());
}

namespace {

class RecordingSignals : public foundation::ISignalManager {
public:
  bool AppendEvent(controls::TVyxBrowseAction*, foundation::TCaptionStyle, foundation::TSignalItemSettings*, int,
                   foundation::TSignalSeparator, bool) override {
    return true;
  }
  void DeleteEvent(controls::TVyxBrowseAction*) override {}
  void SignalEvent(controls::TVyxBrowseAction*, table::TVyxRecord*, bool) override {}
  // Rows are noted in the order of the calls. A call that asks to forget the row, or names another
  // action, fails the test.
  void RemoveEvent(controls::TVyxBrowseAction* Action, table::TVyxRecord* Row, bool Forget) override {
    EXPECT_FALSE(Forget);
    EXPECT_EQ(Action, fAction);
    Removed.push_back(Row);
  }
  void ClearEvents(controls::TVyxBrowseAction*) override {}
  void ClearEvents() override {}
  // A made-up address used only as an identity to compare; no object lives there, so it must never
  // be dereferenced.
  controls::TVyxBrowseAction* fAction = reinterpret_cast<controls::TVyxBrowseAction*>(0x10);
  std::vector<table::TVyxRecord*> Removed;
};

}  // namespace

// All three rows start highlighted, so the one of U3 shows that other conversations are left
// alone. The current row is handled before the other slice, hence second before first. A null row
// adds no further removal.
TEST(MessageAggregator, MarksEverySliceReadAndClearsItsHighlight) {
  MessageTable m;
  table::TVyxRecord* first = m.Add({"U1", "U2", nullptr, nullptr, nullptr, "[01/02]a"});
  table::TVyxRecord* other = m.Add({"U3", "U2", nullptr, nullptr, nullptr, "[02/02]b"});
  table::TVyxRecord* second = m.Add({"U1", "U2", nullptr, nullptr, nullptr, "[02/02]c"});
  for (table::TVyxRecord* row : {first, other, second}) row->SetRowFlags(table::TVyxRecordFlags{table::rfHighlight});
  RecordingSignals manager;
  TMessageAggregator aggregator(&manager, manager.fAction);
  aggregator.MarkAsRead(m.View(), second);
  EXPECT_EQ(manager.Removed, (std::vector<table::TVyxRecord*>{second, first}));
  EXPECT_FALSE(first->RowFlags().Contains(table::rfHighlight));
  EXPECT_FALSE(second->RowFlags().Contains(table::rfHighlight));
  EXPECT_TRUE(other->RowFlags().Contains(table::rfHighlight));
  aggregator.MarkAsRead(m.View(), nullptr);
  EXPECT_EQ(manager.Removed.size(), 2u);
}
