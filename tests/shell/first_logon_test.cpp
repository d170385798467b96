// A new user's first logon with an empty settings folder, as the running
// program offers it: from the logon dialog's setup button the options dialog
// opens, a profile is added through the profile dialog, its settings are
// pasted from the clipboard, a crypto-provider profile is picked from the
// provider's file, and the logon to the simulated trading system sends the
// signing and encryption parameters.
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <dlfcn.h>

#include "connection/dialogs/connection_dialog.h"
#include "connection/dialogs/connection_frame.h"
#include "connection/dialogs/logon_dialog.h"
#include "connection/dialogs/password_edit.h"
#include "connection/dialogs/setup_dialog.h"
#include "connection/dialogs/validata_frame.h"
#include "connection/library/crypto_api.h"
#include "connection/library/validata_settings.h"
#include "forms/task_dialog.h"
#include "shell/main_window_test_kit.h"
#include "vyx_test.h"

namespace shell {
namespace first_logon_test {

using zyntest::WaitUntil;

// Runs Script on the next shown modal dialog of class T (an open dialog of
// another class is passed over, so scripts can nest).
template <class T>
void WhenModalOf(std::function<void(T* Dialog)> Script) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, Script] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    poll->stop();
    poll->deleteLater();
    QPointer<T> guarded = dialog;
    QTimer::singleShot(10000, [guarded] {
      if (guarded && guarded->isVisible()) guarded->done(0);
    });
    Script(dialog);
  });
  poll->start();
}

// The bridged kind's library is the copy in "bridge/", with a market and a call log of its own.
QString BridgeFolder() { return zyntest::TestFolder() + QStringLiteral("bridge/"); }

QStringList ConnectArguments() {
  void* handle = dlopen((BridgeFolder() + QStringLiteral("libzynsrl.so")).toUtf8().constData(),
                        RTLD_LAZY | RTLD_NOLOAD);
  auto log = handle ? reinterpret_cast<const char* (*)(int64_t)>(dlsym(handle, "SimControlCallLog")) : nullptr;
  QStringList args;
  for (const QString& line : QString::fromUtf8(log ? log(0) : "").split(u'\n'))
    if (line.section(u'\t', 1, 1) == QLatin1String("ZynConnectEx"))
      args = line.section(u'\t', 3, 3).split(u';', Qt::SkipEmptyParts);
  if (handle) dlclose(handle);
  for (QString& a : args) a = a.trimmed();
  return args;
}

TEST(FirstLogon, NewUserAddsAPastedBridgedProfileWithAProviderProfileAndLogsOn) {
  // The provider's profiles file of the test, and its crypto settings registered as at start-up.
  QTemporaryDir provider;
  QDir(provider.path()).mkpath(QStringLiteral(".Validata"));
  {
    QFile file(provider.filePath(QStringLiteral(".Validata/zpki.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Profile]\nCount=2\nCurSel=1\n[Profile_0]\nName=Main\n[Profile_1]\nName=Desk\n");
  }
  const QString savedRoot = connection::TVCERTApi::ProviderRoot();
  const foundation::TCryptoConfigClass savedClass = foundation::CryptoConfigClass;
  const connection::TCryptoConfigFrameClass savedFrame = connection::CryptoConfigFrameClass;
  const foundation::TZynSrlDllTypes savedKinds = connection::CryptoConfigEnabledDll;
  rtl::ScopeGuard restore([&] {
    connection::TVCERTApi::SetProviderRoot(savedRoot);
    connection::TValidataSettings::SetHomeFolder(QDir::homePath());
    foundation::CryptoConfigClass = savedClass;
    connection::CryptoConfigFrameClass = savedFrame;
    connection::CryptoConfigEnabledDll = savedKinds;
  });
  connection::TVCERTApi::SetProviderRoot(provider.filePath(QStringLiteral("none")));
  connection::TValidataSettings::SetHomeFolder(provider.path());
  connection::RegisterValidataFrame();

  // A build of the securities market: the trading session is the one edited.
  mwtest::MainWindowKit kit;
  kit.Markets = {table::mktEquities};
  connection::RegisterHBLogonDialog();
  kit.Start();
  connection::ResetLogonCommandLineCount();
  const zyntest::SimLibrary bridge(BridgeFolder());
  QString password;
  for (const QString& line : bridge.ConnectParams())
    if (line.startsWith(QStringLiteral("Password="))) password = line.mid(9);

  QApplication::clipboard()->setText(QStringLiteral(
      "Config=Simulated bridge\n\nEngine=HB\n-----------\nHost=127.0.0.1:9000\nServer=SIMBRIDGE\n"));
  bool optionsShown = false, profileShown = false, pasteShown = false;
  WhenModalOf<connection::TdlgBaseSetup>([&](connection::TdlgBaseSetup* Options) {
    optionsShown = true;
    EXPECT_EQ(Options->pcSetup()->currentWidget()->objectName(), QStringLiteral("GeneralPage"));
    WhenModalOf<connection::TdlgConnection>([&](connection::TdlgConnection* Profile) {
      profileShown = true;
      connection::TfrmConnection* frame = Profile->frmConnection();
      EXPECT_EQ(frame->edName()->text(), QStringLiteral("<new>"));
      WhenModalOf<connection::TdlgPasteConnection>([&](connection::TdlgPasteConnection* Paste) {
        pasteShown = true;
        EXPECT_TRUE(Paste->PasteName()->isChecked());
        SaveScreenshot(Paste, QStringLiteral("connection-paste-dialog.png"));
        Paste->done(forms::mrOk);
      });
      frame->PasteConfig()->click();
      EXPECT_EQ(frame->edName()->text(), QStringLiteral("Simulated bridge"));
      EXPECT_TRUE(frame->rbtnBridge()->isChecked());
      EXPECT_EQ(frame->edBridgeHosts()->text(), QStringLiteral("127.0.0.1:9000"));
      auto* crypto = qobject_cast<connection::TfrmValidata*>(frame->BridgeCryptoConfig());
      if (crypto) {
        crypto->cbUseValidata()->click();
        crypto->lbProfile()->setCurrentText(QStringLiteral("zpki:Desk"));
      }
      frame->ConfirmConnection()->setChecked(false);
      SaveScreenshot(Profile, QStringLiteral("connection-profile-bridged.png"));
      Profile->done(forms::mrOk);
    });
    Options->ConnectionAppend()->click();
    EXPECT_EQ(Options->cbProfile()->currentText(), QStringLiteral("Simulated bridge"));
    Options->done(forms::mrOk);
  });
  connection::TdlgHBLogon* logon = connection::HBLogonDialog(true);
  logon->SetupConnClick();
  ASSERT_TRUE(optionsShown && profileShown && pasteShown);
  EXPECT_EQ(logon->cbProfile()->currentText(), QStringLiteral("Simulated bridge"));

  // The logon as the user makes it.
  logon->cbUser()->setEditText(QStringLiteral("SIMTRADER01"));
  logon->edPassword()->SetSecretText(QString(password.constData(), password.size()));
  logon->setResult(forms::mrOk);
  {
    txtest::ModalScript boards{forms::mrOk};
    kit.Window->ConnectExecute();
    ASSERT_TRUE(
        WaitUntil([&] { return kit.Window->InitState() == isInitialized && kit.Window->SessionOpenedFlag(); }));
  }
  const QStringList args = ConnectArguments();
  for (const char* expected : {"Signing.ProfileName=zpki:Desk", "Signing=Validata", "Signing.InitFlags=4", "Encrypt=Any"})
    EXPECT_TRUE(args.contains(QString::fromLatin1(expected))) << expected << "\n" << args.join(u'\n').toStdString();
  EXPECT_TRUE(args.contains(QStringLiteral("Server=SIMBRIDGE"))) << args.join(u'\n').toStdString();
  // The new profile is in "config.xml" already.
  auto* globals = kit.Settings().TypedGlobals();
  QFile config(globals->FilePath() + globals->FileName());
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  EXPECT_TRUE(config.readAll().contains("Simulated bridge"));

  // Logged on, the same road opens every page the user has.
  QStringList pages;
  WhenModalOf<connection::TdlgBaseSetup>([&](connection::TdlgBaseSetup* Options) {
    for (int i = 0; i < Options->pcSetup()->count(); ++i) {
      if (!Options->pcSetup()->isTabVisible(i)) continue;
      Options->pcSetup()->setCurrentIndex(i);
      pages << Options->pcSetup()->widget(i)->objectName();
      SaveScreenshot(Options, QStringLiteral("options-%1.png").arg(pages.last()));
    }
    Options->done(forms::mrCancel);
  });
  connection::LogonMainWindow().Preferences(QStringLiteral("GeneralPage"));
  EXPECT_EQ(pages, (QStringList{"GeneralPage", "ToolsPage", "ViewPage", "ActionsPage", "AdvancedPage", "TablesPage",
                                "SignalsPage", "KeyboardPage"}));
  connection::TdlgHBLogon* shared = connection::HBLogonDialog(false);
  kit.Finish();
  if (shared == connection::HBLogonDialog(false) && shared && !shared->parent()) delete shared;
}

}  // namespace first_logon_test
}  // namespace shell
