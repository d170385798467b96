#include "rtl/delegate.h"
#include "rtl/ref.h"

#include <gtest/gtest.h>

namespace {
struct Listener {
  int hits = 0;
  void OnA(int n) { hits += n; }
  void OnB(int n) { hits -= n; }
};
struct Counted : rtl::RefCounted {
  static inline int alive = 0;
  Counted() { ++alive; }
  ~Counted() override { --alive; }
};
}  // namespace

TEST(Delegate, EqualOnlyForSameObjectAndMethod) {
  Listener x, y;
  auto a = rtl::MakeDelegate(&x, &Listener::OnA);
  EXPECT_EQ(a, rtl::MakeDelegate(&x, &Listener::OnA));
  EXPECT_FALSE(a == rtl::MakeDelegate(&x, &Listener::OnB));
  EXPECT_FALSE(a == rtl::MakeDelegate(&y, &Listener::OnA));
  a(5);
  EXPECT_EQ(x.hits, 5);
  EXPECT_FALSE(rtl::Delegate<void(int)>());
}

TEST(Ref, FreesAtTheLastRelease) {
  {
    rtl::Ref<Counted> a = rtl::MakeRef<Counted>();
    rtl::Ref<Counted> b = a;
    EXPECT_EQ(a->RefCount(), 2);
    a.reset();
    EXPECT_EQ(Counted::alive, 1);
  }
  EXPECT_EQ(Counted::alive, 0);
}
