// The edition main window's side of its table observers: the host they ask,
// the data-handler set-up and store preparation that wire them, the signal
// entries their events count in, the signal tables loaded at session open,
// and the auction-start messages they post.
#include <QAction>
#include <functional>
#include <tuple>

#include "admin/reports_module.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "edition/positions_module.h"
#include "edition/table_observers.h"
#include "forms/task_dialog.h"
#include "foundation/application/posted_messages.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/message_catalogue.h"
#include "rtl/scope_guard.h"
#include "table/table.h"
#include "windows/signals.h"

namespace edition {
namespace {

// Answers the observers' questions from the main window, the profile and the program's modules, so
// that the observers need not know TfmMain. It holds only a reference to the window and must not
// outlive it. Facade, profile and modules are fetched anew on each call, and a missing one gives
// null, false or an empty value.
class TMainObserversHost : public ITableObserversHost {
public:
  explicit TMainObserversHost(TfmMain& aMain) : fMain(aMain) {}

  QAction* MainAction(const QString& Code) override { return fMain.MainAction(Code); }
  bool ActionAccessible(QAction* Action) override { return fMain.ActionAccessible(Action); }
  void CheckActionPresence(QAction* Action, bool Present) override {
    // Context actions go through the window's own presence check, other actions straight to the
    // access manager; null is ignored.
    if (auto* context = qobject_cast<controls::TVyxContextAction*>(Action))
      fMain.CheckActionPresence(context, Present);
    else if (Action)
      foundation::AccessManager().UpdateAccessible(Action, Present);
  }
  marketdata::TZarelMessage* FindTable(const QString& Name) override {
    return Facade() ? Facade()->FindTable(Name) : nullptr;
  }
  marketdata::TZarelMessage* FindTransaction(const QString& Name) override {
    return Facade() ? Facade()->FindTransaction(Name) : nullptr;
  }
  QString FirmID() override { return Facade() ? Facade()->FirmID() : QString(); }
  TKVSignalSettings* SignalSettings() override {
    TKVProfile* profile = EditionProfile();
    // Points into the profile, so the result is good only as long as the profile lives.
    return profile ? &profile->SignalSettings() : nullptr;
  }
  foundation::ISignalManager* SignalManager() override { return fMain.SignalManager(); }
  void SignalManagerBeginUpdate() override { fMain.SignalManagerBeginUpdate(); }
  rtl::TDateTime SystemDateTime() override { return fMain.SystemDateTime(); }
  // Posted, not called: the message reaches TfmMain::event later from the event loop, so an
  // observer is not interrupted in the middle of a table update by a window or a notice.
  void PostToMainWindow(uint32_t Msg) override { foundation::PostMessage(&fMain, Msg, 0, 0); }
  bool IsReportable(table::TVyxRecord* Row) override {
    admin::TmdlReports* reports = admin::TmdlReports::Instance();
    return reports && reports->IsReportable(Row);
  }
  // Needs the module, its host, the main store and the table behind the "Reports" action; if one
  // of them is missing the answer is false.
  bool ReportsMarked() override {
    admin::TmdlReports* reports = admin::TmdlReports::Instance();
    admin::IReportsHost* host = reports ? reports->ReportsHost() : nullptr;
    if (!host || !fMain.MainStore()) return false;
    auto* action = qobject_cast<controls::TVyxBrowseAction*>(reports->ContextAction("Reports"));
    table::TVyxTable* table = action ? fMain.MainStore()->Tables()->FindTable(action->Table()) : nullptr;
    return table && host->TableInUse(table);
  }
  rtl::Variant CpCollateralAccount(const rtl::Variant& FirmID, const rtl::Variant& TradingAccount) override {
    TmdlPositions* positions = TmdlPositions::Instance();
    return positions ? positions->GetCpCollateralAccount(FirmID, TradingAccount) : rtl::Variant();
  }
  risk::TTrdAccTable* TrdAccs() override {
    TmdlPositions* positions = TmdlPositions::Instance();
    return positions ? positions->TrdAccs() : nullptr;
  }
  bool FormatParamValue(const QString& TransName, const table::TVyxParams* Params, const QString& Name,
                        QString& Text) override {
    return fMain.FormatParamValue(TransName, Params, Name, Text);
  }

private:
  connection::TIvraManager* Facade() const { return fMain.IvraManagerObject(); }

  TfmMain& fMain;
};

// A missing item counts as switched off.
bool SignalOn(foundation::TSignalItemSettings* Item) { return Item && Item->Enabled; }

}  // namespace

// Can run again with another store: host and observers are made once, then given the new store.
// The order matters, because SetupSignals leaves early while there are no observers; the call made
// from the base therefore sets up none of the edition's entries, and the one at the end does.
void TfmMain::InitializeDataHandlers(connection::TIvraManager* Facade, table::TVyxStore* Store) {
  CheckEditionPresence(Store);
  TfmBaseMain::InitializeDataHandlers(Facade, Store);
  if (!fTableObservers) {
    // The host comes first, since the observers keep working through the reference they are given
    // here.
    fObserversHost = std::make_unique<TMainObserversHost>(*this);
    fTableObservers = std::make_unique<TTableObservers>(*fObserversHost);
  }
  fTableObservers->InitializeDataHandlers(Store);
  // The base set the signals up before the observers existed.
  SetupSignals(false);
}

void TfmMain::PrepareDrawing() {
  TfmBaseMain::PrepareDrawing();
  PrepareEditionDrawing();
  // The columns are looked up after the base and the edition have prepared the drawing; without
  // observers there is nothing to look up for.
  if (fTableObservers) fTableObservers->FindColumns(MainStore());
  PrepareCellFormats();
}

// Binds the edition's signal items to the observers' handlers. Without a profile or observers only
// the base's signals are set up.
void TfmMain::SetupSignals(bool AllowResignal) {
  TfmBaseMain::SetupSignals(AllowResignal);
  TKVProfile* profile = EditionProfile();
  if (!profile || !fTableObservers) return;
  TKVSignalSettings& items = profile->SignalSettings();
  // The events below hold this raw pointer, so they must not fire once the observers are gone.
  TTableObservers* observers = fTableObservers.get();
  auto browse = [this](const char* Code) {
    return qobject_cast<controls::TVyxBrowseAction*>(MainAction(QLatin1String(Code)));
  };
  using namespace std::placeholders;
  const marketdata::TUpdateEvent negdeals =
      std::bind(&TTableObservers::ReceivedNegdealsChanged, observers, _1, _2, _3, _4, _5);
  const marketdata::TUpdateEvent usTrades = std::bind(&TTableObservers::UsTradesChanged, observers, _1, _2, _3, _4, _5);
  const marketdata::TUpdateEvent trades = std::bind(&TTableObservers::TradesChanged, observers, _1, _2, _3, _4, _5);
  // The last number places the entry among the signals: 100 here, 120, 130 and 150 for the
  // unsettled trades, 160 or 170 for trades. 140 belongs to the market-maker statistics and must
  // stay free.
  SetupSignal(browse("ReceivedNegdeals"), items.SignalNegdeals, nullptr, negdeals, AllowResignal, 100,
              foundation::spNone);
  SetupReportsSignal(AllowResignal);
  // The unsettled-trade windows count only the rows their parameters show.
  for (auto [code, item, position] :
       {std::tuple{"USTrades", items.SignalUsTrades, 120}, std::tuple{"MarginCalls", items.SignalMgnCalls, 130},
        std::tuple{"NonConfirmedTrades", items.SignalNonConf, 150}}) {
    controls::TVyxBrowseAction* action = browse(code);
    SetupSignal(action, item, action ? action->Params() : nullptr, usTrades, AllowResignal, position,
                foundation::spNone);
  }
  controls::TVyxBrowseAction* tradesAction = browse("Trades");
  // One action serves two items at different positions, so its old entry is dropped before the
  // choice is made again. With both items on, only system trades are set up; with system trades
  // off, the negotiated-trades item is used whether or not it is enabled.
  if (tradesAction && SignalManagerObject()) SignalManagerObject()->DeleteEvent(tradesAction);
  if (SignalOn(items.SignalSystemTrades))
    SetupSignal(tradesAction, items.SignalSystemTrades, nullptr, trades, AllowResignal, 160, foundation::spNone);
  else
    SetupSignal(tradesAction, items.SignalNegdealTrades, nullptr, trades, AllowResignal, 170, foundation::spNone);
}

// Loads a table only if its window is accessible to the user and the signal is on, and only in a
// session with the equities market. The base's tables are loaded in any case, even without a
// profile or facade.
void TfmMain::LoadSignalTables() {
  TKVProfile* profile = EditionProfile();
  connection::TIvraManager* facade = IvraManagerObject();
  if (profile && facade && SessionMarkets().Contains(table::mktEquities)) {
    TKVSignalSettings& items = profile->SignalSettings();
    auto accessible = [this](const char* Code) {
      QAction* action = MainAction(QLatin1String(Code));
      return action && ActionAccessible(action);
    };
    auto load = [this, facade](const char* Code) {
      // An action that is missing or is not a browse action loads nothing.
      if (auto* action = qobject_cast<controls::TVyxBrowseAction*>(MainAction(QLatin1String(Code))))
        facade->LoadTable(action->Table(), nullptr, true, {}, marketdata::tltLoad, 0);
    };
    if (accessible("ReceivedNegdeals") && SignalOn(items.SignalNegdeals)) load("ReceivedNegdeals");
    // The three windows share one load: any of them being accessible with its signal on is enough,
    // even if "USTrades" itself is not accessible.
    if ((accessible("USTrades") && SignalOn(items.SignalUsTrades)) ||
        (accessible("MarginCalls") && SignalOn(items.SignalMgnCalls)) ||
        (accessible("NonConfirmedTrades") && SignalOn(items.SignalNonConf)))
      load("USTrades");
    // The window checked and the table loaded differ: the auction signal needs the table of the
    // "TradeTime" action.
    if (accessible("DPBondAuctions") && SignalOn(items.SignalDPAucts)) load("TradeTime");
    if (accessible("AuctStatsMoneyMarket") && SignalOn(items.SignalMMAucts)) load("AuctStatsMoneyMarket");
    if (accessible("Trades") && (SignalOn(items.SignalSystemTrades) || SignalOn(items.SignalNegdealTrades)))
      load("Trades");
  }
  TfmBaseMain::LoadSignalTables();
}

bool TfmMain::event(QEvent* Event) {
  // The type must be tested before the cast, which is unchecked. The two auction messages end
  // here; all others go on to the base.
  if (Event->type() == foundation::TMessageEvent::EventType()) {
    const uint32_t msg = static_cast<foundation::TMessageEvent*>(Event)->Message().Msg;
    if (msg == kMsgDpAuctionStart || msg == kMsgMMAuctionStart) {
      AuctionStarted(msg);
      return true;
    }
  }
  return TfmBaseMain::event(Event);
}

void TfmMain::AuctionStarted(uint32_t Msg) {
  TKVProfile* profile = EditionProfile();
  if (!profile) return;
  // Any other message counts as a money-market start, so callers may pass only the two auction
  // messages.
  const bool darkPool = Msg == kMsgDpAuctionStart;
  QAction* action = MainAction(QLatin1String(darkPool ? "DPBondAuctions" : "AuctStatsMoneyMarket"));
  auto* browse = qobject_cast<controls::TVyxBrowseAction*>(action);
  TKVSignalSettings& items = profile->SignalSettings();
  // Each kind of auction has its own guard, so an open notice for one does not hold back the
  // other.
  bool& guard = darkPool ? fProcessingDpAuctionSignal : fProcessingMMAuctionSignal;
  if (!browse || !ActionAccessible(browse) || !SignalOn(darkPool ? items.SignalDPAucts : items.SignalMMAucts) ||
      guard)
    return;
  // While the notice is up a second start opens nothing more.
  guard = true;
  // Run as from the main window's own menu, which leads the action to the window.
  QObject* component = browse->ActionComponent();
  browse->SetActionComponent(this);
  // Restores the component and frees the guard on every way out, including the early return below
  // and an exception from Execute or the dialog.
  const rtl::ScopeGuard release([&guard, browse, component] {
    browse->SetActionComponent(component);
    guard = false;
  });
  // The window opens at each accepted start; the flag tested next silences only the notice.
  browse->Execute();
  bool& fired = darkPool ? profile->DPAuctsSignalFired : profile->MMAuctsSignalFired;
  if (fired) return;
  bool dontShow = false;
  forms::TaskMessageDlgFor(this, foundation::ConstText(QLatin1String(darkPool ? "DpAuctionStart" : "MMAuctionStart")),
                           forms::mtInformation, {forms::mrOk}, 0, forms::mrOk, &dontShow,
                           foundation::ConstText(QLatin1String(darkPool ? "DpAuctionStartHint" : "MMAuctionStartHint")));
  // Takes the dialog's answer: if it stays false, the next start shows the notice again.
  fired = dontShow;
  // The notice took the focus: the window is brought forward again.
  browse->Execute();
}

}  // namespace edition
