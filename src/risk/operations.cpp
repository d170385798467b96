/*
 * Fills operation records and gathers them into transactions. Each builder overwrites all fields
 * of its record, so one object can be filled again for the next operation without leftovers, and
 * the transaction keeps its own copy of what it is given.
 */
#include "risk/operations.h"

#include "risk/risk_consts.h"
#include "risk/wealth.h"

namespace risk {

void TRMOperation::AddCollateral(const QString& aAccount, const QString& aAsset, double aUnits) {
  Command = cmAddCollateral;
  Options = {opCentralClearing};
  Account = aAccount;
  Subject = aAsset;
  Payment = BASE_CURR;
  Shift = 0;
  PosType = TRMWealth::kDefaultPosType;
  Units = aUnits;
  Money = 0;
}

void TRMOperation::AlterPosition(const QString& aAccount, const QString& aAsset, int aShift, QChar aPosType,
                                 double aUnits) {
  Command = cmRegisterTrade;
  Options = {opCentralClearing};
  Account = aAccount;
  Subject = aAsset;
  Payment = BASE_CURR;
  Shift = aShift;
  PosType = aPosType;
  Units = aUnits;
  Money = 0;
}

void TRMOperation::RegisterOrder(const QString& aAccount, TRMOptions aOptions, const QString& aSubject,
                                 const QString& aPayment, int aShift, QChar aPosType, double aUnits, double aMoney) {
  Command = cmRegisterOrder;
  Options = aOptions;
  Account = aAccount;
  Subject = aSubject;
  Payment = aPayment;
  Shift = aShift;
  PosType = aPosType;
  Units = aUnits;
  Money = aMoney;
}

int TRMTransaction::Add(const TRMOperation& aItem) {
  fItems.push_back(aItem);
  // Only the stored copy gets the default; the caller's record keeps its null type. Forecasts keep
  // units by letter, so a null type would open an entry of its own beside 'D'.
  if (fItems.back().PosType.isNull()) fItems.back().PosType = TRMWealth::kDefaultPosType;
  return Count() - 1;
}

}  // namespace risk
