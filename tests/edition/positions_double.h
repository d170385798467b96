// A positions module for the edition's tests: deposit accounts, discounts and
// percent-risk rates are what the test puts in.
#pragma once

#include <QHash>
#include <QSet>
#include <QStringList>

#include "edition/positions_services.h"
#include "rtl/exceptions.h"
#include "table/record_helpers.h"

namespace edition_test {

class PositionsDouble : public edition::IPositionsServices {
public:
  PositionsDouble() { edition::SetPositionsServices(this); }
  ~PositionsDouble() override { edition::SetPositionsServices(nullptr); }

  bool IsDepositAccount(const rtl::Variant& FirmID, const rtl::Variant& Account) override {
    return DepositAccounts.contains(FirmID.ToString() + "/" + Account.ToString());
  }
  double DefaultCcpRepoDiscount(table::TVyxRecord* SecRow) override {
    return Discounts.value(table::AsString(SecRow, QStringLiteral("ASSET")), 0);
  }
  // An asset without a rate here makes the lookup fail, as a missing percent-risk row does.
  double GetRcRub(const QString& Asset, rtl::TDateTime) override {
    if (!RcRub.contains(Asset)) throw rtl::Exception(QStringLiteral("No percent-risk rate of ") + Asset);
    return RcRub.value(Asset);
  }

  // The benchmark's value, recorded with the date asked; 0 for an unknown one.
  double GetBenchmarkValue(bool ExtRepo, const QString& Benchmark, rtl::TDateTime SettleDate) override {
    BenchmarkAsks << (ExtRepo ? "ext:" : "") + Benchmark;
    return Benchmarks.value(Benchmark, 0);
  }

  QSet<QString> DepositAccounts;  // "FIRMID/ACCOUNT"
  QHash<QString, double> Discounts;
  QHash<QString, double> RcRub;
  QHash<QString, double> Benchmarks;
  QStringList BenchmarkAsks;
};

}  // namespace edition_test
