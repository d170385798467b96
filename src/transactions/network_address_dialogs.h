// The administrator's network address dialogs: the ranges of IPv4 addresses
// (dotted decimal) from which one firm or one user may connect, listed from
// FIRM_IPADDR or USER_IPADDR and changed one range at a time by
// OPR_SET_IPADDR (TdlgIpAddr), and the small editor of one range
// (TdlgIpAddrRange). After each successful change the list is read again one
// second later; a failed change leaves it as it was.
// User-interface thread only.
#pragma once

#include <QString>
#include <functional>

#include "forms/base_dialog.h"
#include "transactions/engine_dialog.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace controls {
class TVyxGrid;
class TZarelGridStyler;
}  // namespace controls

namespace table {
class TVyxTable;
}  // namespace table

namespace transactions {

class ITransactionMainWindow;

// A dotted address as the trading system takes it: digits and dots only,
// every octet below 256 and exactly three dots. Empty octets are accepted
// ("1..2.3"); an empty text is not.
bool IsValidIp(const QString& Text);
// Leading zeros of each octet dropped and an empty or all-zero octet made
// "0": "010.000..1" gives "10.0.0.1", "..." gives "0.0.0.0"; an empty text
// stays empty. Other characters are kept as they are.
QString NormalizeIp(const QString& Text);

class TdlgIpAddrRange : public forms::TdlgBaseOkCancel {
  Q_OBJECT

public:
  TdlgIpAddrRange();

  QLabel* IpFrom;
  QLineEdit* edFrom;
  QLabel* IpTo;
  QLineEdit* edTo;
  QCheckBox* ExternalIP;
  // Sounds when a key's character is refused; QApplication::beep unless replaced.
  std::function<void()> OnBeep;

  // The filter of both edits: true when the key's character is refused (the
  // key is then dropped and the beep sounds). A key without a character (a
  // navigation or editing key) passes without a beep.
  bool edFromKeyDown(QKeyEvent* Event);
  void edFromExit(QLineEdit* Edit);
  void edToEnter();
  void OkClick();
  void UpdateActions() override;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void done(int Result) override;
};

class TdlgIpAddr : public TdlgBaseHB {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgIpAddr";
  // The reload after a successful change, in milliseconds.
  static constexpr int kReloadDelay = 1000;

  explicit TdlgIpAddr(const TTransactionDialogArgs& Args);
  ~TdlgIpAddr() override;

  QLabel* Id;
  QLabel* lbId;
  QLabel* PermAddr;
  controls::TVyxGrid* IpAddr;
  QPushButton* Add;
  QPushButton* Modify;
  QPushButton* Delete;
  QTimer* GWDelayTimer;

  bool UserIdMode() const { return fUserIdMode; }
  const QString& IdValue() const { return fId; }
  table::TVyxTable* AddressTable() const { return fTable; }
  table::TVyxColumn* ExternalIpColumn() const { return cExternalIp; }

  QString DefaultTransName() override { return QStringLiteral("OPR_SET_IPADDR"); }
  void DisplayParams(table::TVyxParams* Params) override;
  void UpdateActions() override;
  bool Confirm(table::TVyxParams* Params) override;
  void TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) override;

  void LoadAddresses();
  void IpAddrDblClick();
  void AddClick() { EditRange(false); }
  void ModifyClick() { EditRange(true); }
  void DeleteClick();
  void GWDelayTimerTimer();
  void EditRange(bool Modify);

protected:
  void FormCreate() override;

private:
  // The parameters of OPR_SET_IPADDR for Action ('A', 'M', 'D') in the order
  // the transaction takes them; Range is the edited range (none for 'D').
  void BuildParams(table::TVyxParams& Params, char Action, const TdlgIpAddrRange* Range) const;
  QString FocusedAddress(const char* Field) const;
  QString IdLabelText() const;

  bool fUserIdMode = false;
  QString fId;
  std::unique_ptr<controls::TZarelGridStyler> fStyler;
  table::TVyxTable* fTable = nullptr;
  table::TVyxColumn* cExternalIp = nullptr;
};

// Registers the address dialog's class (once).
void RegisterIpAddrDialog();

// Opens the permitted addresses of the firm (IdParam "FIRMID") or user
// ("USERID") Id over the main window's store, modally, as the
// administration's firms and users windows do; deleting a range is
// confirmed as "delete ip-address range".
void ExecuteIpAddrDialog(ITransactionMainWindow& Main, const QString& IdParam, const QString& Id);

}  // namespace transactions
