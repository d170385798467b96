/*
 * Implements the parts of transaction dialogs that pick a firm, a counterparty, a trader, either a
 * firm or a trader, or an addressee alias. The picking frames share one course: they find their
 * table in the dialog's store, show a view of it in a lookup combo, take the key from the
 * parameters in DisplayParams and write it back in GatherParams. The firm and counterparty lists
 * are filtered row by row through the frame's own FilterRecord, so the state that filter reads
 * must be set before the view is built or refreshed. A lookup must let go of its view before the
 * view is destroyed, which FinalizeControls and the destructors see to.
 */
#include "elements/firm_frames.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "connection/session/facade.h"
#include "connection/session/firm_type_mask.h"
#include "controls/edit/lookup_combo.h"
#include "elements/account_rules.h"
#include "elements/frame_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/application/base_utils.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/translator.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/valuesets/firm_fields.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transaction_dialog.h"

namespace elements {

// All bits set, so at first no non-zero type is ruled out. A counterparty frame copies this value
// when it is constructed; a later change reaches only frames created afterwards, and existing ones
// need SetFirmTypeMask.
uint32_t CpFirmTypeMask = 0xFFFFFFFFu;

namespace {

const QString kFirmsTable = QStringLiteral("FIRMS");
const QString kUsersTable = QStringLiteral("USERS");
const QString kFirmIdField = QStringLiteral("FIRMID");
const QString kUserIdField = QStringLiteral("USERID");
const QString kTypeField = QStringLiteral("TYPE");

foundation::THBProfile* FirmsProfile() {
  // A program without settings (a tool, a test) keeps the options' defaults.
  if (!foundation::OnGetSettings) return nullptr;
  return foundation::HBSettings()->Profile();
}

// Without a profile names come first, whereas ProfileFirmListLayout takes short identifiers as off
// in that case.
bool ProfileNamesFirst() {
  const foundation::THBProfile* profile = FirmsProfile();
  return profile == nullptr || profile->NamesInsteadOfIds;
}

// A null type reads as no bits at all. The firm frame lets such a row pass its type test, since it
// has no forbidden bit, while the counterparty frame refuses it, since it has no accepted bit.
uint32_t FirmRowType(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Row->GetIsNullC(Column) ? 0u : uint32_t(Row->GetDataC(Column).ToInt64());
}

QString FirmText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QString::fromLatin1(Key),
                                            QString::fromUtf8(Default));
}

// A view of Firms in Order whose rows pass the frame's own filter.
table::TVyxView* FilteredFirms(transactions::TfrmBaseTransElem* Frame, table::TVyxTable* Firms, const QString& Order) {
  // The view keeps a bare pointer to the frame and calls it for each row it tests, so the view
  // must not outlive the frame.
  return Firms->SelectA(Order, QString(), [Frame](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
    Frame->FilterRecord(Frame, Row, Accept);
  });
}

// A choice of the key when it is neither unassigned nor null.
bool HasChosenKey(const rtl::Variant& Key) { return !Key.IsEmpty() && !Key.IsNull(); }

}  // namespace

// Fields and order come from the same profile options. The frames' SettingsChanged compares the
// Fields with those of the lookup to see whether the list has to be rebuilt.
TFirmListLayout ProfileFirmListLayout(table::TVyxTable* Firms) {
  const foundation::THBProfile* profile = FirmsProfile();
  const bool names = ProfileNamesFirst();
  const bool shortIds = profile && profile->ShortFirmID;
  return {marketdata::FirmFields(names, shortIds, Firms), marketdata::FirmOrder(names, shortIds, Firms)};
}

// The result can still be null when there is neither a manager nor a shared facade; callers then
// skip loading and use the rows already in the store.
marketdata::IIvraFacade* FrameFacade(transactions::TdlgBaseHB* Dialog) {
  if (connection::TIvraManager* manager = Dialog->Manager()) return manager;
  return marketdata::IvraFacade();
}

// Without a manager the market set is empty and the answer is false. CommodityToo makes a
// commodity session count as well, which only the board rule of the counterparty frame asks for.
bool FrameSessionIsFO(transactions::TdlgBaseHB* Dialog, bool CommodityToo) {
  const connection::TIvraManager* manager = Dialog->Manager();
  const table::TVyxMarketTypes markets = manager ? manager->MarketType() : table::TVyxMarketTypes();
  return markets.Contains(table::mktFO) || (CommodityToo && markets.Contains(table::mktCommodity));
}

// ---- TfrmTransElemFirm ----

TfrmTransElemFirm::TfrmTransElemFirm(QWidget* Parent)
    : TfrmBaseTransElem(Parent), fFirmIDName(kFirmIdField) {
  setObjectName(QStringLiteral("frmTransElemFirm"));
  resize(320, 24);
  Firm = AddFrameLabel(this, "Firm", QStringLiteral("Firm:"), {0, 3, 110, 16});
  lcFirm = AddFrameLookup(this, "lcFirm", kFirmIdField, QStringLiteral("FIRMNAME;FIRMID"), controls::lcsDropDownList, 12,
                          {114, 0, 206, 21});
  Firm->setBuddy(lcFirm);
  lcFirm->SetSortable(true);
  lcFirm->SetAutoDropDownCount(true);
  lcFirm->SetChangeDelay(200);
  lcFirm->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcFirmChange(); };
}

TfrmTransElemFirm::~TfrmTransElemFirm() {
  // The lookup is a child widget and is deleted after the members, so it must drop the view before
  // fFirms is destroyed.
  lcFirm->SetListSource(nullptr);
}

// An unassigned key and a null key both come back as an empty string, so callers have one test for
// "no firm".
QString TfrmTransElemFirm::FirmID() const {
  const rtl::Variant key = lcFirm->KeyValue();
  return HasChosenKey(key) ? key.ToString() : QString();
}

void TfrmTransElemFirm::SetFirmID(const QString& Value) { lcFirm->SetKeyValue(Value); }

int TfrmTransElemFirm::ListedCount() const { return ViewCount(fFirms.get()); }

void TfrmTransElemFirm::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  // Cleared so that a frame initialised again after FinalizeControls reacts to changes of the
  // lookup once more.
  fFinalizing = false;
  transactions::TdlgBaseHB* dialog = Dialog();
  fFirmsTable = DialogTable(dialog, "FIRMS");
  cFirmID = fFirmsTable->Columns()->GetName(kFirmIdField);
  // TYPE is optional: Find leaves cFirmType null when the table lacks it, and the type tests are
  // then skipped.
  cFirmType = fFirmsTable->Columns()->Find(kTypeField);
  marketdata::IIvraFacade* facade = FrameFacade(dialog);
  const table::TVyxParams none;
  if (facade) facade->LoadTable(kFirmsTable, &none, FrameSessionIsFO(dialog, false), {}, marketdata::tltLoad, 0);
  table::TVyxStore* store = dialog->Store();
  // RISK_BANKACC is preferred and BANKACC is used only when the first is absent. With neither
  // table, the clearing firm itself is the only one that can be listed for a clearing firm.
  fBankAccTable = store->Tables()->FindTable(QStringLiteral("RISK_BANKACC"));
  if (!fBankAccTable) fBankAccTable = store->Tables()->FindTable(QStringLiteral("BANKACC"));
  if (fBankAccTable) {
    cBankAccFirmID = fBankAccTable->Columns()->GetName(kFirmIdField);
    cBankAccFirstLevel = fBankAccTable->Columns()->Find(QStringLiteral("FIRSTLEVEL"));
    cBankAccClearingFirmID = fBankAccTable->Columns()->Find(QStringLiteral("CLEARINGFIRMID"));
    if (facade) {
      // The load can finish after the frame is gone. The QPointer turns null by then, so the
      // callback does nothing instead of using a destroyed frame.
      QPointer<TfrmTransElemFirm> self(this);
      facade->LoadTable(
          fBankAccTable->Name(), &none, true,
          [self](void*, marketdata::TZarelParamedJob* Job) {
            if (self) self->BankAccLoaded(Job->Success());
          },
          marketdata::tltLoad, 0);
    }
  }
  // The set must exist before the list is built, because FilterRecord looks firms up in it while
  // the new view filters its rows.
  RebuildSecondLevelFirms();
  BuildFirmList();
}

// The second-level firms are read from the account rows, so they are worked out again once these
// have arrived. After a failed load the list stays as it is.
void TfrmTransElemFirm::BankAccLoaded(bool Success) {
  if (Success) RefreshFirmList();
}

// Builds the view at most once; callers that need a new one reset fView first. A missing table or
// column leaves it null, which RebuildSecondLevelFirms takes as no accounts. Rows pass when they
// are marked "N" in FIRSTLEVEL and name the current clearing firm.
void TfrmTransElemFirm::BuildBankAccView() {
  if (fView || !fBankAccTable || !cBankAccFirstLevel || !cBankAccClearingFirmID) return;
  fView.reset(fBankAccTable->SelectA(QString(), QString(), [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
    Accept = RowText(Row, cBankAccFirstLevel) == QLatin1String("N") &&
             RowText(Row, cBankAccClearingFirmID) == fClearingFirmID;
  }));
}

// Collects the firms that may be listed for the clearing firm and tells whether the set differs
// from the last one. For clearing firm C1 with account rows F1, F1 and F2 it gives C1, F1 and F2,
// or just F1 and F2 when the clearing firm is excluded; the set removes the repeated F1. Without a
// clearing firm the set is empty, and FilterRecord doesn't consult it.
bool TfrmTransElemFirm::RebuildSecondLevelFirms() {
  std::set<QString> firms;
  if (!fClearingFirmID.isEmpty()) {
    if (!fExcludeClearingFirm) firms.insert(fClearingFirmID);
    BuildBankAccView();
    if (fView) {
      table::TVyxViewRecords* rows = fView->Records();
      for (int i = 0; i < rows->Count(); ++i) firms.insert(RowText(rows->GetItem(i), cBankAccFirmID));
    }
  }
  // A set that was never built counts as changed, even if the new one is empty.
  const bool changed = !fSecondLevelFirms || *fSecondLevelFirms != firms;
  fSecondLevelFirms = std::move(firms);
  return changed;
}

void TfrmTransElemFirm::BuildFirmList() {
  // Holds the old view until the end of the method, so that the lookup is switched to the new one
  // before the old one is destroyed.
  table::VyxPtr<table::TVyxView> previous = std::move(fFirms);
  const TFirmListLayout layout = ProfileFirmListLayout(fFirmsTable);
  fFirms.reset(FilteredFirms(this, fFirmsTable, layout.Order));
  lcFirm->SetListSource(fFirms.get());
  lcFirm->SetListFields(layout.Fields);
  UpdateEnabledState(FrameEnabled());
}

// Does nothing before the list exists, and skips the refresh when the set of firms came out the
// same. The enabled state is updated because it depends on how many firms are listed.
void TfrmTransElemFirm::RefreshFirmList() {
  if (!fFirms || !RebuildSecondLevelFirms()) return;
  fFirms->Refresh();
  UpdateEnabledState(FrameEnabled());
}

// Three tests in turn, each of which can only refuse: a forbidden type bit, a firm outside the
// clearing firm's set, and finally the base frame's own filter.
void TfrmTransElemFirm::FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept) {
  Accept = true;
  if (cFirmType && (FirmRowType(Row, cFirmType) & connection::DefaultCpFirmTypeNotMask) != 0) {
    Accept = false;
    return;
  }
  if (!fClearingFirmID.isEmpty() && !(fSecondLevelFirms && fSecondLevelFirms->count(RowText(Row, cFirmID)))) {
    Accept = false;
    return;
  }
  TfrmBaseTransElem::FilterRecord(Sender, Row, Accept);
}

void TfrmTransElemFirm::SetClearingFirmID(const QString& Value) {
  if (Value == fClearingFirmID) return;
  fClearingFirmID = Value;
  // The accepted rows depend on the clearing firm, so the old view is dropped; BuildBankAccView
  // would otherwise keep it.
  fView.reset();
  BuildBankAccView();
  RefreshFirmList();
}

void TfrmTransElemFirm::SetExcludeClearingFirm(bool Value) {
  if (Value == fExcludeClearingFirm) return;
  fExcludeClearingFirm = Value;
  RefreshFirmList();
}

// Applies the same type rule as FilterRecord to a single identifier. A firm that is not found is
// accepted, since without its row there is no type to judge it by; only an empty identifier or a
// known forbidden type is refused.
bool TfrmTransElemFirm::AcceptableFirm(const QString& FirmID) const {
  if (FirmID.isEmpty()) return false;
  table::TVyxRecord* row = fFirmsTable ? fFirmsTable->Records()->Find({FirmID}) : nullptr;
  if (!row || !cFirmType) return true;
  return (FirmRowType(row, cFirmType) & connection::DefaultCpFirmTypeNotMask) == 0;
}

// The given firm is used only when its parameter is enabled and the firm acceptable. A null value
// becomes an empty string and fails that test. Otherwise the clearing firm is preset, and without
// one the lookup is left alone.
void TfrmTransElemFirm::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  table::TVyxParam* param = Params ? Params->Find(fFirmIDName) : nullptr;
  const QString given = param && !param->Value().IsNull() ? param->Value().ToString() : QString();
  if (param && param->Enabled() && AcceptableFirm(given))
    SetFirmID(given);
  else if (!fClearingFirmID.isEmpty())
    SetFirmID(fClearingFirmID);
}

// The parameter is put even when no firm is chosen, then with an empty string.
void TfrmTransElemFirm::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  const QString firm = FirmID();
  // A counterparty that is the clearing firm itself goes to the system but
  // is not shown in confirmations.
  Params->Put(fFirmIDName, firm)->SetVisible(!lcFirm->isHidden() && firm != fClearingFirmID);
}

bool TfrmTransElemFirm::InputAccepted() { return TfrmBaseTransElem::InputAccepted() && !FirmID().isEmpty(); }

// A hidden frame must not keep the dialog from opening, so it passes without a look at the list. A
// visible frame with no firm to offer tells the user why and refuses.
bool TfrmTransElemFirm::CanShow() {
  if (isHidden()) return true;
  if (ListedCount() > 0) return true;
  NoSuitableCpFirmsError();
  return false;
}

void TfrmTransElemFirm::NoSuitableCpFirmsError() {
  forms::TaskMessageDlg(FirmText("NoCpFirmMain", "There are no counterparties suitable for this operation"),
                        forms::mtInformation, {forms::mrClose}, 0, forms::mrClose, nullptr,
                        FirmText("NoCpFirmText",
                                 "Perhaps, you do not have trading members for clearing, or firms table is not "
                                 "loaded yet. Try again later."));
}

// The result depends on the chosen firm and the number of rows as well as on the mode, so it has
// to be called again after each change of the choice or the list.
void TfrmTransElemFirm::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  SetEnabled(FrameEnabled());
  const transactions::TDialogMode mode = Dialog()->Mode();
  // A chosen firm that is the only one listed cannot be changed anyway.
  lcFirm->setEnabled(FrameEnabled() && mode != transactions::dmAccept && mode != transactions::dmCpEdit &&
                     (FirmID().isEmpty() || ListedCount() != 1));
}

// Rebuilds only when the field layout really differs, so unrelated settings leave the list alone.
// Before InitializeControls there is no table and nothing to rebuild.
void TfrmTransElemFirm::SettingsChanged() {
  TfrmBaseTransElem::SettingsChanged();
  if (fFirmsTable && ProfileFirmListLayout(fFirmsTable).Fields != lcFirm->ListFields()) BuildFirmList();
}

void TfrmTransElemFirm::FinalizeControls() {
  // Releasing the list empties the lookup, and a change the lookup still
  // holds back fires after the dialog closed: neither reaches the dialog.
  fFinalizing = true;
  TfrmBaseTransElem::FinalizeControls();
  // The lookup lets go first; the two resets below then destroy views that nothing shows any more.
  lcFirm->SetListSource(nullptr);
  fFirms.reset();
  fView.reset();
}

void TfrmTransElemFirm::lcFirmChange() {
  if (fFinalizing) return;
  const QString firm = FirmID();
  // Ignores a notification that brings the same firm as last time, where no selection and an empty
  // identifier count as equal. The dialog thus hears of a firm once, however often the lookup
  // reports it.
  if (HasChosenKey(fSelectedFirm) ? fSelectedFirm.ToString() == firm : firm.isEmpty()) return;
  fSelectedFirm = firm.isEmpty() ? rtl::Variant() : rtl::Variant(firm);
  UpdateEnabledState(FrameEnabled());
  NotifyFirmChanged();
}

void TfrmTransElemFirm::NotifyFirmChanged() {
  // The frame may not sit in a transaction dialog; the change then stays within the frame.
  if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, lcFirm);
}

// ---- TfrmTransElemCpFirm ----

uint32_t CpExcludedTypeMask(bool HasBoard, bool FOMarket, uint32_t OrderMethods) {
  // No board or a derivatives session excludes nothing.
  if (!HasBoard || FOMarket) return 0;
  // The trading system marks the kinds of counterparty a board accepts in
  // two bits of its order methods.
  uint32_t mask = 0;
  // A clear bit means that the board doesn't take that kind, so its type flag goes into the mask.
  // Order methods of 0x40000 have bit 18 set and bit 19 clear, which gives 0x2000; with both bits
  // clear the result is 0x6000, with both set it is 0.
  if ((OrderMethods & (1u << 18)) == 0) mask |= 0x4000;
  if ((OrderMethods & (1u << 19)) == 0) mask |= 0x2000;
  return mask;
}

TfrmTransElemCpFirm::TfrmTransElemCpFirm(QWidget* Parent)
    : TfrmBaseTransElem(Parent), fCpFirmIdName(QStringLiteral("CPFIRMID")), fFirmTypeMask(CpFirmTypeMask) {
  setObjectName(QStringLiteral("frmTransElemCpFirm"));
  // Makes a counterparty mandatory: InputAccepted then wants a key, and SelectDefaultFirm may pick
  // the only firm listed. With rvAny neither happens.
  SetRequireValue(transactions::rvNotNull);
  resize(320, 24);
  CpFirm = AddFrameLabel(this, "CpFirm", QStringLiteral("Counterparty:"), {0, 3, 110, 16});
  lcCpFirm = AddFrameLookup(this, "lcCpFirm", QStringLiteral("FirmId"), QStringLiteral("FIRMID;FIRMNAME"),
                            controls::lcsDropDownList, 0, {114, 0, 206, 21});
  CpFirm->setBuddy(lcCpFirm);
  lcCpFirm->SetSortable(true);
  lcCpFirm->SetAutoDropDown(false);
  lcCpFirm->OnChange = [this](controls::TCustomVyxLookupCombo*) {
    if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, lcCpFirm);
  };
  // Lets the frame see the lookup's mouse events, which eventFilter needs to notice a double
  // click.
  lcCpFirm->installEventFilter(this);
}

// A double click opens the editor of the firms' value set, if there is one. The event is passed on
// to the base in either case, so the lookup's own handling isn't cut off here.
bool TfrmTransElemCpFirm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == lcCpFirm && Event->type() == QEvent::MouseButtonDblClick && ValueSet) Dialog()->EditValueSet(ValueSet);
  return TfrmBaseTransElem::eventFilter(Watched, Event);
}

TfrmTransElemCpFirm::~TfrmTransElemCpFirm() { lcCpFirm->SetListSource(nullptr); }

void TfrmTransElemCpFirm::SetFirmTypeMask(uint32_t Value) {
  if (Value != fFirmTypeMask) fFirmTypeMask = Value;
  RefreshFirmList();
}

// The callback is part of FilterRecord, so rows tested with the old one have to be filtered again.
void TfrmTransElemCpFirm::SetOnAccept(const table::TVyxAcceptRecordProc& Value) {
  fOnAccept = Value;
  RefreshFirmList();
}

// The TYPE column is resolved before LoadFirms, because FilterRecord reads it for every row of the
// new view. ValueSet stays null when the dialog has no value sets, and the code that uses it
// checks for that.
void TfrmTransElemCpFirm::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  if (marketdata::IIvraFacade* facade = FrameFacade(dialog)) {
    const table::TVyxParams none;
    facade->LoadTable(kFirmsTable, &none, FrameSessionIsFO(dialog, false), {}, marketdata::tltLoad, 0);
  }
  if (marketdata::TValueSets* sets = dialog->ValueSets()) ValueSet = sets->GetSet(marketdata::vstFirms);
  fFirmsTable = DialogTable(dialog, "FIRMS");
  cFirmID = fFirmsTable->Columns()->GetName(kFirmIdField);
  cType = fFirmsTable->Columns()->Find(kTypeField);
  ValueSetColumn = cFirmID;
  LoadFirms();
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemCpFirm::LoadFirms() {
  // As in the firm frame, the old view is kept until the lookup shows the new one.
  table::VyxPtr<table::TVyxView> previous = std::move(fFirms);
  const TFirmListLayout layout = ProfileFirmListLayout(fFirmsTable);
  fFirms.reset(FilteredFirms(this, fFirmsTable, layout.Order));
  lcCpFirm->SetListSource(fFirms.get());
  lcCpFirm->SetListFields(layout.Fields);
  lcCpFirm->SetDropDownCount(DropDownCount(ViewCount(fFirms.get())));
}

void TfrmTransElemCpFirm::SettingsChanged() {
  TfrmBaseTransElem::SettingsChanged();
  if (fFirmsTable && ProfileFirmListLayout(fFirmsTable).Fields != lcCpFirm->ListFields()) LoadFirms();
}

// A row must share at least one bit with fFirmTypeMask and none with fExcludedMask. With all bits
// accepted and 0x2000 excluded, type 0x4000 passes, type 0x6000 is refused for its excluded bit
// and type 0 for having none. The fOnAccept callback and then the base filter are asked only about
// rows that passed so far.
void TfrmTransElemCpFirm::FilterRecord(QObject* Sender, table::TVyxRecord* Row, bool& Accept) {
  Accept = true;
  if (cType) {
    const uint32_t type = FirmRowType(Row, cType);
    Accept = (type & fFirmTypeMask) != 0 && (type & fExcludedMask) == 0;
  }
  if (Accept && fOnAccept) fOnAccept(fFirms.get(), Row, Accept);
  if (Accept) TfrmBaseTransElem::FilterRecord(Sender, Row, Accept);
}

void TfrmTransElemCpFirm::BoardChanged(table::TVyxRecord* BoardRow) {
  // Refreshes asked for during the board change are held back and merged into one. The guard
  // closes the block on the early return below as well.
  BeginUpdate();
  const rtl::ScopeGuard endUpdate([this] { EndUpdate(); });
  TfrmBaseTransElem::BoardChanged(BoardRow);
  transactions::TdlgBaseHB* dialog = Dialog();
  const uint32_t mask =
      CpExcludedTypeMask(BoardRow != nullptr, FrameSessionIsFO(dialog, true), dialog->CurrentOrderMethods());
  // A board with the same exclusions leaves the frame's type filter as it was, so no refresh is
  // requested for it.
  if (mask == fExcludedMask) return;
  fExcludedMask = mask;
  RefreshFirmList();
}

void TfrmTransElemCpFirm::ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) {
  TfrmBaseTransElem::ValueSetChanged(SetsUsed, ChangedSets);
  // Only a change of the set this frame uses matters; changes of the others don't refresh the
  // list.
  if (ValueSet && ChangedSets.Contains(ValueSet->Id())) RefreshFirmList();
}

// Inside an update block it only notes that a refresh is due, and EndUpdate makes up for it.
// Outside one it filters again, fits the drop-down to the new row count and looks for a default
// firm. No default is chosen while parameters are being restored, as it could take the place of
// the saved value.
void TfrmTransElemCpFirm::RefreshFirmList() {
  fRefreshPending = fUpdateCount > 0;
  if (fRefreshPending || !fFirms) return;
  fFirms->Refresh();
  ++fRefreshCount;
  lcCpFirm->SetDropDownCount(DropDownCount(ViewCount(fFirms.get())));
  if (!fRestoring) SelectDefaultFirm(false);
}

// Blocks can be nested: after two BeginUpdate calls the first EndUpdate takes the count from 2 to
// 1 and returns, and the second one refreshes if needed. An unmatched call would leave -1, so the
// count is put back to 0.
void TfrmTransElemCpFirm::EndUpdate() {
  if (--fUpdateCount > 0) return;
  fUpdateCount = 0;
  if (fRefreshPending) RefreshFirmList();
}

// Opens an update block that AfterDisplayParams closes, so the two must be called as a pair.
// Between them the list isn't refreshed and no default is chosen.
void TfrmTransElemCpFirm::BeforeDisplayParams() {
  fRestoring = true;
  BeginUpdate();
  TfrmBaseTransElem::BeforeDisplayParams();
}

void TfrmTransElemCpFirm::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // Only remembered here. AfterDisplayParams selects it, once the held-back refresh has brought
  // the list up to date.
  fSavedValue = Params && Params->Find(fCpFirmIdName) ? Params->Get(fCpFirmIdName) : rtl::Variant();
}

void TfrmTransElemCpFirm::AfterDisplayParams() {
  // Reset on leaving, hence after EndUpdate: the refresh that EndUpdate may run must still find
  // the flag set, or it would choose a default before the saved firm is shown.
  const rtl::ScopeGuard restored([this] { fRestoring = false; });
  TfrmBaseTransElem::AfterDisplayParams();
  EndUpdate();
  if (HasChosenKey(fSavedValue))
    ShowSavedFirm();
  else
    SelectDefaultFirm(true);
}

// A listed firm is selected at once. One that is not listed is offered to AdoptValue, together
// with a check that the firms table has it. If it is adopted, the view is filtered again before
// the key is set, so that the firm can be among the rows. If not, the lookup is left as it was.
void TfrmTransElemCpFirm::ShowSavedFirm() {
  const QString firm = fSavedValue.ToString();
  if (Listed(firm)) {
    lcCpFirm->SetKeyValue(firm);
    return;
  }
  transactions::TdlgBaseHB* dialog = Dialog();
  const auto holds = [this](const QString& Firm) { return fFirmsTable->Records()->Find({Firm}) != nullptr; };
  if (AdoptValue(dialog->ValueSets(), ValueSet, dialog->CurrentBoard(), dialog->ValueSetsUsed(), firm, holds)) {
    if (fFirms) fFirms->Refresh();
    lcCpFirm->SetKeyValue(firm);
  }
}

bool TfrmTransElemCpFirm::Listed(const QString& Firm) const { return ViewHoldsKey(fFirms.get(), cFirmID, Firm); }

// Tries the value set's default for the current board first, but only if the list holds it, then
// the sole listed firm when a value is required. With ClearIfNone the lookup is emptied if neither
// applies; otherwise the present choice stays. A disabled frame or lookup isn't touched. The
// answer tells whether a firm was set.
bool TfrmTransElemCpFirm::SelectDefaultFirm(bool ClearIfNone) {
  if (!isEnabled() || !lcCpFirm->isEnabled()) return false;
  transactions::TdlgBaseHB* dialog = Dialog();
  const rtl::Variant candidate = ValueSet ? ValueSet->GetDefault(dialog->CurrentBoard()) : rtl::Variant();
  if (!IsBlank(candidate) && Listed(candidate.ToString())) {
    lcCpFirm->SetKeyValue(candidate);
    return true;
  }
  if (ViewCount(fFirms.get()) == 1 && RequireValue() != transactions::rvAny) {
    lcCpFirm->SetKeyValue(fFirms->Records()->GetItem(0)->GetDataC(cFirmID));
    return true;
  }
  if (ClearIfNone) lcCpFirm->SetKeyValue(rtl::Variant::Null());
  return false;
}

void TfrmTransElemCpFirm::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  const transactions::TDialogMode mode = Dialog()->Mode();
  // Entry and packet modes allow a choice, edit mode only with fCanBeEdited; in other modes the
  // frame is disabled.
  SetEnabled(FrameEnabled() && (mode == transactions::dmEnter || mode == transactions::dmPacket ||
                                (mode == transactions::dmEdit && fCanBeEdited)));
}

void TfrmTransElemCpFirm::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  const rtl::Variant key = lcCpFirm->KeyValue();
  // Without a choice the parameter isn't touched, unlike in the firm frame, which puts an empty
  // string.
  if (HasChosenKey(key)) Params->Put(fCpFirmIdName, key);
}

bool TfrmTransElemCpFirm::InputAccepted() {
  return TfrmBaseTransElem::InputAccepted() &&
         (RequireValue() == transactions::rvAny || !IsBlank(lcCpFirm->KeyValue()));
}

void TfrmTransElemCpFirm::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  lcCpFirm->SetListSource(nullptr);
  fFirms.reset();
}

// ---- TfrmTransElemTrader ----

TfrmTransElemTrader::TfrmTransElemTrader(QWidget* Parent) : TfrmBaseTransElem(Parent), fTraderIdName(kUserIdField) {
  setObjectName(QStringLiteral("frmTransElemTrader"));
  resize(320, 24);
  Trader = AddFrameLabel(this, "Trader", QStringLiteral("Trader:"), {0, 3, 110, 16});
  lcTrader = AddFrameLookup(this, "lcTrader", kUserIdField, QStringLiteral("USERID;USERNAME"), controls::lcsDropDownList,
                            0, {114, 0, 206, 21});
  Trader->setBuddy(lcTrader);
  lcTrader->SetSortable(true);
}

TfrmTransElemTrader::~TfrmTransElemTrader() { lcTrader->SetListSource(nullptr); }

// The list takes all rows of USERS without a filter or a given order. The fields set in the
// constructor stay, so the profile's names-first option has no effect on this frame.
void TfrmTransElemTrader::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  if (marketdata::IIvraFacade* facade = FrameFacade(dialog)) {
    const table::TVyxParams none;
    facade->LoadTable(kUsersTable, &none, FrameSessionIsFO(dialog, false), {}, marketdata::tltLoad, 0);
  }
  table::TVyxTable* users = DialogTable(dialog, "USERS");
  users->Columns()->GetName(kUserIdField);
  fUsers.reset(users->Select(QString(), QString()));
  lcTrader->SetListSource(fUsers.get());
}

void TfrmTransElemTrader::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  SetEnabled(FrameEnabled());
}

void TfrmTransElemTrader::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // A missing parameter leaves the present choice in place instead of clearing it.
  if (Params && Params->Find(fTraderIdName)) lcTrader->SetKeyValue(Params->Get(fTraderIdName));
}

void TfrmTransElemTrader::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  const rtl::Variant key = lcTrader->KeyValue();
  if (HasChosenKey(key)) Params->Put(fTraderIdName, key);
}

void TfrmTransElemTrader::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  // Same order as in the other frames: the lookup releases the view, then the view is destroyed.
  lcTrader->SetListSource(nullptr);
  fUsers.reset();
}

// ---- firm or user ----

TIdListLayout IdListLayout(bool UserMode, bool NamesFirst) {
  // Gives key field, table, listed fields and sort order, in that order, for both frames that can
  // show firms or users. Fields are separated by semicolons and sort fields by commas. Users are
  // sorted by firm first: with names first the order is "FIRMID.TEXT,USERNAME", otherwise
  // "FIRMID,USERID".
  if (UserMode)
    return {kUserIdField, kUsersTable,
            NamesFirst ? QStringLiteral("USERNAME;USERID;FIRMID.TEXT;FIRMID")
                       : QStringLiteral("USERID;USERNAME;FIRMID;FIRMID.TEXT"),
            NamesFirst ? QStringLiteral("FIRMID.TEXT,USERNAME") : QStringLiteral("FIRMID,USERID")};
  return {kFirmIdField, kFirmsTable, NamesFirst ? QStringLiteral("FIRMNAME;FIRMID") : QStringLiteral("FIRMID;FIRMNAME"),
          NamesFirst ? QStringLiteral("FIRMNAME") : QStringLiteral("FIRMID")};
}

TfrmTransElemId::TfrmTransElemId(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemId"));
  resize(320, 24);
  Id = AddFrameLabel(this, "Id", QStringLiteral("Firm:|Trader:"), {0, 3, 110, 16});
  lcId = AddFrameLookup(this, "lcId", kFirmIdField, QStringLiteral("FIRMID;FIRMNAME"), controls::lcsDropDownList, 12,
                        {114, 0, 206, 21});
  Id->setBuddy(lcId);
  lcId->SetSortable(true);
  lcId->SetAutoDropDownCount(true);
}

TfrmTransElemId::~TfrmTransElemId() { lcId->SetListSource(nullptr); }

void TfrmTransElemId::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  // The label starts with both captions in one text. It is saved here because RebuildList replaces
  // the label's text with one part and needs the whole again after a change of mode.
  fCaption = Id->text();
  fInitialized = true;
}

// Before InitializeControls only the mode is stored, since the caption isn't saved yet;
// DisplayParams builds the list later.
void TfrmTransElemId::SetListMode(TListMode Value) {
  if (Value == fListMode) return;
  fListMode = Value;
  if (fInitialized) RebuildList();
}

// Switches the lookup between firms and users. The old view is detached and destroyed first, and
// the new source is attached last, when the key field and the listed fields already fit its table.
void TfrmTransElemId::RebuildList() {
  lcId->SetListSource(nullptr);
  fList.reset();
  Id->setText(foundation::HintPart(fCaption, UserIdMode()));
  const TIdListLayout layout = IdListLayout(UserIdMode(), ProfileNamesFirst());
  table::TVyxTable* table = DialogTable(Dialog(), UserIdMode() ? "USERS" : "FIRMS");
  table->Columns()->GetName(layout.KeyField);
  lcId->SetKeyField(layout.KeyField);
  fList.reset(table->SelectA(layout.Order, QString(), [this](table::TVyxView* View, table::TVyxRecord* Row, bool& Accept) {
    // OnAccept is looked up each time a row is tested. While none is set, the rows keep the Accept
    // value they came with.
    if (OnAccept) OnAccept(View, Row, Accept);
  }));
  lcId->SetListFields(layout.Fields);
  lcId->SetListSource(fList.get());
}

void TfrmTransElemId::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // A mode not set by the caller is decided by the first parameters shown: firm if they have a
  // FIRMID, user otherwise, also when there are none. It is then kept for later calls.
  if (fListMode == TListMode::lmNone)
    fListMode = Params && Params->Find(kFirmIdField) ? TListMode::lmFirm : TListMode::lmUser;
  // Has to precede the key, because it replaces the list the key refers to.
  RebuildList();
  const QString key = UserIdMode() ? kUserIdField : kFirmIdField;
  if (Params && Params->Find(key)) lcId->SetKeyValue(Params->Get(key));
}

void TfrmTransElemId::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  Params->Put(UserIdMode() ? kUserIdField : kFirmIdField, lcId->KeyValue());
}

bool TfrmTransElemId::InputAccepted() { return TfrmBaseTransElem::InputAccepted() && !IsBlank(lcId->KeyValue()); }

void TfrmTransElemId::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  lcId->SetListSource(nullptr);
  fList.reset();
}

// ---- firm or user with market, board, instrument group or security ----

namespace {

// Height of one row in the frame. The identifier takes the fifth row, so its lookup starts at 4 *
// 27 = 108 and ends at 129, within the frame's height of 132.
constexpr int kIdRowStep = 27;

}  // namespace

TfrmTransElemIdMBISec::TfrmTransElemIdMBISec(QWidget* Parent) : TfrmTransElemMBISec(Parent) {
  setObjectName(QStringLiteral("frmTransElemIdMBISec"));
  resize(320, 132);
  Id = AddFrameLabel(this, "Id", QStringLiteral("Firm:|Trader:"), {0, 3 + 4 * kIdRowStep, 110, 16});
  lcId = AddFrameLookup(this, "lcId", kFirmIdField, QStringLiteral("FIRMID;FIRMNAME"), controls::lcsDropDownList, 0,
                        {114, 4 * kIdRowStep, 206, 21});
  Id->setBuddy(lcId);
  lcId->SetSortable(true);
  fCaption = Id->text();
  lcId->OnChange = [this](controls::TCustomVyxLookupCombo*) {
    if (transactions::TdlgBaseTransaction* dialog = FindDialog()) dialog->FrameChanged(this, lcId);
  };
  for (controls::TVyxLookupCombo* lookup : {lcMarket, lcBoard, lcInstr, lcSec}) {
    // The handler the lookup already has is copied and called from the new one. Exclusive goes
    // first, so that the old handler finds the conflicting lookups already emptied.
    controls::TCustomVyxLookupCombo::TNotifyEvent own = lookup->OnChange;
    lookup->OnChange = [this, lookup, own](controls::TCustomVyxLookupCombo* Sender) {
      Exclusive(lookup);
      if (own) own(Sender);
    };
  }
}

TfrmTransElemIdMBISec::~TfrmTransElemIdMBISec() { lcId->SetListSource(nullptr); }

// Keeps the four choices from contradicting each other. A market or an instrument group stands
// alone and clears the other three; a board and a security may stand together, so each clears only
// market and group. A blank key returns at once, which also stops the lookups emptied below from
// clearing others in turn.
void TfrmTransElemIdMBISec::Exclusive(controls::TVyxLookupCombo* Changed) {
  if (IsBlank(Changed->KeyValue())) return;
  std::vector<controls::TVyxLookupCombo*> cleared;
  if (Changed == lcMarket)
    cleared = {lcBoard, lcInstr, lcSec};
  else if (Changed == lcBoard)
    cleared = {lcMarket, lcInstr};
  else if (Changed == lcInstr)
    cleared = {lcMarket, lcBoard, lcSec};
  else
    cleared = {lcMarket, lcInstr};
  for (controls::TVyxLookupCombo* lookup : cleared)
    if (!IsBlank(lookup->KeyValue())) lookup->SetKeyValue(rtl::Variant::Null());
}

void TfrmTransElemIdMBISec::DisplayParams(table::TVyxParams* Params) {
  TfrmTransElemMBISec::DisplayParams(Params);
  fKeyParam = kFirmIdField;
  if (!Params || !Params->Find(kFirmIdField)) {
    fUserIdMode = true;
    fKeyParam = kUserIdField;
  }
  Id->setText(foundation::HintPart(fCaption, fUserIdMode));
  const TIdListLayout layout = IdListLayout(fUserIdMode, ProfileNamesFirst());
  table::TVyxTable* table = DialogTable(Dialog(), fUserIdMode ? "USERS" : "FIRMS");
  table->Columns()->GetName(layout.KeyField);
  // Detached before fList is replaced, since the reset destroys the view the lookup was showing.
  lcId->SetListSource(nullptr);
  fList.reset(table->Select(layout.Order, QString()));
  lcId->SetKeyField(layout.KeyField);
  lcId->SetListFields(layout.Fields);
  lcId->SetListSource(fList.get());
  lcId->SetDropDownCount(DropDownCount(ViewCount(fList.get())));
  if (Params && Params->Find(fKeyParam)) lcId->SetKeyValue(Params->Get(fKeyParam));
}

void TfrmTransElemIdMBISec::GatherParams(table::TVyxParams* Params) {
  // Before DisplayParams has run fKeyParam is empty, and the name then follows from the mode.
  Params->Put(fKeyParam.isEmpty() ? (fUserIdMode ? kUserIdField : kFirmIdField) : fKeyParam, lcId->KeyValue());
  TfrmTransElemMBISec::GatherParams(Params);
}

bool TfrmTransElemIdMBISec::InputAccepted() {
  return TfrmTransElemMBISec::InputAccepted() && !IsBlank(lcId->KeyValue());
}

void TfrmTransElemIdMBISec::FinalizeControls() {
  TfrmTransElemMBISec::FinalizeControls();
  lcId->SetListSource(nullptr);
  fList.reset();
}

// Replaces a board and security code by one combined parameter. It leaves the parameters alone
// when a market or instrument group is given or when either part is missing. Params must not be
// null.
void ParamsToSecUniq(table::TVyxParams* Params) {
  const QString board = QStringLiteral("BOARDID");
  const QString code = QStringLiteral("SECCODE");
  if (Params->Find(QStringLiteral("MARKETID")) || Params->Find(QStringLiteral("INSTRID")) || !Params->Find(board) ||
      !Params->Find(code))
    return;
  // The board is padded on the left to four characters: board "AB" and code "XYZ" give "0  ABXYZ".
  // Both values are read here, before the originals are deleted.
  Params->Put(QStringLiteral("SECUNIQ"),
              rtl::Format(QStringLiteral("0%4s%s"), Params->Get(board).ToString(), Params->Get(code).ToString()));
  Params->Delete(board);
  Params->Delete(code);
}

// ---- TfrmTransElemCpUserAlias ----

QString TrimAlias(const QString& Alias) {
  // Cuts characters below code 33, that is blanks and control characters, from both ends and keeps
  // those inside. For a blank, "ab" and a tab, first stops at 1 and last at 3, which leaves "ab".
  // Text made up only of such characters ends with first equal to last and gives an empty string.
  qsizetype first = 0;
  qsizetype last = Alias.size();
  while (first < last && Alias.at(first).unicode() < 33) ++first;
  while (last > first && Alias.at(last - 1).unicode() < 33) --last;
  return Alias.mid(first, last - first);
}

TfrmTransElemCpUserAlias::TfrmTransElemCpUserAlias(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemCpUserAlias"));
  resize(320, 24);
  CpUserAlias = AddFrameLabel(this, "CpUserAlias", QStringLiteral("Addressee alias:"), {0, 3, 110, 16});
  edCpUserAlias = AddFrameEdit(this, "edCpUserAlias", 12, {114, 0, 206, 21});
  CpUserAlias->setBuddy(edCpUserAlias);
}

TfrmTransElemCpUserAlias::~TfrmTransElemCpUserAlias() = default;

// The alias applies only if the dialog's transaction has the CPUSERALIAS field, and not when an
// existing order is being accepted.
bool TfrmTransElemCpUserAlias::Supported() const {
  transactions::TdlgBaseHB* dialog = Dialog();
  return dialog->Mode() != transactions::dmAccept && dialog->HasTransactionField(QStringLiteral("CPUSERALIAS"));
}

void TfrmTransElemCpUserAlias::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  const transactions::TDialogMode mode = Dialog()->Mode();
  const bool enabled = FrameEnabled() && (mode == transactions::dmEnter || mode == transactions::dmEdit ||
                                          mode == transactions::dmCpEdit || mode == transactions::dmPacket);
  SetEnabled(enabled);
  // A disabled edit is emptied, so that GatherParams doesn't send an alias the user can no longer
  // change.
  if (!enabled) edCpUserAlias->clear();
}

void TfrmTransElemCpUserAlias::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemCpUserAlias::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  edCpUserAlias->setText(ParamText(Params, QStringLiteral("CPUSERALIAS")));
}

void TfrmTransElemCpUserAlias::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  const QString alias = TrimAlias(edCpUserAlias->text());
  // An alias that is blank after trimming isn't put, so the parameter is never added as an empty
  // value.
  if (!alias.isEmpty()) Params->Put(QStringLiteral("CPUSERALIAS"), alias);
}

}  // namespace elements
