// The data grid's settings: default options and the flavours the model is
// given, the record-set assertions, column width bounds, captions and hints,
// alignment, the colour set, and which header changes relayout.
#include "grid_test_helpers.h"

#include "rtl/exceptions.h"

#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// Drives the grid's setters and reads the result back from the model, the columns, the layout
// counters and the event handlers. Grid and model are checked separately because an option can be
// stored in the grid without yet having reached the model. SetUp prepares the application before
// each test body, since Qt widgets cannot be built without one. Each test builds its own grid, so
// no settings pass from one test to the next. Where timing matters, a counting presentation shows
// whether a change caused a layout, a rehook or a single combined notification.
class GridOptions : public ::testing::Test {
protected:
  void SetUp() override { EnsureGridApplication(); }
};

TEST_F(GridOptions, NewGridHasDefaultOptionsAndToolkitOptions) {
  TDrunGrid grid;
  // 4119 is 4096 + 16 + 4 + 2 + 1: five set bits for the five options in the next check. The
  // number also pins the bit positions; comparing the sets by name would still pass if the
  // enumerators were reordered.
  EXPECT_EQ(grid.Options().Bits(), 4119u);
  EXPECT_EQ(grid.Options(), (TDrunGridOptions{dgoIndicator, dgoColLines, dgoRowLines, dgoHideFocus, dgoDragOutHide}));
  const TGridOptions expected{TGridOption::ColumnResize, TGridOption::ColumnMove, TGridOption::Header,
                              TGridOption::ColLines,     TGridOption::RowLines,   TGridOption::HeaderClick};
  EXPECT_EQ(grid.Model()->Options(), expected);
  EXPECT_EQ(grid.Color(), 0xFFFFFFFFu);
  EXPECT_EQ(grid.LineWidth(), 1) << "the presentation's default line width";
  EXPECT_EQ(grid.Header()->Options(), TDrunHeaderOptions{dhoVisible});
  EXPECT_EQ(grid.Header()->Color(), 0xFFD3D3D3u);
}

TEST_F(GridOptions, FlavoursFollowOptionsButRowHilightNeverSetsRowSelect) {
  TTestGrid grid;
  TDrunGridOptions options = grid.Options();
  options.Include(dgoRowHilight);
  options.Include(dgoHideSort);
  options.Exclude(dgoHideFocus);
  grid.SetOptions(options);
  // Row hilight alone does not reach the model (no layout member changed); a layout change rebuilds.
  options.Include(dgoVarHeight);
  grid.SetOptions(options);
  // VarHeight came in with the same call, so its presence below proves that the model was rebuilt.
  // RowHilight is therefore absent by rule and not because the model is stale.
  EXPECT_FALSE(grid.Model()->Flavors().Contains(TDrunGridFlavor::RowHilight));
  EXPECT_TRUE(grid.Model()->Flavors().Contains(TDrunGridFlavor::VarHeight));
  EXPECT_FALSE(grid.Model()->Options().Contains(TGridOption::RowSelect));
  EXPECT_FALSE(grid.Model()->Options().Contains(TGridOption::HeaderClick)) << "hidden sort";
  EXPECT_TRUE(grid.Model()->Options().Contains(TGridOption::AlwaysShowSelection)) << "focus not hidden";
}

TEST_F(GridOptions, HidingTheHeaderTakesTheHeaderOptionOffTheModel) {
  TDrunGrid grid;
  grid.Header()->SetOptions(TDrunHeaderOptions{});
  EXPECT_FALSE(grid.Model()->Options().Contains(TGridOption::Header)) << "the flavours alone did not change";
  grid.Header()->SetOptions(TDrunHeaderOptions{dhoVisible});
  EXPECT_TRUE(grid.Model()->Options().Contains(TGridOption::Header));
}

TEST_F(GridOptions, BaseGridCannotTakeRecordSetOptionsAndKeepsThemStored) {
  struct Case {
    TDrunGridOption option;
    const char* text;
  };
  const Case cases[] = {
      {dgoCheckboxes, "Hey! Ensure CheckList is created (override CreateCheckList)"},
      {dgoMultiSelect, "Hey! Ensure Selection is created (override CreateSelection)"},
  };
  for (const Case& c : cases) {
    // A fresh grid for each case: the option stays stored after the failed check and would
    // otherwise be carried into the next case.
    TDrunGrid grid;
    TDrunGridOptions options = grid.Options();
    options.Include(c.option);
    try {
      grid.SetOptions(options);
      // Reached only if SetOptions returns normally. ADD_FAILURE records the failure without
      // throwing, so the check after the catch block still runs.
      ADD_FAILURE() << c.text;
    } catch (const rtl::EAssertionFailed& e) {
      // Only the start is compared, because the message goes on after this text with details such
      // as the source file name.
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.text))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QStringLiteral("data_grid.cpp"))) << "names the source file";
    }
    EXPECT_TRUE(grid.Options().Contains(c.option)) << "the options were stored before the check";
  }
}

// A grid whose delete steps leave the sets in place.
class TStickyGrid : public TDrunGrid {
protected:
  // Nothing has to be created, because fRows lives as long as the grid.
  void CreateSelection() override {}
  void CreateCheckList() override {}
  // Both accessors return the same member, so neither is ever null. Switching an option on
  // therefore passes the "is created" check, while switching it off fails the "is destroyed" one:
  // the inherited delete step cannot make the set go away.
  table::IZarelBookmarks* SelectionBookmarks() override { return &fRows; }
  table::IZarelBookmarks* CheckListBookmarks() override { return &fRows; }

private:
  TRowBookmarks fRows;
};

TEST_F(GridOptions, RemovingRecordSetOptionsWithoutDeletingFails) {
  struct Case {
    TDrunGridOption option;
    const char* text;
  };
  const Case cases[] = {
      {dgoCheckboxes, "Hey! Ensure CheckList is destroyed (override DeleteCheckList)"},
      {dgoMultiSelect, "Hey! Ensure Selection is destroyed (override DeleteSelection)"},
  };
  for (const Case& c : cases) {
    TStickyGrid grid;
    TDrunGridOptions options = grid.Options();
    options.Include(c.option);
    // Outside the try block on purpose: switching the option on has to succeed, and an exception
    // here fails the test instead of being taken for the expected one.
    grid.SetOptions(options);
    options.Exclude(c.option);
    try {
      grid.SetOptions(options);
      ADD_FAILURE() << c.text;
    } catch (const rtl::EAssertionFailed& e) {
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.text))) << e.Message().toStdString();
    }
  }
}

TEST_F(GridOptions, WidthBoundsAreClamped) {
  TTestGrid grid;
  TDrunGridColumn* column = grid.AddColumn("A");
  EXPECT_EQ(column->MinWidth(), 10);
  EXPECT_EQ(column->MaxWidth(), 10000);
  column->SetMinWidth(5);
  EXPECT_EQ(column->MinWidth(), 10) << "never below 10";
  column->SetMinWidth(20000);
  EXPECT_EQ(column->MinWidth(), 10000) << "never above MaxWidth";
  // The minimum stands at 10000 after the previous step. Without putting it back to 10,
  // SetMaxWidth(5) would be raised to 10000 and not to 10.
  column->SetMinWidth(10);
  column->SetMaxWidth(5);
  EXPECT_EQ(column->MaxWidth(), 10) << "MaxWidth below MinWidth becomes MinWidth";

  TDrunGridColumn* second = grid.AddColumn("B");
  second->SetWidth(30);
  second->SetMinWidth(50);
  EXPECT_EQ(second->Width(), 50) << "a positive width below the new minimum is raised";
  second->SetWidth(20000);
  EXPECT_EQ(second->Width(), 10000);
  // Zero is kept as the stored width and stands for "no width of its own", so Width() answers with
  // the default 64 while CustomWidth() is false. ResetWidth below returns to the same state.
  second->SetWidth(0);
  EXPECT_EQ(second->Width(), 64) << "below 1 means the default width";
  EXPECT_EQ(second->StoredWidth(), 0);
  EXPECT_FALSE(second->CustomWidth());
  second->SetWidth(100);
  EXPECT_TRUE(second->CustomWidth());
  second->ResetWidth();
  EXPECT_EQ(second->StoredWidth(), 0);
}

TEST_F(GridOptions, HiddenColumnHasNoActualWidth) {
  TTestGrid grid;
  TDrunGridColumn* column = grid.AddColumn("A", 80);
  EXPECT_EQ(column->ActualWidth(), 80);
  // Taken before the column is hidden, as the base for the difference checked below.
  const int extent = grid.ColumnAxis().FullExtent;
  int sized = 0;
  grid.OnColumnSized = [&](TCustomDrunGrid*, int) { ++sized; };
  // SetOptions replaces the whole set, so naming only dcoResizable drops visibility.
  column->SetOptions(TDrunColumnOptions{dcoResizable});
  EXPECT_EQ(column->ActualWidth(), 0);
  EXPECT_FALSE(column->GridModelColumn()->Visible);
  // 81 is the column's 80 pixels plus the 1-pixel line that goes with it.
  EXPECT_EQ(grid.ColumnAxis().FullExtent, extent - 81) << "the layout follows";
  EXPECT_EQ(sized, 0) << "hiding is no sizing";
}

TEST_F(GridOptions, CaptionEqualToDefaultClearsOverride) {
  TTestGrid grid;
  TDrunGridColumn* column = grid.AddColumn("Price");
  column->SetCaption("Bid");
  EXPECT_EQ(column->Caption(), "Bid");
  EXPECT_EQ(column->GridModelColumn()->HeaderText, "Bid");
  // A caption equal to the default is not kept as an override: Caption() becomes empty and
  // ActualCaption() falls back to the default. The model column holds the resolved text, so its
  // header reads "Price" and not an empty string.
  column->SetCaption("Price");
  EXPECT_TRUE(column->Caption().isEmpty());
  EXPECT_EQ(column->ActualCaption(), "Price");
  EXPECT_EQ(column->GridModelColumn()->HeaderText, "Price");

  column->SetHint("Best bid");
  EXPECT_EQ(column->ActualHint(), "Best bid");
  EXPECT_EQ(column->GridModelColumn()->Hint, "Best bid");
}

TEST_F(GridOptions, AlignmentMapsAndAlwaysLeftWins) {
  TTestGrid grid;
  TDrunGridColumn* column = grid.AddColumn("A");
  struct Case {
    TColumnAlignment alignment;
    TAlignment actual;
    TTextAlign align;
  };
  // A right-justified default makes the caDefault case differ from caLeft; with a left default the
  // two rows could not be told apart.
  column->SetDefaultAlignment(taRightJustify);
  const Case cases[] = {{caDefault, taRightJustify, TTextAlign::Trailing},
                        {caLeft, taLeftJustify, TTextAlign::Leading},
                        {caCenter, taCenter, TTextAlign::Center},
                        {caRight, taRightJustify, TTextAlign::Trailing}};
  for (const Case& c : cases) {
    column->SetAlignment(c.alignment);
    EXPECT_EQ(column->ActualAlignment(), c.actual);
    EXPECT_EQ(column->ActualAlign(), c.align);
  }
  // The loop ends with caRight set, so a left result here shows that the header option beats even
  // an explicit column alignment.
  grid.Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoAlwaysLeft});
  EXPECT_EQ(column->ActualAlignment(), taLeftJustify);
}

TEST_F(GridOptions, ColourSetInitialAndStreamedDefaults) {
  TDrunGrid grid;
  TDrunGridColors* colors = grid.Colors();
  EXPECT_EQ(colors->FixedCellBack(), 0xFFD3D3D3u);
  EXPECT_EQ(colors->FocusCellBack(), 0xFF5DA9F2u);
  EXPECT_EQ(colors->FocusCellText(), 0xFFFFFFFFu);
  EXPECT_EQ(colors->SelectionBack(), 0xFFAAD5FFu);
  EXPECT_EQ(colors->SelectionText(), 0xFF000000u);
  // A slot is stored when its colour differs from the streaming default, not when it differs from
  // the initial colour. Slot 2 starts out different and is written even if nobody touched it.
  EXPECT_TRUE(colors->IsStored(2)) << "initial white differs from the streamed black";
  EXPECT_FALSE(colors->IsStored(0));
  TDrunGrid other;
  // Slot 7 is the last of the eight, so a copy loop that stops early would miss it.
  other.Colors()->SetColor(7, 0x12345678);
  colors->Assign(other.Colors());
  EXPECT_EQ(colors->GetColor(7), 0x12345678u) << "all eight slots are copied";
  EXPECT_THROW(colors->Assign(other.Header()), rtl::EConvertError);
}

TEST_F(GridOptions, ComboboxHeaderOptionRepaintsWithoutRelayoutAndRehooks) {
  TTestGrid grid;
  auto presentation = std::make_unique<TCountingPresentation>(&grid);
  // The raw pointer is kept because the unique_ptr is moved into the grid, which owns the
  // presentation from then on. It may be used only while the grid keeps that presentation.
  TCountingPresentation* counting = presentation.get();
  grid.SetPresentation(std::move(presentation));
  // Read after SetPresentation, so that a layout caused by installing the presentation is not
  // counted.
  const int layouts = grid.Layouts;
  grid.Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoCombobox});
  EXPECT_EQ(grid.Layouts, layouts);
  EXPECT_EQ(counting->Rehooks, 1);
  grid.Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoCombobox, dhoTinySize});
  EXPECT_EQ(grid.Layouts, layouts + 1) << "the tiny header relayouts";
}

TEST_F(GridOptions, ColumnsAddedInsideAnUpdateAreAnnouncedOnce) {
  TTestGrid grid;
  auto presentation = std::make_unique<TCountingPresentation>(&grid);
  TCountingPresentation* counting = presentation.get();
  grid.SetPresentation(std::move(presentation));
  // LaunchLayout and FinishLayout must be paired. Between them additions are held back, so A and B
  // together give one Added call; C, added outside the pair, is announced at once and brings the
  // count to 2.
  grid.LaunchLayout();
  grid.AddColumn("A");
  grid.AddColumn("B");
  EXPECT_EQ(counting->Added, 0);
  grid.FinishLayout();
  EXPECT_EQ(counting->Added, 1);
  EXPECT_EQ(counting->Rebuilds, 1) << "one whole-collection change on a grid without rows";
  grid.AddColumn("C");
  EXPECT_EQ(counting->Added, 2);
}

TEST_F(GridOptions, ColumnIndexMovesTheModelColumnAndRaisesMoved) {
  TTestGrid grid;
  TDrunGridColumn* a = grid.AddColumn("A");
  grid.AddColumn("B");
  grid.AddColumn("C");
  std::vector<int> moved;
  grid.OnColumnMoved = [&](TCustomDrunGrid*, int Index) { moved.push_back(Index); };
  // The order goes from A, B, C to B, C, A, and the handler receives the new index, 2.
  a->SetIndex(2);
  EXPECT_EQ(grid.ColumnByCell(2), a);
  EXPECT_EQ(grid.CellByColumn(a), 2);
  EXPECT_EQ(grid.Model()->Column(2)->GridColumn(), a);
  EXPECT_EQ(moved, std::vector<int>{2});
  // Cell 0 now holds B. Deleting it leaves C, A, which moves A from cell 2 to cell 1.
  delete grid.ColumnByCell(0);
  EXPECT_EQ(grid.ColCount(), 2) << "freeing a column frees its model column";
  EXPECT_EQ(grid.CellByColumn(a), 1);
}

TEST_F(GridOptions, ColumnWithoutCollectionFailsWhenAskedForItsGrid) {
  TDrunGridColumn column;
  EXPECT_THROW(column.Grid(), rtl::EAssertionFailed);
}

}  // namespace
}  // namespace controls::test_support
