// The value sets dialog over a small market: the common list, default and
// prompt of the selected boards in every case the boards and sets can be in,
// the board styles and detail texts, the tab images, editing for several
// boards, clearing, the external set's file, loading and saving the data
// sets file, the table loads and when OK may close.
#include "transactions/value_sets_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <functional>

#include "controls/edit/lookup_combo.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/fake_facade.h"
#include "rtl/delegate.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "transactions/data_sets_file.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_set_editor.h"
#include "transactions/value_sets_test_kit.h"

namespace value_sets_dialog_test {

using namespace transactions;
using namespace vstest;

namespace {

// Replaces the board's list for one set. Empty Keys still store a list, which the dialog treats
// differently from having none: an empty include list brings up a prompt, an empty exclude list
// chooses everything.
void SetList(marketdata::TValueSets& Sets, marketdata::TValueSetType Kind, const char* Board,
             std::initializer_list<const char*> Keys, bool Exclude = false) {
  marketdata::TValueSet* set = Sets.GetSet(Kind);
  marketdata::TValueList list(QString(), set);
  list.SetExcludeMode(Exclude);
  // The mode is set before the keys go in, and each key is entered by the call that matches it.
  for (const char* key : Keys)
    Exclude ? list.Exclude(QString::fromLatin1(key)) : list.Include(QString::fromLatin1(key));
  set->SetList(QString::fromLatin1(Board), &list);
}

// A default is kept apart from the list, so a board can have one without the other.
void SetDefault(marketdata::TValueSets& Sets, marketdata::TValueSetType Kind, const char* Board, const char* Value) {
  Sets.GetSet(Kind)->SetDefault(QString::fromLatin1(Board), QString::fromLatin1(Value));
}

// The pairs are replaced before single carriage returns; the other way round "\r\n" would turn
// into two line feeds.
QString Plain(QString Text) { return Text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n'); }

// The market of one board.
class SingleBoardDialog : public TdlgValueSets {
 public:
  using TdlgValueSets::TdlgValueSets;

 protected:
  // Overriding this one answer gives the single-board layout over the same market, which still
  // holds several boards.
  bool SingleBoardMarket() const override { return true; }
};

class ValueSetsDialog : public ::testing::Test {
 protected:
  void SetUp() override { EnsureFormsApplication(); }

  // D lets a test open a derived dialog through the same steps. A null argument leaves its
  // parameter out altogether, so the dialog opens without a requested tab or board.
  template <class D = TdlgValueSets>
  std::unique_ptr<D> Open(const char* ValueSet = nullptr, const char* Board = nullptr) {
    table::TVyxParams params;
    if (ValueSet) params.Put(QStringLiteral("VALUESET"), QString::fromLatin1(ValueSet));
    if (Board) params.Put(QStringLiteral("BOARDID"), QString::fromLatin1(Board));
    // The dialog is given plain pointers to the fixture's sets, facade and store. Tests keep it in
    // a local variable, so it is normally gone before these members are destroyed.
    auto dialog = forms::CreateForm<D>(nullptr, Sets.get(), &Facade, Store.get(), &params);
    // Visibility checks need a shown window, because isVisible is false for a child of a hidden
    // parent. UpdateActions then sets the button states that would otherwise wait for the idle
    // step.
    dialog->show();
    dialog->UpdateActions();
    return dialog;
  }

  // Uses the same path each time and truncates it, so a second call in a test replaces the first
  // content. The QFile closes when the function returns, which flushes the text before anyone
  // reads it.
  QString RefsFile(const char* Text) {
    const QString path = Folder.path() + QStringLiteral("/refs.txt");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(Text);
    return path;
  }

  StorePtr Store = Market();
  std::unique_ptr<marketdata::TValueSets> Sets = AllSets();
  mdtest::FakeFacade Facade;
  QTemporaryDir Folder;
};

// Each case arranges the sets, opens a tab, selects boards and compares the dialog's common list,
// grid or prompt, edit button and default. The keys are checked apart from the grid, because an
// exclude list names what is missing from the grid.
TEST_F(ValueSetsDialog, TheSelectedBoardsShareOneListOneDefaultAndOnePrompt) {
  struct Case {
    const char* name;
    std::function<void(marketdata::TValueSets&)> arrange;
    const char* tab;
    QStringList boards;
    const char* common;  // the common list's keys; "none" without one
    const char* shown;   // the key column of the selected grid; "-" when the prompt shows instead
    const char* prompt;  // the prompt's key when it shows
    bool edit;           // "Edit..." enabled
    const char* value;   // the common default
  } cases[] = {
      {"board-dependent, two boards: the first board's records the second shares, no editing",
       [](auto& S) {
         // EQOB has no list, yet LKOH falls out because only TQBR has that security. SBER is on
         // both boards and stays.
         SetList(S, marketdata::vstSecs, "TQBR", {"SBER", "LKOH"});
       },
       "Secs",
       {"TQBR", "EQOB"},
       "SBER",
       "SBER",
       "",
       false,
       ""},
      {"board-dependent, every listing board excludes: an exclude list",
       [](auto& S) {
         // Both boards exclude, so the result remains an exclude list and carries TQBR's GAZP. Of
         // the securities the two boards share, GAZP and SBER, only SBER is left to show.
         SetList(S, marketdata::vstSecs, "TQBR", {"GAZP"}, true);
         SetList(S, marketdata::vstSecs, "EQOB", {}, true);
       },
       "Secs",
       {"TQBR", "EQOB"},
       "!GAZP",
       "SBER",
       "",
       false,
       ""},
      {"board-dependent, one board",
       [](auto& S) {
         // With a single board nothing is narrowed to shared records, so LKOH is back and editing
         // is allowed.
         SetList(S, marketdata::vstSecs, "TQBR", {"SBER", "LKOH"});
       },
       "Secs",
       {"TQBR"},
       "LKOH,SBER",
       "LKOH,SBER",
       "",
       true,
       ""},
      {"board-independent, a board without a list does not narrow",
       [](auto& S) {
         // GONE has no record in the firms table and is dropped from the common list. EQOB, having
         // no list, leaves MC01 in place.
         SetList(S, marketdata::vstFirms, "TQBR", {"MC01", "GONE"});
       },
       "Firms",
       {"TQBR", "EQOB"},
       "MC01",
       "MC01",
       "",
       true,
       ""},
      {"boards with different defaults show none",
       [](auto& S) {
         // Defaults alone do not make a list, so the prompt for an unconfigured set shows. As MC01
         // and MC02 disagree, the common default stays empty.
         SetDefault(S, marketdata::vstFirms, "TQBR", "MC01");
         SetDefault(S, marketdata::vstFirms, "EQOB", "MC02");
       },
       "Firms",
       {"TQBR", "EQOB"},
       "none",
       "-",
       "NoSetPrompt",
       true,
       ""},
      {"boards with the same default show it",
       [](auto& S) {
         SetDefault(S, marketdata::vstFirms, "TQBR", "MC02");
         SetDefault(S, marketdata::vstFirms, "EQOB", "MC02");
       },
       "Firms",
       {"TQBR", "EQOB"},
       "none",
       "-",
       "NoSetPrompt",
       true,
       "MC02"},
      {"a list without values",
       [](auto& S) { SetList(S, marketdata::vstFirms, "TQBR", {}); },
       "Firms",
       {"TQBR"},
       "",
       "-",
       "EmptySetPrompt",
       true,
       ""},
      {"an exclude list never counts as empty",
       [](auto& S) { SetList(S, marketdata::vstFirms, "TQBR", {}, true); },
       "Firms",
       {"TQBR"},
       "!",
       "MC01,MC02",
       "",
       true,
       ""},
      {"no board selected", [](auto&) {}, "Firms", {}, "none", "-", "NoSelBoardPrompt", false, ""},
      {"the external set without a file", [](auto&) {}, "BrokerRefs", {"TQBR"}, "none", "-", "NoExtFile", false, ""},
  };
  for (const Case& c : cases) {
    // Sets start afresh for each case and are arranged before the dialog opens, because the dialog
    // edits sets of its own and would not see later changes to these.
    Sets = AllSets();
    c.arrange(*Sets);
    auto d = Open(c.tab);
    d->SelectBoards(c.boards);
    d->UpdateActions();
    // The broker references case also falls to SECCODE, which does no harm because it expects a
    // prompt and never reads the grid.
    const char* key = d->CurrentSet()->TableName() == QLatin1String("FIRMS") ? "FIRMID" : "SECCODE";
    EXPECT_EQ(d->CurrentSet()->IdAsText(), c.tab) << c.name;
    EXPECT_EQ(Keys(d->CommonList()), c.common) << c.name;
    // Grid and prompt exclude each other, so both are checked in the prompt case; a grid left
    // visible beside the prompt would fail.
    if (QLatin1String(c.shown) == QLatin1String("-")) {
      EXPECT_TRUE(d->Selected->isHidden()) << c.name;
      EXPECT_FALSE(d->InfoMemo->isHidden()) << c.name;
      EXPECT_EQ(Plain(d->InfoMemo->toPlainText()), Plain(ValueSetText(c.prompt))) << c.name;
    } else {
      EXPECT_FALSE(d->Selected->isHidden()) << c.name;
      EXPECT_EQ(Column(d->SelectedView(), key), c.shown) << c.name;
    }
    EXPECT_EQ(d->Edit->isEnabled(), c.edit) << c.name;
    // The default is compared twice, once as the dialog computes it and once as the combo box
    // displays it. An empty variant is turned into an empty string first, to match the table's "".
    EXPECT_EQ(d->CommonDefault().IsEmpty() ? QString() : d->CommonDefault().ToString(), c.value) << c.name;
    EXPECT_EQ(d->lcDefault->KeyValue().IsEmpty() ? QString() : d->lcDefault->KeyValue().ToString(), c.value) << c.name;
  }
}

TEST_F(ValueSetsDialog, AMarketOfOneBoardHasNoBoardListAndItsBoardIsChosen) {
  auto d = Open<SingleBoardDialog>("Firms");
  EXPECT_TRUE(d->BoardsPanel->isHidden());
  EXPECT_FALSE(d->ClearBoard->isVisible());
  // EQOB comes first because its name, "Bonds board", sorts before TQBR's "Main board".
  EXPECT_EQ(d->SelectedBoards(), QStringList{QStringLiteral("EQOB")});  // the first by name
  auto wide = Open("Firms");
  EXPECT_LT(d->width(), wide->width());
  // With a board list and no BOARDID parameter nothing is preselected; the user has to choose.
  EXPECT_TRUE(wide->SelectedBoards().isEmpty());
}

TEST_F(ValueSetsDialog, TheOpeningParametersChooseTabAndBoardAndOnlySecuritiesAllowOneBoard) {
  auto d = Open("Firms", "TQBR");
  EXPECT_EQ(d->CurrentSet()->IdAsText(), "Firms");
  EXPECT_EQ(d->SelectedBoards(), QStringList{QStringLiteral("TQBR")});
  EXPECT_EQ(d->BoardList->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(d->TabControl->count(), 4);

  Sets = std::make_unique<marketdata::TValueSets>();
  // Whether several boards may be selected depends on the sets present. With firms among them the
  // list allows an extended selection; with securities alone it allows one board.
  Sets->Add(Secs());
  auto secs = Open(nullptr, "EQOB");
  EXPECT_EQ(secs->BoardList->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(secs->SelectedBoards(), QStringList{QStringLiteral("EQOB")});
}

TEST_F(ValueSetsDialog, BoardsShowWhetherAnySetHasSomethingAndTheDetailOfTheCurrentSet) {
  SetList(*Sets, marketdata::vstFirms, "TQBR", {"MC01", "MC02"});
  SetList(*Sets, marketdata::vstFirms, "EQOB", {}, true);
  SetDefault(*Sets, marketdata::vstSecs, "SMAL", "SBER");
  // Resetting first destroys the old market before the new one is built; a plain assignment would
  // have both alive for a moment.
  Store.reset();
  Store = Market(true);
  // The built-in text shows no count. Opening a dialog first also registers
  // the dialogs' texts, so the one replaced below is put back as it was.
  auto plain = Open("Firms");
  EXPECT_EQ(plain->BoardDetail(QStringLiteral("TQBR")), " Yes ");
  foundation::TConsts& texts = marketdata::ValueSetConsts();
  // The texts are shared beyond this test, so the original is kept and put back. Otherwise later
  // tests would see "(%d)" instead of " Yes ".
  const QString yes = texts.GetValue(QStringLiteral("HasValueSet"));
  texts.SetValue(QStringLiteral("HasValueSet"), QStringLiteral("(%d)"));
  // Declared outside the block so that the dialog outlives the replaced text. The guard restores
  // the text at the end of the block, even if Open throws.
  std::unique_ptr<TdlgValueSets> d;
  {
    const rtl::ScopeGuard restore([&] { texts.SetValue(QStringLiteral("HasValueSet"), yes); });
    d = Open("Firms");
  }
  // The dialog still uses "(%d)" although the text has been restored, so it takes the text when it
  // opens. TQBR's two firms give 2, and EQOB's exclude list without entries gives -1.
  EXPECT_EQ(d->BoardDetail(QStringLiteral("TQBR")), "(2)");
  EXPECT_EQ(d->BoardDetail(QStringLiteral("EQOB")), "(-1)");
  EXPECT_EQ(d->BoardDetail(QStringLiteral("SMAL")), "");
  // The mark looks across the sets, while the detail belongs to the current tab. SMAL is therefore
  // marked for its securities default and yet has no detail under Firms.
  EXPECT_TRUE(d->BoardMarked(QStringLiteral("TQBR")));
  EXPECT_TRUE(d->BoardMarked(QStringLiteral("SMAL")));  // its default in another set
  d->SelectTab(QStringLiteral("Secs"));
  // TQBR's list is for firms, so its detail disappears on the securities tab.
  EXPECT_EQ(d->BoardDetail(QStringLiteral("TQBR")), "");
  EXPECT_EQ(texts.GetValue(QStringLiteral("HasValueSet")), yes);
}

// The image is 0, 1 or 2 for none, some or all of the selected boards having something in that
// tab's set. A default without a list counts as something, as the client codes show.
TEST_F(ValueSetsDialog, TabImagesCountTheSelectedBoardsWithSomething) {
  SetList(*Sets, marketdata::vstFirms, "TQBR", {"MC01"});
  SetDefault(*Sets, marketdata::vstClientCodes, "TQBR", "C1");
  SetDefault(*Sets, marketdata::vstClientCodes, "EQOB", "C2");
  auto d = Open("Firms");
  d->SelectBoards({QStringLiteral("TQBR"), QStringLiteral("EQOB")});
  EXPECT_EQ(d->TabImage(0), 0);  // securities: nothing
  EXPECT_EQ(d->TabImage(1), 1);  // firms: one board of two
  EXPECT_EQ(d->TabImage(2), 2);  // client codes: a default on both
  // The image number is also stored as the tab's data.
  EXPECT_EQ(d->TabControl->tabData(1).toInt(), 1);
}

TEST_F(ValueSetsDialog, EditingSeveralBoardsGivesEachTheEditedListAndDefault) {
  SetList(*Sets, marketdata::vstFirms, "TQBR", {"MC01"});
  auto d = Open("Firms");
  d->SelectBoards({QStringLiteral("TQBR"), QStringLiteral("EQOB")});
  // The script has to exist before EditClick, because it answers the modal editor that opens
  // inside that call. Inspect works on the open editor, and mrOk then accepts it.
  txtest::ModalScript script{forms::mrOk};
  script.Inspect = [](QDialog* Dialog) {
    auto* editor = qobject_cast<TdlgValueSetEdit*>(Dialog);
    // A failing ASSERT returns only from this lambda; the test itself goes on to the checks after
    // EditClick.
    ASSERT_NE(editor, nullptr);
    // EQOB has no list and does not narrow the common one, so editing starts from TQBR's MC01.
    EXPECT_EQ(Keys(editor->Values()), "MC01");
    editor->AllList->SelectAll();
    editor->AddClick();
    editor->lcDefault->SetValue(QStringLiteral("MC02"));
  };
  d->EditClick();
  ASSERT_EQ(script.Shown.size(), 1u);
  // The edited result is written to both selected boards, so EQOB receives a list it did not have
  // before.
  for (const char* board : {"TQBR", "EQOB"}) {
    EXPECT_EQ(Keys(d->ResultingSets()->GetSet(marketdata::vstFirms)->GetList(QString::fromLatin1(board))), "MC01,MC02")
        << board;
    EXPECT_EQ(d->ResultingSets()->GetSet(marketdata::vstFirms)->GetDefault(QString::fromLatin1(board)).ToString(),
              "MC02")
        << board;
  }
  EXPECT_EQ(Column(d->SelectedView(), "FIRMID"), "MC01,MC02");
  // The caller's sets are untouched until it takes the result.
  EXPECT_EQ(Keys(Sets->GetSet(marketdata::vstFirms)->GetList(QStringLiteral("EQOB"))), "none");
}

TEST_F(ValueSetsDialog, AChosenDefaultGoesToEveryBoardAndClearingLeavesDefaults) {
  SetList(*Sets, marketdata::vstSecs, "TQBR", {"SBER"});
  auto d = Open("Firms");
  d->SelectBoards({QStringLiteral("TQBR"), QStringLiteral("EQOB")});
  d->lcDefault->SetValue(QStringLiteral("MC02"));
  // Setting the combo box's value is followed by a direct call of the change handler, which writes
  // the value to the selected boards.
  d->lcDefaultChange();
  marketdata::TValueSet* firms = d->ResultingSets()->GetSet(marketdata::vstFirms);
  EXPECT_EQ(firms->GetDefault(QStringLiteral("TQBR")).ToString(), "MC02");
  EXPECT_EQ(firms->GetDefault(QStringLiteral("EQOB")).ToString(), "MC02");

  // This changes the dialog's sets behind its back; the SelectBoards call that follows makes it
  // work out the common list again.
  SetList(*d->ResultingSets(), marketdata::vstFirms, "TQBR", {});
  d->SelectBoards({QStringLiteral("TQBR")});
  EXPECT_EQ(Plain(d->InfoMemo->toPlainText()), Plain(ValueSetText("EmptySetPrompt")));
  d->UpdateActions();
  EXPECT_TRUE(d->Clear->isEnabled());
  d->ClearClick();
  // Clear removes the list itself, so the prompt changes from the one for an empty set to the one
  // for a set not configured.
  EXPECT_EQ(firms->GetList(QStringLiteral("TQBR")), nullptr);
  EXPECT_EQ(Plain(d->InfoMemo->toPlainText()), Plain(ValueSetText("NoSetPrompt")));
  EXPECT_EQ(firms->GetDefault(QStringLiteral("TQBR")).ToString(), "MC02");
  // The other set's list goes with "Clear for Board", the defaults stay.
  d->ClearBoardClick();
  EXPECT_EQ(d->ResultingSets()->GetSet(marketdata::vstSecs)->GetList(QStringLiteral("TQBR")), nullptr);
  EXPECT_EQ(firms->GetDefault(QStringLiteral("EQOB")).ToString(), "MC02");
  SetList(*d->ResultingSets(), marketdata::vstFirms, "EQOB", {"MC01"});
  // Only TQBR is selected here, so the removal of EQOB's list shows that Clear All reaches beyond
  // the selection.
  d->ClearAllClick();
  EXPECT_EQ(firms->GetList(QStringLiteral("EQOB")), nullptr);
  EXPECT_EQ(firms->GetDefault(QStringLiteral("EQOB")).ToString(), "MC02");
  // Deleting a default works on the selected boards, hence both are selected again first.
  d->SelectBoards({QStringLiteral("TQBR"), QStringLiteral("EQOB")});
  d->DeleteDefaultClick();
  EXPECT_TRUE(firms->GetDefault(QStringLiteral("TQBR")).IsEmpty());
  EXPECT_TRUE(firms->GetDefault(QStringLiteral("EQOB")).IsEmpty());
}

TEST_F(ValueSetsDialog, BrokerReferencesFromAFileCountForEveryBoardWithoutOneAndReplaceTheClientCodes) {
  SetList(*Sets, marketdata::vstClientCodes, "TQBR", {"C1"});
  SetDefault(*Sets, marketdata::vstClientCodes, "TQBR", "C2");
  auto d = Open("BrokerRefs", "EQOB");
  // Three tab-separated records: one for TQBR, one with an empty board and one for XXXX, which the
  // market does not have. The last is read but not loaded, which gives "3 records read, 2 records
  // loaded." and a warning rather than an information message.
  const QString file = RefsFile("TQBR\tL01\tC1\tR1\n\tL01\tC2\tR2\nXXXX\tL01\tC1\tR3\n");
  txtest::ModalScript script{forms::mrClose};
  d->LoadExternalFile(file);
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, "3 records read, 2 records loaded.");
  EXPECT_EQ(script.Shown[0].Kind, int(forms::mtWarning));
  EXPECT_EQ(d->edFileName->text(), file);
  EXPECT_TRUE(d->SelectedListActive());
  EXPECT_EQ(Column(d->SelectedView(), "REFERENCE"), "R2");  // the record without a board
  d->SelectBoards({QStringLiteral("TQBR")});
  // TQBR shows its own R1 together with R2, which has no board and so counts here as well as on
  // EQOB.
  EXPECT_EQ(Column(d->SelectedView(), "REFERENCE"), "R1,R2");
  EXPECT_EQ(d->BoardDetail(QStringLiteral("TQBR")), " Yes ");
  marketdata::TValueSet* clients = d->ResultingSets()->GetSet(marketdata::vstClientCodes);
  // Loading the file removes the client codes' board list and empties their whole list, but the
  // default C2 stays.
  EXPECT_EQ(clients->GetList(QStringLiteral("TQBR")), nullptr);
  EXPECT_TRUE(clients->WholeList()->Empty());
  EXPECT_EQ(clients->GetDefault(QStringLiteral("TQBR")).ToString(), "C2");

  d->UpdateActions();
  EXPECT_TRUE(d->Unload->isEnabled());
  // Unloading reverses the load completely: the table is emptied, the file name is removed and the
  // prompt for a missing file returns.
  d->UnloadClick();
  EXPECT_EQ(Store->Tables()->GetTable(QStringLiteral("SYS_BROKERREFS"))->Records()->Count(), 0);
  EXPECT_TRUE(d->edFileName->text().isEmpty());
  EXPECT_EQ(Plain(d->InfoMemo->toPlainText()), Plain(ValueSetText("NoExtFile")));
}

TEST_F(ValueSetsDialog, AnUnreadableExternalFileKeepsThePreviousName) {
  auto d = Open("BrokerRefs", "TQBR");
  // Two answers, one for each load: the report of the good file and the error for the missing one.
  txtest::ModalScript script{forms::mrClose, forms::mrClose};
  const QString good = RefsFile("TQBR\tL01\tC1\tR1\n");
  d->LoadExternalFile(good);
  d->LoadExternalFile(Folder.path() + QStringLiteral("/missing.txt"));
  ASSERT_EQ(script.Shown.size(), 2u);
  EXPECT_EQ(script.Shown[0].Text, "1 record read, 1 record loaded.");
  EXPECT_EQ(script.Shown[0].Kind, int(forms::mtInformation));
  EXPECT_EQ(script.Shown[1].Kind, int(forms::mtError));
  EXPECT_TRUE(script.Shown[1].Text.startsWith(QStringLiteral("Error loading"))) << script.Shown[1].Text.toStdString();
  auto* refs = static_cast<marketdata::TExternalValueSet*>(d->CurrentSet());
  // The failed load must leave both the set's name and the edit box on the file that was read
  // successfully.
  EXPECT_EQ(refs->FileName(), good);
  EXPECT_EQ(d->edFileName->text(), good);
}

TEST_F(ValueSetsDialog, OkWaitsForTheTableLoadsWhileConnectedAndCancelAlwaysCloses) {
  struct Case {
    marketdata::TZarelClientState state;
    // 0 completes none of the loads and -1 completes them all.
    int completed;  // loads completed before OK
    int result;
    bool closes;
  } cases[] = {
      {marketdata::mcsConnected, 0, forms::mrOk, false},
      {marketdata::mcsConnected, 0, forms::mrCancel, true},
      {marketdata::mcsConnected, -1, forms::mrOk, true},
      {marketdata::mcsDisconnected, 0, forms::mrOk, true},
  };
  for (const Case& c : cases) {
    // A new facade empties the record of loads, so the count of five below belongs to this case's
    // dialog alone.
    Facade = mdtest::FakeFacade();
    Facade.Connected = c.state;
    auto d = Open("Firms", "TQBR");
    // Securities, firms, client codes, and the two tables the broker references are checked against.
    ASSERT_EQ(Facade.Loads.size(), 5u);
    EXPECT_EQ(d->LoadTableCount(), 5);
    if (c.completed < 0)
      for (size_t i = 0; i < Facade.Loads.size(); ++i) Facade.Complete(i, true);
    // OK is refused only while connected with loads outstanding. Cancel closes in the same state,
    // and without a connection OK closes although none of the five loads has finished.
    d->done(c.result);
    EXPECT_EQ(d->isVisible(), !c.closes) << int(c.state) << " " << c.result;
  }
}

TEST_F(ValueSetsDialog, ALoadOfTheCurrentTableRefreshesTheTab) {
  auto d = Open("Firms", "TQBR");
  ASSERT_EQ(Facade.Loads[1].Table, "FIRMS");
  // The list is put in without telling the dialog, so its common list stays null until something
  // makes it refresh. That makes the refresh visible when the firms table completes.
  SetList(*d->ResultingSets(), marketdata::vstFirms, "TQBR", {"MC02"});
  EXPECT_TRUE(d->CommonList() == nullptr);
  Facade.Complete(0, true);  // another table: nothing
  EXPECT_TRUE(d->CommonList() == nullptr);
  Facade.Complete(1, true);
  EXPECT_EQ(Keys(d->CommonList()), "MC02");
  // Two of the five loads have ended; the securities load counts down too, although it did not
  // refresh this tab.
  EXPECT_EQ(d->LoadTableCount(), 3);
  // A load that ends after the dialog has gone is dropped.
  d.reset();
  // The facade still holds this load's completion, which must not reach into the destroyed dialog.
  Facade.Complete(2, true);
}

TEST_F(ValueSetsDialog, SaveKeepsTheChangesForTheCallerAndLoadReplacesTheSets) {
  auto d = Open("Firms", "TQBR");
  SetList(*d->ResultingSets(), marketdata::vstFirms, "TQBR", {"MC01"});
  const QString file = Folder.path() + QStringLiteral("/sets.xml");
  d->SaveDataSets(file);
  // Saving wrote a copy: what was edited still reaches the caller on OK.
  EXPECT_TRUE(d->ResultingSets()->Modified());
  EXPECT_TRUE(d->ResultingSets()->GetSet(marketdata::vstFirms)->Modified());

  // The second dialog starts from the fixture's sets, which have no firms list, so MC01 can only
  // come from the file. Loading marks the sets as modified, so the result counts as a change.
  auto other = Open("Firms", "TQBR");
  other->LoadDataSets(file);
  EXPECT_EQ(Keys(other->CommonList()), "MC01");
  EXPECT_TRUE(other->ResultingSets()->Modified());
}

TEST_F(ValueSetsDialog, AFileOfAnotherKindIsRefusedAndChangesNothing) {
  SetList(*Sets, marketdata::vstFirms, "TQBR", {"MC01"});
  auto d = Open("Firms", "TQBR");
  const QString file = Folder.path() + QStringLiteral("/profile.xml");
  QFile f(file);
  f.open(QIODevice::WriteOnly);
  // Well-formed XML with a familiar set id but a different root element, so it is the kind of
  // document that is refused and not a syntax error.
  f.write("<profile><Set Id=\"Firms\"/></profile>");
  // Closed explicitly because f stays in scope while the dialog reads the file, and unflushed text
  // would be missing.
  f.close();
  txtest::ModalScript script{forms::mrClose};
  d->LoadDataSets(file);
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, "Invalid data sets file format");
  EXPECT_EQ(Keys(d->CommonList()), "MC01");
  EXPECT_FALSE(d->ResultingSets()->Modified());
}

TEST_F(ValueSetsDialog, ADataSetsFileMayPointTheBrokerReferencesElsewhereOnlyWhenTheUserAgrees) {
  const QString theirs = RefsFile("TQBR\tL01\tC1\tR9\n");
  auto source = AllSets();
  // Only the file's name goes into the saved data sets, not its records; that is why loading them
  // raises the question at all.
  static_cast<marketdata::TExternalValueSet*>(source->GetSet(marketdata::vstBrokerRefs))->SetFileName(theirs);
  const QString file = Folder.path() + QStringLiteral("/sets.xml");
  SaveDataSetsFile(*source, file);
  struct Case {
    int answer;
    const char* fileName;  // "theirs" or empty
    int rows;
  } cases[] = {{forms::mrNo, "", 0}, {forms::mrYes, "theirs", 1}};
  for (const Case& c : cases) {
    // The store is shared by both cases, so rows left by one would distort the row count of the
    // other.
    Store->Tables()->GetTable(QStringLiteral("SYS_BROKERREFS"))->Clear();
    auto d = Open("BrokerRefs", "TQBR");
    txtest::ModalScript script{c.answer};
    d->LoadDataSets(file);
    ASSERT_EQ(script.Shown.size(), 1u) << c.answer;
    EXPECT_EQ(script.Shown[0].Kind, int(forms::mtConfirmation));
    // No is the default button, so pressing Enter without reading does not switch to the other
    // file.
    EXPECT_EQ(script.Shown[0].DefaultButton, forms::mrNo);
    auto* refs = static_cast<marketdata::TExternalValueSet*>(d->ResultingSets()->GetSet(marketdata::vstBrokerRefs));
    EXPECT_EQ(refs->FileName(), QLatin1String(c.fileName) == QLatin1String("theirs") ? theirs : QString()) << c.answer;
    // Agreeing also reads the file, which has one record. Declining leaves both the name and the
    // table empty.
    EXPECT_EQ(Store->Tables()->GetTable(QStringLiteral("SYS_BROKERREFS"))->Records()->Count(), c.rows) << c.answer;
    // The question is the only dialog on this path; the report that LoadExternalFile shows does
    // not appear.
    EXPECT_EQ(script.Unexpected, 0);
  }
}

TEST_F(ValueSetsDialog, EditValueSetsHandsTheResultBackOnlyAfterOk) {
  struct Case {
    int answer;
    const char* keys;
    bool changed;
  } cases[] = {{forms::mrOk, "MC02", true}, {forms::mrCancel, "none", false}};
  for (const Case& c : cases) {
    Sets = AllSets();
    int announced = 0;
    Sets->SetOnChange([&](marketdata::TValueSets*) { ++announced; });
    // Without a connection OK does not wait for table loads, which nobody completes in this test.
    Facade.Connected = marketdata::mcsDisconnected;
    txtest::ModalScript script{c.answer};
    // The edit is made in the dialog's own sets in both cases. After OK it reaches the caller's
    // sets with one change notice; after Cancel the caller still has no list and hears nothing.
    script.Inspect = [](QDialog* Dialog) {
      auto* d = qobject_cast<TdlgValueSets*>(Dialog);
      ASSERT_NE(d, nullptr);
      SetList(*d->ResultingSets(), marketdata::vstFirms, "TQBR", {"MC02"});
    };
    EXPECT_EQ(EditValueSets(nullptr, Sets.get(), &Facade, Store.get(), nullptr), c.changed);
    EXPECT_EQ(Keys(Sets->GetSet(marketdata::vstFirms)->GetList(QStringLiteral("TQBR"))), c.keys);
    EXPECT_EQ(announced, c.changed ? 1 : 0);
  }
}

}  // namespace

}  // namespace value_sets_dialog_test

namespace value_sets_dialog_test {
namespace {

// Pictures for the documentation (taken when VYX_SCREENSHOTS is set): the
// securities tab for two boards with exclude lists and a common default, and
// the editor of one board with both grids.
TEST_F(ValueSetsDialog, Screenshots) {
  SetList(*Sets, marketdata::vstSecs, "TQBR", {"LKOH"}, true);
  SetList(*Sets, marketdata::vstSecs, "EQOB", {}, true);
  SetDefault(*Sets, marketdata::vstSecs, "TQBR", "SBER");
  SetDefault(*Sets, marketdata::vstSecs, "EQOB", "SBER");
  SetList(*Sets, marketdata::vstFirms, "TQBR", {"MC01"});
  auto d = Open("Secs");
  d->SelectBoards({QStringLiteral("TQBR"), QStringLiteral("EQOB")});
  d->UpdateActions();
  // TQBR excludes LKOH and EQOB excludes nothing, so GAZP and SBER remain, the two securities both
  // boards have.
  EXPECT_EQ(Column(d->SelectedView(), "SECCODE"), "GAZP,SBER");
  EXPECT_EQ(d->lcDefault->KeyValue().ToString(), "SBER");
  // Lets pending layout and paint events run before the picture is taken.
  QApplication::processEvents();
  SaveScreenshot(d.get(), QStringLiteral("value_sets_dialog.png"));

  marketdata::TValueSet* secs = Sets->GetSet(marketdata::vstSecs);
  auto editor = CreateValueSetEditor(nullptr, secs);
  auto list = std::make_unique<marketdata::TValueList>(QString(), secs);
  list->Include(QStringLiteral("SBER"));
  list->Include(QStringLiteral("GAZP"));
  editor->SetValues(std::move(list));
  struct SameBoard {
    void Accept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
      Accept = Row->GetDataN(QStringLiteral("SECBOARD")).ToString() == QLatin1String("TQBR");
    }
  } board;
  table::TVyxTable* tbl = Store->Tables()->GetTable(QStringLiteral("SECURITIES"));
  // The include list chooses SBER and GAZP, which leaves LKOH as the only TQBR record in the
  // available grid.
  editor->Setup(SelectValueSetRecords(tbl, *secs, rtl::MakeDelegate(&board, &SameBoard::Accept)).release(), secs,
                QStringLiteral("TQBR"), true, QStringLiteral("SBER"));
  editor->show();
  editor->UpdateActions();
  EXPECT_EQ(Column(editor->SelectedView(), "SECCODE"), "GAZP,SBER");
  EXPECT_EQ(Column(editor->AvailableView(), "SECCODE"), "LKOH");
  QApplication::processEvents();
  SaveScreenshot(editor.get(), QStringLiteral("value_set_editor.png"));
}

}  // namespace
}  // namespace value_sets_dialog_test

namespace value_sets_dialog_test {
namespace {

// Both forms grow to show all their rows, to at most 80 % of the work area.
TEST_F(ValueSetsDialog, TheFormsGrowForTheirRowsWithinTheWorkArea) {
  const int workArea = QGuiApplication::primaryScreen()->availableGeometry().height();
  // The case without extra rows must come first, because its heights are the base that the 400-row
  // case is measured against.
  struct Case {
    int rows;
    bool grows;
  } cases[] = {{0, false}, {400, true}};
  int dialogBase = 0, editorBase = 0;  // the heights with the fixture's rows
  for (const Case& c : cases) {
    Store.reset();
    Store = Market();
    table::TVyxTable* boards = Store->Tables()->GetTable(QStringLiteral("BOARDS"));
    table::TVyxTable* firms = Store->Tables()->GetTable(QStringLiteral("FIRMS"));
    for (int i = 0; i < c.rows; ++i) {
      // The named QByteArray keeps the characters alive while AddRow reads them through constData.
      const QByteArray id = "B" + QByteArray::number(i);
      AddRow(boards, {id.constData(), id.constData()});
      AddRow(firms, {id.constData(), id.constData()});
    }
    auto d = Open("Firms");
    if (!c.grows) dialogBase = d->height();
    EXPECT_EQ(d->height() > dialogBase, c.grows) << c.rows << " rows: " << d->height();
    // The limit is the larger of the two, since on a small screen the ordinary height may already
    // exceed 80 %. With a work area of 1000 the limit is 800, unless the base is higher.
    EXPECT_LE(d->height(), std::max(dialogBase, workArea * 8 / 10)) << c.rows;

    marketdata::TValueSet* set = Sets->GetSet(marketdata::vstFirms);
    auto editor = CreateValueSetEditor(nullptr, set);
    // Firms do not depend on the board, so an empty filter is passed and all the added rows reach
    // the editor.
    editor->Setup(SelectValueSetRecords(firms, *set, {}).release(), set, QStringLiteral("TQBR"), true, rtl::Variant());
    editor->show();
    if (!c.grows) editorBase = editor->height();
    EXPECT_EQ(editor->height() > editorBase, c.grows) << c.rows << " rows: " << editor->height();
    EXPECT_LE(editor->height(), std::max(editorBase, workArea * 8 / 10)) << c.rows;
  }
}

}  // namespace
}  // namespace value_sets_dialog_test

namespace value_sets_dialog_test {
namespace {

// What a read-only value-set storage leaves: viewing and saving.
TEST_F(ValueSetsDialog, AReadOnlyStorageLeavesOnlyViewingAndSaving) {
  SetList(*Sets, marketdata::vstFirms, "TQBR", {"MC01"});
  SetDefault(*Sets, marketdata::vstFirms, "TQBR", "MC01");
  // Each tab is checked writable and read-only, so an expectation can separate what the storage
  // forbids from what the tab itself does not offer.
  struct Case {
    bool readOnly;
    const char* tab;
  } cases[] = {{false, "Firms"}, {true, "Firms"}, {false, "BrokerRefs"}, {true, "BrokerRefs"}};
  const QString file = RefsFile("TQBR\tL01\tC1\tR1\n");
  for (const Case& c : cases) {
    // Set before the dialog opens, and in both directions, because the same sets serve all four
    // cases.
    Sets->SetStorageReadOnly(c.readOnly);
    auto d = Open(c.tab, "TQBR");
    if (QLatin1String(c.tab) == QLatin1String("BrokerRefs")) {
      // Loading reports its result in a modal message even when the storage is read-only, so an
      // answer must be ready. The script ends with this block, before the states are checked.
      txtest::ModalScript script{forms::mrClose};
      d->LoadExternalFile(file);
    }
    d->UpdateActions();
    const bool w = !c.readOnly;
    const bool external = QLatin1String(c.tab) == QLatin1String("BrokerRefs");
    const std::string what = std::string(c.tab) + (c.readOnly ? " read-only" : " writable");
    // Some commands are disabled and others hidden, so the checks differ between isEnabled and
    // isVisible. Editing and clearing a list need a writable storage and a tab other than the
    // external one.
    EXPECT_EQ(d->Edit->isEnabled(), w && !external) << what;
    EXPECT_EQ(d->Clear->isVisible(), w && !external) << what;
    EXPECT_EQ(d->ClearCommands->isVisible(), w && !external) << what;
    EXPECT_EQ(d->lcDefault->isEnabled(), w) << what;
    // The setup gives a default to firms only, so on the broker references tab there is none to
    // delete.
    EXPECT_EQ(d->DeleteDefault->isEnabled(), w && !external) << what;
    EXPECT_EQ(d->ClearBoard->isEnabled(), w) << what;
    EXPECT_EQ(d->Browse->isEnabled(), w) << what;
    EXPECT_EQ(d->AutoLoad->isEnabled(), w && external) << what;
    EXPECT_EQ(d->Unload->isVisible(), w && external) << what;
    // A read-only storage blocks OK, and with it the way by which changes reach the caller.
    EXPECT_EQ(d->OkButton()->isEnabled(), w) << what;
    EXPECT_EQ(d->Load->isEnabled(), w) << what;
    EXPECT_TRUE(d->Save->isEnabled()) << what;
    EXPECT_TRUE(d->ClearAll->isEnabled()) << what;
  }
}

}  // namespace
}  // namespace value_sets_dialog_test
