// Arbitrary bytes handed to the crypto provider's client over our stand-in,
// in both interface generations: verified as an attached and a detached
// signature (with and without taking signatures off), decrypted, decrypted and
// verified, inspected as signed or encrypted data (looking its recipients up),
// parsed as a certificate, and opened by a secure channel after a handshake.
// Failures must arrive as EValidataError; every block is given back.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "connection/library/validata_channel.h"
#include "connection/library/validata_provider.h"
#include "crypto_standin/standin_control.h"

namespace {

using namespace connection;

struct Fixture {
  QTemporaryDir dir;
  TValidataCryptoProvider::Ptr v5, v6;
  std::unique_ptr<TValidataConnection> client, server;

  Fixture() {
    const QString root = QStringLiteral(VCERT_STANDIN_DIR "/full");
    TVCERTApi::SetProviderRoot(root);
    auto make = vcert_standin_symbol<TVcertStandinMakeStore>(
        QString(root + "/lib/amd64/libzpki1.so").toLocal8Bit().constData(), "vcert_standin_make_store");
    const QByteArray ca = dir.filePath("ca").toLocal8Bit(), store = dir.filePath("store").toLocal8Bit();
    const int64_t now = int64_t(std::time(nullptr));
    const VcertStandinStoreSpec spec{ca.constData(), store.constData(), "CN=Fuzz,O=Fuzz", 1, now - 86400,
                                     now + 86400, 0x11, nullptr, 0};
    if (!make || make(&spec) != 0) std::abort();
    v5 = TValidataCryptoProvider::CreateLocalEx(1, dir.filePath("store"), QString(), 0, nullptr, {},
                                                TValidataProviderClass::V5);
    v6 = TValidataCryptoProvider::CreateLocalEx(1, dir.filePath("store"), QString(), 0, nullptr, {},
                                                TValidataProviderClass::V6);
    client = std::make_unique<TValidataConnection>(v6.get(), true);
    server = std::make_unique<TValidataConnection>(v5.get(), false);
    TMemBlk m1{}, m2{}, m3{}, m4{};
    client->ClientStep1(nullptr, m1);
    server->ServerStep2(m1, m2);
    client->ClientStep3(m2, m3);
    server->ServerStep4(m3, m4);
    client->ClientStep5(m4);
    for (TMemBlk* m : {&m1, &m2, &m3, &m4}) v6->FreeMemBlk(*m);
  }
};

Fixture& Shared() {
  static Fixture* fixture = new Fixture();
  return *fixture;
}

template <class Fn>
void Quietly(Fn Body) {
  try {
    Body();
  } catch (const EValidataError&) {
    // Refused input is the expected outcome for most inputs.
  }
}

void Feed(TValidataCryptoProvider& CP, const TMemBlk& In) {
  static const char kContent[] = "content";
  std::unique_ptr<TValidataSignatures> signatures;
  Quietly([&] { CP.VerifyMem(signatures, In, nullptr, false); });
  Quietly([&] {
    TMemBlk content{};
    content.CreateFrom(kContent, sizeof(kContent) - 1);
    CP.VerifyMem(signatures, In, &content, false);
  });
  Quietly([&] {
    TMemBlk out{};
    CP.VerifyMem(signatures, In, &out, true);
    CP.FreeMemBlk(out);
  });
  Quietly([&] {
    TMemBlk out{};
    std::unique_ptr<TValidataCertificate> sender;
    CP.DecryptMem(In, out, &sender);
    CP.FreeMemBlk(out);
  });
  Quietly([&] {
    TMemBlk out{};
    CP.DecryptAndVerifyMem(In, out, nullptr, signatures);
    CP.FreeMemBlk(out);
  });
  Quietly([&] { CP.IsSignedMem(In); });
  Quietly([&] {
    TValidataCertificates receivers;
    std::unique_ptr<TValidataCertificate> sender;
    CP.IsEncryptedMem(In, &sender, &receivers);
  });
  Quietly([&] { TValidataCertificate cert(&CP, In); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  Fixture& f = Shared();
  TMemBlk in{};
  in.CreateFrom(Data, uint32_t(Size));
  Feed(*f.v5, in);
  Feed(*f.v6, in);
  Quietly([&] {
    TMemBlk out{};
    f.server->Decrypt(in, out);
    f.v5->FreeMemBlk(out);
  });
  return 0;
}
