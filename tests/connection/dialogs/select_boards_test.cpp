/*
 * Runs the dialog for choosing markets and boards over small tables and compares what it shows and
 * gives back with expected text. SelectBoardsTest::Open loads a market file into a store,
 * registers the board groups, connects a client whose job queue only collects jobs, and hands all
 * three to the dialog in a session object. A test then selects lines or answers a job, and reads
 * the board list, the chosen ids, the warnings or the sizes. Two tests need no dialog: they check
 * the group registry and the order of the lines directly.
 */
#include "connection/dialogs/select_boards_dialog.h"

#include "connection/dialogs/board_groups.h"
#include "connection/client_hooks_helpers.h"
#include "connection/session/client.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "vyx_test.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace connection;

namespace {

// Reads the MARKETS and BOARDS tables of a market file in the simulator's
// format: "table", "out NAME TYPE [k...]" and "row NAME=VALUE ..." lines.
// Every column is text; a column a row leaves out is null.
void LoadMarketTables(table::TVyxStore& Store, const QString& Path) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << Path.toStdString();
  // Null before the first table and inside a table that is not wanted, which makes the out and row
  // lines there fall through unread.
  table::TVyxTable* current = nullptr;
  QStringList keys;
  // Key columns are gathered from the out lines and set together once the table is over, after its
  // rows have gone in. Key columns A and B become "A,B".
  const auto finish = [&] {
    if (current && !keys.isEmpty()) current->SetPrimaryKey(keys.join(u','));
    keys.clear();
  };
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    QStringList tokens;
    QString token;
    bool quoted = false;
    // Spaces inside quotes stay in the token and the quotes are dropped, so MARKETNAME="Market 01"
    // gives the one token MARKETNAME=Market 01.
    for (QChar c : line) {
      if (c == u'"') quoted = !quoted;
      else if (c == u' ' && !quoted) {
        if (!token.isEmpty()) tokens << token;
        token.clear();
      } else token += c;
    }
    if (!token.isEmpty()) tokens << token;
    if (tokens.isEmpty() || tokens[0].startsWith(u'#')) continue;
    if (tokens[0] == "table") {
      finish();
      current = tokens[1] == "MARKETS" || tokens[1] == "BOARDS" ? Store.Tables()->Add(tokens[1]) : nullptr;
    } else if (tokens[0] == "out" && current) {
      current->Columns()->Add(tokens[1], table::dtAnsiString)->SetLength(60);
      // A fourth token that starts with k and holds no equals sign marks a key column: "out
      // MARKETID C4 k" does, while "out MARKETNAME C60" has only three tokens.
      if (tokens.size() > 3 && !tokens[3].contains(u'=') && tokens[3].startsWith(u'k')) keys << tokens[1];
    } else if (tokens[0] == "row" && current) {
      table::TVyxRowValues values(size_t(current->Columns()->Count()), rtl::Null());
      for (int i = 1; i < tokens.size(); ++i) {
        // Splits at the first equals sign, so a value may hold more of them. A name that is not a
        // column of the table is passed over.
        const int eq = tokens[i].indexOf(u'=');
        table::TVyxColumn* column = current->Columns()->Find(tokens[i].left(eq));
        if (column) values[size_t(column->Index())] = rtl::Variant(tokens[i].mid(eq + 1));
      }
      current->Insert(values);
    }
  }
  // No table line follows the last table, so its key is set here.
  finish();
}

// VYX_TEST_DATA has to be a string literal, since it is joined to the path at compile time.
QString DataFile(const char* Name) { return QStringLiteral(VYX_TEST_DATA "/boards/") + QLatin1String(Name); }

// The board list as text: titles in brackets, selected lines marked "*".
QStringList Lines(const TdlgSelectBoards& Dialog) {
  QStringList lines;
  QListWidget* list = Dialog.BoardList();
  for (int i = 0; i < list->count(); ++i) {
    QListWidgetItem* item = list->item(i);
    // A bold font is all that tells a title from a board here. Other tests below rely on the same
    // mark when they gather titles or count boards.
    const bool title = item->font().bold();
    lines << QString(item->isSelected() ? "*" : "") + (title ? "[" + item->text() + "]" : item->text());
  }
  return lines;
}

// Exactly one line must carry the name, so a missing or doubled market fails here. The assertion
// leaves only this helper, and the calling test goes on.
void SelectMarket(TdlgSelectBoards& Dialog, const QString& Name, bool Selected) {
  const auto found = Dialog.MarketList()->findItems(Name, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << Name.toStdString();
  found[0]->setSelected(Selected);
}

// Collects the jobs it is given and never runs them, so a test decides whether and how each one is
// answered. It owns the jobs: a pointer taken from Jobs is good until the list is cleared or the
// queue is destroyed.
class FakeQueue : public IZynJobQueue {
public:
  void Add(std::unique_ptr<TZarelJob> Job, TJobAddMode) override { Jobs.push_back(std::move(Job)); }
  void ReleaseWaiting() override {}
  void Clear(bool) override {}
  void JobDone(TZarelJob&) override {}
  void SetState(marketdata::TZarelClientState) override {}
  void DropListeners() override {}
  std::vector<std::unique_ptr<TZarelJob>> Jobs;
};

// The arguments of one RegisterBoardGroup call. Their order in a list counts, because a board goes
// to the first registered group that matches it.
struct GroupDef {
  const char* caption;
  const char* market;
  QStringList keywords;
  TBoardGroupKeywordMode mode;
};

// Shares needs both of its words and Main needs one, so "Shares T+: main" matches both and goes to
// Shares, the earlier one. "Shares, not listed" lacks t+ and main and falls to the last entry, the
// default group, shown under the market's name. The lower-case eq must join the same market as EQ.
const std::vector<GroupDef> kTwoGroupsAndDefault = {{"Shares", "EQ", {"shares", "t+"}, bgAllKeywords},
                                                    {"Main", "eq", {"main"}, bgAnyKeyword},
                                                    {"", "EQ", {}, bgIgnoreKeywords}};

class SelectBoardsTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureFormsApplication(); }

  // A dialog over a fresh store loaded from File, with the given groups.
  std::unique_ptr<TdlgSelectBoards> Open(const QString& File, const std::vector<GroupDef>& Groups,
                                         const QStringList& Preselected, bool Bridge = false) {
    // The old objects go in order of use: the dialog points to the client and the store, and the
    // client to the store.
    fDialog.reset();
    fClient.reset();
    fStore.reset();
    fStore.reset(new table::TVyxStore(QStringLiteral("SelectBoardsTest")));
    LoadMarketTables(*fStore, File);
    fGroups = std::make_unique<TBoardGroupManager>();
    for (const GroupDef& g : Groups) fGroups->RegisterBoardGroup(g.caption, g.market, g.keywords, g.mode);
    fClient = std::make_unique<TZynClient>(
        "HB", "Trading System", foundation::wgMale, nullptr, [](auto) { return nullptr; },
        [this](TZynThread*) {
          auto queue = std::make_unique<FakeQueue>();
          // The unique_ptr is handed over to the client, so this bare pointer is good only until
          // the next Open replaces that client.
          fQueue = queue.get();
          return queue;
        },
        zyntest::NoNeighbours(), 0);
    // Only a bridge connection makes the dialog show the connection frame and queue a certificate
    // job.
    fClient->Connect(Bridge ? foundation::dllBridge : foundation::dllLocal, {}, {}, fStore.get(), fStore.get());
    // Drops anything queued by connecting, so that Jobs then holds only what the dialog adds.
    fQueue->Jobs.clear();
    TSelectBoardsSession session;
    session.Client = fClient.get();
    session.Store = fStore.get();
    session.Groups = fGroups.get();
    // These two read the fixture's fields when called. A test must set the fields before Open,
    // because the warnings are already worked out when Open returns.
    session.MultiConnectRequired = [this] { return fMultiConnect; };
    session.ClearingEnabled = [this] { return fClearing; };
    session.IsSecondaryConfigured = [] { return false; };
    session.CreateConnectionInfo = [](QWidget* Parent, TZynClient&) -> QWidget* {
      auto* frame = new QLabel("Connection", Parent);
      // The height test counts on this number when it expects 404 + 30.
      frame->setFixedHeight(30);
      return frame;
    };
    session.ConnectionProperties = [](uint32_t& Properties) {
      Properties = 2;
      return true;
    };
    auto dialog = forms::CreateForm<TdlgSelectBoards>(nullptr, session);
    dialog->SelectedBoards() = Preselected;
    return dialog;
  }

  // Completes the certificate job the dialog queued with a key valid until
  // the start of the day Days from today.
  void AnswerCertificates(int Days) {
    // One job must be waiting, so this works only after Open with Bridge set to true.
    ASSERT_EQ(fQueue->Jobs.size(), 1u);
    auto* job = dynamic_cast<TZarelCertInfoJob*>(fQueue->Jobs[0].get());
    ASSERT_NE(job, nullptr);
    const QDateTime end = rtl::ToQDateTime(rtl::Date() + Days);
    job->fMyCert->PrivateValidTo = end.toSecsSinceEpoch();
    job->SetResult(true, 0, {}, {}, {});
    // FakeQueue completes nothing by itself, so the callback is called by hand, after the expiry
    // time and the result have been filled in.
    job->OnDone()(fClient.get(), job);
  }

  // Members are destroyed from the last to the first, so the dialog goes before the client, groups
  // and store it points to. Keep this order when adding members.
  table::VyxPtr<table::TVyxStore> fStore;
  std::unique_ptr<TBoardGroupManager> fGroups;
  std::unique_ptr<TZynClient> fClient;
  FakeQueue* fQueue = nullptr;
  std::unique_ptr<TdlgSelectBoards> fDialog;
  // With these defaults no clearing warning appears.
  bool fMultiConnect = false;
  bool fClearing = true;
};

TEST(BoardGroups, RegistryKeepsNineteenGroupsAndMatchesByMode) {
  TBoardGroupManager groups;
  groups.RegisterBoardGroup("All", "EQ", {"shares", "t+"}, bgAllKeywords);
  groups.RegisterBoardGroup("Any", "eq", {"bonds", "repo"}, bgAnyKeyword);
  groups.RegisterBoardGroup("None", "FX", {"swap"}, bgNoneKeywords);
  // A group that ignores keywords becomes the market's default group, and the caption and keywords
  // passed for it are dropped.
  groups.RegisterBoardGroup("ignored caption", "FX", {"x"}, bgIgnoreKeywords);
  EXPECT_TRUE(groups.Items(3).fDefault);
  EXPECT_TRUE(groups.Items(3).fCaption.isEmpty());
  EXPECT_TRUE(groups.Items(3).fKeywords.isEmpty());
  // Keywords are stored in upper case, yet boards match in either case, as the lower-case "shares
  // t+ and bonds" shows below.
  EXPECT_EQ(groups.Items(0).fKeywords, (QStringList{"SHARES", "T+"}));
  // A bgNoneKeywords group takes boards that hold none of its words: Spot goes to group 2, while
  // "Swap deals" is turned down there and falls to the FX default, 3. EQ has no default group
  // here, so "Shares main", with one of the two words it needs, gets kNoBoardGroup.
  const struct {
    const char* market;
    const char* board;
    int group;
  } cases[] = {
      {"EQ", "Shares T+ main", 0},   {"eq", "shares t+ and bonds", 0},  // first registered wins
      {"EQ", "Shares main", kNoBoardGroup}, {"EQ", "Repo with bonds", 1},
      {"FX", "Swap deals", 3},  // no keyword group: the market's default group
      {"FX", "Spot", 2},        {"MM", "Shares T+", kNoBoardGroup},
  };
  for (const auto& c : cases) EXPECT_EQ(groups.GroupIndexOf(c.market, c.board), c.group) << c.board;
  EXPECT_TRUE(groups.MarketHasGroups("fx"));
  EXPECT_FALSE(groups.MarketHasGroups("MM"));

  // Fills the registry from the four groups above up to the limit, so the next registration is the
  // first that must be refused.
  for (int i = groups.Count(); i < kMaxBoardGroups; ++i) groups.RegisterBoardGroup("G", "MM", {"A"}, bgAnyKeyword);
  try {
    groups.RegisterBoardGroup("Twentieth", "MM", {"B"}, bgAnyKeyword);
    FAIL() << "a twentieth group was registered";
  } catch (const rtl::Exception& E) {
    EXPECT_EQ(E.Message(), "Can't define more then 19 board groups");
  }
  // The refused group must leave nothing behind in the registry.
  EXPECT_EQ(groups.Count(), kMaxBoardGroups);
}

TEST_F(SelectBoardsTest, EdgeCases) {
  using Act = std::function<void(TdlgSelectBoards&)>;
  // One run of the dialog: it is opened with groups and preselected, shown, changed by act if
  // there is one, and then compared. The expected lines use the notation of Lines, and ok is
  // whether the OK button is enabled, which takes at least one chosen board.
  const struct Case {
    const char* name;
    std::vector<GroupDef> groups;
    QStringList preselected;
    Act act;
    QStringList lines;
    // Ids come back sorted and not in the order given: TQNB, SMAL is returned as SMAL, TQNB.
    QStringList selected;
    bool ok;
  } cases[] = {
      {"two groups matching, default group and not-listed boards last",
       kTwoGroupsAndDefault,
       {"TQNB", "SMAL"},
       {},
       {"[Shares]", "Shares T+: main", "*Shares T+: small lots", "[Main]", "Bonds T+: main", "*Bonds not listed: main",
        "[Equities]", "Shares, not listed"},
       {"SMAL", "TQNB"},
       true},
      {"keyword groups without a default group",
       {{"Shares", "EQ", {"shares", "t+"}, bgAllKeywords}},
       {"TQBR"},
       {},
       {"[Shares]", "*Shares T+: main", "Shares T+: small lots", "[Other (Equities)]", "Bonds T+: main",
        "Bonds not listed: main", "Shares, not listed"},
       {"TQBR"},
       true},
      {"no market chosen", {}, {}, {}, {"<Choose markets first>"}, {}, false},
      {"every market deselected", {}, {"CETS"}, [](TdlgSelectBoards& D) { D.MarketList()->clearSelection(); }, {},
       {}, false},
      {"one market preselected, a market without groups",
       kTwoGroupsAndDefault,
       {"CETS"},
       {},
       {"[Currency]", "Currency: negotiated", "*Currency: system"},
       {"CETS"},
       true},
      {"deselect and reselect loses the market's boards",
       {},
       {"TQBR", "CETS"},
       [](TdlgSelectBoards& D) {
         // Taking the market out forgets its chosen boards, so CETS is not chosen when the market
         // returns. TQBR belongs to the other market and stays.
         SelectMarket(D, "Currency", false);
         SelectMarket(D, "Currency", true);
       },
       {"[Currency]", "Currency: negotiated", "Currency: system", "[Equities]", "Bonds T+: main", "*Shares T+: main",
        "Shares T+: small lots", "Bonds not listed: main", "Shares, not listed"},
       {"TQBR"},
       true},
      {"a missing preselected board is dropped",
       {},
       {"GONE", "CNGD"},
       {},
       {"[Currency]", "*Currency: negotiated", "Currency: system"},
       {"CNGD"},
       true},
      {"only missing preselected boards", {}, {"GONE"}, {}, {"<Choose markets first>"}, {}, false},
      {"a title selects its block",
       {},
       {"CETS"},
       [](TdlgSelectBoards& D) { D.BoardList()->item(0)->setSelected(true); },
       {"*[Currency]", "*Currency: negotiated", "*Currency: system"},
       {"CETS", "CNGD"},
       true},
      {"a block with every board chosen selects its title; deselecting the title clears it",
       {},
       {"CETS", "CNGD"},
       [](TdlgSelectBoards& D) {
         // Both boards of the block were preselected, so the title must already be selected
         // without a click. Otherwise deselecting it would change nothing.
         ASSERT_TRUE(D.BoardList()->item(0)->isSelected());
         D.BoardList()->item(0)->setSelected(false);
       },
       {"[Currency]", "Currency: negotiated", "Currency: system"},
       {},
       false},
      {"Ctrl+A in the market list chooses every market and board",
       kTwoGroupsAndDefault,
       {},
       [](TdlgSelectBoards& D) { QTest::keyClick(D.MarketList(), Qt::Key_A, Qt::ControlModifier); },
       {"*[Currency]", "*Currency: negotiated", "*Currency: system", "*[Shares]", "*Shares T+: main",
        "*Shares T+: small lots", "*[Main]", "*Bonds T+: main", "*Bonds not listed: main", "*[Equities]",
        "*Shares, not listed"},
       {"CETS", "CNGD", "SHNL", "SMAL", "TQBR", "TQNB", "TQOB"},
       true},
      {"Ctrl+A in the board list",
       {},
       {"CETS"},
       [](TdlgSelectBoards& D) { QTest::keyClick(D.BoardList(), Qt::Key_A, Qt::ControlModifier); },
       {"*[Currency]", "*Currency: negotiated", "*Currency: system"},
       {"CETS", "CNGD"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fDialog = Open(DataFile("two_markets.txt"), c.groups, c.preselected);
    fDialog->show();
    // Markets by name; a closed market and one without boards stay out.
    QStringList markets;
    for (int i = 0; i < fDialog->MarketList()->count(); ++i) markets << fDialog->MarketList()->item(i)->text();
    EXPECT_EQ(markets, (QStringList{"Currency", "Equities"}));
    if (c.act) c.act(*fDialog);
    // Called directly, so the button state checked below does not depend on the event loop having
    // run.
    fDialog->UpdateActions();
    EXPECT_EQ(Lines(*fDialog), c.lines);
    EXPECT_EQ(fDialog->SelectedBoards(), c.selected);
    EXPECT_EQ(fDialog->OkButton()->isEnabled(), c.ok);
    // The total is 8 although choosing every market and board gives seven ids, so it also counts a
    // board that no listed market offers.
    EXPECT_EQ(fDialog->Summary()->text(), QStringLiteral("Boards selected: %1 of 8").arg(c.selected.size()));
    fDialog.reset();
  }
}

// A refresh deletes a chosen board and a listed market while the dialog is
// open: the dialog never reads either row again (the sanitizer build watches
// the reads), and the deleted board is no longer chosen.
TEST_F(SelectBoardsTest, RowsARefreshDeletesWhileTheDialogIsOpenAreNeverReadAgain) {
  fDialog = Open(DataFile("two_markets.txt"), {}, {"CETS", "CNGD"});
  fDialog->show();
  ASSERT_EQ(fDialog->SelectedBoards(), (QStringList{"CETS", "CNGD"}));
  const auto deleteRow = [this](const char* Table, const char* Key) {
    table::TVyxTable* t = fStore->Tables()->FindTable(QString::fromLatin1(Table));
    // Find takes the values of the key columns and gives a position in the view. The check on it
    // keeps a negative position from being used as an index.
    const int index = t->PrimaryView()->Find(table::TVyxRowValues{rtl::Variant(QString::fromLatin1(Key))});
    ASSERT_GE(index, 0) << Key;
    t->PrimaryView()->Records()->GetItem(index)->Delete();
  };
  deleteRow("BOARDS", "CNGD");
  deleteRow("MARKETS", "FX");
  // Runs the list's click handler, which works the choice out again. CNGD was selected but its row
  // is gone, so only CETS may remain.
  fDialog->BoardListClick();
  EXPECT_EQ(fDialog->SelectedBoards(), QStringList{"CETS"});
  fDialog->UpdateActions();
  EXPECT_TRUE(fDialog->OkButton()->isEnabled());

  // The market's line stays until the list is made again; choosing markets
  // reads their ids, never the deleted row.
  SelectMarket(*fDialog, "Equities", true);
  // CETS is still offered although its market's row is gone, because its own row is still in
  // BOARDS, so selecting everything includes it.
  fDialog->SelectAll(fDialog->BoardList());
  EXPECT_EQ(fDialog->SelectedBoards(), (QStringList{"CETS", "SHNL", "SMAL", "TQBR", "TQNB", "TQOB"}));
  QStringList titles;
  for (int i = 0; i < fDialog->BoardList()->count(); ++i)
    if (fDialog->BoardList()->item(i)->font().bold()) titles << fDialog->BoardList()->item(i)->text();
  // The deleted market's boards are under "Other" now.
  EXPECT_EQ(titles, (QStringList{"Equities", "Other"}));
}

TEST_F(SelectBoardsTest, KeyExpiryWarningWithinFourteenDays) {
  // The limit is inclusive: 14 days left gives a warning and 15 does not. A key that expires today
  // or ran out three days ago gives one too.
  const struct {
    int days;
    bool warned;
  } cases[] = {{15, false}, {14, true}, {0, true}, {-3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.days);
    fDialog = Open(DataFile("two_markets.txt"), {}, {}, true);
    AnswerCertificates(c.days);
    // fMultiConnect is false in this test, so no clearing warning adds to the count.
    ASSERT_EQ(fDialog->Warnings().size(), c.warned ? 1 : 0);
    EXPECT_EQ(fDialog->WarningsPanel()->isHidden(), !c.warned);
    if (c.warned) {
      const QString date = rtl::FormatDateTime("dddddd", rtl::Date() + c.days);
      EXPECT_EQ(fDialog->Warnings()[0], "Your certificate's key expires on " + date +
                                            "\r\nYou must update the certificate before the expiration date.");
    }
  }
}

TEST_F(SelectBoardsTest, ConnectionInfoAndCertificatesOnlyForABridgeConnection) {
  fDialog = Open(DataFile("two_markets.txt"), {}, {}, false);
  EXPECT_TRUE(fQueue->Jobs.empty());
  EXPECT_EQ(fDialog->findChild<QWidget*>("frmConnInfo"), nullptr);
  // The height without the connection frame, from which the other height checks count.
  EXPECT_EQ(fDialog->height(), 404);
  fDialog = Open(DataFile("two_markets.txt"), {}, {}, true);
  // The frame sits on top; the form grows by its height so the lists keep theirs.
  auto* info = fDialog->findChild<QWidget*>("frmConnInfo");
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->isHidden());
  EXPECT_EQ(fDialog->height(), 404 + 30);
  EXPECT_GE(fDialog->MarketList()->y(), 30);
  // A failed certificate job only means no key warning.
  ASSERT_EQ(fQueue->Jobs.size(), 1u);
  TZarelJob* job = fQueue->Jobs[0].get();
  job->Failed(-5, "EZynError", "not connected", "Cert");
  job->OnDone()(fClient.get(), job);
  EXPECT_TRUE(fDialog->Warnings().isEmpty());
}

TEST_F(SelectBoardsTest, WarningsRotateEveryFourSeconds) {
  const QString notConfigured = "This Trading System requires accompanying connection to the Clearing System.\r\n"
                                "Configure the connection otherwise clearing information will be unavailable.";
  const QString unavailable = "This Trading System requires accompanying connection to the Clearing System.\r\n"
                              "Clearing information will be unavailable.";
  // IsSecondaryConfigured answers false throughout this fixture, so with multi-connect on the text
  // depends only on clearing: enabled gives the advice to configure the connection, disabled gives
  // the plain notice.
  const struct {
    bool multiConnect, clearing;
    QStringList warnings;
  } cases[] = {{false, true, {}}, {true, true, {notConfigured}}, {true, false, {unavailable}}};
  for (const auto& c : cases) {
    fMultiConnect = c.multiConnect;
    fClearing = c.clearing;
    fDialog = Open(DataFile("two_markets.txt"), {}, {});
    EXPECT_EQ(fDialog->Warnings(), c.warnings);
  }
  // With the key warning as well, the strip cycles through both.
  fDialog = Open(DataFile("two_markets.txt"), {}, {}, true);
  // The fields still hold the last case's values, true and false, so the clearing notice is
  // already there and the key warning joins it as the second entry.
  AnswerCertificates(3);
  ASSERT_EQ(fDialog->Warnings().size(), 2);
  EXPECT_TRUE(fDialog->WarningTimer()->isActive());
  EXPECT_EQ(fDialog->WarningTimer()->interval(), 4000);
  const QFont font = fDialog->WarningText()->font();
  EXPECT_TRUE(font.bold());
  EXPECT_EQ(fDialog->WarningText()->palette().color(QPalette::WindowText).rgba(), 0xFF800000u);
  // The label shows its lines split by a bare line feed while Warnings() keeps the carriage return
  // as well, so the expected text is converted before comparing.
  const auto oneLine = [](QString Text) { return Text.replace("\r\n", "\n"); };
  QStringList shown{fDialog->WarningText()->text()};
  for (int i = 0; i < 3; ++i) {
    // Calls the timer's handler directly and so spares the wait. Three ticks after the first text
    // give notice, key, notice, key, which also shows the step back from the last warning to the
    // first.
    fDialog->WarningTimerTimer();
    shown << fDialog->WarningText()->text();
  }
  const QString key = oneLine(fDialog->Warnings()[1]);
  EXPECT_EQ(shown, (QStringList{oneLine(unavailable), key, oneLine(unavailable), key}));
}

TEST(BoardArrangement, BoardsOfAMarketNotInTheListComeLastUnderOther) {
  TBoardGroupManager groups;
  // The record pointers are made-up numbers that only tell the entries apart; ArrangeBoards must
  // not follow them.
  std::vector<TBoardEntry> entries = {
      {"Lost board", reinterpret_cast<table::TVyxRecord*>(1), kMarketNotListed, kNoBoardGroup, "XX", ""},
      {"", reinterpret_cast<table::TVyxRecord*>(2), 0, kNoBoardGroup, "EQ", "Equities"},
      {"Main", reinterpret_cast<table::TVyxRecord*>(3), 0, kNoBoardGroup, "EQ", "Equities"},
  };
  QStringList texts;
  for (const TBoardLine& line : ArrangeBoards(entries, groups, "Other", "not listed"))
    texts << (line.IsTitle() ? "[" + line.Text + "]" : line.Text);
  // The entries went in as lost, nameless, Main, so the order comes from ArrangeBoards: the listed
  // market first, then Other, and last the board with an empty name, which gets a second title of
  // its market.
  EXPECT_EQ(texts, (QStringList{"[Equities]", "Main", "[Other]", "Lost board", "[Equities]", ""}));
}

// Past the nineteenth market every market keeps its own block in list order,
// and the dialog grows within the work area less 64 pixels at top and bottom.
TEST_F(SelectBoardsTest, TwentyFiveMarketsKeepTheirOrder) {
  TwoDisplays displays;
  QTemporaryDir folder;
  const QString path = folder.filePath("many.txt");
  {
    // The file closes at the end of this block, so the whole text is on disk before Open reads it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QByteArray text = "table MARKETS\nout MARKETID C4 k\nout MARKETNAME C60\nout STATUS C1\n";
    // Ids in the reverse order of the names, so that the list order is the names'.
    for (int i = 1; i <= 25; ++i)
      text += QStringLiteral("row MARKETID=M%1 MARKETNAME=\"Market %2\" STATUS=A\n")
                  .arg(100 - i)
                  .arg(i, 2, 10, QChar(u'0'))
                  .toUtf8();
    text += "table BOARDS\nout BOARDID C4 k\nout BOARDNAME C60\nout MARKETID C4\n";
    // Numbers are padded to two digits so that sorting by text keeps their order. B is written
    // before A, so the boards too come out right only if the dialog sorts them.
    for (int i = 1; i <= 25; ++i)
      for (const char* b : {"B", "A"})
        text += QStringLiteral("row BOARDID=%1%2 BOARDNAME=\"Board %1 %2\" MARKETID=M%3\n")
                    .arg(b)
                    .arg(i, 2, 10, QChar(u'0'))
                    .arg(100 - i)
                    .toUtf8();
    file.write(text);
  }
  fDialog = Open(path, {}, {});
  // Measured before the dialog is shown, as the starting sizes from which the growth below is
  // counted.
  const int marketsHeight = fDialog->MarketList()->height();
  const int summaryTop = fDialog->Summary()->y();
  fDialog->show();
  QTest::keyClick(fDialog->MarketList(), Qt::Key_A, Qt::ControlModifier);
  QStringList expected;
  for (int i = 1; i <= 25; ++i) {
    const QString n = QStringLiteral("%1").arg(i, 2, 10, QChar(u'0'));
    expected << "*[Market " + n + "]" << "*Board A " + n << "*Board B " + n;
  }
  EXPECT_EQ(Lines(*fDialog), expected);
  // Two boards for each of 25 markets; the selected titles are not counted.
  EXPECT_EQ(fDialog->SelectedBoards().size(), 50);

  // The work area is 760 high here, so the dialog ends at 632, which is 228 more than its base
  // height of 404. The market list may take at most that much.
  EXPECT_EQ(fDialog->height(), 760 - 2 * 64);
  const int growth = fDialog->height() - 404;
  const int marketsGrowth = fDialog->MarketList()->height() - marketsHeight;
  EXPECT_GT(marketsGrowth, 0);
  EXPECT_LE(marketsGrowth, growth);
  // The summary must move down by exactly what the market list gained, or the gap between them
  // would change.
  EXPECT_EQ(fDialog->Summary()->y() - summaryTop, marketsGrowth);
}

TEST_F(SelectBoardsTest, AMarketIdHoldingAQuoteSelectsExactlyItsBoards) {
  const struct {
    const char* market;
    QStringList lines;
  } cases[] = {{"Quoted", {"*[Quoted]", "*Quoted board"}}, {"Zed", {"*[Zed]", "*Zed board"}}};
  // Each market is chosen alone and the whole list is compared, so a board of another market
  // slipping in fails the test as surely as a missing one.
  for (const auto& c : cases) {
    fDialog = Open(DataFile("quoted_market.txt"), {}, {});
    fDialog->show();
    SelectMarket(*fDialog, c.market, true);
    QTest::keyClick(fDialog->BoardList(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Lines(*fDialog), c.lines) << c.market;
  }
}

// A new user on the simulator's market: its one market and all its boards
// come chosen, OK at once; the choice given back is preselected next time.
TEST_F(SelectBoardsTest, NewUserOnTheSimulatorMarket) {
  fDialog = Open(QStringLiteral(ZYNSRL_MARKET_FILE), {}, {});
  // Has to be set up before exec, which does not return until the dialog closes. The callback
  // presses OK from inside the modal loop.
  WhenModal([](QWidget* Dialog) {
    auto* d = static_cast<TdlgSelectBoards*>(Dialog);
    EXPECT_TRUE(d->OkButton()->isEnabled());
    d->OkButton()->click();
  });
  ASSERT_EQ(fDialog->exec(), forms::mrOk);
  EXPECT_EQ(fDialog->MarketList()->selectedItems().size(), 1);
  const QStringList choice = fDialog->SelectedBoards();
  EXPECT_EQ(choice, (QStringList{"SMBD", "SMNG", "SMST"}));
  EXPECT_EQ(fDialog->Summary()->text(), "Boards selected: 3 of 3");

  // Gives back the whole choice and then one board of it, to show that a partial choice is kept
  // and not widened to all three boards, as happens when nothing is given.
  for (const QStringList& given : {choice, QStringList{"SMST"}}) {
    fDialog = Open(QStringLiteral(ZYNSRL_MARKET_FILE), {}, given);
    fDialog->show();
    EXPECT_EQ(fDialog->SelectedBoards(), given);
    EXPECT_EQ(fDialog->OkButton()->isEnabled(), true);
    // A title is selected along with its block when every board in it is chosen, so titles are
    // left out of this count.
    int selected = 0;
    for (QListWidgetItem* item : fDialog->BoardList()->selectedItems())
      if (!item->font().bold()) ++selected;
    EXPECT_EQ(selected, given.size());
  }
}

TEST_F(SelectBoardsTest, Screenshot) {
  // Brings in a clearing warning so that the warning strip is part of the picture. The assertion
  // below stops the test before an image without it is saved.
  fMultiConnect = true;
  fDialog = Open(DataFile("two_markets.txt"), kTwoGroupsAndDefault, {"TQBR", "SMAL", "CETS"});
  fDialog->show();
  ASSERT_FALSE(fDialog->WarningsPanel()->isHidden());
  SaveScreenshot(fDialog.get(), "select-boards.png");
}

}  // namespace
