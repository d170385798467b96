// Arbitrary bytes handed to the crypto provider through the binding, loaded
// over our stand-in: as a certificate to parse, as a detached and an attached
// CMS signature to verify, and as a CMS message to describe. Every result the
// provider fills is given back, so a leak in either side shows.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>

#include "connection/library/crypto_api.h"
#include "crypto_standin/standin_control.h"

namespace {

using namespace connection;

// The order of setup matters: the provider root is set before the API object is built with a
// relative library path, and the certificate store is made before the context that opens it. The
// context uses files inside dir, so both belong to one object.
struct Provider {
  QTemporaryDir dir;
  TVCERTApi* api = nullptr;
  void* ctx = nullptr;
  // VCERT_InitializeEx receives raw pointers into these arrays. As members they live as long as
  // ctx does.
  QByteArray pse, local;

  Provider() {
    const QString root = QStringLiteral(VCERT_STANDIN_DIR "/full");
    TVCERTApi::SetProviderRoot(root);
    api = new TVCERTApi(false, QStringLiteral("lib/amd64/libzpki1.so"), QString());
    auto make = vcert_standin_symbol<TVcertStandinMakeStore>(
        QString(root + "/lib/amd64/libzpki1.so").toLocal8Bit().constData(), "vcert_standin_make_store");
    const QByteArray ca = dir.filePath("ca").toLocal8Bit(), store = dir.filePath("store").toLocal8Bit();
    const int64_t now = int64_t(std::time(nullptr));
    // The two times put now in the middle of a two-day window, one day to either side.
    const VcertStandinStoreSpec spec{ca.constData(), store.constData(), "CN=Fuzz,O=Fuzz", 1, now - 86400,
                                     now + 86400, 0x11, nullptr, 0};
    // Without a store no input can be exercised, so a failed setup stops the run at once.
    if (!make || make(&spec) != 0) std::abort();
    pse = "pse://signed/" + store + "/local.pse";
    local = "file://" + store + "/local.gdbm";
    TLocalParam params{sizeof(TLocalParam), 0, pse.data(), local.data(), nullptr, nullptr};
    if (api->VCERT_InitializeEx()(kVcertCryptLocal, &params, &ctx) != 0) std::abort();
  }
};

// Built on the first input and never deleted, so all inputs share one context and what one call
// leaves in it is there for the next.
Provider& Shared() {
  static Provider* provider = new Provider();
  return *provider;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  Provider& p = Shared();
  const TVCERTApi& api = *p.api;
  TMemBlk in{};
  in.CreateFrom(Data, uint32_t(Size));

  TCertificate cert{};
  // Only a successful parse is released; after a refusal cert is not touched.
  if (api.VCERT_ParseCert()(p.ctx, &in, kAllCertInfo, &cert) == 0) api.VCERT_FreeCert()(p.ctx, &cert);

  static const char kContent[] = "content";
  TMemBlk content{};
  content.CreateFrom(kContent, sizeof(kContent) - 1);
  TVerifyParams params{};
  params.Flag = 0x808;
  params.Info = kAllCertInfo;
  TMemBlk cmsOut{};
  TVerifyResult result{};
  // The input is the signature here and the fixed text is the signed content; in the attached call
  // below, the input carries both. The return code is ignored, and result starts zeroed because it
  // is released even when verification fails.
  api.VCERT_CmsBlkDetVerifyMem()(p.ctx, &params, &content, &in, &cmsOut, &result);
  api.VCERT_FreeVerifyResult()(p.ctx, &result);

  TMemBlk out{};
  api.VCERT_CmsBlkAttVerifyMem()(p.ctx, &params, &in, &out, &result);
  api.VCERT_FreeVerifyResult()(p.ctx, &result);
  // Released whatever the verification returned. Since out starts zeroed, a call that wrote
  // nothing leaves a null buf here.
  api.VCERT_FreeMem()(p.ctx, out.buf);

  TCmsMsgInf info{};
  // Unlike the verification results, the message description and the recipients are released only
  // when the call returned 0.
  if (api.VCERT_CmsBlkMsgInfMem()(p.ctx, &in, &info, 0) == 0) api.VCERT_CmsFreeMsgInf()(p.ctx, &info);
  TEncryptedInfoResult recipients{};
  if (api.VCERT_EncryptedInfoMem()(p.ctx, &in, &recipients) == 0) api.VCERT_FreeEncryptedInfoResult()(p.ctx, &recipients);
  return 0;
}
