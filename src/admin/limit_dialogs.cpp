#include "admin/limit_dialogs.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "admin/dialog_helpers.h"
#include "admin/holdings_manager.h"
#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/account_frames.h"
#include "elements/chooser_frames.h"
#include "elements/firm_account_frames.h"
#include "elements/firm_frames.h"
#include "elements/frame_helpers.h"
#include "elements/reference_frames.h"
#include "elements/time_frames.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/message_catalogue.h"
#include "risk/trading/session_host.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/frame_routines.h"

namespace admin {

namespace {

QString OwnFirm(transactions::TdlgBaseHB* Dialog) {
  return Dialog->Manager() ? Dialog->Manager()->FirmID() : risk::RMSessionHost().FirmID();
}

// The firm as the user reads it: its name through the FIRMID lookup of
// POSITIONS when the profile shows names instead of identifiers, else its id.
QString ShownFirm(table::TVyxStore* Store, const QString& FirmId) {
  const foundation::THBProfile* profile = foundation::HBSettings() ? foundation::HBSettings()->Profile() : nullptr;
  if (profile && profile->NamesInsteadOfIds) {
    table::TVyxTable* positions = Store->Tables()->FindTable(S("POSITIONS"));
    table::TVyxColumn* firm = positions ? positions->Columns()->Find(S("FIRMID")) : nullptr;
    if (firm && firm->IsLookupKey()) {
      const rtl::Variant name = firm->LookupValue(FirmId);
      if (!elements::IsBlank(name)) return name.ToString();
    }
  }
  return FirmId;
}

void ShowBold(QLabel* Label, const QString& Text) {
  QFont bold = Label->font();
  bold.setBold(true);
  Label->setFont(bold);
  Label->setText(Text);
}

// Every market type of the session's that keeps money in fixed point with two decimals.
bool FixedMoneyMarket(transactions::TdlgBaseHB* Dialog) {
  const table::TVyxMarketTypes markets = Dialog->Manager() ? Dialog->Manager()->MarketType() : table::TVyxMarketTypes();
  return markets.Contains(table::mktEquities) || markets.Contains(table::mktCurrency) ||
         markets.Contains(table::mktClearing);
}

QVBoxLayout* DialogLayout(transactions::TdlgBaseHB* Dialog, std::initializer_list<QWidget*> Rows) {
  auto* layout = new QVBoxLayout(Dialog);  // owned by the dialog
  for (QWidget* row : Rows) {
    row->setMinimumSize(row->size());
    layout->addWidget(row);
  }
  return layout;
}

void AddButtons(transactions::TdlgBaseHB* Dialog, QVBoxLayout* Layout) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Dialog->Ok());
  buttons->addWidget(Dialog->Cancel());
  Layout->addStretch();
  Layout->addLayout(buttons);
}

QHBoxLayout* LabelRow(QLabel* Label, QWidget* Value) {
  auto* row = new QHBoxLayout;
  row->addWidget(Label);
  row->addWidget(Value, 1);
  return row;
}

QString KeyText(controls::TVyxLookupCombo* Lookup) {
  const rtl::Variant key = Lookup->KeyValue();
  return elements::IsBlank(key) ? QString() : key.ToString().trimmed();
}

}  // namespace

// ---- TdlgTransSetFirmLimitInternal ----

TdlgTransSetFirmLimitInternal::TdlgTransSetFirmLimitInternal(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHB(Args) {
  setObjectName(S("dlgTransSetFirmLimitInternal"));
  SetCaption(S("Set Internal Firm Limit"));
  frmBankAccId = new elements::TfrmTransElemBankAccId(this);
  Limit = new elements::TfrmTransElemSetLimit(this);
  Limit->setObjectName(S("Limit"));
  Limit->Limit->setText(S("Internal limit:"));
  Firm = new QLabel(S("Firm:"), this);
  Firm->setObjectName(S("Firm"));
  edFirm = new QLabel(this);
  edFirm->setObjectName(S("edFirm"));
  QVBoxLayout* layout = DialogLayout(this, {});
  layout->addLayout(LabelRow(Firm, edFirm));
  for (QWidget* frame : std::initializer_list<QWidget*>{frmBankAccId, Limit}) {
    frame->setMinimumSize(frame->size());
    layout->addWidget(frame);
  }
  AddButtons(this, layout);
}

void TdlgTransSetFirmLimitInternal::FormCreate() {
  TdlgBaseHB::FormCreate();
  Limit->SetSetLimitName(S("LIMIT2SET"));
  if (FixedMoneyMarket(this)) Limit->SetFormat(controls::nefFixed);
}

QString TdlgTransSetFirmLimitInternal::ConfirmPrompt() { return foundation::ConstText(S("ConfirmSetLimit2")); }

void TdlgTransSetFirmLimitInternal::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  fFirmId = elements::ParamText(Params, S("FIRMID")).trimmed();
  if (fFirmId.isEmpty()) fFirmId = OwnFirm(this);
  ShowBold(edFirm, ShownFirm(Store(), fFirmId));
}

void TdlgTransSetFirmLimitInternal::GatherParams(table::TVyxParams* Params) {
  Params->Put(S("FIRMID"), fFirmId);
  TdlgBaseHB::GatherParams(Params);
}

void TdlgTransSetFirmLimitInternal::SetupFocus() {
  TdlgBaseHB::SetupFocus();
  Limit->edLimit->setFocus();
}

// ---- TdlgTransSetUserLimit ----

TdlgTransSetUserLimit::TdlgTransSetUserLimit(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(S("dlgTransSetUserLimit"));
  SetCaption(S("Set User Cash Limit"));
  User = new QLabel(S("User:"), this);
  User->setObjectName(S("User"));
  edUser = new QLineEdit(this);
  edUser->setObjectName(S("edUser"));
  edUser->setMaxLength(12);
  User->setBuddy(edUser);
  frmBankAccId = new elements::TfrmTransElemBankAccId(this);
  frmLimit = new elements::TfrmTransElemSetLimit(this);
  QVBoxLayout* layout = DialogLayout(this, {});
  layout->addLayout(LabelRow(User, edUser));
  for (QWidget* frame : std::initializer_list<QWidget*>{frmBankAccId, frmLimit}) {
    frame->setMinimumSize(frame->size());
    layout->addWidget(frame);
  }
  AddButtons(this, layout);
}

void TdlgTransSetUserLimit::FormCreate() {
  TdlgBaseHB::FormCreate();
  SetTransactionName(S("USERCASHLIMIT"));
  frmLimit->SetLimit2Name(S("CASHLIMIT"));
  frmLimit->SetSetLimitName(S("CHECKLIMIT"));
}

void TdlgTransSetUserLimit::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  edUser->setText(elements::ParamText(Params, S("USERID")).trimmed());
}

void TdlgTransSetUserLimit::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  if (!edUser->text().trimmed().isEmpty()) Params->Put(S("USERID"), edUser->text().trimmed());
}

// ---- TdlgTransOprLoadPosn ----

TdlgTransOprLoadPosn::TdlgTransOprLoadPosn(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(S("dlgTransOprLoadPosn"));
  SetCaption(S("Set Firm Limits by Money"));
  frmBankAccId = new elements::TfrmTransElemBankAccId(this);
  edFirm = new QLabel(this);
  edFirm->setObjectName(S("edFirm"));
  Firm = new QLabel(S("Firm:"), this);
  Firm->setObjectName(S("Firm"));
  frmFirm = new elements::TfrmTransElemFirm(this);
  UpperLimit = new QLabel(S("Upper limit:"), this);
  UpperLimit->setObjectName(S("UpperLimit"));
  ExtLimit = new QLabel(S("External limit:"), this);
  ExtLimit->setObjectName(S("ExtLimit"));
  const controls::TNumberEditOptions signedValues{controls::neoNegativeAllowed, controls::neoSignRequired};
  edUpperLimit = NewNumberEdit(this, "edUpperLimit", controls::nefFixed, 2, 18, 0.01);
  edUpperLimit->SetOptions(signedValues);
  CheckUpperLimit = new QCheckBox(S("Check"), this);
  CheckUpperLimit->setObjectName(S("CheckUpperLimit"));
  AllowBreach = new QCheckBox(S("The planned positions can break limits"), this);
  AllowBreach->setObjectName(S("AllowBreach"));
  edExtLimit = NewNumberEdit(this, "edExtLimit", controls::nefFixed, 2, 18, 0.01);
  edExtLimit->SetOptions(signedValues);
  CheckExtLimit = new QCheckBox(S("Check"), this);
  CheckExtLimit->setObjectName(S("CheckExtLimit"));
  QVBoxLayout* layout = DialogLayout(this, {});
  layout->addLayout(LabelRow(Firm, edFirm));
  for (QWidget* frame : std::initializer_list<QWidget*>{frmFirm, frmBankAccId}) {
    frame->setMinimumSize(frame->size());
    layout->addWidget(frame);
  }
  auto* limits = new QGridLayout;
  limits->addWidget(ExtLimit, 0, 0);
  limits->addWidget(edExtLimit, 0, 1);
  limits->addWidget(CheckExtLimit, 0, 2);
  limits->addWidget(UpperLimit, 1, 0);
  limits->addWidget(edUpperLimit, 1, 1);
  limits->addWidget(CheckUpperLimit, 1, 2);
  layout->addLayout(limits);
  layout->addWidget(AllowBreach);
  AddButtons(this, layout);
}

void TdlgTransOprLoadPosn::FormCreate() {
  const bool packet = Mode() == transactions::dmPacket;
  Firm->setVisible(!packet);
  edFirm->setVisible(!packet);
  frmFirm->setVisible(packet);
  SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
}

QString TdlgTransOprLoadPosn::ConfirmPrompt() { return foundation::ConstText(S("ConfirmOprLoadPosn")); }

void TdlgTransOprLoadPosn::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  if (Mode() != transactions::dmPacket) {
    fFirmId = elements::ParamText(Params, S("FIRMID")).trimmed();
    if (fFirmId.isEmpty()) fFirmId = OwnFirm(this);
    ShowBold(edFirm, ShownFirm(Store(), fFirmId));
  }
  auto value = [Params](const char* Name) {
    return Params && Params->Find(S(Name)) ? Params->Get(S(Name)) : rtl::Variant();
  };
  transactions::DisplayNumberParam(edExtLimit, value("LIMIT1"), false);
  transactions::DisplayNumberParam(edUpperLimit, value("UPPERLIMIT"), false);
  ShowFlag(CheckExtLimit, Params, S("LIMIT1SET"));
  ShowFlag(CheckUpperLimit, Params, S("UPPERLIMITSET"));
  ShowFlag(AllowBreach, Params, S("ALLOWBREACH"));
}

void TdlgTransOprLoadPosn::GatherParams(table::TVyxParams* Params) {
  if (Mode() != transactions::dmPacket) Params->Put(S("FIRMID"), fFirmId);
  TdlgBaseHB::GatherParams(Params);
  if (edExtLimit->Valid()) Params->Put(S("LIMIT1"), elements::NumberEditValue(edExtLimit));
  if (edUpperLimit->Valid()) Params->Put(S("UPPERLIMIT"), elements::NumberEditValue(edUpperLimit));
  PutFlag(Params, S("LIMIT1SET"), CheckExtLimit);
  PutFlag(Params, S("UPPERLIMITSET"), CheckUpperLimit);
  PutFlag(Params, S("ALLOWBREACH"), AllowBreach);
}

bool TdlgTransOprLoadPosn::InputAccepted() {
  return TdlgBaseHB::InputAccepted() && edExtLimit->Valid() && edUpperLimit->Valid();
}

bool TdlgTransOprLoadPosn::AcceptsNotification(transactions::TfrmBaseTransaction* Frame, int Code) {
  if (Frame == frmFirm && Mode() != transactions::dmPacket) return false;
  return TdlgBaseHB::AcceptsNotification(Frame, Code);
}

void TdlgTransOprLoadPosn::SetupFocus() {
  TdlgBaseHB::SetupFocus();
  edExtLimit->setFocus();
}

// ---- TdlgFirmFullCovered ----

TdlgFirmFullCovered::TdlgFirmFullCovered(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(S("dlgFirmFullCovered"));
  SetCaption(S("Trading without Full Pre-funding"));
  frmFirm = new elements::TfrmTransElemId(this);
  frmFirm->setObjectName(S("frmFirm"));
  frmFirm->SetListMode(elements::TListMode::lmFirm);
  FullCovered = new QCheckBox(S("Prohibit trading without full pre-funding"), this);
  FullCovered->setObjectName(S("FullCovered"));
  QVBoxLayout* layout = DialogLayout(this, {frmFirm});
  layout->addWidget(FullCovered);
  AddButtons(this, layout);
}

void TdlgFirmFullCovered::FormCreate() {
  SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
}

void TdlgFirmFullCovered::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  ShowFlag(FullCovered, Params, S("FULLCOVEREDFLAG"));
}

void TdlgFirmFullCovered::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  PutFlag(Params, S("FULLCOVEREDFLAG"), FullCovered);
}

// ---- TdlgTrdAccFlag and its two members ----

TdlgTrdAccFlag::TdlgTrdAccFlag(const transactions::TTransactionDialogArgs& Args, const char* FlagName,
                               const char* Caption)
    : TdlgBaseHB(Args), fFlagName(S(FlagName)) {
  frmTrdAcc = new elements::TfrmTransElemFirmTrdAcc(this);
  fFlag = new QCheckBox(S(Caption), this);
  QVBoxLayout* layout = DialogLayout(this, {frmTrdAcc});
  layout->addWidget(fFlag);
  AddButtons(this, layout);
}

void TdlgTrdAccFlag::FormCreate() {
  fAdminMode = foundation::AccessManager().MemberOf(S("Admins"));
  SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
  frmTrdAcc->Firm->show();
  frmTrdAcc->lcFirm->show();
  if (!fAdminMode) frmTrdAcc->SetClearingFirmID(OwnFirm(this));
}

void TdlgTrdAccFlag::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  ShowFlag(fFlag, Params, fFlagName);
}

void TdlgTrdAccFlag::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  if (frmTrdAcc->lcFirm->isHidden()) Params->Delete(frmTrdAcc->FirmIDName());
  PutFlag(Params, fFlagName, fFlag);
}

TdlgTrdAccFullCovered::TdlgTrdAccFullCovered(const transactions::TTransactionDialogArgs& Args)
    : TdlgTrdAccFlag(Args, "FULLCOVEREDSELL", "Prohibit short selling") {
  setObjectName(S("dlgTrdAccFullCovered"));
  SetCaption(S("Short Selling"));
  FullCoveredSell = fFlag;
  FullCoveredSell->setObjectName(S("FullCoveredSell"));
}

TdlgTransTrdAccCheckHoldings::TdlgTransTrdAccCheckHoldings(const transactions::TTransactionDialogArgs& Args)
    : TdlgTrdAccFlag(Args, "CHECK_HOLDINGS", "Check holdings") {
  setObjectName(S("dlgTransTrdAccCheckHoldings"));
  SetCaption(S("Holdings Check"));
  CheckHoldings = fFlag;
  CheckHoldings->setObjectName(S("CheckHoldings"));
}

// ---- TdlgBankAccFullCovered ----

TdlgBankAccFullCovered::TdlgBankAccFullCovered(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(S("dlgBankAccFullCovered"));
  SetCaption(elements::ExpandBankAcc(S("Trading without Full Pre-funding on ${Bankacc} Account")));
  FullCoveredBuy = new QCheckBox(S("Prohibit trading without full pre-funding"), this);
  FullCoveredBuy->setObjectName(S("FullCoveredBuy"));
  FullCoveredBuy->setEnabled(false);
  frmBankAcc = new elements::TfrmTransElemBankAcc(this);
  QVBoxLayout* layout = DialogLayout(this, {frmBankAcc});
  layout->addWidget(FullCoveredBuy);
  AddButtons(this, layout);
}

void TdlgBankAccFullCovered::FormCreate() {
  SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
  fBankAccTable = Store()->Tables()->FindTable(S("RISK_BANKACC"));
  if (!fBankAccTable) fBankAccTable = elements::DialogTable(this, "BANKACC");
}

void TdlgBankAccFullCovered::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  ShowBankAccFlag(frmBankAcc, fBankAccTable, S("FULLCOVEREDBUY"), FullCoveredBuy);
  ShowFlag(FullCoveredBuy, Params, S("FULLCOVEREDBUY"));
}

void TdlgBankAccFullCovered::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHB::FrameChanged(Frame, Control);
  if (Frame == frmBankAcc) ShowBankAccFlag(frmBankAcc, fBankAccTable, S("FULLCOVEREDBUY"), FullCoveredBuy);
}

void TdlgBankAccFullCovered::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  PutFlag(Params, S("FULLCOVEREDBUY"), FullCoveredBuy);
}

// ---- TdlgTransSetBankaccFCLimit ----

TdlgTransSetBankaccFCLimit::TdlgTransSetBankaccFCLimit(const transactions::TTransactionDialogArgs& Args, int N)
    : TdlgBaseHB(Args), fN(N) {
  setObjectName(N == 1 ? S("dlgTransSetBankaccFCLimit1") : S("dlgTransSetBankaccFCLimit2"));
  SetCaption(N == 1 ? S("Set External Full-covered Limit") : S("Set Internal Full-covered Limit"));
  frmBankAcc = new elements::TfrmTransElemBankAcc(this);
  frmAsset = new elements::TfrmTransElemAsset(this);
  Limit = new elements::TfrmTransElemSetLimit(this);
  Limit->setObjectName(S("Limit"));
  // Money limits: only money assets are listed.
  SetAssetTypes(frmAsset, table::prEQ, {"C", "P"});
  AddButtons(this, DialogLayout(this, {frmBankAcc, frmAsset, Limit}));
}

QString TdlgTransSetBankaccFCLimit::DefaultTransName() {
  return fN == 1 ? S("SET_BANKACC_FCLIMIT1") : S("SET_BANKACC_FCLIMIT2");
}

void TdlgTransSetBankaccFCLimit::FormCreate() {
  if (fN == 1) SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
  Limit->SetExternalLimit(fN == 1);
  Limit->SetSetLimitName(fN == 1 ? S("LIMIT1SET") : S("LIMIT2SET"));
  Limit->SetFormat(controls::nefFixed);
}

void TdlgTransSetBankaccFCLimit::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHB::FrameChanged(Frame, Control);
  if (Initializing() || (Frame != frmBankAcc && Frame != frmAsset)) return;
  table::TVyxTable* limits = Store()->Tables()->FindTable(S("BANKACC_FULLCOVERED_LIMITS"));
  if (!limits) return;
  const rtl::Variant firm = frmBankAcc->CurrentFirmID();
  const QString bankAcc = KeyText(frmBankAcc->lcBankAcc);
  const QString asset = KeyText(frmAsset->lcAsset);
  if (elements::IsBlank(firm) || bankAcc.isEmpty() || asset.isEmpty()) return;
  if (table::TVyxRecord* row = limits->Records()->Find({firm, bankAcc, asset})) Limit->DisplayRow(row);
}

// ---- TdlgTransSetHoldFCLimit ----

TdlgTransSetHoldFCLimit::TdlgTransSetHoldFCLimit(const transactions::TTransactionDialogArgs& Args, int N)
    : TdlgBaseHB(Args), fN(N) {
  setObjectName(N == 1 ? S("dlgTransSetHoldFCLimit1") : S("dlgTransSetHoldFCLimit2"));
  SetCaption(N == 1 ? S("Set CC's Uncovered Sell Limit") : S("Set User's Uncovered Sell Limit"));
  frmTrdAcc = new elements::TfrmTransElemFirmTrdAcc(this);
  frmAsset = new elements::TfrmTransElemAsset(this);
  frmAsset->Asset->setText(S("Security:"));
  frmAsset->SetParamName(S("SECCODE"));
  THoldingsManager::SetHoldingAssetFilter(frmAsset);
  frmLimit = new elements::TfrmTransElemSetLimit(this);
  frmLimit->setObjectName(S("frmLimit"));
  frmLimit->Limit->setText(S("User's uncovered sell limit:"));
  frmLimit->ExtLimit->setText(S("CC's uncovered sell limit:"));
  frmLimit->edLimit->SetMaxLength(16);
  frmLimit->edExtLimit->SetMaxLength(16);
  if (N == 1)
    AddButtons(this, DialogLayout(this, {frmTrdAcc, frmAsset, frmLimit}));
  else
    AddButtons(this, DialogLayout(this, {frmLimit, frmTrdAcc, frmAsset}));
}

QString TdlgTransSetHoldFCLimit::DefaultTransName() {
  return fN == 1 ? S("SET_HOLD_FCLIMIT1") : S("SET_HOLD_FCLIMIT2");
}

void TdlgTransSetHoldFCLimit::FormCreate() {
  if (fN == 1) SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
  if (fN == 2) frmTrdAcc->SetClearingFirmID(OwnFirm(this));
  frmLimit->SetExternalLimit(fN == 1);
  frmLimit->SetSetLimitName(fN == 1 ? S("LIMIT1SET") : S("LIMIT2SET"));
}

void TdlgTransSetHoldFCLimit::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHB::FrameChanged(Frame, Control);
  if (Initializing() || (Frame != frmTrdAcc && Frame != frmAsset)) return;
  THoldingsManager::ShowHoldingLimit(frmTrdAcc->FirmID(), KeyText(frmTrdAcc->lcTrdAcc), KeyText(frmAsset->lcAsset),
                                     frmLimit, Manager());
}

// ---- TdlgTransSetHoldLimits ----

TdlgTransSetHoldLimits::TdlgTransSetHoldLimits(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(S("dlgTransSetHoldLimits"));
  SetCaption(S("Set Sell Limit of a Holding"));
  frmAsset = new elements::TfrmTransElemAsset(this);
  frmAsset->Asset->setText(S("Security:"));
  frmAsset->SetParamName(S("SECCODE"));
  THoldingsManager::SetHoldingAssetFilter(frmAsset);
  frmTrdAcc = new elements::TfrmTransElemFirmTrdAcc(this);
  edLimit = NewNumberEdit(this, "edLimit", controls::nefInteger, 0, 16, 1);
  edLimit->SetOptions(controls::TNumberEditOptions{controls::neoNegativeAllowed, controls::neoSignRequired});
  Check = new QCheckBox(S("Check"), this);
  Check->setObjectName(S("Check"));
  AllowBreach = new QCheckBox(S("Planned remaining balance may break the limit"), this);
  AllowBreach->setObjectName(S("AllowBreach"));
  SoftLimit = new QCheckBox(S("Set limit that will not exceed the planned balance"), this);
  SoftLimit->setObjectName(S("SoftLimit"));
  Limit = new QLabel(S("Sell limit:"), this);
  Limit->setObjectName(S("Limit"));
  Limit->setBuddy(edLimit);
  QVBoxLayout* layout = DialogLayout(this, {frmAsset, frmTrdAcc});
  QHBoxLayout* limit = LabelRow(Limit, edLimit);
  limit->addWidget(Check);
  layout->addLayout(limit);
  layout->addWidget(AllowBreach);
  layout->addWidget(SoftLimit);
  AddButtons(this, layout);
}

void TdlgTransSetHoldLimits::FormCreate() {
  const bool administrator = risk::RMSessionHost().IsAdministrator();
  if (administrator) SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
  if (!administrator) frmTrdAcc->SetClearingFirmID(OwnFirm(this));
}

void TdlgTransSetHoldLimits::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  transactions::DisplayNumberParam(
      edLimit, Params && Params->Find(fLimitName) ? Params->Get(fLimitName) : rtl::Variant(), false);
  Check->setChecked(edLimit->Valid());
}

void TdlgTransSetHoldLimits::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHB::FrameChanged(Frame, Control);
  if (Initializing() || (Frame != frmTrdAcc && Frame != frmAsset)) return;
  table::TVyxRecord* holding = THoldingsManager::FindHolding(
      frmTrdAcc->FirmID(), KeyText(frmTrdAcc->lcTrdAcc), KeyText(frmAsset->lcAsset), Manager());
  ShowColumn(edLimit, holding, holding ? holding->Table()->Columns()->Find(S("LIMITSELL")) : nullptr);
  Check->setChecked(holding && edLimit->Valid());
}

void TdlgTransSetHoldLimits::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  // A sell limit is a number of securities: 64-bit, never rounded through a double.
  if (edLimit->Valid()) Params->Put(fLimitName, rtl::Variant(edLimit->AsInteger()));
  PutFlag(Params, S("LIMITSELLSET"), Check);
  PutFlag(Params, S("SOFTLIMITSELL"), SoftLimit);
  PutFlag(Params, S("ALLOWBREACHSELL"), AllowBreach);
}

void RegisterLimitDialogs() {
  static const bool registered = [] {
    foundation::TConsts::Instance().SetValue(S("ConfirmOprLoadPosn"), S("change firm limits by money"));
    transactions::RegisterHBDialog<TdlgTransSetFirmLimitInternal>(S(TdlgTransSetFirmLimitInternal::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetUserLimit>(S(TdlgTransSetUserLimit::kClassName));
    transactions::RegisterHBDialog<TdlgTransOprLoadPosn>(S(TdlgTransOprLoadPosn::kClassName));
    transactions::RegisterHBDialog<TdlgFirmFullCovered>(S(TdlgFirmFullCovered::kClassName));
    transactions::RegisterHBDialog<TdlgTrdAccFullCovered>(S(TdlgTrdAccFullCovered::kClassName));
    transactions::RegisterHBDialog<TdlgBankAccFullCovered>(S(TdlgBankAccFullCovered::kClassName));
    transactions::RegisterHBDialog<TdlgTransTrdAccCheckHoldings>(S(TdlgTransTrdAccCheckHoldings::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetBankaccFCLimit1>(S(TdlgTransSetBankaccFCLimit1::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetBankaccFCLimit2>(S(TdlgTransSetBankaccFCLimit2::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetHoldFCLimit1>(S(TdlgTransSetHoldFCLimit1::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetHoldFCLimit2>(S(TdlgTransSetHoldFCLimit2::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetHoldLimits>(S(TdlgTransSetHoldLimits::kClassName));
    return true;
  }();
  (void)registered;
}

}  // namespace admin
