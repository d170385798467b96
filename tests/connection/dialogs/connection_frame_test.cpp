// The connection-profile editor: typing through its key filter, loading and
// saving a profile tab by tab, the clipboard through the paste dialog, the
// crypto-provider frame of bridged connections and the profile dialog's
// name rule.
#include "connection/dialogs/connection_frame.h"

#include "forms/forms_test_helpers.h"
#include "vyx_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "connection/profile_sessions.h"
#include <memory>

#include "connection/dialogs/connection_dialog.h"
#include "connection/dialogs/validata_frame.h"
#include "connection/library/crypto_api.h"
#include "connection/library/validata_settings.h"
#include "forms/task_dialog.h"
#include "foundation/settings/connection_profiles.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

namespace {

using namespace connection;
using foundation::THBConnection;

// Checks the profile editor as a user drives it, comparing the widgets with the profile behind
// them. Load() binds a profile and fills the widgets, leaving a session tab writes that tab back,
// and Save() writes the tab still shown and releases the profile. The paste and error boxes are
// modal, so their handler is set with WhenModal before the call that opens them. The clipboard and
// the crypto registrations are shared by the whole process: tests fill the first before reading
// it, and ProviderFile restores the second.
const QList<TProfileSession>& kSessions = zyntest::kProfileSessions;

// Builds a profile whose sessions can be told apart: HB_GATE for trading, RE_GATE for risk, and
// AUX switched off. Trading gets both a direct server and bridge hosts, so either kind has
// something to show.
std::unique_ptr<THBConnection> Profile(const char* Name, foundation::TZynSrlDllType Kind) {
  auto p = std::make_unique<THBConnection>();
  p->SetName(QString::fromLatin1(Name));
  p->SetKind(Kind);
  p->Ivra()->QUVO()->SetServer(QStringLiteral("HB_GATE"));
  p->Ivra()->Bridge()->SetHosts(QStringLiteral("hb.host:9000"));
  p->Risk()->QUVO()->SetServer(QStringLiteral("RE_GATE"));
  p->Sessions().Get(QStringLiteral("AUX"))->Enabled = false;
  return p;
}

// A provider profiles file of the test's own, and the crypto registrations
// put back afterwards.
class ProviderFile {
public:
  // The initialiser list saves the three crypto registrations before RegisterValidataFrame() in
  // the body replaces them. The file is closed before registration, so its text is complete on
  // disk by then. The provider root is pointed at a folder this class does not create, which
  // leaves the file under the temporary home as the test's source of profiles.
  explicit ProviderFile(const QByteArray& Text)
      : fClass(foundation::CryptoConfigClass), fFrame(CryptoConfigFrameClass), fKinds(CryptoConfigEnabledDll) {
    QDir(fDir.path()).mkpath(QStringLiteral(".Validata"));
    QFile file(fDir.filePath(QStringLiteral(".Validata/zpki.ini")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Text);
    file.close();
    fRoot = TVCERTApi::ProviderRoot();
    TVCERTApi::SetProviderRoot(fDir.filePath(QStringLiteral("none")));
    TValidataSettings::SetHomeFolder(fDir.path());
    RegisterValidataFrame();
  }
  // Runs before the members are destroyed, so the global paths stop pointing into the temporary
  // folder before that folder is removed.
  ~ProviderFile() {
    foundation::CryptoConfigClass = fClass;
    CryptoConfigFrameClass = fFrame;
    CryptoConfigEnabledDll = fKinds;
    TVCERTApi::SetProviderRoot(fRoot);
    TValidataSettings::SetHomeFolder(QDir::homePath());
  }

private:
  QTemporaryDir fDir;
  QString fRoot;
  foundation::TCryptoConfigClass fClass;
  TCryptoConfigFrameClass fFrame;
  foundation::TZynSrlDllTypes fKinds;
};

// CurSel counts from zero, so 1 makes Desk the provider's current profile. In the list the names
// carry the file's base name, as in "zpki:Desk".
const char kTwoProfiles[] = "[Profile]\nCount=2\nCurSel=1\n[Profile_0]\nName=Main\n[Profile_1]\nName=Desk\n";

class ConnectionFrameTest : public ::testing::Test {
protected:
  void SetUp() override { EnsureFormsApplication(); }

  // The session list supplies the tabs: index 0 is trading, 1 is risk and 2 is AUX.
  std::unique_ptr<TfrmConnection> MakeFrame() {
    auto frame = forms::CreateFrame<TfrmConnection>();
    frame->SetSessions(kSessions);
    frame->resize(436, 376);
    return frame;
  }
};

TEST_F(ConnectionFrameTest, KeyFilterOfTheFiveEdits) {
  const auto frame = MakeFrame();
  frame->show();
  struct Case {
    QLineEdit* edit;
    const char* typed;
    const char* shown;
  };
  // Each edit has rules of its own. For the server, "gw 1?/x-y" is upper-cased, its space becomes
  // an underscore, and "?" and "-" are dropped, giving "GW_1/XY". The service is lower-cased and
  // loses the colon. The two broadcast edits turn "?" into a comma, while the bridge hosts keep
  // it.
  const Case cases[] = {
      {frame->edDirectServer(), "gw 1?/x-y", "GW_1/XY"},
      {frame->edDirectService(), "Svc A:7", "svc_a7"},
      {frame->edDirectBroadcast(), "10.0.0.1?10.0.0.2 x", "10.0.0.1,10.0.0.2_x"},
      {frame->edDirectPrefBcast(), "a?b", "a,b"},
      {frame->edBridgeHosts(), "h1:9000? h2", "h1:9000?_h2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    c.edit->setVisible(true);
    c.edit->clear();
    // Sent as single key events, because the filter works on typing and setText() would go round
    // it.
    QTest::keyClicks(c.edit, QString::fromLatin1(c.typed));
    EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.shown));
  }
  // Backspace and the clipboard keys are the edit's own.
  QTest::keyClick(frame->edDirectServer(), Qt::Key_Backspace);
  EXPECT_EQ(frame->edDirectServer()->text(), QStringLiteral("GW_1/X"));
  // Pasted text skips the key filter but still takes the edit's letter case: "ab" arrives as "AB".
  QApplication::clipboard()->setText(QStringLiteral("ab"));
  QTest::keyClick(frame->edDirectServer(), Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(frame->edDirectServer()->text(), QStringLiteral("GW_1/XAB"));
  EXPECT_EQ(frame->edName()->maxLength(), 30);
  EXPECT_EQ(frame->edDirectBroadcast()->maxLength(), 1024);
  EXPECT_EQ(frame->edDirectPrefBcast()->maxLength(), 255);
}

TEST_F(ConnectionFrameTest, LoadAndSaveFollowTheActiveTab) {
  const auto frame = MakeFrame();
  frame->show();
  const auto profile = Profile("Office", foundation::dllLocal);
  frame->Load(profile.get());
  EXPECT_EQ(frame->edName()->text(), QStringLiteral("Office"));
  EXPECT_TRUE(frame->rbtnDirect()->isChecked());
  EXPECT_TRUE(frame->gbDirect()->isVisible());
  EXPECT_FALSE(frame->gbBridge()->isVisible());
  EXPECT_EQ(frame->edDirectServer()->text(), QStringLiteral("HB_GATE"));
  EXPECT_FALSE(frame->pnConnectEnabled()->isVisible());

  // A change on a tab is kept when the tab is left.
  frame->edDirectServer()->setText(QStringLiteral("HB_NEW"));
  // Changing the tab first stores the edited HB_NEW in the trading session and only then fills the
  // same edit from the risk session.
  frame->SessionTabs()->setCurrentIndex(1);
  EXPECT_EQ(profile->Ivra()->QUVO()->Server(), QStringLiteral("HB_NEW"));
  EXPECT_EQ(frame->edDirectServer()->text(), QStringLiteral("RE_GATE"));
  EXPECT_FALSE(frame->pnConnectEnabled()->isVisible());

  // An auxiliary session that is off has its settings disabled until ticked.
  frame->SessionTabs()->setCurrentIndex(2);
  EXPECT_TRUE(frame->pnConnectEnabled()->isVisible());
  EXPECT_FALSE(frame->ConnectEnabled()->isChecked());
  EXPECT_FALSE(frame->gbDirect()->isEnabled());
  frame->ConnectEnabled()->click();
  EXPECT_TRUE(frame->gbDirect()->isEnabled());
  frame->edDirectServer()->setText(QStringLiteral("AUX1"));

  // The kind is the profile's; Save writes the tab shown and lets the profile go.
  frame->rbtnBridge()->click();
  EXPECT_TRUE(frame->gbBridge()->isVisible());
  frame->edName()->setText(QStringLiteral("Office 2"));
  // Tab 2 is showing, so the AUX server and its tick are written now. The name and the kind belong
  // to the whole profile and are saved whichever tab is up. Connection() is null afterwards, so
  // the frame no longer refers to a profile its owner may delete.
  frame->Save(profile.get());
  EXPECT_EQ(frame->Connection(), nullptr);
  EXPECT_EQ(profile->Name(), QStringLiteral("Office 2"));
  EXPECT_EQ(profile->Kind(), foundation::dllBridge);
  EXPECT_TRUE(profile->Sessions().Get(QStringLiteral("AUX"))->Enabled);
  EXPECT_EQ(profile->Sessions().Get(QStringLiteral("AUX"))->QUVO()->Server(), QStringLiteral("AUX1"));

  // The confirmation belongs to the trading session's tab.
  frame->Load(profile.get());
  // Hidden because the frame still stands on tab 2: loading a profile again does not go back to
  // the first tab.
  EXPECT_FALSE(frame->ConfirmConnection()->isVisible());
  frame->SessionTabs()->setCurrentIndex(0);
  EXPECT_TRUE(frame->ConfirmConnection()->isVisible());
}

TEST_F(ConnectionFrameTest, CopyThenPasteThroughTheDialogChangesNothing) {
  const auto frame = MakeFrame();
  const auto profile = Profile("Office", foundation::dllBridge);
  frame->Load(profile.get());
  frame->CopyToClipboard();
  const QString text = QApplication::clipboard()->text();
  // A bridged profile is written with a Host line under its engine, taken from the bridge hosts
  // and not from the direct server.
  EXPECT_TRUE(text.startsWith(QStringLiteral("Config=Office\n\nEngine=HB\n-----------\nHost=hb.host:9000\n")))
      << text.toStdString();

  int boxes = 0;
  // Accepts the dialog as it opens, with every engine ticked, so the whole text is pasted back.
  WhenModal([&](QWidget* Dialog) {
    auto* paste = qobject_cast<TdlgPasteConnection*>(Dialog);
    ASSERT_NE(paste, nullptr);
    boxes = paste->Engines().size();
    paste->done(forms::mrOk);
  });
  frame->PasteFromClipboard();
  EXPECT_EQ(boxes, 3);
  // Save() moves the tab on screen into the profile. Comparing the full text afterwards covers all
  // sessions, not just the visible one.
  frame->Save(profile.get());
  EXPECT_EQ(ProfileToText(*profile, kSessions), text);
}

TEST_F(ConnectionFrameTest, PasteDialogOffersOneBoxPerEngine) {
  const auto dialog = forms::CreateForm<TdlgPasteConnection>();
  EXPECT_EQ(dialog->Caption(), QStringLiteral("Paste Connection Settings"));
  const int height = dialog->height();
  QStringList engines{"HB", "RE", "AUX"};
  // Passed in as true to show that Execute() overrides it. With false as the first argument the
  // name box is disabled and unticked, and the variable comes back false.
  bool pasteName = true;
  WhenModal([&](QWidget*) {
    ASSERT_EQ(dialog->Engines().size(), 3);
    EXPECT_FALSE(dialog->PasteName()->isEnabled());
    EXPECT_FALSE(dialog->PasteName()->isChecked());
    // Boxes stand one and a half box heights apart, in whole pixels: a height of 20 gives a step
    // of 30.
    const int step = dialog->Engines()[0]->height() * 3 / 2;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(dialog->Engines()[i]->y(), dialog->Engines()[0]->y() + step * i);
      EXPECT_TRUE(dialog->Engines()[i]->isChecked());
    }
    EXPECT_EQ(dialog->Engines()[1]->text(), QStringLiteral("RE connection settings"));
    // The form already has room for the first box, so three engines add only two steps.
    EXPECT_EQ(dialog->height(), height + 2 * step);
    dialog->Engines()[1]->setChecked(false);
    dialog->done(forms::mrOk);
  });
  ASSERT_TRUE(dialog->Execute(false, pasteName, engines));
  EXPECT_FALSE(pasteName);
  // The list is both input and result. The unticked RE is removed and the others keep their order.
  EXPECT_EQ(engines, (QStringList{"HB", "AUX"}));
}

TEST_F(ConnectionFrameTest, PastingWhatIsNotSettingsShowsTheErrorAndChangesNothing) {
  const auto frame = MakeFrame();
  const auto profile = Profile("Office", foundation::dllLocal);
  frame->Load(profile.get());
  // Three ways to be refused: an empty clipboard, a Host line that comes before its Engine line,
  // and an engine that is not among the sessions. The second also carries a name, and nothing of
  // it may reach the profile.
  for (const char* text : {"", "Config=A\nHost=h\nEngine=HB\n", "Engine=ZZ\nServer=X"}) {
    SCOPED_TRACE(text);
    QApplication::clipboard()->setText(QString::fromLatin1(text));
    QString shown;
    WhenModal([&](QWidget* Box) {
      // The message is read while the box is open; closing it then lets PasteFromClipboard()
      // return.
      if (auto* task = qobject_cast<forms::TTaskDialog*>(Box)) shown = task->CopiedText();
      qobject_cast<QDialog*>(Box)->done(forms::mrClose);
    });
    frame->PasteFromClipboard();
    EXPECT_TRUE(shown.contains(QStringLiteral("There is no connection settings in the clipboard"))) << shown.toStdString();
    EXPECT_EQ(profile->Ivra()->QUVO()->Server(), QStringLiteral("HB_GATE"));
    EXPECT_EQ(profile->Kind(), foundation::dllLocal);
  }
}

TEST_F(ConnectionFrameTest, BridgedProfileShowsTheProviderFrame) {
  // Must come before MakeFrame(), since the frame creates its provider part from the registrations
  // in force at that moment. Being declared first, it is also destroyed last.
  const ProviderFile provider(kTwoProfiles);
  const auto frame = MakeFrame();
  ASSERT_NE(frame->BridgeCryptoConfig(), nullptr);
  EXPECT_EQ(frame->QuvoCryptoConfig(), nullptr);
  auto* crypto = static_cast<TfrmValidata*>(frame->BridgeCryptoConfig());
  EXPECT_EQ(crypto->lbProfile()->count(), 2);

  const auto profile = Profile("Signed", foundation::dllBridge);
  auto* stored = static_cast<foundation::TValidataConfig*>(profile->Ivra()->Bridge()->CryptoConfig());
  // This name is not in the file, so the list falls back to the entry chosen by CurSel, Desk.
  stored->ProfileName = QStringLiteral("zpki:Gone");
  stored->NoLDAP = false;
  frame->show();
  frame->Load(profile.get());
  // A profile gone from the file shows as the provider's current one.
  EXPECT_TRUE(crypto->cbUseValidata()->isChecked());
  EXPECT_EQ(crypto->lbProfile()->currentText(), QStringLiteral("zpki:Desk"));
  // The box is the inverse of the stored flag: NoLDAP false shows as ticked.
  EXPECT_TRUE(crypto->cbLdap()->isChecked());
  EXPECT_TRUE(crypto->cbSecure()->isChecked());
  EXPECT_FALSE(crypto->cbSecure()->isEnabled());

  // Another tab hides it; its settings stay the trading session's.
  frame->SessionTabs()->setCurrentIndex(1);
  EXPECT_FALSE(crypto->isVisible());
  frame->SessionTabs()->setCurrentIndex(0);
  EXPECT_TRUE(crypto->isVisible());

  // Unticking clears the profile and its options and unlocks the encryption box, which is held on
  // only while a profile signs.
  crypto->cbUseValidata()->click();
  EXPECT_EQ(crypto->lbProfile()->currentIndex(), -1);
  EXPECT_FALSE(crypto->cbLdap()->isChecked());
  EXPECT_FALSE(crypto->cbNoCRLUpdate()->isChecked());
  EXPECT_TRUE(crypto->cbSecure()->isEnabled());
  crypto->cbSecure()->setChecked(false);
  frame->Save(profile.get());
  EXPECT_TRUE(stored->ProfileName.isEmpty());
  EXPECT_FALSE(stored->Secure);

  // Choosing a profile again forces the encrypted line on.
  frame->Load(profile.get());
  crypto->cbUseValidata()->click();
  // Main, not Desk: the saved name is now empty, and ticking the box takes the first entry instead
  // of the provider's current one.
  EXPECT_EQ(crypto->lbProfile()->currentText(), QStringLiteral("zpki:Main"));
  EXPECT_TRUE(crypto->cbSecure()->isChecked());
  EXPECT_FALSE(crypto->cbSecure()->isEnabled());
  crypto->cbNoCRLUpdate()->setChecked(true);
  frame->Save(profile.get());
  EXPECT_EQ(stored->ProfileName, QStringLiteral("zpki:Main"));
  // The LDAP box was cleared along with the profile and not ticked again, so the inverted flag is
  // saved as true.
  EXPECT_TRUE(stored->NoLDAP);
  EXPECT_TRUE(stored->NoCRLUpdate);
  EXPECT_TRUE(stored->Secure);

  // Stored settings that sign with a profile but switch encryption off are shown, and saved, encrypted.
  stored->Secure = false;
  frame->Load(profile.get());
  EXPECT_TRUE(crypto->cbSecure()->isChecked());
  frame->Save(profile.get());
  EXPECT_TRUE(stored->Secure);
}

TEST_F(ConnectionFrameTest, WithoutProviderProfilesTheChoiceStaysDisabled) {
  const ProviderFile provider("[Profile]\nCount=0\n");
  const auto frame = MakeFrame();
  auto* crypto = static_cast<TfrmValidata*>(frame->BridgeCryptoConfig());
  const auto profile = Profile("Plain", foundation::dllBridge);
  frame->Load(profile.get());
  EXPECT_FALSE(crypto->cbUseValidata()->isEnabled());
  EXPECT_FALSE(crypto->cbUseValidata()->isChecked());
  // Encryption does not depend on having a profile, so this box stays free even when signing
  // cannot be chosen.
  EXPECT_TRUE(crypto->cbSecure()->isEnabled());
}

// A dialog without a frame of the kind it edits.
class FramelessDialog : public TdlgBaseConnection {
public:
  FramelessDialog() : TdlgBaseConnection(nullptr, nullptr, nullptr) {}
};

TEST_F(ConnectionFrameTest, ProfileDialogNeedsAUniqueName) {
  // Two checks in one: the inner handler looks at the message, and rethrowing lets EXPECT_THROW
  // check the type.
  EXPECT_THROW(
      {
        try {
          forms::CreateForm<FramelessDialog>();
        } catch (const rtl::EAssertionFailed& e) {
          EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("Frame MUST implement IBaseConnectionFrame")));
          throw;
        }
      },
      rtl::EAssertionFailed);

  foundation::THBConnections<THBConnection> list;
  // A new list already holds one item, so this names the existing profile and Add() makes the
  // second.
  list.GetItem(0)->SetName(QStringLiteral("Office"));
  THBConnection* edited = list.Add();
  edited->SetName(QStringLiteral("Home"));
  const auto dialog = forms::CreateForm<TdlgConnection>(nullptr, &list, edited);
  dialog->frmConnection()->SetSessions(kSessions);
  EXPECT_EQ(dialog->Caption(), QStringLiteral("Connection Profile"));
  struct Case {
    const char* name;
    bool accepted;
  };
  // "OFFICE" clashes with "Office" because the comparison ignores case. Blanks alone count as no
  // name. "  Branch  " is accepted and stored without its outer spaces.
  const Case cases[] = {{"OFFICE", false}, {"   ", false}, {"  Branch  ", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog->show();
    dialog->frmConnection()->edName()->setText(QString::fromLatin1(c.name));
    dialog->UpdateActions();
    // The button looks only at whether the trimmed name is empty. "OFFICE" therefore leaves it
    // enabled and is refused later, when the dialog closes.
    EXPECT_EQ(dialog->OkButton()->isEnabled(), QString::fromLatin1(c.name).trimmed().size() > 0);
    QString error;
    // Set only for refused names, since an accepted one opens no box and the handler would be left
    // waiting.
    if (!c.accepted)
      WhenModal([&](QWidget* Box) {
        if (auto* task = qobject_cast<forms::TTaskDialog*>(Box)) error = task->CopiedText();
        qobject_cast<QDialog*>(Box)->done(forms::mrClose);
      });
    // Called directly because the button is disabled for the blank name, which still has to reach
    // the check. A refused name keeps the dialog open for the next round.
    dialog->done(forms::mrOk);
    EXPECT_EQ(dialog->isVisible(), !c.accepted);
    if (!c.accepted) {
      EXPECT_TRUE(error.contains(QStringLiteral("Profile should have a unique name")));
    }
  }
  EXPECT_EQ(edited->Name(), QStringLiteral("Branch"));
  EXPECT_EQ(list.GetItem(0)->Name(), QStringLiteral("Office"));
}

}  // namespace
