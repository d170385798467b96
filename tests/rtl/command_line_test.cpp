/*
 * Tests the lookup of command-line switches and arguments. A scope object puts a made-up argument
 * list in place, the lookup functions are asked about it, and the end of the scope brings the
 * previous list back. Element 0 is the program name and is not searched. A switch matches when one
 * "-" or "/" is followed by the whole name, whatever the case of its ASCII letters.
 */
#include "rtl/command_line.h"

#include <gtest/gtest.h>

#include "vyx_test.h"

using rtl::ScopedCommandLine;

TEST(CommandLine, SwitchValueIsTheNextArgument) {
  struct Case {
    QStringList arguments;
    bool found;
    const char* value;
  };
  const Case cases[] = {
      {{"prog", "-maxsortingthreads", "4"}, true, "4"},
      {{"prog", "/MAXSORTINGTHREADS", "4"}, true, "4"},
      {{"prog", "-MaxSortingThreads", "x"}, true, "x"},
      {{"prog", "-a", "-maxsortingthreads", "2", "-maxsortingthreads", "3"}, true, "2"},  // the first wins
      {{"prog", "-maxsortingthreads"}, false, ""},                                        // last: no value
      {{"prog", "maxsortingthreads", "4"}, false, ""},                                    // no prefix
      {{"prog", "--maxsortingthreads", "4"}, false, ""},
      {{"prog", "-maxsortingthread", "4"}, false, ""},
      {{"prog", "-maxsortingthreadsx", "4"}, false, ""},
      {{"-maxsortingthreads", "4"}, false, ""},  // the program itself is not an argument
      {{}, false, ""},
  };
  for (const auto& c : cases) {
    ScopedCommandLine scope(c.arguments);
    // Starts empty, so the rows that find nothing also check that no text was written.
    QString value;
    EXPECT_EQ(rtl::FindCmdLineSwitch("maxsortingthreads", value), c.found) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(value, QString::fromUtf8(c.value)) << c.arguments.join(' ').toStdString();
  }
}

TEST(CommandLine, SwitchWithoutValueMayBeLast) {
  ScopedCommandLine scope({"prog", "-x", "/Debug"});
  EXPECT_TRUE(rtl::FindCmdLineSwitch("debug"));
  EXPECT_TRUE(rtl::FindCmdLineSwitch("X"));
  EXPECT_FALSE(rtl::FindCmdLineSwitch("prog"));
  QString value;
  // The form with a value needs an argument after the switch; "/Debug" is last, so it fails where
  // the plain form succeeds.
  EXPECT_FALSE(rtl::FindCmdLineSwitch("debug", value));
}

TEST(CommandLine, OnlyAsciiLettersFold) {
  // Switch names are ASCII; a locale's folding of other letters must not apply.
  EXPECT_TRUE(rtl::IsCmdLineSwitch("-ABC", "abc"));
  EXPECT_FALSE(rtl::IsCmdLineSwitch(QString::fromUtf8("-ПУСК"), QString::fromUtf8("пуск")));
}

TEST(CommandLine, ScopeRestoresThePreviousArguments) {
  ScopedCommandLine outer({"prog", "a", "b"});
  {
    ScopedCommandLine inner({"prog"});
    EXPECT_EQ(rtl::ParamCount(), 0);
  }
  EXPECT_EQ(rtl::ParamCount(), 2);
  EXPECT_EQ(rtl::ParamStr(2), QString("b"));
  // An index past either end gives an empty string and raises nothing.
  EXPECT_EQ(rtl::ParamStr(3), QString());
  EXPECT_EQ(rtl::ParamStr(-1), QString());
}
