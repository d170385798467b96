#include "admin/report_entry.h"

#include <QApplication>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <set>

#include "connection/library/jobs.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "controls/edit/gray_check_box.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "controls/utils/form_utils.h"
#include "elements/order_option_frames.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/field_parsers.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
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
#include "transactions/mass_execution.h"
#include "transactions/value_set_editor.h"
#include "windows/browse_texts.h"

namespace admin {

namespace {

QString RE(const char* Text) { return QString::fromLatin1(Text); }
// The reports module's texts in the shared catalogue.
QString ReportText(const char* Key) { return foundation::ConstText(RE(Key)); }
QString SectionText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(RE("TransReport"), RE(Key), QString::fromUtf8(Default));
}

// The access group whose members act for every firm.
constexpr const char* kWdAllGroupName = "WdAllHbOrders";

// The unsettled-trades grid's columns in order: mapping and width.
constexpr std::pair<const char*, int> kReportTradeColumns[] = {
    {"TRADENO", 100},          {"SECBOARD.TEXT", 90},       {"SECCODE.TEXT", 80}, {"TYPE.TEXT", 60},
    {"URGENCYFLAG.TEXT", 40},  {"SETTLEDATE", 76},          {"BALANCE", 70},      {"PRECISEBALANCE", 90},
    {"AMOUNT", 100},           {"FIRMID.TEXT", 90},         {"CLEARINGFIRMID.TEXT", 90}, {"TRDACCID", 90},
    {"CLEARINGTRDACCID", 90},  {"BANKACCID", 90},           {"CLEARINGBANKACCID", 90}, {"CPFIRMID.TEXT", 90},
    {"REPOTRADENO", 90},       {"BROKERREF", 90},
};

char16_t FirstLetterOf(const rtl::Variant& Value) {
  const QString text = rtl::VarToStr(Value).trimmed();
  return text.isEmpty() ? char16_t(0) : text.at(0).unicode();
}

bool HasValue(const rtl::Variant& Value) { return !Value.IsNull() && !Value.IsEmpty(); }

// Variant comparison after conversion to the first value's type; empty and
// null equal only themselves.
bool SameValue(const rtl::Variant& Left, const rtl::Variant& Right) {
  if (Left.IsEmpty() || Right.IsEmpty()) return Left.IsEmpty() && Right.IsEmpty();
  if (Left.IsNull() || Right.IsNull()) return Left.IsNull() && Right.IsNull();
  if (Left.IsNumeric() && Right.IsNumeric()) return Left.ToDouble() == Right.ToDouble();
  return rtl::VarToStr(Left).trimmed() == rtl::VarToStr(Right).trimmed();
}

// Appends Value to the value list of the parameter Name, made when absent.
void AppendValue(table::TVyxParams* Params, const QString& Name, const rtl::Variant& Value) {
  table::TVyxParam* param = Params->Find(Name);
  if (!param) param = Params->Add(Name, rtl::Variant());
  param->Items()->Add()->SetValue(Value);
}

void PutHiddenParam(table::TVyxParams* Params, const QString& Name, const rtl::Variant& Value) {
  Params->Put(Name, Value)->SetVisible(false);
}

void ShowColumn(controls::TVyxGridColumn* Column, bool Visible) {
  controls::TDrunColumnOptions options = Column->Options();
  if (Visible) options.Include(controls::dcoVisible);
  else options.Exclude(controls::dcoVisible);
  Column->SetOptions(options);
}

QLabel* MakeText(QWidget* Parent, const char* Name, const QString& Text, int Tag = 0) {
  auto* label = new QLabel(Text, Parent);  // owned by Parent
  label->setObjectName(RE(Name));
  // A value label: shown in bold when the form shows.
  if (Tag) label->setProperty("tag", Tag);
  return label;
}

QPushButton* MakeButton(QWidget* Parent, const char* Name, const char* Text) {
  auto* button = new QPushButton(RE(Text), Parent);  // owned by Parent
  button->setObjectName(RE(Name));
  return button;
}

controls::TZarelCheckBox* MakeBox(QWidget* Parent, const char* Name, const QString& Text) {
  auto* box = new controls::TZarelCheckBox(Parent);  // owned by Parent
  box->setObjectName(RE(Name));
  box->setText(Text);
  return box;
}

}  // namespace

TReportPreviewPanelFactory& ReportPreviewPanelFactory() {
  static TReportPreviewPanelFactory factory;
  return factory;
}

// ---- Construction ------------------------------------------------------------------

TdlgTransReport::TdlgTransReport(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBRepeat(Args) {
  setObjectName(RE("dlgTransReport"));
  SetCaption(RE("Enter Report"));
  setSizeGripEnabled(true);

  pnFilters = new QWidget(this);  // owned by the dialog
  pnFilters->setObjectName(RE("pnFilters"));
  OnlyUrgent = MakeBox(pnFilters, "OnlyUrgent", RE("Show only trades to be settled today"));
  CallerFilter = MakeBox(pnFilters, "CallerFilter", RE("Use filter from \"%s\" table"));
  AllCpFirms = MakeBox(pnFilters, "AllCpFirms", RE("Show all counterparties' trades"));
  auto* filters = new QHBoxLayout(pnFilters);  // owned by the panel
  filters->setContentsMargins(0, 0, 0, 0);
  filters->addWidget(OnlyUrgent);
  filters->addWidget(CallerFilter);
  filters->addSpacing(8);
  filters->addWidget(AllCpFirms);
  filters->addStretch();

  pnHeader = new QWidget(this);  // owned by the dialog
  pnHeader->setObjectName(RE("pnHeader"));
  Firm = MakeText(pnHeader, "Firm", RE("Firm:"));
  TrdAcc = MakeText(pnHeader, "TrdAcc", RE("Account:"));
  CpFirm = MakeText(pnHeader, "CpFirm", RE("Counterparty:"));
  CpTrdAcc = MakeText(pnHeader, "CpTrdAcc", RE("Counterparty account:"));
  lblFirmIdValue = MakeText(pnHeader, "lblFirmIdValue", QString(), 1);
  lblTrdAccValue = MakeText(pnHeader, "lblTrdAccValue", QString(), 1);
  lblCpFirmValue = MakeText(pnHeader, "lblCpFirmValue", RE("<All>"), 1);
  lblCpTrdAccValue = MakeText(pnHeader, "lblCpTrdAccValue", QString(), 1);
  lblAnonymous = MakeText(pnHeader, "lblAnonymous", RE("<Anonymous>"));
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
  pnBody->setObjectName(RE("pnBody"));
  UsTradesLabel = MakeText(pnBody, "UsTrades", RE("Unsettled trades and margin calls:"));
  gridUsTrades = new controls::TVyxGrid(pnBody);  // owned by the panel
  gridUsTrades->setObjectName(RE("gridUsTrades"));
  controls::TDrunGridOptions options;
  for (controls::TDrunGridOption option : {controls::dgoColLines, controls::dgoRowLines, controls::dgoCheckboxes,
                                           controls::dgoRowHilight, controls::dgoColRibbon, controls::dgoHideSort})
    options.Include(option);
  gridUsTrades->SetOptions(options);
  controls::TDrunHeaderOptions headerOptions = gridUsTrades->Header()->Options();
  headerOptions.Include(controls::dhoVisible);
  gridUsTrades->Header()->SetOptions(headerOptions);
  BuildGridColumns();
  Total = MakeText(pnBody, "Total", RE("Trades total:"));
  lblTotalValue = MakeText(pnBody, "lblTotalValue", RE("0"), 1);
  Selected = MakeText(pnBody, "Selected", RE("Trades selected:"));
  lblSelectedValue = MakeText(pnBody, "lblSelectedValue", RE("0"), 1);
  NetQty = MakeText(pnBody, "NetQty", RE("Netto quantity:"));
  lblNetQtyValue = MakeText(pnBody, "lblNetQtyValue", QString(), 1);
  NetQty->hide();
  lblNetQtyValue->hide();
  NetAmount = MakeText(pnBody, "NetAmount", RE("Netto amount:"));
  lblNetSumValue = MakeText(pnBody, "lblNetSumValue", QString(), 1);
  CheckAll = MakeButton(pnBody, "CheckAll", "Check All");
  ClearAll = MakeButton(pnBody, "ClearAll", "Clear All");
  CheckSelected = MakeButton(pnBody, "CheckSelected", "Check Selected");
  ClearSelected = MakeButton(pnBody, "ClearSelected", "Clear Selected");
  NoUrgentHint = MakeText(pnBody, "NoUrgentHint",
                          RE("No urgent trades exist.\r\n\r\nClear \"Show only urgent trades\" flag to see other trades."));
  NoUrgentHint->setEnabled(false);
  NoUrgentHint->setAlignment(Qt::AlignCenter);
  NoUrgentHint->hide();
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
  pnAddons->setObjectName(RE("pnAddons"));

  bvFooter = new QWidget(this);  // owned by the dialog
  bvFooter->setObjectName(RE("bvFooter"));
  UrgentFlag = MakeBox(bvFooter, "UrgentFlag", RE("Urgent report"));
  OrdinaryReportFlag = MakeBox(bvFooter, "OrdinaryReportFlag", RE("Ordinary report (one trade per report)"));
  auto* footer = new QHBoxLayout(bvFooter);  // owned by the panel
  footer->setContentsMargins(0, 0, 0, 0);
  footer->addWidget(UrgentFlag);
  footer->addWidget(OrdinaryReportFlag);
  footer->addStretch();

  CreateOwnReport = MakeButton(this, "CreateOwnReport", "Create Own Report...");
  frmRmCheck = new elements::TfrmTransElemRmCheck(this);  // owned by the dialog
  frmRmCheck->setMinimumSize(frmRmCheck->size());
  Ok()->setText(RE("Enter Ordinary Report"));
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
  buttons->setObjectName(RE("pnButtons"));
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

  gridUsTrades->OnRowChecking = [this](controls::TCustomDrunGrid*, int Index, bool& Allow) {
    gridUsTradesRowChecking(Index, Allow);
  };
  gridUsTrades->OnChecksChanged = [this](controls::TCustomDrunGrid*) { gridUsTradesChecksChanged(); };
  gridUsTrades->OnRowNoChange = [this](controls::TCustomDrunGrid*) { gridUsTradesRowNoChange(); };
  gridUsTrades->OnFormatCell = [this](controls::TCustomDrunGrid*, controls::TDrunCanvas& Canvas, controls::TRect& Rect,
                                      controls::TPoint Cell, controls::TZarelDrawStates) {
    gridUsTradesFormatCell(Canvas, Rect, Cell);
  };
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
  connect(CreateOwnReport, &QPushButton::clicked, this, [this] { SetModalResult(forms::mrRetry); });
  // The dialog's own OK and Repeat Last run the base steps inside their own.
  disconnect(Ok(), &QPushButton::clicked, this, nullptr);
  connect(Ok(), &QPushButton::clicked, this, [this] { OkClick(); });
  disconnect(Again, &QPushButton::clicked, this, nullptr);
  connect(Again, &QPushButton::clicked, this, [this] { AgainClick(); });
}

TdlgTransReport::~TdlgTransReport() {
  // The previews and the grid let go of the views before the tables free them.
  fPreviews.reset();
  gridUsTrades->SetView(nullptr);
  fView.reset();
  fFilter.reset();
  fCallerFilter.reset();
}

void TdlgTransReport::BuildGridColumns() {
  for (const auto& [mapping, width] : kReportTradeColumns) {
    controls::TVyxGridColumn* column = gridUsTrades->Columns()->Add();
    column->SetMapping(RE(mapping));
    column->SetWidth(width);
  }
}

void TdlgTransReport::FormCreate() {
  SetEditHint(ReportText("ReportEditHint"));
  fOriginalOkCaption = Ok()->text();
  fOriginalCaption = windowTitle();
  fOriginalCallerFilter = CallerFilter->text();
  fAllCounterparties = lblCpFirmValue->text();
  frmRmCheck->SetTransactionName(RE("OPR_REPORT"));
  TdlgBaseHBRepeat::FormCreate();

  fStyler = transactions::detail::StyleValueSetGrid(gridUsTrades);

  fEnhancedMode = UsTradesHaveBankAccounts(Store());
  fUsTrades = Store()->Tables()->GetTable(RE("USTRADES"));
  TakeColumns();
  fSettleCodesTable = Store()->Tables()->FindTable(RE("SETTLECODES"));
  cSettleCodeClearingType = fSettleCodesTable ? fSettleCodesTable->Columns()->Find(RE("CLEARINGTYPE")) : nullptr;
  fSecurities = std::make_unique<marketdata::TSecuritiesTable>(Store(), nullptr, true);
  ApplyLayout();
  fFilter = std::make_unique<table::TParamsFilter>(fUsTrades);
  fPrevUrgentState = OnlyUrgent->State();
  fPrevFilterState = CallerFilter->State();
}

void TdlgTransReport::TakeColumns() {
  table::TVyxTableColumnList* columns = fUsTrades->Columns();
  const auto need = [columns](const char* Name) { return columns->GetName(RE(Name)); };
  const auto may = [columns](const char* Name) { return columns->Find(RE(Name)); };
  const auto either = [columns](const char* First, const char* Second) {
    table::TVyxColumn* column = columns->Find(RE(First));
    return column ? column : columns->GetName(RE(Second));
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
  if (!fColClearingTrdAcc) fColClearingTrdAcc = fColTrdAcc;
  // The settlement bank and code only steer the position previews; a table
  // without them (the simulated market's) still settles its trades here.
  fColBankID = may("SETTLEBANKID");
  if (!fColBankID) fColBankID = may("BANKID");
  fColSecBoard = need("SECBOARD");
  fColSecCode = need("SECCODE");
  fColBankAcc = may("BANKACCID");
  fColClearingBankAcc = may("CLEARINGBANKACCID");
  if (!fColClearingBankAcc) fColClearingBankAcc = fColBankAcc;
  fColRepoTradeNo = may("REPOTRADENO");
  fColFirmID = need("FIRMID");
  fColClearingFirmID = may("CLEARINGFIRMID");
  if (!fColClearingFirmID) fColClearingFirmID = fColFirmID;
  fColCpFirmID = need("CPFIRMID");
  fColInstrType = need("INSTRTYPE");
  if (fEnhancedMode) fColCurrID = need("CURRENCYID");
  fColSettleCode = may("SETTLECODE");
  fTradeColumns = {fColSecCode, fColClearingTrdAcc, fColClearingBankAcc, fColBankID, fColCurrID, fColSettleCode};
}

void TdlgTransReport::ApplyLayout() {
  const auto hide = [this](const char* Mapping) {
    if (controls::TVyxGridColumn* column = gridUsTrades->Columns()->Find(RE(Mapping))) ShowColumn(column, false);
  };
  if (fEnhancedMode) {
    NetAmount->hide();
    lblNetSumValue->hide();
    pnHeader->hide();
    controls::TDrunGridOptions options = gridUsTrades->Options();
    options.Exclude(controls::dgoHideSort);
    options.Include(controls::dgoMultiSelect);
    gridUsTrades->SetOptions(options);
    TmdlReports* module = Module();
    if (module && module->Positions() && module->SecAccountPos() && ReportPreviewPanelFactory()) {
      fPreviews = ReportPreviewPanelFactory()(*this, pnAddons);
      // The captions of the module's windows name the two previews.
      if (auto* label = pnAddons->findChild<QLabel*>(RE("lbPositions")))
        label->setText(module->Positions()->text() + u':');
      if (auto* label = pnAddons->findChild<QLabel*>(RE("lbHoldings")))
        label->setText(module->SecAccountPos()->text() + u':');
    }
  } else {
    hide("TRDACCID");
    hide("BANKACCID");
    pnAddons->hide();
  }
  if (auto* text = pnAddons->findChild<QLabel*>(RE("AddonsText")))
    if (text->text().contains(RE("%d"))) text->setText(rtl::Format(text->text(), kPreviewTradeLimit));
  hide(fColBalanceQty ? "BALANCE" : "PRECISEBALANCE");
}

TmdlReports* TdlgTransReport::Module() const { return TmdlReports::Instance(); }

bool TdlgTransReport::IsAdministrator() const {
  TmdlReports* module = Module();
  return module && module->IsAdministrator();
}

void TdlgTransReport::SetOriginalTradeList(const QStringList& Trades) { fOriginalTradeList = Trades; }

bool TdlgTransReport::InOriginalTradeList(table::TVyxRecord* Row) const {
  return !fOriginalTradeList.isEmpty() && fOriginalTradeList.contains(UsTradeIdentity(Row));
}

// ---- Busy cursor -------------------------------------------------------------------

void TdlgTransReport::BeginBusy() {
  if (fBusyCursorCount++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void TdlgTransReport::EndBusy() {
  VYX_ASSERT(fBusyCursorCount > 0, "the busy cursor ended more often than it began");
  if (--fBusyCursorCount == 0) QApplication::restoreOverrideCursor();
}

namespace {
// Holds the dialog's busy cursor for a scope.
class TBusyScope {
public:
  explicit TBusyScope(TdlgTransReport& Dialog) : fDialog(Dialog) { fDialog.BeginBusy(); }
  ~TBusyScope() { fDialog.EndBusy(); }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

private:
  TdlgTransReport& fDialog;
};
}  // namespace

// ---- Showing the parameters --------------------------------------------------------

void TdlgTransReport::DisplayParams(table::TVyxParams* Params) {
  TBusyScope busy(*this);
  TdlgBaseHBRepeat::DisplayParams(Params);
  ++fDisplayCount;
  table::TVyxParams none;
  if (!Params) Params = &none;

  // 1. The parameters that steer the dialog, in order; what is left filters the trades.
  if (FirstLetterOf(Params->Get(RE("$TYPE$"))) == u'D') fCaller = ctMarginCalls;
  Params->Delete(RE("$TYPE$"));
  if (fCaller == ctUsTrades)
    if (table::TVyxParam* type = Params->Find(RE("TYPE"))) {
      VYX_ASSERT(type->Relation() == table::prNE, "the excluded trade types come with the relation <>");
      table::TVyxValues* values = type->Items();
      for (int i = values->Count() - 1; i >= 0; --i)
        if (rtl::VarToStr(values->GetItem(i)->Value()).trimmed() == u"D") {
          values->Delete(i);
          break;
        }
    }
  const rtl::Variant trdAcc = Params->Get(RE("TRDACCID"));
  const rtl::Variant cpTrdAcc = Params->Get(RE("CPTRDACCID"));
  if (fEnhancedMode) {
    Params->Delete(RE("TRDACCID"));
    Params->Delete(RE("CPTRDACCID"));
  }
  fUrgentReport = FirstLetterOf(Params->Get(RE("CLEARINGTYPE"))) == u'S' ||
                  FirstLetterOf(Params->Get(RE("REPORTKIND"))) == u'S';
  Params->Delete(RE("CLEARINGTYPE"));
  Params->Delete(RE("REPORTKIND"));
  if (Mode() == transactions::dmEdit) {
    Params->Delete(RE("SECBOARD"));
    fReportNo = Params->Get(RE("REPORTNO"));
    Params->Delete(RE("REPORTNO"));
  }
  const QString rowIdentity = rtl::VarToStr(Params->Get(RE(kRowPtrParam))).trimmed();
  fCallerRow = rowIdentity == u"0" ? QString() : rowIdentity;
  Params->Delete(RE(kRowPtrParam));
  if (Params->Find(RE("$COMPLEX$"))) {
    fComplexReport = true;
    SetCaption(SectionText("ComplexCaption", "Enter Complex Report"));
    fOriginalCaption = windowTitle();
    Params->Delete(RE("$COMPLEX$"));
  }
  fFirmID = Params->Get(RE("FIRMID"));
  if (!rtl::VarToStr(fFirmID).trimmed().isEmpty()) {
    Params->Delete(RE("FIRMID"));
    Params->Put(fColClearingFirmID->Name(), fFirmID);
  } else {
    fFirmID = Manager() ? rtl::Variant(Manager()->FirmID()) : rtl::Variant();
  }
  fCpFirmID = Params->Get(RE("CPFIRMID"));
  Params->Delete(RE("CPFIRMID"));
  // A copy of the steering parameters may reach the filter as "$"-names of
  // their own; they never filter trades.
  for (int i = Params->Count() - 1; i >= 0; --i)
    if (Params->GetItem(i)->Name().startsWith(u'$')) Params->Delete(Params->GetItem(i)->Name());
  if (!HasValue(fCpFirmID)) {
    fInternalClick = true;
    const rtl::ScopeGuard internal([this] { fInternalClick = false; });
    OrdinaryReportFlag->SetState(controls::cbChecked);
  }

  // 2. Controls.
  TmdlReports* module = Module();
  const bool accept = Mode() == transactions::dmAccept;
  fInternalClick = true;
  {
    const rtl::ScopeGuard internal([this] { fInternalClick = false; });
    if (fCaller == ctUsTrades)
      OnlyUrgent->SetState(module && module->UrgentUsTrades() ? controls::cbChecked : controls::cbUnchecked);
    fPrevUrgentState = OnlyUrgent->State();
  }
  lblFirmIdValue->setText(ClearingFirmLookup(fFirmID));
  lblCpFirmValue->setText(HasValue(fCpFirmID) ? CounterpartyText(fCpFirmID) : fAllCounterparties);
  if (!fEnhancedMode) {
    lblTrdAccValue->setText(rtl::VarToStr(trdAcc));
    lblCpTrdAccValue->setText(rtl::VarToStr(cpTrdAcc));
  }
  CheckAll->setVisible(!accept && !fEnhancedMode);
  ClearAll->setVisible(!accept && !fEnhancedMode);
  CheckSelected->setVisible(!accept && fEnhancedMode);
  ClearSelected->setVisible(!accept && fEnhancedMode);
  OnlyUrgent->setVisible(!accept && fCaller == ctUsTrades);
  for (QWidget* widget : std::initializer_list<QWidget*>{CallerFilter, AllCpFirms, pnFilters, OrdinaryReportFlag})
    widget->setVisible(!accept);
  CreateOwnReport->setVisible(accept && fEnhancedMode);
  controls::TVyxContextAction* simple = module ? module->ContextAction("SimpleReport") : nullptr;
  const bool urgentShown = fCaller == ctUsTrades && simple && foundation::AccessManager().Accessible(simple);
  UrgentFlag->setVisible(urgentShown);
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
  fFilter->Setup(Params);
  if (fEnhancedMode) RebuildCaption();

  // 6. The trades; 7. the previews.
  BuildTradesView();
  if (fPreviews) {
    if (!fPreviews->Built()) fPreviews->Build();
    else fPreviews->Refresh();
  }
  // 8. The caller's row; 9. the ticks; 10. the totals.
  FocusCallerRow();
  TickOriginalTrades();
  UpdateTotals();
  UpdateUrgentHint();
}

QString TdlgTransReport::CounterpartyText(const rtl::Variant& CpFirmID) const {
  const rtl::Variant text = fColCpFirmID->LookupValue(CpFirmID);
  const QString shown = rtl::VarToStr(text).trimmed();
  return shown.isEmpty() ? rtl::VarToStr(CpFirmID).trimmed() : shown;
}

QString TdlgTransReport::ClearingFirmLookup(const rtl::Variant& FirmValue) const {
  const QString shown = rtl::VarToStr(fColClearingFirmID->LookupValue(FirmValue)).trimmed();
  return shown.isEmpty() ? rtl::VarToStr(FirmValue).trimmed() : shown;
}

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
      if (equals <= 0) continue;
      QString name = entry.left(equals);
      const bool hint = name.endsWith(RE(".Hint"), Qt::CaseInsensitive);
      if (hint) name.chop(5);
      for (int i = 0; i < columns->Count(); ++i) {
        controls::TVyxGridColumn* column = columns->Items(i);
        QString field = column->Mapping();
        if (field.endsWith(RE(".TEXT"), Qt::CaseInsensitive)) field.chop(5);
        if (field.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (hint) column->SetHint(entry.mid(equals + 1));
        else column->SetCaption(entry.mid(equals + 1));
      }
    }
  }
  const QStringList hidden = marginCalls ? marginCalls->HiddenFields() : QStringList();
  for (int i = 0; i < columns->Count(); ++i) {
    controls::TVyxGridColumn* column = columns->Items(i);
    QString field = column->Mapping();
    const bool present = fUsTrades->Columns()->Find(field) != nullptr;
    if (field.endsWith(RE(".TEXT"), Qt::CaseInsensitive)) field.chop(5);
    const bool hiddenByMarginCalls = fCaller == ctMarginCalls && hidden.contains(field, Qt::CaseInsensitive);
    if (!present || hiddenByMarginCalls) ShowColumn(column, false);
  }
}

void TdlgTransReport::SetupCallerFilter() {
  TmdlReports* module = Module();
  const table::TVyxParams* held = module ? module->ReportTradeFilter() : nullptr;
  if (held && held->Count() > 0) {
    fCallerFilter = std::make_unique<table::TParamsFilter>(fUsTrades);
    fCallerFilter->Setup(held);
  } else {
    fCallerFilter.reset();
  }
  fInternalClick = true;
  {
    const rtl::ScopeGuard internal([this] { fInternalClick = false; });
    CallerFilter->setEnabled(fCallerFilter != nullptr);
    CallerFilter->SetState(fCallerFilter ? controls::cbChecked : controls::cbUnchecked);
    fPrevFilterState = CallerFilter->State();
  }
  controls::TVyxBrowseAction* window =
      module ? (fCaller == ctUsTrades ? module->UsTrades() : module->MarginCalls()) : nullptr;
  CallerFilter->setText(rtl::Format(fOriginalCallerFilter, window ? window->text().remove(u'&') : QString()));
}

void TdlgTransReport::BuildTradesView() {
  if (fView) {
    fView->Refresh();
    return;
  }
  fView.reset(fUsTrades->SelectA(RE("TRADENO"), QString(),
                                 [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                   Accept = AcceptUsTrade(Row);
                                 }));
  if (Manager())
    fView->SetInfo(int64_t(Manager()->LoadTable(RE("USTRADES"), nullptr, false, {}, marketdata::tltLoad, 0)));
  gridUsTrades->SetView(fView.get());
}

void TdlgTransReport::FocusCallerRow() {
  if (fCallerRow.isEmpty() || !fView) return;
  table::TVyxRecord* caller = FindUsTrade(Store(), fCallerRow);
  int index = caller ? fView->IndexOf(caller) : -1;
  if (index < 0 && caller && fColRepoTradeNo && !caller->GetIsNullC(fColRepoTradeNo)) {
    const rtl::Variant repo = caller->GetDataC(fColRepoTradeNo);
    table::TVyxViewRecords* records = fView->Records();
    for (int i = 0; i < records->Count() && index < 0; ++i)
      if (SameValue(repo, records->GetItem(i)->GetDataC(fColRepoTradeNo))) index = i;
  }
  if (index < 0) return;
  gridUsTrades->MoveFocusTo(controls::TPoint{0, index}, true, {});
  fCallerRow.clear();
}

void TdlgTransReport::TickOriginalTrades() {
  table::TVyxGridBookmarks* ticks = TickList();
  if (!ticks || !fView) return;
  table::TVyxViewRecords* records = fView->Records();
  ticks->Clear();
  const bool focusFirst = !fCallerRow.isEmpty() || gridUsTrades->FocusedRow() == nullptr;
  int first = -1;
  for (int i = 0; i < records->Count(); ++i) {
    table::TVyxRecord* row = records->GetItem(i);
    if (Mode() == transactions::dmAccept || InOriginalTradeList(row)) {
      ticks->Append(row);
      if (first < 0) first = i;
    }
  }
  if (focusFirst && first >= 0) gridUsTrades->MoveFocusTo(controls::TPoint{0, first}, true, {});
  RepaintTrades();
}

void TdlgTransReport::RepaintTrades() { gridUsTrades->viewport()->update(); }

// ---- The row test and the signs ----------------------------------------------------

bool TdlgTransReport::Filtering(const controls::TZarelCheckBox* Box) const {
  return Box->State() != controls::cbUnchecked;
}

bool TdlgTransReport::AcceptUsTrade(table::TVyxRecord* Row) {
  TmdlReports* module = Module();
  const bool complex = fCaller == ctMarginCalls || fComplexReport;
  if (fFilter && fFilter->Active() && !fFilter->Match(Row)) return false;
  if (!module || !module->CanReportTrade(Row, UrgentTicked(), complex)) return false;
  if (!AllCpFirms->isChecked() && !SameValue(Row->GetDataC(fColCpFirmID), fCpFirmID)) return false;
  if (Mode() == transactions::dmAccept || InOriginalTradeList(Row)) return true;
  if (HasValue(fReportNo) && SameValue(fReportNo, Row->GetDataC(fColReportNo))) return true;
  if (fCallerFilter && Filtering(CallerFilter) && !fCallerFilter->Match(Row)) return false;
  const char16_t status = FirstLetterOf(Row->GetDataC(fColStatus));
  if (status != u'N' && status != u'U') return false;
  return FirstLetterOf(Row->GetDataC(fColUrgent)) == u'Y' || !Filtering(OnlyUrgent);
}

bool TdlgTransReport::QuantityNegative(table::TVyxRecord* Row) const {
  const bool currency = FirstLetterOf(Row->GetDataC(fColInstrType)) == u'C';
  const bool buying = FirstLetterOf(Row->GetDataC(fColBuySell)) == u'B';
  return currency == buying;
}

table::TFixed TdlgTransReport::SignedQuantity(table::TVyxRecord* Trade) {
  table::TFixed quantity;
  if (fColBalanceQty) {
    quantity = table::TFixed(Trade->GetDataC(fColBalanceQty));
  } else {
    const table::TFixed lots(Trade->GetDataC(fColBalance));
    const table::TFixed lotSize = fSecurities ? fSecurities->LotSize(rtl::VarToStr(Trade->GetDataC(fColSecBoard)).trimmed(),
                                                                      rtl::VarToStr(Trade->GetDataC(fColSecCode)).trimmed())
                                              : table::FixedFromInt64(1);
    quantity = lots * lotSize;
  }
  return QuantityNegative(Trade) ? -quantity : quantity;
}

double TdlgTransReport::SignedAmount(table::TVyxRecord* Trade) {
  const double amount = Trade->GetIsNullC(fColAmount) ? 0.0 : Trade->GetDataC(fColAmount).ToDouble();
  return QuantityNegative(Trade) ? amount : -amount;
}

table::TVyxGridBookmarks* TdlgTransReport::TickList() { return gridUsTrades->CheckList(); }

std::vector<table::TVyxRecord*> TdlgTransReport::TickedRows() const {
  std::vector<table::TVyxRecord*> rows;
  table::TVyxGridBookmarks* ticks = gridUsTrades->CheckList();
  if (!ticks || !fView || ticks->Count() == 0) return rows;
  table::TVyxViewRecords* records = fView->Records();
  for (int i = 0; i < records->Count(); ++i)
    if (ticks->Contains(records->GetItem(i))) rows.push_back(records->GetItem(i));
  return rows;
}

int TdlgTransReport::TickedCount() const {
  table::TVyxGridBookmarks* ticks = gridUsTrades->CheckList();
  return ticks ? ticks->Count() : 0;
}

bool TdlgTransReport::UrgentTicked() { return !UrgentFlag->isHidden() && UrgentFlag->isChecked(); }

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
  if (fPreviews && !fPacketRunning) fPreviews->UpdatePreviews();
}

void TdlgTransReport::UpdateOkCaption() {
  if (UrgentTicked()) Ok()->setText(ReportText("EnterUrgentReport"));
  else if (TickedCount() < 2 || OrdinaryReportFlag->isChecked()) Ok()->setText(fOriginalOkCaption);
  else Ok()->setText(ReportText("EnterSpecialReport"));
}

void TdlgTransReport::UpdateUrgentHint() {
  NoUrgentHint->setVisible(OnlyUrgent->isChecked() && (!fView || fView->Records()->Count() == 0));
}

void TdlgTransReport::RebuildCaption() {
  QString counterparty;
  if (AllCpFirms->isChecked()) counterparty = fAllCounterparties;
  else if (HasValue(fCpFirmID)) counterparty = lblCpFirmValue->text();
  else counterparty = lblAnonymous->text();
  TmdlReports* module = Module();
  IReportsHost* host = module ? module->ReportsHost() : nullptr;
  const bool member = host && host->MemberOf(RE(kWdAllGroupName));
  if (!member) {
    SetCaption(rtl::Format("%s - %s %s", fOriginalCaption, CpFirm->text(), counterparty));
    return;
  }
  if (fUsTrades->Columns()->Find(RE("CLEARINGFIRMID"))) Firm->setText(SectionText("ClearingFirm", "Clearing firm:"));
  SetCaption(rtl::Format("%s - %s %s, %s %s", fOriginalCaption, Firm->text(), lblFirmIdValue->text(), CpFirm->text(),
                         counterparty));
}

// ---- Gathering ---------------------------------------------------------------------

void TdlgTransReport::GatherParams(table::TVyxParams* Params) {
  if (OrdinaryReportFlag->isChecked() && !Restoring() && TickedCount() > 1) return;
  GatherReport(Params, nullptr);
}

void TdlgTransReport::GatherReport(table::TVyxParams* Params, table::TVyxRecord* Row) {
  // 1. The OPR_ form and USERFIRMID go together: both follow the user's
  // administrator role, so that an administrator's report always names the
  // firm it is sent for and a firm's user never sends the administrator's form.
  const bool complex = fCaller == ctMarginCalls || fComplexReport;
  const bool administrator = IsAdministrator();
  static const char* const kNames[2][2] = {{"REPORT", "OPR_REPORT"}, {"COMPLEX_REPORT", "OPR_COMPLEX_REPORT"}};
  SetTransactionName(RE(kNames[complex ? 1 : 0][administrator ? 1 : 0]));
  // 2. The confirmation.
  const QString verb = ConfirmAction(Mode());
  SetConfirmMessage((verb.isEmpty() ? QString() : verb + u' ') +
                    ReportText(fComplexReport ? "ConfirmComplexReport" : "ConfirmReport"));
  // 3.-6.
  Params->Put(RE("CLEARINGTYPE"), RE(UrgentTicked() ? "S" : "M"));
  if (administrator) Module()->GatherAdminParams(Params, fFirmID);
  frmRmCheck->GatherParams(Params);
  PutHiddenParam(Params, RE("NUMTRADES"), rtl::Variant::Null());
  // 7. The trades.
  const QString tradeNo = RE("TRADENO");
  const QString buySell = RE("BUYSELL");
  int count = 0;
  if (Row) {
    AppendValue(Params, tradeNo, Row->GetDataC(fColTradeNo));
    AppendValue(Params, buySell, Row->GetDataC(fColBuySell));
    count = 1;
  } else {
    const int limit = fEnhancedMode ? kExtendedTradeLimit : kOrdinaryTradeLimit;
    for (table::TVyxRecord* row : TickedRows()) {
      if (!SameValue(row->GetDataC(fColCpFirmID), fCpFirmID)) continue;
      if (++count > limit) throw rtl::Exception(rtl::Format(ReportText("UsTradeLimitExceed"), limit));
      AppendValue(Params, tradeNo, row->GetDataC(fColTradeNo));
      AppendValue(Params, buySell, row->GetDataC(fColBuySell));
    }
  }
  // 8.
  if (!fEnhancedMode) Params->Put(RE("NUMTRADES"), rtl::Variant(int32_t(count)))->SetVisible(true);
}

bool TdlgTransReport::InputAccepted() { return TdlgBaseHBRepeat::InputAccepted() && TickedCount() > 0; }

QString TdlgTransReport::ConfirmPrompt() { return ReportText("ConfirmReport"); }

// ---- Validation --------------------------------------------------------------------

void TdlgTransReport::Validate(table::TVyxParams* Params, bool& Accept) {
  TBusyScope busy(*this);
  fSpecialModes = {};
  fMultipleCpList.clear();
  TdlgBaseHBRepeat::Validate(Params, Accept);
  if (!Accept) return;
  TmdlReports* module = Module();
  const std::vector<table::TVyxRecord*> ticked = TickedRows();
  const int count = int(ticked.size());
  bool result = true;

  // a. Both sides of one trade.
  {
    std::set<QString> seen;
    for (table::TVyxRecord* row : ticked) {
      const QString number = rtl::VarToStr(row->GetDataC(fColTradeNo)).trimmed();
      if (seen.insert(number).second) continue;
      const QString text = SectionText("DuplicateTrade", "Report can't be entered|Both sides of the trade #%s included "
                                                         "into the report. You won't be able to settle this trade.");
      const qsizetype bar = text.indexOf(u'|');
      const QString title = bar < 0 ? QString() : text.left(bar);
      const QString message = rtl::Format(bar < 0 ? text : text.mid(bar + 1), number);
      IReportsHost* host = module ? module->ReportsHost() : nullptr;
      if (host) host->Ask(title, message, forms::mtInformation, {forms::mrClose}, {});
      else forms::TaskMessageDlgFor(this, title, forms::mtInformation, {forms::mrClose}, 0, forms::mrClose, nullptr, message);
      result = false;
      break;
    }
  }
  // b. A counterparty's report on a ticked trade.
  if (result && module && Mode() != transactions::dmAccept)
    for (table::TVyxRecord* row : ticked) {
      const rtl::Variant cpReport = row->GetDataC(fColCpReportNo);
      if (!HasValue(cpReport) || cpReport.ToInt64() == 0) continue;
      result = module->CheckCpReport(this, cpReport, count);
      break;
    }
  // c. Trades not to be settled today.
  if (result && module && fCaller == ctUsTrades && module->CheckUsTradeDates())
    for (table::TVyxRecord* row : ticked) {
      const rtl::Variant urgency = row->GetDataC(fColUrgent);
      if (FirstLetterOf(urgency) == u'Y') continue;
      result = module->CheckNotUrgentTrades(this, urgency);
      break;
    }
  // d. Several counterparties: a report for each.
  if (result && module) {
    QStringList counterparties;
    for (table::TVyxRecord* row : ticked) {
      const QString cp = rtl::VarToStr(row->GetDataC(fColCpFirmID)).trimmed();
      if (!counterparties.contains(cp)) counterparties << cp;
    }
    if (counterparties.size() > 1) {
      result = module->CheckMultiCp(this, int(counterparties.size()));
      fMultipleCpList = counterparties;
      if (result) fSpecialModes.Include(srmMultipleCps);
    }
  }
  // e. The ordinary mode: one report per trade.
  if (result && module && OrdinaryReportFlag->isChecked() && count >= 2) {
    result = module->CheckMultiReport(this, count);
    if (result) fSpecialModes.Include(srmOrdinaryReports);
  }
  Accept = result;
  if (!Accept) fSpecialModes = {};
  // The packet is OkClick's to send.
  if (!fSpecialModes.IsEmpty()) Accept = false;
}

// ---- Sending -----------------------------------------------------------------------

void TdlgTransReport::OkClick() {
  const rtl::Variant savedCp = fCpFirmID;
  {
    const rtl::ScopeGuard restore([this, savedCp] { fCpFirmID = savedCp; });
    const std::vector<table::TVyxRecord*> ticked = TickedRows();
    if (!ticked.empty()) fCpFirmID = ticked.front()->GetDataC(fColCpFirmID);
    TdlgBaseHBRepeat::OkClick();
  }
  if (fSpecialModes.IsEmpty()) return;
  fPacketRunning = true;
  const rtl::ScopeGuard done([this, savedCp] {
    fPacketRunning = false;
    fCpFirmID = savedCp;
    fSpecialModes = {};
  });
  transactions::TdlgMultipleExecute packet(this, TdlgBaseHBRepeat::Manager());
  for (auto& set : BuildReportPacket()) packet.TransList().push_back(std::move(set));
  if (packet.Execute(TransactionName(), true)) SetModalResult(forms::mrOk);
}

std::vector<std::unique_ptr<table::TVyxParams>> TdlgTransReport::BuildReportPacket() {
  std::vector<std::unique_ptr<table::TVyxParams>> sets;
  if (fSpecialModes.IsEmpty()) return sets;
  TBusyScope busy(*this);
  const rtl::Variant savedCp = fCpFirmID;
  const rtl::ScopeGuard restore([this, savedCp] { fCpFirmID = savedCp; });
  if (fSpecialModes.Contains(srmOrdinaryReports)) {
    for (table::TVyxRecord* row : TickedRows()) {
      auto set = std::make_unique<table::TVyxParams>();
      GatherReport(set.get(), row);
      PutHiddenParam(set.get(), transactions::TdlgMultipleExecute::kTransIdParam,
                     rtl::Format("%s (%s)", rtl::VarToStr(row->GetDataC(fColTradeNo)).trimmed(),
                                 rtl::VarToStr(row->GetDataC(fColBuySell)).trimmed()));
      sets.push_back(std::move(set));
    }
    return sets;
  }
  for (const QString& counterparty : fMultipleCpList) {
    fCpFirmID = rtl::Variant(counterparty);
    auto set = std::make_unique<table::TVyxParams>();
    GatherParams(set.get());
    PutHiddenParam(set.get(), transactions::TdlgMultipleExecute::kTransIdParam, CounterpartyText(fCpFirmID));
    sets.push_back(std::move(set));
  }
  return sets;
}

rtl::Variant TdlgTransReport::ReportNumberOf(const QString& Text) {
  static const QRegularExpression digits(RE("(\\d+)(?!.*\\d)"), QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = digits.match(Text);
  if (!match.hasMatch()) return rtl::Variant();
  bool ok = false;
  const qint64 number = match.captured(1).toLongLong(&ok);
  return ok ? rtl::Variant(int64_t(number)) : rtl::Variant();
}

void TdlgTransReport::TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) {
  if (Job && Job->Success()) {
    fReportNo = ReportNumberOf(Job->ErrorMsg());
    fReportEntered = true;
    if (fPreviews && !fPacketRunning) fPreviews->UpdatePreviews();
  }
  TdlgBaseHBRepeat::TransactionCompleted(Sender, Job);
}

// ---- Handlers ----------------------------------------------------------------------

void TdlgTransReport::AgainClick() {
  if (!UrgentFlag->isHidden()) UrgentFlag->SetState(fUrgentReport ? controls::cbChecked : controls::cbUnchecked);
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

void TdlgTransReport::CheckAllClick() {
  table::TVyxGridBookmarks* ticks = TickList();
  if (!ticks || !fView) return;
  table::TVyxViewRecords* records = fView->Records();
  ticks->Reserve(records->Count());
  for (int i = 0; i < records->Count(); ++i)
    if (!ticks->Contains(records->GetItem(i))) ticks->Append(records->GetItem(i));
  RepaintTrades();
  UpdateTotals();
}

void TdlgTransReport::ClearAllClick() {
  if (table::TVyxGridBookmarks* ticks = TickList()) ticks->Clear();
  RepaintTrades();
  UpdateTotals();
}

void TdlgTransReport::CheckSelectedClick() {
  table::TVyxGridBookmarks* ticks = TickList();
  table::TVyxGridBookmarks* selection = gridUsTrades->Selection();
  if (!ticks || !fView) return;
  table::TVyxViewRecords* records = fView->Records();
  for (int i = 0; i < records->Count(); ++i) {
    table::TVyxRecord* row = records->GetItem(i);
    const bool selected = (selection && selection->Contains(row)) || row == gridUsTrades->FocusedRow();
    if (selected && !ticks->Contains(row)) ticks->Append(row);
  }
  RepaintTrades();
  UpdateTotals();
}

void TdlgTransReport::ClearSelectedClick() {
  table::TVyxGridBookmarks* ticks = TickList();
  table::TVyxGridBookmarks* selection = gridUsTrades->Selection();
  if (!ticks || !fView) return;
  table::TVyxViewRecords* records = fView->Records();
  for (int i = 0; i < records->Count(); ++i) {
    table::TVyxRecord* row = records->GetItem(i);
    const bool selected = (selection && selection->Contains(row)) || row == gridUsTrades->FocusedRow();
    if (selected && ticks->Contains(row)) ticks->Remove(row);
  }
  RepaintTrades();
  UpdateTotals();
}

void TdlgTransReport::FilterBoxClicked(controls::TZarelCheckBox* Box, controls::TCheckBoxState& Previous) {
  if (fInternalClick) return;
  // With the report's own trades on show a filter box only grays: the
  // filter applies and those trades stay in sight.
  if (Box->State() == controls::cbChecked && !fOriginalTradeList.isEmpty()) {
    fInternalClick = true;
    const rtl::ScopeGuard internal([this] { fInternalClick = false; });
    Box->SetState(Previous == controls::cbUnchecked ? controls::cbGrayed : controls::cbUnchecked);
  }
  Previous = Box->State();
  RefreshTrades();
}

void TdlgTransReport::OnlyUrgentClick() {
  if (fInternalClick) return;
  FilterBoxClicked(OnlyUrgent, fPrevUrgentState);
  UpdateUrgentHint();
}

void TdlgTransReport::CallerFilterClick() { FilterBoxClicked(CallerFilter, fPrevFilterState); }

void TdlgTransReport::AllCpFirmsClick() {
  if (fInternalClick) return;
  if (fEnhancedMode) RebuildCaption();
  RefreshTrades();
}

void TdlgTransReport::UrgentFlagClick() {
  if (fInternalClick) return;
  UpdateOkCaption();
  RefreshTrades();
}

void TdlgTransReport::OrdinaryReportFlagClick() {
  if (fInternalClick) return;
  UpdateOkCaption();
}

void TdlgTransReport::RefreshTrades() {
  TBusyScope busy(*this);
  if (!fInternalClick && fView) {
    fView->Refresh();
    if (fPreviews && TickedCount() < kPreviewTradeLimit) fPreviews->RefreshSumViews();
  }
  FocusCallerRow();
  UpdateTotals();
}

void TdlgTransReport::gridUsTradesRowChecking(int, bool& Allow) { Allow = Mode() != transactions::dmAccept; }

void TdlgTransReport::gridUsTradesChecksChanged() { UpdateTotals(); }

void TdlgTransReport::gridUsTradesRowNoChange() {
  if (isVisible()) UpdateTotals();
  UpdateUrgentHint();
}

void TdlgTransReport::gridUsTradesFormatCell(controls::TDrunCanvas& Canvas, controls::TRect&, controls::TPoint Cell) {
  table::TVyxRecord* row = gridUsTrades->RecordAt(Cell.Y);
  if (!row || row->GetIsNullC(fColCpReportNo) || row->GetDataC(fColCpReportNo).ToInt64() <= 0) return;
  Canvas.StrokeColor = kCpReportColor;
}

void TdlgTransReport::gridUsTradesGetText(controls::TVyxGridColumn* Column, table::TVyxRecord* Row, QString& Text) {
  table::TVyxColumn* bound = Column ? Column->Binding() : nullptr;
  if (!bound || !Row || Text.isEmpty() || foundation::IsZeroText(Text)) return;
  const bool quantityNegative = QuantityNegative(Row);
  if ((bound == fColBalance || bound == fColBalanceQty) && quantityNegative) Text.prepend(u'-');
  else if (bound == fColAmount && !quantityNegative) Text.prepend(u'-');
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
  auto* buttons = findChild<QHBoxLayout*>(RE("pnButtons"));
  if (!buttons || fButtonsPlaced) return;
  fButtonsPlaced = true;
  const auto gapAfter = [buttons](QWidget* Widget, int Gap) {
    const int index = buttons->indexOf(Widget);
    if (index >= 0) buttons->insertSpacing(index + 1, Gap);
  };
  if (Again->isHidden()) gapAfter(Ok(), 10);
  gapAfter(CreateOwnReport->isHidden() ? Again : CreateOwnReport, 30);
  gapAfter(frmRmCheck, 10);
}

void TdlgTransReport::FormShowingChanged(bool Showing) {
  if (Showing) {
    controls::FitFormToGrid(this, gridUsTrades);
    if (fPreviews) fPreviews->AdjustPanelWidths();
    setMinimumWidth(width());
    setMaximumWidth(width());
  }
  TdlgBaseHBRepeat::FormShowingChanged(Showing);
}

void RegisterReportEntryDialog() {
  transactions::RegisterHBDialog<TdlgTransReport>(RE(TdlgTransReport::kClassName));
}

}  // namespace admin
