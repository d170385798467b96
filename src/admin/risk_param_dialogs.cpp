/*
 * Builds the risk-parameter dialogs and the transactions they send. For the account dialogs, a
 * change of firm, account or asset runs through FrameChanged or the asset combo's OnChange to
 * RefreshInfo, and from there to the virtual UpdateInfo, which finds the matching risk row and
 * fills the controls. On sending, InputAccepted judges the input and GatherParams adds the keys,
 * then the values. TdlgTransSetRmSetClear puts a check box in between that picks the setting or
 * the clearing transaction. A subclass must create its box before calling WatchSetBox, and finds
 * its risk table only in FormCreate, so refreshes have to cope with a table that is still null.
 */
#include "admin/risk_param_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "admin/dialog_helpers.h"
#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/firm_account_frames.h"
#include "elements/frame_helpers.h"
#include "elements/reference_frames.h"
#include "elements/time_frames.h"
#include "foundation/rights/access_manager.h"
#include "risk/trading/session_host.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace admin {

namespace {

// Trimming here lets callers compare one-letter flags directly and treat a value of blanks only as
// empty.
QString Text(table::TVyxRecord* Row, table::TVyxColumn* Column) { return elements::RowText(Row, Column).trimmed(); }

// The asset's type letter; empty for a table without ASSETTYPE.
QString AssetType(table::TVyxRecord* Row) {
  // Find gives null for a column the table lacks, so the lookup is tested before the row is read.
  table::TVyxColumn* type = Row->Table()->Columns()->Find(AdminText("ASSETTYPE"));
  return type ? Text(Row, type) : QString();
}

// Splits the assets between dialogs: the two collateral dialogs refuse types K and L, the spread
// dialog takes nothing else. Without an ASSETTYPE column the type is empty, so the collateral
// dialogs list all assets and the spread dialog lists none.
bool SpreadAsset(table::TVyxRecord* Row) {
  const QString type = AssetType(Row);
  return type == u"K" || type == u"L";
}

// The row keyed (key values..., last) of a risk table, an empty account read
// both as an empty text and as a null, as the store may hold either.
table::TVyxRecord* FindKeyed(table::TVyxTable* Table, std::vector<rtl::Variant> Key, size_t EmptyAt) {
  // The key is tried as given first. Only when that fails is the value at EmptyAt replaced by null
  // and the search repeated; an EmptyAt at or past the key's size turns the second try off.
  if (table::TVyxRecord* row = Table->Records()->Find(Key)) return row;
  if (EmptyAt >= Key.size()) return nullptr;
  Key[EmptyAt] = rtl::Variant::Null();
  return Table->Records()->Find(Key);
}

}  // namespace

// ---- TdlgTransBaseSetRm ----

TdlgTransBaseSetRm::TdlgTransBaseSetRm(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  frmTrdAcc = new elements::TfrmTransElemFirmTrdAcc(this);
  // The frame's initial size becomes its minimum, so the layout cannot squeeze its choosers.
  frmTrdAcc->setMinimumSize(frmTrdAcc->size());
  frmTrdAcc->lcTrdAcc->SetListFields(AdminText("TRDACCID;DESCRIPTION;BANKACCID"));
  Asset = new QLabel(AdminText("Asset:"), this);
  Asset->setObjectName(AdminText("Asset"));
  lcAsset = new controls::TVyxLookupCombo(this);
  lcAsset->setObjectName(AdminText("lcAsset"));
  lcAsset->SetKeyField(AdminText("ASSET"));
  lcAsset->SetListFields(AdminText("SHORTNAME;ASSET"));
  lcAsset->SetStyle(controls::lcsDropDownList);
  // The asset combo is not part of the account frame, so its changes do not come through
  // FrameChanged and need their own way into the refresh.
  lcAsset->OnChange = [this](controls::TCustomVyxLookupCombo*) { RefreshInfo(); };
  Asset->setBuddy(lcAsset);
  BankAcc = new QLabel(elements::ExpandBankAcc(AdminText("${Bankacc} account:")), this);
  BankAcc->setObjectName(AdminText("BankAcc"));
  edBankAcc = new QLineEdit(this);
  edBankAcc->setObjectName(AdminText("edBankAcc"));
  edBankAcc->setReadOnly(true);
  BankAcc->setBuddy(edBankAcc);

  auto* choosers = new QGridLayout;
  choosers->addWidget(Asset, 0, 0);
  choosers->addWidget(lcAsset, 0, 1);
  choosers->addWidget(BankAcc, 1, 0);
  choosers->addWidget(edBankAcc, 1, 1);
  // Left empty here and placed between the choosers and the stretch; subclass constructors add
  // their controls to it afterwards.
  Body = new QVBoxLayout;
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Ok());
  buttons->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(frmTrdAcc);
  layout->addLayout(choosers);
  layout->addLayout(Body);
  layout->addStretch();
  layout->addLayout(buttons);
}

// The combo is a child widget and is deleted by the base destructor, after the member fAssets has
// already gone. Detaching the list first keeps the combo from holding a pointer to a view that no
// longer exists.
TdlgTransBaseSetRm::~TdlgTransBaseSetRm() { lcAsset->SetListSource(nullptr); }

void TdlgTransBaseSetRm::FormCreate() {
  // Set before the rest of the setup because the firm restriction below and the coefficient
  // dialog's choice of columns both depend on it.
  AdminMode = foundation::AccessManager().MemberOf(AdminText("Admins"));
  // The dialog stays open after a successful transaction, so the same instance may send several,
  // setting and clearing in turn. State kept between sends, such as the split confirmation text,
  // must survive that.
  SetCloseOnSuccess(false);
  SetSaveLastUsedParams(false);
  TdlgBaseHB::FormCreate();
  frmTrdAcc->Firm->show();
  frmTrdAcc->lcFirm->show();
  frmTrdAcc->SetAccountsCondition(
      [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) { Accept = AcceptAccount(Row); });
  // Anyone outside the Admins group is held to the firm of the risk session; an administrator gets
  // no such restriction.
  if (!AdminMode) frmTrdAcc->SetClearingFirmID(risk::RMSessionHost().FirmID());

  // The risk session's own asset table is preferred, and the dialog's ASSETS table is the
  // fallback. The rest of this method works with whichever was found.
  table::TVyxTable* assets = Store()->Tables()->FindTable(AdminText("RISK_ASSETS"));
  if (!assets) assets = elements::DialogTable(this, "ASSETS");
  // Without a manager no load is requested, and the list is built from what the table already
  // holds.
  if (Manager()) {
    const table::TVyxParams none;
    Manager()->LoadTable(assets->Name(), &none, true, {}, marketdata::tltLoad, 0);
  }
  // SHORTNAME may be missing from the chosen table. Both the list fields and the sort order then
  // fall back to ASSET, replacing the fields given in the constructor.
  const bool named = assets->Columns()->Find(AdminText("SHORTNAME")) != nullptr;
  lcAsset->SetListFields(named ? AdminText("SHORTNAME;ASSET") : AdminText("ASSET"));
  // The filter calls the virtual AcceptAsset. That works here because the object is fully
  // constructed; in the base constructor the subclass's override would not be reached.
  fAssets.reset(
      assets->SelectA(named ? AdminText("SHORTNAME") : AdminText("ASSET"), QString(),
                      [this](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) { Accept = AcceptAsset(Row); }));
  lcAsset->SetListSource(fAssets.get());
  // The drop-down shows at least 8 lines: 3 listed assets give 8, 20 give 20.
  lcAsset->SetDropDownCount(std::max(8, ListedAssets()));
}

// The column is looked up on the first row and kept for later ones. If the table has no BANKACCID,
// no account is accepted, since risk rows are keyed by bank account as well.
bool TdlgTransBaseSetRm::AcceptAccount(table::TVyxRecord* Row) {
  if (!cBankAccID) cBankAccID = Row->Table()->Columns()->Find(AdminText("BANKACCID"));
  return cBankAccID && !Text(Row, cBankAccID).isEmpty();
}

bool TdlgTransBaseSetRm::AcceptAsset(table::TVyxRecord*) { return true; }

int TdlgTransBaseSetRm::ListedAssets() const { return elements::ViewCount(fAssets.get()); }

// Adds a firm to the caller's own Params when none is there, from the manager if there is one and
// otherwise from the risk session. This precedes the base call so that the firm is present when
// the parameters are displayed.
void TdlgTransBaseSetRm::DisplayParams(table::TVyxParams* Params) {
  if (Params && !Params->Find(frmTrdAcc->FirmIDName()))
    Params->Put(AdminText("FIRMID"), Manager() ? Manager()->FirmID() : risk::RMSessionHost().FirmID());
  TdlgBaseHB::DisplayParams(Params);
  if (Params && Params->Find(AdminText("ASSET"))) lcAsset->SetKeyValue(Params->Get(AdminText("ASSET")));
  // The number of listed assets may have changed since FormCreate, so the height is worked out
  // again.
  lcAsset->SetDropDownCount(std::max(8, ListedAssets()));
  // Called directly so that the bank account and the values match the keys just shown, even if
  // setting them raised no change event.
  FrameChanged(frmTrdAcc, frmTrdAcc->lcTrdAcc);
}

void TdlgTransBaseSetRm::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  // Sends the combo's key unchanged, whereas ChosenAsset gives a trimmed text for comparing and
  // searching.
  Params->Put(AdminText("ASSET"), lcAsset->KeyValue());
}

// Adds only the asset to the base check; firm and account are not tested again here.
bool TdlgTransBaseSetRm::InputAccepted() { return TdlgBaseHB::InputAccepted() && !ChosenAsset().isEmpty(); }

void TdlgTransBaseSetRm::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHB::FrameChanged(Frame, Control);
  if (Frame != frmTrdAcc) return;
  // With no account chosen the combo's current row is ignored, which leaves the bank account empty
  // instead of showing one for an account that is not selected.
  table::TVyxRecord* account = ChosenAccount().isEmpty() ? nullptr : frmTrdAcc->lcTrdAcc->CurrentRow();
  // Must come before RefreshInfo: the risk row search reads the bank account back from this edit
  // through ChosenBankAcc, so the reverse order would search with the previous account's value.
  edBankAcc->setText(account ? elements::RowText(account, AdminText("BANKACCID")).trimmed() : QString());
  RefreshInfo();
}

// Filling controls can raise change events that lead back here. A nested call returns at once and
// is dropped, not queued, and the guard resets the flag even if UpdateInfo throws.
void TdlgTransBaseSetRm::RefreshInfo() {
  if (fUpdating) return;
  fUpdating = true;
  rtl::ScopeGuard done([this] { fUpdating = false; });
  UpdateInfo();
}

// The bank account is not tested, as it follows from the chosen account.
bool TdlgTransBaseSetRm::KeysChosen() const {
  return !ChosenFirm().isEmpty() && !ChosenAccount().isEmpty() && !ChosenAsset().isEmpty();
}

QString TdlgTransBaseSetRm::ChosenFirm() const { return frmTrdAcc->FirmID(); }

QString TdlgTransBaseSetRm::ChosenAccount() const {
  const rtl::Variant key = frmTrdAcc->lcTrdAcc->KeyValue();
  return elements::IsBlank(key) ? QString() : key.ToString().trimmed();
}

QString TdlgTransBaseSetRm::ChosenBankAcc() const { return edBankAcc->text(); }

QString TdlgTransBaseSetRm::ChosenAsset() const {
  const rtl::Variant key = lcAsset->KeyValue();
  return elements::IsBlank(key) ? QString() : key.ToString().trimmed();
}

// The key order is firm, account, bank account, asset, then Extra. For firm F1, account A1, bank
// account B1 and asset X the tries are (F1, empty, B1, X), (F1, null, B1, X) and (F1, A1, B1, X),
// and the first hit wins. With AccountLevelOnly just the last is tried.
table::TVyxRecord* TdlgTransBaseSetRm::FindRiskRow(table::TVyxTable* Table, bool AccountLevelOnly,
                                                   const rtl::Variant& Extra) const {
  // A null table is expected: a refresh can arrive before the subclass's FormCreate has found its
  // table, and callers then see the same result as for a missing row.
  if (!Table || !KeysChosen()) return nullptr;
  auto key = [&](const QString& Account) {
    std::vector<rtl::Variant> values{ChosenFirm(), Account, ChosenBankAcc(), ChosenAsset()};
    // A default-constructed Variant means there is no extra key, which keeps the key at four
    // values; range numbers 1 to 3 make it five.
    if (!Extra.IsEmpty()) values.push_back(Extra);
    return values;
  };
  // Index 1 is the account's place in the key, so an empty account is also searched for as null.
  if (!AccountLevelOnly)
    if (table::TVyxRecord* row = FindKeyed(Table, key(QString()), 1)) return row;
  // 99 lies beyond the four or five key values, so a real account is never replaced by null.
  return FindKeyed(Table, key(ChosenAccount()), 99);
}

// ---- TdlgTransSetRmSetClear ----

TdlgTransSetRmSetClear::TdlgTransSetRmSetClear(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransBaseSetRm(Args) {}

// Uses clicked and not toggled, because clicked is not emitted by setChecked. UpdateInfo can
// therefore set the box without being taken for the user. SetBox is virtual, so this has to be
// called from the constructor of the class that overrides it, after the box is made.
void TdlgTransSetRmSetClear::WatchSetBox() {
  connect(SetBox(), &QCheckBox::clicked, this, [this](bool Checked) { SetBoxClicked(Checked); });
}

// Normally the box follows the row: ticked if the row holds a setting. After a click by the user
// fSkipCheckBox is on and the box is left alone. A ticked box without a row gives empty but
// enabled controls, ready for a first value.
void TdlgTransSetRmSetClear::UpdateInfo() {
  table::TVyxRecord* row = KeysChosen() ? FindRow() : nullptr;
  QCheckBox* box = SetBox();
  if (!fSkipCheckBox) box->setChecked(row && RowIsSet(row));
  if (row && box->isChecked())
    ShowValues(row);
  else
    ClearValues();
  // Without a full choice of keys there is nothing to set or clear, so the box itself is disabled
  // too.
  box->setEnabled(KeysChosen());
  EnableValues(KeysChosen() && box->isChecked());
}

// Unticking only empties and disables the values; nothing is sent until the dialog is confirmed.
// Ticking loads what the row holds as a starting point. UpdateInfo is called directly here, so the
// fUpdating check in RefreshInfo does not apply.
void TdlgTransSetRmSetClear::SetBoxClicked(bool Checked) {
  if (!Checked) {
    ClearValues();
    EnableValues(false);
    return;
  }
  // Without this flag, ticking the box for a row that is not set would have UpdateInfo untick it
  // again at once.
  fSkipCheckBox = true;
  rtl::ScopeGuard done([this] { fSkipCheckBox = false; });
  UpdateInfo();
}

// The text is split only once, since GatherParams later overwrites the confirm message with one
// half. Splitting again on a second display would lose the other half.
void TdlgTransSetRmSetClear::DisplayParams(table::TVyxParams* Params) {
  // The action's text holds the clearing prompt, a bar and the setting one.
  if (fConfirmations.isEmpty()) fConfirmations = ConfirmMessage().split(u'|');
  TdlgTransBaseSetRm::DisplayParams(Params);
}

// Runs before the subclass adds its values, which it does only with the box ticked, so a clearing
// transaction carries the keys alone.
void TdlgTransSetRmSetClear::GatherParams(table::TVyxParams* Params) {
  TdlgTransBaseSetRm::GatherParams(Params);
  const bool setting = SetBox()->isChecked();
  SetTransactionName(setting ? DefaultTransName() : ClearTransName());
  // For "Clear?|Set?" the parts are 0 "Clear?" and 1 "Set?", so a ticked box takes part 1. A text
  // without a bar has only part 0, and setting then gets an empty prompt.
  const int part = setting ? 1 : 0;
  SetConfirmMessage(part < fConfirmations.size() ? fConfirmations[part] : QString());
}

// ---- TdlgTransSetRmCollateral ----

TdlgTransSetRmCollateral::TdlgTransSetRmCollateral(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransSetRmSetClear(Args) {
  setObjectName(AdminText("dlgTransSetRmCollateral"));
  SetCaption(AdminText("Accept Asset as Collateral"));
  CollateralSet = new QCheckBox(AdminText("Set \"Accept asset as collateral\" flag"), this);
  CollateralSet->setObjectName(AdminText("CollateralSet"));
  // Both buttons have the dialog as parent, which is what makes Qt treat them as one exclusive
  // pair.
  CollateralNo = new QRadioButton(AdminText("Do not accept"), this);
  CollateralNo->setObjectName(AdminText("CollateralNo"));
  CollateralYes = new QRadioButton(AdminText("Accept as collateral"), this);
  CollateralYes->setObjectName(AdminText("CollateralYes"));
  Body->addWidget(CollateralSet);
  Body->addWidget(CollateralNo);
  Body->addWidget(CollateralYes);
  WatchSetBox();
}

void TdlgTransSetRmCollateral::FormCreate() {
  TdlgTransSetRmSetClear::FormCreate();
  fRmTrdAccTable = elements::DialogTable(this, "RM_TRDACC");
  // The column with the _TOM suffix is preferred; the plain one is used only when the table lacks
  // it.
  cCollateral = fRmTrdAccTable->Columns()->Find(AdminText("COLLATERAL_TOM"));
  if (!cCollateral) cCollateral = fRmTrdAccTable->Columns()->GetName(AdminText("COLLATERAL"));
}

bool TdlgTransSetRmCollateral::AcceptAsset(table::TVyxRecord* Row) { return !SpreadAsset(Row); }

// The row for the whole bank account takes precedence over the trading account's own row.
table::TVyxRecord* TdlgTransSetRmCollateral::FindRow() { return FindRiskRow(fRmTrdAccTable, false); }

// An explicit N counts as set just as Y does. Any other content, blank included, means that no
// flag is set.
bool TdlgTransSetRmCollateral::RowIsSet(table::TVyxRecord* Row) {
  const QString flag = Text(Row, cCollateral);
  return flag == u"N" || flag == u"Y";
}

// Clearing first matters when the user ticks the box for a row without a flag: neither button is
// then checked, and InputAccepted refuses until one is chosen.
void TdlgTransSetRmCollateral::ShowValues(table::TVyxRecord* Row) {
  const QString flag = Text(Row, cCollateral);
  ClearValues();
  if (flag == u"N") CollateralNo->setChecked(true);
  if (flag == u"Y") CollateralYes->setChecked(true);
}

void TdlgTransSetRmCollateral::ClearValues() {
  // Two exclusive buttons cannot both be cleared while they are exclusive.
  for (QRadioButton* button : {CollateralNo, CollateralYes}) {
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
  }
}

void TdlgTransSetRmCollateral::EnableValues(bool Enabled) {
  CollateralNo->setEnabled(Enabled);
  CollateralYes->setEnabled(Enabled);
}

// Clearing is accepted only if a manager exists and knows the clearing transaction. Setting needs
// one of the two buttons, as both can be off after ClearValues.
bool TdlgTransSetRmCollateral::InputAccepted() {
  if (!TdlgTransSetRmSetClear::InputAccepted()) return false;
  if (!CollateralSet->isChecked()) return Manager() && Manager()->FindTransaction(ClearTransName());
  return CollateralNo->isChecked() || CollateralYes->isChecked();
}

// Anything but a checked Yes button is sent as N. InputAccepted is what rules out the case of
// neither button being checked.
void TdlgTransSetRmCollateral::GatherParams(table::TVyxParams* Params) {
  TdlgTransSetRmSetClear::GatherParams(Params);
  if (CollateralSet->isChecked())
    Params->Put(AdminText("COLLATERAL"), CollateralYes->isChecked() ? AdminText("Y") : AdminText("N"));
}

// ---- TdlgTransSetRmCollateralPercent ----

TdlgTransSetRmCollateralPercent::TdlgTransSetRmCollateralPercent(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransSetRmSetClear(Args) {
  setObjectName(AdminText("dlgTransSetRmCollateralPercent"));
  SetCaption(AdminText("Partial Accounting of an Asset in Collateral"));
  CollateralPercentSet = new QCheckBox(AdminText("Set the partial accounting of an asset in collateral"), this);
  CollateralPercentSet->setObjectName(AdminText("CollateralPercentSet"));
  CollateralPercent = new QLabel(AdminText("Collateral rate, %:"), this);
  CollateralPercent->setObjectName(AdminText("CollateralPercent"));
  neCollateralPercent = NewNumberEdit(this, "neCollateralPercent", controls::nefFixed, 3, 6, 0.001);
  CollateralPercent->setBuddy(neCollateralPercent);
  auto* rate = new QHBoxLayout;
  rate->addWidget(CollateralPercent);
  rate->addWidget(neCollateralPercent, 1);
  Body->addWidget(CollateralPercentSet);
  Body->addLayout(rate);
  WatchSetBox();
}

void TdlgTransSetRmCollateralPercent::FormCreate() {
  TdlgTransSetRmSetClear::FormCreate();
  fRmTrdAccTable = elements::DialogTable(this, "RM_TRDACC");
  // As with the collateral flag, the _TOM column wins over the plain one.
  cCollateralPercent = fRmTrdAccTable->Columns()->Find(AdminText("COLLATERALPERCENT_TOM"));
  if (!cCollateralPercent) cCollateralPercent = fRmTrdAccTable->Columns()->GetName(AdminText("COLLATERALPERCENT"));
}

bool TdlgTransSetRmCollateralPercent::AcceptAsset(table::TVyxRecord* Row) { return !SpreadAsset(Row); }

table::TVyxRecord* TdlgTransSetRmCollateralPercent::FindRow() { return FindRiskRow(fRmTrdAccTable, false); }

// Only null means not set; a stored rate of 0 still ticks the box.
bool TdlgTransSetRmCollateralPercent::RowIsSet(table::TVyxRecord* Row) { return !Row->GetIsNullC(cCollateralPercent); }

void TdlgTransSetRmCollateralPercent::ShowValues(table::TVyxRecord* Row) {
  ShowColumn(neCollateralPercent, Row, cCollateralPercent);
}

void TdlgTransSetRmCollateralPercent::ClearValues() { neCollateralPercent->Clear(); }

void TdlgTransSetRmCollateralPercent::EnableValues(bool Enabled) { neCollateralPercent->setEnabled(Enabled); }

// With the box unticked the number is irrelevant, so an empty edit does not block clearing.
bool TdlgTransSetRmCollateralPercent::InputAccepted() {
  return TdlgTransSetRmSetClear::InputAccepted() &&
         (!CollateralPercentSet->isChecked() || neCollateralPercent->Valid());
}

void TdlgTransSetRmCollateralPercent::GatherParams(table::TVyxParams* Params) {
  TdlgTransSetRmSetClear::GatherParams(Params);
  // Validity is tested again so that gathering from unfinished input leaves the rate out instead
  // of sending an unusable number.
  if (CollateralPercentSet->isChecked() && neCollateralPercent->Valid())
    Params->Put(AdminText("COLLATERALPERCENT"), elements::NumberEditValue(neCollateralPercent));
}

// ---- TdlgTransSetRmPriceRange ----

TdlgTransSetRmPriceRange::TdlgTransSetRmPriceRange(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransBaseSetRm(Args) {
  setObjectName(AdminText("dlgTransSetRmPriceRange"));
  SetCaption(AdminText("Individual Risk Coefficient"));
  KTOD = new QLabel(AdminText("K, today:"), this);
  KTOD->setObjectName(AdminText("KTOD"));
  neKTOD = NewNumberEdit(this, "neKTOD", controls::nefFixed, 2, 16, 0.01);
  neKTOD->setReadOnly(true);
  // The options are changed in a local copy, so they have to be written back with SetOptions to
  // take effect. Today's coefficient is for display only, hence no spin buttons.
  controls::TNumberEditOptions options = neKTOD->Options();
  options.Include(controls::neoNoSpin);
  neKTOD->SetOptions(options);
  KTOM = new QLabel(AdminText("K, tomorrow:"), this);
  KTOM->setObjectName(AdminText("KTOM"));
  neKTOM = NewNumberEdit(this, "neKTOM", controls::nefFixed, 2, 16, 0.01);
  KTOD->setBuddy(neKTOD);
  KTOM->setBuddy(neKTOM);
  auto* grid = new QGridLayout;
  grid->addWidget(KTOD, 0, 0);
  grid->addWidget(neKTOD, 0, 1);
  grid->addWidget(KTOM, 1, 0);
  grid->addWidget(neKTOM, 1, 1);
  Body->addLayout(grid);
}

void TdlgTransSetRmPriceRange::FormCreate() {
  TdlgTransBaseSetRm::FormCreate();
  fPriceRange = elements::DialogTable(this, "RM_PRICERANGE_FIRM");
  cFirstLevel = fPriceRange->Columns()->Find(AdminText("FIRSTLEVEL"));
}

void TdlgTransSetRmPriceRange::UpdateInfo() {
  // No row is returned while fPriceRange is still null, so testing the row before each column
  // lookup also guards the use of the table pointer.
  table::TVyxRecord* row = FindRiskRow(fPriceRange, false);
  // An administrator sees and sets the exchange's coefficient, anyone else the user's.
  ShowColumn(neKTOD, row,
             row ? fPriceRange->Columns()->Find(AdminMode ? AdminText("K_EXCH") : AdminText("K_USER")) : nullptr);
  ShowColumn(
      neKTOM, row,
      row ? fPriceRange->Columns()->Find(AdminMode ? AdminText("K_EXCH_SET") : AdminText("K_USER_SET")) : nullptr);
  // There is no set box in this dialog; tomorrow's coefficient can be edited as soon as the keys
  // are chosen.
  neKTOM->setEnabled(KeysChosen());
}

bool TdlgTransSetRmPriceRange::InputAccepted() { return TdlgTransBaseSetRm::InputAccepted() && neKTOM->Valid(); }

void TdlgTransSetRmPriceRange::GatherParams(table::TVyxParams* Params) {
  TdlgTransBaseSetRm::GatherParams(Params);
  // The value shown from K_EXCH_SET or K_USER_SET is sent under the name without _SET, the same
  // name as the column today's coefficient is read from.
  if (neKTOM->Valid())
    Params->Put(AdminMode ? AdminText("K_EXCH") : AdminText("K_USER"), rtl::Variant(neKTOM->AsCurrency()));
}

// ---- TdlgTransSetRmProductSpread ----

TdlgTransSetRmProductSpread::TdlgTransSetRmProductSpread(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransSetRmSetClear(Args) {
  setObjectName(AdminText("dlgTransSetRmProductSpread"));
  SetCaption(AdminText("Interproduct Spread Discount"));
  DiscountSet = new QCheckBox(AdminText("Set interpoduct spread discount rate"), this);
  DiscountSet->setObjectName(AdminText("DiscountSet"));
  Discount = new QLabel(AdminText("Discount rate, %:"), this);
  Discount->setObjectName(AdminText("Discount"));
  neDiscount = NewNumberEdit(this, "neDiscount", controls::nefFixed, 2, 16, 0.01);
  Discount->setBuddy(neDiscount);
  auto* rate = new QHBoxLayout;
  rate->addWidget(Discount);
  rate->addWidget(neDiscount, 1);
  Body->addWidget(DiscountSet);
  Body->addLayout(rate);
  WatchSetBox();
}

void TdlgTransSetRmProductSpread::FormCreate() {
  TdlgTransSetRmSetClear::FormCreate();
  fRmTrdAccTable = elements::DialogTable(this, "RM_TRDACC");
  cSpread = fRmTrdAccTable->Columns()->GetName(AdminText("SPREAD"));
  // Optional: RowIsSet falls back to testing SPREAD for null when this column is missing.
  cSpreadStatus = fRmTrdAccTable->Columns()->Find(AdminText("SPREAD_STATUS"));
}

// The reverse of the collateral dialogs' filter: only types K and L are listed.
bool TdlgTransSetRmProductSpread::AcceptAsset(table::TVyxRecord* Row) { return SpreadAsset(Row); }

// Looks at the trading account's own row only; a discount on the bank-account-level row is not
// shown here.
table::TVyxRecord* TdlgTransSetRmProductSpread::FindRow() { return FindRiskRow(fRmTrdAccTable, true); }

// Where a status column exists it alone decides, so a row with a rate but a status other than A
// leaves the box unticked.
bool TdlgTransSetRmProductSpread::RowIsSet(table::TVyxRecord* Row) {
  return cSpreadStatus ? Text(Row, cSpreadStatus) == u"A" : !Row->GetIsNullC(cSpread);
}

void TdlgTransSetRmProductSpread::ShowValues(table::TVyxRecord* Row) { ShowColumn(neDiscount, Row, cSpread); }

void TdlgTransSetRmProductSpread::ClearValues() { neDiscount->Clear(); }

void TdlgTransSetRmProductSpread::EnableValues(bool Enabled) { neDiscount->setEnabled(Enabled); }

bool TdlgTransSetRmProductSpread::InputAccepted() {
  return TdlgTransSetRmSetClear::InputAccepted() && (!DiscountSet->isChecked() || neDiscount->Valid());
}

void TdlgTransSetRmProductSpread::GatherParams(table::TVyxParams* Params) {
  TdlgTransSetRmSetClear::GatherParams(Params);
  // The rate goes only with a setting transaction and only when it is valid; clearing sends no
  // SPREAD.
  if (DiscountSet->isChecked() && neDiscount->Valid())
    Params->Put(AdminText("SPREAD"), elements::NumberEditValue(neDiscount));
}

// ---- TdlgTransSetRmTrdAccPriceRange ----

TdlgTransSetRmTrdAccPriceRange::TdlgTransSetRmTrdAccPriceRange(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransSetRmSetClear(Args) {
  setObjectName(AdminText("dlgTransSetRmTrdAccPriceRange"));
  SetCaption(AdminText("Market Individual Risk Parameters"));
  ParamsSet = new QCheckBox(AdminText("Set market individual risk-parameters"), this);
  ParamsSet->setObjectName(AdminText("ParamsSet"));
  Body->addWidget(ParamsSet);
  // The members are references to the dialog's own pointers, so assigning through a Range in the
  // loop fills L1Box, neL1Limit and the rest. The pointers are still unset when the array is
  // built, which is fine because they are written before being read.
  struct Range {
    QGroupBox*& Box;
    const char* Name;
    const char* Caption;
    controls::TZarelNumberEdit*& Limit;
    controls::TZarelNumberEdit*& Down;
    controls::TZarelNumberEdit*& Up;
    const char* LimitName;
    const char* DownName;
    const char* UpName;
  };
  const Range ranges[] = {
      {L1Box, "L1Box", " 1st Range ", neL1Limit, neL1DiscountDown, neL1DiscountUp, "neL1Limit", "neL1DiscountDown",
       "neL1DiscountUp"},
      {L2Box, "L2Box", " 2nd Range ", neL2Limit, neL2DiscountDown, neL2DiscountUp, "neL2Limit", "neL2DiscountDown",
       "neL2DiscountUp"},
      {L3Box, "L3Box", " 3rd Range ", neL3Limit, neL3DiscountDown, neL3DiscountUp, "neL3Limit", "neL3DiscountDown",
       "neL3DiscountUp"},
  };
  for (const Range& r : ranges) {
    r.Box = new QGroupBox(AdminText(r.Caption), this);
    r.Box->setObjectName(AdminText(r.Name));
    r.Limit = NewNumberEdit(r.Box, r.LimitName, controls::nefInteger, 0, 16, 1);
    r.Down = NewNumberEdit(r.Box, r.DownName, controls::nefFixed, 2, 6, 0.01);
    r.Up = NewNumberEdit(r.Box, r.UpName, controls::nefFixed, 2, 6, 0.01);
    auto* grid = new QGridLayout(r.Box);  // owned by the box
    grid->addWidget(new QLabel(AdminText("Concentration limit:"), r.Box), 0, 0);
    grid->addWidget(r.Limit, 0, 1);
    grid->addWidget(new QLabel(AdminText("Risk rate for price decrease, %:"), r.Box), 1, 0);
    grid->addWidget(r.Down, 1, 1);
    grid->addWidget(new QLabel(AdminText("Risk rate for price increase, %:"), r.Box), 2, 0);
    grid->addWidget(r.Up, 2, 1);
    Body->addWidget(r.Box);
  }
  // The last range has no upper end to enter, so its limit stays disabled for good: EnableValues,
  // InputAccepted and GatherParams all leave it out.
  neL3Limit->setReadOnly(true);
  neL3Limit->setEnabled(false);
  WatchSetBox();
}

void TdlgTransSetRmTrdAccPriceRange::FormCreate() {
  TdlgTransSetRmSetClear::FormCreate();
  fRmTrdAccPriceRangeTable = elements::DialogTable(this, "RM_TRDACC_PRICERANGE");
  if (!fRmTrdAccPriceRangeTable->Columns()->Find(AdminText("LIMITBEGIN")))
    fRmTrdAccPriceRangeTable->Columns()->GetName(AdminText("LIMIT"));
}

// Probes range numbers 1 to 3 and returns the first row found, which then stands for the whole set
// when RowIsSet reads its status.
table::TVyxRecord* TdlgTransSetRmTrdAccPriceRange::FindRow() {
  for (int num = 1; num <= 3; ++num)
    if (table::TVyxRecord* row = FindRiskRow(fRmTrdAccPriceRangeTable, false, rtl::Variant(num))) return row;
  return nullptr;
}

bool TdlgTransSetRmTrdAccPriceRange::RowIsSet(table::TVyxRecord* Row) {
  return elements::RowText(Row, AdminText("STATUS")).trimmed() == u"A";
}

// The row passed in is ignored because the values are spread over three rows. Each range is
// searched separately, so one may come from the bank-account level and another from the trading
// account's own rows, and any of them may be missing.
void TdlgTransSetRmTrdAccPriceRange::ShowValues(table::TVyxRecord*) {
  table::TVyxTableColumnList* columns = fRmTrdAccPriceRangeTable->Columns();
  table::TVyxColumn* limit = columns->Find(AdminText("LIMITBEGIN"));
  if (!limit) limit = columns->GetName(AdminText("LIMIT"));
  table::TVyxColumn* down = columns->Find(AdminText("DISCOUNT_L"));
  table::TVyxColumn* up = columns->Find(AdminText("DISCOUNT_H"));
  table::TVyxRecord* rows[3];
  for (int i = 0; i < 3; ++i) rows[i] = FindRiskRow(fRmTrdAccPriceRangeTable, false, rtl::Variant(i + 1));
  controls::TZarelNumberEdit* downs[3] = {neL1DiscountDown, neL2DiscountDown, neL3DiscountDown};
  controls::TZarelNumberEdit* ups[3] = {neL1DiscountUp, neL2DiscountUp, neL3DiscountUp};
  for (int i = 0; i < 3; ++i) {
    ShowColumn(downs[i], rows[i], down);
    ShowColumn(ups[i], rows[i], up);
  }
  // A range's concentration limit is where the next range begins.
  ShowColumn(neL1Limit, rows[1], limit);
  // If range 2 begins at 1000 and range 3 at 5000, the first limit shows 1000 and the second 5000.
  // The start of range 1 is not shown, and neL3Limit is never filled.
  ShowColumn(neL2Limit, rows[2], limit);
}

// Covers all nine edits, including the third limit that EnableValues skips.
void TdlgTransSetRmTrdAccPriceRange::ClearValues() {
  for (controls::TZarelNumberEdit* edit : {neL1Limit, neL2Limit, neL3Limit, neL1DiscountDown, neL1DiscountUp,
                                           neL2DiscountDown, neL2DiscountUp, neL3DiscountDown, neL3DiscountUp})
    edit->Clear();
}

void TdlgTransSetRmTrdAccPriceRange::EnableValues(bool Enabled) {
  for (controls::TZarelNumberEdit* edit : {neL1Limit, neL2Limit, neL1DiscountDown, neL1DiscountUp, neL2DiscountDown,
                                           neL2DiscountUp, neL3DiscountDown, neL3DiscountUp})
    edit->setEnabled(Enabled);
}

// A setting needs all eight editable numbers; a single invalid one refuses the whole set. Clearing
// needs none of them.
bool TdlgTransSetRmTrdAccPriceRange::InputAccepted() {
  if (!TdlgTransSetRmSetClear::InputAccepted()) return false;
  if (!ParamsSet->isChecked()) return true;
  for (controls::TZarelNumberEdit* edit : {neL1Limit, neL2Limit, neL1DiscountDown, neL1DiscountUp, neL2DiscountDown,
                                           neL2DiscountUp, neL3DiscountDown, neL3DiscountUp})
    if (!edit->Valid()) return false;
  return true;
}

// The values are read without another validity check, so this relies on InputAccepted having
// passed. Limits go as integers, rates as currency values.
void TdlgTransSetRmTrdAccPriceRange::GatherParams(table::TVyxParams* Params) {
  TdlgTransSetRmSetClear::GatherParams(Params);
  if (!ParamsSet->isChecked()) return;
  Params->Put(AdminText("LIMIT1"), rtl::Variant(neL1Limit->AsInteger()));
  Params->Put(AdminText("LIMIT2"), rtl::Variant(neL2Limit->AsInteger()));
  // In the parameter names L is the rate for a price decrease and H the one for an increase,
  // followed by the range number, matching the columns DISCOUNT_L and DISCOUNT_H read in
  // ShowValues.
  const std::pair<const char*, controls::TZarelNumberEdit*> rates[] = {
      {"DISCOUNT_L1", neL1DiscountDown}, {"DISCOUNT_H1", neL1DiscountUp},   {"DISCOUNT_L2", neL2DiscountDown},
      {"DISCOUNT_H2", neL2DiscountUp},   {"DISCOUNT_L3", neL3DiscountDown}, {"DISCOUNT_H3", neL3DiscountUp}};
  for (const auto& [name, edit] : rates) Params->Put(AdminText(name), rtl::Variant(edit->AsCurrency()));
}

// ---- TdlgTransSetRmCalcPercent ----

TdlgTransSetRmCalcPercent::TdlgTransSetRmCalcPercent(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHB(Args) {
  setObjectName(AdminText("dlgTransSetRmCalcPercent"));
  SetCaption(AdminText("Percent Risk Calculation"));
  frmBankAcc = new elements::TfrmTransElemBankAcc(this);
  frmBankAcc->setMinimumSize(frmBankAcc->size());
  CalcPercent = new QCheckBox(AdminText("Calculate percent risks"), this);
  CalcPercent->setObjectName(AdminText("CalcPercent"));
  // Starts disabled, and no code in this class enables it directly; the box is handed to
  // ShowBankAccFlag with the chosen bank account.
  CalcPercent->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Ok());
  buttons->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(frmBankAcc);
  layout->addWidget(CalcPercent);
  layout->addStretch();
  layout->addLayout(buttons);
}

TdlgTransSetRmCalcPercent::~TdlgTransSetRmCalcPercent() = default;

void TdlgTransSetRmCalcPercent::FormCreate() {
  SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
  // The risk session's table is preferred here too, with the dialog's own BANKACC table as the
  // fallback.
  fBankAccTable = Store()->Tables()->FindTable(AdminText("RISK_BANKACC"));
  if (!fBankAccTable) fBankAccTable = elements::DialogTable(this, "BANKACC");
}

// The bank account's stored flag is shown first and the one from Params second, so a value passed
// in by the caller is applied last.
void TdlgTransSetRmCalcPercent::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  BankAccChosen();
  ShowFlag(CalcPercent, Params, AdminText("CALC_PERCENT"));
}

void TdlgTransSetRmCalcPercent::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHB::FrameChanged(Frame, Control);
  // Only the bank account frame matters; changes from elsewhere leave the check box as the user
  // set it.
  if (Frame == frmBankAcc) BankAccChosen();
}

void TdlgTransSetRmCalcPercent::BankAccChosen() {
  ShowBankAccFlag(frmBankAcc, fBankAccTable, AdminText("CALC_PERCENT"), CalcPercent);
}

// There is no clearing transaction in this dialog: turning the calculation off is sent as the
// flag's value in the same transaction.
void TdlgTransSetRmCalcPercent::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  PutFlag(Params, AdminText("CALC_PERCENT"), CalcPercent);
}

void RegisterRiskParamDialogs() {
  // The initializer of a function-local static runs once, so calling this function again registers
  // nothing twice.
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgTransSetRmCalcPercent>(AdminText(TdlgTransSetRmCalcPercent::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetRmCollateral>(AdminText(TdlgTransSetRmCollateral::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetRmCollateralPercent>(
        AdminText(TdlgTransSetRmCollateralPercent::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetRmPriceRange>(AdminText(TdlgTransSetRmPriceRange::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetRmProductSpread>(AdminText(TdlgTransSetRmProductSpread::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetRmTrdAccPriceRange>(
        AdminText(TdlgTransSetRmTrdAccPriceRange::kClassName));
    return true;
  }();
  (void)registered;
}

}  // namespace admin
