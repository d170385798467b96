/*
 * Implements the order-entry frames for counterparty account, match reference, comment and bank
 * account. The three with a lookup share one life cycle: InitializeControls selects a view over a
 * dialog table and gives it to the lookup, DisplayParams and GatherParams move the value between
 * parameters and control, and FinalizeControls detaches the view before freeing it. The account
 * and match reference views are filtered by the current board, so they are refreshed before a new
 * selection is made. The account view also depends on the counterparty firm, which arrives from
 * another frame through FrameChanged.
 */
#include "elements/reference_frames.h"

#include <QLabel>
#include <QLineEdit>

#include "controls/edit/lookup_combo.h"
#include "elements/account_rules.h"
#include "elements/frame_helpers.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/main_window.h"

namespace elements {

namespace {

// A lookup's typed or chosen text, the value that is sent.
QString LookupText(controls::TVyxLookupCombo* Lookup) { return Lookup->text(); }

// An empty value adds no parameter at all, and one already present under that name is not touched.
void AddWhenFilled(table::TVyxParams* Params, const QString& Name, const QString& Value) {
  if (!Value.isEmpty()) Params->Put(Name, Value);
}

// A row without a board is valid on every board. For board "A", rows with "" and "A" pass and a
// row with "B" does not. Both filters reject an empty current board before calling this.
bool OnBoard(table::TVyxRecord* Row, table::TVyxColumn* SecBoard, const QString& Board) {
  const QString rowBoard = RowText(Row, SecBoard);
  return rowBoard.isEmpty() || rowBoard == Board;
}

}  // namespace

// ---- TfrmTransElemCpTrdAcc ----

TfrmTransElemCpTrdAcc::TfrmTransElemCpTrdAcc(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemCpTrdAcc"));
  resize(329, 27);
  CpTrdAcc = AddFrameLabel(this, "CpTrdAcc", QStringLiteral("Cpty. account:"), {8, 6, 110, 16});
  lcCpTrdAcc = AddFrameLookup(this, "lcCpTrdAcc", QStringLiteral("ACCOUNT"), QStringLiteral("ACCOUNT"),
                              controls::lcsDropDown, 12, {124, 3, 197, 21});
  lcCpTrdAcc->SetColumnsHeader(false);
  lcCpTrdAcc->SetSortable(true);
}

TfrmTransElemCpTrdAcc::~TfrmTransElemCpTrdAcc() = default;

void TfrmTransElemCpTrdAcc::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  // Without value sets in the dialog ValueSet is not assigned here, and the later uses test it for
  // null.
  if (marketdata::TValueSets* sets = dialog->ValueSets()) ValueSet = sets->GetSet(marketdata::vstCpTrdAccs);
  table::TVyxTable* table = DialogTable(dialog, "SYS_CPTRDACC");
  // The columns are resolved before Select because the filter handed to it reads them for each
  // row.
  cSecBoard = static_cast<table::TVyxColumn*>(table->Columns()->ItemByName(QStringLiteral("SECBOARD")));
  cFirmID = static_cast<table::TVyxColumn*>(table->Columns()->ItemByName(QStringLiteral("FIRMID")));
  cAccount = static_cast<table::TVyxColumn*>(table->Columns()->ItemByName(QStringLiteral("ACCOUNT")));
  // fAccounts owns the view and the lookup only borrows it, which fixes the release order in
  // FinalizeControls.
  fAccounts.reset(table->Select(QStringLiteral("ACCOUNT"), QString(),
                                rtl::MakeDelegate(this, &TfrmTransElemCpTrdAcc::FilterCpAccount)));
  lcCpTrdAcc->SetListSource(fAccounts.get());
  UpdateEnabledState(FrameEnabled());
}

// The list stays empty until both a board and a counterparty firm are known. A row must then fit
// both, and a null ValueList means no further restriction.
void TfrmTransElemCpTrdAcc::FilterCpAccount(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  const QString board = Dialog()->CurrentBoard();
  // The value set's entries join the firm and the account with a tab, so a
  // remembered account of another firm never lets this firm's through.
  Accept = !board.isEmpty() && !fCurrentCpFirm.isEmpty() && OnBoard(Row, cSecBoard, board) &&
           RowText(Row, cFirmID) == fCurrentCpFirm &&
           (ValueList == nullptr || ValueList->Contains(fCurrentCpFirm + QLatin1Char('\t') + RowText(Row, cAccount)));
}

// An unchanged firm returns early, which keeps an account the user has already entered. Otherwise
// the view is refreshed first, so SelectSingleRow counts the rows of the new firm.
void TfrmTransElemCpTrdAcc::SetCurrentCpFirm(const QString& Value) {
  if (Value == fCurrentCpFirm) return;
  fCurrentCpFirm = Value;
  if (fAccounts) fAccounts->Refresh();
  // While the dialog is initializing the choice is left alone; DisplayParams makes it from the
  // parameters.
  if (!Dialog()->Initializing()) SelectSingleRow();
}

// Picks the account only when there is no doubt: one row is selected, while none or several clear
// the lookup, so an account of the previous firm or board does not remain.
void TfrmTransElemCpTrdAcc::SelectSingleRow() {
  if (ViewCount(fAccounts.get()) == 1)
    lcCpTrdAcc->SetKeyValue(RowText(fAccounts->Records()->GetItem(0), cAccount));
  else
    lcCpTrdAcc->SetKeyValue(rtl::Variant());
}

void TfrmTransElemCpTrdAcc::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // The counterparty-firm frame names its lookup lcCpFirm.
  auto* firm = dynamic_cast<controls::TVyxLookupCombo*>(Control);
  // The firm frame is recognised by class name and object name as strings, so renaming either one
  // breaks the link without a compile error. A control that is not a lookup gives a null firm and
  // is ignored.
  if (Frame && Frame != this && firm && firm->objectName() == QLatin1String("lcCpFirm") &&
      Frame->inherits("elements::TfrmTransElemCpFirm"))
    SetCurrentCpFirm(RowText(firm->CurrentRow(), QStringLiteral("FIRMID")));
}

void TfrmTransElemCpTrdAcc::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  if (fAccounts) fAccounts->Refresh();
  if (!Dialog()->Initializing()) SelectSingleRow();
}

// Only the list is filtered again, and only when this frame's own set has changed; the chosen
// account is not reselected.
void TfrmTransElemCpTrdAcc::ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) {
  TfrmBaseTransElem::ValueSetChanged(SetsUsed, ChangedSets);
  if (ValueSet && ChangedSets.Contains(ValueSet->Id()) && fAccounts) fAccounts->Refresh();
}

void TfrmTransElemCpTrdAcc::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // The parameter's presence decides, not its content: an empty CPACCOUNT is still shown as given,
  // and only a missing one lets the single row be chosen.
  if (Params && Params->Find(QStringLiteral("CPACCOUNT"))) {
    const QString account = ParamText(Params, QStringLiteral("CPACCOUNT"));
    lcCpTrdAcc->SetKeyValue(account);
    // An account of no listed row stays as typed text.
    if (lcCpTrdAcc->text() != account) lcCpTrdAcc->setText(account);
  } else {
    SelectSingleRow();
  }
}

void TfrmTransElemCpTrdAcc::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  AddWhenFilled(Params, QStringLiteral("CPACCOUNT"), LookupText(lcCpTrdAcc));
}

// The account is mandatory, but any text will do: one typed by hand that is in no listed row is
// accepted.
bool TfrmTransElemCpTrdAcc::InputAccepted() {
  return TfrmBaseTransElem::InputAccepted() && !LookupText(lcCpTrdAcc).isEmpty();
}

void TfrmTransElemCpTrdAcc::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  const transactions::TDialogMode mode = Dialog()->Mode();
  // Editing is possible in the enter and packet modes only. FrameEnabled is read after the base
  // call, so it reflects the new state.
  SetEnabled(FrameEnabled() && (mode == transactions::dmEnter || mode == transactions::dmPacket));
}

void TfrmTransElemCpTrdAcc::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  // The lookup holds a plain pointer to the view, so it must let go before the view is freed.
  lcCpTrdAcc->SetListSource(nullptr);
  fAccounts.reset();
}

// ---- TfrmTransElemMatchRef ----

TfrmTransElemMatchRef::TfrmTransElemMatchRef(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemMatchRef"));
  resize(329, 27);
  MatchRef = AddFrameLabel(this, "MatchRef", QStringLiteral("Match ref.:"), {8, 6, 110, 16});
  lcMatchRef = AddFrameLookup(this, "lcMatchRef", QStringLiteral("MATCHREF"), QStringLiteral("MATCHREF"),
                              controls::lcsDropDown, 10, {124, 3, 197, 21});
  lcMatchRef->SetColumnsHeader(false);
}

TfrmTransElemMatchRef::~TfrmTransElemMatchRef() = default;

void TfrmTransElemMatchRef::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  if (marketdata::TValueSets* sets = dialog->ValueSets()) ValueSet = sets->GetSet(marketdata::vstMatchRefs);
  table::TVyxTable* table = DialogTable(dialog, "SYS_MATCHREFS");
  cSecBoard = static_cast<table::TVyxColumn*>(table->Columns()->ItemByName(QStringLiteral("SECBOARD")));
  ValueSetColumn = static_cast<table::TVyxColumn*>(table->Columns()->ItemByName(QStringLiteral("MATCHREF")));
  fRefs.reset(table->Select(QStringLiteral("MATCHREF"), QString(),
                            rtl::MakeDelegate(this, &TfrmTransElemMatchRef::FilterMatchRef)));
  lcMatchRef->SetListSource(fRefs.get());
  UpdateEnabledState(FrameEnabled());
}

// The board test comes first, and only rows that pass it go to FilterRecord, which has the last
// word through Accept.
void TfrmTransElemMatchRef::FilterMatchRef(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  const QString board = Dialog()->CurrentBoard();
  Accept = !board.isEmpty() && OnBoard(Row, cSecBoard, board);
  if (Accept) FilterRecord(this, Row, Accept);
}

// Collects what ChooseDefault needs: the value set's default for the board, a test whether the
// view holds it, and the only row's value. With one row, "only" is its MATCHREF; with none or two
// it is an empty variant.
void TfrmTransElemMatchRef::SelectDefault(bool ClearIfNone) {
  const rtl::Variant candidate = ValueSet ? ValueSet->GetDefault(Dialog()->CurrentBoard()) : rtl::Variant();
  const int count = ViewCount(fRefs.get());
  const rtl::Variant only =
      count == 1 ? rtl::Variant(RowText(fRefs->Records()->GetItem(0), ValueSetColumn)) : rtl::Variant();
  const TDefaultChoice choice = ChooseDefault(
      candidate, [this](const rtl::Variant& V) { return ViewHoldsKey(fRefs.get(), ValueSetColumn, V.ToString()); },
      count, only, ClearIfNone);
  // A result that is neither choose nor clear leaves the lookup as it was.
  if (choice.Kind == TDefaultChoice::dcChoose)
    lcMatchRef->SetKeyValue(choice.Value);
  else if (choice.Kind == TDefaultChoice::dcClear)
    lcMatchRef->SetKeyValue(rtl::Variant());
}

void TfrmTransElemMatchRef::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  if (fRefs) fRefs->Refresh();
  // A board change does not ask for clearing when there is no default, unlike DisplayParams, which
  // passes true so that the text of an earlier transaction can be removed.
  if (!Dialog()->Initializing()) SelectDefault(false);
}

void TfrmTransElemMatchRef::ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) {
  TfrmBaseTransElem::ValueSetChanged(SetsUsed, ChangedSets);
  if (ValueSet && ChangedSets.Contains(ValueSet->Id()) && fRefs) fRefs->Refresh();
}

void TfrmTransElemMatchRef::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  if (Params && Params->Find(QStringLiteral("MATCHREF"))) {
    const QString ref = ParamText(Params, QStringLiteral("MATCHREF"));
    lcMatchRef->SetKeyValue(ref);
    // A reference that is not in the list is still shown, as typed text, and GatherParams sends it
    // from there.
    if (lcMatchRef->text() != ref) lcMatchRef->setText(ref);
  } else {
    SelectDefault(true);
  }
}

void TfrmTransElemMatchRef::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  AddWhenFilled(Params, QStringLiteral("MATCHREF"), LookupText(lcMatchRef));
}

void TfrmTransElemMatchRef::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  // Open in every mode but dmAccept, which is wider than the account frame with its two modes.
  SetEnabled(FrameEnabled() && Dialog()->Mode() != transactions::dmAccept);
}

void TfrmTransElemMatchRef::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  // Detached first, for the same reason as the account view.
  lcMatchRef->SetListSource(nullptr);
  fRefs.reset();
}

// ---- TfrmTransElemBrokerRef ----

TfrmTransElemBrokerRef::TfrmTransElemBrokerRef(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemBrokerRef"));
  resize(329, 27);
  BrokerRef = AddFrameLabel(this, "BrokerRef", QStringLiteral("Comments:"), {8, 6, 110, 16});
  edRef = AddFrameEdit(this, "edRef", kBrokerRefLength, {124, 3, 197, 21});
}

TfrmTransElemBrokerRef::~TfrmTransElemBrokerRef() = default;

// The field is rewritten at each display, whereas the bank account frame keeps its selection when
// its parameter is missing.
void TfrmTransElemBrokerRef::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  edRef->setText(ParamText(Params, QStringLiteral("BROKERREF")));
}

void TfrmTransElemBrokerRef::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Sent untrimmed: the blanks of a comment are the user's.
  AddWhenFilled(Params, QStringLiteral("BROKERREF"), edRef->text());
}

// ---- TfrmTransElemBankAcc ----

TfrmTransElemBankAcc::TfrmTransElemBankAcc(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemBankAcc"));
  resize(329, 27);
  BankAcc = AddFrameLabel(this, "BankAcc", ExpandBankAcc(QStringLiteral("${Bankacc} account:")), {8, 6, 110, 16});
  // This lookup is a pure list, so the frame works with the selected row and its key and not with
  // typed text.
  lcBankAcc = AddFrameLookup(this, "lcBankAcc", QStringLiteral("BANKACCID"), QStringLiteral("BANKACCID"),
                             controls::lcsDropDownList, 0, {124, 3, 197, 21});
  lcBankAcc->SetSortable(true);
  // FindDialog: the list is released while the dialog is being destroyed too.
  lcBankAcc->OnChange = [this](controls::TCustomVyxLookupCombo*) {
    // Tells the dialog, and through it the other frames, that another bank account was chosen.
    // Without a dialog the change is dropped.
    if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, lcBankAcc);
  };
}

TfrmTransElemBankAcc::~TfrmTransElemBankAcc() = default;

// Without a main window the user counts as an ordinary one.
bool TfrmTransElemBankAcc::IsAdministrator() const {
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  return main && main->IsAdministrator();
}

void TfrmTransElemBankAcc::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  table::TVyxTable* table = DialogTable(Dialog(), "BANKACC");
  // Administrators see whose account it is; the others its type and
  // description, as far as the table has them.
  QString fields = QStringLiteral("BankAccID");
  if (IsAdministrator()) {
    fields += QStringLiteral(";FirmID.TEXT;FirmID");
  } else {
    // The optional columns are tested one by one, so a table with only Description gives
    // "BankAccID;Description".
    if (table->Columns()->Find(QStringLiteral("BankAccType"))) fields += QStringLiteral(";BankAccType.Text");
    if (table->Columns()->Find(QStringLiteral("Description"))) fields += QStringLiteral(";Description");
  }
  fBankAccs.reset(table->Select(QStringLiteral("BANKACCID"), QString()));
  lcBankAcc->SetListSource(fBankAccs.get());
  lcBankAcc->SetListFields(fields);
  // The drop-down length comes from the number of rows, so the view must be selected before this.
  lcBankAcc->SetDropDownCount(DropDownCount(ViewCount(fBankAccs.get())));
}

// The firm is taken from the selected row; with no selection the result is an empty variant.
rtl::Variant TfrmTransElemBankAcc::CurrentFirmID() const {
  table::TVyxRecord* row = lcBankAcc->CurrentRow();
  return row ? row->GetDataN(QStringLiteral("FIRMID")) : rtl::Variant();
}

void TfrmTransElemBankAcc::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // A missing parameter leaves the current selection in place, and no default is chosen.
  if (Params && Params->Find(QStringLiteral("BANKACCID")))
    lcBankAcc->SetKeyValue(Params->Get(QStringLiteral("BANKACCID")));
}

void TfrmTransElemBankAcc::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // The key is put even when nothing is selected, unlike the texts of the other frames.
  // InputAccepted is the check that asks for a selected row.
  Params->Put(QStringLiteral("BANKACCID"), lcBankAcc->KeyValue());
}

bool TfrmTransElemBankAcc::InputAccepted() {
  return TfrmBaseTransElem::InputAccepted() && lcBankAcc->CurrentRow() != nullptr;
}

void TfrmTransElemBankAcc::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  // Releasing the list can raise OnChange, so the handler may run during this call.
  lcBankAcc->SetListSource(nullptr);
  fBankAccs.reset();
}

}  // namespace elements
