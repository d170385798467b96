// The connection strip over clients of the simulated library: the state line,
// its colour and the icon for each kind and state, the unavailable server and
// the test-server suffix.

#include "connection/dialogs/connection_info.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "connection/library/job_runner.h"
#include "forms/forms_test_helpers.h"
#include "sim_client_helpers.h"

namespace {

using namespace connection;
using forms::TTaskDialogIconName;
using foundation::dllBridge;
using foundation::dllLocal;

// Opaque colours in the 0xAARRGGBB layout that QColor::fromRgba takes in ColorText.
constexpr uint32_t kMaroon = 0xFF800000, kGrey = 0xFF808080;

// Reads the colour back from the style sheet of the hint. The offset 7 passes over the six
// characters of "color:" and the blank behind them, and chopped(1) drops the closing semicolon, so
// "color: #800000;" gives "#800000". The colour must therefore stay the last entry of the sheet.
QString HintColor(const TfrmConnectionInfo& Frame) {
  const QString sheet = Frame.SecureHint->styleSheet();
  return sheet.mid(sheet.indexOf(QStringLiteral("color:")) + 7).chopped(1);
}
// QColor::name() leaves the alpha out, so kMaroon becomes "#800000", the form that HintColor cuts
// from the sheet.
QString ColorText(uint32_t Argb) { return QColor::fromRgba(Argb).name(); }

// GoogleTest builds a new fixture for each test, so a scenario set in one test does not reach the
// simulators of the next.
class ConnectionInfoTest : public ::testing::Test {
protected:
  // Qt needs an application object before the first widget is made, and the frames are widgets.
  void SetUp() override { EnsureFormsApplication(); }
  // A scenario has to go to the same library that the client was opened on, so tests that run over
  // both kinds choose the simulator here.
  zyntest::SimLibrary& Sim(foundation::TZynSrlDllType Kind) { return Kind == foundation::dllBridge ? fBridgeSim : fSim; }

  zyntest::SimLibrary fSim{zyntest::TestFolder()};
  // The bridge kind loads its own copy of the library, with a market of its own.
  zyntest::SimLibrary fBridgeSim{zyntest::TestFolder() + "bridge/"};
};

// The same link state is rated differently by kind. A revoked certificate leaves the local hint
// grey and changes only its icon to Warning, while the bridge hint turns maroon and takes icon
// {0}. Among the bridge rows only a secure link is grey. While reconnecting, both kinds show
// maroon and the Warning icon.
TEST_F(ConnectionInfoTest, StateLineColourAndIconFollowTheKindAndTheStatistics) {
  const struct Case {
    foundation::TZynSrlDllType kind;
    const char* scenario;
    TConnectionStatus status;
    const char* hint;
    uint32_t color;
    // An expected icon of {0} or {1} leaves the task dialog part at its default value; where a
    // task dialog icon is expected, the number in front is -1.
    TConnectionIcon icon;
  } cases[] = {
      {dllLocal, "set properties=8", csReconnecting, "Reconnecting to server...", kMaroon,
       {-1, TTaskDialogIconName::Warning}},
      {dllLocal, "set properties=0", csNotSecure, "Non-secure connection", kGrey,
       {-1, TTaskDialogIconName::Information}},
      {dllLocal, "set properties=2 cert=ok", csSecure, "Secure connection", kGrey,
       {-1, TTaskDialogIconName::Information}},
      {dllLocal, "set properties=2 cert=revoked", csSecureErrors, "Server certificate is revoked", kGrey,
       {-1, TTaskDialogIconName::Warning}},
      {dllBridge, "set properties=8", csReconnecting, "Reconnecting to server...", kMaroon,
       {-1, TTaskDialogIconName::Warning}},
      {dllBridge, "set properties=0", csNotSecure, "Non-secure connection", kMaroon, {0}},
      {dllBridge, "set properties=2 cert=ok", csSecure, "Secure connection", kGrey, {1}},
      {dllBridge, "set properties=6 cert=ok", csSecure, "Secure connection, digitally signed", kGrey, {1}},
      {dllBridge, "set properties=2 cert=revoked", csSecureErrors, "Server certificate is revoked", kMaroon, {0}},
      {dllBridge, "set properties=2 cert=expired", csSecureErrors, "Server certificate is expired", kMaroon, {0}},
      {dllBridge, "set properties=2 cert=none", csSecureErrors, "Server certificate is not valid", kMaroon, {0}},
  };
  for (const Case& c : cases) {
    // The same scenario text occurs for both kinds, so the trace needs the kind to tell the rows
    // apart.
    SCOPED_TRACE(std::string(c.kind == dllBridge ? "bridge " : "local ") + c.scenario);
    zyntest::SimClient client(Sim(c.kind), c.kind, c.scenario);
    // ASSERT leaves the whole test function, so the rows after a failed logon are not run.
    ASSERT_TRUE(client.Connected()) << client->ErrorMessage().toStdString();
    auto frame = forms::CreateFrame<TfrmConnectionInfo>();
    // The frame keeps using this client in later updates without being handed it again, so the
    // client is declared first and is destroyed after the frame.
    frame->Init(&client.Client());
    EXPECT_EQ(frame->SecureConnect(), c.status);
    EXPECT_EQ(frame->SecureHint->toPlainText(), QString::fromLatin1(c.hint));
    EXPECT_EQ(HintColor(*frame), ColorText(c.color));
    EXPECT_EQ(frame->Icon(), c.icon);
    // The name is compared only for the bridge here; the local kind can add a suffix to it, which
    // APrivateNetworkToATestServerSaysSo covers.
    if (c.kind == dllBridge) {
      EXPECT_EQ(frame->ServerName->text(), "SIMULATOR");
    }
    EXPECT_TRUE(frame->ServerName->font().bold());
    // The frame is never shown in this test, so isVisible() would be false for both kinds.
    // isVisibleTo() tells whether the button would appear together with its frame.
    EXPECT_EQ(frame->ShowCerts->isVisibleTo(frame.get()), c.kind == dllBridge);
  }
}

// A channel found not secure at logon that reports a secure link later shows
// the non-secure text, not a text past the end of the list.
TEST_F(ConnectionInfoTest, AChannelThatWasNotSecureAtLogonShowsItsOwnText) {
  for (foundation::TZynSrlDllType kind : {dllLocal, dllBridge}) {
    SCOPED_TRACE(kind == dllBridge ? "bridge" : "local");
    zyntest::SimClient client(Sim(kind), kind, "set properties=0");
    ASSERT_TRUE(client.Connected());
    // The channel status is taken at logon. The scenario may change only after this check, or the
    // client would start out with a secure channel and the mixed case would not arise.
    ASSERT_EQ(client->ChannelStatus(), mchNotSecure);
    Sim(kind).Scenario("set properties=2");
    auto frame = forms::CreateFrame<TfrmConnectionInfo>();
    frame->Init(&client.Client());
    // The state and the text part ways here: the state counts as csSecureErrors, but the text
    // comes from the channel status found at logon.
    EXPECT_EQ(frame->SecureConnect(), csSecureErrors);
    EXPECT_EQ(frame->SecureHint->toPlainText(), "Non-secure connection");
  }
}

TEST_F(ConnectionInfoTest, ColourTableCoversEveryState) {
  // The error states nobody reaches through the simulator's link settings alone.
  EXPECT_EQ(ConnectionHintColor(dllLocal, csError), kMaroon);
  EXPECT_EQ(ConnectionHintColor(dllBridge, csError), kMaroon);
  // The same state has two colours: csSecureErrors is grey for the local kind and maroon for the
  // bridge.
  EXPECT_EQ(ConnectionHintColor(dllLocal, csSecureErrors), kGrey);
  EXPECT_EQ(ConnectionHintColor(dllBridge, csSecureErrors), kMaroon);
  EXPECT_EQ(ConnectionIcon(dllBridge, csError), (TConnectionIcon{-1, TTaskDialogIconName::Error}));
  EXPECT_EQ(ConnectionIcon(dllLocal, csError), (TConnectionIcon{-1, TTaskDialogIconName::Error}));
}

// The hint is "No connection", followed by a colon and the client's error only when there is one:
// the first row has no reason to show, the second has "Connection is not configured".
TEST_F(ConnectionInfoTest, UnavailableServerNamesTheClientAndWhyItIsNotConnected) {
  const struct Case {
    // Chooses the name in front of the fixed text: 0 gives Trading System, 1 gives Clearing
    // System.
    int32_t systemIndex;
    const char* name;
    const char* hint;
  } cases[] = {
      {0, "Trading System is temporarily unavailable", "No connection"},
      {1, "Clearing System is temporarily unavailable", "No connection: Connection is not configured"},
  };
  for (const Case& c : cases) {
    zyntest::SimClient client(fSim, dllLocal, "", false, c.systemIndex);
    auto frame = forms::CreateFrame<TfrmConnectionInfo>();
    frame->Init(&client.Client());
    EXPECT_EQ(frame->SecureConnect(), csError);
    EXPECT_EQ(frame->ServerName->text(), QString::fromLatin1(c.name));
    EXPECT_EQ(frame->SecureHint->toPlainText(), QString::fromLatin1(c.hint));
    EXPECT_EQ(HintColor(*frame), ColorText(kMaroon));
    EXPECT_EQ(frame->Icon(), (TConnectionIcon{-1, TTaskDialogIconName::Error}));
  }
}

TEST_F(ConnectionInfoTest, AFailedLogonShowsTheClientsLastError) {
  zyntest::SimClient client(fSim, dllLocal, "fault entry=ZynConnectEx logon=badpassword");
  ASSERT_FALSE(client.Connected());
  // With an empty message the expected text below would end after the colon and prove nothing
  // about the reason.
  ASSERT_FALSE(client->ErrorMessage().isEmpty());
  auto frame = forms::CreateFrame<TfrmConnectionInfo>();
  frame->Init(&client.Client());
  // The expected text is built from the client's own message, so the wording of the logon error is
  // free to change.
  EXPECT_EQ(frame->SecureHint->toPlainText(), "No connection: " + client->ErrorMessage());
}

TEST_F(ConnectionInfoTest, TheIconChangesOnlyWithTheState) {
  zyntest::SimClient client(fBridgeSim, dllBridge, "set properties=2 cert=ok");
  ASSERT_TRUE(client.Connected());
  auto frame = forms::CreateFrame<TfrmConnectionInfo>();
  frame->Init(&client.Client());
  frame->UpdateActions();
  frame->UpdateState();
  // Init sets the first icon, which counts as one change. The two updates after it find the same
  // state and add none.
  EXPECT_EQ(frame->IconChanges(), 1);
  EXPECT_TRUE(frame->ShowCerts->isEnabled());

  fBridgeSim.Scenario("set properties=10");  // the bridge reconnects
  frame->UpdateState();
  // The second update meets an unchanged state, so the count below is 2 and not 3.
  frame->UpdateState();
  EXPECT_EQ(frame->SecureConnect(), csReconnecting);
  EXPECT_EQ(frame->IconChanges(), 2);
  EXPECT_EQ(frame->Icon(), (TConnectionIcon{-1, TTaskDialogIconName::Warning}));

  // A client of the other kind in the same state brings its own icon.
  fBridgeSim.Scenario("set properties=2");
  frame->UpdateState();
  ASSERT_EQ(frame->Icon(), (TConnectionIcon{1}));
  zyntest::SimClient local(fSim, dllLocal, "set properties=2 cert=ok");
  ASSERT_TRUE(local.Connected());
  // Both clients are in csSecure, so comparing states alone would leave the bridge icon {1} in
  // place. Init has to bring the icon of the new client's kind even when the state is equal.
  frame->Init(&local.Client());
  EXPECT_EQ(frame->SecureConnect(), csSecure);
  EXPECT_EQ(frame->Icon(), (TConnectionIcon{-1, TTaskDialogIconName::Information}));
}

TEST_F(ConnectionInfoTest, ALostConnectionEndsInTheUnavailableState) {
  zyntest::SimClient client(fBridgeSim, dllBridge, "set properties=2 cert=ok");
  ASSERT_TRUE(client.Connected());
  auto frame = forms::CreateFrame<TfrmConnectionInfo>();
  frame->Init(&client.Client());
  ASSERT_EQ(frame->SecureConnect(), csSecure);

  // The link drops under the next call.
  fBridgeSim.Scenario("fault entry=ZynSelectBoards lost");
  client->JobQueue().Add(std::make_unique<TZarelSelectBoardsJob>(QStringLiteral("SMST")), jamDefault);
  // The job goes through a queue, so its effect is polled for. UpdateActions belongs inside the
  // condition because it makes the frame look at the client again; without it the state would stay
  // csSecure and the wait would run out.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    frame->UpdateActions();
    return frame->SecureConnect() == csError;
  }));
  EXPECT_EQ(frame->ServerName->text(), "Trading System is temporarily unavailable");
  EXPECT_TRUE(frame->SecureHint->toPlainText().startsWith("No connection"));
  frame->UpdateActions();  // the button follows the state of the step before
  EXPECT_FALSE(frame->ShowCerts->isEnabled());
  EXPECT_EQ(frame->Icon(), (TConnectionIcon{-1, TTaskDialogIconName::Error}));
}

// The suffix needs both the local kind and connected=2. The bridge row with the same connected=2
// keeps the plain name.
TEST_F(ConnectionInfoTest, APrivateNetworkToATestServerSaysSo) {
  const struct Case {
    foundation::TZynSrlDllType kind;
    const char* scenario;
    const char* name;
  } cases[] = {
      {dllLocal, "set properties=0 connected=2", "SIMULATOR (test version)"},
      {dllLocal, "set properties=0 connected=1", "SIMULATOR"},
      {dllBridge, "set properties=0 connected=2", "SIMULATOR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    zyntest::SimClient client(Sim(c.kind), c.kind, c.scenario);
    ASSERT_TRUE(client.Connected());
    auto frame = forms::CreateFrame<TfrmConnectionInfo>();
    frame->Init(&client.Client());
    EXPECT_EQ(frame->ServerName->text(), QString::fromLatin1(c.name));
  }
}

TEST_F(ConnectionInfoTest, ScreenshotOfABridgeStripWithARevokedCertificate) {
  zyntest::SimClient client(fBridgeSim, dllBridge, "set properties=2 cert=revoked");
  ASSERT_TRUE(client.Connected());
  auto frame = forms::CreateFrame<TfrmConnectionInfo>();
  frame->resize(480, 64);
  frame->Init(&client.Client());
  // This is the only test here that shows the frame; the others read its widgets while it is
  // hidden.
  frame->show();
  SaveScreenshot(frame.get(), QStringLiteral("connection-strip-revoked.png"));
  EXPECT_EQ(frame->SecureHint->toPlainText(), "Server certificate is revoked");
}

}  // namespace
