// The order-book window on the desktop double: its default display mode by
// table name and the layout's, the "Quotes" page and its mode rule, columns
// regrouped by side after a drag, the options it writes, the best-price
// arrow, the context menu's natural action, the "+" of an emptied level, and
// the errors of its binding and of row-level view events.
#include "windows/orderbook_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QRadioButton>

#include "browse_test_world.h"
#include "forms/forms_test_helpers.h"
#include "windows/browse_menus.h"
#include "windows/display_setup.h"
#include "controls/actions/context_action.h"
#include "controls/grid/grid_canvas.h"
#include "quote_book_doubles.h"
#include "rtl/xml_document.h"
#include "table/params.h"
#include "table_actions/action_group.h"
#include "vyx_test.h"

namespace windows::quote_testing {
namespace {

using browse_testing::BrowseWorld;

// World for the order-book window on top of BrowseWorld. It owns a book store double and adds two
// further tables to it, holding only BUYSELL and PRICE, so that a window can also be opened under
// those table names. EXT_ORDERBOOK is not added here and has to come from the double itself.
struct BookWindowWorld : BrowseWorld {
  BookWindowWorld() : books("BookWindowTest") {
    for (const char* name : {"REPO_QUOTEBOOK", "NEGDEALBOOK"}) {
      table::TVyxTable* t = books.store->Tables()->Add(Q(name));
      t->Columns()->Add(Q("BUYSELL"), table::dtAnsiString)->SetLength(1);
      t->Columns()->Add(Q("PRICE"), table::dtDouble);
    }
  }
  // Makes an action for the book window without opening it, so a test can still set parameters or
  // actions before OpenBook. The store name must equal the one given to `books` in the
  // constructor, because the action refers to its store by name.
  controls::TVyxBrowseAction* Book(const char* Table = "EXT_ORDERBOOK", const char* Code = "Orderbook") {
    controls::TVyxBrowseAction* action = Browse(Code, Table);
    action->SetStore(Q("BookWindowTest"));
    return action;
  }
  TfrBrowseQuotes* OpenBook(controls::TVyxBrowseAction* Action) { return Open<TfrBrowseQuotes>(Action); }
  // The text of the grid's visible columns, in grid order.
  static QStringList Shown(TfrBrowseQuotes* Window) { return VisibleColumns(Window); }

  // As a member of the derived struct, the store is constructed after the BrowseWorld base and
  // destroyed before it.
  TBookStore books;
};

TEST(OrderbookWindow, DefaultModeByTableNameUnlessTheLayoutNamesOne) {
  struct Case {
    const char* Table;
    const char* Mode;
    int Index;
  };
  const Case cases[] = {{"EXT_ORDERBOOK", "Z-Mode", kModeClassic},
                        {"REPO_QUOTEBOOK", "", kModeSimple},
                        {"NEGDEALBOOK", "H-Mode", kModeAlternative}};
  // A new world for each table keeps one window's mode from reaching the next case.
  for (const Case& c : cases) {
    BookWindowWorld w;
    TfrBrowseQuotes* window = w.OpenBook(w.Book(c.Table));
    EXPECT_EQ(window->BrowseMode(), Q(c.Mode)) << c.Table;
    EXPECT_EQ(window->ModeIndex, c.Index) << c.Table;
    ASSERT_NE(window->Quotes(), nullptr) << c.Table;
    // The grid has to show the Quotes table that the window lays out, not the source view of the
    // book.
    EXPECT_EQ(window->Grid()->View(), window->Quotes()->DefaultView());
  }
  BookWindowWorld w;
  TfrBrowseQuotes* window = w.OpenBook(w.Book());
  // The table name alone would give Z-Mode here, as the first case shows, so ending in Alternative
  // mode proves that the layout's Mode element wins over the default.
  rtl::XmlDocument layout(Q("View"));
  layout.DocumentElement().AppendElement(Q("Mode")).SetText(Q("h-mode"));
  window->LoadBrowseLayout(layout.DocumentElement());
  EXPECT_EQ(window->ModeIndex, kModeAlternative) << "mode names compare without letter case";
  // Looks at the laid-out table as well as the index, since the mode decides which columns Quotes
  // has.
  ASSERT_NE(window->Quotes()->Columns()->Find(Q("PRICEB")), nullptr);
}

TEST(OrderbookWindow, HeaderMenuOffersNeitherSortingNorColumnFilters) {
  BookWindowWorld w;
  TfrBrowseQuotes* window = w.OpenBook(w.Book());
  TBrowseMenus* menus = window->Menus();
  QStringList shown;
  // A hidden action stays in the menu's action list, so only visible items count as offered.
  for (QAction* item : menus->HeaderMenu->actions())
    if (item->isVisible() && !item->isSeparator()) shown << item->objectName();
  for (QAction* gone : {menus->SortAscending, menus->SortDescending, menus->SortNothing, menus->HeaderColumnFilter})
    EXPECT_FALSE(shown.contains(gone->objectName())) << gone->objectName().toStdString();
  EXPECT_TRUE(shown.contains(menus->ColumnRemove->objectName())) << shown.join(u',').toStdString();
  // Visibility is not considered here: FilterColumn must be absent from the content menu
  // altogether, while the filter builder stays.
  EXPECT_FALSE(window->ContentMenu()->actions().contains(menus->FilterColumn));
  EXPECT_TRUE(window->ContentMenu()->actions().contains(menus->FilterBuilder));
}

TEST(OrderbookWindow, ShowsTheLinesOfItsBookAndFollowsItsChanges) {
  BookWindowWorld w;
  w.books.SetBook({{'B', 99, 3}, {'S', 101, 2}});
  TfrBrowseQuotes* window = w.OpenBook(w.Book());
  EXPECT_EQ(window->Grid()->RowCount(), 2);
  // Nothing is called on the window after this change, so the new row count must come from the
  // window following its source by itself. The lines then stand as 99, 100, 101: the best buy
  // moves from row 0 to row 1, and BestChangeB is 1 because 100 is above 99.
  w.books.SetBook({{'B', 99, 3}, {'S', 101, 2}, {'B', 100, 1}});
  EXPECT_EQ(window->Grid()->RowCount(), 3);
  EXPECT_EQ(window->BestChangeB, 1);
  EXPECT_EQ(window->BestIndex, 1);
}

TEST(OrderbookWindow, RecordEventsOfTheSourceViewAreRefused) {
  BookWindowWorld w;
  w.books.SetBook({{'B', 99, 3}});
  TfrBrowseQuotes* window = w.OpenBook(w.Book());
  table::TVyxEvent event;
  // The window lays out its own lines from the whole book, so an event about a single source
  // record has no row to go to and is refused with an exception. The 5 in the expected text is the
  // numeric value of this reason.
  event.Reason = table::evRecordUpdate;
  try {
    window->ViewChanged(window->SourceView(), &event);
    ADD_FAILURE() << "a record event went through";
  } catch (const rtl::Exception& E) {
    EXPECT_EQ(E.Message(), Q("Unexpected call of TfrBrowseQuotes.ViewChange (reason = 5)"));
  }
}

TEST(OrderbookWindow, SortAddsOutsideZeroToFourFailsTheBinding) {
  // The nearest integers on either side of the accepted range 0 to 4.
  for (int value : {-1, 5}) {
    BookWindowWorld w;
    controls::TVyxBrowseAction* action = w.Book();
    table::TVyxParams params;
    params.Add(Q("$SortAdds"), rtl::Variant(value))->SetVisible(false);
    action->SetParams(&params);
    // The window is created directly and not through the world, so that the exception from
    // SetContext arrives in this try block.
    TfrBrowseQuotes window;
    try {
      window.SetContext(action->CreateContext());
      ADD_FAILURE() << value;
    } catch (const rtl::Exception& E) {
      EXPECT_TRUE(E.Message().contains(Q("Wrong $SordAdds value!"))) << E.Message().toStdString();
    }
  }
}

TEST(OrderbookWindow, OptionsAreWrittenOnlyWhenTheyDifferFromTheDefault) {
  BookWindowWorld w;
  TfrBrowseQuotes* window = w.OpenBook(w.Book());
  rtl::XmlDocument layout(Q("View"));
  rtl::XmlNode node = layout.DocumentElement();
  node.AppendElement(Q("KeepDepth")).SetText(Q("True"));  // a stale element of the default goes
  // Set explicitly to the default, so saving has to remove the element added above and not merely
  // skip writing it.
  window->KeepDepth = false;
  window->SaveOptions(node);
  for (const char* name : {"Reverse", "InView", "Hilight", "KeepDepth"}) EXPECT_FALSE(node.FirstChild(Q(name))) << name;

  // Each option now has the opposite of its default: Reverse and KeepDepth are off by default,
  // BestInView and AreaHilight on. The elements for the latter two are called InView and Hilight.
  window->Reverse = true;
  window->BestInView = false;
  window->AreaHilight = false;
  window->KeepDepth = true;
  window->SaveOptions(node);
  for (const char* name : {"Reverse", "InView", "Hilight", "KeepDepth"}) EXPECT_TRUE(node.FirstChild(Q(name))) << name;

  // A second window starts from the defaults, so the four changed values can only have come from
  // the node.
  TfrBrowseQuotes* other = w.OpenBook(w.Book());
  other->LoadOptions(node);
  EXPECT_TRUE(other->Reverse);
  EXPECT_FALSE(other->BestInView);
  EXPECT_FALSE(other->AreaHilight);
  EXPECT_TRUE(other->KeepDepth);
}

TEST(OrderbookWindow, AlternativeModeOnTheSheetDisablesSellFirstAndStableDepth) {
  BookWindowWorld w;
  TfrBrowseQuotes* window = w.OpenBook(w.Book());
  window->Reverse = true;
  window->KeepDepth = true;
  // Stands in for the setup dialog: it records the names of the sheets added and counts the
  // modification notices from the page.
  struct Sheets : forms::IZarelPropertySheets {
    void AddSheet(const QString& Name, const QString&, QWidget* Frame) override { Names << Name, Page = Frame; }
    void SheetModified() override { ++Modified; }
    QStringList Names;
    QWidget* Page = nullptr;
    int Modified = 0;
  } sheets;
  // The page is made first and then filled from the window's options, so its controls are read
  // only after both calls.
  window->MakePropertySheets(&sheets);
  window->InitPropertySheets();
  TfrSetupQuotes* page = window->QuotesFrame();
  ASSERT_EQ(sheets.Names, QStringList{Q("Quotes")});
  EXPECT_EQ(page->DisplayModeIndex(), 0);
  EXPECT_TRUE(page->ShowSellFirst->isChecked() && page->KeepDepth->isChecked());

  page->AlternativeMode->click();
  EXPECT_GT(sheets.Modified, 0);
  EXPECT_FALSE(page->ShowSellFirst->isEnabled());
  EXPECT_FALSE(page->ShowSellFirst->isChecked());
  EXPECT_FALSE(page->KeepDepth->isEnabled());
  EXPECT_FALSE(page->KeepDepth->isChecked());
  // Another page may not show before the changed mode is applied.
  EXPECT_FALSE(window->CanSwitchFromSheet(page));
  // Choosing the mode that is already applied leaves nothing pending, so switching is allowed
  // again without saving.
  page->ClassicMode->click();
  EXPECT_TRUE(window->CanSwitchFromSheet(page));
  EXPECT_TRUE(page->ShowSellFirst->isEnabled());

  // Saving applies the pending mode and also takes over the cleared check box, which turns off the
  // Reverse set at the start. With the mode applied, the page may be left.
  page->AlternativeMode->click();
  window->SavePropertySheets();
  EXPECT_EQ(window->BrowseMode(), Q("H-Mode"));
  EXPECT_EQ(window->ModeIndex, kModeAlternative);
  EXPECT_FALSE(window->Reverse);
  EXPECT_TRUE(window->CanSwitchFromSheet(page));
  window->DropPropertySheets();
  EXPECT_EQ(window->QuotesFrame(), nullptr);
}

TEST(OrderbookWindow, SetupQuotesOpensItsPageWhichKeepsAChangedModeUntilApplied) {
  BookWindowWorld w;
  w.books.SetBook({{'B', 99, 3}, {'S', 101, 2}});
  TfrBrowseQuotes* window = w.OpenBook(w.Book());
  // The handler is registered before the setup is opened, because the dialog is modal and
  // OrderbookSetupClick returns only once it is closed. All work on the page therefore happens
  // inside the handler, and the collected page names are checked afterwards.
  QStringList pages;
  ::WhenModal([&](QWidget* Dialog) {
    auto* dialog = static_cast<TdlgDisplaySetup*>(Dialog);
    pages << dialog->ActivePageName();
    TfrSetupQuotes* page = window->QuotesFrame();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(dialog->Client()->currentWidget()->isAncestorOf(page));
    EXPECT_FALSE(page->ModePreview->pixmap().isNull()) << "the shown page previews its mode";
    page->AlternativeMode->click();
    SaveScreenshot(dialog, Q("orderbook_setup_quotes.png"));
    QTabBar* bar = dialog->Client()->tabBar();
    const int styles = dialog->Client()->indexOf(dialog->StylesPage());
    // Leaving with the mode unapplied asks to apply it first; No stays.
    bool asked = false;
    ::WhenModal([&](QWidget* Question) {
      asked = true;
      static_cast<QDialog*>(Question)->done(forms::mrNo);
    });
    // A real click on the tab takes the path a user takes. The question it raises is modal too, so
    // its handler had to be in place before the click.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(styles).center());
    EXPECT_TRUE(asked);
    pages << dialog->ActivePageName();
    // Applying stores the mode, so the same click now changes the page without a question.
    dialog->BtApply()->click();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(styles).center());
    pages << dialog->ActivePageName();
    dialog->OK()->click();
  });
  window->OrderbookSetupClick();
  // One name for each stage: on opening, after answering No, and after applying.
  EXPECT_EQ(pages, QStringList({"Quotes", "Quotes", "Styles"}));
  EXPECT_EQ(window->ModeIndex, kModeAlternative);
  EXPECT_EQ(window->QuotesFrame(), nullptr);
}

TEST(OrderbookWindow, PreviewPicturesExistUnderTheirTenNames) {
  // No world is opened in this test, so the application is ensured here; Qt needs one before
  // pixmaps can be created.
  windows::testing::EnsureApplication();
  // The letter case is mixed on purpose, since the lookup must ignore it. Three first digits with
  // two choices for each of the others would make twelve names; the two starting with 11 are left
  // out, which leaves ten.
  for (const char* name : {"quotes000", "QUOTES001", "Quotes010", "quotes011", "quotes100", "quotes101",
                           "quotes200", "quotes201", "quotes210", "quotes211"})
    EXPECT_FALSE(QuotesPreviewPicture(Q(name)).isNull()) << name;
  EXPECT_TRUE(QuotesPreviewPicture(Q("quotes110")).isNull()) << "no sell-on-top picture of the Alternative mode";
}

TEST(OrderbookWindow, AColumnDraggedAcrossReturnsToItsSide) {
  BookWindowWorld w;
  TfrBrowseQuotes* window = w.OpenBook(w.Book());
  const QStringList before = BookWindowWorld::Shown(window);
  ASSERT_EQ(before.first(), Q("SECBOARDB"));
  controls::TVyxGridColumn* sell = window->Grid()->Columns()->Find(Q("QUANTITYS"));
  controls::TVyxGridColumn* price = window->Grid()->Columns()->Find(Q("PRICE"));
  ASSERT_TRUE(sell && price);
  // SetIndex only puts the column in the wrong place; GridColumnMoved, called next as after a
  // drag, does the regrouping.
  sell->SetIndex(price->Index());  // in front of the shared price column
  window->GridColumnMoved();
  const QStringList after = BookWindowWorld::Shown(window);
  const int at = int(after.indexOf(Q("QUANTITYS")));
  EXPECT_GT(at, int(after.indexOf(Q("PRICE"))));
  // The column need not return to its exact old position. It is enough that everything from it to
  // the right edge is a sell column, so the sell side is again one unbroken block.
  for (int i = at; i < after.size(); ++i) EXPECT_TRUE(after[i].endsWith(u'S')) << after[i].toStdString();
}

TEST(OrderbookWindow, ARisenBestBuyPriceShowsTheRiseArrow) {
  BookWindowWorld w;
  w.books.SetBook({{'B', 99, 3}, {'S', 101, 2}});
  TfrBrowseQuotes* window = w.OpenBook(w.Book());
  w.books.SetBook({{'B', 99, 3}, {'S', 101, 2}, {'B', 100, 1}});
  ASSERT_EQ(window->BestChangeB, 1);
  controls::TVyxGrid* grid = window->Grid();
  const int priceColumn = grid->CellByColumn(grid->Columns()->Find(Q("PRICE")));
  // Draws one price cell into an image of its own and counts the pixels of the arrow's green. The
  // white background has full red and grey text has equal channels, so neither can have green
  // above 120 together with red below 60.
  const auto render = [&](int Row) {
    QImage image(160, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    controls::TDrunCanvas canvas(painter);
    controls::TRect rect{0, 0, 160, 20};
    grid->RenderCell(canvas, rect, controls::TPoint{priceColumn, Row}, {});
    // Painting has to be finished before the image is read.
    painter.end();
    int green = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (QColor(image.pixel(x, y)).green() > 120 && QColor(image.pixel(x, y)).red() < 60) ++green;
    return green;
  };
  EXPECT_GT(render(window->BestIndex), 0) << "the best buy line";
  EXPECT_EQ(render(0), 0) << "another buy line";
  // The rebuild compares 100 with 100, so the change is over and the arrow goes although the same
  // line is still the best.
  window->RebuildQuoteLines();
  EXPECT_EQ(render(window->BestIndex), 0) << "a rebuild that did not move it";
}

TEST(OrderbookWindow, ZeroQuantityShowsAPlusAndAnEmptyOneStaysEmpty) {
  BookWindowWorld w;
  w.books.SetBook({{'B', 99, 0}, {'S', 101, 2}});
  // SetBook takes numbers only, so the empty quantity of the sell line is set by editing the
  // record. This is done before the window opens, so its first layout already meets the null.
  w.books.book->Records()->GetRecord(1)->Edit();
  w.books.book->Records()->GetRecord(1)->SetNullN(Q("QUANTITY"));
  w.books.book->Records()->GetRecord(1)->Post();
  TfrBrowseQuotes* window = w.OpenBook(w.Book());
  controls::TVyxGrid* grid = window->Grid();
  const int buyQty = grid->CellByColumn(grid->Columns()->Find(Q("QUANTITYB")));
  const int sellQty = grid->CellByColumn(grid->Columns()->Find(Q("QUANTITYS")));
  // Row 0 is the buy line with quantity 0 and row 1 the sell line with a null: zero and null must
  // not be shown alike.
  EXPECT_EQ(grid->GetCellText(controls::TPoint{buyQty, 0}), Q("+"));
  EXPECT_EQ(grid->GetCellText(controls::TPoint{sellQty, 1}), QString());
}

TEST(OrderbookWindow, OnASellLineTheBuyActionsAreBold) {
  BookWindowWorld w;
  w.books.SetBook({{'B', 99, 3}, {'S', 101, 2}});
  controls::TVyxBrowseAction* book = w.Book();
  auto* buy = new controls::TVyxSimpleAction(w.host.MainForm());  // owned by the main form
  auto* sell = new controls::TVyxSimpleAction(w.host.MainForm());  // owned by the main form
  // The BUYSELL parameter tells the side of each action, and the aoBuySell option below marks its
  // item as one of a buy and sell pair. Both are set before the window opens, which then collects
  // the two in BuySellActions.
  for (auto [action, side] : {std::pair{buy, "B"}, std::pair{sell, "S"}}) {
    table::TVyxParams params;
    params.Add(Q("BUYSELL"), rtl::Variant(Q(side)));
    action->SetParams(&params);
  }
  auto* group = new table::TVyxActionGroup(w.host.MainForm());  // owned by the main form
  for (QAction* action : {static_cast<QAction*>(buy), static_cast<QAction*>(sell)}) {
    table::TVyxActionItem* item = group->Items()->Add();
    item->SetAction(static_cast<table::TContainedAction*>(action));
    item->SetOptions({table::aoBuySell});
  }
  book->SetActions(group);
  TfrBrowseQuotes* window = w.OpenBook(book);
  ASSERT_EQ(window->BuySellActions().size(), 2u);
  window->ContentMenu()->addAction(buy);
  window->ContentMenu()->addAction(sell);
  controls::TVyxGrid* grid = window->Grid();
  const int sellQty = grid->CellByColumn(grid->Columns()->Find(Q("QUANTITYS")));
  // The focused row decides which side is natural, so it is set before the popup handler runs. Row
  // 1 is the offer at 101, and the natural answer to an offer is to buy.
  grid->MoveFocusTo(controls::TPoint{sellQty, 1}, false, controls::TSelectionModes{});
  window->ContentMenuPopup();
  EXPECT_TRUE(buy->font().bold());
  EXPECT_FALSE(sell->font().bold());
  // GetCurrent must lead from the laid-out line back to the record of the source book.
  EXPECT_EQ(window->GetCurrent(), w.books.book->Records()->GetRecord(1)) << "the sell line's source row";
}

}  // namespace
}  // namespace windows::quote_testing
