/*
 * Tests a list of items kept in linked buckets, by comparing it with vectors and by reading its
 * buckets directly. BucketSizes shows how the items are spread, which pins down when buckets
 * split, join and go. KeysMatch and NoKeys check the optional keys kept beside the items, and
 * SkipListAdapter lets the shared list model drive the list and check its links after changes.
 * Many tests first bring the list to an exact layout with Append and ShrinkBucket, then make the
 * one change under test. Two pieces of state reach across calls: the global cache switch, and the
 * salt that SaltedKey reads through a pointer.
 */
#include "table/containers/skip_list.h"

#include "list_model.h"
#include "rtl/exceptions.h"
#include "table/containers/deque.h"
#include "vyx_test.h"
#include "pointer_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace table;
using namespace pointer_items;

namespace {

// Follows the lowest level, which links every bucket, from the first to the trailer guard. An
// empty list gives {0} and not {}, because it keeps one empty bucket.
std::vector<int> BucketSizes(const TUnrolledSkipList& l) {
  std::vector<int> sizes;
  for (PSkipListBucket b = l.First(); b != l.Trailer(); b = b->Level[0].Next) sizes.push_back(b->List->Count());
  return sizes;
}

// Items are 1..n, so that every item names the position it was appended at.
void Append(TUnrolledSkipList& l, int n) {
  // Count is read before the item goes in, so on an empty list the first item is 1. On a list that
  // already has items the numbering goes on from its count.
  for (int i = 0; i < n; ++i) l.Add(P(l.Count() + 1));
}

// Adds up the sizes of the buckets before this one. The answer holds only until the next change,
// so ShrinkBucket asks again for each deletion.
int BucketStart(const TUnrolledSkipList& l, int bucket) {
  int start = 0;
  for (int i = 0; i < bucket; ++i) start += BucketSizes(l)[i];
  return start;
}

// Deletes inside one bucket (never at the list's ends, whose fast paths skip
// the joins) until it holds Size items.
void ShrinkBucket(TUnrolledSkipList& l, int bucket, int size) {
  while (BucketSizes(l)[bucket] > size) l.Delete(BucketStart(l, bucket) + 1);
}

// Keys kept beside items: a mix of the item's value and a salt the test may
// change, so that a key copied from the wrong item, or one left stale, shows.
uint64_t SaltedKey(const void* Context, void* Item) {
  // The salt is read through the pointer at each call. It must therefore live as long as the list
  // uses this function, and changing it makes the kept keys stale without the list being told.
  uint64_t k = uint64_t(V(Item)) ^ *static_cast<const uint64_t*>(Context);
  k *= 0x9E3779B97F4A7C15ull;
  return k ^ (k >> 29);
}

// Every bucket's keys against its items, read through the structure rather than
// through IsConsistent, whose key checks are under test too.
testing::AssertionResult KeysMatch(TUnrolledSkipList& l, const uint64_t& salt) {
  // Runs on across the buckets, so that the same key is checked both in its bucket and through
  // KeyAt, which has to find the bucket from the position.
  int index = 0;
  for (PSkipListBucket b = l.First(); b != l.Trailer(); b = b->Level[0].Next) {
    const int n = b->List->Count();
    if (!b->Keys) return testing::AssertionFailure() << "no keys at " << index;
    if (b->Keys->Count() != n)
      return testing::AssertionFailure() << b->Keys->Count() << " keys for " << n << " items at " << index;
    for (int i = 0; i < n; ++i, ++index) {
      const uint64_t want = SaltedKey(&salt, b->List->Get(i));
      if (KeyOfSlot(b->Keys->Get(i)) != want) return testing::AssertionFailure() << "key of item " << index;
      if (l.KeyAt(index) != want) return testing::AssertionFailure() << "KeyAt " << index;
    }
    // LastKey repeats the key of the bucket's last item and is 0 for an empty bucket. A change at
    // a bucket's end must update both places.
    const uint64_t last = n > 0 ? SaltedKey(&salt, b->List->Get(n - 1)) : 0;
    if (b->LastKey != last) return testing::AssertionFailure() << "LastKey of the bucket ending at " << index;
  }
  // The header and trailer hold no items, so they must not have keys either.
  if (l.Header()->Keys || l.Trailer()->Keys) return testing::AssertionFailure() << "keys in a guard";
  if (!l.IsConsistent()) return testing::AssertionFailure() << "IsConsistent is false";
  return testing::AssertionSuccess();
}

// The opposite check: no bucket may keep a key list or a LastKey, and KeyAt answers 0. KeyAt is
// only sampled, at every 97th position, to keep the check quick on long lists.
testing::AssertionResult NoKeys(TUnrolledSkipList& l) {
  if (l.HasKeys()) return testing::AssertionFailure() << "HasKeys";
  for (PSkipListBucket b = l.First(); b != l.Trailer(); b = b->Level[0].Next)
    if (b->Keys || b->LastKey != 0) return testing::AssertionFailure() << "keys left";
  for (int i = 0; i < l.Count(); i += 97)
    if (l.KeyAt(i) != 0) return testing::AssertionFailure() << "KeyAt " << i;
  if (!l.IsConsistent()) return testing::AssertionFailure() << "IsConsistent is false";
  return testing::AssertionSuccess();
}

// Sets the global cache flag for one scope and puts the old value back in the destructor, so that
// a test that returns early on a failed assertion does not change the tests after it.
class CacheSwitch {
public:
  explicit CacheSwitch(bool on) : saved_(CacheSkipListIndexes) { CacheSkipListIndexes = on; }
  ~CacheSwitch() { CacheSkipListIndexes = saved_; }

private:
  bool saved_;
};

// Gives list_model::Run the calls it makes on a list, plus a full check of the structure. The salt
// sits beside the list so that its address stays valid for as long as the list may ask for keys.
struct SkipListAdapter {
  TUnrolledSkipList list;
  uint64_t salt = 0x5EED;
  static constexpr bool CanPut = true;
  int Count() { return list.Count(); }
  void Insert(int i, void* v) { list.Insert(i, v); }
  // ASSERT_EQ returns from this function alone. The failure is recorded, but the caller carries
  // on.
  void Delete(int i, void* expected) { ASSERT_EQ(list.Delete(i), expected); }
  void* Get(int i) { return list.Get(i); }
  void Put(int i, void* v) { list.Put(i, v); }
  rtl::Ref<IListEnumerator> Enumerator(TListEnumeratorDirection d) { return list.GetEnumerator(d); }
  void Clear() { list.Clear(); }
  // Walks the buckets once, checking links and limits while it collects the items, and compares
  // them with the model afterwards. The structure comes first because a broken link would
  // otherwise show up only as wrong items.
  testing::AssertionResult Check(const std::vector<void*>& model) {
    if (!list.IsConsistent()) return testing::AssertionFailure() << "IsConsistent is false";
    if (list.HasKeys()) {
      auto keys = KeysMatch(list, salt);
      if (!keys) return keys;
    }
    std::vector<void*> seen;
    PSkipListBucket prev = list.Header();
    for (PSkipListBucket b = list.First(); b != list.Trailer(); prev = b, b = b->Level[0].Next) {
      if (b->Prev != prev) return testing::AssertionFailure() << "broken Prev";
      const int n = b->List->Count();
      if (n > 1280) return testing::AssertionFailure() << "bucket of " << n;
      // A bucket may be empty only when it is both the first and the last, that is, when the list
      // has no items.
      if (n == 0 && (b != list.First() || b != list.Last())) return testing::AssertionFailure() << "empty bucket";
      if (b->LevelCount < 1 || b->LevelCount > list.Level()) return testing::AssertionFailure() << "bad level count";
      for (int i = 0; i < n; ++i) seen.push_back(b->List->Get(i));
    }
    // After the loop prev is the last bucket met, so the list's own Last and the trailer's back
    // link must both name it.
    if (prev != list.Last() || list.Trailer()->Prev != prev) return testing::AssertionFailure() << "broken last";
    if (list.Header()->Level[0].Width != 0) return testing::AssertionFailure() << "header width";
    // Levels above the current one must lead from the header straight to the trailer, or a later
    // rise in level would start from stale links.
    for (int l = list.Level(); l < TUnrolledSkipList::kMaxLevel; ++l)
      if (list.Header()->Level[l].Next != list.Trailer()) return testing::AssertionFailure() << "unused level " << l;
    if (seen != model) {
      // Finds the first position that differs. If one list is just the start of the other, this is
      // the length of the shorter one.
      size_t k = 0;
      while (k < seen.size() && k < model.size() && seen[k] == model[k]) ++k;
      return testing::AssertionFailure() << "items differ from the model at " << k;
    }
    // IndexOf can be held to the exact position only because the model's items differ from one
    // another.
    for (int i = 0; i < int(model.size()); i += 97)
      if (list.IndexOf(model[i]) != i) return testing::AssertionFailure() << "IndexOf " << i;
    return testing::AssertionSuccess();
  }
};

}  // namespace

TEST(UnrolledSkipList, ANewListHasOneEmptyBucket) {
  TUnrolledSkipList l;
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(BucketSizes(l), (std::vector<int>{0}));
  EXPECT_EQ(l.First()->List->Capacity(), 1024);
  EXPECT_TRUE(l.IsConsistent());
  int index = -1;
  // A failed Find still sets the index to the place where the item would go, here 0, while IndexOf
  // answers -1.
  EXPECT_FALSE(l.Find(P(5), index, CompareInts));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(l.IndexOf(P(5)), -1);
}

TEST(UnrolledSkipList, IndexErrorsNameTheOperation) {
  TUnrolledSkipList l;
  Append(l, 3);
  struct Case { std::function<void()> call; const char* message; };
  // Insert also accepts the position after the last item, so with three items its range is 0-3
  // while the other calls have 0-2. The messages name TSmartList, not the class under test.
  const Case cases[] = {{[&] { l.Insert(4, P(9)); }, "TSmartList.Insert(4): index out of range 0-3"},
                        {[&] { l.Insert(-1, P(9)); }, "TSmartList.Insert(-1): index out of range 0-3"},
                        {[&] { l.Delete(3); }, "TSmartList.Delete(3): index out of range 0-2"},
                        {[&] { l.Get(3); }, "TSmartList.Get(3): index out of range 0-2"},
                        {[&] { l.Put(-1, P(9)); }, "TSmartList.Put(-1): index out of range 0-2"}};
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.message;
    } catch (const rtl::EAssertionFailed& e) {
      EXPECT_THAT(e.Message().toStdString(), testing::StartsWith(c.message));
    }
  }
  TUnrolledSkipList empty;
  // The range runs to Count - 1, so an empty list reports "0--1", which reads as 0 to -1.
  EXPECT_THAT(MessageOf([&] { empty.Get(0); }), testing::StartsWith("TSmartList.Get(0): index out of range 0--1"));
  EXPECT_THAT(MessageOf([&] { empty.Delete(0); }), testing::StartsWith("TSmartList.Delete(0): index out of range 0--1"));
  // The refused calls must have left the list as it was.
  EXPECT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Get(2), P(3));
}

TEST(UnrolledSkipList, BucketsSplitAtTheEndsAndInTheMiddle) {
  TUnrolledSkipList appended;
  // An append to a full last bucket starts a new one and leaves the 1024 items together, so a list
  // built by appending stays densely packed. An insertion at the front does the same on its side.
  Append(appended, 1025);
  EXPECT_EQ(BucketSizes(appended), (std::vector<int>{1024, 1}));
  EXPECT_TRUE(appended.IsConsistent());

  TUnrolledSkipList front;
  Append(front, 1024);
  front.Insert(0, P(-1));
  EXPECT_EQ(BucketSizes(front), (std::vector<int>{1, 1024}));
  EXPECT_EQ(front.Get(0), P(-1));
  EXPECT_EQ(front.Get(1), P(1));
  EXPECT_TRUE(front.IsConsistent());

  TUnrolledSkipList middle;
  Append(middle, 1024);
  for (int i = 0; i < 256; ++i) middle.Insert(1, P(-2));  // middle insertions grow the one bucket to 1280
  ASSERT_EQ(BucketSizes(middle), (std::vector<int>{1280}));
  EXPECT_EQ(middle.First()->List->Capacity(), 1280);
  // At 1280 the bucket can grow no more and is halved into 640 and 640. Position 1000 falls into
  // the second half at 1000 - 640 = 360, which makes that one 641.
  middle.Insert(1000, P(-3));
  EXPECT_EQ(BucketSizes(middle), (std::vector<int>{640, 641}));
  EXPECT_EQ(middle.Last()->List->Get(360), P(-3));
  EXPECT_EQ(middle.Get(1000), P(-3));
  EXPECT_TRUE(middle.IsConsistent());
}

TEST(UnrolledSkipList, DeletingTheOnlyItemKeepsOneEmptyBucket) {
  TUnrolledSkipList l;
  l.Add(P(7));
  EXPECT_EQ(l.Delete(0), P(7));
  EXPECT_EQ(l.Count(), 0);
  EXPECT_EQ(BucketSizes(l), (std::vector<int>{0}));
  EXPECT_TRUE(l.IsConsistent());
  l.Add(P(8));
  EXPECT_EQ(l.Get(0), P(8));

  // Emptying buckets from the end removes them one by one, and the levels they
  // raised fall back with them.
  TUnrolledSkipList tall;
  Append(tall, 100 * 1024);
  // Makes sure there are raised levels to fall back from; without them the check for level 1 below
  // would prove nothing.
  ASSERT_GT(tall.Level(), 1);
  while (tall.Count() > 1) tall.Delete(tall.Count() - 1);
  EXPECT_EQ(BucketSizes(tall), (std::vector<int>{1}));
  EXPECT_EQ(tall.Level(), 1);
  EXPECT_TRUE(tall.IsConsistent());
}

TEST(UnrolledSkipList, ThinBucketsJoinThePredecessorFirstThenTheSuccessor) {
  TUnrolledSkipList l;
  Append(l, 3 * 1024);
  // Sets up the limit case for a join with the predecessor: 313 + 200 is 513, and the deletion
  // below brings it to 512, which still joins. The second half starts with 314, ends at 513 and
  // must turn to the successor.
  ShrinkBucket(l, 1, 200);
  ShrinkBucket(l, 0, 313);
  ASSERT_EQ(BucketSizes(l), (std::vector<int>{313, 200, 1024}));
  const int at = BucketStart(l, 1) + 5;
  void* gone = l.Get(at);
  void* after = l.Get(at + 1);
  auto onJoined = l.GetEnumerator(ledReverse);
  // Counts down to position at + 10 inclusive, so the reverse enumerator stops on an item of the
  // bucket that is about to be joined.
  for (int i = l.Count() - 1; i >= at + 10; --i) onJoined->MoveNext();
  void* joinedItem = l.Get(at + 10);
  EXPECT_EQ(l.Delete(at), gone);
  EXPECT_EQ(BucketSizes(l), (std::vector<int>{512, 1024}));
  EXPECT_EQ(l.Get(at), after);
  EXPECT_TRUE(l.IsConsistent());
  EXPECT_EQ(onJoined->GetCurrent(), joinedItem);
  ASSERT_TRUE(onJoined->MoveNext());
  // The item was at at + 10 and moved to at + 9 with the deletion, so one step back is at + 8.
  EXPECT_EQ(onJoined->GetCurrent(), l.Get(at + 8));

  TUnrolledSkipList s;
  Append(s, 3 * 1024);
  ShrinkBucket(s, 1, 200);
  ShrinkBucket(s, 0, 314);
  while (BucketSizes(s)[2] > 300) s.Delete(s.Count() - 1);  // the end's fast path joins nothing
  ASSERT_EQ(BucketSizes(s), (std::vector<int>{314, 200, 300}));
  const int at2 = BucketStart(s, 1) + 5;
  void* after2 = s.Get(at2 + 1);
  // Enumerators in the joined bucket and in the one it joins keep their items.
  const int inJoined = BucketStart(s, 1) + 7;
  // The buckets start at 0, 314 and 514, which puts the deletion at 319, the enumerator in the
  // joined bucket at 321 and the two in the successor at 517.
  const int inSuccessor = BucketStart(s, 2) + 3;
  auto inT = s.GetEnumerator(ledForward);
  auto onSuccessor = s.GetEnumerator(ledForward);
  auto backOnSuccessor = s.GetEnumerator(ledReverse);
  for (int i = 0; i <= inJoined; ++i) inT->MoveNext();
  for (int i = 0; i <= inSuccessor; ++i) onSuccessor->MoveNext();
  for (int i = s.Count() - 1; i >= inSuccessor; --i) backOnSuccessor->MoveNext();
  void* itemInT = s.Get(inJoined);
  void* successorItem = s.Get(inSuccessor);
  ASSERT_EQ(onSuccessor->GetCurrent(), successorItem);
  ASSERT_EQ(backOnSuccessor->GetCurrent(), successorItem);
  s.Delete(at2);
  // 199 + 300 items. The joined items go in front of the successor's own, so the enumerators
  // already there must have their places inside the bucket moved along.
  EXPECT_EQ(BucketSizes(s), (std::vector<int>{314, 499}));
  EXPECT_EQ(s.Get(at2), after2);
  EXPECT_TRUE(s.IsConsistent());
  EXPECT_EQ(inT->GetCurrent(), itemInT);
  EXPECT_EQ(onSuccessor->GetCurrent(), successorItem);
  EXPECT_EQ(backOnSuccessor->GetCurrent(), successorItem);
  ASSERT_TRUE(onSuccessor->MoveNext());
  EXPECT_EQ(onSuccessor->GetCurrent(), s.Get(inSuccessor));  // one position earlier now
  ASSERT_TRUE(backOnSuccessor->MoveNext());
  // The item went from 517 to 516, so one step back is 515, two below the old position.
  EXPECT_EQ(backOnSuccessor->GetCurrent(), s.Get(inSuccessor - 2));
}

TEST(UnrolledSkipList, FindBisectsASortedList) {
  TUnrolledSkipList l;
  std::vector<intptr_t> model;
  // Gives 2, 2, 2, 4, 4, 4 and so on up to 4000. Odd values are therefore missing and even ones
  // come in threes.
  for (int i = 0; i < 6000; ++i) model.push_back(2 * (i / 3) + 2);  // every even value three times
  for (intptr_t v : model) l.Add(P(v));
  int index = -1;
  EXPECT_FALSE(l.Find(P(100000), index, CompareInts));
  EXPECT_EQ(index, l.Count());
  EXPECT_FALSE(l.Find(P(0), index, CompareInts));
  EXPECT_EQ(index, 0);
  // An odd step makes the probes alternate between odd and even, so hits and misses take turns.
  for (intptr_t probe = 1; probe < 4003; probe += 7) {
    const bool found = l.Find(P(probe), index, CompareInts);
    const auto lower = std::lower_bound(model.begin(), model.end(), probe) - model.begin();
    const auto upper = std::upper_bound(model.begin(), model.end(), probe) - model.begin();
    ASSERT_EQ(found, lower != upper) << probe;
    if (found) {
      // Among equal items Find may answer with any of them, so a hit is checked against the whole
      // run. A miss must give the exact place for an insertion.
      ASSERT_GE(index, lower) << probe;
      ASSERT_LT(index, upper) << probe;
    } else {
      ASSERT_EQ(index, lower) << probe;
    }
  }
}

// Rows are read one after another from the cached bucket's slots, which every
// change may move: after each change, reads in a row across the changed place,
// forwards and backwards, must see it. The list swings between 2000 and 7000
// items, so buckets split, wrap their rings and join.
TEST(UnrolledSkipList, ReadsInARowSeeEveryChange) {
  std::mt19937 rng(11);
  TUnrolledSkipList l;
  std::vector<void*> model;
  intptr_t next = 1;
  bool shrinking = false;
  for (int step = 0; step < 3000; ++step) {
    const int n = int(model.size());
    if (n > 7000) shrinking = true;
    if (n < 2000) shrinking = false;
    const unsigned op = rng() % 10;
    int at;
    // While growing, six in ten steps insert and three delete; while shrinking, two insert and
    // seven delete. The remaining tenth replaces an item in place.
    if (op < (shrinking ? 2u : 6u)) {
      at = int(rng() % (n + 1));
      l.Insert(at, P(next));
      model.insert(model.begin() + at, P(next++));
    } else if (op < 9) {
      at = int(rng() % n);
      ASSERT_EQ(l.Delete(at), model[at]);
      model.erase(model.begin() + at);
    } else {
      at = int(rng() % n);
      l.Put(at, P(next));
      model[at] = P(next++);
    }
    // 1400 is more than the 1280 items a bucket can hold, so the reads leave the changed bucket on
    // both sides wherever the list reaches that far.
    const int from = std::max(0, at - 1400);
    const int to = std::min(int(model.size()), at + 1400);
    for (int i = from; i < to; ++i) ASSERT_EQ(l.Get(i), model[i]) << "step " << step << " forwards at " << i;
    for (int i = to - 1; i >= from; --i) ASSERT_EQ(l.Get(i), model[i]) << "step " << step << " backwards at " << i;
  }
}

// Find and a one-bucket sort move the cache too; a sort may lay the bucket's
// ring out anew.
TEST(UnrolledSkipList, ReadsInARowAfterFindAndSort) {
  for (int n : {900, 5000}) {
    TUnrolledSkipList l;
    std::vector<intptr_t> values;
    // 7919 has no common factor with 900 or 5000, so this gives each even number from 2 to 2n
    // once, in mixed order. 900 items stay in one bucket, while 5000 need several.
    for (int i = 0; i < n; ++i) values.push_back(2 * ((i * 7919) % n) + 2);
    // Every item put in front or in the middle, so the buckets' rings wrap.
    for (int i = 0; i < n; ++i) l.Insert(i % 3 == 0 ? 0 : l.Count() / 2, P(values[i]));
    // Fills the cache before the sort, so that a sort which fails to refresh it is caught by the
    // reads below.
    for (int i = 0; i < n / 2; ++i) l.Get(i);
    l.Sort(CompareInts);
    std::sort(values.begin(), values.end());
    for (int i = 0; i < n; ++i) ASSERT_EQ(V(l.Get(i)), values[i]) << n << " sorted, at " << i;
    for (intptr_t probe = 1; probe < 2 * n + 3; probe += 97) {
      int index = -1;
      l.Find(P(probe), index, CompareInts);
      const int lower = int(std::lower_bound(values.begin(), values.end(), probe) - values.begin());
      // No value occurs twice, so a hit has one possible position and the lower bound is right for
      // hits and misses alike.
      ASSERT_EQ(index, lower) << n << " probe " << probe;
      for (int i = std::max(0, index - 1300); i < std::min(n, index + 1300); ++i)
        ASSERT_EQ(V(l.Get(i)), values[i]) << n << " probe " << probe << " at " << i;
    }
  }
}

// With the cache switched off, reads from several sorting threads at once only
// read the list, so each thread gets its own answers right.
TEST(UnrolledSkipList, ReadsWithTheCacheOffServeSeveralThreads) {
  TUnrolledSkipList l;
  for (int i = 0; i < 50000; ++i) l.Add(P(2 * i + 2));
  // Must come before the threads start and last until they are joined, since a cache shared by all
  // readers would be written by each of them.
  CacheSwitch off(false);
  // Each thread counts in its own element, so no lock is needed. The counts are read after the
  // joins.
  std::vector<int> wrong(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&l, &wrong, t] {
      std::mt19937 rng(t);
      for (int k = 0; k < 20000; ++k) {
        const int i = int(rng() % 50000);
        int index = -1;
        if (l.Get(i) != P(2 * i + 2)) ++wrong[t];
        if (!l.Find(P(2 * i + 2), index, CompareInts) || index != i) ++wrong[t];
        // 2i + 1 is not in the list and lies between the items at i - 1 and i, so the miss must
        // name i.
        if (l.Find(P(2 * i + 1), index, CompareInts) || index != i) ++wrong[t];
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST(UnrolledSkipList, EnumeratorsFollowTheirItem) {
  TUnrolledSkipList l;
  Append(l, 1024);
  auto f = l.GetEnumerator(ledForward);
  EXPECT_THROW(f->GetCurrent(), rtl::EAssertionFailed);  // before the first MoveNext
  for (int i = 0; i < 900; ++i) f->MoveNext();
  // 900 moves stop on the item at position 899, whose value is 900. The insertions at 10 push it
  // to 1155, which is in the second half when the bucket splits.
  ASSERT_EQ(f->GetCurrent(), P(900));
  for (int i = 0; i < 256; ++i) l.Insert(10, P(-1));
  l.Insert(100, P(-2));  // splits: the enumerator's item moves to the new bucket
  ASSERT_EQ(BucketSizes(l), (std::vector<int>{641, 640}));
  EXPECT_EQ(f->GetCurrent(), P(900));
  l.Delete(l.IndexOf(P(900)));  // a forward enumerator goes on with the following item
  ASSERT_TRUE(f->MoveNext());
  EXPECT_EQ(f->GetCurrent(), P(901));

  auto r = l.GetEnumerator(ledReverse);
  r->MoveNext();
  EXPECT_EQ(r->GetCurrent(), P(1024));
  l.Delete(l.Count() - 1);  // a reverse enumerator goes on with the previous item
  ASSERT_TRUE(r->MoveNext());
  EXPECT_EQ(r->GetCurrent(), P(1023));
}

TEST(UnrolledSkipList, RemovedBucketsPassTheirEnumeratorsOn) {
  TUnrolledSkipList l;
  Append(l, 1025);  // 1024 + 1
  auto f = l.GetEnumerator(ledForward);
  auto r = l.GetEnumerator(ledReverse);
  r->MoveNext();
  for (int i = 0; i < 1025; ++i) f->MoveNext();
  ASSERT_EQ(f->GetCurrent(), P(1025));
  l.Delete(1024);  // the last bucket empties and goes
  EXPECT_EQ(BucketSizes(l), (std::vector<int>{1024}));
  EXPECT_EQ(l.Get(1023), P(1024));  // the position cache no longer names the freed bucket
  // Both enumerators stood on the one item of the removed bucket. The forward one has nothing
  // after it, while the reverse one goes on into the bucket before.
  EXPECT_FALSE(f->MoveNext());
  ASSERT_TRUE(r->MoveNext());
  EXPECT_EQ(r->GetCurrent(), P(1024));

  TUnrolledSkipList front;
  Append(front, 1024);
  front.Insert(0, P(-1));  // a first bucket of one item
  auto back = front.GetEnumerator(ledReverse);
  for (int i = 0; i < 1025; ++i) back->MoveNext();
  ASSERT_EQ(back->GetCurrent(), P(-1));
  auto ahead = front.GetEnumerator(ledForward);
  ahead->MoveNext();
  // The same at the front: the first bucket goes, the reverse enumerator has reached the end of
  // its way, and the forward one continues with the next bucket.
  front.Delete(0);
  EXPECT_FALSE(back->MoveNext());
  ASSERT_TRUE(ahead->MoveNext());
  EXPECT_EQ(ahead->GetCurrent(), P(1));
}

TEST(UnrolledSkipList, ClearEndsLiveEnumeratorsAndTheyMayOutliveTheList) {
  rtl::Ref<IListEnumerator> survivor;
  {
    TUnrolledSkipList l;
    Append(l, 3000);
    auto f = l.GetEnumerator(ledForward);
    auto r = l.GetEnumerator(ledReverse);
    for (int i = 0; i < 1500; ++i) f->MoveNext();
    r->MoveNext();
    survivor = l.GetEnumerator(ledForward);
    survivor->MoveNext();
    // Ends all three enumerators, the one that outlives the list among them.
    l.Clear();
    EXPECT_EQ(BucketSizes(l), (std::vector<int>{0}));
    EXPECT_TRUE(l.IsConsistent());
    EXPECT_FALSE(f->MoveNext());
    EXPECT_FALSE(r->MoveNext());
    EXPECT_THROW(f->GetCurrent(), rtl::EAssertionFailed);
    Append(l, 5);
    // An ended enumerator stays ended when items are added again; only a new one walks them.
    EXPECT_FALSE(f->MoveNext());
    EXPECT_FALSE(r->MoveNext());
    auto fresh = l.GetEnumerator(ledForward);
    EXPECT_TRUE(fresh->MoveNext());
  }
  // The list is gone by now, so these calls must answer from the enumerator's own state.
  EXPECT_FALSE(survivor->MoveNext());
  EXPECT_THROW(survivor->GetCurrent(), rtl::EAssertionFailed);
}

TEST(UnrolledSkipList, SortIsStableAndRefusedWhileEnumeratorsLive) {
  // Items are pointers into a table of (key, serial) pairs; only the key is compared.
  struct Pair { int key, serial; };
  const uint64_t salt = 5;
  const int sizes[] = {2, 700, 5000, 40000};
  for (int run = 0; run < 8; ++run) {
    // Two runs for each size, the first without keys and the second with them.
    const int n = sizes[run / 2];
    const bool keys = run % 2 == 1;
    SCOPED_TRACE(testing::Message() << n << " keys " << keys);
    std::mt19937 rng(n);
    std::vector<Pair> pairs(n);
    // Only 50 different keys, so equal ones are frequent and a sort that is not stable shows. The
    // vector keeps its length from here on, because the list holds pointers into it.
    for (int i = 0; i < n; ++i) pairs[i] = {int(rng() % 50), i};
    TUnrolledSkipList l;
    if (keys) l.SetKeyFunction(SaltedKey, &salt);
    for (auto& p : pairs) l.Insert(rng() % (l.Count() + 1), &p);
    std::vector<Pair*> expect;
    // Insertions at random places separate the list's order from the serials, so the expected
    // result has to start from the list as it stands before the sort.
    for (int i = 0; i < n; ++i) expect.push_back(static_cast<Pair*>(l.Get(i)));
    // The keys are 0 to 49, so the difference cannot overflow.
    auto byKey = [](void* a, void* b) { return static_cast<Pair*>(a)->key - static_cast<Pair*>(b)->key; };
    std::stable_sort(expect.begin(), expect.end(), [](Pair* a, Pair* b) { return a->key < b->key; });
    {
      // Lives only in this block; once it is released the real sort below is allowed.
      auto e = l.GetEnumerator(ledForward);
      EXPECT_THAT(MessageOf([&] { l.Sort(byKey); }),
                  testing::StartsWith("TUnrolledSkipList.Sort: not allowed while enumerators still alive"));
    }
    l.Sort(byKey);
    std::vector<Pair*> got;
    for (int i = 0; i < n; ++i) got.push_back(static_cast<Pair*>(l.Get(i)));
    EXPECT_EQ(got, expect) << n;
    EXPECT_TRUE(l.IsConsistent());
    if (keys) {
      EXPECT_TRUE(KeysMatch(l, salt));
    }
    if (n > 1024) {
      std::vector<int> sizes = BucketSizes(l);
      // Sorting a long list packs it anew: every bucket is filled to 1024 and only the last may
      // hold fewer, so that one is left out.
      sizes.pop_back();
      EXPECT_TRUE(std::all_of(sizes.begin(), sizes.end(), [](int s) { return s == 1024; })) << n;
    }
  }
}

// A comparator that fails with anything but out of memory ends the sort with
// every item still there; out of memory once turns the sort to the in-place
// fallback, which finishes it.
TEST(UnrolledSkipList, AFailingComparatorLosesNoItem) {
  struct Case { int n, failAt; bool outOfMemory, keys; };
  // Sorting 5000 mixed items takes about 54000 comparisons or more and 900 items about 7500, so
  // calls 20000 and 3000 fail while the sort is under way.
  const Case cases[] = {{5000, 20000, false, false}, {5000, 20000, false, true}, {900, 3000, false, false},
                        {900, 3000, false, true},    {5000, 20000, true, true},  {900, 3000, true, true}};
  const uint64_t salt = 9;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " out of memory " << c.outOfMemory << " keys " << c.keys);
    TUnrolledSkipList l;
    if (c.keys) l.SetKeyFunction(SaltedKey, &salt);
    std::mt19937 rng(3);
    std::vector<void*> items;
    for (int i = 0; i < c.n; ++i) {
      items.push_back(P(1 + rng() % 100000));
      l.Add(items.back());
    }
    int calls = 0;
    auto failing = [&](void* a, void* b) {
      // Fails at exactly one call, so that the fallback can go on comparing afterwards. The
      // counter is captured by reference and stays shared if the comparator is copied.
      if (++calls == c.failAt) {
        if (c.outOfMemory) throw rtl::EOutOfMemory("Out of memory");
        throw rtl::EAbort("stop");
      }
      return CompareInts(a, b);
    };
    if (c.outOfMemory)
      l.Sort(failing);
    else
      EXPECT_THROW(l.Sort(failing), rtl::EAbort);
    ASSERT_EQ(l.Count(), c.n);
    EXPECT_TRUE(l.IsConsistent());
    if (c.keys) {
      EXPECT_TRUE(KeysMatch(l, salt));
    }
    std::vector<void*> after;
    for (int i = 0; i < l.Count(); ++i) after.push_back(l.Get(i));
    std::sort(items.begin(), items.end());
    if (c.outOfMemory) {
      // Here the sort finished, so the order counts too. After an abort the order is left open,
      // and both sides are sorted to compare just which items are there.
      EXPECT_EQ(after, items);
    } else {
      std::sort(after.begin(), after.end());
      EXPECT_EQ(after, items);
    }
  }
}

TEST(UnrolledSkipList, AgreesWithAVectorUnderRandomChangesAndLiveEnumerators) {
  struct Case { bool cache, keys; unsigned seed; };
  // Covers the four combinations of cache and keys, each with its own seed.
  const Case cases[] = {{true, false, 1}, {false, false, 2}, {true, true, 3}, {false, true, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "cache " << c.cache << " keys " << c.keys);
    // Declared before the adapter, so the list is both created and destroyed under this setting.
    CacheSwitch sw(c.cache);
    SkipListAdapter a;
    if (c.keys) a.list.SetKeyFunction(SaltedKey, &a.salt);
    list_model::Run(a, c.seed, 60000, 1000, 1500, 9000);
  }
}

// Each way a bucket's items change, with keys on: the keys must change with them.
TEST(UnrolledSkipList, KeysFollowTheirItemsThroughSplitsJoinsAndRemovals) {
  const uint64_t salt = 77;
  // Each case names a change, makes it on an empty list whose keys are already on, and gives the
  // bucket sizes that prove the intended path was taken.
  struct Case {
    const char* name;
    std::function<void(TUnrolledSkipList&)> change;
    std::vector<int> sizes;
  };
  const Case cases[] = {
      {"split at the end", [](TUnrolledSkipList& l) { Append(l, 1025); }, {1024, 1}},
      {"split at the front",
       [](TUnrolledSkipList& l) {
         Append(l, 1024);
         l.Insert(0, P(-1));
       },
       {1, 1024}},
      {"front inserts into a wrapping ring",
       [](TUnrolledSkipList& l) {
         Append(l, 500);
         for (int i = 0; i < 300; ++i) l.Insert(0, P(-i - 1));
         // Removing the last item makes LastKey change as well; 500 + 300 - 1 leaves 799.
         l.Delete(l.Count() - 1);
       },
       {799}},
      {"split in the middle",
       [](TUnrolledSkipList& l) {
         Append(l, 1024);
         // These 256 items differ from one another, so a key moved to the wrong neighbour is
         // noticed.
         for (int i = 0; i < 256; ++i) l.Insert(1, P(-2 - i));
         l.Insert(1000, P(-3));
       },
       {640, 641}},
      {"join into the predecessor",
       [](TUnrolledSkipList& l) {
         Append(l, 3 * 1024);
         ShrinkBucket(l, 1, 200);
         ShrinkBucket(l, 0, 313);
         // The same layout as in the join test above: 313 + 199 makes 512, so the keys have to be
         // added behind the predecessor's. The next case ends at 513 and puts them in front of the
         // successor's.
         l.Delete(BucketStart(l, 1) + 5);
       },
       {512, 1024}},
      {"join into the successor",
       [](TUnrolledSkipList& l) {
         Append(l, 3 * 1024);
         ShrinkBucket(l, 1, 200);
         ShrinkBucket(l, 0, 314);
         while (BucketSizes(l)[2] > 300) l.Delete(l.Count() - 1);
         l.Delete(BucketStart(l, 1) + 5);
       },
       {314, 499}},
      {"the last bucket removed",
       [](TUnrolledSkipList& l) {
         Append(l, 1025);
         l.Delete(1024);
       },
       {1024}},
      {"the first bucket removed",
       [](TUnrolledSkipList& l) {
         Append(l, 1024);
         l.Insert(0, P(-1));
         // The front insertion had made a bucket of its own, which this deletion empties.
         l.Delete(0);
       },
       {1024}},
      {"puts at both ends of buckets",
       [](TUnrolledSkipList& l) {
         Append(l, 2100);
         // These are the first and last positions of each of the three buckets. A replacement at a
         // bucket's last position must change LastKey along with the key.
         for (int i : {0, 1023, 1024, 2047, 2048, 2099}) l.Put(i, P(-i - 10));
       },
       {1024, 1024, 52}},
      {"the only item deleted", [](TUnrolledSkipList& l) {
         l.Add(P(5));
         // The bucket that stays must still have its key list, now empty, and a LastKey of 0.
         l.Delete(0);
       },
       {0}},
      {"cleared", [](TUnrolledSkipList& l) {
         Append(l, 3000);
         l.Clear();
         // Shows that clearing keeps the key function: the new item gets a key without another
         // call to SetKeyFunction.
         l.Add(P(9));
       },
       {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TUnrolledSkipList l;
    l.SetKeyFunction(SaltedKey, &salt);
    c.change(l);
    EXPECT_EQ(BucketSizes(l), c.sizes);
    EXPECT_TRUE(KeysMatch(l, salt));
  }
}

TEST(UnrolledSkipList, KeysTurnOnAndOffAndFollowTheirFunction) {
  TUnrolledSkipList l;
  // Several buckets, some with wrapped rings.
  for (int i = 0; i < 5000; ++i) l.Insert(i % 3 == 0 ? 0 : l.Count() / 2, P(i + 1));
  // A bucket holds at most 1280 items, so 5000 need four or more.
  ASSERT_GT(BucketSizes(l).size(), 3u);
  EXPECT_TRUE(NoKeys(l));

  uint64_t salt = 1;
  // Turning keys on for a filled list computes them for the items already there.
  l.SetKeyFunction(SaltedKey, &salt);
  EXPECT_TRUE(l.HasKeys());
  EXPECT_TRUE(KeysMatch(l, salt));

  // The function now answers otherwise: the kept keys are stale until refreshed.
  salt = 2;
  // The consistency check asks the function again and compares, so it notices the changed salt
  // although no item has moved.
  EXPECT_FALSE(l.IsConsistent());
  l.RefreshKeys();
  EXPECT_TRUE(KeysMatch(l, salt));

  // Another context while keys are on computes every key again.
  uint64_t other = 3;
  l.SetKeyFunction(SaltedKey, &other);
  EXPECT_TRUE(KeysMatch(l, other));

  // A null function turns keys off and must drop the ones already kept.
  l.SetKeyFunction(nullptr, nullptr);
  EXPECT_TRUE(NoKeys(l));
  // Insertions, a deletion and a replacement while keys are off must not bring any back.
  for (int i = 0; i < 2000; ++i) l.Insert(int(i * 7919 % (l.Count() + 1)), P(-i - 1));
  l.Delete(10);
  l.Put(3, P(-9999));
  EXPECT_TRUE(NoKeys(l));

  // Keys come back for the items as they are now, including those added while keys were off.
  l.SetKeyFunction(SaltedKey, &salt);
  EXPECT_TRUE(KeysMatch(l, salt));
  l.Clear();
  // Clear removes the items but leaves keys turned on, so the appended ones are covered at once.
  EXPECT_TRUE(l.HasKeys());
  Append(l, 1500);
  EXPECT_TRUE(KeysMatch(l, salt));
}
