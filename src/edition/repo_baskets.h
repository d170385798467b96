// REPO with a general-collateral basket: which securities are baskets (type
// "O"), which boards trade them, which basket on a board covers a security,
// and the highest collateral value among a basket's assets. All of it is
// class-wide state over the main store, filled by Load and cleared when the
// SECURITIES table goes. User-interface thread only; nothing is locked.
#pragma once

#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "table/item.h"
#include "table/table.h"

namespace edition {

class TRepoBasketManager {
public:
  TRepoBasketManager() = delete;

  // Raises the table library's not-found error without SECURITIES or one of
  // its columns SECBOARD, ASSET, SECTYPE. A second Load starts afresh.
  static void Load(table::TVyxStore* aStore);
  // Forgets everything; also done when SECURITIES is destroyed.
  static void Clear();

  static bool IsBasketSec(table::TVyxRecord* SecRow);
  // The board of SecRow trades at least one basket.
  static bool IsBasketBoard(table::TVyxRecord* SecRow);
  // The basket with the lowest SECCODE on SecRow's board whose pool holds its asset.
  static table::TVyxRecord* GetBasketSec(table::TVyxRecord* SecRow);
  static bool IsBasket(const rtl::Variant& PoolID);
  // The highest (1 - discount/100) x RCRUB over the securities of the basket's
  // pool on its board, each rounded half up to the basket's decimals; 0 for none.
  static double MostExpensiveBasketSec(table::TVyxRecord* SecRow, rtl::TDateTime SettleDate);

  // Hears the destruction of SECURITIES.
  class TStoreSexton;
};

}  // namespace edition
