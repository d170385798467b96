/*
 * Checks small helpers against literal inputs and results: splitting a text, reading a command
 * line switch, matching bit masks, and keeping lists. Each test builds the objects it works on and
 * walks them through a sequence of edits, so later expectations depend on the earlier steps. Where
 * events matter, lambdas count the calls and inspect the sender while the change is under way.
 */
#include "foundation/base_utils.h"
#include "foundation/bit_masks.h"
#include "foundation/small_lists.h"

#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

using namespace foundation;

// Only the first bar splits, so "a|b|c" gives "a" and "b|c". Without a bar both parts are the
// whole text.
TEST(BaseUtils, HintPart) {
  struct Case { const char* text; const char* first; const char* second; };
  const Case cases[] = {
      {"Save|Save the layout", "Save", "Save the layout"},
      {"Save", "Save", "Save"},
      {"|Only long", "", "Only long"},
      {"a|b|c", "a", "b|c"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HintPart(QString::fromUtf8(c.text), false), QString::fromUtf8(c.first)) << c.text;
    EXPECT_EQ(HintPart(QString::fromUtf8(c.text), true), QString::fromUtf8(c.second)) << c.text;
  }
}

TEST(BaseUtils, DebugSwitch) {
  struct Case { QStringList args; bool debug; };
  // The switch needs a leading dash or slash, ignores case and must match as a whole word:
  // "-debugger" does not count.
  const Case cases[] = {
      {{"prog", "-debug"}, true},  {{"prog", "/DEBUG"}, true}, {{"prog", "-Debug", "x"}, true},
      {{"prog", "debug"}, false},  {{"prog", "-debugger"}, false}, {{"prog"}, false},
  };
  for (const auto& c : cases) {
    rtl::ScopedCommandLine args(c.args);
    EXPECT_EQ(ReadDebugSwitch(), c.debug) << c.args.join(' ').toStdString();
  }
  EXPECT_FALSE(DebuggerPresent());
}

TEST(Masks, AllOfTheMasksMustMatch) {
  TMasks masks;
  EXPECT_FALSE(masks.Match(0));
  EXPECT_FALSE(masks.Match(-1));  // an empty collection matches nothing

  // All bits of 6 are required: 7 & 6 is 6 and passes, 4 & 6 is 4 and fails.
  masks.Add(6, mmAllBitsSet);
  EXPECT_TRUE(masks.Match(7));
  EXPECT_TRUE(masks.Match(6));
  EXPECT_FALSE(masks.Match(4));

  masks.Add(1, mmNoneBitSet);
  EXPECT_FALSE(masks.Match(7));
  EXPECT_TRUE(masks.Match(6));

  // 6 has neither bit 3 nor bit 63. Setting the sign bit alone is enough, so matching has to cover
  // all 64 bits.
  masks.Add(int64_t{1} << 63 | 8, mmAnyBitSet);
  EXPECT_FALSE(masks.Match(6));
  EXPECT_TRUE(masks.Match(6 | (int64_t{1} << 63)));
}

TEST(Masks, UpdatesAreAnnouncedOncePerBracket) {
  TMasks masks;
  int updates = 0;
  masks.OnUpdate = [&](TMasks& sender) {
    EXPECT_EQ(&sender, &masks);
    ++updates;
  };
  TMask* mask = masks.Add(6, mmAllBitsSet);
  EXPECT_EQ(updates, 1);
  mask->SetFlags(6);  // same value: nothing
  EXPECT_EQ(updates, 1);
  mask->SetMode(mmAnyBitSet);
  EXPECT_EQ(updates, 2);
  // Two changes inside the bracket raise the count by one, from 2 to 3.
  masks.BeginUpdate();
  mask->SetFlags(1);
  masks.Add(2, mmNoneBitSet);
  masks.EndUpdate();
  EXPECT_EQ(updates, 3);
  EXPECT_EQ(masks.GetItem(1)->Flags(), 2);
  EXPECT_THROW(masks.GetItem(2), EListError);
}

TEST(ObjectStringList, FreesOwnedObjectsLastFirst) {
  std::vector<int> freed;
  struct Tracked {
    // The log is held by reference, so it must outlive every tracked object.
    Tracked(std::vector<int>& log, int id) : log_(log), id_(id) {}
    ~Tracked() { log_.push_back(id_); }
    std::vector<int>& log_;
    int id_;
  };
  {
    TObjectStringList list(true);
    for (int i = 1; i <= 3; ++i) list.AddObject(QString::number(i), new Tracked(freed, i));
    list.Delete(1);
    EXPECT_EQ(freed, (std::vector<int>{2}));
  }
  // Delete(1) freed 2 at once; the list's destructor then frees 3 before 1.
  EXPECT_EQ(freed, (std::vector<int>{2, 3, 1}));

  // This object lives on the stack, so a list that deleted it would corrupt memory.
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
  // The flag is still false here and already true in OnChange, so the value is set between the two
  // events.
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
  EXPECT_EQ(list.IndexOf(QStringLiteral("B")), 0);
  EXPECT_EQ(list.Count(), 2);
}

TEST(IntegerList, PositionsAndRemoval) {
  TIntegerList list;
  EXPECT_EQ(list.Add(-5), 0);
  EXPECT_EQ(list.Add(7), 1);
  // The list is now 7, -5, 7. Searching and removing both take the first match, which leaves -5,
  // 7.
  list.Insert(0, 7);
  EXPECT_EQ(list.IndexOf(7), 0);
  EXPECT_EQ(list.Remove(7), 0);
  EXPECT_EQ(list.IndexOf(7), 1);
  EXPECT_EQ(list.Remove(42), -1);
  list.SetItem(0, std::numeric_limits<int32_t>::min());
  EXPECT_EQ(list.GetItem(0), std::numeric_limits<int32_t>::min());
  EXPECT_THROW(list.GetItem(2), EListError);
  EXPECT_THROW(list.Insert(3, 1), EListError);
}
