/*
 * Checks the order, search, duplicate handling and object ownership of the sorted string lists,
 * and the change callbacks they share with StringList. A sorted list chooses the position of each
 * added line itself, so the tests compare the whole order or the index returned by Add or Find.
 * One test counts live objects to show when the list frees them.
 */
#include "foundation/text/sorted_string_list.h"

#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace foundation {

namespace {

QStringList Lines(const StringList& List) {
  QStringList lines;
  for (int i = 0; i < List.Count(); ++i) lines << List[i];
  return lines;
}

}  // namespace

TEST(SortedStringList, CaseInsensitiveFoldsOnlyAsciiLetters) {
  TSortedStringList list(rtl::dupIgnore);
  list.Add(QStringLiteral("Z"));
  list.Add(QString::fromUtf8("Ä"));
  list.Add(QStringLiteral("abc"));
  EXPECT_EQ(list.Add(QStringLiteral("ABC")), 0);  // ignored: the index of 'abc'
  // Folding puts abc before Z, although a has a higher code than Z; Ä, U+00C4, comes after both
  // because its code is outside ASCII.
  EXPECT_EQ(Lines(list), (QStringList{"abc", "Z", QString::fromUtf8("Ä")}));
  EXPECT_EQ(list.IndexOf(QStringLiteral("ABC")), 0);
  EXPECT_EQ(list.IndexOf(QString::fromUtf8("ä")), -1);  // not an ASCII letter: no folding
}

TEST(SortedStringList, CaseSensitiveIsOrdinal) {
  TSortedStringList list(rtl::dupIgnore);
  list.SetCaseSensitive(true);
  for (const char* s : {"b", "B", "a", "A"}) list.Add(QString::fromLatin1(s));
  // Capitals come first by code: A is 65, B 66, a 97 and b 98.
  EXPECT_EQ(Lines(list), (QStringList{"A", "B", "a", "b"}));
  EXPECT_EQ(list.IndexOf(QStringLiteral("a")), 2);
  EXPECT_EQ(list.IndexOf(QStringLiteral("c")), -1);
}

TEST(SortedStringList, DuplicatePolicies) {
  TSortedStringList accept(rtl::dupAccept);
  accept.Add(QStringLiteral("abc"));
  accept.Add(QStringLiteral("ABC"));
  EXPECT_EQ(accept.Count(), 2);

  TSortedStringList error(rtl::dupError);
  error.Add(QStringLiteral("abc"));
  try {
    error.Add(QStringLiteral("ABC"));
    FAIL() << "a duplicate was accepted";
  } catch (const rtl::EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("String list does not allow duplicates"));
  }
  // The refused line has left the list as it was.
  EXPECT_EQ(error.Count(), 1);
  EXPECT_THROW(error.Insert(0, QStringLiteral("x")), rtl::EListError);  // positional insert on a sorted list
}

TEST(SortedStringList, OwnedObjectsAreFreedWithTheirLines) {
  struct Counted {
    explicit Counted(int& Alive) : fAlive(Alive) { ++fAlive; }
    ~Counted() { --fAlive; }
    int& fAlive;
  };
  int alive = 0;
  {
    TSortedStringList list(rtl::dupIgnore);
    list.SetOwnsObjects(true);
    list.AddObject(QStringLiteral("b"), new Counted(alive));
    list.AddObject(QStringLiteral("a"), new Counted(alive));
    Counted refused(alive);  // a refused duplicate stays the caller's
    list.AddObject(QStringLiteral("A"), &refused);
    // Two owned objects and the refused one on the stack; deleting the first line frees the object
    // of a and leaves two.
    EXPECT_EQ(alive, 3);
    list.Delete(0);
    EXPECT_EQ(alive, 2);
    EXPECT_EQ(list.Object<Counted>(0)->fAlive, 2);
  }
  EXPECT_EQ(alive, 0);
}

TEST(FastStringList, OrdinalOrderAndSearch) {
  TFastStringList list;
  list.Add(QStringLiteral("a"));
  list.Add(QStringLiteral("B"));
  EXPECT_EQ(Lines(list), (QStringList{"B", "a"}));
  int index = -1;
  EXPECT_TRUE(list.Find(QStringLiteral("a"), index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(list.Find(QStringLiteral("A"), index));
  EXPECT_EQ(index, 0);  // where 'A' would go: before 'B'
  // The case-sensitivity setting does not change the ordinal comparison.
  list.SetCaseSensitive(false);
  EXPECT_FALSE(list.Find(QStringLiteral("A"), index));
}

TEST(StringList, IndexErrorsAndUpdateBracket) {
  TFastStringList list;
  int changes = 0, changing = 0;
  list.OnChange = [&](StringList&) { ++changes; };
  list.OnChanging = [&](StringList&) { ++changing; };
  // Between BeginUpdate and EndUpdate two additions give a single pair of callbacks; the later
  // Delete, outside the bracket, adds a change of its own.
  list.BeginUpdate();
  list.Add(QStringLiteral("x"));
  list.Add(QStringLiteral("y"));
  list.EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(changing, 1);
  list.Delete(0);
  EXPECT_EQ(changes, 2);
  try {
    list.Get(5);
    FAIL();
  } catch (const rtl::EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (5)"));
  }
}

}  // namespace foundation
