// The edition's reports module: the settlement reports module tied to the
// edition's main window (its unsettled-trades, margin-calls and positions
// windows), to the edition profile's report options and signal, and to the
// administrators' firm parameters. The start-up makes it as "mdlReports".
// User-interface thread only.
#pragma once

#include "admin/reports_module.h"

namespace edition {

class TmdlReportsKV : public admin::TmdlReports {
  Q_OBJECT

public:
  explicit TmdlReportsKV(QObject* Owner = nullptr);

  // The main window's browse actions; the internal assertion "Where are
  // <name> now?" when it lacks one.
  controls::TVyxBrowseAction* UsTrades() override;
  controls::TVyxBrowseAction* MarginCalls() override;
  controls::TVyxBrowseAction* Positions() override;
  controls::TVyxBrowseAction* SecAccountPos() override;
  controls::TVyxContextAction* SignalReportsAction(table::TVyxRecord* Row) override;
  bool CheckUsTradeDates() override;
  bool UrgentUsTrades() override;
  bool SignalReportsEnabled() override;
  bool SeparateAdminReports() override;
  void GatherAdminParams(table::TVyxParams* Params, const rtl::Variant& FirmID) override;
};

// Registers the class under "TmdlReportsKV" for the program block.
void RegisterReportsKV();

}  // namespace edition
