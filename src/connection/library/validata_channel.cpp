/*
 * Runs one side of the provider's five-step handshake and then its traffic encryption through a
 * single connection handle made in the constructor. The provider calls use that handle together
 * with the provider's context, so the provider object must outlive the connection. The client
 * takes steps 1, 3 and 5 and the server steps 2 and 4, each output being the other side's next
 * input. A failed call surfaces as EValidataError through the provider's Check.
 */
#include "connection/library/validata_channel.h"

#include <QString>

#include "connection/library/validata_provider.h"

namespace connection {

namespace {

const char* const kRsClientSide = "Функция может вызываться только на клиентской стороне";
const char* const kRsServerSide = "Функция может вызываться только на серверной стороне";

// The entry points take input blocks by non-const pointer, so const is cast away here instead of
// copying the block.
TMemBlk* Incoming(const TMemBlk& Block) { return const_cast<TMemBlk*>(&Block); }

}  // namespace

TValidataConnection::TValidataConnection(TValidataCryptoProvider* CP, bool IsClient) : fCP(CP), fClient(IsClient) {
  VYX_ASSERT(CP, "TValidataConnection.Create");
  void* handle = nullptr;
  const TVcertStatus status = CP->Api().VCERT_CreateConnection(CP->Context(), IsClient ? 0 : 1, &handle);
  // A failed creation can still have set the handle. It is freed before Check raises, because a
  // constructor that throws gets no destructor call.
  if (status != 0 && handle) CP->Api().VCERT_FreeConnection()(CP->Context(), handle);
  CP->Check(status, QStringLiteral("VCERT_CreateConnection"));
  fConn = handle;
}

TValidataConnection::~TValidataConnection() {
  if (fConn) fCP->Api().VCERT_FreeConnection()(fCP->Context(), fConn);
}

// Runs before the output block is cleared and the provider is called, so a step on the wrong side
// changes nothing. ClientStep1 on a server object compares true with false and raises the
// client-side text.
void TValidataConnection::RequireSide(bool Client, const char* EntryPoint) const {
  if (fClient == Client) return;
  throw EValidataError(QString::fromUtf8(Client ? kRsClientSide : kRsServerSide), kVcertWrongMode,
                       QString::fromLatin1(EntryPoint));
}

void TValidataConnection::ClientStep1(const TValidataCertificate* ServerCert, TMemBlk& Msg1) {
  RequireSide(true, "VCERT_ClientStep1");
  TCertificate record{};
  if (ServerCert) record = ServerCert->Certificate();
  Msg1.Clear();
  fCP->Check(fCP->Api().VCERT_ClientStep1()(fCP->Context(), fConn, &record, &Msg1), QStringLiteral("VCERT_ClientStep1"));
}

void TValidataConnection::ServerStep2(const TMemBlk& Msg1, TMemBlk& Msg2) {
  RequireSide(false, "VCERT_ServerStep2");
  Msg2.Clear();
  fCP->Check(fCP->Api().VCERT_ServerStep2()(fCP->Context(), fConn, Incoming(Msg1), &Msg2),
             QStringLiteral("VCERT_ServerStep2"));
}

void TValidataConnection::ClientStep3(const TMemBlk& Msg2, TMemBlk& Msg3) {
  RequireSide(true, "VCERT_ClientStep3");
  Msg3.Clear();
  fCP->Check(fCP->Api().VCERT_ClientStep3()(fCP->Context(), fConn, Incoming(Msg2), &Msg3),
             QStringLiteral("VCERT_ClientStep3"));
}

void TValidataConnection::ServerStep4(const TMemBlk& Msg3, TMemBlk& Msg4) {
  RequireSide(false, "VCERT_ServerStep4");
  Msg4.Clear();
  fCP->Check(fCP->Api().VCERT_ServerStep4()(fCP->Context(), fConn, Incoming(Msg3), &Msg4),
             QStringLiteral("VCERT_ServerStep4"));
}

void TValidataConnection::ClientStep5(const TMemBlk& Msg4) {
  RequireSide(true, "VCERT_ClientStep5");
  fCP->Check(fCP->Api().VCERT_ClientStep5()(fCP->Context(), fConn, Incoming(Msg4)), QStringLiteral("VCERT_ClientStep5"));
}

// Both sides may encrypt and decrypt, so no side is required; whether the handshake has finished
// is not tracked here.
void TValidataConnection::Encrypt(const TMemBlk& InData, TMemBlk& OutData) {
  OutData.Clear();
  fCP->Check(fCP->Api().VCERT_ConnectionEncrypt()(fCP->Context(), fConn, Incoming(InData), &OutData),
             QStringLiteral("VCERT_ConnectionEncrypt"));
}

void TValidataConnection::Decrypt(const TMemBlk& InData, TMemBlk& OutData) {
  OutData.Clear();
  fCP->Check(fCP->Api().VCERT_ConnectionDecrypt()(fCP->Context(), fConn, Incoming(InData), &OutData),
             QStringLiteral("VCERT_ConnectionDecrypt"));
}

void TValidataConnection::Ctrl(int32_t Cmd, void* Value) {
  fCP->Check(fCP->Api().VCERT_ConnectionCtrl()(fCP->Context(), fConn, Cmd, Value),
             QStringLiteral("TValidataConnection.Ctrl"));
}

}  // namespace connection
