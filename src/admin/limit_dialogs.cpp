/*
 * Builds the dialogs that edit limits and pre-funding flags and registers them by class name.
 * Constructors create the controls and stack them; FormCreate then applies mode, rights and
 * parameter names around the base class's own set-up. DisplayParams carries incoming parameters
 * into the controls and GatherParams carries the controls back, so the names used in the two must
 * agree. Dialogs that choose an account and an asset also react to FrameChanged by loading the
 * stored limit of the new choice. The helpers at the top supply the shared layout, firm and key
 * handling.
 */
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

// The dialog's own manager decides the firm when it has one; the session host is asked only
// without a manager. A dialog opened on a particular connection therefore defaults to that
// connection's firm.
QString OwnFirm(transactions::TdlgBaseHB* Dialog) {
  return Dialog->Manager() ? Dialog->Manager()->FirmID() : risk::RMSessionHost().FirmID();
}

// The firm as the user reads it: its name through the FIRMID lookup of
// POSITIONS when the profile shows names instead of identifiers, else its id.
QString ShownFirm(table::TVyxStore* Store, const QString& FirmId) {
  // Any gap on the way to the name (no settings, no profile, no POSITIONS table, no FIRMID column,
  // a column that is not a lookup, a blank name) ends at the identifier. The result is for display
  // only: callers keep the identifier itself for sending.
  const foundation::THBProfile* profile = foundation::HBSettings() ? foundation::HBSettings()->Profile() : nullptr;
  if (profile && profile->NamesInsteadOfIds) {
    table::TVyxTable* positions = Store->Tables()->FindTable(AdminText("POSITIONS"));
    table::TVyxColumn* firm = positions ? positions->Columns()->Find(AdminText("FIRMID")) : nullptr;
    if (firm && firm->IsLookupKey()) {
      const rtl::Variant name = firm->LookupValue(FirmId);
      if (!elements::IsBlank(name)) return name.ToString();
    }
  }
  return FirmId;
}

// Starts from the label's present font, so family and size stay and only the weight changes.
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

// Stacks the rows top to bottom in the order given. An empty list is valid and yields an empty
// layout, which dialogs use when their first row is a label pair and not a single widget.
QVBoxLayout* DialogLayout(transactions::TdlgBaseHB* Dialog, std::initializer_list<QWidget*> Rows) {
  auto* layout = new QVBoxLayout(Dialog);  // owned by the dialog
  for (QWidget* row : Rows) {
    // The current size becomes the floor, so the layout can stretch a frame but not squeeze it
    // below the size it has now. Frames added outside this function repeat this step themselves.
    row->setMinimumSize(row->size());
    layout->addWidget(row);
  }
  return layout;
}

// Call this last: the stretch goes in after the rows already present and takes the spare height,
// which keeps the buttons at the bottom. A row added afterwards would land beneath them.
void AddButtons(transactions::TdlgBaseHB* Dialog, QVBoxLayout* Layout) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Dialog->Ok());
  buttons->addWidget(Dialog->Cancel());
  Layout->addStretch();
  Layout->addLayout(buttons);
}

// The row has no owner when it is returned, so the caller has to add it to a layout. The stretch
// factor of 1 gives the spare width to the value and leaves the label at its own width.
QHBoxLayout* LabelRow(QLabel* Label, QWidget* Value) {
  auto* row = new QHBoxLayout;
  row->addWidget(Label);
  row->addWidget(Value, 1);
  return row;
}

// Turns a blank key into an empty string and trims the rest, so callers need just one test,
// isEmpty. A key of "AB  " gives "AB", and one made of spaces alone gives an empty string.
QString KeyText(controls::TVyxLookupCombo* Lookup) {
  const rtl::Variant key = Lookup->KeyValue();
  return elements::IsBlank(key) ? QString() : key.ToString().trimmed();
}

}  // namespace

// ---- TdlgTransSetFirmLimitInternal ----

TdlgTransSetFirmLimitInternal::TdlgTransSetFirmLimitInternal(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHB(Args) {
  setObjectName(AdminText("dlgTransSetFirmLimitInternal"));
  SetCaption(AdminText("Set Internal Firm Limit"));
  frmBankAccId = new elements::TfrmTransElemBankAccId(this);
  Limit = new elements::TfrmTransElemSetLimit(this);
  Limit->setObjectName(AdminText("Limit"));
  Limit->Limit->setText(AdminText("Internal limit:"));
  Firm = new QLabel(AdminText("Firm:"), this);
  Firm->setObjectName(AdminText("Firm"));
  edFirm = new QLabel(this);
  edFirm->setObjectName(AdminText("edFirm"));
  // The layout starts empty because the firm label and its value share the first row. The two
  // frames follow in the loop, which sets their minimum sizes as DialogLayout would.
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
  Limit->SetSetLimitName(AdminText("LIMIT2SET"));
  // The fixed format is chosen only for the markets FixedMoneyMarket names; in other markets the
  // frame keeps the format it already has.
  if (FixedMoneyMarket(this)) Limit->SetFormat(controls::nefFixed);
}

QString TdlgTransSetFirmLimitInternal::ConfirmPrompt() { return foundation::ConstText(AdminText("ConfirmSetLimit2")); }

void TdlgTransSetFirmLimitInternal::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  // The identifier is kept in fFirmId because the label may show a name instead. With a firm "F1"
  // named "First", the label reads "First" while "F1" is what GatherParams sends. A missing or
  // blank parameter falls back to the user's own firm.
  fFirmId = elements::ParamText(Params, AdminText("FIRMID")).trimmed();
  if (fFirmId.isEmpty()) fFirmId = OwnFirm(this);
  ShowBold(edFirm, ShownFirm(Store(), fFirmId));
}

// Takes the firm from fFirmId and never from the label. The field is empty until DisplayParams has
// run, so that call has to come first.
void TdlgTransSetFirmLimitInternal::GatherParams(table::TVyxParams* Params) {
  Params->Put(AdminText("FIRMID"), fFirmId);
  TdlgBaseHB::GatherParams(Params);
}

void TdlgTransSetFirmLimitInternal::SetupFocus() {
  TdlgBaseHB::SetupFocus();
  // Comes after the base call because the last setFocus wins; in the reverse order the base class
  // could move the focus away again.
  Limit->edLimit->setFocus();
}

// ---- TdlgTransSetUserLimit ----

TdlgTransSetUserLimit::TdlgTransSetUserLimit(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(AdminText("dlgTransSetUserLimit"));
  SetCaption(AdminText("Set User Cash Limit"));
  User = new QLabel(AdminText("User:"), this);
  User->setObjectName(AdminText("User"));
  edUser = new QLineEdit(this);
  edUser->setObjectName(AdminText("edUser"));
  // The limit of 12 characters holds for text set by code as well as for typing, so it also
  // applies to the USERID that DisplayParams puts here.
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
  // This class does not override DefaultTransName, unlike the other dialogs here; its transaction
  // name is assigned at this point instead. The two calls below give the shared limit frame this
  // transaction's parameter names, so the three names belong together.
  SetTransactionName(AdminText("USERCASHLIMIT"));
  frmLimit->SetLimit2Name(AdminText("CASHLIMIT"));
  frmLimit->SetSetLimitName(AdminText("CHECKLIMIT"));
}

void TdlgTransSetUserLimit::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  edUser->setText(elements::ParamText(Params, AdminText("USERID")).trimmed());
}

void TdlgTransSetUserLimit::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  // An empty or blank user is left out instead of being sent as an empty USERID. The text is
  // trimmed for both the test and the value, so " U1 " is sent as "U1".
  if (!edUser->text().trimmed().isEmpty()) Params->Put(AdminText("USERID"), edUser->text().trimmed());
}

// ---- TdlgTransOprLoadPosn ----

TdlgTransOprLoadPosn::TdlgTransOprLoadPosn(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(AdminText("dlgTransOprLoadPosn"));
  SetCaption(AdminText("Set Firm Limits by Money"));
  frmBankAccId = new elements::TfrmTransElemBankAccId(this);
  edFirm = new QLabel(this);
  edFirm->setObjectName(AdminText("edFirm"));
  Firm = new QLabel(AdminText("Firm:"), this);
  Firm->setObjectName(AdminText("Firm"));
  frmFirm = new elements::TfrmTransElemFirm(this);
  UpperLimit = new QLabel(AdminText("Upper limit:"), this);
  UpperLimit->setObjectName(AdminText("UpperLimit"));
  ExtLimit = new QLabel(AdminText("External limit:"), this);
  ExtLimit->setObjectName(AdminText("ExtLimit"));
  // Both limits may be negative, and the two edits share one option set so that they accept the
  // same input.
  const controls::TNumberEditOptions signedValues{controls::neoNegativeAllowed, controls::neoSignRequired};
  edUpperLimit = NewNumberEdit(this, "edUpperLimit", controls::nefFixed, 2, 18, 0.01);
  edUpperLimit->SetOptions(signedValues);
  CheckUpperLimit = new QCheckBox(AdminText("Check"), this);
  CheckUpperLimit->setObjectName(AdminText("CheckUpperLimit"));
  AllowBreach = new QCheckBox(AdminText("The planned positions can break limits"), this);
  AllowBreach->setObjectName(AdminText("AllowBreach"));
  edExtLimit = NewNumberEdit(this, "edExtLimit", controls::nefFixed, 2, 18, 0.01);
  edExtLimit->SetOptions(signedValues);
  CheckExtLimit = new QCheckBox(AdminText("Check"), this);
  CheckExtLimit->setObjectName(AdminText("CheckExtLimit"));
  QVBoxLayout* layout = DialogLayout(this, {});
  layout->addLayout(LabelRow(Firm, edFirm));
  for (QWidget* frame : std::initializer_list<QWidget*>{frmFirm, frmBankAccId}) {
    frame->setMinimumSize(frame->size());
    layout->addWidget(frame);
  }
  // One grid for both limits keeps the edits and the check boxes aligned in columns, which two
  // separate rows would not ensure with captions of different length. The external limit comes
  // first, and SetupFocus starts there too.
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

// Packet mode chooses the firm in frmFirm, while the other modes show a fixed firm in the label
// pair. The three visibility calls keep exactly one of these in view, and DisplayParams,
// GatherParams and AcceptsNotification repeat the same mode test, so a change to it has to be made
// in all four.
void TdlgTransOprLoadPosn::FormCreate() {
  const bool packet = Mode() == transactions::dmPacket;
  Firm->setVisible(!packet);
  edFirm->setVisible(!packet);
  frmFirm->setVisible(packet);
  SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
}

QString TdlgTransOprLoadPosn::ConfirmPrompt() { return foundation::ConstText(AdminText("ConfirmOprLoadPosn")); }

void TdlgTransOprLoadPosn::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  // In packet mode fFirmId stays untouched, since the firm then belongs to frmFirm and
  // GatherParams does not read the field.
  if (Mode() != transactions::dmPacket) {
    fFirmId = elements::ParamText(Params, AdminText("FIRMID")).trimmed();
    if (fFirmId.isEmpty()) fFirmId = OwnFirm(this);
    ShowBold(edFirm, ShownFirm(Store(), fFirmId));
  }
  // Gives an empty variant both for a null Params and for a parameter that is not there, so the
  // two limit edits are set on every call.
  auto value = [Params](const char* Name) {
    return Params && Params->Find(AdminText(Name)) ? Params->Get(AdminText(Name)) : rtl::Variant();
  };
  transactions::DisplayNumberParam(edExtLimit, value("LIMIT1"), false);
  transactions::DisplayNumberParam(edUpperLimit, value("UPPERLIMIT"), false);
  ShowFlag(CheckExtLimit, Params, AdminText("LIMIT1SET"));
  ShowFlag(CheckUpperLimit, Params, AdminText("UPPERLIMITSET"));
  ShowFlag(AllowBreach, Params, AdminText("ALLOWBREACH"));
}

void TdlgTransOprLoadPosn::GatherParams(table::TVyxParams* Params) {
  if (Mode() != transactions::dmPacket) Params->Put(AdminText("FIRMID"), fFirmId);
  TdlgBaseHB::GatherParams(Params);
  // A limit whose edit holds no valid number is left out, while the flags below are handed on
  // whatever the edits contain. InputAccepted makes its own check, so this guard covers a gather
  // that happens without it.
  if (edExtLimit->Valid()) Params->Put(AdminText("LIMIT1"), elements::NumberEditValue(edExtLimit));
  if (edUpperLimit->Valid()) Params->Put(AdminText("UPPERLIMIT"), elements::NumberEditValue(edUpperLimit));
  PutFlag(Params, AdminText("LIMIT1SET"), CheckExtLimit);
  PutFlag(Params, AdminText("UPPERLIMITSET"), CheckUpperLimit);
  PutFlag(Params, AdminText("ALLOWBREACH"), AllowBreach);
}

// Both numbers must be valid even when their "Check" boxes are clear: unticking a box does not
// make its limit optional. The base class is asked first, and the edits are not examined once it
// has refused.
bool TdlgTransOprLoadPosn::InputAccepted() {
  return TdlgBaseHB::InputAccepted() && edExtLimit->Valid() && edUpperLimit->Valid();
}

bool TdlgTransOprLoadPosn::AcceptsNotification(transactions::TfrmBaseTransaction* Frame, int Code) {
  // Refuses only the firm frame; notifications from the other frames go on to the base class in
  // every mode.
  if (Frame == frmFirm && Mode() != transactions::dmPacket) return false;
  return TdlgBaseHB::AcceptsNotification(Frame, Code);
}

void TdlgTransOprLoadPosn::SetupFocus() {
  TdlgBaseHB::SetupFocus();
  edExtLimit->setFocus();
}

// ---- TdlgFirmFullCovered ----

TdlgFirmFullCovered::TdlgFirmFullCovered(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(AdminText("dlgFirmFullCovered"));
  SetCaption(AdminText("Trading without Full Pre-funding"));
  frmFirm = new elements::TfrmTransElemId(this);
  frmFirm->setObjectName(AdminText("frmFirm"));
  // The frame is a general identifier chooser; this list mode makes it offer firms. It also gets
  // its own object name, since the class is not specific to firms.
  frmFirm->SetListMode(elements::TListMode::lmFirm);
  FullCovered = new QCheckBox(AdminText("Prohibit trading without full pre-funding"), this);
  FullCovered->setObjectName(AdminText("FullCovered"));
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
  ShowFlag(FullCovered, Params, AdminText("FULLCOVEREDFLAG"));
}

void TdlgFirmFullCovered::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  PutFlag(Params, AdminText("FULLCOVEREDFLAG"), FullCovered);
}

// ---- TdlgTrdAccFlag and its two members ----

TdlgTrdAccFlag::TdlgTrdAccFlag(const transactions::TTransactionDialogArgs& Args, const char* FlagName,
                               const char* Caption)
    : TdlgBaseHB(Args), fFlagName(AdminText(FlagName)) {
  // The flag's parameter name and caption are the only things a derived dialog supplies.
  // DisplayParams and GatherParams both use fFlagName, so reading and sending cannot drift apart.
  frmTrdAcc = new elements::TfrmTransElemFirmTrdAcc(this);
  fFlag = new QCheckBox(AdminText(Caption), this);
  QVBoxLayout* layout = DialogLayout(this, {frmTrdAcc});
  layout->addWidget(fFlag);
  AddButtons(this, layout);
}

void TdlgTrdAccFlag::FormCreate() {
  // Membership of "Admins" is read once here and kept for AdminMode. TdlgTransSetHoldLimits asks
  // the session host instead, so the two dialogs do not share one notion of an administrator.
  fAdminMode = foundation::AccessManager().MemberOf(AdminText("Admins"));
  SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
  // The firm label and chooser are shown after the base set-up, so this overrides any hiding done
  // there. It also matters for GatherParams, which keeps the firm parameter only while the chooser
  // is not hidden.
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
  // The deletion has to follow the base call, which could otherwise put the firm back. isHidden
  // tells of this control's own state: a chooser that has been shown counts as not hidden even
  // while the dialog itself is not on screen.
  if (frmTrdAcc->lcFirm->isHidden()) Params->Delete(frmTrdAcc->FirmIDName());
  PutFlag(Params, fFlagName, fFlag);
}

TdlgTrdAccFullCovered::TdlgTrdAccFullCovered(const transactions::TTransactionDialogArgs& Args)
    : TdlgTrdAccFlag(Args, "FULLCOVEREDSELL", "Prohibit short selling") {
  setObjectName(AdminText("dlgTrdAccFullCovered"));
  SetCaption(AdminText("Short Selling"));
  // A second name for the base class's check box, not another control: ticking one is ticking the
  // other, and the base class goes on reading and sending it through fFlag.
  FullCoveredSell = fFlag;
  FullCoveredSell->setObjectName(AdminText("FullCoveredSell"));
}

TdlgTransTrdAccCheckHoldings::TdlgTransTrdAccCheckHoldings(const transactions::TTransactionDialogArgs& Args)
    : TdlgTrdAccFlag(Args, "CHECK_HOLDINGS", "Check holdings") {
  setObjectName(AdminText("dlgTransTrdAccCheckHoldings"));
  SetCaption(AdminText("Holdings Check"));
  // As in TdlgTrdAccFullCovered, this points at the box the base class already created and laid
  // out.
  CheckHoldings = fFlag;
  CheckHoldings->setObjectName(AdminText("CheckHoldings"));
}

// ---- TdlgBankAccFullCovered ----

TdlgBankAccFullCovered::TdlgBankAccFullCovered(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(AdminText("dlgBankAccFullCovered"));
  SetCaption(elements::ExpandBankAcc(AdminText("Trading without Full Pre-funding on ${Bankacc} Account")));
  FullCoveredBuy = new QCheckBox(AdminText("Prohibit trading without full pre-funding"), this);
  FullCoveredBuy->setObjectName(AdminText("FullCoveredBuy"));
  // The box starts disabled, before a bank account is known. Later changes go through
  // ShowBankAccFlag, which receives the box together with the account frame and the table.
  FullCoveredBuy->setEnabled(false);
  frmBankAcc = new elements::TfrmTransElemBankAcc(this);
  QVBoxLayout* layout = DialogLayout(this, {frmBankAcc});
  layout->addWidget(FullCoveredBuy);
  AddButtons(this, layout);
}

void TdlgBankAccFullCovered::FormCreate() {
  SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
  // Looked up once and kept for every later account change. RISK_BANKACC is preferred, and the
  // dialog's BANKACC table is used only when the store has no table of that name.
  fBankAccTable = Store()->Tables()->FindTable(AdminText("RISK_BANKACC"));
  if (!fBankAccTable) fBankAccTable = elements::DialogTable(this, "BANKACC");
}

void TdlgBankAccFullCovered::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  // The stored flag of the account is shown first and the parameter second, so a flag passed to
  // the dialog has the last word. Reversing the two calls would let the table overwrite it.
  ShowBankAccFlag(frmBankAcc, fBankAccTable, AdminText("FULLCOVEREDBUY"), FullCoveredBuy);
  ShowFlag(FullCoveredBuy, Params, AdminText("FULLCOVEREDBUY"));
}

void TdlgBankAccFullCovered::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHB::FrameChanged(Frame, Control);
  if (Frame == frmBankAcc) ShowBankAccFlag(frmBankAcc, fBankAccTable, AdminText("FULLCOVEREDBUY"), FullCoveredBuy);
}

void TdlgBankAccFullCovered::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  PutFlag(Params, AdminText("FULLCOVEREDBUY"), FullCoveredBuy);
}

// ---- TdlgTransSetBankaccFCLimit ----

TdlgTransSetBankaccFCLimit::TdlgTransSetBankaccFCLimit(const transactions::TTransactionDialogArgs& Args, int N)
    : TdlgBaseHB(Args), fN(N) {
  // N == 1 selects the external variant and every other value the internal one; the two derived
  // classes pass 1 and 2. The same split recurs in DefaultTransName and FormCreate.
  setObjectName(N == 1 ? AdminText("dlgTransSetBankaccFCLimit1") : AdminText("dlgTransSetBankaccFCLimit2"));
  SetCaption(N == 1 ? AdminText("Set External Full-covered Limit") : AdminText("Set Internal Full-covered Limit"));
  frmBankAcc = new elements::TfrmTransElemBankAcc(this);
  frmAsset = new elements::TfrmTransElemAsset(this);
  Limit = new elements::TfrmTransElemSetLimit(this);
  Limit->setObjectName(AdminText("Limit"));
  // Money limits: only money assets are listed.
  SetAssetTypes(frmAsset, table::prEQ, {"C", "P"});
  AddButtons(this, DialogLayout(this, {frmBankAcc, frmAsset, Limit}));
}

// Depends on fN, which is set only after the base class has been constructed. In C++ a virtual
// call made from the base constructor would not reach this override.
QString TdlgTransSetBankaccFCLimit::DefaultTransName() {
  return fN == 1 ? AdminText("SET_BANKACC_FCLIMIT1") : AdminText("SET_BANKACC_FCLIMIT2");
}

void TdlgTransSetBankaccFCLimit::FormCreate() {
  // Only the external variant changes the closing behaviour; the internal one keeps what the base
  // class has set.
  if (fN == 1) SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
  Limit->SetExternalLimit(fN == 1);
  Limit->SetSetLimitName(fN == 1 ? AdminText("LIMIT1SET") : AdminText("LIMIT2SET"));
  Limit->SetFormat(controls::nefFixed);
}

void TdlgTransSetBankaccFCLimit::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHB::FrameChanged(Frame, Control);
  // Changes of the limit frame itself are ignored. Without this test, editing a limit could
  // trigger a reload that replaces what the user has just typed.
  if (Initializing() || (Frame != frmBankAcc && Frame != frmAsset)) return;
  table::TVyxTable* limits = Store()->Tables()->FindTable(AdminText("BANKACC_FULLCOVERED_LIMITS"));
  if (!limits) return;
  const rtl::Variant firm = frmBankAcc->CurrentFirmID();
  const QString bankAcc = KeyText(frmBankAcc->lcBankAcc);
  const QString asset = KeyText(frmAsset->lcAsset);
  // All three parts of the key are needed. With a firm and an account but no asset the method
  // stops here, and the limit frame keeps its present contents.
  if (elements::IsBlank(firm) || bankAcc.isEmpty() || asset.isEmpty()) return;
  // The key order is firm, bank account, asset and has to match the table's key. When there is no
  // such row nothing is cleared, so the values of the previous choice stay on view.
  if (table::TVyxRecord* row = limits->Records()->Find({firm, bankAcc, asset})) Limit->DisplayRow(row);
}

// ---- TdlgTransSetHoldFCLimit ----

TdlgTransSetHoldFCLimit::TdlgTransSetHoldFCLimit(const transactions::TTransactionDialogArgs& Args, int N)
    : TdlgBaseHB(Args), fN(N) {
  setObjectName(N == 1 ? AdminText("dlgTransSetHoldFCLimit1") : AdminText("dlgTransSetHoldFCLimit2"));
  SetCaption(N == 1 ? AdminText("Set CC's Uncovered Sell Limit") : AdminText("Set User's Uncovered Sell Limit"));
  frmTrdAcc = new elements::TfrmTransElemFirmTrdAcc(this);
  frmAsset = new elements::TfrmTransElemAsset(this);
  // The general asset frame serves as a security chooser here: the caption, the parameter name and
  // the type filter are changed together. Without the new name the choice would not be sent as
  // SECCODE.
  frmAsset->Asset->setText(AdminText("Security:"));
  frmAsset->SetParamName(AdminText("SECCODE"));
  THoldingsManager::SetHoldingAssetFilter(frmAsset);
  frmLimit = new elements::TfrmTransElemSetLimit(this);
  frmLimit->setObjectName(AdminText("frmLimit"));
  frmLimit->Limit->setText(AdminText("User's uncovered sell limit:"));
  frmLimit->ExtLimit->setText(AdminText("CC's uncovered sell limit:"));
  frmLimit->edLimit->SetMaxLength(16);
  frmLimit->edExtLimit->SetMaxLength(16);
  // The same three frames appear in both variants, differing only in vertical order: the first
  // puts the choosers above the limit, the second puts the limit on top. Qt's default tab order
  // follows creation and is not altered by this.
  if (N == 1)
    AddButtons(this, DialogLayout(this, {frmTrdAcc, frmAsset, frmLimit}));
  else
    AddButtons(this, DialogLayout(this, {frmLimit, frmTrdAcc, frmAsset}));
}

QString TdlgTransSetHoldFCLimit::DefaultTransName() {
  return fN == 1 ? AdminText("SET_HOLD_FCLIMIT1") : AdminText("SET_HOLD_FCLIMIT2");
}

void TdlgTransSetHoldFCLimit::FormCreate() {
  if (fN == 1) SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
  // Only the user's variant narrows the accounts by the user's own firm. This tests for 2 and not
  // for "other than 1", so a third variant would need its own decision here.
  if (fN == 2) frmTrdAcc->SetClearingFirmID(OwnFirm(this));
  frmLimit->SetExternalLimit(fN == 1);
  frmLimit->SetSetLimitName(fN == 1 ? AdminText("LIMIT1SET") : AdminText("LIMIT2SET"));
}

void TdlgTransSetHoldFCLimit::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHB::FrameChanged(Frame, Control);
  if (Initializing() || (Frame != frmTrdAcc && Frame != frmAsset)) return;
  // Blank choices are not filtered out beforehand: they reach the lookup as empty strings. A null
  // Manager() is allowed as well, since FindHolding then turns to the program's own instance.
  THoldingsManager::ShowHoldingLimit(frmTrdAcc->FirmID(), KeyText(frmTrdAcc->lcTrdAcc), KeyText(frmAsset->lcAsset),
                                     frmLimit, Manager());
}

// ---- TdlgTransSetHoldLimits ----

TdlgTransSetHoldLimits::TdlgTransSetHoldLimits(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(AdminText("dlgTransSetHoldLimits"));
  SetCaption(AdminText("Set Sell Limit of a Holding"));
  frmAsset = new elements::TfrmTransElemAsset(this);
  frmAsset->Asset->setText(AdminText("Security:"));
  frmAsset->SetParamName(AdminText("SECCODE"));
  THoldingsManager::SetHoldingAssetFilter(frmAsset);
  frmTrdAcc = new elements::TfrmTransElemFirmTrdAcc(this);
  // A whole number with no decimals, because the limit counts securities and not money. It may be
  // negative, as the options on the next line permit.
  edLimit = NewNumberEdit(this, "edLimit", controls::nefInteger, 0, 16, 1);
  edLimit->SetOptions(controls::TNumberEditOptions{controls::neoNegativeAllowed, controls::neoSignRequired});
  Check = new QCheckBox(AdminText("Check"), this);
  Check->setObjectName(AdminText("Check"));
  AllowBreach = new QCheckBox(AdminText("Planned remaining balance may break the limit"), this);
  AllowBreach->setObjectName(AdminText("AllowBreach"));
  SoftLimit = new QCheckBox(AdminText("Set limit that will not exceed the planned balance"), this);
  SoftLimit->setObjectName(AdminText("SoftLimit"));
  Limit = new QLabel(AdminText("Sell limit:"), this);
  Limit->setObjectName(AdminText("Limit"));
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
  // Read once, before the base call, because it governs a step on either side of it: an
  // administrator's dialog stays open after success, and any other user's account chooser is tied
  // to the user's firm.
  const bool administrator = risk::RMSessionHost().IsAdministrator();
  if (administrator) SetCloseOnSuccess(false);
  TdlgBaseHB::FormCreate();
  if (!administrator) frmTrdAcc->SetClearingFirmID(OwnFirm(this));
}

void TdlgTransSetHoldLimits::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  transactions::DisplayNumberParam(
      edLimit, Params && Params->Find(fLimitName) ? Params->Get(fLimitName) : rtl::Variant(), false);
  // No check parameter is read: the box follows from whether a valid limit was shown, so it has to
  // come after the edit is filled. SoftLimit and AllowBreach are not set from the parameters
  // either.
  Check->setChecked(edLimit->Valid());
}

void TdlgTransSetHoldLimits::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHB::FrameChanged(Frame, Control);
  if (Initializing() || (Frame != frmTrdAcc && Frame != frmAsset)) return;
  table::TVyxRecord* holding = THoldingsManager::FindHolding(frmTrdAcc->FirmID(), KeyText(frmTrdAcc->lcTrdAcc),
                                                             KeyText(frmAsset->lcAsset), Manager());
  // The stored column is LIMITSELL, while the transaction's parameter is named by fLimitName, so
  // the two are not interchangeable. Without a holding both the row and the column are passed as
  // null.
  ShowColumn(edLimit, holding, holding ? holding->Table()->Columns()->Find(AdminText("LIMITSELL")) : nullptr);
  // Has to follow ShowColumn, because it tests the number just shown. A holding with a valid limit
  // ticks the box, and no holding clears it whatever the edit still contains.
  Check->setChecked(holding && edLimit->Valid());
}

void TdlgTransSetHoldLimits::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  // A sell limit is a number of securities: 64-bit, never rounded through a double.
  if (edLimit->Valid()) Params->Put(fLimitName, rtl::Variant(edLimit->AsInteger()));
  PutFlag(Params, AdminText("LIMITSELLSET"), Check);
  PutFlag(Params, AdminText("SOFTLIMITSELL"), SoftLimit);
  PutFlag(Params, AdminText("ALLOWBREACHSELL"), AllowBreach);
}

void RegisterLimitDialogs() {
  // A function-local static runs its initializer once, so repeated calls do nothing. A new dialog
  // must be added to this list to be opened by name. The shared bases, such as TdlgTrdAccFlag, are
  // absent because their constructors take more than the dialog arguments and they have no
  // kClassName.
  static const bool registered = [] {
    // Supplies the text that TdlgTransOprLoadPosn::ConfirmPrompt looks up under the same key, so
    // the two spellings have to stay equal.
    foundation::TConsts::Instance().SetValue(AdminText("ConfirmOprLoadPosn"), AdminText("change firm limits by money"));
    transactions::RegisterHBDialog<TdlgTransSetFirmLimitInternal>(AdminText(TdlgTransSetFirmLimitInternal::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetUserLimit>(AdminText(TdlgTransSetUserLimit::kClassName));
    transactions::RegisterHBDialog<TdlgTransOprLoadPosn>(AdminText(TdlgTransOprLoadPosn::kClassName));
    transactions::RegisterHBDialog<TdlgFirmFullCovered>(AdminText(TdlgFirmFullCovered::kClassName));
    transactions::RegisterHBDialog<TdlgTrdAccFullCovered>(AdminText(TdlgTrdAccFullCovered::kClassName));
    transactions::RegisterHBDialog<TdlgBankAccFullCovered>(AdminText(TdlgBankAccFullCovered::kClassName));
    transactions::RegisterHBDialog<TdlgTransTrdAccCheckHoldings>(AdminText(TdlgTransTrdAccCheckHoldings::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetBankaccFCLimit1>(AdminText(TdlgTransSetBankaccFCLimit1::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetBankaccFCLimit2>(AdminText(TdlgTransSetBankaccFCLimit2::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetHoldFCLimit1>(AdminText(TdlgTransSetHoldFCLimit1::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetHoldFCLimit2>(AdminText(TdlgTransSetHoldFCLimit2::kClassName));
    transactions::RegisterHBDialog<TdlgTransSetHoldLimits>(AdminText(TdlgTransSetHoldLimits::kClassName));
    return true;
  }();
  (void)registered;
}

}  // namespace admin
