/*
 * Sorts boards and firms by fixed code lists and builds two kinds of filter on them: row filters
 * that a table asks about each record, and hidden parameters put into a parameter list. The
 * installed market and the special firm codes are shared state without a lock, and
 * SetEditionMarket must have run before a firm or column check needs the market. The parameter
 * filters go through PrepareFilter, which resets a parameter before it is filled; the OTC filter
 * instead adds to what is there. Trades and offers filters look at the columns of the main store's
 * TRADES table at call time and fall back to board lists.
 */
#include "edition/market_helpers.h"

#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"

namespace edition {
namespace {

IEditionMarket* gMarket = nullptr;

bool InList(const QStringList& List, const QString& Board) { return List.contains(Board, Qt::CaseSensitive); }

// Appends only, so values already on the parameter stay in front of the new ones.
void AddValues(table::TVyxParam* Param, const QStringList& Values) {
  for (const QString& value : Values) Param->Items()->Add()->SetValue(rtl::Variant(value));
}

table::TVyxParam* ListFilter(table::TVyxParams* Params, const QString& Name, table::TVyxRelation Relation,
                             const QStringList& Values) {
  table::TVyxParam* param = PrepareFilter(Params, Name, Relation);
  AddValues(param, Values);
  return param;
}

// The empty test comes first: a blank special code never matches a user whose firm is blank too,
// and the market is not asked for at all.
bool IsUserFirm(const QString& Code) {
  return !Code.isEmpty() && EditionMarket().UserFirmID() == Code;
}

}  // namespace

void SetEditionMarket(IEditionMarket* Market) { gMarket = Market; }

table::TVyxParam* PrepareFilter(table::TVyxParams* Params, const QString& Name, table::TVyxRelation Relation) {
  table::TVyxParam* param = Params->Need(Name);
  // The parameter may still hold the value of an earlier call; Null clears it before the caller
  // sets its own.
  param->SetValue(rtl::Variant::Null());
  param->SetRelation(Relation);
  param->SetVisible(false);
  // The options are read, changed and written back whole, so that only poStorable goes and the
  // other options stay as they were.
  table::TVyxParamOptions options = param->Options();
  options.Exclude(table::poStorable);
  param->SetOptions(options);
  return param;
}

// The object is borrowed and can be replaced or removed between calls, so take the reference
// afresh each time instead of keeping it.
IEditionMarket& EditionMarket() {
  VYX_ASSERT(gMarket != nullptr, "No edition market installed");
  return *gMarket;
}

// One shared, writable object: a change to it takes effect at the next firm check, because the
// checks read the codes on each call.
TSpecialFirmCodes& SpecialFirmCodes() {
  // The deployment's codes; a site with other special firms sets its own at start-up.
  static TSpecialFirmCodes codes{{QStringLiteral("MC0000100000"), QStringLiteral("MC0000200000")},
                                 QStringLiteral("MC0000300000"), QStringLiteral("MC0000400000"),
                                 QStringLiteral("MC0000500000")};
  return codes;
}

// ---- Boards ----------------------------------------------------------------------

const QStringList& OtcBoards() {
  static const QStringList boards{"OCBR", "OCBU", "OCBE", "OCBY"};
  return boards;
}

const QStringList& DepositBoards() {
  static const QStringList boards{"TDEP", "NDEP", "TDPU", "NDPU", "TDPE", "NDPE", "ADEP", "TDPY", "NDPY"};
  return boards;
}

const QStringList& CreBoards() {
  static const QStringList boards{"CRER", "CREE", "CREU", "CREY"};
  return boards;
}

const QStringList& FrBoards() {
  static const QStringList boards{"FRRP", "FROW", "FRSW", "FROM", "FRFW", "FRTM",
                                  "FSRP", "FSOW", "FSSW", "FSOM", "FSFW"};
  return boards;
}

const QStringList& DadBoards() {
  static const QStringList boards{"DADM", "DADU", "DADE", "TADM", "DADY"};
  return boards;
}

bool IsOtcBoard(const QString& Board) { return InList(OtcBoards(), Board); }

bool IsOtcRow(table::TVyxRecord* Row) {
  if (!Row) return false;
  table::TVyxTableColumnList* columns = Row->Table()->Columns();
  table::TVyxColumn* board = columns->Find(QStringLiteral("SECBOARD"));
  // BOARDID counts only when the SECBOARD column is missing, not when SECBOARD is merely blank in
  // this row.
  if (!board) board = columns->Find(QStringLiteral("BOARDID"));
  return board && IsOtcBoard(table::AsString(Row, board));
}

table::TVyxParam* AddOtcCpFirmFilter(table::TVyxTable* Table, table::TVyxParams* Params, table::TVyxRelation Relation) {
  // On this path Relation is not used and no values are added. A null Table goes on to the BOARDID
  // path.
  if (Table && Table->Columns()->Find(QStringLiteral("DEFAULTCPFIRMID"))) {
    Params->Need(QStringLiteral("DEFAULTCPFIRMID"))->SetRelation(table::prEN);
    return nullptr;
  }
  // Need is called directly instead of PrepareFilter, which would clear the values that BOARDID
  // has to keep.
  table::TVyxParam* param = Params->Need(QStringLiteral("BOARDID"));
  param->SetRelation(Relation);
  AddValues(param, OtcBoards());
  return param;
}

// ---- Firms -----------------------------------------------------------------------

bool IsRosKazna() {
  // Several codes stand for the same treasury: one match is enough, and an empty list gives false.
  for (const QString& code : SpecialFirmCodes().RosKazna)
    if (IsUserFirm(code)) return true;
  return false;
}

bool IsSpbKazna() { return IsUserFirm(SpecialFirmCodes().SpbKazna); }
bool IsLenRgnKazna() { return IsUserFirm(SpecialFirmCodes().LenRgnKazna); }
bool IsRepoAuctionFirm() { return IsUserFirm(SpecialFirmCodes().RepoAuctionFirm); }
// The REPO-auction firm is not counted as a treasury here.
bool IsKazna() { return IsRosKazna() || IsSpbKazna() || IsLenRgnKazna(); }

// ---- Table filters ---------------------------------------------------------------

TUSTradesFilter::TUSTradesFilter(table::TVyxTable* Table, bool IsFK)
    : fIsFK(IsFK),
      cSecBoard(Table->Columns()->GetName(QStringLiteral("SECBOARD"))),
      cTradeType(Table->Columns()->GetName(QStringLiteral("TYPE"))),
      cDepIntent(Table->Columns()->Find(QStringLiteral("DEPOSITINTENT"))) {}

// The case of the TYPE letter matters. On board TDEP without intent "R", type "H" is refused
// because the board is a deposit board, while type "h" is accepted for the same reason. Letters
// not listed are refused.
bool TUSTradesFilter::Accept(table::TVyxView*, table::TVyxRecord* Row) {
  const QString board = table::AsString(Row, cSecBoard);
  // DEPOSITINTENT is optional; without the column the intent counts as not "R" and the board alone
  // decides.
  const bool intentR = cDepIntent && table::AsChar(Row, cDepIntent) == u'R';
  switch (table::AsChar(Row, cTradeType)) {
    case u'T':
    case u'N':
      return fIsFK;
    case u'H':
    case u'J':
      return !intentR && !InList(DepositBoards(), board);
    case u'R':
    case u'r':
      return InList(CreBoards(), board);
    case u'h':
    case u'j':
      // The FR boards are named here but not in the "H"/"J" test, so a row on FRRP without intent
      // "R" passes with either case of the letter.
      return intentR || InList(DepositBoards(), board) || InList(FrBoards(), board);
    default:
      return false;
  }
}

// Columns are looked up once, so the filter belongs to this table's column list. ASSETTYPE is
// sought only when SECTYPE is missing. Accounts is kept by reference and must outlive the filter.
THoldingsFilter::THoldingsFilter(table::TVyxTable* Table, bool IsFK, IPositionsServices& Accounts)
    : fIsFK(IsFK),
      cSecType(Table->Columns()->Find(QStringLiteral("SECTYPE"))),
      cAssetType(cSecType ? nullptr : Table->Columns()->Find(QStringLiteral("ASSETTYPE"))),
      cFirmID(Table->Columns()->Find(QStringLiteral("FIRMID"))),
      cAccount(Table->Columns()->Find(QStringLiteral("ACCOUNT"))),
      fAccounts(Accounts) {}

bool THoldingsFilter::Accept(table::TVyxView*, table::TVyxRecord* Row) {
  table::TVyxColumn* type = cSecType ? cSecType : cAssetType;
  if (!type || table::AsChar(Row, type) != u'U') return true;
  // For a "U" row everything must hold: without FIRMID or ACCOUNT the deposit check cannot be made
  // and the row is hidden. The account service is asked last, and not at all when fIsFK is false.
  return fIsFK && cFirmID && cAccount && !fAccounts.IsDepositAccount(Row->GetDataC(cFirmID), Row->GetDataC(cAccount));
}

void AppendUsTradesFilter(table::TVyxTable* Table, bool IsFK) {
  // The filter's constructor reads the columns at once, so Table must be non-null and already have
  // them.
  Table->AppendFilter(rtl::Ref<table::IVyxAccept>(new TUSTradesFilter(Table, IsFK)));
}

void AppendHoldingsFilter(table::TVyxTable* Table, bool IsFK, IPositionsServices& Accounts) {
  if (Table) Table->AppendFilter(rtl::Ref<table::IVyxAccept>(new THoldingsFilter(Table, IsFK, Accounts)));
}

// ---- Parameter filters -----------------------------------------------------------

bool TradesHaveColumn(const QString& Name) {
  // Without a session there is no store and the answer is false, which sends the callers to their
  // fallback.
  table::TVyxStore* store = EditionMarket().MainStore();
  table::TVyxTable* trades = store ? store->Tables()->FindTable(QStringLiteral("TRADES")) : nullptr;
  return trades && trades->Columns()->Find(Name);
}

table::TVyxParam* AddDepositIntentFilter(table::TVyxParams* Params, table::TVyxRelation Relation) {
  // Relation turns the meaning round: prEQ keeps intents "I" and "R", prNE leaves them out.
  return ListFilter(Params, QStringLiteral("DEPOSITINTENT"), Relation, {QStringLiteral("I"), QStringLiteral("R")});
}

void ExcludeSpecialBoards(table::TVyxParams* Params) {
  ListFilter(Params, QStringLiteral("SECBOARD"), table::prNE, DepositBoards() + DadBoards() + FrBoards());
}

void AddOffersFilter(table::TVyxParams* Params, bool NotCorporate) {
  // Each kind of firm has its own column. If that one is missing, the boards are excluded instead,
  // even when the other kind's column exists.
  if (NotCorporate && TradesHaveColumn(QStringLiteral("DEPOSITINTENT"))) {
    AddDepositIntentFilter(Params, table::prEQ);
  } else if (!NotCorporate && TradesHaveColumn(QStringLiteral("CORPINTENT"))) {
    PrepareFilter(Params, QStringLiteral("CORPINTENT"), table::prEQ)->SetValue(rtl::Variant(true));
  } else {
    ExcludeSpecialBoards(Params);
  }
}

void AddTradesFilter(table::TVyxParams* Params, bool NotCorporate, bool IsFK) {
  if (TradesHaveColumn(QStringLiteral("DEPOSITINTENT"))) {
    // The intent filter applies to both kinds of firm. Without the column only a corporate firm
    // gets a board list; with NotCorporate set, Params then stays untouched.
    AddDepositIntentFilter(Params, table::prNE);
  } else if (!NotCorporate) {
    QStringList boards = DepositBoards() + CreBoards() + FrBoards();
    // The sum above is a new list, so adding TADM for a treasury leaves the shared board lists
    // alone.
    if (IsKazna()) boards << QStringLiteral("TADM");
    ListFilter(Params, QStringLiteral("SECBOARD"), table::prEQ, boards);
  }
  if (!NotCorporate) {
    QStringList types{"G", "I", "R", "r"};
    // "T" and "N" are the same letters that TUSTradesFilter accepts only for IsFK; keep the two in
    // step.
    if (IsFK) types << QStringLiteral("T") << QStringLiteral("N");
    ListFilter(Params, QStringLiteral("TRADETYPE"), table::prEQ, types);
  }
}

void AddSecTypeFilter(table::TVyxParams* Params) {
  PrepareFilter(Params, QStringLiteral("SECTYPE"), table::prNE)->SetValue(rtl::Variant(QStringLiteral("U")));
}

}  // namespace edition
