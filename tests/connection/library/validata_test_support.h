// Key stores of the crypto stand-in for the provider, certificate and channel
// tests, made once per run under one CA, and a fixture that points the
// provider root, the program folder and the profiles home at the test's own.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <ctime>
#include <memory>

#include "connection/library/crypto_test_helpers.h"
#include "connection/library/validata_provider.h"
#include "crypto_standin/standin_control.h"

namespace validatatest {

using namespace connection;

inline QByteArray StandinPath() { return vcerttest::VariantLibrary(QStringLiteral("full")).toLocal8Bit(); }

// The stores of the run: alice signs and encrypts (RSA, client and e-mail
// usages), bob is of the national family (EC) and agrees keys, carol only
// signs, dora's key ends in twelve days and an hour.
class Stores {
public:
  static Stores& Get() {
    static Stores stores;
    return stores;
  }
  QString Folder(const char* Name) const { return fDir.filePath(QLatin1String(Name)); }
  QString Ca() const { return Folder("ca"); }

  // Makes a store; Spec's folders are filled in from Name and CaName.
  void Make(const char* Name, VcertStandinStoreSpec Spec, const char* CaName = "ca") {
    const QByteArray ca = Folder(CaName).toLocal8Bit(), folder = Folder(Name).toLocal8Bit();
    Spec.CaFolder = ca.constData();
    Spec.Folder = folder.constData();
    auto make = vcert_standin_symbol<TVcertStandinMakeStore>(StandinPath().constData(), "vcert_standin_make_store");
    ASSERT_NE(make, nullptr);
    ASSERT_EQ(make(&Spec), 0u) << Name;
  }

  static int64_t Now() { return int64_t(std::time(nullptr)); }

private:
  Stores() {
    const int64_t now = Now();
    Make("alice", {nullptr, nullptr, "CN=Alice Trader,O=First Firm,INN=7701234567", 0, now - 86400, now + 365 * 86400,
                   0x1D, "1.3.6.1.5.5.7.3.2;1.3.6.1.5.5.7.3.4", 0x0A11CE});
    Make("bob", {nullptr, nullptr, "CN=Bob Broker,O=Second Firm", 1, now - 86400, now + 300 * 86400, 0x11, nullptr, 0});
    Make("carol", {nullptr, nullptr, "CN=Carol Clerk,O=First Firm", 0, now - 86400, now + 300 * 86400, 0x01, nullptr, 0});
    Make("dora", {nullptr, nullptr, "CN=Dora Dealer,O=First Firm", 1, now - 86400, now + 12 * 86400 + 3600, 0x11,
                  nullptr, 0});
  }
  QTemporaryDir fDir;
};

inline void WriteFile(const QString& Path, const QByteArray& Data) {
  QDir().mkpath(QFileInfo(Path).path());
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Path.toStdString();
  file.write(Data);
}

inline QByteArray ReadFile(const QString& Path) {
  QFile file(Path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray BlockBytes(const TMemBlk& Block) {
  return Block.buf ? QByteArray(reinterpret_cast<const char*>(Block.buf), qsizetype(Block.len)) : QByteArray();
}

inline TMemBlk ViewOf(const QByteArray& Data) {
  TMemBlk block{};
  block.CreateFrom(Data.constData(), uint32_t(Data.size()));
  return block;
}

// The provider root is the full stand-in unless a test makes its own; the
// profiles home is the test's (without a profiles file until one is written).
class ValidataFixture : public ::testing::Test {
protected:
  void SetUp() override {
    Stores::Get();
    ASSERT_TRUE(fDir.isValid());
    fRoot = std::make_unique<vcerttest::ProviderRootGuard>(vcerttest::VariantRoot(QStringLiteral("full")),
                                                            fDir.filePath(QStringLiteral("program")));
    QDir(fDir.path()).mkpath(QStringLiteral("home/.Validata"));
    QDir(fDir.path()).mkpath(QStringLiteral("program"));
    TValidataSettings::SetHomeFolder(fDir.filePath(QStringLiteral("home")));
  }
  void TearDown() override {
    TValidataSettings::SetHomeFolder(QDir::homePath());
    TValidataCryptoProvider::SetLibraryFile(dllRPKI, QString());
    TValidataCertificate::SetLegacyExtKeyUsageCutoff(false);
    fRoot.reset();
  }

  QString Temp(const char* Name) const { return fDir.filePath(QLatin1String(Name)); }
  void WriteProfiles(const QByteArray& Text) { WriteFile(Temp("home/.Validata/zpki.ini"), Text); }

  // A provider over one of the stores.
  static TValidataCryptoProvider::Ptr Open(const char* Store,
                                          TValidataProviderClass Class = TValidataProviderClass::Any,
                                          const TValidataLogEvent& Log = nullptr) {
    return TValidataCryptoProvider::CreateLocalEx(1, Stores::Get().Folder(Store), QString(), 0, Log,
                                                  TValidataCapabilities(), Class);
  }

  // A provider root of the test's own whose files link to a stand-in variant.
  QString MakeRoot(const char* Name, const QStringList& Links, const QString& Variant = QStringLiteral("full")) {
    const QString root = Temp(Name);
    for (const QString& link : Links) {
      const QString path = root + u'/' + link;
      QDir().mkpath(QFileInfo(path).path());
      QFile::link(vcerttest::VariantLibrary(Variant), path);
    }
    return root;
  }

  QTemporaryDir fDir;
  std::unique_ptr<vcerttest::ProviderRootGuard> fRoot;
};

// Runs Body and returns the EValidataError it raised (a failure when none).
template <class Fn>
EValidataError RaisedBy(Fn Body) {
  try {
    Body();
  } catch (const EValidataError& e) {
    return e;
  }
  ADD_FAILURE() << "no EValidataError raised";
  return EValidataError(QString(), 0, QString());
}

}  // namespace validatatest
