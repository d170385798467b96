// The column filter on a table window's column: a text column starts as
// "contains" in the small dialog and writes only on OK; Clear takes out only
// its column's criterion; an inactive window filter offers no old criteria; a
// value-list column shows its list at once, and the list's OK, Filter and
// Single reach the window (header repaint, the builder, the text dialog).
#include "windows/column_filter.h"

#include "filter_test_world.h"
#include "table/params.h"
#include "table/view_filter.h"
#include "windows/browse_menus.h"
#include "windows/filter_builder.h"
#include "windows/filter_editors.h"
#include "windows/lookup_editor.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace windows::browse_testing {
namespace {

// Opens one Deals window and collects how column filters end. Only dialogs opened through this
// struct's own Open add to results; those opened from the window's menus don't carry its handler.
struct ColumnFilterWorld : FilterWorld {
  // Calls the inherited Open, which the using declaration further down keeps reachable; otherwise
  // the column-filter Open would hide it.
  ColumnFilterWorld() { window = Open(Browse("Deals", "DEALS", "Deals")); }

  // The window's live filter, not the copy a dialog edits, so tests use it to see what was really
  // applied.
  table::TVyxFilter* Filter() { return window->Context()->GetFilter(); }
  // Opens the column filter of Field with the handler counting results.
  QPointer<TdlgColumnFilter> Open(const char* Field, const rtl::Variant& Default = {}) {
    return TdlgColumnFilter::Execute(window, Deal(Field), QRect(100, 100, 80, 20), Default,
                                     [this](TdlgColumnFilter* Sender) { results << Sender->ModalResult(); });
  }
  // Writes straight into the window's filter and doesn't activate it; the caller decides whether
  // the filter is active and whether to group the changes.
  void AddCriterion(const char* Name, table::TVyxRelation Relation, const char* Value) {
    table::TVyxParam* p = Filter()->Params()->Add();
    p->SetName(S(Name));
    p->SetRelation(Relation);
    p->SetValue(V(Value));
  }
  // Posted messages delivered and a closed dialog freed.
  static void Settle() {
    // Several rounds, because handling one message can post another. The explicit DeferredDelete
    // call is needed since processEvents, called outside an event loop, leaves deleteLater objects
    // waiting.
    for (int i = 0; i < 5; ++i) {
      QApplication::processEvents();
      QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
  }

  using BrowseWorld::Open;
  TfrBaseBrowse* window = nullptr;
  QList<int> results;
};

TEST(ColumnFilter, TextColumnStartsAsContainsAndAppliesOnlyOnOk) {
  ColumnFilterWorld w;
  QPointer<TdlgColumnFilter> dialog = w.Open("SECCODE", V("SB"));
  ASSERT_TRUE(dialog);
  w.Settle();  // message 989 shows it
  ASSERT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->height(), TdlgColumnFilter::kClientHeight);
  EXPECT_GE(dialog->width(), TdlgColumnFilter::kClientWidth);
  // The dialog hangs under the header cell: the cell passed by Open starts at y 100 and is 20
  // high, which gives 120.
  EXPECT_EQ(dialog->pos(), QPoint(100, 120));
  table::TVyxParam* param = dialog->Editor()->Param();
  EXPECT_EQ(param->Relation(), table::prCS);
  EXPECT_EQ(param->Value().ToString(), S("SB"));
  EXPECT_TRUE(dialog->OK->isEnabled());
  EXPECT_EQ(w.Filter()->Params()->Count(), 0);  // a copy until OK

  auto* input = dialog->Editor()->findChild<QLineEdit*>();
  ASSERT_NE(input, nullptr);
  // Empties the field with real keystrokes, so the editor reacts as it does to a user and OK is
  // disabled.
  QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(input, Qt::Key_Backspace);
  EXPECT_FALSE(dialog->OK->isEnabled());  // nothing to filter by
  QTest::keyClicks(input, S("GA"));
  EXPECT_TRUE(dialog->OK->isEnabled());
  dialog->OK->click();
  w.Settle();
  // The QPointer turns null once the dialog is deleted, so this checks that it was freed and not
  // merely hidden.
  EXPECT_FALSE(dialog);
  EXPECT_EQ(w.results, QList<int>({frApply}));
  ASSERT_EQ(w.Filter()->Params()->Count(), 1);
  EXPECT_TRUE(w.Filter()->Active());
  EXPECT_EQ(BrowseWorld::Cells(w.window, "DEALNO"), QStringList({"2"}));
}

TEST(ColumnFilter, DateTimeComparesTheDayAndCancelLeavesTheWindowAlone) {
  ColumnFilterWorld w;
  QPointer<TdlgColumnFilter> dialog = w.Open("DEALTIME", rtl::Variant(46000.5));
  w.Settle();
  ASSERT_TRUE(dialog);
  // Open passes just a field and a value, so the partial option must have been chosen by the
  // dialog itself for this column.
  EXPECT_TRUE(dialog->Editor()->Param()->Options().Contains(table::poPartial));
  dialog->Cancel->click();
  w.Settle();
  EXPECT_EQ(w.results, QList<int>({frCancel}));
  EXPECT_EQ(w.Filter()->Params()->Count(), 0);
}

TEST(ColumnFilter, ClearRemovesOnlyThatColumnsCriterion) {
  ColumnFilterWorld w;
  // EnterChanges and LeaveChanges must stay paired; both criteria and the activation are made
  // between them as one group.
  w.Filter()->EnterChanges();
  w.AddCriterion("SECCODE", table::prEQ, "SBER");
  w.AddCriterion("NOTE", table::prCS, "n");
  w.Filter()->SetActive(true);
  w.Filter()->LeaveChanges();
  // No default value is given, so the "SBER" found below can come only from the window's active
  // criterion.
  QPointer<TdlgColumnFilter> dialog = w.Open("SECCODE");
  w.Settle();
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->Editor()->Param()->Value().ToString(), S("SBER"));  // the window's criterion
  dialog->Clear->click();
  w.Settle();
  EXPECT_EQ(w.results, QList<int>({frClearColumn}));
  ASSERT_EQ(w.Filter()->Params()->Count(), 1);
  EXPECT_EQ(w.Filter()->Params()->GetItem(0)->Name(), S("NOTE"));
  EXPECT_TRUE(w.Filter()->Active());
}

TEST(ColumnFilter, ClosingTheWindowClosesItsColumnFilterUnapplied) {
  ColumnFilterWorld w;
  QPointer<TdlgColumnFilter> dialog = w.Open("SECCODE", V("SB"));
  w.Settle();
  ASSERT_TRUE(dialog && dialog->isVisible());
  // Deletes the frame while its filter dialog is still open, then drops the dead entry from the
  // list. The handler must still run and report frCancel.
  delete w.frames.back().data();
  w.frames.pop_back();
  w.Settle();
  EXPECT_FALSE(dialog);
  EXPECT_EQ(w.results, QList<int>({frCancel}));
}

TEST(ColumnFilter, InactiveWindowFilterGivesNoOldCriteria) {
  ColumnFilterWorld w;
  w.AddCriterion("SECCODE", table::prEQ, "SBER");
  w.AddCriterion("NOTE", table::prCS, "n");
  w.Filter()->SetActive(false);
  QPointer<TdlgColumnFilter> dialog = w.Open("SECCODE");
  w.Settle();
  ASSERT_TRUE(dialog);
  // Just the column's own fresh criterion: NOTE isn't copied, and SECCODE starts as an empty
  // "contains" instead of the stored prEQ "SBER".
  EXPECT_EQ(dialog->Subject()->Params()->Count(), 1);
  EXPECT_TRUE(dialog->Editor()->Param()->Value().IsEmpty());
  EXPECT_EQ(dialog->Editor()->Param()->Relation(), table::prCS);
  dialog->Cancel->click();
  w.Settle();
}

// The list popup of a value-list column, open under the header cell.
TfmLookupPopup* ListOf(TdlgColumnFilter* Dialog) {
  // Gives null when the column uses another kind of editor, so callers check the result first. The
  // popup belongs to the editor, so the pointer mustn't be used after the editor is gone.
  auto* editor = dynamic_cast<TfrmLookupEditor*>(Dialog->Editor());
  return editor ? editor->PopupForm.get() : nullptr;
}

TEST(ColumnFilter, ValueListOpensTheListAtOnceAndItsOkRepaintsTheWindowHeader) {
  ColumnFilterWorld w;
  const int cell = FilterWorld::CellOf(w.window, "FIRMID");
  ASSERT_GE(cell, 0);
  // Focus goes to row 0 first, because the list starts on the firm of the row in use.
  w.window->Grid()->MoveFocusTo(controls::TPoint{cell, 0}, false, {});
  // Goes through the window's menus rather than w.Open, so that the window's own handling of OK is
  // tested, including the repaint.
  QPointer<TdlgColumnFilter> dialog = w.window->Menus()->ShowFieldFilter(controls::TPoint{cell, 0});
  ASSERT_TRUE(dialog);
  TfmLookupPopup* list = ListOf(dialog);
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  EXPECT_FALSE(dialog->isVisible());
  // The list starts on the row's firm; ticking it allows OK.
  ASSERT_GE(list->StartupRow, 0);
  EXPECT_EQ(list->Grid->CheckList()->Count(), 0);
  EXPECT_FALSE(list->OK->isEnabled());
  list->Grid->SetRowChecked(list->StartupRow, true);
  list->UpdateCounter();

  // A repaint of the grid is what the window does for the popup's OK.
  w.window->Grid()->repaint();
  bool repainted = false;
  // Only notes paint and update requests; returning false lets the grid handle them as usual.
  struct Watch : QObject {
    bool* Seen;
    explicit Watch(bool* S) : Seen(S) {}
    bool eventFilter(QObject*, QEvent* E) override {
      if (E->type() == QEvent::UpdateRequest || E->type() == QEvent::Paint) *Seen = true;
      return false;
    }
  } watch(&repainted);
  w.window->Grid()->viewport()->installEventFilter(&watch);
  list->OK->click();
  w.Settle();
  EXPECT_FALSE(dialog);
  EXPECT_TRUE(repainted);
  ASSERT_EQ(w.Filter()->Params()->Count(), 1);
  EXPECT_EQ(w.Filter()->Params()->GetItem(0)->Name(), S("FIRMID"));
  EXPECT_EQ(BrowseWorld::Cells(w.window, "DEALNO"), QStringList({"1", "4"}));
  w.window->Grid()->viewport()->removeEventFilter(&watch);

  // The destroy handler hears the list's own buttons.
  const struct {
    // Captureless lambdas convert to this plain function pointer. Their explicit return type is
    // needed so that both yield QAbstractButton*, whatever the buttons' own class is.
    QAbstractButton* (*Button)(TfmLookupPopup*);
    int Result;
  } buttons[] = {{[](TfmLookupPopup* P) -> QAbstractButton* { return P->OK; }, frApply},
                 {[](TfmLookupPopup* P) -> QAbstractButton* { return P->Clear; }, frClearColumn}};
  // The order of the rows matters: OK leaves a FIRMID criterion in the window, and Clear then
  // removes it, which is why the final count is 0.
  for (const auto& [button, result] : buttons) {
    w.results.clear();
    QPointer<TdlgColumnFilter> next = w.Open("FIRMID", V("MC02"));
    ASSERT_TRUE(next);
    TfmLookupPopup* popup = ListOf(next);
    popup->Grid->SetRowChecked(popup->StartupRow, true);
    popup->UpdateCounter();
    button(popup)->click();
    w.Settle();
    EXPECT_EQ(w.results, QList<int>({result}));
  }
  EXPECT_EQ(w.Filter()->Params()->Count(), 0);
}

TEST(ColumnFilter, ListFilterButtonStashesTheCriterionAndTheWindowOpensTheBuilder) {
  ColumnFilterWorld w;
  const int cell = FilterWorld::CellOf(w.window, "FIRMID");
  QPointer<TdlgColumnFilter> dialog = w.window->Menus()->ShowFieldFilter(controls::TPoint{cell, 1});
  ASSERT_TRUE(dialog);
  TfmLookupPopup* list = ListOf(dialog);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->isVisible());
  list->Grid->SetRowChecked(list->StartupRow, true);
  list->UpdateCounter();
  QStringList criteria;
  bool opened = false;
  // Registered before the click, since the builder is modal and the handler has to be in place to
  // inspect and cancel it.
  OnNextModal<TdlgFilterBuilder>([&](TdlgFilterBuilder* Builder) {
    opened = true;
    for (TfrmFilterEditor* editor : Builder->Editors()) criteria << editor->Param()->Name();
    Builder->Cancel->click();
  });
  list->Filter->click();
  // Waits in 10 ms steps, about half a second at most, and stops as soon as the builder has been
  // seen.
  for (int i = 0; i < 50 && !opened; ++i) QTest::qWait(10);
  EXPECT_TRUE(opened);
  EXPECT_FALSE(dialog);
  EXPECT_EQ(criteria, QStringList({"FIRMID"}));
  EXPECT_EQ(w.Filter()->Params()->Count(), 0);  // the builder was cancelled
}

TEST(ColumnFilter, SingleReopensTheSameFilterAsTextInTheSmallDialog) {
  ColumnFilterWorld w;
  QPointer<TdlgColumnFilter> dialog = w.Open("FIRMID", V("MC01"));
  ASSERT_TRUE(dialog);
  TfmLookupPopup* list = ListOf(dialog);
  ASSERT_NE(list, nullptr);
  list->Single->click();
  w.Settle();  // 990 reopens the editor, now as text; 989 shows the dialog
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_FALSE(list->isVisible());
  // The list is replaced by a text editor, so the criterion goes back to "contains", as on a text
  // column.
  EXPECT_EQ(dialog->Editor()->Param()->Relation(), table::prCS);
  // Switching editors doesn't finish the filter: the handler hears nothing until Cancel below.
  EXPECT_TRUE(w.results.isEmpty());
  dialog->Cancel->click();
  w.Settle();
  EXPECT_EQ(w.results, QList<int>({frCancel}));
}

}  // namespace
}  // namespace windows::browse_testing
