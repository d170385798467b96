// Market helpers of the edition: which boards are over-the-counter, whether the
// user's firm is one of the special firms of the deployment (treasuries, the
// REPO-auction firm), and the row and parameter filters that narrow what a
// corporate firm sees of unsettled trades, holdings, trades, offers,
// transfers and negotiated deals. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "edition/positions_services.h"
#include "rtl/ref.h"
#include "rtl/variant.h"
#include "table/params.h"
#include "table/table.h"

namespace edition {

// What the helpers need of the running program: the logged-on user's firm and
// the main store. The main window installs it; the helpers assert that it is there.
class IEditionMarket {
public:
  virtual ~IEditionMarket() = default;
  virtual QString UserFirmID() = 0;
  // nullptr while there is no session.
  virtual table::TVyxStore* MainStore() = 0;
};
// Borrowed; nullptr removes it.
void SetEditionMarket(IEditionMarket* Market);
IEditionMarket& EditionMarket();

// The special firm codes of the deployment, compared exactly with the user's firm.
struct TSpecialFirmCodes {
  QStringList RosKazna;
  QString SpbKazna;
  QString LenRgnKazna;
  QString RepoAuctionFirm;
};
TSpecialFirmCodes& SpecialFirmCodes();

// ---- Boards ----------------------------------------------------------------------

// The board lists, in their order; every comparison is case-sensitive.
const QStringList& OtcBoards();
const QStringList& DepositBoards();
const QStringList& CreBoards();
const QStringList& FrBoards();
const QStringList& DadBoards();

bool IsOtcBoard(const QString& Board);
// SECBOARD, else BOARDID; false for a nil row or one with neither column.
bool IsOtcRow(table::TVyxRecord* Row);
// A Table with DEFAULTCPFIRMID: that parameter "is null", and nil is returned.
// Otherwise BOARDID gets Relation and the OTC boards after the values it has.
table::TVyxParam* AddOtcCpFirmFilter(table::TVyxTable* Table, table::TVyxParams* Params, table::TVyxRelation Relation);

// ---- Firms -----------------------------------------------------------------------

bool IsRosKazna();
bool IsSpbKazna();
bool IsLenRgnKazna();
bool IsRepoAuctionFirm();
bool IsKazna();

// ---- Table filters ---------------------------------------------------------------

// Unsettled trades a corporate firm may see, by their TYPE letter.
class TUSTradesFilter : public rtl::RefCounted, public table::IVyxAccept {
public:
  // Raises the table library's not-found error without SECBOARD or TYPE.
  TUSTradesFilter(table::TVyxTable* Table, bool IsFK);
  bool Accept(table::TVyxView* Sender, table::TVyxRecord* Row) override;

private:
  bool fIsFK;
  table::TVyxColumn* cSecBoard;
  table::TVyxColumn* cTradeType;
  table::TVyxColumn* cDepIntent;
};

// Holdings a corporate firm may see: type "U" only for a federal treasury,
// and not on a deposit account.
class THoldingsFilter : public rtl::RefCounted, public table::IVyxAccept {
public:
  THoldingsFilter(table::TVyxTable* Table, bool IsFK, IPositionsServices& Accounts);
  bool Accept(table::TVyxView* Sender, table::TVyxRecord* Row) override;

private:
  bool fIsFK;
  table::TVyxColumn* cSecType;
  table::TVyxColumn* cAssetType;
  table::TVyxColumn* cFirmID;
  table::TVyxColumn* cAccount;
  IPositionsServices& fAccounts;
};

void AppendUsTradesFilter(table::TVyxTable* Table, bool IsFK);
// Nothing for a nil table.
void AppendHoldingsFilter(table::TVyxTable* Table, bool IsFK, IPositionsServices& Accounts);

// ---- Parameter filters -----------------------------------------------------------
// Each parameter is made or replaced by name, hidden and never stored with the window.

// The parameter Name with Relation and no value yet.
table::TVyxParam* PrepareFilter(table::TVyxParams* Params, const QString& Name, table::TVyxRelation Relation);
// The main store has TRADES with that column.
bool TradesHaveColumn(const QString& Name);
table::TVyxParam* AddDepositIntentFilter(table::TVyxParams* Params, table::TVyxRelation Relation);
void ExcludeSpecialBoards(table::TVyxParams* Params);
void AddOffersFilter(table::TVyxParams* Params, bool NotCorporate);
void AddTradesFilter(table::TVyxParams* Params, bool NotCorporate, bool IsFK);
void AddSecTypeFilter(table::TVyxParams* Params);

}  // namespace edition
