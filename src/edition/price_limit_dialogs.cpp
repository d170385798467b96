/*
 * Builds a price-limit enquiry dialog, a transaction dialog for a sell limit on securities, and
 * two read-only information windows. The enquiry is filled once for a security; a later change of
 * settle code, discount, indicator or REPO tick restarts a timer, whose tick sends a query, and
 * the answer returns through a guarded callback into the two limit fields. The transaction dialog
 * keeps the keys it is given and sends them back beside what the user entered. The information
 * windows look up one table row, warn when it is missing and otherwise show it modally.
 */
#include "edition/price_limit_dialogs.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/positions_module.h"
#include "elements/frame_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "risk/trading/model_builders.h"
#include "risk/trading/risk_tables.h"
#include "rtl/delegate.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "transactions/frame_routines.h"
#include "transactions/main_window.h"
#include "windows/price_move_limit.h"

namespace edition {

namespace {

QString PlText(const char* Text) { return QString::fromLatin1(Text); }

// A board whose order methods take REPO orders of any kind.
constexpr uint32_t kPlRepoOrderMethods = 0x12300400;
// Bit 1 of the second word: the board takes a floating-rate indicator.
constexpr uint32_t kPlBenchmarkOrderMethod = 0x2;

// Starts from the control's present font, so only the weight changes and family and size stay.
void PlBold(QWidget* Control) {
  QFont bold = Control->font();
  bold.setBold(true);
  Control->setFont(bold);
}

QLabel* PlLabel(QWidget* Parent, const char* Name, const char* Text) {
  auto* label = new QLabel(PlText(Text), Parent);  // owned by the parent
  label->setObjectName(PlText(Name));
  return label;
}

// The value texts of an information window: designed "-", marked by a Tag so
// that the window makes them bold.
QLabel* PlValue(QWidget* Parent, const char* Name) {
  QLabel* value = PlLabel(Parent, Name, "-");
  value->setProperty("Tag", 1);
  return value;
}

void PlBoldTagged(QWidget* Dialog) {
  // The search goes through all levels, so labels inside group boxes are found too. A label
  // without the property reads 0 and stays plain.
  for (QLabel* label : Dialog->findChildren<QLabel*>())
    if (label->property("Tag").toInt() != 0) PlBold(label);
}

// The one button gives the result mrOk and is also the dialog's cancel button. Default makes it
// the button that Enter presses.
QPushButton* PlCloseButton(forms::TdlgBase* Dialog, bool Default) {
  auto* close = new QPushButton(PlText("Close"), Dialog);  // owned by the dialog
  close->setObjectName(PlText("Close"));
  close->setDefault(Default);
  forms::TZarelForm::SetModalResult(close, forms::mrOk);
  Dialog->SetCancelButton(close);
  return close;
}

// The stretch is added first, so the buttons are pushed to the end of the row.
QHBoxLayout* PlButtonRow(std::initializer_list<QWidget*> Buttons) {
  auto* row = new QHBoxLayout;  // owned by the layout it is added to
  row->addStretch();
  for (QWidget* button : Buttons) row->addWidget(button);
  return row;
}

// A blank value becomes an empty text here, so callers can put the result straight into a label or
// a lookup.
QString PlValueText(const rtl::Variant& Value) { return elements::IsBlank(Value) ? QString() : Value.ToString(); }

// The store a window of the main window reads: the given one, else the main window's.
table::TVyxStore* PlMainStore(table::TVyxStore* Store) {
  if (Store) return Store;
  auto* host = transactions::TransactionMainWindow();
  // Without a main window the store stays null; the dialog's table lookups test fStore for that.
  return host ? host->MainStore() : nullptr;
}

// Null without a positions module, and also while the module has not yet made its holdings helper.
table::TVyxTable* PlHoldingsTable() {
  TmdlPositions* positions = TmdlPositions::Instance();
  return positions && positions->Holdings() ? positions->Holdings()->Table() : nullptr;
}

// The lookup value of the holdings table's column for Key; Key itself when the
// table or column is missing or the lookup knows no value.
QString PlHoldingsLookup(const char* Column, const rtl::Variant& Key) {
  table::TVyxTable* holdings = PlHoldingsTable();
  table::TVyxColumn* column = holdings ? holdings->Columns()->Find(PlText(Column)) : nullptr;
  if (column && column->IsLookupKey()) {
    const rtl::Variant value = column->LookupValue(Key);
    if (!elements::IsBlank(value)) return value.ToString();
  }
  // A blank Key that the lookup does not resolve comes out as an empty text.
  return PlValueText(Key);
}

// Key names an entry of the message catalogue, not the text itself. The void result lets a caller
// warn and leave in one return statement.
void PlWarnNotAvailable(QWidget* Owner, const char* Key) {
  forms::TaskMessageDlgFor(Owner, foundation::ConstText(PlText(Key)), forms::mtWarning, {forms::mrClose}, 0, 0, nullptr,
                           QString());
}

}  // namespace

// ---- TdlgPriceLimit ----

TdlgPriceLimit::TdlgPriceLimit(marketdata::IIvraFacade* Facade, table::TVyxStore* Store)
    : fFacade(Facade ? Facade : marketdata::IvraFacade()), fStore(PlMainStore(Store)) {
  // A null Facade is replaced by the running one and a null Store by the main window's. Either may
  // still be null afterwards, so the market and table lookups below test for it.
  setObjectName(PlText("dlgPriceLimit"));
  SetCaption(PlText("Price Limits"));
  resize(348, 316);
  Limits = new QGroupBox(PlText(" Limits "), this);
  Limits->setObjectName(PlText("Limits"));
  SecBoard = PlLabel(Limits, "SecBoard", "Board:");
  edSecBoard = new QLineEdit(Limits);
  edSecBoard->setObjectName(PlText("edSecBoard"));
  edSecBoard->setReadOnly(true);
  SecCode = PlLabel(Limits, "SecCode", "Security:");
  edSecCode = new QLineEdit(Limits);
  edSecCode->setObjectName(PlText("edSecCode"));
  edSecCode->setReadOnly(true);
  SettleCode = PlLabel(Limits, "SettleCode", "Settle Code:");
  lcSettleCode = new controls::TVyxLookupCombo(Limits);
  lcSettleCode->setObjectName(PlText("lcSettleCode"));
  lcSettleCode->SetStyle(controls::lcsDropDownList);
  lcSettleCode->SetKeyField(PlText("SettleCode"));
  lcSettleCode->SetSortable(true);
  OpenDateRepo = new QCheckBox(PlText("Open Date REPO"), Limits);
  OpenDateRepo->setObjectName(PlText("OpenDateRepo"));
  Discount = PlLabel(Limits, "Discount", "Discount:");
  edDiscount = new controls::TZarelNumberEdit(Limits);
  edDiscount->setObjectName(PlText("edDiscount"));
  edDiscount->SetFormat(controls::nefFixed);
  edDiscount->SetOptions(controls::TNumberEditOptions{controls::neoNegativeAllowed});
  Benchmark = PlLabel(Limits, "Benchmark", "Indicator:");
  lcBenchmark = new controls::TVyxLookupCombo(Limits);
  lcBenchmark->setObjectName(PlText("lcBenchmark"));
  lcBenchmark->SetStyle(controls::lcsDropDownList);
  lcBenchmark->SetKeyField(PlText("BENCHMARK"));
  lcBenchmark->SetListFields(PlText("BENCHMARK;DESCRIPTION;VALUE"));
  lcBenchmark->setMaxLength(4);
  lcBenchmark->SetAutoDropDownCount(true);
  LimitLo = PlLabel(Limits, "LimitLo", "Lower Limit:");
  edLimitLo = new QLineEdit(PlText("not defined"), Limits);
  edLimitLo->setObjectName(PlText("edLimitLo"));
  edLimitLo->setReadOnly(true);
  LimitHi = PlLabel(Limits, "LimitHi", "Upper Limit:");
  edLimitHi = new QLineEdit(Limits);
  edLimitHi->setObjectName(PlText("edLimitHi"));
  edLimitHi->setReadOnly(true);
  auto* grid = new QGridLayout(Limits);  // owned by the group
  int line = 0;
  for (auto [label, control] : std::initializer_list<std::pair<QLabel*, QWidget*>>{
           {SecBoard, edSecBoard}, {SecCode, edSecCode}, {SettleCode, lcSettleCode}, {nullptr, OpenDateRepo},
           {Discount, edDiscount}, {Benchmark, lcBenchmark}, {LimitLo, edLimitLo}, {LimitHi, edLimitHi}}) {
    // The pair without a label is the check box, which carries its own text. The row number
    // advances only with the control, so a label and its control share one row.
    if (label) {
      grid->addWidget(label, line, 0);
      label->setBuddy(control);
    }
    grid->addWidget(control, line++, 1);
  }
  Close = PlCloseButton(this, true);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(Limits);
  layout->addLayout(PlButtonRow({Close}));
  ChangeTimer = new QTimer(this);  // owned by the dialog
  ChangeTimer->setObjectName(PlText("ChangeTimer"));
  ChangeTimer->setInterval(500);

  // The handlers are attached before sources and values are set. The changes this causes start no
  // query, because lcSettleCodeChange returns while the dialog is hidden.
  lcSettleCode->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcSettleCodeChange(); };
  lcSettleCode->OnDropDown = [this](controls::TCustomVyxLookupCombo*) { lcSettleCodeDropDown(); };
  lcBenchmark->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcSettleCodeChange(); };
  connect(edDiscount, &QLineEdit::textChanged, this, [this] { lcSettleCodeChange(); });
  connect(ChangeTimer, &QTimer::timeout, this, [this] { ChangeTimerTimer(); });
  // The signal clicked comes from the user's action only, not from setting the box in code, unlike
  // textChanged of the discount edit above.
  connect(OpenDateRepo, &QCheckBox::clicked, this, [this] { OpenDateRepoClick(); });

  fLimits = std::make_unique<windows::TPriceMoveLimit>(fFacade, fStore,
                                                       [] { return windows::SteadyClockMilliseconds(); });
  // Must be read before Fill, which clears this field. LimitText shows the saved text for a limit
  // that comes back blank.
  fNotDefined = edLimitLo->text();

  table::TVyxTable* codes = fStore ? fStore->Tables()->FindTable(PlText("SEC_SETTLECODE")) : nullptr;
  if (codes) {
    // Made before the view, whose delegate FilterSettleCode reads this filter for each row.
    fSettleCodeFilter = std::make_unique<table::TParamsFilter>(codes);
    fSettleCodesView = codes->Select(PlText("SETTLEDATE,SETTLECODE,REPOTERM"), QString(),
                                     rtl::MakeDelegate(this, &TdlgPriceLimit::FilterSettleCode));
    lcSettleCode->SetListSource(fSettleCodesView);
  }

  marketdata::TZarelIface* market = fFacade ? fFacade->Market() : nullptr;
  transactions::ApplyPriceEditDecimals(edDiscount, market);
  marketdata::TSecurityArithmetic* arithmetic = market ? market->SecurityArithmetic() : nullptr;
  // The discount can be edited only when the PRICEMOVELIMIT request has a DISCOUNT input field.
  // QueryLimits relies on this enabled state and sends an unassigned discount when the edit is
  // disabled.
  edDiscount->setEnabled(arithmetic && arithmetic->HasTableInputField(PlText("PRICEMOVELIMIT"), PlText("DISCOUNT")));

  TmdlPositions* positions = TmdlPositions::Instance();
  // Comes from the positions module's domain builder. Without a module it stays null, the
  // indicator list gets no source, and queries go out without an indicator.
  fBenchmarks = positions && positions->DomainBuilder() ? positions->DomainBuilder()->Benchmarks() : nullptr;
  if (fBenchmarks && fBenchmarks->Table()) {
    fBenchmarksView = fBenchmarks->Table()->Select(PlText("BENCHMARK"), QString(),
                                                   rtl::MakeDelegate(this, &TdlgPriceLimit::FilterBenchmark));
    lcBenchmark->SetListSource(fBenchmarksView);
  }

  PlBold(LimitLo);
  PlBold(LimitHi);
}

TdlgPriceLimit::~TdlgPriceLimit() {
  // The base dialog's destructor still moves the focus, and an edit losing it
  // reformats its text: nothing of this dialog may hear that any more.
  edDiscount->disconnect(this);
  OpenDateRepo->disconnect(this);
  lcSettleCode->OnChange = nullptr;
  lcSettleCode->OnDropDown = nullptr;
  lcBenchmark->OnChange = nullptr;
  ChangeTimer->stop();
  // Each combo must let go of its view before the view is freed below, or it would be left holding
  // a dangling source.
  lcSettleCode->SetListSource(nullptr);
  lcBenchmark->SetListSource(nullptr);
  // The dialog frees its two views itself. They hold delegates to its filter methods, so they must
  // not outlive it.
  if (fSettleCodesView) table::TVyxItem::Free(fSettleCodesView);
  if (fBenchmarksView) table::TVyxItem::Free(fBenchmarksView);
}

// Fill runs while the dialog is still hidden, so setting the controls starts no timer. The first
// query comes from Fill itself, or from SettleCodesLoaded when the codes have to be loaded.
// Returns the modal result.
int TdlgPriceLimit::Display(const rtl::Variant& SecBoard, const rtl::Variant& SecCode, const rtl::Variant& SettleCode) {
  std::unique_ptr<TdlgPriceLimit> dialog = forms::CreateForm<TdlgPriceLimit>();
  dialog->Fill(SecBoard, SecCode, SettleCode);
  return dialog->exec();
}

// The keys are stored first because the filter, the code request and the query read them from the
// fields. The board then decides whether the REPO fields and the indicator apply, and the security
// gives the discount's precision and the currency by which indicators are listed.
void TdlgPriceLimit::Fill(const rtl::Variant& aSecBoard, const rtl::Variant& aSecCode,
                          const rtl::Variant& aSettleCode) {
  fSecBoard = aSecBoard;
  fSecCode = aSecCode;
  fSettleCode = aSettleCode;
  UpdateSettleCodeFilter();

  marketdata::TZarelIface* market = fFacade ? fFacade->Market() : nullptr;
  // Any state other than scLoading lets Fill query at the end; scLoading leaves that to
  // SettleCodesLoaded. The initial value therefore makes a dialog without a settle-code table
  // query at once.
  marketdata::TSettleCodesResult codesState = marketdata::scNotDefined;
  if (market && market->SecSettleCodes())
    codesState = market->SecSettleCodes()->RequestSettleCodes(fSecBoard, fSecCode, this);

  table::TVyxTable* boards = fStore ? fStore->Tables()->FindTable(PlText("BOARDS")) : nullptr;
  table::TVyxRecord* board = boards ? boards->Records()->Find({fSecBoard}) : nullptr;
  const QString boardCode = PlValueText(fSecBoard);
  edSecBoard->setText(board ? rtl::Format(PlText("%s (%s)"), elements::RowText(board, PlText("BOARDNAME")), boardCode)
                            : boardCode);
  marketdata::TSecurityArithmetic* arithmetic = market ? market->SecurityArithmetic() : nullptr;
  // The second argument picks the word of order methods, 0 for the first and 1 for the second. An
  // unknown board gives 0 for both, which switches off REPO and the choice of an indicator.
  fOrderMethods = board && arithmetic ? arithmetic->GetBoardOrderMethods(board, 0) : 0;
  fOrderMethods2 = board && arithmetic ? arithmetic->GetBoardOrderMethods(board, 1) : 0;
  // One common bit is enough. A word of 0x400 makes the board a REPO board, since 0x400 &
  // 0x12300400 is 0x400; a word of 0x1 shares no bit with the mask and does not.
  fIsRepo = (fOrderMethods & kPlRepoOrderMethods) != 0;

  lcSettleCode->SetListFields(fIsRepo ? PlText("SettleCode;SettleDate;RepoTerm;SettleDate2")
                                      : PlText("SettleCode;SettleDate"));
  OpenDateRepo->setEnabled(fIsRepo);

  marketdata::TSecuritiesTable* securities = market ? market->Securities() : nullptr;
  // Cleared first, so that filling again for another board does not keep the former board's
  // benchmark.
  fBoardBenchmark.clear();
  marketdata::TSecuritiesTable::TFloatingRate rate;
  // A floating-rate board fixes its benchmark: FilterBenchmark then lists that one alone, and the
  // combo is preset and locked below.
  if (securities && board && securities->IsFloatingRateBoard(board, rate)) fBoardBenchmark = rate.BenchmarkID;

  table::TVyxRecord* security = securities ? securities->Find(boardCode, PlValueText(fSecCode)) : nullptr;
  if (security) {
    edSecCode->setText(elements::RowText(security, PlText("SHORTNAME")));
    // The discount edit takes the security's decimals and price step. An unknown security leaves
    // both as they were.
    edDiscount->SetPrecision(securities->Decimals(security));
    edDiscount->SetIncrement(securities->MinStep(security, false));
    fSecCurrID = securities->cCurrencyID ? elements::RowText(security, securities->cCurrencyID) : QString();
  } else {
    edSecCode->setText(PlValueText(fSecCode));
    fSecCurrID.clear();
  }

  // The row may still be absent while the codes are loading; SettleCodesLoaded then sets the same
  // key again.
  lcSettleCode->SetKeyValue(fSettleCode);

  // The discount of REPO in the security belongs to its asset, which is not
  // the security code for every security (a pool, a depositary receipt).
  table::TVyxTable* assets = fStore ? fStore->Tables()->FindTable(PlText("ASSETS")) : nullptr;
  table::TVyxColumn* repoDiscount = assets ? assets->Columns()->Find(PlText("REPODISCOUNT")) : nullptr;
  if (repoDiscount && security && securities->cAsset) {
    const rtl::Variant asset = security->GetDataC(securities->cAsset);
    table::TVyxRecord* assetRow = elements::IsBlank(asset) ? nullptr : assets->Records()->Find({asset});
    const rtl::Variant discount = assetRow ? assetRow->GetDataC(repoDiscount) : rtl::Variant();
    // Only a discount that was found replaces the edit's content. A missing asset row or an empty
    // cell leaves the edit as it is.
    if (!elements::IsBlank(discount)) {
      if (table::VarIsFixed(discount))
        edDiscount->SetAsFixed(table::VarToFixed(discount));
      else
        edDiscount->PutValueOrClear(discount);
    }
  }

  // Refreshed only now, because FilterBenchmark depends on fBoardBenchmark and fSecCurrID, both
  // settled above. The key is set after the refresh, when its row can be in the list.
  if (fBenchmarksView) fBenchmarksView->Refresh();
  if (!fBoardBenchmark.isEmpty()) lcBenchmark->SetKeyValue(fBoardBenchmark);
  // The user may choose only where the board fixes no benchmark and bit 0x2 of the second word is
  // set. With no fixed benchmark, a word of 0x6 opens the combo and 0x4 keeps it locked.
  lcBenchmark->setEnabled(fBoardBenchmark.isEmpty() && (fOrderMethods2 & kPlBenchmarkOrderMethod) != 0);

  // Both limits stay empty until an answer arrives, so the "not defined" text means that an answer
  // brought no limit, not that one is awaited.
  edLimitLo->clear();
  edLimitHi->clear();
  if (codesState != marketdata::scLoading) QueryLimits();
}

void TdlgPriceLimit::FilterSettleCode(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  // Without an active filter no row is accepted, so the list stays empty instead of offering the
  // codes of other securities.
  Accept = fSettleCodeFilter && fSettleCodeFilter->Active() && fSettleCodeFilter->Match(Row);
}

// A benchmark fixed by the board is accepted alone; otherwise the security's currency decides, and
// with neither known nothing is listed. For a security in USD on a board without a fixed
// benchmark, just the rows whose currency reads USD pass.
void TdlgPriceLimit::FilterBenchmark(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  if (!fBenchmarks) {
    Accept = false;
  } else if (!fBoardBenchmark.isEmpty()) {
    Accept = fBenchmarks->cBenchmark && elements::RowText(Row, fBenchmarks->cBenchmark->Name()) == fBoardBenchmark;
  } else if (!fSecCurrID.isEmpty() && fBenchmarks->cCurrency) {
    Accept = elements::RowText(Row, fBenchmarks->cCurrency->Name()) == fSecCurrID;
  } else {
    Accept = false;
  }
}

void TdlgPriceLimit::UpdateSettleCodeFilter() {
  table::TVyxParams criteria;
  criteria.Put(PlText("SECBOARD"), fSecBoard);
  criteria.Put(PlText("SECCODE"), fSecCode);
  // A fixed-term code reads ISOPENREPO blank (or "N"), which the table keeps as
  // an empty cell that no blank value equals: unticked, every code but the
  // open-date ones is listed.
  table::TVyxParam* openRepo = criteria.Put(PlText("ISOPENREPO"), PlText("Y"));
  if (!OpenDateRepo->isChecked()) openRepo->SetRelation(table::prNE);
  if (fSettleCodeFilter) fSettleCodeFilter->Setup(&criteria);
  // Must follow Setup: the refresh tests the rows through FilterSettleCode, which has to see the
  // new criteria.
  if (fSettleCodesView) fSettleCodesView->Refresh();
}

// Finishes what Fill left open while the codes were loading. Both arguments are ignored, so the
// query goes out whatever they say.
void TdlgPriceLimit::SettleCodesLoaded(bool, table::TVyxParams*) {
  // The rows arrived after the view was made.
  if (fSettleCodesView) fSettleCodesView->Refresh();
  // A code picked in the meantime is kept; the one given to Fill is set only when no row is
  // current.
  if (lcSettleCode->CurrentRow() == nullptr) lcSettleCode->SetKeyValue(fSettleCode);
  QueryLimits();
}

void TdlgPriceLimit::QueryLimits() {
  table::TVyxRecord* codeRow = lcSettleCode->CurrentRow();
  // With no row chosen, the code given to Fill is sent, so a query is possible even when the list
  // is empty.
  const rtl::Variant settleCode = codeRow ? lcSettleCode->KeyValue() : fSettleCode;
  // A disabled edit or an invalid entry sends the discount as unassigned, not as 0.
  const rtl::Variant discount =
      edDiscount->isEnabled() && edDiscount->Valid() ? rtl::Variant(edDiscount->AsFixed()) : rtl::Variant();
  rtl::Variant repoTerm, openRepo;
  // The term comes from the chosen code's row, so both REPO values stay unassigned without one, as
  // they do on a board without REPO. With a row, the unticked box is sent as a single space, not
  // as "N".
  if (fIsRepo && codeRow) {
    repoTerm = codeRow->GetDataN(PlText("REPOTERM"));
    openRepo = OpenDateRepo->isChecked() ? PlText("Y") : PlText(" ");
  }
  const rtl::Variant benchmark = lcBenchmark->CurrentRow() ? lcBenchmark->KeyValue() : rtl::Variant();
  // The dialog may be closed before the answer comes.
  fLimits->Query(
      fSecBoard, fSecCode, settleCode, discount, repoTerm, openRepo, benchmark,
      [guard = QPointer<TdlgPriceLimit>(this)](void*, marketdata::TZarelParamedJob* Job) {
        // The guard turns null once the dialog is destroyed, so a late answer is dropped instead
        // of reaching freed memory.
        if (guard) guard->LimitsLoaded(Job);
      },
      0);
}

QString TdlgPriceLimit::LimitText(const rtl::Variant& Value, marketdata::TZarelParamedJob* Job) const {
  if (elements::IsBlank(Value)) return fNotDefined;
  // The cast gives null for a null facade as well as for one of another type. The limit is then
  // shown as plain text, without the price format.
  auto* manager = dynamic_cast<connection::TIvraManager*>(fFacade);
  table::TVyxParams* params = Job ? Job->Params() : nullptr;
  if (!manager || !params) return Value.ToString();
  // Board and security come from the job's own parameters, so the price is formatted for the
  // security that was asked about.
  return manager->FormatPrice(Value.ToDouble(), PlValueText(params->GetValue(PlText("SECBOARD"))),
                              PlValueText(params->GetValue(PlText("SECCODE"))));
}

void TdlgPriceLimit::LimitsLoaded(marketdata::TZarelParamedJob* Job) {
  // Must come first: the texts below are taken from Lower and Upper, which stand for this job only
  // after Get.
  fLimits->Get(Job);
  edLimitLo->setText(LimitText(fLimits->Lower, Job));
  edLimitHi->setText(LimitText(fLimits->Upper, Job));
}

void TdlgPriceLimit::lcSettleCodeChange() {
  if (!isVisible()) return;
  // Each change starts the 500 ms wait anew, so quick typing leads to one query. Changes at 0, 200
  // and 400 ms send a single query at about 900 ms.
  ChangeTimer->stop();
  ChangeTimer->start();
}

void TdlgPriceLimit::ChangeTimerTimer() {
  // The timer is not single-shot; without this stop it would send a query every 500 ms.
  ChangeTimer->stop();
  QueryLimits();
}

// The list is filtered anew before the delayed query is started. If no row is current when the
// timer fires, QueryLimits falls back to the code given to Fill.
void TdlgPriceLimit::OpenDateRepoClick() {
  UpdateSettleCodeFilter();
  lcSettleCodeChange();
}

void TdlgPriceLimit::lcSettleCodeDropDown() {
  table::TVyxView* view = lcSettleCode->ListSource();
  // The height is set at each opening because the tick box changes the number of rows. An empty or
  // missing list still asks for one line: 0 rows give 1, 7 rows give 7.
  lcSettleCode->SetDropDownCount(std::max(1, view ? view->Records()->Count() : 0));
}

// ---- TdlgTransSetFirmLimitExternalSec ----

TdlgTransSetFirmLimitExternalSec::TdlgTransSetFirmLimitExternalSec(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHB(Args) {
  setObjectName(PlText("dlgTransSetFirmLimitExternalSec"));
  SetCaption(PlText("Set External Firm Limit by Securities"));
  resize(388, 164);
  edDepAccID = new QLineEdit(this);
  edDepAccID->setObjectName(PlText("edDepAccID"));
  edDepAccID->setMaxLength(12);
  // In spite of the prefix, this and the next two are labels. They only display; GatherParams
  // sends the stored keys, not these texts.
  edSec = PlLabel(this, "edSec", "");
  edFirm = PlLabel(this, "edFirm", "");
  edFirmUse = PlLabel(this, "edFirmUse", "");
  neSellLimit = new controls::TZarelNumberEdit(this);
  neSellLimit->setObjectName(PlText("neSellLimit"));
  neSellLimit->SetFormat(controls::nefInteger);
  // Fifteen characters keep the quantity well inside 64 bits, whose largest signed value has 19
  // digits.
  neSellLimit->SetMaxLength(15);
  neSellLimit->SetOptions(controls::TNumberEditOptions{controls::neoNegativeAllowed});
  AllowBreach = new QCheckBox(PlText("The planned positions can break limits"), this);
  AllowBreach->setObjectName(PlText("AllowBreach"));
  auto* grid = new QGridLayout;  // owned by the dialog's layout
  int line = 0;
  for (auto [text, control] : std::initializer_list<std::pair<const char*, QWidget*>>{
           {"Depo account:", edDepAccID}, {"Security:", edSec}, {"Firm:", edFirm}, {"Category type:", edFirmUse},
           {"Sell limit:", neSellLimit}}) {
    auto* label = new QLabel(PlText(text), this);  // owned by the dialog
    label->setBuddy(control);
    grid->addWidget(label, line, 0);
    grid->addWidget(control, line++, 1);
  }
  // The five rows above leave line at 5, so the check box takes the sixth row, across both
  // columns.
  grid->addWidget(AllowBreach, line, 0, 1, 2);
  auto* buttons = new QVBoxLayout;  // owned by the dialog's layout
  buttons->addWidget(Ok());
  buttons->addWidget(Cancel());
  buttons->addStretch();
  auto* layout = new QHBoxLayout(this);  // owned by the dialog
  layout->addLayout(grid, 1);
  layout->addLayout(buttons);
  // Each call places its second control directly after its first, so the pairs have to be given in
  // the order of the chain.
  setTabOrder(edDepAccID, neSellLimit);
  setTabOrder(neSellLimit, AllowBreach);
  setTabOrder(AllowBreach, Ok());
  setTabOrder(Ok(), Cancel());
}

TdlgTransSetFirmLimitExternalSec::~TdlgTransSetFirmLimitExternalSec() = default;

void TdlgTransSetFirmLimitExternalSec::FormCreate() {
  // The base runs first, so that the settings below stand over any it makes.
  TdlgBaseHB::FormCreate();
  SetCloseOnSuccess(false);
  SetSaveLastUsedParams(false);
  SetTransactionName(PlText("OPR_HOLD_HLIMITS"));
}

void TdlgTransSetFirmLimitExternalSec::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  for (QWidget* text : std::initializer_list<QWidget*>{edSec, edFirm, edFirmUse}) PlBold(text);
  // A null Params and an absent name both read as an unassigned variant, so the dialog can also be
  // filled without parameters.
  auto param = [Params](const char* Name) {
    return Params && Params->Find(PlText(Name)) ? Params->GetValue(PlText(Name)) : rtl::Variant();
  };
  // Kept as they came, because the labels may show looked-up names that could not be sent back as
  // keys.
  fFirmId = param("FIRMID");
  fSecCode = param("SECCODE");
  fFirmUse = param("FIRMUSE");
  edSec->setText(PlHoldingsLookup("SECCODE", fSecCode));
  const foundation::THBProfile* profile = foundation::HBSettings() ? foundation::HBSettings()->Profile() : nullptr;
  // The firm appears by name only when the profile asks for names; without a profile its
  // identifier is shown. The security above is looked up in either case.
  edFirm->setText(profile && profile->NamesInsteadOfIds ? PlHoldingsLookup("FIRMID", fFirmId) : PlValueText(fFirmId));
  edFirmUse->setText(PlValueText(fFirmUse));
  transactions::DisplayNumberParam(neSellLimit, param("QTYLIMSELL"), false);
}

// Sends the three keys stored by DisplayParams with the entered values, so DisplayParams must have
// run before. The account goes as typed, even when empty, while an invalid sell limit puts no
// QTYLIMSELL here.
void TdlgTransSetFirmLimitExternalSec::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  Params->Put(PlText("DEPACCID"), edDepAccID->text());
  Params->Put(PlText("SECCODE"), fSecCode);
  Params->Put(PlText("FIRMID"), fFirmId);
  Params->Put(PlText("FIRMUSE"), fFirmUse);
  // A number of securities: 64-bit, never through a double.
  if (neSellLimit->Valid()) Params->Put(PlText("QTYLIMSELL"), rtl::Variant(neSellLimit->AsInteger()));
  Params->Put(PlText("ALLOWBREACHSELL"), AllowBreach->isChecked() ? PlText("Y") : PlText("N"));
}

void RegisterPriceLimitDialogs() {
  // The initialiser of this static runs on the first call alone, so calling the function again
  // does not register the dialog twice.
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgTransSetFirmLimitExternalSec>(
        PlText(TdlgTransSetFirmLimitExternalSec::kClassName));
    return true;
  }();
  (void)registered;
}

// ---- The information windows ----

TdlgIssuerConsLimits::TdlgIssuerConsLimits(QWidget* Owner) {
  setObjectName(PlText("dlgIssuerConsLimits"));
  SetCaption(PlText("Issuer Concentration Risks Limits"));
  // Owner is used as popup parent and is not passed to the base constructor; the unique_ptr in
  // ShowIssuerConcLimits destroys the window.
  SetPopupParent(Owner);
  resize(444, 116);
  BankAcc = PlLabel(this, "BankAcc", "${Bankacc} account:");
  lbBankAccVal = PlValue(this, "lbBankAccVal");
  FreeLimit = PlLabel(this, "FreeLimit", "Unified Limit with Issuer Concentration Risks:");
  lbFreelimitVal = PlValue(this, "lbFreelimitVal");
  Close = PlCloseButton(this, false);
  auto* grid = new QGridLayout;  // owned by the dialog's layout
  grid->addWidget(BankAcc, 0, 0);
  grid->addWidget(lbBankAccVal, 0, 1);
  grid->addWidget(FreeLimit, 1, 0);
  grid->addWidget(lbFreelimitVal, 1, 1);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addLayout(grid);
  layout->addStretch();
  layout->addLayout(PlButtonRow({Close}));
}

TdlgTrdAccInfo::TdlgTrdAccInfo(QWidget* Owner) {
  setObjectName(PlText("dlgTrdAccInfo"));
  SetCaption(PlText("Account Information"));
  SetPopupParent(Owner);
  resize(308, 304);
  // Makes one titled box with a row for each text and value. Box is a reference because the member
  // is assigned here, and the values come as addresses of the label members.
  auto group = [this](QGroupBox*& Box, const char* Name, const char* Title,
                      std::initializer_list<std::pair<const char*, QLabel**>> Lines) {
    Box = new QGroupBox(PlText(Title), this);  // owned by the dialog
    Box->setObjectName(PlText(Name));
    auto* grid = new QGridLayout(Box);  // owned by the group
    int line = 0;
    for (auto [text, value] : Lines) {
      grid->addWidget(new QLabel(PlText(text), Box), line, 0);  // owned by the group
      // The value labels were created with the dialog as parent; adding them to this grid makes
      // the box their parent.
      grid->addWidget(*value, line++, 1);
    }
  };
  // The value labels must exist before the group calls below, which read these members and put
  // them into the grids.
  lbAccountVal = PlValue(this, "lbAccountVal");
  lbDepaccVal = PlValue(this, "lbDepaccVal");
  lbSecVal = PlValue(this, "lbSecVal");
  lbOpenBalVal = PlValue(this, "lbOpenBalVal");
  lbCurrentVal = PlValue(this, "lbCurrentVal");
  lbPlannedBuyVal = PlValue(this, "lbPlannedBuyVal");
  lbPlannedSellVal = PlValue(this, "lbPlannedSellVal");
  lbPlanned = PlValue(this, "lbPlanned");
  lbPlannedBalance = PlValue(this, "lbPlannedBalance");
  group(Account, "Account", " Account / Security ",
        {{"Account:", &lbAccountVal}, {"Depo account:", &lbDepaccVal}, {"Security:", &lbSecVal}});
  group(Positions, "Positions", " Positions ",
        {{"Open balance:", &lbOpenBalVal},
         {"Current position:", &lbCurrentVal},
         {"Planned (buy):", &lbPlannedBuyVal},
         {"Planned (sell):", &lbPlannedSellVal},
         {"Planned:", &lbPlanned},
         {"Planned balance:", &lbPlannedBalance}});
  Close = PlCloseButton(this, false);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(Account);
  layout->addWidget(Positions);
  layout->addLayout(PlButtonRow({Close}));
}

// A missing store, table, account or row ends in the same warning, and no window is made. A blank
// account is not looked up at all.
void ShowIssuerConcLimits(QWidget* Owner, table::TVyxStore* Store, table::TVyxParams* Params) {
  table::TVyxTable* limits = Store ? Store->Tables()->FindTable(PlText("ISSUERCONCLIMITS")) : nullptr;
  const rtl::Variant bankAcc =
      Params && Params->Find(PlText("BANKACCID")) ? Params->GetValue(PlText("BANKACCID")) : rtl::Variant();
  table::TVyxRecord* row = limits && !elements::IsBlank(bankAcc) ? limits->Records()->Find({bankAcc}) : nullptr;
  if (!row) return PlWarnNotAvailable(Owner, "NoIssuerConcLimitsInfo");
  std::unique_ptr<TdlgIssuerConsLimits> dialog = forms::CreateForm<TdlgIssuerConsLimits>(Owner);
  PlBoldTagged(dialog.get());
  dialog->lbBankAccVal->setText(elements::RowText(row, PlText("BANKACCID")));
  dialog->lbFreelimitVal->setText(row->Format(PlText("FREELIMIT")));
  dialog->exec();
}

// The store is ignored: the row comes from the running positions module, found by firm, security
// and account. Without the module or its holdings table the user gets the same warning as for a
// missing row.
void ShowTrdAccInfo(QWidget* Owner, table::TVyxStore*, table::TVyxParams* Params) {
  auto param = [Params](const char* Name) {
    return Params && Params->Find(PlText(Name)) ? Params->GetValue(PlText(Name)) : rtl::Variant();
  };
  TmdlPositions* positions = TmdlPositions::Instance();
  risk::THoldingsTable* holdings = positions ? positions->Holdings() : nullptr;
  table::TVyxRecord* row = holdings && holdings->Table()
                               ? holdings->Find(param("FIRMID"), param("SECCODE"), param("ACCOUNT"))
                               : nullptr;
  if (!row) return PlWarnNotAvailable(Owner, "NoTrdAccInfo");
  std::unique_ptr<TdlgTrdAccInfo> dialog = forms::CreateForm<TdlgTrdAccInfo>(Owner);
  PlBoldTagged(dialog.get());
  dialog->lbSecVal->setText(PlHoldingsLookup("SECCODE", param("SECCODE")));
  dialog->lbAccountVal->setText(PlValueText(param("ACCOUNT")));
  // The depository account is read from the row found, while the security and the account above
  // come from the parameters.
  dialog->lbDepaccVal->setText(elements::RowText(row, PlText("DEPACCID")));
  table::TVyxTableColumnList* columns = row->Table()->Columns();
  // A column the table lacks gives an empty text in place of the designed "-", and Format is not
  // called for it.
  for (auto [column, value] : std::initializer_list<std::pair<const char*, QLabel*>>{
           {"OPENBAL", dialog->lbOpenBalVal},
           {"CURRENTPOS", dialog->lbCurrentVal},
           {"PLANNEDPOSBUY", dialog->lbPlannedBuyVal},
           {"PLANNEDPOSSELL", dialog->lbPlannedSellVal},
           {"PLANNED", dialog->lbPlanned},
           {"PLANBAL", dialog->lbPlannedBalance}})
    value->setText(columns->Find(PlText(column)) ? row->Format(PlText(column)) : QString());
  dialog->exec();
}

}  // namespace edition
