/*
 * Checks two helpers tied to a scope: a guard that runs a callable when its block is left, and a
 * bracket that calls BeginUpdate when built and EndUpdate when destroyed. The counters live
 * outside the inner blocks, so they are read after the destructors have run.
 */
#include "rtl/scope_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Updates {
  int begun = 0, ended = 0;
  bool endRaises = false;
  void BeginUpdate() { ++begun; }
  void EndUpdate() {
    // Counts before it may throw, so a failing end still shows as a call.
    ++ended;
    if (endRaises) throw std::runtime_error("end");
  }
};

}  // namespace

TEST(ScopeGuard, RunsOnEveryWayOutUnlessCancelled) {
  int runs = 0;
  { rtl::ScopeGuard g([&] { ++runs; }); }
  EXPECT_EQ(runs, 1);
  {
    rtl::ScopeGuard g([&] { ++runs; });
    g.Cancel();
  }
  EXPECT_EQ(runs, 1);
  EXPECT_THROW(
      {
        rtl::ScopeGuard g([&] { ++runs; });
        throw std::runtime_error("body");
      },
      std::runtime_error);
  EXPECT_EQ(runs, 2);
}

TEST(ScopeGuard, TheBodysErrorWinsOverTheCleanupsAndACleanupErrorAloneEscapes) {
  try {
    // This cleanup runs while the body's error is unwinding; an exception leaving the destructor
    // then would end in std::terminate.
    rtl::ScopeGuard g([] { throw std::logic_error("cleanup"); });
    throw std::runtime_error("body");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "body");
  }
  EXPECT_THROW({ rtl::ScopeGuard g([] { throw std::logic_error("cleanup"); }); }, std::logic_error);
}

TEST(UpdateBracket, PairsBeginWithEndAlsoOnAnError) {
  Updates u;
  { const rtl::UpdateBracket bracket(u); }
  EXPECT_EQ(u.begun, 1);
  EXPECT_EQ(u.ended, 1);
  EXPECT_THROW(
      {
        const rtl::UpdateBracket bracket(&u);
        throw std::runtime_error("body");
      },
      std::runtime_error);
  EXPECT_EQ(u.ended, 2);
  u.endRaises = true;
  EXPECT_THROW({ const rtl::UpdateBracket bracket(u); }, std::runtime_error);
  EXPECT_EQ(u.ended, 3);
}
