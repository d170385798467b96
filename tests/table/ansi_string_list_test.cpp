/*
 * Pins down how a byte-string list behaves: its delimited, line and name=value texts, sorting and
 * duplicates, index checks, growth, notifications, ownership of objects, assignment and streams.
 * Each test builds its own list, acts on it and compares the contents through Items, which copies
 * them out by index. Recorder turns the notifications into a short text that can be compared
 * whole, and MessageOf does the same for the message of an expected exception. Non-ASCII items are
 * written as raw Windows-1251 bytes, except where a test deals with UTF-8.
 */
#include "table/ansi_string_list.h"

#include "rtl/exceptions.h"
#include "rtl/streams.h"
#include "vyx_test.h"

#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace table;

namespace {

QList<QByteArray> Items(const TAnsiStrings& list) {
  QList<QByteArray> out;
  for (int i = 0; i < list.Count(); ++i) out.append(list.Get(i));
  return out;
}

// Goes through Add, so on a sorted list the items land in sorted places and not in the order
// given.
void Fill(TAnsiStrings& list, std::initializer_list<const char*> items) {
  for (const char* s : items) list.Add(s);
}

// Counts the notifications a list sends, in the order they come.
struct Recorder {
  // One finished change reads "<>", two in a row "<><>", and an empty log means that nothing was
  // sent.
  QByteArray log;
  void Attach(TAnsiStringList& list) {
    list.SetOnChanging([this](TAnsiStrings*) { log += '<'; });
    list.SetOnChange([this](TAnsiStrings*) { log += '>'; });
  }
};

// Only E is caught; an exception of another kind passes through and fails the test. When nothing
// is raised, the marker text comes back, which matches none of the expected messages.
template <class E, class F>
QString MessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  return QStringLiteral("<nothing raised>");
}

}  // namespace

TEST(AnsiStringList, NewListReadsTheDefaultSettingsAndDefinesThem) {
  TAnsiStringList list;
  // Has to come before the getters below: reading a setting that is not yet defined stores its
  // default and marks it as defined.
  EXPECT_FALSE(list.IsDefined(sdDelimiter));
  EXPECT_EQ(list.Delimiter(), ',');
  EXPECT_EQ(list.QuoteChar(), '"');
  EXPECT_EQ(list.NameValueSeparator(), '=');
  EXPECT_EQ(list.LineBreak(), QByteArray("\n"));
  EXPECT_FALSE(list.StrictDelimiter());
  EXPECT_TRUE(list.IsDefined(sdDelimiter));
  EXPECT_TRUE(list.IsDefined(sdLineBreak));
}

TEST(AnsiStringList, DelimitedTextBothWays) {
  struct Case {
    std::vector<QByteArray> items;
    QByteArray text;
  };
  // A lone empty item is written as a pair of quotes, because the empty text already stands for a
  // list without items. Two empty items need no quotes, as the comma alone shows that there are
  // two.
  const Case cases[] = {
      {{"a", "b c", ""}, "a,\"b c\","},
      {{""}, "\"\""},
      {{"", ""}, ","},
      {{"say \"hi\"", "x,y"}, "\"say \"\"hi\"\"\",\"x,y\""},
      {{"\xD6\xE5\xED\xE0"}, "\xD6\xE5\xED\xE0"},  // bytes above 127 need no quotes
      {{}, ""},
  };
  for (const auto& c : cases) {
    TAnsiStringList list;
    for (const auto& s : c.items) list.Add(s);
    EXPECT_EQ(list.CommaText(), c.text);
    TAnsiStringList back;
    back.SetCommaText(c.text);
    EXPECT_EQ(Items(back), QList<QByteArray>(c.items.begin(), c.items.end())) << c.text.constData();
  }
}

TEST(AnsiStringList, ReadingDelimitedTextWithAndWithoutStrictDelimiter) {
  struct Case {
    bool strict;
    QByteArray text;
    QList<QByteArray> items;
  };
  // Without the strict setting, spaces around items are dropped and a space inside the text
  // separates items as well, so "a b" gives two. With it, only the delimiter separates and the
  // spaces stay part of the items.
  const Case cases[] = {
      {false, " a , b ", {"a", "b"}},
      {true, " a , b ", {" a ", " b "}},
      {false, "a b", {"a", "b"}},
      {false, "a,", {"a", ""}},
      {false, "\"open", {"open"}},            // no closing quote: to the end
      {false, "\"a\"\"b\",c", {"a\"b", "c"}},  // doubled quote stands for one
      {true, "a;b", {"a;b"}},
  };
  for (const auto& c : cases) {
    TAnsiStringList list;
    list.SetStrictDelimiter(c.strict);
    list.SetDelimitedText(c.text);
    EXPECT_EQ(Items(list), c.items) << c.text.constData() << " strict " << c.strict;
  }
}

TEST(AnsiStringList, CommaTextKeepsTheListsOwnDelimiterWhenRead) {
  TAnsiStringList list;
  list.SetDelimiter(';');
  Fill(list, {"a", "b"});
  EXPECT_EQ(list.CommaText(), QByteArray("a,b"));
  EXPECT_EQ(list.DelimitedText(), QByteArray("a;b"));
  // Writing CommaText above left the semicolon in force, as DelimitedText shows; reading through
  // SetCommaText leaves the comma as the list's delimiter.
  list.SetCommaText("x,y");
  EXPECT_EQ(list.Delimiter(), ',');
}

TEST(AnsiStringList, TextSplitsAtCrLfAndJoinsWithLineBreak) {
  TAnsiStringList list;
  // CR LF counts as one break, so the blank line gives exactly one empty item. Text then ends
  // every item with the list's own break, the last one too, and that final break makes no further
  // item when read.
  list.SetTextStr("x\r\n\r\ny");
  EXPECT_EQ(Items(list), (QList<QByteArray>{"x", "", "y"}));
  EXPECT_EQ(list.Text(), QByteArray("x\n\ny\n"));

  // The length is given because the array would otherwise end at the zero byte. A lone CR also
  // breaks a line, and the "c" behind the zero is dropped.
  list.SetTextStr(QByteArray("a\rb\0c", 5));  // a zero byte ends the text
  EXPECT_EQ(Items(list), (QList<QByteArray>{"a", "b"}));

  // With a break of its own the list splits only at the whole sequence, so the single bar in "q|r"
  // stays in the item.
  list.SetLineBreak("||");
  list.SetTextStr("p||q|r||");
  EXPECT_EQ(Items(list), (QList<QByteArray>{"p", "q|r"}));
  EXPECT_EQ(list.Text(), QByteArray("p||q|r||"));

  list.SetLineBreak("");  // an empty break would never advance: the text is one line
  list.SetTextStr("one\ntwo");
  EXPECT_EQ(Items(list), (QList<QByteArray>{"one\ntwo"}));
  EXPECT_EQ(QByteArray(list.GetText().get()), QByteArray("one\ntwo"));
}

TEST(AnsiStringList, SortedListAppliesItsDuplicatesPolicy) {
  struct Case {
    rtl::TDuplicates policy;
    int index;
    QList<QByteArray> items;
  };
  // The list ignores case by default, so "abc" is a duplicate of "ABC". dupIgnore answers the
  // index of the item already there and sends no notification; dupAccept puts the new item in
  // front of its equal, hence index 0 again.
  const Case cases[] = {
      {rtl::dupIgnore, 0, {"ABC"}},
      {rtl::dupAccept, 0, {"abc", "ABC"}},
  };
  for (const auto& c : cases) {
    TAnsiStringList list;
    list.SetSorted(true);
    list.SetDuplicates(c.policy);
    list.Add("ABC");
    Recorder r;
    r.Attach(list);
    EXPECT_EQ(list.Add("abc"), c.index);
    EXPECT_EQ(Items(list), c.items);
    EXPECT_EQ(r.log, c.policy == rtl::dupIgnore ? QByteArray() : QByteArray("<>"));
  }
  TAnsiStringList list;
  list.SetSorted(true);
  list.SetDuplicates(rtl::dupError);
  list.Add("ABC");
  EXPECT_EQ(MessageOf<rtl::EListError>([&] { list.Add("abc"); }), QStringLiteral("String list does not allow duplicates"));
  EXPECT_EQ(list.Count(), 1);
}

TEST(AnsiStringList, FindGivesTheInsertionPointOfAnAbsentString) {
  TAnsiStringList list;
  Fill(list, {"pear", "apple", "plum", "fig"});
  list.SetSorted(true);
  EXPECT_EQ(Items(list), (QList<QByteArray>{"apple", "fig", "pear", "plum"}));
  // For an absent string Find still sets the index: "grape" belongs after "fig" at 1, so it gives
  // 2, and Add uses the same place. That moves "pear" from 2 to 3 and "plum" to 4.
  int index = -1;
  EXPECT_FALSE(list.Find("grape", index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.Add("grape"), 2);
  EXPECT_TRUE(list.Find("PEAR", index));
  EXPECT_EQ(index, 3);
  EXPECT_EQ(list.IndexOf("Plum"), 4);
  EXPECT_EQ(list.IndexOf("kiwi"), -1);
}

TEST(AnsiStringList, CaseSensitivityDecidesEqualityAndResortsASortedList) {
  TAnsiStringList list;
  // Bytes above 127 are folded as letters of the code page, not just the ASCII ones.
  Fill(list, {"\xD6\xC5\xCD\xC0", "b"});  // ЦЕНА
  EXPECT_EQ(list.IndexOf("\xF6\xE5\xED\xE0"), 0);  // цена, without case
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("\xF6\xE5\xED\xE0"), -1);
  EXPECT_EQ(list.IndexOf("B"), -1);

  TAnsiStringList sorted;
  sorted.SetCaseSensitive(true);
  Fill(sorted, {"b", "a", "B"});
  sorted.SetSorted(true);
  sorted.SetDuplicates(rtl::dupError);
  // "b" and "B" become equal here although duplicates are refused. The change of case re-sorts the
  // list without an error; the policy is applied only when the next string is added.
  sorted.SetCaseSensitive(false);
  EXPECT_EQ(sorted.Get(0), QByteArray("a"));
  EXPECT_THROW(sorted.Add("A"), rtl::EListError);
}

TEST(AnsiStringList, NameValuePairs) {
  TAnsiStringList list;
  // The first separator splits the item, so "k=v=w" has the name "k" and the value "v=w". An item
  // with nothing before the separator gives an empty value, and one without a separator has an
  // empty name and is not found by name.
  Fill(list, {"k=v=w", "=v", "plain"});
  EXPECT_EQ(list.GetValue("k"), QByteArray("v=w"));
  EXPECT_EQ(list.GetValue("K"), QByteArray("v=w"));
  EXPECT_EQ(list.GetValueFromIndex(1), QByteArray());
  // An index of -1 gives the empty value instead of raising, unlike Get.
  EXPECT_EQ(list.GetValueFromIndex(-1), QByteArray());
  EXPECT_EQ(list.GetName(2), QByteArray());
  EXPECT_EQ(list.IndexOfName("plain"), -1);
  list.SetValue("n", "1");
  EXPECT_EQ(list.Get(3), QByteArray("n=1"));
  list.SetValue("n", "2");
  EXPECT_EQ(list.Get(3), QByteArray("n=2"));
  list.SetValueFromIndex(0, "z");
  EXPECT_EQ(list.Get(0), QByteArray("k=z"));
  // An empty value removes the item, so the later ones move up by one.
  list.SetValue("k", "");
  EXPECT_EQ(Items(list), (QList<QByteArray>{"=v", "plain", "n=2"}));
}

TEST(AnsiStringList, SetValueOnASortedListAddsTheEmptyItemThenRefuses) {
  TAnsiStringList list;
  list.SetSorted(true);
  list.Add("b");
  EXPECT_EQ(MessageOf<rtl::EListError>([&] { list.SetValue("k", "v"); }),
            QStringLiteral("Operation not allowed on sorted list"));
  // The refusal comes after the empty item is in, so a caller that catches the exception holds a
  // list with one item more, sorted ahead of "b".
  EXPECT_EQ(Items(list), (QList<QByteArray>{"", "b"}));
}

TEST(AnsiStringList, IndexAndCapacityErrorsNameTheValue) {
  TAnsiStringList list;
  Fill(list, {"a", "b", "c"});
  Recorder r;
  r.Attach(list);
  struct Case {
    std::function<void()> call;
    QString text;
  };
  // Insert takes Count itself as an index, so with three items 4 is the first one refused, while
  // Get already refuses 3. A capacity of 2 is refused because it is below Count.
  const Case cases[] = {
      {[&] { list.Exchange(0, 5); }, "List index out of bounds (5)"},
      {[&] { list.Exchange(7, 1); }, "List index out of bounds (7)"},
      {[&] { list.Get(3); }, "List index out of bounds (3)"},
      {[&] { list.Delete(-1); }, "List index out of bounds (-1)"},
      {[&] { list.Insert(4, "x"); }, "List index out of bounds (4)"},
      {[&] { list.PutObject(3, nullptr); }, "List index out of bounds (3)"},
      {[&] { list.SetCapacity(2); }, "List capacity out of bounds (2)"},
      {[&] { list.SetCapacity(134217727); }, "List capacity out of bounds (134217727)"},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageOf<rtl::EListError>(c.call), c.text);
  // The checks run before any notification, so a refused call leaves listeners undisturbed.
  EXPECT_EQ(r.log, QByteArray());
  list.SetCapacity(3);
  EXPECT_EQ(list.Capacity(), 3);
  list.Insert(3, "d");  // Count appends
  EXPECT_EQ(list.Get(3), QByteArray("d"));
}

TEST(AnsiStringList, SortedListRefusesPositionalChanges) {
  TAnsiStringList list;
  list.SetSorted(true);
  // Sorted on the way in to "a", "b"; the Exchange at the end therefore gives "b", "a".
  Fill(list, {"b", "a"});
  for (auto call : std::initializer_list<std::function<void()>>{[&] { list.Put(0, "z"); }, [&] { list.Insert(0, "z"); }})
    EXPECT_EQ(MessageOf<rtl::EListError>(call), QStringLiteral("Operation not allowed on sorted list"));
  list.Exchange(0, 1);  // allowed, even though it breaks the order
  EXPECT_EQ(Items(list), (QList<QByteArray>{"b", "a"}));
}

TEST(AnsiStringList, GrowthStepsByFourSixteenAndAQuarter) {
  TAnsiStringList list;
  std::vector<int> capacities;
  for (int i = 0; i < 100; ++i) {
    list.Add(QByteArray::number(i));
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  // Capacity grows by 4 up to 12, then by 16 up to 76, and from there by a quarter rounded down:
  // 76 + 19 = 95, 95 + 23 = 118. At 118 the hundred items fit, so the record ends.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
}

TEST(AnsiStringList, NotificationsAndUpdateBrackets) {
  TAnsiStringList list;
  Recorder r;
  r.Attach(list);
  // Clearing a list that is already empty changes nothing and stays silent.
  list.Clear();
  EXPECT_EQ(r.log, QByteArray());
  list.BeginUpdate();
  list.Add("a");
  list.Add("b");
  list.EndUpdate();
  EXPECT_EQ(r.log, QByteArray("<>"));
  r.log.clear();
  // A bracket sends its pair even when nothing happens inside it.
  list.BeginUpdate();
  list.EndUpdate();
  EXPECT_EQ(r.log, QByteArray("<>"));
  r.log.clear();
  list.SetCommaText("x,y,z");  // one bracket around the clear and the adds
  EXPECT_EQ(r.log, QByteArray("<>"));
  r.log.clear();
  // Outside a bracket each call sends a pair of its own.
  list.Delete(0);
  list.Exchange(0, 1);
  EXPECT_EQ(r.log, QByteArray("<><>"));
}

TEST(AnsiStringList, OwningListFreesObjectsButMoveKeepsThem) {
  int freed = 0;
  auto make = [&freed] {
    auto* o = new QObject;
    QObject::connect(o, &QObject::destroyed, [&freed] { ++freed; });
    return o;
  };
  QObject* kept = nullptr;
  {
    // The argument makes the list the owner of its objects, and the counter goes up as each of
    // them is destroyed.
    TAnsiStringList list(true);
    list.AddObject("a", make());
    kept = make();
    list.AddObject("b", kept);
    list.AddObject("c", make());
    // The order is now b, a, c. A move has to take the item out and put it back without the
    // freeing that Delete does, or the list would hold a dangling pointer.
    list.Move(1, 0);
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(list.GetObject(0), kept);
    EXPECT_EQ(list.Get(0), QByteArray("b"));
    list.Delete(2);
    EXPECT_EQ(freed, 1);
    // Fetched before it is replaced: afterwards the list no longer knows the object, and the test
    // has to delete it itself.
    QObject* replaced = list.GetObject(1);
    list.PutObject(1, nullptr);  // replacing never frees the old object
    EXPECT_EQ(freed, 1);
    delete replaced;
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(list.IndexOfObject(kept), 0);
  }
  // The list freed the one object it still held, that of "b", when it went out of scope.
  EXPECT_EQ(freed, 3);
}

TEST(AnsiStringList, MoveOnASortedOwningListTakesTheItemOutWithoutLeaking) {
  int freed = 0;
  TAnsiStringList list(true);
  auto* o = new QObject;
  QObject::connect(o, &QObject::destroyed, [&freed] { ++freed; });
  list.AddObject("a", o);
  list.Add("b");
  list.SetSorted(true);
  // Move takes the item out first and then inserts it, which a sorted list refuses. By then "a"
  // has left the list, so its object has to be freed on the way out.
  EXPECT_THROW(list.Move(0, 1), rtl::EListError);
  EXPECT_EQ(Items(list), (QList<QByteArray>{"b"}));
  EXPECT_EQ(freed, 1);
}

TEST(AnsiStringList, AssignCopiesSettingsAndItemsAndEqualsComparesBytes) {
  TAnsiStringList source;
  source.SetDelimiter(';');
  source.SetLineBreak("\r\n");
  Fill(source, {"x", "Y"});
  TAnsiStringList target;
  target.Add("old");
  target.Assign(source);
  EXPECT_TRUE(target.Equals(source));
  EXPECT_EQ(target.Delimiter(), ';');
  EXPECT_EQ(target.Text(), QByteArray("x\r\nY\r\n"));
  // A setting the source never defined stays undefined in the copy. This is asked through
  // IsDefined because calling QuoteChar would define it.
  EXPECT_FALSE(target.IsDefined(sdQuoteChar));
  // Assigning a list to itself must not clear the items before they are copied.
  target.Assign(target);
  EXPECT_EQ(target.Count(), 2);
  // Only the case differs, and that is enough: Equals compares bytes even though searching ignores
  // case by default.
  target.Put(1, "y");
  EXPECT_FALSE(target.Equals(source));

  // Through the base pointer the actual type decides: a string list is copied, while a plain
  // TPersistent cannot be converted.
  const rtl::TPersistent* asPersistent = &source;
  target.Assign(asPersistent);
  EXPECT_TRUE(target.Equals(source));
  rtl::TPersistent other;
  EXPECT_THROW(target.Assign(&other), rtl::EConvertError);

  // The text is converted to the single-byte code page, where the second string has no character
  // and becomes "?". The delimiter returns to the comma, so the settings are reset as well.
  target.Assign(QStringList{QStringLiteral("Цена"), QStringLiteral("日")});
  EXPECT_EQ(Items(target), (QList<QByteArray>{"\xD6\xE5\xED\xE0", "?"}));
  EXPECT_EQ(target.Delimiter(), ',');
}

TEST(AnsiStringList, EnumeratorRandomAndMix) {
  TAnsiStringList list;
  EXPECT_EQ(list.GetRandom("none"), QByteArray("none"));
  Fill(list, {"a", "b", "c", "d"});
  QList<QByteArray> seen;
  auto e = list.GetEnumerator();
  while (e.MoveNext()) seen.append(e.Current());
  EXPECT_EQ(seen, Items(list));
  EXPECT_TRUE(list.IndexOf(list.GetRandom("none")) >= 0);
  list.Mix();
  QList<QByteArray> mixed = Items(list);
  // The mixed order is random, so the test sorts and only checks that no item was lost or doubled.
  std::sort(mixed.begin(), mixed.end());
  EXPECT_EQ(mixed, (QList<QByteArray>{"a", "b", "c", "d"}));
}

TEST(AnsiStringList, StreamsAndFilesWithAndWithoutEncoding) {
  QTemporaryDir dir;
  const QString name = dir.filePath("list.txt");

  TAnsiStringList empty;
  rtl::TMemoryStream plain;
  empty.SaveToStream(plain);
  EXPECT_EQ(plain.Size(), 0);
  rtl::TMemoryStream marked;
  // With an encoding the byte order mark is written even for an empty list; without one the stream
  // stays empty.
  empty.SaveToStream(marked, QStringConverter::Utf8);
  EXPECT_EQ(QByteArray(static_cast<const char*>(marked.Memory()), int(marked.Size())), QByteArray("\xEF\xBB\xBF"));

  TAnsiStringList list;
  Fill(list, {"\xE0", "b"});  // а
  list.SaveToFile(name);
  TAnsiStringList back;
  back.LoadFromFile(name);
  EXPECT_TRUE(back.Equals(list));

  // With an encoding the text is carried as UTF-8, mark and all.
  TAnsiStringList utf8;
  utf8.Add("\xD0\xB0");  // а in UTF-8
  utf8.SaveToFile(name, QStringConverter::Utf16LE);
  rtl::TMemoryStream raw;
  raw.LoadFromFile(name);
  // FF FE is the mark, 30 04 the letter U+0430 and 0A 00 the line break, low byte first. The
  // length is given because of the zero at the end.
  EXPECT_EQ(QByteArray(static_cast<const char*>(raw.Memory()), int(raw.Size())),
            QByteArray("\xFF\xFE\x30\x04\x0A\x00", 6));
  back.LoadFromFile(name, QStringConverter::Utf16LE);
  // On loading, the mark is not stripped: it is converted with the rest and becomes the first
  // three bytes of the first item.
  EXPECT_EQ(Items(back), (QList<QByteArray>{"\xEF\xBB\xBF\xD0\xB0"}));

  // Loading reads from the stream's position on.
  rtl::TMemoryStream part;
  // Position 5 is just behind the bar, so "p\nq" is what remains to be read.
  part.WriteBuffer("skip|p\nq", 8);
  part.SetPosition(5);
  back.LoadFromStream(part);
  EXPECT_EQ(Items(back), (QList<QByteArray>{"p", "q"}));
}

TEST(AnsiStringList, LoadingAMissingFile) {
  QTemporaryDir dir;
  TAnsiStringList list;
  list.Add("kept");
  // The flag makes a missing file pass silently; without it the call raises. In both cases the old
  // items stay.
  list.LoadFromFile(dir.filePath("missing.txt"), true);
  EXPECT_EQ(Items(list), (QList<QByteArray>{"kept"}));
  EXPECT_THROW(list.LoadFromFile(dir.filePath("missing.txt"), false), rtl::EFOpenError);
  EXPECT_THROW(list.LoadFromFile(dir.filePath("missing.txt")), rtl::EFOpenError);
  EXPECT_EQ(Items(list), (QList<QByteArray>{"kept"}));
}
