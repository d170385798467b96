// The unified-limit calculator of one settlement (bank) account of a firm. The
// provider creates it on a domain, loads a wealth into it, adds client-specific
// parameters, the account's active orders and extra amounts; the order handler
// then asks what-if questions: register an order as a transaction, Calculate,
// withdraw it again as another transaction. Each operation updates only the
// positions, compounds and discounts it touches (accounts.h, positions.h); the
// running total is kept incrementally and rounded for the answer.
// Withdrawing the operations of a transaction, as a transaction of their own,
// undoes every state, limit and discount. The valuation effect of orders
// depends on the units in force, so it is undone exactly when the withdrawal
// follows its registration with nothing between, and when the transaction does
// not mix orders with trades of one position (its orders were valued against
// units its own trades had moved).
// Borrows the domain and the wealth. User-interface thread only.
// When an operation raises, the operations of the transaction before it stay
// applied, the running values of the transaction are still reset, and the one
// that raised has changed nothing.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "risk/accounts.h"
#include "risk/operations.h"
#include "risk/valuation.h"
#include "risk/wealth.h"

namespace foundation {
class StringList;
}

namespace risk {

enum TRMCalculationMode : uint8_t {
  rcmNormal = 0,
  rcmProvision = 1,  // Calculate includes the encumbrance
};

struct TRMAccountKey {
  using Key = QString;
  static int Compare(const TRMAccount& Item, const QString& aCode) { return CompareCode(Item.Account(), aCode); }
};

class TRMCalculator : public TRMCalculatorBase {
public:
  struct TEstimation {
    double RunningAmount = 0;  // valuation change of the orders of the current transaction
    double RunningEffect = 0;  // its effect on the limit
    double OverallEffect = 0;  // the order effects booked so far
  };

  TRMCalculator(TRMDomain* aDomain, const QString& aFirmID, const QString& aNumber);
  ~TRMCalculator() override;

  const QString& FirmID() const { return fFirmID; }
  const QString& Number() const { return fNumber; }
  const TRMHandlingParams& Params() const { return fParams; }
  TRMWealth* Wealth() const { return fWealth; }
  bool DisablePercentRisk() const { return fDisablePercentRisk; }
  void SetDisablePercentRisk(bool Value) { fDisablePercentRisk = Value; }
  const std::vector<TRMExtraEffect>& ExtraEffects() const { return fExtraEffects; }
  const TEstimation& Estimation() const { return fEstimation; }
  double ComputedUTSL() const { return fComputedUTSL; }
  double Encumbrance() const { return fEncumbrance; }
  const TRMObjectList<TRMCalculator, TRMAccount, TRMAccountKey>& Accounts() const { return fAccounts; }
  int InvolvedCount() const { return static_cast<int>(fInvolved.size()); }

  // The account, created when missing.
  TRMAccount* GetAccount(const QString& aAccount);
  TRMAccount* FindAccount(const QString& aAccount) const { return fAccounts.FindKey(aAccount); }
  void ListAccounts(foundation::StringList& Accounts) const;
  // A debugging hook; writes nothing here.
  virtual void Dump() {}

  // Loads a wealth (borrowed) under the parameters (copied; the defaults when
  // none): collateral and dated balances, each a transaction of its own.
  void Populate(TRMWealth* aWealth, PRMHandlingParams aParams);
  // The changes an order handler and a provider make are virtual, so that a
  // test can record what they are asked to do.
  virtual void AddCollateral(const QString& aAccount, const QString& aAsset, double aUnits);
  virtual void AlterPosition(const QString& aAccount, const QString& aAsset, int aDays, double aUnits,
                             QChar aPosType);
  // Runs the operations in order; the transaction's running values are reset
  // at the end, also when an operation raises.
  virtual void HandleTransaction(const TRMTransaction& aTransaction);

  // Nothing for 0; the named effect grows, kept in name order.
  virtual void AddExtraEffect(const QString& aName, double aValue);
  virtual double AddEncumbrance(double aValue);
  virtual void UpdateComputedUL(double aDelta) { fComputedUTSL += aDelta; }
  // The unified limit, rounded half up to hundredths; leaves every field as it was.
  double Calculate(bool DebugDump = false);
  // What the provided collateral of the clearing member covers of a negative total.
  double GetGCPREffect() const;

  // Services of the scenario engine.
  void Involve(TRMFinishable* aObject);
  void FinishInvolved();
  void UpdateRunningEstimation(bool aWithdraw, double aValue);
  void BeginOrderEstimation();
  void EndOrderEstimation();

  // Amounts and limits the provider sets from its position tables; of them
  // the calculator itself reads only ProvidedGCPR.
  double ProvidedUTSF = 0;
  double ProvidedUTSL = 0;
  double ProvidedUTST = 0;
  double ProvidedGCPR = 0;
  double UTSLMaxLimit = 0;
  double UTSTMaxLimit = 0;
  double CONLMaxLimit = 0;
  bool UTSLMaxLimitSet = false;
  bool UTSTMaxLimitSet = false;
  bool CONLMaxLimitSet = false;
  // Counters kept for the provider.
  int ActiveOrders = 0;
  int ActiveNegdeals = 0;
  int ActiveSecTransfers = 0;
  TRMCalculationMode CalculationMode = rcmNormal;

private:
  QString fFirmID;
  QString fNumber;
  TRMHandlingParams fParams{};
  TRMWealth* fWealth = nullptr;
  bool fDisablePercentRisk = false;
  TRMKeyedList<TRMCalculator, TRMAccount, TRMAccountKey> fAccounts;
  std::vector<TRMFinishable*> fInvolved;
  TEstimation fEstimation;
  double fComputedUTSL = 0;
  double fEncumbrance = 0;
  std::vector<TRMExtraEffect> fExtraEffects;
};

}  // namespace risk
