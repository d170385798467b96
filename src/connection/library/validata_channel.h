// A secure channel through the outside crypto provider: TValidataConnection
// drives the provider's five-step handshake on one side (client or server)
// and then encrypts what that side sends and decrypts what it receives. The
// caller carries the handshake messages and the traffic over its own
// transport. Output blocks are filled by the provider; give them back with
// the provider's FreeMemBlk once sent or used. One thread at a time.
#pragma once

#include <cstdint>

#include "connection/library/crypto_records.h"

namespace connection {

class TValidataCryptoProvider;
class TValidataCertificate;

class TValidataConnection {
public:
  // Opens the provider's connection handle for the side; raises (leaving no
  // object) when the provider or its auxiliary library cannot.
  TValidataConnection(TValidataCryptoProvider* CP, bool IsClient);
  ~TValidataConnection();
  TValidataConnection(const TValidataConnection&) = delete;
  TValidataConnection& operator=(const TValidataConnection&) = delete;

  // Client side: ServerCert may be null (the provider then gets an all-zero record).
  void ClientStep1(const TValidataCertificate* ServerCert, TMemBlk& Msg1);
  // Server side.
  void ServerStep2(const TMemBlk& Msg1, TMemBlk& Msg2);
  // Client side.
  void ClientStep3(const TMemBlk& Msg2, TMemBlk& Msg3);
  // Server side.
  void ServerStep4(const TMemBlk& Msg3, TMemBlk& Msg4);
  // Client side.
  void ClientStep5(const TMemBlk& Msg4);
  void Encrypt(const TMemBlk& InData, TMemBlk& OutData);
  void Decrypt(const TMemBlk& InData, TMemBlk& OutData);
  void Ctrl(int32_t Cmd, void* Value);

  TValidataCryptoProvider* CryptoProvider() const { return fCP; }
  bool IsClient() const { return fClient; }

private:
  // Raises rsClientSide / rsServerSide for a step on the wrong side.
  void RequireSide(bool Client, const char* EntryPoint) const;

  TValidataCryptoProvider* fCP;
  bool fClient;
  void* fConn = nullptr;
};

}  // namespace connection
