/*
 * Checks, from small tables, how a hint text is split and which command line arguments switch
 * debugging on.
 */
#include "foundation/application/base_utils.h"

#include "rtl/command_line.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

namespace foundation {

TEST(BaseUtils, HintPart) {
  struct Case { const char* text; const char* first; const char* second; };
  // The split is at the first bar: "a|b|c" gives "a" and "b|c". Without a bar both parts are the
  // whole text.
  const Case cases[] = {
      {"Save|Save the layout", "Save", "Save the layout"},
      {"Save", "Save", "Save"},
      {"|Only long", "", "Only long"},
      {"a|b|c", "a", "b|c"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HintPart(QString::fromUtf8(c.text), false), QString::fromUtf8(c.first)) << c.text;
    EXPECT_EQ(HintPart(QString::fromUtf8(c.text), true), QString::fromUtf8(c.second)) << c.text;
  }
}

TEST(BaseUtils, DebugSwitch) {
  struct Case { QStringList args; bool debug; };
  // The whole argument has to match, in any case, after "-" or "/".
  const Case cases[] = {
      {{"prog", "-debug"}, true},  {{"prog", "/DEBUG"}, true}, {{"prog", "-Debug", "x"}, true},
      {{"prog", "debug"}, false},  {{"prog", "-debugger"}, false}, {{"prog"}, false},
  };
  for (const auto& c : cases) {
    rtl::ScopedCommandLine args(c.args);
    EXPECT_EQ(ReadDebugSwitch(), c.debug) << c.args.join(' ').toStdString();
  }
  EXPECT_FALSE(DebuggerPresent());
}

}  // namespace foundation
