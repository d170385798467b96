/*
 * Lets a transaction dialog pick the trading account it books to, and edits the tag, currency and
 * settlement account of a bank-account position. The account frame first resolves its firm, table
 * and columns, then opens a filtered view of TRDACC that feeds the lookup. Displayed values,
 * defaults and hook answers end as a key set on that lookup, which GatherParams reads back.
 * Changes of firm, level or filter text re-run the view's filter; another firm's accounts may
 * first have to be loaded, and a value displayed meanwhile waits for the load to report back.
 */
#include "elements/account_frames.h"

#include "elements/frame_helpers.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transaction_dialog.h"

namespace elements {

// Read in Loaded, which InitializeControls runs once for a frame, so turning it on later does not
// reach frames that are already loaded.
bool ShowClearingBankAccID = false;
TfrmTransElemTrdAcc::TGetDefaultAccountEvent TfrmTransElemTrdAcc::OnGetDefaultAccount;
TfrmTransElemTrdAcc::TGetDefaultSecAccountEvent TfrmTransElemTrdAcc::OnGetDefaultSecAccount;

namespace {

const QString kTrdAcc = QStringLiteral("TRDACC");
const QString kTrdAccId = QStringLiteral("TRDACCID");
const QString kFirmId = QStringLiteral("FIRMID");
const QString kClearingBankAccId = QStringLiteral("CLEARINGBANKACCID");

}  // namespace

// ---- TfrmTransElemTrdAcc ----

TfrmTransElemTrdAcc::TfrmTransElemTrdAcc(QWidget* Parent)
    : TfrmBaseTransElem(Parent),
      FTrdAccName(QStringLiteral("ACCOUNT")),
      fClearPosCodePrompt(QStringLiteral("Clearing ${bankacc} account:")) {
  // With rvNotNull as the starting requirement, InputAccepted refuses an empty account until a
  // dialog relaxes it to rvAny.
  setObjectName(QStringLiteral("frmTransElemTrdAcc"));
  SetRequireValue(transactions::rvNotNull);
  resize(329, 70);
  TrdAccBox = new QGroupBox(this);  // owned by the frame
  TrdAccBox->setObjectName(QStringLiteral("TrdAccBox"));
  TrdAccBox->setGeometry(0, 0, 329, 70);
  TrdAcc = AddFrameLabel(TrdAccBox, "TrdAcc", QStringLiteral("Trading account:"), {8, 16, 100, 16});
  lcTrdAcc = new controls::TVyxLookupCombo(TrdAccBox);  // owned by the box
  lcTrdAcc->setObjectName(QStringLiteral("lcTrdAcc"));
  lcTrdAcc->setGeometry(124, 13, 197, 21);
  lcTrdAcc->SetKeyField(kTrdAccId);
  lcTrdAcc->SetListFields(QStringLiteral("TRDACCID;DESCRIPTION"));
  lcTrdAcc->setMaxLength(12);
  lcTrdAcc->SetSortable(true);
  lcTrdAcc->SetStyle(controls::lcsDropDownList);
  // The handler goes through the virtual lcTrdAccChange, so a derived frame that overrides it also
  // receives the lookup's changes.
  lcTrdAcc->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcTrdAccChange(); };
  PosCode = AddFrameLabel(TrdAccBox, "PosCode", ExpandBankAcc(QStringLiteral("${Bankacc} account:")), {8, 44, 110, 16});
  edPosCode = AddFrameEdit(TrdAccBox, "edPosCode", 32767, {124, 41, 197, 21});
  edPosCode->setReadOnly(true);
  edPosCode->setEnabled(false);
  // Stands in the same place as edPosCode and takes over its display when a dialog hides the edit;
  // InitializeControls makes that switch.
  lbPosCode = AddFrameLabel(TrdAccBox, "lbPosCode", QString(), {124, 44, 197, 16});
  lbPosCode->hide();
}

TfrmTransElemTrdAcc::~TfrmTransElemTrdAcc() = default;

// The dialog's manager is preferred, so the accounts come through the same connection as the
// dialog; the program-wide facade serves dialogs without one.
marketdata::IIvraFacade* TfrmTransElemTrdAcc::Facade() const {
  if (connection::TIvraManager* manager = Dialog()->Manager()) return manager;
  return marketdata::IvraFacade();
}

// Empty when the dialog has no manager. SetFirmID compares against this to decide whether a firm's
// accounts need a load of their own.
QString TfrmTransElemTrdAcc::UserFirmID() const {
  connection::TIvraManager* manager = Dialog()->Manager();
  return manager ? manager->FirmID() : QString();
}

void TfrmTransElemTrdAcc::Loaded() {
  // A firm given through SetFirmID before the controls were initialized wins over the user's own,
  // even if it was given as an empty string.
  if (!fFirmIDSet) fFirmID = UserFirmID();
  table::TVyxStore* store = Dialog()->Store();
  fTrdAccTable = store ? store->Tables()->FindTable(kTrdAcc) : nullptr;
  // Both the switch and the column are needed: a TRDACC without CLEARINGBANKACCID falls back to
  // BANKACCID, and lcTrdAccChange then reads that column.
  if (ShowClearingBankAccID && fTrdAccTable && fTrdAccTable->Columns()->Find(kClearingBankAccId)) {
    fPosCodeName = kClearingBankAccId;
    ApplyClearingLayout();
  } else {
    fPosCodeName = QStringLiteral("BANKACCID");
  }
  fLoadedDone = true;
}

void TfrmTransElemTrdAcc::ApplyClearingLayout() {
  // The clearing prompt is longer: it wraps into two lines, starting higher
  // so that it stays centred on the display beside it.
  QWidget* display = lbPosCode->isVisibleTo(TrdAccBox) ? static_cast<QWidget*>(lbPosCode) : edPosCode;
  // With the constructor's geometry, the label at 8,44 sized 110x16 beside a display at 124 moves
  // to top 38, is 124 - 4 - 8 = 112 wide and 29 high.
  const QRect designed = PosCode->geometry();
  PosCode->setWordWrap(true);
  PosCode->setGeometry(designed.left(), designed.top() - 6, display->geometry().left() - 4 - designed.left(),
                       designed.height() + 13);
  // Both labels start at 8 as constructed, so the wrapped prompt is set one point smaller; a
  // layout that has moved either label sideways keeps the full font size.
  if (PosCode->geometry().left() == TrdAcc->geometry().left()) {
    QFont font = PosCode->font();
    font.setPointSizeF(font.pointSizeF() - 1);
    PosCode->setFont(font);
  }
  PosCode->setText(ExpandBankAcc(fClearPosCodePrompt));
}

void TfrmTransElemTrdAcc::InitializeControls() {
  // Must come first: the table, the firm and fPosCodeName used below are all set in Loaded.
  if (!fLoadedDone) Loaded();
  TfrmBaseTransElem::InitializeControls();
  if (marketdata::IIvraFacade* facade = Facade()) {
    const table::TVyxParams none;
    facade->LoadTable(kTrdAcc, &none, true, {}, marketdata::tltLoad, 0);
  }
  // The value set is taken before the view is opened, because the filter that runs during Select
  // includes the base frame's FilterRecord.
  if (marketdata::TValueSets* sets = Dialog()->ValueSets()) ValueSet = sets->GetSet(marketdata::vstTrdAccs);
  if (fTrdAccTable) {
    cTrdAccID = fTrdAccTable->Columns()->Find(kTrdAccId);
    cFirstLevel = fTrdAccTable->Columns()->Find(QStringLiteral("FIRSTLEVEL"));
    cFirmID = fTrdAccTable->Columns()->Find(kFirmId);
    ValueSetColumn = cTrdAccID;
    UpdateFirmFilter();
    fAccounts.reset(fTrdAccTable->Select(QStringLiteral("TRDACCID,FIRMID"), fTrdAccFilter,
                                         rtl::MakeDelegate(this, &TfrmTransElemTrdAcc::FilterAccount)));
    lcTrdAcc->SetListSource(fAccounts.get());
    // The bank account field can only be added here, since its name is settled in Loaded; normally
    // the list becomes TRDACCID;DESCRIPTION;BANKACCID.
    lcTrdAcc->SetListFields(QStringLiteral("TRDACCID;DESCRIPTION;") + fPosCodeName);
    lcTrdAcc->SetDropDownCount(DropDownCount(ListedCount()));
  }
  if (edPosCode->isHidden()) lbPosCode->show();
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemTrdAcc::UpdateFirmFilter() {
  // The firm criterion is read in FilterAccount; a changed firm re-runs it.
}

// Decides row by row what the lookup lists, and so what IsListed and ListedCount see. The tests
// run from firm to base filter to level, and TrdAccOnAccept is asked last, so it can only narrow
// the list further. A table without FIRMID skips the firm test, and a row with a null FIRSTLEVEL
// passes any level.
void TfrmTransElemTrdAcc::FilterAccount(table::TVyxView* View, table::TVyxRecord* Row, bool& Accept) {
  Accept = cFirmID == nullptr || Row->GetDataC(cFirmID).ToString() == fFirmID;
  if (Accept) FilterRecord(this, Row, Accept);
  if (Accept && cFirstLevel && !Row->GetIsNullC(cFirstLevel))
    Accept = PassesTrdAccLevel(fTrdAccLevel, Row->GetDataC(cFirstLevel));
  if (Accept && TrdAccOnAccept) TrdAccOnAccept(View, Row, Accept);
}

int TfrmTransElemTrdAcc::ListedCount() const { return fAccounts ? fAccounts->Records()->Count() : 0; }

// Compares keys as text over the filtered rows, so an account that exists in TRDACC but belongs to
// another firm or level counts as not listed.
bool TfrmTransElemTrdAcc::IsListed(const rtl::Variant& Account) const {
  if (!fAccounts || Account.IsNull() || Account.IsEmpty()) return false;
  const QString id = Account.ToString();
  table::TVyxViewRecords* rows = fAccounts->Records();
  for (int i = 0; i < rows->Count(); ++i)
    if (rows->GetItem(i)->GetDataC(cTrdAccID).ToString() == id) return true;
  return false;
}

marketdata::TValueList* TfrmTransElemTrdAcc::BoardList() const {
  return ValueSet ? ValueSet->GetList(Dialog()->CurrentBoard()) : nullptr;
}

void TfrmTransElemTrdAcc::SetTrdAccFilter(const QString& Value) {
  if (Value == fTrdAccFilter) return;
  fTrdAccFilter = Value;
  UpdateTrdAccFilter();
}

void TfrmTransElemTrdAcc::SetTrdAccLevel(TTrdAccLevel Value) {
  if (Value == fTrdAccLevel) return;
  fTrdAccLevel = Value;
  UpdateTrdAccFilter();
}

// Call it after anything FilterAccount reads has changed. If the filter text is the same, setting
// it again would not be enough for a new firm or level, hence the Refresh. Before
// InitializeControls there is no view and the call does nothing; the view picks up the current
// values when it is opened.
void TfrmTransElemTrdAcc::UpdateTrdAccFilter() {
  if (!fAccounts) return;
  if (fAccounts->Filter() != fTrdAccFilter)
    fAccounts->SetFilter(fTrdAccFilter);
  else
    fAccounts->Refresh();
  lcTrdAcc->SetDropDownCount(DropDownCount(ListedCount()));
}

// Switches the list to another firm. A firm other than the user's has its accounts requested when
// the frame is loaded and the facade connected, and the list is refiltered when that load reports
// back. In the other cases refiltering is immediate, which before loading merely remembers the
// firm. FirmChanged runs in both cases, possibly before the accounts have arrived.
void TfrmTransElemTrdAcc::SetFirmID(const QString& Value) {
  fFirmIDSet = true;
  if (Value == fFirmID) return;
  fFirmID = Value;
  UpdateFirmFilter();
  marketdata::IIvraFacade* facade = fLoadedDone ? Facade() : nullptr;
  if (!Value.isEmpty() && Value != UserFirmID() && facade && facade->State() == marketdata::mcsConnected) {
    // Counted before the request goes out, so the count is already right whenever the report
    // comes, and ShowAccount holds values back from here on.
    ++fLoadLevel;
    table::TVyxParams params;
    params.Add(kFirmId, Value);
    // The dialog may be closed before the load completes; the guarded pointer turns null then and
    // the report is dropped.
    QPointer<TfrmTransElemTrdAcc> self(this);
    facade->LoadTable(
        kTrdAcc, &params, true,
        [self](void*, marketdata::TZarelParamedJob*) {
          // Every load reports back once, failed or not, and counts down
          // then: a failed load must not hold a displayed account for ever.
          if (self) self->AccountsLoaded(true);
        },
        marketdata::tltLoad, 0);
  } else {
    UpdateTrdAccFilter();
  }
  FirmChanged();
}

// Overlapping loads are counted: after two firm changes fLoadLevel is 2, the first report takes it
// to 1 and only refilters, the second takes it to 0 and shows the held value. If nothing was
// displayed meanwhile, the held value is empty and ShowAccount goes for the default account.
void TfrmTransElemTrdAcc::AccountsLoaded(bool Done) {
  UpdateTrdAccFilter();
  if (fLoadLevel > 0 && Done) {
    --fLoadLevel;
    if (fLoadLevel == 0) {
      // Copied and cleared before showing, so an old account cannot resurface after a later load.
      const rtl::Variant value = fLoadValue;
      fLoadValue = rtl::Variant();
      ShowAccount(value);
    }
  }
}

// An account that is not listed is offered to AdoptValue, along with a test whether TRDACC holds
// it at all. If it is adopted, the list is refiltered before the key is set; if not, the lookup
// keeps what it showed. During a load only the latest value is kept.
void TfrmTransElemTrdAcc::ShowAccount(const rtl::Variant& Value) {
  if (fLoadLevel >= 1) {
    fLoadValue = Value;
    return;
  }
  if (Value.IsNull() || Value.IsEmpty()) {
    SelectDefaultAccount(true);
    return;
  }
  if (IsListed(Value)) {
    lcTrdAcc->SetKeyValue(Value);
    return;
  }
  transactions::TdlgBaseHB* dialog = Dialog();
  const auto holds = [this](const QString& Account) { return TableHoldsKey(fTrdAccTable, cTrdAccID, Account); };
  if (AdoptValue(dialog->ValueSets(), ValueSet, dialog->CurrentBoard(), dialog->ValueSetsUsed(), Value.ToString(),
                 holds)) {
    UpdateTrdAccFilter();
    lcTrdAcc->SetKeyValue(Value);
  }
}

// The first source with an answer wins: the value set's default for the board, then the board
// hook, then the security hook. With FNoDefaults set the lookup is left untouched, even when
// ClearWhenNone is true.
void TfrmTransElemTrdAcc::SelectDefaultAccount(bool ClearWhenNone) {
  if (FNoDefaults) return;
  transactions::TdlgBaseHB* dialog = Dialog();
  rtl::Variant candidate = ValueSet ? ValueSet->GetDefault(dialog->CurrentBoard()) : rtl::Variant();
  const auto none = [](const rtl::Variant& V) { return V.IsNull() || V.IsEmpty() || V.ToString().isEmpty(); };
  if (none(candidate) && OnGetDefaultAccount) OnGetDefaultAccount(dialog->CurrentBoard(), fFirmID, candidate);
  if (none(candidate) && OnGetDefaultSecAccount) OnGetDefaultSecAccount(fFirmID, dialog->CurrentSecRow(), candidate);
  SelectAccount(candidate, ClearWhenNone);
}

// Hands ChooseDefault the candidate, the number of listed accounts and, when exactly one is
// listed, that account. An outcome other than choose or clear leaves the present selection alone.
void TfrmTransElemTrdAcc::SelectAccount(const rtl::Variant& Account, bool ClearWhenNone) {
  const int count = ListedCount();
  const rtl::Variant only = count == 1 ? fAccounts->Records()->GetItem(0)->GetDataC(cTrdAccID) : rtl::Variant();
  const TDefaultChoice choice = ChooseDefault(
      Account, [this](const rtl::Variant& V) { return IsListed(V); }, count, only, ClearWhenNone);
  if (choice.Kind == TDefaultChoice::dcChoose)
    lcTrdAcc->SetKeyValue(choice.Value);
  else if (choice.Kind == TDefaultChoice::dcClear)
    lcTrdAcc->SetKeyValue(rtl::Variant::Null());
}

// Asks just the security hook; without an answer the account already chosen stays, so changing the
// security does not fall back to the board's default.
void TfrmTransElemTrdAcc::SelectSecurityAccount() {
  if (!OnGetDefaultSecAccount) return;
  rtl::Variant account;
  OnGetDefaultSecAccount(fFirmID, Dialog()->CurrentSecRow(), account);
  if (!account.IsNull() && !account.IsEmpty()) SelectAccount(account, false);
}

void TfrmTransElemTrdAcc::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  // During initialization the account is left to DisplayParams. Later, passing false keeps a board
  // without a default from asking for the lookup to be cleared.
  if (!Dialog()->Initializing()) SelectDefaultAccount(false);
}

void TfrmTransElemTrdAcc::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  if (!Dialog()->Initializing()) SelectSecurityAccount();
}

void TfrmTransElemTrdAcc::ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) {
  TfrmBaseTransElem::ValueSetChanged(SetsUsed, ChangedSets);
  // Changes to other value sets are ignored. The list is refiltered but no new default is chosen.
  if (ValueSet && ChangedSets.Contains(ValueSet->Id()) && fAccounts) {
    fAccounts->Refresh();
    lcTrdAcc->SetDropDownCount(DropDownCount(ListedCount()));
  }
}

void TfrmTransElemTrdAcc::lcTrdAccChange() {
  table::TVyxRecord* row = lcTrdAcc->CurrentRow();
  table::TVyxColumn* column = row && fTrdAccTable ? fTrdAccTable->Columns()->Find(fPosCodeName) : nullptr;
  const QString text = column && !row->GetIsNullC(column) ? row->GetDataC(column).ToString() : QString();
  // isVisibleTo asks about visibility within the box, so the right display is filled even while
  // the dialog itself is not yet on screen.
  if (edPosCode->isVisibleTo(TrdAccBox))
    edPosCode->setText(text);
  else
    lbPosCode->setText(text);
  Dialog()->FrameChanged(this, lcTrdAcc);
}

void TfrmTransElemTrdAcc::lcTrdAccDblClick() { Dialog()->EditValueSet(ValueSet); }

void TfrmTransElemTrdAcc::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  // An amended transaction cannot change its account. InputAccepted skips the account check for a
  // disabled lookup, so amending is not blocked by an empty one.
  SetEnabled(FrameEnabled() && Dialog()->Mode() != transactions::dmAmend);
}

void TfrmTransElemTrdAcc::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // A missing parameter is treated like a null one: both lead to the default account.
  const bool given = Params && Params->Find(FTrdAccName);
  ShowAccount(given ? Params->Get(FTrdAccName) : rtl::Variant::Null());
}

void TfrmTransElemTrdAcc::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Written even when nothing is selected, so a value already stored under that name is replaced
  // by an empty one.
  Params->Put(FTrdAccName, lcTrdAcc->KeyValue());
}

bool TfrmTransElemTrdAcc::InputAccepted() {
  bool accepted = TfrmBaseTransElem::InputAccepted();
  if (accepted && lcTrdAcc->isEnabled() && RequireValue() != transactions::rvAny) {
    const rtl::Variant value = lcTrdAcc->KeyValue();
    accepted = !value.IsNull() && !value.IsEmpty() && !value.ToString().isEmpty();
  }
  return accepted;
}

void TfrmTransElemTrdAcc::InitializeColors() {
  TfrmBaseTransElem::InitializeColors();
  for (QLabel* label : {lbPosCode, PosCode}) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(transactions::InfoLabelColor()));
    label->setPalette(palette);
  }
}

void TfrmTransElemTrdAcc::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  // The lookup holds a plain pointer to the view, so it must let go before the view is released.
  lcTrdAcc->SetListSource(nullptr);
  fAccounts.reset();
}

// ---- TfrmTransElemBankAccId ----

TfrmTransElemBankAccId::TfrmTransElemBankAccId(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemBankAccId"));
  resize(329, 80);
  Tagg = AddFrameLabel(this, "Tagg", QStringLiteral("Position:"), {8, 6, 110, 16});
  edTag = AddFrameEdit(this, "edTag", 4, {124, 3, 60, 21});
  CurrCode = AddFrameLabel(this, "CurrCode", QStringLiteral("Currency:"), {8, 31, 110, 16});
  edCurrCode = AddFrameEdit(this, "edCurrCode", 4, {124, 28, 60, 21});
  BankAccId = AddFrameLabel(this, "BankAccId", ExpandBankAcc(QStringLiteral("${Bankacc} account:")), {8, 56, 110, 16});
  edBankAccId = AddFrameEdit(this, "edBankAccId", 12, {124, 53, 120, 21});
  for (QLineEdit* edit : {edTag, edCurrCode, edBankAccId}) {
    // Setting text from code fires this as well, so DisplayParams reports each field whose text it
    // changes. FindDialog is checked because the edits may change while the frame has no dialog.
    connect(edit, &QLineEdit::textChanged, this, [this, edit] {
      if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, edit);
    });
  }
}

TfrmTransElemBankAccId::~TfrmTransElemBankAccId() = default;

void TfrmTransElemBankAccId::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  edTag->setText(ParamText(Params, QStringLiteral("TAG")));
  edCurrCode->setText(ParamText(Params, QStringLiteral("CURRCODE")));
  edBankAccId->setText(ParamText(Params, QStringLiteral("BANKACCID")));
}

void TfrmTransElemBankAccId::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  const std::pair<const char*, QLineEdit*> fields[] = {
      {"TAG", edTag}, {"CURRCODE", edCurrCode}, {"BANKACCID", edBankAccId}};
  // Empty fields are left out: with only the currency filled in, just CURRCODE is put, and a TAG
  // already in Params stays as it was.
  for (const auto& [name, edit] : fields)
    if (!edit->text().isEmpty()) Params->Put(QString::fromLatin1(name), edit->text());
}

}  // namespace elements
