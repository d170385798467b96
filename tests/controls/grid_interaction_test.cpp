// The grid under the user's hands: QtTest mouse and key scripts whose event
// logs must come out in the documented order, plus the selection and check
// rules that owners rely on (silent re-selection, re-raised checks, the lock).
#include "grid_test_helpers.h"

#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

// Plays mouse and key input into a shown grid and compares the event log, the current cell and the
// selected or checked rows with what is expected. This fixture has twelve rows with multiple
// selection, check boxes and incremental search switched on; GridHeader, further down, has forty
// rows for sizing, moving, combo and scroll checks. Set-up clears the log, and tests clear it
// again after their preparing clicks, because most comparisons are with the whole log. TakeLog
// also empties the log, so two successive calls see separate events.
class GridInteraction : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGridApplication();
    grid = std::make_unique<TTestGrid>();
    grid->SetOptions(TDrunGridOptions{dgoColLines, dgoRowLines, dgoMultiSelect, dgoCheckboxes, dgoSearchable});
    grid->AddColumn("Code", 100);
    grid->AddColumn("Name", 100);
    grid->resize(300, 400);
    grid->show();
    grid->SetupRows(12, false);
    grid->Log.clear();
  }

  // In column 0, which holds the check box, the point moves 20 pixels right of the centre to keep
  // clear of the box.
  QPoint CellCentre(int Col, int Row) {
    const TRect r = grid->GetActualCellBounds(TPoint{Col, Row});
    return QPoint((r.Left + r.Right) / 2 + (Col == 0 ? 20 : 0), (r.Top + r.Bottom) / 2);
  }
  // Asks the painter for the square, so the click follows the box wherever the painter places it.
  QPoint CheckboxCentre(int Row) {
    const TRect r = TDrunGridPainter::CheckboxSquare(grid->GetActualCellBounds(TPoint{0, Row}));
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  // Clicks go to column 1, which has no check box, so they test focus and selection without
  // touching the checks.
  void Click(int Row, Qt::KeyboardModifiers Modifiers = {}, Qt::MouseButton Button = Qt::LeftButton) {
    QTest::mouseClick(grid->viewport(), Button, Modifiers, CellCentre(1, Row));
  }
  // Rows come out in ascending order whatever the order of the clicks, and the expected lists rely
  // on that.
  std::vector<int> Selected() {
    std::vector<int> rows;
    for (int r = 0; r < grid->RowCount(); ++r)
      if (grid->GetRowSelected(r)) rows.push_back(r);
    return rows;
  }

  std::unique_ptr<TTestGrid> grid;
};

TEST_F(GridInteraction, LeftClickOnAnotherCellRaisesEventsInOrder) {
  // Selects row 1 first, so that the second click has a selection to clear as well as a row to
  // select.
  Click(1);
  grid->Log.clear();
  Click(3);
  EXPECT_EQ(grid->TakeLog(),
            "SelectCell(3) FocusCell(3) RowSelecting(3) RowSelected(3) SelectionChanged ClickCell(1,3)")
      << "clearing row 1 raises no per-row events";
  EXPECT_EQ(Selected(), std::vector<int>{3});
  EXPECT_EQ(grid->Current(), (TPoint{1, 3}));
}

TEST_F(GridInteraction, ReleaseOnTheCheckBoxAlsoChecks) {
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CheckboxCentre(2));
  // The check events follow ClickCell: the press has already moved the focus and the selection
  // when the release toggles the box.
  EXPECT_EQ(grid->TakeLog(),
            "SelectCell(2) FocusCell(2) RowSelecting(2) RowSelected(2) SelectionChanged ClickCell(0,2) "
            "RowChecking(2) RowChecked(2) ChecksChanged");
  EXPECT_TRUE(grid->GetRowChecked(2));
}

TEST_F(GridInteraction, ShiftAndCtrlShiftRanges) {
  Click(3);
  Click(6, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5, 6}));
  Click(4, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4})) << "a new range from the same anchor replaces the old";
  // Ctrl adds row 8 and moves the anchor there. The next click therefore adds 8 to 10 and leaves
  // rows 3 and 4 selected.
  Click(8, Qt::ControlModifier);
  Click(10, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 8, 9, 10})) << "Ctrl+Shift adds the range from the new anchor";
}

TEST_F(GridInteraction, CtrlClickOnSelectedRowRemovesItAndMakesItTheAnchor) {
  Click(2);
  Click(5, Qt::ShiftModifier);
  grid->Log.clear();
  Click(4, Qt::ControlModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 5}));
  // Removing a row raises the same RowSelecting and RowSelected pair as adding one, so a handler
  // must query the row to learn which of the two happened.
  EXPECT_EQ(grid->TakeLog(), "SelectCell(4) FocusCell(4) RowSelecting(4) RowSelected(4) SelectionChanged ClickCell(1,4)");
  // Row 4 is unselected at this point but still serves as the anchor: the range 4 to 6 replaces 2,
  // 3 and 5.
  Click(6, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{4, 5, 6})) << "the range starts at the new anchor";
}

TEST_F(GridInteraction, RightClickKeepsASelectionItHits) {
  Click(2);
  Click(4, Qt::ShiftModifier);
  // A right click on a selected row moves the focus only; one outside the selection, as on row 7
  // below, selects that row alone.
  Click(3, {}, Qt::RightButton);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(grid->Current().Y, 3);
  Click(7, {}, Qt::RightButton);
  EXPECT_EQ(Selected(), std::vector<int>{7});
}

TEST_F(GridInteraction, SpaceChecksEverySelectedRowOnce) {
  Click(2);
  Click(4, Qt::ShiftModifier);
  // Makes the checks mixed. The focused row 4 is still unchecked, so Space checks all three rows,
  // and row 3 raises its events again although its state does not change.
  grid->SetRowChecked(3, true);
  grid->Log.clear();
  QTest::keyClick(grid.get(), Qt::Key_Space);
  EXPECT_EQ(grid->TakeLog(),
            "RowChecking(2) RowChecked(2) RowChecking(3) RowChecked(3) RowChecking(4) RowChecked(4) ChecksChanged "
            "KeyDown(32)")
      << "no key press: the space was consumed";
  for (int r : {2, 3, 4}) EXPECT_TRUE(grid->GetRowChecked(r)) << r;
  // Row 4 is checked by now, so the same key clears the checks of the whole selection.
  QTest::keyClick(grid.get(), Qt::Key_Space);
  for (int r : {2, 3, 4}) EXPECT_FALSE(grid->GetRowChecked(r)) << "the focused row's opposite";
}

TEST_F(GridInteraction, CheckBoxPressOnSelectedRowKeepsTheSelection) {
  Click(2);
  Click(4, Qt::ShiftModifier);
  // Toggling one box of a selected row applies to the whole selection, whereas an ordinary click
  // here would have left row 3 selected alone.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CheckboxCentre(3));
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4}));
  for (int r : {2, 3, 4}) EXPECT_TRUE(grid->GetRowChecked(r));
}

TEST_F(GridInteraction, IncrementalSearchWithPauses) {
  // The mixed case is deliberate: the typed ABD has to find Abd in row 3, so the comparison
  // ignores case.
  grid->Texts = QStringList{"Beta", "Alpha", "ABC", "Abd", "Gamma"};
  grid->SetupRows(5, false);
  QTest::keyClick(grid.get(), 'A');
  EXPECT_EQ(grid->Current().Y, 1);
  // Tick is the clock the search reads, so the test moves it forward instead of waiting.
  grid->Tick += 2000;  // not more than 2000 ms: the search goes on
  QTest::keyClick(grid.get(), 'B');
  EXPECT_EQ(grid->Current().Y, 2) << "AB";
  QTest::keyClick(grid.get(), 'Z');
  EXPECT_EQ(grid->Current().Y, 2) << "ABZ finds nothing and is dropped";
  QTest::keyClick(grid.get(), 'D');
  EXPECT_EQ(grid->Current().Y, 3) << "ABD, not ABZD";
  EXPECT_EQ(Selected(), std::vector<int>{3});
  // One millisecond past the limit. Had the search gone on, ABDG would match nothing and the focus
  // would stay on row 3.
  grid->Tick += 2001;
  QTest::keyClick(grid.get(), 'G');
  EXPECT_EQ(grid->Current().Y, 4) << "a pause starts a new search";
  // Without this, the next B would extend the text to GB, find nothing and leave the focus on row
  // 4.
  QTest::keyClick(grid.get(), Qt::Key_Escape);
  grid->Log.clear();
  QTest::keyClick(grid.get(), 'B');
  EXPECT_EQ(grid->Current().Y, 0) << "Esc cleared the text";
  EXPECT_EQ(grid->TakeLog().find("KeyPress(B)") != std::string::npos, true) << "the character is not consumed";
}

TEST_F(GridInteraction, EnterIsLeftToTheForm) {
  Click(2);
  grid->Log.clear();
  // Built by hand because the test needs the event afterwards: its accepted flag tells whether the
  // key is passed on to the parent form.
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
  QApplication::sendEvent(grid.get(), &press);
  EXPECT_FALSE(press.isAccepted());
  EXPECT_EQ(grid->TakeLog(), "");
  EXPECT_EQ(grid->Current().Y, 2);
}

TEST_F(GridInteraction, ArrowsMoveTheFocusWithTheSelectionRules) {
  Click(2);
  grid->Log.clear();
  QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(grid->Current().Y, 3) << "one row";
  EXPECT_EQ(Selected(), std::vector<int>{2}) << "Ctrl moves without selecting";
  // The Ctrl move left the anchor at row 2 and the focus at row 3, so this step reaches row 4 and
  // selects 2 to 4.
  QTest::keyClick(grid.get(), Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3, 4})) << "Shift selects from the anchor";
  QTest::keyClick(grid.get(), Qt::Key_Down);
  EXPECT_EQ(Selected(), std::vector<int>{5});
  QTest::keyClick(grid.get(), Qt::Key_End);
  EXPECT_EQ(grid->Current().Y, 11);
  QTest::keyClick(grid.get(), Qt::Key_Home);
  EXPECT_EQ(grid->Current().Y, 0);
  // A page depends on the font's height, so the check asks only for more than five rows down from
  // row 0.
  QTest::keyClick(grid.get(), Qt::Key_PageDown);
  EXPECT_GT(grid->Current().Y, 5);
  QTest::keyClick(grid.get(), Qt::Key_Left);
  EXPECT_EQ(grid->Current().X, 0);
}

TEST_F(GridInteraction, CtrlAAndCtrlSpace) {
  QTest::keyClick(grid.get(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected().size(), 12u);
  grid->Log.clear();
  grid->SelectAll();
  EXPECT_EQ(grid->TakeLog().find("SelectionChanged"), std::string::npos) << "nothing changed";
  // The empty mode set moves the focus without touching the selection, so all twelve rows are
  // still selected when Ctrl+Space toggles row 5.
  grid->MoveFocusTo(TPoint{0, 5}, false, {});
  QTest::keyClick(grid.get(), Qt::Key_Space, Qt::ControlModifier);
  EXPECT_FALSE(grid->GetRowSelected(5));
  EXPECT_EQ(Selected().size(), 11u) << "only the focused row is toggled";
  QTest::keyClick(grid.get(), Qt::Key_Space, Qt::ControlModifier);
  EXPECT_TRUE(grid->GetRowSelected(5));
  EXPECT_FALSE(grid->GetRowChecked(5)) << "Ctrl+Space is no check toggle";
}

TEST_F(GridInteraction, SetRowSelectedIsSilentWhenUnchangedButChecksAlwaysRaise) {
  grid->SetRowSelected(3, true);
  grid->Log.clear();
  grid->SetRowSelected(3, true);
  EXPECT_EQ(grid->TakeLog(), "");
  grid->SetRowChecked(3, true);
  grid->SetRowChecked(3, true);
  EXPECT_EQ(grid->TakeLog(), "RowChecking(3) RowChecked(3) RowChecking(3) RowChecked(3)");
  // The second check raises its events again, yet the set still holds the row once.
  EXPECT_EQ(grid->Checks()->Count(), 1);
  // Valid rows run from 0 to 11, so 12 and -1 are the nearest values outside on either side.
  grid->SetRowSelected(12, true);
  grid->SetRowChecked(-1, true);
  EXPECT_EQ(grid->TakeLog(), "") << "rows out of range are ignored";
  EXPECT_FALSE(grid->GetRowSelected(12));
}

TEST_F(GridInteraction, BookmarkLockOverridesARefusal) {
  grid->OnRowSelecting = [](TCustomDrunGrid*, int, bool& Allow) { Allow = false; };
  grid->OnRowChecking = [](TCustomDrunGrid*, int, bool& Allow) { Allow = false; };
  grid->SetRowSelected(1, true);
  grid->SetRowChecked(1, true);
  EXPECT_FALSE(grid->GetRowSelected(1));
  EXPECT_FALSE(grid->GetRowChecked(1));
  // The refusing handlers stay attached; with the lock on, the same calls succeed in spite of
  // their answer.
  grid->SetBookmarkLock(true);
  grid->SetRowSelected(1, true);
  grid->SetRowChecked(1, true);
  EXPECT_TRUE(grid->GetRowSelected(1));
  EXPECT_TRUE(grid->GetRowChecked(1));
}

TEST_F(GridInteraction, DoubleClickRaisesDblClickOnly) {
  Click(2);
  grid->Log.clear();
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(1, 6));
  const std::string log = grid->TakeLog();
  EXPECT_NE(log.find("DblClick"), std::string::npos);
  // The first press of the pair is an ordinary press; the double press itself moves nothing.
  EXPECT_EQ(log.find("FocusCell(2)"), std::string::npos);
}

TEST_F(GridInteraction, HeaderClickIsACellClickOnRowMinusOne) {
  const TRect header = grid->GetActualCellBounds(TPoint{1, -1});
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    QPoint((header.Left + header.Right) / 2, (header.Top + header.Bottom) / 2));
  // The header click leaves focus and selection alone. The Shift state is kept in the model, where
  // it can be read after the event.
  EXPECT_EQ(grid->TakeLog(), "ClickCell(1,-1)");
  EXPECT_TRUE(grid->Model()->HeaderShiftState().Contains(ssShift));
}

}  // namespace
}  // namespace controls::test_support

namespace controls::test_support {
namespace {

// Forty rows do not fit into 300 pixels, which gives the scroll test a range to move in, and two
// columns leave free width for the fitting test.
class GridHeader : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureGridApplication();
    grid = std::make_unique<TTestGrid>();
    first = grid->AddColumn("Code", 100);
    second = grid->AddColumn("Name", 100);
    grid->resize(400, 300);
    grid->show();
    grid->SetupRows(40, false);
    grid->Log.clear();
  }
  // Right is the first pixel after the cell, which is the separator line where sizing starts.
  QPoint HeaderEdge(int Col) {
    const TRect r = grid->GetActualCellBounds(TPoint{Col, -1});
    return QPoint(r.Right, (r.Top + r.Bottom) / 2);
  }
  QPoint HeaderCentre(int Col) {
    const TRect r = grid->GetActualCellBounds(TPoint{Col, -1});
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }

  std::unique_ptr<TTestGrid> grid;
  // These follow the columns themselves, whereas ColumnByCell goes by position; the moving test
  // compares the two.
  TSortableColumn* first = nullptr;
  TSortableColumn* second = nullptr;
};

TEST_F(GridHeader, DraggingTheGripperSizesWithinTheBounds) {
  std::vector<int> sized;
  grid->OnColumnSized = [&](TCustomDrunGrid*, int Index) { sized.push_back(Index); };
  first->SetMinWidth(60);
  const QPoint edge = HeaderEdge(0);
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, edge);
  QTest::mouseMove(grid->viewport(), edge + QPoint(30, 0));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, edge + QPoint(30, 0));
  EXPECT_EQ(first->Width(), 130);
  EXPECT_EQ(sized, std::vector<int>{0});
  // The edge has moved 30 pixels with the column, so the grip is located again before the second
  // drag.
  const QPoint moved = HeaderEdge(0);
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, moved);
  // 130 - 120 would give 10, below the minimum of 60 set above.
  QTest::mouseMove(grid->viewport(), moved - QPoint(120, 0));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, moved - QPoint(120, 0));
  EXPECT_EQ(first->Width(), 60) << "clamped to the minimum";
  EXPECT_EQ(grid->TakeLog().find("ClickCell"), std::string::npos) << "sizing is no header click";
}

TEST_F(GridHeader, DoubleClickOnTheGripperTakesTheOptimalWidth) {
  first->Optimal = 150;
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, HeaderEdge(0));
  EXPECT_EQ(first->Width(), 150);
}

TEST_F(GridHeader, DraggingAnItemMovesTheColumn) {
  std::vector<int> moved;
  grid->OnColumnMoved = [&](TCustomDrunGrid*, int Index) { moved.push_back(Index); };
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, HeaderCentre(0));
  QTest::mouseMove(grid->viewport(), HeaderCentre(1));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, HeaderCentre(1));
  EXPECT_EQ(grid->ColumnByCell(0), second);
  EXPECT_EQ(grid->ColumnByCell(1), first);
  EXPECT_EQ(first->Index(), 1);
  // The event carries the column's new index, not the one it was dragged from.
  EXPECT_EQ(moved, std::vector<int>{1});
}

TEST_F(GridHeader, ComboButtonShowsWhenActiveAndReportsItsClick) {
  std::vector<int> clicked;
  grid->OnColComboActive = [](TCustomDrunGrid*, int Index, bool& Allow) { Allow = Index == 1; };
  grid->OnColumnCombo = [&](TCustomDrunGrid*, int Index) { clicked.push_back(Index); };
  grid->Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoCombobox});
  const TRect item = grid->GetActualCellBounds(TPoint{1, -1});
  // A point 7 pixels into the 18 pixel square at the item's lower right: for a right edge of 213,
  // x is 203.
  const QPoint button(item.Right + 1 - 18 + 7, item.Bottom - 18 + 7);
  const QImage image = grid->Snapshot();
  int blue = 0;
  for (int y = item.Bottom - 18; y < item.Bottom - 3; ++y)
    for (int x = item.Right + 1 - 18; x < item.Right + 1 - 3; ++x) blue += IsMarkBlue(image.pixel(x, y));
  EXPECT_GT(blue, 0) << "the combo arrow";
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button);
  EXPECT_EQ(clicked, std::vector<int>{1});
  EXPECT_EQ(grid->TakeLog(), "") << "a combo click is no header click";
  // The active handler still says yes for this column, but the refusal here takes precedence and
  // the click reports no combo.
  grid->OnCanColCombo = [](TCustomDrunGrid*, int, bool& Allow) { Allow = false; };
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, button);
  EXPECT_EQ(clicked.size(), 1u) << "a column that may not have one has none";
}

TEST_F(GridHeader, WrappedCaptionsGrowTheHeader) {
  const int plain = grid->RowAxis().BodyOffset;
  first->SetDefaultCaption("A caption long enough to wrap over several lines of this column");
  grid->Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoWordWrap});
  EXPECT_GT(grid->RowAxis().BodyOffset, plain + 10);
  EXPECT_TRUE(grid->Model()->Column(0)->HeaderWordWrap);
  // Row 0 has to start below the grown header, or the wrapped caption would cover it.
  EXPECT_EQ(grid->GetActualRowBounds(0).Top, grid->RowAxis().BodyOffset);
}

TEST_F(GridHeader, FittingWithWrappedCaptionsMeasuresTheHeaderAgain) {
  first->SetDefaultCaption("A caption long enough to wrap over several lines of this column");
  grid->Header()->SetOptions(TDrunHeaderOptions{dhoVisible, dhoWordWrap});
  const int narrow = grid->RowAxis().BodyOffset;
  // Starts from the current options, so the fit is added while the word wrap and the line settings
  // stay as they were.
  TDrunGridOptions options = grid->Options();
  options.Include(dgoFitWidth);
  grid->SetOptions(options);
  EXPECT_GT(first->Width(), 150) << "the columns were stretched to the width";
  EXPECT_LT(grid->RowAxis().BodyOffset, narrow) << "wider columns wrap into fewer lines";
  EXPECT_EQ(grid->RowAxis().BodyOffset, grid->Model()->HeaderHeight());
  // The total height must use the new header height too: with a header of 40 and rows of 20 it is
  // 40 + 40 * 21 = 880.
  EXPECT_EQ(grid->RowAxis().FullExtent, grid->RowAxis().BodyOffset + 40 * (grid->Model()->RowHeight() + 1));
}

TEST_F(GridHeader, ScrollEventOnlyWhenThePositionMoves) {
  int scrolls = 0;
  grid->OnScroll = [&](TCustomDrunGrid*) { ++scrolls; };
  grid->verticalScrollBar()->setValue(40);
  // Setting the same position again must not raise a second event.
  grid->verticalScrollBar()->setValue(40);
  EXPECT_EQ(scrolls, 1);
}

}  // namespace
}  // namespace controls::test_support
