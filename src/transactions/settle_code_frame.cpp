/*
 * Offers the settlement codes of the dialog's current security in a combo and passes the chosen
 * code to the transaction parameters. Two views can feed the combo: vSettleCodes over the
 * exchange-wide table and vSecStlCodes over the security's own rows. A change of security sends a
 * request and then runs SetupCodeList, which picks the view and its filter by the state of the
 * store's answer; when the answer comes, SettleCodesLoaded runs it again and puts the user's
 * choice back. The row filters of both views end in FilterRecord. InitializeControls must come
 * before any list work, and FinalizeControls gives the views back.
 */
#include "transactions/settle_code_frame.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStyle>
#include <algorithm>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/utils/param_controls.h"
#include "forms/task_dialog.h"
#include "forms/toolbar_classes.h"
#include "foundation/settings/value_sets.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/delegate.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "transactions/frame_routines.h"
#include "transactions/repo_leg_frame.h"

namespace transactions {

namespace {

const QString kStlSecBoard = QStringLiteral("SECBOARD");
const QString kStlSecCode = QStringLiteral("SECCODE");
const QString kSettleCode = QStringLiteral("SETTLECODE");
const QString kTransfersOnly = QStringLiteral("TRANSFERSONLY");
const QString kByDateThenCode = QStringLiteral("SETTLEDATE,SETTLECODE");

// A missing code has three forms here: an empty variant, a Null, and a value whose text is empty.
bool CodeGiven(const rtl::Variant& V) { return !V.IsEmpty() && !V.IsNull() && !V.ToString().isEmpty(); }

QString NoSecSettleCodesText() {
  return foundation::Translator().Translate(QStringLiteral("TransElemSettleCode"), QStringLiteral("NoSecSettleCodes"),
                                            QStringLiteral("No settlement codes defined for security."));
}

}  // namespace

// Builds the label, the combo and the refresh button. The button starts disabled until
// SecurityChanged finds a security and a connection, and it takes no focus, so pressing it leaves
// the focus where it was.
TfrmTransElemSettleCode::TfrmTransElemSettleCode(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemSettleCode"));
  resize(270, 24);
  SettleCode = new QLabel(QStringLiteral("Settlement code:"), this);  // owned by the frame
  SettleCode->setObjectName(QStringLiteral("SettleCode"));
  SettleCode->setGeometry(0, 3, 90, 16);
  lcSettleCode = new controls::TVyxLookupCombo(this);  // owned by the frame
  lcSettleCode->setObjectName(QStringLiteral("lcSettleCode"));
  lcSettleCode->SetKeyField(QStringLiteral("SettleCode"));
  lcSettleCode->SetListFields(QStringLiteral("SettleCode;Description"));
  lcSettleCode->setMaxLength(12);
  lcSettleCode->SetSortable(true);
  lcSettleCode->SetStyle(controls::lcsDropDownList);
  lcSettleCode->setGeometry(92, 0, 154, 21);
  SettleCode->setBuddy(lcSettleCode);
  QuerySecSettleCodes = new forms::TTBXButton(this);  // owned by the frame
  QuerySecSettleCodes->setObjectName(QStringLiteral("QuerySecSettleCodes"));
  QuerySecSettleCodes->setFlat(true);
  QuerySecSettleCodes->ButtonStyle = forms::TButtonStyle::bsFlat;
  QuerySecSettleCodes->setFocusPolicy(Qt::NoFocus);
  QuerySecSettleCodes->setEnabled(false);
  QuerySecSettleCodes->setToolTip(QStringLiteral("Refresh valid settlement codes for chosen security"));
  QuerySecSettleCodes->setIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
  QuerySecSettleCodes->setGeometry(248, 0, 22, 21);

  lcSettleCode->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcSettleCodeChange(); };
  lcSettleCode->OnDropDown = [this](controls::TCustomVyxLookupCombo*) { lcSettleCodeDropDown(); };
  OnDoubleClick(lcSettleCode, [this] { lcSettleCodeDblClick(); });
  connect(QuerySecSettleCodes, &QPushButton::clicked, this, [this] { QuerySecSettleCodesClick(); });
  // With this default InputAccepted demands a code; rvAny lifts that.
  SetRequireValue(rvNotNull);
}

TfrmTransElemSettleCode::~TfrmTransElemSettleCode() = default;

// ---- Helpers ----

marketdata::ISecSettleCodes* TfrmTransElemSettleCode::Codes() const {
  // Asked anew at each use and null without a market, so callers test the result first.
  marketdata::TZarelIface* market = Dialog()->Market();
  return market ? market->SecSettleCodes().get() : nullptr;
}

table::TVyxTable* TfrmTransElemSettleCode::SettleCodesTable() const {
  TdlgBaseHB* dialog = Dialog();
  table::TVyxStore* store = dialog->Store();
  // The dialog's own store goes first; the manager's main store serves only a dialog without one.
  if (store == nullptr && dialog->Manager()) store = dialog->Manager()->MainStore();
  return store ? store->Tables()->GetTable(QStringLiteral("SETTLECODES")) : nullptr;
}

bool TfrmTransElemSettleCode::Connected() const {
  connection::TIvraManager* manager = Dialog()->Manager();
  return manager && manager->State() == marketdata::mcsConnected;
}

// In these two modes the combo's text is the value, not its key: GatherParams and InputAccepted
// branch on this.
bool TfrmTransElemSettleCode::Editable() const {
  const TDialogMode mode = Dialog()->Mode();
  return mode == dmAccept || mode == dmPacket;
}

int TfrmTransElemSettleCode::ListedCount() const {
  table::TVyxView* view = lcSettleCode->ListSource();
  return view ? view->Records()->Count() : 0;
}

// The key is set first and the match tested after, so on false the combo has already been given
// the unmatched key and the caller has to settle what it shows.
bool TfrmTransElemSettleCode::ChooseCode(const rtl::Variant& Code) {
  lcSettleCode->SetKeyValue(Code);
  return lcSettleCode->CurrentRow() != nullptr;
}

// FilterRecord asks fOnAccept for its rows, so a list already shown is filtered again. Before
// InitializeControls there is no list and the handler is only stored.
void TfrmTransElemSettleCode::SetOnAccept(const table::TVyxAcceptRecordEvent& Value) {
  fOnAccept = Value;
  if (table::TVyxView* view = lcSettleCode->ListSource()) view->Refresh();
}

// ---- Initialisation ----

void TfrmTransElemSettleCode::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  TdlgBaseHB* dialog = Dialog();
  // The REPO second-leg frame reads the REPO terms from the exchange-wide
  // list; without one the security's own rows are the list.
  TfrmTransElemRepo2* repoFrame = nullptr;
  dialog->FindFrame(repoFrame);
  fRepoTermFrame = repoFrame;
  // Adds its bit and leaves the dialog's other options, such as scfoShowAllIfNotDefined, as they
  // were set.
  if (fRepoTermFrame == nullptr) fOptions |= scfoUseSecSettleCodeSource;

  if (connection::TIvraManager* manager = dialog->Manager())
    manager->LoadTable(QStringLiteral("SETTLECODES"), nullptr, false, {}, marketdata::tltLoad, 0);
  marketdata::ISecSettleCodes* codes = Codes();
  fSecSettleCodes = codes ? codes->Table() : nullptr;
  // Exists only together with fSecSettleCodes, which is why SetupCodeList tests the table and then
  // uses the filter without a test.
  if (fSecSettleCodes) fSecStlCodeFilter = std::make_unique<table::TParamsFilter>(fSecSettleCodes);

  ValueSet = dialog->ValueSets() ? dialog->ValueSets()->GetSet(marketdata::vstSettleCodes) : nullptr;
  table::TVyxTable* settleCodes = SettleCodesTable();
  ValueSetColumn = settleCodes ? settleCodes->Columns()->Find(kSettleCode) : nullptr;

  if (settleCodes) {
    // The view is ordered by date and then code where the security's own rows are the source, so
    // that both lists of such a frame run in the same order.
    const QString order = (fOptions & scfoUseSecSettleCodeSource) ? kByDateThenCode : kSettleCode;
    // The frame owns this view and frees it in FinalizeControls.
    vSettleCodes =
        settleCodes->Select(order, QString(), rtl::MakeDelegate(this, &TfrmTransElemSettleCode::FilterCodeRow));
    lcSettleCode->SetListSource(vSettleCodes);
  }

  // Accepting a deal or filling a packet may name a code no list holds.
  if (Editable()) lcSettleCode->SetStyle(controls::lcsDropDown);
  // When a deal is accepted its code is shown but cannot be changed.
  SetEnabled(dialog->Mode() != dmAccept);
}

// The combo lets go of its list before the views are freed, or it would point at a freed one. The
// filter goes last because the delegate of vSecStlCodes uses it. With the pointers null, a late
// SetupCodeList returns at once.
void TfrmTransElemSettleCode::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  lcSettleCode->SetListSource(nullptr);
  if (vSecStlCodes) table::TVyxItem::Free(vSecStlCodes);
  if (vSettleCodes) table::TVyxItem::Free(vSettleCodes);
  vSecStlCodes = nullptr;
  vSettleCodes = nullptr;
  fSecStlCodeFilter.reset();
}

// ---- Lists ----

void TfrmTransElemSettleCode::SetupCodeList(table::TVyxRecord* SecRow) {
  if (vSettleCodes == nullptr) return;
  marketdata::ISecSettleCodes* codes = Codes();
  // Without a store or a security the state counts as not defined. The test of SecRow below then
  // keeps scfoShowAllIfNotDefined from opening the whole list when no security is chosen.
  const marketdata::TSettleCodesResult result =
      codes && SecRow ? codes->SettleCodesState(SecRow) : marketdata::scNotDefined;
  const bool wholeList = result == marketdata::scLoading ||
                         (result == marketdata::scNotDefined && SecRow && (fOptions & scfoShowAllIfNotDefined));
  vSettleCodes->SetOnAccept(wholeList ? rtl::MakeDelegate(this, &TfrmTransElemSettleCode::FilterCodeRow)
                                      : rtl::MakeDelegate(this, &TfrmTransElemSettleCode::FilterBySecurityCodes));

  table::TVyxView* list = vSettleCodes;
  if ((fOptions & scfoUseSecSettleCodeSource) && result != marketdata::scLoading && fSecSettleCodes) {
    TdlgBaseHB* dialog = Dialog();
    table::TVyxParams criteria;
    criteria.Put(kStlSecBoard, dialog->EffectiveBoard());
    criteria.Put(kStlSecCode, dialog->EffectiveSec());
    // Rows marked for transfers are left out unless fTransfersOnly is set; with it no criterion is
    // put and rows of either mark pass. A table without the column gets no criterion either.
    if (!fTransfersOnly && fSecSettleCodes->Columns()->Find(kTransfersOnly))
      criteria.Put(kTransfersOnly, QStringLiteral("N"));
    // The criteria must be in place before the Refresh or Select below, whose row filter matches
    // against them.
    fSecStlCodeFilter->Setup(&criteria);
    if (vSecStlCodes)
      vSecStlCodes->Refresh();
    else
      vSecStlCodes = fSecSettleCodes->Select(kByDateThenCode, QString(),
                                             rtl::MakeDelegate(this, &TfrmTransElemSettleCode::FilterSecurityCodeRow));
    list = vSecStlCodes;
  } else {
    vSettleCodes->Refresh();
  }
  // Keep the choice across the switch: the new list holds its own rows.
  const rtl::Variant chosen = lcSettleCode->KeyValue();
  if (lcSettleCode->ListSource() != list) {
    // The security's own rows carry no description: their date stands in.
    lcSettleCode->SetListSource(nullptr);
    lcSettleCode->SetListFields(list->Table()->Columns()->Find(QStringLiteral("Description"))
                                    ? QStringLiteral("SettleCode;Description")
                                    : QStringLiteral("SettleCode;SettleDate"));
    lcSettleCode->SetListSource(list);
    if (CodeGiven(chosen)) lcSettleCode->SetKeyValue(chosen);
  }

  // During initialisation DisplayParams supplies the code, so no choice is made for the user here.
  if (Dialog()->Initializing()) return;
  // A single row is chosen without asking. With several rows, or none, a key that matches no row
  // is cleared, except in the editable modes, where a code outside the list is allowed.
  if (ListedCount() == 1)
    lcSettleCode->SetKeyValue(list->Records()->GetItem(0)->GetDataN(kSettleCode));
  else if (lcSettleCode->CurrentRow() == nullptr && !Editable())
    lcSettleCode->SetKeyValue(rtl::Variant());
}

void TfrmTransElemSettleCode::FilterCodeRow(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  FilterRecord(this, Row, Accept);
}

// A row passes when the store knows its code for the effective board and security. The incoming
// Accept is overwritten, and a row refused here never reaches fOnAccept.
void TfrmTransElemSettleCode::FilterBySecurityCodes(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  marketdata::ISecSettleCodes* codes = Codes();
  TdlgBaseHB* dialog = Dialog();
  Accept = codes && codes->Available() &&
           codes->Find(dialog->EffectiveBoard(), dialog->EffectiveSec(), Row->GetDataN(kSettleCode)) != nullptr;
  if (Accept) FilterRecord(this, Row, Accept);
}

void TfrmTransElemSettleCode::FilterSecurityCodeRow(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = fSecStlCodeFilter && fSecStlCodeFilter->Match(Row);
  if (Accept) FilterRecord(this, Row, Accept);
}

// The dialog's handler is heard first and its refusal is final; the base filter sees only the rows
// it let through.
void TfrmTransElemSettleCode::FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept) {
  if (fOnAccept) {
    fOnAccept(lcSettleCode->ListSource(), Row, Accept);
    if (!Accept) return;
  }
  TfrmBaseTransElem::FilterRecord(Sender, Row, Accept);
}

// ---- Notifications ----

void TfrmTransElemSettleCode::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  QuerySecSettleCodes->setEnabled(isEnabled() && SecRow != nullptr && Connected());
  RequestSecurityCodes();
  SetupCodeList(Dialog()->EffectiveSecRow());
}

// Does nothing offline, without a store or without a security. The frame passes itself as
// observer, and the answer arrives in SettleCodesLoaded.
void TfrmTransElemSettleCode::RequestSecurityCodes() {
  if (!Connected()) return;
  marketdata::ISecSettleCodes* codes = Codes();
  table::TVyxRecord* secRow = Dialog()->EffectiveSecRow();
  if (codes && secRow) codes->RequestSettleCodes(secRow, this);
}

// The choice is saved before the store is reset, because a list rebuilt in the meantime can clear
// the combo's key. The reload flag makes SettleCodesLoaded report an empty result, which otherwise
// passes silently.
void TfrmTransElemSettleCode::QuerySecSettleCodesClick() {
  fSettleCodeReload = true;
  fSettleCodeValue = lcSettleCode->KeyValue();
  marketdata::ISecSettleCodes* codes = Codes();
  if (table::TVyxRecord* secRow = Dialog()->EffectiveSecRow(); codes && secRow) codes->ResetSettleCodes(secRow);
  RequestSecurityCodes();
}

void TfrmTransElemSettleCode::SettleCodesLoaded(bool Success, table::TVyxParams* Params) {
  TdlgBaseHB* dialog = Dialog();
  const QString board = dialog->EffectiveBoard();
  const QString sec = dialog->EffectiveSec();
  // The user may have moved to another security since the request. An answer for the earlier one
  // is dropped, and the saved choice and reload flag stay for the matching answer.
  if (Params == nullptr || Params->Get(kStlSecBoard).ToString() != board || Params->Get(kStlSecCode).ToString() != sec)
    return;
  if (Success) SetupCodeList(dialog->EffectiveSecRow());
  // Runs after a failed load too. SetupCodeList may have cleared the key, so the saved code is
  // tried again, and the combo is emptied if the list lacks it.
  if (CodeGiven(fSettleCodeValue)) {
    if (!ChooseCode(fSettleCodeValue)) lcSettleCode->SetKeyValue(rtl::Variant());
    fSettleCodeValue = rtl::Variant();
  }
  // Taken and cleared before the message opens, so that an answer handled while it is up does not
  // count as the same refresh.
  const bool reload = fSettleCodeReload;
  fSettleCodeReload = false;
  marketdata::ISecSettleCodes* codes = Codes();
  if (reload && (codes == nullptr || codes->SettleCodesState(board, sec) != marketdata::scFound))
    forms::TaskMessageDlgFor(dialog, NoSecSettleCodesText(), forms::mtWarning, {forms::mrClose}, 0, forms::mrClose,
                             nullptr, QString());
  else
    dialog->FrameChanged(this, lcSettleCode);
}

// Tries the value set's default for the board, then the only listed row. ClearWhenNone decides
// whether the combo is emptied when neither applies: DisplayParams asks for that, BoardChanged
// does not.
void TfrmTransElemSettleCode::SelectDefaultSettleCode(bool ClearWhenNone) {
  if (ValueSet) {
    const rtl::Variant candidate = ValueSet->GetDefault(Dialog()->CurrentBoard());
    if (CodeGiven(candidate) && ChooseCode(candidate)) return;
  }
  if (ListedCount() == 1)
    lcSettleCode->SetKeyValue(lcSettleCode->ListSource()->Records()->GetItem(0)->GetDataN(kSettleCode));
  else if (ClearWhenNone)
    lcSettleCode->SetKeyValue(rtl::Variant());
}

void TfrmTransElemSettleCode::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  if (!Dialog()->Initializing()) SelectDefaultSettleCode(false);
}

void TfrmTransElemSettleCode::ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) {
  TfrmBaseTransElem::ValueSetChanged(SetsUsed, ChangedSets);
  if (!ChangedSets.Contains(marketdata::vstSettleCodes)) return;
  if (vSettleCodes) vSettleCodes->Refresh();
  if (vSecStlCodes) vSecStlCodes->Refresh();
}

// ---- Parameters ----

void TfrmTransElemSettleCode::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  table::TVyxParam* p = Params ? Params->Find(kSettleCode) : nullptr;
  if (p == nullptr) {
    SelectDefaultSettleCode(true);
    return;
  }
  const rtl::Variant code = p->Value();
  if (ChooseCode(code)) return;
  TdlgBaseHB* dialog = Dialog();
  const QString board = dialog->CurrentBoard();
  table::TVyxTable* settleCodes = SettleCodesTable();
  // The value set is extended only when sets are in use, the board is known and neither the sets
  // nor their storage are read-only.
  if (!board.isEmpty() && dialog->ValueSetsUsed() && ValueSet && dialog->ValueSets() &&
      !dialog->ValueSets()->StorageReadOnly() &&
      !(dialog->ValueSets()->Storage() && dialog->ValueSets()->Storage()->ReadOnly()) && settleCodes) {
    marketdata::TValueList* list = ValueSet->GetList(board);
    // Find gives a row index, negative when absent, so only codes the exchange-wide table holds
    // enter the user's list.
    if (list && !list->Contains(code.ToString()) &&
        settleCodes->DefaultView()->Find(table::TVyxRowValues{code}) >= 0) {
      list->Include(code.ToString());
      dialog->ValueSets()->Changed();
      // The dialog may hear of the change later than now: the list takes the
      // code at once, so that it can be chosen.
      if (table::TVyxView* view = lcSettleCode->ListSource()) view->Refresh();
      // Can still fail, since the list may be limited to the security's codes; the text below is
      // then the last resort.
      if (ChooseCode(code)) return;
    }
  }
  // A code named by the deal being accepted or by the packet stays as passed.
  if (Editable()) lcSettleCode->setText(code.ToString());
}

void TfrmTransElemSettleCode::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Qt reports a frame as not visible while its dialog is hidden as well, so no code is put before
  // the dialog is shown.
  if (!isVisible()) return;
  if (Editable())
    Params->Put(kSettleCode, lcSettleCode->text().trimmed());
  else
    Params->Put(kSettleCode, lcSettleCode->KeyValue());
}

// Tests the same source that GatherParams reads, the trimmed text or the key. A hidden frame
// demands nothing, and a refusal by the base stands.
bool TfrmTransElemSettleCode::InputAccepted() {
  bool result = TfrmBaseTransElem::InputAccepted();
  if (result && isVisible() && RequireValue() != rvAny)
    result = Editable() ? !lcSettleCode->text().trimmed().isEmpty() : CodeGiven(lcSettleCode->KeyValue());
  return result;
}

// ---- Control events ----

void TfrmTransElemSettleCode::lcSettleCodeChange() { Dialog()->FrameChanged(this, lcSettleCode); }

void TfrmTransElemSettleCode::lcSettleCodeDropDown() {
  // Seven rows give a drop-down of seven lines and an empty list gives one, unless the combo sizes
  // itself.
  if (!lcSettleCode->AutoDropDownCount()) lcSettleCode->SetDropDownCount(std::max(1, ListedCount()));
}

void TfrmTransElemSettleCode::lcSettleCodeDblClick() {
  if (ValueSet) Dialog()->EditValueSet(ValueSet);
}

}  // namespace transactions
