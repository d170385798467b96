// The crypto provider's stand-in, driven through the binding as the crypto
// client will drive it: certificates against OpenSSL's command line, CMS
// signatures and enveloped data both ways with the command line, hashes,
// random bytes, the error stack, the secure channel and the result records'
// texts.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <ctime>

#include "connection/library/crypto_api.h"
#include "connection/library/crypto_record_text.h"
#include "connection/library/crypto_test_helpers.h"
#include "crypto_standin/standin_control.h"

namespace {

using namespace connection;
using namespace vcerttest;

// Expected twice for altered data: as the status of the verify call and as the status of the
// single signer in its result.
constexpr TVcertStatus kBadSignature = 0xE0700019;

// Copies the bytes by explicit length, so NULs are kept and the result stays valid after the block
// has been freed.
QByteArray Bytes(const TMemBlk& Block) { return QByteArray(reinterpret_cast<const char*>(Block.buf), qsizetype(Block.len)); }

// Blocks made here are inputs and are never handed to Free. Callers keep the byte array in a named
// variable for as long as the block is in use, since a temporary would be gone before the provider
// reads it.
TMemBlk View(const QByteArray& Data) {
  TMemBlk block{};
  block.CreateFrom(Data.constData(), uint32_t(Data.size()));
  return block;
}

// Runs the command line tool; its standard output, or a failure.
bool OpenSsl(const QStringList& Args, QByteArray* Output = nullptr) {
  QProcess process;
  process.start(QStringLiteral("openssl"), Args);
  // False covers both a tool that could not be started and one still running after 60 seconds.
  if (!process.waitForFinished(60000)) return false;
  if (Output) *Output = process.readAllStandardOutput();
  // The output has been stored by now even if the tool failed, so callers check the result before
  // using it.
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray ReadAll(const QString& Path) {
  QFile file(Path);
  // A file that cannot be opened reads as empty, which then shows up as a failed comparison or
  // decode in the test.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fatal assertion needs a void function and leaves just this helper, not the calling test.
// Opening for writing truncates an earlier file, and the data is flushed when the QFile goes out
// of scope, before any command line run reads it.
void WriteAll(const QString& Path, const QByteArray& Data) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(Data);
}

// Two key stores under one CA: Alice with an RSA key, Bob with an EC key
// (the stand-in's national family), made once for the whole suite.
class VcertStandin : public ::testing::Test {
protected:
  // The order matters: the root is set before the binding is constructed, because the constructor
  // looks the provider up under it, and the stores are made last, through a function of the same
  // library.
  static void SetUpTestSuite() {
    fDir = new QTemporaryDir();
    TVCERTApi::SetProviderRoot(VariantRoot("full"));
    fApi = new TVCERTApi(false, kDllName, QString());
    auto make = vcert_standin_symbol<TVcertStandinMakeStore>(VariantLibrary("full").toLocal8Bit().constData(),
                                                            "vcert_standin_make_store");
    ASSERT_NE(make, nullptr);
    // The specs below hold raw pointers into these arrays, so they must live until both stores are
    // made.
    const QByteArray ca = Folder("ca").toLocal8Bit(), alice = Folder("alice").toLocal8Bit(),
                     bob = Folder("bob").toLocal8Bit();
    const int64_t now = int64_t(std::time(nullptr));
    // These values come back in the tests: the usage bits 0x1D, the two extended usages and the
    // serial number 0x0123456789ABCDEF, which is printed as "0123456789ABCDEF". Validity starts a
    // day in the past, 86400 seconds, and lasts 365 days from now.
    const VcertStandinStoreSpec aliceSpec{ca.constData(), alice.constData(), "CN=Alice Trader,O=First Firm,INN=7701234567",
                                          0, now - 86400, now + 365 * 86400, 0x1D, "1.3.6.1.5.5.7.3.2;1.3.6.1.5.5.7.3.4",
                                          0x0123456789ABCDEFull};
    // No fixed serial number is expected for Bob; tests that need it read it from his parsed
    // certificate.
    const VcertStandinStoreSpec bobSpec{ca.constData(), bob.constData(), "CN=Bob Broker,O=Second Firm", 1, now - 86400,
                                        now + 30 * 86400, 0x11, nullptr, 0};
    ASSERT_EQ(make(&aliceSpec), 0u);
    ASSERT_EQ(make(&bobSpec), 0u);
  }
  // The binding goes first, while its root and the stores still exist. The root is then put back
  // to the default for other tests in the process.
  static void TearDownTestSuite() {
    delete fApi;
    fApi = nullptr;
    TVCERTApi::SetProviderRoot(QStringLiteral("/opt/Validata/VDCSP"));
    delete fDir;
    fDir = nullptr;
  }

  static QString Folder(const char* Name) { return fDir->filePath(QLatin1String(Name)); }

  // A local context over one of the stores, released with the test.
  void* Open(const char* Name) {
    // The parameters carry plain pointers into these two arrays, which must therefore outlive the
    // VCERT_InitializeEx call.
    const QByteArray pse = ("pse://signed/" + Folder(Name) + "/local.pse").toLocal8Bit();
    const QByteArray local = ("file://" + Folder(Name) + "/local.gdbm").toLocal8Bit();
    TLocalParam params{sizeof(TLocalParam), 0, const_cast<char*>(pse.constData()), const_cast<char*>(local.constData()),
                       nullptr, nullptr};
    void* ctx = nullptr;
    EXPECT_EQ(fApi->VCERT_InitializeEx()(kVcertCryptLocal, &params, &ctx), 0u);
    // The expectation above is not fatal, so a null context can land in the list; TearDown skips
    // those.
    fContexts.push_back(ctx);
    return ctx;
  }

  void TearDown() override {
    // Runs after a failed assertion too, so tests need not release contexts themselves. The
    // binding is shared by the suite and still exists here.
    for (void* ctx : fContexts)
      if (ctx) fApi->VCERT_Uninitialize()(ctx);
  }

  // The DER of a store's own certificate, through the command line.
  QByteArray CertDer(const char* Name) {
    // The PEM file written by the store maker is converted by the command line tool, so the bytes
    // do not depend on the provider's own encoding.
    QByteArray der;
    EXPECT_TRUE(OpenSsl({"x509", "-in", Folder(Name) + "/cert.pem", "-outform", "DER"}, &der));
    return der;
  }

  void Free(TMemBlk& Block) {
    // Memory handed out by the provider goes back through the provider's own function. Clearing
    // the block afterwards matters because a block that already has a buffer is treated as the
    // caller's own when used for output.
    fApi->VCERT_FreeMem()(nullptr, Block.buf);
    Block = TMemBlk{};
  }

  // The temporary folder and the binding serve all tests of the suite, whereas the list of
  // contexts is new for each test, as GoogleTest creates a fixture object per test.
  static QTemporaryDir* fDir;
  static TVCERTApi* fApi;
  std::vector<void*> fContexts;
};

QTemporaryDir* VcertStandin::fDir = nullptr;
TVCERTApi* VcertStandin::fApi = nullptr;

// "notBefore=Jan  1 00:00:00 2024 GMT" as Unix time.
TVcertTime CliTime(const QByteArray& Line) {
  // OpenSSL pads one-digit days with a second blank; simplified() reduces "Jan  1" to "Jan 1" so
  // that the format's single blanks match.
  const QString text = QString::fromLatin1(Line.mid(Line.indexOf('=') + 1)).simplified();
  QDateTime time = QDateTime::fromString(text, QStringLiteral("MMM d HH:mm:ss yyyy 'GMT'"));
  // The text is first parsed as local time. Changing the time spec keeps the clock reading and
  // reinterprets it as UTC, so the example gives 1704067200 whatever the machine's time zone.
  time.setTimeSpec(Qt::UTC);
  return TVcertTime(time.toSecsSinceEpoch());
}

// Both sides read the same DER bytes: the tool's printed fields are the reference for the parsed
// record, and fixed values from the store's spec are checked on top.
TEST_F(VcertStandin, CertificateRecordMatchesTheCommandLine) {
  const QByteArray der = CertDer("alice");
  WriteAll(Folder("alice") + "/cert.der", der);
  QByteArray cli;
  ASSERT_TRUE(OpenSsl({"x509", "-in", Folder("alice") + "/cert.der", "-inform", "DER", "-noout", "-subject", "-issuer",
                       "-serial", "-startdate", "-enddate", "-nameopt", "RFC2253"},
                      &cli));
  const QList<QByteArray> lines = cli.trimmed().split('\n');
  // Must hold before the indexing below: the tool prints one line per requested field, in the
  // order of the options above.
  ASSERT_EQ(lines.size(), 5);

  TCertificate cert{};
  TMemBlk block = View(der);
  // Parsing works without a context, so the null first argument is deliberate.
  ASSERT_EQ(fApi->VCERT_ParseCert()(nullptr, &block, kAllCertInfo, &cert), 0u);
  EXPECT_EQ("subject=" + QByteArray(cert.Subject), lines[0]);
  EXPECT_EQ("issuer=" + QByteArray(cert.Issuer), lines[1]);
  EXPECT_EQ("serial=" + QByteArray(cert.SerialNumber), lines[2]);
  EXPECT_EQ(cert.NotBefore, CliTime(lines[3]));
  EXPECT_EQ(cert.NotAfter, CliTime(lines[4]));
  EXPECT_EQ(QByteArray(cert.Subject), "CN=Alice Trader,O=First Firm,INN=7701234567");
  EXPECT_EQ(QByteArray(cert.SerialNumber), "0123456789ABCDEF");
  EXPECT_EQ(QByteArray(cert.Algorithm), "RSA");
  // Just the low five bits are compared, so others set by the provider do not matter.
  EXPECT_EQ(cert.KeyUsage & 0x1F, 0x1Du);
  EXPECT_EQ(Bytes(cert.CertEncoded), der);
  EXPECT_EQ(cert.CertHash.len, 32u);
  const TCertInfo present = ciSerialNumber | ciIssuer | ciSubject | ciExtKeyUsage | ciKeyId | ciCertEncoded | ciCertHash | ciAlgorithm;
  // Masking checks that the listed parts are present and tolerates further ones, unlike the exact
  // comparison for Bob below.
  EXPECT_EQ(cert.Fields & present, present);
  ASSERT_EQ(cert.ExtKeyUsageNum, 2);
  EXPECT_STREQ(cert.ExtKeyUsage[1], "1.3.6.1.5.5.7.3.4");
  const QString text = ToString(cert);
  EXPECT_TRUE(text.startsWith("Subject=CN=Alice Trader,O=First Firm,INN=7701234567; Issuer=CN=Stand-in CA,O=Stand-in; "
                              "SerialNumber=0123456789ABCDEF; Algorithm=RSA; NotBefore="))
      << text.toStdString();
  EXPECT_TRUE(text.contains("ExtKeyUsage=1.3.6.1.5.5.7.3.2,1.3.6.1.5.5.7.3.4; CertEncoded=")) << text.toStdString();
  fApi->VCERT_FreeCert()(nullptr, &cert);
  // VCERT_FreeCert must also clear the record, so that no pointer to released strings is left in
  // it.
  EXPECT_EQ(cert.Subject, nullptr);

  // Bob's EC key is reported under the national family's name.
  TCertificate bob{};
  const QByteArray bobDer = CertDer("bob");
  TMemBlk bobBlock = View(bobDer);
  ASSERT_EQ(fApi->VCERT_ParseCert()(nullptr, &bobBlock, ciAlgorithm | ciSubject, &bob), 0u);
  EXPECT_STREQ(bob.Algorithm, "GOST R 34.10-2012 (256 bit)");
  // With two parts requested, the record must report exactly those two and nothing extra.
  EXPECT_EQ(bob.Fields, TCertInfo(ciAlgorithm | ciSubject));
  fApi->VCERT_FreeCert()(nullptr, &bob);
}

// Alice signs through the binding and the command line tool verifies against the CA. The same
// command is then run on altered content, to show that success depended on the data.
TEST_F(VcertStandin, DetachedSignatureVerifiesWithTheCommandLine) {
  void* alice = Open("alice");
  const QByteArray data("Order 42: buy 100 at 12.50\r\n");
  TSignParams params{8, nullptr};  // with the signer's certificate
  TMemBlk in = View(data), addTo{}, out{};
  ASSERT_EQ(fApi->VCERT_CmsBlkDetSignMem()(alice, &params, &in, &addTo, &out), 0u);
  WriteAll(Folder("alice") + "/data.bin", data);
  WriteAll(Folder("alice") + "/data.sig", Bytes(out));
  Free(out);
  // The -binary option keeps the tool from converting line endings, which would change the signed
  // bytes, and "-purpose any" lifts the check of the certificate's purpose. The list names files
  // rather than content, so it can be reused after data.bin is rewritten.
  const QStringList verify{"cms", "-verify", "-binary", "-inform", "DER", "-in", Folder("alice") + "/data.sig",
                           "-content", Folder("alice") + "/data.bin", "-CAfile", Folder("ca") + "/ca.pem", "-purpose",
                           "any", "-out", "/dev/null"};
  EXPECT_TRUE(OpenSsl(verify));
  // One digit changes, 100 to 900, and the length stays the same, so the failure must come from
  // the content.
  WriteAll(Folder("alice") + "/data.bin", "Order 42: buy 900 at 12.50\r\n");
  EXPECT_FALSE(OpenSsl(verify));
}

TEST_F(VcertStandin, CommandLineSignatureVerifiesThroughTheStandIn) {
  void* bob = Open("bob");
  const QByteArray data("settlement report\n");
  WriteAll(Folder("bob") + "/report.txt", data);
  // The tool leaves the content out of its signature unless told otherwise, which is why the
  // verify call below takes data and signature as separate blocks.
  ASSERT_TRUE(OpenSsl({"cms", "-sign", "-binary", "-outform", "DER", "-in", Folder("bob") + "/report.txt", "-signer",
                       Folder("alice") + "/cert.pem", "-inkey", Folder("alice") + "/key.pem", "-out",
                       Folder("bob") + "/report.sig"}));
  const QByteArray signature = ReadAll(Folder("bob") + "/report.sig");
  struct Case {
    QByteArray data;
    TVcertStatus status;
  };
  // The same signature is checked against the original and an altered text. A mismatch must still
  // fill in the signer's record, so the checks below apply to both rows.
  const Case cases[] = {{data, 0}, {"settlement report, altered\n", kBadSignature}};
  for (const Case& c : cases) {
    TVerifyParams params{};
    params.Flag = 0x808;
    params.Info = kAllCertInfo;
    TMemBlk in = View(c.data), cms = View(signature), cmsOut{};
    TVerifyResult result{};
    EXPECT_EQ(fApi->VCERT_CmsBlkDetVerifyMem()(bob, &params, &in, &cms, &cmsOut, &result), c.status);
    // Fatal because the lines below index the first signer.
    ASSERT_EQ(result.SignNum, 1);
    EXPECT_EQ(result.Signs[0].Status, c.status);
    ASSERT_NE(result.Signs[0].Cert, nullptr);
    EXPECT_STREQ(result.Signs[0].Cert->Subject, "CN=Alice Trader,O=First Firm,INN=7701234567");
    EXPECT_NE(result.Signs[0].Time, 0);
    // The status is printed as eight lowercase hex digits padded with zeros: 0x00000000 for the
    // good row and 0xe0700019 for the bad one.
    EXPECT_TRUE(ToString(result).startsWith(QStringLiteral("SignNum=1; [Status=0x%1; Time=")
                                                .arg(c.status, 8, 16, QChar(u'0'))))
        << ToString(result).toStdString();
    // The result is released for the failed verification too, since it holds the signer's
    // certificate there as well.
    fApi->VCERT_FreeVerifyResult()(bob, &result);
  }
}

// Encrypted data is passed in both directions between the binding and the tool, using the CMS
// functions and the older pair in turn. The last part checks that a context without the
// recipient's key is refused.
TEST_F(VcertStandin, EnvelopedDataRoundTripsBothWays) {
  void* alice = Open("alice");
  void* bob = Open("bob");
  const QByteArray data("private message for Bob");
  // Bob's certificate as the provider's record, the receiver of Alice's data.
  TCertificate bobCert{};
  const QByteArray bobDer = CertDer("bob");
  TMemBlk bobBlock = View(bobDer);
  ASSERT_EQ(fApi->VCERT_ParseCert()(alice, &bobBlock, kAllCertInfo, &bobCert), 0u);

  // Stand-in to the command line, with both interface generations.
  for (auto encrypt : {fApi->VCERT_CmsBlkEncryptMem(), fApi->VCERT_EncryptMem()}) {
    // The parameters name one receiver and point to Bob's record, so that record must stay valid
    // until the last encryption in this test.
    TEncryptParams params{0, nullptr, 1, &bobCert};
    TMemBlk in = View(data), out{};
    ASSERT_EQ(encrypt(alice, &params, &in, &out), 0u);
    WriteAll(Folder("bob") + "/in.p7m", Bytes(out));
    Free(out);
    // Declared inside the loop so that the output of the first function cannot satisfy the check
    // of the second.
    QByteArray plain;
    EXPECT_TRUE(OpenSsl({"cms", "-decrypt", "-binary", "-inform", "DER", "-in", Folder("bob") + "/in.p7m", "-recip",
                         Folder("bob") + "/cert.pem", "-inkey", Folder("bob") + "/key.pem"},
                        &plain));
    EXPECT_EQ(plain, data);
  }

  // The command line to the stand-in, for Bob (EC) and for Alice (RSA).
  struct Case {
    const char* recipient;
    void* ctx;
  };
  // Two recipients cover both key types, as an EC and an RSA key recover the content key by
  // different means.
  for (const Case& c : {Case{"bob", bob}, Case{"alice", alice}}) {
    SCOPED_TRACE(c.recipient);
    WriteAll(Folder(c.recipient) + "/plain.txt", data);
    ASSERT_TRUE(OpenSsl({"cms", "-encrypt", "-binary", "-aes256", "-outform", "DER", "-in", Folder(c.recipient) + "/plain.txt",
                         "-out", Folder(c.recipient) + "/cli.p7m", Folder(c.recipient) + "/cert.pem"}));
    const QByteArray enveloped = ReadAll(Folder(c.recipient) + "/cli.p7m");
    // Both functions have the same signature and must open the same message, with no trace of
    // which generation was used.
    for (auto decrypt : {fApi->VCERT_CmsBlkDecryptMem(), fApi->VCERT_DecryptMem()}) {
      TDecryptParams params{0, nullptr, kAllCertInfo};
      TMemBlk in = View(enveloped), out{};
      TDecryptResult result{};
      ASSERT_EQ(decrypt(c.ctx, &params, &in, &out, &result), 0u);
      EXPECT_EQ(Bytes(out), data);
      // The tool only encrypted the message and did not sign it, so there is no sender to report.
      // ResultRecordsReadAsText covers the signed case.
      EXPECT_EQ(ToString(result), QStringLiteral("Sender=none"));
      Free(out);
      fApi->VCERT_FreeDecryptResult()(c.ctx, &result);
    }
  }

  // Data for Bob does not open with Alice's key.
  TEncryptParams params{0, nullptr, 1, &bobCert};
  TMemBlk in = View(data), out{}, plain{};
  ASSERT_EQ(fApi->VCERT_CmsBlkEncryptMem()(alice, &params, &in, &out), 0u);
  TDecryptParams decrypt{0, nullptr, kAllCertInfo};
  TDecryptResult result{};
  // Alice made this message herself but named just Bob as its receiver, so her own context cannot
  // open it.
  EXPECT_EQ(fApi->VCERT_CmsBlkDecryptMem()(alice, &decrypt, &out, &plain, &result), 0xE0700023u);
  Free(out);
  fApi->VCERT_FreeCert()(alice, &bobCert);
}

TEST_F(VcertStandin, HashesAndRandomBytes) {
  void* alice = Open("alice");
  const QByteArray abc("abc");
  TMemBlk in = View(abc), hash{}, blkHash{};
  ASSERT_EQ(fApi->VCERT_HashMem()(alice, &in, &hash), 0u);
  ASSERT_EQ(fApi->VCERT_BlkHashMem()(alice, "", &in, &blkHash), 0u);
  // The SHA-256 digest of "abc", which fixes the algorithm; the block variant is then compared
  // with this result.
  EXPECT_EQ(Bytes(hash).toHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(Bytes(blkHash), Bytes(hash));
  Free(hash);
  Free(blkHash);
  // A caller's block too small for the hash is refused, not overrun.
  uint8_t small[8] = {};
  // A block with a buffer is taken as the caller's storage, where an empty one lets the provider
  // allocate. Here 8 bytes are offered for a 32-byte digest.
  TMemBlk tooSmall{};
  tooSmall.CreateFrom(small, sizeof(small));
  EXPECT_EQ(fApi->VCERT_HashMem()(alice, &in, &tooSmall), 0xE0700021u);

  TMemBlk first{}, second{};
  ASSERT_EQ(fApi->VCERT_GenRandom()(alice, 32, &first), 0u);
  ASSERT_EQ(fApi->VCERT_GenRandom()(alice, 32, &second), 0u);
  EXPECT_EQ(first.len, 32u);
  // Two equal runs of 32 random bytes are too unlikely to cause a false failure, while a constant
  // generator would be caught.
  EXPECT_NE(Bytes(first), Bytes(second));
  Free(first);
  Free(second);
}

TEST_F(VcertStandin, FailureLeavesTextAndErrorLines) {
  void* alice = Open("alice");
  const QByteArray garbage("not a certificate");
  TMemBlk in = View(garbage);
  TCertificate cert{};
  const TVcertStatus status = fApi->VCERT_ParseCert()(alice, &in, kAllCertInfo, &cert);
  EXPECT_EQ(status, 0xE0700011u);
  EXPECT_EQ(fApi->VCERT_GetErrorText(status), QStringLiteral("Certificate cannot be decoded"));
  QStringList lines;
  // Each call hands out one entry and removes it, and a non-zero status marks the end. The blocks
  // are declared inside the loop because each entry brings its own memory, which has to be freed.
  for (;;) {
    TMemBlk error{}, file{}, data{};
    uint32_t line = 0;
    if (fApi->VCERT_GetErrorLineEx()(alice, &error, &file, &line, &data) != 0) break;
    lines << QStringLiteral("%1(%2): %3").arg(file.ToString()).arg(line).arg(error.ToString());
    Free(error);
    Free(file);
    Free(data);
  }
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith("standin_core.cpp(")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("): Certificate cannot be decoded"));
  // The next call starts with an empty stack.
  TMemBlk hash{};
  // Any bytes can be hashed, so the input that failed to parse now serves for a call that
  // succeeds.
  ASSERT_EQ(fApi->VCERT_HashMem()(alice, &in, &hash), 0u);
  Free(hash);
  TMemBlk error{}, file{}, data{};
  uint32_t line = 0;
  EXPECT_NE(fApi->VCERT_GetErrorLineEx()(alice, &error, &file, &line, &data), 0u);
}

TEST_F(VcertStandin, UncalledEntryPointsAreNotSupported) {
  // The four share one function type, which is what lets them stand in a single list. Each must be
  // bound and callable, and must answer with a status instead of failing in some other way.
  for (auto fn : {fApi->VCERT_AllocMem(), fApi->VCERT_Match(), fApi->VCERT_CreateSession(), fApi->VCERT_Ctrl()}) {
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fApi->VCERT_GetErrorText(fn(nullptr)), QStringLiteral("Function is not supported"));
  }
}

TEST_F(VcertStandin, LocalInitialisationFailsOnceWhenAsked) {
  // Looked up in the same library file the binding uses, so that the request reaches the instance
  // that will be called.
  auto failNext = vcert_standin_symbol<TVcertStandinFailNextInitialize>(VariantLibrary("full").toLocal8Bit().constData(),
                                                                        "vcert_standin_fail_next_initialize");
  ASSERT_NE(failNext, nullptr);
  // The requested status must come back unchanged from the next initialisation and apply to that
  // one alone: the identical second call below succeeds.
  failNext(0xE070002D);
  const QByteArray pse = ("pse://signed/" + Folder("alice") + "/local.pse").toLocal8Bit();
  TLocalParam params{sizeof(TLocalParam), 0, const_cast<char*>(pse.constData()), nullptr, nullptr, nullptr};
  void* ctx = nullptr;
  EXPECT_EQ(fApi->VCERT_InitializeEx()(kVcertCryptLocal, &params, &ctx), 0xE070002Du);
  EXPECT_EQ(ctx, nullptr);
  EXPECT_EQ(fApi->VCERT_InitializeEx()(kVcertCryptLocal, &params, &ctx), 0u);
  // Handed to the list so that TearDown releases it, as this test does not go through Open.
  fContexts.push_back(ctx);
  // A store that does not exist.
  const QByteArray missing = ("pse://signed/" + Folder("nobody") + "/local.pse").toLocal8Bit();
  // Just the pointer is replaced; the array behind it is a named variable so that it lasts through
  // the call.
  params.pse = const_cast<char*>(missing.constData());
  void* none = nullptr;
  EXPECT_EQ(fApi->VCERT_InitializeEx()(kVcertCryptLocal, &params, &none), 0xE0700030u);
}

// Alice's context is the server, Bob's the client. The handshake alternates between them: each
// message produced by one side is the input of the other's next step, and the fifth step only
// consumes msg4.
TEST_F(VcertStandin, SecureChannelCarriesTrafficBothWays) {
  void* server = Open("alice");
  void* client = Open("bob");
  void* s = nullptr;
  void* c = nullptr;
  // The second argument chooses the side: 1 for the server, 0 for the client.
  ASSERT_EQ(fApi->VCERT_CreateConnection(server, 1, &s), 0u);
  ASSERT_EQ(fApi->VCERT_CreateConnection(client, 0, &c), 0u);
  TCertificate none{};  // no server certificate named: the client's store decides
  TMemBlk msg1{}, msg2{}, msg3{}, msg4{};
  ASSERT_EQ(fApi->VCERT_ClientStep1()(client, c, &none, &msg1), 0u);
  // Steps on the wrong side are refused.
  TMemBlk wrong{};
  // The client's connection must survive this refusal, since the handshake goes on with the same
  // connection and the same msg1.
  EXPECT_EQ(fApi->VCERT_ServerStep2()(client, c, &msg1, &wrong), 0xE0700040u);
  ASSERT_EQ(fApi->VCERT_ServerStep2()(server, s, &msg1, &msg2), 0u);
  ASSERT_EQ(fApi->VCERT_ClientStep3()(client, c, &msg2, &msg3), 0u);
  ASSERT_EQ(fApi->VCERT_ServerStep4()(server, s, &msg3, &msg4), 0u);
  ASSERT_EQ(fApi->VCERT_ClientStep5()(client, c, &msg4), 0u);
  for (TMemBlk* m : {&msg1, &msg2, &msg3, &msg4}) Free(*m);

  struct Case {
    void* fromCtx;
    void* from;
    void* toCtx;
    void* to;
    QByteArray text;
  };
  // Traffic runs from client to server, back, and to the server again, so the server's connection
  // receives two messages in sequence. The last text is empty and must still travel as a valid
  // message.
  const Case cases[] = {{client, c, server, s, "ORDER;SBER;B;100"}, {server, s, client, c, "REPLY;OK"},
                        {client, c, server, s, ""}};
  for (const Case& k : cases) {
    TMemBlk in = View(k.text), sealed{}, plain{};
    ASSERT_EQ(fApi->VCERT_ConnectionEncrypt()(k.fromCtx, k.from, &in, &sealed), 0u);
    // The sealed message must not show the text. Any byte array contains the empty one, so the
    // empty row is exempted.
    EXPECT_FALSE(Bytes(sealed).contains(k.text) && !k.text.isEmpty());
    ASSERT_EQ(fApi->VCERT_ConnectionDecrypt()(k.toCtx, k.to, &sealed, &plain), 0u);
    EXPECT_EQ(Bytes(plain), k.text);
    // Leaves an empty block for the repeated call below. The sealed message is kept until after
    // that call, which must refuse it; the later rows show that a refusal does not upset the
    // sequence.
    Free(plain);
    // The same message again is out of sequence.
    EXPECT_EQ(fApi->VCERT_ConnectionDecrypt()(k.toCtx, k.to, &sealed, &plain), 0xE0700042u);
    Free(sealed);
  }
  // Connections are freed before the contexts they were created on, which TearDown releases
  // afterwards.
  fApi->VCERT_FreeConnection()(server, s);
  fApi->VCERT_FreeConnection()(client, c);
}

// The client names Bob's certificate as the server it expects, while Alice's context answers. The
// first two steps succeed, and the client refuses in its third, when it has the server's reply.
TEST_F(VcertStandin, ClientRefusesAnotherServerThanTheOneNamed) {
  void* server = Open("alice");
  void* client = Open("bob");
  TCertificate expected{};
  const QByteArray bobDer = CertDer("bob");
  TMemBlk block = View(bobDer);
  ASSERT_EQ(fApi->VCERT_ParseCert()(client, &block, kAllCertInfo, &expected), 0u);
  void* s = nullptr;
  void* c = nullptr;
  ASSERT_EQ(fApi->VCERT_CreateConnection(server, 1, &s), 0u);
  ASSERT_EQ(fApi->VCERT_CreateConnection(client, 0, &c), 0u);
  TMemBlk msg1{}, msg2{}, msg3{};
  ASSERT_EQ(fApi->VCERT_ClientStep1()(client, c, &expected, &msg1), 0u);
  ASSERT_EQ(fApi->VCERT_ServerStep2()(server, s, &msg1, &msg2), 0u);
  // No msg3 comes out of the refused step, so just the first two messages are freed below.
  EXPECT_EQ(fApi->VCERT_ClientStep3()(client, c, &msg2, &msg3), 0xE0700041u);
  Free(msg1);
  Free(msg2);
  fApi->VCERT_FreeCert()(client, &expected);
  fApi->VCERT_FreeConnection()(server, s);
  fApi->VCERT_FreeConnection()(client, c);
}

TEST_F(VcertStandin, ResultRecordsReadAsText) {
  void* alice = Open("alice");
  void* bob = Open("bob");
  const QByteArray data("signed and sealed");

  // Find: Bob's store knows its own certificate and the CA.
  TFindParams find{};
  // Fields tells which parts of the template count. The lower-case "bob broker" has to find
  // "CN=Bob Broker,O=Second Firm", so the subject is matched as a part of the name and without
  // regard to case.
  find.CertTemplate.Fields = ciSubject;
  char subject[] = "bob broker";
  find.CertTemplate.Subject = subject;
  find.Info = ciSubject | ciSerialNumber;
  TFindResult found{};
  ASSERT_EQ(fApi->VCERT_FindCert()(bob, &find, &found), 0u);
  // The CA's certificate is in the store too, but its subject does not match the template.
  ASSERT_EQ(found.Num, 1);
  EXPECT_TRUE(ToString(found).startsWith("Num=1; [Subject=CN=Bob Broker,O=Second Firm; SerialNumber="))
      << ToString(found).toStdString();
  TCertificate bobCert{};
  const QByteArray bobDer = CertDer("bob");
  TMemBlk bobBlock = View(bobDer);
  ASSERT_EQ(fApi->VCERT_ParseCert()(alice, &bobBlock, kAllCertInfo, &bobCert), 0u);
  // The strings inside the record go first, then the array that holds it; the other order would
  // read the record from released memory.
  fApi->VCERT_FreeCert()(bob, &found.Certs[0]);
  fApi->VCERT_FreeMem()(bob, found.Certs);
  char nobody[] = "nobody";
  find.CertTemplate.Subject = nobody;
  // Finding nothing is reported as an error status, not as success with a count of zero.
  EXPECT_EQ(fApi->VCERT_FindCert()(bob, &find, &found), 0xE0700046u);

  // Signed and encrypted by Alice, opened and checked by Bob: the sender is Alice.
  TSignParams sign{8, nullptr};
  TEncryptParams encrypt{0, nullptr, 1, &bobCert};
  TMemBlk in = View(data), sealed{}, plain{};
  // One call signs with Alice's key and encrypts for Bob; the combined call below undoes both and
  // returns the sender and the signatures in separate results, each with its own release function.
  ASSERT_EQ(fApi->VCERT_SignAndEncryptMem()(alice, &sign, &encrypt, &in, &sealed), 0u);
  TDecryptParams decrypt{0, nullptr, ciSubject};
  TVerifyParams verify{};
  verify.Flag = 0x80C;
  verify.nSignToDelete = -1;
  TDecryptResult sender{};
  TVerifyResult signatures{};
  ASSERT_EQ(fApi->VCERT_DecryptAndVerifyMem()(bob, &decrypt, &verify, &sealed, &plain, &sender, &signatures), 0u);
  EXPECT_EQ(Bytes(plain), data);
  // Just the subject was requested for the sender, so the text goes straight from Subject to
  // NotBefore without issuer, serial number or algorithm. The validity and the key usage, 0x1d as
  // in Alice's store, are printed all the same.
  EXPECT_TRUE(ToString(sender).startsWith("Sender=[Subject=CN=Alice Trader,O=First Firm,INN=7701234567; NotBefore="))
      << ToString(sender).toStdString();
  EXPECT_TRUE(ToString(sender).endsWith("; KeyUsage=0x1d]")) << ToString(sender).toStdString();
  fApi->VCERT_FreeDecryptResult()(bob, &sender);
  fApi->VCERT_FreeVerifyResult()(bob, &signatures);
  Free(plain);

  // What the enveloped data says of its recipients, in both generations' records.
  TEncryptedInfoResult info{};
  ASSERT_EQ(fApi->VCERT_EncryptedInfoMem()(bob, &sealed, &info), 0u);
  // The serial number is taken from Bob's parsed record, which is why that record is kept to the
  // end of the test.
  EXPECT_EQ(ToString(info), QStringLiteral("InfoType=1; Recipients=1; [Issuer=CN=Stand-in CA,O=Stand-in; SerialNumber=%1]")
                                .arg(QLatin1String(bobCert.SerialNumber)));
  fApi->VCERT_FreeEncryptedInfoResult()(bob, &info);
  TCmsMsgInf msg{};
  ASSERT_EQ(fApi->VCERT_CmsBlkMsgInfMem()(bob, &sealed, &msg, 0), 0u);
  // Both record types describe the same recipient, but this one puts a comma between issuer and
  // serial number where the other has a semicolon.
  EXPECT_EQ(ToString(msg), QStringLiteral("Type=2; Recipients=1; [Issuer=CN=Stand-in CA,O=Stand-in, SerialNumber=%1]")
                               .arg(QLatin1String(bobCert.SerialNumber)));
  fApi->VCERT_CmsFreeMsgInf()(bob, &msg);
  Free(sealed);

  // An attached signature's signers.
  TMemBlk signedData{};
  // The sign parameters and the input block from the first part are reused, this time without
  // encryption.
  ASSERT_EQ(fApi->VCERT_CmsBlkAttSignMem()(alice, &sign, &in, &signedData), 0u);
  TSignedInfoResult signedInfo{};
  ASSERT_EQ(fApi->VCERT_SignedInfoMem()(bob, &signedData, &signedInfo), 0u);
  EXPECT_TRUE(ToString(signedInfo).startsWith("InfoType=1; SignNum=1; [Time=")) << ToString(signedInfo).toStdString();
  EXPECT_TRUE(ToString(signedInfo).endsWith("; Issuer=CN=Stand-in CA,O=Stand-in; SerialNumber=0123456789ABCDEF]"));
  fApi->VCERT_FreeSignedInfoResult()(bob, &signedInfo);
  ASSERT_EQ(fApi->VCERT_CmsBlkMsgInfMem()(bob, &signedData, &msg, 0), 0u);
  // Type is 1 for signed data and was 2 for enveloped data. The record was released after its
  // first use, so it can be filled again.
  EXPECT_EQ(ToString(msg), QStringLiteral("Type=1; Signers=1; [Issuer=CN=Stand-in CA,O=Stand-in, SerialNumber="
                                          "0123456789ABCDEF, DigestAlg=SHA256]"));
  fApi->VCERT_CmsFreeMsgInf()(bob, &msg);
  // Plain bytes are not a CMS message.
  EXPECT_EQ(fApi->VCERT_CmsBlkMsgInfMem()(bob, &in, &msg, 0), 0xE070000Fu);
  // The two generations report the same unusable input with different statuses, so they cannot
  // share one expected value.
  EXPECT_EQ(fApi->VCERT_SignedInfoMem()(bob, &in, &signedInfo), 0xE070001Au);
  Free(signedData);

  TCertId id{};
  // ChoiceType selects which member of the identifier is in use, and the text shows that one
  // alone.
  id.ChoiceType = idAlias;
  char alias[] = "session";
  id.Alias = alias;
  EXPECT_EQ(ToString(id), QStringLiteral("Alias=session"));
  fApi->VCERT_FreeCert()(alice, &bobCert);
}

}  // namespace
