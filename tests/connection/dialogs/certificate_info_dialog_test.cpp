// The certificate dialog over a bridge connection of the simulated library:
// the status of a revoked, expired and missing certificate, a certificate
// both revoked and expired, the dates, the export, and closing while the
// library still answers.

#include "connection/dialogs/certificate_info_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

#include "connection/dialogs/connection_info.h"
#include "forms/forms_test_helpers.h"
#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "rtl/safe_file.h"
#include "sim_client_helpers.h"

namespace {

using namespace connection;
using forms::TTaskDialogIconName;

// Runs the certificate dialog against a simulated client library, mostly through a real
// connection. A test gives the bridge simulator a scenario, connects a client and calls Start(),
// which queues a job that fetches the server's and the user's certificate. The widgets are
// meaningful once Executing() has turned false. The dialog's outside calls, such as choosing a
// file, reporting an error or asking whether the program quits, go through one shared set of
// services that tests replace and TearDown resets. Faults set on the simulator hold or fail the
// library call, so each stage of the job can be observed.
class CertificateDialogTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureFormsApplication(); }
  // Tests install lambdas that capture their own locals by reference. Resetting the services here
  // keeps a later dialog from calling into a finished test.
  void TearDown() override { SetCertificateDialogServices({}); }

  // A dialog whose certificate job has come back.
  std::unique_ptr<TdlgCertificateInfo> Loaded(zyntest::SimClient& Client) {
    auto dialog = forms::CreateForm<TdlgCertificateInfo>();
    dialog->Start(&Client.Client());
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return the dialog. After a timeout the test is marked failed but carries on with a dialog
    // that is still busy.
    EXPECT_TRUE(zyntest::WaitUntil([&] { return !dialog->Executing(); }));
    return dialog;
  }

  zyntest::SimLibrary& Sim(foundation::TZynSrlDllType Kind) { return Kind == foundation::dllBridge ? fBridgeSim : fSim; }

  // As fixture members the simulators are destroyed after the test body's locals, so clients and
  // dialogs go before the library they use.
  zyntest::SimLibrary fSim{zyntest::TestFolder()};
  // The bridge kind loads its own copy of the library, with a market of its own.
  zyntest::SimLibrary fBridgeSim{zyntest::TestFolder() + "bridge/"};
};

TEST_F(CertificateDialogTest, StatusTextAndIconFollowTheServersCertificate) {
  // The type line appears only when there is a certificate. Revoked and expired ones still enable
  // the groups and the export, since there is something to show. Without one everything is
  // disabled, and the properties value picks the severity: 2 and 4 give the error, 0 only the
  // warning.
  const struct Case {
    const char* scenario;
    const char* status;
    TTaskDialogIconName icon;
    bool groupsEnabled;
  } cases[] = {
      {"set properties=2 cert=ok", "Certificate type: Validata\r\nCertificate and private key are valid",
       TTaskDialogIconName::Information, true},
      {"set properties=2 cert=revoked", "Certificate type: Validata\r\nCertificate revoked", TTaskDialogIconName::Error,
       true},
      {"set properties=2 cert=expired", "Certificate type: Validata\r\nCertificate or private key is out of date",
       TTaskDialogIconName::Error, true},
      {"set properties=2 cert=none", "ERROR: Encryption and digital signature turn on, but certificate unavailable",
       TTaskDialogIconName::Error, false},
      {"set properties=4 cert=none", "ERROR: Encryption and digital signature turn on, but certificate unavailable",
       TTaskDialogIconName::Error, false},
      {"set properties=0 cert=none", "Encryption and digital signature turned off, certificate unavailable",
       TTaskDialogIconName::Warning, false},
  };
  // The expected dates are literal text, so the long date format is fixed here instead of coming
  // from the machine's locale. The scoped object puts the previous settings back when the test
  // ends.
  rtl::TFormatSettings format = rtl::TFormatSettings::Invariant();
  format.LongDateFormat = QStringLiteral("d mmmm yyyy");
  const rtl::ScopedFormatSettings scoped(format);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    zyntest::SimClient client(fBridgeSim, foundation::dllBridge, c.scenario);
    ASSERT_TRUE(client.Connected());
    // Declared after the client, so the dialog, which was started with a pointer to that client,
    // is destroyed first in each round.
    auto dialog = Loaded(client);
    EXPECT_EQ(dialog->Caption(), "Certificates: SIMULATOR");
    EXPECT_EQ(dialog->CertStatus->text(), QString::fromLatin1(c.status));
    EXPECT_EQ(dialog->StatusIcon(), c.icon);
    EXPECT_EQ(dialog->OwnerGroup->isEnabled(), c.groupsEnabled);
    EXPECT_EQ(dialog->IssuerGroup->isEnabled(), c.groupsEnabled);
    EXPECT_EQ(dialog->btnSave->isEnabled(), c.groupsEnabled);
    if (c.groupsEnabled) {
      EXPECT_EQ(dialog->edOwnerName->text(), "SIMULATOR");
      EXPECT_EQ(dialog->edIssuerFirm->text(), "Simulated exchange");
      EXPECT_EQ(dialog->lblValidFrom->text(), "17 December 2026") << dialog->lblValidFrom->text().toStdString();
      EXPECT_EQ(dialog->lblKeyValidTo->text(), "14 December 2036");
    } else {
      // A missing certificate must leave the fields blank, not show a zero date run through the
      // formatter.
      EXPECT_EQ(dialog->edOwnerName->text(), "");
      EXPECT_EQ(dialog->lblValidFrom->text(), "");
    }
  }
}

TEST_F(CertificateDialogTest, TheWorkstationTabShowsTheUsersCertificate) {
  zyntest::SimClient client(fBridgeSim, foundation::dllBridge, "set properties=2 cert=ok");
  ASSERT_TRUE(client.Connected());
  auto dialog = Loaded(client);
  // The text is read right after the tab changes, with no wait. Both certificates must therefore
  // have come from the one finished job, and switching tabs only picks which is shown.
  dialog->Certs->setCurrentIndex(1);
  EXPECT_EQ(dialog->edOwnerName->text(), "SIMTRADER01");
  dialog->Certs->setCurrentIndex(0);
  EXPECT_EQ(dialog->edOwnerName->text(), "SIMULATOR");
}

TEST_F(CertificateDialogTest, RevokedAndExpiredAreJoinedAndOtherTypesNamed) {
  auto dialog = forms::CreateForm<TdlgCertificateInfo>();
  // Zero-initialised, so the encoded length is 0 and the export stays disabled. ShowCert() is
  // called directly, which needs neither a client nor a job.
  TZynConnCertificate cert{};
  cert.CertRevoked = 1;
  cert.CertExpired = 1;
  // The values 9 and -1 lie on either side of the named types and must both fall back to "unknown"
  // instead of failing.
  const struct Case {
    int32_t type;
    const char* name;
  } cases[] = {{2, "OpenSSL"}, {3, "TVAX"}, {4, "RSA"}, {5, "TUMAR"}, {9, "unknown"}, {-1, "unknown"}};
  for (const Case& c : cases) {
    cert.CertType = c.type;
    dialog->ShowCert(cert);
    EXPECT_EQ(dialog->CertStatus->text(), QStringLiteral("Certificate type: %1\r\nCertificate revoked, Certificate or "
                                                         "private key is out of date")
                                              .arg(QString::fromLatin1(c.name)));
    EXPECT_EQ(dialog->StatusIcon(), TTaskDialogIconName::Error);
    EXPECT_FALSE(dialog->btnSave->isEnabled());  // nothing encoded to export
  }
}

TEST_F(CertificateDialogTest, ExportWritesTheEncodedCertificateUnchanged) {
  zyntest::SimClient client(fBridgeSim, foundation::dllBridge, "set properties=2 cert=ok");
  ASSERT_TRUE(client.Connected());
  auto dialog = Loaded(client);
  QTemporaryDir dir;
  const QString path = dir.filePath("server.cer");
  {
    QFile old(path);  // an older, longer file is replaced, not overwritten in part
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
  }
  TCertificateDialogServices services;
  // Stands in for the file chooser, so the click below runs straight through to the write.
  services.ExportFileName = [&](QWidget*) { return path; };
  SetCertificateDialogServices(services);
  dialog->btnSave->click();
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const TZynConnCertificate& cert = dialog->CurrentCert();
  // Built from pointer and length, because the encoding is binary and may hold zero bytes that
  // would cut a C string short.
  const QByteArray expected(reinterpret_cast<const char*>(cert.CertEncoded.buf), cert.CertEncoded.len);
  EXPECT_EQ(file.readAll(), expected);
  EXPECT_EQ(uint8_t(expected.at(0)), 0x30);  // a DER sequence
}

TEST_F(CertificateDialogTest, AnExportThatFailsAtAnyStepLeavesTheOldFileWhole) {
  zyntest::SimClient client(fBridgeSim, foundation::dllBridge, "set properties=2 cert=ok");
  ASSERT_TRUE(client.Connected());
  auto dialog = Loaded(client);
  QTemporaryDir dir;
  const QString path = dir.filePath("server.cer");
  const QByteArray old(5000, 'x');
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
  }
  for (rtl::TSafeWriteStep step : {rtl::swsOpen, rtl::swsWrite, rtl::swsCommit}) {
    rtl::ScopedSafeWriteFault fault(step);
    // Called directly instead of through the button, so that the exception reaches the test. The
    // fault lasts for one round and is lifted before the next step is tried.
    EXPECT_THROW(dialog->SaveCertificate(path), rtl::EStreamError) << int(step);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old) << int(step);
    // Hidden files are listed too, so a temporary file left behind by the failed write would show
    // up beside server.cer.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"server.cer"}) << int(step);
  }
}

TEST_F(CertificateDialogTest, ARunningCertificateJobHoldsTheDialogOpenUnlessTheProgramQuits) {
  zyntest::SimClient client(fBridgeSim, foundation::dllBridge, "set properties=2 cert=ok");
  ASSERT_TRUE(client.Connected());
  fBridgeSim.Scenario("fault entry=ZynConnectionCerts hold");
  bool quitting = false;
  TCertificateDialogServices services;
  // Reads the flag each time it is called, so setting quitting later changes the answer for a
  // dialog that is already open.
  services.Terminating = [&] { return quitting; };
  SetCertificateDialogServices(services);
  auto dialog = forms::CreateForm<TdlgCertificateInfo>();
  dialog->Start(&client.Client());
  // The call has to be inside the library before CanClose() is asked. A job still waiting in the
  // queue can be withdrawn, and the dialog would then be allowed to close.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return fBridgeSim.HeldCalls() == 1; }));
  EXPECT_FALSE(dialog->Certs->isEnabled());
  EXPECT_FALSE(dialog->CanClose());
  quitting = true;
  EXPECT_TRUE(dialog->CanClose());
  fBridgeSim.Release("ZynConnectionCerts");
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !dialog->Executing(); }));
  EXPECT_TRUE(dialog->Certs->isEnabled());
}

TEST_F(CertificateDialogTest, AWaitingJobIsWithdrawnAndItsBuffersOutliveTheDialog) {
  zyntest::SimClient client(fBridgeSim, foundation::dllBridge, "set properties=2 cert=ok");
  ASSERT_TRUE(client.Connected());
  // A first job holds the worker, so the certificate job waits behind it.
  fBridgeSim.Scenario("fault entry=ZynConnectionCerts hold times=1");
  // The first job writes its results into these two locals, so they must stay alive until it has
  // finished.
  TZynConnCertificate my{}, server{};
  client->JobQueue().Add(std::make_unique<TZarelCertInfoJob>(&my, &server), jamDefault);
  ASSERT_TRUE(zyntest::WaitUntil([&] { return fBridgeSim.HeldCalls() == 1; }));
  auto dialog = forms::CreateForm<TdlgCertificateInfo>();
  dialog->Start(&client.Client());
  EXPECT_TRUE(dialog->CanClose());
  dialog.reset();
  fBridgeSim.Release("ZynConnectionCerts");
  // The condition is never true, so this always waits the full 100 ms. It gives the released job
  // time to finish while its buffers still exist, and lets a late result for the destroyed dialog
  // do its harm inside this test.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
}

TEST_F(CertificateDialogTest, AFailedJobIsReportedAndClosesTheDialog) {
  zyntest::SimClient client(fBridgeSim, foundation::dllBridge, "set properties=2 cert=ok");
  ASSERT_TRUE(client.Connected());
  fBridgeSim.Scenario("fault entry=ZynConnectionCerts result=-7");
  QStringList reported;
  TCertificateDialogServices services;
  // Records the failing library call in place of showing an error box, which would wait for a
  // user.
  services.ShowJobError = [&](TZarelJob& Job) { reported << Job.ErrorSource(); };
  SetCertificateDialogServices(services);
  auto dialog = forms::CreateForm<TdlgCertificateInfo>();
  // Shown first, so that being invisible at the end proves the failed job closed it.
  dialog->show();
  dialog->Start(&client.Client());
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !dialog->Executing(); }));
  EXPECT_EQ(reported, QStringList{"ZynConnectionCerts"});
  EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CertificateDialogTest, TheStripsButtonShowsTheCertificatesModally) {
  zyntest::SimClient client(fBridgeSim, foundation::dllBridge, "set properties=2 cert=expired");
  ASSERT_TRUE(client.Connected());
  auto frame = forms::CreateFrame<TfrmConnectionInfo>();
  frame->Init(&client.Client());
  frame->UpdateActions();
  ASSERT_TRUE(frame->ShowCerts->isEnabled());
  QString caption, status;
  // Set up before the click, because the click does not return until the modal dialog closes. The
  // texts are copied out while the dialog is still open, and its close button then lets the click
  // finish.
  WhenModal([&](QWidget* Dialog) {
    auto* certs = qobject_cast<TdlgCertificateInfo*>(Dialog);
    ASSERT_NE(certs, nullptr);
    zyntest::WaitUntil([&] { return !certs->Executing(); });
    caption = certs->Caption();
    status = certs->CertStatus->text();
    certs->btnClose->click();
  });
  frame->ShowCerts->click();
  EXPECT_EQ(caption, "Certificates: SIMULATOR");
  EXPECT_EQ(status, "Certificate type: Validata\r\nCertificate or private key is out of date");
}

TEST_F(CertificateDialogTest, UnreadableStatisticsRaiseBeforeTheDialogShows) {
  zyntest::SimClient client(fBridgeSim, foundation::dllBridge, "", false);
  auto dialog = forms::CreateForm<TdlgCertificateInfo>();
  // Start() has to fail before it queues anything: Executing() is still false afterwards, so no
  // job is left to report to the dialog.
  EXPECT_THROW(dialog->Start(&client.Client()), std::exception);
  EXPECT_FALSE(dialog->Executing());
}

}  // namespace
