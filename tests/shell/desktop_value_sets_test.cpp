// The session's value sets: read from the user's data sets storage at session
// open and cut to the session's boards, written back at session close, and
// the external-file sets reloaded after the tables they depend on arrived.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "foundation/settings/settings_manager.h"
#include "foundation/settings/value_sets.h"
#include "main_window_test_kit.h"
#include "marketdata/valuesets/external_value_set.h"
#include "shell/desktop_document.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace shell {
namespace desktop_value_sets_test {
namespace {

// These tests drive value sets at two levels. The first calls the board filter directly on sets
// built by hand, with no window. The others log a main window kit on to a market: one follows a
// set through logoff, the saved file and the next logon, and the fixture tests count the rows an
// external file puts into its table. In the kit tests the board code comes from the session's own
// table, so a logon must succeed before sets or files are prepared.
QString S(const char* Text) { return QString::fromUtf8(Text); }

std::unique_ptr<marketdata::TValueSet> PlainSet(marketdata::TValueSetType Id) {
  return std::make_unique<marketdata::TValueSet>(Id, S("Plain"), S("SECURITIES"), S("SECCODE"), S("SECCODE"),
                                                 S("SECCODE"), QString(), true);
}

std::unique_ptr<marketdata::TExternalValueSet> ExternalSet(marketdata::TValueSetType Id, const char* Table) {
  return std::make_unique<marketdata::TExternalValueSet>(Id, S(Table), S(Table), S("MATCHREF"), S("MATCHREF"),
                                                         S("MATCHREF"), QString(), false);
}

// Codes come in the order Lists() yields them, so comparing the result checks order as well as
// content.
QStringList BoardsOf(const marketdata::TValueSet* Set) {
  QStringList boards;
  for (const marketdata::TValueList* list : Set->Lists()) boards << list->Board();
  return boards;
}

TEST(DropUnknownBoardLists, KeepsTheListsOfKnownBoardsAndEveryExternalSetsLists) {
  table::VyxPtr<table::TVyxTable> boards(new table::TVyxTable(S("BOARDS")));
  boards->Columns()->Add(S("BOARDID"), table::dtAnsiString)->SetLength(4);
  boards->SetPrimaryKey(S("BOARDID"));
  for (const char* code : {"TQBR", "SMST"}) boards->Insert({rtl::Variant(S(code))});

  struct Case {
    const char* what;
    table::TVyxTable* boards;
    QStringList secs;
    QStringList firms;
  };
  // With the table, the six securities lists shrink to SMST and TQBR. With a null table no board
  // is known, so the plain sets lose every list. The external set is expected to be the same in
  // both cases, so its expectation is not part of the struct.
  const Case cases[] = {
      {"with the boards table", boards.get(), {S("SMST"), S("TQBR")}, {S("TQBR")}},
      {"without a boards table", nullptr, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, because the filter changes the sets in place.
    marketdata::TValueSets sets;
    sets.Add(PlainSet(marketdata::vstSecs));
    sets.Add(PlainSet(marketdata::vstFirms));
    sets.Add(ExternalSet(marketdata::vstMatchRefs, "SYS_MATCHREFS"));
    // Unknown boards around and between the known ones, and a board whose
    // code differs from a known one only in letter case.
    for (const char* code : {"AAAA", "SMST", "OLD1", "TQBR", "ZZZZ", "tqbr"})
      sets.GetSet(marketdata::vstSecs)->EnsureList(S(code))->Include(S("SBER"));
    // These lists hold no values, yet TQBR must survive: a list is judged by its board, not by
    // being empty.
    for (const char* code : {"OLD1", "TQBR"}) sets.GetSet(marketdata::vstFirms)->EnsureList(S(code));
    for (const char* code : {"OLD1", "TQBR"})
      sets.GetSet(marketdata::vstMatchRefs)->EnsureList(S(code))->Include(S("REF1"));
    sets.GetSet(marketdata::vstSecs)->SetDefault(S("TQBR"), rtl::Variant(S("SBER")));

    DropUnknownBoardLists(sets, c.boards);

    EXPECT_EQ(BoardsOf(sets.GetSet(marketdata::vstSecs)), c.secs);
    EXPECT_EQ(BoardsOf(sets.GetSet(marketdata::vstFirms)), c.firms);
    EXPECT_EQ(BoardsOf(sets.GetSet(marketdata::vstMatchRefs)), (QStringList{S("OLD1"), S("TQBR")}))
        << "an external-file set keeps what its file gave";
    // Without a boards table the TQBR list itself is gone, so its default is checked only in the
    // other case.
    if (c.boards) {
      EXPECT_EQ(sets.GetSet(marketdata::vstSecs)->GetDefault(S("TQBR")).ToString(), S("SBER"));
    }
  }
}

// The first board of the session's boards table.
QString FirstBoard(TfmBaseMain& Window) {
  // A missing table and an empty one both give an empty string, which callers assert against
  // before using the code.
  table::TVyxTable* boards = Window.MainStore()->Tables()->FindTable(S("BOARDS"));
  if (!boards || boards->Records()->Count() == 0) return {};
  return static_cast<table::TVyxRecord*>(boards->Records()->Get(0))->GetDataN(S("BOARDID")).ToString();
}

TEST(SessionValueSets, ASetSavedAtLogoffComesBackAtTheNextLogonWithoutItsUnknownBoard) {
  mwtest::MainWindowKit kit;
  kit.Start();
  ASSERT_TRUE(kit.Logon());
  const QString board = FirstBoard(*kit.Window);
  ASSERT_FALSE(board.isEmpty());
  marketdata::TValueSet* secs = kit.Window->ValueSets()->GetSet(marketdata::vstSecs);
  ASSERT_NE(secs, nullptr);
  secs->EnsureList(board)->Include(S("SBER"));
  secs->SetDefault(board, rtl::Variant(S("SBER")));
  secs->EnsureList(S("GONE"))->Include(S("SBER"));
  // Must come before the file is read, since closing the session is what writes it.
  kit.Finish();

  // The logoff wrote both boards to the user's data sets file.
  const QString fileName = QDir(kit.Settings().Datasets()->FilePath()).filePath(S("datasets.xml"));
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << fileName.toStdString();
  const QByteArray written = file.readAll();
  EXPECT_TRUE(written.contains("Board=\"GONE\"")) << written.toStdString();
  EXPECT_TRUE(written.contains(("Board=\"" + board + "\"").toUtf8())) << written.toStdString();

  // "GONE" is no board of the trading system: the next logon drops it.
  kit.Start();
  ASSERT_TRUE(kit.Logon());
  // Fetched again, since the pointer from the first session need not outlive Finish.
  secs = kit.Window->ValueSets()->GetSet(marketdata::vstSecs);
  ASSERT_NE(secs, nullptr);
  // Exact equality also shows that no other board gained a list during the logon.
  EXPECT_EQ(BoardsOf(secs), QStringList{board});
  ASSERT_NE(secs->GetList(board), nullptr);
  EXPECT_TRUE(secs->GetList(board)->Contains(S("SBER")));
  EXPECT_EQ(secs->GetDefault(board).ToString(), S("SBER"));
  kit.Finish();
}

// An external-file set over a table of its own, its file holding two
// references of the session's first board.
class ExternalValueSets : public ::testing::Test {
protected:
  // A failed assertion here skips the test body, but TearDown still runs and finishes the kit.
  void SetUp() override {
    Kit.Start();
    ASSERT_TRUE(Kit.Logon());
    table::TVyxTable* refs = Kit.Window->MainStore()->Tables()->Add(S("SYS_AUTOREFS"));
    refs->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
    refs->Columns()->Add(S("MATCHREF"), table::dtAnsiString)->SetLength(10);
    auto set = ExternalSet(marketdata::vstMatchRefs, "SYS_AUTOREFS");
    // Kept before the move below hands ownership to the window's sets; the fixture only borrows
    // it.
    Set = set.get();
    Kit.Window->ValueSets()->Add(std::move(set));
    QFile file(fFolder.filePath(S("auto.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QString board = FirstBoard(*Kit.Window);
    ASSERT_FALSE(board.isEmpty());
    // Each line is board, tab, reference, in the order of the table's two columns, so the file
    // should give two rows.
    file.write((board + S("\tREF1\n") + board + S("\tREF2\n")).toUtf8());
    // Closing flushes the text to disk before a load can read it.
    file.close();
    Set->SetFileName(file.fileName());
    Set->SetAutoLoad(true);
  }
  void TearDown() override { Kit.Finish(); }
  int Rows() { return Kit.Window->MainStore()->Tables()->FindTable(S("SYS_AUTOREFS"))->Records()->Count(); }

  // Declared before Kit and so destroyed after it, which keeps the file in place as long as the
  // kit exists.
  QTemporaryDir fFolder;
  mwtest::MainWindowKit Kit;
  marketdata::TExternalValueSet* Set = nullptr;
};

TEST_F(ExternalValueSets, TheFileIsReadOnceTheLastLinkedTableArrived) {
  Set->LinkedTables() = QStringList{S("SECURITIES"), S("BOARDS")};
  // A count left from an earlier session does not hold the files back.
  Kit.Window->ExternalValueSetTableQueued();
  txtest::ModalScript none;
  Kit.Window->LoadValueSets(true);
  // One load per linked table. Had the count queued above been carried over, this would be 3.
  EXPECT_EQ(Kit.Window->PendingValueSetLoads(), 2);
  EXPECT_EQ(Rows(), 0);
  ASSERT_TRUE(zyntest::WaitUntil([this] { return Kit.Window->PendingValueSetLoads() == 0; }));
  EXPECT_EQ(Rows(), 2);
  EXPECT_TRUE(none.Shown.empty()) << (none.Shown.empty() ? std::string() : none.Shown[0].Text.toStdString());
}

TEST_F(ExternalValueSets, WithoutLinkedTablesTheFileIsReadAtOnceAndWithoutAutoLoadNotAtAll) {
  txtest::ModalScript none;
  Set->SetAutoLoad(false);
  Kit.Window->LoadValueSets(true);
  // Still no rows, so the two expected below can only come from the second load.
  EXPECT_EQ(Rows(), 0);
  Set->SetAutoLoad(true);
  Kit.Window->LoadValueSets(true);
  // Checked without waiting: with no linked tables the file is read before LoadValueSets returns.
  EXPECT_EQ(Kit.Window->PendingValueSetLoads(), 0);
  EXPECT_EQ(Rows(), 2);
  EXPECT_TRUE(none.Shown.empty()) << (none.Shown.empty() ? std::string() : none.Shown[0].Text.toStdString());
}

}  // namespace
}  // namespace desktop_value_sets_test
}  // namespace shell
