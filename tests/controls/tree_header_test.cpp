// The header, its columns and the option sets: defaults, limits, display
// order, the remembered indexes that follow a removed column, and the
// messages each setter sends to the view.
#include "controls/tree_test_helpers.h"
#include "controls/tree/tree_model.h"

#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// The header checks need a header without columns, so they come before the Add at the end, which
// alone moves MainColumn from -1 to 0.
TEST(TreeDefaults, ModelHeaderColumnsAndOptionsStartAsDocumented) {
  TTestTree tree;
  EXPECT_EQ(tree.DefaultNodeHeight(), 18u);
  EXPECT_EQ(tree.Indent(), 18u);
  EXPECT_EQ(tree.Margin(), 4);
  EXPECT_EQ(tree.TextMargin(), 4);
  EXPECT_EQ(tree.EditDelay(), 1000u);
  EXPECT_EQ(tree.HintMode(), hmDefault);
  EXPECT_EQ(tree.ScrollBarOptions()->HorizontalIncrement(), 20);
  EXPECT_EQ(tree.ScrollBarOptions()->VerticalIncrement(), 20);
  EXPECT_EQ(tree.ScrollBarOptions()->ScrollBars(), TScrollStyle::ssBoth);
  EXPECT_EQ(tree.TreeOptions()->PaintOptions(), TVTPaintOptions{toShowRoot});
  EXPECT_EQ(tree.TreeOptions()->AutoOptions(), TVTAutoOptions{toAutoDropExpand});
  TVTHeader* header = tree.Header();
  EXPECT_EQ(header->Height(), 17);
  EXPECT_EQ(header->DefaultHeight(), 17);
  EXPECT_EQ(header->MainColumn(), -1);
  EXPECT_EQ(header->SortColumn(), -1);
  EXPECT_EQ(header->Options(), (TVTHeaderOptions{hoColumnResize, hoDrag, hoShowSortGlyphs}));
  EXPECT_FALSE(header->UseColumns());
  TVirtualTreeColumn* column = header->Columns()->Add();
  EXPECT_EQ(column->Width(), 50);
  EXPECT_EQ(column->LastWidth(), 50);
  EXPECT_EQ(column->MinWidth(), 10);
  EXPECT_EQ(column->MaxWidth(), 10000);
  EXPECT_EQ(column->Options(), kDefaultColumnOptions);
  EXPECT_EQ(header->MainColumn(), 0) << "the first column becomes the main column";
}

// Between BeginUpdate and EndUpdate the messages are held back, not merged: two Adds give an empty
// Take inside the bracket and two AddColumn messages after it. The second half uses a tree without
// a bracket, to look at the column at the very moment it is announced.
TEST(TreeColumns, AddMessagesWaitForTheEndOfAnUpdate) {
  TTestTree tree;
  TMessageRecorder recorder(tree);
  TVirtualTreeColumns* columns = tree.Header()->Columns();
  columns->BeginUpdate();
  columns->Add();
  columns->Add();
  EXPECT_TRUE(recorder.Take().empty());
  columns->EndUpdate();
  EXPECT_EQ(recorder.Take(), Msgs({{"AddColumn", "", true}, {"AddColumn", "", true}}));

  TTestTree single;
  TMessageRecorder singleRecorder(single);
  // Starts at -1 so that a hook that never ran can be told apart from a column announced with
  // width 0.
  int widthWhenAnnounced = -1;
  TVirtualTreeColumns* singleColumns = single.Header()->Columns();
  single.OnSendMessage = [&](const rtl::TPersistent*, TMessageBase& m, bool) {
    // The width has to be read inside the hook, while Add is still running. Once Add has returned,
    // the column has its default width and the order of the steps can no longer be seen.
    if (dynamic_cast<TAddColumnMessage*>(&m)) widthWhenAnnounced = singleColumns->Items(0)->Width();
  };
  TVirtualTreeColumn* column = singleColumns->Add();
  EXPECT_EQ(widthWhenAnnounced, 0) << "the view hears of the column before it has its width";
  TMessageRecorder again(single);
  column->SetWidth(80);
  EXPECT_EQ(again.Take(), Msgs({{"UpdateColumn", "0", true}}));
}

TEST(TreeColumns, RemovingAColumnSendsThePositionItHad) {
  TTestTree tree;
  TVirtualTreeColumns* columns = tree.Header()->Columns();
  for (int i = 0; i < 3; ++i) columns->Add();
  // Moves column 0 to the end so that its index (0) and its position (2) differ. Without the move,
  // the RemoveColumn payload could be either of them.
  columns->Items(0)->SetPosition(2);
  ASSERT_EQ(columns->PositionToIndex(), (std::vector<int32_t>{1, 2, 0}));
  TMessageRecorder recorder(tree);
  columns->Delete(0);
  EXPECT_EQ(recorder.Take(), Msgs({{"RemoveColumn", "2", true}}));
  // The columns left are renumbered from 0 and keep their display order: the former columns 1 and
  // 2 are now 0 and 1.
  EXPECT_EQ(columns->PositionToIndex(), (std::vector<int32_t>{0, 1}));
  // Clearing two columns sends one ClearColumns and no RemoveColumn for the single columns.
  columns->Clear();
  EXPECT_EQ(recorder.Take(), Msgs({{"ClearColumns", "", true}}));
  EXPECT_EQ(columns->Count(), 0);
}

TEST(TreeColumns, MovingAColumnShiftsTheOthers) {
  TTestTree tree;
  TVirtualTreeColumns* columns = tree.Header()->Columns();
  for (int i = 0; i < 3; ++i) columns->Add();
  EXPECT_EQ(columns->PositionToIndex(), (std::vector<int32_t>{0, 1, 2}));
  TMessageRecorder recorder(tree);
  columns->Items(0)->SetPosition(2);
  EXPECT_EQ(columns->PositionToIndex(), (std::vector<int32_t>{1, 2, 0}));
  // Columns 1 and 2 changed their positions as well, but only the column that was moved is
  // announced, by its index.
  EXPECT_EQ(recorder.Take(), Msgs({{"UpdateColumn", "0", true}}));
  EXPECT_EQ(columns->Items(0)->Position(), 2u);
  // With the default width of 50 and the display order 1, 2, 0, column 1 starts at 0, column 2 at
  // 50 and column 0 at 100, which gives the total of 150.
  EXPECT_EQ(columns->Items(1)->ContentLeft(), 0);
  EXPECT_EQ(columns->Items(0)->ContentLeft(), 100);
  EXPECT_EQ(columns->ColumnFromPosition(0), 1);
  // The two lookups fail with different values: a position past the last column gives -1, while
  // GetNextColumn gives -2 when the column is already the last one shown. Callers must not test
  // for one in place of the other.
  EXPECT_EQ(columns->ColumnFromPosition(3), -1);
  EXPECT_EQ(columns->GetNextColumn(2), 0);
  EXPECT_EQ(columns->GetNextColumn(0), -2);
  EXPECT_EQ(columns->TotalWidth(), 150);
}

// A column that is moved next to a fixed one becomes fixed itself, whether that neighbour stands
// before or after it. The display order goes from 0, 1, 2 to 0, 2, 1, then to 1, 0, 2 and back to
// 0, 2, 1.
TEST(TreeColumns, AMovedColumnTakesTheFixedFlagOfItsNeighbour) {
  TTestTree tree;
  TVirtualTreeColumns* columns = tree.Header()->Columns();
  for (int i = 0; i < 3; ++i) columns->Add();
  // Include changes the set in place, so it works on a copy of the default options.
  TVTColumnOptions fixed = kDefaultColumnOptions;
  fixed.Include(coFixed);
  columns->Items(0)->SetOptions(fixed);
  columns->Items(2)->SetPosition(1);  // now after the fixed column 0
  EXPECT_TRUE(columns->Items(2)->Options().Contains(coFixed));
  columns->Items(1)->SetPosition(0);  // now before the fixed columns 0 and 2
  EXPECT_TRUE(columns->Items(1)->Options().Contains(coFixed)) << "from the column after it";
  columns->Items(1)->SetPosition(2);  // last, after the fixed column 2: stays fixed
  EXPECT_TRUE(columns->Items(1)->Options().Contains(coFixed));
}

// A remembered index above the removed column moves down by one, here from 3 to 2. An index that
// named the removed column itself becomes -1 and does not pass to a neighbour.
TEST(TreeColumns, RemovedColumnShiftsTheRememberedIndexes) {
  TTestTree tree;
  TVTHeader* header = tree.Header();
  TVirtualTreeColumns* columns = header->Columns();
  for (int i = 0; i < 4; ++i) columns->Add();
  header->SetAutoSizeIndex(3);
  header->SetSortColumn(1);
  columns->Delete(1);
  EXPECT_EQ(header->AutoSizeIndex(), 2);
  EXPECT_EQ(header->SortColumn(), -1);
}

// The main column must always name a column that stays: the index is chosen
// after the removal.
TEST(TreeColumns, MainColumnFollowsTheRemoval) {
  struct Case {
    int main;
    int removed;
    int expected;
  };
  // The cases in order: the main column is removed and column 0 takes over; the same with main
  // column 0, where the former column 1 now has index 0; a column before the main one goes and the
  // index drops from 2 to 1; a column after it goes and the index stays.
  const Case cases[] = {{2, 2, 0}, {0, 0, 0}, {2, 0, 1}, {1, 2, 1}};
  for (const Case& c : cases) {
    TTestTree tree;
    TVirtualTreeColumns* columns = tree.Header()->Columns();
    for (int i = 0; i < 3; ++i) columns->Add();
    tree.Header()->SetMainColumn(c.main);
    columns->Delete(c.removed);
    EXPECT_EQ(tree.Header()->MainColumn(), c.expected) << "main " << c.main << ", removed " << c.removed;
    EXPECT_TRUE(columns->IsValidColumn(tree.Header()->MainColumn()));
  }
  // Removing the only column leaves nothing to choose, so the main column goes back to -1.
  TTestTree tree;
  tree.Header()->Columns()->Add();
  tree.Header()->Columns()->Delete(0);
  EXPECT_EQ(tree.Header()->MainColumn(), -1);
}

TEST(TreeHeader, HeightsAreLimitedAndFollowTheDefault) {
  TTestTree tree;
  TVTHeader* header = tree.Header();
  TMessageRecorder recorder(tree);
  // The header's height follows the new default, so one call changes two values and the view gets
  // UpdateHeader twice.
  header->SetDefaultHeight(30);
  EXPECT_EQ(header->DefaultHeight(), 30);
  EXPECT_EQ(header->Height(), 30);
  EXPECT_EQ(recorder.Take(), Msgs({{"UpdateHeader", "", true}, {"UpdateHeader", "", true}}));
  struct Case {
    int32_t value;
    int32_t stored;
  };
  // The default height is kept within 10 to 10000: 5 is raised to 10, 20000 is cut to 10000 and 40
  // passes unchanged.
  for (const Case& c : {Case{5, 10}, Case{20000, 10000}, Case{40, 40}}) {
    header->SetDefaultHeight(c.value);
    EXPECT_EQ(header->DefaultHeight(), c.stored) << c.value;
  }
  header->SetHeight(3);
  EXPECT_EQ(header->Height(), 3) << "Height itself is not limited";
}

// An index past the end becomes the last column: with three columns, 7 and 9 both give 2. Without
// columns the same rule gives -1.
TEST(TreeHeader, MainAndSortColumnsAreLimitedToTheColumns) {
  TTestTree tree;
  TVTHeader* header = tree.Header();
  header->SetMainColumn(7);
  EXPECT_EQ(header->MainColumn(), -1);
  for (int i = 0; i < 3; ++i) header->Columns()->Add();
  header->SetMainColumn(7);
  EXPECT_EQ(header->MainColumn(), 2);
  header->SetSortColumn(9);
  EXPECT_EQ(header->SortColumn(), 2);
  EXPECT_EQ(tree.SortTreeCalls, 0) << "without auto sort";
  // Setting the sort column sorts the tree only while toAutoSort is on, so the count stays 0 up to
  // this point.
  tree.TreeOptions()->SetAutoOptions({toAutoSort});
  header->SetSortColumn(0);
  EXPECT_EQ(tree.SortTreeCalls, 1);
  tree.BeginUpdate();
  header->SetSortColumn(1);
  // The count is read before EndUpdate, so this test says nothing about a sort when the bracket
  // closes.
  EXPECT_EQ(tree.SortTreeCalls, 1) << "not inside an update bracket";
  tree.EndUpdate();
}

TEST(TreeHeader, MainColumnMovesTheFocusedColumnWithoutExtendedFocus) {
  TTestTree tree;
  for (int i = 0; i < 3; ++i) tree.Header()->Columns()->Add();
  TMessageRecorder recorder(tree);
  tree.Header()->SetMainColumn(2);
  EXPECT_EQ(tree.FocusedColumn(), 2);
  // The FocusChanging payload lists the old and new node, then the old and new column. No node has
  // the focus here, so both are nil, and the column goes from 0 to 2. The focus messages come
  // before the UpdateHeader for the main column.
  EXPECT_EQ(recorder.Take(), Msgs({{"FocusChanging", "nil nil 0 2", true},
                                   {"FocusChanged", "nil 2", true},
                                   {"UpdateHeader", "", true}}));
}

TEST(TreeColumns, CaptionAlignmentIsSeparateFromAlignment) {
  TTestTree tree;
  TVirtualTreeColumn* column = tree.Header()->Columns()->Add();
  EXPECT_EQ(column->CaptionAlignment(), taLeftJustify);
  TMessageRecorder recorder(tree);
  // Setting a caption alignment also switches on coUseCaptionAlignment. The column's own Alignment
  // stays as it was, and the view is sent nothing.
  column->SetCaptionAlignment(taRightJustify);
  EXPECT_EQ(column->CaptionAlignment(), taRightJustify);
  EXPECT_EQ(column->Alignment(), taLeftJustify);
  EXPECT_TRUE(column->Options().Contains(coUseCaptionAlignment));
  EXPECT_TRUE(recorder.Take().empty());
}

TEST(TreeColumns, DisplayNameFallsBackForTextsBeyondLatin1) {
  TTestTree tree;
  TVirtualTreeColumns* columns = tree.Header()->Columns();
  columns->Add();
  // The second column is used so that the fallback name carries a number other than 0.
  TVirtualTreeColumn* column = columns->Add();
  struct Case {
    QString text;
    QString name;
  };
  // The e with an acute accent is U+00E9 and still within Latin-1, so that text is kept. The
  // Cyrillic text lies outside it and is replaced by the fallback name.
  const Case cases[] = {{"Price", "Price"}, {QString::fromUtf8("Caf\u00e9"), QString::fromUtf8("Caf\u00e9")},
                        {QString::fromUtf8("\u0426\u0435\u043d\u0430"), "Column 1"}};
  for (const Case& c : cases) {
    column->SetText(c.text);
    EXPECT_EQ(column->DisplayName(), c.name);
  }
}

TEST(TreeColumns, ScrollWidthRoundsHalvesToEven) {
  struct Case {
    int32_t first;
    int32_t second;
    int32_t expected;
  };
  // The scroll width is the average of the columns that are not fixed: 50.5 becomes 50 and 51.5
  // becomes 52. The second case also shows that the fixed column is left out, since (51 + 52 + 50)
  // / 3 would give 51.
  for (const Case& c : {Case{50, 51, 50}, Case{51, 52, 52}, Case{40, 60, 50}}) {
    TTestTree tree;
    TVirtualTreeColumns* columns = tree.Header()->Columns();
    columns->Add()->SetWidth(c.first);
    columns->Add()->SetWidth(c.second);
    TVirtualTreeColumn* fixed = columns->Add();
    fixed->SetOptions([] {
      TVTColumnOptions o = kDefaultColumnOptions;
      o.Include(coFixed);
      return o;
    }());
    EXPECT_EQ(columns->GetScrollWidth(), c.expected) << c.first << " and " << c.second;
    EXPECT_EQ(columns->GetVisibleFixedWidth(), 50);
  }
  TTestTree empty;
  EXPECT_EQ(empty.Header()->Columns()->GetScrollWidth(), 18) << "the indent without columns";
}

TEST(TreeColumns, WidthLimitsResetTheWidth) {
  TTestTree tree;
  TVirtualTreeColumn* column = tree.Header()->Columns()->Add();
  TMessageRecorder recorder(tree);
  column->SetMinWidth(-5);
  EXPECT_EQ(column->MinWidth(), 0);
  column->SetMaxWidth(20000);
  EXPECT_EQ(column->MaxWidth(), 10000);
  // MaxWidth is 10000 at this point, so the lower limit is cut to meet the upper one.
  column->SetMinWidth(15000);
  EXPECT_EQ(column->MinWidth(), 10000);
  column->SetWidth(5);
  EXPECT_EQ(column->Width(), 5) << "the limits do not apply to Width";
  // The four setter calls leave four messages in all; their contents are not compared.
  EXPECT_EQ(recorder.Take().size(), 4u);
}

TEST(TreeOptions, SettersTellTheViewAndMultiSelectClearsTheSelection) {
  TTestTree tree;
  PVirtualNode a = tree.AddChild(nullptr);
  tree.AddToSelection(a);
  ASSERT_EQ(tree.SelectedCount(), 1);
  TMessageRecorder recorder(tree);
  // Changing the selection options empties the selection. Both the tree's count and the state flag
  // on the node have to be cleared, as the two are kept separately.
  tree.TreeOptions()->SetSelectionOptions({toMultiSelect, toExtendedFocus});
  EXPECT_EQ(tree.SelectedCount(), 0);
  EXPECT_FALSE(a->States.Contains(vsSelected));
  EXPECT_EQ(recorder.Take(), Msgs({{"UpdateGridTree", "", true}}));
  // Setting an equal set again is no change, so no message goes out.
  tree.TreeOptions()->SetSelectionOptions({toMultiSelect, toExtendedFocus});
  tree.TreeOptions()->SetAutoOptions({toAutoSort});
  EXPECT_TRUE(recorder.Take().empty()) << "unchanged sets and auto options send nothing";
  tree.TreeOptions()->SetPaintOptions({toShowButtons});
  tree.TreeOptions()->SetMiscOptions({toEditable});
  EXPECT_EQ(recorder.Take(), Msgs({{"UpdateGridTree", "", true}, {"UpdateGridTree", "", true}}));
}

// The source differs from a new header in its main column (1, not 0) and its height (25, not 17),
// so the checks cannot pass on defaults.
TEST(TreeHeader, AssignCopiesHeaderAndColumns) {
  TTestTree source;
  for (int i = 0; i < 3; ++i) source.Header()->Columns()->Add()->SetText(QString("C%1").arg(i));
  source.Header()->Columns()->Items(0)->SetPosition(2);
  source.Header()->SetMainColumn(1);
  source.Header()->SetHeight(25);
  TTestTree target;
  // The target has a column of its own, so the two collections are equal only if Assign replaces
  // it and does not append to it. Main column 1 would also be out of range for that single column,
  // so the copied columns must be in place before the index is limited.
  target.Header()->Columns()->Add();
  target.Header()->Assign(source.Header());
  EXPECT_TRUE(target.Header()->Columns()->Equals(*source.Header()->Columns()));
  EXPECT_EQ(target.Header()->MainColumn(), 1);
  EXPECT_EQ(target.Header()->Height(), 25);
}

}  // namespace
}  // namespace controls::test_support
