// The two password dialogs of the trading system: TdlgChangePwd, with which
// the logged-on user changes the own password (CHANGE_PASSWORD), and
// TdlgUserPwd, with which an administrator sets another user's password
// (OPR_USER_PASSWORD). Both check a new password before anything is sent and
// submit through the trading-engine dialog; the framework masks the password
// fields in the transaction log and never keeps them as last-used values.
// User-interface thread only.
#pragma once

#include <QString>
#include <memory>

#include "table/item.h"
#include "transactions/engine_dialog.h"

class QCheckBox;
class QLabel;

namespace connection {
class TZarelPasswordEdit;
}  // namespace connection
namespace controls {
class TVyxLookupCombo;
}  // namespace controls
namespace table {
class TVyxView;
}  // namespace table

namespace elements {

// Section "Consts" keys of the password warnings, with their English texts.
struct TPasswordText {
  const char* Key;
  const char* Default;
};
inline constexpr TPasswordText kPwdBadChars{"PwdBadChars",
                                            "New password cannot contain spaces or '=' and ';' symbols."};
inline constexpr TPasswordText kPwdRepeat{"PwdRepeat", "New password cannot repeat your previous one"};
inline constexpr TPasswordText kPwdMismatch{"PwdMismatch",
                                            "The entered passwords do not match. Enter the same password twice."};

// The longest password the fields take, and the limit of editions that ask
// for short passwords (ibLimitPasswordLength).
inline constexpr int kPasswordLength = 10;
inline constexpr int kShortPasswordLength = 8;

// Every character has a code of 33 or more and is neither "=" nor ";".
bool PasswordCharsValid(const QString& Password);

class TdlgChangePwd : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgChangePwd";

  explicit TdlgChangePwd(const transactions::TTransactionDialogArgs& Args);
  ~TdlgChangePwd() override;

  QLabel* OldPwd;
  connection::TZarelPasswordEdit* edOld;
  QLabel* NewPwd;
  connection::TZarelPasswordEdit* edNew;
  QLabel* RepeatPwd;
  connection::TZarelPasswordEdit* edRepeat;

  void GatherParams(table::TVyxParams* Params) override;
  // The own password change is never confirmed.
  bool Confirm(table::TVyxParams* Params) override { return true; }
  QString DefaultTransName() override { return QStringLiteral("CHANGE_PASSWORD"); }

  // The checks in their order, then the framework's execution.
  void PasswordOkClick();

protected:
  void FormCreate() override;
};

class TdlgUserPwd : public transactions::TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgUserPwd";

  explicit TdlgUserPwd(const transactions::TTransactionDialogArgs& Args);
  ~TdlgUserPwd() override;

  QLabel* Trader;
  controls::TVyxLookupCombo* lcUser;
  QLabel* Pwd;
  connection::TZarelPasswordEdit* edPwd;
  QCheckBox* cbForcePwdChange;

  QString DefaultTransName() override { return QStringLiteral("OPR_USER_PASSWORD"); }
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  // After a success the new password leaves the edit, so that the dialog
  // kept open never shows or sends it again.
  void TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) override;

  void PasswordOkClick();

protected:
  void FormCreate() override;

private:
  table::VyxPtr<table::TVyxView> fUsers;
};

// Registers both classes by name; the user dialog is opened by name by the
// administration module.
void RegisterPasswordDialogs();

}  // namespace elements
