/*
 * Keeps one shared state for netting on behalf of a firm, together with the dialog that changes
 * it. Execute parks the store and the proposed firm in that state, FormShow reads them back to
 * fill the list, and the button pressed decides whether the firm and its owner are recorded or
 * cleared. A non-empty firm id is the only sign that the mode is on. UpdateParams then rewrites
 * outgoing parameters from the state, and SessionUser drops the mode when the user changes.
 */
#include "admin/netting_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "admin/dialog_helpers.h"
#include "connection/session/firm_type_mask.h"
#include "controls/edit/lookup_combo.h"
#include "elements/member_frames.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace admin {

namespace {

constexpr int kMaxFirmLength = 12;

// The mode, one per run.
struct TNettingState {
  // Doubles as the on/off switch: Active only tests whether this is empty, so it is stored trimmed
  // and never set without a chosen firm.
  QString FirmId;
  QString FirmName;
  // Borrowed from the caller of Execute and not released here; FormShow needs it to reach the
  // FIRMS table.
  table::TVyxStore* Store = nullptr;
  rtl::Variant InitialFirmId;
  table::TVyxColumn* FirmTypeColumn = nullptr;
  // The user of the session the mode was switched on in, and the user of
  // the session now: orders go under another firm's name only for the one
  // who chose so.
  QString OwnerUser;
  QString SessionUser;
};

// The one instance is built on first use and lives until the program ends, so the class operations
// work without a dialog object.
TNettingState& State() {
  static TNettingState state;
  return state;
}

QString NettingText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(QStringLiteral("LiquidationNetting"), AdminText(Key),
                                            QString::fromUtf8(Default));
}

bool UserIsAdministrator() { return foundation::AccessManager().MemberOf(AdminText("Admins")); }

// The name serves as both caption and object name. Result is what exec returns to Execute, which
// tells the buttons apart by it alone.
QPushButton* MakeButton(QWidget* Parent, const char* Name, int Result) {
  auto* button = new QPushButton(AdminText(Name), Parent);  // owned by the dialog
  button->setObjectName(AdminText(Name));
  forms::TZarelForm::SetModalResult(button, Result);
  return button;
}

}  // namespace

QString TdlgLiquidationNetting::NettingUserFirmId;
QString TdlgLiquidationNetting::NettingAccount;

// ---- Class operations ----

bool TdlgLiquidationNetting::Execute(table::TVyxStore* AStore, const rtl::Variant& AFirmID) {
  // Tested before the state is touched, so a refused user leaves even the stored store and
  // proposal as they were.
  if (!UserIsAdministrator()) {
    forms::TaskMessageDlg(NettingText("LiqNettingAdminsOnly", "Liquidation netting is for administrators only."),
                          forms::mtError, {forms::mrOk}, 0, forms::mrOk, nullptr, QString());
    return false;
  }
  // Both have to be set before exec, because FormShow reads them while the dialog opens.
  State().Store = AStore;
  State().InitialFirmId = AFirmID;
  std::unique_ptr<TdlgLiquidationNetting> dialog = forms::CreateForm<TdlgLiquidationNetting>();
  const int result = dialog->exec();
  // The dialog object outlives exec, so its combo can still be asked for the value and the row
  // here.
  if (result == forms::mrYes) {
    const rtl::Variant chosen = dialog->lcFirms->Value();
    table::TVyxRecord* row = dialog->lcFirms->CurrentRow();
    State().FirmId = rtl::VarToStr(chosen).trimmed();
    // Without a current row the name stays empty, yet the mode still goes on, since it depends on
    // the id only.
    State().FirmName = row ? table::AsString(row, AdminText("FIRMNAME")) : QString();
    // Ties the mode to the present session's user; UpdateParams and SessionUser compare against
    // this later.
    State().OwnerUser = State().SessionUser;
    // A static flag shared with the member frames, so it has to follow the mode: set here and
    // reset in Cancel.
    elements::TfrmTransElemMember::AllowMemberRepeating = true;
    return true;
  }
  if (result == forms::mrNo) {
    Cancel();
    return true;
  }
  return false;
}

// Clears the owner and the shared frame flag along with the firm, so nothing of the mode lingers.
// The store and the proposed firm stay, as the next Execute overwrites them.
void TdlgLiquidationNetting::Cancel() {
  State().FirmId.clear();
  State().FirmName.clear();
  State().OwnerUser.clear();
  elements::TfrmTransElemMember::AllowMemberRepeating = false;
}

bool TdlgLiquidationNetting::Active() { return !State().FirmId.isEmpty(); }

QString TdlgLiquidationNetting::StatusMessage() {
  if (!Active()) return QString();
  // The firm id and then its name fill the two places in the text, so a translation has to keep
  // that order.
  return rtl::Format(NettingText("LiqNettingStatus", "  [Liquidation Netting. %s %s]"), State().FirmId,
                     State().FirmName);
}

void TdlgLiquidationNetting::UpdateParams(table::TVyxParams* Params) {
  if (!Params || !Active()) return;
  // Both conditions are tested on every call instead of relying on the check made when the mode
  // was switched on.
  if (!UserIsAdministrator() || State().OwnerUser != State().SessionUser) return;
  Params->Put(AdminText("USERFIRMID"), rtl::Variant(NettingUserFirmId));
  Params->Put(AdminText("ACCOUNT"), rtl::Variant(NettingAccount));
  Params->Put(AdminText("CLIENTCODE"), rtl::Variant());
  // For the firm AB1 the reference becomes LN//AB1, which overwrites whatever the caller had put
  // there.
  Params->Put(AdminText("BROKERREF"), rtl::Variant(AdminText("LN//") + State().FirmId));
}

// The new user is stored first and then compared with the owner. The same user opening another
// session keeps the mode; a different id ends it through Cancel.
void TdlgLiquidationNetting::SessionUser(const QString& UserID) {
  State().SessionUser = UserID;
  if (Active() && State().OwnerUser != UserID) Cancel();
}

// Refers straight into the shared state, so the text changes when the mode does; copy it if it has
// to last longer.
const QString& TdlgLiquidationNetting::NettingFirmId() { return State().FirmId; }
const QString& TdlgLiquidationNetting::NettingFirmName() { return State().FirmName; }

// ---- The dialog ----

TdlgLiquidationNetting::TdlgLiquidationNetting() {
  setObjectName(AdminText("dlgLiquidationNetting"));
  SetCaption(AdminText("Liquidation Netting"));
  SetBorderStyle(forms::TFormBorderStyle::Single);
  SetPosition(forms::TFormPosition::MainFormCenter);
  Firm = new QLabel(AdminText("Clearing Member:"), this);  // owned by the dialog
  Firm->setObjectName(AdminText("Firm"));
  lcFirms = new controls::TVyxLookupCombo(this);  // owned by the dialog
  lcFirms->setObjectName(AdminText("lcFirms"));
  // The key is what Value returns, so Execute records a FIRMID although the list shows the name as
  // well.
  lcFirms->SetKeyField(AdminText("FIRMID"));
  lcFirms->SetListFields(AdminText("FIRMID;FIRMNAME"));
  lcFirms->setMaxLength(kMaxFirmLength);
  lcFirms->SetAutoDropDownCount(true);
  Firm->setBuddy(lcFirms);
  TurnOn = MakeButton(this, "TurnOn", forms::mrYes);
  TurnOff = MakeButton(this, "TurnOff", forms::mrNo);
  Close = MakeButton(this, "Close", forms::mrCancel);
  TurnOn->setDefault(true);
  TurnOff->setDefault(true);
  SetCancelButton(Close);

  auto* firmRow = new QHBoxLayout;  // owned by the main layout below
  firmRow->addWidget(Firm);
  firmRow->addWidget(lcFirms, 1);
  auto* buttons = new QHBoxLayout;  // owned by the main layout below
  buttons->addStretch(1);
  for (QPushButton* button : {TurnOn, TurnOff, Close}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addLayout(firmRow);
  layout->addStretch(1);
  layout->addLayout(buttons);
  resize(380, 110);
}

TdlgLiquidationNetting::~TdlgLiquidationNetting() {
  // The combo is a child widget and is destroyed only after this class's members, so it has to let
  // go of the view before the view is released.
  lcFirms->SetListSource(nullptr);
  fFirms.reset();
}

void TdlgLiquidationNetting::FormShow() {
  TNettingState& state = State();
  // Only Execute sets the store, so the dialog has to be opened through it.
  VYX_ASSERT(state.Store, "The liquidation netting dialog has no store");
  table::TVyxTable* firms = state.Store->Tables()->GetTable(AdminText("FIRMS"));
  state.FirmTypeColumn = firms->Columns()->Find(AdminText("TYPE"));
  table::TVyxColumn* typeColumn = state.FirmTypeColumn;
  // The firms the counterparty firm-type mask names are left out; a mask of
  // 0 lists every firm.
  fFirms.reset(firms->SelectA(AdminText("FIRMID"), QString(),
                              [typeColumn](table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
                                // A firm without a type, or a table without the TYPE column, stays
                                // in the list. With a mask of 4, type 6 is left out (6 & 4 is 4)
                                // and type 3 is kept (3 & 4 is 0).
                                Accept = !typeColumn || Row->GetIsNullC(typeColumn) ||
                                         (uint32_t(table::AsInt64(Row, typeColumn)) &
                                          connection::DefaultCpFirmTypeMask) == 0;
                              }));
  lcFirms->SetListSource(fFirms.get());
  // While the mode is on the current firm is shown locked and only TurnOff is offered, so changing
  // firms means switching off first.
  const bool on = Active();
  lcFirms->SetKeyValue(on ? rtl::Variant(state.FirmId) : state.InitialFirmId);
  lcFirms->setEnabled(!on);
  Firm->setEnabled(!on);
  TurnOn->setVisible(!on);
  TurnOff->setVisible(on);
  forms::TdlgBase::FormShow();
}

void TdlgLiquidationNetting::UpdateActions() {
  forms::TdlgBase::UpdateActions();
  // A blank firm must not be accepted: Execute would store an empty id, which means off, while
  // still setting the flag for the member frames.
  TurnOn->setEnabled(!Active() && !rtl::VarToStr(lcFirms->Value()).trimmed().isEmpty());
}

}  // namespace admin
