/*
 * Answers which securities are collateral baskets and what a basket's assets are worth, from one
 * shared state that Load fills. Load resolves the tables and columns once and keeps a live view of
 * the basket rows, and the queries search that view, the pool table and the securities table's
 * default view. A sexton on the securities table empties the state when the table goes. Before
 * Load or after Clear the queries answer false, null or 0.
 */
#include "edition/repo_baskets.h"

#include "edition/positions_services.h"
#include "risk/numeric_functions.h"
#include "rtl/exceptions.h"
#include "rtl/ref.h"
#include "table/canonical_text.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace edition {

class TRepoBasketManager::TStoreSexton : public rtl::RefCounted, public table::IVyxSexton {
public:
  void SubjectDestroyed(void*) override;
};

namespace {

// Raw pointers here are borrowed from the store; only BasketView and Sexton are held by the state.
// PoolAssets, Assets, cDecimals and cAssetsRcRub may stay null after a successful Load, so test
// them before use.
struct TBasketState {
  table::TVyxStore* Store = nullptr;
  table::TVyxTable* Securities = nullptr;
  table::TVyxColumn* cSecBoard = nullptr;
  table::TVyxColumn* cAsset = nullptr;
  table::TVyxColumn* cSecType = nullptr;
  table::TVyxColumn* cPoolId = nullptr;
  table::TVyxColumn* cDecimals = nullptr;
  table::TVyxTable* PoolAssets = nullptr;
  table::TVyxTable* Assets = nullptr;
  table::TVyxColumn* cAssetsRcRub = nullptr;
  table::VyxPtr<table::TVyxView> BasketView;
  rtl::Ref<table::IVyxSexton> Sexton;
};

TBasketState& State() {
  static TBasketState state;
  return state;
}

bool IsBasketRow(table::TVyxRecord* Row) {
  return table::AsString(Row, State().cSecType) == QLatin1String("O");
}

// The first and last positions of a board in a view ordered by SECBOARD first;
// false when the board has no row there.
bool BoardRange(table::TVyxView* View, const rtl::Variant& Board, int& First, int& Last) {
  // Both positions are inclusive: a board whose rows sit at 4 to 6 gives First 4 and Last 6, and
  // callers loop with <=.
  First = View->Find(table::TVyxRowValues{Board}, table::TVyxLocateOptions{table::loNearest});
  Last = View->Find(table::TVyxRowValues{Board}, table::TVyxLocateOptions{table::loLastRow, table::loNearest});
  return First >= 0 && Last >= First;
}

// Looks the pair up by pool, then asset, in the pool table's default view. PoolAssets is not
// tested here, so callers must do it first.
bool PoolHolds(const rtl::Variant& Pool, const rtl::Variant& Asset) {
  return State().PoolAssets->DefaultView()->Find(table::TVyxRowValues{Pool, Asset}) >= 0;
}

// A missing table, column or row gives 0, which cannot raise the maximum in
// MostExpensiveBasketSec.
double AssetsRcRub(const rtl::Variant& Asset) {
  const TBasketState& s = State();
  if (!s.Assets || !s.cAssetsRcRub) return 0;
  table::TVyxView* view = s.Assets->DefaultView();
  const int at = view->Find(table::TVyxRowValues{Asset});
  return at < 0 ? 0 : table::AsDouble(view->Records()->GetItem(at), s.cAssetsRcRub);
}

}  // namespace

void TRepoBasketManager::TStoreSexton::SubjectDestroyed(void*) {
  // The table frees its views itself as it goes, the basket view among them.
  (void)State().BasketView.release();
  TRepoBasketManager::Clear();
}

void TRepoBasketManager::Clear() {
  TBasketState& s = State();
  // The sexton comes off before the state drops its reference, except when the table is already
  // being destroyed.
  if (s.Securities && s.Sexton && !s.Securities->Destroying()) s.Securities->RemoveSexton(s.Sexton);
  s.BasketView.reset();
  s = TBasketState();
}

// Columns are gathered in a local first, so a not-found error leaves the state empty as Clear made
// it, not half filled.
void TRepoBasketManager::Load(table::TVyxStore* aStore) {
  Clear();
  TBasketState fresh;
  fresh.Store = aStore;
  fresh.Securities = static_cast<table::TVyxTable*>(aStore->Tables()->ItemByName(QStringLiteral("SECURITIES")));
  table::TVyxTableColumnList* columns = fresh.Securities->Columns();
  fresh.cSecBoard = columns->GetName(QStringLiteral("SECBOARD"));
  fresh.cAsset = columns->GetName(QStringLiteral("ASSET"));
  fresh.cSecType = columns->GetName(QStringLiteral("SECTYPE"));
  fresh.cPoolId = columns->Find(QStringLiteral("GCPOOLID"));
  // Without a GCPOOLID column the basket's own asset serves as its pool key.
  if (!fresh.cPoolId) fresh.cPoolId = fresh.cAsset;
  fresh.cDecimals = columns->Find(QStringLiteral("DECIMALS"));
  fresh.PoolAssets = aStore->Tables()->FindTable(QStringLiteral("GCPOOLASSET"));
  fresh.Assets = aStore->Tables()->FindTable(QStringLiteral("ASSETS"));
  if (fresh.Assets) fresh.cAssetsRcRub = fresh.Assets->Columns()->Find(QStringLiteral("RCRUB"));
  TBasketState& s = State();
  // The state must be in place before SelectA, because the view's filter reads cSecType through
  // State().
  s = std::move(fresh);
  s.Sexton = rtl::Ref<table::IVyxSexton>(new TStoreSexton());
  s.Securities->AppendSexton(s.Sexton);
  s.BasketView.reset(s.Securities->SelectA(QStringLiteral("SECBOARD,SECCODE"), QString(),
                                           [](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                             Accept = IsBasketRow(Row);
                                           }));
}

bool TRepoBasketManager::IsBasketSec(table::TVyxRecord* SecRow) {
  return SecRow && State().cSecType && IsBasketRow(SecRow);
}

bool TRepoBasketManager::IsBasketBoard(table::TVyxRecord* SecRow) {
  const TBasketState& s = State();
  if (!SecRow || !s.BasketView) return false;
  return s.BasketView->Find(table::TVyxRowValues{SecRow->GetDataC(s.cSecBoard)}, table::TVyxLocateOptions{table::loNearest}) >= 0;
}

table::TVyxRecord* TRepoBasketManager::GetBasketSec(table::TVyxRecord* SecRow) {
  const TBasketState& s = State();
  if (!SecRow || !s.PoolAssets || !s.BasketView) return nullptr;
  const rtl::Variant asset = SecRow->GetDataC(s.cAsset);
  int first = 0, last = 0;
  if (!BoardRange(s.BasketView.get(), SecRow->GetDataC(s.cSecBoard), first, last)) return nullptr;
  table::TVyxViewRecords* rows = s.BasketView->Records();
  // The view is ordered by SECCODE within a board, so the first hit is the lowest code.
  for (int i = first; i <= last; ++i) {
    table::TVyxRecord* basket = rows->GetItem(i);
    if (PoolHolds(basket->GetDataC(s.cPoolId), asset)) return basket;
  }
  return nullptr;
}

bool TRepoBasketManager::IsBasket(const rtl::Variant& PoolID) {
  const TBasketState& s = State();
  if (!s.BasketView) return false;
  table::TVyxViewRecords* rows = s.BasketView->Records();
  // Scans the baskets of all boards, since the view is ordered by board and not by pool.
  for (int i = 0; i < rows->Count(); ++i)
    if (table::SafeVarSameValue(rows->GetItem(i)->GetDataC(s.cPoolId), PoolID)) return true;
  return false;
}

// With a rate of 101.37, a discount of 12.5 and 2 decimals, a security counts as 0.875 x 101.37 =
// 88.69875, rounded to 88.70. Decimals come from the basket's row, not the asset's, and are 0
// without that column.
double TRepoBasketManager::MostExpensiveBasketSec(table::TVyxRecord* SecRow, rtl::TDateTime SettleDate) {
  const TBasketState& s = State();
  if (!SecRow || !s.PoolAssets || !s.Securities) return 0;
  const rtl::Variant pool = SecRow->GetDataC(s.cPoolId);
  const int decimals = s.cDecimals ? table::AsInteger(SecRow, s.cDecimals) : 0;
  table::TVyxView* natural = s.Securities->DefaultView();
  int first = 0, last = 0;
  if (!BoardRange(natural, SecRow->GetDataC(s.cSecBoard), first, last)) return 0;
  IPositionsServices& positions = PositionsServices();
  double result = 0;
  table::TVyxViewRecords* rows = natural->Records();
  for (int i = first; i <= last; ++i) {
    table::TVyxRecord* sec = rows->GetItem(i);
    const rtl::Variant asset = sec->GetDataC(s.cAsset);
    if (!PoolHolds(pool, asset)) continue;
    double rate = 0;
    try {
      rate = positions.GetRcRub(asset.ToString(), SettleDate);
    } catch (const rtl::Exception&) {
      // The percent-risk table has no answer for the date: the asset's own rate stands in.
      rate = AssetsRcRub(asset);
    }
    // This call stands outside the try, so an error from it ends the whole calculation instead of
    // falling back.
    const double discount = positions.DefaultCcpRepoDiscount(sec);
    result = std::max(result, risk::RoundHalfUp(decimals, (1 - discount / 100) * rate));
  }
  return result;
}

}  // namespace edition
