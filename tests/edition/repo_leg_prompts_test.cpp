// The halves of the designed second-leg label of the CCP REPO orders.
#include "edition/repo_leg_prompts.h"

#include <gtest/gtest.h>

namespace edition {
namespace {

TEST(RepoLegPrompts, TheDesignTextSplitsAtItsBar) {
  struct Case {
    const char* design;
    const char* benchmark;
    const char* returnDate;
  };
  const Case cases[] = {
      {"Benchmark: %s (%s)|Settle date: %s", "Benchmark: %s (%s)", "Settle date: %s"},
      // No bar: the whole text is the date line, the benchmark prompt stays.
      {"Return date: %s", "kept", "Return date: %s"},
      {"Benchmark: %s (%s)|", "Benchmark: %s (%s)", ""},
      // Only the first bar splits.
      {"a|b|c", "a", "b|c"},
  };
  for (const Case& c : cases) {
    QString benchmark = QStringLiteral("kept"), returnDate = QStringLiteral("old");
    SplitSecondLegPrompt(QString::fromLatin1(c.design), benchmark, returnDate);
    EXPECT_EQ(benchmark.toStdString(), c.benchmark) << c.design;
    EXPECT_EQ(returnDate.toStdString(), c.returnDate) << c.design;
  }
}

}  // namespace
}  // namespace edition
