// The call log: one line a record, numbered, kept in memory up to its limit.
#include "library/call_log.h"

#include <gtest/gtest.h>

namespace {

using namespace sim;

TEST(CallLog, MemoryKeepsTheLatestRecordsWithTheirNumbers) {
  CallLog log(3);
  for (int i = 0; i < 5; ++i) log.Append({0, "ZynRefresh", 0, "tab\there", i, 1, 2});
  EXPECT_EQ(log.Text(0),
            "3\tZynRefresh\t0\ttab here\t2\t1\t2\n"
            "4\tZynRefresh\t0\ttab here\t3\t1\t2\n"
            "5\tZynRefresh\t0\ttab here\t4\t1\t2\n");
  EXPECT_EQ(log.Text(4), "5\tZynRefresh\t0\ttab here\t4\t1\t2\n");
  EXPECT_EQ(log.Records().front().Seq, 3);
}

}  // namespace
