/*
 * Connects the settlement reports to the main window's browse actions and to the edition profile's
 * options. The options are read from the profile on each call, and without a profile each of them
 * counts as off.
 */
#include "edition/reports_kv.h"

#include "controls/actions/display_actions.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "edition/edition_startup.h"
#include "rtl/exceptions.h"
#include "table/params.h"

namespace edition {

namespace {

// The main window's browse action of that name: its own list first, then
// any action it owns (the edition's catalogue lives in a list of its own).
controls::TVyxBrowseAction* MainBrowseAction(const char* Name, const char* Missing) {
  TfmMain* main = TfmMain::MainFormInstance();
  const QString name = QString::fromLatin1(Name);
  controls::TVyxBrowseAction* action = main ? qobject_cast<controls::TVyxBrowseAction*>(main->MainAction(name)) : nullptr;
  if (!action && main) action = main->findChild<controls::TVyxBrowseAction*>(name);
  // The assertion also covers a missing main window, since the action is null then too.
  VYX_ASSERT(action, Missing);
  return action;
}

}  // namespace

TmdlReportsKV::TmdlReportsKV(QObject* Owner) : admin::TmdlReports(Owner) {}

controls::TVyxBrowseAction* TmdlReportsKV::UsTrades() { return MainBrowseAction("USTrades", "Where are UsTrades now?"); }

controls::TVyxBrowseAction* TmdlReportsKV::MarginCalls() {
  return MainBrowseAction("MarginCalls", "Where are MarginCalls now?");
}

controls::TVyxBrowseAction* TmdlReportsKV::Positions() {
  return MainBrowseAction("Positions", "Where are Positions now?");
}

controls::TVyxBrowseAction* TmdlReportsKV::SecAccountPos() {
  return MainBrowseAction("SecAccountPos", "Where are SecAccountPos now?");
}

// The row plays no part: the same action serves every row.
controls::TVyxContextAction* TmdlReportsKV::SignalReportsAction(table::TVyxRecord*) {
  return ContextAction("ReceivedReports");
}

bool TmdlReportsKV::CheckUsTradeDates() {
  TKVProfile* profile = EditionProfile();
  return profile && profile->CheckUsTradeDates;
}

bool TmdlReportsKV::UrgentUsTrades() {
  TKVProfile* profile = EditionProfile();
  return profile && profile->UrgentUsTrades;
}

bool TmdlReportsKV::SignalReportsEnabled() {
  TKVProfile* profile = EditionProfile();
  // The cast gives null when the profile holds signal settings of another kind, and the signal
  // then counts as disabled.
  auto* signalMenu = profile ? dynamic_cast<TKVSignalSettings*>(&profile->SignalSettings()) : nullptr;
  return signalMenu && signalMenu->SignalReports && signalMenu->SignalReports->Enabled;
}

bool TmdlReportsKV::SeparateAdminReports() {
  TKVProfile* profile = EditionProfile();
  // Administrators' reports follow the profile's option for negotiated deals.
  return profile && profile->SeparateNegdeals;
}

void TmdlReportsKV::GatherAdminParams(table::TVyxParams* Params, const rtl::Variant& FirmID) {
  // The inherited parameters come first, so the FIRMID put below replaces any they hold. The main
  // window adjusts the set last and therefore sees the final firm.
  admin::TmdlReports::GatherAdminParams(Params, FirmID);
  if (!Params) return;
  Params->Put(QStringLiteral("FIRMID"), FirmID);
  if (TfmMain* main = TfmMain::MainFormInstance()) main->AdjustUserFirmID(Params);
}

void RegisterReportsKV() {
  RegisterFormClass(QStringLiteral("TmdlReportsKV"), [](QObject* Owner) -> QObject* {
    auto* module = new TmdlReportsKV(Owner);  // owned by Owner
    // Creation is completed here, after the constructor has returned, and before the module is
    // handed out.
    module->CompleteCreation();
    return module;
  });
}

}  // namespace edition
