/*
 * Checks how a password is taken from quoted text, a file or a command-line switch, and how its
 * traces are wiped from memory and from the process's arguments. Most tests call one function
 * directly. The switch takes two tests: PasswordArgument starts this program again through
 * RunChildTest with the password as a real argument, and the LogonTest case does its checks inside
 * that child.
 */
#include "connection/dialogs/password_argument.h"

#include "connection/dialogs/secret_text.h"
#include "logon_test_helpers.h"
#include "rtl/command_line.h"
#include "vyx_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using connection::DequotedText;
using connection::ReadPasswordFile;

namespace {

QByteArray ProcCmdline() {
  QFile f(QStringLiteral("/proc/self/cmdline"));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList ProcArguments() {
  QStringList arguments;
  for (const QByteArray& a : ProcCmdline().split('\0')) arguments << QString::fromLocal8Bit(a);
  // The kernel ends each argument with a zero byte, the last one included, so splitting leaves an
  // empty item at the end.
  if (!arguments.isEmpty() && arguments.last().isEmpty()) arguments.removeLast();
  return arguments;
}

void WriteWithMode(const QString& Path, const QByteArray& Bytes, mode_t Mode) {
  settings_test::WriteFile(Path, Bytes);
  // The mode is set after writing because the mode a new file gets depends on the umask.
  ASSERT_EQ(::chmod(QFile::encodeName(Path).constData(), Mode), 0);
}

// Nine characters, so the cut to ten in the child test leaves it whole. The quote inside is not a
// leading one and must come through unchanged.
constexpr const char* kChildPassword = "S3cret'Pw";

}  // namespace

TEST(DequotedText, UnquotesWithTheLeadingQuote) {
  struct Case {
    const char* value;
    const char* expect;
  };
  // The first character decides. A quote there is the delimiter, a doubled one inside gives one
  // quote, and the next lone one ends the text, so "ab"cd gives ab. Without a leading quote the
  // text stays as it is.
  const Case cases[] = {
      {"plain", "plain"},        {"\"quoted\"", "quoted"},   {"'single'", "single"},
      {"\"a\"\"b\"", "a\"b"},    {"'it''s'", "it's"},        {"\"unclosed", "unclosed"},
      {"\"ab\"cd", "ab"},        {"'mixed\"'", "mixed\""},   {"\"\"", ""},
      {"\"", ""},                {"in\"side\"", "in\"side\""},
  };
  for (const Case& c : cases) EXPECT_EQ(DequotedText(QString::fromUtf8(c.value)), QString::fromUtf8(c.expect)) << c.value;
}

TEST(PasswordFile, OnlyAPrivateRegularFileOfTheUserIsRead) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good");
  WriteWithMode(good, "Pw1\nsecond line\n", 0600);
  WriteWithMode(dir.filePath("crlf"), "Pw2\r\n", 0600);
  WriteWithMode(dir.filePath("bare"), "Pw3", 0400);
  WriteWithMode(dir.filePath("group"), "Pw4\n", 0640);
  WriteWithMode(dir.filePath("others"), "Pw5\n", 0604);
  WriteWithMode(dir.filePath("groupwrite"), "Pw6\n", 0620);
  // The mode is acceptable, and bare shows that a missing line end is too, so the length is what
  // must get this file refused.
  WriteWithMode(dir.filePath("long"), QByteArray(5000, 'x'), 0600);
  ASSERT_TRUE(QFile::link(good, dir.filePath("link")));
  QDir(dir.path()).mkdir("folder");
  ::chmod(QFile::encodeName(dir.filePath("folder")).constData(), 0700);

  struct Case {
    const char* name;
    bool read;
    const char* password;
  };
  const Case cases[] = {
      {"good", true, "Pw1"},      {"crlf", true, "Pw2"},     {"bare", true, "Pw3"},
      {"group", false, ""},       {"others", false, ""},     {"groupwrite", false, ""},
      {"long", false, ""},        {"link", false, ""},       {"folder", false, ""},
      {"missing", false, ""},
  };
  for (const Case& c : cases) {
    // The old value shows that a refusal empties the password and does not leave the caller's
    // earlier text in place.
    QString password = QStringLiteral("stale");
    QString reason;
    EXPECT_EQ(ReadPasswordFile(dir.filePath(c.name), password, reason), c.read) << c.name;
    EXPECT_EQ(password, QString::fromUtf8(c.password)) << c.name;
    EXPECT_EQ(reason.isEmpty(), c.read) << c.name;
  }
}

TEST(SecretText, WipeReachesEveryCopySharingTheBuffer) {
  QString secret = QString::fromUtf8("hunter2");
  const QString copy = secret;
  // QString copies share one buffer until one is changed. An ordinary write would detach first and
  // leave the password intact in the other copy.
  connection::WipeText(secret);
  EXPECT_TRUE(secret.isEmpty());
  ASSERT_EQ(copy.size(), 7);
  for (QChar c : copy) EXPECT_EQ(c.unicode(), 0);
  // A literal lives in read-only memory: it is only let go of.
  QString literal = QStringLiteral("literal");
  connection::WipeText(literal);
  EXPECT_TRUE(literal.isEmpty());
}

// Run by the test below in a process of its own, whose real command line
// carries the password; skipped in an ordinary run.
TEST_F(LogonTest, ChildReadsThePasswordSwitchAndScrubsItsCommandLine) {
  if (!qEnvironmentVariableIsSet("VYX_CHILD_ROLE")) GTEST_SKIP() << "runs only as the child of the test below";
  // Without this the absence checks further down could pass for a password that was never there.
  ASSERT_TRUE(ProcCmdline().contains(kChildPassword));
  rtl::ScopedCommandLine line(ProcArguments());
  // The dialog is never shown: its result is already mrOk when CreateDialog returns, so the
  // command line must be in place before this.
  auto dialog = CreateDialog();
  EXPECT_EQ(dialog->result(), forms::mrOk);
  EXPECT_EQ(dialog->Results().Password, QString::fromUtf8(kChildPassword).left(10));
  const QByteArray after = ProcCmdline();
  EXPECT_FALSE(after.contains(kChildPassword));
  // The first six characters are looked for as well, so a password overwritten only in part is
  // caught.
  EXPECT_FALSE(after.contains("S3cret"));
  EXPECT_TRUE(after.contains("-password"));
  EXPECT_TRUE(after.contains("TRADER1"));
}

TEST(PasswordArgument, ProcessCommandLineNoLongerHoldsThePasswordOnceRead) {
  QString output;
  EXPECT_TRUE(RunChildTest(QStringLiteral("LogonTest.ChildReadsThePasswordSwitchAndScrubsItsCommandLine"),
                           {QStringLiteral("-user"), QStringLiteral("TRADER1"), QStringLiteral("-password"),
                            QString::fromUtf8(kChildPassword)},
                           &output));
  // The warning says what happened without the value.
  EXPECT_TRUE(output.contains(QStringLiteral("removed from the process's arguments"))) << output.toStdString();
  EXPECT_FALSE(output.contains(QString::fromUtf8(kChildPassword).left(6))) << output.toStdString();
}
