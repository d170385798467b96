/*
 * Checks which colour scheme a deposit quote book gives each side, and that opening the board
 * submenu of the deposits window hands that menu to a callback shared by the class.
 */
#include "quotes/deposit_views.h"

#include <gtest/gtest.h>

#include <QMenu>

#include "forms/forms_test_helpers.h"

namespace quotes {
namespace {

TEST(DepositViews, AWithdrawalBookSwapsTheColoursOfItsSides) {
  EnsureFormsApplication();
  TfrDepositQuotesBrowse book;
  struct Case {
    char16_t side;
    const char* scheme;
  };
  const Case cases[] = {{u'B', "SellOrders"}, {u'S', "BuyOrders"}, {u'X', ""}};
  for (const Case& c : cases) EXPECT_EQ(book.SideName(c.side), QString::fromLatin1(c.scheme)) << char(c.side);
}

TEST(DepositViews, TheDepositsWindowAsksForItsBoardsWhenTheSubmenuOpens) {
  EnsureFormsApplication();
  TfrDepositsBrowse deposits;
  QMenu* asked = nullptr;
  TfrDepositsBrowse::UpdateBoardsMenu = [&asked](table::TVyxRecord*, QMenu* Menu) { asked = Menu; };
  EXPECT_TRUE(deposits.ContentMenu()->actions().contains(deposits.miDepOrderbookMenu->menuAction()));
  emit deposits.miDepOrderbookMenu->aboutToShow();
  EXPECT_EQ(asked, deposits.miDepOrderbookMenu);
  // The callback is static and captures a local by reference, so it must be cleared before the
  // test returns.
  TfrDepositsBrowse::UpdateBoardsMenu = nullptr;
}

}  // namespace
}  // namespace quotes
