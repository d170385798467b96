// The filter builder on a table window: its caption and menu of filterable
// columns, the first relation of an appended criterion, Append enabled while
// columns remain, applying in one change of the window's filter with invalid
// criteria dropped, paging the stack, the criterion the column filter handed
// over, and a filter saved, cleared and loaded back by name.
#include "windows/filter_builder.h"

#include "filter_test_world.h"
#include "foundation/application/posted_messages.h"
#include "table/params.h"
#include "table/view_filter.h"
#include "windows/filter_editors.h"
#include "windows/lookup_editor.h"
#include "windows/named_presets.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace windows::browse_testing {
namespace {

// Joins a table window on DEALS with a builder that isn't set up yet, so that a test can change
// columns or stash a criterion before Setup. The builder is a member here and is destroyed before
// the base world.
struct BuilderWorld : FilterWorld {
  BuilderWorld() {
    window = Open(Browse("Deals", "DEALS", "Deals"));
    builder = forms::CreateForm<TdlgFilterBuilder>();
  }
  table::TVyxFilter* Filter() { return window->Context()->GetFilter(); }
  // Lists visible entries only: a column in use counts as gone from the menu. MenuItem below
  // searches hidden entries too and returns null when no text matches.
  QStringList MenuItems() {
    QStringList items;
    for (QAction* item : builder->FieldsMenu->actions())
      if (item->isVisible()) items << item->text();
    return items;
  }
  QAction* MenuItem(const char* Text) {
    for (QAction* item : builder->FieldsMenu->actions())
      if (item->text() == S(Text)) return item;
    return nullptr;
  }
  // Posted messages and layout requests wait for the event loop, and handling one may queue
  // another, hence several passes.
  static void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }

  TfrBaseBrowse* window = nullptr;
  std::unique_ptr<TdlgFilterBuilder> builder;
};

TEST(FilterBuilder, SetupOffersTheFilterableColumnsOnceInLabelOrder) {
  BuilderWorld w;
  // The label must be set before Setup for the menu to show it. It sorts ahead of "DEALNO",
  // whereas the name NOTE would come after FIRMID.
  w.Deal("NOTE")->SetDisplayLabel(S("A note"));
  w.builder->Setup(w.window);
  EXPECT_EQ(w.builder->Caption(), S("Filter: Deals"));
  // MEMO is too long; FIRMNAME stands for its key FIRMID, already listed.
  EXPECT_EQ(w.MenuItems(), QStringList({"A note", "DEALNO", "DEALTIME", "FIRMID", "SECCODE"}));
  EXPECT_TRUE(w.builder->Editors().empty());
  EXPECT_TRUE(w.builder->EmptyFilter->isVisibleTo(w.builder.get()));
  EXPECT_FALSE(w.builder->Apply->isEnabled());
  EXPECT_FALSE(w.builder->Save->isEnabled());
  EXPECT_FALSE(w.builder->Load->isEnabled());
}

TEST(FilterBuilder, AppendedCriteriaStartByTypeAndLeaveTheMenuUntilRemoved) {
  BuilderWorld w;
  w.builder->Setup(w.window);
  w.builder->show();
  const struct {
    const char* Item;
    table::TVyxRelation Relation;
    bool Partial;
  } cases[] = {{"SECCODE", table::prCS, false},
               {"DEALTIME", table::prEQ, true},
               {"DEALNO", table::prEQ, false},
               {"FIRMID", table::prEQ, false}};  // a code is not searched in
  for (const auto& c : cases) {
    // The value list opens at once, modally: the test closes it.
    OnNextModal<TfmLookupPopup>([](TfmLookupPopup* List) { List->Cancel->click(); });
    // Selecting a column with a value list blocks until that list closes, so the handler above has
    // to be armed first. The new editor is then the last one.
    w.builder->FieldItemSelect(w.MenuItem(c.Item));
    TfrmFilterEditor* editor = w.builder->Editors().back();
    EXPECT_EQ(editor->Param()->Name(), S(c.Item));
    EXPECT_EQ(editor->Param()->Relation(), c.Relation) << c.Item;
    EXPECT_EQ(editor->Param()->Options().Contains(table::poPartial), c.Partial) << c.Item;
    EXPECT_FALSE(w.MenuItems().contains(S(c.Item)));
  }
  EXPECT_TRUE(w.builder->Append->isEnabled());  // NOTE remains
  w.builder->FieldItemSelect(w.MenuItem("NOTE"));
  // The menu began with five columns; the four from the table and NOTE use them up.
  EXPECT_FALSE(w.builder->Append->isEnabled());
  EXPECT_FALSE(w.builder->EmptyFilter->isVisible());

  // The editor's Remove button posts 2022 to the builder; the focus is on
  // the button of the editor that goes.
  TfrmFilterEditor* first = w.builder->Editors().front();
  first->Remove->setFocus();
  // The editor's address travels as an integer in the message. Nothing happens until Settle runs
  // the event loop, and first must not be used after that, because the builder has removed the
  // editor.
  foundation::PostMessage(w.builder.get(), kRemoveCriterionMessage, 0, reinterpret_cast<int64_t>(first));
  w.Settle();
  EXPECT_EQ(w.builder->Editors().size(), 4u);
  EXPECT_TRUE(w.MenuItems().contains(S("SECCODE")));
  EXPECT_EQ(w.builder->Subject()->Params()->Find(S("SECCODE")), nullptr);
  EXPECT_TRUE(w.builder->Append->isEnabled());
}

TEST(FilterBuilder, OkAppliesOnlyValidCriteriaInOneChangeOfTheWindowFilter) {
  BuilderWorld w;
  w.builder->Setup(w.window);
  w.builder->show();
  w.builder->FieldItemSelect(w.MenuItem("SECCODE"));
  w.builder->FieldItemSelect(w.MenuItem("NOTE"));  // stays empty: invalid
  // Kept so that the check after OK can show that the valid criterion's editor survives and isn't
  // rebuilt.
  TfrmFilterEditor* sec = w.builder->Editors().front();
  QTest::keyClicks(sec->findChild<QLineEdit*>(), S("SBER"));
  EXPECT_TRUE(w.builder->Apply->isEnabled());

  int changes = 0;
  const table::TNotifyEvent previous = w.Filter()->OnChange();
  // The earlier handler is called on, since replacing it outright could cut off the window's own
  // reaction to a filter change, and the check of the visible deals needs that reaction.
  w.Filter()->SetOnChange([&](rtl::TPersistent* Sender) {
    ++changes;
    if (previous) previous(Sender);
  });
  w.builder->OKExecute();
  // Adding one criterion and dropping another must still reach the window as a single
  // notification, not one per criterion.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(w.builder->result(), 1);
  ASSERT_EQ(w.builder->Editors().size(), 1u);
  EXPECT_EQ(w.builder->Editors().front(), sec);
  ASSERT_EQ(w.Filter()->Params()->Count(), 1);
  EXPECT_EQ(w.Filter()->Params()->GetItem(0)->Name(), S("SECCODE"));
  EXPECT_TRUE(w.Filter()->Active());
  EXPECT_EQ(w.builder->Changes(), 0);
  EXPECT_EQ(BrowseWorld::Cells(w.window, "DEALNO"), QStringList({"1", "3"}));

  // Opened again it shows the window's criterion; Clear empties the copy only.
  auto again = forms::CreateForm<TdlgFilterBuilder>();
  // A second builder starts from the window's filter but works on its own Subject, which is why
  // the window still has one criterion after the clear.
  again->Setup(w.window);
  ASSERT_EQ(again->Editors().size(), 1u);
  EXPECT_TRUE(again->Clear->isEnabled());
  again->ClearExecute();
  EXPECT_TRUE(again->Editors().empty());
  EXPECT_EQ(again->Subject()->Params()->Count(), 0);
  EXPECT_EQ(w.Filter()->Params()->Count(), 1);
}

TEST(FilterBuilder, TakesTheCriterionTheColumnFilterHandedOver) {
  BuilderWorld w;
  table::TVyxParams handed;
  table::TVyxParam* p = handed.Add();
  p->SetName(S("SECCODE"));
  p->SetRelation(table::prCS);
  p->SetValue(V("AZ"));
  // Must come before Setup, which picks the stashed criterion up. The window's filter doesn't
  // contain it yet, so the builder opens with something to apply.
  StashColumnCriterion(p);
  w.builder->Setup(w.window);
  ASSERT_EQ(w.builder->Editors().size(), 1u);
  EXPECT_EQ(w.builder->Editors().front()->Param()->Value().ToString(), S("AZ"));
  EXPECT_TRUE(w.builder->Apply->isEnabled());  // a change not yet applied
}

TEST(FilterBuilder, PageKeysScrollTheCriteriaBy54Pixels) {
  BuilderWorld w;
  w.builder->Setup(w.window);
  w.builder->show();
  for (const char* item : {"SECCODE", "DEALTIME", "DEALNO", "NOTE"}) w.builder->FieldItemSelect(w.MenuItem(item));
  // Four criteria don't fit into a height of 160, so the stack has to scroll.
  w.builder->resize(TdlgFilterBuilder::kClientWidth, 160);
  w.Settle();
  QScrollBar* bar = w.builder->Contents->verticalScrollBar();
  // A scroll bar clamps its value to the maximum. With a range shorter than the 54 pixel step the
  // check below would fail for lack of room and not because of a wrong step.
  ASSERT_GT(bar->maximum(), 60);
  // Appending may have scrolled the stack, so the position is fixed before measuring.
  bar->setValue(0);
  // Sent straight to the builder, so the result doesn't depend on which editor has the focus.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
  QApplication::sendEvent(w.builder.get(), &down);
  EXPECT_EQ(bar->value(), TdlgFilterBuilder::kPageStep);
  QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
  QApplication::sendEvent(w.builder.get(), &up);
  EXPECT_EQ(bar->value(), 0);
}

TEST(FilterBuilder, SavedFilterIsLoadedBackByName) {
  BuilderWorld w;
  w.builder->Setup(w.window);
  w.builder->show();
  w.builder->FieldItemSelect(w.MenuItem("SECCODE"));
  QTest::keyClicks(w.builder->Editors().front()->findChild<QLineEdit*>(), S("GAZP"));
  // Both preset dialogs are modal, so their handlers are armed before SaveExecute is called.
  OnNextModal<TdlgBrowseFilters>([](TdlgBrowseFilters* List) {
    List->Preset()->setText(S("Gas"));
    List->AppendExecute();
  });
  // The argument picks the direction: true opens the list to save the present criteria, false to
  // load a saved set.
  w.builder->SaveExecute(true);
  EXPECT_TRUE(w.builder->Modified());
  EXPECT_TRUE(w.builder->Load->isEnabled());

  // Emptying the builder first means that the criterion found afterwards can only come from the
  // preset.
  w.builder->ClearExecute();
  OnNextModal<TdlgBrowseFilters>([](TdlgBrowseFilters* List) {
    List->Presets()->setCurrentRow(0);
    List->SelectExecute();
  });
  w.builder->SaveExecute(false);
  ASSERT_EQ(w.builder->Editors().size(), 1u);
  EXPECT_EQ(w.builder->Editors().front()->Param()->Value().ToString(), S("GAZP"));
  EXPECT_FALSE(w.MenuItems().contains(S("SECCODE")));
  EXPECT_EQ(w.Filter()->Params()->Count(), 0);  // only OK or Apply reach the window
  w.builder->ApplyExecute();
  // Loading filled the builder alone; after Apply the window shows deal 2, the one with GAZP.
  EXPECT_EQ(BrowseWorld::Cells(w.window, "DEALNO"), QStringList({"2"}));
}

}  // namespace
}  // namespace windows::browse_testing
