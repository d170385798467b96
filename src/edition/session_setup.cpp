/*
 * Shapes a session around the logged-on user: which tables the windows read, how they are linked
 * to the chosen firm, security and bank account, which fields requests may carry and where menu
 * items stand. The free functions come first and take the store, an action finder or the menus as
 * arguments; the TfmMain hooks at the end gather these from the window and call them.
 * SessionSetupOpened builds the links and the bank-account filter, and SessionSetupClosed takes
 * the filter down again. The window remembers the last applied profile options, so that a settings
 * change redoes just what differs. Missing actions, tables and columns are passed over.
 */
#include "edition/session_setup.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <exception>
#include <utility>
#include <vector>

#include "connection/session/facade.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "controls/desktop/caption_panel.h"
#include "controls/edit/lookup_combo.h"
#include "edition/edition_actions.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "edition/main_creation.h"
#include "edition/mm_stats.h"
#include "edition/session_hooks.h"
#include "elements/member_frames.h"
#include "forms/toolbar_classes.h"
#include "shell/toolbar_registry.h"
#include "foundation/rights/access_manager.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "rtl/variant.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "windows/base_display.h"
#include "windows/global_filter.h"
#include "windows/relations.h"

namespace edition {
namespace {

QString SetupText(const char* Text) { return QString::fromLatin1(Text); }

// Null for a missing store as well as for a missing table, so callers test one result for both.
table::TVyxTable* SetupTable(table::TVyxStore* Store, const QString& Name) {
  return Store ? Store->Tables()->FindTable(Name) : nullptr;
}

// Needed where the action's table is read or changed. Relations take the wider context-action type
// from the function below, so a window that is not a browse action can still be a detail.
controls::TVyxBrowseAction* SetupBrowseAction(const TActionFinder& Actions, const QString& Name) {
  return Actions ? qobject_cast<controls::TVyxBrowseAction*>(Actions(Name)) : nullptr;
}

controls::TVyxContextAction* SetupContextAction(const TActionFinder& Actions, const QString& Name) {
  return Actions ? qobject_cast<controls::TVyxContextAction*>(Actions(Name)) : nullptr;
}

// Details of a master by one key list, one kind and one set of options; a
// window the program does not have is left out, and one a module linked to
// the master already keeps its link (a second one would raise).
void AddRelationDetails(windows::TMasterPeer* Master, const TActionFinder& Actions,
                        std::initializer_list<const char*> Names, const char* Fields, windows::TRelationKind Kind,
                        table::TVyxParamOptions Options, table::TVyxRelation Relation = table::prEQ) {
  // The search goes by the action's code, so the call that links a window first decides its
  // fields, kind and options, and a later call for the same master changes nothing.
  for (const char* name : Names)
    if (controls::TVyxContextAction* action = SetupContextAction(Actions, SetupText(name));
        action && !Master->Find(action->Code()))
      Master->Add(action, SetupText(Fields), Kind, Options, Relation);
}

}  // namespace

// ---- Creation --------------------------------------------------------------------

void SetNegativeColor(controls::TVyxContextAction* Action) {
  // The foreground colour is the one colour named in the set, so it is the one this item changes.
  SetItemColors(Action, SetupText("Negative"), {foundation::zcvForeColor}, 0, kNegativeForeColor);
}

const QStringList& NegativeColorActions() {
  static const QStringList names{SetupText("Positions"),       SetupText("FirmPositions"),    SetupText("UserCash"),
                                 SetupText("RmHoldDetl"),      SetupText("FirmRmHoldDetl"),   SetupText("RmHold"),
                                 SetupText("FirmRmHold"),      SetupText("RmPosn"),           SetupText("FirmRmPosn"),
                                 SetupText("SecAccountPos"),   SetupText("FirmSecAccountPos"), SetupText("SecAccountPosAll"),
                                 SetupText("FirmSecAccountPosAll")};
  return names;
}

// The span points into a static array and stays valid after the return. Its numbers run from 0 to
// 56 without a gap, so copying into an empty list keeps each picture's number.
std::span<const int> MainImageIndexes() {
  // The image module's pictures the edition's actions and menus name, in the
  // order the window's own list numbers them.
  static constexpr std::array<int, 57> kIndexes{
      0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
      29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56};
  return kIndexes;
}

// Pictures get their numbers in Target from the order of Indexes, counted on from what Target
// already holds: {5, 9} copied into an empty list become 0 and 1. Leaving one out would shift the
// number of each later picture.
void CopyMainImages(const controls::TCustomImageList& Source, std::span<const int> Indexes,
                    controls::TCustomImageList& Target) {
  for (int index : Indexes) Target.Add(Source.Icon(index));
}

// ---- Initial tables and the store ----------------------------------------------

bool AddOneMarket(table::TVyxStore* Store) {
  table::TVyxTable* markets = SetupTable(Store, SetupText("MARKETS"));
  if (!markets) return false;
  // Removes whatever the table holds, so that the row below is the single market. If that row is
  // then refused, the table stays empty.
  markets->Clear();
  try {
    // The smart pointer owns the row while its fields are filled, so an exception from SetDataN
    // frees it. Ownership goes to the list with the move below.
    table::VyxPtr<table::TVyxRecord> row(markets->NewRow(true));
    row->SetDataN(SetupText("MARKETID"), rtl::Variant(SetupText("FOND")));
    row->SetDataN(SetupText("MARKETNAME"), rtl::Variant(QStringLiteral("Фондовый рынок")));
    row->SetDataN(SetupText("STATUS"), rtl::Variant(SetupText("A")));
    row->SetDataN(SetupText("LATNAME"), rtl::Variant(SetupText("Stocks and bonds market")));
    // A row the table refuses is freed by the list.
    markets->Records()->Add(std::move(row));
    return true;
  } catch (const std::exception& e) {
    // The session goes on without a market list; the reason must not be lost.
    qWarning("MARKETS: the stocks and bonds market was not added: %s", qUtf8Printable(rtl::ExceptionMessage(e)));
    return false;
  }
}

// Changes the visibility alone: the column and its values stay in the table for code that reads
// them. A missing table or column is no error.
void HideColumn(table::TVyxStore* Store, const QString& Table, const QString& Column) {
  table::TVyxTable* table = SetupTable(Store, Table);
  if (table::TVyxColumn* column = table ? table->Columns()->Find(Column) : nullptr)
    column->SetVisibility(table::viNothing);
}

// Points the listed windows at the risk system's tables when the session has them. StoreCreated
// calls it before anything else, because later steps find a window's table through its action.
void SelectRiskTables(table::TVyxStore* Store, const TActionFinder& Actions) {
  struct TPair {
    std::vector<const char*> Windows;
    const char* Risk;
    const char* Plain;
  };
  const TPair pairs[] = {{{"TrdAcc", "FirmTrdAcc"}, "RISK_TRDACC", "TRDACC"},
                         {{"BankAcc", "FirmBankAcc"}, "RISK_BANKACC", "BANKACC"},
                         {{"Assets", "ProductSpreads", "ProductSpreadAssets"}, "RISK_ASSETS", "ASSETS"}};
  for (const TPair& pair : pairs) {
    // Chosen anew for each store, so a session without the risk table goes back to the plain name.
    // With RISK_TRDACC in the store, both TrdAcc and FirmTrdAcc read it; without it both read
    // TRDACC, and the plain table's presence is not checked.
    const QString table = SetupText(SetupTable(Store, SetupText(pair.Risk)) ? pair.Risk : pair.Plain);
    for (const char* name : pair.Windows)
      if (controls::TVyxBrowseAction* action = SetupBrowseAction(Actions, SetupText(name))) action->SetTable(table);
  }
}

void FillFirmCodes(table::TVyxStore* Store, const QString& Exchange) {
  table::TVyxTable* firms = SetupTable(Store, SetupText("FIRMS"));
  if (!firms) return;
  table::TVyxTableColumnList* columns = firms->Columns();
  table::TVyxColumn* firmId = columns->Find(SetupText("FIRMID"));
  table::TVyxColumn* firmCode = columns->Find(SetupText("FIRMCODE"));
  if (!firmId || !firmCode) return;
  // TYPE and EXCHANGE are optional. Without either of them no firm counts as a member and FIRMCODE
  // takes the full FIRMID.
  table::TVyxColumn* type = columns->Find(SetupText("TYPE"));
  table::TVyxColumn* exchange = columns->Find(SetupText("EXCHANGE"));
  // The views and windows of FIRMS hear of it once, when every code is set.
  firms->FreezeControls();
  // Releases the controls on every way out, so an exception from a row does not leave the windows
  // of FIRMS frozen.
  const rtl::ScopeGuard unlock([firms] { firms->UnlockControls(); });
  table::TVyxTableRecordList* rows = firms->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetRecord(i);
    const QString id = row->GetDataC(firmId).ToString();
    // The mask 0x6000 covers the bits 0x4000 and 0x2000, and one of them is enough: a type of
    // 0x2001 gives 0x2000 and passes, while 0x1000 gives 0 and does not. The exchange must match
    // exactly, case included, and an empty Exchange matches no firm.
    const bool member = type && exchange && !Exchange.isEmpty() && !row->GetIsNullC(type) &&
                        (row->GetDataC(type).ToInteger() & 0x6000) != 0 &&
                        row->GetDataC(exchange).ToString() == Exchange;
    // A stored row takes new values within an edit, so SetDataC stands between Edit and Post.
    row->Edit();
    // Takes up to five characters from the third on: "AB12345XY" becomes "12345" and "AB12"
    // becomes "12". Firms outside the exchange keep the whole identifier.
    row->SetDataC(firmCode, rtl::Variant(member ? id.mid(2, 5) : id));
    row->Post();
  }
}

void LinkClientCodes(table::TVyxStore* Store) {
  const QString master = SetupText("CLIENTCODES");
  const QString field = SetupText("CLIENTCODE");
  table::TVyxTable* codes = SetupTable(Store, master);
  // Both the table and its key column must exist before other tables are pointed at them;
  // otherwise no table is touched.
  if (!codes || !codes->Columns()->Find(field)) return;
  table::TVyxTableList* tables = Store->Tables();
  for (int i = 0; i < tables->Count(); ++i) {
    table::TVyxTable* table = tables->GetItem(i);
    // The codes are their own master; local packets take any code typed in.
    if (table == codes || table->Name().startsWith(QLatin1String("SYS_PKT_"), Qt::CaseInsensitive)) continue;
    if (table::TVyxColumn* column = table->Columns()->Find(field)) column->ForeignKey(master, field);
  }
}

// ---- Relations -------------------------------------------------------------------

void AddSecurityRelations(windows::TRelationsManager& Relations, controls::TVyxBrowseAction* Master,
                          const TActionFinder& Actions) {
  if (!Master) return;
  // Board and code form the key together, because a code alone does not say which board's security
  // is meant. The details below are linked by the same two fields in the same order.
  windows::TMasterPeer* peer = Relations.RegisterMaster(Master, SetupText("SECBOARD,SECCODE"));
  AddRelationDetails(peer, Actions,
             {"AggTradesChart", "Orderbook", "OrderbookEQ", "Quotebook", "RepoQuotebook", "SecOrders", "SecTrades",
              "SettleCodes", "Negdealbook", "RepoNegdealbook"},
             "SECBOARD,SECCODE", windows::rkExplicit, {table::poStorable});
}

void AddFirmRelations(windows::TMasterPeer* FirmMaster, bool Admin, const TActionFinder& Actions) {
  if (!FirmMaster) return;
  // Used for the implicit links below. The windows named "Firm..." and RiskFirmUsers are linked
  // explicitly and carry poStorable without poFirmId.
  const table::TVyxParamOptions filterOptions{table::poStorable, table::poFirmId};
  AddRelationDetails(FirmMaster, Actions,
             {"FirmUsers", "FirmPerms", "FirmTrdAcc", "FirmBankAcc", "FirmBankUse", "FirmQuotes", "FirmPositions",
              "FirmSecPos", "FirmSecAccountPos", "FirmSecAccountPosAll", "FirmClientCodes", "FirmRmHoldDetl",
              "FirmRmHold", "FirmRmPosn", "FirmRiskRanges", "RiskFirmUsers"},
             "FIRMID", windows::rkExplicit, {table::poStorable});
  AddRelationDetails(FirmMaster, Actions, {"Orders", "SecOrders", "Trades", "SecTrades"}, "FIRMID", windows::rkImplicit,
             filterOptions);
  // The three deal windows differ in the firm fields they are linked by: Negdeals names the
  // counterparty's CPFIRMID beside the sender's fields, SentNegdeals leaves it out, and
  // ReceivedNegdeals has nothing else.
  AddRelationDetails(FirmMaster, Actions, {"Negdeals"}, "FROMFIRMID;FIRMID;CPFIRMID", windows::rkImplicit, filterOptions);
  AddRelationDetails(FirmMaster, Actions, {"SentNegdeals"}, "FROMFIRMID;FIRMID", windows::rkImplicit, filterOptions);
  AddRelationDetails(FirmMaster, Actions, {"ReceivedNegdeals"}, "CPFIRMID", windows::rkImplicit, filterOptions);
  AddRelationDetails(FirmMaster, Actions, {"Quotes", "SentQuotes"}, "FIRMID", windows::rkImplicit, filterOptions);
  // Linked by inequality: a received quote is one whose FIRMID is not the chosen firm. With the
  // default prEQ the window would show the firm's own quotes.
  AddRelationDetails(FirmMaster, Actions, {"ReceivedQuotes"}, "FIRMID", windows::rkImplicit, filterOptions, table::prNE);
  AddRelationDetails(FirmMaster, Actions,
             {"USTrades", "MarginCalls", "Transfers", "TransferOrders", "Users", "TrdAcc", "BankAcc", "BankUse",
              "Positions", "SecPos", "SecAccountPos", "SecAccountPosAll", "Permissions", "ExtTrades", "SettledTrades",
              "NonConfirmedTrades", "RmHoldDetl", "RmHold", "RmPosn", "UserTrdAcc", "RiskRanges", "RiskTrades",
              "RiskUsers"},
             "FIRMID", windows::rkImplicit, filterOptions);
  if (!Admin) return;
  // What an administrator receives depends on the firm chosen: until one is,
  // these windows show nothing rather than every firm's deals.
  const std::pair<const char*, const char*> received[] = {{"ReceivedNegdeals", "DEALNO"}, {"ReceivedQuotes", "QUOTENO"}};
  // Runs after the links above, because the details are looked up in the master. A window that is
  // not there has no detail and is passed over.
  for (const auto& [window, number] : received) {
    windows::TDetailPeer* detail = FirmMaster->Find(SetupText(window));
    if (!detail) continue;
    // No deal or quote is expected to carry the number -1, so the condition matches no row while
    // it applies.
    table::TVyxParam* param = detail->Fakers()->Add(SetupText(number), rtl::Variant(int64_t(-1)));
    // The placeholder is kept out of the user's sight, and with its options cleared it carries
    // neither poStorable nor poFirmId.
    param->SetVisible(false);
    param->SetOptions({});
  }
}

// Marks a request's input field as disabled, or usable again, in the interface description itself,
// so the change holds for whatever reads that description and not just for one window.
void SetFieldDisabled(marketdata::TZarelIface* Iface, const QList<controls::TVyxBrowseAction*>& Actions,
                      const QString& Field, bool Disabled) {
  if (!Iface) return;
  for (controls::TVyxBrowseAction* action : Actions) {
    if (!action) continue;
    // The table to load comes first when the action names one, because the message is described
    // under the name it is requested by; the window's own table name is the fallback.
    const QString name = action->TableToLoad().isEmpty() ? action->Table() : action->TableToLoad();
    marketdata::TZarelMessage* message = name.isEmpty() ? nullptr : Iface->Tables()->FindMessage(name);
    marketdata::TZarelField* field = message && message->Input() ? message->Input()->FindField(Field) : nullptr;
    if (!field) continue;
    // The flags are read, changed in one place and written back, so the field's other flags
    // survive. Doing it twice for two actions that share a message gives the same result.
    marketdata::TZarelFieldFlags flags = field->Flags();
    if (Disabled) flags.Include(marketdata::mffDisabled);
    else flags.Exclude(marketdata::mffDisabled);
    field->SetFlags(flags);
  }
}

// ---- The bank-account filter ----------------------------------------------------

const QStringList& BankAccDetailActions() {
  static const QStringList names{
      SetupText("FirmBankAcc"),   SetupText("FirmBankUse"),      SetupText("FirmTrdAcc"),       SetupText("FirmRmPosn"),        SetupText("FirmRmHoldDetl"),
      SetupText("FirmRmHold"),    SetupText("FirmPositions"),    SetupText("FirmSecAccountPos"), SetupText("FirmSecAccountPosAll"), SetupText("FirmRiskRanges"),
      SetupText("Orders"),        SetupText("SecOrders"),        SetupText("Trades"),           SetupText("SecTrades"),         SetupText("Negdeals"),
      SetupText("SentNegdeals"),  SetupText("USTrades"),         SetupText("MarginCalls"),      SetupText("NonConfirmedTrades"), SetupText("SettledTrades"),
      SetupText("Transfers"),     SetupText("TransferOrders"),   SetupText("BankAcc"),          SetupText("BankUse"),           SetupText("TrdAcc"),
      SetupText("UserCash"),      SetupText("RmPosn"),           SetupText("RmHoldDetl"),       SetupText("RmHold"),            SetupText("Positions"),
      SetupText("SecAccountPos"), SetupText("SecAccountPosAll"), SetupText("RiskRanges"),       SetupText("Offers"),            SetupText("RiskTrades")};
  return names;
}

// The master that comes back is what TBankAccGlobalFilter is later built on, so null here means
// there is no action to filter by. The key and the detail field have the same name, BANKACCID.
windows::TMasterPeer* AddBankAccRelations(windows::TRelationsManager& Relations, controls::TVyxBrowseAction* BankAcc,
                                          const TActionFinder& Actions) {
  if (!BankAcc) return nullptr;
  windows::TMasterPeer* master = Relations.RegisterMaster(BankAcc, SetupText("BANKACCID"));
  for (const QString& name : BankAccDetailActions())
    if (controls::TVyxContextAction* action = SetupContextAction(Actions, name); action && !master->Find(action->Code()))
      master->Add(action, SetupText("BANKACCID"), windows::rkImplicit, {table::poStorable}, table::prEQ);
  return master;
}

// Builds the combo's list from what the table really has. With FirmID.Text and BankAccType present
// but no GCPoolID the result is "BankAccID;FirmID.Text;BankAccType".
QString BankAccLookupFields(table::TVyxTable* BankAccs) {
  // A column the trading system describes without its lookup shows its own
  // value: the combo cannot list a text column the table does not have.
  auto listed = [BankAccs](const char* Column) -> QString {
    if (!BankAccs) return {};
    const QString text = SetupText(Column) + SetupText(".Text");
    if (BankAccs->Columns()->Find(text)) return text;
    return BankAccs->Columns()->Find(SetupText(Column)) ? SetupText(Column) : QString();
  };
  // The key stands first and is not checked, so the list is not empty even for a null table.
  QString fields = SetupText("BankAccID");
  for (const char* column : {"FirmID", "BankAccType", "GCPoolID"})
    if (const QString field = listed(column); !field.isEmpty()) fields += u';' + field;
  return fields;
}

// No filter means that no firm is chosen, and then any account is offered.
bool BankAccFilterAccepts(const table::TCustomFilter* Filter, table::TVyxRecord* Row) {
  return !Filter || Filter->Match(Row);
}

void BankAccFilterChanged(QAbstractButton* Apply, QAbstractButton* Link, QAbstractButton* LowerLevel) {
  // A button that is checked but disabled does not count as applied, nor does a missing one.
  const bool applied = Apply && Apply->isEnabled() && Apply->isChecked();
  for (QAbstractButton* button : {Link, LowerLevel}) {
    if (!button) continue;
    // Released on every change, even when a filter still applies, because the widening belonged to
    // the account chosen before. The user can widen again while the button is enabled.
    button->setChecked(false);
    button->setEnabled(applied);
  }
}

// ---- Profile options -------------------------------------------------------------

bool ApplyShowWdAll(const QList<QAction*>& Actions, bool ShowWdAll, bool& Applied) {
  // Moves the actions between the two markets. Those of mktNone are skipped and stay as they are;
  // the others end on mktEquities or mktAuction, neither of which is mktNone, so a later call can
  // move them back.
  for (QAction* action : Actions)
    if (auto* context = qobject_cast<controls::TVyxContextAction*>(action); context && context->Market() != table::mktNone)
      context->SetMarket(ShowWdAll ? table::mktEquities : table::mktAuction);
  // Stands after the loop on purpose: the markets are set on each call, while the result tells the
  // caller whether the option changed. With ShowWdAll and Applied both true the actions are set
  // again and false is returned.
  if (ShowWdAll == Applied) return false;
  Applied = ShowWdAll;
  return true;
}

bool ApplyReceivedNegdealsMode(bool DoNotHide, bool& Applied, const QList<table::TVyxParams*>& StatusOwners) {
  // With the option unchanged the STATUS parameters are not touched, so what was set in them since
  // then is kept.
  if (DoNotHide == Applied) return false;
  Applied = DoNotHide;
  // The option and the condition are opposites: not hiding received deals means that STATUS no
  // longer filters them. The parameter is disabled and not removed, so its value is there when the
  // option is switched back.
  for (table::TVyxParams* params : StatusOwners)
    if (table::TVyxParam* status = params ? params->Find(SetupText("STATUS")) : nullptr) status->SetEnabled(!DoNotHide);
  return true;
}

// A disabled signal is marked as having fired already. The marks are set and not cleared here, so
// enabling a signal again does not undo them.
void MarkDisabledAuctionSignals(TKVProfile& Profile) {
  TKVSignalSettings& items = Profile.SignalSettings();
  if (items.SignalDPAucts && !items.SignalDPAucts->Enabled) Profile.DPAuctsSignalFired = true;
  if (items.SignalMMAucts && !items.SignalMMAucts->Enabled) Profile.MMAuctsSignalFired = true;
}

// ---- Menus -----------------------------------------------------------------------

namespace {

// Item inserted in Menu right before Before, or at the end when Before is not
// one of Menu's items.
void InsertMenuItemBefore(QMenu* Menu, QAction* Item, QAction* Before) {
  // QMenu::insertAction appends when the item to insert before is null, so an anchor from another
  // menu, or none at all, puts Item at the end.
  if (!Menu || !Item) return;
  Menu->insertAction(Before && Menu->actions().contains(Before) ? Before : nullptr, Item);
}

// The item of Menu after After, or none when After is its last item or not in it.
QAction* MenuItemAfter(QMenu* Menu, QAction* After) {
  // Qt inserts before an item, so a place after one has to be given as its successor. In a menu of
  // A, B, C the answer for A is B; for C it is null, which InsertMenuItemBefore takes as the end.
  if (!Menu || !After) return nullptr;
  const QList<QAction*> items = Menu->actions();
  const qsizetype at = items.indexOf(After);
  return at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr;
}

}  // namespace

void ArrangeMenusForUser(const TUserMenus& Menus, const TMenuUser& User) {
  // Only the menus arranged here lose the items: the same command may stand
  // in another menu (the table menu's market-maker statistics) and stays there.
  const QList<QMenu*> arranged{Menus.ActionMenu,       Menus.AdminMenu,   Menus.QueryMenu,
                               Menus.ToolsMenu,        Menus.ClassicTableMenu, Menus.ReportsMenu,
                               Menus.RecvReportsMenu,  Menus.ClassicMMStatsMenu};
  // Takes an item out of the arranged menus before it is placed again. This makes the function
  // repeatable: with another user's rights, an item does not stay where the previous session put
  // it. Removing an item from a menu that does not hold it changes nothing.
  auto detach = [&arranged](QAction* Item) {
    if (!Item) return;
    for (QMenu* menu : arranged)
      if (menu) menu->removeAction(Item);
  };

  // 1.
  for (QAction* item : {Menus.miSendMsg, Menus.miReportViewRecv, Menus.miReportViewSent, Menus.miReportViewGroup,
                        Menus.miClassicReportViewGroup, Menus.miAdminWd, Menus.miAdminWdFirm, Menus.miAdminWdAll})
    detach(item);

  // 2.
  if (User.TransactionsAllowed) {
    if (Menus.ReportsMenu && Menus.miReportViewSent) Menus.ReportsMenu->addAction(Menus.miReportViewSent);
    if (Menus.RecvReportsMenu && Menus.miReportViewRecv) Menus.RecvReportsMenu->addAction(Menus.miReportViewRecv);
  } else {
    // Only without transactions does the report group come back, right after the trading-account
    // information. A user with transactions has it in none of these menus after step 1, but finds
    // its items in the two report menus.
    InsertMenuItemBefore(Menus.QueryMenu, Menus.miClassicReportViewGroup, MenuItemAfter(Menus.QueryMenu, Menus.miTrdAccInfo));
  }

  // 3. The item stands in one menu only: the actions menu for those who send
  // transactions or packets, the tools menu for the others.
  if (User.TransactionsAllowed || User.OrderPacket)
    InsertMenuItemBefore(Menus.ActionMenu, Menus.miSendMsg, Menus.miOrderPacket);
  else
    InsertMenuItemBefore(Menus.ToolsMenu, Menus.miSendMsg, Menus.miToolsSepar1);

  // 4.
  if (User.Admin && Menus.AdminMenu) {
    // The first item is read once, before anything is inserted. All three commands go in front of
    // that same item and so keep their order; reading it anew in the loop would reverse them. In
    // an empty menu it is null and they are appended.
    QAction* first = Menus.AdminMenu->actions().value(0, nullptr);
    for (QAction* item : {Menus.miAdminWd, Menus.miAdminWdFirm, Menus.miAdminWdAll})
      if (item) Menus.AdminMenu->insertAction(first, item);
  }

  // 5.
  QMenu* classic = Menus.ClassicTableMenu;
  if (!classic) return;
  // Needed for both branches below, as the last arrangement may have left the statistics either in
  // the submenu or in the table menu itself.
  for (QAction* item : Menus.ClassicMMStats) detach(item);
  QMenu* sub = Menus.ClassicMMStatsMenu;
  if (User.MMStatsExt && sub) {
    sub->menuAction()->setVisible(true);
    // Read after the detaching above; a top item that was itself one of the statistics would no
    // longer be in the submenu to insert before.
    QAction* top = sub->actions().value(0, nullptr);
    for (QAction* item : Menus.ClassicMMStats)
      if (item) sub->insertAction(top, item);
  } else {
    // The submenu's own entry marks the place even while it is hidden, so the statistics appear
    // where the submenu would have stood. If the entry is not in the table menu they go to its
    // end.
    QAction* at = sub ? sub->menuAction() : nullptr;
    if (sub) sub->menuAction()->setVisible(false);
    for (QAction* item : Menus.ClassicMMStats)
      if (item) classic->insertAction(at && classic->actions().contains(at) ? at : nullptr, item);
  }
}

}  // namespace edition

// ==== The edition's main window: the hooks that run the set-up ====================

namespace edition {
namespace {

controls::TVyxBrowseAction* WindowBrowseAction(TfmMain& Window, const char* Name) {
  return qobject_cast<controls::TVyxBrowseAction*>(Window.MainAction(SetupText(Name)));
}

}  // namespace

elements::TUserFirmJunction* TfmMain::BrokerJoin() const { return elements::TUserFirmJunction::Instance(); }

// A dot separates the module from the action: "mdlReports.ReportViewRecv" is looked for among the
// modules and "SendMsg" among the window's own actions.
QAction* TfmMain::SetupAction(const QString& Name) {
  if (Name.contains(u'.')) return FindModuleAction(ProgramModules(), Name);
  return MainAction(Name);
}

void TfmMain::RequestInitialTables() {
  TfmBaseMain::RequestInitialTables();
  FillBuySellInformation(MainStore());
  // The remaining steps are for a session with the clearing market; any other keeps its market
  // list and the VALTODAY column as they came.
  if (!SessionMarkets().Contains(table::mktClearing)) return;
  if (GUIBehaviour().Contains(foundation::ibNoMarkets)) AddOneMarket(MainStore());
  HideColumn(MainStore(), SetupText("BOARDS"), SetupText("VALTODAY"));
}

// Order matters here. The windows are pointed at their tables first, since the steps after it look
// tables up through the actions, and the SYS_VISIBLE column is in place before the base window
// handles the store. The corporate firm's enumerations and row filters come last.
void TfmMain::StoreCreated(connection::TZynClient* Client, table::TVyxStore* Store) {
  const TActionFinder actions = [this](const QString& Name) { return MainAction(Name); };
  SelectRiskTables(Store, actions);
  const TSessionFirm firm = CurrentSessionFirm();
  if (firm.RepoAuction) AddNegdealsVisibleColumn(Store, actions);
  TfmBaseMain::StoreCreated(Client, Store);
  AddBuySellInformation(Store);
  if (!firm.Corporate) return;
  WidenCorporateEnums(Store);
  // Passes the forwarding object and not the module itself, so the filters can be attached before
  // a positions module has started.
  AppendTreasuryFilters(Store, actions, firm.FederalTreasury, InstalledPositionsServices());
}

void TfmMain::SetupUserInterface(connection::TZynClient* Principal) {
  // Has to come before the base set-up, which would otherwise run with the role the user logged on
  // under.
  if (OverridesTreasuryRole(CurrentSessionFirm())) foundation::AccessManager().OverrideUserRole(SetupText(kTreasuryRole));
  TfmBaseMain::SetupUserInterface(Principal);
  connection::TIvraManager* facade = IvraManagerObject();
  // Tables the session's interface does not have are skipped, so the request is made just for
  // those the facade can find.
  for (const char* accounts : {"BANKACC", "TRDACC"})
    if (facade && facade->FindTable(SetupText(accounts)))
      facade->LoadTable(SetupText(accounts), nullptr, true, {}, marketdata::tltLoad, 0);
  // Loaded here for users who cannot open the FirmClientCodes window but trade on the equities
  // market. The tables are linked to the codes after the request, and LinkClientCodes does nothing
  // if the store has no such table.
  if (facade && !ActionAccessible(MainAction(SetupText("FirmClientCodes"))) &&
      SessionMarkets().Contains(table::mktEquities)) {
    // The codes stay current: the links look every new row's code up.
    facade->LoadTableAndRefresh(SetupText("CLIENTCODES"), nullptr, true, nullptr);
    LinkClientCodes(MainStore());
  }
  // An investor sees every trade of the session under the name of his own.
  if (QAction* allTrades = MainAction(SetupText("AllTrades"))) {
    QAction* trades = MainAction(SetupText("Trades"));
    // The saved caption is put back for anyone who is not an investor, so that an investor's
    // wording does not stay for the next user of the same window.
    allTrades->setText(foundation::AccessManager().AmI(SetupText("Investor")) && trades ? trades->text()
                                                                                       : fSavedAllTradesCaption);
  }
  if (IsAdministrator()) SetupBroker();
}

// The administrator chooses members through the junction: its users by their
// kind, its firms by the exchange of a regional administrator's own firm.
void TfmMain::SetupBroker() {
  // The junction outlives a session and is used again, so the steps below set its mask, exchange
  // and store afresh. After creating it the code asks BrokerJoin() again, which relies on the new
  // object being the registered instance.
  if (!BrokerJoin()) fBrokerJoin = std::make_unique<elements::TUserFirmJunction>();
  elements::TUserFirmJunction* join = BrokerJoin();
  foundation::TAccessManager& access = foundation::AccessManager();
  // The roles are tested in this order and the first match decides. A technical administrator's
  // 0x2200000 is the sum of 0x2000000 and 0x200000, so he sees the users that the other two masks
  // select separately.
  join->SetUserTypeMask(access.AmI(SetupText("TechAdmin"))    ? 0x2200000u
                        : access.AmI(SetupText("ClearAdmin")) ? 0x2000000u
                                                              : 0x200000u);
  QString exchange;
  // The exchange is read from the administrator's own row in FIRMS. Without the role, the table or
  // the row it stays empty, and FillFirmCodes then gives each firm its full identifier.
  if (access.AmI(SetupText("RegRorede")))
    if (table::TVyxTable* firms = SetupTable(MainStore(), SetupText("FIRMS")))
      if (table::TVyxRecord* own = firms->Records()->Find({rtl::Variant(UserFirmID())}))
        exchange = own->GetDataN(SetupText("EXCHANGE")).ToString();
  join->SetExchange(exchange);
  join->SetStore(MainStore());
  // Uses the exchange before the step below may clear it. In the other order the central
  // exchange's members would get full identifiers instead of shortened codes.
  FillFirmCodes(MainStore(), join->Exchange());
  // The central exchange's code shortens its members' firm codes above, but
  // its administrators choose among the members of every exchange.
  if (join->Exchange() == QLatin1String("ZRLX")) join->SetExchange(QString());
}

void TfmMain::SessionSetupOpened() {
  // Unlike the finder in StoreCreated, this one also resolves names with a module in front, so the
  // relations may include windows that belong to modules.
  const TActionFinder actions = [this](const QString& Name) { return SetupAction(Name); };
  const bool admin = IsAdministrator();
  if (FirmMaster()) AddFirmRelations(FirmMaster(), admin, actions);

  marketdata::TZarelIface* iface = IvraManagerObject() ? IvraManagerObject()->Market() : nullptr;
  auto browse = [this](std::initializer_list<const char*> Names) {
    QList<controls::TVyxBrowseAction*> list;
    for (const char* name : Names) list << WindowBrowseAction(*this, name);
    return list;
  };
  if (admin) {
    const TKVProfile* profile = EditionProfile();
    // An administrator who loads all positions must not have the requests narrowed by firm, so
    // FIRMID is disabled; with the option off the field is usable again. The flag is written
    // either way, which clears what an earlier session set.
    SetFieldDisabled(iface,
                     browse({"Positions", "RmHoldDetl", "RmHold", "RmPosn", "SecPos", "SecAccountPos", "SecAccountPosAll"}),
                     SetupText("FIRMID"), !profile || profile->LoadAllPositions);
  }
  SetFieldDisabled(iface, browse({"SecAccountPos", "FirmSecAccountPos"}), SetupText("SECCODE"), true);
  SetFieldDisabled(iface, browse({"Quotes"}), SetupText("FIRMID"), true);

  if (windows::TRelationsManager* relations = RelationsManager())
    for (const char* master : {"Secs", "FoundSecurities"})
      AddSecurityRelations(*relations, WindowBrowseAction(*this, master), actions);

  // Comes before the toolbar is shown or hidden, because the decision depends on whether a filter
  // was created.
  SetupBankAccFilter();
  if (fBankAccToolbar) {
    const bool shown = fBankAccFilter && ActionAccessible(MainAction(SetupText("FilterByBankAcc")));
    ToolbarManager()->SetVisible(fBankAccToolbar, shown);
  }
  ApplyShowWdAll();
  ArrangeMenusForUser();
  ApplyReceivedNegdealsMode();
}

// The toolbar is hidden before the filter is released, so the user does not see its combo without
// a list.
void TfmMain::SessionSetupClosed() {
  if (fBankAccToolbar) ToolbarManager()->SetVisible(fBankAccToolbar, false);
  ReleaseBankAccFilter();
}

// The base window handles the dialog first; after that the two options are read from the profile.
// Both functions compare with the last applied value, so closing the dialog without a change has
// little effect.
void TfmMain::SettingsChanged(QDialog* Preferences) {
  TfmBaseMain::SettingsChanged(Preferences);
  ApplyShowWdAll();
  ApplyReceivedNegdealsMode();
}

// ---- The bank-account filter ----------------------------------------------------

void TfmMain::SetupBankAccFilter() {
  controls::TVyxBrowseAction* bankAcc = WindowBrowseAction(*this, "BankAcc");
  windows::TRelationsManager* relations = RelationsManager();
  // The filter needs the window's action, the relations, the table in the store and both controls.
  // With any of them missing fBankAccFilter stays null, which SessionSetupOpened takes as the sign
  // to hide the toolbar.
  if (!bankAcc || !relations || !SetupTable(MainStore(), bankAcc->Table()) || !lcBankAccFilter || !BankAccApply)
    return;
  fBankAccMaster = AddBankAccRelations(*relations, bankAcc, [this](const QString& Name) { return SetupAction(Name); });
  if (connection::TIvraManager* facade = IvraManagerObject())
    facade->LoadTable(bankAcc->Table(), nullptr, true, {}, marketdata::tltLoad, 0);
  // Gives the combo its key, columns and list before the filter object below is built on that
  // combo.
  ApplyBankAccFilter();
  fBankAccFilter = std::make_unique<windows::TBankAccGlobalFilter>(fBankAccMaster, lcBankAccFilter, BankAccApply);
  fBankAccFilter->SetOnChange([this](windows::TGlobalFilter*) { BankAccFilterChanged(); });
  // The handler is attached after the filter is constructed, so the buttons are brought to their
  // first state by this direct call.
  BankAccFilterChanged();
}

void TfmMain::ReleaseBankAccFilter() {
  // The filter tells its change once more as it goes: the buttons follow.
  fBankAccFilter.reset();
  // From here on BankAccFilterAccepts takes any row, so the list view can still call back until it
  // is freed below.
  fBankAccFilterParams.reset();
  fBankAccMaster = nullptr;
  // The combo lets go of the list before the list is freed; in the other order it would point at a
  // freed view. The member is set to null before Free runs, so nothing called meanwhile can reach
  // the old view through it.
  if (lcBankAccFilter) lcBankAccFilter->SetListSource(nullptr);
  if (fBankAccList) table::TVyxItem::Free(std::exchange(fBankAccList, nullptr));
}

// The qualified name is needed because the member's own name hides the free function; the same
// holds for the method below.
void TfmMain::BankAccFilterChanged() { edition::BankAccFilterChanged(BankAccApply, BankAccLink, BankAccLowerLevel); }

bool TfmMain::BankAccFilterAccepts(table::TVyxRecord* Row) {
  return edition::BankAccFilterAccepts(fBankAccFilterParams.get(), Row);
}

void TfmMain::ApplyBankAccFilter() {
  TfmBaseMain::ApplyBankAccFilter();
  controls::TVyxBrowseAction* bankAcc = WindowBrowseAction(*this, "BankAcc");
  table::TVyxTable* accounts = bankAcc ? SetupTable(MainStore(), bankAcc->Table()) : nullptr;
  if (!accounts || !lcBankAccFilter) return;
  // Done once, on the first call that finds the table; later calls leave the combo's columns as
  // they are and renew just its rows.
  if (lcBankAccFilter->ListFields().isEmpty()) {
    lcBankAccFilter->SetKeyField(SetupText("BANKACCID"));
    lcBankAccFilter->SetListFields(BankAccLookupFields(accounts));
  }
  // A firm chosen in the firm filter narrows the accounts offered to its own.
  fBankAccFilterParams.reset();
  // An enabled firm filter is copied into a parameter list of its own and turned into a row filter
  // on the accounts table. With no firm, or a disabled one, the reset above stands and the list
  // has all accounts.
  if (table::TVyxParam* firm = FirmFilter(); firm && firm->Enabled()) {
    table::TVyxParams params;
    params.Add()->Assign(firm);
    fBankAccFilterParams = std::make_unique<table::TParamsFilter>(accounts);
    fBankAccFilterParams->Setup(&params);
  }
  // Same order as in ReleaseBankAccFilter: the combo is detached, the old view is freed and the
  // new one is attached when it is complete.
  lcBankAccFilter->SetListSource(nullptr);
  if (fBankAccList) table::TVyxItem::Free(std::exchange(fBankAccList, nullptr));
  // The view calls back into this window for each row it considers, so it must not outlive the
  // window. fBankAccFilterParams has to be settled before this line, because the rows are chosen
  // by it.
  fBankAccList = accounts->SelectA(SetupText("BANKACCID"), QString(),
                                   [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                     Accept = BankAccFilterAccepts(Row);
                                   });
  lcBankAccFilter->SetListSource(fBankAccList);
  // Opens the list far enough for the whole set, but not below eight lines: 3 accounts give 8 and
  // 20 give 20.
  lcBankAccFilter->SetDropDownCount(std::max(8, fBankAccList->Records()->Count()));
  // The accounts below the chosen one include other firms' only while the
  // firms below the filtered one are shown.
  const bool firmLowerShown = FirmLowerLevel && (FirmLowerLevelItem ? FirmLowerLevelItem->isVisible() : true);
  // If the firm's button is not on offer, its unchecked state says nothing and the account button
  // is left alone. As setChecked emits no clicked signal, the handler is called to undo the
  // widening itself.
  if (firmLowerShown && !FirmLowerLevel->isChecked() && BankAccLowerLevel && BankAccLowerLevel->isChecked()) {
    BankAccLowerLevel->setChecked(false);
    BankAccLowerLevelClick();
  }
}

// ---- Profile options -------------------------------------------------------------

void TfmMain::ApplyShowWdAll() {
  const TKVProfile* profile = EditionProfile();
  if (!profile) return;
  QList<QAction*> actions;
  EnumWdAllActions(actions);
  // The call stands first in the condition because it must run even when no role has been applied
  // yet: it sets the actions' markets. With the option changed but LastRole empty there are no
  // permissions to work out again.
  if (!edition::ApplyShowWdAll(actions, profile->ShowWdAll, fDangerousActionsVisible) || LastRole.isEmpty()) return;
  // Permissions are worked out again for the current market alone, since moving the actions to
  // another market changes which of them the role allows there.
  const table::TVyxMarketType market = CurrentMarket();
  table::TVyxMarketTypes markets;
  markets.Include(market);
  ApplyActionPermissions(&LastRole, markets, AvailableOrderMethods(market));
}

void TfmMain::ApplyReceivedNegdealsMode() {
  TKVProfile* profile = EditionProfile();
  if (!profile) return;
  QList<table::TVyxParams*> owners;
  if (auto* received = qobject_cast<controls::TVyxContextAction*>(MainAction(SetupText("ReceivedNegdeals")))) {
    // The action's own parameters and those of its open windows are separate, so both are
    // collected: the first serve windows opened later, the second change what is on the screen
    // now.
    owners << received->Params();
    for (windows::TfrBaseDisplay* window : findChildren<windows::TfrBaseDisplay*>()) {
      const rtl::Ref<table::IVyxContext> context = window->GetContext();
      // A window belongs to the action when its context's code equals the action's object name,
      // compared without regard to case.
      if (context && context->GetCode().compare(received->objectName(), Qt::CaseInsensitive) == 0)
        owners << context->GetParams();
    }
  }
  edition::ApplyReceivedNegdealsMode(profile->DoNotHideRecvNegdeals, fReceivedNegdealsMode, owners);
  // Runs even when the mode did not change, so a signal switched off in the settings dialog is
  // marked at once.
  MarkDisabledAuctionSignals(*profile);
}

// ---- Menus -----------------------------------------------------------------------

void TfmMain::ArrangeMenusForUser() {
  TUserMenus menus;
  menus.ActionMenu = ActionMenu;
  menus.AdminMenu = AdminMenu;
  menus.QueryMenu = QueryMenu;
  menus.ToolsMenu = ToolsMenu;
  menus.ClassicTableMenu = ClassicTableMenu;
  menus.ReportsMenu = MainMenu ? MainMenu->findChild<QMenu*>(SetupText("ReportsMenu")) : nullptr;
  menus.RecvReportsMenu = MainMenu ? MainMenu->findChild<QMenu*>(SetupText("RecvReportsMenu")) : nullptr;
  // The submenu and its separator are created once and kept in members for later sessions. They
  // need fixed objects because the arranging function moves the separator between the submenu and
  // the table menu along with the statistics.
  if (ClassicTableMenu && !fClassicMMStatsMenu) {
    fClassicMMStatsMenu = ClassicTableMenu->addMenu(SetupText("Market-makers"));
    fClassicMMStatsMenu->setObjectName(SetupText("ClassicMMStatsMenu"));
    fClassicMMStatsSep = new QAction(this);  // owned by the window
    fClassicMMStatsSep->setSeparator(true);
    fClassicMMStatsSep->setObjectName(SetupText("miClassicMMStatsSep"));
  }
  menus.ClassicMMStatsMenu = fClassicMMStatsMenu;
  menus.miSendMsg = SetupAction(SetupText("SendMsg"));
  menus.miReportViewRecv = SetupAction(SetupText("mdlReports.ReportViewRecv"));
  menus.miReportViewSent = SetupAction(SetupText("mdlReports.ReportViewSent"));
  menus.miReportViewGroup = SetupAction(SetupText("mdlReports.ReportViewGroup"));
  // One action stands for both names, so a single item is moved between the menus.
  menus.miClassicReportViewGroup = menus.miReportViewGroup;
  menus.miAdminWd = SetupAction(SetupText("AdminWdGroup"));
  menus.miAdminWdFirm = SetupAction(SetupText("AdminWdFirmGroup"));
  menus.miAdminWdAll = SetupAction(SetupText("AdminWdAllGroup"));
  menus.miTrdAccInfo = SetupAction(SetupText("TrdAccInfo"));
  menus.miOrderPacket = SetupAction(SetupText("OrderPacket"));
  // The first separator of the tools menu is the place for the message command. Without one the
  // field stays null and the command goes to the end of the menu.
  if (ToolsMenu)
    for (QAction* item : ToolsMenu->actions())
      if (item->isSeparator()) {
        menus.miToolsSepar1 = item;
        break;
      }
  // The order here is the order in the menu, with the separator in the place of the entry that has
  // no name. A module that is not there leaves a null in the list, which the arranging function
  // skips.
  for (const char* name : {"mdlMMStats.MMStats", "mdlMMStats.MMStatsExt", "", "mdlMMStats.MMStatsChamp",
                           "mdlMMStats.MMStatsClassic", "mdlMMStats.MMStatsETF", "mdlMMStats.MMStatsCCP"})
    menus.ClassicMMStats << (*name ? SetupAction(SetupText(name)) : fClassicMMStatsSep);

  TMenuUser user;
  foundation::TAccessManager& access = foundation::AccessManager();
  // A role file without the group has no member of it.
  const QString allowed = SetupText("TransactionsAllowed");
  user.TransactionsAllowed = access.HasGroup(allowed) && access.MemberOf(allowed);
  // Can be asked only after miOrderPacket has been looked up above.
  user.OrderPacket = ActionAccessible(menus.miOrderPacket);
  user.Admin = IsAdministrator();
  const TModuleSource modules = ProgramModules();
  // A program without a module source, or without this module, gives null, and the statistics then
  // stand directly in the table menu instead of the submenu.
  auto* mmStats = qobject_cast<TmdlMMStats*>(modules.Module ? modules.Module(SetupText("mdlMMStats")) : nullptr);
  user.MMStatsExt = mmStats && mmStats->MMStatsExtAvailable();
  edition::ArrangeMenusForUser(menus, user);
}

}  // namespace edition
