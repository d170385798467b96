// What the edition asks of its positions module: deposit accounts, the
// default CCP REPO discount of a security and the percent-risk rate of an
// asset. The module installs itself when it starts; until then the calls
// fail the assertion, never answer silently.
#pragma once

#include <QString>

#include "rtl/date_time.h"
#include "rtl/variant.h"
#include "table/table.h"

namespace edition {

class IPositionsServices {
public:
  virtual ~IPositionsServices() = default;
  // The user's own firm when FirmID is empty or null.
  virtual bool IsDepositAccount(const rtl::Variant& FirmID, const rtl::Variant& Account) = 0;
  // In percent, from the asset's ASSETS row; 0 when the asset is missing there.
  virtual double DefaultCcpRepoDiscount(table::TVyxRecord* SecRow) = 0;
  // The asset's RCRUB for a settlement date from the percent-risk table;
  // raises an rtl::Exception when the table cannot answer.
  virtual double GetRcRub(const QString& Asset, rtl::TDateTime SettleDate) = 0;
  // The value of a benchmark for a deal of that REPO kind (external REPO
  // when ExtRepo) settling at SettleDate.
  virtual double GetBenchmarkValue(bool ExtRepo, const QString& Benchmark, rtl::TDateTime SettleDate) = 0;
};

// Borrowed; nullptr removes the module.
void SetPositionsServices(IPositionsServices* Services);
IPositionsServices& PositionsServices();
// Whether a module is installed: the row observers of the refresh ask first,
// since a session may stream before the module starts.
bool PositionsServicesInstalled();

}  // namespace edition
