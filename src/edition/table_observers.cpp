/*
 * Watches rows of several trading-system tables as they arrive, passes events to the signal
 * manager, fills computed cells of new rows, posts auction starts and attaches value formatters.
 * InitializeDataHandlers wires observers to the interface description, while FindColumns resolves
 * columns in one store; both are needed, because a handler does nothing while its table in fCols
 * is nullptr. The deal and trade handlers split by moment: umAfter and umCache lead to signals,
 * other moments to computing cells, while the two auction handlers act on umBefore alone. The
 * refresh predicates read the same signal settings as the deal and trade handlers. fFirm and
 * fFirmAnsi hold one value in two forms and have to change together.
 */
#include "edition/table_observers.h"

#include <QAction>
#include <cmath>
#include <cstring>

#include "controls/actions/display_actions.h"
#include "edition/edition_settings.h"
#include "foundation/application/signal_manager.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/value_formatter.h"
#include "marketdata/render/cell_formatters.h"
#include "risk/trading/risk_tables.h"
#include "rtl/code_page.h"
#include "table/column.h"
#include "table/data_types.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace edition {

using marketdata::TUpdateMoment;
using marketdata::TUpdateReason;
using marketdata::TZarelMessage;
using marketdata::umAfter;
using marketdata::umBefore;
using marketdata::umCache;
using marketdata::urInsert;
using marketdata::urUpdate;
using table::TVyxColumn;
using table::TVyxRecord;
using table::TVyxTable;

namespace {

// A TDateTime counts in days, so a difference times 24 * 60 * 60 * 1000 is in milliseconds.
constexpr double kMsPerDay = 86400000.0;

// A missing settings item counts as switched off.
bool On(foundation::TSignalItemSettings* Item) { return Item && Item->Enabled; }

// The first letter of a text cell; 0 for a missing column or a null cell.
char16_t Letter(TVyxRecord* Row, TVyxColumn* Column) { return Column ? table::AsChar(Row, Column) : 0; }

// Letter 0, which stands for a null cell or a missing column, is in no set: the loop ends at the
// terminator before comparing it.
bool IsOneOf(char16_t Letter, const char16_t* Letters) {
  for (; *Letters; ++Letters)
    if (Letter == *Letters) return true;
  return false;
}

// A null table gives a null column, so callers can chain this after TableOf without a check
// between.
TVyxColumn* ColumnOf(TVyxTable* Table, const char* Name) {
  return Table ? Table->Columns()->Find(QLatin1String(Name)) : nullptr;
}

// The table's name comes from the browse action. A null action, or one of another kind, fails the
// cast and gives nullptr, as does a null store.
TVyxTable* TableOf(table::TVyxStore* Store, QAction* Action) {
  auto* browse = qobject_cast<controls::TVyxBrowseAction*>(Action);
  return Store && browse ? Store->Tables()->FindTable(browse->Table()) : nullptr;
}

// The moment of a date-time or time cell; false for a null cell.
bool MomentOf(TVyxRecord* Row, TVyxColumn* Column, rtl::TDateTime& Moment) {
  // Moment is left untouched on false, so the caller must test the result before using it.
  if (!Column || Row->GetIsNullC(Column)) return false;
  Moment = Row->GetDataC(Column).ToDateTime();
  return true;
}

// Writes a constant text into a cell: in place as the store's 8-bit bytes,
// made once by the caller, for the usual 8-bit column, so that no string is
// made per row.
void SetText(TVyxRecord* Row, TVyxColumn* Column, const QByteArray& Ansi, const QString& Text) {
  // Column must not be null, and Ansi and Text must hold the same text, since the column's type
  // alone decides which of the two is stored.
  if (table::IsSingleByteText(Column->DataType()))
    Row->SetDataP(Column, Ansi.constData(), int(Ansi.size()));
  else
    Row->SetDataC(Column, rtl::Variant(Text));
}

}  // namespace

int64_t WholeMinutesBetween(rtl::TDateTime Now, rtl::TDateTime Moment) {
  // A time of day alone names the nearest of yesterday, today and tomorrow.
  if (std::floor(Moment) == 0 && Moment >= 0) {
    // With Now at 23:55 on day 100 and Moment at 00:05, the candidates are 00:05 on days 99, 100
    // and 101. Day 100 is 23 h 50 min away and day 101 is 10 minutes away, so the result is 10.
    const double day = std::floor(Now);
    double best = day + Moment;
    // The strict comparison keeps today's candidate on a tie, such as a moment exactly 12 hours
    // away.
    for (double other : {day - 1 + Moment, day + 1 + Moment})
      if (std::fabs(other - Now) < std::fabs(best - Now)) best = other;
    Moment = best;
  }
  // Counted in whole milliseconds first, so that 15 minutes are never read
  // as 14.9999 of them.
  const int64_t ms = std::llround(std::fabs(Moment - Now) * kMsPerDay);
  // The division drops the started minute: 14 min 59 s is 899000 ms and gives 14, while 900000 ms
  // gives 15.
  return ms / 60000;
}

TTableObservers::TTableObservers(ITableObserversHost& aHost)
    : fHost(aHost), fClearingBankAnsi(rtl::UnicodeToAnsi(risk::BANKID_Tp)) {}

TTableObservers::~TTableObservers() = default;

// ---- Wiring ----

controls::TVyxBrowseAction* TTableObservers::Browse(const char* Code) {
  // Gives nullptr for a missing action and for one that is not a browse action; Wire, Signal and
  // Forget all accept that.
  return qobject_cast<controls::TVyxBrowseAction*>(fHost.MainAction(QLatin1String(Code)));
}

// A code without an action counts as inaccessible, and the host is not asked about it.
bool TTableObservers::Accessible(const char* Code) {
  QAction* action = fHost.MainAction(QLatin1String(Code));
  return action && fHost.ActionAccessible(action);
}

// MakeObserver runs at most once, and not before the table is found. The callers rely on this,
// because their lambdas move the handlers out.
void TTableObservers::Wire(QAction* Action,
                           const std::function<rtl::Ref<marketdata::IMessageObserver>()>& MakeObserver) {
  auto* browse = qobject_cast<controls::TVyxBrowseAction*>(Action);
  TZarelMessage* message = browse ? fHost.FindTable(browse->Table()) : nullptr;
  if (!message) return;
  const rtl::Ref<marketdata::IMessageObserver> observer = MakeObserver();
  message->AppendObserver(observer);
  // The table's name is kept beside the pointer so that Detach can tell whether the pointer still
  // belongs to the current description.
  fWired.push_back({browse->Table(), message, observer});
  fObserved.push_back(message);
}

void TTableObservers::ObserveTable(QAction* Action, marketdata::TUpdateEvent OnUpdate,
                                   marketdata::TRefreshEvent OnRefresh) {
  // Capturing by reference is enough here: Wire calls the lambda before it returns and does not
  // keep it.
  Wire(Action, [&]() -> rtl::Ref<marketdata::IMessageObserver> {
    return rtl::MakeRef<marketdata::TMessageObserver>(std::move(OnUpdate), std::move(OnRefresh));
  });
}

void TTableObservers::ObserveTableAuto(QAction* Action, marketdata::TUpdateEvent OnUpdate, bool AutoRefresh) {
  Wire(Action, [&]() -> rtl::Ref<marketdata::IMessageObserver> {
    return rtl::MakeRef<marketdata::TMessageObserver>(std::move(OnUpdate), AutoRefresh);
  });
}

// The stored pointer is compared with the table found now under the same name before it is used,
// so a table that has gone is not dereferenced. Both lists end up empty, which makes a second call
// harmless.
void TTableObservers::Detach() {
  // A table of an earlier description is gone with it, and its observers too.
  for (const TWired& wired : fWired)
    if (fHost.FindTable(wired.Table) == wired.Message) wired.Message->RemoveObserver(wired.Observer);
  fWired.clear();
  fObserved.clear();
}

void TTableObservers::InitializeDataHandlers(table::TVyxStore* Store) {
  // Comes before any wiring; otherwise a reconnect to the same description would leave the old
  // observers beside the new ones and handle each row twice.
  Detach();
  fFirm = fHost.FirmID();
  fFirmAnsi = rtl::UnicodeToAnsi(fFirm);
  // The actions are looked up before the observers are wired, because the handlers pass these
  // pointers to Signal and Forget. One that is missing stays nullptr, and its events are skipped.
  fReceivedNegdeals = Browse("ReceivedNegdeals");
  fUsTrades = Browse("USTrades");
  fMarginCalls = Browse("MarginCalls");
  fNonConfirmedTrades = Browse("NonConfirmedTrades");
  fTrades = Browse("Trades");

  using namespace std::placeholders;
  // The handlers are bound to a plain this pointer, so Detach has to run before this object is
  // destroyed while the description lives on.
  if (Accessible("ReceivedNegdeals"))
    ObserveTable(fReceivedNegdeals, std::bind(&TTableObservers::ReceivedNegdealsChanged, this, _1, _2, _3, _4, _5),
                 std::bind(&TTableObservers::NegdealsRefreshRequired, this, _1, _2, _3));
  // One handler on the USTrades table serves three signals, so access to any one of the three
  // actions is enough to wire it.
  if (Accessible("USTrades") || Accessible("MarginCalls") || Accessible("NonConfirmedTrades"))
    ObserveTable(fUsTrades, std::bind(&TTableObservers::UsTradesChanged, this, _1, _2, _3, _4, _5),
                 std::bind(&TTableObservers::UsTradesRefreshRequired, this, _1, _2, _3));
  // Here and for TradeTime there is no refresh predicate, just a fixed flag: false for Indexes,
  // true for TradeTime.
  if (Accessible("Indexes"))
    ObserveTableAuto(fHost.MainAction(QStringLiteral("Indexes")),
                     std::bind(&TTableObservers::IndexesChanged, this, _1, _2, _3, _4, _5), false);
  if (Accessible("Trades"))
    ObserveTable(fTrades, std::bind(&TTableObservers::TradesChanged, this, _1, _2, _3, _4, _5),
                 std::bind(&TTableObservers::TradesRefreshRequired, this, _1, _2, _3));
  if (Accessible("TradeTime"))
    ObserveTableAuto(fHost.MainAction(QStringLiteral("TradeTime")),
                     std::bind(&TTableObservers::TradeTimeChanged, this, _1, _2, _3, _4, _5), true);
  if (Accessible("AuctStatsMoneyMarket"))
    ObserveTable(fHost.MainAction(QStringLiteral("AuctStatsMoneyMarket")),
                 std::bind(&TTableObservers::AuctStatsChanged, this, _1, _2, _3, _4, _5),
                 std::bind(&TTableObservers::AuctStatsRefreshRequired, this, _1, _2, _3));

  AddBrokerRefFormatter(BrokerRefTransactions());
  AddPriceYieldFormatter(PriceYieldTransactions());
  AddTranInfoFormatters({fHost.MainAction(QStringLiteral("Transfers")), fHost.MainAction(QStringLiteral("TransferOrders"))},
                        Store);
}

void TTableObservers::FindColumns(table::TVyxStore* Store) {
  // Cleared first, so no column of an earlier store survives, even when Store is null or lacks a
  // table.
  fCols = {};
  // Read again here, as well as at wiring, so that the rows of this store are compared with the
  // firm the host reports now.
  fFirm = fHost.FirmID();
  fFirmAnsi = rtl::UnicodeToAnsi(fFirm);
  if (!Store) return;
  auto& us = fCols.UsTrades;
  us.Table = TableOf(Store, fHost.MainAction(QStringLiteral("USTrades")));
  us.UrgencyFlag = ColumnOf(us.Table, "URGENCYFLAG");
  us.Status = ColumnOf(us.Table, "STATUS");
  us.Type = ColumnOf(us.Table, "TYPE");
  us.Confirmed = ColumnOf(us.Table, "CONFIRMED");
  us.FirmID = ColumnOf(us.Table, "FIRMID");
  us.SettleCode = ColumnOf(us.Table, "SETTLECODE");
  us.TrdAccID = ColumnOf(us.Table, "TRDACCID");
  us.SettleTrdAccID = ColumnOf(us.Table, "SETTLETRDACCID");
  us.BankID = ColumnOf(us.Table, "BANKID");
  us.SettleBankID = ColumnOf(us.Table, "SETTLEBANKID");
  us.ClearingTrdAcc = ColumnOf(us.Table, "CLEARINGTRDACC");
  us.DepAccID = ColumnOf(us.Table, "DEPACCID");
  us.FirmUse = ColumnOf(us.Table, "FIRMUSE");

  auto& tr = fCols.Trades;
  tr.Table = TableOf(Store, fHost.MainAction(QStringLiteral("Trades")));
  tr.TradeType = ColumnOf(tr.Table, "TRADETYPE");
  tr.BuySell = ColumnOf(tr.Table, "BUYSELL");
  tr.DepositIntent = ColumnOf(tr.Table, "DEPOSITINTENT");
  tr.CorpIntent = ColumnOf(tr.Table, "CORPINTENT");

  auto& nd = fCols.Negdeals;
  nd.Table = TableOf(Store, fHost.MainAction(QStringLiteral("ReceivedNegdeals")));
  nd.Status = ColumnOf(nd.Table, "STATUS");
  nd.UserID = ColumnOf(nd.Table, "USERID");
  nd.CpFirmID = ColumnOf(nd.Table, "CPFIRMID");
  nd.FromFirmID = ColumnOf(nd.Table, "FROMFIRMID");

  // Users are found by table name, since no browse action is involved. The table is used just to
  // turn a deal's user into a firm.
  fCols.Users.Table = Store->Tables()->FindTable(QStringLiteral("USERS"));
  fCols.Users.FirmID = ColumnOf(fCols.Users.Table, "FIRMID");

  auto& tt = fCols.TradeTime;
  tt.Table = TableOf(Store, fHost.MainAction(QStringLiteral("TradeTime")));
  tt.Type = ColumnOf(tt.Table, "TYPE");
  tt.Status = ColumnOf(tt.Table, "STATUS");
  tt.Time = ColumnOf(tt.Table, "TIME");

  auto& as = fCols.AuctStats;
  as.Table = TableOf(Store, fHost.MainAction(QStringLiteral("AuctStatsMoneyMarket")));
  as.Status = ColumnOf(as.Table, "STATUS");
  as.Period = ColumnOf(as.Table, "PERIOD");
  as.StartTime = ColumnOf(as.Table, "STARTTIME");
}

// The wiring, the actions and the firm stay; the empty Table pointers are what stop the handlers.
void TTableObservers::Clear() { fCols = {}; }

// ---- Signals ----

void TTableObservers::Signal(controls::TVyxBrowseAction* Action, TVyxRecord* Row, bool Silent) {
  foundation::ISignalManager* manager = fHost.SignalManager();
  if (!manager || !Action) return;
  // The host's begin-update comes before the event reaches the manager, and not when there is
  // nothing to send.
  fHost.SignalManagerBeginUpdate();
  manager->SignalEvent(Action, Row, Silent);
}

void TTableObservers::Forget(controls::TVyxBrowseAction* Action, TVyxRecord* Row) {
  foundation::ISignalManager* manager = fHost.SignalManager();
  if (!manager || !Action) return;
  fHost.SignalManagerBeginUpdate();
  manager->RemoveEvent(Action, Row, true);
}

// False for a null cell and for an empty firm, so without a known firm no row counts as the firm's
// own.
bool TTableObservers::IsOwnFirm(TVyxRecord* Row, TVyxColumn* Column) const {
  if (!Column || fFirm.isEmpty() || Row->GetIsNullC(Column)) return false;
  // Compared in place, as the store keeps 8-bit text: no string is made.
  if (table::IsSingleByteText(Column->DataType())) {
    const void* data = nullptr;
    int size = 0;
    if (!Row->GetDataP(Column, data, size)) return false;
    // The sizes are compared first, so memcmp stays within both buffers and a firm that is merely
    // a prefix of the cell does not match.
    return size == fFirmAnsi.size() && std::memcmp(data, fFirmAnsi.constData(), size_t(size)) == 0;
  }
  return table::AsString(Row, Column) == fFirm;
}

// ---- Handlers ----

void TTableObservers::ReceivedNegdealsChanged(TZarelMessage*, TVyxRecord* Row, TUpdateReason Reason,
                                              TUpdateMoment Moment, uint32_t) {
  const auto& c = fCols.Negdeals;
  // The resolved columns belong to one store's table, so a row of any other table must not be read
  // through them.
  if (!Row || !c.Table || Row->Table() != c.Table) return;
  if (Moment == umAfter || Moment == umCache) {
    TKVSignalSettings* items = fHost.SignalSettings();
    if (!items || !On(items->SignalNegdeals) || !IsOwnFirm(Row, c.CpFirmID)) return;
    // Status 'O' raises the signal and any other status withdraws it, so a deal that leaves 'O'
    // loses its event. Rows from the cache are signalled silently unless Replay is set.
    if (Letter(Row, c.Status) == u'O')
      Signal(fReceivedNegdeals, Row, Moment == umCache && !items->Replay);
    else
      Forget(fReceivedNegdeals, Row);
    return;
  }
  // From here on the row is not yet stored, and FROMFIRMID is computed for new rows alone.
  if (Reason != urInsert || !c.FromFirmID) return;
  const bool noUser = !c.UserID || Row->GetIsNullC(c.UserID);
  // A deal without a user that is not addressed to the own firm is taken as sent by it. A null
  // CPFIRMID also counts as not addressed to the own firm.
  if (noUser && c.CpFirmID && !IsOwnFirm(Row, c.CpFirmID)) {
    SetText(Row, c.FromFirmID, fFirmAnsi, fFirm);
    return;
  }
  // A deal without a user that is addressed to the own firm gets no FROMFIRMID here. Past this
  // line the user cell is not null, and the users table exists because its FIRMID column was found
  // in it.
  if (noUser || !fCols.Users.FirmID) return;
  TVyxRecord* user = nullptr;
  // A user column that refers to its row gives it at once; any other is looked up by its key.
  TVyxColumn* reference = c.UserID->IsLookupKey() && c.UserID->TargetField() ? c.UserID->TargetField() : c.UserID;
  if (reference->IsReference()) user = Row->GetAsRowC(c.UserID);
  // The direct reference is used only if it leads into the resolved users table, as FirmID is a
  // column of that table; otherwise the key search decides.
  if (!user || user->Table() != fCols.Users.Table) {
    // The key's one value is kept between rows, so a look-up makes no list.
    fUserKey.resize(1);
    fUserKey[0] = Row->GetDataC(c.UserID);
    user = fCols.Users.Table->Records()->Find(fUserKey);
  }
  // An unknown user leaves FROMFIRMID as it came.
  if (user) Row->CopyValueC(c.FromFirmID, user, fCols.Users.FirmID);
}

void TTableObservers::UsTradesChanged(TZarelMessage*, TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment,
                                      uint32_t) {
  const auto& c = fCols.UsTrades;
  if (!Row || !c.Table || Row->Table() != c.Table) return;
  if (Moment == umAfter || Moment == umCache) {
    TKVSignalSettings* items = fHost.SignalSettings();
    if (!items) return;
    controls::TVyxBrowseAction* action = nullptr;
    // Without a CONFIRMED column the trade counts as confirmed, whereas a null cell in an existing
    // column counts as not confirmed.
    if (!c.Confirmed || Letter(Row, c.Confirmed) == u'Y') {
      // A confirmed trade loses its event of the non-confirmed list whatever the signal settings
      // say, so none lingers after a signal is switched off.
      Forget(fNonConfirmedTrades, Row);
      if (Letter(Row, c.UrgencyFlag) == u'Y') {
        // Type 'D' belongs to margin calls alone: with SignalMgnCalls off, it does not fall
        // through to the USTrades signal.
        if (Letter(Row, c.Type) == u'D') {
          if (On(items->SignalMgnCalls)) action = fMarginCalls;
        } else if (On(items->SignalUsTrades) && fHost.IsReportable(Row)) {
          action = fUsTrades;
        }
      }
    } else if (On(items->SignalNonConf) && Reason == urInsert) {
      action = fNonConfirmedTrades;
    }
    // Nothing chosen means no event is raised or withdrawn below, as for an update of a trade that
    // is still unconfirmed.
    if (!action) return;
    // Status C, M or W withdraws the event from the chosen action; any other status, a null one
    // included, signals it.
    if (IsOneOf(Letter(Row, c.Status), u"CMW"))
      Forget(action, Row);
    else
      Signal(action, Row, Moment == umCache && !items->Replay);
    return;
  }
  if (Reason == urInsert && c.SettleTrdAccID) PrepareNewUsTrade(Row);
}

// Fills the settlement account and bank first, then the depository account and firm use from the
// trading-account table. The caller has checked that the SETTLETRDACCID column exists; the other
// columns are checked here.
void TTableObservers::PrepareNewUsTrade(TVyxRecord* Row) {
  const auto& c = fCols.UsTrades;
  if (Letter(Row, c.SettleCode) == u'Y') {
    if (c.FirmID && c.TrdAccID) {
      const rtl::Variant account = fHost.CpCollateralAccount(Row->GetDataC(c.FirmID), Row->GetDataC(c.TrdAccID));
      // An empty Variant means that there is no collateral account, and it is stored as an
      // explicit null.
      if (account.IsEmpty())
        Row->SetNullC(c.SettleTrdAccID);
      else
        Row->SetDataC(c.SettleTrdAccID, account);
    }
    if (c.SettleBankID) SetText(Row, c.SettleBankID, fClearingBankAnsi, risk::BANKID_Tp);
  } else {
    // Without settle code 'Y' the trade settles on its own account and bank, copied within the
    // row.
    if (c.TrdAccID) Row->CopyValueC(c.SettleTrdAccID, Row, c.TrdAccID);
    if (c.SettleBankID && c.BankID) Row->CopyValueC(c.SettleBankID, Row, c.BankID);
  }
  if (!c.DepAccID || !c.FirmUse || !c.FirmID) return;
  risk::TTrdAccTable* accounts = fHost.TrdAccs();
  if (!accounts || !accounts->cDepAcc || !accounts->cFirmUse) return;
  // The column's presence decides, not its cell: where CLEARINGTRDACC exists its value is the
  // search key, even on a row where it is null.
  TVyxColumn* account = c.ClearingTrdAcc ? c.ClearingTrdAcc : c.TrdAccID;
  if (!account) return;
  TVyxRecord* found = accounts->Find(Row->GetDataC(c.FirmID), Row->GetDataC(account));
  // For an unknown account both cells keep what they had.
  if (!found) return;
  Row->CopyValueC(c.DepAccID, found, accounts->cDepAcc);
  Row->CopyValueC(c.FirmUse, found, accounts->cFirmUse);
}

void TTableObservers::TradesChanged(TZarelMessage*, TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment,
                                    uint32_t) {
  const auto& c = fCols.Trades;
  // Insert is required for both halves of this handler, so an update of a stored trade neither
  // signals nor recomputes CORPINTENT.
  if (!Row || Reason != urInsert || !c.Table || Row->Table() != c.Table) return;
  if (Moment == umAfter || Moment == umCache) {
    if (!c.TradeType) return;
    TKVSignalSettings* items = fHost.SignalSettings();
    if (!items) return;
    const char16_t type = Letter(Row, c.TradeType);
    // The two sets do not overlap, so each trade type depends on one setting. A null type is in
    // neither and is not signalled.
    const bool wanted = (IsOneOf(type, u"INP") && On(items->SignalNegdealTrades)) ||
                        (IsOneOf(type, u"GT") && On(items->SignalSystemTrades));
    // Trades read back from the cache are old news whatever Replay says.
    if (wanted) Signal(fTrades, Row, Moment == umCache);
    return;
  }
  if (!c.DepositIntent || !c.CorpIntent) return;
  const char16_t intent = Letter(Row, c.DepositIntent);
  const char16_t side = Letter(Row, c.BuySell);
  // Intent 'I' with side 'S' or intent 'R' with side 'B' gives true. 'I' with 'B' gives false, as
  // does a null cell or a missing BUYSELL column, so each new row gets a definite value.
  Row->SetDataC(c.CorpIntent, rtl::Variant((intent == u'I' && side == u'S') || (intent == u'R' && side == u'B')));
}

bool TTableObservers::AuctionNear(TVyxRecord* Row, TVyxColumn* Time) {
  rtl::TDateTime start = 0;
  if (!MomentOf(Row, Time, start)) return false;
  // Whole minutes are compared, so 14 min 59 s counts as 14 and is near, while 15 minutes is not.
  // The distance has no sign: an auction that began 10 minutes ago is near too.
  return WholeMinutesBetween(fHost.SystemDateTime(), start) <= kAuctionStartMinutes;
}

void TTableObservers::TradeTimeChanged(TZarelMessage*, TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment,
                                       uint32_t) {
  const auto& c = fCols.TradeTime;
  if (!Row || Moment != umBefore || !c.Table || Row->Table() != c.Table) return;
  // The type is a lower-case 'y'; an upper-case one does not match. The clock is asked last, after
  // the letters have ruled out the other rows.
  if (Letter(Row, c.Type) != u'y' || Letter(Row, c.Status) != u'L' || !AuctionNear(Row, c.Time)) return;
  // An update is announced just when the status turns to 'L'. If the old value already began with
  // 'L' nothing is posted, so repeated updates do not repeat the message; an old null or empty
  // status counts as a change.
  if (Reason == urUpdate && Row->State() == table::rsEditing) {
    const rtl::Variant before = Row->GetOldC(c.Status);
    if (!before.IsNull() && !before.IsEmpty() && rtl::VarToStr(before).startsWith(u'L')) return;
  }
  fHost.PostToMainWindow(kMsgDpAuctionStart);
}

void TTableObservers::AuctStatsChanged(TZarelMessage*, TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment,
                                       uint32_t) {
  const auto& c = fCols.AuctStats;
  if (!Row || Reason != urInsert || Moment != umBefore || !c.Table || Row->Table() != c.Table) return;
  // Status H or N rules the row out. A null status passes, but a null period does not, since the
  // period has to be 'K'.
  if (IsOneOf(Letter(Row, c.Status), u"HN") || Letter(Row, c.Period) != u'K' || !c.StartTime) return;
  if (AuctionNear(Row, c.StartTime)) fHost.PostToMainWindow(kMsgMMAuctionStart);
}

// ---- Refresh predicates ----

void TTableObservers::NegdealsRefreshRequired(TZarelMessage*, intptr_t, bool& Required) {
  TKVSignalSettings* items = fHost.SignalSettings();
  // Required is assigned either way, so a switched-off signal or a missing profile clears a value
  // set before the call.
  Required = items && On(items->SignalNegdeals);
}

void TTableObservers::UsTradesRefreshRequired(TZarelMessage*, intptr_t, bool& Required) {
  TKVSignalSettings* items = fHost.SignalSettings();
  // Marked reports keep the table refreshed even with all three signals off or without a profile.
  Required = (items && (On(items->SignalUsTrades) || On(items->SignalMgnCalls) || On(items->SignalNonConf))) ||
             fHost.ReportsMarked();
}

void TTableObservers::TradesRefreshRequired(TZarelMessage*, intptr_t, bool& Required) {
  TKVSignalSettings* items = fHost.SignalSettings();
  Required = items && (On(items->SignalSystemTrades) || On(items->SignalNegdealTrades));
}

void TTableObservers::AuctStatsRefreshRequired(TZarelMessage*, intptr_t, bool& Required) {
  TKVSignalSettings* items = fHost.SignalSettings();
  // AuctStatsChanged does not look at this setting; it governs the refresh alone.
  Required = items && On(items->SignalMMAucts);
}

// ---- Formatters ----

const QStringList& TTableObservers::BrokerRefTransactions() {
  // Built on the first call and shared afterwards. A name that the description lacks is skipped by
  // AddBrokerRefFormatter.
  static const QStringList names = {
      "COMPLEX_NEGDEAL",     "EXT_REPO_COMPLEX_NEGDEAL", "EXT_REPO_NEGDEAL",     "NEGDEAL",
      "ORDER",               "AUCTION_ORDER",            "OPR_NEGDEAL",          "CCP_REPO_COMPLEX_NEGDEAL",
      "CCP_REPO_NEGDEAL",    "OPR_CCP_REPO_NEGDEAL",     "COMPLEX_TRANSFER",     "OPR_CCP_REPO_ORDER",
      "OPR_EXT_REPO_NEGDEAL", "OPR_ORDER",               "CCP_REPO_ORDER",       "OPR_CREDIT_NEGDEAL",
      "CREDIT_NEGDEAL",      "OPR_AUCTION_ORDER",        "COMPLEX_CASHTRANSFER", "OPR_COMPLEX_TRANSFER",
      "BKT_REPO_NEGDEAL",    "OPR_BKT_REPO_NEGDEAL"};
  return names;
}

const QStringList& TTableObservers::PriceYieldTransactions() {
  static const QStringList names = {"ORDER",         "OPR_ORDER",         "AUCTION_ORDER",
                                    "OPR_AUCTION_ORDER", "COMMISSION_ORDER", "COMMISSION_NEGDEAL"};
  return names;
}

namespace {
// Added once: a description kept from an earlier connection has it already.
void AddFormatter(TZarelMessage* Message, const rtl::Ref<marketdata::IValueFormatter>& Formatter) {
  // Formatters are compared by identity, which works because each kind is created once per
  // TTableObservers and reused at every connect.
  auto& list = Message->ValueFormatters();
  for (const auto& present : list)
    if (present.get() == Formatter.get()) return;
  list.push_back(Formatter);
}
}  // namespace

void TTableObservers::AddBrokerRefFormatter(const QStringList& Names) {
  // The formatter keeps a plain this pointer and calls the host, so it must not be used after this
  // object is gone.
  if (!fBrokerRefFormatter)
    fBrokerRefFormatter = marketdata::CreateValueFormatter(
        [this](TZarelMessage* Sender, marketdata::TZarelField* Field, const rtl::Variant&, int,
               const table::TVyxParams* Params, QString& Text) {
          if (!Sender || !Field) return;
          QString text;
          // The host writes into a local string, so Text stays as it was even if the host changes
          // its output and then returns false.
          if (fHost.FormatParamValue(Sender->Name(), Params, Field->Name(), text)) Text = text;
        });
  for (const QString& name : Names)
    if (TZarelMessage* transaction = fHost.FindTransaction(name)) AddFormatter(transaction, fBrokerRefFormatter);
}

void TTableObservers::FormatPriceYield(TZarelMessage*, marketdata::TZarelField* Field, const rtl::Variant& Value,
                                       int, const table::TVyxParams* Params, QString& Text) {
  // Text is left alone for any field but PRICE, and when there are no parameters to tell how the
  // price was entered.
  if (!Field || !Params || Field->Name().compare(QLatin1String("PRICE"), Qt::CaseInsensitive) != 0) return;
  if (!Params->Find(QStringLiteral("PRICEYIELDENTERTYPE"))) return;
  const QString kind = rtl::VarToStr(Params->Get(QStringLiteral("PRICEYIELDENTERTYPE")));
  // The given Decimals is ignored on purpose of the entry type: a kind beginning with 'Y' formats
  // the value with 2 decimals, whatever the caller asked for.
  if (kind.startsWith(u'Y')) Text = Field->FormatValue(Value, 2);
}

void TTableObservers::AddPriceYieldFormatter(const QStringList& Names) {
  // FormatPriceYield is static, so unlike the broker-reference formatter this one captures nothing
  // and does not depend on this object's lifetime.
  if (!fPriceYieldFormatter)
    fPriceYieldFormatter = marketdata::CreateValueFormatter(
        [](TZarelMessage* Sender, marketdata::TZarelField* Field, const rtl::Variant& Value, int Decimals,
           const table::TVyxParams* Params, QString& Text) {
          FormatPriceYield(Sender, Field, Value, Decimals, Params, Text);
        });
  for (const QString& name : Names) {
    TZarelMessage* message = fHost.FindTransaction(name);
    // The table is tried just when no transaction has the name, so a name held by both gets the
    // formatter on the transaction alone.
    if (!message) message = fHost.FindTable(name);
    if (message) AddFormatter(message, fPriceYieldFormatter);
  }
}

void TTableObservers::AddTranInfoFormatters(const QList<QAction*>& Actions, table::TVyxStore* Store) {
  bool found = false;
  for (QAction* action : Actions) {
    TVyxColumn* info = ColumnOf(TableOf(Store, action), "TRANINFO");
    // One check covers a missing store, action, table or column, since TableOf and ColumnOf pass
    // nullptr along.
    if (!info) continue;
    info->SetFormatter(rtl::Ref<table::IVyxFormat>(new marketdata::TMultilineFormatter()));
    found = true;
  }
  // Called with false as well, so the action is hidden again when a later connection has no
  // TRANINFO column.
  if (QAction* transferInfo = fHost.MainAction(QStringLiteral("TransferInfo")))
    fHost.CheckActionPresence(transferInfo, found);
}

}  // namespace edition
