// The changes a unified-limit calculator takes: one operation (collateral, an
// order or a trade registered or withdrawn) names an account, the asset whose
// units change and the asset paid for them; operations are grouped in
// transactions, and named extra amounts join the total beside them.
// Built by the calculator, the provider and the order handler.
#pragma once

#include <QChar>
#include <QString>
#include <cstdint>
#include <vector>

#include "rtl/enum_set.h"

namespace risk {

enum TRMCommand : uint8_t {
  cmAddCollateral = 0,
  cmRegisterOrder = 1,
  cmWithdrawOrder = 2,
  cmRegisterTrade = 3,
  cmWithdrawTrade = 4,
};

enum TRMOption : uint8_t { opCentralClearing };
using TRMOptions = rtl::EnumSet<TRMOption, uint8_t>;

struct TRMOperation {
  TRMCommand Command = cmAddCollateral;
  TRMOptions Options;
  QString Account;  // trading account
  QString Subject;  // the asset whose units change
  QString Payment;  // the asset whose amount changes the other way
  int Shift = 0;    // settlement day offset
  QChar PosType;    // position type letter
  double Units = 0;  // units of the subject
  double Money = 0;  // units of the payment asset

  // Collateral of today, centrally cleared, against the base currency.
  void AddCollateral(const QString& aAccount, const QString& aAsset, double aUnits);
  // A dated balance: a centrally cleared trade against the base currency.
  void AlterPosition(const QString& aAccount, const QString& aAsset, int aShift, QChar aPosType, double aUnits);
  void RegisterOrder(const QString& aAccount, TRMOptions aOptions, const QString& aSubject, const QString& aPayment,
                     int aShift, QChar aPosType, double aUnits, double aMoney);
};
using PRMOperation = TRMOperation*;

class TRMTransaction {
public:
  // Appends a copy of the operation, a null position type stored as 'D', and
  // returns its index.
  int Add(const TRMOperation& aItem);

  int Count() const { return static_cast<int>(fItems.size()); }
  const TRMOperation& operator[](int Index) const { return fItems.at(static_cast<size_t>(Index)); }
  auto begin() const { return fItems.begin(); }
  auto end() const { return fItems.end(); }

private:
  std::vector<TRMOperation> fItems;
};

// A named amount the provider adds to the limit.
struct TRMExtraEffect {
  QString Name;
  double Value = 0;

  static TRMExtraEffect Create(const QString& aName, double aValue) { return {aName, aValue}; }
};

}  // namespace risk
