// A small domain for the calculator's tests and the way they reach inside it:
// the base currency, the currency pair and a few securities whose prices make
// risks easy to follow (face value 1, central price 100, one wide level).
#pragma once

#include <gtest/gtest.h>

#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/numeric_functions.h"
#include "risk/risk_consts.h"

namespace risk::engine_test {

struct AssetSpec {
  const char* code;
  char16_t type = u'B';  // 'C' for a currency
  double central = 100;
  bool collateral = false;
  double percent = 100;
  char16_t covered = u'Y';
  char16_t special = u'N';
  double lower = 90;   // the one level's prices
  double upper = 110;
  double floating = 0;  // floating-rate percent
};

inline TRMAsset* AddTestAsset(TRMDomain& Domain, const AssetSpec& Spec) {
  TRMAsset* asset = Domain.Assets()->Add(QString::fromLatin1(Spec.code), Spec.type, 2, 1, Spec.central,
                                         Spec.collateral, Spec.percent, 100, Spec.floating, Spec.special, Spec.covered, false);
  if (Spec.lower != 0 || Spec.upper != 0) asset->PriceRanges()->Add(1, 1e9, Spec.lower, Spec.central, Spec.upper);
  return asset;
}

// RUB, EUR and USD (currencies, collateral) and SEC (a security, not collateral).
inline void AddBasicAssets(TRMDomain& Domain) {
  AddTestAsset(Domain, {.code = "RUB", .type = u'C', .central = 1, .collateral = true, .lower = 0, .upper = 0});
  AddTestAsset(Domain, {.code = "EUR", .type = u'C', .central = 100, .collateral = true});
  AddTestAsset(Domain, {.code = "USD", .type = u'C', .central = 90, .collateral = true, .lower = 80, .upper = 100});
  AddTestAsset(Domain, {.code = "SEC"});
}

inline TRMOperation Order(const char* Account, TRMOptions Options, const char* Subject, const char* Payment,
                          int Shift, double Units, double Money, QChar PosType = u'D') {
  TRMOperation op;
  op.RegisterOrder(QString::fromLatin1(Account), Options, QString::fromLatin1(Subject), QString::fromLatin1(Payment),
                   Shift, PosType, Units, Money);
  return op;
}

// The same operations with their command turned into its withdrawal.
inline TRMTransaction Withdrawal(const TRMTransaction& Registration) {
  TRMTransaction result;
  for (TRMOperation op : Registration) {
    if (op.Command == cmRegisterOrder) op.Command = cmWithdrawOrder;
    if (op.Command == cmRegisterTrade) op.Command = cmWithdrawTrade;
    result.Add(op);
  }
  return result;
}

inline TRMTransaction OneOf(const TRMOperation& Op) {
  TRMTransaction t;
  t.Add(Op);
  return t;
}

// The position of an asset in an account (currencies live in "DEFAULT"); none when missing.
inline TRMPosition* PositionOf(const TRMCalculator& Calc, const char* Account, const char* Asset) {
  const TRMAccount* account = Calc.FindAccount(QString::fromLatin1(Account));
  if (!account) return nullptr;
  const TRMCompound* compound = account->FindCompound(QString::fromLatin1(Asset));
  return compound ? compound->FindPosition(QString::fromLatin1(Asset)) : nullptr;
}

}  // namespace risk::engine_test
