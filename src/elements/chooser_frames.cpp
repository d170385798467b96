/*
 * Builds the lookup frames with which a transaction dialog picks securities, boards, assets and
 * currencies, and adds a settlement-date line to the inherited settlement-code frame. A lookup
 * frame gets its label and combo in the constructor; InitializeControls then requests table data
 * where needed and opens a view as the combo's list. DisplayParams moves a parameter into the
 * combo's key, GatherParams puts the choice back, and InputAccepted tells whether the choice
 * suffices. The frame owns the view and the combo only refers to it, so the list source is cleared
 * before the view is released, in FinalizeControls as in the destructors.
 */
#include "elements/chooser_frames.h"

#include <QLabel>
#include <QPalette>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "elements/firm_frames.h"
#include "elements/frame_helpers.h"
#include "foundation/application/base_utils.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference/settle_codes.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "transactions/main_window.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/security_frame.h"
#include "transactions/transaction_dialog.h"

namespace elements {

namespace {

// The first three names serve twice: as the key field of a lookup and as the default name of the
// parameter it fills.
const QString kChooserSecCode = QStringLiteral("SECCODE");
const QString kChooserBoardId = QStringLiteral("BOARDID");
const QString kChooserAsset = QStringLiteral("ASSET");
// Only a parameter name: the currency lookup itself is keyed by the ID column of its enumeration.
const QString kChooserCurrCode = QStringLiteral("CURRCODE");

// An unassigned key and a Null key both count as no choice.
bool ChooserKeyChosen(const rtl::Variant& Key) { return !Key.IsEmpty() && !Key.IsNull(); }

// The store the frames read the session's own tables from: the session's
// main store, else the dialog's.
table::TVyxStore* ChooserSessionStore(transactions::TdlgBaseHB* Dialog) {
  // Falls through to the dialog's store both when there is no manager and when the manager has no
  // main store yet.
  if (connection::TIvraManager* manager = Dialog->Manager())
    if (table::TVyxStore* store = manager->MainStore()) return store;
  return Dialog->Store();
}

table::TVyxTable* ChooserNeedTable(table::TVyxStore* Store, const QString& Name) { return Store->Tables()->GetTable(Name); }

// Asks for the table with an empty parameter set, so nothing narrows the request. Without a facade
// nothing is requested, and the frame lists whatever rows the table already holds.
void ChooserLoadWhole(transactions::TdlgBaseHB* Dialog, const QString& Table) {
  if (marketdata::IIvraFacade* facade = FrameFacade(Dialog)) {
    const table::TVyxParams none;
    facade->LoadTable(Table, &none, false, {}, marketdata::tltLoad, 0);
  }
}

// A parameter that is absent leaves the lookup's present key as it is; it does not clear the
// choice.
void ChooserShowKey(controls::TVyxLookupCombo* Lookup, table::TVyxParams* Params, const QString& Name) {
  if (Params && Params->Find(Name)) Lookup->SetKeyValue(Params->Get(Name));
}

// The market description may name its own table of unique securities; SECUNIQ is the fallback when
// there is no market or it has no such table.
QString ChooserSecUniqName(transactions::TdlgBaseHB* Dialog) {
  marketdata::TZarelIface* market = Dialog->Market();
  if (market && market->SecUniqTable()) return market->SecUniqTable()->Name();
  return QStringLiteral("SECUNIQ");
}

}  // namespace

bool RowOfDialogMarket(transactions::TdlgBaseHB* Dialog, table::TVyxRecord* Row) {
  QString marketId;
  if (!transactions::MarketIdOf(Dialog->GetMarketType(), marketId)) return true;
  return RowText(Row, QStringLiteral("SYS_MARKETID")) == marketId;
}

// ---- TfrmTransElemSecBoard ----

TfrmTransElemSecBoard::TfrmTransElemSecBoard(QWidget* Parent)
    : TfrmBaseTransElem(Parent), fParamName(kChooserSecCode), fBoardID(rtl::Variant::Null()) {
  setObjectName(QStringLiteral("frmTransElemSecBoard"));
  resize(320, 24);
  Sec = AddFrameLabel(this, "Sec", QStringLiteral("Security:"), {0, 3, 110, 16});
  lcSec = AddFrameLookup(this, "lcSec", kChooserSecCode, QStringLiteral("SHORTNAME;SECCODE"), controls::lcsDropDownList, 0,
                         {114, 0, 206, 21});
  Sec->setBuddy(lcSec);
  lcSec->SetSortable(true);
  SetRequireValue(transactions::rvNotNull);
}

// Members, fView among them, are destroyed before the QWidget base deletes the child combo.
// Clearing the list source here keeps the combo from pointing at a destroyed view in between.
TfrmTransElemSecBoard::~TfrmTransElemSecBoard() { lcSec->SetListSource(nullptr); }

void TfrmTransElemSecBoard::SetBoardID(const rtl::Variant& Value) {
  if (rtl::VarSameValue(Value, fBoardID)) return;
  fBoardID = Value;
  // Before InitializeControls the value is only stored; the first BuildList picks it up.
  if (fInitialized) BuildList();
}

void TfrmTransElemSecBoard::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  // Both tables are requested up front because BuildList loads nothing itself, and a later
  // SetBoardID may switch from one table to the other.
  ChooserLoadWhole(dialog, ChooserSecUniqName(dialog));
  ChooserLoadWhole(dialog, QStringLiteral("SECURITIES"));
  fInitialized = true;
  BuildList();
}

// Makes the view anew instead of refreshing it, since a change of board can change the table too.
// With a Null board the list comes from the unique-securities table; with a board "X" it comes
// from SECURITIES, cut down to the rows whose SECBOARD is "X".
void TfrmTransElemSecBoard::BuildList() {
  ++fBuildCount;
  lcSec->SetListSource(nullptr);
  fView.reset();
  transactions::TdlgBaseHB* dialog = Dialog();
  table::TVyxStore* store = ChooserSessionStore(dialog);
  const bool allBoards = fBoardID.IsNull();
  table::TVyxTable* securities =
      ChooserNeedTable(store, allBoards ? ChooserSecUniqName(dialog) : QStringLiteral("SECURITIES"));
  // A null column stands for "no board test" in the filter below. It belongs to the table chosen
  // just above, so it must not outlive this view.
  table::TVyxColumn* board = allBoards ? nullptr : securities->Columns()->GetName(QStringLiteral("SECBOARD"));
  // The first argument orders the rows by short name. The market test applies in both cases, so a
  // security of another market is left out even when all boards are listed.
  fView.reset(securities->SelectA(QStringLiteral("SHORTNAME"), QString(),
                                  [this, dialog, board](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                    Accept = (board == nullptr ||
                                              rtl::VarSameValue(fBoardID, Row->GetDataC(board))) &&
                                             RowOfDialogMarket(dialog, Row);
                                  }));
  lcSec->SetListSource(fView.get());
}

void TfrmTransElemSecBoard::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  lcSec->SetListSource(nullptr);
  fView.reset();
  // From here on SetBoardID only stores its value again, until the next InitializeControls.
  fInitialized = false;
}

void TfrmTransElemSecBoard::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  ChooserShowKey(lcSec, Params, fParamName);
}

void TfrmTransElemSecBoard::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // The key is written without a test, so the parameter is put even when nothing is chosen.
  Params->Put(fParamName, lcSec->KeyValue());
}

bool TfrmTransElemSecBoard::InputAccepted() {
  // With rvAny an empty choice passes; the constructor's rvNotNull demands a key.
  return RequireValue() == transactions::rvAny || ChooserKeyChosen(lcSec->KeyValue());
}

// ---- TfrmTransElemBoard ----

TfrmTransElemBoard::TfrmTransElemBoard(QWidget* Parent)
    : TfrmBaseTransElem(Parent), fParamName(kChooserBoardId), fOrderMethods(std::make_unique<foundation::TMasks>()) {
  setObjectName(QStringLiteral("frmTransElemBoard"));
  resize(320, 24);
  Board = AddFrameLabel(this, "Board", QStringLiteral("Board:"), {0, 3, 110, 16});
  lcBoard = AddFrameLookup(this, "lcBoard", kChooserBoardId, QStringLiteral("BOARDNAME;BOARDID"), controls::lcsDropDownList, 0,
                           {114, 0, 206, 21});
  Board->setBuddy(lcBoard);
  lcBoard->SetSortable(true);
  SetRequireValue(transactions::rvNotNull);
  fOrderMethods->OnUpdate = [this](foundation::TMasks&) {
    // The masks may be set before the view exists. InitializeControls applies them then, because
    // Listed reads the collection each time it tests a row.
    if (!fView) return;
    fView->Refresh();
    lcBoard->SetDropDownCount(lcBoard->DropDownCount());
  };
}

// fView is declared after fOrderMethods and so is destroyed before it. With the callback cleared
// first, an update raised while the masks go away cannot reach the destroyed view.
TfrmTransElemBoard::~TfrmTransElemBoard() {
  fOrderMethods->OnUpdate = nullptr;
  lcBoard->SetListSource(nullptr);
}

// The row test of the view, run when the view is filled and again on the refresh that follows a
// change of the masks. A board must pass the masks, if there are any, and then the market test.
bool TfrmTransElemBoard::Listed(table::TVyxRecord* Row) const {
  transactions::TdlgBaseHB* dialog = Dialog();
  if (fOrderMethods->Count() > 0) {
    marketdata::TZarelIface* market = dialog->Market();
    marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
    // Without a market or its arithmetic the word is 0, and the masks are still matched against
    // that 0; the board is not simply let through.
    const uint32_t methods = math ? math->GetBoardOrderMethods(Row, 0) : 0;
    if (!fOrderMethods->Match(methods)) return false;
  }
  return RowOfDialogMarket(dialog, Row);
}

void TfrmTransElemBoard::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  ChooserLoadWhole(dialog, QStringLiteral("BOARDS"));
  table::TVyxTable* boards = DialogTable(dialog, "BOARDS");
  fView.reset(boards->SelectA(QStringLiteral("BOARDNAME"), QString(),
                              [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) { Accept = Listed(Row); }));
  lcBoard->SetListSource(fView.get());
}

void TfrmTransElemBoard::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  lcBoard->SetListSource(nullptr);
  fView.reset();
}

void TfrmTransElemBoard::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  ChooserShowKey(lcBoard, Params, fParamName);
}

void TfrmTransElemBoard::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  Params->Put(fParamName, lcBoard->KeyValue());
}

bool TfrmTransElemBoard::InputAccepted() {
  return RequireValue() == transactions::rvAny || ChooserKeyChosen(lcBoard->KeyValue());
}

// ---- TfrmTransElemSettleCodeA ----

TfrmTransElemSettleCodeA::TfrmTransElemSettleCodeA(QWidget* Parent) : TfrmTransElemSettleCode(Parent) {
  setObjectName(QStringLiteral("frmTransElemSettleCodeA"));
  resize(320, 40);
  // One caption holds two patterns split by the bar: "Settlement date: %s" for a single date and
  // "Settl. date: %s / %s" for two. InitializeControls takes them apart.
  SettleDate = new QLabel(QStringLiteral("Settlement date: %s|Settl. date: %s / %s"), this);
  SettleDate->setObjectName(QStringLiteral("SettleDate"));
  SettleDate->setGeometry(0, 23, 320, 16);
}

TfrmTransElemSettleCodeA::~TfrmTransElemSettleCodeA() = default;

void TfrmTransElemSettleCodeA::InitializeColors() {
  TfrmTransElemSettleCode::InitializeColors();
  // Works on a copy of the label's palette, so only the text colour changes and the other roles
  // stay.
  QPalette palette = SettleDate->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(transactions::InfoLabelColor()));
  SettleDate->setPalette(palette);
}

void TfrmTransElemSettleCodeA::InitializeControls() {
  TfrmTransElemSettleCode::InitializeControls();
  // The designed caption carries both patterns; the line itself starts empty.
  if (!SettleDate->text().isEmpty()) {
    // The patterns must be read before the label is cleared below, as the caption is their only
    // source.
    fSpotPattern = foundation::HintPart(SettleDate->text(), false);
    fSwapPattern = foundation::HintPart(SettleDate->text(), true);
  }
  SettleDate->clear();
}

void TfrmTransElemSettleCodeA::AfterDisplayParams() {
  TfrmTransElemSettleCode::AfterDisplayParams();
  UpdateSettleDate();
}

void TfrmTransElemSettleCodeA::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  // The inherited step goes first, so the date is worked out from the code lookup as that step
  // leaves it.
  TfrmTransElemSettleCode::SecurityChanged(SecRow, OrderMethods);
  UpdateSettleDate();
}

void TfrmTransElemSettleCodeA::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmTransElemSettleCode::FrameChanged(Frame, Control);
  // The cast gives null when there is no term frame or it is of another type; then only the
  // frame's own code lookup triggers an update.
  auto* repo = dynamic_cast<transactions::TfrmTransElemRepo2*>(RepoTermFrame());
  if (Control == lcSettleCode || (repo && Control == repo->lcTerm)) UpdateSettleDate();
}

void TfrmTransElemSettleCodeA::UpdateSettleDate() {
  transactions::TdlgBaseHB* dialog = Dialog();
  // While the dialog is initializing the line is left untouched.
  if (dialog->Initializing()) return;
  table::TVyxRecord* secRow = dialog->EffectiveSecRow();
  // The mere presence of a term frame selects the REPO way, even if no term is chosen yet; the
  // line is then empty instead of falling back to the plain date.
  SettleDate->setText(RepoTermFrame() ? RepoSettleDate(secRow) : PlainSettleDate(secRow));
}

// Finds the settlement-code row by board, security, code and term, and shows one of its two dates.
// If a part of that key, the table, the row or the date is missing, the result is an empty text,
// which blanks the line.
QString TfrmTransElemSettleCodeA::RepoSettleDate(table::TVyxRecord* SecRow) const {
  auto* repo = dynamic_cast<transactions::TfrmTransElemRepo2*>(RepoTermFrame());
  bool ok = false;
  const rtl::Variant termValue = repo ? repo->lcTerm->KeyValue() : rtl::Variant();
  // ok turns true only if a chosen term parses as a whole number, so the single test below covers
  // a missing frame, no term and bad text alike. A term " 7 " gives 7, "7D" leaves ok false, and 0
  // is accepted.
  const int term = ChooserKeyChosen(termValue) ? termValue.ToString().trimmed().toInt(&ok) : 0;
  const rtl::Variant code = lcSettleCode->KeyValue();
  if (!ok || term < 0 || SecRow == nullptr || !ChooserKeyChosen(code)) return QString();
  transactions::TdlgBaseHB* dialog = Dialog();
  marketdata::TZarelIface* market = dialog->Market();
  marketdata::ISecSettleCodes* codes = market ? market->SecSettleCodes().get() : nullptr;
  // An unavailable or still empty table blanks the line before a search is tried.
  if (!codes || !codes->Available() || codes->Table()->Records()->Count() == 0) return QString();
  table::TVyxRecord* row = codes->Find(dialog->EffectiveBoard(), dialog->EffectiveSec(), code, term);
  if (!row) return QString();
  const QString field = fSecondLegSettleDate ? QStringLiteral("SETTLEDATE2") : QStringLiteral("SETTLEDATE");
  const rtl::Variant date = row->GetDataN(field);
  if (!ChooserKeyChosen(date)) return QString();
  // A single date is shown for either leg, hence the one-date pattern.
  return rtl::Format(fSpotPattern, rtl::DateToStr(date.ToDateTime()));
}

// Takes the date from the row of the chosen code itself, with no search by board or term. Unlike
// the REPO way, a missing date leaves a gap in the pattern and does not blank the line.
QString TfrmTransElemSettleCodeA::PlainSettleDate(table::TVyxRecord* SecRow) const {
  table::TVyxRecord* codeRow = lcSettleCode->CurrentRow();
  if (codeRow == nullptr) return QString();
  const rtl::Variant d1 = codeRow->GetDataN(QStringLiteral("SETTLEDATE"));
  const QString first = ChooserKeyChosen(d1) ? rtl::DateToStr(d1.ToDateTime()) : QString();
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  // Instrument type 'W' shows two dates: the first from the code's row, the second from
  // SETTLEDATE1 of the security. Without a security or a main window the one-date pattern is used.
  if (SecRow && main && main->GetInstrumentType(SecRow) == u'W') {
    const rtl::Variant d2 = SecRow->GetDataN(QStringLiteral("SETTLEDATE1"));
    return rtl::Format(fSwapPattern, first, ChooserKeyChosen(d2) ? rtl::DateToStr(d2.ToDateTime()) : QString());
  }
  return rtl::Format(fSpotPattern, first);
}

// ---- TfrmTransElemAsset ----

TfrmTransElemAsset::TfrmTransElemAsset(QWidget* Parent)
    : TfrmBaseTransElem(Parent), fParamName(kChooserAsset), fAssetFilter(std::make_unique<table::TVyxParams>()) {
  setObjectName(QStringLiteral("frmTransElemAsset"));
  resize(320, 24);
  Asset = AddFrameLabel(this, "Asset", QStringLiteral("Asset:"), {0, 3, 110, 16});
  lcAsset = AddFrameLookup(this, "lcAsset", kChooserAsset, QStringLiteral("SHORTNAME;ASSET"), controls::lcsDropDownList, 0,
                           {114, 0, 206, 21});
  Asset->setBuddy(lcAsset);
  lcAsset->SetSortable(true);
  lcAsset->SetAutoDropDownCount(true);
  // FindDialog: the list is released while the dialog is being destroyed too.
  lcAsset->OnChange = [this](controls::TCustomVyxLookupCombo*) {
    if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, lcAsset);
  };
  // Each change to the filter parameters reaches AssetFilterChanged, so callers need only edit
  // AssetFilter().
  fAssetFilter->AppendHandler(table::TCollectionEvent(this, &TfrmTransElemAsset::AssetFilterChanged));
}

TfrmTransElemAsset::~TfrmTransElemAsset() {
  // fAssetFilter is destroyed after fView and fFilter. Were the handler still attached, an event
  // raised by the parameters on their way out would touch members already gone.
  fAssetFilter->RemoveHandler(table::TCollectionEvent(this, &TfrmTransElemAsset::AssetFilterChanged));
  lcAsset->SetListSource(nullptr);
}

void TfrmTransElemAsset::AssetFilterChanged(rtl::TCollection*, rtl::TCollectionItem*) {
  // No filter exists before InitializeControls or after FinalizeControls. The change is not lost,
  // since InitializeControls sets the filter up from the same parameters.
  if (!fFilter) return;
  // The filter must take in the new tests before the refresh, because the view's row test asks it
  // about each row.
  fFilter->Setup(fAssetFilter.get());
  if (fView) fView->Refresh();
}

void TfrmTransElemAsset::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  table::TVyxStore* store = dialog->Store();
  // RISK_ASSETS is preferred where the store has it; otherwise ASSETS is listed. The load below
  // and the filter both follow the table picked here.
  table::TVyxTable* assets = store->Tables()->FindTable(QStringLiteral("RISK_ASSETS"));
  if (!assets) assets = DialogTable(dialog, "ASSETS");
  ChooserLoadWhole(dialog, assets->Name());
  fFilter = std::make_unique<table::TParamsFilter>(assets);
  // Set up before the view is made, so that its first pass already applies the tests.
  fFilter->Setup(fAssetFilter.get());
  fView.reset(assets->SelectA(kChooserAsset, QString(), [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
    // With no active test every asset is listed. Unlike the security and board frames, this one
    // does not check the row's market.
    Accept = !fFilter || !fFilter->Active() || fFilter->Match(Row);
  }));
  lcAsset->SetListSource(fView.get());
}

void TfrmTransElemAsset::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  lcAsset->SetListSource(nullptr);
  // The view goes before the filter that its row test reads.
  fView.reset();
  fFilter.reset();
}

void TfrmTransElemAsset::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  ChooserShowKey(lcAsset, Params, fParamName);
}

void TfrmTransElemAsset::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  Params->Put(fParamName, lcAsset->KeyValue());
}

// RequireValue is not consulted: an asset must be chosen in any case.
bool TfrmTransElemAsset::InputAccepted() { return ChooserKeyChosen(lcAsset->KeyValue()); }

// ---- TfrmTransElemPoolAssets ----

TfrmTransElemPoolAssets::TfrmTransElemPoolAssets(QWidget* Parent)
    : TfrmBaseTransElem(Parent), fParamName(QStringLiteral("LSECCODE")) {
  setObjectName(QStringLiteral("frmTransElemPoolAssets"));
  resize(320, 24);
  PoolAssets = AddFrameLabel(this, "PoolAssets", QStringLiteral("Basket assets:"), {0, 3, 110, 16});
  // The lookup is keyed by ASSET, while the chosen code travels under the parameter name LSECCODE
  // unless SetParamName changes it.
  lcPoolAssets = AddFrameLookup(this, "lcPoolAssets", kChooserAsset, QStringLiteral("ASSET.TEXT;ASSET"),
                                controls::lcsDropDownList, 0, {114, 0, 206, 21});
  PoolAssets->setBuddy(lcPoolAssets);
  lcPoolAssets->SetSortable(true);
  lcPoolAssets->SetAutoDropDownCount(true);
  lcPoolAssets->OnChange = [this](controls::TCustomVyxLookupCombo*) { Dialog()->FrameChanged(this, lcPoolAssets); };
  SetRequireValue(transactions::rvNotNull);
}

TfrmTransElemPoolAssets::~TfrmTransElemPoolAssets() { lcPoolAssets->SetListSource(nullptr); }

void TfrmTransElemPoolAssets::SetPoolID(const QString& Value) {
  if (Value == fPoolID) return;
  fPoolID = Value;
  // A refresh is enough here: the row test compares with fPoolID at the time it runs, and the
  // table stays the same.
  if (fView) fView->Refresh();
  EvaluateEnabled();
}

void TfrmTransElemPoolAssets::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  fPoolAssetTable = dialog->Store()->Tables()->FindTable(QStringLiteral("GCPOOLASSET"));
  // A store without GCPOOLASSET is allowed: the lookup then has no list, and Chosen cannot find a
  // row.
  if (fPoolAssetTable) {
    ChooserLoadWhole(dialog, fPoolAssetTable->Name());
    // The column is looked up once here, so the row test need not search for it by name on each
    // row.
    cPoolID = fPoolAssetTable->Columns()->GetName(QStringLiteral("GCPOOLID"));
    // A description that gives the pool's assets no names (the simulated
    // market's) lists and orders them by their codes.
    const QString names = QStringLiteral("ASSET.TEXT");
    const bool named = fPoolAssetTable->Columns()->Find(names) != nullptr;
    // The designed list fields include ASSET.TEXT, which this table lacks, so they are replaced
    // before the view is attached.
    if (!named) lcPoolAssets->SetListFields(kChooserAsset);
    fView.reset(fPoolAssetTable->SelectA(named ? names : kChooserAsset, QString(),
                                         [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                           Accept = RowText(Row, cPoolID) == fPoolID;
                                         }));
    lcPoolAssets->SetListSource(fView.get());
  }
  EvaluateEnabled();
}

void TfrmTransElemPoolAssets::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  lcPoolAssets->SetListSource(nullptr);
  fView.reset();
  // Both pointers are borrowed from the store's table and are dropped together with the view that
  // uses them.
  fPoolAssetTable = nullptr;
  cPoolID = nullptr;
}

void TfrmTransElemPoolAssets::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  // Runs after the inherited step so that the narrower rule of this frame has the last word.
  EvaluateEnabled();
}

void TfrmTransElemPoolAssets::EvaluateEnabled() {
  // All three conditions must hold. fDirection starts at 0, so the frame stays hidden until
  // BuySellChanged brings 'B'; with 'B' and pool "P1" it shows, and a change to 'S' or to an empty
  // pool hides it again.
  const bool on = FrameEnabled() && fDirection == u'B' && !fPoolID.isEmpty();
  PoolAssets->setEnabled(on);
  lcPoolAssets->setEnabled(on);
  setVisible(on);
}

// Asks for a current row and not just a key, and a disabled lookup counts as no choice even if it
// still has a row.
bool TfrmTransElemPoolAssets::Chosen() const {
  return lcPoolAssets->isEnabled() && lcPoolAssets->CurrentRow() != nullptr;
}

table::TVyxRecord* TfrmTransElemPoolAssets::PoolSecRow() const {
  if (!Chosen()) return nullptr;
  transactions::TdlgBaseHB* dialog = Dialog();
  marketdata::TZarelIface* market = dialog->Market();
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  // The asset's code is used as a security code on the dialog's current board; without a market or
  // its arithmetic there is no row.
  return math ? math->FindSecurity(dialog->CurrentBoard(), lcPoolAssets->KeyValue().ToString()) : nullptr;
}

void TfrmTransElemPoolAssets::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // Unlike the other frames, an absent parameter clears the lookup here, so an asset from an
  // earlier display does not linger.
  lcPoolAssets->SetKeyValue(Params && Params->Find(fParamName) ? Params->Get(fParamName) : rtl::Variant());
}

void TfrmTransElemPoolAssets::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Without a choice nothing is put, so a value already present under this name stays as it was.
  if (Chosen()) Params->Put(fParamName, lcPoolAssets->KeyValue());
}

bool TfrmTransElemPoolAssets::InputAccepted() {
  // Only an enabled lookup can hold the input back; for a sale or without a pool the frame asks
  // for nothing.
  if (lcPoolAssets->isEnabled() && RequireValue() != transactions::rvAny && lcPoolAssets->CurrentRow() == nullptr)
    return false;
  return TfrmBaseTransElem::InputAccepted();
}

void TfrmTransElemPoolAssets::BuySellChanged(char16_t Direction) {
  TfrmBaseTransElem::BuySellChanged(Direction);
  // The direction is stored first because EvaluateEnabled reads it.
  fDirection = Direction;
  EvaluateEnabled();
  // Reported although the user did not touch the lookup: enabling or disabling it can change what
  // PoolSecRow returns, and the dialog must take that into account.
  Dialog()->FrameChanged(this, lcPoolAssets);
}

// ---- TfrmTransElemCurrency ----

TfrmTransElemCurrency::TfrmTransElemCurrency(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemCurrency"));
  resize(320, 24);
  Currency = AddFrameLabel(this, "Currency", QStringLiteral("Currency code:"), {0, 3, 110, 16});
  lcCurrency = AddFrameLookup(this, "lcCurrency", QStringLiteral("ID"), QStringLiteral("ID;DESCRIPTION"),
                              controls::lcsDropDownList, 0, {114, 0, 206, 21});
  Currency->setBuddy(lcCurrency);
  lcCurrency->SetSortable(true);
  lcCurrency->SetColumnsHeader(false);
}

TfrmTransElemCurrency::~TfrmTransElemCurrency() { lcCurrency->SetListSource(nullptr); }

void TfrmTransElemCurrency::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  // The enumeration is held locally: nothing to load.
  table::TVyxTable* codes = DialogTable(Dialog(), "ENUM_CURRCODE");
  fView.reset(codes->Select(QString(), QString(), {}, true));
  lcCurrency->SetListSource(fView.get());
  // Run once more so that the rule on the dialog's mode is applied to the filled lookup.
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemCurrency::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  lcCurrency->SetListSource(nullptr);
  fView.reset();
}

void TfrmTransElemCurrency::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  // Here the dialog's mode decides, not the Enabled argument: the frame is enabled in every mode
  // but dmAccept.
  SetEnabled(Dialog()->Mode() != transactions::dmAccept);
}

void TfrmTransElemCurrency::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  ChooserShowKey(lcCurrency, Params, kChooserCurrCode);
}

void TfrmTransElemCurrency::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Sent also when none is chosen, as an unassigned value.
  const rtl::Variant key = lcCurrency->KeyValue();
  // A Null key is turned into an unassigned one, whereas the security, board and asset frames pass
  // their key on as it is.
  Params->Put(kChooserCurrCode, ChooserKeyChosen(key) ? key : rtl::Variant());
}

// A currency is demanded whatever RequireValue says, although GatherParams itself copes with none.
bool TfrmTransElemCurrency::InputAccepted() { return ChooserKeyChosen(lcCurrency->KeyValue()); }

}  // namespace elements
