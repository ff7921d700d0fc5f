/*
 * Checks that ScopeExit runs its function exactly once when a scope ends, not at all after
 * Dismiss, and also when a lambda returns early.
 */
#include "common/platform/scope_exit.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

TEST(ScopeExit, RunsOnceWhenTheScopeEndsUnlessDismissed) {
  int runs = 0;
  {
    ScopeExit count([&] { ++runs; });
  }
  EXPECT_EQ(runs, 1);
  {
    ScopeExit count([&] { ++runs; });
    count.Dismiss();
  }
  EXPECT_EQ(runs, 1);
  auto leaveEarly = [&](bool early) {
    ScopeExit count([&] { ++runs; });
    if (early) return;
    runs += 10;
  };
  leaveEarly(true);
  // Only the early return's run is added: 1 + 1 = 2, since the += 10 is never reached.
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace kavrel
