/*
 * Checks that GetSysInfo answers 0 for known and unknown kinds until a source is set, then passes
 * on its values, and answers 0 again once it is emptied.
 */
#include <gtest/gtest.h>

#include "foundation/telemetry/sys_info.h"

using namespace foundation;

TEST(SysInfo, EveryKindIsZeroUntilASourceIsInstalled) {
  for (int kind : {0, kSysInfoPhysicalMemory, kSysInfoMemoryLoad, 99}) EXPECT_EQ(GetSysInfo(kind), 0) << kind;
  SetSysInfoSource([](int Kind) { return Kind == kSysInfoMemoryLoad ? int64_t(95) : int64_t(0); });
  EXPECT_EQ(GetSysInfo(kSysInfoMemoryLoad), 95);
  EXPECT_EQ(GetSysInfo(kSysInfoPhysicalMemory), 0);
  SetSysInfoSource({});
  EXPECT_EQ(GetSysInfo(kSysInfoMemoryLoad), 0);
}
