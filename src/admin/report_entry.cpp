// The report entry dialog: its form and layouts, the parameters it shows,
// the row test of the unsettled trades and the signs of a trade, the totals
// and captions, and the handlers of its controls.
#include "admin/report_entry.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/report_entry_detail.h"
#include "admin/report_entry_previews.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "controls/edit/gray_check_box.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "controls/utils/form_utils.h"
#include "elements/order_option_frames.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/field_parsers.h"
#include "marketdata/reference/accessors.h"
#include "rtl/exceptions.h"
#include "rtl/float_text.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "transactions/value_set_editor.h"
#include "windows/browse_texts.h"

namespace admin {

namespace {

// The unsettled-trades grid's columns in order: mapping and width.
constexpr std::pair<const char*, int> kReportTradeColumns[] = {
    {"TRADENO", 100},         {"SECBOARD.TEXT", 90},       {"SECCODE.TEXT", 80},
    {"TYPE.TEXT", 60},        {"URGENCYFLAG.TEXT", 40},    {"SETTLEDATE", 76},
    {"BALANCE", 70},          {"PRECISEBALANCE", 90},      {"AMOUNT", 100},
    {"FIRMID.TEXT", 90},      {"CLEARINGFIRMID.TEXT", 90}, {"TRDACCID", 90},
    {"CLEARINGTRDACCID", 90}, {"BANKACCID", 90},           {"CLEARINGBANKACCID", 90},
    {"CPFIRMID.TEXT", 90},    {"REPOTRADENO", 90},         {"BROKERREF", 90},
};

// Reads the whole option set, changes the one flag and writes the set back, so a column's other
// options survive being hidden or shown.
void ShowColumn(controls::TVyxGridColumn* Column, bool Visible) {
  controls::TDrunColumnOptions options = Column->Options();
  if (Visible)
    options.Include(controls::dcoVisible);
  else
    options.Exclude(controls::dcoVisible);
  Column->SetOptions(options);
}

// With Tag left at 0 the property is not set at all. FormShow reads a missing property as 0 and
// leaves such a label in its normal font.
QLabel* MakeText(QWidget* Parent, const char* Name, const QString& Text, int Tag = 0) {
  auto* label = new QLabel(Text, Parent);  // owned by Parent
  label->setObjectName(detail::EntryText(Name));
  // A value label: shown in bold when the form shows.
  if (Tag) label->setProperty("tag", Tag);
  return label;
}

// Unlike MakeText and MakeBox, this takes the caption as a plain literal and converts it itself,
// so callers must not wrap it in EntryText.
QPushButton* MakeButton(QWidget* Parent, const char* Name, const char* Text) {
  auto* button = new QPushButton(detail::EntryText(Text), Parent);  // owned by Parent
  button->setObjectName(detail::EntryText(Name));
  return button;
}

controls::TZarelCheckBox* MakeBox(QWidget* Parent, const char* Name, const QString& Text) {
  auto* box = new controls::TZarelCheckBox(Parent);  // owned by Parent
  box->setObjectName(detail::EntryText(Name));
  box->setText(Text);
  return box;
}

}  // namespace

// Returns a reference to one shared factory so that it can be installed through the same call that
// reads it. It is created on first use and stays empty until something is assigned. ApplyLayout
// tests it before calling, and an empty factory simply means a dialog without previews.
TReportPreviewPanelFactory& ReportPreviewPanelFactory() {
  static TReportPreviewPanelFactory factory;
  return factory;
}

// ---- Construction ------------------------------------------------------------------

TdlgTransReport::TdlgTransReport(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBRepeat(Args) {
  setObjectName(detail::EntryText("dlgTransReport"));
  SetCaption(detail::EntryText("Enter Report"));
  setSizeGripEnabled(true);

  pnFilters = new QWidget(this);  // owned by the dialog
  pnFilters->setObjectName(detail::EntryText("pnFilters"));
  OnlyUrgent = MakeBox(pnFilters, "OnlyUrgent", detail::EntryText("Show only trades to be settled today"));
  // The %s is a template slot. FormCreate keeps this text and SetupCallerFilter fills in the
  // caption of the calling window.
  CallerFilter = MakeBox(pnFilters, "CallerFilter", detail::EntryText("Use filter from \"%s\" table"));
  AllCpFirms = MakeBox(pnFilters, "AllCpFirms", detail::EntryText("Show all counterparties' trades"));
  auto* filters = new QHBoxLayout(pnFilters);  // owned by the panel
  filters->setContentsMargins(0, 0, 0, 0);
  filters->addWidget(OnlyUrgent);
  filters->addWidget(CallerFilter);
  filters->addSpacing(8);
  filters->addWidget(AllCpFirms);
  filters->addStretch();

  pnHeader = new QWidget(this);  // owned by the dialog
  pnHeader->setObjectName(detail::EntryText("pnHeader"));
  Firm = MakeText(pnHeader, "Firm", detail::EntryText("Firm:"));
  TrdAcc = MakeText(pnHeader, "TrdAcc", detail::EntryText("Account:"));
  CpFirm = MakeText(pnHeader, "CpFirm", detail::EntryText("Counterparty:"));
  CpTrdAcc = MakeText(pnHeader, "CpTrdAcc", detail::EntryText("Counterparty account:"));
  lblFirmIdValue = MakeText(pnHeader, "lblFirmIdValue", QString(), 1);
  lblTrdAccValue = MakeText(pnHeader, "lblTrdAccValue", QString(), 1);
  // This initial text is more than a placeholder: FormCreate keeps it as the wording for "every
  // counterparty", which DisplayParams and RebuildCaption use later.
  lblCpFirmValue = MakeText(pnHeader, "lblCpFirmValue", detail::EntryText("<All>"), 1);
  lblCpTrdAccValue = MakeText(pnHeader, "lblCpTrdAccValue", QString(), 1);
  lblAnonymous = MakeText(pnHeader, "lblAnonymous", detail::EntryText("<Anonymous>"));
  // The label stays out of sight and holds only a wording: RebuildCaption takes its text for the
  // window title when no counterparty is given.
  lblAnonymous->hide();
  auto* header = new QGridLayout(pnHeader);  // owned by the panel
  header->setContentsMargins(0, 0, 0, 0);
  header->addWidget(Firm, 0, 0);
  header->addWidget(lblFirmIdValue, 0, 1);
  header->addWidget(TrdAcc, 0, 2);
  header->addWidget(lblTrdAccValue, 0, 3);
  header->addWidget(CpFirm, 1, 0);
  header->addWidget(lblCpFirmValue, 1, 1);
  header->addWidget(CpTrdAcc, 1, 2);
  header->addWidget(lblCpTrdAccValue, 1, 3);
  header->setColumnStretch(1, 1);
  header->setColumnStretch(3, 1);

  pnBody = new QWidget(this);  // owned by the dialog
  pnBody->setObjectName(detail::EntryText("pnBody"));
  UsTradesLabel = MakeText(pnBody, "UsTrades", detail::EntryText("Unsettled trades and margin calls:"));
  gridUsTrades = new controls::TVyxGrid(pnBody);  // owned by the panel
  gridUsTrades->setObjectName(detail::EntryText("gridUsTrades"));
  controls::TDrunGridOptions options;
  for (controls::TDrunGridOption option : {controls::dgoColLines, controls::dgoRowLines, controls::dgoCheckboxes,
                                           controls::dgoRowHilight, controls::dgoColRibbon, controls::dgoHideSort})
    options.Include(option);
  // Multiple selection is missing here on purpose of layout: ApplyLayout adds it in enhanced mode,
  // where the Check Selected and Clear Selected buttons work on a selection.
  gridUsTrades->SetOptions(options);
  controls::TDrunHeaderOptions headerOptions = gridUsTrades->Header()->Options();
  headerOptions.Include(controls::dhoVisible);
  gridUsTrades->Header()->SetOptions(headerOptions);
  BuildGridColumns();
  Total = MakeText(pnBody, "Total", detail::EntryText("Trades total:"));
  lblTotalValue = MakeText(pnBody, "lblTotalValue", detail::EntryText("0"), 1);
  Selected = MakeText(pnBody, "Selected", detail::EntryText("Trades selected:"));
  lblSelectedValue = MakeText(pnBody, "lblSelectedValue", detail::EntryText("0"), 1);
  NetQty = MakeText(pnBody, "NetQty", detail::EntryText("Netto quantity:"));
  lblNetQtyValue = MakeText(pnBody, "lblNetQtyValue", QString(), 1);
  NetQty->hide();
  lblNetQtyValue->hide();
  NetAmount = MakeText(pnBody, "NetAmount", detail::EntryText("Netto amount:"));
  lblNetSumValue = MakeText(pnBody, "lblNetSumValue", QString(), 1);
  CheckAll = MakeButton(pnBody, "CheckAll", "Check All");
  ClearAll = MakeButton(pnBody, "ClearAll", "Clear All");
  CheckSelected = MakeButton(pnBody, "CheckSelected", "Check Selected");
  ClearSelected = MakeButton(pnBody, "ClearSelected", "Clear Selected");
  NoUrgentHint = MakeText(
      pnBody, "NoUrgentHint",
      detail::EntryText("No urgent trades exist.\r\n\r\nClear \"Show only urgent trades\" flag to see other trades."));
  NoUrgentHint->setEnabled(false);
  NoUrgentHint->setAlignment(Qt::AlignCenter);
  NoUrgentHint->hide();
  // Created without a parent. The addLayout call below hands it to the body layout, which then
  // owns it.
  auto* totals = new QHBoxLayout;
  for (QWidget* widget : std::initializer_list<QWidget*>{Total, lblTotalValue, Selected, lblSelectedValue, NetQty,
                                                         lblNetQtyValue, NetAmount, lblNetSumValue})
    totals->addWidget(widget);
  totals->addStretch();
  for (QWidget* widget : std::initializer_list<QWidget*>{CheckAll, ClearAll, CheckSelected, ClearSelected})
    totals->addWidget(widget);
  auto* body = new QVBoxLayout(pnBody);  // owned by the panel
  body->setContentsMargins(0, 0, 0, 0);
  body->addWidget(UsTradesLabel);
  body->addWidget(gridUsTrades, 1);
  body->addWidget(NoUrgentHint);
  body->addLayout(totals);

  pnAddons = new QWidget(this);  // owned by the dialog
  pnAddons->setObjectName(detail::EntryText("pnAddons"));

  bvFooter = new QWidget(this);  // owned by the dialog
  bvFooter->setObjectName(detail::EntryText("bvFooter"));
  UrgentFlag = MakeBox(bvFooter, "UrgentFlag", detail::EntryText("Urgent report"));
  OrdinaryReportFlag =
      MakeBox(bvFooter, "OrdinaryReportFlag", detail::EntryText("Ordinary report (one trade per report)"));
  auto* footer = new QHBoxLayout(bvFooter);  // owned by the panel
  footer->setContentsMargins(0, 0, 0, 0);
  footer->addWidget(UrgentFlag);
  footer->addWidget(OrdinaryReportFlag);
  footer->addStretch();

  CreateOwnReport = MakeButton(this, "CreateOwnReport", "Create Own Report...");
  frmRmCheck = new elements::TfrmTransElemRmCheck(this);  // owned by the dialog
  // Pins the frame's initial size as its minimum, so the button row cannot squeeze it when space
  // is short.
  frmRmCheck->setMinimumSize(frmRmCheck->size());
  // FormCreate saves this caption, and UpdateOkCaption returns to it whenever neither the urgent
  // nor the special report caption applies.
  Ok()->setText(detail::EntryText("Enter Ordinary Report"));
  // Shown in edit mode only, as "Restore".
  Again->hide();

  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(pnFilters);
  layout->addWidget(pnHeader);
  layout->addWidget(pnBody, 3);
  layout->addWidget(pnAddons, 2);
  layout->addWidget(bvFooter);
  // The buttons from the right: the gaps between them are set in FormShow.
  auto* buttons = new QHBoxLayout;
  // FormShow finds this layout again by its object name, so the two names must stay the same.
  buttons->setObjectName(detail::EntryText("pnButtons"));
  // No general spacing, because FormShow inserts spacers of different widths between particular
  // buttons. A spacing here would be added to each of them.
  buttons->setSpacing(0);
  buttons->addStretch();
  buttons->addWidget(frmRmCheck);
  buttons->addWidget(CreateOwnReport);
  buttons->addWidget(Again);
  buttons->addWidget(Ok());
  buttons->addWidget(Cancel());
  layout->addLayout(buttons);
  setMinimumHeight(360);
  resize(760, 460);

  // The handlers are attached after all the controls exist, since they reach for the grid, the
  // boxes and the labels through the dialog.
  gridUsTrades->OnRowChecking = [this](controls::TCustomDrunGrid*, int Index, bool& Allow) {
    gridUsTradesRowChecking(Index, Allow);
  };
  gridUsTrades->OnChecksChanged = [this](controls::TCustomDrunGrid*) { gridUsTradesChecksChanged(); };
  gridUsTrades->OnRowNoChange = [this](controls::TCustomDrunGrid*) { gridUsTradesRowNoChange(); };
  gridUsTrades->OnFormatCell = [this](controls::TCustomDrunGrid*, controls::TDrunCanvas& Canvas, controls::TRect& Rect,
                                      controls::TPoint Cell,
                                      controls::TZarelDrawStates) { gridUsTradesFormatCell(Canvas, Rect, Cell); };
  gridUsTrades->OnGetText = [this](controls::TCustomVyxGrid*, controls::TVyxGridColumn* Column, table::TVyxRecord* Row,
                                   QString& Text) { gridUsTradesGetText(Column, Row, Text); };
  connect(CheckAll, &QPushButton::clicked, this, [this] { CheckAllClick(); });
  connect(ClearAll, &QPushButton::clicked, this, [this] { ClearAllClick(); });
  connect(CheckSelected, &QPushButton::clicked, this, [this] { CheckSelectedClick(); });
  connect(ClearSelected, &QPushButton::clicked, this, [this] { ClearSelectedClick(); });
  OnlyUrgent->OnChange = [this](controls::TCustomCheckBoxGray*) { OnlyUrgentClick(); };
  CallerFilter->OnChange = [this](controls::TCustomCheckBoxGray*) { CallerFilterClick(); };
  AllCpFirms->OnChange = [this](controls::TCustomCheckBoxGray*) { AllCpFirmsClick(); };
  UrgentFlag->OnChange = [this](controls::TCustomCheckBoxGray*) { UrgentFlagClick(); };
  OrdinaryReportFlag->OnChange = [this](controls::TCustomCheckBoxGray*) { OrdinaryReportFlagClick(); };
  // Starts nothing itself. It sets the modal result mrRetry, which tells this choice apart from OK
  // and Cancel for whoever opened the dialog.
  connect(CreateOwnReport, &QPushButton::clicked, this, [this] { SetModalResult(forms::mrRetry); });
  // The dialog's own OK and Repeat Last run the base steps inside their own.
  disconnect(Ok(), &QPushButton::clicked, this, nullptr);
  connect(Ok(), &QPushButton::clicked, this, [this] { OkClick(); });
  disconnect(Again, &QPushButton::clicked, this, nullptr);
  // AgainClick calls the inherited AgainClick as its last step, so an inherited connection left in
  // place would run that step a second time.
  connect(Again, &QPushButton::clicked, this, [this] { AgainClick(); });
}

TdlgTransReport::~TdlgTransReport() {
  // The previews and the grid let go of the views before the tables free them.
  fPreviews.reset();
  // The grid is a child widget and is deleted by the QWidget base only after this class's members
  // are gone. Without this line it would still point at a freed view in between.
  gridUsTrades->SetView(nullptr);
  // The view goes before the two filters because its row test, AcceptUsTrade, reads both of them.
  fView.reset();
  fFilter.reset();
  fCallerFilter.reset();
}

// Adds the columns for the full list, whether or not the table has the fields. ApplyColumnTitles
// later hides those whose mapping is not found in the table.
void TdlgTransReport::BuildGridColumns() {
  for (const auto& [mapping, width] : kReportTradeColumns) {
    controls::TVyxGridColumn* column = gridUsTrades->Columns()->Add();
    column->SetMapping(detail::EntryText(mapping));
    column->SetWidth(width);
  }
}

// The order matters. The captions are saved before later steps rewrite them. The mode must be
// known before TakeColumns, which asks for the currency column only in enhanced mode. The columns
// must be known before ApplyLayout, which decides by them whether previews are possible and which
// balance column to show.
void TdlgTransReport::FormCreate() {
  SetEditHint(detail::ReportText("ReportEditHint"));
  fOriginalOkCaption = Ok()->text();
  fOriginalCaption = windowTitle();
  fOriginalCallerFilter = CallerFilter->text();
  fAllCounterparties = lblCpFirmValue->text();
  frmRmCheck->SetTransactionName(detail::EntryText("OPR_REPORT"));
  TdlgBaseHBRepeat::FormCreate();

  fStyler = transactions::detail::StyleValueSetGrid(gridUsTrades);

  // Decided once for the life of the dialog. It selects the layout, the buttons, the treatment of
  // the account parameters and whether the net sums are shown for few trades.
  fEnhancedMode = UsTradesHaveBankAccounts(Store());
  fUsTrades = Store()->Tables()->GetTable(detail::EntryText("USTRADES"));
  TakeColumns();
  // SETTLECODES and its clearing type are read by the previews alone, which
  // take them when they are built.
  fSecurities = std::make_unique<marketdata::TSecuritiesTable>(Store(), nullptr, true);
  ApplyLayout();
  // The filter has no conditions yet; DisplayParams sets them up before the view is built.
  fFilter = std::make_unique<table::TParamsFilter>(fUsTrades);
  // FilterBoxClicked needs the state a box had before the click, so the starting states are
  // recorded here and again whenever code sets a box.
  fPrevUrgentState = OnlyUrgent->State();
  fPrevFilterState = CallerFilter->State();
}

// Looks the table's columns up once, so that the row test and the sums do not search by name for
// each row. Columns fetched with "need" are required by the dialog. Those fetched with "may" can
// be null, and code using them must test them or have a substitute.
void TdlgTransReport::TakeColumns() {
  table::TVyxTableColumnList* columns = fUsTrades->Columns();
  const auto need = [columns](const char* Name) { return columns->GetName(detail::EntryText(Name)); };
  const auto may = [columns](const char* Name) { return columns->Find(detail::EntryText(Name)); };
  // Takes the first column if the table has it, otherwise the second, which is then a required
  // one.
  const auto either = [columns](const char* First, const char* Second) {
    table::TVyxColumn* column = columns->Find(detail::EntryText(First));
    return column ? column : columns->GetName(detail::EntryText(Second));
  };
  fColReportNo = need("REPORTNO");
  fColCpReportNo = need("CPREPORTNO");
  fColTradeNo = need("TRADENO");
  fColBuySell = need("BUYSELL");
  fColStatus = need("STATUS");
  fColBalance = need("BALANCE");
  fColBalanceQty = may("PRECISEBALANCE");
  fColAmount = need("AMOUNT");
  fColUrgent = need("URGENCYFLAG");
  fColTrdAcc = either("SETTLETRDACCID", "TRDACCID");
  fColClearingTrdAcc = may("CLEARINGTRDACCID");
  // A table without a separate clearing account uses the trade's own account in its place, so
  // later code can read this column without a test. The clearing firm below follows the same rule.
  if (!fColClearingTrdAcc) fColClearingTrdAcc = fColTrdAcc;
  // The settlement bank and code only steer the position previews; a table
  // without them still settles its trades here.
  fColBankID = may("SETTLEBANKID");
  if (!fColBankID) fColBankID = may("BANKID");
  fColSecBoard = need("SECBOARD");
  fColSecCode = need("SECCODE");
  fColBankAcc = may("BANKACCID");
  fColClearingBankAcc = may("CLEARINGBANKACCID");
  // Here the substitute may itself be null, when the table has no bank accounts at all, so this
  // pointer still needs a test before use.
  if (!fColClearingBankAcc) fColClearingBankAcc = fColBankAcc;
  fColRepoTradeNo = may("REPOTRADENO");
  fColFirmID = need("FIRMID");
  fColClearingFirmID = may("CLEARINGFIRMID");
  if (!fColClearingFirmID) fColClearingFirmID = fColFirmID;
  fColCpFirmID = need("CPFIRMID");
  fColInstrType = need("INSTRTYPE");
  if (fEnhancedMode) fColCurrID = need("CURRENCYID");
  fColSettleCode = may("SETTLECODE");
  // Filled by position, so the order here must match the order of the target's fields. The bank
  // account, bank and settlement code entries can be null, and the currency is looked up only in
  // enhanced mode.
  fTradeColumns = {fColSecCode, fColClearingTrdAcc, fColClearingBankAcc, fColBankID, fColCurrID, fColSettleCode};
}

// Splits the dialog into its two forms. Enhanced mode drops the header, whose firms RebuildCaption
// puts in the title, and uses the lower panel for previews. The plain form keeps the header and
// hides that panel. Columns are only hidden here, so this needs to run just once.
void TdlgTransReport::ApplyLayout() {
  const auto hide = [this](const char* Mapping) {
    if (controls::TVyxGridColumn* column = gridUsTrades->Columns()->Find(detail::EntryText(Mapping)))
      ShowColumn(column, false);
  };
  if (fEnhancedMode) {
    // Only the starting state: UpdateTotals shows the pair again once kPreviewTradeLimit trades
    // are ticked.
    NetAmount->hide();
    lblNetSumValue->hide();
    pnHeader->hide();
    controls::TDrunGridOptions options = gridUsTrades->Options();
    options.Exclude(controls::dgoHideSort);
    // Check Selected and Clear Selected read the grid's selection, which needs more than one
    // selectable row to be of use.
    options.Include(controls::dgoMultiSelect);
    gridUsTrades->SetOptions(options);
    TmdlReports* module = Module();
    // The previews sum the trades per settlement bank and code: a table
    // without them gets no previews.
    if (module && module->Positions() && module->SecAccountPos() && fColBankID && fColSettleCode &&
        ReportPreviewPanelFactory()) {
      fPreviews = ReportPreviewPanelFactory()(*this, pnAddons);
      // The captions of the module's windows name the two previews.
      fPreviews->SetCaptions(module->Positions()->text().remove(u'&') + u':',
                             module->SecAccountPos()->text().remove(u'&') + u':');
    }
  } else {
    // In the plain form DisplayParams writes the accounts into the header, so the account column
    // would repeat one value on each row.
    hide("TRDACCID");
    hide("BANKACCID");
    pnAddons->hide();
  }
  if (fPreviews) fPreviews->FormatAddonsText(kPreviewTradeLimit);
  // Leaves one of the two balance columns on show: the precise one when the table has it.
  // SignedQuantity makes the same choice, so the net quantity agrees with the visible column.
  hide(fColBalanceQty ? "BALANCE" : "PRECISEBALANCE");
}

// The result can be null, and the methods here test it before use. Without the module
// AcceptUsTrade lets no trade in.
TmdlReports* TdlgTransReport::Module() const { return TmdlReports::Instance(); }

bool TdlgTransReport::IsAdministrator() const {
  TmdlReports* module = Module();
  return module && module->IsAdministrator();
}

// Takes identities in the form UsTradeIdentity gives. Nothing is refreshed here: the list counts
// from the next time the view tests its rows or ticks are placed, so it should be set before
// DisplayParams.
void TdlgTransReport::SetOriginalTradeList(const QStringList& Trades) { fOriginalTradeList = Trades; }

// An empty list matches nothing, and the check for it comes first so that no identity is built for
// each row in the common case.
bool TdlgTransReport::InOriginalTradeList(table::TVyxRecord* Row) const {
  return !fOriginalTradeList.isEmpty() && fOriginalTradeList.contains(UsTradeIdentity(Row));
}

// ---- Busy cursor -------------------------------------------------------------------

void TdlgTransReport::BeginBusy() {
  // Calls nest, and only the outermost pair touches the cursor. With two nested scopes the count
  // goes 0, 1, 2, 1, 0: the cursor is set at the first step and restored at the last.
  if (fBusyCursorCount++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TdlgTransReport::EndBusy() {
  // Going below zero would restore a cursor this dialog had not set and would upset the count for
  // later calls. TBusyScope keeps the calls in pairs.
  VYX_ASSERT(fBusyCursorCount > 0, "the busy cursor ended more often than it began");
  if (--fBusyCursorCount == 0) QApplication::restoreOverrideCursor();
}

// ---- Showing the parameters --------------------------------------------------------

void TdlgTransReport::DisplayParams(table::TVyxParams* Params) {
  // Reads each steering parameter and then deletes it from Params, because whatever is left at the
  // end becomes a condition on the trades. A steering parameter left in would be compared with
  // table rows. The caller's own object is changed by this.
  detail::TBusyScope busy(*this);
  TdlgBaseHBRepeat::DisplayParams(Params);
  // Stands in for null Params so that the steps below need no test. It is declared at function
  // level because Params points to it until the end.
  table::TVyxParams none;
  if (!Params) Params = &none;

  // 1. The parameters that steer the dialog, in order; what is left filters the trades.
  if (detail::FirstLetterOf(Params->Get(detail::EntryText("$TYPE$"))) == u'D') fCaller = ctMarginCalls;
  // Removed whatever its value was, since it says which window called and is not a condition on a
  // trade.
  Params->Delete(detail::EntryText("$TYPE$"));
  // TYPE lists the trade types to leave out. Taking "D" off that list lets such trades through:
  // "not A or D" becomes "not A". A call from the margin-calls window keeps its list as it came.
  if (fCaller == ctUsTrades)
    if (table::TVyxParam* type = Params->Find(detail::EntryText("TYPE"))) {
      VYX_ASSERT(type->Relation() == table::prNE, "the excluded trade types come with the relation <>");
      table::TVyxValues* values = type->Items();
      // Runs from the end and stops at the first match, so the deletion cannot disturb the indexes
      // still to be visited.
      for (int i = values->Count() - 1; i >= 0; --i)
        if (rtl::VarToStr(values->GetItem(i)->Value()).trimmed() == u"D") {
          values->Delete(i);
          break;
        }
    }
  // Both accounts are read before the deletion below, because the plain form still shows them in
  // its header.
  const rtl::Variant trdAcc = Params->Get(detail::EntryText("TRDACCID"));
  const rtl::Variant cpTrdAcc = Params->Get(detail::EntryText("CPTRDACCID"));
  if (fEnhancedMode) {
    // Enhanced mode lists trades of all accounts, so the accounts must not act as conditions. In
    // the plain form they stay in Params and narrow the trades.
    Params->Delete(detail::EntryText("TRDACCID"));
    Params->Delete(detail::EntryText("CPTRDACCID"));
  }
  // Either parameter marks the report as urgent when its value starts with "S". Both are then
  // removed, as they describe the report and not a trade.
  fUrgentReport = detail::FirstLetterOf(Params->Get(detail::EntryText("CLEARINGTYPE"))) == u'S' ||
                  detail::FirstLetterOf(Params->Get(detail::EntryText("REPORTKIND"))) == u'S';
  Params->Delete(detail::EntryText("CLEARINGTYPE"));
  Params->Delete(detail::EntryText("REPORTKIND"));
  // When editing, the trades not yet in the report must be offered too, so its board and number
  // cannot be row conditions. The number is kept in fReportNo, by which AcceptUsTrade recognizes
  // the report's present trades.
  if (Mode() == transactions::dmEdit) {
    Params->Delete(detail::EntryText("SECBOARD"));
    fReportNo = Params->Get(detail::EntryText("REPORTNO"));
    Params->Delete(detail::EntryText("REPORTNO"));
  }
  const QString rowIdentity = rtl::VarToStr(Params->Get(detail::EntryText(kRowPtrParam))).trimmed();
  // A row value of "0" means no row, the same as an empty one. FocusCallerRow then has nothing to
  // look for.
  fCallerRow = rowIdentity == u"0" ? QString() : rowIdentity;
  Params->Delete(detail::EntryText(kRowPtrParam));
  // Only the presence of this parameter counts; its value is not read.
  if (Params->Find(detail::EntryText("$COMPLEX$"))) {
    fComplexReport = true;
    SetCaption(detail::SectionText("ComplexCaption", "Enter Complex Report"));
    // RebuildCaption builds on the saved caption, so it has to be replaced as well or the next
    // rebuild would bring the old title back.
    fOriginalCaption = windowTitle();
    Params->Delete(detail::EntryText("$COMPLEX$"));
  }
  fFirmID = Params->Get(detail::EntryText("FIRMID"));
  if (!rtl::VarToStr(fFirmID).trimmed().isEmpty()) {
    // The firm becomes a condition on the clearing firm column. The deletion must come first:
    // where the table has no such column, fColClearingFirmID is the FIRMID column itself, and
    // deleting after the Put would lose the condition.
    Params->Delete(detail::EntryText("FIRMID"));
    Params->Put(fColClearingFirmID->Name(), fFirmID);
  } else {
    // With no firm given, the manager's firm is taken for the label, but no firm condition is
    // added to the filter.
    fFirmID = Manager() ? rtl::Variant(Manager()->FirmID()) : rtl::Variant();
  }
  fCpFirmID = Params->Get(detail::EntryText("CPFIRMID"));
  // The counterparty is compared by AcceptUsTrade instead of the filter, so the box for all
  // counterparties can lift the condition by a plain refresh.
  Params->Delete(detail::EntryText("CPFIRMID"));
  if (!detail::HasValue(fCpFirmID)) {
    // Marks the change as made by code, so the box's handler returns at once. The guard clears the
    // mark when the block is left, also by an exception.
    fInternalClick = true;
    const rtl::ScopeGuard internal([this] { fInternalClick = false; });
    OrdinaryReportFlag->SetState(controls::cbChecked);
  }

  // 2. Controls.
  TmdlReports* module = Module();
  const bool accept = Mode() == transactions::dmAccept;
  // Without this the change of state would run the box's handler and refresh the trades before the
  // filters are set up.
  fInternalClick = true;
  {
    const rtl::ScopeGuard internal([this] { fInternalClick = false; });
    if (fCaller == ctUsTrades)
      OnlyUrgent->SetState(module && module->UrgentUsTrades() ? controls::cbChecked : controls::cbUnchecked);
    // The handler is silenced and does not record the new state, so it is recorded here for the
    // next real click.
    fPrevUrgentState = OnlyUrgent->State();
  }
  lblFirmIdValue->setText(ClearingFirmLookup(fFirmID));
  lblCpFirmValue->setText(detail::HasValue(fCpFirmID) ? CounterpartyText(fCpFirmID) : fAllCounterparties);
  if (!fEnhancedMode) {
    lblTrdAccValue->setText(rtl::VarToStr(trdAcc));
    lblCpTrdAccValue->setText(rtl::VarToStr(cpTrdAcc));
  }
  // The plain form offers the buttons for all rows and enhanced mode those for the selection. When
  // a report is being accepted neither pair appears, since its ticks are fixed.
  CheckAll->setVisible(!accept && !fEnhancedMode);
  ClearAll->setVisible(!accept && !fEnhancedMode);
  CheckSelected->setVisible(!accept && fEnhancedMode);
  ClearSelected->setVisible(!accept && fEnhancedMode);
  OnlyUrgent->setVisible(!accept && fCaller == ctUsTrades);
  for (QWidget* widget : std::initializer_list<QWidget*>{CallerFilter, AllCpFirms, pnFilters, OrdinaryReportFlag})
    widget->setVisible(!accept);
  CreateOwnReport->setVisible(accept && fEnhancedMode);
  controls::TVyxContextAction* simple = module ? module->ContextAction("SimpleReport") : nullptr;
  // The urgent box is offered only for a call from the unsettled trades, and only if the user has
  // the right to the module's SimpleReport action.
  const bool urgentShown = fCaller == ctUsTrades && simple && foundation::AccessManager().Accessible(simple);
  UrgentFlag->setVisible(urgentShown);
  // In accept mode the box still shows whether the report is urgent, but it cannot be changed.
  UrgentFlag->setEnabled(urgentShown && !accept);
  if (urgentShown) {
    fInternalClick = true;
    const rtl::ScopeGuard internal([this] { fInternalClick = false; });
    UrgentFlag->SetState(fUrgentReport ? controls::cbChecked : controls::cbUnchecked);
  }

  // 3. Column titles; 4. the caller's filter; 5. the trade filter.
  ApplyColumnTitles();
  SetupCallerFilter();
  AllCpFirms->setEnabled(Mode() == transactions::dmEnter);
  // Must follow all the deletions above and come before BuildTradesView, whose row test uses this
  // filter.
  fFilter->Setup(Params);
  // Needs the firm and counterparty labels already filled, because the title is put together from
  // their texts.
  if (fEnhancedMode) RebuildCaption();

  // 6. The trades; 7. the previews.
  BuildTradesView();
  if (fPreviews) {
    if (!fPreviews->Built())
      fPreviews->Build();
    else
      fPreviews->Refresh();
  }
  // 8. The caller's row; 9. the ticks; 10. the totals.
  const bool callerFocused = FocusCallerRow();
  TickOriginalTrades(!callerFocused);
  UpdateTotals();
  UpdateUrgentHint();
}

// Shows the looked-up name, or the bare identifier when the lookup gives nothing readable, so the
// label is not left blank for an unknown firm.
QString TdlgTransReport::CounterpartyText(const rtl::Variant& CpFirmID) const {
  const rtl::Variant text = fColCpFirmID->LookupValue(CpFirmID);
  const QString shown = rtl::VarToStr(text).trimmed();
  return shown.isEmpty() ? rtl::VarToStr(CpFirmID).trimmed() : shown;
}

// Same rule as CounterpartyText, but looked up through the clearing firm column, which may be the
// plain firm column.
QString TdlgTransReport::ClearingFirmLookup(const rtl::Variant& FirmValue) const {
  const QString shown = rtl::VarToStr(fColClearingFirmID->LookupValue(FirmValue)).trimmed();
  return shown.isEmpty() ? rtl::VarToStr(FirmValue).trimmed() : shown;
}

// Works in two passes: first the titles and hints of the margin-calls window, if that is the
// caller, then the hiding of columns. The second pass only hides, so columns already hidden by
// ApplyLayout stay hidden.
void TdlgTransReport::ApplyColumnTitles() {
  TmdlReports* module = Module();
  controls::TVyxBrowseAction* marginCalls = module ? module->MarginCalls() : nullptr;
  controls::TVyxGridColumns* columns = gridUsTrades->Columns();
  if (fCaller == ctMarginCalls && marginCalls) {
    // "NAME=caption" and "NAME.Hint=hint" entries of the margin-calls window.
    const QStringList titles =
        windows::ColumnTitles(fUsTrades, marginCalls->Code(), marginCalls->Market(), GetMarketType());
    for (const QString& entry : titles) {
      const qsizetype equals = entry.indexOf(u'=');
      // Skips entries without "=" and those with nothing before it, as they name no column.
      if (equals <= 0) continue;
      QString name = entry.left(equals);
      const bool hint = name.endsWith(detail::EntryText(".Hint"), Qt::CaseInsensitive);
      // The suffix is five characters long. "AMOUNT.Hint=Sum due" gives the name "AMOUNT" and sets
      // "Sum due" as the hint, while "AMOUNT=Sum" sets the caption.
      if (hint) name.chop(5);
      for (int i = 0; i < columns->Count(); ++i) {
        controls::TVyxGridColumn* column = columns->Items(i);
        QString field = column->Mapping();
        // A mapping such as "SECCODE.TEXT" is compared by its bare field name, since the title
        // entries carry no such suffix.
        if (field.endsWith(detail::EntryText(".TEXT"), Qt::CaseInsensitive)) field.chop(5);
        if (field.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (hint)
          column->SetHint(entry.mid(equals + 1));
        else
          column->SetCaption(entry.mid(equals + 1));
      }
    }
  }
  // Taken from the margin-calls window whichever window called, so a field hidden there is hidden
  // in this grid too.
  const QStringList hidden = marginCalls ? marginCalls->HiddenFields() : QStringList();
  for (int i = 0; i < columns->Count(); ++i) {
    controls::TVyxGridColumn* column = columns->Items(i);
    QString field = column->Mapping();
    // The table is asked with the full mapping, before the suffix is cut off, whereas the list of
    // hidden fields is searched by the bare name.
    const bool present = fUsTrades->Columns()->Find(field) != nullptr;
    if (field.endsWith(detail::EntryText(".TEXT"), Qt::CaseInsensitive)) field.chop(5);
    if (!present || hidden.contains(field, Qt::CaseInsensitive)) ShowColumn(column, false);
  }
}

// Takes the filter the module holds for the report's trades, if it has conditions, and switches
// its box on. Without one the box is cleared and disabled. The view is not refreshed here;
// DisplayParams does that afterwards.
void TdlgTransReport::SetupCallerFilter() {
  TmdlReports* module = Module();
  const table::TVyxParams* held = module ? module->ReportTradeFilter() : nullptr;
  if (held && held->Count() > 0) {
    fCallerFilter = std::make_unique<table::TParamsFilter>(fUsTrades);
    fCallerFilter->Setup(held);
  } else {
    fCallerFilter.reset();
  }
  // Keeps CallerFilterClick from refreshing the trades while the filters are still being changed.
  fInternalClick = true;
  {
    const rtl::ScopeGuard internal([this] { fInternalClick = false; });
    CallerFilter->setEnabled(fCallerFilter != nullptr);
    CallerFilter->SetState(fCallerFilter ? controls::cbChecked : controls::cbUnchecked);
    fPrevFilterState = CallerFilter->State();
  }
  controls::TVyxBrowseAction* window =
      module ? (fCaller == ctUsTrades ? module->UsTrades() : module->MarginCalls()) : nullptr;
  // Formats from the saved template and not from the box's present text, which has lost its %s
  // after the first call.
  CallerFilter->setText(rtl::Format(fOriginalCallerFilter, window ? window->text().remove(u'&') : QString()));
}

// The view is built on the first call only. Later calls refresh it, which puts each row through
// AcceptUsTrade again with the current filters and boxes.
void TdlgTransReport::BuildTradesView() {
  if (fView) {
    fView->Refresh();
    return;
  }
  // The row test captures the dialog, so the view must not outlive it; the destructor sees to
  // that.
  fView.reset(fUsTrades->SelectA(
      detail::EntryText("TRADENO"), QString(),
      [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) { Accept = AcceptUsTrade(Row); }));
  if (Manager())
    fView->SetInfo(
        int64_t(Manager()->LoadTable(detail::EntryText("USTRADES"), nullptr, false, {}, marketdata::tltLoad, 0)));
  gridUsTrades->SetView(fView.get());
}

// Works once per caller's row: a found row is forgotten, so later refreshes leave the user's focus
// alone. A row that is not found is kept, and RefreshTrades tries again after the filters change.
bool TdlgTransReport::FocusCallerRow() {
  if (fCallerRow.isEmpty() || !fView) return false;
  table::TVyxRecord* caller = FindUsTrade(Store(), fCallerRow);
  int index = caller ? fView->IndexOf(caller) : -1;
  // The caller's trade exists but did not pass the row test. The first shown trade with the same
  // repo trade number takes its place.
  if (index < 0 && caller && fColRepoTradeNo && !caller->GetIsNullC(fColRepoTradeNo)) {
    const rtl::Variant repo = caller->GetDataC(fColRepoTradeNo);
    table::TVyxViewRecords* records = fView->Records();
    for (int i = 0; i < records->Count() && index < 0; ++i)
      if (detail::SameValue(repo, records->GetItem(i)->GetDataC(fColRepoTradeNo))) index = i;
  }
  if (index < 0) return false;
  gridUsTrades->MoveFocusTo(controls::TPoint{0, index}, true, {});
  fCallerRow.clear();
  return true;
}

// Rebuilds the ticks from nothing. In accept mode all shown trades are ticked, otherwise only
// those of the original report. The totals are not updated here, so the caller must do it.
void TdlgTransReport::TickOriginalTrades(bool FocusFirstTicked) {
  table::TVyxGridBookmarks* ticks = TickList();
  if (!ticks || !fView) return;
  table::TVyxViewRecords* records = fView->Records();
  ticks->Clear();
  int first = -1;
  for (int i = 0; i < records->Count(); ++i) {
    table::TVyxRecord* row = records->GetItem(i);
    if (Mode() == transactions::dmAccept || InOriginalTradeList(row)) {
      ticks->Append(row);
      if (first < 0) first = i;
    }
  }
  if (FocusFirstTicked && first >= 0) gridUsTrades->MoveFocusTo(controls::TPoint{0, first}, true, {});
  RepaintTrades();
}

// Needed after changes made directly to the tick list. It only requests a repaint, so several
// requests in a row cost one redraw.
void TdlgTransReport::RepaintTrades() { gridUsTrades->viewport()->update(); }

// ---- The row test and the signs ----------------------------------------------------

bool TdlgTransReport::Filtering(const controls::TZarelCheckBox* Box) const {
  // The grayed state filters as well as the checked one. FilterBoxClicked uses it when the report
  // has trades of its own.
  return Box->State() != controls::cbUnchecked;
}

// The tests run in a fixed order. The parameters, the module's own check and the counterparty bind
// all rows. A row that passes them is let in at once if a report is being accepted, or if the row
// belongs to the original list or to the edited report. Only the remaining rows must also meet the
// caller's filter, have status N or U, and be urgent while the urgent box filters. Moving the
// early acceptance further down would drop the report's own trades from sight.
bool TdlgTransReport::AcceptUsTrade(table::TVyxRecord* Row) {
  TmdlReports* module = Module();
  const bool complex = fCaller == ctMarginCalls || fComplexReport;
  if (fFilter && fFilter->Active() && !fFilter->Match(Row)) return false;
  if (!module || !module->CanReportTrade(Row, UrgentTicked(), complex)) return false;
  if (!AllCpFirms->isChecked() && !detail::SameValue(Row->GetDataC(fColCpFirmID), fCpFirmID)) return false;
  if (Mode() == transactions::dmAccept || InOriginalTradeList(Row)) return true;
  if (detail::HasValue(fReportNo) && detail::SameValue(fReportNo, Row->GetDataC(fColReportNo))) return true;
  if (fCallerFilter && Filtering(CallerFilter) && !fCallerFilter->Match(Row)) return false;
  const char16_t status = detail::FirstLetterOf(Row->GetDataC(fColStatus));
  if (status != u'N' && status != u'U') return false;
  return detail::FirstLetterOf(Row->GetDataC(fColUrgent)) == u'Y' || !Filtering(OnlyUrgent);
}

// True when both tests agree. A currency purchase and a sale of anything else are negative; a
// currency sale and any other purchase are positive.
bool TdlgTransReport::QuantityNegative(table::TVyxRecord* Row) const {
  const bool currency = detail::FirstLetterOf(Row->GetDataC(fColInstrType)) == u'C';
  const bool buying = detail::FirstLetterOf(Row->GetDataC(fColBuySell)) == u'B';
  return currency == buying;
}

// Uses the precise balance if the table has it, otherwise lots times lot size. Selling 5 lots of
// 10 of a security that is not a currency gives -50.
table::TFixed TdlgTransReport::SignedQuantity(table::TVyxRecord* Trade) {
  table::TFixed quantity;
  if (fColBalanceQty) {
    quantity = table::TFixed(Trade->GetDataC(fColBalanceQty));
  } else {
    const table::TFixed lots(Trade->GetDataC(fColBalance));
    // The lot size is looked up by board and code together. Without the securities table it counts
    // as 1, so the quantity is then in lots.
    const table::TFixed lotSize = fSecurities
                                      ? fSecurities->LotSize(rtl::VarToStr(Trade->GetDataC(fColSecBoard)).trimmed(),
                                                             rtl::VarToStr(Trade->GetDataC(fColSecCode)).trimmed())
                                      : table::FixedFromInt64(1);
    quantity = lots * lotSize;
  }
  return QuantityNegative(Trade) ? -quantity : quantity;
}

// The amount takes the sign opposite to the quantity, as money moves against the goods: an
// ordinary purchase for 1000 counts as -1000. An empty amount counts as zero.
double TdlgTransReport::SignedAmount(table::TVyxRecord* Trade) {
  const double amount = Trade->GetIsNullC(fColAmount) ? 0.0 : Trade->GetDataC(fColAmount).ToDouble();
  return QuantityNegative(Trade) ? amount : -amount;
}

table::TVyxGridBookmarks* TdlgTransReport::TickList() { return gridUsTrades->CheckList(); }

// Walks the view and not the tick list, so the rows come in view order and a ticked row that is
// not in the view is left out.
std::vector<table::TVyxRecord*> TdlgTransReport::TickedRows() const {
  std::vector<table::TVyxRecord*> rows;
  table::TVyxGridBookmarks* ticks = gridUsTrades->CheckList();
  if (!ticks || !fView || ticks->Count() == 0) return rows;
  table::TVyxViewRecords* records = fView->Records();
  for (int i = 0; i < records->Count(); ++i)
    if (ticks->Contains(records->GetItem(i))) rows.push_back(records->GetItem(i));
  return rows;
}

// Counts the tick list itself, without checking which rows are in the view, so it is cheap enough
// to call on each change.
int TdlgTransReport::TickedCount() const {
  table::TVyxGridBookmarks* ticks = gridUsTrades->CheckList();
  return ticks ? ticks->Count() : 0;
}

// Asks isHidden and not isVisible because the row test already runs before the dialog is on
// screen, when isVisible is false for all its controls.
bool TdlgTransReport::UrgentTicked() { return !UrgentFlag->isHidden() && UrgentFlag->isChecked(); }

// Empty when the module or its positions window is absent. HoldingsTableName follows the same
// rule.
QString TdlgTransReport::PositionsTableName() {
  TmdlReports* module = Module();
  return module && module->Positions() ? module->Positions()->Table() : QString();
}

QString TdlgTransReport::HoldingsTableName() {
  TmdlReports* module = Module();
  return module && module->SecAccountPos() ? module->SecAccountPos()->Table() : QString();
}

// ---- Totals, captions and the hint -------------------------------------------------

void TdlgTransReport::UpdateTotals() {
  const int ticked = TickedCount();
  // In enhanced mode the net sums appear only from kPreviewTradeLimit ticked trades on, the point
  // from which RefreshTrades no longer refreshes the preview sums. The plain form shows them at
  // all times.
  const bool sums = !fEnhancedMode || ticked >= kPreviewTradeLimit;
  if (sums) {
    table::TFixed quantity = table::TFixed::Zero();
    double amount = 0;
    for (table::TVyxRecord* row : TickedRows()) {
      quantity = quantity + SignedQuantity(row);
      amount += SignedAmount(row);
    }
    lblNetQtyValue->setText(quantity.ToString());
    lblNetSumValue->setText(rtl::FloatToStrF(amount, rtl::ffNumber, 18, 2));
  }
  NetAmount->setVisible(sums);
  lblNetSumValue->setVisible(sums);
  lblTotalValue->setText(QString::number(fView ? fView->Records()->Count() : 0));
  lblSelectedValue->setText(QString::number(ticked));
  UpdateOkCaption();
  // The previews are left alone while a packet is running, although the totals and captions above
  // still follow.
  if (fPreviews && !fPacketRunning) fPreviews->UpdatePreviews();
}

// Urgent comes first, whatever the number of ticks. Otherwise three ticked trades make a special
// report, but the same three with the ordinary box ticked, or a single trade, keep the original
// caption.
void TdlgTransReport::UpdateOkCaption() {
  if (UrgentTicked())
    Ok()->setText(detail::ReportText("EnterUrgentReport"));
  else if (TickedCount() < 2 || OrdinaryReportFlag->isChecked())
    Ok()->setText(fOriginalOkCaption);
  else
    Ok()->setText(detail::ReportText("EnterSpecialReport"));
}

// A missing view counts as an empty one. The hint also depends on the box, because its advice to
// clear the box would make no sense with the box off.
void TdlgTransReport::UpdateUrgentHint() {
  NoUrgentHint->setVisible(OnlyUrgent->isChecked() && (!fView || fView->Records()->Count() == 0));
}

void TdlgTransReport::RebuildCaption() {
  QString counterparty;
  // This box wins over a given counterparty, just as AcceptUsTrade ignores the counterparty while
  // it is ticked.
  if (AllCpFirms->isChecked())
    counterparty = fAllCounterparties;
  else if (detail::HasValue(fCpFirmID))
    counterparty = lblCpFirmValue->text();
  else
    counterparty = lblAnonymous->text();
  TmdlReports* module = Module();
  IReportsHost* host = module ? module->ReportsHost() : nullptr;
  // Only members of this group get the firm in the title; others see the counterparty alone.
  // Without a module or host the user counts as no member.
  const bool member = host && host->MemberOf(detail::EntryText(detail::kWdAllGroupName));
  if (!member) {
    SetCaption(rtl::Format("%s - %s %s", fOriginalCaption, CpFirm->text(), counterparty));
    return;
  }
  if (fUsTrades->Columns()->Find(detail::EntryText("CLEARINGFIRMID")))
    Firm->setText(detail::SectionText("ClearingFirm", "Clearing firm:"));
  SetCaption(rtl::Format("%s - %s %s, %s %s", fOriginalCaption, Firm->text(), lblFirmIdValue->text(), CpFirm->text(),
                         counterparty));
}

// ---- Handlers ----------------------------------------------------------------------

void TdlgTransReport::AgainClick() {
  // Done without the fInternalClick mark, so a change of state counts as a click: UrgentFlagClick
  // can then refresh the view before the original trades are ticked again.
  if (!UrgentFlag->isHidden()) UrgentFlag->SetState(fUrgentReport ? controls::cbChecked : controls::cbUnchecked);
  // Adds back missing ticks of the original trades and leaves other ticks as they are. Checking
  // first avoids listing a trade twice.
  if (table::TVyxGridBookmarks* ticks = TickList(); ticks && fView) {
    table::TVyxViewRecords* records = fView->Records();
    for (int i = 0; i < records->Count(); ++i)
      if (InOriginalTradeList(records->GetItem(i)) && !ticks->Contains(records->GetItem(i)))
        ticks->Append(records->GetItem(i));
  }
  RepaintTrades();
  UpdateTotals();
  table::TVyxParams gathered;
  SetOriginalParams(nullptr);
  GatherParams(&gathered);
  SetOriginalParams(&gathered);
  frmRmCheck->RestoreParams();
  TdlgBaseHBRepeat::AgainClick();
}

// The common part of three buttons: it sets or clears ticks, on all rows of the view or only on
// the selected ones. The ticks are changed directly in the list, so the repaint and the totals
// follow once at the end.
void TdlgTransReport::SetTicks(bool Tick, bool SelectedOnly) {
  table::TVyxGridBookmarks* ticks = TickList();
  if (!ticks || !fView) return;
  table::TVyxGridBookmarks* selection = gridUsTrades->Selection();
  table::TVyxViewRecords* records = fView->Records();
  if (Tick && !SelectedOnly) ticks->Reserve(records->Count());
  for (int i = 0; i < records->Count(); ++i) {
    table::TVyxRecord* row = records->GetItem(i);
    // The focused row counts as selected, as a click on it leaves it.
    if (SelectedOnly && !(selection && selection->Contains(row)) && row != gridUsTrades->FocusedRow()) continue;
    // Rows already in the wanted state are skipped, so no row is appended twice or removed without
    // being there.
    if (Tick && !ticks->Contains(row))
      ticks->Append(row);
    else if (!Tick && ticks->Contains(row))
      ticks->Remove(row);
  }
  RepaintTrades();
  UpdateTotals();
}

void TdlgTransReport::CheckAllClick() { SetTicks(true, false); }

void TdlgTransReport::ClearAllClick() {
  // Empties the list as a whole. SetTicks would visit only the rows in the view and leave any
  // other tick behind.
  if (table::TVyxGridBookmarks* ticks = TickList()) ticks->Clear();
  RepaintTrades();
  UpdateTotals();
}

void TdlgTransReport::CheckSelectedClick() { SetTicks(true, true); }

void TdlgTransReport::ClearSelectedClick() { SetTicks(false, true); }

// Shared by both filter boxes; Previous is the state before the click. With original trades, a
// click on a cleared box arrives as checked and is turned to gray. The next click on the gray box
// arrives as checked again and is turned to cleared. Without original trades the state stays as
// clicked.
void TdlgTransReport::FilterBoxClicked(controls::TZarelCheckBox* Box, controls::TCheckBoxState& Previous) {
  if (fInternalClick) return;
  // With the report's own trades on show a filter box only grays: the
  // filter applies and those trades stay in sight.
  if (Box->State() == controls::cbChecked && !fOriginalTradeList.isEmpty()) {
    fInternalClick = true;
    const rtl::ScopeGuard internal([this] { fInternalClick = false; });
    Box->SetState(Previous == controls::cbUnchecked ? controls::cbGrayed : controls::cbUnchecked);
  }
  // Stored after the correction above, since the next click must be judged by the state actually
  // shown.
  Previous = Box->State();
  RefreshTrades();
}

void TdlgTransReport::OnlyUrgentClick() {
  // Tested here as well as in FilterBoxClicked, so that a change made by code does not touch the
  // hint either.
  if (fInternalClick) return;
  FilterBoxClicked(OnlyUrgent, fPrevUrgentState);
  UpdateUrgentHint();
}

void TdlgTransReport::CallerFilterClick() { FilterBoxClicked(CallerFilter, fPrevFilterState); }

// No filter has to be rebuilt: AcceptUsTrade reads the box itself, so a refresh is enough.
void TdlgTransReport::AllCpFirmsClick() {
  if (fInternalClick) return;
  if (fEnhancedMode) RebuildCaption();
  RefreshTrades();
}

// The trades are refreshed too because the module's check of each trade takes the urgent state
// into account.
void TdlgTransReport::UrgentFlagClick() {
  if (fInternalClick) return;
  UpdateOkCaption();
  RefreshTrades();
}

// Only the caption depends on this box here. The row test does not read it, so the trades need no
// refresh.
void TdlgTransReport::OrdinaryReportFlagClick() {
  if (fInternalClick) return;
  UpdateOkCaption();
}

void TdlgTransReport::RefreshTrades() {
  detail::TBusyScope busy(*this);
  if (!fInternalClick && fView) {
    fView->Refresh();
    // From the limit on, the preview sums are not refreshed here; UpdateTotals shows the net sums
    // instead.
    if (fPreviews && TickedCount() < kPreviewTradeLimit) fPreviews->RefreshSumViews();
  }
  // Tried again because a changed filter may have brought in the caller's trade that was not found
  // before.
  FocusCallerRow();
  UpdateTotals();
}

// When a report is accepted its trades are given, so the user may not change the ticks that
// TickOriginalTrades has set.
void TdlgTransReport::gridUsTradesRowChecking(int, bool& Allow) { Allow = Mode() != transactions::dmAccept; }

void TdlgTransReport::gridUsTradesChecksChanged() { UpdateTotals(); }

void TdlgTransReport::gridUsTradesRowNoChange() {
  // Before the dialog is on screen the totals are left to DisplayParams, which brings them up to
  // date as its last steps.
  if (isVisible()) UpdateTotals();
  UpdateUrgentHint();
}

// Gives the rows whose counterparty report number is above zero their own color. An empty or zero
// number keeps the normal one.
void TdlgTransReport::gridUsTradesFormatCell(controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell) {
  table::TVyxRecord* row = gridUsTrades->RecordAt(Cell.Y);
  if (!row || row->GetIsNullC(fColCpReportNo) || row->GetDataC(fColCpReportNo).ToInt64() <= 0) return;
  Canvas.StrokeColor = kCpReportColor;
}

// Adds the minus only to the displayed text; the record keeps its unsigned value. The signs follow
// SignedQuantity and SignedAmount, so the cells agree with the totals: an ordinary purchase shows
// balance 5 and amount -1000. Empty and zero texts are left as they are, to avoid "-0".
void TdlgTransReport::gridUsTradesGetText(controls::TVyxGridColumn* Column, table::TVyxRecord* Row, QString& Text) {
  table::TVyxColumn* bound = Column ? Column->Binding() : nullptr;
  if (!bound || !Row || Text.isEmpty() || foundation::IsZeroText(Text)) return;
  const bool quantityNegative = QuantityNegative(Row);
  if ((bound == fColBalance || bound == fColBalanceQty) && quantityNegative)
    Text.prepend(u'-');
  else if (bound == fColAmount && !quantityNegative)
    Text.prepend(u'-');
}

// ---- Showing -----------------------------------------------------------------------

void TdlgTransReport::FormShow() {
  TdlgBaseHBRepeat::FormShow();
  for (QLabel* label : findChildren<QLabel*>())
    if (label->property("tag").toInt() != 0) {
      QFont font = label->font();
      font.setBold(true);
      label->setFont(font);
    }
  // The gaps between the buttons, from the right: 10 between OK and Cancel
  // (Repeat Last hidden), 30 before OK, 10 before the risk-check frame.
  auto* buttons = findChild<QHBoxLayout*>(detail::EntryText("pnButtons"));
  // The gaps are inserted as extra layout items, so a second showing of the same dialog would
  // widen them again without this mark.
  if (!buttons || fButtonsPlaced) return;
  fButtonsPlaced = true;
  const auto gapAfter = [buttons](QWidget* Widget, int Gap) {
    // The position is looked up at each call, so spacers inserted earlier do not put later ones in
    // the wrong place.
    const int index = buttons->indexOf(Widget);
    if (index >= 0) buttons->insertSpacing(index + 1, Gap);
  };
  if (Again->isHidden()) gapAfter(Ok(), 10);
  // The wide gap goes after the last button that precedes OK. Which one that is depends on the
  // mode, so DisplayParams must have set the visibility before.
  gapAfter(CreateOwnReport->isHidden() ? Again : CreateOwnReport, 30);
  gapAfter(frmRmCheck, 10);
}

// Each step needs the one before: the form takes its width from the grid, the previews are split
// by that width, and only then is the width locked.
void TdlgTransReport::FormShowingChanged(bool Showing) {
  if (Showing) {
    controls::FitFormToGrid(this, gridUsTrades);
    if (fPreviews) {
      // The previews split the lower panel by its width, which the form's
      // layout gives it only once the form has its own.
      if (QLayout* form = layout()) form->activate();
      fPreviews->AdjustPanelWidths();
    }
    // Equal minimum and maximum fix the width at the fitted value, so the user can change only the
    // height.
    setMinimumWidth(width());
    setMaximumWidth(width());
  }
  TdlgBaseHBRepeat::FormShowingChanged(Showing);
}

void RegisterReportEntryDialog() {
  // Every dialog the program opens from now on hosts the position and holding
  // previews where its trades allow them.
  InstallReportPreviews();
  // Comes after the factory is installed because each dialog reads the factory while it is being
  // created, in ApplyLayout, and does not ask again later.
  transactions::RegisterHBDialog<TdlgTransReport>(detail::EntryText(TdlgTransReport::kClassName));
}

}  // namespace admin
