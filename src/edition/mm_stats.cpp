/*
 * Finds market makers that break their quoting obligations, colours the offending grid cells and
 * raises or withdraws signals for the rows. Two accessors, bound to MM_STATS and EXT_MMSTATS,
 * receive row changes in two passes: the first writes derived columns into the row, the later one
 * reads them back to decide the signal. Painting takes another path: a grid's format event finds
 * the row and column of a cell and asks the accessor for a colour item. The module ties this to
 * the session through broadcasts, and its window list and settings must be supplied before those
 * arrive, or the steps that use them do nothing.
 */
#include "edition/mm_stats.h"

#include <cmath>
#include <initializer_list>

#include "connection/session/facade.h"
#include "controls/actions/browse_styler.h"
#include "controls/actions/display_actions.h"
#include "controls/grid/data_grid.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/application/signal_manager.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/user_profile.h"
#include "foundation/style/color_schemes.h"
#include "marketdata/description/iface.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "rtl/scope_guard.h"
#include "shell/main_window.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/table_helpers.h"
#include "table_actions/action_group.h"
#include "windows/relations.h"

namespace edition {

using table::TVyxColumn;
using table::TVyxHelperClass;
using table::TVyxRecord;

// Written while drawing is being prepared and read by both Format methods. Until the first
// preparation it holds -1, which MmItemAt turns into "no item", so no cell is coloured.
TBreachColorIndex BreachColorIndex;

namespace {

// Used for every column the two Class() descriptions declare. A column member may therefore be
// nullptr, and code has to test it before reading a row through it.
const table::TVyxColumnAttributeOptions kMmOptional{table::caOptional};

const QString kBreaches = QStringLiteral("Breaches");
constexpr foundation::TAlphaColor kBreachBack = 0xFFFF2B05;
constexpr foundation::TAlphaColor kBreachFore = 0xFFFFFFFF;

QString MmText(const char* Text) { return QString::fromLatin1(Text); }

// Passes Column on untested, so callers must rule out a missing column first.
bool MmIsNull(TVyxRecord* Row, TVyxColumn* Column) { return Row->GetIsNullC(Column); }
// A missing column and a null value both read as "no", so callers can pass an optional flag column
// without testing it.
bool MmIsYes(TVyxRecord* Row, TVyxColumn* Column) {
  return Column && !MmIsNull(Row, Column) && table::AsString(Row, Column) == QLatin1String("Y");
}
bool MmIsTrue(TVyxRecord* Row, TVyxColumn* Column) {
  return Column && !MmIsNull(Row, Column) && table::AsBoolean(Row, Column);
}
// Numbers as numbers; times and dates as days, so that durations compare too.
double MmValue(TVyxRecord* Row, TVyxColumn* Column) {
  // Anything not numeric goes through the date type, where one day is 1.0: six hours become 0.25.
  // Both sides of a comparison must therefore be of the same kind.
  if (table::IsNumericType(Column->DataType())) return table::AsDouble(Row, Column);
  return Row->GetDataC(Column).ToDateTime();
}

// A limit counts when its column exists and the row gives it a value other than 0.
bool MmUsable(TVyxRecord* Row, TVyxColumn* Limit) { return Limit && !MmIsNull(Row, Limit) && MmValue(Row, Limit) != 0; }

// The order of the list is the order of preference; missing, null and zero limits are passed over.
// The result is nullptr when none is left, which MmUsable in turn reads as "no limit".
TVyxColumn* MmFirstUsable(TVyxRecord* Row, std::initializer_list<TVyxColumn*> Limits) {
  for (TVyxColumn* limit : Limits)
    if (MmUsable(Row, limit)) return limit;
  return nullptr;
}

// Two nulls are equal, while a null and a value differ, so a first UPDATETIME arriving in a row
// that had none counts as a change.
bool MmSameValue(const rtl::Variant& A, const rtl::Variant& B) {
  if (A.IsNull() || B.IsNull()) return A.IsNull() == B.IsNull();
  return A.ToDouble() == B.ToDouble();
}

// SECBREACHED of an updated row: the statistics moved on (a new UPDATETIME)
// while the remaining keep time stood still, and the exchange has not
// processed the row yet.
void UpdateSecBreached(TVyxRecord* Row, marketdata::TUpdateReason Reason, const TMMStatsBreachColumns& C) {
  // Rows that arrive for any reason other than an update keep the SECBREACHED they came with,
  // because the test needs old values to compare with. The four columns are the same ones
  // TMMStatsTable::Bind looks for.
  if (Reason != marketdata::urUpdate || !C.cSecBreached || !C.cProcessed || !C.cUpdateTime || !C.cLeftKeepTime)
    return;
  // Example: UPDATETIME goes from 10:00:00 to 10:00:05 while LEFTKEEPTIME stays at 0.02, so the
  // row is breached. Had LEFTKEEPTIME dropped to 0.01, or were PROCESSED "Y", it would not be.
  const bool breached = !MmIsYes(Row, C.cProcessed) &&
                        !MmSameValue(Row->GetDataC(C.cUpdateTime), Row->GetOldC(C.cUpdateTime)) &&
                        MmSameValue(Row->GetDataC(C.cLeftKeepTime), Row->GetOldC(C.cLeftKeepTime));
  // Stored for both outcomes, so a flag set by an earlier update is cleared once the keep time
  // moves again.
  Row->SetDataC(C.cSecBreached, rtl::Variant(breached));
}

// Declares the shared columns for either accessor and returns the description, so the caller can
// go on chaining its own. The members belong to the base TMMStatsBreachColumns, so a pointer to
// one does not carry the type H; that is why H is spelled out on each call.
template <class H>
TVyxHelperClass& BreachColumns(TVyxHelperClass& K) {
  return K.Column<H>(&H::cSecBreached, MmText("SECBREACHED"), kMmOptional)
      .template Column<H>(&H::cProcessed, MmText("PROCESSED"), kMmOptional)
      .template Column<H>(&H::cUpdateTime, MmText("UPDATETIME"), kMmOptional)
      .template Column<H>(&H::cLeftKeepTime, MmText("LEFTKEEPTIME"), kMmOptional)
      .template Column<H>(&H::cKeepPercent, MmText("FACTKEEPPERCENT"), kMmOptional);
}

// The index was found in an action's colours but is applied here to the styles a grid hands over,
// so both must list their items in the same order. The range test covers -1 as well as a shorter
// list.
const foundation::TZarelCustomColors* MmItemAt(const foundation::TZarelCustomStyles* Styles, int Index) {
  if (!Styles || !Styles->Items() || Index < 0 || Index >= Styles->Items()->Count()) return nullptr;
  return Styles->Items()->GetItem(Index);
}

// Gives the position of the first item with that name, or -1 when the action is null or has no
// such item.
int IndexOfBreaches(controls::TVyxBrowseAction* Action) {
  foundation::TZarelColorsCollection* colors = Action ? Action->Colors() : nullptr;
  for (int i = 0; colors && i < colors->Count(); ++i)
    if (colors->GetItem(i)->Name() == kBreaches) return i;
  return -1;
}

}  // namespace

// Example with days as numbers: Now 45000.02 and Start 0.98 give 45000.98, which is still to come,
// so it becomes 44999.98 and the result is 0.04, a little under an hour.
rtl::TDateTime BreachDuration(rtl::TDateTime Now, rtl::TDateTime Start) {
  rtl::TDateTime start = Start;
  // A whole part of 0 means the value carries no date. A start that has one skips this block and
  // is subtracted as it stands.
  if (std::floor(start) == 0) {
    start += std::floor(Now);
    if (start > Now) start -= 1;
  }
  return Now - start;
}

// ---- TMMStatsTable ----

TMMStatsTable::TMMStatsTable(TmdlMMStats* aModule, connection::TIvraManager* aManager, table::TVyxTable* aTable)
    : connection::TIvraTableHelper(aManager, aTable, true), fModule(aModule) {}

// The description is built once, on the first call, and shared by all instances; it holds pointers
// to members, not the columns of one particular table.
const TVyxHelperClass& TMMStatsTable::Class() {
  static const TVyxHelperClass c = [] {
    using H = TMMStatsTable;
    TVyxHelperClass k("TMMStatsTable", &connection::TIvraTableHelper::Class());
    // TOTALBREACHTIME is bound twice: cBreachTime is the member the running total is written
    // through, and cTimeColumn further down is the one Format compares with ALLOWDBREACHTIME.
    k.Column<H>(&H::cBreach, MmText("BREACHFLAG"), kMmOptional)
        .Column<H>(&H::cBreachTime, MmText("TOTALBREACHTIME"), kMmOptional)
        .Column<H>(&H::cBreachTime0, MmText("BREACHTIME0"), kMmOptional);
    BreachColumns<H>(k)
        .Column<H>(&H::cSpreadColumn, MmText("SPREAD"), kMmOptional)
        .Column<H>(&H::cMaxSpreadColumn, MmText("SPREADLIMIT"), kMmOptional)
        .Column<H>(&H::cTimeColumn, MmText("TOTALBREACHTIME"), kMmOptional)
        .Column<H>(&H::cMaxTimeColumn, MmText("ALLOWDBREACHTIME"), kMmOptional)
        .Column<H>(&H::cMinBuy, MmText("MINBUY"), kMmOptional)
        .Column<H>(&H::cMaxSell, MmText("MAXSELL"), kMmOptional)
        .Column<H>(&H::cAllowedBuy, MmText("ALLOWEDBUY"), kMmOptional)
        .Column<H>(&H::cAllowedSell, MmText("ALLOWEDSELL"), kMmOptional)
        .Column<H>(&H::cQuoteType, MmText("QUOTETYPE"), kMmOptional);
    return k;
  }();
  return c;
}

void TMMStatsTable::Bind() {
  // The base binding comes first because it fills the column members that the next line tests and
  // clears.
  connection::TIvraTableHelper::Bind();
  // Clearing cBreach makes Breaching false for every row. UpdateBreachTime then returns at once,
  // the total is no longer computed here, and signals depend on SECBREACHED alone. If even one of
  // the four columns is missing, SECBREACHED is not computed and the older flag stays in force.
  if (cSecBreached && cProcessed && cUpdateTime && cLeftKeepTime) cBreach = nullptr;
}

bool TMMStatsTable::Breaching(TVyxRecord* Row) const { return MmIsYes(Row, cBreach); }

// The caller must have checked both cBreachTime and cBreachTime0. A null start is taken as 0, that
// is midnight of Now's day, so at 06:00 the total becomes 0.25.
void TMMStatsTable::SetBreachTime(TVyxRecord* Row, rtl::TDateTime Now) const {
  // The start is a time of day: a breach that began before midnight still
  // counts from then, so the difference is taken over whole date and time.
  const rtl::TDateTime start = MmIsNull(Row, cBreachTime0) ? 0 : MmValue(Row, cBreachTime0);
  Row->SetDataC(cBreachTime, rtl::Variant::FromDate(BreachDuration(Now, start)));
}

// Recomputes each total from its start instead of adding the time since the last tick, so missed
// or late timer ticks leave no error behind.
void TMMStatsTable::UpdateBreachTime() {
  if (!fTable || !cBreach || !cBreachTime || !cBreachTime0) return;
  // Read once, so that all rows of this pass are measured up to the same moment.
  const rtl::TDateTime now = fModule->SystemDateTime();
  bool frozen = false;
  // Lifts the freeze on every way out, including an exception from a row, but only if one was
  // begun; BeginUpdate and EndUpdate must stay paired.
  rtl::ScopeGuard release([this, &frozen] {
    if (frozen) EndUpdate();
  });
  auto* rows = fTable->Records();
  for (int i = 0; i < rows->Count(); ++i) {
    TVyxRecord* row = rows->GetRecord(i);
    if (!Breaching(row)) continue;
    // The freeze starts with the first breaching row, so a tick that finds none leaves the table's
    // notifications alone.
    if (!frozen) {
      BeginUpdate(false);
      frozen = true;
    }
    // Here the row is changed from the timer and not while a change to it is being delivered, so
    // the edit has to be opened and posted explicitly, unlike in RowChanged.
    row->Edit();
    SetBreachTime(row, now);
    row->Post();
  }
}

// Called more than once per change. The "before" pass completes the row's derived columns, and any
// other moment handles the signal from what that pass stored, so the two must not be merged or
// swapped.
void TMMStatsTable::RowChanged(marketdata::TZarelMessage*, TVyxRecord* Row, marketdata::TUpdateReason Reason,
                               marketdata::TUpdateMoment Moment, uint32_t) {
  if (!Row) return;
  if (Moment == marketdata::umBefore) {
    // Brings the total up to date as the row arrives, so it does not have to wait for the next
    // timer tick.
    if (Breaching(Row) && cBreachTime && cBreachTime0) SetBreachTime(Row, fModule->SystemDateTime());
    UpdateSecBreached(Row, Reason, *this);
    return;
  }
  // With the signal switched off nothing is raised and nothing is withdrawn either. The derived
  // columns above are kept up regardless, because the colouring needs them.
  if (!fModule->SignalEnabled(false)) return;
  // A row whose UPDATETIME is null holds no statistics yet and loses its signal. When the table
  // has no such column at all, the row counts as current.
  const bool current = !cUpdateTime || !MmIsNull(Row, cUpdateTime);
  // Either sign is enough: the older breach flag or the computed SECBREACHED. After Bind has
  // dropped cBreach only the second can be true.
  if (current && (Breaching(Row) || MmIsTrue(Row, cSecBreached)))
    fModule->SignalRow(false, Row, Moment);
  else
    fModule->RemoveSignal(false, Row);
}

// Returns nullptr to leave the cell as it is. A missing column is a null member and C is not null
// past the first checks, so the comparisons with that member simply never match.
foundation::TZarelCustomColors* TMMStatsTable::Format(TVyxRecord* R, TVyxColumn* C,
                                                      const foundation::TZarelCustomStyles* Styles) const {
  const foundation::TZarelCustomColors* item = MmItemAt(Styles, BreachColorIndex.MMStats);
  // The column members belong to fTable, so a record of another table must not be read through
  // them.
  if (!R || !C || !item || R->Table() != fTable) return nullptr;
  // Rows with quote type "N" are never coloured, whatever their values or SECBREACHED say.
  if (cQuoteType && !MmIsNull(R, cQuoteType) && table::AsString(R, cQuoteType) == QLatin1String("N")) return nullptr;
  bool coloured = false;
  // The limit itself is still allowed: 0.5 against 0.5 stays plain and 0.6 is coloured. A limit of
  // 0 counts here, unlike in TMMStatsExtTable, so a spread of 0.1 against 0 is coloured.
  if (C == cSpreadColumn) {
    coloured = cMaxSpreadColumn && !MmIsNull(R, C) && !MmIsNull(R, cMaxSpreadColumn) &&
               MmValue(R, C) > MmValue(R, cMaxSpreadColumn);
  } else if (C == cTimeColumn) {
    // Both sides are usually durations, compared in days by MmValue: 0.05 used against 0.04
    // allowed is coloured.
    coloured = cMaxTimeColumn && !MmIsNull(R, C) && !MmIsNull(R, cMaxTimeColumn) &&
               MmValue(R, C) > MmValue(R, cMaxTimeColumn);
  } else if (C != cMinBuy && C != cMaxSell && C != cAllowedBuy && C != cAllowedSell) {
    // Any other numeric column is coloured when it is negative. The two quote columns and their
    // two allowed counterparts are left out of this rule by the condition above.
    coloured = table::IsNumericType(C->DataType()) && !MmIsNull(R, C) && MmValue(R, C) < 0;
  }
  // Stands after the chain so that it can add a colour the rules above did not give; it never
  // takes one away.
  if ((C == cLeftKeepTime || C == cKeepPercent) && MmIsTrue(R, cSecBreached)) coloured = true;
  // The cast only serves the non-const return type. The item is shared by all cells of the window,
  // and MmApplyColours takes it back as const.
  return coloured ? const_cast<foundation::TZarelCustomColors*>(item) : nullptr;
}

// ---- TMMStatsExtTable ----

TMMStatsExtTable::TMMStatsExtTable(TmdlMMStats* aModule, connection::TIvraManager* aManager,
                                   table::TVyxTable* aTable)
    : connection::TIvraTableHelper(aManager, aTable, true), fModule(aModule) {}

const TVyxHelperClass& TMMStatsExtTable::Class() {
  static const TVyxHelperClass c = [] {
    using H = TMMStatsExtTable;
    TVyxHelperClass k("TMMStatsExtTable", &connection::TIvraTableHelper::Class());
    // Most of the columns that follow come in pairs, a current figure and its limit, and Format
    // relies on that pairing. A pair with one half missing is simply not tested.
    BreachColumns<H>(k)
        .Column<H>(&H::cKeepPercent1, MmText("FACTKEEPPERCENT1"), kMmOptional)
        .Column<H>(&H::cKeepPercent2, MmText("FACTKEEPPERCENT2"), kMmOptional)
        .Column<H>(&H::cSpreadColumn, MmText("CURRENTSPREADPERC"), kMmOptional)
        .Column<H>(&H::cMaxSpreadColumn, MmText("MAXSPREADPERC"), kMmOptional)
        .Column<H>(&H::cSpread1Column, MmText("CURRENTSPREADPERC1"), kMmOptional)
        .Column<H>(&H::cMaxSpread1Column, MmText("MAXSPREADPERC1"), kMmOptional)
        .Column<H>(&H::cSpread2Column, MmText("CURRENTSPREADPERC2"), kMmOptional)
        .Column<H>(&H::cMaxSpread2Column, MmText("MAXSPREADPERC2"), kMmOptional)
        .Column<H>(&H::cSpreadRubColumn, MmText("CURRENTSPREADPRICE"), kMmOptional)
        .Column<H>(&H::cMaxSpreadRubColumn, MmText("MAXSPREADPRICE"), kMmOptional)
        .Column<H>(&H::cBuyColumn, MmText("TOTALBUYVOLUME"), kMmOptional)
        .Column<H>(&H::cMinBuyColumn, MmText("MINSPREADVOLUMEBUY"), kMmOptional)
        .Column<H>(&H::cBuyRubColumn, MmText("TOTALBUYVALUE"), kMmOptional)
        .Column<H>(&H::cMinBuyRubColumn, MmText("MINSPREADVALUEBUY"), kMmOptional)
        .Column<H>(&H::cSellColumn, MmText("TOTALSELLVOLUME"), kMmOptional)
        .Column<H>(&H::cMinSellColumn, MmText("MINSPREADVOLUMESELL"), kMmOptional)
        .Column<H>(&H::cSellRubColumn, MmText("TOTALSELLVALUE"), kMmOptional)
        .Column<H>(&H::cMinSellRubColumn, MmText("MINSPREADVALUESELL"), kMmOptional)
        .Column<H>(&H::cSchemaName, MmText("SCHEMANAME"), kMmOptional)
        .Column<H>(&H::cIndicator1, MmText("INDICATOR1"), kMmOptional)
        .Column<H>(&H::cIndicator2, MmText("INDICATOR2"), kMmOptional)
        .Column<H>(&H::cIndicator3, MmText("INDICATOR3"), kMmOptional)
        .Column<H>(&H::cCurrentMinBuyPrice, MmText("CURRENTMINBUYPRICE"), kMmOptional);
    return k;
  }();
  return c;
}

// Works in the same two passes as the classic table, but there is no older flag and no running
// total here: SECBREACHED alone decides.
void TMMStatsExtTable::RowChanged(marketdata::TZarelMessage*, TVyxRecord* Row, marketdata::TUpdateReason Reason,
                                  marketdata::TUpdateMoment Moment, uint32_t) {
  if (!Row) return;
  if (Moment == marketdata::umBefore) {
    UpdateSecBreached(Row, Reason, *this);
    return;
  }
  if (!fModule->SignalEnabled(true)) return;
  // A table without SECBREACHED reads as not breached, so its rows have their signals removed and
  // never raised.
  if ((cUpdateTime && MmIsNull(Row, cUpdateTime)) || !MmIsTrue(Row, cSecBreached))
    fModule->RemoveSignal(true, Row);
  else
    fModule->SignalRow(true, Row, Moment);
}

foundation::TZarelCustomColors* TMMStatsExtTable::Format(TVyxRecord* R, TVyxColumn* C,
                                                         const foundation::TZarelCustomStyles* Styles) const {
  const foundation::TZarelCustomColors* item = MmItemAt(Styles, BreachColorIndex.MMStatsExt);
  if (!R || !C || !item || R->Table() != fTable) return nullptr;
  // Currency sessions use other limits below. The market types are asked for at each cell, so a
  // change takes effect with the next painting.
  const bool currency = fModule->SessionMarkets().Contains(table::mktCurrency);
  bool coloured = false;
  // The value column against its limit, when the row gives it a usable one.
  const auto applies = [&](TVyxColumn* Column, TVyxColumn* Limit) {
    // A null or zero limit means that the scheme sets none: a spread of 0.3 against a limit of 0
    // stays plain. The test on C keeps every pair but the painted column's own from having an
    // effect.
    return C == Column && Column && MmUsable(R, Limit) && !MmIsNull(R, Column);
  };
  const auto above = [&](TVyxColumn* Column, TVyxColumn* Limit) {
    if (applies(Column, Limit) && MmValue(R, Column) > MmValue(R, Limit)) coloured = true;
  };
  const auto below = [&](TVyxColumn* Column, TVyxColumn* Limit) {
    if (applies(Column, Limit) && MmValue(R, Column) < MmValue(R, Limit)) coloured = true;
  };
  // In a currency session the first usable limit wins. With MAXSPREADPERC2 at 0, MAXSPREADPERC1 at
  // 0.4 and MAXSPREADPERC at 0.6 the limit is 0.4, so a spread of 0.5 is coloured; in other
  // sessions it is held against 0.6 and stays plain.
  above(cSpreadColumn, currency ? MmFirstUsable(R, {cMaxSpread2Column, cMaxSpread1Column, cMaxSpreadColumn})
                                : cMaxSpreadColumn);
  above(cSpread1Column, cMaxSpread1Column);
  above(cSpread2Column, cMaxSpread2Column);
  above(cSpreadRubColumn, cMaxSpreadRubColumn);
  if (currency) {
    // One minimum serves both sides, with the sell limit preferred. With 100 for sell and 50 for
    // buy, a buy volume of 80 is coloured. The two value columns are not tested in this branch.
    TVyxColumn* minimum = MmFirstUsable(R, {cMinSellColumn, cMinBuyColumn});
    below(cBuyColumn, minimum);
    below(cSellColumn, minimum);
  } else {
    below(cBuyColumn, cMinBuyColumn);
    below(cBuyRubColumn, cMinBuyRubColumn);
    below(cSellColumn, cMinSellColumn);
    below(cSellRubColumn, cMinSellRubColumn);
  }
  // These cells have no limit of their own in this method and are coloured by the flag alone.
  if ((C == cLeftKeepTime || C == cKeepPercent || C == cKeepPercent1 || C == cKeepPercent2) &&
      MmIsTrue(R, cSecBreached))
    coloured = true;
  return coloured ? const_cast<foundation::TZarelCustomColors*>(item) : nullptr;
}

// ---- TmdlMMStats ----

TmdlMMStats::TmdlMMStats(QObject* Owner) : windows::TmdlHBBaseActions(Owner) {
  setObjectName(MmText("mdlMMStats"));
  // The actions exist from construction on, because CreateAccessors takes the table names from
  // them.
  CreateActions();
}

// The accessors keep a plain pointer to this module, so they are released while it is still whole.
TmdlMMStats::~TmdlMMStats() { FreeAccessors(); }

void TmdlMMStats::CreateActions() {
  const controls::TVyxActionRoles roles{controls::apTechAdmin, controls::apRorede, controls::apRegRorede,
                                        controls::apCentralBank, controls::apFirmManager};
  // Builds one window's action and registers it. Extended must match the table: it selects the
  // format handler and with it the accessor whose columns the cells are checked against.
  const auto make = [this, &roles](const char* Name, const char* Caption, const char* Table,
                                   std::initializer_list<const char*> Fields, bool Extended) {
    auto* action = new controls::TVyxBrowseAction(this);  // owned by the module
    action->setObjectName(MmText(Name));
    action->setText(MmText(Caption));
    action->setProperty("Category", MmText("Tables"));
    action->SetStore(MmText("HB"));
    action->SetTable(MmText(Table));
    QStringList fields;
    for (const char* f : Fields) fields << MmText(f);
    action->SetFields(fields);
    action->SetOrder(MmText("SECCODE"));
    action->SetRoles(roles);
    action->SetImageIndex(146);
    if (Extended) action->SetOrderMethods(3);
    // The item is added under the same name that IndexOfBreaches and SetBreachColours search for.
    // A window without it would get no breach colours.
    foundation::TZarelColors* breaches = action->Colors()->Add();
    breaches->SetName(kBreaches);
    breaches->SetAvailable({foundation::zcvBackColor, foundation::zcvForeColor});
    const auto format = Extended ? &TmdlMMStats::MMStatsExtFormat : &TmdlMMStats::MMStatsFormat;
    action->OnFormat = [this, format](controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                                      controls::TDrunCanvas& Canvas, controls::TRect& Rect, controls::TPoint Cell,
                                      controls::TZarelDrawStates) { (this->*format)(Grid, Styles, Canvas, Rect, Cell); };
    // InitializeDataHandlers walks this list to refresh access rights, so an action left out of it
    // would be missed there.
    Actions()->Add(action);
    return action;
  };
  // Gives a window a fixed condition on one column, marked as not visible.
  const auto hidden = [](controls::TVyxBrowseAction* Action, const char* Name, const rtl::Variant& Value,
                         table::TVyxRelation Relation) {
    table::TVyxParams params;
    table::TVyxParam* param = params.Add(MmText(Name), Value);
    param->SetRelation(Relation);
    param->SetVisible(false);
    Action->SetParams(&params);
  };

  fMMStats = make("MMStats", "Market Maker Stats", "MM_STATS", {}, false);
  hidden(fMMStats, "UPDATETIME", rtl::Variant(), table::prNN);
  // The extended window is the only one of the six without a hidden condition. Signals of
  // EXT_MMSTATS are attached to it, whichever scheme the row belongs to.
  fMMStatsExt = make("MMStatsExt", "Market Maker Stats (extended)", "EXT_MMSTATS", {}, true);
  // From here on the windows read the same table and differ in their field list and in the
  // SCHEMANAME condition set right after.
  fMMStatsChamp = make("MMStatsChamp", "Market Maker Stats (open program)", "EXT_MMSTATS",
                       {"FIRMID", "FIRMID.TEXT", "SECCODE", "SECBOARD", "TRDACCID", "CLIENTCODE", "AGREEMENT",
                        "AGREEMENTDATE", "MINSPREADVOLUMEBUY", "MINSPREADVOLUMESELL", "MAXTRADESVOLUME",
                        "MINPASSIVETRADESVALUE", "MAXSPREADPERC", "MINKEEPTIME", "CURRENTSPREADPERC",
                        "TOTALBUYVOLUME", "TOTALSELLVOLUME", "TOTALKEEPTIME", "FACTTRADESVOLUME", "FACTTRADESVALUE",
                        "FACTPASSIVETRADESVALUE", "UPDATETIME"},
                       true);
  hidden(fMMStatsChamp, "SCHEMANAME", rtl::Variant(MmText("KVCHAMP")), table::prEQ);
  fMMStatsClassic = make(
      "MMStatsClassic", "Market Maker Stats (classic)", "EXT_MMSTATS",
      {"FIRMID", "FIRMID.TEXT", "SECCODE", "SECBOARD", "AGREEMENT", "AGREEMENTDATE", "MINSPREADVOLUMEBUY",
       "MINSPREADVALUEBUY", "MINSPREADVOLUMESELL", "MINSPREADVALUESELL", "MAXTRADESVOLUME", "MAXTRADESVALUE",
       "MAXSPREADPERC", "MAXSPREADPRICE", "MINKEEPTIME", "MINKEEPPERCENT", "CURRENTSPREADPERC",
       "CURRENTSPREADPRICE", "CURRENTMINBUYPRICE", "CURRENTMAXSELLPRICE", "TOTALBUYVOLUME", "TOTALSELLVOLUME",
       "TOTALBUYVALUE", "TOTALSELLVALUE", "PUBLICPRICE", "TOTALBREACHTIME", "TOTALKEEPTIME", "FACTTRADESVOLUME",
       "FACTTRADESVALUE", "FACTPASSIVETRADESVALUE", "QUOTETYPE", "FACTKEEPPERCENT", "LEFTKEEPTIME", "UPDATETIME",
       "PROCESSED"},
      true);
  // Equality matters: "KVCHAMP" also holds "KV", so a condition like that of the CCP window would
  // bring in the rows of the open program.
  hidden(fMMStatsClassic, "SCHEMANAME", rtl::Variant(MmText("KV")), table::prEQ);
  fMMStatsETF = make(
      "MMStatsETF", "Market Maker Stats (ETF)", "EXT_MMSTATS",
      {"FIRMID", "FIRMID.TEXT", "SECCODE", "SECBOARD", "AGREEMENT", "AGREEMENTDATE", "MINSPREADVOLUMEBUY",
       "MINSPREADVALUEBUY", "MINSPREADVOLUMESELL", "MINSPREADVALUESELL", "MAXTRADESVOLUME", "MAXTRADESVALUE",
       "MAXSPREADPERC1", "MAXSPREADPERC2", "CURRENTSPREADPERC1", "CURRENTSPREADPERC2", "CURRENTMINBUYPRICE",
       "CURRENTMAXSELLPRICE", "TOTALBUYVOLUME", "TOTALSELLVOLUME", "TOTALBUYVALUE", "TOTALSELLVALUE", "PUBLICPRICE",
       "TOTALKEEPTIME1", "TOTALKEEPTIME2", "FACTTRADESVOLUME", "FACTTRADESVALUE", "FACTPASSIVETRADESVALUE",
       "FACTKEEPPERCENT1", "FACTKEEPPERCENT2", "UPDATETIME", "PROCESSED"},
      true);
  hidden(fMMStatsETF, "SCHEMANAME", rtl::Variant(MmText("ETF")), table::prEQ);
  fMMStatsCCP = make("MMStatsCCP", "Market Maker Stats (REPO with CCP)", "EXT_MMSTATS",
                     {"FIRMID", "FIRMID.TEXT", "SECCODE", "SECBOARD", "TOTALBUYVOLUME", "TOTALSELLVOLUME",
                      "MINSPREADVOLUMEBUY", "MINSPREADVOLUMESELL", "CURRENTMINBUYPRICE", "CURRENTMAXSELLPRICE",
                      "CURRENTSPREADPERC", "MAXSPREADPERC", "TOTALBREACHTIME", "TOTALKEEPTIME", "MINKEEPTIME",
                      "FACTTRADESVOLUME", "FACTTRADESVALUE", "MAXTRADESVOLUME", "MAXTRADESVALUE", "LEFTKEEPTIME",
                      "UPDATETIME", "PROCESSED", "MINSHAREISSUES", "COMPLETESHAREISSUES", "INDICATOR2",
                      "INDICATOR3", "INDICATOR1"},
                     true);
  // Every scheme of REPO with the central counterparty: the name holds "RCC".
  hidden(fMMStatsCCP, "SCHEMANAME", rtl::Variant(MmText("RCC")), table::prCS);
}

QList<controls::TVyxContextAction*> TmdlMMStats::StatisticsWindows() const {
  return {fMMStats, fMMStatsExt, fMMStatsChamp, fMMStatsClassic, fMMStatsETF, fMMStatsCCP};
}

// Borrows the settings without taking ownership. The position is used when signals are set up and
// takes two places, this one and the next.
void TmdlMMStats::Configure(IMarketMakerSettings* aSettings, int aPosition) {
  fSettings = aSettings;
  fPosition = aPosition;
}

// Reaches only the windows passed to SetBrowsers; the constructor does not fill that list. Entries
// that are null or not browse actions are skipped.
void TmdlMMStats::SetContextActions(table::TVyxActionGroup* Group) {
  for (controls::TVyxContextAction* action : fBrowsers)
    if (auto* browse = qobject_cast<controls::TVyxBrowseAction*>(action)) browse->SetActions(Group);
}

bool TmdlMMStats::MMStatsExtAvailable() const { return fMMStatsExtTable && fMMStatsExtTable->Exists(); }

// Old accessors go first, so that none stays bound to a previous store. The manager is remembered
// even when it has no store, since the clock and the market types are asked from it.
void TmdlMMStats::CreateAccessors(connection::TIvraManager* Manager) {
  FreeAccessors();
  fManager = Manager;
  table::TVyxStore* store = Manager ? Manager->MainStore() : nullptr;
  if (!store) return;
  // If creating either accessor throws, both are dropped, so a failure does not leave one table
  // served and the other not.
  rtl::ScopeGuard failed([this] { FreeAccessors(); });
  fMMStatsTable = table::CreateHelper<TMMStatsTable>(this, Manager, store->Tables()->FindTable(fMMStats->Table()));
  fMMStatsExtTable =
      table::CreateHelper<TMMStatsExtTable>(this, Manager, store->Tables()->FindTable(fMMStatsExt->Table()));
  failed.Cancel();
}

// May be called repeatedly. The row, paint and timer handlers test the accessor pointers, so
// events that come in afterwards are ignored.
void TmdlMMStats::FreeAccessors() {
  fMMStatsExtTable.reset();
  fMMStatsTable.reset();
}

// A clock set from outside comes first, then the trading system's time, and the local computer's
// only when there is no manager.
rtl::TDateTime TmdlMMStats::SystemDateTime() const {
  if (fClock) return fClock();
  return fManager ? fManager->SystemDateTime() : rtl::Now();
}

// Without a market the set is empty, so the extended colouring follows its non-currency rules.
table::TVyxMarketTypes TmdlMMStats::SessionMarkets() const {
  if (fMarkets) return fMarkets();
  marketdata::TZarelIface* market = fManager ? fManager->Market() : nullptr;
  return market ? market->MarketType() : table::TVyxMarketTypes();
}

namespace {

// The colours of a cell that shows a breach, each only when the item specifies it.
void MmApplyColours(controls::TDrunCanvas& Canvas, const foundation::TZarelCustomColors* Item) {
  // No item means no breach: the canvas keeps the colours it already has.
  if (!Item) return;
  if (Item->HasBackColor()) Canvas.FillColor = Item->GetColor(foundation::zcvBackColor);
  if (Item->HasForeColor()) Canvas.StrokeColor = Item->GetColor(foundation::zcvForeColor);
}

// The row and the table column of a grid cell.
bool MmCellOf(controls::TCustomDrunGrid* Grid, controls::TPoint Cell, TVyxRecord*& Row, TVyxColumn*& Column) {
  auto* grid = dynamic_cast<controls::TCustomVyxGrid*>(Grid);
  if (!grid) return false;
  auto* column = dynamic_cast<controls::TVyxGridColumn*>(grid->ColumnByCell(Cell.X));
  Row = grid->RecordAt(Cell.Y);
  Column = column ? column->Binding() : nullptr;
  return Row && Column;
}

}  // namespace

void TmdlMMStats::MMStatsFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                                controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell) {
  TVyxRecord* row = nullptr;
  TVyxColumn* column = nullptr;
  if (fMMStatsTable && MmCellOf(Grid, Cell, row, column))
    MmApplyColours(Canvas, fMMStatsTable->Format(row, column, Styles));
}

// Serves all five windows over EXT_MMSTATS. Without an accessor the cells keep their ordinary
// colours.
void TmdlMMStats::MMStatsExtFormat(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                                   controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell) {
  TVyxRecord* row = nullptr;
  TVyxColumn* column = nullptr;
  if (fMMStatsExtTable && MmCellOf(Grid, Cell, row, column))
    MmApplyColours(Canvas, fMMStatsExtTable->Format(row, column, Styles));
}

// ---- menu ----

namespace {
foundation::TSignalItemSettings* MmSignalItem(IMarketMakerSettings* Settings, bool Extended) {
  if (!Settings) return nullptr;
  return Extended ? Settings->SignalMMStatsExt() : Settings->SignalMMStats();
}

// Sound counts as on when there is no profile to ask.
bool MmSoundOn() {
  auto* settings = dynamic_cast<foundation::THBSettingsManager*>(foundation::SettingsManager());
  foundation::THBProfile* profile = settings ? settings->Profile() : nullptr;
  return !profile || profile->SignalSettings().SoundOn;
}
}  // namespace

// Without settings, or without an item in them, the signal counts as switched off.
bool TmdlMMStats::SignalEnabled(bool Extended) const {
  foundation::TSignalItemSettings* item = MmSignalItem(fSettings, Extended);
  return item && item->Enabled;
}

// Wider than SignalEnabled: the profile option can keep a table loaded although its signal is off.
bool TmdlMMStats::LoadWanted(bool Extended) const {
  return SignalEnabled(Extended) || (fSettings && fSettings->MarketMakerFlag());
}

void TmdlMMStats::SignalRow(bool Extended, TVyxRecord* Row, marketdata::TUpdateMoment Moment) {
  foundation::ISignalManager* menu = Host() ? Host()->SignalManager() : nullptr;
  if (!menu) return;
  Host()->SignalManagerBeginUpdate();
  // Rows read back from the local cache are old news: they count, but ring only with the sound on.
  menu->SignalEvent(Extended ? fMMStatsExt : fMMStats, Row, Moment == marketdata::umCache && !MmSoundOn());
}

// Uses the same action and row as SignalRow, which is what makes it hit the signal raised there.
void TmdlMMStats::RemoveSignal(bool Extended, TVyxRecord* Row) {
  foundation::ISignalManager* menu = Host() ? Host()->SignalManager() : nullptr;
  if (!menu) return;
  Host()->SignalManagerBeginUpdate();
  menu->RemoveEvent(Extended ? fMMStatsExt : fMMStats, Row, true);
}

// ---- broadcasts ----

void TmdlMMStats::SetBreachColours() {
  // Covers only windows from SetBrowsers, so the list has to be set before the form is created.
  // Windows without a "Breaches" item are passed over.
  for (controls::TVyxContextAction* action : fBrowsers) {
    auto* browse = qobject_cast<controls::TVyxBrowseAction*>(action);
    foundation::TZarelCustomColors* item = browse ? browse->Colors()->Find(kBreaches) : nullptr;
    if (!item) continue;
    item->SetAvailable({foundation::zcvBackColor, foundation::zcvForeColor});
    item->SetValue(foundation::zcvBackColor, kBreachBack);
    item->SetValue(foundation::zcvForeColor, kBreachFore);
  }
}

void TmdlMMStats::SetupSignals(bool AllowResignal) {
  auto* main = qobject_cast<shell::TfmBaseMain*>(BaseMainForm());
  if (!main || !fSettings) return;
  // The handler looks the accessor up at each call instead of capturing it, because accessors are
  // replaced with every new store and gone after the session.
  main->SetupSignal(
      fMMStats, fSettings->SignalMMStats(), nullptr,
      [this](marketdata::TZarelMessage* Sender, TVyxRecord* Row, marketdata::TUpdateReason Reason,
             marketdata::TUpdateMoment Moment, uint32_t Changed) {
        if (fMMStatsTable) fMMStatsTable->RowChanged(Sender, Row, Reason, Moment, Changed);
      },
      AllowResignal, fPosition, foundation::spNone);
  main->SetupSignal(
      fMMStatsExt, fSettings->SignalMMStatsExt(), nullptr,
      [this](marketdata::TZarelMessage* Sender, TVyxRecord* Row, marketdata::TUpdateReason Reason,
             marketdata::TUpdateMoment Moment, uint32_t Changed) {
        if (fMMStatsExtTable) fMMStatsExtTable->RowChanged(Sender, Row, Reason, Moment, Changed);
      },
      AllowResignal, fPosition + 1, foundation::spNone);
}

void TmdlMMStats::LoadSignalTables() {
  connection::TIvraManager* manager = IvraManager();
  if (!manager) return;
  for (const bool extended : {false, true}) {
    controls::TVyxBrowseAction* action = extended ? fMMStatsExt : fMMStats;
    // Both conditions are needed: the user may open the window, and either the signal or the
    // profile option asks for the data.
    if (ActionAccessible(action) && LoadWanted(extended))
      manager->LoadTable(action->Table(), nullptr, true, {}, marketdata::tltLoad, 0);
  }
}

// Changes the settings' own items, so SignalEnabled is false from then on and the accessors raise
// nothing. LoadWanted can still be true through the profile option.
void TmdlMMStats::SwitchOffInaccessibleSignals() {
  for (const bool extended : {false, true}) {
    foundation::TSignalItemSettings* item = MmSignalItem(fSettings, extended);
    if (item && !ActionAccessible(extended ? fMMStatsExt : fMMStats)) {
      item->Enabled = false;
      item->Visible = false;
    }
  }
}

void TmdlMMStats::InitializeDataHandlers(foundation::TBroadcast* Broadcast) {
  auto* init = static_cast<marketdata::TInitializeDataHandlersBroadcast*>(Broadcast);
  // Access is refreshed before the loop below asks ActionAccessible, so that handlers are chosen
  // by the rights of this session.
  for (QAction* action : Actions()->Actions())
    if (qobject_cast<controls::TVyxContextAction*>(action)) foundation::AccessManager().UpdateAccessible(action, false);
  if (auto* main = qobject_cast<shell::TfmBaseMain*>(BaseMainForm()))
    for (controls::TVyxContextAction* action : fBrowsers)
      if (auto* browse = qobject_cast<controls::TVyxBrowseAction*>(action)) main->CheckActionPresence(browse, QStringList());
  for (const bool extended : {false, true}) {
    controls::TVyxBrowseAction* action = extended ? fMMStatsExt : fMMStats;
    if (!ActionAccessible(action)) continue;
    marketdata::TUpdateEvent handler = [this, extended](marketdata::TZarelMessage* Sender, TVyxRecord* Row,
                                                        marketdata::TUpdateReason Reason,
                                                        marketdata::TUpdateMoment Moment, uint32_t Changed) {
      if (extended && fMMStatsExtTable) fMMStatsExtTable->RowChanged(Sender, Row, Reason, Moment, Changed);
      if (!extended && fMMStatsTable) fMMStatsTable->RowChanged(Sender, Row, Reason, Moment, Changed);
    };
    // Whether the table is required is worked out when the question is put, so a signal switched
    // on or off later is taken into account.
    init->AddTableHandler(action, std::move(handler),
                          [this, extended](marketdata::TZarelMessage*, intptr_t, bool& Required) {
                            Required = LoadWanted(extended);
                          });
  }
}

void TmdlMMStats::RegisterRelations(foundation::TBroadcast* Broadcast) {
  windows::TMasterPeer* firms = static_cast<windows::TRegisterRelationsBroadcast*>(Broadcast)->FirmMaster();
  if (!firms) return;
  // The check by code keeps a window from being added twice when the firm master already knows it.
  for (controls::TVyxContextAction* action : fBrowsers)
    if (action && !firms->Find(action->Code()))
      firms->Add(action, MmText("FIRMID"), windows::rkImplicit, {table::poStorable, table::poFirmId}, table::prEQ);
}

// The reason decides which concrete type the broadcast is cast to, without a check at run time, so
// each case must keep to the type that belongs to its reason.
void TmdlMMStats::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  windows::TmdlHBBaseActions::HandleBroadcast(Broadcast);
  switch (Broadcast->Reason()) {
  case foundation::irFormCreate:
    SetBreachColours();
    break;
  case foundation::irSetupSignals:
    SetupSignals(static_cast<foundation::TSetupSignalsBroadcast*>(Broadcast)->AllowResignal());
    break;
  case foundation::irLoadSignalTables:
    LoadSignalTables();
    break;
  case foundation::irZarelSessionOpened:
    SwitchOffInaccessibleSignals();
    break;
  case foundation::irPrepareDrawing:
    // All extended windows share the second index, which is taken from MMStatsExt. Their
    // "Breaches" item must therefore sit at the same place in each, as it does while they are all
    // built by the same helper.
    BreachColorIndex.MMStats = IndexOfBreaches(fMMStats);
    BreachColorIndex.MMStatsExt = IndexOfBreaches(fMMStatsExt);
    break;
  case foundation::irInitializeDataHandlers:
    InitializeDataHandlers(Broadcast);
    break;
  case foundation::irRegisterRelations:
    RegisterRelations(Broadcast);
    break;
  case foundation::irZarelSessionTimer:
    // Totals advance only while the session is online. The extended table keeps no running total,
    // so only the classic one is called.
    if (static_cast<connection::TZarelSessionTimerBroadcast*>(Broadcast)->Online() && fMMStatsTable)
      fMMStatsTable->UpdateBreachTime();
    break;
  case foundation::irZarelStoreCreated:
    CreateAccessors(IvraManager());
    break;
  case foundation::irFormDestroy:
  case foundation::irZarelSessionClosed:
    FreeAccessors();
    break;
  default:
    break;
  }
}

}  // namespace edition
