// Stands in for an edition transaction dialog whose class has not landed yet:
// registered under that class name, it records the class asked for, the mode
// and the parameters it was opened with, and closes without showing itself
// (answering cancel), so that the main window's choice of dialog can run and
// be checked end to end. A real dialog registered under the name replaces it.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "table/params.h"
#include "transactions/engine_dialog.h"

namespace edition {

struct TRecordedDialog {
  QString ClassName;
  transactions::TDialogMode Mode = transactions::dmEnter;
  // The parameters shown, copied; empty when none were given.
  std::shared_ptr<table::TVyxParams> Params;
};

class TdlgRecordingStandIn : public transactions::TdlgBaseHB {
public:
  explicit TdlgRecordingStandIn(const transactions::TTransactionDialogArgs& Args);

  void DisplayParams(table::TVyxParams* Params) override;
  void CanShow(bool& Accept) override;

private:
  std::shared_ptr<table::TVyxParams> fShown;
};

// Every opening since the last ClearRecordedDialogs, oldest first.
const std::vector<TRecordedDialog>& RecordedDialogs();
void ClearRecordedDialogs();

// Registers the stand-in under ClassName.
void RegisterRecordingDialog(const QString& ClassName);

}  // namespace edition
