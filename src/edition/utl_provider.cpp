/*
 * Turns the positions module's tables into what the unified-limit model needs for one bank
 * account. Domain and wealth are built first by the module's builders, and the wealth then
 * receives deposits from holdings and money positions. A new calculator is filled in a fixed
 * order: pool and limits, then extra effects and encumbrances, and last the active orders unless
 * the caller ignores them. Order rows pass through LoadOrder, which runs SettleDatesOfRow as its
 * callback for codes and dates. A separate builder books risk-management holdings that are kept
 * per depository account. The module pointer is shared by all of these steps.
 */
#include "edition/utl_provider.h"

#include <cmath>

#include "edition/positions_module.h"
#include "edition/utl_order_handler.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "risk/calculator.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"
#include "rtl/format.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view_filter.h"

namespace edition {

using risk::TRMOrder;
using risk::TRMOrdersColumns;
using risk::TRMWealth;
using table::TVyxColumn;
using table::TVyxRecord;

namespace {

// In these helpers a column the table does not have is treated like an empty cell, while Row
// itself must not be null.
bool CellGiven(TVyxRecord* Row, TVyxColumn* Column) { return Column && !Row->GetIsNullC(Column); }
double CellDouble(TVyxRecord* Row, TVyxColumn* Column) { return Column ? table::AsDouble(Row, Column, 0) : 0; }
rtl::TDateTime CellDate(TVyxRecord* Row, TVyxColumn* Column) { return Column ? table::AsDate(Row, Column) : 0; }
QChar CellLetter(TVyxRecord* Row, TVyxColumn* Column) { return Column ? QChar(table::AsChar(Row, Column)) : QChar(); }
bool RowIsOpenRepo(TVyxRecord* Row, const TRMOrdersColumns& Columns) {
  return Columns.cIsOpenRepo && table::AsString(Row, Columns.cIsOpenRepo) == u"Y";
}
// The term is 1 both when the column is absent and when the cell yields no number.
int RowEverGreenTerm(TVyxRecord* Row, const TRMOrdersColumns& Columns) {
  return Columns.cOpenRepoEverGreenTerm ? table::AsInteger(Row, Columns.cOpenRepoEverGreenTerm, 1) : 1;
}

// The pool's own effects and the encumbrances, in the order they are added.
const char* const kPoolEffectTags[] = {"GFAG", "GFCU", "GFDE", "GFEQ", "GFFU", "SFAG", "SFCU", "SFDE", "SFEQ", "SFFU"};
const char* const kEncumbranceTags[] = {"MCCU", "MCFO", "MCOT"};

}  // namespace

// ---- TUTLProvider ----

TUTLProvider::TUTLProvider(TmdlPositions* aOwner, QObject* aParent)
    : TRMProvider(aParent), fOwner(aOwner), fHandler(std::make_unique<TUTLOrderHandler>(aOwner)) {}

// Defined here, where TUTLOrderHandler is a complete type, because the unique_ptr member needs its
// destructor.
TUTLProvider::~TUTLProvider() = default;

void TUTLProvider::BuildDomain(risk::TRMDomain* aDomain) { fOwner->DomainBuilder()->Build(aDomain); }

// The module's builder runs first; the two gathering steps then add their deposits to the same
// wealth object.
void TUTLProvider::BuildWealth(TRMWealth* aWealth) {
  fOwner->WealthBuilder()->Build(aWealth);
  GatherHoldings(aWealth);
  GatherPositions(aWealth);
}

// The provider keeps ownership, so the handler must not be used after the provider is gone.
risk::TRMOrderHandler* TUTLProvider::GetHandler() { return fHandler.get(); }

// The order of the steps matters: the pool ID decides about the pool effects further down, and the
// UTSL maximum is part of the CONL limit.
void TUTLProvider::PopulateCalculator(risk::TRMCalculator* Calc, risk::PRMHandlingParams Params) {
  TmdlPositions& module = *fOwner;
  const rtl::Variant firm(Calc->FirmID()), bankAcc(Calc->Number());
  const QString& curr = marketdata::BASE_CURR;

  risk::TBankAccTable* bankAccs = module.BankAccs();
  TVyxRecord* bankAccRow = module.FindBankAccRow(bankAcc);
  Calc->SetPoolID(bankAccs->cPoolID ? table::AsString(bankAccRow, bankAccs->cPoolID) : QString());
  module.CalculatorBuilder()->Populate(Calc);
  // Percent risk stays enabled unless the account's cell says N; a table without the column leaves
  // it enabled too.
  Calc->SetDisablePercentRisk(bankAccs->cCalcPercent && table::AsString(bankAccRow, bankAccs->cCalcPercent) == u"N");

  risk::TPositionsTable* positions = module.Positions();
  if (!positions || !positions->Table()) throw risk::ELackOfData(QStringLiteral("POSITIONS table not found"));
  // Reads one position of this bank account in the base currency. Tags asked for through current
  // and planned may be missing; UTSL is requested as required and its absence ends the filling
  // with an exception.
  const auto value = [&](const char* Tag, TVyxColumn* Column, bool Required) {
    return module.GetPosition(firm, bankAcc, QString::fromLatin1(Tag), curr, Column, Required);
  };
  const auto current = [&](const char* Tag) { return value(Tag, positions->cCurrent, false); };
  const auto planned = [&](const char* Tag) { return value(Tag, positions->cPlanned, false); };

  Calc->ProvidedUTSF = current("UTSF");
  Calc->ProvidedUTSL = value("UTSL", positions->cCurrent, true);
  Calc->ProvidedUTST = current("UTST");
  Calc->ProvidedGCPR = current("GCPR");
  // This overload also reports through its last argument whether a maximum was set, so that an
  // unset limit can be told from a limit of 0.
  Calc->UTSLMaxLimit = module.GetPosition(Calc->FirmID(), Calc->Number(), QStringLiteral("UTSL"), curr,
                                          positions->cMaxLimit, &Calc->UTSLMaxLimitSet);
  Calc->UTSTMaxLimit = module.GetPosition(Calc->FirmID(), Calc->Number(), QStringLiteral("UTST"), curr,
                                          positions->cMaxLimit, &Calc->UTSTMaxLimitSet);

  // The firm's own limit: rows of the firm without a bank account.
  const auto firmRow = [&](const char* Tag) {
    // The account of such a row may be stored as an empty string or as null, and the two are
    // different keys, so both are tried.
    const QString tag = QString::fromLatin1(Tag);
    TVyxRecord* row = positions->Find(firm, QString(), tag, curr);
    return row ? row : positions->Find(firm, rtl::Variant::Null(), tag, curr);
  };
  TVyxRecord* conl = firmRow("CONL");
  // Without a planned CONL figure there is nothing to derive the limit from: it becomes 0 and is
  // marked as not set.
  if (!conl || !CellGiven(conl, positions->cPlanned)) {
    Calc->CONLMaxLimit = 0;
    Calc->CONLMaxLimitSet = false;
  } else {
    // The room left by the firm's figure is added to the account's own maximum. With a planned
    // UTSL of 500, a planned CONL of 300 and a UTSL maximum of 1000 the limit is 500 - 300 + 1000
    // = 1200.
    Calc->CONLMaxLimit = value("UTSL", positions->cPlanned, true) - CellDouble(conl, positions->cPlanned) +
                         Calc->UTSLMaxLimit;
    TVyxRecord* conc = firmRow("CONC");
    // The amount above is computed in any case; a CONC row with a non-zero planned value is what
    // makes it count as set.
    Calc->CONLMaxLimitSet = conc && CellDouble(conc, positions->cPlanned) != 0;
  }

  Calc->AddExtraEffect(QStringLiteral("UTSF"), Calc->ProvidedUTSF);
  Calc->AddExtraEffect(QStringLiteral("MFWD"), current("MFWD"));
  Calc->AddExtraEffect(QStringLiteral("COMT"), current("COMT"));
  // The extra effect holds the current value, and the planned change goes into the computed limit
  // on its own. With COMT at -40 now and -100 planned, the effect is -40 and the limit moves by
  // -60. BLNK is split in the same way.
  Calc->UpdateComputedUL(planned("COMT") - current("COMT"));
  // Entered with the opposite sign, like the pool effects below, so a positive GCPR position
  // becomes a negative effect.
  Calc->AddExtraEffect(QStringLiteral("GCPR"), -Calc->ProvidedGCPR);
  Calc->AddExtraEffect(QStringLiteral("BLNK"), current("BLNK"));
  Calc->UpdateComputedUL(planned("BLNK") - current("BLNK"));
  if (!Calc->PoolID().isEmpty())
    for (const char* tag : kPoolEffectTags) Calc->AddExtraEffect(QString::fromLatin1(tag), -current(tag));
  for (const char* tag : kEncumbranceTags) Calc->AddEncumbrance(current(tag));

  // Limits, effects and encumbrances are complete at this point, so a caller that ignores orders
  // still gets a usable calculator, with no active orders fed here.
  if (Params && Params->IgnoreOrders) return;
  const risk::TRMOrderSettleDateProc settleDates = [](TRMOrder* Order, TVyxRecord* Row,
                                                      const TRMOrdersColumns& Columns) {
    SettleDatesOfRow(Order, Row, Columns);
  };
  if (table::TVyxTable* orders = module.OrdersTable())
    Calc->ActiveOrders = risk::FeedActiveOrders(this, Calc, orders, module.OrdersColumns(), settleDates);
  if (table::TVyxTable* negdeals = module.NegdealsTable())
    Calc->ActiveNegdeals = risk::FeedActiveOrders(this, Calc, negdeals, module.NegdealsColumns(), settleDates);
}

// Needs the order's security row beforehand if the table has no settlement code column. If both
// are missing, the code already on the order stays.
void TUTLProvider::SettleDatesOfRow(TRMOrder* Order, TVyxRecord* Row, const TRMOrdersColumns& Columns) {
  if (Columns.cSettleCode)
    Order->SetSettleCode(table::AsString(Row, Columns.cSettleCode));
  else if (Order->SecRow())
    Order->SetSettleCode(table::AsString(Order->SecRow(), QStringLiteral("SETTLECODE")));
  Order->SetSettleDate1(CellDate(Row, Columns.cSettleDate));
  // Cleared first, since the test for the REPO term below takes 0 to mean that no second date was
  // found.
  Order->SetSettleDate2(0);
  if (RowIsOpenRepo(Row, Columns)) {
    Order->OpenRepoEverGreenTerm = RowEverGreenTerm(Row, Columns);
    Order->SetSettleDate2(CellDate(Row, Columns.cOpenRepo2Date));
    Order->SetSettleDate3(CellDate(Row, Columns.cOpenRepo3Date));
  }
  // Also catches an open-date REPO whose second date is empty. A first date of 45000 with a term
  // of 7 gives 45007; an explicit second date wins over the term.
  if (Order->SettleDate2() == 0 && CellGiven(Row, Columns.cRepoTerm))
    Order->SetSettleDate2(Order->SettleDate1() + table::AsDouble(Row, Columns.cRepoTerm, 0));
}

// The base class loads the row first, and the edition's rules then overwrite its results. The
// steps build on one another: the REPO flag decides the rate, and the quantity must be set before
// Amount() is used for the price.
void TUTLProvider::LoadOrder(risk::TRMCalculator* Calc, TRMOrder* Order, TVyxRecord* Row,
                             const TRMOrdersColumns& Columns, bool FromTradingSystem,
                             const risk::TRMOrderSettleDateProc& GetSettleDate) {
  TRMProvider::LoadOrder(Calc, Order, Row, Columns, FromTradingSystem, GetSettleDate);
  Order->RepoFlag = fOwner->GetRepoFlag(Row, Columns.cSecBoard);
  Order->Qty = Columns.cBalance ? table::AsInt64(Row, Columns.cBalance, 0) : 0;
  // The hidden part belongs to the open quantity: a balance of 30 with 70 hidden gives 100.
  if (CellGiven(Row, Columns.cHidden)) Order->Qty += table::AsInt64(Row, Columns.cHidden, 0);

  Order->Price = 0;
  // A market order has no price of its own, so one is derived from its value and the full quantity
  // replaces the balance. A value of 10000 over an amount of 500 gives 20. The test for a zero
  // quantity prevents a division by zero and leaves the price at 0.
  if (Columns.cMktLimit && Columns.cJustValue && table::AsString(Row, Columns.cMktLimit) == u"M") {
    Order->Qty = Columns.cQuantity ? table::AsInt64(Row, Columns.cQuantity, 0) : 0;
    if (Order->Qty != 0) Order->Price = CellDouble(Row, Columns.cJustValue) / Order->Amount();
  } else if (CellGiven(Row, Columns.cPrice)) {
    Order->Price = table::AsDouble(Row, Columns.cPrice, 0);
  }

  // An empty cell in an existing rate column keeps the rate the order already had; the fallback to
  // the price is for tables without the column.
  if (Columns.cRepoRate) {
    if (CellGiven(Row, Columns.cRepoRate)) Order->RepoRate = table::AsDouble(Row, Columns.cRepoRate, 0);
  } else if (Order->RepoFlag == risk::TCommissionManager::rfCcpRepo) {
    // A CCP REPO order's price is its rate where the table keeps no rate.
    Order->RepoRate = Order->Price;
  }
  Order->Value = CellDouble(Row, Columns.cValue);
  // A discount in the row wins, even if it is 0. The module's default is for orders that did not
  // come from the trading system and have a second leg.
  if (CellGiven(Row, Columns.cDiscount))
    Order->Discount = table::AsDouble(Row, Columns.cDiscount, 0);
  else if (!FromTradingSystem && Order->SettleDate2() != 0)
    Order->Discount = fOwner->DefaultCcpRepoDiscount(Order->TargetSecRow());
  else
    Order->Discount = 0;
  if (Columns.cPercentPeriod) Order->PercentPeriod = table::AsInteger(Row, Columns.cPercentPeriod, 0);

  if (RowIsOpenRepo(Row, Columns)) {
    Order->Options.Include(TRMOrder::rmoOpenDateRepo);
    // For other sources the option alone is set here, and the REPO values already on the order are
    // kept.
    if (FromTradingSystem) {
      Order->OpenRepoEverGreenTerm = RowEverGreenTerm(Row, Columns);
      Order->OpenRepo2Value = CellDouble(Row, Columns.cOpenRepo2Value);
      Order->OpenRepo3Income = CellDouble(Row, Columns.cOpenRepo3Income);
    }
  }
  // The callback is optional. It runs before PrepareBenchmark, which thus sees the final
  // settlement code and leg dates.
  if (GetSettleDate) GetSettleDate(Order, Row, Columns);
  fOwner->PrepareBenchmark(Order);
}

void TUTLProvider::GatherHoldings(TRMWealth* Wealth) {
  risk::THoldingsTable* holdings = fOwner->Holdings();
  table::TVyxTable* table = holdings ? holdings->Table() : nullptr;
  if (!table) return;
  TDepoAccountList depAccs;
  // Creating the filter also fills depAccs, so it must come before the loop, which looks up
  // trading accounts there.
  const std::unique_ptr<table::TComplexFilter> filter =
      fOwner->CreateHoldingsFilters(table, Wealth->FirmID(), Wealth->Number(), {}, &depAccs, {});
  marketdata::TUniqueSecsTable* uniqueSecs = fOwner->UniqueSecs();
  risk::TAssetsTable* assets = fOwner->DomainBuilder()->Assets();
  table::TVyxTableRecordList* rows = table->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetRecord(i);
    if (!filter->Match(row)) continue;
    const double current = table::AsFixed(row, holdings->cCurrent).ToDouble();
    const double planned = table::AsFixed(row, holdings->cPlanned).ToDouble();
    // A row is dropped when both figures are 0; a holding of 0 now with 50 planned is still a
    // deposit.
    if (current == 0 && planned == 0) continue;
    const QChar use = CellLetter(row, holdings->cFirmUse);
    // Firm use f is let through besides the clearing uses and becomes a profile deposit below.
    if (!risk::IsClearingFirmUse(use) && use != u'f') continue;
    const QString asset = uniqueSecs ? uniqueSecs->GetAsset(table::AsString(row, holdings->cSecCode)) : QString();
    // Currencies are left out here because GatherPositions adds the account's money from its own
    // table.
    if (assets && assets->IsCurrency(asset)) continue;
    // Without an account column the depository account is expanded into its trading accounts for
    // this use, and the row's full amount is booked on each of them, not divided.
    const QStringList accounts = holdings->cAccount
                                     ? QStringList{table::AsString(row, holdings->cAccount)}
                                     : depAccs.GetAccounts(table::AsString(row, holdings->cDepAccID), use);
    const TRMWealth::TCollateralType type = use == u'f' ? TRMWealth::wctProfile : TRMWealth::wctRegular;
    for (const QString& account : accounts)
      Wealth->AddDeposit(rtl::VarToStr(fOwner->GetCpCollateralAccount(Wealth->FirmID(), account)), asset, current,
                         planned, type);
  }
}

void TUTLProvider::GatherPositions(TRMWealth* Wealth) {
  risk::TPositionsTable* positions = fOwner->Positions();
  table::TVyxTable* table = positions ? positions->Table() : nullptr;
  if (!table) return;
  // Translates a position group into a deposit type. An empty group, a longer one or an unlisted
  // letter gives false, and the caller skips the row without touching Type.
  const auto typeOf = [](const QString& Group, TRMWealth::TCollateralType& Type) {
    static const struct {
      char16_t group;
      TRMWealth::TCollateralType type;
    } kGroups[] = {{u'Y', TRMWealth::wctRegular},
                   {u'R', TRMWealth::wctIncome},
                   {u'X', TRMWealth::wctIncome},
                   {u'A', TRMWealth::wctProfile},
                   {u'P', TRMWealth::wctRegular}};
    if (Group.size() != 1) return false;
    for (const auto& g : kGroups)
      if (Group.at(0) == g.group) {
        Type = g.type;
        return true;
      }
    return false;
  };
  table::TVyxParams params;
  params.Add(QStringLiteral("FIRMID"), Wealth->FirmID());
  params.Add(QStringLiteral("BANKACCID"), Wealth->Number());
  table::TParamsFilter filter(table);
  filter.Setup(&params);
  table::TVyxTableRecordList* rows = table->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetRecord(i);
    if (!filter.Match(row)) continue;
    const QString group = positions->cPosnGroup ? table::AsString(row, positions->cPosnGroup) : QString();
    TRMWealth::TCollateralType type;
    if (!typeOf(group, type)) continue;
    const double current = CellDouble(row, positions->cCurrent), planned = CellDouble(row, positions->cPlanned);
    // Group P counts only as a debt. A current 100 with a planned -20 is booked with both figures,
    // while 100 with a planned 50 is left out.
    if (group == u"P" && !(current < 0 || planned < 0)) continue;
    // Money is not tied to a clearing account here, so all groups share the DEFAULT account.
    Wealth->AddDeposit(QStringLiteral("DEFAULT"), table::AsString(row, positions->cCurrency), current, planned, type);
  }
}

// ---- TRMDepoWealthBuilder ----

TRMDepoWealthBuilder::TRMDepoWealthBuilder(TmdlPositions* aOwner, connection::TIvraManager* aManager)
    : TRMWealthBuilder(risk::stStock, aManager), fOwner(aOwner) {}

// The base class can load a table whose rows name their accounts. The branch below is for the
// holdings table when its bank account or account column is missing, so that accounts must be
// found through the depository account.
void TRMDepoWealthBuilder::LoadEntries(risk::TRmBaseTable* aTable, TRMWealth* aWealth) {
  risk::TRmHoldTable* rmHold = RmHold();
  if (aTable != rmHold || (rmHold->cBankAccID() && rmHold->cAccount)) {
    TRMWealthBuilder::LoadEntries(aTable, aWealth);
    return;
  }
  table::TVyxTable* source = aTable->Table();
  if (!source) return;
  TDepoAccountList depAccs;
  const std::unique_ptr<table::TComplexFilter> filter =
      fOwner->CreateHoldingsFilters(source, aWealth->FirmID(), aWealth->Number(), {}, &depAccs, {});
  table::TVyxTableRecordList* rows = source->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetRecord(i);
    if (!filter->Match(row)) continue;
    const double netto = CellDouble(row, aTable->cNetto());
    // Tested before the date, so an old row with nothing in it does not stop the loading.
    if (netto == 0) continue;
    const QString asset = table::AsString(row, aTable->cAsset());
    const rtl::TDateTime date = CellDate(row, aTable->cDate());
    const QChar kind = aTable->cPosType() ? CellLetter(row, aTable->cPosType()) : QChar(TRMWealth::kDefaultPosType);
    const QString depAcc = rmHold->cDepAccID ? table::AsString(row, rmHold->cDepAccID) : QString();
    // Whole days are compared, so the time of day does not matter: with today at 45000.75 a row
    // dated 45000.0 passes, and one dated 44999.9 raises the exception.
    if (std::floor(date) < std::floor(SystemDate()))
      throw risk::ELackOfData(
          rtl::Format(QStringLiteral("%s table contains a record for %s with a date %s in the past, but today is %s"),
                      source->Name(), rtl::Format("%s on %s", asset, depAcc), rtl::DateToStr(date),
                      rtl::DateToStr(SystemDate())));
    const int shift = DaysFrom(date);
    // Each account found receives the full net amount, since one depository account can serve
    // several trading accounts.
    for (const QString& account : depAccs.GetAccounts(depAcc, CellLetter(row, rmHold->cFirmUse)))
      aWealth->AlterCurrent(account, asset, shift, netto, kind);
  }
}

}  // namespace edition
