// The positions module's full-covered limits and their dated forecast, the
// money value of one unit of a security or of a REPO order's collateral, the
// year fraction between settlement dates and the T+ commission test. They run
// once per what-if order: keyed finds only, no table scans per call.
#include <QRegularExpression>
#include <cmath>
#include <functional>

#include "edition/positions_module.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "risk/numeric_functions.h"
#include "risk/risk_consts.h"
#include "risk/trading/order_handler.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/params.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"

namespace edition {
namespace {

using rtl::Variant;
using table::TVyxColumn;
using table::TVyxRecord;

// Halves away from zero, a value within the floating error of a half counting
// as one: a product such as 737.435 x 43767 lands a few units of the last
// place below its decimal half, and an absolute nudge is lost at that size.
double HalfUp(int Decimals, double X) { return risk::RoundDecimal(Decimals, table::drHalfUp, X); }

// Null and empty both count as "no account given"; the lookups below test this before they use a
// bank or trading account as a key.
bool Given(const Variant& V) { return !V.IsEmpty() && !V.IsNull(); }

// Gives null for a null row, for a row that belongs to no table and for a table without the
// column, so a caller tests one pointer instead of three conditions.
TVyxColumn* ColumnOf(TVyxRecord* Row, const char* Name) {
  return Row && Row->Table() ? Row->Table()->Columns()->Find(QString::fromLatin1(Name)) : nullptr;
}

// A cell of a column the row's table may lack; null then.
Variant CellOrNull(TVyxRecord* Row, TVyxColumn* Column) {
  return Row && Column ? Row->GetDataC(Column) : Variant::Null();
}

// A null row, a missing column, a null cell and any text other than exactly "Y" all read as no.
// Callers rely on this to pass the result of a Find straight in without checking it.
bool IsYes(TVyxRecord* Row, TVyxColumn* Column) {
  return Row && Column && !Row->GetIsNullC(Column) && table::AsString(Row, Column) == QStringLiteral("Y");
}

// The holdings-like rows of a firm's bank account and asset: per trading
// account by BANKACCID, else per depository account of the firm's trading
// accounts of the bank account (every row of the firm when it has none).
void AddHoldingsFilters(const TmdlPositions& Module, table::TComplexFilter& Filter, table::TVyxTable* Holdings,
                        const QString& FirmID, const QString& BankAccID, const QString& Asset) {
  auto member = [Holdings](const std::function<void(table::TVyxParams&)>& Fill) {
    table::TVyxParams params;
    Fill(params);
    auto filter = std::make_unique<table::TParamsFilter>(Holdings);
    filter->Setup(&params);
    return filter;
  };
  table::TVyxTableColumnList* columns = Holdings->Columns();
  // The shape of the table picks the key. With both columns present the firm takes no part: bank
  // account and asset alone select the rows, and the early return leaves AnyFilters empty.
  if (columns->Find(QStringLiteral("BANKACCID")) && columns->Find(QStringLiteral("ACCOUNT"))) {
    Filter.AllFilters().Add(member([&](table::TVyxParams& P) {
      P.Add(QStringLiteral("BANKACCID"), BankAccID);
      P.Add(QStringLiteral("ASSET"), Asset);
    }));
    return;
  }
  Filter.AllFilters().Add(member([&](table::TVyxParams& P) {
    P.Add(QStringLiteral("FIRMID"), FirmID);
    P.Add(QStringLiteral("ASSET"), Asset);
  }));
  risk::TTrdAccTable* trdAccs = Module.TrdAccs();
  table::TVyxTable* trdAccTable = trdAccs ? trdAccs->Table() : nullptr;
  if (!trdAccTable) return;
  for (int i = 0, n = trdAccTable->Records()->Count(); i < n; ++i) {
    TVyxRecord* row = trdAccTable->Records()->GetRecord(i);
    if (table::AsString(row, trdAccs->cFirm) != FirmID || table::AsString(row, trdAccs->cBankAcc) != BankAccID)
      continue;
    const QString use(QChar(table::AsChar(row, trdAccs->cFirmUse)));
    const QString depAcc = trdAccs->cDepAcc ? table::AsString(row, trdAccs->cDepAcc) : QString();
    // Each trading account that matches adds one alternative, its FIRMUSE and DEPACCID pair, while
    // the firm and asset conditions in AllFilters still have to hold beside it.
    Filter.AnyFilters().Add(member([&](table::TVyxParams& P) {
      P.Add(QStringLiteral("FIRMUSE"), use);
      P.Add(QStringLiteral("DEPACCID"), depAcc);
    }));
  }
}

// One dated planned value of the walk.
struct TDatedValue {
  rtl::TDateTime Date;
  double Value;
};

// Steps through the entries from the latest: the smallest amount free of
// the limit before each date. A range of the asset that holds an entry's
// date raises a negative limit to 0 for that entry and marks the limit set.
class TFreeAmountWalk {
public:
  // LimitSet and the four result arguments are held by reference and written by Step straight into
  // the caller's structures, so these must outlive the walk. Limit is copied, so a later change to
  // the caller's limit does not reach a walk already built.
  TFreeAmountWalk(TmdlPositions& Module, const QString& Asset, double Limit, bool& LimitSet, rtl::TDateTime Date1,
                  rtl::TDateTime Date2, bool& Set1, double& Value1, bool& Set2, double& Value2)
      : fRanges(Module.FullCoveredRange()), fAsset(Asset), fLimit(Limit), fLimitSet(LimitSet), fDate1(Date1),
        fDate2(Date2), fSet1(Set1), fValue1(Value1), fSet2(Set2), fValue2(Value2) {
    bool fullCovered = false;
    double fullCoveredLimit = 0;
    // Only the answer about ranges is kept. The flag and the limit are dropped, because the limit
    // to apply is already settled by the caller.
    Module.GetAssetFullCovered(Asset, fullCovered, fHasRanges, fullCoveredLimit);
  }

  // False once the walk has stopped.
  bool Step(const TDatedValue& Entry) {
    // With a planned value of 100 and a limit of -50 the free amount is 150. When the entry's date
    // lies in a range the limit counts as 0 and the free amount is 100. A positive limit of 20
    // gives 80 either way.
    double free = Entry.Value - fLimit;
    if (fHasRanges && fRanges && fRanges->Contains(Variant(fAsset), Entry.Date)) {
      free = Entry.Value - std::max(fLimit, 0.0);
      fLimitSet = true;
    }
    // The first date's value takes the entries before the second date, not
    // the first: kept as the limit frames and calculators know it until the
    // owner of the forecast decides otherwise.
    if (!fReached1 && fDate2 > Entry.Date && (!fSet1 || free < fValue1)) {
      fValue1 = free;
      fSet1 = true;
    }
    // A running minimum: fSet2 tells "nothing taken yet" from a real 0 or negative amount, so the
    // first entry is taken whatever its sign and later ones only when smaller.
    if (!fReached2 && (!fSet2 || free < fValue2)) {
      fValue2 = free;
      fSet2 = true;
    }
    // The marks are set after the minimums, so the first entry on or before a date still counts:
    // it is the value in force on that date. With a second date of the 10th and entries on the
    // 12th, 9th and 5th, the 12th and 9th are compared and the 5th is not. This holds only if
    // entries arrive from the latest to the earliest.
    fReached1 = fReached1 || Entry.Date <= fDate1;
    fReached2 = fReached2 || Entry.Date <= fDate2;
    // Stops once an entry lies on or before both dates, since neither minimum would take an
    // earlier one.
    return !(Entry.Date <= fDate1 && Entry.Date <= fDate2);
  }

private:
  // Borrowed from the module and possibly null; Step then applies the plain limit.
  risk::TFullCoveredRangeTable* fRanges;
  QString fAsset;
  bool fHasRanges = false;
  double fLimit;
  bool& fLimitSet;
  rtl::TDateTime fDate1, fDate2;
  bool &fSet1;
  double& fValue1;
  bool& fSet2;
  double& fValue2;
  bool fReached1 = false, fReached2 = false;
};

}  // namespace

// ---- full-covered limits ----

void TmdlPositions::GetAssetFullCovered(const QString& aAsset, bool& FullCovered, bool& HasRanges,
                                        double& FullCoveredLimit) {
  // The outputs are cleared first, so an asset without a row in the assets table reports no full
  // cover and a limit of 0.
  FullCovered = false;
  FullCoveredLimit = 0;
  risk::TAssetsTable* assets = fDomainBuilder ? fDomainBuilder->Assets() : nullptr;
  if (assets && assets->Table() && assets->cFullCovered)
    if (TVyxRecord* row = assets->Find(aAsset)) {
      // A "Y" in the special settle mode switches the full-covered flag off. The limit below is
      // still read in that case, so callers must look at the flag before they use it.
      FullCovered = IsYes(row, assets->cFullCovered) && !IsYes(row, assets->cSpecialSettleMode);
      if (assets->cFullCoveredLimit) FullCoveredLimit = table::AsDouble(row, assets->cFullCoveredLimit);
    }
  // Ranges are looked up on their own, so an asset can have them although its full-covered flag is
  // off.
  HasRanges = fFullCoveredRange && fFullCoveredRange->Table() && fFullCoveredRange->Contains(Variant(aAsset));
}

// Collects the limits in two passes: first the flags and explicit limits of asset, account, firm
// and holding, then their combination. Limit2 concerns the first asset on the trading account,
// Limit3 the second asset on the bank account. The accounts come by value because they are
// replaced on the way.
void TmdlPositions::GetFullCoveredLimits(Variant aFirmID, Variant aBankAccID, Variant aTrdAccID,
                                         const QString& aAsset1, const QString& aAsset2,
                                         TFullCoveredLimits& Limits) {
  Limits = {};
  bool hasRanges = false;
  double l1 = 0, l2 = 0;
  if (!aAsset1.isEmpty()) GetAssetFullCovered(aAsset1, Limits.Asset1Limited, hasRanges, l1);
  // A missing bank account is taken from the trading account as the caller passed it. This has to
  // come before the trading account is exchanged for its collateral account further down.
  if (Given(aTrdAccID) && !Given(aBankAccID) && fTrdAccs && fTrdAccs->Table())
    if (TVyxRecord* row = fTrdAccs->Find(aFirmID, aTrdAccID)) aBankAccID = row->GetDataC(fTrdAccs->cBankAcc);
  TVyxRecord* bankAccRow = nullptr;
  if (Given(aBankAccID) && fBankAccs && fBankAccs->Table()) {
    bankAccRow = fBankAccs->Find(aBankAccID);
    Limits.BankAccBuyLimited = IsYes(bankAccRow, fBankAccs->cFullCovered);
  }
  if (!aAsset2.isEmpty()) {
    GetAssetFullCovered(aAsset2, Limits.Asset2Limited, hasRanges, l2);
    if (Given(aBankAccID) && fBankaccFCLimits && fBankaccFCLimits->Table())
      if (TVyxRecord* row = fBankaccFCLimits->Find(aFirmID, aBankAccID, Variant(aAsset2));
          row && !row->GetIsNullC(fBankaccFCLimits->cMaxLimit)) {
        // Only a non-null MaxLimit counts as a limit. A stored 0 is therefore a real limit of 0,
        // while a null cell leaves the bank account and asset pair unlimited.
        Limits.BankaccAssetFullCovered = true;
        Limits.Limit3 = table::AsDouble(row, fBankaccFCLimits->cMaxLimit);
      }
  }
  if (fFirmsTable && fFirmsFullCovered)
    Limits.FirmLimited = IsYes(fFirmsTable->Records()->Find({aFirmID}), fFirmsFullCovered);
  // From here on the trading account is the collateral one, so both the sell flag and the
  // holding's own limit below are read for that account.
  if (Given(aTrdAccID)) aTrdAccID = GetCpCollateralAccount(aFirmID, aTrdAccID);
  if (fRiskTrdAccs && fRiskTrdAccs->Table())
    Limits.TrdAccSellLimited = IsYes(fRiskTrdAccs->Find(aFirmID, aTrdAccID), fRiskTrdAccs->cFullCovered);
  if (!aAsset1.isEmpty() && Given(aTrdAccID) && fHoldings && fHoldings->Table())
    if (TVyxRecord* row = fHoldings->Find(aFirmID, Variant(aAsset1), aTrdAccID);
        row && !row->GetIsNullC(fHoldings->cMaxLimit)) {
      Limits.HoldingLimited = true;
      Limits.Limit2 = table::AsDouble(row, fHoldings->cMaxLimit);
    }
  Limits.Limit1Set = Limits.Asset1Limited;
  // One source is enough to make a limit binding. These flags are kept apart from the amounts
  // because an amount of 0 is itself a valid limit.
  Limits.Limit2Set = Limits.Asset1Limited || Limits.FirmLimited || Limits.TrdAccSellLimited || Limits.HoldingLimited;
  Limits.Limit3Set =
      Limits.Asset2Limited || Limits.FirmLimited || Limits.BankAccBuyLimited || Limits.BankaccAssetFullCovered;
  // The stricter, that is the larger, limit wins when the account or the holding has its own: a
  // holding limit of -100 and an asset limit of -30 give -30. Without either of them the asset's
  // limit is taken as it is, even when negative.
  if (Limits.Asset1Limited)
    Limits.Limit2 = Limits.TrdAccSellLimited || Limits.HoldingLimited ? std::max(Limits.Limit2, l1) : l1;
  // The same rule on the bank account side: -500 for the account and asset pair against -200 for
  // the asset gives -200.
  if (Limits.Asset2Limited)
    Limits.Limit3 =
        Limits.BankAccBuyLimited || Limits.BankaccAssetFullCovered ? std::max(Limits.Limit3, l2) : l2;
  // A full-covered firm may not go below zero, so this comes last, after the asset limits were
  // merged: -50 becomes 0, while 20 stays 20.
  if (Limits.FirmLimited) {
    Limits.Limit2 = std::max(Limits.Limit2, 0.0);
    Limits.Limit3 = std::max(Limits.Limit3, 0.0);
  }
}

// Needs FCLimits already filled by GetFullCoveredLimits, since its Limit2 and Limit3 are what the
// walks subtract. It also changes FCLimits: a walk that meets a date inside a range turns on
// Limit2Set or Limit3Set.
void TmdlPositions::GatherFullCoveredParams(Variant aFirmID, Variant aBankAccID, Variant aTrdAccID,
                                            const QString& aAsset1, const QString& aAsset2, rtl::TDateTime aDate1,
                                            rtl::TDateTime aDate2, TFullCoveredLimits& FCLimits,
                                            TFullCoveredParams& FCParams) {
  connection::TIvraManager* manager = IvraManager();
  VYX_ASSERT(manager, "The positions module has no facade");
  const rtl::TDateTime today = manager->TradeSessionDate();
  // Both dates must be today or later. The closing step dated today then lies on or before both of
  // them, so it always contributes to the second date's minimum and ends the walk.
  VYX_ASSERT(aDate1 >= today && aDate2 >= today, "Full-covered dates before the trade-session date");
  if (Given(aTrdAccID)) aTrdAccID = GetCpCollateralAccount(aFirmID, aTrdAccID);
  FCParams = {};
  if (Given(aTrdAccID)) {
    // The current planned holding is read first because it has a second use as the closing entry
    // of the walk. Without a holding row it keeps the value it was reset to.
    if (fHoldings && fHoldings->Table())
      if (TVyxRecord* row = fHoldings->Find(aFirmID, Variant(aAsset1), aTrdAccID))
        FCParams.Param1Legacy = table::AsFixed(row, fHoldings->cPlanned);
    TFreeAmountWalk walk(*this, aAsset1, FCLimits.Limit2, FCLimits.Limit2Set, aDate1, aDate2, FCParams.Param2Set1,
                         FCParams.Param2Date1, FCParams.Param2Set2, FCParams.Param2Date2);
    bool going = true;
    risk::TRmHoldTable* rmHold = fWealthBuilder ? fWealthBuilder->RmHold() : nullptr;
    if (rmHold && rmHold->Table() && rmHold->cDate()) {
      table::TComplexFilter filter;
      AddHoldingsFilters(*this, filter, rmHold->Table(), aFirmID.ToString(), aBankAccID.ToString(), aAsset1);
      // The view sorts the accepted rows by DATE, which the walk depends on. It is declared after
      // the filter, so it is destroyed first and its lambda never refers to a dead filter.
      table::VyxPtr<table::TVyxView> view(rmHold->Table()->SelectA(
          QStringLiteral("DATE"), QString(),
          [&filter](table::TVyxView*, TVyxRecord* Row, bool& Accept) { Accept = filter.Match(Row); }));
      // Runs backwards, as the walk wants the latest entry first, and leaves early once Step
      // reports that both dates are reached.
      for (int i = view->Records()->Count() - 1; going && i >= 0; --i) {
        TVyxRecord* row = (*view->Records())[i];
        going = walk.Step({table::AsDate(row, rmHold->cDate()), table::AsDouble(row, rmHold->cPlannedCovered())});
      }
    }
    // Reached only if no forecast row lay on or before both dates, which includes having no
    // forecast table at all. The current planned amount then stands in as an entry dated today.
    if (going) walk.Step({today, FCParams.Param1Legacy.ToDouble()});
  }
  if (!aAsset2.isEmpty()) {
    TFreeAmountWalk walk(*this, aAsset2, FCLimits.Limit3, FCLimits.Limit3Set, aDate1, aDate2, FCParams.Param3Set1,
                         FCParams.Param3Date1, FCParams.Param3Set2, FCParams.Param3Date2);
    bool going = true;
    risk::TRmPosnTable* rmPosn = fWealthBuilder ? fWealthBuilder->RmPosn() : nullptr;
    if (rmPosn && rmPosn->Table() && rmPosn->cDate()) {
      table::TVyxView* view = rmPosn->Table()->DefaultView();
      // The rows of one firm, bank account and asset are taken as a stretch of the default view
      // instead of a view of their own. As they are walked backwards, the rows of one key must lie
      // in ascending date order there.
      const table::TVyxRowValues key{aFirmID, aBankAccID, Variant(aAsset2)};
      const QString columns = QStringLiteral("FIRMID,BANKACCID,ASSET");
      const int first = view->Find(key, columns, {table::loNearest});
      const int last = view->Find(key, columns, {table::loLastRow, table::loNearest});
      for (int i = last; going && first >= 0 && i >= first; --i) {
        TVyxRecord* row = (*view->Records())[i];
        // A nearest find may land on a neighbouring key when there is no exact match, so each row
        // is checked again and foreign ones are skipped without ending the walk.
        if (!VarSameValue(row->GetDataC(rmPosn->cFirmID()), aFirmID) ||
            !VarSameValue(row->GetDataC(rmPosn->cBankAccID()), aBankAccID) ||
            table::AsString(row, rmPosn->cAsset()) != aAsset2)
          continue;
        going = walk.Step({table::AsDate(row, rmPosn->cDate()), table::AsDouble(row, rmPosn->cPlannedCovered())});
      }
    }
    // Closes the walk as for the first asset, here with the current planned position of the bank
    // account.
    if (going) walk.Step({today, GetPosition(aFirmID, aBankAccID, GetPosnTag(aAsset2, QStringLiteral("Y")), aAsset2, Positions()->cPlanned, true)});
  }
}

// ---- unit values ----

double TmdlPositions::FaceUnitValue(double Price, double Face, double Accrued, double RateFace, double RateCurr,
                                    double Discount, double Amount) {
  // Accrued interest is divided by RateFace to bring it into the face currency. With rounding on,
  // the amount's whole interest is rounded and spread back: 3 units at 12.345 make 37.035, rounded
  // to 37.04, or about 12.3467 each. An Amount of 0 skips this and with it a division by zero.
  const double accrued = marketdata::AccIntIntermediateRounding && Amount > 0
                             ? HalfUp(2, Amount * Accrued / RateFace) / Amount
                             : Accrued / RateFace;
  // Price is a percentage of the face value: 98.5 on a face of 1000 is 985 per unit.
  const double clean = marketdata::ValueIntermediateRounding && Amount > 0
                           ? HalfUp(2, Price * Face / 100 * Amount) / Amount
                           : Price * Face / 100;
  // The sum is converted from the face currency to the trading currency and cut by the discount in
  // percent. With equal rates, 985 clean plus 12 accrued at a discount of 10 gives 997 x 0.9 =
  // 897.3. RateCurr must not be 0.
  return (1 - Discount / 100) * ((clean + accrued) * RateFace / RateCurr);
}

double TmdlPositions::GetUnitValue(TVyxRecord* SecRow, int SettleDays, double Price, double Discount,
                                   double Amount) {
  // Outside quote basis F the price is already money per unit, so face value, accrued interest and
  // currency rates are left out and only the discount applies.
  if (table::AsChar(SecRow, ColumnOf(SecRow, "QUOTEBASIS")) != u'F') return (1 - Discount / 100) * Price;
  TVyxRecord* accIntRow = nullptr;
  risk::TSecAccIntTable* accInt = fDomainBuilder ? fDomainBuilder->SecAccInt() : nullptr;
  // A negative SettleDays means that no dated row is looked up. Face value and accrued interest
  // then both come from the security itself; the two are always taken from the same row.
  if (SettleDays >= 0 && accInt && accInt->Table())
    accIntRow = accInt->Find(CellOrNull(SecRow, ColumnOf(SecRow, "SECCODE")), Variant(SettleDays));
  double face, accrued;
  if (accIntRow) {
    face = table::AsDouble(accIntRow, accInt->cFaceValue);
    accrued = table::AsDouble(accIntRow, accInt->cAccrued);
  } else {
    face = table::AsDouble(SecRow, ColumnOf(SecRow, "FACEVALUE"));
    accrued = table::AsDouble(SecRow, ColumnOf(SecRow, "ACCRUEDINT"));
  }
  VYX_ASSERT(fCurrencies, "The positions module has no currencies");
  const double rateFace = fCurrencies->GetRate(CellOrNull(SecRow, ColumnOf(SecRow, "FACEUNIT")));
  const double rateCurr = fCurrencies->GetRate(CellOrNull(SecRow, ColumnOf(SecRow, "CURRENCYID")));
  return FaceUnitValue(Price, face, accrued, rateFace, rateCurr, Discount, Amount);
}

// External and basket REPO are valued from the security's market price, CCP REPO from a rate of
// its asset. A value of 0 is treated as lacking data in both cases, so a caller gets either a
// non-zero value or an exception.
double TmdlPositions::GetRepoUnitValue(risk::TCommissionManager::TCcpRepoFlag RepoFlag, TVyxRecord* SecRow,
                                       int SettleDays, double Discount, double Amount) {
  switch (RepoFlag) {
    case risk::TCommissionManager::rfExtRepo:
    case risk::TCommissionManager::rfBktRepo: {
      TVyxColumn* marketPrice = ColumnOf(SecRow, "MARKETPRICE");
      const double value = marketPrice && !SecRow->GetIsNullC(marketPrice)
                               ? GetUnitValue(SecRow, SettleDays, table::AsDouble(SecRow, marketPrice), Discount,
                                              Amount)
                               : 0.0;
      // Catches more than a missing or null price: a price of 0 or a discount of 100 percent also
      // ends in 0 and is reported the same way.
      if (value == 0)
        throw risk::ELackOfData(rtl::Format("MarketPrice is not defined for sec=%s on board=%s",
                                            table::AsString(SecRow, ColumnOf(SecRow, "SECCODE")),
                                            table::AsString(SecRow, ColumnOf(SecRow, "SECBOARD"))));
      return value;
    }
    case risk::TCommissionManager::rfCcpRepo: {
      connection::TIvraManager* manager = IvraManager();
      VYX_ASSERT(manager && fDomainBuilder, "The positions module has no session");
      // Negative settle days count as 0, so the rate is never asked for a day before the trade
      // session.
      const rtl::TDateTime date = manager->TradeSessionDate() + std::max(SettleDays, 0);
      const QString asset = table::AsString(SecRow, ColumnOf(SecRow, "ASSET"));
      // The security's own decimals; the record's display decimals start
      // unset (-1), which would round to tens.
      TVyxColumn* decimalsColumn = ColumnOf(SecRow, "DECIMALS");
      const int decimals = decimalsColumn ? table::AsInteger(SecRow, decimalsColumn) : SecRow->Decimals();
      risk::TAssetsTable* assets = fDomainBuilder->Assets();
      double value;
      // A percent-risk table with the pure price column is preferred because it can answer for the
      // settlement date; the assets table holds one central rate per asset.
      if (risk::TPercentRiskTable* indicative = fDomainBuilder->PercentRisk(); indicative && indicative->cPurePrice) {
        value = HalfUp(decimals, (1 - Discount / 100) * indicative->GetRcRub(asset, date));
      } else {
        TVyxRecord* assetRow = assets ? assets->Find(asset) : nullptr;
        if (!assetRow) throw risk::ELackOfData(rtl::Format("ASSET is not found for asset=%s", asset));
        if (!assets->cCentralRate || assetRow->GetIsNullC(assets->cCentralRate))
          throw risk::ELackOfData(rtl::Format("RcRub not specified in ASSETS for asset=%s", asset));
        value = HalfUp(decimals, table::AsDouble(assetRow, assets->cCentralRate));
      }
      const QString currency = table::AsString(SecRow, ColumnOf(SecRow, "CURRENCYID"));
      if (currency != marketdata::BASE_CURR && assets) {
        // For a security in another currency the value, rounded once already, is divided by the
        // cross rate and rounded again: 1234.57 at a rate of 80 is 15.432125, or 15.43 with two
        // decimals. The test on the rate keeps the division defined.
        const double rate = assets->CrossRate(assets->Find(currency), 1.0);
        if (rate > 0) value = HalfUp(decimals, value / rate);
      }
      // Checked after rounding, so a rate too small for the security's decimals also counts as
      // missing: 0.004 with two decimals becomes 0.
      if (value == 0)
        throw risk::ELackOfData(rtl::Format("RcRub = 0 for asset=%s, date=%s", asset, rtl::DateToStr(date)));
      return value;
    }
    case risk::TCommissionManager::rfNormal:
      break;
  }
  throw rtl::Exception(QStringLiteral("Can't calculate REPO price for non-REPO order"));
}

// Counts the days after Date1 up to and including Date2, each over the length of its own calendar
// year. From 30 December of a common year to 2 January of a leap year that is 1/365 + 2/366, about
// 0.0082. If Date2 is not later than Date1 the result is 0, never negative.
double TmdlPositions::YearFraction(rtl::TDateTime Date1, rtl::TDateTime Date2) {
  double c = Date1 + 1;
  const double d = Date2 + 1;
  double sum = 0;
  while (d > c) {
    int year, month, day;
    rtl::DecodeDate(c, year, month, day);
    // The piece ends at the next 1 January or at the end of the period, whichever is first. The
    // last piece ends exactly at d, which ends the loop.
    const double e = std::min(rtl::EncodeDate(year + 1, 1, 1), d);
    sum += std::trunc(e - c) / (rtl::IsLeapYear(year) ? 366.0 : 365.0);
    c = e;
  }
  return sum;
}

// Three things must hold: the order clears through a collateral account, commission is taken from
// the order's own bank account, and a COMT position in the base currency exists there.
bool TmdlPositions::AffectsTPlusCommission(const risk::TRMOrder& Order) {
  const Variant clearing = GetClearingAccount(Order.FirmID, Order.Account, Order.SettleCode());
  if (!IsCollateralAccount(Order.FirmID, clearing)) return false;
  Variant bank = Order.BankAccID;
  // Without the column or a row for the account, commission is assumed to come from the order's
  // own bank account. A different commission account ends the test at once.
  if (fBankAccs && fBankAccs->Table() && fBankAccs->cCommissionBankAcc)
    if (TVyxRecord* row = fBankAccs->Find(Order.BankAccID)) {
      bank = row->GetDataC(fBankAccs->cCommissionBankAcc);
      if (!rtl::VarSameValue(bank, Order.BankAccID)) return false;
    }
  // Only the existence of the position row matters, not its amount.
  return fPositions && fPositions->Table() &&
         fPositions->Find(Order.FirmID, bank, QStringLiteral("COMT"), marketdata::BASE_CURR) != nullptr;
}

}  // namespace edition
