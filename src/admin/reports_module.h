// The settlement reports module: the actions on REPORTS and USTRADES that let
// a firm enter, accept, edit, view and withdraw settlement reports one by one
// or in packets, let administrators do so on a firm's behalf and let a
// custodian confirm or decline trades; the rule that decides whether an
// unsettled trade may be reported; the questions shared with the report entry
// dialog; and the signal of newly received reports. Its catalogue is the
// resource ":/admin/reports_actions.json" in the main window's format.
// The edition derives TmdlReportsKV, which ties it to its main window.
// User-interface thread only: updates, broadcasts, row handlers and job
// completions all run there.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "admin/settlement_reports.h"
#include "admin/ustrade_identity.h"
#include "marketdata/description/message.h"
#include "rtl/variant.h"
#include "table/table_fwd.h"
#include "transactions/transaction_dialog.h"
#include "windows/feature_modules.h"

namespace controls {
class TCustomDrunGrid;
class TDrunCanvas;
class TZarelGridStyles;
struct TPoint;
struct TRect;
class TVyxBrowseAction;
class TVyxContextAction;
class TVyxExecuteAction;
class TVyxSimpleAction;
}  // namespace controls
namespace table {
class TVyxActionGroup;
class IVyxContext;
}  // namespace table

namespace admin {

// The kind of a received report, decided when it is accepted.
enum TReportType : uint8_t {
  rtInvalid,
  rtSingleTrade,
  rtMultiTrade,
  rtSimple,
  rtCancelMarginCall,
  rtCancelUsTrade,
  rtEarlySettle,
  rtOpenRepo
};

// The table window set of an action: its windows are those opened by one of
// the actions listed.
using TActionSet = std::vector<controls::TVyxContextAction*>;

// True when Store has USTRADES and it has the column BANKACCID.
bool UsTradesHaveBankAccounts(table::TVyxStore* Store);
// A transfer trade: USTRADES without TRANTYPE, or TRANTYPE "344".
bool IsTranType344(table::TVyxRecord* Row);

// What the module asks of the program beyond the feature-module host; the
// main window gives it (MainWindowReportsHost), tests their own.
class IReportsHost {
public:
  virtual ~IReportsHost() = default;
  // The code of the active data window's context; empty without one.
  virtual QString ActiveDisplayCode() = 0;
  // The instrument type of the row's security; 0 when unknown.
  virtual char16_t InstrumentType(table::TVyxRecord* Row) = 0;
  // The access manager's group membership and role.
  virtual bool MemberOf(const QString& Group) = 0;
  virtual bool AmI(const QString& Role) = 0;
  // A question or message of the task dialog; the modal result of the button
  // pressed. Captions, when given, stand beside Buttons one by one.
  virtual int Ask(const QString& Message, const QString& Details, int Kind, const QList<int>& Buttons,
                  const QStringList& Captions) = 0;
  // The confirmation of a transaction (true: go on). Force asks even when
  // the user switched confirmations off.
  virtual bool Confirm(const QString& Text, const QString& Transaction, const table::TVyxParams* Params,
                       bool Force) = 0;
  // Runs Transaction without a dialog; Done (when given) is told the outcome,
  // the job's parameters and its error text.
  using TJobDone = std::function<void(bool Succeeded, const table::TVyxParams* JobParams, const QString& Error)>;
  virtual void ExecuteNoUI(const QString& Transaction, const table::TVyxParams* Params, TJobDone Done) = 0;
  // The job error of a failed transaction with Text.
  virtual void ShowJobError(const QString& Text, const QString& Error) = 0;
  // Opens the transaction dialog of ClassName with Params in Mode and shows
  // it modal; Prepare, when given, is called with the dialog before it shows.
  // The modal result; Cancel when the class is unknown.
  virtual int OpenDialog(const QString& ClassName, table::TVyxParams* Params, transactions::TDialogMode Mode,
                         const std::function<void(QObject* Dialog)>& Prepare) = 0;
  // Runs Transaction once for every set with the mass-execution dialog.
  virtual void ExecutePacket(const QString& Transaction, std::vector<std::unique_ptr<table::TVyxParams>> Sets) = 0;
  // The report viewer, modal: Retry (edit), No (withdraw), Yes (accept) or Cancel.
  virtual int ShowReportViewer(bool FromSentReports, bool Active, char16_t ReportType, table::TVyxParams* Params) = 0;
  // Presence of an action in the session (the main window's CheckActionPresence).
  virtual void CheckActionPresence(controls::TVyxContextAction* Action, bool Present) = 0;
  // The principal session: its user and firm, whether its markets hold more
  // than clearing, whether its interface has the transaction.
  virtual QString UserID() = 0;
  virtual QString FirmID() = 0;
  virtual bool TradingMarkets() = 0;
  virtual bool HasTransaction(const QString& Name) = 0;
  // The user's firm-type mask.
  virtual uint32_t FirmType() = 0;
  // Loads a table through the facade without parameters.
  virtual void LoadTable(const QString& Table) = 0;
  // Adds a table to the main window's tables loaded with the next window.
  virtual void AddPendingTable(const QString& Table) = 0;
  // Whether a view of Table carries a non-zero Info value (a window uses it).
  virtual bool TableInUse(table::TVyxTable* Table) = 0;
  // Removes what a trader may not pass in a withdrawal.
  virtual void PrepareTraderWithdrawParams(table::TVyxParams* Params, const QString& ParamName) = 0;
  // Whether the profile's signal settings replay rows read from the cache.
  virtual bool SignalReplay() = 0;
  // Resolves the references of an action's parameters: "%COLUMN" from Row
  // (none: they stay unresolved), "%%NAME" from the session's globals.
  virtual void ResolveParams(table::TVyxParams* Params, table::TVyxRecord* Row) = 0;
};

// How the program shows the report viewer (its dialog registers itself);
// without one the viewer answers Cancel.
using TReportViewerFactory =
    std::function<int(bool FromSentReports, bool Active, char16_t ReportType, table::TVyxParams* Params)>;
TReportViewerFactory& ReportViewer();

// The host over the program's main window (nullptr without one); owned by the caller.
std::unique_ptr<IReportsHost> MainWindowReportsHost(QObject* MainWindow);

// What a report entry dialog offers so that the module can hand it the
// trades of the report it edits or answers (TRADENO/BUYSELL identities, in
// table order).
class IReportTradeList {
public:
  virtual ~IReportTradeList() = default;
  virtual void SetOriginalTradeList(const QStringList& Trades) = 0;
};

// The module serves the settlement dialogs (ISettlementReports) for as long
// as it lives.
class TmdlReports : public windows::TmdlHBBaseActions, public ISettlementReports {
  Q_OBJECT

public:
  explicit TmdlReports(QObject* Owner = nullptr);
  ~TmdlReports() override;

  using windows::TmdlHBBaseActions::IsAdministrator;
  bool IsAdministrator() override { return windows::TmdlHBBaseActions::IsAdministrator(); }

  // The global instance; nullptr when none exists.
  static TmdlReports* Instance();

  // The host; the main window's is made on irFormCreate unless one was set.
  IReportsHost* ReportsHost() const { return fReportsHost; }
  void SetReportsHost(IReportsHost* Host) { fReportsHost = Host; }

  // The catalogue document.
  static QByteArray Catalogue();
  // The module's actions, in catalogue order, for the edition's catalogue
  // to resolve its "mdlReports.<Name>" items by objectName.
  QList<QAction*> ActionList() const;
  // The action of that name; nullptr for none.
  QAction* FindReportsAction(const QString& Name) const;
  controls::TVyxContextAction* ContextAction(const char* Name) const;

  // The browse actions of the edition's windows.
  virtual controls::TVyxBrowseAction* UsTrades() = 0;
  virtual controls::TVyxBrowseAction* MarginCalls() = 0;
  virtual controls::TVyxBrowseAction* Positions() = 0;
  virtual controls::TVyxBrowseAction* SecAccountPos() = 0;
  // The action whose code counts the received-reports signal.
  virtual controls::TVyxContextAction* SignalReportsAction(table::TVyxRecord* Row) = 0;
  virtual bool CheckUsTradeDates() = 0;
  virtual bool UrgentUsTrades() = 0;
  virtual bool SignalReportsEnabled() = 0;
  virtual bool SeparateAdminReports() = 0;
  // Adds what an administrator's transaction needs to act for the firm.
  void GatherAdminParams(table::TVyxParams* Params, const rtl::Variant& FirmID) override;

  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;
  // Fills the six action sets; the main window's creation calls it.
  virtual void BuildActionSets();

  // ---- The reportability rule ----
  bool CanReportTrade(table::TVyxRecord* Row, bool Urgent, bool Special);
  bool IsReportable(table::TVyxRecord* Row);

  // ---- The questions (true: go on) ----
  bool CheckNotUrgentTrades(QObject* Owner, const rtl::Variant& UrgencyFlag);
  bool CheckCpReport(QObject* Owner, const rtl::Variant& CpReportNo, int Count);
  bool CheckMultiCp(QObject* Owner, int Count);
  bool CheckMultiReport(QObject* Owner, int Count);

  // Completes the parameters of a report entry for Action's window.
  void PrepareReport(table::TVyxParams* Params, controls::TVyxContextAction* Action);
  // The report entry dialog's initial trade filter; empty when cleared.
  table::TVyxParams* ReportTradeFilter() const { return fReportTradeFilter.get(); }

  // ---- Update rules: the enabled state of the action for the active window ----
  // Whether the named handler enables its action now (handler names as the
  // catalogue's: "ReportUpdate" ...); Action tells ReportComplex apart.
  bool RuleEnabled(const QString& Handler, const controls::TVyxContextAction* Action);

  // ---- Execute handlers ----
  void ReportExecute(QObject* Sender, table::IVyxContext* Context);
  void ReportWdExecute(table::IVyxContext* Context);
  void ReportWdOwnPrepare(table::IVyxContext* Context);
  void ReportWdOwnExecute(table::IVyxContext* Context);
  void ReportWdAllExecute(table::IVyxContext* Context);
  void ReportWdPktExecute(table::IVyxContext* Context);
  void ReportEditExecute(table::IVyxContext* Context);
  void SimpleReportExecute(table::IVyxContext* Context);
  void CancelMarginCallExecute(table::IVyxContext* Context);
  void ReportAcceptExecute(QObject* Sender, table::IVyxContext* Context);
  void ReportAcceptPktExecute(table::IVyxContext* Context);
  void CancelUsTradeExecute(table::IVyxContext* Context);
  void EarlySettleUsTradeExecute(table::IVyxContext* Context);
  void OpenRepoSettleUsTradeExecute(table::IVyxContext* Context);
  void TransferSettleUsTradeExecute(table::IVyxContext* Context);
  void ReportViewExecute(QObject* Sender, table::IVyxContext* Context);
  void CustodianConfirmPktExecute(QObject* Sender, table::IVyxContext* Context);
  void SentReportsPrepare(table::IVyxContext* Context);
  void ReceivedReportsPrepare(table::IVyxContext* Context);
  // Paints the rows of the user's own reports with the "OwnOrders" colours.
  void SentReportsFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                         controls::TDrunCanvas& Canvas, controls::TRect& Rect, controls::TPoint Cell);

  // The kind of the report to accept, with its trade and report rows; shows
  // "NoUsTradesAndReports" when either is missing.
  TReportType ClassifyReport(bool FromUsTrades, table::TVyxParams* Params, table::TVyxRecord*& Trade,
                             table::TVyxRecord*& Report);

  // The queues of the packet actions, built from the selected rows (tests
  // read them; the Execute handlers send them). Empty when nothing is to be sent;
  // Refusal then holds the warning key shown, if any.
  struct TPacket {
    QString Transaction;
    QString Confirmation;
    std::vector<std::unique_ptr<table::TVyxParams>> Sets;
    QString Refusal;
    // The keys of the question for more than 32 sets; empty: no limit.
    QString LimitM, LimitT;
  };
  TPacket BuildWdReportPacket(const table::TVyxParams* Template, const std::vector<table::TVyxRecord*>& Rows);
  TPacket BuildAcceptPacket(const table::TVyxParams* Template, table::TVyxRecord* Current,
                            const std::vector<table::TVyxRecord*>& Rows);
  TPacket BuildCustodianPacket(const table::TVyxParams* Template, bool Decline,
                               const std::vector<table::TVyxRecord*>& Rows);

  // ---- The REPORTS handlers ----
  void OnReportsRefresh(marketdata::TZarelMessage* Sender, intptr_t ViewID, bool& Required);
  void OnReportsRowChanged(marketdata::TZarelMessage* Sender, table::TVyxRecord* Row,
                           marketdata::TUpdateReason Reason, marketdata::TUpdateMoment Moment,
                           uint32_t ChangedFields);

  table::TVyxTable* UsTradesTable() const { return fUsTradesTable; }
  const TActionSet& ReportsSet() const { return fReportsSet; }
  const TActionSet& ReceivedReportsSet() const { return fReceivedReportsSet; }
  const TActionSet& SentReportsSet() const { return fSentReportsSet; }
  const TActionSet& ReportEditUpdateSet() const { return fReportEditUpdateSet; }
  const TActionSet& ReportUpdateSet() const { return fReportUpdateSet; }
  const TActionSet& ReportWdAllUpdateSet() const { return fReportWdAllUpdateSet; }

private:
  void LoadCatalogue();
  void BindHandlers();
  void InitializeDataHandlers(foundation::TBroadcast* Broadcast);
  void RegisterRelations(foundation::TBroadcast* Broadcast);
  void HideBankAccountColumns();
  bool InSet(const TActionSet& Set, const QString& Code) const;
  bool IsWindowOf(controls::TVyxContextAction* Action, const QString& Code) const;
  // Asks one of the four questions.
  bool AskWarning(const QString& Text, const char* ButtonKey, const char* ButtonDefault);
  // The selected rows of the active window (none without bookmarks).
  std::vector<table::TVyxRecord*> SelectedRows() const;
  // Runs a built packet: warnings and confirmation, then the mass execution.
  void RunPacket(TPacket Packet);
  // Asks the 32-report limit of the withdraw-all group; false: stop.
  bool LimitPacket(TPacket& Packet);
  void OpenSettlementDialog(const char* ClassName, table::TVyxRecord* Row, table::IVyxContext* Context,
                            transactions::TDialogMode Mode, const char* CpReportColumn);
  table::TVyxRecord* CurrentRow() const;
  // The context's parameters made the action's own, resolved for the
  // active window's current row.
  void TakeActionParams(controls::TVyxContextAction* Action, table::IVyxContext* Context);
  QString WindowCode() const;
  void SetTradeFilterFromWindow();

  table::TVyxTable* fUsTradesTable = nullptr;
  TActionSet fReportsSet;
  TActionSet fReceivedReportsSet;
  TActionSet fSentReportsSet;
  TActionSet fReportEditUpdateSet;
  TActionSet fReportUpdateSet;
  TActionSet fReportWdAllUpdateSet;

  IReportsHost* fReportsHost = nullptr;
  std::unique_ptr<IReportsHost> fOwnHost;
  std::unique_ptr<table::TVyxParams> fReportTradeFilter;
  // Found when drawing is prepared: the USERID column of the sent reports'
  // table and the index of their "OwnOrders" colour item.
  table::TVyxColumn* fSentUserID = nullptr;
  int fOwnOrdersIndex = -1;
};

// The administrator's form of a plain settlement transaction. Spelt out for
// the three the packet accept sends: the administrator's cancellation report
// is OPR_CANCEL_USTRADE, never OPR_CANCEL_TRADE.
QString AdminTransaction(const QString& Transaction);

// The texts the module registers in the shared catalogue, key and default,
// in registration order.
const std::vector<std::pair<const char*, const char*>>& ReportsTexts();
void RegisterReportsTexts();

}  // namespace admin
