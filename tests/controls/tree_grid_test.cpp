// The tree grid: the grid's columns and rows following the tree, focus both
// ways, texts through the header column, row heights, widths, the selection
// blend, plain-cell layout, and the main column's check and expander clicks.
#include "controls/tree/tree_columns.h"
#include "controls/tree/tree_header.h"
#include "controls/tree/tree_options.h"
#include "controls/treegrid/tree_grid.h"
#include "controls/treegrid/tree_cells_editor.h"
#include "controls/treegrid/tree_item_cell.h"
#include "controls/treegrid/tree_utils.h"
#include "grid_test_helpers.h"
#include "rtl/exceptions.h"

#include <QDir>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <cstdlib>
#include <map>
#include <utility>

namespace controls {
namespace {

// Option sets are read through a getter and written back whole through a setter. This helper takes
// the set by value and returns the changed copy, so a test can add one option in a single
// expression and leave the other options as they were.
template <class S, class E>
S With(S Set, E Value) {
  Set.Include(Value);
  return Set;
}
template <class S, class E>
S Without(S Set, E Value) {
  Set.Exclude(Value);
  return Set;
}

// The fixture owns the grid, and the grid supplies the tree, so the tree pointer is good only as
// long as the current grid lives. The two maps stand in for an application's data: the tree asks
// them for texts and writes edits back into them. Tests change the tree and then look at the grid,
// or the other way round, to see that both sides agree.
class TreeGrid : public ::testing::Test {
protected:
  void SetUp() override {
    test_support::EnsureGridApplication();
    Attach(std::make_unique<TDrunVirtualTreeGrid>());
  }
  // Makes Grid the grid under test, its tree answering texts from the map.
  void Attach(std::unique_ptr<TDrunVirtualTreeGrid> Grid) {
    // Assigning here destroys the grid held before, so the tree pointer must be fetched again and
    // the handlers set again on the new tree. The maps are not emptied: a test that attaches a
    // second grid clears what it filled, or an old entry could match a new node at the same
    // address.
    grid = std::move(Grid);
    grid->resize(400, 300);
    tree = grid->Tree();
    tree->OnGetText = [this](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex Column, TVSTTextType,
                             QString& Text) {
      auto it = texts.find({Node, Column});
      // Without a stored text the answer is label/column, so node a1 in column 0 reads "a1/0". The
      // test is for presence in the map and not for content, so a stored empty string counts as a
      // text and gives an empty cell.
      Text = it != texts.end() ? it->second : QString("%1/%2").arg(Name(Node)).arg(Column);
    };
    // An accepted edit is stored under the column number the tree passes. Later reads find it in
    // the map before the label/column fallback, so GetValue shows the new text at once.
    tree->OnNewText = [this](TBaseVirtualTree*, PVirtualNode Node, TColumnIndex Column, const QString& Text) {
      texts[{Node, Column}] = Text;
    };
  }
  // Columns are added through the tree's header because the grid's own column list refuses
  // additions. Each gets the caption "Col i" and a width of 80, and the main column is chosen once
  // the columns exist.
  void AddColumns(int Count) {
    for (int i = 0; i < Count; ++i) {
      TVirtualTreeColumn* column = tree->Header()->Columns()->Add();
      column->SetText(QString("Col %1").arg(i));
      column->SetWidth(80);
    }
    tree->Header()->SetMainColumn(0);
  }
  // A null parent gives a top-level node. The label is recorded after AddChild has returned, so a
  // text asked for while the node is being added would come out with "?" as its label.
  PVirtualNode Add(PVirtualNode Parent, const QString& Label) {
    PVirtualNode node = tree->AddChild(Parent);
    names[node] = Label;
    return node;
  }
  QString Name(PVirtualNode Node) const {
    auto it = names.find(Node);
    return it == names.end() ? QString("?") : it->second;
  }

  // Declared before the grid, which borrows it.
  TVTImageList images;
  // Owns the grid under test. Being declared after the image list, it is destroyed before it,
  // since members go in reverse order of declaration.
  std::unique_ptr<TDrunVirtualTreeGrid> grid;
  TVirtualStringTreeModel* tree = nullptr;
  std::map<PVirtualNode, QString> names;
  // Edited or preset texts, keyed by node and by the header's column number, which differs from
  // the grid position once a column has been moved.
  std::map<std::pair<PVirtualNode, TColumnIndex>, QString> texts;
};

TEST_F(TreeGrid, ColumnsMirrorTheHeaderAndComeOnlyFromIt) {
  AddColumns(3);
  ASSERT_EQ(grid->Columns()->Count(), 3);
  EXPECT_EQ(grid->TreeColumn(1)->Caption(), "Col 1");
  EXPECT_EQ(grid->TreeColumn(2)->Width(), 80);
  EXPECT_EQ(grid->TreeColumn(2)->OriginalIndex(), 2);

  // Alignment is set on the header column and read from the grid column, so this covers a change
  // made after the grid column was created, not just the values copied at creation.
  tree->Header()->Columns()->Items(1)->SetAlignment(taRightJustify);
  EXPECT_EQ(grid->TreeColumn(1)->HorzAlign(), TTextAlign::Trailing);
  tree->Header()->Columns()->Items(2)->SetAlignment(taCenter);
  EXPECT_EQ(grid->TreeColumn(2)->HorzAlign(), TTextAlign::Center);

  // Adding through the grid's own list must throw. Should it return, FAIL ends the test there. The
  // count afterwards shows that the refused call left no column behind.
  try {
    grid->Columns()->Add();
    FAIL() << "a column added past the header";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(QString(e.what()).startsWith("Using Header.Columns property for add new Column")) << e.what();
  }
  EXPECT_EQ(grid->Columns()->Count(), 3);

  // Removing the middle column must take out the matching grid column, not the last one: "Col 2"
  // moves from index 2 to index 1.
  tree->Header()->Columns()->Delete(1);
  ASSERT_EQ(grid->Columns()->Count(), 2);
  EXPECT_EQ(grid->TreeColumn(0)->Caption(), "Col 0");
  EXPECT_EQ(grid->TreeColumn(1)->Caption(), "Col 2");

  tree->Header()->Columns()->Clear();
  EXPECT_EQ(grid->Columns()->Count(), 0);
}

TEST_F(TreeGrid, ResizedColumnWidthIsRoundedUpForTheHeader) {
  AddColumns(2);
  // The width is rounded up, not to the nearest: 80.2 gives 81 just as 80.6 does, while whole
  // numbers stay as they are. The 80.0 case starts from the 81 left by the case before it, so it
  // is a real change and not a value that was there already.
  const std::pair<double, int> cases[] = {{80.6, 81}, {80.2, 81}, {80.0, 80}, {120.0, 120}};
  for (const auto& [width, expected] : cases) {
    grid->ColumnResize(grid->TreeColumn(1), width);
    EXPECT_EQ(tree->Header()->Columns()->Items(1)->Width(), expected) << width;
    EXPECT_EQ(grid->TreeColumn(1)->Width(), expected) << width;
  }
}

TEST_F(TreeGrid, RowsFollowNodesAndToggles) {
  AddColumns(2);
  EXPECT_EQ(grid->RowCount(), 0);
  EXPECT_EQ(grid->Current().Y, -1);
  PVirtualNode a = Add(nullptr, "a");
  Add(nullptr, "b");
  Add(nullptr, "c");
  EXPECT_EQ(grid->RowCount(), 3);
  // Adding nodes creates rows but makes none of them current: the current row stays at -1 until
  // something is focused.
  EXPECT_EQ(grid->Current().Y, -1);

  // Children of a collapsed node take no rows, so the count stays at 3. Expanding gives the order
  // a, a1, a2, b, c, which is why row 1 reads "a1/0" and row 4, column 1 reads "c/1".
  Add(a, "a1");
  Add(a, "a2");
  EXPECT_EQ(grid->RowCount(), 3);
  tree->SetExpanded(a, true);
  EXPECT_EQ(grid->RowCount(), 5);
  EXPECT_EQ(grid->GetValue(0, 1), "a1/0");
  EXPECT_EQ(grid->GetValue(1, 4), "c/1");

  // Row 4 is node c. Collapsing a leaves rows 0 to 2, so the current row has to be brought back
  // into that range instead of pointing past the end.
  tree->SetFocusedNode(tree->GetNode(4));
  EXPECT_EQ(grid->Current().Y, 4);
  tree->SetExpanded(a, false);
  EXPECT_EQ(grid->RowCount(), 3);
  EXPECT_LE(grid->Current().Y, 2);

  tree->Clear();
  EXPECT_EQ(grid->RowCount(), 0);
  EXPECT_EQ(grid->Current().Y, -1);
}

TEST_F(TreeGrid, FocusedNodeMovesTheCurrentRow) {
  AddColumns(2);
  Add(nullptr, "a");
  PVirtualNode b = Add(nullptr, "b");
  Add(nullptr, "c");
  tree->SetFocusedNode(b);
  EXPECT_EQ(grid->Current(), (TPoint{0, 1}));
  // Clearing the tree's focus must clear the grid's current row as well, or the grid would go on
  // showing a row the tree no longer regards as focused.
  tree->SetFocusedNode(nullptr);
  EXPECT_EQ(grid->Current().Y, -1);
}

// Moving the grid's focus sets the tree's focused node, and the tree then reports that change back
// to the grid. The OnSelectCell counter shows that this report does not start a second selection
// round.
TEST_F(TreeGrid, SelectingACellFocusesAndSelectsItsNodeOnce) {
  AddColumns(3);
  Add(nullptr, "a");
  Add(nullptr, "b");
  PVirtualNode c = Add(nullptr, "c");
  int focusChanges = 0;
  tree->OnFocusChanged = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex) { ++focusChanges; };
  int selectCalls = 0;
  grid->OnSelectCell = [&](TCustomDrunGrid*, int, int, bool&) { ++selectCalls; };

  EXPECT_TRUE(grid->MoveFocusTo(TPoint{0, 2}, false, {}));
  EXPECT_EQ(tree->FocusedNode(), c);
  EXPECT_TRUE(tree->GetSelected(c));
  EXPECT_EQ(grid->Current(), (TPoint{0, 2}));
  EXPECT_EQ(selectCalls, 1) << "the focus message must not select the cell a second time";
  EXPECT_GE(focusChanges, 1);

  // Outside the main column only with extended focus.
  EXPECT_FALSE(grid->MoveFocusTo(TPoint{1, 2}, false, {}));
  EXPECT_EQ(grid->Current(), (TPoint{0, 2}));
  // Extended focus alone is not enough: the move to column 1 is still refused. It succeeds once
  // toGridExtensions is set too, and then the tree's focused column follows. A refused move leaves
  // the current cell where it was.
  tree->TreeOptions()->SetSelectionOptions(With(tree->TreeOptions()->SelectionOptions(), toExtendedFocus));
  EXPECT_FALSE(grid->MoveFocusTo(TPoint{1, 2}, false, {}));
  tree->TreeOptions()->SetMiscOptions(With(tree->TreeOptions()->MiscOptions(), toGridExtensions));
  EXPECT_TRUE(grid->MoveFocusTo(TPoint{1, 2}, false, {}));
  EXPECT_EQ(tree->FocusedColumn(), 1);
}

TEST_F(TreeGrid, AClickOnARowFocusesItsNode) {
  AddColumns(2);
  for (const char* label : {"a", "b", "c"}) Add(nullptr, label);
  grid->show();
  const TRect cell = grid->GetActualCellBounds(TPoint{0, 1});
  // The point lies 60 pixels into an 80 pixel column, so it is inside the cell but clear of the
  // left edge, where an expander or check box would be hit instead.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.Left + 60, (cell.Top + cell.Bottom) / 2));
  EXPECT_EQ(tree->FocusedNode(), tree->GetNode(1));
  EXPECT_EQ(grid->Current().Y, 1);
}

TEST_F(TreeGrid, AnEditLandsInItsOwnColumnAfterAColumnMove) {
  AddColumns(3);
  PVirtualNode a = Add(nullptr, "a");
  // The grid column for header column 0 moves to position 2.
  grid->TreeColumn(0)->SetIndex(2);
  // After the move the grid shows header columns 1, 2, 0. From here a grid position and a header
  // column number mean different things, and OriginalIndex translates the first into the second.
  ASSERT_EQ(grid->TreeColumn(2)->OriginalIndex(), 0);
  grid->SetValue(2, 0, "12.5");
  EXPECT_EQ((texts[{a, 0}]), "12.5");
  // The edit at grid position 2 belongs to header column 0, so nothing may be stored under 2.
  // count is used because operator[] would insert the very entry whose absence is being checked.
  EXPECT_EQ((texts.count({a, 2})), 0u);
  EXPECT_EQ(grid->GetValue(2, 0), "12.5");
  EXPECT_EQ(grid->GetValue(0, 0), "a/1");
}

// A node's height includes the horizontal grid line and the grid's row height does not. With lines
// on, a row of 20 makes a node of 21 and a node of 25 makes a row of 24. With lines off the two
// are equal, so a node of 25 gives a row of 25.
TEST_F(TreeGrid, RowHeightAndNodeHeightFollowEachOther) {
  AddColumns(1);
  grid->Loaded();
  tree->TreeOptions()->SetPaintOptions(With(tree->TreeOptions()->PaintOptions(), toShowHorzGridLines));
  ASSERT_TRUE(grid->Options().Contains(dgoRowLines));
  // The node height is first put at 20, so the 21 expected below can only have come from setting
  // the grid's row height.
  tree->SetDefaultNodeHeight(20);
  grid->TreeModel()->SetTreeRowHeight(20);
  EXPECT_EQ(tree->DefaultNodeHeight(), 21u);

  tree->SetDefaultNodeHeight(25);
  EXPECT_EQ(grid->GetEffectiveRowHeight(), 24);

  tree->TreeOptions()->SetPaintOptions(Without(tree->TreeOptions()->PaintOptions(), toShowHorzGridLines));
  tree->SetDefaultNodeHeight(25);
  EXPECT_EQ(grid->GetEffectiveRowHeight(), 25);
}

// The average is taken for each of the four bytes by itself, alpha included. For 0x01010101 and 0
// each byte gives (1 + 0) / 2 = 0. Halving the whole number instead would carry bits between bytes
// and give 0x00808080.
TEST(TreeGridBlend, AveragesEachByteRoundingDown) {
  EXPECT_EQ(BlendTreeSelection(0xFFFFFFFF, kTreeSelectionColor), 0xFFD4EAFFu);
  EXPECT_EQ(BlendTreeSelection(0xFFFFFFFF, kTreeFocusedSelectionColor), 0xFFAED4F8u);
  EXPECT_EQ(BlendTreeSelection(0x01010101, 0x00000000), 0u);
}

TEST_F(TreeGrid, SelectedRowsAreFilledWithTheBlend) {
  AddColumns(2);
  // toFullRowSelect makes the fill cover column 1 as well as the main column, and toMultiSelect
  // lets a and b be selected at the same time. Without either of them the loop over both columns
  // and both rows could not hold.
  tree->TreeOptions()->SetSelectionOptions(With(With(tree->TreeOptions()->SelectionOptions(), toFullRowSelect), toMultiSelect));
  PVirtualNode a = Add(nullptr, "a");
  PVirtualNode b = Add(nullptr, "b");
  Add(nullptr, "c");
  grid->show();
  grid->setFocus();
  QApplication::processEvents();
  tree->SetFocusedNode(a);
  tree->SetSelected(a, true);
  tree->SetSelected(b, true);
  for (int column = 0; column < 2; ++column) {
    // The fill starts as white and is set to white again before the second call, because the
    // expected colours are the ones the blend gives over a white background.
    TAlphaColor fill = 0xFFFFFFFF;
    ASSERT_TRUE(grid->SelectionFill(column, 1, fill));
    EXPECT_EQ(fill, grid->hasFocus() ? 0xFFD4EAFFu : 0xFFD4EAFFu) << column;
    fill = 0xFFFFFFFF;
    ASSERT_TRUE(grid->SelectionFill(column, 0, fill));
    EXPECT_EQ(fill, grid->hasFocus() ? 0xFFAED4F8u : 0xFFD4EAFFu) << column;
  }
  TAlphaColor fill = 0xFFFFFFFF;
  // Row 2 is not selected, and SelectionFill says so by returning false.
  EXPECT_FALSE(grid->SelectionFill(0, 2, fill));
}

TEST_F(TreeGrid, PlainCellPlacesImageAndText) {
  AddColumns(2);
  PVirtualNode a = Add(nullptr, "a");
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::red);
  // Four images, so that index 3, which the handler returns at first, is a valid one.
  images = TVTImageList({pixmap, pixmap, pixmap, pixmap});
  grid->SetImages(&images);
  EXPECT_EQ(tree->Images(), &images);
  int index = 3;
  // The handler reads the local index by reference, so changing that variable further down changes
  // the answer without setting the handler again.
  tree->OnGetImageIndex = [&](TBaseVirtualTree*, PVirtualNode, TVTImageKind, TColumnIndex, bool&, int& Index) {
    Index = index;
  };
  const TRect bounds{100, 20, 180, 41};
  TRect image, text;
  // The cell runs from 100 to 180 across and from 20 to 41 down. The image starts 2 pixels in, at
  // 102, and is centred in height: (41 - 20 - 16) / 2 = 2, so its top is 22. The text starts at
  // 122, 4 pixels after the image's right edge at 118.
  grid->PlainCellLayout(bounds, 1, 0, image, text);
  EXPECT_EQ(image.Left, 102);
  EXPECT_EQ(image.Top, 22);
  EXPECT_EQ(image.Right - image.Left, 16);
  EXPECT_EQ(text.Left, 122);

  // With an empty text the image is centred across the cell: 100 + (80 - 16) / 2 = 132. The text
  // rectangle must then be empty.
  texts[{a, 1}] = "";
  grid->PlainCellLayout(bounds, 1, 0, image, text);
  EXPECT_EQ(image.Left, 132);
  EXPECT_TRUE(IsEmptyRect(text));

  // Erasing the entry brings the fallback text back, and index -1 means no image. The text then
  // starts at the cell's left edge, 100, with no room kept for an image.
  texts.erase({a, 1});
  index = -1;
  grid->PlainCellLayout(bounds, 1, 0, image, text);
  EXPECT_TRUE(IsEmptyRect(image));
  EXPECT_EQ(text.Left, 100);
}

// None of the nodes is expanded, so a11 has no row in the grid. Indentation and Layout still
// answer for it, since they are given the node and work from its depth: 0 for the top-level a, 20
// for a11 two levels down.
TEST_F(TreeGrid, MainCellIsIndentedByTheTreeIndentPerLevel) {
  AddColumns(1);
  PVirtualNode a = Add(nullptr, "a");
  PVirtualNode a1 = Add(a, "a1");
  PVirtualNode a11 = Add(a1, "a11");
  TTreeItemCell* cell = grid->ItemCell();
  EXPECT_EQ(cell->Indentation(a), 0);
  EXPECT_EQ(cell->Indentation(a11), 20);
  const TRect bounds{0, 0, 200, 21};
  EXPECT_EQ(cell->Layout(a11, bounds, true).Item.Left, 20);
  // Without show-root the item moves left by the check box's width (no check box shown).
  tree->TreeOptions()->SetPaintOptions(Without(tree->TreeOptions()->PaintOptions(), toShowRoot));
  EXPECT_EQ(cell->Layout(a11, bounds, true).Item.Left, 20 - 16);
}

// Shows which value wins. A custom offset comes first, and setting it to -1 gives it up again.
// Next comes the second part width, then the third, and with all three at zero the result is 19. A
// new cell, before any call, answers 16. The cell is built with no grid, so this calculation has
// to work without one.
TEST(TreeItemCell, ChildrenOffsetFallsBackThroughTheParts) {
  TTreeItemCell cell(nullptr);
  EXPECT_EQ(cell.ChildrenOffset(), 16);
  cell.SetPartWidths(0, 0, 0);
  EXPECT_EQ(cell.ChildrenOffset(), 19);
  cell.SetPartWidths(0, 0, 12);
  EXPECT_EQ(cell.ChildrenOffset(), 12);
  cell.SetPartWidths(0, 14, 12);
  EXPECT_EQ(cell.ChildrenOffset(), 14);
  cell.SetCustomChildrenOffset(7);
  EXPECT_EQ(cell.ChildrenOffset(), 7);
  cell.SetCustomChildrenOffset(-1);
  EXPECT_EQ(cell.ChildrenOffset(), 14);
}

// Toggling swaps checked and unchecked and keeps the normal or pressed half of the state. Both
// mixed states map to themselves, which is why a click on a mixed box leaves it mixed.
TEST(TreeItemCell, OppositeCheckStatesKeepPressAndMixed) {
  const std::pair<TCheckState, TCheckState> cases[] = {
      {csUncheckedNormal, csCheckedNormal}, {csUncheckedPressed, csCheckedPressed},
      {csCheckedNormal, csUncheckedNormal}, {csCheckedPressed, csUncheckedPressed},
      {csMixedNormal, csMixedNormal},       {csMixedPressed, csMixedPressed}};
  for (const auto& [from, to] : cases) EXPECT_EQ(TTreeItemCell::OppositeCheckState(from), to) << int(from);
}

TEST_F(TreeGrid, ClicksToggleTheCheckBoxOrExpanderOfTheRowClicked) {
  AddColumns(2);
  tree->TreeOptions()->SetMiscOptions(With(tree->TreeOptions()->MiscOptions(), toCheckSupport));
  PVirtualNode a = Add(nullptr, "a");  // no children: no expander
  PVirtualNode b = Add(nullptr, "b");
  Add(b, "b1");
  PVirtualNode mixed = Add(nullptr, "m");
  tree->SetCheckState(mixed, csMixedNormal);
  grid->show();
  QApplication::processEvents();
  TTreeItemCell* cell = grid->ItemCell();
  // Works out the cell and its layout anew for each click, because where the parts lie depends on
  // the row's node and on which rows are showing at that moment. Part picks the rectangle from the
  // layout, and the click goes to its centre.
  const auto clickOn = [&](int Row, auto Part) {
    const TRect bounds = grid->GetActualCellBounds(TPoint{0, Row});
    const TTreeItemCell::TLayout layout = cell->Layout(grid->GetNode(Row), bounds, false);
    const TRect r = Part(layout);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  };
  const auto check = [](const TTreeItemCell::TLayout& L) { return L.Check; };
  const auto button = [](const TTreeItemCell::TLayout& L) { return L.Button; };

  // Row 1 (b) has an expander, so its check box lies further right than row 0's.
  clickOn(1, check);
  EXPECT_EQ(tree->GetCheckState(b), csCheckedNormal);
  // Only the clicked row may change: had the click been matched against the wrong row, a would
  // have been toggled here.
  EXPECT_EQ(tree->GetCheckState(a), csUncheckedNormal);
  clickOn(0, check);
  EXPECT_EQ(tree->GetCheckState(a), csCheckedNormal);
  clickOn(0, check);
  EXPECT_EQ(tree->GetCheckState(a), csUncheckedNormal);
  // Row 2 is the mixed node only while b is collapsed. This click must therefore come before the
  // expander is opened, after which row 2 would be b1.
  clickOn(2, check);
  EXPECT_EQ(tree->GetCheckState(mixed), csMixedNormal);

  clickOn(1, button);
  EXPECT_TRUE(tree->GetExpanded(b));
  // The four rows are a, b, b1 and m. The second click on the same button takes b1 away again.
  EXPECT_EQ(grid->RowCount(), 4);
  clickOn(1, button);
  EXPECT_FALSE(tree->GetExpanded(b));
  EXPECT_EQ(grid->RowCount(), 3);

  // Without check support the check box's place does nothing.
  tree->TreeOptions()->SetMiscOptions(Without(tree->TreeOptions()->MiscOptions(), toCheckSupport));
  const TRect bounds = grid->GetActualCellBounds(TPoint{0, 0});
  // Click is called directly with a point 8 pixels into the cell, about where the box used to be.
  // It must return false and leave the check state alone.
  EXPECT_FALSE(cell->Click(a, bounds, TPoint{bounds.Left + 8, (bounds.Top + bounds.Bottom) / 2}));
  EXPECT_EQ(tree->GetCheckState(a), csUncheckedNormal);
}

// The handler colours a row's text through the painter's brush. Row 2 is as important as row 1
// here: a brush that was not put back after row 1 would turn the following row red as well.
TEST_F(TreeGrid, OnPaintTextColoursOneRowOnly) {
  AddColumns(1);
  Add(nullptr, "a");
  PVirtualNode b = Add(nullptr, "b");
  Add(nullptr, "c");
  QFont font = grid->Font();
  font.setPixelSize(16);
  font.setBold(true);
  grid->SetFont(font);
  // The same wide text in a large bold font goes into all three rows, so each has plenty of solid
  // text pixels and the rows can differ in colour alone.
  texts[{tree->GetNode(0), 0}] = "WWWW";
  texts[{b, 0}] = "WWWW";
  texts[{tree->GetNode(2), 0}] = "WWWW";
  tree->OnPaintText = [&](TBaseVirtualTree*, QPainter* Canvas, PVirtualNode Node, TColumnIndex, TVSTTextType) {
    if (Node == b) Canvas->setBrush(QColor(Qt::red));
  };
  grid->show();
  QApplication::processEvents();
  const QImage image = grid->viewport()->grab().toImage();
  // Cell bounds are viewport coordinates and are used directly as positions in the grabbed image,
  // which holds at a device pixel ratio of 1. The limits on red, green and blue leave out the
  // paler pixels at the smoothed edges of letters.
  const auto redPixels = [&](int Row) {
    const TRect r = grid->GetActualCellBounds(TPoint{0, Row});
    int count = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++count;
      }
    return count;
  };
  EXPECT_EQ(redPixels(0), 0);
  EXPECT_GT(redPixels(1), 10);
  EXPECT_EQ(redPixels(2), 0);
}

// Key events go to handlers on the tree model with the tree as sender. Setting the key to zero in
// the handler does not stop the tree from acting on it: focus still goes from row 3 to row 4.
// TreeKeyDown then hands back a key of 0.
TEST_F(TreeGrid, DownGoesToTheTreeEvenWhenAHandlerZeroesIt) {
  AddColumns(1);
  for (int i = 0; i < 10; ++i) Add(nullptr, QString("n%1").arg(i));
  grid->show();
  QApplication::processEvents();
  ASSERT_TRUE(grid->MoveFocusTo(TPoint{0, 3}, false, {}));
  std::vector<std::string> calls;
  grid->TreeModel()->FOnKeyDown = [&](rtl::TPersistent* Sender, uint16_t& Key, TShiftState) {
    calls.push_back(Sender == tree ? "down:tree" : "down:other");
    Key = 0;
  };
  grid->TreeModel()->FOnKeyPress = [&](rtl::TPersistent* Sender, QChar&) {
    calls.push_back(Sender == tree ? "press:tree" : "press:other");
  };
  uint16_t key = 40;
  QChar none(0);
  grid->TreeKeyDown(key, none, {});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(tree->FocusedNode(), tree->GetNode(4));
  EXPECT_EQ(grid->Current().Y, 4);
  // No press is reported because the character passed was 0. It is not the zeroed key that
  // prevents it: further down 'A' comes with a real character, and its press arrives although the
  // same handler clears that key too.
  EXPECT_EQ(calls, (std::vector<std::string>{"down:tree"}));
  EXPECT_TRUE(grid->AllowCellEditor());

  calls.clear();
  // This time the key goes through the widget's own event handling. It adds one "down:tree" to the
  // list, and the direct call after it adds the other "down:tree" and the "press:tree".
  QTest::keyClick(grid.get(), Qt::Key_Down);
  EXPECT_EQ(grid->Current().Y, 5);
  QChar a('a');
  key = 'A';
  grid->TreeKeyDown(key, a, {});
  EXPECT_EQ(calls, (std::vector<std::string>{"down:tree", "down:tree", "press:tree"}));
}

// Fifty rows are more than the viewport holds, so there is room to scroll, yet Ctrl+Up with the
// first row on top must move neither the offset nor the current row. The key still counts as
// handled and comes back as 0.
TEST_F(TreeGrid, CtrlUpOnTheFirstRowLeavesTheTree) {
  AddColumns(1);
  for (int i = 0; i < 50; ++i) Add(nullptr, QString("n%1").arg(i));
  grid->show();
  QApplication::processEvents();
  ASSERT_TRUE(grid->MoveFocusTo(TPoint{0, 0}, false, {}));
  const int offset = tree->OffsetY();
  uint16_t key = 38;
  QChar none(0);
  grid->TreeKeyDown(key, none, TShiftState{ssCtrl});
  EXPECT_EQ(key, 0);
  EXPECT_EQ(tree->OffsetY(), offset);
  EXPECT_EQ(grid->Current().Y, 0);
}

// Five top-level nodes n0 to n4 with multiple selection allowed, so a row's number equals the
// number in its label until something is deleted. Rows and Selected both go through the grid's row
// numbering, so they also check that the grid's rows are up to date.
class TreeGridList : public TreeGrid {
protected:
  void SetUp() override {
    TreeGrid::SetUp();
    AddColumns(1);
    tree->TreeOptions()->SetSelectionOptions(With(tree->TreeOptions()->SelectionOptions(), toMultiSelect));
    for (int i = 0; i < 5; ++i) Add(nullptr, QString("n%1").arg(i));
  }
  std::vector<QString> Rows() {
    std::vector<QString> rows;
    for (int i = 0; i < grid->RowCount(); ++i) rows.push_back(Name(grid->GetNode(i)));
    return rows;
  }
  std::vector<int> Selected() {
    std::vector<int> rows;
    for (int i = 0; i < grid->RowCount(); ++i)
      if (tree->GetSelected(grid->GetNode(i))) rows.push_back(i);
    return rows;
  }
};

// With nothing selected the two searches end on opposite sides of the list: -1 for the first and
// the row count, 5, for the last. NodeByIndex gives null for an index equal to the row count.
TEST_F(TreeGridList, SelectedIndexesWithNothingSelected) {
  EXPECT_EQ(FirstSelectedIndex(grid.get()), -1);
  EXPECT_EQ(FinalSelectedIndex(grid.get()), 5);
  EXPECT_EQ(NodeByIndex(grid.get(), 5), nullptr);
  EXPECT_EQ(Name(NodeByIndex(grid.get(), 4)), "n4");
}

// The range includes its start and leaves out its end, so 2 to 4 selects rows 2 and 3.
// FinalSelectedIndex, in contrast, names the last selected row itself, 3.
TEST_F(TreeGridList, SelectNodeRangeExcludesTo) {
  SelectNodeRange(grid.get(), 2, 4);
  EXPECT_EQ(Selected(), (std::vector<int>{2, 3}));
  EXPECT_EQ(FirstSelectedIndex(grid.get()), 2);
  EXPECT_EQ(FinalSelectedIndex(grid.get()), 3);
}

TEST_F(TreeGridList, DeleteSelectedNodesRefocuses) {
  struct Case {
    std::vector<int> Select;
    std::vector<QString> Left;
    int Focused;
  };
  // The focus goes to the row that moved into the first deleted place: deleting 1 and 2 leaves n3
  // at index 1. If that place is past the end, the last row takes it: deleting 3 and 4 leaves
  // index 2. With nothing selected nothing is deleted and the last row, 4, is focused.
  const Case cases[] = {
      {{1, 2}, {"n0", "n3", "n4"}, 1},
      {{3, 4}, {"n0", "n1", "n2"}, 2},
      {{}, {"n0", "n1", "n2", "n3", "n4"}, 4},
  };
  for (const Case& c : cases) {
    tree->Clear();
    // Clear has destroyed the old nodes, so their labels must go too: a new node may get the
    // address of an old one.
    names.clear();
    for (int i = 0; i < 5; ++i) Add(nullptr, QString("n%1").arg(i));
    tree->ClearSelection();
    for (int row : c.Select) tree->SetSelected(grid->GetNode(row), true);
    DeleteSelectedNodes(grid.get());
    EXPECT_EQ(Rows(), c.Left);
    EXPECT_EQ(tree->FocusedNode(), grid->GetNode(c.Focused));
    // The focused row must also be the one selected row, so that a repeated delete has a definite
    // target.
    EXPECT_EQ(Selected(), (std::vector<int>{c.Focused}));
    EXPECT_EQ(grid->Current().Y, c.Focused);
  }
}

TEST_F(TreeGrid, EditorAcceptsAndCancelsAsTheGridSays) {
  AddColumns(3);
  tree->TreeOptions()->SetMiscOptions(With(tree->TreeOptions()->MiscOptions(), toEditable));
  PVirtualNode a = Add(nullptr, "a");
  grid->Tabs = true;
  grid->show();
  grid->activateWindow();
  grid->setFocus();
  QApplication::processEvents();
  struct Case {
    bool CancelByDefault;
    int Key;  // 0: leave the editor by moving the focus away
    bool Accepted;
  };
  // CancelByDefault decides what happens when the editor is left without a deciding key: the text
  // is kept when it is false and dropped when it is true. Return accepts and Escape cancels under
  // both settings, and Tab accepts even where cancelling is the default.
  const Case cases[] = {
      {false, 0, true},
      {false, Qt::Key_Return, true},
      {false, Qt::Key_Escape, false},
      {true, 0, false},
      {true, Qt::Key_Return, true},
      {true, Qt::Key_Tab, true},
      {true, Qt::Key_Escape, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    // Removes what an earlier case stored, so a cancelled edit has to read as the fallback "a/0"
    // again.
    texts.erase({a, 0});
    grid->CancelEditingByDefault = c.CancelByDefault;
    ASSERT_TRUE(grid->MoveFocusTo(TPoint{0, 0}, false, {}));
    QTest::keyClick(grid.get(), Qt::Key_F2);
    TTreeItemCellsEditor* editor = grid->Editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(tree->IsEditing());
    // A different number for each case, from 100 upwards, so a text accepted earlier cannot pass
    // for this one. The result is compared with the typed digits alone, which means that typing
    // has to replace the text the editor opened with.
    const QString typed = QString::number(100 + n++);
    QTest::keyClicks(editor, typed);
    if (c.Key)
      QTest::keyClick(editor, Qt::Key(c.Key));
    else
      editor->Finish();
    QApplication::processEvents();
    EXPECT_EQ(grid->Editor(), nullptr);
    // The tree keeps an editing state of its own, so the end of an edit has to reach it as well as
    // remove the grid's editor, whether the text was accepted or not.
    EXPECT_FALSE(tree->IsEditing());
    EXPECT_EQ(grid->GetValue(0, 0), c.Accepted ? typed : QString("a/0"));
  }
}

TEST_F(TreeGrid, AnAmountTypedAfterAColumnMoveLandsInItsColumn) {
  AddColumns(3);
  tree->TreeOptions()->SetMiscOptions(With(tree->TreeOptions()->MiscOptions(), toEditable));
  PVirtualNode a = Add(nullptr, "a");
  grid->TreeColumn(0)->SetIndex(2);
  grid->show();
  grid->setFocus();
  QApplication::processEvents();
  // Header column 0 now sits at position 2. It is still the main column, so the move is allowed
  // without extended focus.
  ASSERT_TRUE(grid->MoveFocusTo(TPoint{2, 0}, false, {}));
  // The first character opens the editor and is kept as its first digit. The other two are typed
  // into the editor itself, which together gives "750".
  QTest::keyClicks(grid.get(), "7");
  ASSERT_NE(grid->Editor(), nullptr);
  QTest::keyClicks(grid->Editor(), "50");
  QTest::keyClick(grid->Editor(), Qt::Key_Return);
  EXPECT_EQ((texts[{a, 0}]), "750");
  EXPECT_EQ((texts.count({a, 2})), 0u);
}

// A window list as a user sees it: checked and mixed boxes, expanded levels,
// images and the selection blend; saved for the documentation on request.
TEST_F(TreeGrid, CheckedTreeScreenshot) {
  AddColumns(2);
  tree->Header()->Columns()->Items(0)->SetWidth(200);
  tree->Header()->Columns()->Items(1)->SetText("Amount");
  tree->Header()->Columns()->Items(1)->SetAlignment(taRightJustify);
  tree->Header()->SetOptions(With(tree->Header()->Options(), hoVisible));
  tree->TreeOptions()->SetMiscOptions(With(tree->TreeOptions()->MiscOptions(), toCheckSupport));
  tree->TreeOptions()->SetSelectionOptions(With(tree->TreeOptions()->SelectionOptions(), toFullRowSelect));
  QPixmap icon(16, 16);
  icon.fill(QColor(0xFF3A7BD5));
  images = TVTImageList({icon});
  grid->SetImages(&images);
  // Images appear in the first column only; -1 leaves the amount column without one.
  tree->OnGetImageIndex = [](TBaseVirtualTree*, PVirtualNode, TVTImageKind, TColumnIndex Column, bool&, int& Index) {
    Index = Column == 0 ? 0 : -1;
  };
  tree->Header()->Columns()->Items(0)->SetText("Window");
  PVirtualNode windows = Add(nullptr, "Windows");
  PVirtualNode quotes = Add(windows, "Quotes");
  Add(quotes, "Bonds");
  Add(quotes, "Shares");
  PVirtualNode orders = Add(windows, "Orders");
  PVirtualNode trades = Add(nullptr, "Trades");
  // Expanding comes after all the nodes are added, so every level is open and the six nodes give
  // the six rows expected below.
  tree->FullExpand();
  tree->SetCheckState(windows, csMixedNormal);
  tree->SetCheckState(orders, csCheckedNormal);
  tree->SetCheckState(trades, csCheckedNormal);
  // Stores plain texts for all the nodes, which replaces the label/column fallback that would
  // otherwise show up in the picture.
  for (PVirtualNode node = tree->GetFirst(); node; node = tree->GetNext(node)) {
    texts[{node, 0}] = Name(node);
    texts[{node, 1}] = node == orders ? "1 250.00" : "";
  }
  tree->SetFocusedNode(orders);
  tree->SetSelected(orders, true);
  grid->resize(320, 170);
  grid->show();
  QApplication::processEvents();
  EXPECT_EQ(grid->RowCount(), 6);
  // Without the environment variable the test ends after the row count and writes nothing to disk.
  // With it the folder is created first, because saving into a missing one would fail.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) return;
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(grid->grab().save(folder + QStringLiteral("/tree_grid.png")));
}

TEST_F(TreeGrid, MovingAGridColumnMovesItsHeaderColumn) {
  AddColumns(3);
  EXPECT_EQ(tree->Header()->Height(), 22);
  // Calls the notice of a finished column move directly, without dragging. The header column keeps
  // its index 0 in the header's list while its Position becomes 2; the grid column at position 2
  // is the one that refers to it.
  grid->ModelColumnMoved(grid->TreeColumn(0)->GridModelColumn(), 2);
  EXPECT_EQ(grid->TreeColumn(2)->OriginalIndex(), 0);
  EXPECT_EQ(tree->Header()->Columns()->Items(0)->Position(), 2u);
  EXPECT_EQ(grid->TreeColumn(2)->Caption(), "Col 0");
}

TEST_F(TreeGrid, DoubleClickEditsOnlyWithTheTreesOption) {
  AddColumns(1);
  tree->TreeOptions()->SetMiscOptions(With(tree->TreeOptions()->MiscOptions(), toEditable));
  Add(nullptr, "a");
  grid->show();
  grid->activateWindow();
  grid->setFocus();
  QApplication::processEvents();
  const TRect cell = grid->GetActualCellBounds(TPoint{0, 0});
  const QPoint point(cell.Left + 60, (cell.Top + cell.Bottom) / 2);
  // A user's double click starts with a press that selects the cell.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
  QApplication::processEvents();
  // toEditable by itself allows editing but does not make a double click open the editor. That
  // takes toEditOnDblClick, which is added next.
  EXPECT_EQ(grid->Editor(), nullptr);
  tree->TreeOptions()->SetMiscOptions(With(tree->TreeOptions()->MiscOptions(), toEditOnDblClick));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, point);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, point);
  EXPECT_EQ(grid->Current(), (TPoint{0, 0}));
  EXPECT_TRUE(grid->AllowCellEditor());
  // The editor is looked for after pending events have run, and it must hold the text the tree
  // supplies for the cell, "a/0".
  QApplication::processEvents();
  ASSERT_NE(grid->Editor(), nullptr);
  EXPECT_EQ(grid->Editor()->text(), "a/0");
  grid->Editor()->Finish();
}

}  // namespace
}  // namespace controls

namespace controls {
namespace {

TEST_F(TreeGrid, InvalidatingANodeRepaintsItsRowOnly) {
  AddColumns(2);
  for (int i = 0; i < 40; ++i) Add(nullptr, QString("n%1").arg(i));
  std::vector<std::pair<PVirtualNode, TColumnIndex>> painted;
  // Records each painted cell by node and header column. The checks inside also fix what a handler
  // is given: the tree as sender, the paint mode, and a content rectangle that starts out equal to
  // the whole cell.
  tree->OnBeforeCellPaint = [&](TBaseVirtualTree* Sender, QPainter*, PVirtualNode Node, TColumnIndex Column,
                                TVTCellPaintMode Mode, TRect Cell, TRect& Content) {
    EXPECT_EQ(Sender, tree);
    EXPECT_EQ(Mode, cpmPaint);
    EXPECT_EQ(Content, Cell);
    painted.push_back({Node, Column});
  };
  grid->show();
  QApplication::processEvents();
  // Scrolled, so the row must be found through the offsets.
  grid->verticalScrollBar()->setValue(5 * (grid->GetEffectiveRowHeight() + grid->RowAxis().LineExtent));
  // Lets the repaints caused by scrolling run before the record is cleared. Left pending, they
  // would be counted together with the repaint of the one node.
  QApplication::processEvents();
  // The tree's offset is the scroll bar's value with the sign reversed. Many of the scrolling
  // checks rest on this relation.
  ASSERT_EQ(tree->OffsetY(), -grid->verticalScrollBar()->value());
  painted.clear();
  PVirtualNode node = tree->GetNode(8);
  tree->InvalidateNode(node);
  QApplication::processEvents();
  ASSERT_FALSE(painted.empty());
  for (const auto& [paintedNode, column] : painted) EXPECT_EQ(Name(paintedNode), "n8") << column;
  // Exactly one paint for each of the two columns. The row must be repainted in full, and not more
  // than once.
  EXPECT_EQ(painted.size(), 2u);
}

TEST_F(TreeGrid, BeforeCellPaintGetsTheHeaderColumn) {
  AddColumns(3);
  Add(nullptr, "a");
  grid->TreeColumn(0)->SetIndex(2);
  std::map<TColumnIndex, int> lefts;
  tree->OnBeforeCellPaint = [&](TBaseVirtualTree*, QPainter*, PVirtualNode, TColumnIndex Column, TVTCellPaintMode,
                                TRect Cell, TRect&) { lefts[Column] = Cell.Left; };
  grid->show();
  QApplication::processEvents();
  // Three columns of 80 take 240 of the 400 pixels, so all of them are in view and each is
  // painted. The handler gets header column numbers, while the bounds are asked for by grid
  // position, so after the move 0 pairs with 2 and 1 with 0.
  ASSERT_EQ(lefts.size(), 3u);
  EXPECT_EQ(lefts[0], grid->GetActualCellBounds(TPoint{2, 0}).Left) << "header column 0 now shows at position 2";
  EXPECT_EQ(lefts[1], grid->GetActualCellBounds(TPoint{0, 0}).Left);
}

// The grid passes its enabled state and its image list on to the tree. Setting a null list must
// take the tree's pointer away too, so that it does not keep the old one.
TEST_F(TreeGrid, EnabledAndImagesGoToTheTree) {
  AddColumns(1);
  grid->setEnabled(false);
  EXPECT_FALSE(tree->Enabled());
  grid->setEnabled(true);
  EXPECT_TRUE(tree->Enabled());
  grid->SetImages(&images);
  EXPECT_EQ(tree->Images(), &images);
  grid->SetImages(nullptr);
  EXPECT_EQ(tree->Images(), nullptr);
}

TEST_F(TreeGrid, ImageListFromTheExHandlerWins) {
  AddColumns(2);
  PVirtualNode a = Add(nullptr, "a");
  QPixmap pixmap(16, 16);
  images = TVTImageList({pixmap});
  TVTImageList other({pixmap, pixmap});
  grid->SetImages(&images);
  tree->OnGetImageIndex = [](TBaseVirtualTree*, PVirtualNode, TVTImageKind, TColumnIndex, bool&, int& Index) {
    Index = 0;
  };
  // Starts from a value no handler returns, so the 0 expected below must have been written by
  // CellImage.
  int index = 7;
  TVTImageList* list = nullptr;
  grid->CellImage(a, 1, index, list);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list, &images);
  // CellImage prepares both values before the handler runs. The index is -1 although the caller's
  // variable still holds 0 from the first call, and the list is the grid's own. The simpler
  // handler is still set and would answer 0, so getting 1 and the other list shows that this one
  // takes precedence.
  tree->OnGetImageIndexEx = [&](TBaseVirtualTree*, PVirtualNode, TVTImageKind Kind, TColumnIndex, bool&, int& Index,
                                TVTImageList*& List) {
    EXPECT_EQ(Kind, ikNormal);
    EXPECT_EQ(Index, -1);
    EXPECT_EQ(List, &images);
    Index = 1;
    List = &other;
  };
  grid->CellImage(a, 1, index, list);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list, &other);
}

TEST_F(TreeGrid, TheTreeFollowsTheScrollBarsAndHitsTheRowClicked) {
  AddColumns(1);
  for (int i = 0; i < 60; ++i) Add(nullptr, QString("n%1").arg(i));
  grid->show();
  QApplication::processEvents();
  QScrollBar* bar = grid->verticalScrollBar();
  // The distance from one row's top to the next: the row height plus the line between rows. Scroll
  // positions are in pixels, so row n starts at n times this value.
  const int pitch = grid->GetEffectiveRowHeight() + grid->RowAxis().LineExtent;
  EXPECT_EQ(tree->ScrollBarOptions()->VerticalIncrement(), bar->singleStep());
  // The tree's client height leaves out the part of the viewport above the rows, so that the tree
  // pages by the area that really shows nodes.
  EXPECT_EQ(tree->ClientHeight(), grid->viewport()->height() - grid->RowAxis().BodyOffset);

  // Dragging the thumb: the tree tracks the position.
  bar->setSliderDown(true);
  // The extra 3 pixels put the position between two rows, so the tree has to follow by the pixel
  // and not just by whole rows.
  bar->setValue(7 * pitch + 3);
  EXPECT_EQ(tree->OffsetY(), -(7 * pitch + 3));
  EXPECT_TRUE(tree->TreeStates().Contains(tsThumbTracking));
  bar->setSliderDown(false);
  // Compared with the bar's value as it is after the release and not with the dragged position, so
  // the tree must agree with wherever the bar ends up.
  EXPECT_EQ(tree->OffsetY(), -bar->value());
  // One line, then a page: the tree keeps the grid's position.
  bar->setValue(bar->value() + bar->singleStep());
  EXPECT_EQ(tree->OffsetY(), -bar->value());
  bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(tree->OffsetY(), -bar->value());

  // A click lands on the node under it, for the tree as for the grid: one focus change.
  bar->setValue(10 * pitch);
  QApplication::processEvents();
  int focusChanges = 0;
  tree->OnFocusChanged = [&](TBaseVirtualTree*, PVirtualNode, TColumnIndex) { ++focusChanges; };
  // With ten rows scrolled away, row 12 is the third one showing. A tree that left out the offset
  // would find a different node under the same point.
  const TRect cell = grid->GetActualCellBounds(TPoint{0, 12});
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.Left + 40, (cell.Top + cell.Bottom) / 2));
  EXPECT_EQ(Name(tree->FocusedNode()), "n12");
  EXPECT_EQ(grid->Current().Y, 12);
  EXPECT_EQ(focusChanges, 1);
}

TEST_F(TreeGrid, ClicksReachTheTreesEventsWithTheHeaderColumn) {
  AddColumns(3);
  tree->Header()->SetOptions(With(tree->Header()->Options(), hoVisible));
  Add(nullptr, "a");
  // The grid column of header column 2 moves to position 0.
  grid->TreeColumn(2)->SetIndex(0);
  std::vector<std::string> calls;
  tree->OnColumnClick = [&](TBaseVirtualTree* Sender, TColumnIndex Column, TShiftState Shift) {
    // Each handler adds " ?" when the sender is not the expected object, so a wrong sender makes
    // the one comparison of the whole list fail.
    calls.push_back("click " + std::to_string(Column) + (Shift.Contains(ssCtrl) ? " ctrl" : "") +
                    (Sender == tree ? "" : " ?"));
  };
  tree->OnColumnDblClick = [&](TBaseVirtualTree*, TColumnIndex Column, TShiftState) {
    calls.push_back("dblclick " + std::to_string(Column));
  };
  tree->OnDblClick = [&](TBaseVirtualTree* Sender) { calls.push_back(Sender == tree ? "dbl" : "dbl ?"); };
  int headerX = -1, headerY = -1;
  tree->OnHeaderClick = [&](TVTHeader* Sender, TColumnIndex Column, TMouseButton Button, TShiftState, int X, int Y) {
    calls.push_back("header " + std::to_string(Column) + (Button == mbLeft ? " left" : "") +
                    (Sender == tree->Header() ? "" : " ?"));
    headerX = X;
    headerY = Y;
  };
  int gridClicks = 0;
  grid->OnClickCell = [&](TCustomDrunGrid*, TPoint Cell) {
    if (Cell.Y < 0) ++gridClicks;
  };
  // Needed before the header click: until Loaded has run, such a click goes to the grid's own
  // OnClickCell and not to the tree's header event.
  grid->Loaded();
  grid->show();
  QApplication::processEvents();
  const TRect cell = grid->GetActualCellBounds(TPoint{0, 0});
  const QPoint inCell((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, inCell);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, inCell);
  const TRect header = grid->GetActualCellBounds(TPoint{0, -1});
  const QPoint inHeader((header.Left + header.Right) / 2, (header.Top + header.Bottom) / 2);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, inHeader);
  // The list fixes the order as well as the events. A double click is reported for the column
  // first and then for the tree as a whole.
  EXPECT_EQ(calls, (std::vector<std::string>{"click 2 ctrl", "dblclick 2", "dbl", "header 2 left"}));
  EXPECT_EQ(headerX, inHeader.x());
  EXPECT_EQ(headerY, inHeader.y());
  EXPECT_EQ(gridClicks, 0) << "the grid's own header click is not called";
}

// The function takes a pointer so that there may be no device information at all; null then gives
// 22, the same as Unknown and Desktop. Phone and MediaPlayer share 44, and Tablet has 27.
TEST(TreeGridHeader, DefaultHeightByDevice) {
  using D = TCustomDrunTreeGrid::TDeviceClass;
  const std::pair<D, int> cases[] = {
      {D::Unknown, 22}, {D::Desktop, 22}, {D::Phone, 44}, {D::MediaPlayer, 44}, {D::Tablet, 27}};
  for (const auto& [device, height] : cases)
    EXPECT_EQ(TCustomDrunTreeGrid::DefaultHeaderHeight(&device), height) << int(device);
  EXPECT_EQ(TCustomDrunTreeGrid::DefaultHeaderHeight(nullptr), 22);
}

TEST_F(TreeGrid, EditorTakesTheColumnsPadding) {
  AddColumns(2);
  tree->TreeOptions()->SetMiscOptions(With(tree->TreeOptions()->MiscOptions(), toEditable));
  Add(nullptr, "a");
  // Four different values, so that swapped sides would show. They are expected in the order left,
  // top, right, bottom, as QMargins takes them.
  grid->TreeColumn(0)->GridModelColumn()->Padding = {5, 1, 3, 2};
  grid->show();
  grid->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(grid->MoveFocusTo(TPoint{0, 0}, false, {}));
  QTest::keyClick(grid.get(), Qt::Key_F2);
  ASSERT_NE(grid->Editor(), nullptr);
  EXPECT_EQ(grid->Editor()->textMargins(), QMargins(5, 1, 3, 2));
  grid->Editor()->Finish();
}

}  // namespace
}  // namespace controls

namespace controls {
namespace {

TEST_F(TreeGrid, DownInTheEditorEndsTheEditAndMovesOn) {
  AddColumns(1);
  tree->TreeOptions()->SetMiscOptions(With(tree->TreeOptions()->MiscOptions(), toEditable));
  for (const char* label : {"a", "b", "c"}) Add(nullptr, label);
  grid->show();
  grid->activateWindow();
  grid->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(grid->MoveFocusTo(TPoint{0, 0}, false, {}));
  // Both digits are sent to the grid. The first opens the editor, so the second arrives while it
  // is already open and must end up in the edit all the same.
  QTest::keyClicks(grid.get(), "42");
  ASSERT_NE(grid->Editor(), nullptr);
  // Down has two effects, and the order matters: the edit ends with its text stored in row 0, and
  // then the current row and the tree's focus both go to row 1.
  QTest::keyClick(grid->Editor(), Qt::Key_Down);
  EXPECT_EQ(grid->Editor(), nullptr);
  EXPECT_EQ(grid->GetValue(0, 0), "42");
  EXPECT_EQ(grid->Current().Y, 1);
  EXPECT_EQ(Name(tree->FocusedNode()), "b");
}

TEST_F(TreeGrid, ColumnsResizeAndMoveAsTheHeaderAllows) {
  AddColumns(2);
  TVTHeaderOptions options = tree->Header()->Options();
  // Both options are first taken out explicitly, so the result does not hang on the header's
  // defaults. hoColumnResize governs the grid's ColumnResize option and hoDrag its ColumnMove.
  options.Exclude(hoColumnResize);
  options.Exclude(hoDrag);
  tree->Header()->SetOptions(options);
  EXPECT_FALSE(grid->Model()->Options().Contains(TGridOption::ColumnResize));
  EXPECT_FALSE(grid->Model()->Options().Contains(TGridOption::ColumnMove));
  tree->Header()->SetOptions(With(With(options, hoColumnResize), hoDrag));
  EXPECT_TRUE(grid->Model()->Options().Contains(TGridOption::ColumnResize));
  EXPECT_TRUE(grid->Model()->Options().Contains(TGridOption::ColumnMove));
}

}  // namespace
}  // namespace controls

namespace controls {
namespace {

// Runs the tree operations through the grid's own methods. A node made invisible loses its row, so
// the row count falls from 2 to 1 without anything being deleted.
TEST_F(TreeGrid, TheControlsTreeOperationsReachTheTree) {
  EXPECT_EQ(grid->Header(), tree->Header());
  grid->Header()->Columns()->Add();
  PVirtualNode a = grid->AddChild(nullptr);
  PVirtualNode b = grid->InsertNode(a, amInsertAfter);
  EXPECT_EQ(grid->RootNodeCount(), 2u);
  EXPECT_EQ(grid->RowCount(), 2);
  grid->SetIsVisible(b, false);
  EXPECT_EQ(grid->RowCount(), 1);
  grid->SetSelected(a, true);
  EXPECT_EQ(grid->SelectedCount(), 1);
  EXPECT_EQ(grid->GetFirstSelected(), a);
  grid->SetFocusedNode(a);
  EXPECT_EQ(grid->Current().Y, 0);
  grid->Clear();
  EXPECT_EQ(grid->RowCount(), 0);
}

}  // namespace
}  // namespace controls

namespace controls {
namespace {

TEST_F(TreeGrid, HeaderClickReachesTheTreeOnlyOnceLoaded) {
  AddColumns(2);
  tree->Header()->SetOptions(With(tree->Header()->Options(), hoVisible));
  std::vector<std::string> calls;
  tree->OnHeaderClick = [&](TVTHeader*, TColumnIndex Column, TMouseButton, TShiftState, int, int) {
    calls.push_back("tree " + std::to_string(Column));
  };
  grid->OnClickCell = [&](TCustomDrunGrid*, TPoint Cell) {
    calls.push_back("grid " + std::to_string(Cell.X) + "," + std::to_string(Cell.Y));
  };
  grid->show();
  QApplication::processEvents();
  const TRect header = grid->GetActualCellBounds(TPoint{1, -1});
  const QPoint inHeader((header.Left + header.Right) / 2, (header.Top + header.Bottom) / 2);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, inHeader);
  // Called twice on purpose: the second call must not hook the header event up again, or one click
  // would be reported twice. The click before Loaded goes to the grid's handler and the click
  // after it to the tree's alone.
  grid->Loaded();
  grid->Loaded();
  EXPECT_TRUE(grid->IsLoaded());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, inHeader);
  EXPECT_EQ(calls, (std::vector<std::string>{"grid 1,-1", "tree 1"}));
}

TEST_F(TreeGrid, HeaderItemsTakeTheTreeHeadersHeightAndHintSwitch) {
  AddColumns(3);
  tree->Header()->SetOptions(With(tree->Header()->Options(), hoVisible));
  grid->show();
  QApplication::processEvents();
  const int shown = tree->Header()->Height();
  EXPECT_EQ(shown, grid->Model()->HeaderHeight()) << "the tree's header is as high as the grid's header items";

  // One height has to reach three places: each column's header item, the model's header height,
  // and the offset at which the rows begin. If one lagged behind, the rows and the header would
  // overlap or leave a gap.
  tree->Header()->SetHeight(37);
  for (int i = 0; i < grid->ColCount(); ++i) EXPECT_EQ(grid->Model()->Column(i)->HeaderItemHeight, 37) << i;
  EXPECT_EQ(grid->Model()->HeaderHeight(), 37);
  EXPECT_EQ(grid->RowAxis().BodyOffset, 37);

  struct Case {
    bool ShowHint;
    bool Shown;
  };
  const Case cases[] = {{false, false}, {true, true}};
  grid->TreeColumn(1)->SetHint("Amount in roubles");
  const TRect cell = grid->GetActualCellBounds(TPoint{1, -1});
  const QPoint inHeader((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2);
  for (const Case& c : cases) {
    const TVTHeaderOptions options = tree->Header()->Options();
    tree->Header()->SetOptions(c.ShowHint ? With(options, hoShowHint) : Without(options, hoShowHint));
    for (int i = 0; i < grid->ColCount(); ++i) EXPECT_EQ(grid->Model()->Column(i)->HeaderShowHint, c.ShowHint) << i;
    QToolTip::hideText();
    // QToolTip hides with a short delay, so the test waits until the old text is gone. Otherwise a
    // tip left showing could be read as the result of the next case.
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 3000));
    // The help event is sent straight to the viewport, which asks for the hint at once instead of
    // waiting for the mouse to rest over the header.
    QHelpEvent help(QEvent::ToolTip, inHeader, grid->viewport()->mapToGlobal(inHeader));
    QApplication::sendEvent(grid->viewport(), &help);
    EXPECT_EQ(QToolTip::text(), c.Shown ? QString("Amount in roubles") : QString()) << c.ShowHint;
  }
  QToolTip::hideText();

  // A hidden header leaves its items as they are.
  tree->Header()->SetOptions(Without(tree->Header()->Options(), hoVisible));
  // The new height of 50 is not passed on while the header is hidden, so the items keep the 37
  // they were given before.
  tree->Header()->SetHeight(50);
  EXPECT_EQ(grid->Model()->Column(0)->HeaderItemHeight, 37);
}

// A column that takes digits and the decimal point only, as an amount column does.
class TAmountColumn : public TTreeColumn {
public:
  bool ValidChar(QChar C) const override { return C.isDigit() || C == QLatin1Char('.'); }
};
// Overrides the grid's column factory. The header's columns are added after the grid has been
// built, so each grid column made for them is an amount column.
class TAmountTreeGrid : public TDrunVirtualTreeGrid {
protected:
  std::unique_ptr<TTreeColumn> CreateTreeColumn() const override { return std::make_unique<TAmountColumn>(); }
};

TEST_F(TreeGrid, TheEditorDropsCharactersItsColumnDoesNotTake) {
  struct Case {
    bool Amounts;
    const char* Typed;
    const char* Expect;
  };
  // In the first case 1 opens the editor and a and x are dropped, leaving "12.5". In the second, a
  // is dropped, 2 is typed and removed by Backspace, and 5 follows the 1, giving "15". In the
  // third the editor opens with the old text, which stays untouched. The plain column takes all
  // the characters.
  const Case cases[] = {
      {true, "1a2.5x", "12.5"},
      {true, "1a2\b5", "15"},  // Backspace is no character: it still reaches the edit
      {true, "q", "a/0"},  // the first character opens the editor and is dropped
      {false, "1a2.5x", "1a2.5x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Typed);
    names.clear();
    texts.clear();
    if (c.Amounts)
      Attach(std::make_unique<TAmountTreeGrid>());
    else
      Attach(std::make_unique<TDrunVirtualTreeGrid>());
    AddColumns(1);
    tree->TreeOptions()->SetMiscOptions(With(tree->TreeOptions()->MiscOptions(), toEditable));
    Add(nullptr, "a");
    grid->show();
    grid->activateWindow();
    grid->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(grid->MoveFocusTo(TPoint{0, 0}, false, {}));
    // The first character goes to the grid and the rest to the editor, so the column's check is
    // tried on both ways in. For "q" the rest is empty and nothing more is typed.
    QTest::keyClicks(grid.get(), QString::fromLatin1(c.Typed).left(1));
    ASSERT_NE(grid->Editor(), nullptr);
    QTest::keyClicks(grid->Editor(), QString::fromLatin1(c.Typed).mid(1));
    EXPECT_EQ(grid->Editor()->text(), QString::fromLatin1(c.Expect));
    QTest::keyClick(grid->Editor(), Qt::Key_Return);
    EXPECT_EQ(grid->GetValue(0, 0), QString::fromLatin1(c.Expect));
  }
}

TEST_F(TreeGrid, CtrlArrowsScrollALineOnlyPastTheFirstRowOrColumn) {
  AddColumns(8);
  for (int i = 0; i < 50; ++i) Add(nullptr, QString("n%1").arg(i));
  grid->show();
  QApplication::processEvents();
  const int pitch = grid->GetEffectiveRowHeight() + grid->RowAxis().LineExtent;
  // Eight columns of 80 are wider than the 400 pixel grid, so there is room to scroll sideways as
  // well as down.
  const int columnPitch = grid->TreeColumn(0)->Width() + grid->ColumnAxis().LineExtent;
  struct Case {
    uint16_t Key;
    int Vertical;    // scroll bar positions before the key
    int Horizontal;
    bool Scrolls;
  };
  // What decides is the first row or column still in view, not whether the position is zero. At
  // half a pitch row 0 is partly visible and nothing moves; at columnPitch + 3 column 0 is gone,
  // so Ctrl+Left scrolls back.
  const Case cases[] = {
      {38, 0, 0, false},        // Ctrl+Up on the first row
      {38, pitch / 2, 0, false}, // the first row still shows in part
      {38, 5 * pitch, 0, true},  // top row 5
      {37, 0, columnPitch / 2, false},
      {37, 0, columnPitch + 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Key << " " << c.Vertical << " " << c.Horizontal);
    grid->verticalScrollBar()->setValue(c.Vertical);
    grid->horizontalScrollBar()->setValue(c.Horizontal);
    ASSERT_EQ(tree->OffsetY(), -c.Vertical);
    ASSERT_EQ(tree->OffsetX(), -c.Horizontal);
    uint16_t key = c.Key;
    QChar none(0);
    grid->TreeKeyDown(key, none, TShiftState{ssCtrl});
    // The key is used up in all the cases, also in those where nothing scrolls.
    EXPECT_EQ(key, 0);
    const bool vertical = c.Key == 38;
    const int before = vertical ? c.Vertical : c.Horizontal;
    const int after = vertical ? grid->verticalScrollBar()->value() : grid->horizontalScrollBar()->value();
    EXPECT_EQ(after < before, c.Scrolls);
    EXPECT_EQ(vertical ? -tree->OffsetY() : -tree->OffsetX(), after);
  }
}

TEST_F(TreeGrid, AnUnfocusedGridShowsTheFocusedNodePlainOnlyInTheFormsClass) {
  struct Case {
    bool FormsClass;
    TAlphaColor Focused;
  };
  // Both grids have the same node focused and selected, and neither has the keyboard focus.
  // TVirtualStringTreeGrid then fills the row with the plain selection colour, while
  // TDrunVirtualTreeGrid keeps the stronger colour of a focused node.
  const Case cases[] = {{true, 0xFFD4EAFF}, {false, 0xFFAED4F8}};
  for (const Case& c : cases) {
    names.clear();
    if (c.FormsClass)
      Attach(std::make_unique<TVirtualStringTreeGrid>());
    else
      Attach(std::make_unique<TDrunVirtualTreeGrid>());
    AddColumns(1);
    tree->TreeOptions()->SetSelectionOptions(With(tree->TreeOptions()->SelectionOptions(), toFullRowSelect));
    PVirtualNode a = Add(nullptr, "a");
    tree->SetFocusedNode(a);
    tree->SetSelected(a, true);
    // The grid is never shown here, so it cannot have the focus; the assertion guards the
    // condition on which the expected colours rest.
    ASSERT_FALSE(grid->hasFocus());
    TAlphaColor fill = 0xFFFFFFFF;
    ASSERT_TRUE(grid->SelectionFill(0, 0, fill));
    EXPECT_EQ(fill, c.Focused) << c.FormsClass;
  }
}

}  // namespace
}  // namespace controls

namespace controls {
namespace {

TEST_F(TreeGrid, EveryWheelTurnScrollsTheGridAndTheTreeAlike) {
  AddColumns(1);
  for (int i = 0; i < 60; ++i) Add(nullptr, QString("n%1").arg(i));
  grid->show();
  QApplication::processEvents();
  QScrollBar* bar = grid->verticalScrollBar();
  // One standard wheel notch is a delta of 120 and moves by the system's number of lines, each one
  // single step of the bar. Comparing with i times this amount shows that no turn is lost or
  // counted twice.
  const int turn = QApplication::wheelScrollLines() * bar->singleStep();
  const QPoint at(50, 100);
  for (int i = 1; i <= 3; ++i) {
    QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    EXPECT_EQ(bar->value(), i * turn) << i;
    EXPECT_EQ(tree->OffsetY(), -bar->value()) << i;
  }
}

TEST_F(TreeGrid, RecountingRowsKeepsTheViewport) {
  AddColumns(1);
  PVirtualNode first = Add(nullptr, "first");
  Add(first, "child");
  for (int i = 0; i < 60; ++i) Add(nullptr, QString("n%1").arg(i));
  grid->show();
  QApplication::processEvents();
  QScrollBar* bar = grid->verticalScrollBar();
  const int pitch = grid->GetEffectiveRowHeight() + grid->RowAxis().LineExtent;
  // Row 0, which is expanded next, is now well above the visible part. The new child row must not
  // shift the scroll position, which stays at ten pitches both in the bar and in the tree.
  bar->setValue(10 * pitch);
  tree->SetExpanded(first, true);
  EXPECT_EQ(grid->RowCount(), 62);
  EXPECT_EQ(bar->value(), 10 * pitch);
  EXPECT_EQ(tree->OffsetY(), -10 * pitch);
  // Fewer rows than the old position needs: the viewport ends at the last row.
  for (int i = 0; i < 55; ++i) tree->DeleteNode(tree->GetLast());
  EXPECT_EQ(bar->value(), bar->maximum());
  EXPECT_EQ(tree->OffsetY(), -bar->value());
}

}  // namespace
}  // namespace controls
