// The crypto provider through the stand-in: which interface generation a
// library gives, local and remote contexts, sign/verify/encrypt/decrypt round
// trips on files and memory in both generations, and the errors the program
// raises itself.
#include "connection/library/validata_provider.h"

#include <gtest/gtest.h>

#include "connection/library/validata_test_support.h"

namespace {

using namespace connection;
using namespace validatatest;

// Adds nothing to the shared fixture; the name of its own gives these tests a separate suite.
class ValidataProvider : public ValidataFixture {};

// The two interface generations over the library that offers both.
const TValidataProviderClass kBothGenerations[] = {TValidataProviderClass::V5, TValidataProviderClass::V6};
// Anything but V5 reads as "V6", Any included, so this fits only the entries of kBothGenerations.
const char* GenerationName(TValidataProviderClass Class) { return Class == TValidataProviderClass::V5 ? "V5" : "V6"; }

// The requested class is a wish that the library can overrule: "simple-only" asked for V6 still
// gives V5, and "cms-only" asked for V5 gives V6. Only "full" follows the request, and there Any
// means V6.
TEST_F(ValidataProvider, LibraryAndRequestedClassChooseTheGeneration) {
  struct Case {
    const char* variant;
    TValidataProviderClass asked;
    bool v6;
    TValidataExtensions extensions;
  } cases[] = {
      {"full", TValidataProviderClass::V5, false, {vexApiVersion5, vexApiVersion6}},
      {"full", TValidataProviderClass::Any, true, {vexApiVersion5, vexApiVersion6}},
      {"full", TValidataProviderClass::V6, true, {vexApiVersion5, vexApiVersion6}},
      {"simple-only", TValidataProviderClass::V6, false, {vexApiVersion5, vexSecureChannel}},
      {"cms-only", TValidataProviderClass::V5, true, {vexApiVersion6}},
  };
  for (const Case& c : cases) {
    // The root has to be in place before Open, which creates the context over this variant's
    // library. Being declared first, the guard is also destroyed after cp.
    vcerttest::ProviderRootGuard root(vcerttest::VariantRoot(QString::fromLatin1(c.variant)));
    auto cp = Open("alice", c.asked);
    EXPECT_EQ(cp->IsV6(), c.v6) << c.variant;
    EXPECT_EQ(cp->Extensions(), c.extensions) << c.variant;
    EXPECT_TRUE(cp->LocalMode());
    EXPECT_EQ(cp->PSEPath(), QStringLiteral("pse://signed/") + Stores::Get().Folder("alice") + "/local.pse");
  }
}

// Alice makes each message and bob reads it, once per generation, with fresh contexts each time.
// Every block is freed by the context that filled it, as the two have separate providers.
TEST_F(ValidataProvider, MemoryRoundTripsInBothGenerations) {
  const QByteArray data("order 42: buy 100 at 10.5");
  for (TValidataProviderClass generation : kBothGenerations) {
    SCOPED_TRACE(GenerationName(generation));
    auto alice = Open("alice", generation);
    auto bob = Open("bob", generation);
    const TMemBlk input = ViewOf(data);

    // Attached signature, verified and taken off again.
    TMemBlk signedMem{};
    // The fourth argument chooses the form: false puts the data inside the signed message, true,
    // as for the detached block below, leaves it out.
    alice->SignMem(true, input, signedMem, false, nullptr, true);
    std::unique_ptr<TValidataSignatures> signatures;
    EXPECT_TRUE(bob->VerifyMem(signatures, signedMem, nullptr, false));
    ASSERT_EQ(signatures->Count(), 1);
    EXPECT_EQ(signatures->GetSignature(0)->Status(), 0u);
    ASSERT_NE(signatures->GetSignature(0)->Certificate(), nullptr);
    EXPECT_EQ(signatures->GetSignature(0)->Certificate()->Subject(), alice->SessionCertificate()->Subject());
    TMemBlk unsignedMem{};
    // With true as the last argument the third one is an output that receives the content. The
    // call above passes null there because it needs only the verdict.
    EXPECT_TRUE(bob->VerifyMem(signatures, signedMem, &unsignedMem, true));
    EXPECT_EQ(BlockBytes(unsignedMem), data);
    bob->FreeMemBlk(unsignedMem);
    // Freeing also clears the pointer, so a released block reads as empty.
    EXPECT_EQ(unsignedMem.buf, nullptr);

    // Detached signature with its data.
    TMemBlk detached{};
    alice->SignMem(true, input, detached, true, nullptr, true);
    // For a detached signature the third argument carries the signed data in, with false as the
    // last argument. It is not a const pointer, so a copy of the block is passed in place of
    // input.
    TMemBlk dataBlock = input;
    EXPECT_TRUE(bob->VerifyMem(signatures, detached, &dataBlock, false));
    // This is the third verification into the same holder and the count is still 1: each call
    // replaces the list and does not append to it.
    EXPECT_EQ(signatures->Count(), 1);

    // A changed byte: false, with the signature's status.
    QByteArray tampered = BlockBytes(signedMem);
    // Turns "buy" into "suy" inside the message. The search works because an attached signature
    // keeps its content readable; the result is a broken signature in a message that can still be
    // parsed.
    tampered[tampered.indexOf("buy")] = 's';
    EXPECT_FALSE(bob->VerifyMem(signatures, ViewOf(tampered), nullptr, false));
    // A false result still comes with the list of signatures, so the caller can look up which one
    // failed and why.
    ASSERT_EQ(signatures->Count(), 1);
    EXPECT_EQ(signatures->GetSignature(0)->Status(), kVcertBadSignature);
    EXPECT_FALSE(signatures->GetSignature(0)->StatusStr().isEmpty());
    alice->FreeMemBlk(signedMem);
    alice->FreeMemBlk(detached);

    // Encrypted to bob, who decrypts it; alice cannot.
    TValidataCertificates receivers;
    // Bob's certificate is rebuilt from its encoded form under alice's context, since she is the
    // one who encrypts with it. The list takes the new object; nothing here deletes it.
    receivers.Add(new TValidataCertificate(alice.get(), bob->SessionCertificate()->CertEncoded()));
    TMemBlk encrypted{};
    alice->EncryptMem(true, input, encrypted, receivers);
    EXPECT_TRUE(bob->IsEncryptedMem(encrypted, nullptr, nullptr));
    // The two kinds of message are told apart: an encrypted one does not pass for a signed one.
    EXPECT_FALSE(bob->IsSignedMem(encrypted));
    TMemBlk decrypted{};
    std::unique_ptr<TValidataCertificate> sender;
    bob->DecryptMem(encrypted, decrypted, &sender);
    EXPECT_EQ(BlockBytes(decrypted), data);
    bob->FreeMemBlk(decrypted);
    TMemBlk none{};
    // Alice made this message but is not among its receivers. Whoever has to read back an
    // encrypted message must be listed as a receiver too.
    EXPECT_THROW(alice->DecryptMem(encrypted, none, nullptr), EValidataError);
    alice->FreeMemBlk(encrypted);

    // Signed and encrypted in one step (without the signer's certificate,
    // which bob's store must know), then decrypted and verified.
    bob->AddCertificate(*alice->SessionCertificate());
    TMemBlk coded{};
    alice->SignAndEncryptMem(true, input, coded, receivers);
    TMemBlk plain{};
    EXPECT_TRUE(bob->DecryptAndVerifyMem(coded, plain, nullptr, signatures));
    EXPECT_EQ(BlockBytes(plain), data);
    EXPECT_EQ(signatures->Count(), 1);
    bob->FreeMemBlk(plain);
    alice->FreeMemBlk(coded);
  }
}

TEST_F(ValidataProvider, FileRoundTripsInBothGenerations) {
  const QByteArray data("settlement report\n");
  // The plain file is written once and serves both generations; the other files have the same
  // names in each pass, so the V6 pass writes over those of V5.
  const QString plainFile = Temp("report.txt");
  WriteFile(plainFile, data);
  for (TValidataProviderClass generation : kBothGenerations) {
    SCOPED_TRACE(GenerationName(generation));
    auto alice = Open("alice", generation);
    auto bob = Open("bob", generation);

    alice->SignFile(true, plainFile, Temp("report.sig"), false, QString(), true);
    EXPECT_TRUE(bob->IsSignedFile(Temp("report.sig")));
    EXPECT_FALSE(bob->IsSignedFile(plainFile));
    std::unique_ptr<TValidataSignatures> signatures;
    // With true as the last argument the second path is where the content is written. In the
    // detached check below, the same argument with false names the data file to be read.
    EXPECT_TRUE(bob->VerifyFile(signatures, Temp("report.sig"), Temp("report.out"), true));
    EXPECT_EQ(ReadFile(Temp("report.out")), data);
    EXPECT_EQ(signatures->Count(), 1);

    alice->SignFile(true, plainFile, Temp("report.p7s"), true, QString(), true);
    EXPECT_TRUE(bob->VerifyFile(signatures, Temp("report.p7s"), plainFile, false));
    // One letter o becomes the digit 0, so the file has the same length as the signed one and
    // differs only in content.
    WriteFile(Temp("changed.txt"), "settlement rep0rt\n");
    EXPECT_FALSE(bob->VerifyFile(signatures, Temp("report.p7s"), Temp("changed.txt"), false));
    ASSERT_EQ(signatures->Count(), 1);
    EXPECT_EQ(signatures->GetSignature(0)->Status(), kVcertBadSignature);

    // This receiver list holds a plain pointer to bob's own session certificate, where the memory
    // test passes a list of certificates built for alice. Bob's context must stay open as long as
    // the list is used.
    const TValidataCryptoProvider::TReceivers receivers{bob->SessionCertificate()};
    alice->EncryptFile(true, plainFile, Temp("report.enc"), receivers);
    EXPECT_FALSE(bob->IsEncryptedFile(plainFile, nullptr, nullptr));
    TValidataCertificates recipients;
    // The recipients are read from the message without decrypting it. Bob finds himself by issuer
    // and serial number, because the listed certificate is a different object from his session's.
    EXPECT_TRUE(bob->IsEncryptedFile(Temp("report.enc"), nullptr, &recipients));
    ASSERT_EQ(recipients.Count(), 1);
    EXPECT_TRUE(recipients.GetCertificate(0)->SameIssuerAndSerial(*bob->SessionCertificate()));
    bob->DecryptFile(Temp("report.enc"), Temp("report.dec"), nullptr);
    EXPECT_EQ(ReadFile(Temp("report.dec")), data);

    // A message signed and encrypted in one step does not bring the signer's certificate along, so
    // without this line bob would have nothing to verify the signature with.
    bob->AddCertificate(*alice->SessionCertificate());
    alice->SignAndEncryptFile(true, plainFile, Temp("report.coded"), receivers);
    EXPECT_TRUE(bob->DecryptAndVerifyFile(Temp("report.coded"), Temp("report.plain"), nullptr, signatures));
    EXPECT_EQ(ReadFile(Temp("report.plain")), data);
    EXPECT_EQ(signatures->Count(), 1);

    // Hashes agree between the generations' entry points and memory and file.
    TMemBlk fileHash{}, memHash{};
    alice->HashFile(plainFile, fileHash);
    alice->HashMem(ViewOf(data), memHash);
    // The file and its bytes in memory are hashed by different calls and must give the same 32
    // bytes.
    EXPECT_EQ(BlockBytes(fileHash), BlockBytes(memHash));
    EXPECT_EQ(fileHash.len, 32u);
    alice->FreeMemBlk(fileHash);
    alice->FreeMemBlk(memHash);
  }
}

TEST_F(ValidataProvider, RecipientsOutsideTheStoresAreNamedByIssuerAndSerial) {
  for (TValidataProviderClass generation : kBothGenerations) {
    SCOPED_TRACE(GenerationName(generation));
    auto alice = Open("alice", generation);
    auto carol = Open("carol", generation);
    // Alice encrypts to herself alone, so carol neither can open the message nor has the
    // receiver's certificate in her stores.
    const TValidataCryptoProvider::TReceivers receivers{alice->SessionCertificate()};
    TMemBlk encrypted{};
    alice->EncryptMem(true, ViewOf("for alice only"), encrypted, receivers);
    TValidataCertificates recipients;
    std::unique_ptr<TValidataCertificate> sender;
    // Carol learns that the message is encrypted, and for whom, without being a receiver. The
    // sender stays null here, so callers must check it before use.
    EXPECT_TRUE(carol->IsEncryptedMem(encrypted, &sender, &recipients));
    EXPECT_EQ(sender, nullptr);
    ASSERT_EQ(recipients.Count(), 1);
    TValidataCertificate* named = recipients.GetCertificate(0);
    // A recipient that is in no store comes back as a certificate without a provider. It can be
    // compared by issuer and serial, but a caller must not count on CryptoProvider() being set.
    EXPECT_EQ(named->CryptoProvider(), nullptr);
    EXPECT_TRUE(named->SameIssuerAndSerial(*alice->SessionCertificate()));
    alice->FreeMemBlk(encrypted);
  }
}

// Alice's signature is detached, so the data is passed separately to the signing, to the joint
// call and to the final check.
TEST_F(ValidataProvider, VerifyAndSignAddsASignature) {
  auto alice = Open("alice", TValidataProviderClass::V5);
  auto bob = Open("bob", TValidataProviderClass::V5);
  const QByteArray data("contract");
  TMemBlk signedByAlice{};
  alice->SignMem(true, ViewOf(data), signedByAlice, true, nullptr, true);
  TMemBlk both{};
  std::unique_ptr<TValidataSignatures> signatures;
  bob->VerifyAndSignMem(signatures, true, ViewOf(data), both, &signedByAlice);
  // The list returned here holds the signatures that were verified, before bob's own is added: 1.
  // The verification of the new block below then finds both: 2.
  EXPECT_EQ(signatures->Count(), 1);
  TMemBlk dataBlock = ViewOf(data);
  EXPECT_TRUE(bob->VerifyMem(signatures, both, &dataBlock, false));
  EXPECT_EQ(signatures->Count(), 2);
  alice->FreeMemBlk(signedByAlice);
  bob->FreeMemBlk(both);
}

TEST_F(ValidataProvider, OwnErrorsCarryTheirTextsAndCodes) {
  auto alice = Open("alice");
  const QByteArray data("0123456789");
  const TMemBlk input = ViewOf(data);
  // The room is exactly as long as the input, 10 bytes for 10 bytes. The output block has to be
  // larger than the input, so an equal size is already refused.
  QByteArray room(data.size(), '\0');
  TMemBlk tooSmall = ViewOf(room);
  TValidataCertificates nobody;
  // A list with one null entry is not the same as an empty list: both give code 4, but each has
  // its own text.
  const TValidataCryptoProvider::TReceivers withNull{nullptr};
  const TValidataCryptoProvider::TReceivers self{alice->SessionCertificate()};
  struct Case {
    const char* what;
    std::function<void()> call;
    TVcertStatus code;
    const char* text;
    const char* source;
  } cases[] = {
      {"no receivers", [&] { TMemBlk out{}; alice->EncryptMem(true, input, out, nobody); }, 4,
       "Не заданы получатели зашифрованных данных", "TValidataCryptoProvider.PrepareEncrypt"},
      {"empty receiver", [&] { TMemBlk out{}; alice->EncryptMem(true, input, out, withNull); }, 4,
       "Не задан получатель зашифрованных данных", "TValidataCryptoProvider.PrepareEncrypt"},
      {"short output block", [&] { alice->EncryptMem(true, input, tooSmall, self); }, 7,
       "Выходной блок памяти должен быть либо равен nil, либо указывать на выделенную программой область памяти "
       "размером больше входного блока",
       "TValidataCryptoProvider.EncryptMem"},
      {"short signing block", [&] { alice->SignMem(true, input, tooSmall, false, nullptr, false); }, 7, nullptr,
       "TValidataCryptoProvider.SignMem"},
  };
  // A case without a text has only its code and source compared.
  for (const Case& c : cases) {
    const EValidataError e = RaisedBy(c.call);
    EXPECT_EQ(e.ErrorCode(), c.code) << c.what;
    if (c.text) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.text)) << c.what;
    }
    EXPECT_EQ(e.SourceName(), QLatin1String(c.source)) << c.what;
  }
  // The size is checked before anything is written: the caller's block still holds its zeros after
  // the refusals.
  EXPECT_EQ(room, QByteArray(data.size(), '\0'));
  // The same short block no longer gives code 7 when the first argument is false: that argument is
  // checked ahead of the block's size and raises an assertion error instead.
  EXPECT_THROW(alice->SignMem(false, input, tooSmall, false, nullptr, false), rtl::EAssertionFailed);
}

TEST_F(ValidataProvider, ProviderFailureCarriesStatusTextAndStack) {
  auto bob = Open("bob");
  TMemBlk out{};
  const QByteArray garbage("not an enveloped message");
  const EValidataError e = RaisedBy([&] { bob->DecryptMem(ViewOf(garbage), out, nullptr); });
  EXPECT_EQ(e.ErrorCode(), 0xE0700022u);
  EXPECT_EQ(e.SourceName(), QStringLiteral("VCERT_CmsBlkDecryptMem"));
  // The text is the library's own for this status, so the expected value is asked from the same
  // library and not spelled out.
  EXPECT_EQ(e.Message(), bob->Api().VCERT_GetErrorText(0xE0700022));
  EXPECT_TRUE(e.ErrorStack().contains(QStringLiteral("standin_cms.cpp("))) << e.ErrorStack().toStdString();
  // The stack has line breaks of its own; StackTrace puts the given separator in their place,
  // which makes it fit for a single line of a log.
  EXPECT_FALSE(e.StackTrace(QStringLiteral(" | ")).contains(u'\n'));
  // Nothing was allocated on failure, so there is no block to free.
  EXPECT_EQ(out.buf, nullptr);
}

TEST_F(ValidataProvider, CreateLocalFindsTheProfileAndNeverLogsThePin) {
  const QString alice = Stores::Get().Folder("alice");
  // CurSel=1 points to [Profile_1], Trading, so taking the first profile by mistake would show up
  // as "Other". The directory address stands in a section of its own, [store_2], while the other
  // stores are keys of the profile.
  WriteProfiles(("[Profile]\nCount=2\nCurSel=1\n[Profile_0]\nName=Other\nstore_0=pse://signed/nowhere/local.pse\n"
                 "[Profile_1]\nName=Trading\nstore_0=pse://signed/" + alice + "/local.pse\nstore_1=file://" + alice +
                 "/local.gdbm\n[store_2]\nname=ldap://directory\n")
                    .toUtf8());
  struct Case {
    const char* name;
    // "zpki:trading" tests the prefix and the letter case, "Trading" a name without prefix, and
    // "zpki:" a missing name, which needs vioUseCurrentProfile to be resolved through CurSel.
    TValidataInitOptions options;
  } cases[] = {{"zpki:trading", {}}, {"Trading", {}}, {"zpki:", {vioUseCurrentProfile}}};
  for (const Case& c : cases) {
    QStringList log;
    QString loaded;
    auto cp = TValidataCryptoProvider::CreateLocal(
        QString::fromLatin1(c.name), 0, [&](TValidataCryptoProvider*, const QString& Name) { loaded = Name; },
        [&](const QString& Line) { log << Line; }, TValidataCapabilities(), c.options);
    // However the profile was asked for, the context and the callback report the prefix with the
    // name as the file spells it.
    EXPECT_EQ(cp->ProfileName(), QStringLiteral("zpki:Trading")) << c.name;
    EXPECT_EQ(loaded, QStringLiteral("zpki:Trading")) << c.name;
    EXPECT_EQ(cp->LdapPath(), QStringLiteral("ldap://directory"));
    // The search compares whole lines, leading tabs included, so a change in the wording or indent
    // of the log breaks these checks.
    EXPECT_TRUE(log.contains(QStringLiteral("\t\tParams.PinCode=****"))) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("\t\t1. Profile=Trading")));
    EXPECT_TRUE(log.contains(QStringLiteral("\t\tVCERT_InitializeEx(CRYPT_LOCAL, Params, fContext): 0x0")));
  }
  // No LDAP with InitFlags 4.
  auto noLdap = TValidataCryptoProvider::CreateLocal(QStringLiteral("zpki:Trading"), 4, nullptr, nullptr,
                                                     TValidataCapabilities(), {});
  EXPECT_TRUE(noLdap->LdapPath().isEmpty());
}

TEST_F(ValidataProvider, CreateLocalOfAMissingProfileNamesIt) {
  // The file does hold a usable name, Trading, yet a profile asked for by name is not replaced by
  // another one. The error's source quotes the request, which tells the user which profile is
  // gone.
  WriteProfiles("[Profile]\nCount=1\n[Profile_0]\nName=Trading\nstore_0=pse://signed/x/local.pse\n");
  const EValidataError e = RaisedBy([] {
    TValidataCryptoProvider::CreateLocal(QStringLiteral("zpki:Gone"), 0, nullptr, nullptr, TValidataCapabilities(), {});
  });
  EXPECT_EQ(e.ErrorCode(), kVcertNoKeyStore);
  EXPECT_EQ(e.SourceName(), QStringLiteral("CryptoProvider.CreateLocal('zpki:Gone')"));
}

TEST_F(ValidataProvider, AnExpiredOwnCertificateIsNeverTheSessions) {
  const int64_t now = Stores::Now();
  // The times are in seconds, 86400 to a day: the certificate became valid 90 days ago and ended
  // yesterday.
  Stores::Get().Make("expired", {nullptr, nullptr, "CN=Old Key,O=First Firm", 0, now - 90 * 86400, now - 86400, 0x1D,
                                 nullptr, 0});
  const EValidataError e = RaisedBy([] { Open("expired"); });
  // An expired certificate is passed over in the search, so opening ends with "not found" and not
  // with a session on the old key.
  EXPECT_EQ(e.ErrorCode(), kVcertNotFound);
  EXPECT_EQ(e.SourceName(), QStringLiteral("VCERT_FindCert"));
}

TEST_F(ValidataProvider, NationalFamilyRetriesWithItsModule) {
  auto fail = vcert_standin_symbol<TVcertStandinFailNextInitialize>(StandinPath().constData(),
                                                                    "vcert_standin_fail_next_initialize");
  ASSERT_NE(fail, nullptr);
  TValidataCryptoProvider::SetLibraryFile(dllRPKI, vcerttest::kDllName);
  struct Case {
    const char* what;
    int pki;
    bool module;
    bool created;
    const char* logged;
  } cases[] = {
      // Without the module first: once loaded it stays for the process.
      {"kind 2 without it", 2, false, false, "Trying to initialize TUMAR CSP (tumldr.dll): "},
      {"kind 2 with its module", 2, true, true, "\t\tInitializing TUMAR CSP and retrying..."},
      {"kind 1", 1, true, false, "\t\tVCERT_InitializeEx(CRYPT_LOCAL, Params, fContext): 0xE070002D"},
  };
  int n = 0;
  for (const Case& c : cases) {
    QStringList links{vcerttest::kDllName};
    if (c.module) links << QStringLiteral("tumldr.dll");
    // Each case has its own folder, root0 to root2, with links to just the files it may find.
    vcerttest::ProviderRootGuard root(MakeRoot(QByteArray("root" + QByteArray::number(n++)).constData(), links));
    QStringList log;
    // Only the next initialization fails. In the second case the module loads and the retry
    // therefore succeeds; in the first there is no module to load, and kind 1 makes no retry
    // although the module is there. Both end with the status of the failed call.
    fail(kVcertRetryInit1);
    try {
      auto cp = TValidataCryptoProvider::CreateLocalEx(c.pki, Stores::Get().Folder("bob"), QString(), 0,
                                                       [&](const QString& Line) { log << Line; },
                                                       TValidataCapabilities());
      EXPECT_TRUE(c.created) << c.what;
      EXPECT_EQ(cp->LibType(), c.pki == 2 ? dllRPKI : dllZPKI);
    } catch (const EValidataError& e) {
      EXPECT_FALSE(c.created) << c.what;
      EXPECT_EQ(e.ErrorCode(), kVcertRetryInit1) << c.what;
    }
    // Takes back a failure that no initialization has used up, so it cannot reach the next case.
    fail(0);
    bool found = false;
    // Compares the start of the line only, because the first expected text is followed by a reason
    // that can vary.
    for (const QString& line : log) found = found || line.startsWith(QLatin1String(c.logged));
    EXPECT_TRUE(found) << c.what << "\n" << log.join(u'\n').toStdString();
  }
}

TEST_F(ValidataProvider, PrivateKeyExpiresAgainstTheAllowedDays) {
  auto dora = Open("dora");
  uint32_t days = 0;
  WriteProfiles("[Expirations]\nMyExpirationInDays=30\n");
  // Dora's key has 12 days left. A limit of 30 covers that and gives true; a limit of 11 does not.
  // The file is read at each call, so the new limit applies to the open context.
  EXPECT_TRUE(dora->PrivateKeyExpires(&days));
  EXPECT_EQ(days, 12u);
  WriteProfiles("[Expirations]\nMyExpirationInDays=11\n");
  // The days are optional; null asks for the verdict alone.
  EXPECT_FALSE(dora->PrivateKeyExpires(nullptr));
  WriteProfiles("[Profile]\nCount=0\n");
  // Cleared so the last check proves that the days are written even when the answer is false and
  // the file sets no limit.
  days = 0;
  EXPECT_FALSE(dora->PrivateKeyExpires(&days));
  EXPECT_EQ(days, 12u);
}

TEST_F(ValidataProvider, RemoteContextOnCryptoServers) {
  // Opened before the root changes, on the fixture's own library; its certificate serves at the
  // end as one the remote session does not own.
  auto local = Open("bob");
  vcerttest::ProviderRootGuard root(MakeRoot("remote", {QStringLiteral("libpki1.dll")}));
  QStringList tooMany;
  // The bound is inclusive and gives one name too many, server0 to server100 for a limit of 100.
  // The provider itself refuses the list, as the error's source shows.
  for (int i = 0; i <= kMaxCryptoServers; ++i) tooMany << QStringLiteral("server%1").arg(i);
  const EValidataError e = RaisedBy([&] {
    TValidataCryptoProvider::CreateRemote(1, tooMany, QString(), 1000, TValidataCapabilities(), nullptr);
  });
  EXPECT_EQ(e.ErrorCode(), 5u);
  EXPECT_EQ(e.Message(), QString::fromUtf8("Число криптосерверов не может превышать 100"));
  EXPECT_EQ(e.SourceName(), QStringLiteral("TValidataCryptoProvider.CreateRemote"));

  // A stand-in server is a store folder; the session names its certificate.
  QString loaded;
  // The servers come as text with one per line. The line break at the end adds no empty server,
  // and the callback gets the name without it.
  auto cp = TValidataCryptoProvider::CreateRemote(
      1, Stores::Get().Folder("alice") + QStringLiteral("\n"), QStringLiteral("Alice"), 1000, TValidataCapabilities(),
      [&](TValidataCryptoProvider*, const QString& Server) { loaded = Server; });
  EXPECT_EQ(loaded, Stores::Get().Folder("alice"));
  EXPECT_TRUE(cp->CryptoServerMode());
  // The context was asked for as kind 1 but reports 2: on crypto servers the kind follows the
  // session certificate, not the argument.
  EXPECT_EQ(cp->PkiType(), 2);  // its session certificate is RSA
  EXPECT_EQ(cp->SessionCertId("test")->ChoiceType, idCertHash);
  TMemBlk signedMem{};
  cp->SignMem(true, ViewOf("remote"), signedMem, false, nullptr, true);
  std::unique_ptr<TValidataSignatures> signatures;
  EXPECT_TRUE(cp->VerifyMem(signatures, signedMem, nullptr, false));
  cp->FreeMemBlk(signedMem);
  cp->Authorize("secret");
  // Updating revocation lists and showing a certificate are refused in a remote context with the
  // wrong-mode code, while signing and verifying above work as they do locally.
  EXPECT_EQ(RaisedBy([&] { cp->UpdateCRLs(); }).ErrorCode(), kVcertWrongMode);
  EXPECT_EQ(RaisedBy([&] { cp->SessionCertificate()->Show(); }).ErrorCode(), kVcertWrongMode);

  // Writing a certificate that is not one of the session's is refused.
  const EValidataError foreign = RaisedBy([&] { cp->SetSessionCertificate(local->SessionCertificate()); });
  EXPECT_EQ(foreign.ErrorCode(), 6u);
}

TEST_F(ValidataProvider, DuplicateWorksOnItsOwnContext) {
  auto alice = Open("alice");
  auto copy = alice->Duplicate();
  // The original is destroyed first, so everything below works only if the copy holds a context of
  // its own.
  alice.reset();
  TMemBlk random{};
  copy->GenRandom(16, random);
  EXPECT_EQ(random.len, 16u);
  copy->FreeMemBlk(random);
  TMemBlk signedMem{};
  copy->SignMem(true, ViewOf("copy"), signedMem, false, nullptr, false);
  EXPECT_TRUE(copy->IsSignedMem(signedMem));
  copy->FreeMemBlk(signedMem);
}

}  // namespace
