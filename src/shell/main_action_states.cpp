/*
 * Decides on each pass which of the main window's commands are enabled, visible and checked. Bind
 * looks the actions up once and collects those limited by role, market or order method into
 * vectors with parallel marks; SetUserRole fills the marks for the role. Refresh then takes one
 * snapshot from the host, reads the active browser and writes the states. Visibility is settled in
 * order: the rules of the single commands, the roles, then the market and order methods. The last
 * two remember what they hid themselves, so that they show nothing again that was hidden
 * elsewhere. Bind comes before the other calls, because it sets up the vectors.
 */
#include "shell/main_action_states.h"

#include <QAction>
#include <QMenu>

#include "controls/actions/display_actions.h"
#include "foundation/application/action_lists.h"
#include "shell/main_actions.h"
#include "table/column.h"
#include "table/data_types.h"
#include "table/grid_bookmarks.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_actions/context.h"

namespace shell {

namespace {

// The order must be that of TId, because Name and Bind index this array by the enumerator: entry 0
// is the name for idFilterActive.
const char* const kNames[] = {
    "FilterActive", "FilterBuilder", "FilterColumn", "IncludeSecsInValueSet", "Preferences", "SetupSheets",
    "NewSheet", "UseValueSets", "ExcludeSecsFromValueSet", "DesktopLoad", "TableFind", "ExportToFile",
    "ExportToClipboard", "NextSheet", "PrevSheet", "FirstSheet", "LastSheet", "BackSheet", "ViewTransParams",
    "SetupStyles", "HelpAbout", "ValidationSetup", "ValidationAdd", "ValidationEdit", "ValidationDelete",
    "ValidationDeleteAll", "Full_Screen", "SecTotals", "ScheduleAppend", "ScheduleModify", "ScheduleRemove",
    "CopyWindow", "CloseWindow", "UpdateReminder", "ServerInfo", "RearrangeWindows", "TileWindows",
    "CascadeWindows", "CopyObject", "CopyCell", "AlwaysOnTop", "AdminTimeSet", "AdminTimeEdit",
    "AdminTimeChangeTime", "AdminTimeConfirm", "AdminTimeReset", "SaveSessionSnapshot", "AdminTimeSecNormal",
    "AdminTimeSecClose"};
// Catches a missing or an extra name, but not two names in the wrong order.
static_assert(std::size(kNames) == TMainActionStates::idCount);

// The browse actions whose windows the rules recognise, by TWindow.
const char* const kWindowActions[] = {"", "Secs", "FoundSecurities", "TransLog", "ValidationView", "Schedule",
                                      "TradeTime"};

// Writes a state only when it differs: the toolkit signals every change. The
// toolkit compares the enabled state itself, against the value last set
// (an invisible action reads as disabled whatever was set).
void PutEnabled(QAction* Action, bool Value) {
  // A null Action is one the bound list lacks. All three writers pass over it, so the rules in
  // Refresh need no test of their own.
  if (Action) Action->setEnabled(Value);
}
void PutVisible(QAction* Action, bool Value) {
  if (Action && Action->isVisible() != Value) Action->setVisible(Value);
}
void PutChecked(QAction* Action, bool Value) {
  if (Action && Action->isChecked() != Value) Action->setChecked(Value);
}

// The facts of the active table window a pass uses, read once.
struct TBrowserFacts {
  table::TVyxTable* Table = nullptr;
  table::TVyxRecord* Current = nullptr;
  int Selected = 0;
  bool SelectedHasCurrent = false;  // the selected rows include the current one
  bool HasView = false;
  int Rows = 0;
  bool NoFilters = false;

  // Nothing selected but the current row (or nothing selected at all).
  bool OnlyCurrent() const { return Current && (Selected == 0 || (Selected == 1 && SelectedHasCurrent)); }
  // Without a selection the current row stands in for it. Three selected rows that include the
  // current one make this true and OnlyCurrent false; three that do not include it make both
  // false.
  bool CurrentIncluded() const { return Current && (Selected == 0 || SelectedHasCurrent); }
};

// Without a browser the facts keep their defaults, a null current row and zero counts, so the
// rules that need a row turn out false by themselves.
TBrowserFacts ReadBrowser(table::IVyxBrowser* Browser) {
  TBrowserFacts facts;
  if (!Browser) return facts;
  facts.Current = Browser->GetCurrent();
  if (table::TVyxGridBookmarks* selection = Browser->GetSelection()) {
    facts.Selected = selection->Count();
    facts.SelectedHasCurrent = facts.Selected > 0 && selection->Contains(facts.Current);
  }
  if (table::TVyxView* view = Browser->GetDataSet()) {
    // Kept apart from Rows, since a view with no records still counts as a view for the export
    // commands.
    facts.HasView = true;
    facts.Rows = view->Records()->Count();
  }
  const rtl::Ref<table::IVyxBrowseContext> context = Browser->GetBrowseContext();
  if (context) {
    facts.Table = context->GetTable();
    facts.NoFilters = context->GetOptions().Contains(table::boNoFilters);
  }
  return facts;
}

// The row's text field Name as stored, trailing blanks and zeros dropped:
// read in place for a single-byte text column, so that the pass copies
// nothing; empty when the table lacks the field or it is null. Only the
// fields' first letter and emptiness are asked, so a wide text column is
// read through its value.
struct TFieldText {
  char First = 0;
  bool Filled = false;
};
// A null row, a missing column and a null value all give the empty result, so callers may ask any
// table for a field it might not have.
TFieldText FieldText(table::TVyxRecord* Row, const QString& Name) {
  table::TVyxColumn* column = Row ? Row->Table()->Columns()->Find(Name) : nullptr;
  if (!column) return {};
  if (table::IsSingleByteText(column->DataType())) {
    const void* data = nullptr;
    int size = 0;
    if (!Row->GetDataP(column, data, size) || !data) return {};
    // The size shrinks from the end over the padding: "L   " leaves "L" with First 'L', while a
    // field of blanks only reaches size 0 and counts as not filled.
    const char* text = static_cast<const char*>(data);
    while (size > 0 && (text[size - 1] == ' ' || text[size - 1] == 0)) --size;
    return size > 0 ? TFieldText{text[0], true} : TFieldText{};
  }
  if (Row->GetIsNullC(column)) return {};
  const QString text = Row->GetDataC(column).ToString().trimmed();
  // A character outside Latin-1 converts to 0, so First can be 0 while Filled is true; emptiness
  // has to be asked of Filled.
  return text.isEmpty() ? TFieldText{} : TFieldText{char(text[0].toLatin1()), true};
}

}  // namespace

const char* TMainActionStates::Name(TId Id) { return kNames[Id]; }

void TMainActionStates::Bind(const foundation::TActionList& List, const TRunTimeMenus& Menus) {
  fList = &List;
  fMenus = Menus;
  const QList<QAction*> actions = List.Actions();
  // Starts from all false, so binding another list leaves no marks of the previous one. The index
  // is the action's place in the list, which is what Decides is asked with.
  fDecided.assign(actions.size(), false);
  for (int id = 0; id < idCount; ++id) {
    fActions[id] = FindMainAction(List, QString::fromLatin1(kNames[id]));
    const int index = fActions[id] ? int(actions.indexOf(fActions[id])) : -1;
    if (index >= 0) fDecided[index] = true;
  }
  for (int window = wnSecs; window < wnCount; ++window) {
    // The array of browse names runs parallel to TWindow, whose entry 0, wnOther, has no action. A
    // missing browse action leaves the table name empty, and Refresh skips empty names so that
    // they match no window.
    auto* browse = qobject_cast<controls::TVyxBrowseAction*>(
        FindMainAction(List, QString::fromLatin1(kWindowActions[window])));
    fTables[window] = browse ? browse->Table() : QString();
  }
  fRoleLimited.clear();
  fRoleHidden.clear();
  fGated.clear();
  for (QAction* action : actions) {
    auto* context = qobject_cast<controls::TVyxContextAction*>(action);
    if (context && !context->Roles().IsEmpty()) fRoleLimited.push_back(action);
    // Any market together with no order methods means the action is bound to neither and needs no
    // test in a pass. An action can be in this list and in the role list at once, which is why the
    // role's answer is kept for both.
    if (context && (context->Market() != table::mktAnything || context->OrderMethods() != 0)) fGated.push_back(action);
  }
  fGateHidden.assign(fGated.size(), false);
  // Sizes the role marks for the new lists, so that a pass may run before a user is known.
  SetUserRole(QString());
}

void TMainActionStates::SetUserRole(const QString& Role) {
  fRoleAllowed.assign(fRoleLimited.size(), false);
  // Resized, not assigned: the marks from the previous role must survive, because they tell which
  // actions may be shown again below. Bind has cleared the vector, so after it they all start
  // false.
  fRoleHidden.resize(fRoleLimited.size(), false);
  for (size_t i = 0; i < fRoleLimited.size(); ++i) {
    fRoleAllowed[i] = ActionForRole(fRoleLimited[i], Role);
    // What only the role kept hidden shows again for a role that may use it.
    if (fRoleAllowed[i] && fRoleHidden[i]) fRoleLimited[i]->setVisible(true);
    if (fRoleAllowed[i]) fRoleHidden[i] = false;
  }
  // Kept by id as well, so that the rules in Refresh can combine a role with their own condition
  // without a search.
  for (int id = 0; id < idCount; ++id) fIdAllowed[id] = ActionForRole(fActions[id], Role);
  fGateRoleAllowed.assign(fGated.size(), false);
  for (size_t i = 0; i < fGated.size(); ++i) fGateRoleAllowed[i] = ActionForRole(fGated[i], Role);
  HideForeignRoles();
}

// Forgets the marks without showing anything. A mark left standing would make a later pass show an
// action that the rights have meanwhile hidden.
void TMainActionStates::RightsApplied() { fGateHidden.assign(fGated.size(), false); }

void TMainActionStates::HideForeignRoles() {
  for (size_t i = 0; i < fRoleLimited.size(); ++i)
    if (!fRoleAllowed[i] && fRoleLimited[i]->isVisible()) {
      fRoleLimited[i]->setVisible(false);
      // Set only for an action that was visible until now. One already hidden for another reason
      // gets no mark, and a change of role does not bring it back.
      fRoleHidden[i] = true;
    }
}

void TMainActionStates::RemoveRunTimeItems() {
  // The test for emptiness matters because this runs on each pass while there is no session; an
  // empty menu is then left alone.
  if (fMenus.MoveToSheet && !fMenus.MoveToSheet->isEmpty()) fMenus.MoveToSheet->clear();
  if (fMenus.MarkWith && !fMenus.MarkWith->isEmpty()) fMenus.MarkWith->clear();
  if (QMenu* window = fMenus.Window) {
    const QList<QAction*> items = window->actions();
    // Searches backwards for the marker. With five items and the marker at index 2, items 3 and 4
    // are removed and 0 to 2 stay.
    int last = int(items.size()) - 1;
    while (last >= 0 && items[last]->objectName() != QLatin1String("WindowListSeparator")) --last;
    // Only items after the last fixed one are the list's; without the marker nothing is.
    if (last >= 0)
      for (qsizetype i = last + 1; i < items.size(); ++i) {
        window->removeAction(items[i]);
        // An item owned by the menu is deleted, while one with another parent is merely taken out.
        // The loop walks a copy of the list, so removing does not disturb it.
        if (items[i]->parent() == window) delete items[i];
      }
  }
}

void TMainActionStates::Refresh(IActionStateHost& Host) {
  TActionStateInputs in;
  Host.ReadActionStates(in);
  const auto a = [this](TId Id) { return fActions[Id]; };
  // A shown action of other roles stays hidden.
  const auto show = [this](TId Id, bool Value) { PutVisible(fActions[Id], Value && fIdAllowed[Id]); };

  // Being logged on is not enough, the initialisation must have finished too. Offline widens this
  // to r, which mostly governs what is shown, while ready governs what needs a live session:
  // offline without a logon, Copy Window is visible but disabled.
  const bool ready = in.ClientState == 4 && in.Initialized;
  const bool r = ready || in.Offline;
  const TBrowserFacts b = ReadBrowser(in.Browser);
  const bool table = in.Browser != nullptr;
  // Stays wnOther without a table or when no name matches, which turns off the rules tied to one
  // kind of window. The first kind that matches ends the search.
  TWindow window = wnOther;
  if (b.Table)
    for (int kind = wnSecs; kind < wnCount && window == wnOther; ++kind)
      if (!fTables[kind].isEmpty() && b.Table->Name().compare(fTables[kind], Qt::CaseInsensitive) == 0)
        window = TWindow(kind);

  // Filters: of the active table window, never over a chart.
  const bool filters = r && !in.ChartActive;
  show(idFilterActive, filters);
  PutEnabled(a(idFilterActive), table && in.FilterHasParams);
  PutChecked(a(idFilterActive), table && in.FilterActive);
  show(idFilterBuilder, filters);
  PutEnabled(a(idFilterBuilder), table);
  show(idFilterColumn, filters);
  PutEnabled(a(idFilterColumn), table && !b.NoFilters && in.ColumnFilterable);

  // The window manager's commands.
  show(idCopyWindow, r);
  PutEnabled(a(idCopyWindow), ready && in.Duplicatable);
  show(idCloseWindow, r);
  PutEnabled(a(idCloseWindow), in.WindowActive && in.Closable);
  if (fMenus.MoveToSheet) {
    // A sub-menu is shown and enabled through the action that stands for it in its parent menu.
    PutVisible(fMenus.MoveToSheet->menuAction(), r);
    PutEnabled(fMenus.MoveToSheet->menuAction(), in.WindowActive);
  }
  PutEnabled(a(idDesktopLoad), ready);
  if (fMenus.MarkWith) {
    const bool marks = r && window == wnSecs;
    PutVisible(fMenus.MarkWith->menuAction(), marks);
    PutEnabled(fMenus.MarkWith->menuAction(), marks && b.CurrentIncluded());
  }
  if (!r) RemoveRunTimeItems();
  const bool arrange = r && in.ManagerRegular && in.SheetWindows > 0;
  for (TId id : {idRearrangeWindows, idTileWindows, idCascadeWindows}) {
    show(id, r);
    PutEnabled(a(id), arrange);
  }
  show(idAlwaysOnTop, r);
  PutChecked(a(idAlwaysOnTop), in.WindowActive && in.OnTopSheet);
  show(idSetupSheets, r);
  show(idNewSheet, r);
  // Relies on the five sheet ids being consecutive in TId, from idNextSheet for tag 0 to
  // idBackSheet for tag 4. An id put between them would shift the states.
  for (int tag = 0; tag < 5; ++tag) PutEnabled(a(TId(idNextSheet + tag)), in.CanChooseLayer[tag]);
  show(idSetupStyles, r);
  PutEnabled(a(idSetupStyles), in.WindowActive);

  // Finding, copying and exporting.
  show(idTableFind, r);
  PutEnabled(a(idTableFind), table && b.Current);
  // A window that is not a table can export whenever it is active; a table window must also have
  // its view.
  const bool exportable = in.WindowActive && (!table || b.HasView);
  for (TId id : {idExportToFile, idExportToClipboard}) {
    show(id, r);
    PutEnabled(a(id), exportable);
  }
  show(idCopyObject, r);
  PutEnabled(a(idCopyObject), in.WindowActive && !table);
  show(idCopyCell, r);
  PutEnabled(a(idCopyCell), table && b.Current);

  // Data sets.
  show(idUseValueSets, r);
  PutChecked(a(idUseValueSets), r && in.UseValueSets);
  PutEnabled(a(idUseValueSets), r && in.ValueSetsWritable);
  // Excluding belongs to the securities window and including, below, to the window of found
  // securities, so at most one of the two is shown.
  const bool hide = r && !in.FoOrCommodity && window == wnSecs && in.ValueSetsWritable;
  show(idExcludeSecsFromValueSet, hide);
  PutEnabled(a(idExcludeSecsFromValueSet), hide && b.Current);
  show(idIncludeSecsInValueSet, r && window == wnFoundSecs && in.ValueSetsWritable);

  // The session and the program.
  PutEnabled(a(idPreferences), in.SetupClass && (in.ClientState == 0 || in.ClientState == 4) &&
                                   (in.InitNone || in.Initialized));
  PutEnabled(a(idHelpAbout), in.AboutClass);
  PutChecked(a(idFull_Screen), in.FullScreen);
  const bool reminder = ready && !in.ClientUpToDate;
  show(idUpdateReminder, reminder);
  PutEnabled(a(idUpdateReminder), reminder);
  // Unlike ready, this does not wait for the initialisation, so the server information is already
  // shown while that runs.
  const bool info = in.ClientState == 4 || in.Offline;
  show(idServerInfo, info);
  PutEnabled(a(idServerInfo),
             info && ((in.ClientState == 4 && in.ConnectAttempted) || (in.Offline && in.OfflineLogging)));
  const bool snapshot = in.AllowSnapshot && !in.OfflinePending && (in.ClientState == 4 || in.Offline);
  show(idSaveSessionSnapshot, snapshot);
  PutEnabled(a(idSaveSessionSnapshot), snapshot);

  // Windows of the main window's own tables.
  PutEnabled(a(idViewTransParams), window == wnTransLog && b.Current);
  const bool validation = !in.ValidationReadOnly;
  const bool inValidation = validation && window == wnValidation;
  PutEnabled(a(idValidationSetup), validation);
  PutEnabled(a(idValidationAdd), validation);
  // Setup and Add work from any window, but these need the validation window. Editing takes
  // exactly one row, whereas deleting accepts a larger selection as long as the current row is in
  // it.
  PutEnabled(a(idValidationEdit), inValidation && b.OnlyCurrent());
  PutEnabled(a(idValidationDelete), inValidation && b.CurrentIncluded());
  PutEnabled(a(idValidationDeleteAll), inValidation && b.Rows > 0);
  PutEnabled(a(idScheduleAppend), window == wnSchedule);
  PutEnabled(a(idScheduleModify), window == wnSchedule && b.Current);
  PutEnabled(a(idScheduleRemove), window == wnSchedule && b.Current);
  // The fields are read only when the action exists. Either of the two being filled is enough, and
  // a table with neither gives false.
  if (QAction* totals = a(idSecTotals)) {
    bool board = false;
    if (table && b.Current)
      board = FieldText(b.Current, QStringLiteral("BOARDID")).Filled ||
              FieldText(b.Current, QStringLiteral("SECBOARD")).Filled;
    PutEnabled(totals, board);
  }

  // Trading-time events.
  const bool tradeTime = window == wnTradeTime;
  PutEnabled(a(idAdminTimeSet), in.SecuritySource || tradeTime);
  PutEnabled(a(idAdminTimeSecNormal), in.SecuritySource);
  PutEnabled(a(idAdminTimeSecClose), in.SecuritySource);
  const bool single = tradeTime && b.OnlyCurrent();
  // The status is read for a single row only; otherwise it stays empty, with First 0.
  const TFieldText status = single ? FieldText(b.Current, QStringLiteral("STATUS")) : TFieldText{};
  // An empty status differs from 'L' and so leaves the row editable; 'U' does too, and also
  // enables the confirmation below.
  const bool editable = single && status.First != 'L';
  PutEnabled(a(idAdminTimeEdit), editable);
  PutEnabled(a(idAdminTimeChangeTime), tradeTime && b.Current);
  show(idAdminTimeConfirm, in.TradeTimeConfirmation);
  PutEnabled(a(idAdminTimeConfirm), single && status.First == 'U');
  // With three rows selected, single and editable are both false, yet the reset is enabled by the
  // second condition, without looking at any status.
  PutEnabled(a(idAdminTimeReset), editable || (tradeTime && b.Selected > 1));

  // The actions of other roles the rules above do not decide.
  HideForeignRoles();

  // Then the market and the boards' order methods of the actions bound to them.
  for (size_t i = 0; i < fGated.size(); ++i) {
    // The cast needs no check, because Bind puts an action into fGated only after qobject_cast has
    // succeeded.
    const auto* context = static_cast<const controls::TVyxContextAction*>(fGated[i]);
    const table::TVyxMarketType market = context->Market();
    // An action for any market passes, one for mktNone never does, and the rest need their market,
    // or mktAnything, among the session's.
    const bool marketOk = market == table::mktAnything ||
                          (market != table::mktNone &&
                           (in.Markets.Contains(market) || in.Markets.Contains(table::mktAnything)));
    const uint32_t methods = context->OrderMethods();
    // The methods are bit sets and one common bit suffices: 6 against an offered 2 share bit 2 and
    // pass, 4 against 2 share none.
    const bool available = marketOk && (methods == 0 || (methods & in.OrderMethods) != 0);
    if (!available && fGated[i]->isVisible()) {
      fGated[i]->setVisible(false);
      // Marked only when this pass did the hiding, so an action the rights or the role had hidden
      // is not shown when its market becomes available.
      fGateHidden[i] = true;
    } else if (available && fGateHidden[i]) {
      fGateHidden[i] = false;
      // What only the pass hid shows again, unless the role keeps it hidden.
      if (fGateRoleAllowed[i]) fGated[i]->setVisible(true);
    }
  }
}

}  // namespace shell
