// What the settlement dialogs ask of the reports module: whether the user
// acts as an administrator, and the parameters an administrator's
// transaction needs to act for a firm. The module installs itself for as
// long as it lives; the dialogs refuse to work without it.
// User-interface thread only.
#pragma once

#include "rtl/variant.h"
#include "table/table_fwd.h"

namespace admin {

class ISettlementReports {
public:
  virtual ~ISettlementReports() = default;
  virtual bool IsAdministrator() = 0;
  virtual void GatherAdminParams(table::TVyxParams* Params, const rtl::Variant& FirmID) = 0;
};

ISettlementReports* SettlementReports();
void SetSettlementReports(ISettlementReports* Module);

}  // namespace admin
