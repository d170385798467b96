// Alerts on securities: the feature module that keeps the user's alerts in
// the local table SYS_ALERTS, prepares one filter over SECURITIES per alert,
// checks them whenever a security row changes (and on the session timer at
// most every 10 seconds, so that the daily windows apply without market
// changes), and logs each firing in SYS_ALERTLOG, counted by the signals menu
// and shown at once in the alert viewer when the alert is urgent. The alerts
// live in the user profile's element "Alerts"; the log lives in the table cache.
// The edit dialog and the viewer sit in a layer above and plug in through
// RegisterAlertEditDialog and RegisterAlertViewer.
// User-interface thread only. A check that raises leaves its alert as it was.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/application/posted_messages.h"
#include "rtl/date_time.h"
#include "rtl/xml_document.h"
#include "table/item.h"
#include "table/params.h"
#include "table/table_fwd.h"
#include "windows/feature_modules.h"

class QWidget;

namespace marketdata {
class IIvraFacade;
class TZarelParamedJob;
}  // namespace marketdata
namespace controls {
class TVyxActionEnabler;
class TVyxBrowseAction;
class TVyxSimpleAction;
}  // namespace controls
namespace table {
class TContainedAction;
class TVyxActionGroup;
class TVyxViewHandler;
class TParamsFilter;
struct TVyxEvent;
}  // namespace table

namespace windows {

// The messages the module posts to itself: check one alert (WParam the alert
// row, LParam its filter), check every alert.
inline constexpr uint32_t kCheckAlertMessage = 1024;
inline constexpr uint32_t kCheckAllAlertsMessage = 1025;
// The least whole seconds between two checks of the session timer.
inline constexpr int kAlertTimerSeconds = 10;

// The relations offered for alerts, in their order: the name of an entry is
// the relation's code ("EQ"), its value the caption of section "FilterEditor",
// its ordinal the relation. Made by the module's constructor; empty while no
// module lives.
struct TAlertRelation {
  QString Code;
  QString Caption;
  table::TVyxRelation Relation;
};
const std::vector<TAlertRelation>& AlertRelations();
// The caption of a code in AlertRelations; empty for a code that is not there.
QString AlertRelationCaption(const QString& Code);

// Whether the edition offers alerts; false until its start-up says so.
bool AlertsSupported();
void SetAlertsSupported(bool Value);

// The relation of a code ("pr" + Code), prEQ when there is none; and back.
table::TVyxRelation RelationByCode(const QString& Code);
QString RelationCode(table::TVyxRelation Relation);

// The edit dialog as the module drives it.
class IAlertEditDialog {
public:
  virtual ~IAlertEditDialog() = default;
  // One entry of the field list: a SECURITIES column and its display label.
  virtual void AddField(const QString& Caption, table::TVyxColumn* Column) = 0;
  virtual void SetCaption(const QString& Caption) = 0;
  virtual void RestoreParams(table::TVyxParams* Params) = 0;
  // The modal result.
  virtual int ExecModal() = 0;
  // The alert row the dialog wrote; nullptr when it wrote none.
  virtual table::TVyxRecord* AlertRow() = 0;
};
// Makes the edit dialog over the main window for a new alert (Row nullptr) or
// for Row of the alerts table.
using TAlertEditDialogClass =
    std::function<std::unique_ptr<IAlertEditDialog>(QWidget* Parent, table::TVyxTable* Alerts, table::TVyxRecord* Row)>;
void RegisterAlertEditDialog(TAlertEditDialogClass DialogClass);

// The one alert viewer; Display shows a log row (and brings the viewer up
// when Show is set).
class IAlertViewer {
public:
  virtual ~IAlertViewer() = default;
  virtual void Display(table::TVyxRecord* LogRow, bool Show) = 0;
};
// The viewer's instance accessor; nothing is shown while none is registered.
using TAlertViewerInstance = std::function<IAlertViewer*()>;
void RegisterAlertViewer(TAlertViewerInstance Instance);

// The cell texts of SYS_ALERTS: a relation code by its caption, a SECURITIES
// column name by its display label.
class TRelationFormatter;
class TFieldNameFormatter;

class TmdlAlerts : public TmdlHBBaseActions, public foundation::IPostMessageListener {
  Q_OBJECT
  Q_PROPERTY(QString BetweenSuffix READ BetweenSuffix WRITE SetBetweenSuffix)
  Q_PROPERTY(QString AlertWarning READ AlertWarning WRITE SetAlertWarning)
  Q_PROPERTY(QString ClearLogQuery READ ClearLogQuery WRITE SetClearLogQuery)
  Q_PROPERTY(QString DelAlertQuery READ DelAlertQuery WRITE SetDelAlertQuery)
  Q_PROPERTY(QString EditCaption READ EditCaption WRITE SetEditCaption)

public:
  using TClock = std::function<rtl::TDateTime()>;

  explicit TmdlAlerts(QObject* Owner = nullptr);
  ~TmdlAlerts() override;

  const QString& BetweenSuffix() const { return fBetweenSuffix; }
  void SetBetweenSuffix(const QString& Value) { fBetweenSuffix = Value; }
  const QString& AlertWarning() const { return fAlertWarning; }
  void SetAlertWarning(const QString& Value) { fAlertWarning = Value; }
  const QString& ClearLogQuery() const { return fClearLogQuery; }
  void SetClearLogQuery(const QString& Value) { fClearLogQuery = Value; }
  const QString& DelAlertQuery() const { return fDelAlertQuery; }
  void SetDelAlertQuery(const QString& Value) { fDelAlertQuery = Value; }
  const QString& EditCaption() const { return fEditCaption; }
  void SetEditCaption(const QString& Value) { fEditCaption = Value; }

  // Alerts work in this session.
  bool Configured() const { return fConfigured; }
  bool IsChecking() const { return fIsChecking; }
  // The local clock the checks read; the computer's by default.
  void SetClock(TClock Clock) { fClock = std::move(Clock); }
  // Where the alerts the profile holds but that cannot be read are reported,
  // once per reading; a warning dialog by default.
  using TReadErrorEvent = std::function<void(const QString& Message)>;
  void SetOnReadError(TReadErrorEvent Event) { fOnReadError = std::move(Event); }
  table::TVyxTable* AlertTable() const { return fAlertTable; }
  table::TVyxTable* AlertsLog() const { return fAlertsLog; }
  table::TVyxView* AlertsView() const { return fAlertsView.get(); }
  // The filter kept for the alert at Index of AlertsView.
  table::TParamsFilter* Filter(int Index) const;

  controls::TVyxBrowseAction* AlertsAction() const { return fAlerts; }
  controls::TVyxBrowseAction* AlertLogAction() const { return fAlertLog; }
  controls::TVyxSimpleAction* AlertAppendAction() const { return fAlertAppend; }
  controls::TVyxSimpleAction* AlertModifyAction() const { return fAlertModify; }
  controls::TVyxSimpleAction* AlertDeleteAction() const { return fAlertDelete; }
  controls::TVyxSimpleAction* AlertDisplayAction() const { return fAlertDisplay; }
  table::TContainedAction* AlertLogClearAction() const { return fAlertLogClear; }

  void HandleBroadcast(foundation::TBroadcast* Broadcast) override;
  void WndProc(foundation::TMessage& Message) override;
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  // Binds the session's securities and alerts tables; either may be nullptr.
  void BindTables(table::TVyxTable* Securities, table::TVyxTable* Alerts);
  // SYS_ALERTFIELDS again from the numeric visible SECURITIES columns.
  void FillAlertFields();
  // Every alert once, with the same moment.
  void CheckAll();
  void CheckAlert(table::TVyxRecord* Row, table::TParamsFilter* Filter, rtl::TDateTime Now);
  void FireAlert(table::TVyxRecord* Row, rtl::TDateTime Now);
  void ResetAlert(table::TVyxRecord* Row);

  // The profile's "Alerts" element: read into SYS_ALERTS, written from it.
  void ReadAlerts(const rtl::XmlNode& Root);
  void WriteAlerts(const rtl::XmlNode& Root);
  // The completion of the SYS_ALERTS load.
  void AlertsLoaded(void* Sender, marketdata::TZarelParamedJob* Job);

  // The action handlers.
  void AlertAppendPrepare(table::TVyxParams* Params);
  void AlertAppendExecute(table::TVyxParams* Params);
  void AlertModifyExecute(table::TVyxParams* Params);
  void AlertDeleteExecute();
  void AlertDisplayExecute();
  void AlertLogClearExecute();
  // The edit dialog; true when the user confirmed it.
  bool EditAlert(int Mode, table::TVyxParams* Params, table::TVyxRecord* Row);

  // The profile element's name.
  static constexpr const char* kProfileElement = "Alerts";

protected:
  bool event(QEvent* Event) override;

private:
  void CreateActions();
  // The actions' market (mktAnything or mktNone) and the browse actions' enabled state.
  void SetActionsConfigured(bool Value);
  // CheckAlert for a row known to be in the view, with the filter beside it.
  void CheckAlertAt(table::TVyxRecord* Row, table::TParamsFilter* Filter, rtl::TDateTime Now);
  void SetupFilter(table::TParamsFilter* Filter, table::TVyxRecord* AlertRow) const;
  std::unique_ptr<table::TParamsFilter> NewFilter(table::TVyxRecord* AlertRow) const;
  void AlertsChanged(table::TVyxView* Sender, const table::TVyxEvent* Event);
  void SecuritiesChanged(table::TVyxView* Sender, const table::TVyxEvent* Event);
  void PostCheck(table::TVyxRecord* Row, table::TParamsFilter* Filter);
  void LogAlert(table::TVyxRecord* Row);
  table::TVyxRecord* FindSecurity(table::TVyxRecord* AlertRow) const;
  // Whether SECURITIES holds a row of that board and code.
  bool ListedSecurity(const QString& Board, const QString& Code) const;
  // A SECURITIES row notified so that windows showing it repaint.
  void NotifySecurity(table::TVyxRecord* Security) const;
  table::IVyxBrowser* ActiveBrowser() const;
  rtl::TDateTime Now() const { return fClock ? fClock() : rtl::Now(); }
  bool Ask(const QString& Text) const;

  // The designed content.
  controls::TVyxBrowseAction* fAlerts = nullptr;
  controls::TVyxBrowseAction* fAlertLog = nullptr;
  controls::TVyxSimpleAction* fAlertAppend = nullptr;
  controls::TVyxSimpleAction* fAlertModify = nullptr;
  controls::TVyxSimpleAction* fAlertDelete = nullptr;
  controls::TVyxSimpleAction* fAlertDisplay = nullptr;
  table::TContainedAction* fAlertLogClear = nullptr;
  controls::TVyxActionEnabler* fAlertModifyEnabler = nullptr;
  controls::TVyxActionEnabler* fAlertDeleteEnabler = nullptr;
  controls::TVyxActionEnabler* fAlertDisplayEnabler = nullptr;
  controls::TVyxActionEnabler* fAlertAppendEnabler = nullptr;
  table::TVyxActionGroup* fCtxAlerts = nullptr;
  table::TVyxActionGroup* fCtxAlertLog = nullptr;

  table::TVyxTable* fAlertTable = nullptr;
  table::TVyxTable* fAlertsLog = nullptr;
  table::TVyxTable* fSecurities = nullptr;
  table::VyxPtr<table::TVyxView> fAlertsView;
  std::unique_ptr<table::TVyxViewHandler> fSecHandler;
  std::unique_ptr<table::TVyxViewHandler> fAltHandler;
  bool fConfigured = false;
  rtl::XmlDocument fConfigRoot;  // a copy of the profile's element, kept until SYS_ALERTS is loaded
  bool fHasConfigRoot = false;
  // The profile's alerts on securities this session does not list, written back as read.
  rtl::XmlDocument fKeptAlerts;
  std::vector<std::unique_ptr<table::TParamsFilter>> fFilters;
  bool fIsChecking = false;
  QString fBetweenSuffix;
  QString fAlertWarning;
  QString fClearLogQuery;
  QString fDelAlertQuery;
  rtl::TDateTime fLastTimer = 0;
  QString fEditCaption;
  table::TVyxColumn* cSecCode = nullptr;
  table::TVyxColumn* cSecBoard = nullptr;
  table::TVyxColumn* cEnabled = nullptr;
  table::TVyxColumn* cStartTime = nullptr;
  table::TVyxColumn* cStopTime = nullptr;
  table::TVyxColumn* cFireMode = nullptr;
  table::TVyxColumn* cUrgency = nullptr;
  table::TVyxColumn* cIsActive = nullptr;
  table::TVyxColumn* cFireDate = nullptr;
  table::TVyxColumn* cFireTime = nullptr;
  table::TVyxColumn* cField = nullptr;
  table::TVyxColumn* cRelation = nullptr;
  table::TVyxColumn* cValue = nullptr;
  table::TVyxColumn* cLimit = nullptr;
  table::TVyxColumn* cName = nullptr;

  marketdata::IIvraFacade* fManager = nullptr;
  TClock fClock;
  TReadErrorEvent fOnReadError;
};

// The program's alerts module, made once and completed, owned by Owner (the
// application); the broadcast bus registers it as the main window makes the bus.
TmdlAlerts* CreateAlertsModule(QObject* Owner);

}  // namespace windows
