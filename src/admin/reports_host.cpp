// The reports module's host over the program's main window: its services,
// the access manager, the task dialog, the confirmation, the facade and the
// mass-execution dialog.
#include <QPointer>

#include "admin/reports_module.h"
#include "connection/library/jobs.h"
#include "connection/session/facade.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/tables/param_refs.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/user_profile.h"
#include "marketdata/description/iface.h"
#include "shell/main_window.h"
#include "table/params.h"
#include "table/table.h"
#include "table/view.h"
#include "transactions/confirmation.h"
#include "transactions/engine_dialog.h"
#include "transactions/mass_execution.h"

namespace admin {

namespace {

// Carries one completion handler to the job's end and then goes.
class TReportJobRelay : public QObject {
public:
  // The handler is moved in, so the relay is its one holder until the job completes. A relay
  // serves a single job.
  explicit TReportJobRelay(IReportsHost::TJobDone aDone) : fDone(std::move(aDone)) {}
  // The handler is moved to a local before it runs, so the call no longer depends on the relay's
  // own field. A null Job is reported as a failure with null parameters and an empty error text.
  void Done(QObject*, connection::TZarelJob* Job) {
    // A job of another kind casts to null, so a handler must be ready for null parameters even
    // when the job succeeded.
    auto* paramed = dynamic_cast<connection::TZarelParamedJob*>(Job);
    const bool ok = Job && Job->Success();
    IReportsHost::TJobDone done = std::move(fDone);
    deleteLater();
    if (done) done(ok, paramed ? paramed->Params() : nullptr, Job ? Job->ErrorMsg() : QString());
  }

private:
  IReportsHost::TJobDone fDone;
};

// Adapts the main window to the interface the reports module works through. The window may be
// destroyed before this object, so each call tests it again and falls back to a neutral answer
// such as an empty string, 0, false or mrCancel.
class TMainWindowReportsHost : public IReportsHost {
public:
  explicit TMainWindowReportsHost(shell::TfmBaseMain* aMain) : fMain(aMain) {}

  QString ActiveDisplayCode() override {
    // Display and context may each be absent. The result is then an empty code, which the module's
    // window sets match with nothing.
    table::IVyxDisplay* display = fMain ? fMain->ActiveDisplay() : nullptr;
    rtl::Ref<table::IVyxContext> context = display ? display->GetContext() : nullptr;
    return context ? context->GetCode() : QString();
  }
  // A result of 0 equals no instrument letter, so a caller comparing with a letter simply gets
  // false.
  char16_t InstrumentType(table::TVyxRecord* Row) override { return fMain && Row ? fMain->GetInstrumentType(Row) : 0; }
  // A deployment without the group has no members of it.
  bool MemberOf(const QString& Group) override {
    return foundation::AccessManager().HasGroup(Group) && foundation::AccessManager().MemberOf(Group);
  }
  bool AmI(const QString& Role) override { return foundation::AccessManager().AmI(Role); }
  int Ask(const QString& Message, const QString& Details, int Kind, const QList<int>& Buttons,
          const QStringList& Captions) override {
    // The first button listed doubles as the fallback answer, so callers should put the harmless
    // choice first. An empty list falls back to mrOk.
    const int fallback = Buttons.isEmpty() ? int(forms::mrOk) : Buttons.first();
    // Custom captions need the fuller task dialog. Both branches pass the same buttons, kind and
    // fallback, so the choice of dialog does not change the set of answers.
    if (Captions.isEmpty())
      return forms::TaskMessageDlgFor(fMain, Message, forms::TMsgDlgTypeEx(Kind), Buttons, 0, fallback, nullptr,
                                      Details);
    return forms::ExecuteTaskDialog(fMain, QString(), Details, Buttons, Captions, nullptr, nullptr, Message, QString(),
                                    forms::TMsgDlgTypeEx(Kind), nullptr, 0, fallback, nullptr);
  }
  bool Confirm(const QString& Text, const QString& Transaction, const table::TVyxParams* Params, bool Force) override {
    transactions::TConfirmFlags flags;
    if (Force) flags.Include(transactions::cfForce);
    return transactions::ConfirmTransactionOk(fMain, Text, Transaction, Params, flags);
  }
  // Runs a transaction without a dialog. When the window is gone nothing is started and Done is
  // not called, so callers must not count on the callback.
  void ExecuteNoUI(const QString& Transaction, const table::TVyxParams* Params, TJobDone Done) override {
    if (!fMain) return;
    // Parameters whose names begin with "$" steer the program and are never sent.
    table::TVyxParams sent;
    // Copies the parameters one by one and leaves the caller's set untouched. From "$MODE" and
    // "FIRMID" only "FIRMID" is copied, and a null Params gives an empty set.
    for (int i = 0; Params && i < Params->Count(); ++i)
      if (!Params->GetItem(i)->Name().startsWith(u'$')) sent.Add()->Assign(Params->GetItem(i));
    if (!Done) {
      fMain->ExecuteNoUI(Transaction, &sent);
      return;
    }
    auto* relay = new TReportJobRelay(std::move(Done));  // frees itself when the job completes
    // As a child of the window, the relay is destroyed with it if the job has not completed by
    // then.
    relay->setParent(fMain);
    fMain->ExecuteNoUI(Transaction, &sent, connection::TZarelJobDoneEvent(relay, &TReportJobRelay::Done));
  }
  void ShowJobError(const QString& Text, const QString& Error) override {
    forms::TaskMessageDlgFor(fMain, Text, forms::mtError, {forms::mrOk}, 0, forms::mrOk, nullptr, Error);
  }
  int OpenDialog(const QString& ClassName, table::TVyxParams* Params, transactions::TDialogMode Mode,
                 const std::function<void(QObject* Dialog)>& Prepare) override {
    // The class name is looked up before anything is created. An unregistered name gives the same
    // answer as a user's cancel.
    if (!fMain || !transactions::FindTransactionDialogClass(ClassName)) return forms::mrCancel;
    transactions::TdlgBaseHB* dialog =
        transactions::CreateHBDialog(ClassName, fMain, fMain->IvraManagerObject(), fMain->MainStore(),
                                     fMain->ValueSets(), Mode, fMain->CurrentMarket());
    // Prepare gets the dialog before its parameters are restored, so whatever it sets up is in
    // place when RestoreParams runs. Showing the dialog comes last because it blocks until the
    // dialog closes.
    if (Prepare) Prepare(dialog);
    dialog->RestoreParams(Params);
    return dialog->ShowModal();
  }
  void ExecutePacket(const QString& Transaction, std::vector<std::unique_ptr<table::TVyxParams>> Sets) override {
    if (!fMain) return;
    transactions::TdlgMultipleExecute dialog(fMain, fMain->IvraManagerObject());
    // Ownership of each set passes to the dialog's list, which must be filled before Execute.
    for (auto& set : Sets) dialog.TransList().push_back(std::move(set));
    dialog.Execute(Transaction, true);
  }
  int ShowReportViewer(bool FromSentReports, bool Active, char16_t ReportType, table::TVyxParams* Params) override {
    // Until a viewer factory has been assigned, the call answers mrCancel.
    return ReportViewer() ? ReportViewer()(FromSentReports, Active, ReportType, Params) : int(forms::mrCancel);
  }
  void CheckActionPresence(controls::TVyxContextAction* Action, bool Present) override {
    if (fMain && Action) fMain->CheckActionPresence(Action, Present);
  }
  QString UserID() override { return Facade() ? Facade()->UserID() : QString(); }
  QString FirmID() override { return Facade() ? Facade()->FirmID() : QString(); }
  bool TradingMarkets() override {
    marketdata::TZarelIface* market = Facade() ? Facade()->Market() : nullptr;
    if (!market) return false;
    // Clearing is left out of the test, so an interface whose only market type is clearing gives
    // false.
    for (int m = 0; m < table::kMarketTypeCount; ++m)
      if (m != table::mktClearing && market->MarketType().Contains(table::TVyxMarketType(m))) return true;
    return false;
  }
  bool HasTransaction(const QString& Name) override { return Facade() && Facade()->FindTransaction(Name); }
  uint32_t FirmType() override { return foundation::AccessManager().FirmType(); }
  void LoadTable(const QString& Table) override {
    if (Facade()) Facade()->LoadTable(Table, nullptr, true, {}, marketdata::tltLoad, 0);
  }
  void AddPendingTable(const QString& Table) override {
    // The list is shared with the window, and a name already in it is not added twice.
    if (fMain && fMain->PendingTables() && !fMain->PendingTables()->contains(Table)) fMain->PendingTables()->append(Table);
  }
  bool TableInUse(table::TVyxTable* Table) override {
    // One view with a nonzero Info is enough. A null table or one without views is not in use.
    for (int i = 0; Table && i < Table->Views()->Count(); ++i)
      if (Table->Views()->GetItem(i)->Info() != 0) return true;
    return false;
  }
  void PrepareTraderWithdrawParams(table::TVyxParams* Params, const QString& ParamName) override {
    if (fMain) fMain->PrepareTraderWithdrawParams(Params, ParamName);
  }
  void ResolveParams(table::TVyxParams* Params, table::TVyxRecord* Row) override {
    if (!Params) return;
    // Values from the row are loaded before the defaults are resolved. Without a row the first
    // step is skipped and the defaults are still resolved.
    if (Row) foundation::LoadParamsFromRecord(Params, Row, false);
    if (fMain) fMain->ResolveParamDefaults(Params, fMain->GlobalParams());
  }
  bool SignalReplay() override {
    // A settings manager of another class casts to null, and replay then counts as off.
    auto* settings = dynamic_cast<foundation::THBSettingsManager*>(foundation::SettingsManager());
    foundation::THBProfile* profile = settings ? settings->Profile() : nullptr;
    return profile && profile->SignalSettings().Replay;
  }

private:
  connection::TIvraManager* Facade() const { return fMain ? fMain->IvraManagerObject() : nullptr; }

  // QPointer turns null when the window is destroyed, which is what the tests of fMain rely on.
  QPointer<shell::TfmBaseMain> fMain;
};

}  // namespace

// Returns a reference to one shared factory so that other code can assign it. It is empty until
// then.
TReportViewerFactory& ReportViewer() {
  static TReportViewerFactory factory;
  return factory;
}

// Gives null when the object is not the program's main window, so the caller must test the result
// before using it.
std::unique_ptr<IReportsHost> MainWindowReportsHost(QObject* MainWindow) {
  auto* main = qobject_cast<shell::TfmBaseMain*>(MainWindow);
  if (!main) return nullptr;
  return std::make_unique<TMainWindowReportsHost>(main);
}

}  // namespace admin
