/*
 * Adapts a table window's fields, sort order and parameters before it opens, chooses the row a
 * security window opens on, and keeps the bank-account filter controls and the tool-bar menu in
 * step. The Prepare handlers change the context they are handed in place, so they must run before
 * that context is executed. Columns are looked up by name through small helpers that accept a
 * missing row, table or column, which lets one handler meet tables of different shape. The filter
 * handlers share fBankAccFilter and two buttons, and checking either button clears the other.
 */
#include "edition/window_prepare.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "admin/reports_module.h"
#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "controls/edit/lookup_combo.h"
#include "edition/edition_main.h"
#include "edition/market_helpers.h"
#include "forms/toolbar_classes.h"
#include "foundation/rights/access_manager.h"
#include "rtl/variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_actions/context.h"
#include "windows/global_filter.h"

namespace edition {

namespace {

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

// The column of the record's table, or none.
table::TVyxColumn* ColumnOf(table::TVyxRecord* Row, const char* Name) {
  // A null Row counts as having no column, so callers may pass on a row they have not tested.
  return Row ? Row->Table()->Columns()->Find(Latin(Name)) : nullptr;
}

// Gives 0 when the row or the column is missing. 0 equals none of the letters tested below, so an
// == test fails and a != test passes.
char16_t LetterOf(table::TVyxRecord* Row, const char* Name) {
  table::TVyxColumn* column = ColumnOf(Row, Name);
  return column ? table::AsChar(Row, column) : 0;
}

bool TableHasColumn(table::TVyxTable* Table, const char* Name) {
  return Table && Table->Columns()->Find(Latin(Name));
}

// Null for an empty reference and for a context that is not a browsing one. The pointer owns
// nothing and lives only as long as the caller's reference.
table::IVyxBrowseContext* BrowseContextOf(const rtl::Ref<table::IVyxContext>& Context) {
  return dynamic_cast<table::IVyxBrowseContext*>(Context.get());
}

bool IsCorporateUser() { return foundation::AccessManager().FirmKind() == foundation::fkCorporate; }

}  // namespace

// ---- Rules ----

QString RemoveFirstPart(const QString& Text, const QString& Part) {
  return ReplaceFirstPart(Text, Part, QString());
}

QString ReplaceFirstPart(const QString& Text, const QString& Part, const QString& With) {
  // An empty Part must count as not found: indexOf would report it at 0 and With would be inserted
  // in front of the text. For "A,b,c" with Part ",B" and With ",X" the match is at 1 and the
  // result is "A,X,c".
  const qsizetype at = Part.isEmpty() ? -1 : Text.indexOf(Part, 0, Qt::CaseInsensitive);
  if (at < 0) return Text;
  QString result = Text;
  result.replace(at, Part.size(), With);
  return result;
}

// Works on the joined list so that neighbouring columns match as one text:
// "Acc,DepAccId,FirmUseFlag,UnifiedPool" becomes "Acc,UnifiedPool", then
// "Acc,FirmUseFlag,UnifiedPool". The leading comma in each pattern means that a column standing
// first in the list is not matched.
void RearrangeHoldingsColumns(QStringList& Fields, QString& Order) {
  QString fields = Fields.join(u',');
  fields = RemoveFirstPart(fields, QStringLiteral(",DepAccId,FirmUseFlag"));
  fields = ReplaceFirstPart(fields, QStringLiteral(",UnifiedPool"), QStringLiteral(",FirmUseFlag,UnifiedPool"));
  // Splitting an empty text would give a list of one empty name, so an empty result is turned into
  // an empty list.
  Fields = fields.isEmpty() ? QStringList() : fields.split(u',');
  Order = RemoveFirstPart(Order, QStringLiteral(",DepAccId,FirmUseFlag"));
}

bool AccruedInterestShown(table::TVyxRecord* SecUniqRow) {
  if (!SecUniqRow || LetterOf(SecUniqRow, "QUOTEBASIS") != u'F') return false;
  const char16_t type = LetterOf(SecUniqRow, "SECTYPE");
  // A table without SECTYPE gives 0 here, which passes both tests, so QUOTEBASIS alone then
  // decides.
  return type != u'G' && type != u'O';
}

bool HasPercentPeriods(table::TVyxRecord* UsTradeRow) {
  if (!UsTradeRow || LetterOf(UsTradeRow, "TYPE") != u'j') return false;
  table::TVyxColumn* periods = ColumnOf(UsTradeRow, "PERCENTPERIOD");
  // The null test comes before the number is read, so a trade with no value is told apart first; a
  // count of 0 also gives false.
  return periods && !UsTradeRow->GetIsNullC(periods) && table::AsDouble(UsTradeRow, periods) > 0;
}

QString BankAccFilterCaption(const QString& Designed, bool FilterOn, const QString& LookupText) {
  return FilterOn ? Designed + u' ' + LookupText : Designed;
}

// ---- Window preparation ----

void TfmMain::USTradesPrepare(QObject*, const rtl::Ref<table::IVyxContext>&) {
  // The settlement reports are loaded with the window, so that its rows show
  // at once which of them a report already covers.
  admin::TmdlReports* reports = admin::TmdlReports::Instance();
  // Any link of this chain may be missing: the reports module, a browse action of that name, the
  // main store or the table itself. The table is then null and nothing is added below.
  auto* action = reports ? qobject_cast<controls::TVyxBrowseAction*>(reports->ContextAction("Reports")) : nullptr;
  table::TVyxTable* table = action && MainStore() ? MainStore()->Tables()->FindTable(action->Table()) : nullptr;
  // The name is added only if the list lacks it, so opening the window again while it is still
  // pending makes no second entry.
  if (table && PendingTables() && !PendingTables()->contains(table->Name())) PendingTables()->append(table->Name());
}

void TfmMain::HoldingsPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::IVyxBrowseContext* browse = BrowseContextOf(Context);
  // The ACCOUNT column is what marks a table with trading accounts; other tables keep their
  // columns and order as they are.
  if (!browse || !TableHasColumn(browse->GetTable(), "ACCOUNT") || !browse->GetFields()) return;
  QString order = browse->GetOrder();
  // The field list is changed in place through its pointer, but the order is a local copy and has
  // to be handed back, which is done only when it really changed.
  RearrangeHoldingsColumns(*browse->GetFields(), order);
  if (order != browse->GetOrder()) browse->SetOrder(order);
}

void TfmMain::TradesPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (table::TVyxParams* params = Context ? Context->GetParams() : nullptr)
    AddTradesFilter(params, !IsCorporateUser(), IsRosKazna());
}

void TfmMain::OffersPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (table::TVyxParams* params = Context ? Context->GetParams() : nullptr) AddOffersFilter(params, !IsCorporateUser());
}

void TfmMain::TransfersPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  // Unlike the trades and offers handlers, which pass the kind of user on as a flag, this one
  // leaves the parameters alone unless the user is a corporate one.
  if (params && IsCorporateUser()) AddSecTypeFilter(params);
}

void TfmMain::TransferOrdersPrepare(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  TransfersPrepare(Sender, Context);
}

void TfmMain::AuctStatsPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // An administrator sees every auction, whatever its status.
  if (!Context || !IsAdministrator()) return;
  // Without the parameter the status no longer narrows the rows; clearing the hidden fields
  // afterwards takes every column off the hidden list.
  if (table::TVyxParams* params = Context->GetParams()) params->Delete(Latin("STATUS"));
  if (table::IVyxBrowseContext* browse = BrowseContextOf(Context); browse && browse->GetHiddenFields())
    browse->GetHiddenFields()->clear();
}

void TfmMain::SecAccIntPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  if (!params) return;
  // A desktop being loaded or closed keeps the parameters its window was saved with.
  if (DesktopRegular())
    if (table::TVyxRecord* security = FindSecurity(params))
      if (table::TVyxColumn* currency = ColumnOf(security, "CURRENCYID"))
        params->Put(Latin("CURRCODE"), rtl::Variant(table::AsString(security, currency)));
  // Removed last, so that FindSecurity above still receives the board together with the other
  // parameters. It goes even when the currency was not looked up.
  params->Delete(Latin("SECBOARD"));
}

// ---- Security windows ----

table::TVyxRecord* TfmMain::SecurityDescription(table::TVyxRecord* SecRow) {
  // The descriptions are the rows of the table behind the "SecUniq" action. Without that action,
  // the table or a SECCODE column on both sides there is nothing to match, and the result is null.
  auto* action = qobject_cast<controls::TVyxBrowseAction*>(MainAction(Latin("SecUniq")));
  table::TVyxTable* table = action && MainStore() ? MainStore()->Tables()->FindTable(action->Table()) : nullptr;
  table::TVyxColumn* code = ColumnOf(SecRow, "SECCODE");
  table::TVyxColumn* descriptionCode = table ? table->Columns()->Find(Latin("SECCODE")) : nullptr;
  if (!code || !descriptionCode) return nullptr;
  // A row that already belongs to the description table is its own answer and needs no search.
  if (SecRow->Table() == table) return SecRow;
  const QString wanted = table::AsString(SecRow, code);
  // A plain scan that returns the first row with an equal code, so its cost grows with the size of
  // the table.
  for (int i = 0; i < table->Records()->Count(); ++i) {
    table::TVyxRecord* row = table->Records()->GetRecord(i);
    if (table::AsString(row, descriptionCode) == wanted) return row;
  }
  return nullptr;
}

void TfmMain::SecUniqExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  if (!Context) return;
  // The security the user was looking at, taken from another window than the one opened.
  QString wanted;
  table::IVyxDisplay* display = ActiveDisplay();
  const rtl::Ref<table::IVyxContext> shown = display ? display->GetContext() : nullptr;
  // The code must be read before ExecuteContext, which may make another window the active one.
  // When the active window already has the requested context code, wanted stays empty and the
  // cursor is not moved.
  if (shown && shown->GetCode() != Context->GetCode()) {
    table::TVyxParams params;
    // The placeholder is offered to the active window first and then resolved with the global
    // parameters; what is left is the wanted code.
    params.Add(Latin("SECCODE"), rtl::Variant(QStringLiteral("%SECCODE")));
    display->FillParams(&params);
    ResolveParamDefaults(&params, GlobalParams());
    wanted = rtl::VarToStr(params.Get(Latin("SECCODE")));
  }
  ExecuteContext(Context);
  if (wanted.isEmpty()) return;
  table::IVyxBrowser* browser = ActiveBrowser();
  const rtl::Ref<table::IVyxContext> opened = browser ? browser->GetContext() : nullptr;
  // If another window is active after the call, its cursor must not be moved, so the codes are
  // compared again.
  if (!opened || opened->GetCode() != Context->GetCode()) return;
  // The row number found below is an index into this view, so the grid's own view is preferred and
  // the data set serves only when there is none.
  table::TVyxView* view = browser->GetGridView() ? browser->GetGridView() : browser->GetDataSet();
  table::TVyxColumn* code = view ? view->Table()->Columns()->Find(Latin("SECCODE")) : nullptr;
  if (!code) return;
  for (int i = 0; i < view->Records()->Count(); ++i)
    if (table::AsString(view->Records()->GetItem(i), code) == wanted) {
      // Only the row changes; the focused column is kept. When no row matches, the cursor stays
      // where the window put it.
      browser->SetFocused(QPoint(browser->GetFocused().x(), i));
      return;
    }
}

// ---- Links ----

void TfmMain::ExecuteMainAction(const char* Code) {
  if (auto* action = qobject_cast<controls::TVyxContextAction*>(MainAction(Latin(Code)))) action->Execute();
}

// ---- The bank-account filter ----

bool TfmMain::FirmFilterOn() const { return FirmFilter() && FirmFilter()->Enabled(); }

void TfmMain::FilterByBankAccUpdate(QObject* Sender) {
  auto* action = qobject_cast<QAction*>(Sender);
  if (!action) return;
  const bool filterOn = fBankAccFilter && fBankAccFilter->Filter() && fBankAccFilter->Filter()->Enabled();
  table::IVyxBrowser* browser = ActiveBrowser();
  rtl::Ref<table::IVyxBrowseContext> context = browser ? browser->GetBrowseContext() : nullptr;
  // While the filter is on the action stays enabled even over a window without BANKACCID, so that
  // it can still be reached there.
  action->setEnabled(filterOn || (context && TableHasColumn(context->GetTable(), "BANKACCID")));
  action->setCheckable(true);
  action->setChecked(BankAccApply && BankAccApply->isChecked());
  // The caption the catalogue gave, kept on the action the first time it is changed.
  constexpr const char* kDesigned = "designedCaption";
  // Every update builds the caption from this kept text. Starting from the current caption would
  // add the account again each time: "Account A1", then "Account A1 A1".
  if (!action->property(kDesigned).isValid()) action->setProperty(kDesigned, action->text());
  action->setText(BankAccFilterCaption(action->property(kDesigned).toString(), filterOn,
                                       lcBankAccFilter ? lcBankAccFilter->text() : QString()));
}

void TfmMain::FilterByBankAccExecute(QObject*, const rtl::Ref<table::IVyxContext>&) {
  if (!fBankAccFilter) return;
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* row = browser ? browser->GetCurrent() : nullptr;
  table::TVyxColumn* account = ColumnOf(row, "BANKACCID");
  // Without a current row or a BANKACCID column FilterBy is still called, with an empty value.
  fBankAccFilter->FilterBy(account ? row->GetDataC(account) : rtl::Variant());
}

void TfmMain::BankAccLinkClick() {
  if (!BankAccLink || !fBankAccFilter) return;
  // The other button is cleared first, so the two modes are never both checked when the filter is
  // told.
  if (BankAccLink->isChecked() && BankAccLowerLevel) BankAccLowerLevel->setChecked(false);
  fBankAccFilter->ShowPoolBankAccs(BankAccLink->isChecked());
}

void TfmMain::BankAccLowerLevelClick() {
  if (!BankAccLowerLevel || !fBankAccFilter) return;
  // The firm button is clicked rather than set checked, so that whatever is connected to its click
  // runs too. One that is disabled or already checked is left alone.
  if (BankAccLowerLevel->isChecked()) {
    if (BankAccLink) BankAccLink->setChecked(false);
    // The lower accounts of other firms show only with the firms below the filtered one.
    if (FirmLowerLevel && FirmLowerLevel->isEnabled() && !FirmLowerLevel->isChecked()) FirmLowerLevel->click();
  }
  fBankAccFilter->ShowLowerLevelBankAccs(BankAccLowerLevel->isChecked());
}

// ---- The tool bars' menu ----

void TfmMain::ToolbarPopupPopup() {
  QList<QAction*> toggles;
  if (ToolbarsMenu) toggles += ToolbarsMenu->actions();
  if (ToolbarPopup) toggles += ToolbarPopup->actions();
  // The sheets' bar's item is the menu's toggle of that bar.
  bool sheetsShown = false;
  // A pass of its own, because the sheets' item may stand after the items that depend on it, or in
  // the other menu.
  for (QAction* toggle : toggles)
    if (auto* item = qobject_cast<forms::TTBXVisibilityToggleItem*>(toggle); item && item->Control() == SheetsToolbar)
      sheetsShown = sheetsShown || item->isVisible();
  for (QAction* toggle : toggles) {
    auto* item = qobject_cast<forms::TTBXVisibilityToggleItem*>(toggle);
    auto* bar = item ? qobject_cast<QToolBar*>(item->Control()) : nullptr;
    // Items that toggle something other than a catalogue bar keep their visibility. So do
    // catalogue bars with a name not listed below.
    if (!bar || !fCatalogueBars.contains(bar)) continue;
    const QString name = bar->objectName();
    if (name == QLatin1String("ExchangeTablesToolbar") || name == QLatin1String("FirmTablesToolbar") ||
        name == QLatin1String("ActionsToolbar"))
      item->setVisible(sheetsShown);
    else if (name == QLatin1String("AdminToolbar") || name == QLatin1String("BankAccFilterToolbar"))
      item->setVisible(sheetsShown && bar->isEnabled());
  }
}

}  // namespace edition
