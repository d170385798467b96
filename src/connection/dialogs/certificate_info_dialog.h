// The certificates of a connection: the server's and the workstation's,
// read from the client library by a certificate job and shown on two tabs
// with their owner, issuer, validity and status; the encoded certificate can
// be exported. The dialog lives for one modal showing (ShowCertificates).
// The job writes into buffers it shares with the dialog, so a dialog closed
// while the library still answers never leaves the worker writing into freed
// memory. User-interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "connection/session/client.h"
#include "forms/base_dialog.h"
#include "forms/task_dialog.h"
#include "zynsrl/zynsrl_api.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace connection {

class TZarelJob;

// What the dialog asks of its neighbours. An unassigned member does its plain default.
struct TCertificateDialogServices {
  // Withdraws the waiting job from the client's queue; true when it will not
  // run. Default: the job's own Cancel.
  std::function<bool(TZynClient& Client, TZarelJob& Job)> InterruptJob;
  // Reports a failed job. Default: a task dialog with its error text.
  std::function<void(TZarelJob& Job)> ShowJobError;
  // The program is quitting. Default: never.
  std::function<bool()> Terminating;
  // The file the certificate is exported to; empty: not exported. Default:
  // the save dialog.
  std::function<QString(QWidget* Parent)> ExportFileName;
};
void SetCertificateDialogServices(TCertificateDialogServices Services);

// The type name of a certificate by its CertType.
QString CertTypeName(int32_t CertType, const QString& Validata, const QString& OpenSSL, const QString& Unknown);
// Seconds since 1970-01-01 read as UTC, as a TDateTime.
double UnixSecondsToDateTime(int64_t Seconds);

class TdlgCertificateInfo : public forms::TdlgBase {
  Q_OBJECT
  Q_PROPERTY(QString StrCertType MEMBER fStrCertType)
  Q_PROPERTY(QString StrCertRevoked MEMBER fStrCertRevoked)
  Q_PROPERTY(QString StrCertOutdate MEMBER fStrCertOutdate)
  Q_PROPERTY(QString StrCertValid MEMBER fStrCertValid)
  Q_PROPERTY(QString StrCertError MEMBER fStrCertError)
  Q_PROPERTY(QString StrCertNoCert MEMBER fStrCertNoCert)
  Q_PROPERTY(QString StrCertValidata MEMBER fStrCertValidata)
  Q_PROPERTY(QString StrCertOpenSSL MEMBER fStrCertOpenSSL)
  Q_PROPERTY(QString StrCertUnknown MEMBER fStrCertUnknown)

public:
  TdlgCertificateInfo();
  ~TdlgCertificateInfo() override;

  // Reads the statistics (raising the connection error), asks the client for
  // both certificates and captions the dialog with the server's name.
  void Start(TZynClient* TradeEngine);
  // Shows the certificate of the current tab.
  void ShowCert(const TZynConnCertificate& Cert);
  // Writes the encoded certificate unchanged to FileName, created anew.
  void SaveCertificate(const QString& FileName);

  bool Executing() const { return fExecuting; }
  const TZynConnCertificate& CurrentCert() const { return *fCurrentCert; }
  forms::TTaskDialogIconName StatusIcon() const { return fStatusIcon; }
  // Whether the dialog may close now; withdraws the waiting job first.
  bool CanClose();

  void done(int Result) override;

  QTabBar* Certs;
  QLabel* lblValidFrom;
  QLabel* lblValidTo;
  QLabel* lblKeyValidFrom;
  QLabel* lblKeyValidTo;
  QLabel* imgStatus;
  QLabel* CertStatus;
  QGroupBox* OwnerGroup;
  QGroupBox* IssuerGroup;
  QWidget* ValidityPanel;
  QLineEdit* edOwnerFirm;
  QLineEdit* edOwnerName;
  QLineEdit* edOwnerDescr;
  QLineEdit* edOwnerSubject;
  QLineEdit* edIssuerFirm;
  QLineEdit* edIssuerName;
  QLineEdit* edIssuerDescr;
  QLineEdit* edIssuerSubject;
  QPushButton* btnSave;
  QPushButton* btnClose;

protected:
  void closeEvent(QCloseEvent* Event) override;

private:
  struct TBuffers;

  void JobDone(QObject* Sender, TZarelJob* Job);
  void CertsChange(int Index);
  void btnSaveClick();

  std::shared_ptr<TBuffers> fBuffers;
  const TZynConnCertificate* fCurrentCert;
  TZynConnStats fConnStats{};
  QPointer<TZynClient> fTradeEngine;
  bool fExecuting = false;
  TZarelJob* fJob = nullptr;  // the certificate job while it runs; the client owns it
  forms::TTaskDialogIconName fStatusIcon = forms::TTaskDialogIconName::None;

  QString fStrCertType = QStringLiteral("Certificate type");
  QString fStrCertRevoked = QStringLiteral("Certificate revoked");
  QString fStrCertOutdate = QStringLiteral("Certificate or private key is out of date");
  QString fStrCertValid = QStringLiteral("Certificate and private key are valid");
  QString fStrCertError = QStringLiteral("ERROR: Encryption and digital signature turn on, but certificate unavailable");
  QString fStrCertNoCert = QStringLiteral("Encryption and digital signature turned off, certificate unavailable");
  QString fStrCertValidata = QStringLiteral("Validata");
  QString fStrCertOpenSSL = QStringLiteral("OpenSSL");
  QString fStrCertUnknown = QStringLiteral("unknown");
};

// Shows the certificate dialog of the client modally and frees it.
void ShowCertificates(TZynClient* TradeEngine);

}  // namespace connection
