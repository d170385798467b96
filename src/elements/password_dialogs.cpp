/*
 * Builds the controls of two password dialogs and stands between the OK button and the base
 * dialog's execution. A click on OK runs PasswordOkClick, which warns and stops at the first
 * failed check, or else calls the base OkClick. GatherParams adds the entries to what the base
 * class gathers. The user list is a view owned by its dialog, so the combo must release it before
 * it is replaced or destroyed.
 */
#include "elements/password_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "connection/dialogs/password_edit.h"
#include "controls/edit/lookup_combo.h"
#include "forms/task_dialog.h"
#include "foundation/application/main_window_services.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/text/translator.h"
#include "table/params.h"
#include "table/table.h"
#include "table/view.h"

namespace elements {

namespace {

QString PwdLatin(const char* Text) { return QString::fromLatin1(Text); }

// Without main window services the answer is false, and edOld and edPwd keep their limit of 10.
bool ShortPasswords() {
  const foundation::IMainWindowServices* services = foundation::MainWindowServices();
  return services && services->GUIBehaviour().Contains(foundation::ibLimitPasswordLength);
}

void PwdWarn(const TPasswordText& Text) {
  forms::TaskMessageDlg(foundation::Translator().Translate(PwdLatin("Consts"), PwdLatin(Text.Key), QString::fromUtf8(Text.Default)),
                        forms::mtWarning, {forms::mrClose}, 0, forms::mrClose, nullptr, QString());
}

// The character check of a new password, with its warning.
bool CheckPasswordChars(const QString& Password) {
  if (PasswordCharsValid(Password)) return true;
  PwdWarn(kPwdBadChars);
  return false;
}

connection::TZarelPasswordEdit* PwdField(QWidget* Parent, const char* Name, int Length) {
  auto* edit = new connection::TZarelPasswordEdit(Parent);  // owned by Parent
  edit->setObjectName(PwdLatin(Name));
  edit->SetMaxLength(Length);
  return edit;
}

QLabel* FieldLabel(QWidget* Parent, const char* Name, const char* Text, QWidget* Buddy) {
  auto* label = new QLabel(PwdLatin(Text), Parent);  // owned by Parent
  label->setObjectName(PwdLatin(Name));
  label->setBuddy(Buddy);
  return label;
}

// The row has no parent yet; the constructors' addLayout calls hand it to the dialog's layout.
QHBoxLayout* PwdButtonRow(QPushButton* Ok, QPushButton* Cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(Ok);
  row->addWidget(Cancel);
  return row;
}

}  // namespace

bool PasswordCharsValid(const QString& Password) {
  // The first forbidden character ends the loop. In "ab c" the space has code 32, so the result is
  // false; "ab!c" passes, since "!" is 33. An empty string passes.
  for (QChar c : Password)
    if (c.unicode() < 33 || c == u'=' || c == u';') return false;
  return true;
}

// ---- TdlgChangePwd ---------------------------------------------------------------

TdlgChangePwd::TdlgChangePwd(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(PwdLatin("dlgChangePwd"));
  SetCaption(PwdLatin("Change password"));
  // A current password may have 10 characters while a new one is held to 8, so only this field
  // starts with the larger limit.
  edOld = PwdField(this, "edOld", kPasswordLength);
  edNew = PwdField(this, "edNew", kShortPasswordLength);
  edRepeat = PwdField(this, "edRepeat", kShortPasswordLength);
  OldPwd = FieldLabel(this, "OldPwd", "Current password:", edOld);
  NewPwd = FieldLabel(this, "NewPwd", "New password:", edNew);
  RepeatPwd = FieldLabel(this, "RepeatPwd", "Repeat password:", edRepeat);
  auto* fields = new QGridLayout;
  fields->addWidget(OldPwd, 0, 0);
  fields->addWidget(edOld, 0, 1);
  fields->addWidget(NewPwd, 1, 0);
  fields->addWidget(edNew, 1, 1);
  fields->addWidget(RepeatPwd, 2, 0);
  fields->addWidget(edRepeat, 2, 1);
  fields->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addLayout(fields);
  layout->addStretch();
  layout->addLayout(PwdButtonRow(Ok(), Cancel()));
  resize(328, 156);
  // The checks come before the framework's road.
  Ok()->disconnect(this);
  // This must follow the disconnect, which drops every connection from the button to this dialog
  // and would take this one too. PasswordOkClick is then the button's way to OkClick.
  connect(Ok(), &QPushButton::clicked, this, [this] { PasswordOkClick(); });
}

TdlgChangePwd::~TdlgChangePwd() = default;

void TdlgChangePwd::FormCreate() {
  TdlgBaseHB::FormCreate();
  SetTransactionName(PwdLatin("CHANGE_PASSWORD"));
  if (ShortPasswords()) edOld->SetMaxLength(kShortPasswordLength);
}

// The repeated entry is not put here; it serves only the comparison in PasswordOkClick.
void TdlgChangePwd::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  Params->Put(PwdLatin("CURRENTPW"), edOld->text());
  Params->Put(PwdLatin("NEWPW"), edNew->text());
}

// One warning at most is shown per click. With "abc1" as the old password, "ab c" as the new and
// "abc" as the repeat, the character warning appears and the mismatch is not reached.
void TdlgChangePwd::PasswordOkClick() {
  const QString next = edNew->text();
  if (next == edOld->text()) {
    PwdWarn(kPwdRepeat);
    return;
  }
  if (!CheckPasswordChars(next)) return;
  if (next != edRepeat->text()) {
    PwdWarn(kPwdMismatch);
    return;
  }
  TdlgBaseHB::OkClick();
}

// ---- TdlgUserPwd -----------------------------------------------------------------

TdlgUserPwd::TdlgUserPwd(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  setObjectName(PwdLatin("dlgUserPwd"));
  SetCaption(PwdLatin("Change Password"));
  lcUser = new controls::TVyxLookupCombo(this);  // owned by the dialog
  lcUser->setObjectName(PwdLatin("lcUser"));
  lcUser->SetStyle(controls::lcsDropDownList);
  lcUser->SetKeyField(PwdLatin("USERID"));
  lcUser->SetSortable(true);
  lcUser->setMaxLength(12);
  edPwd = PwdField(this, "edPwd", kPasswordLength);
  Trader = FieldLabel(this, "Trader", "Trader:", lcUser);
  Pwd = FieldLabel(this, "Pwd", "Password:", edPwd);
  // The text fits the dialog's width on one line, so Qt's box, which does not
  // wrap, shows it whole.
  cbForcePwdChange = new QCheckBox(PwdLatin("Force password change at next login "), this);  // owned by the dialog
  cbForcePwdChange->setObjectName(PwdLatin("cbForcePwdChange"));
  auto* fields = new QGridLayout;
  fields->addWidget(Trader, 0, 0);
  fields->addWidget(lcUser, 0, 1);
  fields->addWidget(Pwd, 1, 0);
  fields->addWidget(edPwd, 1, 1);
  fields->addWidget(cbForcePwdChange, 2, 0, 1, 2);
  fields->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addLayout(fields);
  layout->addStretch();
  layout->addLayout(PwdButtonRow(Ok(), Cancel()));
  resize(290, 164);
  Ok()->disconnect(this);
  connect(Ok(), &QPushButton::clicked, this, [this] { PasswordOkClick(); });
}

// Members are destroyed before the base class deletes child widgets, so without these steps the
// combo would outlive the view it lists.
TdlgUserPwd::~TdlgUserPwd() {
  // The list lets its view go before the view goes.
  lcUser->SetListSource(nullptr);
  fUsers.reset();
}

void TdlgUserPwd::FormCreate() {
  if (!HasTransactionField(PwdLatin("CHANGEPWDLOGON"))) {
    // The dialog gives up the height of the hidden box: with a hint of 20 it shrinks from 164 to
    // 144.
    const int boxHeight = cbForcePwdChange->sizeHint().height();
    cbForcePwdChange->hide();
    resize(width(), height() - boxHeight);
  }
  if (ShortPasswords()) edPwd->SetMaxLength(kShortPasswordLength);
  TdlgBaseHB::FormCreate();
  // The dialog stays open after a success, which is why TransactionCompleted has to empty the
  // password field.
  SetCloseOnSuccess(false);
  SetSaveLastUsedParams(false);
}

void TdlgUserPwd::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHB::DisplayParams(Params);
  table::TVyxTable* users = Store() ? Store()->Tables()->FindTable(PwdLatin("USERS")) : nullptr;
  if (users) {
    foundation::THBProfile* profile = foundation::HBSettings() ? foundation::HBSettings()->Profile() : nullptr;
    const bool namesFirst = profile && profile->NamesInsteadOfIds;
    // DisplayParams may run again; the combo drops the old view before reset frees it.
    lcUser->SetListSource(nullptr);
    fUsers.reset(users->Select(namesFirst ? PwdLatin("FIRMID.TEXT,USERNAME") : PwdLatin("FIRMID,USERID"), QString()));
    // The order of columns and rows follows the profile, but USERID stays the key in both layouts,
    // so KeyValue means the same to GatherParams.
    lcUser->SetListFields(namesFirst ? PwdLatin("USERNAME;USERID;FIRMID.TEXT;FIRMID") : PwdLatin("USERID;USERNAME;FIRMID;FIRMID.TEXT"));
    lcUser->SetListSource(fUsers.get());
  }
  const rtl::Variant user = Params ? Params->Get(PwdLatin("USERID")) : rtl::Variant();
  // A missing or blank USERID leaves the combo's selection as it is.
  if (!user.IsNull() && !user.IsEmpty()) lcUser->SetKeyValue(user);
}

void TdlgUserPwd::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  Params->Put(PwdLatin("USERID"), lcUser->KeyValue());
  Params->Put(PwdLatin("NEWPW"), edPwd->text());
  Params->Put(PwdLatin("CHANGEPWDLOGON"), cbForcePwdChange->isChecked() ? PwdLatin("Y") : PwdLatin("N"));
}

bool TdlgUserPwd::InputAccepted() {
  const rtl::Variant user = lcUser->KeyValue();
  return TdlgBaseHB::InputAccepted() && !user.IsEmpty() && !user.IsNull();
}

void TdlgUserPwd::TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) {
  // The result is read before the base call, so Job is not touched once the base class has handled
  // it. A null Job counts as no success.
  const bool success = Job && Job->Success();
  TdlgBaseHB::TransactionCompleted(Sender, Job);
  if (success) edPwd->ClearSecret();
}

void TdlgUserPwd::PasswordOkClick() {
  if (!CheckPasswordChars(edPwd->text())) return;
  TdlgBaseHB::OkClick();
}

void RegisterPasswordDialogs() {
  // The static initializer runs once, so repeated calls register nothing twice.
  static const bool registered = [] {
    transactions::RegisterHBDialog<TdlgChangePwd>(PwdLatin(TdlgChangePwd::kClassName));
    transactions::RegisterHBDialog<TdlgUserPwd>(PwdLatin(TdlgUserPwd::kClassName));
    return true;
  }();
  (void)registered;
}

}  // namespace elements
