// The editable grid frame over a small table of limits by board and
// security: the editor each column gets, storing the editors as a new or an
// existing row, the buttons' rules, the record limit, the board and security
// pickers, and edits left in the frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "admin/grid_edit_frame.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "reference_tables.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transactions_test_kit.h"

namespace gridedittest {
namespace {

using admin::TfrmGridEdit;

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Builds the lookup tables, an empty LIMITS table keyed by board and security, a grid on a view of
// it and a frame that is not yet connected. Each test prepares its columns or rows and then calls
// Attach, because the frame makes its editors from the grid's columns at that moment.
class GridEditFrame : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    table::TVyxStore* store = fStore.get();
    mdtest::AddTable(store, "BOARDS", {{"BOARDID", table::dtAnsiString, 4}, {"BOARDNAME", table::dtAnsiString, 20}},
                     "BOARDID");
    mdtest::AddTable(store, "SECUNIQ", {{"SECCODE", table::dtAnsiString, 12}, {"SHORTNAME", table::dtAnsiString, 20}},
                     "SECCODE");
    // Pairs boards with securities under a two-part key; the narrowing of one picker by the other
    // is tested against these rows.
    fSecs = mdtest::AddTable(store, "SECURITIES",
                             {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12}},
                             "SECBOARD,SECCODE");
    mdtest::AddTable(store, "ENUM_CURR", {{"CODE", table::dtAnsiString, 3}, {"TEXT", table::dtAnsiString, 20}},
                     "CODE");
    for (const char* board : {"TQBR", "EQOB"})
      mdtest::AddRow(store->Tables()->FindTable(S("BOARDS")), {{"BOARDID", S(board)}, {"BOARDNAME", S(board)}});
    for (const char* sec : {"SBER", "GAZP", "OFZ1"})
      mdtest::AddRow(store->Tables()->FindTable(S("SECUNIQ")), {{"SECCODE", S(sec)}, {"SHORTNAME", S(sec)}});
    // TQBR has two securities and EQOB one, so choosing EQOB must leave a single security, and
    // choosing GAZP a single board.
    for (auto [board, sec] : {std::pair{"TQBR", "SBER"}, {"TQBR", "GAZP"}, {"EQOB", "OFZ1"}})
      mdtest::AddRow(fSecs, {{"SECBOARD", S(board)}, {"SECCODE", S(sec)}});
    for (auto [code, text] : {std::pair{"RUB", "Rouble"}, {"USD", "Dollar"}})
      mdtest::AddRow(store->Tables()->FindTable(S("ENUM_CURR")), {{"CODE", S(code)}, {"TEXT", S(text)}});

    fLimits = store->Tables()->Add(S("LIMITS"));
    fLimits->Columns()->Add(S("SECBOARD"), S("BOARDS"), S("BOARDID"));
    fLimits->Columns()->Add(S("SECCODE"), S("SECUNIQ"), S("SECCODE"));
    fLimits->Columns()->Add(S("QTY"), table::dtInteger);
    // Two decimals make the PRICE editor fixed-point with a step of 0.01, while RATE, with no
    // decimals set, gets the floating format.
    fLimits->Columns()->Add(S("PRICE"), table::dtDouble)->SetDecimals(2);
    fLimits->Columns()->Add(S("RATE"), table::dtDouble);
    fLimits->Columns()->Add(S("NOTE"), table::dtAnsiString)->SetLength(8);
    fLimits->Columns()->Add(S("CURR"), table::dtAnsiString)->SetLength(3);
    // A reference through CURR: its value is matched to CODE in ENUM_CURR and TEXT is what the
    // column shows. Both columns therefore stand for one stored field.
    fLimits->Columns()->Add(S("CURR.TEXT"), S("ENUM_CURR"), S("CURR"), S("CODE"), S("TEXT"));
    // Row below passes its values to Find in this order, board and then security.
    fLimits->SetPrimaryKey(S("SECBOARD,SECCODE"));
    fView.reset(fLimits->Select(S("SECBOARD,SECCODE"), QString()));
    fGrid = std::make_unique<controls::TVyxGrid>();
    fGrid->resize(700, 200);
    fGrid->SetView(fView.get());
    fFrame = std::make_unique<TfrmGridEdit>();
    fFrame->resize(900, 30);
    fFrame->OnBeforeEditRow = [this](controls::TVyxGrid*, table::TVyxRecord* Row, TfrmGridEdit::TGridEditAction Action) {
      // Indexed by the numeric value of TGridEditAction, so the order of the names must follow
      // that enumeration.
      static const char* const names[] = {"insert", "delete", "update"};
      fEvents << S(names[Action]) + u' ' + table::AsString(Row, S("SECCODE"));
    };
    fFrame->OnUpsertRow = [this](controls::TVyxGrid*, table::TVyxRecord*) { ++fUpserts; };
  }
  // Takes things down from the outside in: the frame was handed the grid's raw pointer and the
  // grid the view's, so each user goes, or lets go, before what it points to.
  void TearDown() override {
    fFrame.reset();
    fGrid->SetView(nullptr);
    fGrid.reset();
    fView.reset();
  }
  // May be called again on the same grid to have the editors made anew after column options have
  // changed.
  void Attach() { fFrame->SetGrid(fGrid.get()); }
  // The cast is unchecked, so ask only for columns whose editor is known to be a line edit. Combo
  // below checks the type and gives null for another kind of editor.
  QLineEdit* Edit(const char* Mapping) { return static_cast<QLineEdit*>(fFrame->EditorFor(S(Mapping))); }
  controls::TCustomVyxLookupCombo* Combo(const char* Mapping) {
    return dynamic_cast<controls::TCustomVyxLookupCombo*>(fFrame->EditorFor(S(Mapping)));
  }
  // Fills the editors as a user would, without storing anything. The board goes first, which with
  // empty pickers narrows the securities to that board's.
  void Type(const char* Board, const char* Sec, const char* Qty) {
    Combo("SECBOARD")->SetKeyValue(S(Board));
    Combo("SECCODE")->SetKeyValue(S(Sec));
    Edit("QTY")->setText(S(Qty));
  }
  table::TVyxRecord* Row(const char* Board, const char* Sec) { return fLimits->Records()->Find({S(Board), S(Sec)}); }
  table::TVyxRecord* AddRow(const char* Board, const char* Sec, int Qty) {
    return mdtest::AddRow(fLimits, {{"SECBOARD", S(Board)}, {"SECCODE", S(Sec)}, {"QTY", Qty}});
  }
  // Focusing a row loads it into an attached frame's editors. The grid wants the row's position in
  // the view, not in the table. A failed assertion here ends only this helper, and the calling
  // test runs on.
  void Focus(table::TVyxRecord* Row) {
    ASSERT_TRUE(fGrid->MoveFocusTo(controls::TPoint{0, fView->IndexOf(Row)}, false, {}));
  }

  // Declared first so that it is destroyed last, after the view, grid and frame built on its
  // tables.
  mdtest::Store fStore;
  table::TVyxTable* fSecs = nullptr;
  table::TVyxTable* fLimits = nullptr;
  table::VyxPtr<table::TVyxView> fView;
  std::unique_ptr<controls::TVyxGrid> fGrid;
  std::unique_ptr<TfrmGridEdit> fFrame;
  // One entry for each call of OnBeforeEditRow, in order: the action and the row's security at
  // that moment, such as "insert SBER".
  QStringList fEvents;
  int fUpserts = 0;
};

TEST_F(GridEditFrame, EachColumnGetsTheEditorOfItsType) {
  // Has to precede Attach, since the options are taken into account when the editors are made.
  fGrid->Columns()->Find(S("NOTE"))->SetOptions(
      controls::TDrunColumnOptions{controls::dcoVisible, controls::dcoReadOnly});
  Attach();
  struct Case {
    const char* Mapping;
    const char* Kind;
    int Format;
    int Precision;
    // Compared, like Precision, only for the fixed format; the zeros in the other cases are not
    // checked.
    double Step;
  };
  const Case cases[] = {
      {"SECBOARD", "lookup", 0, 0, 0},
      {"SECCODE", "lookup", 0, 0, 0},
      {"QTY", "number", controls::nefInteger, 0, 0},
      {"PRICE", "number", controls::nefFixed, 2, 0.01},
      {"RATE", "number", controls::nefFloat, 0, 0},
      {"CURR", "lookup", 0, 0, 0},
      {"CURR.TEXT", "lookup", 0, 0, 0},
  };
  for (const Case& c : cases) {
    QWidget* editor = fFrame->EditorFor(S(c.Mapping));
    ASSERT_NE(editor, nullptr) << c.Mapping;
    // The dot of a reference column becomes an underscore, so CURR.TEXT gives
    // frmGridEdit_CURR_TEXT.
    EXPECT_EQ(editor->objectName(), S("frmGridEdit_") + S(c.Mapping).replace(u'.', u'_')) << c.Mapping;
    EXPECT_EQ(static_cast<QLineEdit*>(editor)->placeholderText(), fGrid->Columns()->Find(S(c.Mapping))->ActualCaption());
    if (S(c.Kind) == S("lookup")) {
      EXPECT_NE(dynamic_cast<controls::TCustomVyxLookupCombo*>(editor), nullptr) << c.Mapping;
      continue;
    }
    auto* number = dynamic_cast<controls::TZarelNumberEdit*>(editor);
    ASSERT_NE(number, nullptr) << c.Mapping;
    EXPECT_EQ(number->Format(), c.Format) << c.Mapping;
    if (c.Format == controls::nefFixed) {
      EXPECT_EQ(number->Precision(), c.Precision) << c.Mapping;
      EXPECT_DOUBLE_EQ(number->Increment(), c.Step) << c.Mapping;
    }
  }
  EXPECT_EQ(fFrame->EditorFor(S("NOTE")), nullptr) << "a column marked read-only gets no editor";
  // Eight columns less the read-only NOTE.
  EXPECT_EQ(fFrame->EditorCount(), 7);
  // A plain text editor holds at most the field's size.
  fGrid->Columns()->Find(S("NOTE"))->SetOptions(controls::TDrunColumnOptions{controls::dcoVisible});
  // Makes the editors again, now that NOTE may be edited. Editor pointers taken before this call
  // should not be used after it.
  Attach();
  ASSERT_NE(Edit("NOTE"), nullptr);
  EXPECT_EQ(Edit("NOTE")->maxLength(), 8);
  EXPECT_EQ(Combo("SECBOARD")->Style(), controls::lcsDropDownList);
  EXPECT_FALSE(Combo("CURR.TEXT")->ColumnsHeader()) << "an enumeration's list has no header";
  EXPECT_TRUE(Combo("SECBOARD")->ColumnsHeader());
}

// The key in the editors decides what Add does: an unknown key becomes a new row, a known one
// changes the row that has it. The events and the row count together tell the two apart.
TEST_F(GridEditFrame, AddStoresANewKeyAsARowAndAnExistingKeyAsAnUpdate) {
  Attach();
  Type("TQBR", "SBER", "10");
  ASSERT_TRUE(fFrame->Add->isEnabled());
  fFrame->AddClick();
  ASSERT_NE(Row("TQBR", "SBER"), nullptr);
  EXPECT_EQ(table::AsInteger(Row("TQBR", "SBER"), S("QTY")), 10);
  EXPECT_EQ(fGrid->FocusedRow(), Row("TQBR", "SBER")) << "the stored row is focused";

  Type("TQBR", "SBER", "25");
  fFrame->AddClick();
  EXPECT_EQ(fLimits->Records()->Count(), 1) << "the same key is not added twice";
  EXPECT_EQ(table::AsInteger(Row("TQBR", "SBER"), S("QTY")), 25);
  EXPECT_EQ(fEvents, (QStringList{S("insert SBER"), S("update SBER")}));
  EXPECT_EQ(fUpserts, 3) << "the new row once, the updated row for its probe and its edit";

  // The reference and its key column show the same lookup.
  Combo("CURR.TEXT")->SetKeyValue(S("USD"));
  // Only CURR.TEXT was set, so the USD read here came across from the other picker.
  EXPECT_EQ(rtl::VarToStr(Combo("CURR")->Value()), S("USD"));
  // The key editors still hold TQBR and SBER, so this is another update of the same row and no
  // insert.
  fFrame->AddClick();
  EXPECT_EQ(table::AsString(Row("TQBR", "SBER"), S("CURR")), S("USD"));

  // Delete with the focused row.
  fFrame->DeleteClick();
  EXPECT_EQ(fLimits->Records()->Count(), 0);
  EXPECT_EQ(fEvents.last(), S("delete SBER"));
}

// Runs one frame through the combinations of the two permissions. Each case sets both flags and
// all three editors, so nothing carries over from the case before.
TEST_F(GridEditFrame, AddNeedsTheKeysAndAValueUnlessTheFrameAllowsThemEmpty) {
  Attach();
  struct Case {
    bool NullKeys, NullValues;
    const char *Board, *Qty;
    bool Enabled;
  };
  // Each refusal is followed by the same input under the flag that permits it: the empty key under
  // NullKeys, the empty quantity under NullValues, and last both together.
  const Case cases[] = {
      {false, false, "TQBR", "5", true},   {false, false, "", "5", false},   {false, false, "TQBR", "", false},
      {true, false, "", "5", true},        {false, true, "TQBR", "", true},  {true, true, "", "", true},
  };
  for (const Case& c : cases) {
    fFrame->SetNullKeys(c.NullKeys);
    fFrame->SetNullValues(c.NullValues);
    // An empty Board stands for both keys missing, so the security is cleared along with it. A
    // null Variant, not an empty string, clears a picker.
    Combo("SECBOARD")->SetKeyValue(*c.Board ? rtl::Variant(S(c.Board)) : rtl::Variant());
    Combo("SECCODE")->SetKeyValue(*c.Board ? rtl::Variant(S("SBER")) : rtl::Variant());
    Edit("QTY")->setText(S(c.Qty));
    EXPECT_EQ(fFrame->Add->isEnabled(), c.Enabled)
        << c.NullKeys << c.NullValues << " board '" << c.Board << "' qty '" << c.Qty << "'";
  }
}

TEST_F(GridEditFrame, BeyondTheLimitANewKeyIsRefusedWithTheMessageAndAnExistingOneUpdated) {
  constexpr int kLimit = 500;
  // Adds 499 rows with the securities "0" to "498"; the GAZP row after the loop makes 500, exactly
  // the limit. They go straight into the table, past the frame, and so leave no events.
  for (int i = 0; i < kLimit - 1; ++i)
    mdtest::AddRow(fLimits, {{"SECBOARD", S("TQBR")}, {"SECCODE", QString::number(i)}, {"QTY", 1}});
  AddRow("TQBR", "GAZP", 1);
  fFrame->SetMaxRecords(kLimit);
  fFrame->SetMaxRecordsMessage(S("Too many rows"));
  Attach();
  // Answers the message box with OK and keeps its text, so that AddClick returns without a user.
  txtest::ModalScript script{forms::mrOk};
  Type("TQBR", "SBER", "7");
  fFrame->AddClick();
  // Must be an assertion that stops the test, because the next line reads the first element.
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, S("Too many rows"));
  EXPECT_EQ(fLimits->Records()->Count(), kLimit);
  EXPECT_EQ(Row("TQBR", "SBER"), nullptr);
  // The refusal comes before OnBeforeEditRow, so a handler never hears of a row that is not added.
  EXPECT_TRUE(fEvents.isEmpty());

  // The board is still TQBR from the refused attempt. With GAZP the key exists, and an update is
  // allowed at the limit because the count stays at 500.
  Combo("SECCODE")->SetKeyValue(S("GAZP"));
  Edit("QTY")->setText(S("9"));
  fFrame->AddClick();
  EXPECT_EQ(table::AsInteger(Row("TQBR", "GAZP"), S("QTY")), 9);
  EXPECT_EQ(fLimits->Records()->Count(), kLimit);
}

// Contrast with AddClick, which goes by the key typed: on leaving, the frame writes to the row
// that was loaded, even when its key was edited.
TEST_F(GridEditFrame, LeavingAfterEditingALoadedRowsKeyKeepsTheEditsAsAnUpdateOfThatRow) {
  table::TVyxRecord* loaded = AddRow("TQBR", "SBER", 10);
  AddRow("EQOB", "OFZ1", 3);
  Attach();
  Focus(loaded);
  EXPECT_EQ(rtl::VarToStr(Combo("SECCODE")->Value()), S("SBER"));
  EXPECT_EQ(Edit("QTY")->text(), S("10"));
  Combo("SECCODE")->SetKeyValue(S("GAZP"));
  Edit("QTY")->setText(S("11"));
  fFrame->FrameExit();
  EXPECT_EQ(fLimits->Records()->Count(), 2) << "nothing added";
  EXPECT_EQ(Row("TQBR", "SBER"), nullptr);
  // Compares record pointers, which shows that the same record was given a new key and not that
  // one was deleted and another added.
  ASSERT_EQ(Row("TQBR", "GAZP"), loaded) << "the loaded row took the new key";
  EXPECT_EQ(table::AsInteger(loaded, S("QTY")), 11);
  // The handler reads the security from the row and still sees SBER, so it runs before the new key
  // is written.
  EXPECT_EQ(fEvents, QStringList{S("update SBER")});
  EXPECT_FALSE(fFrame->Modified());

  // Editing only values and leaving updates in place too.
  Edit("QTY")->setText(S("12"));
  fFrame->FrameExit();
  EXPECT_EQ(table::AsInteger(loaded, S("QTY")), 12);
}

// With no row loaded there is nothing to update, and leaving the frame does not insert; a new key
// needs AddClick.
TEST_F(GridEditFrame, LeavingAfterTypingANewKeyWithNoRowLoadedAddsNothing) {
  Attach();
  Type("TQBR", "SBER", "4");
  fFrame->FrameExit();
  EXPECT_EQ(fLimits->Records()->Count(), 0);
  EXPECT_TRUE(fEvents.isEmpty());
}

TEST_F(GridEditFrame, AChosenBoardNarrowsTheSecuritiesOffered) {
  Attach();
  // Both views are fetched once and read again after every choice, so the test also relies on the
  // frame filtering these same views in place.
  table::TVyxView* secs = fFrame->LookupList(S("SECCODE"));
  table::TVyxView* boards = fFrame->LookupList(S("SECBOARD"));
  ASSERT_NE(secs, nullptr);
  EXPECT_EQ(secs->Records()->Count(), 3);
  Combo("SECBOARD")->SetKeyValue(S("EQOB"));
  EXPECT_EQ(fFrame->SelectionMode(), TfrmGridEdit::smBoardThenSec);
  ASSERT_EQ(secs->Records()->Count(), 1);
  EXPECT_EQ(table::AsString(secs->Records()->GetItem(0), S("SECCODE")), S("OFZ1"));
  EXPECT_EQ(boards->Records()->Count(), 2) << "the boards stay whole";

  // The board has to be cleared first. The security is then the picker chosen first, the direction
  // turns round, and the boards are narrowed instead.
  Combo("SECBOARD")->SetKeyValue(rtl::Variant());
  Combo("SECCODE")->SetKeyValue(S("GAZP"));
  EXPECT_EQ(fFrame->SelectionMode(), TfrmGridEdit::smSecThenBoard);
  // The earlier restriction to EQOB is gone: all three securities are offered again.
  EXPECT_EQ(secs->Records()->Count(), 3);
  ASSERT_EQ(boards->Records()->Count(), 1);
  EXPECT_EQ(table::AsString(boards->Records()->GetItem(0), S("BOARDID")), S("TQBR"));
}

// Options belong to a column's name. They reach the editor when the column has a number editor,
// and can be read back by name in any case.
TEST_F(GridEditFrame, NumberOptionsByColumnReachItsEditorOrAreOnlyStored) {
  Attach();
  controls::TNumberEditOptions negative;
  negative.Include(controls::neoNegativeAllowed);
  fFrame->SetNumberOptionsFor(S("PRICE"), negative);
  EXPECT_TRUE(static_cast<controls::TZarelNumberEdit*>(fFrame->EditorFor(S("PRICE")))->Options().Contains(
      controls::neoNegativeAllowed));
  // QTY has a number editor too and must not pick up what was set for PRICE.
  EXPECT_FALSE(static_cast<controls::TZarelNumberEdit*>(fFrame->EditorFor(S("QTY")))->Options().Contains(
      controls::neoNegativeAllowed));
  // NOTE is a text column, so no number editor can take the option; the frame still remembers it.
  fFrame->SetNumberOptionsFor(S("NOTE"), negative);
  EXPECT_TRUE(fFrame->GetNumberOptionsFor(S("NOTE")).Contains(controls::neoNegativeAllowed));
  EXPECT_FALSE(fFrame->GetNumberOptionsFor(S("RATE")).Contains(controls::neoNegativeAllowed));
}

}  // namespace
}  // namespace gridedittest
