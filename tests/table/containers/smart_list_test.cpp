/*
 * Checks a list that keeps its items in a chain of buckets, looking both at the items and at how
 * they are spread over the buckets. Most tests build a small list from letters, change it, and
 * compare the bucket sizes and the remaining text with results worked out by hand. Others follow
 * live enumerators through inserts, deletes, splits and clearing, since these must keep their
 * place while the buckets under them change. The last test runs long random sequences through an
 * adapter that compares the chain with a plain vector.
 */
#include "table/containers/smart_list.h"

#include "list_model.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"
#include "pointer_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace table;
using namespace pointer_items;

namespace {

// Follows the fNext links, so an empty list gives {0} rather than {}: one empty bucket stays in
// the chain.
std::vector<int> BucketSizes(const TSmartList& l) {
  std::vector<int> sizes;
  for (const TListBucket* b = l.Head(); b; b = b->fNext) sizes.push_back(int(b->Items.size()));
  return sizes;
}

// Reads by index, so lookups across bucket borders are tested too. Each value is narrowed to char,
// which suits only items made from characters.
std::string Items(TSmartList& l) {
  std::string s;
  for (int i = 0; i < l.Count(); ++i) s += char(V(l.GetItem(i)));
  return s;
}

// Each insert goes to the end, where a full tail is not halved but followed by a new bucket: nine
// items at length 4 give 4, 4, 1.
void Fill(TSmartList& l, const char* text) {
  for (const char* c = text; *c; ++c) l.Insert(l.Count(), P(*c));
}

// Uses up the enumerator from where it stands; the item it is on is not part of the result.
std::string Walk(IListEnumerator& e) {
  std::string s;
  while (e.MoveNext()) s += char(V(e.GetCurrent()));
  return s;
}

// Links, counts, no empty bucket but a sole one, and the items themselves.
struct SmartListAdapter {
  TSmartList list;
  // Put below has an empty body, so a replacement could not reach the list.
  static constexpr bool CanPut = false;
  SmartListAdapter(int length, int release) : list(length, release) {}
  int Count() { return list.Count(); }
  void Insert(int i, void* v) { list.Insert(i, v); }
  void Delete(int i, void*) { list.Delete(i); }
  void* Get(int i) { return list.GetItem(i); }
  void Put(int, void*) {}
  rtl::Ref<IListEnumerator> Enumerator(TListEnumeratorDirection d) { return list.GetEnumerator(d); }
  void Clear() { list.Clear(); }
  // prev trails b by one bucket, so after the loop it is the last bucket reached and must equal
  // Tail(). The items are gathered in chain order and compared as pointers.
  testing::AssertionResult Check(const std::vector<void*>& model) {
    std::vector<void*> seen;
    const TListBucket* prev = nullptr;
    int buckets = 0;
    for (const TListBucket* b = list.Head(); b; prev = b, b = b->fNext, ++buckets) {
      if (b->fPrev != prev) return testing::AssertionFailure() << "broken fPrev at bucket " << buckets;
      // An empty bucket passes only when it is head and tail at once, the state after creation or
      // Clear.
      if (b->Items.empty() && (b != list.Head() || b != list.Tail()))
        return testing::AssertionFailure() << "empty bucket " << buckets;
      seen.insert(seen.end(), b->Items.begin(), b->Items.end());
    }
    if (prev != list.Tail()) return testing::AssertionFailure() << "tail is not the last bucket";
    if (seen != model) return testing::AssertionFailure() << "items differ from the model";
    return testing::AssertionSuccess();
  }
};

}  // namespace

TEST(SmartList, CreateChecksItsLengths) {
  struct Case { int length, release; const char* message; };
  // The pair 0, 0 breaks the first and the third condition together, so its message also fixes
  // which one is checked first.
  const Case cases[] = {{0, 0, "BucketDefaultLength > 0"},
                        {4, -1, "BucketReleaseLength >= 0"},
                        {4, 4, "BucketDefaultLength > BucketReleaseLength"}};
  for (const auto& c : cases)
    EXPECT_THAT(MessageOf([&] { TSmartList l(c.length, c.release); }), testing::StartsWith(c.message))
        << c.length << " " << c.release;
  TSmartList l(2, 0);
  EXPECT_EQ(BucketSizes(l), (std::vector<int>{0}));
}

TEST(SmartList, IndexErrorsLeaveTheListAlone) {
  TSmartList l(4, 1);
  Fill(l, "abc");
  struct Case { std::function<void()> call; const char* message; };
  // Insert accepts an index equal to Count(), so with three items 4 is its first bad index, while
  // Delete already refuses 3.
  const Case cases[] = {{[&] { l.Insert(4, P('x')); }, "List index out of bounds (4)"},
                        {[&] { l.Insert(-1, P('x')); }, "List index out of bounds (-1)"},
                        {[&] { l.Delete(3); }, "List index out of bounds (3)"},
                        {[&] { l.GetItem(-2); }, "List index out of bounds (-2)"}};
  for (const auto& c : cases) {
    try {
      c.call();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const rtl::EAssertionFailed& e) {
      EXPECT_THAT(e.Message().toStdString(), testing::StartsWith(c.message));
    }
  }
  EXPECT_EQ(Items(l), "abc");
}

TEST(SmartList, OnlyTheTailSplits) {
  TSmartList l(4, 1);
  Fill(l, "abcdefghi");
  EXPECT_EQ(BucketSizes(l), (std::vector<int>{4, 4, 1}));

  TSmartList t(4, 1);
  Fill(t, "abcd");
  t.Insert(1, P('x'));  // into the full tail: it keeps a, x
  // b, c and d moved to the new tail.
  EXPECT_EQ(BucketSizes(t), (std::vector<int>{2, 3}));
  EXPECT_EQ(Items(t), "axbcd");
  t.Insert(0, P('y'));  // not the tail: grows past the default length
  t.Insert(0, P('z'));
  t.Insert(0, P('w'));
  EXPECT_EQ(BucketSizes(t), (std::vector<int>{5, 3}));
  EXPECT_EQ(Items(t), "wzyaxbcd");
}

TEST(SmartList, ThinBucketsJoinANeighbour) {
  TSmartList l(4, 1);
  Fill(l, "abcde");
  l.Delete(0);  // the first keeps 3, the last (1 item) joins it
  EXPECT_EQ(BucketSizes(l), (std::vector<int>{4}));
  EXPECT_EQ(Items(l), "bcde");

  // A release length of 2 means a bucket with two items already counts as thin. A join may exceed
  // the default length: 3 and 2 make 5.
  TSmartList m(4, 2);
  Fill(m, "abcdefghij");  // 4 4 2
  m.Delete(4);            // the middle falls to 3 and the tail (2) joins it
  EXPECT_EQ(BucketSizes(m), (std::vector<int>{4, 5}));
  m.Delete(0);
  m.Delete(0);  // the first falls to 2 and has no predecessor; its successor holds 5
  EXPECT_EQ(BucketSizes(m), (std::vector<int>{2, 5}));
  // The first bucket holds c and d, so index 2 is the start of the second; f, g and h go, and i
  // and j remain.
  m.Delete(2);
  m.Delete(2);
  m.Delete(2);  // the second falls to 2 and joins the first
  EXPECT_EQ(BucketSizes(m), (std::vector<int>{4}));
  EXPECT_EQ(Items(m), "cdij");
}

TEST(SmartList, DeletingTheOnlyItemOfTheLastBucketRemovesIt) {
  TSmartList l(4, 0);
  Fill(l, "abcde");
  auto forward = l.GetEnumerator(ledForward);
  auto reverse = l.GetEnumerator(ledReverse);
  // An enumerator starts outside the items, so five moves put it on the fifth.
  for (int i = 0; i < 5; ++i) forward->MoveNext();
  reverse->MoveNext();
  ASSERT_EQ(forward->GetCurrent(), P('e'));
  ASSERT_EQ(reverse->GetCurrent(), P('e'));
  // Both enumerators lose their item together with its bucket: nothing follows for the forward
  // one, while the reverse one steps back to d.
  l.Delete(4);
  EXPECT_EQ(BucketSizes(l), (std::vector<int>{4}));
  EXPECT_FALSE(forward->MoveNext());
  EXPECT_TRUE(reverse->MoveNext());
  EXPECT_EQ(reverse->GetCurrent(), P('d'));
  // The emptied first bucket goes too; a reverse enumerator in it has nothing before.
  TSmartList f(2, 0);
  Fill(f, "abcde");  // 2 2 1
  auto back = f.GetEnumerator(ledReverse);
  for (int i = 0; i < 5; ++i) back->MoveNext();
  ASSERT_EQ(back->GetCurrent(), P('a'));
  f.Delete(0);
  f.Delete(0);
  // The first Delete leaves one item, above the release length of 0, so the bucket goes only with
  // the second.
  EXPECT_EQ(BucketSizes(f), (std::vector<int>{2, 1}));
  EXPECT_FALSE(back->MoveNext());
  EXPECT_EQ(Walk(*f.GetEnumerator(ledForward)), "cde");
}

TEST(SmartList, EnumeratorsKeepTheirItem) {
  TSmartList l(4, 1);
  Fill(l, "abc");
  auto e = l.GetEnumerator(ledReverse);
  // Before its first move a reverse enumerator stands just behind the last item, at index 3 here.
  EXPECT_EQ(MessageOf([&] { e->GetCurrent(); }), "List index out of bounds (3)");
  EXPECT_THROW(e->GetCurrent(), rtl::EListError);
  e->MoveNext();
  e->MoveNext();
  ASSERT_EQ(e->GetCurrent(), P('b'));
  // b shifts from index 1 to 2, so an enumerator holding a bare index would now show a.
  l.Insert(0, P('x'));
  EXPECT_EQ(e->GetCurrent(), P('b'));
  EXPECT_EQ(Walk(*e), "ax");

  // A split of the tail carries the enumerator along with its item.
  TSmartList s(4, 1);
  Fill(s, "abcd");
  auto f = s.GetEnumerator(ledForward);
  f->MoveNext();
  f->MoveNext();
  f->MoveNext();
  ASSERT_EQ(f->GetCurrent(), P('c'));
  s.Insert(1, P('x'));
  EXPECT_EQ(f->GetCurrent(), P('c'));
  EXPECT_EQ(Walk(*f), "d");
  EXPECT_EQ(Walk(*s.GetEnumerator(ledForward)), "axbcd");
  EXPECT_EQ(Walk(*s.GetEnumerator(ledReverse)), "dcbxa");
}

TEST(SmartList, ClearEndsLiveEnumeratorsAndTheyMayOutliveTheList) {
  // Declared outside the block so that it is released after the list is destroyed.
  rtl::Ref<IListEnumerator> survivor;
  {
    TSmartList l(2, 0);
    Fill(l, "abcdef");
    auto e = l.GetEnumerator(ledForward);
    e->MoveNext();
    survivor = l.GetEnumerator(ledReverse);
    l.Clear();
    EXPECT_EQ(l.Count(), 0);
    EXPECT_EQ(BucketSizes(l), (std::vector<int>{0}));
    EXPECT_FALSE(e->MoveNext());
    EXPECT_THROW(e->GetCurrent(), rtl::EListError);
    // New items must not revive an enumerator that Clear has ended; only a fresh one sees them.
    Fill(l, "xy");
    EXPECT_FALSE(e->MoveNext());
    EXPECT_EQ(Walk(*l.GetEnumerator(ledForward)), "xy");
  }
  EXPECT_FALSE(survivor->MoveNext());
  survivor.reset();
}

TEST(SmartList, SortOrdersEveryLength) {
  std::mt19937 rng(5);
  for (int n : {0, 1, 2, 5, 6, 7, 100, 5000}) {
    TSmartList l(16, 4);
    std::vector<intptr_t> expect;
    for (int i = 0; i < n; ++i) {
      const intptr_t v = 1 + rng() % 300;  // with duplicates
      expect.push_back(v);
      // The divisor is Count() + 1, which allows appending and avoids a division by zero on the
      // empty list.
      l.Insert(rng() % (l.Count() + 1), P(v));
    }
    std::sort(expect.begin(), expect.end());
    l.Sort(CompareInts);
    std::vector<intptr_t> got;
    for (int i = 0; i < l.Count(); ++i) got.push_back(V(l.GetItem(i)));
    // Equal values look the same here, so this checks order and completeness, not stability.
    EXPECT_EQ(got, expect) << n;
  }
}

TEST(SmartList, AgreesWithAVectorUnderRandomChangesAndLiveEnumerators) {
  for (auto [length, release] : {std::pair{4, 1}, std::pair{8, 3}, std::pair{64, 16}}) {
    // Adds the bucket length to failures reported from inside the model run.
    SCOPED_TRACE(length);
    SmartListAdapter a(length, release);
    list_model::Run(a, unsigned(length), 40000, 500, 20, 40 * length);
  }
}
