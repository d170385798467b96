/*
 * Checks a pointer hash keyed by 32-bit unsigned numbers, from its bucket arithmetic up to long
 * random use. A key's bucket is its low bits under the mask, and each bucket is an array kept
 * sorted by key. The small tests pick keys that fall into one chosen bucket and then look at that
 * bucket directly; the last one runs the same operations on the hash and on a std::map and
 * compares the answers.
 */
#include "table/containers/cardinal_hash.h"

#include "rtl/exceptions.h"
#include "vyx_test.h"
#include "pointer_items.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace table;
using namespace pointer_items;

TEST(CardinalHash, BucketCountIsAPowerOfTwo) {
  struct Case { int count; int buckets; uint32_t mask; };
  // Counts below one still give one bucket, and the mask is the bucket count less one, so 8
  // buckets give 7.
  const Case cases[] = {{-3, 1, 0}, {0, 1, 0}, {1, 1, 0}, {2, 2, 1}, {8, 8, 7}, {1024, 1024, 1023}};
  for (const auto& c : cases) {
    TCardinalHash h(c.count);
    EXPECT_EQ(h.BucketCount(), c.buckets) << c.count;
    EXPECT_EQ(h.BucketMask(), c.mask) << c.count;
  }
  for (int bad : {3, 6, 1000}) {
    try {
      TCardinalHash h(bad);
      ADD_FAILURE() << bad;
    } catch (const rtl::EAssertionFailed& e) {
      EXPECT_THAT(e.Message().toStdString(), testing::StartsWith("Bucket number should be power of 2")) << bad;
    }
  }
}

TEST(CardinalHash, KeysOfOneBucketStayInKeyOrderWhateverThePutOrder) {
  // With mask 7 these keys share bucket 3, as 11 & 7 and 19 & 7 are both 3.
  const uint32_t orders[][3] = {{3, 11, 19}, {19, 11, 3}, {11, 3, 19}, {19, 3, 11}};
  for (const auto& order : orders) {
    TCardinalHash h(8);
    for (uint32_t k : order) h.Put(k, P(k + 100));
    ASSERT_EQ(h.BucketUsed(3), 3);
    for (int b = 0; b < 8; ++b) EXPECT_EQ(h.BucketUsed(b), b == 3 ? 3 : 0);
    EXPECT_EQ(h.BucketItem(3, 0).Code, 3u);
    EXPECT_EQ(h.BucketItem(3, 1).Code, 11u);
    EXPECT_EQ(h.BucketItem(3, 2).Code, 19u);
    EXPECT_EQ(h.Get(11), P(111));
  }
}

TEST(CardinalHash, PutReplacesAndTheCacheNeverAnswersStale) {
  TCardinalHash h(4);
  h.Put(5, P(1));
  h.Put(5, P(2));
  EXPECT_EQ(h.Count(), 1);
  EXPECT_EQ(h.Get(5), P(2));

  // A cached miss, then a Put of that key.
  EXPECT_EQ(h.Get(7), nullptr);
  h.Put(7, P(3));
  EXPECT_EQ(h.Get(7), P(3));
  // A cached hit, then a Remove and a replacing Put.
  h.Remove(7);
  EXPECT_EQ(h.Get(7), nullptr);
  h.Put(5, P(4));
  EXPECT_EQ(h.Get(5), P(4));
  h.Remove(12345);  // absent: nothing happens
  EXPECT_EQ(h.Count(), 1);
}

TEST(CardinalHash, BucketsGrowBySixteenAndClearGivesStorageBack) {
  TCardinalHash h(2);
  // Two buckets split keys by their lowest bit, so the 16 even keys 0 to 30 fill bucket 0 exactly
  // and the later key 100 is its 17th.
  for (uint32_t i = 0; i < 16; ++i) h.Put(i * 2, P(i + 1));
  EXPECT_EQ(h.BucketLength(0), 16);
  h.Put(100, P(99));
  EXPECT_EQ(h.BucketLength(0), 32);
  EXPECT_EQ(h.BucketUsed(0), 17);
  h.Remove(100);
  EXPECT_EQ(h.BucketLength(0), 32);  // removals never shrink a bucket
  h.Clear();
  EXPECT_EQ(h.Count(), 0);
  EXPECT_EQ(h.BucketLength(0), 0);
  EXPECT_EQ(h.Get(2), nullptr);
  EXPECT_EQ(h.BucketCount(), 2);
}

// Keys above 2^31 exercise the unsigned order of a bucket.
TEST(CardinalHash, AgreesWithAMapOverRandomOperations) {
  std::mt19937 rng(7);
  TCardinalHash h(16);
  std::map<uint32_t, void*> model;
  auto key = [&] {
    const uint32_t small = rng() % 300;
    // The top bit leaves the bucket alone: 5 and 2147483653 both go to bucket 5 of 16, where a
    // signed comparison would put the larger key first.
    return rng() % 2 ? small : small | 0x80000000u;
  };
  for (int step = 0; step < 30000; ++step) {
    const uint32_t k = key();
    switch (rng() % 3) {
      case 0: {
        void* v = P(rng() | 1);
        h.Put(k, v);
        model[k] = v;
        break;
      }
      case 1:
        h.Remove(k);
        model.erase(k);
        break;
      default: {
        auto it = model.find(k);
        ASSERT_EQ(h.Get(k), it == model.end() ? nullptr : it->second) << step;
        // The repeated lookup can be answered from what the first one cached, for a miss as well
        // as for a hit.
        ASSERT_EQ(h.Get(k), it == model.end() ? nullptr : it->second) << step;
      }
    }
  }
  ASSERT_EQ(h.Count(), int(model.size()));
  for (int b = 0; b < h.BucketCount(); ++b)
    for (int i = 1; i < h.BucketUsed(b); ++i) ASSERT_LT(h.BucketItem(b, i - 1).Code, h.BucketItem(b, i).Code);
}
