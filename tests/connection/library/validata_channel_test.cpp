// The provider's secure channel: a client and a server run the handshake and
// exchange traffic both ways; steps on the wrong side are refused without a
// call; a changed message does not decrypt.
#include "connection/library/validata_channel.h"

#include <gtest/gtest.h>

#include "connection/library/validata_test_support.h"

namespace {

using namespace connection;
using namespace validatatest;

// Tests here drive both ends of a channel in one process: Handshake passes each step's output to
// the other side, and Carry takes one text through a finished channel. Contexts opened with Open
// must outlive the connections built on them, since a connection keeps using its provider.
class ValidataChannel : public ValidataFixture {
protected:
  // Runs the five steps; the server certificate is given to the client when asked.
  void Handshake(TValidataConnection& Client, TValidataConnection& Server, const TValidataCertificate* ServerCert) {
    // Each step needs the message the other side has just made, so the order is fixed; step 5 only
    // consumes msg4 and makes nothing.
    TMemBlk msg1{}, msg2{}, msg3{}, msg4{};
    Client.ClientStep1(ServerCert, msg1);
    Server.ServerStep2(msg1, msg2);
    Client.ClientStep3(msg2, msg3);
    Server.ServerStep4(msg3, msg4);
    Client.ClientStep5(msg4);
    // A block goes back to the provider whose side filled it: msg1 and msg3 came from the client,
    // msg2 and msg4 from the server.
    for (TMemBlk* msg : {&msg1, &msg3}) Client.CryptoProvider()->FreeMemBlk(*msg);
    for (TMemBlk* msg : {&msg2, &msg4}) Server.CryptoProvider()->FreeMemBlk(*msg);
  }

  // Encrypts Text on From and decrypts it on To.
  static QByteArray Carry(TValidataConnection& From, TValidataConnection& To, const QByteArray& Text) {
    TMemBlk sealed{}, opened{};
    From.Encrypt(ViewOf(Text), sealed);
    To.Decrypt(sealed, opened);
    // The bytes have to be taken before the frees below, because opened.buf is gone after them.
    const QByteArray result = BlockBytes(opened);
    From.CryptoProvider()->FreeMemBlk(sealed);
    To.CryptoProvider()->FreeMemBlk(opened);
    return result;
  }
};

TEST_F(ValidataChannel, HandshakeThenAThousandMessagesEachWay) {
  auto alice = Open("alice");
  auto bob = Open("bob");
  // The second pass gives the client no server certificate, and the handshake must still succeed.
  // Both passes make new connections on the same two contexts.
  for (bool withCertificate : {true, false}) {
    TValidataConnection client(alice.get(), true);
    TValidataConnection server(bob.get(), false);
    Handshake(client, server, withCertificate ? bob->SessionCertificate() : nullptr);
    for (int i = 0; i < 1000; ++i) {
      const QByteArray up = "order " + QByteArray::number(i);
      // The tail of 0 to 6 letters varies the length apart from the number: i = 7 adds none, i =
      // 13 gives "report 13xxxxxx".
      const QByteArray down = "report " + QByteArray::number(i) + QByteArray(i % 7, 'x');
      ASSERT_EQ(Carry(client, server, up), up) << i;
      ASSERT_EQ(Carry(server, client, down), down) << i;
    }
  }
}

TEST_F(ValidataChannel, ServerOfAnotherCertificateFailsTheHandshake) {
  auto alice = Open("alice");
  auto bob = Open("bob");
  TValidataConnection client(alice.get(), true);
  TValidataConnection server(bob.get(), false);
  TMemBlk msg1{}, msg2{}, msg3{};
  // The client is told to expect alice's certificate while the server runs on bob's context. Steps
  // 1 and 2 pass; step 3 is where the client has the server's answer in hand and raises.
  client.ClientStep1(alice->SessionCertificate(), msg1);
  server.ServerStep2(msg1, msg2);
  EXPECT_EQ(RaisedBy([&] { client.ClientStep3(msg2, msg3); }).SourceName(), QStringLiteral("VCERT_ClientStep3"));
  alice->FreeMemBlk(msg1);
  bob->FreeMemBlk(msg2);
}

TEST_F(ValidataChannel, ATamperedMessageDoesNotDecrypt) {
  auto alice = Open("alice");
  auto bob = Open("bob");
  TValidataConnection client(alice.get(), true);
  TValidataConnection server(bob.get(), false);
  Handshake(client, server, nullptr);
  TMemBlk sealed{}, opened{};
  client.Encrypt(ViewOf("buy 100"), sealed);
  // Flips one bit of the last byte and keeps the length, so the refusal has to come from the
  // content and not from a size check.
  sealed.buf[sealed.len - 1] ^= 1;
  const EValidataError e = RaisedBy([&] { server.Decrypt(sealed, opened); });
  EXPECT_EQ(e.SourceName(), QStringLiteral("VCERT_ConnectionDecrypt"));
  EXPECT_NE(e.ErrorCode(), 0u);
  // A failed decryption leaves the output block null, so only sealed has to be freed.
  EXPECT_EQ(opened.buf, nullptr);
  alice->FreeMemBlk(sealed);
}

TEST_F(ValidataChannel, StepsOnTheWrongSideAreRefusedWithoutACall) {
  auto alice = Open("alice");
  TValidataConnection client(alice.get(), true);
  // Both connections share alice's context, so the refusal can only depend on the side given as
  // the second argument.
  TValidataConnection server(alice.get(), false);
  const char* const kClientOnly = "Функция может вызываться только на клиентской стороне";
  const char* const kServerOnly = "Функция может вызываться только на серверной стороне";
  // Only the address of this byte matters: a block pointing at it shows whether a step touched its
  // output.
  uint8_t sentinel = 0x5A;
  TMemBlk in{}, out{};
  struct Case {
    const char* step;
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {"VCERT_ClientStep1", [&] { server.ClientStep1(nullptr, out); }, kClientOnly},
      {"VCERT_ServerStep2", [&] { client.ServerStep2(in, out); }, kServerOnly},
      {"VCERT_ClientStep3", [&] { server.ClientStep3(in, out); }, kClientOnly},
      {"VCERT_ServerStep4", [&] { client.ServerStep4(in, out); }, kServerOnly},
      {"VCERT_ClientStep5", [&] { server.ClientStep5(in); }, kClientOnly},
  };
  for (const Case& c : cases) {
    // Set anew for each case, so a block changed by one step cannot hide behind the next. The
    // lambdas hold out by reference and see this value. ClientStep5 has no output, so for it the
    // two checks on out hold anyway.
    out.CreateFrom(&sentinel, 1);
    const EValidataError e = RaisedBy(c.call);
    EXPECT_EQ(e.ErrorCode(), kVcertWrongMode) << c.step;
    EXPECT_EQ(e.SourceName(), QLatin1String(c.step));
    EXPECT_EQ(e.Message(), QString::fromUtf8(c.text)) << c.step;
    EXPECT_EQ(out.buf, &sentinel) << c.step;
    EXPECT_EQ(out.len, 1u) << c.step;
  }
  // The refusals called nothing: both sides can still run their handshake.
  Handshake(client, server, nullptr);
  EXPECT_EQ(Carry(client, server, "still fresh"), QByteArray("still fresh"));
}

}  // namespace
