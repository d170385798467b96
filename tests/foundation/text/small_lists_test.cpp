/*
 * Checks a string list that may own its objects, a string list with an enabled flag and a list of
 * 32-bit integers, through return values, callbacks and a log of destructor calls.
 */
#include "foundation/text/small_lists.h"

#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace foundation {

TEST(ObjectStringList, FreesOwnedObjectsLastFirst) {
  std::vector<int> freed;
  struct Tracked {
    Tracked(std::vector<int>& Log, int Id) : fLog(Log), fId(Id) {}
    ~Tracked() { fLog.push_back(fId); }
    std::vector<int>& fLog;
    int fId;
  };
  {
    // Delete frees object 2 at once; the destructor then goes from the end, 3 before 1, which
    // gives the log 2, 3, 1.
    TObjectStringList list(true);
    for (int i = 1; i <= 3; ++i) list.AddObject(QString::number(i), new Tracked(freed, i));
    list.Delete(1);
    EXPECT_EQ(freed, (std::vector<int>{2}));
  }
  EXPECT_EQ(freed, (std::vector<int>{2, 3, 1}));

  // This object lives on the stack, so a list that does not own it must leave it alone; the log
  // stays at three.
  Tracked kept(freed, 9);
  {
    TObjectStringList list(false);
    list.AddObject(QStringLiteral("k"), &kept);
    list.Clear();
  }
  EXPECT_EQ(freed.size(), 3u);
}

TEST(EnabledStringList, EnabledChangeIsAListChange) {
  TEnabledStringList list;
  int changing = 0, changed = 0;
  // The flag still has its old value in OnChanging and the new one in OnChange.
  list.OnChanging = [&](StringList& l) {
    EXPECT_FALSE(static_cast<TEnabledStringList&>(l).Enabled());
    ++changing;
  };
  list.OnChange = [&](StringList& l) {
    EXPECT_TRUE(static_cast<TEnabledStringList&>(l).Enabled());
    ++changed;
  };
  list.SetEnabled(true);
  list.OnChanging = nullptr;
  list.OnChange = nullptr;
  list.SetEnabled(true);
  EXPECT_EQ(changing, 1);
  EXPECT_EQ(changed, 1);

  list.SetSorted(true);
  list.Add(QStringLiteral("b"));
  list.Add(QStringLiteral("B"));
  // Both spellings count as equal when sorted, and the search gives the first of them.
  EXPECT_EQ(list.IndexOf(QStringLiteral("B")), 0);
  EXPECT_EQ(list.Count(), 2);
}

TEST(IntegerList, PositionsAndRemoval) {
  TIntegerList list;
  EXPECT_EQ(list.Add(-5), 0);
  EXPECT_EQ(list.Add(7), 1);
  list.Insert(0, 7);
  EXPECT_EQ(list.IndexOf(7), 0);
  EXPECT_EQ(list.Remove(7), 0);
  EXPECT_EQ(list.IndexOf(7), 1);
  EXPECT_EQ(list.Remove(42), -1);
  list.SetItem(0, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(list.GetItem(0), std::numeric_limits<int32_t>::min());
  EXPECT_THROW(list.GetItem(2), rtl::EListError);
  EXPECT_THROW(list.Insert(3, 1), rtl::EListError);
}

}  // namespace foundation
