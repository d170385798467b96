// The table-bound grid on a real table and view: columns made for the view's
// fields, the focus and the record sets following their records through
// inserts, updates, deletes and sorting, header-click ordering, search,
// cell texts, widths and copying to the clipboard.
#include "grid_test_helpers.h"
#include "tablegrid_test_helpers.h"

#include "foundation/style/cell_render.h"
#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "table/grid_bookmarks.h"
#include "table/view_storage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace controls::test_support {
namespace {

using table::TVyxRecord;

// Set is a copy, so Include leaves the caller's set alone; the union goes back as one value for a
// setter, with the options that were already on still in it.
template <class S>
S Plus(S Set, S More) {
  Set.Include(More);
  return Set;
}
template <class S>
S Minus(S Set, S Less) {
  Set.Exclude(Less);
  return Set;
}

// The test framework builds a new fixture object for each test, so each starts with its own empty
// table, a view ordered by ORDERNO and a shown grid, and no order, option or focus leaks into the
// next.
class VyxGrid : public ::testing::Test, public TOrdersFixture {
protected:
  TVyxGridColumn* Column(const char* Mapping) { return grid->Columns()->Find(QString::fromLatin1(Mapping)); }
  // Gives the X of a cell point. Column yields null for a name without a column, as for the hidden
  // NOTE, so pass the name of a visible field.
  int Cell(const char* Mapping) { return grid->CellByColumn(Column(Mapping)); }
  // The row comes from the record's place in the view, so the record must be in it. A failed
  // ASSERT_TRUE leaves only this helper; the calling test runs on.
  void Focus(TVyxRecord* Row) { ASSERT_TRUE(grid->MoveFocusTo(TPoint{0, RowOf(Row)}, false, {})); }
};

TEST_F(VyxGrid, BindingMakesColumnsForTheVisibleFieldsAndKeepsTheOwnersColumns) {
  TVyxGridColumns* columns = grid->Columns();
  // The table has six fields and NOTE is set to viNothing, which leaves five, in the order they
  // were added to the table.
  ASSERT_EQ(columns->Count(), 5);
  const char* expected[] = {"ORDERNO", "SECCODE", "PRICE", "QUANTITY", "NAME"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(columns->Items(i)->Mapping(), QLatin1String(expected[i]));
    EXPECT_TRUE(columns->Items(i)->Created());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(columns->Items(i)->Options(), (TDrunColumnOptions{dcoVisible, dcoResizable, dcoDraggable}));
    EXPECT_NE(columns->Items(i)->Binding(), nullptr);
  }
  EXPECT_EQ(columns->Find(QStringLiteral("note")), nullptr) << "hidden fields get no column";
  EXPECT_EQ(columns->Find(QStringLiteral("price")), columns->Items(2)) << "found without regard to case";

  // The owner's column survives the next source change and binds to the new view; made ones go.
  grid->SetView(nullptr);
  EXPECT_EQ(columns->Count(), 0);
  TVyxGridColumn* own = columns->Add();
  own->SetMapping(QStringLiteral("PRICE"));
  EXPECT_EQ(own->Binding(), nullptr) << "no view, no binding";
  grid->SetView(view.get());
  // With a column of the owner's present, the new view makes none of its own: the count is one,
  // not the five of the first binding.
  ASSERT_EQ(columns->Count(), 1);
  EXPECT_EQ(own->Binding(), table->Columns()->Find(QStringLiteral("PRICE")));
  EXPECT_EQ(own->DefaultCaption(), QStringLiteral("PRICE"));
  // The binding follows the mapping at once, without another SetView: a name the table lacks drops
  // it to null.
  own->SetMapping(QStringLiteral("NOSUCHFIELD"));
  EXPECT_EQ(own->Binding(), nullptr);
}

TEST_F(VyxGrid, CellsAlignByTheFieldsType) {
  const auto align = [&](const char* Mapping) {
    // The cast is unchecked and relies on the table grid's columns having model columns of this
    // type.
    return static_cast<TVyxGridModelColumn*>(Column(Mapping)->GridModelColumn())->CellAlign();
  };
  EXPECT_EQ(align("ORDERNO"), TTextAlign::Trailing);
  EXPECT_EQ(align("PRICE"), TTextAlign::Trailing);
  EXPECT_EQ(align("SECCODE"), TTextAlign::Leading);
}

TEST_F(VyxGrid, FocusStaysOnItsRecordThroughInsertsUpdatesAndSorting) {
  for (int n : {10, 20, 30, 40}) Add(n, QStringLiteral("SBER"), 100, 1);
  ASSERT_EQ(grid->RowCount(), 4);
  // The view orders by ORDERNO, so row 2 holds order 30.
  TVyxRecord* focused = view->Records()->GetItem(2);
  Focus(focused);
  // The rows become 5, 10, 15, 20, 30, 40, 50. Orders 5 and 15 sort before 30 and push it from row
  // 2 to row 4; 50 lands behind it and must not move the focus.
  Add(5, QStringLiteral("GAZP"), 1, 1);
  Add(15, QStringLiteral("GAZP"), 1, 1);
  Add(50, QStringLiteral("GAZP"), 1, 1);
  EXPECT_EQ(grid->RowCount(), 7);
  EXPECT_EQ(grid->Current().Y, 4) << "two rows came before it";
  EXPECT_EQ(grid->FocusedRow(), focused);

  // An update that moves the record's sort key takes the focus along.
  focused->Edit();
  // Order 30 becomes 1, smaller than the 5 in front, so the record jumps from row 4 to row 0 when
  // the edit is posted.
  focused->SetDataN(QStringLiteral("ORDERNO"), rtl::Variant(1));
  focused->Post();
  EXPECT_EQ(grid->Current().Y, 0);
  EXPECT_EQ(grid->FocusedRow(), focused);

  // Turned round, the smallest order comes last of seven rows, which is row 6.
  view->SetOrderBy(QStringLiteral("ORDERNO desc"));
  EXPECT_EQ(grid->Current().Y, 6);
  EXPECT_EQ(grid->FocusedRow(), focused);
}

TEST_F(VyxGrid, DeletingTheFocusedRecordFocusesItsSuccessor) {
  std::vector<TVyxRecord*> rows;
  for (int n : {10, 20, 30}) rows.push_back(Add(n, QStringLiteral("SBER"), 100, 1));
  Focus(rows[1]);
  rows[1]->Delete();
  EXPECT_EQ(grid->RowCount(), 2);
  // Order 30 moves up into the gap at row 1, so the focus keeps its row number while its record
  // changes.
  EXPECT_EQ(grid->Current().Y, 1);
  EXPECT_EQ(grid->FocusedRow(), rows[2]);
  rows[2]->Delete();
  EXPECT_EQ(grid->Current().Y, 0) << "the last row went: the focus steps back";
  EXPECT_EQ(grid->FocusedRow(), rows[0]);
}

TEST_F(VyxGrid, DeletedSelectedAndCheckedRecordsLeaveTheirSetsEvenInsideAFreeze) {
  grid->SetOptions(Plus(grid->Options(), TDrunGridOptions{dgoMultiSelect, dgoCheckboxes}));
  std::vector<TVyxRecord*> rows;
  for (int n : {10, 20, 30, 40}) rows.push_back(Add(n, QStringLiteral("SBER"), 100, 1));
  // Rows 1 and 2 are orders 20 and 30; both are selected and checked, so one deletion tests both
  // sets.
  for (int r : {1, 2}) {
    grid->SetRowSelected(r, true);
    grid->SetRowChecked(r, true);
  }
  ASSERT_EQ(grid->Selection()->Count(), 2);
  // Until UnlockControls the grid does not follow the table. The record sets must still drop a
  // deleted record at once, because they would otherwise go on naming a record that has left the
  // table.
  table->FreezeControls();
  rows[1]->Delete();
  EXPECT_EQ(grid->Selection()->Count(), 1) << "gone while the grid is not being updated";
  EXPECT_EQ(grid->CheckList()->Count(), 1);
  EXPECT_TRUE(grid->Selection()->Contains(rows[2]));
  table->UnlockControls();
  EXPECT_EQ(grid->RowCount(), 3);
  // The rows are now 10, 30, 40. Order 30 was marked at row 2 and sits at row 1, and order 40, now
  // at row 2, must not inherit the mark.
  EXPECT_TRUE(grid->GetRowSelected(1)) << "the mark follows its record to row 1";
  EXPECT_FALSE(grid->GetRowSelected(2));

  // Sorting moves the marks with their records.
  view->SetOrderBy(QStringLiteral("ORDERNO desc"));
  EXPECT_TRUE(grid->GetRowSelected(RowOf(rows[2])));
  EXPECT_TRUE(grid->GetRowChecked(RowOf(rows[2])));
  // Of 10, 30, 40 the middle one stays in the middle in either direction, so the record is at row
  // 1 again.
  EXPECT_EQ(RowOf(rows[2]), 1);
}

TEST_F(VyxGrid, HeaderClicksSetTheViewsOrder) {
  Add(10, QStringLiteral("SBER"), 100, 1);
  struct Case {
    const char* before;
    const char* column;
    bool ctrl;
    const char* after;
  };
  // A plain click makes the column the only order, and further clicks on a sole column go from
  // ascending to descending to none. A plain click on one of several columns leaves just that one,
  // ascending. With Ctrl the other columns keep their place and direction, while the clicked one
  // turns descending, drops out if it already was, or joins at the end.
  const Case cases[] = {
      {"", "PRICE", false, "PRICE"},
      {"PRICE", "PRICE", false, "PRICE desc"},
      {"PRICE desc", "PRICE", false, ""},
      {"SECCODE,PRICE desc", "PRICE", true, "SECCODE"},
      {"SECCODE,PRICE desc", "QUANTITY", true, "SECCODE,PRICE desc,QUANTITY"},
      {"SECCODE,PRICE desc", "SECCODE", true, "SECCODE desc,PRICE desc"},
      {"SECCODE,PRICE desc", "SECCODE", false, "SECCODE"},
      {"SECCODE", "PRICE", false, "PRICE"},
  };
  for (const Case& c : cases) {
    // Each case sets its own starting order, so no case depends on the result of the one before.
    view->SetOrderBy(QString::fromLatin1(c.before));
    grid->Relayout();
    // DoClickCell takes only a cell, so the state of the Ctrl key has to be put into the model
    // before the click.
    grid->Model()->SetHeaderShiftState(c.ctrl ? TShiftState{ssCtrl} : TShiftState{});
    // Y = -1 addresses the header row; the record rows start at 0.
    TPoint header{Cell(c.column), -1};
    grid->DoClickCell(header);
    EXPECT_EQ(view->OrderBy(), QLatin1String(c.after)) << c.before << " + " << c.column << (c.ctrl ? " ctrl" : "");
  }
}

TEST_F(VyxGrid, AHeaderClickTheViewRefusesRestoresTheGrid) {
  Add(10, QStringLiteral("SBER"), 100, 1);
  int rowNoChange = 0;
  grid->OnRowNoChange = [&](TCustomDrunGrid*) { ++rowNoChange; };
  // A column whose Mapping names no field orders the view by a name it cannot take.
  TVyxGridColumn* stray = grid->Columns()->Add();
  stray->SetMapping(QStringLiteral("NOSUCHFIELD"));
  // The column is unbound but still has a header cell, so the click gets as far as ordering the
  // view by its name.
  TPoint header{grid->CellByColumn(stray), -1};
  // The exception must reach the caller, and the checks that follow look at what has to be undone
  // on the way out: the wait cursor, the layout and update counts, and the event handler.
  EXPECT_THROW(grid->DoClickCell(header), rtl::Exception);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(grid->LayoutCount(), 0);
  EXPECT_EQ(grid->UpdateCount(), 0);
  ASSERT_TRUE(grid->OnRowNoChange) << "the row-count event is back";
  // Calling the handler by hand shows that it is this test's own and not just some handler. The
  // count of exactly 1 also shows that the refused click never fired it.
  grid->OnRowNoChange(grid.get());
  EXPECT_EQ(rowNoChange, 1);
}

TEST_F(VyxGrid, HeaderClicksDoNothingWithHideSort) {
  grid->SetOptions(Plus(grid->Options(), TDrunGridOptions{dgoHideSort}));
  TPoint header{Cell("PRICE"), -1};
  grid->DoClickCell(header);
  // ORDERNO is the order the fixture selected the view with, so the click left it unchanged.
  EXPECT_EQ(view->OrderBy(), QStringLiteral("ORDERNO"));
}

TEST_F(VyxGrid, GridSearchMatchesTheShownTextsWithoutDigitGroups) {
  // This name holds a no-break space, yet the search below finds it by "alpha one" typed with a
  // plain space.
  Add(1, QStringLiteral("SBER"), 5, 1, QStringLiteral("Alpha\u00A0one"));
  Add(2, QStringLiteral("GAZP"), 1000000, 2, QStringLiteral("beta"));
  Add(3, QStringLiteral("LKOH"), 12, 3, QStringLiteral("alpine"));
  // Digit groups as a number format would show them, spaces and no-break spaces.
  grid->OnGetText = [](TCustomVyxGrid*, TVyxGridColumn* Column, TVyxRecord*, QString& Text) {
    if (Column->Mapping() == QLatin1String("PRICE") && Text == QLatin1String("1000000")) Text = QStringLiteral("1 000\u00A0000");
  };
  struct Case {
    const char* column;
    const char* text;
    int focused;
    int expect;
  };
  // The search begins at the focused row itself: "alp" from row 2 stays on row 2, and "ALP" from
  // row 1 goes forward to row 2 although row 0 matches too. For PRICE, "100" finds the shown "1
  // 000 000" because its groups are taken out, while "1 0" finds nothing, since the space typed by
  // the user counts.
  const Case cases[] = {
      {"PRICE", "100", 0, 1},   {"PRICE", "1 0", 0, -1},  {"PRICE", "12", 0, 2},     {"NAME", "alpha one", 0, 0},
      {"NAME", "ALP", 1, 2},    {"NAME", "alp", 2, 2},    {"NAME", "zzz", 0, -1},    {"SECCODE", "gaz", 0, 1},
  };
  for (const Case& c : cases) {
    // The result depends on where the search starts, so the focus is set anew for each case.
    ASSERT_TRUE(grid->MoveFocusTo(TPoint{0, c.focused}, false, {}));
    EXPECT_EQ(grid->SearchRow(Column(c.column), QString::fromUtf8(c.text)), c.expect) << c.column << " " << c.text;
  }
}

TEST_F(VyxGrid, ViewSearchFindsTextPrefixesOnly) {
  // Ordered by SECCODE, GAZP is row 0 and SBER row 1, so finding "sb" at row 1 cannot be mistaken
  // for a default of 0.
  view->SetOrderBy(QStringLiteral("SECCODE"));
  Add(1, QStringLiteral("SBER"), 5, 1);
  Add(2, QStringLiteral("GAZP"), 7, 2);
  grid->SetSearchMode(vsmView);
  EXPECT_EQ(grid->SearchRow(Column("SECCODE"), QStringLiteral("sb")), 1);
  EXPECT_EQ(grid->SearchRow(Column("SECCODE"), QStringLiteral("x")), -1);
  EXPECT_EQ(grid->SearchRow(Column("PRICE"), QStringLiteral("5")), -1) << "numbers are not searched in the view";
  grid->SetView(nullptr);
  // With no view the search must answer -1 before it uses the column, which is null here.
  EXPECT_EQ(grid->SearchRow(nullptr, QStringLiteral("s")), -1);
}

TEST(VyxGridCellText, WideValuesShowAsterisksOrAnEllipsis) {
  // This test has no fixture to create the application, and font metrics need one.
  EnsureGridApplication();
  const QFontMetrics metrics(QApplication::font());
  // The limit is the width of three digits, so "12" fits and is shown as it is, while the longer
  // texts do not.
  const int narrow = metrics.horizontalAdvance(QStringLiteral("123"));
  struct Case {
    const char* text;
    TTextShortenStyle shorten;
    table::TVyxDataType type;
    const char* expect;  // nullptr: elided with an ellipsis
  };
  // With tsAuto the field type decides: numbers and dates turn into asterisks, since a cut number
  // would read as another value, and strings get an ellipsis. The two explicit styles override the
  // type. There is one asterisk for each character, so "12345678" gives eight, whatever the width
  // of the cell.
  const Case cases[] = {
      {"1234567.25", tsAuto, table::dtDouble, "**********"},
      {"12345678", tsAuto, table::dtInteger, "********"},
      {"17.12.2026", tsAuto, table::dtDate, "**********"},
      {"SBERBANK PAO", tsAuto, table::dtAnsiString, nullptr},
      {"1234567.25", tsEllipsis, table::dtDouble, nullptr},
      {"SBERBANK PAO", tsAsterisk, table::dtAnsiString, "************"},
      {"12", tsAuto, table::dtInteger, "12"},
  };
  for (const Case& c : cases) {
    const QString shown = FitCellText(QString::fromLatin1(c.text), c.shorten, c.type, metrics, narrow);
    if (c.expect) {
      EXPECT_EQ(shown, QLatin1String(c.expect)) << c.text;
    } else {
      EXPECT_TRUE(shown.endsWith(QChar(0x2026)) || shown == QChar(0x2026)) << c.text << " -> " << shown.toStdString();
      // An ellipsis at the end is not enough; the shortened text must fit the width as well.
      EXPECT_LE(metrics.horizontalAdvance(shown), narrow);
    }
  }
}

TEST_F(VyxGrid, DesiredHeightCountsHeaderRowsAndLines) {
  class THeader24 : public TStyledDrunGrid {
  public:
    using TStyledDrunGrid::TStyledDrunGrid;
    // Whatever height is asked for, 24 is passed on, so the header does not vary with the font.
    void SetHeaderHeight(int) override { TStyledDrunGrid::SetHeaderHeight(24); }
  };
  grid->SetPresentation(std::make_unique<THeader24>(grid.get()));
  grid->OnDefaultRowHeight = [](TCustomDrunGrid*, const QFont&, int& Height) { Height = 18; };
  // The presentation and the row height were replaced after the grid was laid out, so the axis
  // values below need a new layout.
  grid->Relayout();
  ASSERT_EQ(grid->RowAxis().FixedBound, 24);
  ASSERT_EQ(grid->RowAxis().LineExtent, 1);
  EXPECT_EQ(grid->GetDesiredHeight(10), 220);
}

TEST_F(VyxGrid, DefaultWidthsComeFromTheProbeAndTheCaption) {
  const QFontMetrics metrics(grid->Font());
  TVyxGridColumn* quantity = Column("QUANTITY");
  // The expected width is that of as many zeros as the field's DisplayWidth, plus 8.
  const int probe = metrics.horizontalAdvance(QString(table->Columns()->Find(QStringLiteral("QUANTITY"))->DisplayWidth(), u'0')) + 8;
  // The header widens a column to its caption, but a long caption only up to 100.
  grid->Header()->SetOptions(TDrunHeaderOptions{});
  EXPECT_NEAR(quantity->GetDefaultWidth(), probe, 1);
  grid->Header()->SetOptions(TDrunHeaderOptions{dhoVisible});
  quantity->SetCaption(QString(60, u'W'));
  // Sixty capital Ws are far wider than 100 pixels, so the caption counts as 100; the maximum
  // covers a font whose probe is wider still.
  EXPECT_EQ(quantity->GetDefaultWidth(), std::max(100, probe));
  // The first column makes room for the check box.
  TVyxGridColumn* first = grid->Columns()->Items(0);
  grid->Header()->SetOptions(TDrunHeaderOptions{});
  // Measured before the check boxes are switched on, so that only the difference of 19 is tested
  // and not the font.
  const int plain = first->GetDefaultWidth();
  grid->SetOptions(Plus(grid->Options(), TDrunGridOptions{dgoCheckboxes}));
  EXPECT_EQ(first->GetDefaultWidth(), plain + 19);
}

// Widens what it measures by a fixed amount and paints nothing itself.
class TWideningRenderer : public foundation::IVyxRender, public rtl::RefCounted {
public:
  // Adds to the width it is handed instead of setting one, so its 40 can be told apart from the
  // text's share in the sums below.
  void AdjustWidth(int& Width) override { Width += 40; }
  bool StyleCell(QPainter*, table::TVyxColumn*, TVyxRecord*, QRect&) override { return true; }
  bool DrawCell(QPainter*, table::TVyxColumn*, TVyxRecord*, QRect&) override { return false; }
};

TEST_F(VyxGrid, OptimalWidthFitsTheWidestTextAndAsksTheRenderer) {
  Add(1, QStringLiteral("SBER"), 5, 1, QStringLiteral("a"));
  Add(2, QStringLiteral("GAZP"), 7, 2, QStringLiteral("a considerably longer name"));
  TVyxGridColumn* name = Column("NAME");
  const QFontMetrics metrics(grid->Font());
  // The longer of the two names sets the width, with 8 added as for the default widths.
  const int text = metrics.horizontalAdvance(QStringLiteral("a considerably longer name")) + 8;
  EXPECT_NEAR(name->OptimalWidth(0), text, 1);
  grid->OnOptimize = [](TCustomVyxGrid*, TVyxGridColumn*, int& Size) { Size += 1; };
  table::TVyxColumn* field = table->Columns()->Find(QStringLiteral("NAME"));
  // The renderer belongs to the table's field, not to the grid's column; the reference handed over
  // keeps the counted object alive.
  field->SetRenderer(rtl::Ref<rtl::IInterface>(new TWideningRenderer));
  // The sum is the text, 40 from the renderer and 1 from OnOptimize.
  EXPECT_NEAR(name->OptimalWidth(0), text + 41, 1);
  // Only the renderer's 40 goes; the event's 1 is still added.
  grid->SetOptionsEx(TVyxGridOptions{egoSkipRendering});
  EXPECT_NEAR(name->OptimalWidth(0), text + 1, 1) << "renderers skipped";
  field->SetAttributes(Plus(field->Attributes(), table::TVyxAttributes{table::caAlwaysRender}));
  EXPECT_NEAR(name->OptimalWidth(0), text + 41, 1) << "unless the field always renders";
  // The maximum is applied last and beats the text, the renderer and the event together.
  name->SetMaxWidth(50);
  EXPECT_EQ(name->OptimalWidth(0), 50);

  grid->OptimizeColumns();
  EXPECT_EQ(name->Width(), 50);
  EXPECT_FALSE(grid->Options().Contains(dgoFitWidth));
}

TEST_F(VyxGrid, CopyingAllRowsGivesTabSeparatedUnicodeTextWithHiddenColumns) {
  // A space as thousand separator would turn 1234567.5 into "1 234 567.5"; the copied text must
  // come without it. The scoped object restores the former settings when the test ends, also after
  // a failed assertion.
  rtl::TFormatSettings grouped = rtl::FormatSettings();
  grouped.ThousandSeparator = u' ';
  grouped.DecimalSeparator = u'.';
  const rtl::ScopedFormatSettings settings(grouped);
  Add(1, QStringLiteral("SBER"), 1234567.5, 10, QStringLiteral("Сбербанк"));
  Add(2, QStringLiteral("GAZP"), 150, 20, QStringLiteral("Газпром, ПАО"));
  // The new set lacks dcoVisible, which hides the column.
  Column("QUANTITY")->SetOptions(TDrunColumnOptions{dcoResizable});  // hidden, still copied
  grid->CopyToClipboard(false, true);
  // The line of field names ends in \n alone and each record's line in \r\n. NOTE is missing
  // because it has no column at all, unlike the hidden QUANTITY. The comma in the second name is
  // copied without quotes.
  EXPECT_EQ(QGuiApplication::clipboard()->text(),
            QStringLiteral("ORDERNO\tSECCODE\tPRICE\tQUANTITY\tNAME\n"
                           "1\tSBER\t1234567.5\t10\tСбербанк\r\n"
                           "2\tGAZP\t150\t20\tГазпром, ПАО\r\n"));
  EXPECT_EQ(rtl::FormatSettings().ThousandSeparator, QChar(u' ')) << "the separator is back";
}

TEST_F(VyxGrid, CopyingTheFocusedCellGivesItsWholeText) {
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  grid->CopyToClipboard(false, false);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before")) << "no focused cell";
  Add(1, QStringLiteral("SBER"), 5, 1, QStringLiteral("Сбербанк России"));
  ASSERT_TRUE(grid->MoveFocusTo(TPoint{Cell("NAME"), 0}, false, {}));
  grid->CopyToClipboard(false, false);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Сбербанк России"));
}

TEST_F(VyxGrid, WithoutAnActualViewTextsAreEmptyAndNothingIsCopied) {
  Add(1, QStringLiteral("SBER"), 5, 1);
  EXPECT_EQ(grid->GetCellText(TPoint{Cell("SECCODE"), 0}), QStringLiteral("SBER"));
  // Row 1 is one past the only record: the answer is an empty text, not an error.
  EXPECT_EQ(grid->GetCellText(TPoint{Cell("SECCODE"), 1}), QString());
  // An inactive view shows no rows, but the record stays in the table, which is why the row is
  // back once the view is active again.
  view->SetActive(false);
  EXPECT_EQ(grid->RowCount(), 0);
  EXPECT_EQ(grid->GetCellText(TPoint{Cell("SECCODE"), 0}), QString());
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  grid->CopyToClipboard(true, true);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  view->SetActive(true);
  EXPECT_EQ(grid->RowCount(), 1);
}

TEST_F(VyxGrid, TheLinkHearsEveryMomentWhileARecordSetExists) {
  EXPECT_EQ(grid->VyxModel()->Link()->Call(), table::ctNormal);
  // Check boxes give the grid a set of records to keep, and that set has to hear of deletions even
  // during a freeze, hence ctAlways.
  grid->SetOptions(Plus(grid->Options(), TDrunGridOptions{dgoCheckboxes}));
  EXPECT_EQ(grid->VyxModel()->Link()->Call(), table::ctAlways);
  grid->SetOptions(Minus(grid->Options(), TDrunGridOptions{dgoCheckboxes}));
  EXPECT_EQ(grid->VyxModel()->Link()->Call(), table::ctNormal);
}

TEST_F(VyxGrid, AFreedTableLeavesTheGridEmptyAndSafe) {
  TVyxRecord* row = Add(1, QStringLiteral("SBER"), 5, 1);
  Focus(row);
  // The view and table go before the grid, the reverse of the fixture's own order, so the grid
  // must let go of both by itself. The fixture's destructor later resets pointers that are already
  // empty. The record goes with its table, so row must not be used from here on.
  view.reset();
  EXPECT_EQ(grid->View(), nullptr);
  EXPECT_EQ(grid->RowCount(), 0);
  table.reset();
  EXPECT_EQ(grid->VyxModel()->Table(), nullptr);
  EXPECT_EQ(grid->FocusedRow(), nullptr);
}

}  // namespace
}  // namespace controls::test_support

namespace controls::test_support {
namespace {

class PaintCounter : public QObject {
public:
  int Paints = 0;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Paint) ++Paints;
    // False lets the event go on to the viewport, which still paints as usual.
    return false;
  }
};

TEST(VyxGridRefresh, ABurstInsideAFreezeIsPaintedOnce) {
  TOrdersFixture orders;
  orders.grid->SetOptions(Plus(orders.grid->Options(), TDrunGridOptions{dgoMultiSelect}));
  // Showing the grid and setting its options leave paints pending; they are delivered here, before
  // the counter starts, or they would be counted too.
  QApplication::processEvents();
  PaintCounter counter;
  // The counter is declared after the fixture and so is destroyed first; Qt then drops the filter
  // by itself.
  orders.grid->viewport()->installEventFilter(&counter);
  orders.table->FreezeControls();
  for (int i = 0; i < 200; ++i) orders.Add(i, QStringLiteral("SBER"), 100 + i, 1);
  for (int i = 0; i < 50; ++i) {
    table::TVyxRecord* row = orders.view->Records()->GetItem(i);
    row->Edit();
    row->SetDataN(QStringLiteral("PRICE"), rtl::Variant(1000.0 + i));
    row->Post();
  }
  orders.table->UnlockControls();
  // A requested repaint waits in the event queue, so the count is only meaningful after the events
  // have run.
  QApplication::processEvents();
  EXPECT_EQ(orders.grid->RowCount(), 200);
  EXPECT_EQ(counter.Paints, 1);
}

}  // namespace
}  // namespace controls::test_support

namespace controls::test_support {
namespace {

TEST(VyxGridHeaderMouse, ACtrlClickOnTheHeaderAddsTheColumnToTheOrder) {
  TOrdersFixture orders;
  orders.Add(1, QStringLiteral("SBER"), 5, 1);
  orders.view->SetOrderBy(QStringLiteral("SECCODE"));
  // The cell bounds read below come from the layout, which has to be current.
  orders.grid->Relayout();
  const auto centre = [&](const char* Mapping) {
    const int col = orders.grid->CellByColumn(orders.grid->Columns()->Find(QString::fromLatin1(Mapping)));
    const TRect r = orders.grid->GetActualCellBounds(TPoint{col, -1});
    return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  };
  // A real mouse event carries the Ctrl modifier, so this covers the way from the widget to the
  // order that DoClickCell alone skips.
  QTest::mouseClick(orders.grid->viewport(), Qt::LeftButton, Qt::ControlModifier, centre("PRICE"));
  EXPECT_EQ(orders.view->OrderBy(), QStringLiteral("SECCODE,PRICE"));
  QTest::mouseClick(orders.grid->viewport(), Qt::LeftButton, {}, centre("QUANTITY"));
  EXPECT_EQ(orders.view->OrderBy(), QStringLiteral("QUANTITY"));
}

}  // namespace
}  // namespace controls::test_support
