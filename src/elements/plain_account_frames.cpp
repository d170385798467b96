/*
 * Offers trading accounts, and in the second frame also securities, from views over engine tables,
 * and carries the chosen keys to and from the transaction parameters. InitializeControls must come
 * first: it loads the accounts, creates the views and binds them to the combos that the display
 * and gather methods use. The account frame refreshes its view when the board or its value set
 * changes, the other one when the dialog edits the security filter. FinalizeControls unbinds the
 * combos before it frees the views.
 */
#include "elements/plain_account_frames.h"

#include <QEvent>
#include <QLabel>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "elements/account_rules.h"
#include "elements/frame_helpers.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/delegate.h"
#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"

namespace elements {

namespace {

const QString kAccTable = QStringLiteral("TRDACC");
const QString kAccKey = QStringLiteral("TRDACCID");
const QString kSecKey = QStringLiteral("SECCODE");

// The dialog's own facade is preferred and the global one is the fallback. With neither, nothing
// is loaded and the callers go on with the table as it is.
void LoadTrdAcc(transactions::TdlgBaseHB* Dialog) {
  marketdata::IIvraFacade* facade = Dialog->Manager();
  if (facade == nullptr) facade = marketdata::IvraFacade();
  if (facade == nullptr) return;
  const table::TVyxParams none;
  facade->LoadTable(kAccTable, &none, true, {}, marketdata::tltLoad, 0);
}

// A key of the lookup's row, or unassigned without one.
rtl::Variant ChosenKey(controls::TVyxLookupCombo* Lookup) {
  return Lookup->CurrentRow() ? Lookup->KeyValue() : rtl::Variant();
}

}  // namespace

// ---- TfrmTransElemTrdAccJust ----

TfrmTransElemTrdAccJust::TfrmTransElemTrdAccJust(QWidget* Parent)
    : TfrmBaseTransElem(Parent), FTrdAccName(QStringLiteral("ACCOUNT")) {
  setObjectName(QStringLiteral("frmTransElemTrdAccJust"));
  resize(329, 27);
  TrdAcc = AddFrameLabel(this, "TrdAcc", QStringLiteral("Trading account:"), {8, 6, 110, 16});
  lcTrdAcc = AddFrameLookup(this, "lcTrdAcc", kAccKey, QStringLiteral("TRDACCID;DESCRIPTION"),
                            controls::lcsDropDownList, 12, {124, 3, 197, 21});
  lcTrdAcc->SetSortable(true);
  // Double clicks arrive at the combo, not at the frame, so the frame has to watch it through
  // eventFilter.
  lcTrdAcc->installEventFilter(this);
}

TfrmTransElemTrdAccJust::~TfrmTransElemTrdAccJust() = default;

bool TfrmTransElemTrdAccJust::eventFilter(QObject* Watched, QEvent* Event) {
  // A double click opens the editor of the user's account set.
  if (Watched == lcTrdAcc && Event->type() == QEvent::MouseButtonDblClick && ValueSet) {
    Dialog()->EditValueSet(ValueSet);
    // True keeps the double click from the combo. Without a ValueSet the event takes the base
    // class's way instead.
    return true;
  }
  return TfrmBaseTransElem::eventFilter(Watched, Event);
}

void TfrmTransElemTrdAccJust::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  LoadTrdAcc(dialog);
  // Without value sets ValueSet stays null, which the other methods test before they use it.
  if (marketdata::TValueSets* sets = dialog->ValueSets()) ValueSet = sets->GetSet(marketdata::vstTrdAccs);
  fTrdAccTable = DialogTable(dialog, "TRDACC");
  cTrdAccID = static_cast<table::TVyxColumn*>(fTrdAccTable->Columns()->ItemByName(kAccKey));
  // The columns are set before the Select, because the view may call FilterAccount at once, and
  // that passes the whole frame to FilterRecord.
  ValueSetColumn = cTrdAccID;
  fAccounts.reset(fTrdAccTable->Select(QStringLiteral("TRDACCID,FIRMID"), FTrdAccFilter,
                                       rtl::MakeDelegate(this, &TfrmTransElemTrdAccJust::FilterAccount)));
  lcTrdAcc->SetListSource(fAccounts.get());
  ResizeDropDown();
}

void TfrmTransElemTrdAccJust::FilterAccount(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  Accept = true;
  FilterRecord(this, Row, Accept);
}

void TfrmTransElemTrdAccJust::ResizeDropDown() { lcTrdAcc->SetDropDownCount(DropDownCount(ViewCount(fAccounts.get()))); }

// Before InitializeControls the text is only stored, and the Select there picks it up. An equal
// value returns early and refilters nothing.
void TfrmTransElemTrdAccJust::SetTrdAccFilter(const QString& Value) {
  if (Value == FTrdAccFilter) return;
  FTrdAccFilter = Value;
  if (!fAccounts) return;
  fAccounts->SetFilter(FTrdAccFilter);
  ResizeDropDown();
}

void TfrmTransElemTrdAccJust::SelectDefault(bool ClearIfNone) {
  if (FNoDefaults) return;
  const rtl::Variant candidate = ValueSet ? ValueSet->GetDefault(Dialog()->CurrentBoard()) : rtl::Variant();
  const int count = ViewCount(fAccounts.get());
  // A single row in view is offered as a candidate of its own: one row "A1" gives "A1", while none
  // or three give an unassigned variant.
  const rtl::Variant only =
      count == 1 ? rtl::Variant(RowText(fAccounts->Records()->GetItem(0), cTrdAccID)) : rtl::Variant();
  const TDefaultChoice choice = ChooseDefault(
      candidate, [this](const rtl::Variant& V) { return ViewHoldsKey(fAccounts.get(), cTrdAccID, V.ToString()); },
      count, only, ClearIfNone);
  // Any other kind of choice leaves the combo's selection untouched.
  if (choice.Kind == TDefaultChoice::dcChoose)
    lcTrdAcc->SetKeyValue(choice.Value);
  else if (choice.Kind == TDefaultChoice::dcClear)
    lcTrdAcc->SetKeyValue(rtl::Variant());
}

// An account in the view is selected directly. One that the view lacks is first offered to the
// value set through AdoptValue, and if that fails the combo keeps its selection. A blank value is
// never offered for adoption.
void TfrmTransElemTrdAccJust::ShowValue(const rtl::Variant& Value) {
  const QString account = IsBlank(Value) ? QString() : Value.ToString();
  if (ViewHoldsKey(fAccounts.get(), cTrdAccID, account)) {
    lcTrdAcc->SetKeyValue(account);
    return;
  }
  transactions::TdlgBaseHB* dialog = Dialog();
  // The whole table is searched here, not the view, since the view may leave out an account that
  // exists.
  const auto holds = [this](const QString& Id) { return TableHoldsKey(fTrdAccTable, cTrdAccID, Id); };
  if (!account.isEmpty() &&
      AdoptValue(dialog->ValueSets(), ValueSet, dialog->CurrentBoard(), dialog->ValueSetsUsed(), account, holds)) {
    // The announcement refilters the frames; the view may not have heard it
    // when the value sets were not marked modified.
    if (fAccounts) fAccounts->Refresh();
    ResizeDropDown();
    lcTrdAcc->SetKeyValue(account);
  }
}

void TfrmTransElemTrdAccJust::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // A parameter that is present but blank still goes to ShowValue, so a default is chosen only
  // when the parameter is absent.
  if (Params && Params->Find(FTrdAccName))
    ShowValue(Params->Get(FTrdAccName));
  else
    SelectDefault(true);
}

void TfrmTransElemTrdAccJust::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  const rtl::Variant key = ChosenKey(lcTrdAcc);
  // A blank key puts nothing, so a value already in Params under this name stays.
  if (!IsBlank(key)) Params->Put(FTrdAccName, key);
}

void TfrmTransElemTrdAccJust::BoardChanged(table::TVyxRecord* BoardRow) {
  TfrmBaseTransElem::BoardChanged(BoardRow);
  // The board's account list is another one: the view filters anew.
  if (fAccounts) {
    fAccounts->Refresh();
    ResizeDropDown();
  }
  // No default is chosen here while the dialog is initializing. Later board changes pass false for
  // ClearIfNone, where DisplayParams passes true.
  if (!Dialog()->Initializing()) SelectDefault(false);
}

void TfrmTransElemTrdAccJust::ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) {
  TfrmBaseTransElem::ValueSetChanged(SetsUsed, ChangedSets);
  // Changes to other value sets are ignored. The refresh chooses no new default.
  if (ValueSet && ChangedSets.Contains(ValueSet->Id()) && fAccounts) {
    fAccounts->Refresh();
    ResizeDropDown();
  }
}

void TfrmTransElemTrdAccJust::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  // The combo lets go of the view before it is freed. The null fAccounts then turns later board,
  // filter and value set changes into no refresh.
  lcTrdAcc->SetListSource(nullptr);
  fAccounts.reset();
}

// ---- TfrmTransElemTrdAccSec ----

TfrmTransElemTrdAccSec::TfrmTransElemTrdAccSec(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemTrdAccSec"));
  resize(329, 54);
  Account = AddFrameLabel(this, "Account", QStringLiteral("Trading account:"), {8, 6, 110, 16});
  lcTrdAcc = AddFrameLookup(this, "lcTrdAcc", kAccKey, QStringLiteral("TRDACCID;DESCRIPTION"),
                            controls::lcsDropDownList, 0, {124, 3, 197, 21});
  SecCode = AddFrameLabel(this, "SecCode", QStringLiteral("Security:"), {8, 33, 110, 16});
  lcSec = AddFrameLookup(this, "lcSec", kSecKey, QStringLiteral("SHORTNAME;SECCODE"), controls::lcsDropDownList, 0,
                         {124, 30, 197, 21});
  for (controls::TVyxLookupCombo* lookup : {lcTrdAcc, lcSec}) {
    lookup->SetSortable(true);
    // The pointer is captured by value, since the loop variable is gone when OnChange runs; it
    // tells the dialog which combo changed.
    lookup->OnChange = [this, lookup](controls::TCustomVyxLookupCombo*) { Dialog()->FrameChanged(this, lookup); };
  }
  fSecurityFilter.AppendHandler(table::TCollectionEvent(this, &TfrmTransElemTrdAccSec::SecurityFilterChanged));
}

TfrmTransElemTrdAccSec::~TfrmTransElemTrdAccSec() {
  // The handler must go while all members still exist: fSecurityFilter is declared first and so
  // destroyed last, after the filter and view that SecurityFilterChanged uses.
  fSecurityFilter.RemoveHandler(table::TCollectionEvent(this, &TfrmTransElemTrdAccSec::SecurityFilterChanged));
}

void TfrmTransElemTrdAccSec::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  marketdata::TZarelIface* market = dialog->Market();
  marketdata::TZarelMessage* uniq = market ? market->SecUniqTable() : nullptr;
  table::TVyxTable* securities = uniq ? uniq->VyxTable() : nullptr;
  // A missing market, message or table all end here, before any view is created.
  if (securities == nullptr) throw rtl::Exception(QStringLiteral("Item named \"SECUNIQ\" not found"));
  fSecFilter = std::make_unique<table::TParamsFilter>(securities);
  // Entries the dialog made before this point are read now, because SecurityFilterChanged returns
  // early while fSecFilter is null. The Select below can then filter with them from the start.
  fSecFilter->Setup(&fSecurityFilter);
  fSecurities.reset(securities->Select(QStringLiteral("SHORTNAME"), QString(),
                                       rtl::MakeDelegate(this, &TfrmTransElemTrdAccSec::FilterSecurity)));
  lcSec->SetListSource(fSecurities.get());
  lcSec->SetDropDownCount(DropDownCount(ViewCount(fSecurities.get())));
  LoadTrdAcc(dialog);
  // No row delegate is given, so neither board nor value set narrows these accounts.
  fAccounts.reset(DialogTable(dialog, "TRDACC")->Select(QStringLiteral("TRDACCID,FIRMID"), QString()));
  lcTrdAcc->SetListSource(fAccounts.get());
  lcTrdAcc->SetDropDownCount(DropDownCount(ViewCount(fAccounts.get())));
}

void TfrmTransElemTrdAccSec::FilterSecurity(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  // Every security is accepted while the filter is missing or inactive.
  Accept = !fSecFilter || !fSecFilter->Active() || fSecFilter->Match(Row);
}

void TfrmTransElemTrdAccSec::SecurityFilterChanged(rtl::TCollection*, rtl::TCollectionItem*) {
  if (!fSecFilter) return;
  // The filter is rebuilt before the refresh, which matches the rows against it again.
  fSecFilter->Setup(&fSecurityFilter);
  if (fSecurities) fSecurities->Refresh();
}

void TfrmTransElemTrdAccSec::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  const auto show = [Params](controls::TVyxLookupCombo* Lookup, const QString& Name) {
    // A missing parameter clears the combo, so no selection from an earlier display remains.
    Lookup->SetKeyValue(Params && Params->Find(Name) ? Params->Get(Name) : rtl::Variant());
  };
  show(lcTrdAcc, kAccKey);
  show(lcSec, kSecKey);
}

void TfrmTransElemTrdAccSec::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Unlike the account frame, this one puts both keys even without a chosen row, as unassigned
  // values.
  Params->Put(kAccKey, ChosenKey(lcTrdAcc));
  Params->Put(kSecKey, ChosenKey(lcSec));
}

bool TfrmTransElemTrdAccSec::InputAccepted() {
  // Both rows are required: an account without a security is not accepted.
  return TfrmBaseTransElem::InputAccepted() && lcTrdAcc->CurrentRow() != nullptr && lcSec->CurrentRow() != nullptr;
}

void TfrmTransElemTrdAccSec::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  lcTrdAcc->SetListSource(nullptr);
  lcSec->SetListSource(nullptr);
  fSecurities.reset();
  fAccounts.reset();
  // The filter goes after the securities view, whose FilterSecurity callback reads it.
  fSecFilter.reset();
}

}  // namespace elements
