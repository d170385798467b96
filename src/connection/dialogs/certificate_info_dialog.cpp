/*
 * Fetches the server's and the workstation's certificates through a queued job and shows one of
 * them at a time, chosen by tab. Start comes before exec: it reads the statistics, locks the tabs
 * and queues the job that fills the shared buffers. JobDone then unlocks the tabs and has
 * CertsChange pick the buffer that ShowCert displays, or ends the dialog on failure. While
 * fExecuting is set the tab handler leaves the buffers alone, since the worker may be writing
 * them. ShowCert also remembers its certificate, which is the one the export writes. Both ways of
 * closing ask CanClose, which first tries to withdraw the job.
 */
#include "connection/dialogs/certificate_info_dialog.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <cstring>

#include "connection/dialogs/connection_info.h"
#include "connection/library/jobs.h"
#include "connection/session/client.h"
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/safe_file.h"

namespace connection {

namespace {

// Built on first use, so the services can be set at any point of the start-up. Until then every
// member is unassigned and the defaults apply.
TCertificateDialogServices& Services() {
  static TCertificateDialogServices services;
  return services;
}

// A null pointer gives an empty string; otherwise the text must end in a zero byte, which sets its
// length.
QString CertText(const char* Text) { return Text ? rtl::AnsiToUnicode(Text, qsizetype(std::strlen(Text))) : QString(); }

// Zero seconds is not treated as "unset": it is formatted as 1 January 1970. No time zone shift is
// applied.
QString CertDate(int64_t Seconds) { return rtl::FormatDateTime(QStringLiteral("dddddd"), UnixSecondsToDateTime(Seconds)); }

// Owns its buffers together with the dialog, so that whichever goes last frees them.
class TSharedCertInfoJob : public TZarelCertInfoJob {
public:
  // The base class gets plain pointers into the block that Keep holds. The void pointer still
  // frees the right type, as a shared_ptr keeps the deleter it was made with. fKeep goes before
  // the base destructor runs, so the buffers may already be freed by then.
  TSharedCertInfoJob(std::shared_ptr<void> Keep, TZynConnCertificate* MyCert, TZynConnCertificate* ServerCert)
      : TZarelCertInfoJob(MyCert, ServerCert), fKeep(std::move(Keep)) {}

private:
  std::shared_ptr<void> fKeep;
};

// Fills Edits in the order of the labels, and the constructor unpacks them by index, so both
// orders must change together. The group owns its edits through Qt's parent link.
QGroupBox* NameGroup(QWidget* Parent, const QString& Caption, QLineEdit* (&Edits)[4]) {
  auto* group = new QGroupBox(Caption, Parent);
  auto* grid = new QGridLayout(group);
  const char* const labels[] = {"Organization:", "Name:", "Description:", "Subject:"};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), group), i, 0);
    Edits[i] = new QLineEdit(group);
    Edits[i]->setReadOnly(true);
    grid->addWidget(Edits[i], i, 1);
  }
  return group;
}

}  // namespace

// Zeroed at creation, so CertType is 0 and ShowCert takes a buffer for an absent certificate until
// the job has filled it.
struct TdlgCertificateInfo::TBuffers {
  TZynConnCertificate Client{};
  TZynConnCertificate Server{};
};

// The parameter hides the function of the same name, hence the qualified call.
void SetCertificateDialogServices(TCertificateDialogServices Services) { connection::Services() = std::move(Services); }

QString CertTypeName(int32_t CertType, const QString& Validata, const QString& OpenSSL, const QString& Unknown) {
  switch (CertType) {
    case 1: return Validata;
    case 2: return OpenSSL;
    case 3: return QStringLiteral("TVAX");
    case 4: return QStringLiteral("RSA");
    case 5: return QStringLiteral("TUMAR");
    default: return Unknown;
  }
}

// A TDateTime counts days from 30 December 1899, and 1 January 1970 is day 25569. For example,
// 129600 seconds are 1.5 days and give 25570.5, noon on 2 January 1970.
double UnixSecondsToDateTime(int64_t Seconds) { return 25569.0 + double(Seconds) / 86400.0; }

TdlgCertificateInfo::TdlgCertificateInfo() : fBuffers(std::make_shared<TBuffers>()) {
  setObjectName(QStringLiteral("dlgCertificateInfo"));
  // Matches the first tab and keeps CurrentCert and SaveCertificate from meeting an unset pointer
  // before the first ShowCert.
  fCurrentCert = &fBuffers->Server;
  // The %s stays in the caption until Start puts the server's name there.
  SetCaption(QStringLiteral("Certificates: %s"));
  SetPosition(forms::TFormPosition::ScreenCenter);
  resize(508, 520);

  Certs = new QTabBar(this);
  Certs->setObjectName(QStringLiteral("Certs"));
  Certs->addTab(QStringLiteral("Server Certificate"));
  Certs->addTab(QStringLiteral("Workstation Certificate"));
  Certs->setGeometry(8, 8, 492, 24);
  // Connected after the tabs are added, because adding the first tab emits currentChanged and
  // ShowCert would then reach for labels that do not exist yet.
  connect(Certs, &QTabBar::currentChanged, this, &TdlgCertificateInfo::CertsChange);

  auto* content = new QWidget(this);
  content->setGeometry(8, 32, 492, 440);
  auto* column = new QVBoxLayout(content);

  ValidityPanel = new QWidget(content);
  auto* validity = new QGridLayout(ValidityPanel);
  validity->setContentsMargins(0, 0, 0, 0);
  // The dash remains on a date label until ShowCert replaces it.
  auto dateLabel = [&](const char* Name) {
    auto* label = new QLabel(QStringLiteral("-"), ValidityPanel);
    label->setObjectName(QString::fromLatin1(Name));
    return label;
  };
  lblValidFrom = dateLabel("lblValidFrom");
  lblValidTo = dateLabel("lblValidTo");
  lblKeyValidFrom = dateLabel("lblKeyValidFrom");
  lblKeyValidTo = dateLabel("lblKeyValidTo");
  validity->addWidget(new QLabel(QStringLiteral("Certificate is valid from"), ValidityPanel), 0, 0);
  validity->addWidget(lblValidFrom, 0, 1);
  validity->addWidget(new QLabel(QStringLiteral("to"), ValidityPanel), 0, 2);
  validity->addWidget(lblValidTo, 0, 3);
  validity->addWidget(new QLabel(QStringLiteral("Private key is valid from"), ValidityPanel), 1, 0);
  validity->addWidget(lblKeyValidFrom, 1, 1);
  validity->addWidget(new QLabel(QStringLiteral("to"), ValidityPanel), 1, 2);
  validity->addWidget(lblKeyValidTo, 1, 3);
  column->addWidget(ValidityPanel);

  auto* statusRow = new QHBoxLayout;
  imgStatus = new QLabel(content);
  imgStatus->setObjectName(QStringLiteral("imgStatus"));
  imgStatus->setFixedSize(32, 32);
  CertStatus = new QLabel(QStringLiteral("Loading info..."), content);
  CertStatus->setObjectName(QStringLiteral("CertStatus"));
  CertStatus->setWordWrap(true);
  statusRow->addWidget(imgStatus);
  statusRow->addWidget(CertStatus, 1);
  column->addLayout(statusRow);

  QLineEdit* owner[4];
  OwnerGroup = NameGroup(content, QStringLiteral(" Owner info "), owner);
  OwnerGroup->setObjectName(QStringLiteral("OwnerGroup"));
  edOwnerFirm = owner[0], edOwnerName = owner[1], edOwnerDescr = owner[2], edOwnerSubject = owner[3];
  QLineEdit* issuer[4];
  IssuerGroup = NameGroup(content, QStringLiteral(" Certificate issued by"), issuer);
  IssuerGroup->setObjectName(QStringLiteral("IssuerGroup"));
  edIssuerFirm = issuer[0], edIssuerName = issuer[1], edIssuerDescr = issuer[2], edIssuerSubject = issuer[3];
  column->addWidget(OwnerGroup);
  column->addWidget(IssuerGroup);
  column->addStretch(1);

  btnSave = new QPushButton(QStringLiteral("Export..."), this);
  btnSave->setObjectName(QStringLiteral("btnSave"));
  btnSave->setGeometry(8, 484, 90, 25);
  // ShowCert enables the export once it has a certificate with encoded bytes.
  btnSave->setEnabled(false);
  connect(btnSave, &QPushButton::clicked, this, &TdlgCertificateInfo::btnSaveClick);
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->setGeometry(425, 484, 75, 25);
  btnClose->setDefault(true);
  SetModalResult(btnClose, forms::mrCancel);
  SetCancelButton(btnClose);
}

TdlgCertificateInfo::~TdlgCertificateInfo() = default;

// Needs a client and runs once per dialog, as it uses up the caption's placeholder. The statistics
// come first: if reading them raises, no job has been queued and the dialog does not count as
// executing.
void TdlgCertificateInfo::Start(TZynClient* TradeEngine) {
  fTradeEngine = TradeEngine;
  TradeEngine->GetConnectionStats(fConnStats, true);
  // Set before the job is queued, so that JobDone, which clears it, cannot be overtaken by this
  // assignment.
  fExecuting = true;
  Certs->setEnabled(false);
  // The job takes its own share of fBuffers besides the two addresses, and that share keeps the
  // addresses valid after the dialog is gone.
  auto job = std::make_unique<TSharedCertInfoJob>(fBuffers, &fBuffers->Client, &fBuffers->Server);
  job->SetOnDone(TZarelJobDoneEvent(this, &TdlgCertificateInfo::JobDone), this);
  // Taken before the move, which leaves the local pointer empty. The address serves CanClose until
  // JobDone clears it.
  fJob = job.get();
  TradeEngine->JobQueue().Add(std::move(job), jamDefault);
  SetCaption(rtl::Format(Caption(), StatsServerName(fConnStats)));
}

// The flag is cleared before anything else because CertsChange returns at once while it is set,
// and done would ask CanClose to withdraw a job that has already ended.
void TdlgCertificateInfo::JobDone(QObject*, TZarelJob* Job) {
  fExecuting = false;
  fJob = nullptr;
  Certs->setEnabled(true);
  if (Job->Success()) {
    // The tab has not changed, so no signal will come; the handler is called directly for the tab
    // that is current.
    CertsChange(Certs->currentIndex());
    return;
  }
  if (Services().ShowJobError) Services().ShowJobError(*Job);
  else
    forms::TaskMessageDlgFor(this, JobErrorText(*Job), forms::mtError, {forms::mrOk}, 0, forms::mrOk, nullptr,
                             QString());
  done(forms::mrCancel);
}

// Index 1 is the workstation's certificate; any other index, -1 included, falls to the server's.
void TdlgCertificateInfo::CertsChange(int Index) {
  if (fExecuting) return;
  ShowCert(Index == 1 ? fBuffers->Client : fBuffers->Server);
}

// Keeps the address of Cert, which must therefore live until the next call or the end of the
// dialog. A CertType of 0 means there is no certificate: the panels are disabled and the fields
// emptied, so values of the previous tab do not linger.
void TdlgCertificateInfo::ShowCert(const TZynConnCertificate& Cert) {
  using forms::TTaskDialogIconName;
  fCurrentCert = &Cert;
  const bool present = Cert.CertType != 0;
  for (QWidget* w : {static_cast<QWidget*>(OwnerGroup), static_cast<QWidget*>(IssuerGroup), ValidityPanel})
    w->setEnabled(present);
  struct Row {
    QLineEdit* Edit;
    const char* Text;
  };
  // Pairs each edit with its source, owner first and then issuer. The pointers are read only for a
  // present certificate, and CertText copes with null ones.
  const Row rows[] = {{edOwnerFirm, Cert.Owner.OrganizationName},   {edOwnerName, Cert.Owner.Surname},
                      {edOwnerDescr, Cert.Owner.Description},       {edOwnerSubject, Cert.Owner.Subject},
                      {edIssuerFirm, Cert.Issuer.OrganizationName}, {edIssuerName, Cert.Issuer.Surname},
                      {edIssuerDescr, Cert.Issuer.Description},     {edIssuerSubject, Cert.Issuer.Subject}};
  for (const Row& r : rows) r.Edit->setText(present ? CertText(r.Text) : QString());
  lblValidFrom->setText(present ? CertDate(Cert.ValidFrom) : QString());
  lblValidTo->setText(present ? CertDate(Cert.ValidTo) : QString());
  lblKeyValidFrom->setText(present ? CertDate(Cert.PrivateValidFrom) : QString());
  lblKeyValidTo->setText(present ? CertDate(Cert.PrivateValidTo) : QString());
  // Both problems can hold at once and are then joined by a comma. With CertType 2 and only
  // CertRevoked set, the default texts give "Certificate type: OpenSSL", then "Certificate
  // revoked" on the next line, with the error icon.
  if (present) {
    QStringList problems;
    if (Cert.CertRevoked) problems << fStrCertRevoked;
    if (Cert.CertExpired) problems << fStrCertOutdate;
    const QString state = problems.isEmpty() ? fStrCertValid : problems.join(QStringLiteral(", "));
    CertStatus->setText(rtl::Format("%s: %s\r\n%s", fStrCertType,
                                    CertTypeName(Cert.CertType, fStrCertValidata, fStrCertOpenSSL, fStrCertUnknown),
                                    state));
    fStatusIcon = problems.isEmpty() ? TTaskDialogIconName::Information : TTaskDialogIconName::Error;
  } else if (fConnStats.Properties & (2 | 4)) {
    // Reached when the certificate is absent and either of the property bits 2 and 4 is set: that
    // counts as an error. With neither bit set, the branch below shows a warning.
    CertStatus->setText(fStrCertError);
    fStatusIcon = TTaskDialogIconName::Error;
  } else {
    CertStatus->setText(fStrCertNoCert);
    fStatusIcon = TTaskDialogIconName::Warning;
  }
  forms::LoadTaskDialogIcon(imgStatus, fStatusIcon);
  // Depends on the encoded bytes alone and not on CertType, the same condition SaveCertificate
  // checks again.
  btnSave->setEnabled(Cert.CertEncoded.len > 0 && Cert.CertEncoded.buf != nullptr);
}

// Without encoded bytes it raises before the file is touched, so an existing file of that name
// stays as it was.
void TdlgCertificateInfo::SaveCertificate(const QString& FileName) {
  const TZynConnCertificate& cert = *fCurrentCert;
  if (cert.CertEncoded.len <= 0 || !cert.CertEncoded.buf)
    throw rtl::EFCreateError(rtl::Format("Cannot create file \"%s\". %s", FileName, QString()));
  rtl::WriteFileSafely(FileName, QByteArray(reinterpret_cast<const char*>(cert.CertEncoded.buf),
                                            qsizetype(cert.CertEncoded.len)));
}

// An empty name, from the service or from a cancelled file dialog, ends the export without a
// message. Otherwise the certificate shown last is written.
void TdlgCertificateInfo::btnSaveClick() {
  QString name;
  if (Services().ExportFileName) {
    name = Services().ExportFileName(this);
  } else {
    QFileDialog dialog(this, QStringLiteral("Save Certificate"), QString(), QStringLiteral("Certificate files (*.cer)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets ".cer".
    dialog.setDefaultSuffix(QStringLiteral("cer"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) name = dialog.selectedFiles().first();
  }
  if (!name.isEmpty()) SaveCertificate(name);
}

// Not a mere query: with a job under way it tries to withdraw it, so call it only when the dialog
// is really about to close. Without a job it returns true at once.
bool TdlgCertificateInfo::CanClose() {
  if (!fExecuting || !fJob) return true;
  bool withdrawn = false;
  // The client owns the job, so once the client is gone and this guarded pointer is null, fJob
  // must not be touched.
  if (fTradeEngine) {
    if (Services().InterruptJob) {
      withdrawn = Services().InterruptJob(*fTradeEngine, *fJob);
    } else {
      try {
        // A refusal arrives as an exception, which leaves withdrawn false.
        fJob->Cancel(QStringLiteral("EAbort"), QString(), true);
        withdrawn = true;
      } catch (const rtl::Exception&) {
        // The worker has taken the job: it runs on.
      }
    }
  }
  if (withdrawn) return true;
  const bool terminating = Services().Terminating && Services().Terminating();
  // The worker runs on from here. A live connection holds the dialog open; a lost one, a destroyed
  // client or a quitting program lets it close, which the shared buffers make possible while the
  // worker still writes.
  return !(fTradeEngine && fTradeEngine->Connected()) || terminating;
}

// Returning without the base call leaves the modal loop running, so a refused close simply keeps
// the dialog on screen.
void TdlgCertificateInfo::done(int Result) {
  // A failed job closes the dialog itself; only a running job holds it open.
  if (!CanClose()) return;
  forms::TdlgBase::done(Result);
}

// Closing the window itself arrives here; ignoring the event is what keeps the window open.
void TdlgCertificateInfo::closeEvent(QCloseEvent* Event) {
  if (!CanClose()) {
    Event->ignore();
    return;
  }
  forms::TdlgBase::closeEvent(Event);
}

// Without a client nothing is shown. If Start raises, the exception reaches the caller before the
// dialog has appeared.
void ShowCertificates(TZynClient* TradeEngine) {
  if (!TradeEngine) return;
  auto dialog = forms::CreateForm<TdlgCertificateInfo>();
  dialog->SetPopupParent(forms::MainForm());
  dialog->Start(TradeEngine);
  dialog->exec();
}

}  // namespace connection
