/*
 * Offers the action that opens the SMA limits editor and ties it to the session's rights. The
 * constructor registers the dialog class before it loads the action catalogue from a built-in JSON
 * resource, then gives the action its handler. Once the data handlers are initialised, a broadcast
 * narrows the action's access to sessions that have the editor's tables. Executing it hands the
 * context's parameters to the main window, which finds the dialog by class name.
 */
#include "admin/sma_limits_module.h"

#include <QFile>

#include "admin/sma_limits_dialog.h"
#include "controls/actions/context_action.h"
#include "foundation/application/broadcasts.h"
#include "foundation/rights/access_manager.h"
#include "rtl/exceptions.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "table/params.h"
#include "table_actions/context.h"
#include "transactions/transaction_dialog.h"

// Q_INIT_RESOURCE may not be used inside a namespace, so this wrapper stays at global scope.
static void InitSmaLimitsActionResources() { Q_INIT_RESOURCE(sma_limits_actions); }

namespace admin {

namespace {

QByteArray SmaLimitsCatalogue() {
  InitSmaLimitsActionResources();
  QFile file(QStringLiteral(":/admin/sma_limits_actions.json"));
  VYX_ASSERT(file.open(QIODevice::ReadOnly), "the SMA limits catalogue resource is missing");
  return file.readAll();
}

}  // namespace

TmdlSMALimits::TmdlSMALimits(QObject* Owner) : TmdlHBBaseActions(Owner) {
  setObjectName(QStringLiteral("mdlSMALimits"));
  TdlgTransSMALimits::Register();
  shell::LoadActionCatalogue(SmaLimitsCatalogue(), this, *Actions());
  if (controls::TVyxContextAction* action = SMALimits())
    action->OnExecute = [this](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
      SMALimitsExecute(Sender, Context);
    };
}

TmdlSMALimits::~TmdlSMALimits() = default;

controls::TVyxContextAction* TmdlSMALimits::SMALimits() const {
  return qobject_cast<controls::TVyxContextAction*>(shell::FindMainAction(*Actions(), QStringLiteral("SMALimits")));
}

void TmdlSMALimits::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  TmdlHBBaseActions::HandleBroadcast(Broadcast);
  // The base class has already had the broadcast; other reasons change nothing here.
  if (Broadcast->Reason() != foundation::irInitializeDataHandlers) return;
  controls::TVyxContextAction* action = SMALimits();
  if (!action) return;
  foundation::TAccessManager& access = foundation::AccessManager();
  // Both conditions must hold: a right to the action does not help when the session lacks the
  // tables.
  access.UpdateAccessible(action, TdlgTransSMALimits::Available() && access.Accessible(action));
}

void TmdlSMALimits::SMALimitsExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  auto* main = qobject_cast<shell::TfmBaseMain*>(BaseMainForm());
  if (!main) return;
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  main->ExecuteTransactionDialog(
      transactions::FindTransactionDialogClass(QString::fromLatin1(TdlgTransSMALimits::kClassName)), params,
      transactions::dmEnter);
}

}  // namespace admin
