/*
 * Copies rows of the client's risk tables into the risk model in two phases. Setup asks for tables
 * to be loaded, and Build or Populate later walks the rows that are present and adds them to a
 * domain, a wealth or a calculator. Between the two, the domain builder reacts to the spreads view
 * by writing pseudo-assets into ASSETS, which its Build then reads back as inter-product spreads.
 * The builders share a session date, from which dated rows get their day offsets. The domain has
 * to be filled before a calculator's own price levels are loaded, because these are attached to
 * assets found in it.
 */
#include "risk/trading/model_builders.h"

#include <cmath>
#include <set>
#include <vector>

#include "foundation/text/translator.h"
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/risk_consts.h"
#include "risk/wealth.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_link.h"
#include "table/view_storage.h"

namespace risk {

using table::TVyxColumn;
using table::TVyxRecord;
using table::TVyxTable;
using table::TVyxView;

namespace {

// A missing column, a null pointer here, counts as "no", so optional flags need no check by the
// caller.
bool RowSaysYes(TVyxRecord* Row, TVyxColumn* Column) { return Column && table::AsString(Row, Column) == QStringLiteral("Y"); }

// A double of a column that may be missing or null.
double RowDouble(TVyxRecord* Row, TVyxColumn* Column, double Fallback) {
  // The column pointer is tested first, because the null test on the row needs a column. Both
  // cases give the same fallback, so a caller cannot tell a missing column from an empty cell.
  if (!Column || Row->GetIsNullC(Column)) return Fallback;
  return table::AsDouble(Row, Column, Fallback);
}

QChar RowChar(TVyxRecord* Row, TVyxColumn* Column) {
  // The null character equals none of the letters the callers compare with, so a missing column
  // matches no special case.
  if (!Column) return QChar();
  return QChar(table::AsChar(Row, Column));
}

QString CutToColumn(const QString& Text, TVyxColumn* Column) {
  // A length of zero or less means that no limit is known, and the text stays whole.
  return Column && Column->Length() > 0 ? Text.left(Column->Length()) : Text;
}

// The rows of one firm in a view ordered with FIRMID first: the first and the
// last match of a search, not a scan of the whole table.
template <class Fn>
void ForFirmRows(TVyxTable* Table, const QString& FirmID, Fn Visit) {
  // An absent table is treated as one without rows.
  if (!Table) return;
  TVyxView* view = Table->DefaultView();
  const table::TVyxRowValues key{rtl::Variant(FirmID)};
  const QString columns = QStringLiteral("FIRMID");
  // The bounds are found once, before the first visit: with matches at 3 to 7, exactly these five
  // positions are visited. Visit must therefore not add, remove or reorder rows of this view.
  const int first = view->Find(key, columns, {table::loNearest});
  if (first < 0) return;
  const int last = view->Find(key, columns, {table::loNearest, table::loLastRow});
  table::TVyxViewRecords* rows = view->Records();
  for (int i = first; i <= last; ++i) Visit(rows->GetItem(i));
}

template <class Fn>
void ForDefaultViewRows(TVyxTable* Table, Fn Visit) {
  if (!Table) return;
  table::TVyxViewRecords* rows = Table->DefaultView()->Records();
  for (int i = 0; i < rows->Count(); ++i) Visit(rows->GetItem(i));
}

QString PseudoSpreadName() {
  // The pattern must keep two text placeholders, since SynthesizeSpread fills it with the two
  // asset codes.
  return foundation::Translator().Translate(QStringLiteral("Consts"), QString::fromLatin1(kPseudoSpread),
                                            QStringLiteral("Interprod. spread %s/%s"));
}

}  // namespace

// ---- TRMCustomBuilder ----

TRMCustomBuilder::TRMCustomBuilder(TRMSystemType aSystemType, connection::TIvraManager* aManager)
    : fDataSource(aManager), fSystemType(aSystemType) {}

rtl::TDateTime TRMCustomBuilder::SystemDate() {
  // Zero stands for "not read yet". While the source gives zero, each call asks again; the first
  // other date is kept.
  if (fSystemDate == 0 && fDataSource) fSystemDate = fDataSource->TradeSessionDate();
  return fSystemDate;
}

int TRMCustomBuilder::DaysFrom(rtl::TDateTime aDate) {
  // Both dates are cut to whole days before subtracting, so the time of day has no effect: 45001.1
  // against 45000.9 gives 1, where cutting the plain difference of 0.2 would give 0.
  return int(std::floor(aDate) - std::floor(SystemDate()));
}

void TRMCustomBuilder::RequestTable(TVyxTable* aTable, bool aComplete, marketdata::TZarelJobDoneEvent aOnDone) {
  if (!aTable || !fDataSource) return;
  const intptr_t number =
      fDataSource->LoadTable(aTable->Name(), nullptr, aComplete, std::move(aOnDone), marketdata::tltLoad, 0);
  aTable->DefaultView()->SetInfo(number);
}

// ---- TRMDomainBuilder ----

TRMDomainBuilder::TRMDomainBuilder(TRMSystemType aSystemType, connection::TIvraManager* aManager)
    : TRMCustomBuilder(aSystemType, aManager) {
  fAssets = table::CreateHelper<TAssetsTable>(aManager);
  // The stock market's assets carry the REPO discount the order dialogs read.
  if (aSystemType == stStock) fAssets->Need({&fAssets->cDiscount});
  fBenchmarks = table::CreateHelper<TBenchmarksTable>(aManager);
  fPools = table::CreateHelper<TPoolsTable>(aManager);
  fPoolAssets = table::CreateHelper<TPoolAssetsTable>(aManager);
  // This helper is given the assets helper, so fAssets must be created before it and has to
  // outlive it, which the order of the members ensures.
  fPercentRisk = table::CreateHelper<TPercentRiskTable>(aManager, nullptr, fAssets.get());
  fMarketRisk = table::CreateHelper<TMarketRiskTable>(aManager);
  fSpreads = table::CreateHelper<TProductSpreadTable>(aManager);
  fSecAccInt = table::CreateHelper<TSecAccIntTable>(aManager);
  fSpreadsHandler = std::make_unique<table::TVyxViewHandler>();
  fSpreadsHandler->SetCall(table::ctAlways);
  fSpreadsHandler->SetOnHandle(table::TVyxViewEvent(this, &TRMDomainBuilder::SpreadsViewEvent));
}

// Clears the flag that a late load completion tests, then drops the view handler while the helpers
// used by its event still exist.
TRMDomainBuilder::~TRMDomainBuilder() {
  *fAlive = false;
  fSpreadsHandler.reset();
}

void TRMDomainBuilder::Setup() {
  // The completion holds a weak reference, so it does not prolong the flag's life. Once the
  // builder is gone the lock fails, and the captured this is not touched.
  std::weak_ptr<bool> alive = fAlive;
  RequestTable(fAssets->Table(), true, [this, alive](void*, marketdata::TZarelParamedJob*) {
    if (auto flag = alive.lock(); flag && *flag) AssetsLoaded();
  });
  RequestTable(fBenchmarks->Table(), true);
  RequestTable(fPools->Table(), true);
  RequestTable(fPoolAssets->Table(), true);
  RequestTable(fMarketRisk->Table(), false);
  RequestTable(fPercentRisk->Table(), false);
  if (TVyxTable* spreads = fSpreads->Table()) {
    // The handler is attached before the load is requested, so that a status change caused by the
    // load reaches SpreadsViewEvent.
    fSpreadsHandler->SetView(spreads->DefaultView());
    RequestTable(spreads, false);
  }
}

// Every ASSETS row is edited and posted once, so that the rows' calculated
// values and the views see the table as complete.
void TRMDomainBuilder::AssetsLoaded() {
  TVyxTable* assets = fAssets->Table();
  if (!assets) return;
  // The row pointers are gathered first, so that posting does not happen while the record list is
  // being walked.
  std::vector<TVyxRecord*> rows;
  for (int i = 0; i < assets->Records()->Count(); ++i) rows.push_back(assets->Records()->GetRecord(i));
  for (TVyxRecord* row : rows) {
    row->Edit();
    // Cancels the edit if Post throws; after a successful Post the guard is disarmed.
    rtl::ScopeGuard cancel([row] { row->Cancel(); });
    row->Post();
    cancel.Cancel();
  }
}

void TRMDomainBuilder::SpreadsViewEvent(TVyxView* Sender, table::PVyxEvent Event) {
  // Other events, and status changes that leave the view not actual, are ignored, so spreads are
  // not built from a view that is still incomplete.
  if (Event->Reason == table::evStatusChange && Sender->Actual()) SynthesizeSpreads(Sender);
}

void TRMDomainBuilder::SynthesizeSpreads(TVyxView* Spreads) {
  if (!fAssets->cType) return;
  // A copy of the row list keeps the walk independent of the edits that SynthesizeSpread makes.
  std::vector<TVyxRecord*> rows;
  table::TVyxViewRecords* records = Spreads->Records();
  for (int i = 0; i < records->Count(); ++i) rows.push_back(records->GetItem(i));
  for (TVyxRecord* row : rows) SynthesizeSpread(row);
}

void TRMDomainBuilder::SynthesizeSpread(TVyxRecord* SpreadRow) {
  TVyxTable* assets = fAssets->Table();
  const QString a1 = table::AsString(SpreadRow, fSpreads->cAsset1);
  const QString a2 = table::AsString(SpreadRow, fSpreads->cAsset2);
  // The code is cut to the column's length before it is searched for. With a length of 5, "AAA"
  // and "BBB" give "AAA_B", which is also what gets stored, so a repeated run finds its earlier
  // row and edits it instead of adding another.
  const QString code = CutToColumn(rtl::Format(QStringLiteral("%s_%s"), a1, a2), fAssets->cAsset);
  const QString name = CutToColumn(rtl::Format(PseudoSpreadName(), a1, a2), fAssets->cName);
  const table::TFixed coef = table::AsFixed(SpreadRow, fSpreads->cDiscount, table::TFixed::Zero());

  TVyxRecord* row = fAssets->Find(code);
  table::VyxPtr<TVyxRecord> fresh;
  if (row) {
    row->Edit();
  } else {
    // A new row belongs to fresh until it is handed to the table; row is just a borrowed pointer
    // in both branches.
    fresh.reset(assets->NewRow(true));
    row = fresh.get();
  }
  {
    rtl::ScopeGuard cancel([&] {
      // If a setter throws, an existing row has its edit cancelled, while a new row is simply
      // freed along with fresh.
      if (!fresh) row->Cancel();
    });
    row->SetDataC(fAssets->cAsset, code);
    if (fAssets->cShortName) row->SetDataC(fAssets->cShortName, CutToColumn(code, fAssets->cShortName));
    if (fAssets->cName) row->SetDataC(fAssets->cName, name);
    row->SetDataC(fAssets->cType, QStringLiteral("L"));
    // Stored as a percentage, which Build divides by 100 again: a coefficient of 0.35 is written
    // as 35 and read back as 0.35. The two places must change together.
    row->SetDataC(fAssets->cRC, coef.ToDouble() * 100);
    row->SetDataC(fAssets->cDecimals, int32_t(coef.Scale));
    row->SetDecimals(coef.Scale);
    if (fresh)
      assets->Records()->Add(std::move(fresh));
    else
      row->Post();
    cancel.Cancel();
  }

  // GROUPASSET is the link by which Build finds the two members of a spread; without that column
  // there is nothing to mark.
  if (!fAssets->cGroupAsset) return;
  for (const QString& member : {a1, a2}) {
    TVyxRecord* memberRow = fAssets->Find(member);
    // A spread may name an asset that ASSETS does not hold; the other member is still marked.
    if (!memberRow) continue;
    memberRow->Edit();
    rtl::ScopeGuard cancel([memberRow] { memberRow->Cancel(); });
    memberRow->SetDataC(fAssets->cGroupAsset, CutToColumn(code, fAssets->cGroupAsset));
    memberRow->Post();
    cancel.Cancel();
  }
}

// Fills the domain in an order that the lookups depend on: pools before their assets, and assets
// before the links, price ranges, rates and accrued interest that search for them by code. It only
// adds to the target and does not clear it first.
void TRMDomainBuilder::Build(TRMDomain* aTarget) {
  // 1. Benchmarks.
  ForDefaultViewRows(fBenchmarks->Table(), [&](TVyxRecord* Row) {
    aTarget->Benchmarks()->Add(table::AsString(Row, fBenchmarks->cBenchmark), fBenchmarks->Asset(Row).ToString(),
                               table::AsDouble(Row, fBenchmarks->cValue));
  });
  // 2. Pools.
  ForDefaultViewRows(fPools->Table(), [&](TVyxRecord* Row) {
    aTarget->Pools()->Add(table::AsString(Row, fPools->cPoolID), RowSaysYes(Row, fPools->cCollateralForce),
                          fPools->cSecCode && !table::AsString(Row, fPools->cSecCode).isEmpty());
  });
  // 3. Pool assets.
  ForDefaultViewRows(fPoolAssets->Table(), [&](TVyxRecord* Row) {
    // A row naming an unknown pool is skipped.
    if (TRMPool* pool = aTarget->Pools()->Find(table::AsString(Row, fPoolAssets->cPoolID)))
      pool->Assets().Add(table::AsString(Row, fPoolAssets->cAsset));
  });

  // 4. Assets, groups and inter-product spreads; GROUPASSET links are resolved
  // once every group is known.
  TAssetsTable& a = *fAssets;
  // Codes of the "L" rows seen so far. They stop a repeated row from adding its spread twice, and
  // later tell a link to a spread from a link to a group that does not exist.
  std::set<QString> spreadCodes;
  // Pairs of a member's code and its group's code. They are collected during the walk because a
  // group's row may come after the rows that refer to it.
  std::vector<std::pair<QString, QString>> links;
  // Created at the first "L" row that needs it and reused for the others, so a table without
  // spreads does not pay for the extra view.
  std::unique_ptr<TVyxView, table::VyxFree> byGroup;
  ForDefaultViewRows(a.Table(), [&](TVyxRecord* Row) {
    const QString code = table::AsString(Row, a.cAsset);
    if (spreadCodes.count(code)) return;
    // Without an asset type column the kind is "C" on the currency market and "?" elsewhere. Both
    // lead to the ordinary asset branch below.
    QChar kind = a.cType ? RowChar(Row, a.cType) : QChar(fSystemType == stCurrency ? u'C' : u'?');
    const int decimals = table::AsInteger(Row, a.cDecimals);
    const double faceValue = a.FaceValue(Row, 1);
    double centralRate = RowDouble(Row, a.cCentralRate, 0);
    // A central rate that is missing, null or zero is replaced by the RC value, and stays zero if
    // that is absent too.
    if (centralRate == 0) centralRate = RowDouble(Row, a.cRC, 0);
    const bool collateral = RowSaysYes(Row, a.cCollateral);
    const double collateralPercent = RowDouble(Row, a.cCollateralPercent, 100);
    // The fallbacks are chained: a collateral percent of 80 with no pool percent gives 80 for
    // both, and with neither present both are 100.
    const double poolPercent = RowDouble(Row, a.cPoolCollateralPercent, collateralPercent);
    const double floatingPercent = RowDouble(Row, a.cFloatingRstePercent, 100);
    const QString group = a.cGroupAsset ? table::AsString(Row, a.cGroupAsset) : QString();

    if (kind == u'K') {
      // For a "K" row the RC value goes to the group as it stands, unlike the spread branch, which
      // divides it by 100.
      aTarget->SpreadGroups()->Add(code, RowDouble(Row, a.cRC, 0));
    } else if (kind == u'L') {
      spreadCodes.insert(code);
      std::vector<QString> members;
      if (a.cGroupAsset) {
        // Ordered by group and then by asset, so the members of one spread stand together and a
        // search for the first and last match finds them all.
        if (!byGroup) byGroup.reset(a.Table()->Select(QStringLiteral("GROUPASSET,ASSET"), QString()));
        const table::TVyxRowValues key{rtl::Variant(code)};
        const int first = byGroup->Find(key, QStringLiteral("GROUPASSET"), {table::loNearest});
        if (first >= 0) {
          const int last = byGroup->Find(key, QStringLiteral("GROUPASSET"), {table::loNearest, table::loLastRow});
          for (int i = first; i <= last; ++i) members.push_back(table::AsString(byGroup->Records()->GetItem(i), a.cAsset));
        }
      }
      // A spread needs exactly two members; with any other number it is left out without an error.
      if (members.size() == 2) {
        aTarget->ProductSpreads()->Add(members[0], members[1], RowDouble(Row, a.cRC, 0) / 100);
        // A spread is not itself an asset or a group in the domain, so its own group is passed to
        // its members. If A and B belong to "A_B" and that row belongs to "G", the links (A, G)
        // and (B, G) are added.
        if (!group.isEmpty())
          for (const QString& member : members) links.emplace_back(member, group);
      }
    } else {
      aTarget->Assets()->Add(code, kind, decimals, faceValue, centralRate, collateral, collateralPercent, poolPercent,
                             floatingPercent, RowChar(Row, a.cSpecialSettleMode), RowChar(Row, a.cCoveredSales),
                             RowSaysYes(Row, a.cExternalSettlement));
    }
    // A reference to a spread already seen needs no link. If the spread's row comes later, the
    // link is recorded here and passed over when links are resolved.
    if (!group.isEmpty() && !spreadCodes.count(group)) links.emplace_back(code, group);
  });
  for (const auto& [code, group] : links) {
    if (TRMGroup* target = aTarget->SpreadGroups()->Find(group)) {
      // The code is looked up as an asset first and then as a group, which lets groups be nested
      // through Parent. A code that is neither, such as a spread's own, is ignored.
      if (TRMAsset* asset = aTarget->Assets()->Find(code))
        asset->SpreadGroup = target;
      else if (TRMGroup* child = aTarget->SpreadGroups()->Find(code))
        child->Parent = target;
    } else if (!spreadCodes.count(group)) {
      throw ELackOfData(rtl::Format(QStringLiteral("No asset group %s"), group));
    }
  }

  // 5. Price ranges; a row of an unknown asset is skipped without a word.
  ForDefaultViewRows(fMarketRisk->Table(), [&](TVyxRecord* Row) {
    TRMAsset* asset = aTarget->Assets()->Find(table::AsString(Row, fMarketRisk->cAsset));
    if (!asset) return;
    // A range without an upper limit is open-ended and gets MAX_MONEY_VALUE; missing rates become
    // zero.
    asset->PriceRanges()->Add(table::AsInteger(Row, fMarketRisk->cLevel),
                              RowDouble(Row, fMarketRisk->cLimitEnd, MAX_MONEY_VALUE),
                              RowDouble(Row, fMarketRisk->cRTL, 0), RowDouble(Row, fMarketRisk->cRcRub, 0),
                              RowDouble(Row, fMarketRisk->cRTH, 0));
  });

  // 6. Indicative rates of today and later; past and incomplete rows are skipped.
  TPercentRiskTable& r = *fPercentRisk;
  ForDefaultViewRows(r.Table(), [&](TVyxRecord* Row) {
    // The date and the three rouble rates are required; the remaining values may be absent and
    // have fallbacks.
    if (Row->GetIsNullC(r.cDate) || Row->GetIsNullC(r.cLRateRub) || Row->GetIsNullC(r.cCRateRub) ||
        Row->GetIsNullC(r.cHRateRub))
      return;
    TRMAsset* asset = aTarget->Assets()->Find(table::AsString(Row, r.cAsset));
    if (!asset) return;
    const rtl::TDateTime date = table::AsDate(Row, r.cDate);
    // Compared by whole days, so a row dated earlier today still counts, and the offset given to
    // Indicatives is not negative.
    if (std::floor(date) < std::floor(SystemDate())) return;
    TRMIndicativeRange* tier =
        asset->Indicatives()->Add(DaysFrom(date))->AddRange(table::AsInteger(Row, r.cLevel));
    tier->SetLimit(RowDouble(Row, r.cLimitEnd, MAX_MONEY_VALUE));
    // The central rate first: the discounts are taken from it.
    if (r.cCRate) tier->SetCRate(RowDouble(Row, r.cCRate, 0));
    tier->SetCRateRub(RowDouble(Row, r.cCRateRub, 0));
    // A discount is relative to the central rate, so it is used only when both columns exist.
    // Otherwise the absolute rate is taken, if the table has it. The high side below follows the
    // same rule.
    if (r.cDiscountL && r.cCRate)
      tier->SetDiscountL(RowDouble(Row, r.cDiscountL, 0));
    else if (r.cLRate)
      tier->SetLRate(RowDouble(Row, r.cLRate, 0));
    tier->SetLRateRub(RowDouble(Row, r.cLRateRub, 0));
    if (r.cDiscountH && r.cCRate)
      tier->SetDiscountH(RowDouble(Row, r.cDiscountH, 0));
    else if (r.cHRate)
      tier->SetHRate(RowDouble(Row, r.cHRate, 0));
    tier->SetHRateRub(RowDouble(Row, r.cHRateRub, 0));
  });

  // 7. Accrued interest.
  ForDefaultViewRows(fSecAccInt->Table(), [&](TVyxRecord* Row) {
    TRMAsset* asset = aTarget->Assets()->Find(table::AsString(Row, fSecAccInt->cSecCode));
    if (!asset) return;
    // The day number comes straight from the table, so this step does not go through DaysFrom.
    asset->SecAccInts()->Add(table::AsInteger(Row, fSecAccInt->cDayNo), RowDouble(Row, fSecAccInt->cAccrued, 0),
                             RowDouble(Row, fSecAccInt->cFaceValue, 0));
  });
}

// ---- TRMWealthBuilder ----

TRMWealthBuilder::TRMWealthBuilder(TRMSystemType aSystemType, connection::TIvraManager* aManager)
    : TRMCustomBuilder(aSystemType, aManager) {
  fRmHold = table::CreateHelper<TRmHoldTable>(aManager);
  fRmPosn = table::CreateHelper<TRmPosnTable>(aManager);
}

TRMWealthBuilder::~TRMWealthBuilder() = default;

void TRMWealthBuilder::Build(TRMWealth* aTarget) {
  // A currency market keeps its money in RM_POSN alone when it has one.
  if (!(fSystemType == stCurrency && fRmPosn->Table())) LoadEntries(fRmHold.get(), aTarget);
  LoadEntries(fRmPosn.get(), aTarget);
}

void TRMWealthBuilder::LoadEntries(TRmBaseTable* aTable, TRMWealth* aWealth) {
  TVyxTable* source = aTable->Table();
  if (!source) return;
  // Only the stock market's RM_HOLD rows keep their own account; balances from other sources all
  // go to "DEFAULT".
  const bool byAccount = fSystemType == stStock && aTable == fRmHold.get();
  ForFirmRows(source, aWealth->FirmID(), [&](TVyxRecord* Row) {
    // Without a bank account column no row can be matched to this wealth, so every row is skipped.
    if (!aTable->cBankAccID() || table::AsString(Row, aTable->cBankAccID()) != aWealth->Number()) return;
    const double amount = RowDouble(Row, aTable->cNetto(), 0);
    // Tested before the date, so an old row with a zero or empty balance is skipped and does not
    // raise the error below.
    if (amount == 0) return;
    QString account = byAccount && fRmHold->cAccount ? table::AsString(Row, fRmHold->cAccount) : QString();
    if (account.isEmpty()) account = QStringLiteral("DEFAULT");
    const QString asset = table::AsString(Row, aTable->cAsset());
    const rtl::TDateTime date = table::AsDate(Row, aTable->cDate());
    const QChar posType = aTable->cPosType() ? RowChar(Row, aTable->cPosType()) : QChar(TRMWealth::kDefaultPosType);
    if (std::floor(date) < std::floor(SystemDate()))
      throw ELackOfData(rtl::Format(QStringLiteral("%s table contains a record for %s with a date %s in the past, but "
                                                   "today is %s"),
                                    source->Name(), asset, rtl::DateToStr(date), rtl::DateToStr(SystemDate())));
    aWealth->AlterCurrent(account, asset, DaysFrom(date), amount, posType);
  });
}

// ---- TRMCalculatorBuilder ----

TRMCalculatorBuilder::TRMCalculatorBuilder(TRMSystemType aSystemType, connection::TIvraManager* aManager)
    : TRMCustomBuilder(aSystemType, aManager) {
  fIndividual = table::CreateHelper<TIndividualTable>(aManager);
  fIndividual2 = table::CreateHelper<TIndividualTable2>(aManager);
  fCustomRanges = table::CreateHelper<TCustomMarketRiskTable>(aManager);
}

TRMCalculatorBuilder::~TRMCalculatorBuilder() = default;

void TRMCalculatorBuilder::Setup() {
  RequestTable(fIndividual->Table(), true);
  RequestTable(fIndividual2->Table(), true);
  RequestTable(fCustomRanges->Table(), true);
}

void TRMCalculatorBuilder::Populate(TRMCalculator* aTarget) {
  // Both tables feed the same collection of individual parameters; just the second one has its
  // collateral flag read.
  LoadIndividuals(fIndividual.get(), aTarget, false);
  LoadIndividuals(fIndividual2.get(), aTarget, true);
  LoadCustomRanges(aTarget);
}

void TRMCalculatorBuilder::LoadIndividuals(TIndividualTable* aTable, TRMCalculator* aTarget, bool aWithCollateral) {
  TIndividualTable& t = *aTable;
  ForFirmRows(t.Table(), aTarget->FirmID(), [&](TVyxRecord* Row) {
    if (table::AsString(Row, t.cBankAcc) != aTarget->Number()) return;
    // The currency market ignores the account column, so its parameters are all stored under
    // "DEFAULT", as are rows with an empty account.
    QString account = fSystemType == stCurrency ? QString() : table::AsString(Row, t.cAccount);
    if (account.isEmpty()) account = QStringLiteral("DEFAULT");
    const QString asset = table::AsString(Row, t.cAsset);
    const double kExch = RowDouble(Row, t.cKExch, 1);
    const double kUser = RowDouble(Row, t.cKUser, 1);
    // The first flag is the value and the second says whether the client's setting applies. "Y"
    // gives true and true, "N" gives false and true, and any other text gives false and false.
    // Without the column the pair stays true and false.
    bool isCollateral = true;
    bool isCollateralActive = false;
    if (aWithCollateral && t.cCollateral) {
      const QString collateral = table::AsString(Row, t.cCollateral);
      isCollateral = collateral == QStringLiteral("Y");
      isCollateralActive = collateral == QStringLiteral("N") || collateral == QStringLiteral("Y");
    }
    const bool zeroRtL = RowSaysYes(Row, t.cZeroRtL);
    double spread = 0;
    bool spreadActive = false;
    if (t.cSpread) {
      spread = RowDouble(Row, t.cSpread, 0);
      // When there is a status column it alone decides, and "A" means active. Otherwise any spread
      // that is not null is active, even one of zero.
      spreadActive = t.cSpreadStatus ? table::AsString(Row, t.cSpreadStatus) == QStringLiteral("A")
                                     : !Row->GetIsNullC(t.cSpread);
    }
    // Minus one marks a percent that was not given, which keeps it apart from a real value of
    // zero.
    const double collateralPercent = RowDouble(Row, t.cCollateralPercent, -1);
    aTarget->Individuals()->Add(account, asset, kExch, kUser, isCollateral, isCollateralActive, zeroRtL, spread,
                                spreadActive, collateralPercent);
  });
}

// Walked from the highest level down, so that each level ends where the next
// higher level of the same asset begins.
void TRMCalculatorBuilder::LoadCustomRanges(TRMCalculator* aTarget) {
  TCustomMarketRiskTable& t = *fCustomRanges;
  std::vector<TVyxRecord*> rows;
  // The walk below relies on the view's order: the rows of one asset must stand together with
  // their levels rising.
  ForFirmRows(t.Table(), aTarget->FirmID(), [&](TVyxRecord* Row) { rows.push_back(Row); });
  double bound = MAX_MONEY_VALUE;
  QString previous;
  bool any = false;
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    TVyxRecord* row = *it;
    if (table::AsString(row, t.cBankAcc) != aTarget->Number()) continue;
    const QString code = table::AsString(row, t.cAsset);
    TRMAsset* asset = aTarget->Domain()->Assets()->Find(code);
    // Skipped rows leave the bound alone. If a level between two active ones is inactive, the
    // lower one reaches up to the start of the higher one.
    if (!asset || table::AsString(row, t.cStatus) != QStringLiteral("A")) continue;
    // The first row met for an asset is its top level, which has no upper limit.
    if (!any || code != previous) bound = MAX_MONEY_VALUE;
    any = true;
    previous = code;
    aTarget->CustomRanges()->Add(*asset, table::AsInteger(row, t.cLevel), bound, RowDouble(row, t.cRTL, 0),
                                 RowDouble(row, t.cRTH, 0));
    // The start of this level is the end of the next one down. With starts of 0, 100 and 500,
    // level 3 ends at MAX_MONEY_VALUE, level 2 at 500 and level 1 at 100.
    bound = RowDouble(row, t.cLimitBegin, MAX_MONEY_VALUE);
  }
}

// ---- TRMOrdersColumns ----

void TRMOrdersColumns::Init(TVyxTable* Table, bool aOrderPacket, bool aIsNegdeal) {
  *this = TRMOrdersColumns();
  // Set after the reset above, which would otherwise clear it together with the columns left from
  // an earlier table.
  IsNegdeal = aIsNegdeal;
  table::TVyxTableColumnList* columns = Table->Columns();
  // A required column is taken with GetName, which raises an error when it is missing, while find
  // leaves a null pointer that readers must test for.
  auto need = [columns](const char* Name) { return columns->GetName(QString::fromLatin1(Name)); };
  auto find = [columns](const char* Name) { return columns->Find(QString::fromLatin1(Name)); };
  // An order packet names the firm differently and may lack the column; in the other tables it is
  // required.
  cFirmId = aOrderPacket ? find("USERFIRMID") : need("FIRMID");
  cTrdAcc = need("ACCOUNT");
  if (!aOrderPacket) cStatus = need("STATUS");
  cSecBoard = need("SECBOARD");
  cSecCode = need("SECCODE");
  cBuySell = need("BUYSELL");
  cQuantity = need("QUANTITY");
  cBankAccID = find("BANKACCID");
  if (aOrderPacket) {
    // A packet has no separate balance, so the whole quantity serves as the balance.
    cBalance = cQuantity;
    cHidden = find("HIDDEN");
  } else {
    cBalance = find("BALANCE");
    // Without a BALANCE column the quantity is used, so cBalance is set in either kind of table.
    if (!cBalance) cBalance = cQuantity;
    cJustValue = find("VALUE");
  }
  cPrice = find("PRICE");
  cRepoRate = find("REPORATE");
  cValue = find("ORDERVALUE");
  // The REPO variant of the name is tried only when the plain one is absent, so a table with both
  // uses ORDERVALUE. The discount below is chosen in the same way.
  if (!cValue) cValue = find("REPOORDERVALUE");
  cDiscount = find("DISCOUNT");
  if (!cDiscount) cDiscount = find("STARTDISCOUNT");
  cSettleDate = find("SETTLEDATE");
  cSettleCode = find("SETTLECODE");
  cRepoTerm = find("REPOTERM");
  cBasePrice = find("BASEPRICE");
  cMktLimit = find("MKTLIMIT");
  cSplitFlag = find("SPLITFLAG");
  cImmCancel = find("IMMCANCEL");
  cRepoFlag = find("REPOFLAG");
  cPriceEnterType = find("ENTRYTYPE");
  cMMOrder = find("MARKETMAKER");
  cActivationType = find("ACTIVATIONTYPE");
  cCpFirmID = find("CPFIRMID");
  cCommission = find("COMMISSION");
  cLSecCode = find("LSECCODE");
  cBenchmark = find("BENCHMARK");
  cPercentPeriod = find("PERCENTPERIOD");
  cIsOpenRepo = find("ISOPENREPO");
  cOpenRepoEverGreenTerm = find("OPENREPOEVERGREENTERM");
  cOpenRepo2Value = find("OPENREPO2VALUE");
  cOpenRepo2Date = find("OPENREPO2DATE");
  cOpenRepo3Date = find("OPENREPO3DATE");
  cOpenRepo3Income = find("OPENREPO3INCOME");
  cSettleCode2 = find("SETTLECODE2");
}

}  // namespace risk
