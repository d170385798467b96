// The securities edition's unified-limit provider: the domain and the wealth
// of a bank account built from the positions module's tables (the securities
// held on the clearing accounts, the money positions by group), each new
// calculator filled with the account's limits, extra effects, encumbrances
// and active orders, and order rows of the trading system read into orders.
// Also the wealth builder that reads risk-management holdings kept per
// depository account. The positions module hands providers out (NewProvider);
// the calculators of the edition make their own on it.
// User-interface thread only. A provider borrows the module, which outlives it.
#pragma once

#include <memory>

#include "risk/trading/model_builders.h"
#include "risk/trading/model_provider.h"

namespace edition {

class TmdlPositions;
class TUTLOrderHandler;

class TUTLProvider : public risk::TRMProvider {
public:
  explicit TUTLProvider(TmdlPositions* aOwner, QObject* aParent = nullptr);
  ~TUTLProvider() override;

  // Fills the order's settlement code and leg dates from an order or
  // negotiated-deal row: the row's code (the security's without the column),
  // its settle date, an open-date REPO's second and third dates, else the
  // first date plus the REPO term.
  static void SettleDatesOfRow(risk::TRMOrder* Order, table::TVyxRecord* Row, const risk::TRMOrdersColumns& Columns);

protected:
  void BuildDomain(risk::TRMDomain* aDomain) override;
  void BuildWealth(risk::TRMWealth* aWealth) override;
  // ELackOfData for an unknown bank account or a missing UTSL position; the
  // caller frees the half-filled calculator.
  void PopulateCalculator(risk::TRMCalculator* Calc, risk::PRMHandlingParams Params) override;
  void LoadOrder(risk::TRMCalculator* Calc, risk::TRMOrder* Order, table::TVyxRecord* Row,
                 const risk::TRMOrdersColumns& Columns, bool FromTradingSystem,
                 const risk::TRMOrderSettleDateProc& GetSettleDate) override;
  risk::TRMOrderHandler* GetHandler() override;

private:
  // Securities on the clearing accounts of the wealth's bank account.
  void GatherHoldings(risk::TRMWealth* Wealth);
  // Money of the bank account by position group.
  void GatherPositions(risk::TRMWealth* Wealth);

  TmdlPositions* fOwner;
  std::unique_ptr<TUTLOrderHandler> fHandler;
};

// The wealth builder of the stock market whose risk-management holdings may
// be kept per depository account: such rows are booked on every trading
// account of that depository account and use.
class TRMDepoWealthBuilder : public risk::TRMWealthBuilder {
public:
  TRMDepoWealthBuilder(TmdlPositions* aOwner, connection::TIvraManager* aManager);

  // ELackOfData naming the table, the row's asset and account, its date and
  // today for a row dated in the past; the wealth keeps what came before.
  void LoadEntries(risk::TRmBaseTable* aTable, risk::TRMWealth* aWealth) override;

private:
  TmdlPositions* fOwner;
};

}  // namespace edition
