/*
 * Shows the unsettled trades that belong to one settlement report and returns which button the
 * user chose. The constructor builds the grid and buttons, requests the trades, and selects them
 * through a filter made from the report's number. The grid then reads the filtered view and asks
 * the dialog for each text, where the signs of quantities and amounts are added. The dialog does
 * not act on a report itself: the modal result goes back to whoever called the registered viewer
 * function.
 */
#include "admin/view_report.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/reports_module.h"
#include "connection/session/facade.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "controls/utils/form_utils.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/field_parsers.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "transactions/value_set_editor.h"

namespace admin {

namespace {

QString ViewerText(const char* Text) { return QString::fromLatin1(Text); }

// The grid's columns in order: mapping and width.
constexpr std::pair<const char*, int> kTradeColumns[] = {
    {"TRADENO", 108},     {"SECBOARD.TEXT", 100}, {"SECCODE.TEXT", 80}, {"TYPE.TEXT", 40},
    {"URGENCYFLAG.TEXT", 24}, {"SETTLEDATE", 80}, {"BALANCE", 84},      {"PRECISEBALANCE", 100},
    {"AMOUNT", 100},      {"FIRMID.TEXT", 80},    {"TRDACCID", 80},     {"BANKACCID", 80},
    {"REPOTRADENO", 100}, {"CPFIRMID.TEXT", 80},  {"CPTRDACCID", 80},   {"BROKERREF", 80},
};

// Whether the module's action of that name is there and the user may use it.
bool ModuleActionAccessible(QObject* Module, const char* Name) {
  // A missing module or action counts as not accessible, so the button that depends on it stays
  // disabled.
  QAction* action = Module ? Module->findChild<QAction*>(ViewerText(Name)) : nullptr;
  return action && foundation::AccessManager().Accessible(action);
}

void HideColumn(controls::TVyxGrid* Grid, const char* Mapping) {
  // The column stays in the grid and just loses its visible option; a mapping the grid does not
  // have is ignored.
  if (controls::TVyxGridColumn* column = Grid->Columns()->Find(ViewerText(Mapping))) {
    controls::TDrunColumnOptions options = column->Options();
    options.Exclude(controls::dcoVisible);
    column->SetOptions(options);
  }
}

QPushButton* ResultButton(QWidget* Parent, const char* Name, const char* Text, int Result) {
  auto* button = new QPushButton(ViewerText(Text), Parent);  // owned by Parent
  button->setObjectName(ViewerText(Name));
  // The button carries its answer as a modal result, which exec returns to the opener: mrRetry for
  // editing, mrNo for withdrawing, mrYes for accepting.
  forms::TfmBase::SetModalResult(button, Result);
  return button;
}

}  // namespace

TdlgViewReport::TdlgViewReport(QObject* Owner, bool AFromSentReports, bool AActive, QChar AReportType,
                               table::TVyxStore* AStore, connection::TIvraManager* AManager,
                               table::TVyxParams* AParams) {
  setObjectName(ViewerText("dlgViewReport"));
  SetCaption(ViewerText("Trades of report #"));
  gridTrades = new controls::TVyxGrid(this);  // owned by the dialog
  gridTrades->setObjectName(ViewerText("gridTrades"));
  controls::TDrunGridOptions options;
  for (controls::TDrunGridOption option : {controls::dgoColLines, controls::dgoRowLines, controls::dgoHideFocus,
                                           controls::dgoHideSort, controls::dgoRowHilight, controls::dgoColRibbon})
    options.Include(option);
  gridTrades->SetOptions(options);
  controls::TDrunHeaderOptions header = gridTrades->Header()->Options();
  header.Include(controls::dhoVisible);
  header.Include(controls::dhoWordWrap);
  gridTrades->Header()->SetOptions(header);
  for (const auto& [mapping, width] : kTradeColumns) {
    controls::TVyxGridColumn* column = gridTrades->Columns()->Add();
    column->SetMapping(ViewerText(mapping));
    column->SetWidth(width);
  }
  gridTrades->OnGetText = [this](controls::TCustomVyxGrid* Sender, controls::TVyxGridColumn* Column,
                                 table::TVyxRecord* Row, QString& Text) {
    gridTradesGetText(Sender, Column, Row, Text);
  };
  Close = ResultButton(this, "Close", "Close", forms::mrCancel);
  SetCancelButton(Close);
  Edit = ResultButton(this, "Edit", "Edit...", forms::mrRetry);
  Withdraw = ResultButton(this, "Withdraw", "Withdraw", forms::mrNo);
  Accept = ResultButton(this, "Accept", "Accept...", forms::mrYes);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Edit);
  buttons->addWidget(Withdraw);
  buttons->addWidget(Accept);
  buttons->addStretch();
  buttons->addWidget(Close);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(gridTrades, 1);
  layout->addLayout(buttons);
  resize(634, 350);

  // Editing needs an active sent report of type S, while withdrawing takes a sent report of any
  // type. Accepting is for received reports, so it is never enabled together with the other two.
  Edit->setEnabled(AActive && AFromSentReports && AReportType == u'S' && ModuleActionAccessible(Owner, "ReportEdit"));
  Withdraw->setEnabled(AActive && AFromSentReports && ModuleActionAccessible(Owner, "ReportWd"));
  Accept->setEnabled(AActive && !AFromSentReports && ModuleActionAccessible(Owner, "ReportAccept"));

  table::TVyxTable* trades = AStore->Tables()->GetTable(ViewerText("USTRADES"));
  // Without a manager nothing is requested, and the dialog shows the trades the table already
  // holds.
  if (AManager) fLoadReference = AManager->LoadTable(ViewerText("USTRADES"), nullptr, false, {}, marketdata::tltLoad, 0);
  fEnhancedMode = UsTradesHaveBankAccounts(AStore);
  table::TVyxTableColumnList* columns = trades->Columns();
  FColBuySell = columns->GetName(ViewerText("BUYSELL"));
  // The two balance columns and the amount may be absent. The sign rule compares them with a bound
  // column that is not null, so an absent one never matches there. BUYSELL and INSTRTYPE are read
  // without such a check.
  FColBalance = columns->Find(ViewerText("BALANCE"));
  fColBalanceQty = columns->Find(ViewerText("PRECISEBALANCE"));
  FColAmount = columns->Find(ViewerText("AMOUNT"));
  fColInstrType = columns->GetName(ViewerText("INSTRTYPE"));

  if (!fEnhancedMode) {
    HideColumn(gridTrades, "BANKACCID");
  } else if (AParams) {
    // This removes the account parameters from the caller's own set, not from a copy.
    AParams->Delete(ViewerText("TRDACCID"));
    AParams->Delete(ViewerText("CPTRDACCID"));
  }
  // One of the two balance columns is hidden: the precise one is shown wherever the table has it.
  HideColumn(gridTrades, fColBalanceQty ? "BALANCE" : "PRECISEBALANCE");

  // A received report goes by the counterparty's number, an own one by its own.
  const QString numberName = ViewerText(AFromSentReports ? "REPORTNO" : "CPREPORTNO");
  const table::TVyxParam* number = AParams ? AParams->Find(numberName) : nullptr;
  if (number) SetCaption(ViewerText("Trades of report #") + rtl::VarToStr(number->Value()));
  // The filter gets a set of its own holding just the report number, so that the caller's other
  // parameters do not narrow the trades.
  table::TVyxParams one;
  if (number) {
    table::TVyxParam* copy = one.Add();
    copy->Assign(number);
    // Renaming the copy moves the condition to the field of that report type and leaves the
    // caller's parameter as it was. A received E report with CPREPORTNO 57 becomes
    // EARLYSETTLECPREPORTNO 57, a sent O report with REPORTNO 57 becomes OPENREPOREPORTNO 57.
    // Other types keep the plain name.
    if (AReportType == u'E') copy->SetName(ViewerText(AFromSentReports ? "EARLYSETTLEREPORTNO" : "EARLYSETTLECPREPORTNO"));
    else if (AReportType == u'O') copy->SetName(ViewerText(AFromSentReports ? "OPENREPOREPORTNO" : "OPENREPOCPREPORTNO"));
  }
  FFilter = std::make_unique<table::TParamsFilter>(trades);
  FFilter->Setup(&one);
  // The view's condition reads FFilter through the dialog whenever it judges a row, so the filter
  // must live as long as the view. While the filter is not active, rows are refused, not let
  // through.
  fView.reset(trades->SelectA(ViewerText("TRADENO"), QString(), [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
    Accept = FFilter && FFilter->Active() && FFilter->Match(Row);
  }));
  fView->SetInfo(int64_t(fLoadReference));
  gridTrades->SetView(fView.get());
  FStyler = transactions::detail::StyleValueSetGrid(gridTrades);
}

TdlgViewReport::~TdlgViewReport() {
  // The grid is a child widget and outlives this body, so it lets go of the view before the view
  // is destroyed. The filter goes last because the view's condition reads it.
  gridTrades->SetView(nullptr);
  fView.reset();
  FFilter.reset();
}

void TdlgViewReport::gridTradesGetText(controls::TCustomVyxGrid*, controls::TVyxGridColumn* Column,
                                       table::TVyxRecord* Row, QString& Text) {
  table::TVyxColumn* bound = Column ? Column->Binding() : nullptr;
  // Empty and zero texts stay unsigned, so no "-0" appears.
  if (!bound || !Row || Text.isEmpty() || foundation::IsZeroText(Text)) return;
  // Any side other than B is treated as a sale.
  const bool buying = rtl::VarToStr(Row->GetDataC(FColBuySell)) == u"B";
  const bool currency = rtl::VarToStr(Row->GetDataC(fColInstrType)) == u"C";
  // Money leaves with a buy and securities with a sale; a currency's
  // quantity is money, so its signs turn round.
  if ((bound == FColBalance || bound == fColBalanceQty) && currency == buying) Text.prepend(u'-');
  else if (bound == FColAmount && currency != buying) Text.prepend(u'-');
}

void TdlgViewReport::PrepareShow() {
  controls::FitFormToGrid(this, gridTrades);
  forms::TdlgBase::PrepareShow();
}

void RegisterReportViewer() {
  // The module is looked up at each call, so registration may come before the module exists.
  ReportViewer() = [](bool FromSentReports, bool Active, char16_t ReportType, table::TVyxParams* Params) {
    TmdlReports* module = TmdlReports::Instance();
    table::TVyxStore* store = module ? module->MainStore() : nullptr;
    // Without a module or store the caller gets the same answer as when the user closes the
    // dialog.
    if (!store) return int(forms::mrCancel);
    // The dialog is modal and owned here: it is destroyed on return, after the result has been
    // read.
    std::unique_ptr<TdlgViewReport> viewer = forms::CreateForm<TdlgViewReport>(
        module, FromSentReports, Active, QChar(ReportType), store, module->IvraManager(), Params);
    return viewer->exec();
  };
}

}  // namespace admin
