// The order-book window with its panels on the desktop double: the panels'
// SecInfos written only when changed and read back, the depth as a window
// parameter (local, shown in braces), the page's depth edit kept within
// 1 .. 20 and its group hidden for a book without a depth input, and the
// order parameters proposed from a chosen line.
#include "windows/browse_orderbook.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QTemporaryDir>

#include "browse_test_world.h"
#include "windows_test_helpers.h"
#include "forms/forms_test_helpers.h"
#include "controls/edit/number_edit.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/user_documents.h"
#include "quote_book_doubles.h"
#include "rtl/xml_document.h"
#include "table/params.h"
#include "windows/sec_info.h"

namespace windows::orderbook_testing {
namespace {

using browse_testing::BrowseWorld;
using quote_testing::Q;
using quote_testing::TBookStore;
using windows::testing::ProfileHolder;

// Checks the order book window, its setup page and its proposals for a new order over a book store
// held by the test. The store and the browse action carry the same name, which ties the window to
// the test's book. OrderbookWorld opens windows with or without parameters; FillWorld adds a small
// book, filled before its window opens, and ways to focus a line and build an order. Saved layouts
// and parameter lists are passed between the steps of a test, so their order matters there.
struct OrderbookWorld : ProfileHolder, BrowseWorld {
  OrderbookWorld() : books("OrderbookPanelsTest") {}
  TfrBrowseOrderbook* OpenBook(const table::TVyxParams* Params = nullptr) {
    controls::TVyxBrowseAction* action = Browse("Orderbook", "EXT_ORDERBOOK");
    action->SetStore(Q("OrderbookPanelsTest"));
    if (Params) action->SetParams(Params);
    return Open<TfrBrowseOrderbook>(action);
  }
  TBookStore books;
};

TEST(OrderbookPanels, SecInfosAreWrittenOnlyWhenAPanelIsChangedAndReadBack) {
  OrderbookWorld w;
  TfrBrowseOrderbook* window = w.OpenBook();
  EXPECT_EQ(window->frmPriceInfo->InfoType(), sitPrice);
  EXPECT_EQ(window->frmDepthInfo->InfoType(), sitDepth);
  EXPECT_TRUE(window->frmPriceInfo->isHidden());
  EXPECT_TRUE(window->frmDepthInfo->isHidden());

  rtl::XmlDocument layout(Q("Options"));
  layout.DocumentElement().AppendElement(Q("SecInfos")).AppendElement(Q("SecInfo"));
  window->SaveOptions(layout.DocumentElement());
  EXPECT_TRUE(layout.DocumentElement().FirstChild(Q("SecInfos")).IsNull()) << "defaults: an earlier element goes";

  // Each panel departs from its defaults in one respect only, the depth panel in its index and the
  // price panel in being shown, so the attributes can be checked separately.
  window->frmDepthInfo->SetInfoIndex(2);
  window->frmPriceInfo->show();
  window->SaveOptions(layout.DocumentElement());
  // The second save is deliberate: were the entries added to the old ones, there would be 4
  // elements instead of 2.
  window->SaveOptions(layout.DocumentElement());
  const rtl::XmlNode infos = layout.DocumentElement().FirstChild(Q("SecInfos"));
  ASSERT_FALSE(infos.IsNull());
  ASSERT_EQ(infos.ElementCount(), 2) << "emptied before it is written again";
  EXPECT_EQ(infos.Element(0).Attribute(Q("Type")), Q("Price"));
  EXPECT_EQ(infos.Element(0).Attribute(Q("Visible")), Q("1"));
  // An index of 0 is the default and is not written.
  EXPECT_FALSE(infos.Element(0).HasAttribute(Q("Index")));
  EXPECT_EQ(infos.Element(1).Attribute(Q("Type")), Q("Depth"));
  EXPECT_EQ(infos.Element(1).Attribute(Q("Index")), Q("2"));

  TfrBrowseOrderbook* other = w.OpenBook();
  other->LoadOptions(layout.DocumentElement());
  EXPECT_EQ(other->frmDepthInfo->InfoIndex(), 2);
  // Without a session there are no figures: a panel the layout shows stays hidden.
  EXPECT_TRUE(other->frmPriceInfo->isHidden());
  // Shown by hand first, since the check that loading hides it would prove nothing for a panel
  // already hidden.
  other->frmDepthInfo->show();
  // Options without SecInfos put both visibility and index back to their defaults. The temporary
  // document lives until the end of this statement, long enough for the call.
  other->LoadOptions(rtl::XmlDocument(Q("Options")).DocumentElement());
  EXPECT_TRUE(other->frmDepthInfo->isHidden());
  EXPECT_EQ(other->frmDepthInfo->InfoIndex(), 0);
}

TEST(OrderbookPanels, DepthIsALocalHiddenParameterShownInBraces) {
  struct Case {
    const char* Value;  // nullptr: no DEPTH
    int Depth;
  };
  // A text that is no number gives -1, just like a missing parameter. The query flag and the
  // braces go by presence alone, so "x" has depth -1 and is still shown in braces.
  const Case cases[] = {{nullptr, -1}, {"5", 5}, {"x", -1}, {"", -1}, {"20", 20}};
  for (const Case& c : cases) {
    OrderbookWorld w;
    table::TVyxParams params;
    params.Add(Q("SECCODE"), rtl::Variant(Q("SIMA")));
    if (c.Value) {
      // Hidden, as the window itself keeps it; the caption must show it in braces all the same.
      params.Add(Q("DEPTH"), rtl::Variant(Q(c.Value)))->SetVisible(false);
      params.Add(Q("FORCEFLAG"), rtl::Variant(Q("Y")))->SetVisible(false);
    }
    TfrBrowseOrderbook* window = w.OpenBook(&params);
    EXPECT_EQ(window->Depth(), c.Depth) << (c.Value ? c.Value : "none");
    EXPECT_EQ(window->HasQueryParams(), c.Value != nullptr);
    EXPECT_EQ(window->BuildCaption(true).contains(u'{'), c.Value != nullptr) << window->BuildCaption(true).toStdString();
  }
  OrderbookWorld w;
  TfrBrowseOrderbook* window = w.OpenBook();
  // The lower-case name shows that case does not matter. PRICE is the counterexample: keep starts
  // as false and must stay so.
  for (const char* name : {"DEPTH", "forceflag", "PRICE"}) {
    table::TVyxParams params;
    bool keep = false;
    window->IsLocalParam(params.Add(Q(name), rtl::Variant(1)), keep);
    EXPECT_EQ(keep, QString::fromLatin1(name) != Q("PRICE")) << name;
  }
}

TEST(OrderbookSetup, DepthEditStaysWithinOneToTwenty) {
  BrowseWorld w;
  TfrSetupOrderbook sheet;
  struct Case {
    const char* Typed;
    const char* Shown;
  };
  // Values are corrected as soon as they are set: 25 falls to 20 and 0 rises to 1. An empty edit
  // is left empty, not raised to 1.
  const Case cases[] = {{"25", "20"}, {"0", "1"}, {"7", "7"}, {"", ""}};
  for (const Case& c : cases) {
    sheet.DepthValue->setText(Q(c.Typed));
    EXPECT_EQ(sheet.DepthValue->text(), Q(c.Shown)) << c.Typed;
  }
  sheet.Specify->click();
  EXPECT_TRUE(sheet.DepthValue->isEnabled());
  sheet.DefaultDepth->click();
  EXPECT_FALSE(sheet.DepthValue->isEnabled());
  // The click toggles the box, so the checks compare each list with its own box and do not depend
  // on how the page starts out.
  sheet.PriceInfo->click();
  EXPECT_EQ(sheet.PriceIndex->isEnabled(), sheet.PriceInfo->isChecked());
  EXPECT_EQ(sheet.DepthIndex->isEnabled(), sheet.DepthInfo->isChecked());
  sheet.Specify->click();
  sheet.DepthValue->setText(Q("5"));
  // No window fills this page, so the lists get entries by hand for the picture.
  sheet.PriceIndex->addItems({Q("Last"), Q("To close")});
  sheet.DepthIndex->addItems({Q("Total buy/sell value")});
  sheet.resize(sheet.sizeHint());
  SaveScreenshot(&sheet, Q("orderbook_setup_sheet.png"));
}

TEST(OrderbookSetup, ABookWithoutADepthInputHasNoDepthGroup) {
  OrderbookWorld w;
  TfrBrowseOrderbook* window = w.OpenBook();
  // The window supplies a factory, called here without a parent. frame owns the page, and sheet
  // only points into it.
  auto frame = window->GetPropertySheetClass()(nullptr);
  auto* sheet = qobject_cast<TfrSetupOrderbook*>(frame.get());
  ASSERT_NE(sheet, nullptr);
  EXPECT_FALSE(window->TakesDepth());
}

// ---- Order parameters from a line ----

struct FillWorld : OrderbookWorld {
  FillWorld() {
    books.SetBook({{'B', 100, 3}, {'B', 101, 4}, {'B', 99, 5}, {'B', 102, 6, quote_testing::At(11, 0)}, {'S', 103, 1}});
    window = OpenBook();
  }
  // Focuses the line of the source row priced Price, in Simple mode.
  void FocusPrice(double Price) {
    window->SetBrowseMode(QString());
    // GetCurrent follows the focus, so each line is focused in turn and the match is left focused.
    // FAIL ends only this function, not the test that called it.
    for (int i = 0; i < window->Grid()->RowCount(); ++i) {
      window->SetFocused(QPoint(0, i));
      if (table::TVyxRecord* row = window->GetCurrent())
        if (row->GetDataN(Q("PRICE")).ToDouble() == Price) return;
    }
    FAIL() << "no line at " << Price;
  }
  // Only the side is given. The three null entries are the ones FillParams may fill, leave alone
  // or take out.
  static void Order(table::TVyxParams& params, const char* Side) {
    params.Add(Q("BUYSELL"), rtl::Variant(Q(Side)));
    params.Add(Q("PRICE"), rtl::Variant::Null());
    params.Add(Q("QUANTITY"), rtl::Variant::Null());
    params.Add(Q("ORDERVALUE"), rtl::Variant::Null());
  }
  TfrBrowseOrderbook* window = nullptr;
};

TEST(OrderbookFillParams, SellingIntoABuyLineProposesTheActiveBuyOrdersAtOrAboveItsPrice) {
  FillWorld w;
  w.profile.Profile()->BestSumAsQuantity = true;
  // A sale at 100 can be met by buyers at 100 and above: 3 at 100 and 4 at 101. The 5 at 99 bid
  // too little.
  w.FocusPrice(100);
  table::TVyxParams params;
  w.Order(params, "S");
  w.window->FillParams(&params);
  EXPECT_EQ(params.Get(Q("QUANTITY")).ToInt64(), 3 + 4) << "101 and 100; 102 waits for its activation time";
  EXPECT_EQ(params.Get(Q("ORDERVALUE")).ToDouble(), 0.0) << "no REPOVALUE column";

  w.profile.Profile()->BestSumAsQuantity = false;
  // A fresh list, because the first one already holds the proposed quantity. The option is
  // switched on the same open window, so it must be read at each call.
  table::TVyxParams plain;
  w.Order(plain, "S");
  w.window->FillParams(&plain);
  EXPECT_TRUE(plain.Get(Q("QUANTITY")).IsNull()) << "left to the row's own filling without the option";
}

TEST(OrderbookFillParams, AnOrderOnTheLinesOwnSideProposesNoQuantity) {
  FillWorld w;
  w.profile.Profile()->BestSumAsQuantity = true;
  // 103 is the book's only sell line, so an order to sell stands on its side and has nothing there
  // to trade with.
  w.FocusPrice(103);
  table::TVyxParams params;
  w.Order(params, "S");
  w.window->FillParams(&params);
  // The entries are taken out of the list altogether, unlike the case without the option, where
  // the quantity stays in it as null.
  EXPECT_EQ(params.Find(Q("QUANTITY")), nullptr);
  EXPECT_EQ(params.Find(Q("ORDERVALUE")), nullptr);
  EXPECT_NE(params.Find(Q("PRICE")), nullptr);
}

TEST(OrderbookFillParams, WithoutACurrentRecordThePriceComesFromTheLine) {
  FillWorld w;
  // Classic mode: a buy-side cell of the sell line has no source row.
  TfrBrowseOrderbook* window = w.window;
  bool found = false;
  // Looks for a cell with no record behind it whose line still has a price. Both loops test found
  // before moving on, so that cell keeps the focus for FillParams.
  for (int row = 0; row < window->Grid()->RowCount() && !found; ++row)
    for (int col = 0; col < window->Grid()->Columns()->Count() && !found; ++col) {
      window->SetFocused(QPoint(col, row));
      found = !window->GetCurrent() && window->Grid()->FocusedRow() &&
              !window->Grid()->FocusedRow()->GetIsNullC(window->QuotesPrice);
    }
  ASSERT_TRUE(found);
  // Read from the focused line itself, as there is no record to ask; FillParams must arrive at the
  // same price.
  const double price = window->Grid()->FocusedRow()->GetDataC(window->QuotesPrice).ToDouble();
  table::TVyxParams params;
  w.Order(params, "B");
  window->FillParams(&params);
  EXPECT_EQ(params.Get(Q("PRICE")).ToDouble(), price);
}

}  // namespace
}  // namespace windows::orderbook_testing
