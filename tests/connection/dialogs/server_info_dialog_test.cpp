// The server information dialog and the connection confirmation over clients
// of the simulated library: the values and what shows in each mode, the
// session tabs, the shared non-modal instance, and the confirmation's
// decision with the settings' "Don't ask anymore" flag.

#include "connection/dialogs/server_info_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QApplication>

#include "connection/dialogs/connection_info.h"
#include "forms/forms_test_helpers.h"
#include "logon_test_helpers.h"
#include "rtl/command_line.h"
#include "rtl/format_settings.h"
#include "sim_client_helpers.h"

namespace {

using namespace connection;
using foundation::dllBridge;
using foundation::dllLocal;

// Value initialisation zeroes the fields not set here, so a case depends on its three figures
// alone; the reconnect count is the same 3 throughout.
TZynConnStats Stats(uint32_t Ip, uint32_t Sent, uint32_t Recv) {
  TZynConnStats s{};
  s.ServerIpAddress = Ip;
  s.SentBytes = Sent;
  s.RecvBytes = Recv;
  s.ReconnectCount = 3;
  return s;
}

// For the bridge the byte counts appear as they are, with thousands separators. For the private
// network the expected figures fit a third of the sent and a sixth of the received bytes, rounded
// to the nearest whole: 3001 / 3 = 1000.33 gives 1,000 and 6004 / 6 = 1000.67 gives 1,001. An
// address of all zero or all one bits shows as a dash.
TEST(ServerInfoValues, AddressAndTrafficByKind) {
  const struct Case {
    TZynConnStats stats;
    bool bridge;
    const char* ip;
    const char* sent;
    const char* read;
  } cases[] = {
      {Stats(0xFFFFFFFFu, 0, 0), true, "-", "0", "0"},
      {Stats(0, 0, 0), false, "-", "0", "0"},
      // The address's bytes in memory order.
      {Stats(0x0100007Fu, 1234567, 89), true, "127.0.0.1", "1,234,567", "89"},
      {Stats(0x7F000001u, 3000, 6000), false, "1.0.0.127", "1,000", "1,000"},
      // A private network's estimate is rounded like the bridge's figures.
      {Stats(0x0A00000Au, 3001, 6004), false, "10.0.0.10", "1,000", "1,001"},
  };
  for (const Case& c : cases) {
    const TServerInfoValues v = ServerInfoValues(c.stats, c.bridge);
    EXPECT_EQ(v.ServerIp, QString::fromLatin1(c.ip));
    EXPECT_EQ(v.BytesSent, QString::fromLatin1(c.sent));
    EXPECT_EQ(v.BytesRead, QString::fromLatin1(c.read));
  }
  // A message set number of 0 is left out of the text instead of being shown as "(msgset 0)".
  EXPECT_EQ(LibraryVersionText("lib 1.0", 0), "lib 1.0");
  EXPECT_EQ(LibraryVersionText("lib 1.0", 12), "lib 1.0 (msgset 12)");
}

// Gives the dialog services the tests control: a fixed connection time, a list that collects
// refusals and a session list the test fills. The services and the shared dialog are global, so
// both are put back after each test.
class ServerInfoTest : public LogonTest {
protected:
  void SetUp() override {
    LogonTest::SetUp();
    TServerInfoServices services;
    // The duration is a fraction of a day: 1/24 is one hour and 2/1440 two minutes, which the
    // information test expects as 1:02:00.
    services.ConnectionDuration = [](TZynClient&) { return 1.0 / 24 + 2.0 / 1440; };
    services.ConnectionRefused = [this](const QString& Text) { fRefused << Text; };
    // Reads the member at call time, so a test may fill fSessions after SetUp, as long as it does
    // so before it creates the dialog.
    services.Sessions = [this] { return fSessions; };
    SetServerInfoServices(services);
  }
  void TearDown() override {
    // A test that stops early may leave the shared dialog open, so it is deleted while the
    // services are still set. The services go next because their lambdas hold a pointer to this
    // fixture.
    if (TdlgServerInfo* shared = SharedServerInfo()) delete shared;
    SetServerInfoServices({});
    LogonTest::TearDown();
  }

  zyntest::SimLibrary& Sim(foundation::TZynSrlDllType Kind) { return Kind == foundation::dllBridge ? fBridgeSim : fSim; }

  zyntest::SimLibrary fSim{zyntest::TestFolder()};
  // The bridge kind loads its own copy of the library, with a market of its own.
  zyntest::SimLibrary fBridgeSim{zyntest::TestFolder() + "bridge/"};
  // The shared dialog frees itself later; true once it is gone.
  static bool Freed() {
    // Deferred deletions normally wait for an event loop, and none runs in the test body; the null
    // receiver delivers those pending for all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return SharedServerInfo() == nullptr;
  }

  QStringList fRefused;
  QList<TZynClient*> fSessions;
};

// Display with no options returns 0 at once and leaves the dialog on screen, so the checks read a
// dialog that is really shown.
TEST_F(ServerInfoTest, InformationModeShowsTheValuesOfTheAttachedClient) {
  const struct Case {
    foundation::TZynSrlDllType kind;
    bool bridgeMsg, quvoMsg, reconnects, trafficHint;
  } cases[] = {{dllBridge, true, false, true, false}, {dllLocal, false, true, false, true}};
  // The connection time is formatted with the program-wide settings, so the test fixes their
  // pattern; the scoped object puts the former ones back at its end.
  rtl::TFormatSettings format = rtl::TFormatSettings::Invariant();
  format.LongTimeFormat = QStringLiteral("h:nn:ss");
  const rtl::ScopedFormatSettings scoped(format);
  for (const Case& c : cases) {
    zyntest::SimClient client(Sim(c.kind), c.kind, "set properties=0 reconnects=4");
    ASSERT_TRUE(client.Connected());
    // Created after the client and therefore destroyed before it, since the dialog and its frame
    // keep a pointer to the client.
    auto dialog = forms::CreateForm<TdlgServerInfo>();
    EXPECT_EQ(dialog->Display(&client.Client(), {}), 0);
    EXPECT_EQ(dialog->Caption(), "Connection Information");
    EXPECT_FALSE(dialog->OkButton()->isVisible());
    EXPECT_FALSE(dialog->CancelButtonControl()->isVisible());
    EXPECT_FALSE(dialog->WarningMsg->isVisible());
    EXPECT_FALSE(dialog->DontAsk->isVisible());
    EXPECT_TRUE(dialog->Close->isVisible());
    EXPECT_TRUE(dialog->OptionsButton()->isVisible());
    EXPECT_FALSE(dialog->pnSession->isVisible());
    EXPECT_EQ(dialog->BridgeMsg->isVisible(), c.bridgeMsg);
    EXPECT_EQ(dialog->QuvoMsg->isVisible(), c.quvoMsg);
    EXPECT_EQ(dialog->lbReconnects->isVisible(), c.reconnects);
    EXPECT_EQ(dialog->TrafficHint->isVisible(), c.trafficHint);
    EXPECT_FALSE(dialog->ShowLog->isVisible());
    EXPECT_FALSE(dialog->btnConnSetup->isVisible());
    EXPECT_EQ(dialog->lbServerIp->text(), "1.0.0.127");
    if (c.reconnects) {
      EXPECT_EQ(dialog->lbReconnects->text(), "4");
    }
    EXPECT_EQ(dialog->lbUserID->text(), "SIMTRADER01");
    EXPECT_EQ(dialog->lbConnectionTime->text(), "1:02:00") << dialog->lbConnectionTime->text().toStdString();
    EXPECT_EQ(dialog->lbDllVersion->text(),
              LibraryVersionText("ZYNSRL simulated trading system 1.0.0", client->MessageSet()));
    EXPECT_EQ(dialog->frmConnInfo->TradeEngine(), &client.Client());
    EXPECT_TRUE(dialog->frmConnInfo->ServerName->text().startsWith("SIMULATOR"));
    dialog->hide();
  }
}

TEST_F(ServerInfoTest, UnreadableStatisticsLeaveTheValuesAsTheyWere) {
  zyntest::SimClient client(fBridgeSim, dllBridge, "set properties=0");
  ASSERT_TRUE(client.Connected());
  auto dialog = forms::CreateForm<TdlgServerInfo>();
  dialog->Display(&client.Client(), {});
  const QString sent = dialog->lbBytesSent->text();
  // Makes sure a real figure was read first; with a dash in both places the comparison after the
  // fault would prove nothing.
  ASSERT_NE(sent, "-");
  fBridgeSim.Scenario("fault entry=ZynConnectionStats result=-7 times=every");
  // The job gives the client something to do while the statistics fail. The predicate never holds,
  // so the wait runs its full 100 ms before the values are refreshed.
  client->JobQueue().Add(std::make_unique<TZarelSelectBoardsJob>(QStringLiteral("SMST")), jamDefault);
  zyntest::WaitUntil([&] { return false; }, std::chrono::milliseconds(100));
  dialog->RefreshValues();
  EXPECT_EQ(dialog->lbBytesSent->text(), sent);
  EXPECT_EQ(dialog->frmConnInfo->SecureConnect(), csNotSecure);  // the strip had read them before
  // RefreshValues leaves the strip's last reading in place; it takes an UpdateState of the strip
  // itself to read again and turn csNotSecure into csError.
  dialog->frmConnInfo->UpdateState();
  EXPECT_EQ(dialog->frmConnInfo->SecureConnect(), csError);
  dialog->hide();
}

TEST_F(ServerInfoTest, OneTabPerSessionAndNoClearingRemovesOne) {
  zyntest::SimClient trading(fSim, dllLocal, "set properties=0");
  zyntest::SimClient clearing(fSim, dllLocal, "", false, 1);
  fSessions = {&trading.Client(), &clearing.Client()};
  {
    auto dialog = forms::CreateForm<TdlgServerInfo>();
    ASSERT_EQ(dialog->Sessions->count(), 2);
    EXPECT_EQ(dialog->Sessions->tabText(0), "Trading System");
    EXPECT_EQ(dialog->Sessions->tabText(1), "Clearing System");
    dialog->Display(&trading.Client(), {sioMultipleConnections});
    EXPECT_TRUE(dialog->pnSession->isVisible());
    // Tab and client follow each other in both directions: changing the tab changes the dialog's
    // client and the frame's, and SetTradeEngine moves the tab back to 0.
    dialog->Sessions->setCurrentIndex(1);
    EXPECT_EQ(dialog->TradeEngine(), &clearing.Client());
    EXPECT_EQ(dialog->frmConnInfo->TradeEngine(), &clearing.Client());
    EXPECT_TRUE(dialog->btnConnSetup->isVisible());  // the clearing session is not connected
    dialog->SetTradeEngine(&trading.Client());
    EXPECT_EQ(dialog->Sessions->currentIndex(), 0);
    dialog->hide();
  }
  const struct Case {
    bool clearingSupported;
    const char* left;
  } cases[] = {{true, "Clearing System"}, {false, "Trading System"}};
  for (const Case& c : cases) {
    // With -noclearing one of the two tabs goes, and ClearingSupported decides which: true leaves
    // the clearing session, false the trading one. The command line is restored at the end of each
    // pass.
    rtl::ScopedCommandLine line({"drun_trade_kv", "-noclearing"});
    TServerInfoServices services;
    services.Sessions = [this] { return fSessions; };
    services.ClearingSupported = [&] { return c.clearingSupported; };
    SetServerInfoServices(services);
    auto dialog = forms::CreateForm<TdlgServerInfo>();
    ASSERT_EQ(dialog->Sessions->count(), 1);
    EXPECT_EQ(dialog->Sessions->tabText(0), QString::fromLatin1(c.left));
  }
}

TEST_F(ServerInfoTest, TheSessionTabsComeAndGoWithTheirHeight) {
  auto dialog = forms::CreateForm<TdlgServerInfo>();
  // The height after creation counts the session panel in. Empty options take off exactly the
  // panel's height, and sioMultipleConnections adds it again.
  const int full = dialog->height();
  dialog->SetOptions({});
  EXPECT_EQ(dialog->height(), full - dialog->pnSession->height());
  dialog->SetOptions({sioMultipleConnections, sioDontAskEnabled});
  EXPECT_EQ(dialog->height(), full);
}

TEST_F(ServerInfoTest, TheSharedDialogIsReusedAndRemembersItsCollapsedDetails) {
  zyntest::SimClient client(fSim, dllLocal, "set properties=0");
  ASSERT_TRUE(client.Connected());
  ShowServerInfo(&client.Client());
  TdlgServerInfo* shared = SharedServerInfo();
  ASSERT_NE(shared, nullptr);
  EXPECT_TRUE(shared->StoresPosition());
  EXPECT_TRUE(shared->CanWorkOffline());
  EXPECT_TRUE(shared->isVisible());
  EXPECT_FALSE(shared->pnSession->isVisible());  // a single principal session
  EXPECT_FALSE(shared->OptionsHidden());
  ShowServerInfo(&client.Client());
  EXPECT_EQ(SharedServerInfo(), shared);

  shared->OptionsButton()->click();
  ASSERT_TRUE(shared->OptionsHidden());
  shared->Close->click();
  // Without this the next ShowServerInfo could return the same object, and its collapsed state
  // would say nothing about what was remembered.
  ASSERT_TRUE(Freed());

  ShowServerInfo(&client.Client());
  ASSERT_NE(SharedServerInfo(), nullptr);
  EXPECT_TRUE(SharedServerInfo()->OptionsHidden());
  SharedServerInfo()->OptionsButton()->click();
  SharedServerInfo()->Close->click();
  ASSERT_TRUE(Freed());

  auto confirm = forms::CreateForm<TdlgServerInfo>();
  EXPECT_FALSE(confirm->StoresPosition());
}

// The rules the table covers: a revoked certificate is refused without a dialog for either kind.
// Otherwise the private network passes unasked. The bridge asks when the profile wants it or when
// the channel is not secure, as with an expired or absent certificate or plain text. The "Don't
// ask anymore" box is offered only where the profile's wish is the sole reason to ask.
TEST_F(ServerInfoTest, ConfirmConnectionDecisionTable) {
  // None marks the cases that expect no dialog. Should one show all the same, it is answered with
  // OK, so the case fails on the shown flag instead of hanging.
  enum Answer { None, Connect, ConnectDontAsk, Cancel };
  const struct Case {
    const char* what;
    foundation::TZynSrlDllType kind;
    const char* scenario;
    bool profileAsks;
    Answer answer;
    bool result;
    bool dialogShown;
    bool dontAskVisible;
    bool profileAsksAfter;
    bool refused;
  } cases[] = {
      {"private network, secure", dllLocal, "set properties=2 cert=ok", true, None, true, false, false, true, false},
      {"private network, plain", dllLocal, "set properties=0", true, None, true, false, false, true, false},
      {"private network, revoked", dllLocal, "set properties=2 cert=revoked", true, None, false, false, false, true,
       true},
      {"bridge, revoked, not asked", dllBridge, "set properties=2 cert=revoked", false, None, false, false, false,
       false, true},
      {"bridge, secure, asked, don't ask", dllBridge, "set properties=2 cert=ok", true, ConnectDontAsk, true, true,
       true, false, false},
      {"bridge, secure, asked, cancelled", dllBridge, "set properties=2 cert=ok", true, Cancel, false, true, true, true,
       false},
      {"bridge, secure, not asked", dllBridge, "set properties=2 cert=ok", false, None, true, false, false, false,
       false},
      {"bridge, expired, not asked", dllBridge, "set properties=2 cert=expired", false, Connect, true, true, false,
       false, false},
      {"bridge, no certificate, not asked", dllBridge, "set properties=2 cert=none", false, Cancel, false, true, false,
       false, false},
      {"bridge, plain text, not asked", dllBridge, "set properties=0", false, Connect, true, true, false, false, false},
      {"bridge, plain text, asked", dllBridge, "set properties=0", true, ConnectDontAsk, true, true, false, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fRefused.clear();
    // The profile and the client share the case's text as their name, which is how the
    // confirmation finds the profile's setting.
    foundation::THBConnection* profile = AddProfile(QString::fromLatin1(c.what), {});
    profile->Ivra()->Bridge()->SetConfirmConnection(c.profileAsks);
    zyntest::SimClient client(Sim(c.kind), c.kind, c.scenario, true, 0, QString::fromLatin1(c.what));
    ASSERT_TRUE(client.Connected());
    bool shown = false, dontAskVisible = false;
    QString caption;
    // Answers the confirmation when it shows; gone with the case, so a dialog
    // that never shows leaves nothing behind for the next one.
    QTimer poll;
    poll.setInterval(10);
    // ConfirmConnection blocks in the modal dialog's own event loop, and the timer fires from
    // there. A tick that comes before the dialog is visible returns and leaves the work to the
    // next, 10 ms later.
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* info = qobject_cast<TdlgServerInfo*>(QApplication::activeModalWidget());
      if (!info || !info->isVisible()) return;
      poll.stop();
      shown = true;
      caption = info->Caption();
      dontAskVisible = info->DontAsk->isVisible();
      EXPECT_TRUE(info->WarningMsg->isVisible());
      EXPECT_TRUE(info->OptionsHidden());
      EXPECT_FALSE(info->Close->isVisible());
      // The box can be hidden even for ConnectDontAsk, as in the plain text case with a profile
      // that asks; there the connection goes ahead and the profile keeps asking.
      if (c.answer == ConnectDontAsk && info->DontAsk->isVisible()) info->DontAsk->setChecked(true);
      (c.answer == Cancel ? info->CancelButtonControl() : info->OkButton())->click();
    });
    poll.start();
    EXPECT_EQ(ConfirmConnection(&client.Client()), c.result);
    EXPECT_EQ(shown, c.dialogShown);
    if (shown) {
      EXPECT_EQ(caption, "Connection Confirmation");
    }
    EXPECT_EQ(dontAskVisible, c.dontAskVisible);
    EXPECT_EQ(profile->Ivra()->Bridge()->ConfirmConnection(), c.profileAsksAfter);
    EXPECT_EQ(fRefused, c.refused ? QStringList{"Server certificate is revoked"} : QStringList());
  }
}

TEST_F(ServerInfoTest, ABridgeWithoutAProfileIsConfirmedOnlyWhenTheChannelNeedsIt) {
  zyntest::SimClient secure(fBridgeSim, dllBridge, "set properties=2 cert=ok", true, 0, "unknown profile");
  ASSERT_TRUE(secure.Connected());
  // No timer answers here, so a dialog would block the test: with no profile of that name a secure
  // channel has to pass unasked.
  EXPECT_TRUE(ConfirmConnection(&secure.Client()));
  EXPECT_TRUE(ChannelNeedsAttention(mchNotSecure));
  EXPECT_TRUE(ChannelNeedsAttention(mchUnknown));
  EXPECT_FALSE(ChannelNeedsAttention(mchSecure));
}

}  // namespace
