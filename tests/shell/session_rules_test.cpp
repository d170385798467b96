/*
 * Checks a set of free functions, mainly as tables of cases: a row holds the inputs and the
 * expected result, a loop calls the function for each row, and a mismatch prints the row's input
 * or name. The functions that need outside facts receive them as arguments, such as the tick count
 * or a test for whether a board exists, so those tests need no clock and no logon. The tests that
 * touch the disk work under a QTemporaryDir of their own, which is removed when the test ends.
 */
#include "shell/session_rules.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace shell {
namespace session_rules_test {

// WriteOnly truncates, so a second call on the same path replaces the old text. The parent folder
// must exist. The failed ASSERT returns from this helper only, and the calling test goes on.
void Touch(const QString& Path, const QByteArray& Text = QByteArray()) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Text);
}

TEST(OfflineSessionFolder, NeedsTheMarketAndUserPrefixAndEveryFile) {
  QTemporaryDir root;
  // The mixed letter case is deliberate: the folder is looked up with user "TRADER1" and must
  // still match.
  const QString good = root.filePath(QStringLiteral("fond-Trader1-20260101"));
  QDir().mkpath(good);
  for (const QString& name : OfflineSessionFiles()) Touch(QDir(good).filePath(name));
  const QString missing = root.filePath(QStringLiteral("FOND-TRADER1-partial"));
  QDir().mkpath(missing);
  // mid(1) leaves out just the first required file. The folder's prefix is right, so only the
  // missing file can make the answer false.
  for (const QString& name : OfflineSessionFiles().mid(1)) Touch(QDir(missing).filePath(name));

  struct Case {
    QString folder;
    table::TVyxMarketType market;
    const char* user;
    bool expect;
  };
  // The second row guards the trailing slash: a name taken as the text after the last '/' would be
  // empty there and fail the prefix check.
  const Case cases[] = {
      {good, table::mktEquities, "TRADER1", true},
      {good + u'/', table::mktEquities, "TRADER1", true},
      {good, table::mktFO, "TRADER1", false},       // another market's tag
      {good, table::mktEquities, "TRADER", false},  // the user must end at the '-'
      {missing, table::mktEquities, "TRADER1", false},
      {QString(), table::mktEquities, "TRADER1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsOfflineSessionFolder(c.folder, c.market, QString::fromLatin1(c.user)), c.expect)
        << c.folder.toStdString() << " " << c.user;
  EXPECT_EQ(MarketTag(table::mktAnything), QString());
  EXPECT_EQ(MarketTag(table::mktClearing), QStringLiteral("CLEAR"));
}

TEST(PasswordExpiry, ShowsTheTextFromTheLastCode) {
  struct Case {
    const char* reply;
    const char* expect;
  };
  // Position decides, not the size of the code: "(12) old (11) newer" gives the part from "(11)",
  // and the swapped row gives the part from "(12)". A reply without a code comes back whole.
  const Case cases[] = {
      {"Logged on. (11) Password expires in 3 days", "(11) Password expires in 3 days"},
      {"(12) old (11) newer", "(11) newer"},
      {"(11) old (12) newer", "(12) newer"},
      {"Password expires soon", "Password expires soon"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PasswordExpiryText(QString::fromLatin1(c.reply)), QString::fromLatin1(c.expect)) << c.reply;
}

TEST(ConnectionError, TableLoadOfAnExpiredSecurityNamesTableAndSecurity) {
  struct Case {
    const char* name;
    TConnectionErrorFacts facts;
    TConnectionErrorText expect;
  };
  using connection::mjtExecute;
  using connection::mjtLoadTable;
  using connection::mjtRefresh;
  // Rows that stop early leave the remaining facts at their defaults. In the first row "1SMSTSBER"
  // is split after its leading digit into the board "SMST" and the security "SBER". The two
  // refresh 998 rows differ in one flag, which changes Warning but neither text.
  const Case cases[] = {
      {"board and security", {mjtLoadTable, -8, 76, "(76) Not found: 1SMSTSBER", "Load error", "ORDERBOOK"},
       {true, "Error loading table \"ORDERBOOK\" for \"SMST SBER\" security", "Probably, security has expired."}},
      {"single-board market drops the board",
       {mjtLoadTable, -8, 305, "(305) Not found: 0SMSTSBER", "Load error", "ORDERBOOK", false, true},
       {true, "Error loading table \"ORDERBOOK\" for \"SBER\" security", "Probably, security has expired."}},
      {"no security named", {mjtLoadTable, -8, 76, "(76) Not found", "Load error", "ORDERBOOK"},
       {true, "Error loading table \"ORDERBOOK\" for \"\" security", "(76) Not found"}},
      {"another failure shows the class and the message up to the empty line",
       {mjtExecute, -3, 4, "(4) Refused\r\n\r\nServer text", "Transaction error", ""},
       {false, "Transaction error", "(4) Refused"}},
      {"a message equal to the class is not repeated", {mjtExecute, -3, 0, "Timeout", "Timeout", ""},
       {false, "Timeout", ""}},
      {"refresh 998 is a warning on a derivatives market", {mjtRefresh, -3, 998, "(998) Busy", "Refresh", "", true},
       {true, "Refresh", "(998) Busy"}},
      {"refresh 998 elsewhere is an error", {mjtRefresh, -3, 998, "(998) Busy", "Refresh", "", false},
       {false, "Refresh", "(998) Busy"}},
  };
  for (const Case& c : cases) {
    const TConnectionErrorText got = ConnectionErrorText(c.facts);
    // The three parts are compared one by one, so a failure tells whether the severity, the
    // heading or the detail is wrong.
    EXPECT_EQ(got.Warning, c.expect.Warning) << c.name;
    EXPECT_EQ(got.Instruction, c.expect.Instruction) << c.name;
    EXPECT_EQ(got.Text, c.expect.Text) << c.name;
  }
}

TEST(ConnectionPanel, ColoursFollowSlowdownTroubleAndState) {
  using namespace marketdata;
  struct Case {
    bool slowdown, troubled;
    TZarelClientState state;
    TPanelColours expect;
  };
  // The rows fix the precedence: slowdown wins over trouble, and trouble wins over the state, so a
  // connected but troubled link shows the busy colour. The second colour differs only for the
  // disconnected state.
  const Case cases[] = {
      {true, true, mcsConnected, {kPanelSlowdown, 0xFF000000}},
      {false, true, mcsConnected, {kPanelBusy, 0xFF000000}},
      {false, false, mcsLoadingMetadata, {kPanelBusy, 0xFF000000}},
      {false, false, mcsDisconnecting, {kPanelBusy, 0xFF000000}},
      {false, false, mcsConnected, {kPanelConnected, 0xFF000000}},
      {false, false, mcsDisconnected, {kPanelDisconnected, 0xFFFFFFFF}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ConnectionPanelColours(c.slowdown, c.troubled, c.state), c.expect) << int(c.state) << c.troubled;
}

TEST(BoardSelection, CandidatesAndUnavailableBoards) {
  const auto exists = [](const QString& Board) { return Board != QStringLiteral("GONE") && Board != QStringLiteral("OLD"); };
  // The result is merged, sorted and free of duplicates: SMST comes in twice and goes out once.
  // GONE and OLD fail the exists check and become unavailable, while SMNG, unavailable earlier,
  // passes it now and returns as a candidate.
  TBoardCandidates got = BoardCandidates({"SMST", "GONE", "SMBD"}, {"OLD", "SMNG"}, {"NEW1", "SMST"}, exists);
  EXPECT_EQ(got.Candidates, (QStringList{"NEW1", "SMBD", "SMNG", "SMST"}));
  EXPECT_EQ(got.Unavailable, (QStringList{"GONE", "OLD"}));
  // With nothing selected the old unavailable boards are forgotten: the dialog starts empty.
  got = BoardCandidates({}, {"OLD", "SMNG"}, {"NEW1"}, exists);
  // NEW1 exists, yet it is not offered either: the empty first list empties both results.
  EXPECT_TRUE(got.Candidates.isEmpty());
  EXPECT_TRUE(got.Unavailable.isEmpty());
}

TEST(BoardSelection, ChoiceDiffersByNewOrDroppedBoards) {
  struct Case {
    QStringList previous, choice;
    bool differs;
    QStringList dropped;
  };
  const Case cases[] = {
      {{"A", "B"}, {"A", "B"}, false, {}},
      {{"A", "B"}, {"A"}, true, {"B"}},
      {{"A", "B"}, {"A", "C"}, true, {}},  // a new board: no dropped list, though B went
      {{}, {"A"}, true, {}},
  };
  for (const Case& c : cases) {
    // An empty Dropped does not prove that no board went, so Differs has to be read as well. The
    // list is filled only when boards were removed and none was added.
    const TBoardChoiceChange got = CompareBoardChoice(c.previous, c.choice);
    EXPECT_EQ(got.Differs, c.differs) << c.choice.join(',').toStdString();
    EXPECT_EQ(got.Dropped, c.dropped) << c.choice.join(',').toStdString();
  }
}

TEST(RefreshErrorThrottle, CountsTheMinuteFromTheEndOfTheDisplay) {
  struct Case {
    bool displaying, shownBefore;
    uint32_t lastClosed, now;
    bool expect;
  };
  // The limit is strict: 160000 - 100000 = 60000 ms is still too soon, 60001 is enough. In the
  // wrapped rows lastClosed lies 256 ticks before zero, so unsigned subtraction gives 1256 and
  // 70256. A plain comparison of now with lastClosed would get these wrong.
  const Case cases[] = {
      {false, false, 0, 0, true},  // the first error shows even at tick 0
      {true, false, 0, 500000, false},  // never while one is on screen
      {false, true, 100000, 160000, false},
      {false, true, 100000, 160001, true},
      {false, true, 0xFFFFFF00u, 1000, false},  // the tick count wraps
      {false, true, 0xFFFFFF00u, 70000, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RefreshErrorMayShow(c.displaying, c.shownBefore, c.lastClosed, c.now), c.expect)
        << c.lastClosed << " " << c.now;
}

TEST(WhatsNew, DeletedOnlyWhenEveryLineNamesThisProgram) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("whatsnew.txt"));
  struct Case {
    QByteArray text;
    bool kept;
  };
  // The first row shows that blanks around a line and letter case are ignored. An empty file names
  // no other program, so it is deleted too.
  const Case cases[] = {
      {"  /opt/Prog/Term  \n/OPT/prog/term\n", false},
      {"/opt/prog/term\n/opt/other/term\n", true},
      {"", false},
  };
  for (const Case& c : cases) {
    // The file is written anew for each row, because the row before may have deleted it.
    Touch(file, c.text);
    TidyWhatsNewFile(file, QStringLiteral("/opt/prog/term"));
    // ASSERT rather than EXPECT, so that the test stops before it tries to read a file that is
    // gone.
    ASSERT_EQ(QFile::exists(file), c.kept) << c.text.toStdString();
    if (c.kept) {
      QFile read(file);
      ASSERT_TRUE(read.open(QIODevice::ReadOnly));
      EXPECT_EQ(read.readAll(), c.text) << "a kept file is not rewritten";
    }
  }
  // A file that does not exist must be accepted quietly; the check is that the call returns.
  TidyWhatsNewFile(dir.filePath(QStringLiteral("none.txt")), QStringLiteral("/opt/prog/term"));
}

TEST(LogFolder, EveryFolderItMakesIsTheOwnersAlone) {
  QTemporaryDir dir;
  // QTemporaryDir makes a folder for the owner alone. Opening it to others lets the last
  // permission check notice if the call tightened a folder it did not create.
  QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                        QFile::ExeOther);
  const QString deep = dir.filePath(QStringLiteral("logs/TRADER1/"));
  ASSERT_TRUE(CreatePrivateFolder(deep));
  const auto owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
  // Both levels are checked, since the parent "logs" is made by the same call. The User flags
  // repeat the current user's rights beside the Owner flags, so they are masked out before
  // comparing.
  for (const QString& made : {dir.filePath(QStringLiteral("logs")), dir.filePath(QStringLiteral("logs/TRADER1"))})
    EXPECT_EQ(QFileInfo(made).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), owner)
        << made.toStdString();
  EXPECT_TRUE(QFileInfo(dir.path()).permissions() & QFile::ReadOther) << "an existing folder is left as it is";
  // A second call finds the whole path in place and must still report success.
  EXPECT_TRUE(CreatePrivateFolder(deep));
}

}  // namespace session_rules_test
}  // namespace shell
