/*
 * Tests a delegate, which binds an object to one of its methods, and a counted reference, which
 * destroys its object when the last holder lets go.
 */
#include "rtl/delegate.h"
#include "rtl/ref.h"

#include <gtest/gtest.h>

namespace {
struct Listener {
  int fHits = 0;
  void OnA(int Amount) { fHits += Amount; }
  void OnB(int Amount) { fHits -= Amount; }
};
struct Counted : rtl::RefCounted {
  // One count shared by the instances, so a test can see the moment an object is destroyed.
  static inline int fAlive = 0;
  Counted() { ++fAlive; }
  ~Counted() override { --fAlive; }
};
}  // namespace

TEST(Delegate, EqualOnlyForSameObjectAndMethod) {
  Listener x, y;
  auto a = rtl::MakeDelegate(&x, &Listener::OnA);
  EXPECT_EQ(a, rtl::MakeDelegate(&x, &Listener::OnA));
  EXPECT_FALSE(a == rtl::MakeDelegate(&x, &Listener::OnB));
  EXPECT_FALSE(a == rtl::MakeDelegate(&y, &Listener::OnA));
  a(5);
  EXPECT_EQ(x.fHits, 5);
  EXPECT_FALSE(rtl::Delegate<void(int)>());
}

TEST(Ref, FreesAtTheLastRelease) {
  {
    rtl::Ref<Counted> a = rtl::MakeRef<Counted>();
    rtl::Ref<Counted> b = a;
    EXPECT_EQ(a->RefCount(), 2);
    a.reset();
    // b still holds the object here; it goes when the block ends.
    EXPECT_EQ(Counted::fAlive, 1);
  }
  EXPECT_EQ(Counted::fAlive, 0);
}
