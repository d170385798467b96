/*
 * Keeps one list of dialog openings for the whole program. DisplayParams copies the parameters,
 * and CanShow logs that copy and refuses to show the dialog, so the copy has to be made first.
 */
#include "edition/recording_dialog.h"

namespace edition {
namespace {

std::vector<TRecordedDialog>& Log() {
  static std::vector<TRecordedDialog> log;
  return log;
}

}  // namespace

TdlgRecordingStandIn::TdlgRecordingStandIn(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {}

void TdlgRecordingStandIn::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  if (!Params) return;
  // A new object each time, because entries already logged share the earlier one.
  fShown = std::make_shared<table::TVyxParams>();
  fShown->Assign(Params);
}

void TdlgRecordingStandIn::CanShow(bool& Accept) {
  Log().push_back({DialogClass().ClassName(), Mode(), fShown});
  Accept = false;
}

const std::vector<TRecordedDialog>& RecordedDialogs() { return Log(); }

void ClearRecordedDialogs() { Log().clear(); }

void RegisterRecordingDialog(const QString& ClassName) {
  transactions::RegisterHBDialog<TdlgRecordingStandIn>(ClassName);
}

}  // namespace edition
