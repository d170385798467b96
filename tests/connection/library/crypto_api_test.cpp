// The crypto provider's binding over the stand-in's variants: which entry
// points may be missing, where the auxiliary group comes from, the two error
// texts, Available, and the refusal of libraries others could replace.
#include "connection/library/crypto_api.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "connection/library/crypto_test_helpers.h"

namespace {

using namespace connection;
using namespace vcerttest;

// Texts raised by the binding, built as the user reads them.
QString LoadError(const QString& File, int Code, const QString& Reason) {
  // The first letter of the library family's name is the Cyrillic capital Es (U+0421), written as
  // an escape because it looks just like a Latin C, and a Latin one would fail the exact
  // comparisons below. Empty arguments are meaningful: LoadError({}, 0, {}) yields a text with an
  // empty file name that ends in "Error 0: ", the form expected when no auxiliary library was
  // named.
  return QString::fromUtf8("Failed to load \u0421SP Validata library \"%1\" (x64) or one of its components. Error %2: %3")
      .arg(File)
      .arg(Code)
      .arg(Reason);
}

QString MissingEntry(const char* Entry, const QString& Library) {
  // The two-argument form of arg fills both places in one pass, so a percent sign in the first
  // value is not taken for the second place.
  return QStringLiteral("Entry point \"%1\" is not found in CSP Validata library \"%2\".").arg(QLatin1String(Entry), Library);
}

// Which object a bound entry point lives in.
QString ObjectOf(void* Symbol) {
  // dladdr maps an address back to the file the loader took it from, which tells a function bound
  // from the provider apart from the same function bound from the auxiliary library. A null or
  // unknown address gives an empty string.
  Dl_info info{};
  return Symbol && dladdr(Symbol, &info) && info.dli_fname ? QString::fromLocal8Bit(info.dli_fname) : QString();
}

// Each row picks a variant folder, a mode and an auxiliary name, then checks the outcome in
// stages: whether the file is available, whether the constructor binds or throws, which groups are
// bound, and what an unbound VCERT_CreateConnection raises when called.
TEST(VcertApi, BindsEachVariantByItsGroups) {
  const QString auxPath = VariantLibrary("aux-split", "libzpkiaux.so");
  const QString brokenPath = VariantLibrary("aux-split", "libzpkiaux_broken.so");
  const QString missingAux = VariantLibrary("aux-split", "libzpki_missing.so");
  struct Case {
    const char* name;
    const char* variant;
    bool cryptoServer;
    QString aux;
    bool available;
    QString createError;      // empty: binds
    QString connectionError;  // what VCERT_CreateConnection raises; empty: it calls the provider
    bool simple, cms, connectionBound, authBound, showBound;
    QString connectionObject;  // where VCERT_CreateConnection lives, when bound
  };
  // A group may be absent as a whole but not in part. With "aux-split" none of the auxiliary group
  // is in the provider, so another library may supply it; "aux-partial" has some of it, so the
  // absent VCERT_FreeSession fails the constructor although an auxiliary path is given. A named
  // auxiliary library that cannot be loaded does not fail the constructor: its error waits for the
  // first call into the group.
  const Case cases[] = {
      {"both interfaces", "full", false, {}, true, {}, {}, true, true, true, true, true, VariantLibrary("full")},
      {"CMS only", "cms-only", false, {}, true, {}, LoadError({}, 0, {}), false, true, false, true, true, {}},
      {"simple only", "simple-only", false, {}, true, {}, {}, true, false, true, true, true, VariantLibrary("simple-only")},
      {"neither encryption entry point", "cms-no-encrypt", false, {}, true, MissingEntry("VCERT_CmsBlkEncryptMem", kDllName), {}, false, false, false, false, false, {}},
      {"mandatory entry point missing", "no-parse-cert", false, {}, true, MissingEntry("VCERT_ParseCert", kDllName), {}, false, false, false, false, false, {}},
      {"auxiliary by absolute path", "aux-split", false, auxPath, true, {}, {}, true, true, true, true, true, auxPath},
      {"auxiliary by bare name in the program folder", "aux-split", false, "libzpkiaux.so", true, {}, {}, true, true, true, true, true, auxPath},
      {"auxiliary group missing, no auxiliary library", "aux-split", false, {}, true, MissingEntry("VCERT_CreateSession", kDllName), {}, false, false, false, false, false, {}},
      {"auxiliary library missing", "aux-split", false, missingAux, true, {}, LoadError("libzpki_missing.so", ENOENT, QString::fromLocal8Bit(strerror(ENOENT))), true, true, false, true, true, {}},
      {"auxiliary library failing to load", "aux-split", false, brokenPath, true, {}, QString::fromUtf8("Failed to load \u0421SP Validata library \"libzpkiaux_broken.so\" (x64) or one of its "
                         "components. Error "), true, true, false, true, true, {}},
      {"provider starts the auxiliary group itself", "aux-partial", false, auxPath, true, MissingEntry("VCERT_FreeSession", kDllName), {}, false, false, false, false, false, {}},
      {"crypto server without local-only entry points", "crypto-server", true, {}, true, {}, LoadError({}, 0, {}), true, true, false, false, false, {}},
      {"local mode needs the display entry point", "crypto-server", false, {}, true, MissingEntry("VCERT_ShowCertificate", kDllName), {}, false, false, false, false, false, {}},
      {"crypto server leaves the auxiliary group empty", "aux-split", true, {}, true, {}, LoadError({}, 0, {}), true, true, false, true, true, {}},
      {"no library at all", "nowhere", false, {}, false, LoadError("libzpki1.so", ENOENT, QString::fromLocal8Bit(strerror(ENOENT))), {}, false, false, false, false, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The guard must be in place before Available and the constructor, as both look kDllName up
    // under the root. Its second argument is the program folder, which is how the row with the
    // bare name "libzpkiaux.so" reaches the copy in aux-split. Being declared before api, it is
    // also destroyed after it.
    ProviderRootGuard root(VariantRoot(c.variant), VariantRoot("aux-split") + "/lib/amd64");
    EXPECT_EQ(TVCERTApi::Available(kDllName), c.available);
    std::unique_ptr<TVCERTApi> api;
    // Stays empty when the constructor succeeds, so one comparison covers both outcomes: an
    // unexpected throw and a missing one.
    QString createError;
    try {
      api = std::make_unique<TVCERTApi>(c.cryptoServer, kDllName, c.aux);
    } catch (const rtl::Exception& e) {
      createError = e.Message();
    }
    EXPECT_EQ(createError, c.createError);
    // Rows that fail to bind leave nothing to question, and their remaining expectations are just
    // fillers.
    if (!api) continue;
    EXPECT_EQ(api->Validata5Support(), c.simple);
    EXPECT_EQ(api->Validata6Support(), c.cms);
    // Without arguments the accessor returns the bound pointer, null when its group is absent;
    // with arguments, as further down, it makes the call or raises the stored load error.
    EXPECT_EQ(api->VCERT_CreateConnection() != nullptr, c.connectionBound);
    EXPECT_EQ(api->VCERT_SetAuthData() != nullptr, c.authBound);
    EXPECT_EQ(api->VCERT_ShowCertificate() != nullptr, c.showBound);
    EXPECT_NE(api->VCERT_ParseCert(), nullptr);
    if (c.connectionBound) {
      EXPECT_EQ(ObjectOf(reinterpret_cast<void*>(api->VCERT_CreateConnection())), c.connectionObject);
    }
    // Like createError, it stays empty when nothing is raised, which is the expectation for rows
    // where the connection group is bound.
    QString connectionError;
    void* conn = nullptr;
    try {
      // No context: a bound provider answers with a status, nothing raises.
      api->VCERT_CreateConnection(nullptr, 0, &conn);
    } catch (const rtl::Exception& e) {
      connectionError = e.Message();
    }
    // The loader's own reason is checked on its own below.
    if (c.connectionError.endsWith(QLatin1String("Error ")))
      EXPECT_TRUE(connectionError.startsWith(c.connectionError)) << connectionError.toStdString();
    else
      EXPECT_EQ(connectionError, c.connectionError);
  }
}

// A broken auxiliary library is reported in two stages: the constructor records the failure and
// still succeeds, then the first call that needs the group throws it with the same code.
TEST(VcertApi, AuxiliaryLoadErrorCarriesTheLoadersReason) {
  ProviderRootGuard root(VariantRoot("aux-split"));
  TVCERTApi api(false, kDllName, VariantLibrary("aux-split", "libzpkiaux_broken.so"));
  EXPECT_EQ(api.AuxHandle(), nullptr);
  EXPECT_NE(api.AuxError(), 0);
  // The accessor keeps the full path as given, while the message further down names just the file.
  EXPECT_EQ(api.AuxDllName(), VariantLibrary("aux-split", "libzpkiaux_broken.so"));
  try {
    void* conn = nullptr;
    api.VCERT_CreateConnection(nullptr, 0, &conn);
    FAIL() << "no error";
  } catch (const EVcertLoadError& e) {
    EXPECT_EQ(e.ErrorCode(), api.AuxError());
    EXPECT_TRUE(e.Message().contains("undefined symbol: vcert_standin_missing_component")) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().startsWith(
        LoadError("libzpkiaux_broken.so", api.AuxError(), QString::fromLocal8Bit(VCERT_STANDIN_DIR "/aux-split"))));
  }
}

TEST(VcertApi, AvailableWithAnEmptyNameIsFalse) {
  // With the root at "/", the relative name proc/self/exe leads to the running test program, a
  // file that exists on Linux whenever the test runs. It is the control: the root works, so the
  // false above comes from the empty name alone.
  ProviderRootGuard root(QStringLiteral("/"));
  EXPECT_FALSE(TVCERTApi::Available(QString()));
  EXPECT_TRUE(TVCERTApi::Available(QStringLiteral("proc/self/exe")));
}

TEST(VcertApi, DefaultProviderRoot) {
  // The root is shared by the whole process, so this also relies on earlier guards having restored
  // it.
  EXPECT_EQ(TVCERTApi::ProviderRoot(), QStringLiteral("/opt/Validata/VDCSP"));
}

TEST(VcertApi, ErrorTextsAreTrimmed) {
  ProviderRootGuard root(VariantRoot("full"));
  TVCERTApi api(false, kDllName, QString());
  // The stand-in pads its texts with a blank and a line break.
  EXPECT_EQ(api.VCERT_GetErrorText(0xE0700019), QStringLiteral("Signature is not valid"));
  // A code without a text of its own still produces a readable message, with the code in
  // hexadecimal.
  EXPECT_EQ(api.VCERT_GetErrorText(0x12345678), QStringLiteral("Unknown error 0x12345678"));
}

TEST(VcertApi, MemBlkTextDropsTrailingControlBytes) {
  struct Case {
    QByteArray bytes;
    QString text;
  };
  // The explicit length 6 keeps the final NUL in the first row, so three trailing control bytes
  // are dropped to leave "abc". The tab in "a\tb\n" survives because it is not at the end, and a
  // block of control bytes alone becomes empty. In the last row each byte becomes one Cyrillic
  // letter, as in Windows-1251.
  const Case cases[] = {
      {QByteArray("abc\r\n\0", 6), "abc"},
      {QByteArray("a\tb\n"), "a\tb"},
      {QByteArray("\x01\x02", 2), ""},
      {QByteArray("\xcf\xf0\xe8"), QString::fromUtf8("При")},
  };
  for (const Case& c : cases) {
    TMemBlk block{};
    block.CreateFrom(c.bytes.constData(), uint32_t(c.bytes.size()));
    EXPECT_EQ(block.ToString(), c.text);
  }
  // A zeroed block has no buffer at all and must read as empty text.
  EXPECT_EQ(TMemBlk{}.ToString(), QString());
}

TEST(VcertApi, MemBlkCopiesAndFiles) {
  QTemporaryDir dir;
  const QByteArray data("provider bytes");
  TMemBlk view{};
  view.CreateFrom(data.constData(), uint32_t(data.size()));
  TMemBlk copy{};
  copy.AllocFrom(view);
  // AllocFrom has to allocate a buffer of its own; that is why the copy is released with FreeOwned
  // while the view is not.
  EXPECT_NE(copy.buf, view.buf);
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(copy.buf), copy.len), data);
  copy.SaveToFile(dir.filePath("block.bin"));
  copy.FreeOwned();
  // FreeOwned also clears the pointer. The copy is gone before the load below, so the loaded bytes
  // can come just from the file.
  EXPECT_EQ(copy.buf, nullptr);
  TMemBlk loaded{};
  loaded.LoadFromFile(dir.filePath("block.bin"));
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(loaded.buf), loaded.len), data);
  loaded.FreeOwned();
}

// ---- Refusing libraries others could replace ----

// A private copy of the aux-split pair under Root: the provider in lib/amd64,
// the auxiliary library in AuxFolder (relative to Root).
QString CopyAuxPair(const QString& Root, const QString& AuxFolder) {
  // Private copies let a test change folder modes without touching the shared variants, and give
  // IsLoaded a path that no other test has loaded.
  QDir().mkpath(Root + "/lib/amd64");
  QDir().mkpath(Root + "/" + AuxFolder);
  QFile::copy(VariantLibrary("aux-split"), Root + "/lib/amd64/libzpki1.so");
  const QString aux = Root + "/" + AuxFolder + "/libzpkiaux.so";
  QFile::copy(VariantLibrary("aux-split", "libzpkiaux.so"), aux);
  return aux;
}

bool IsLoaded(const QString& Path) {
  // RTLD_NOLOAD returns a handle just when the library is already in the process and never loads
  // it. A successful call still adds a reference, hence the dlclose.
  void* handle = dlopen(QFile::encodeName(Path).constData(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

// Each row breaks one condition and leaves the others intact. The constructor must still succeed,
// keep the reason's code and leave the library unloaded, and the first connection call must then
// report that reason.
TEST(VcertApi, RefusesAuxiliaryLibrariesOthersCouldReplace) {
  QTemporaryDir outside;
  struct Case {
    const char* name;
    mode_t folderMode;
    bool foreignGroup;
    QString auxName;  // empty: the absolute path of the copy
    int error;
    const char* reason;
  };
  // The last two rows use mode 0755, so the refusal has to come from the name or the place and not
  // from the folder's permissions. A relative path is an invalid argument (EINVAL); the other
  // refusals are matters of access (EACCES).
  const Case cases[] = {
      {"world-writable folder", 0777, false, {}, EACCES, "can be written by other users"},
      {"folder writable by another group", 0775, true, {}, EACCES, "can be written by other users"},
      {"relative path", 0755, false, "aux/libzpkiaux.so", EINVAL, "is not named by an absolute path"},
      {"outside the provider and program folders", 0755, false, outside.filePath("libzpkiaux.so"), EACCES,
       "lies outside the provider folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString root = dir.path() + "/root";
    const QString aux = CopyAuxPair(root, "aux");
    // The file has to exist outside the root as well, otherwise the row could fail for a missing
    // file instead of for its location.
    if (c.auxName.startsWith(outside.path())) QFile::copy(aux, c.auxName);
    // chmod sets the exact mode, whereas the mode mkpath leaves behind depends on the process's
    // umask.
    ASSERT_EQ(chmod(QFile::encodeName(root + "/aux").constData(), c.folderMode), 0);
    // An owner of -1 leaves the user unchanged. Giving a folder to a group one does not belong to
    // takes privileges, so an ordinary user's run skips here.
    if (c.foreignGroup && chown(QFile::encodeName(root + "/aux").constData(), uid_t(-1), gid_t(65534)) != 0)
      GTEST_SKIP() << "cannot give the folder to another group";
    ProviderRootGuard guard(root, dir.path() + "/program");
    TVCERTApi api(false, kDllName, c.auxName.isEmpty() ? aux : c.auxName);
    EXPECT_EQ(api.AuxHandle(), nullptr);
    EXPECT_EQ(api.AuxError(), c.error);
    EXPECT_EQ(api.VCERT_CreateConnection(), nullptr);
    EXPECT_FALSE(IsLoaded(aux));
    if (!c.auxName.isEmpty()) {
      EXPECT_FALSE(IsLoaded(c.auxName));
    }
    try {
      void* conn = nullptr;
      api.VCERT_CreateConnection(nullptr, 0, &conn);
      ADD_FAILURE() << "no error";
    } catch (const EVcertLoadError& e) {
      EXPECT_EQ(e.ErrorCode(), c.error);
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.reason))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("Failed to load \u0421SP Validata library \"libzpkiaux.so\"")));
    }
  }
}

// The counterpart of the refused 0775 row: the mode is the same and the group alone differs, here
// the process's own effective group. The group is set explicitly because a new folder may inherit
// another one from its parent.
TEST(VcertApi, AcceptsAFolderWritableByItsOwnGroup) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/root";
  const QString aux = CopyAuxPair(root, "aux");
  ASSERT_EQ(chmod(QFile::encodeName(root + "/aux").constData(), 0775), 0);
  ASSERT_EQ(chown(QFile::encodeName(root + "/aux").constData(), uid_t(-1), getegid()), 0);
  ProviderRootGuard guard(root);
  TVCERTApi api(false, kDllName, aux);
  EXPECT_NE(api.AuxHandle(), nullptr);
  // A non-null handle is not enough; the bound function must live in the private copy.
  EXPECT_EQ(ObjectOf(reinterpret_cast<void*>(api.VCERT_ConnectionEncrypt())), aux);
}

TEST(VcertApi, RefusesAProviderLibraryInAWorldWritableFolder) {
  QTemporaryDir dir;
  const QString root = dir.path() + "/root";
  CopyAuxPair(root, "aux");
  // Here the folder of the provider itself is opened up. Unlike a refused auxiliary library, this
  // must stop the constructor, since nothing can be bound without the provider.
  ASSERT_EQ(chmod(QFile::encodeName(root + "/lib/amd64").constData(), 0777), 0);
  ProviderRootGuard guard(root);
  try {
    TVCERTApi api(false, kDllName, QString());
    FAIL() << "bound";
  } catch (const EVcertLoadError& e) {
    EXPECT_EQ(e.ErrorCode(), EACCES);
    EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8("Failed to load \u0421SP Validata library \"libzpki1.so\" (x64)")));
    EXPECT_TRUE(e.Message().contains("can be written by other users"));
  }
  EXPECT_FALSE(IsLoaded(root + "/lib/amd64/libzpki1.so"));
}

TEST(VcertApi, RefusesAProviderNameThatClimbsOutOfTheRoot) {
  ProviderRootGuard guard(VariantRoot("full") + "/lib");
  try {
    // From full/lib the two steps up lead to the folder holding the variants, and then into
    // aux-split's own provider. The refusal is therefore about leaving the root, as EACCES shows,
    // and not about a missing file.
    TVCERTApi api(false, QStringLiteral("../../aux-split/lib/amd64/libzpki1.so"), QString());
    FAIL() << "bound";
  } catch (const EVcertLoadError& e) {
    EXPECT_EQ(e.ErrorCode(), EACCES);
    EXPECT_TRUE(e.Message().contains("lies outside the provider folder"));
  }
}

}  // namespace
