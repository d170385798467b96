// The value-set editor: what an unconfigured set offers, how include and
// exclude lists are made and switched, what a removal does to the default,
// that external securities are never offered, chosen or touched, the caption
// for several boards, the keys, and the refusal while broker references come
// from a file.
#include "transactions/value_set_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "controls/edit/lookup_combo.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "rtl/delegate.h"
#include "rtl/exceptions.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"

namespace value_set_editor_test {

using namespace transactions;
using namespace vstest;

namespace {

// The callers' same-board filter.
struct OneBoard {
  // Compared as text with SECBOARD, so only an exact, case-sensitive match lets a row through.
  QString Board;
  // The verdict goes out through the reference parameter. Open binds this method to the object by
  // pointer, so the object has to stay alive as long as the delegate may be called.
  void Accept(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
    Accept = Row->GetDataN(QStringLiteral("SECBOARD")).ToString() == Board;
  }
};

// GoogleTest builds a new fixture for each test, so rows added to the market or deleted from it in
// one test are not seen by the next.
class ValueSetEditor : public ::testing::Test {
 protected:
  // Qt needs its application object before the first widget exists, and the tests create their
  // editors only after this.
  void SetUp() override { EnsureFormsApplication(); }

  // The editor of Set over TQBR's records, with a copy of List.
  std::unique_ptr<TdlgValueSetEdit> Open(marketdata::TValueSet* Set, const marketdata::TValueList* List,
                                         const QString& Boards = QStringLiteral("TQBR"), bool AllowEmpty = true,
                                         const rtl::Variant& Default = rtl::Variant()) {
    // Without a List the editor gets no values at all, which stands for a set that is not
    // configured. That differs from passing a list with no entries, so tests choose between
    // nullptr and an empty list deliberately.
    auto editor = CreateValueSetEditor(nullptr, Set);
    if (List) {
      auto copy = std::make_unique<marketdata::TValueList>(QString(), Set);
      copy->Assign(*List);
      editor->SetValues(std::move(copy));
    }
    table::TVyxTable* tbl = Store->Tables()->GetTable(Set->TableName());
    // The filter passes TQBR rows whatever Boards says. Boards goes to Setup on its own, so a test
    // can name two boards and still work on the same three securities.
    const table::TVyxAcceptRecordEvent accept =
        Set->BoardDependent() ? rtl::MakeDelegate(&Tqbr, &OneBoard::Accept) : table::TVyxAcceptRecordEvent();
    // release() gives up this function's ownership of the selected records, so nothing here
    // deletes them after Setup. UpdateActions then settles the buttons' states, which the tests
    // read without running an event loop.
    editor->Setup(SelectValueSetRecords(tbl, *Set, accept).release(), Set, Boards, AllowEmpty, Default);
    editor->UpdateActions();
    return editor;
  }

  // Selects the rows of Grid whose SECCODE is one of Codes.
  static void Pick(controls::TVyxGrid* Grid, const QStringList& Codes) {
    // Each row is set to selected or not selected, so a call replaces the previous selection, and
    // an empty Codes deselects everything.
    for (int i = 0; i < Grid->RowCount(); ++i)
      Grid->SetRowSelected(
          i, Codes.contains(Grid->View()->Records()->GetItem(i)->GetDataN(QStringLiteral("SECCODE")).ToString()));
  }

  marketdata::TValueSet* Set() { return Sets->GetSet(marketdata::vstSecs); }

  StorePtr Store = Market();
  std::unique_ptr<marketdata::TValueSets> Sets = AllSets();
  OneBoard Tqbr{QStringLiteral("TQBR")};
};

// Keys writes an exclude list with a leading "!" and the sorted keys after it. Removing everything
// from an unconfigured set therefore gives "!GAZP,LKOH,SBER": a list now exists, and it rules out
// each record offered.
TEST_F(ValueSetEditor, AnUnconfiguredSetOffersEverythingAndRemoveAllMakesAnExcludeListOfEveryRecord) {
  auto e = Open(Set(), nullptr);
  EXPECT_TRUE(e->ExcludeMode->isChecked());
  EXPECT_TRUE(e->SelList->isHidden());
  EXPECT_FALSE(e->InfoMemo->isHidden());
  // The memo returns its text with plain line feeds while the catalogue text may hold CR LF pairs,
  // so the expected text is converted before comparing.
  EXPECT_EQ(e->InfoMemo->toPlainText(),
            ValueSetText("NoSetShortPrompt").replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  EXPECT_EQ(Column(e->AvailableView(), "SECCODE"), "GAZP,LKOH,SBER");
  EXPECT_TRUE(e->DeleteAll->isEnabled());
  EXPECT_FALSE(e->Clear->isEnabled());

  e->DeleteAllClick();
  ASSERT_NE(e->Values(), nullptr);
  EXPECT_EQ(Keys(e->Values()), "!GAZP,LKOH,SBER");
  EXPECT_EQ(e->SelectedView()->Records()->Count(), 0);
  EXPECT_EQ(Column(e->AvailableView(), "SECCODE"), "GAZP,LKOH,SBER");
  // An exclude list never counts as empty: the selected grid is shown.
  EXPECT_FALSE(e->SelList->isHidden());
}

// An unconfigured set starts in exclude mode, so adding SBER is stored as its complement: of GAZP,
// LKOH and SBER the first two become the excluded keys.
TEST_F(ValueSetEditor, OneRecordAddedInExcludeModeExcludesTheOthersAndLaterRecordsAreChosen) {
  auto e = Open(Set(), nullptr);
  Pick(e->AllList, {QStringLiteral("SBER")});
  e->UpdateActions();
  ASSERT_TRUE(e->Add->isEnabled());
  e->AddClick();
  EXPECT_EQ(Keys(e->Values()), "!GAZP,LKOH");
  EXPECT_EQ(Column(e->SelectedView(), "SECCODE"), "SBER");
  EXPECT_EQ(Column(e->AvailableView(), "SECCODE"), "GAZP,LKOH");

  // NEWC is not among the excluded keys, so the list contains it without being changed, and the
  // open editor's selected view picks the row up without another Setup.
  AddRow(Store->Tables()->GetTable(QStringLiteral("SECURITIES")), {"TQBR", "NEWC", "Newco", nullptr});
  EXPECT_TRUE(e->Values()->Contains(QStringLiteral("NEWC")));
  EXPECT_EQ(Column(e->SelectedView(), "SECCODE"), "NEWC,SBER");
}

// Here the list exists but has no entries, and AllowEmpty is false. The grid stays in place of the
// prompt only until the list is edited; adding GAZP and removing it again ends with the same empty
// list but shows the prompt.
TEST_F(ValueSetEditor, AnEmptyListWithoutThePromptShowsTheGridUntilTheFirstChange) {
  marketdata::TValueList empty(QString(), Set());
  auto e = Open(Set(), &empty, QStringLiteral("TQBR"), false);
  EXPECT_FALSE(e->ExcludeMode->isChecked());
  EXPECT_FALSE(e->SelList->isHidden());
  EXPECT_TRUE(e->InfoMemo->isHidden());

  Pick(e->AllList, {QStringLiteral("GAZP")});
  e->AddClick();
  // The added row has moved to the other grid, so it must be selected there before Delete is
  // enabled.
  Pick(e->SelList, {QStringLiteral("GAZP")});
  e->UpdateActions();
  ASSERT_TRUE(e->Delete->isEnabled());
  e->DeleteClick();
  // An empty string means an include list without entries; a missing list would read "none".
  EXPECT_EQ(Keys(e->Values()), "");
  EXPECT_TRUE(e->SelList->isHidden());
  EXPECT_EQ(e->InfoMemo->toPlainText(),
            ValueSetText("EmptySetShortPrompt").replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  // "Clear" drops the list: the set is not configured again.
  e->ClearClick();
  EXPECT_EQ(e->Values(), nullptr);
  EXPECT_EQ(Column(e->AvailableView(), "SECCODE"), "GAZP,LKOH,SBER");
}

// Switching replaces the keys by their complement among the offered records. Including SBER
// becomes excluding GAZP and LKOH, and excluding LKOH becomes including GAZP and SBER, so the
// selected grid shows the same rows before and after.
TEST_F(ValueSetEditor, SwitchingTheModeKeepsTheChosenRecords) {
  struct Case {
    bool exclude;
    QStringList keys;
    const char* afterSwitch;
    const char* chosen;
  } cases[] = {
      {false, {QStringLiteral("SBER")}, "!GAZP,LKOH", "SBER"},
      {false, {}, "!GAZP,LKOH,SBER", ""},
      {true, {QStringLiteral("LKOH")}, "GAZP,SBER", "GAZP,SBER"},
  };
  for (const Case& c : cases) {
    marketdata::TValueList list(QString(), Set());
    list.SetExcludeMode(c.exclude);
    // For an exclude case the keys pass through Include first and Exclude second, so the exclusion
    // is what remains in the list.
    for (const QString& key : c.keys) list.Include(key);
    if (c.exclude)
      for (const QString& key : c.keys) list.Exclude(key);
    auto e = Open(Set(), &list);
    EXPECT_EQ(e->ExcludeMode->isChecked(), c.exclude);
    // Setting the box to a different state emits its signals, so the conversion runs as it would
    // after a click.
    e->ExcludeMode->setChecked(!c.exclude);
    EXPECT_EQ(Keys(e->Values()), c.afterSwitch) << c.afterSwitch;
    EXPECT_EQ(Column(e->SelectedView(), "SECCODE"), c.chosen);
    // Back again: the same records, in the first mode.
    e->ExcludeMode->setChecked(c.exclude);
    EXPECT_EQ(e->Values()->ExcludeMode(), c.exclude);
    EXPECT_EQ(Column(e->SelectedView(), "SECCODE"), c.chosen);
  }
}

// The default has to be one of the chosen values. Removing GAZP leaves SBER as the default, while
// removing SBER itself empties it.
TEST_F(ValueSetEditor, ADefaultThatLeavesTheListIsCleared) {
  marketdata::TValueList list(QString(), Set());
  list.Include(QStringLiteral("SBER"));
  list.Include(QStringLiteral("GAZP"));
  auto e = Open(Set(), &list, QStringLiteral("TQBR"), true, QStringLiteral("SBER"));
  ASSERT_FALSE(e->DefaultPanel->isHidden());
  EXPECT_EQ(e->Default().ToString(), "SBER");
  Pick(e->SelList, {QStringLiteral("GAZP")});
  e->DeleteClick();
  EXPECT_EQ(e->Default().ToString(), "SBER");
  Pick(e->SelList, {QStringLiteral("SBER")});
  e->DeleteClick();
  EXPECT_TRUE(e->Default().IsEmpty());
}

TEST_F(ValueSetEditor, ExternalSecuritiesAreNeverOfferedChosenOrTouched) {
  // An exclude list without entries chooses everything but the external row.
  marketdata::TValueList all(QString(), Set());
  all.SetExcludeMode(true);
  auto e = Open(Set(), &all);
  EXPECT_EQ(Column(e->SelectedView(), "SECCODE"), "GAZP,LKOH,SBER");
  e->DeleteAllClick();
  EXPECT_EQ(Keys(e->Values()), "!GAZP,LKOH,SBER");
  e->ClearClick();
  // After Clear the box is unticked so that AddAll writes an include list. Its keys are then
  // spelled out, and an external security that had slipped in would be visible among them.
  e->ExcludeMode->setChecked(false);
  e->AddAllClick();
  EXPECT_EQ(Keys(e->Values()), "GAZP,LKOH,SBER");
  EXPECT_EQ(Column(e->AvailableView(), "SECCODE"), "");
}

TEST_F(ValueSetEditor, TheCaptionNamesEveryBoardAndTheLabelCountsThem) {
  // The caption uses the boards' names in the order the ids are given, TQBR before EQOB.
  auto several = Open(Set(), nullptr, QStringLiteral("TQBR,EQOB"));
  EXPECT_EQ(several->Caption(), "Edit Data Set - Security - Main board, Bonds board");
  EXPECT_EQ(several->Selected->text(), "Selected (common for 2 boards):");

  // With this board's record gone the caption carries no board name, although Boards still says
  // TQBR.
  Store->Tables()->GetTable(QStringLiteral("BOARDS"))->Records()->GetRecord(1)->Delete();
  auto one = Open(Set(), nullptr);
  EXPECT_EQ(one->Caption(), "Edit Data Set - Security");
  EXPECT_EQ(one->Selected->text(), "Selected:");
}

TEST_F(ValueSetEditor, CtrlASelectsEveryRowAndEnterMovesThem) {
  auto e = Open(Set(), nullptr);
  // Include mode makes the moved rows appear directly as keys instead of as an empty exclusion.
  e->ExcludeMode->setChecked(false);
  QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
  QApplication::sendEvent(e->AllList, &ctrlA);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // sendEvent delivers at once and does not take ownership, so the event can live on the stack and
  // be sent again. Enter adds from the left-hand grid and removes from the selected one.
  QApplication::sendEvent(e->AllList, &enter);
  EXPECT_EQ(Keys(e->Values()), "GAZP,LKOH,SBER");
  Pick(e->SelList, {QStringLiteral("LKOH")});
  QApplication::sendEvent(e->SelList, &enter);
  EXPECT_EQ(Keys(e->Values()), "GAZP,SBER");
}

TEST_F(ValueSetEditor, TheKeyJoinsTheIdColumnsByATab) {
  table::TVyxTable* secs = Store->Tables()->GetTable(QStringLiteral("SECURITIES"));
  table::TVyxRecord* row = secs->Records()->GetRecord(0);
  EXPECT_EQ(ValueSetRecordKey(row, ValueSetKeyColumns(secs, {QStringLiteral("SECCODE")})), "SBER");
  EXPECT_EQ(ValueSetRecordKey(row, ValueSetKeyColumns(secs, {QStringLiteral("SECBOARD"), QStringLiteral("SECCODE")})),
            "TQBR\tSBER");
  // An empty column still contributes its separator, so the parts of a key keep their positions.
  EXPECT_EQ(ValueSetRecordKey(
                row, ValueSetKeyColumns(secs, {QStringLiteral("SYS_EXTERNALSECURITY"), QStringLiteral("SECCODE")})),
            "\tSBER");
}

TEST_F(ValueSetEditor, ClientCodesAreRefusedWhileBrokerReferencesComeFromAFile) {
  // The cast is unchecked and relies on the broker references being held as an external set.
  auto* refs = static_cast<marketdata::TExternalValueSet*>(Sets->GetSet(marketdata::vstBrokerRefs));
  marketdata::TValueSet* clients = Sets->GetSet(marketdata::vstClientCodes);
  EXPECT_NE(CreateValueSetEditor(nullptr, clients), nullptr);

  // Naming the file is enough for the refusal; the test neither creates nor loads it.
  refs->SetFileName(QStringLiteral("/tmp/refs.txt"));
  txtest::ModalScript script{forms::mrClose};
  // The message is shown first and EAbort follows, so the caller gets no editor and the script has
  // one dialog recorded.
  EXPECT_THROW(CreateValueSetEditor(nullptr, clients), rtl::EAbort);
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, "Can't define \"Client\" data set");
  EXPECT_EQ(script.Shown[0].Kind, int(forms::mtInformation));
  EXPECT_EQ(script.Shown[0].Buttons, QList<int>{forms::mrClose});
  // Other sets are still edited.
  EXPECT_NE(CreateValueSetEditor(nullptr, Set()), nullptr);
}

}  // namespace

}  // namespace value_set_editor_test
