/*
 * Checks the helpers that decide whether an action applies to a table window, from its focused
 * row, its check marks and the table it shows. Window stands in for the real thing with a view of
 * five rows, and Context supplies the code and table it was opened with. Tests set focus and marks
 * directly and then ask the helpers; no window is ever displayed.
 */
#include "foundation/tables/table_utils.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QObject>

#include "foundation/qt_app_helpers.h"
#include "table/grid_bookmarks.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_link.h"
#include "table/view_storage.h"
#include "table_actions/context.h"
#include "vyx_test.h"

using foundation::IsMultiRowContext;
using foundation::IsSingleRowContext;
using table::IVyxBrowser;

namespace {

// Only the code, which doubles as the caption, and the table carry data; the other getters return
// neutral values. The table pointer is not owned, so the window that creates the context has to
// keep the table alive.
class Context : public table::IVyxBrowseContext, public rtl::RefCounted {
public:
  Context(QString Code, table::TVyxTable* Table) : fCode(std::move(Code)), fTable(Table) {}
  QString GetCaption() override { return fCode; }
  table::TVyxMarketType GetMarket() override { return table::mktAnything; }
  table::TVyxParams* GetParams() override { return nullptr; }
  QString GetCode() override { return fCode; }
  int32_t GetHelpContext() override { return 0; }
  table::IVyxStyler* GetStyler() override { return nullptr; }
  table::TVyxStore* GetStore() override { return nullptr; }
  table::TVyxTable* GetTable() override { return fTable; }
  QStringList* GetFields() override { return nullptr; }
  table::TVyxFilter* GetFilter() override { return nullptr; }
  table::TVyxActionItems* GetItems() override { return nullptr; }
  QString GetOrder() override { return {}; }
  table::TVyxBrowseOptions GetOptions() override { return {}; }
  int32_t GetImageIndex() override { return -1; }
  QStringList* GetHiddenFields() override { return nullptr; }
  void SetOrder(const QString&) override {}
  void SetTable(table::TVyxTable*) override {}
  table::TVyxTable* GetTableToLoad() override { return fTable; }

private:
  QString fCode;
  table::TVyxTable* fTable;
};

// A table window over a real view of five rows: its focused row, its check
// marks (absent unless asked for) and the context it was opened with.
class Window : public QObject, public IVyxBrowser, public table::TUncountedInterface {
public:
  // The link must have its view before the bookmarks are built on it. Rows get IDs 0 to 4, which
  // match their positions, so row numbers in the tests can be read either way.
  explicit Window(bool WithSelection) : fTable(new table::TVyxTable(QStringLiteral("ORDERS"))) {
    fTable->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
    for (int i = 0; i < 5; ++i) fTable->Insert({i});
    fView = fTable->DefaultView();
    fLink.SetView(fView);
    // Without this GetSelection returns null, which is how a window that has no check marks at all
    // is told from one where none is set.
    if (WithSelection) fSelection = std::make_unique<table::TVyxGridBookmarks>(&fLink);
    fContext = rtl::MakeRef<Context>(QStringLiteral("Orders"), fTable.get());
  }
  // The bookmarks point at the link, so they go first; the link then lets go of the view while the
  // table behind it still exists. As the first of the private members, the table is destroyed
  // last.
  ~Window() override {
    fSelection.reset();
    fLink.SetView(nullptr);
  }

  void CopyToClipboard(bool) override {}
  rtl::Ref<table::IVyxContext> GetContext() override { return fContext; }
  void SetContext(const rtl::Ref<table::IVyxContext>&) override {}
  void CopyParams(table::TVyxParams*) override {}
  void FillParams(table::TVyxParams*) override {}
  uint32_t GetMethods() override { return 0; }
  QString LayoutCode() override { return {}; }
  rtl::Ref<table::IVyxBrowseContext> GetBrowseContext() override { return fContext; }
  // A negative focus means that there is no current record, which differs from having row 0
  // focused.
  table::TVyxRecord* GetCurrent() override { return focused >= 0 ? fView->Records()->GetItem(focused) : nullptr; }
  table::TVyxView* GetDataSet() override { return fView; }
  bool CanFilter(table::TVyxColumn*) override { return true; }
  table::TVyxView* GetGridView() override { return fView; }
  QPoint GetFocused() override { return QPoint(0, focused); }
  table::TVyxGridBookmarks* GetSelection() override { return fSelection.get(); }
  void SetFocused(const QPoint& Cell) override { focused = Cell.y(); }

  // Needs a window built with a selection, since the bookmarks are used without a null check.
  void Mark(std::initializer_list<int> Rows) {
    for (int r : Rows) fSelection->Append(r);
  }

  int focused = 0;

private:
  table::VyxPtr<table::TVyxTable> fTable;
  table::TVyxView* fView = nullptr;
  table::TVyxViewHandler fLink;
  std::unique_ptr<table::TVyxGridBookmarks> fSelection;
  rtl::Ref<Context> fContext;
};

}  // namespace

TEST(MarketByName, FirstTypeOfTheName) {
  struct Case {
    const char* name;
    table::TVyxMarketType expect;
  };
  const Case cases[] = {{"GKO", table::mktGko}, {"???", table::mktEquities}, {"DEPZ", table::mktDeposits},
                        {"xyz", table::mktAnything}, {"gko", table::mktAnything}, {"", table::mktAnything}};
  for (const Case& c : cases) EXPECT_EQ(foundation::MarketByName(QString::fromLatin1(c.name)), c.expect) << c.name;
}

TEST(RowChoice, SingleAndMultiRowByCheckMarksAndFocus) {
  struct Case {
    bool withSelection;
    std::initializer_list<int> marked;
    int focused;  // -1: no current record
    bool single, singleNoCurrent, multi, multiAllowSingle;
  };
  // A single row means no marks, or one mark on the focused row: {2} with focus 2 passes, {3} does
  // not. Several rows need at least two marks with the focused row among them, so {1, 2} passes
  // and {1, 3, 4} fails with focus 2. The last row has no current record, and only the single-row
  // check that does not ask for one accepts it.
  const Case cases[] = {
      {false, {}, 2, true, true, false, true},
      {true, {}, 2, true, true, false, true},
      {true, {2}, 2, true, true, false, true},
      {true, {3}, 2, false, false, false, false},
      {true, {1, 2}, 2, false, false, true, true},
      {true, {1, 2, 3}, 2, false, false, true, true},
      {true, {1, 3, 4}, 2, false, false, false, false},
      {true, {}, -1, false, true, false, false},
  };
  for (const Case& c : cases) {
    Window w(c.withSelection);
    // Guarded because a window without a selection has nothing to mark.
    if (c.withSelection) w.Mark(c.marked);
    w.focused = c.focused;
    const std::string what = "marks " + std::to_string(c.marked.size()) + " focus " + std::to_string(c.focused);
    EXPECT_EQ(IsSingleRowContext(&w, true), c.single) << what;
    EXPECT_EQ(IsSingleRowContext(&w, false), c.singleNoCurrent) << what;
    EXPECT_EQ(IsMultiRowContext(&w, false), c.multi) << what;
    EXPECT_EQ(IsMultiRowContext(&w, true), c.multiAllowSingle) << what;
  }
  // A missing window is refused even with the more lenient flag.
  EXPECT_FALSE(IsSingleRowContext(nullptr, false));
  EXPECT_FALSE(IsMultiRowContext(nullptr, true));
}

TEST(RowChoice, WindowKindAndTableByTheActions) {
  EnsureQtApplication();
  // The actions serve as a list of table names through their object names; none of them is
  // triggered.
  QAction orders;
  orders.setObjectName(QStringLiteral("Orders"));
  QAction trades;
  trades.setObjectName(QStringLiteral("Trades"));
  QAction* const both[] = {&trades, &orders};
  QAction* const onlyTrades[] = {&trades};
  Window w(true);
  QObject plain;

  EXPECT_TRUE(foundation::TableInList(QStringLiteral("Orders"), both));
  // Object names are compared exactly, so the lower-case spelling is not found, and an empty list
  // contains nothing.
  EXPECT_FALSE(foundation::TableInList(QStringLiteral("orders"), both));
  EXPECT_FALSE(foundation::TableInList(QStringLiteral("Orders"), {}));
  // One match in either list is enough: the first holds only Trades, the second has Orders.
  EXPECT_TRUE(foundation::TableInLists(QStringLiteral("Orders"), onlyTrades, both));
  EXPECT_TRUE(foundation::SingleRowTableIn(&w, both));
  EXPECT_FALSE(foundation::SingleRowTableIn(&w, onlyTrades));
  // The window has a selection but no marks, so it counts as a multi-row choice only when a single
  // row is allowed.
  EXPECT_TRUE(foundation::MultiRowTableIn(&w, both, true));
  EXPECT_FALSE(foundation::MultiRowTableIn(&w, both, false));
  EXPECT_TRUE(foundation::IsSingleRowSource(&w, true));
  // A plain QObject is no table window, so it is refused even when no current record is required.
  EXPECT_FALSE(foundation::IsSingleRowSource(&plain, false));

  const QString tables[] = {QStringLiteral("trades"), QStringLiteral("orders")};
  // Unlike the action lists, these names match regardless of case: "orders" finds the window
  // opened as "Orders". The span in the next check is cut to its first entry, "trades", and finds
  // nothing.
  EXPECT_TRUE(foundation::SourceInList(&w, tables));
  EXPECT_FALSE(foundation::SourceInList(&w, std::span<const QString>(tables, 1)));
  EXPECT_FALSE(foundation::SourceInList(nullptr, tables));
}
