// What the update tests share: a signing key of their own, update lists and
// packages built from a few files, a program folder and update folder in a
// temporary place, and the updater's neighbours as scripted stand-ins that
// record what was asked.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <zlib.h>

#include "connection/update/update_signature.h"
#include "connection/update/updater.h"

namespace updatetest {

// An Ed25519 key pair made for the run.
class SigningKey {
public:
  SigningKey() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &fKey);
    EVP_PKEY_CTX_free(ctx);
  }
  ~SigningKey() { EVP_PKEY_free(fKey); }
  // The destructor frees fKey, so a copy would free the same key twice.
  SigningKey(const SigningKey&) = delete;
  SigningKey& operator=(const SigningKey&) = delete;

  QByteArray PublicPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, fKey);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The pointer leads into the BIO's own buffer, so the bytes are copied before BIO_free.
    QByteArray pem(data, int(n));
    BIO_free(bio);
    return pem;
  }
  // Ed25519 signs in one call and takes no separate digest, hence the null digest type. The first
  // EVP_DigestSign only asks for the length, 64 bytes, and the second writes the signature.
  QByteArray Sign(const QByteArray& Data) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, fKey);
    size_t length = 0;
    EVP_DigestSign(ctx, nullptr, &length, reinterpret_cast<const unsigned char*>(Data.constData()), size_t(Data.size()));
    QByteArray signature(int(length), '\0');
    EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(Data.constData()), size_t(Data.size()));
    EVP_MD_CTX_free(ctx);
    signature.resize(int(length));
    return signature;
  }

private:
  // Null at first, which tells EVP_PKEY_keygen to allocate the key.
  EVP_PKEY* fKey = nullptr;
};

inline uint32_t Crc(const QByteArray& Bytes) {
  return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(Bytes.constData()), uInt(Bytes.size())));
}

// Window bits of -15 make a raw stream without the zlib header and trailer, the form that
// ZipMethod 8 stands for in a list.
inline QByteArray RawDeflate(const QByteArray& Bytes) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound is asked after deflateInit2 and covers the worst case, so one deflate call with
  // Z_FINISH is enough and no loop is needed.
  QByteArray out(int(deflateBound(&z, uLong(Bytes.size()))), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Bytes.constData()));
  z.avail_in = uInt(Bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(int(z.total_out));
  deflateEnd(&z);
  return out;
}

// One entry of a list being built.
struct Entry {
  // With the defaults a bare name and content make a deflated, required file; a deletion needs the
  // last argument and ignores content and method.
  Entry(QString aTarget, QByteArray aContent = {}, int aMethod = 8, bool aOptional = false, bool aDelete = false)
      : Target(std::move(aTarget)), Content(std::move(aContent)), Method(aMethod), Optional(aOptional),
        Delete(aDelete) {}
  QString Target;
  QByteArray Content;
  int Method;  // 0 stored, 8 raw deflate
  bool Optional;
  bool Delete;
};

// The list's XML and the package of the entries' packed bytes.
struct Built {
  // The signature covers exactly these bytes, so a test that alters them must do so before
  // signing, unless a mismatch is what it wants.
  QByteArray List;
  QByteArray Package;
};

// Both default versions equal the test environment's running version, so a list built without them
// passes the version checks and only its files count. Targets go in unescaped, so they must hold
// no quotes or ampersands.
inline Built BuildList(const std::vector<Entry>& Entries, const QString& Version = QStringLiteral("1.0.0.0"),
                       const QString& BaseVersion = QStringLiteral("1.0.0.0")) {
  Built built;
  QString adds, deletes;
  for (const Entry& e : Entries) {
    if (e.Delete) {
      deletes += QStringLiteral("<DeleteFile Target=\"%1\"/>").arg(e.Target);
      continue;
    }
    const QByteArray packed = e.Method == 8 ? RawDeflate(e.Content) : e.Content;
    // ZipOffset is the package's size before this entry's bytes are appended: two stored files of
    // 300 bytes get 0 and 300. Size, CRC and SHA256 are of the unpacked content, while ZipSize is
    // the packed length.
    adds += QStringLiteral(
                "<AddFile Target=\"%1\" Date=\"2026-03-14T10:20:30\" Size=\"%2\" CRC=\"%3\" ZipOffset=\"%4\" "
                "ZipSize=\"%5\" ZipMethod=\"%6\" Optional=\"%7\" SHA256=\"%8\"/>")
                .arg(e.Target)
                .arg(e.Content.size())
                .arg(Crc(e.Content), 0, 16)
                .arg(built.Package.size())
                .arg(packed.size())
                .arg(e.Method)
                .arg(e.Optional ? 1 : 0)
                .arg(QString::fromLatin1(connection::Sha256Hex(e.Content)));
    built.Package += packed;
  }
  built.List = QStringLiteral(
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Update><Header Version=\"%1\" BaseVersion=\"%2\" "
                   "ZipSize=\"%3\" ZipCRC=\"%4\"/><Package>%5%6</Package></Update>\n")
                   .arg(Version, BaseVersion)
                   .arg(built.Package.size())
                   .arg(Crc(built.Package), 0, 16)
                   .arg(adds, deletes)
                   .toUtf8();
  return built;
}

inline void WriteFile(const QString& Path, const QByteArray& Bytes) {
  QDir().mkpath(QFileInfo(Path).absolutePath());
  QFile f(Path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(Bytes);
}

// A missing file and an empty one both read as empty bytes.
inline QByteArray ReadFile(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The answers a test scripts and the questions it finds asked.
class ScriptedPrompts : public connection::IUpdaterPrompts {
public:
  int VersionWarning(const QString& Instruction, const QString& Text, const QString& Memo) override {
    Asked << QStringLiteral("version: ") + Instruction + u'|' + Text + u'|' + Memo;
    return VersionAnswer;
  }
  // The table lines are kept apart from the joined question, and only those of the latest call.
  int ConfirmFiles(const QString& Instruction, const QString& Text, const QStringList& Lines,
                   const QString& FirstCaption, const QString& SecondCaption, int HelpContext) override {
    Asked << QStringLiteral("files: ") + Instruction + u'|' + Text + u'|' + FirstCaption + u'|' + SecondCaption +
                 u'|' + QString::number(HelpContext);
    ListedLines = Lines;
    return FilesAnswer;
  }
  int RunDownload(connection::TZarelUpdater& Updater) override {
    Asked << QStringLiteral("download");
    // Without a scripted function the download ends with 2, which the updater takes as not
    // completed.
    return Download ? Download(Updater) : 2;
  }
  void ShowError(const QString& Instruction, const QString& Text, const QString& Details) override {
    Asked << QStringLiteral("error: ") + Instruction + u'|' + Text + u'|' + Details;
  }
  bool ConfirmStart(const QString& Message, const QString& Hint) override {
    Asked << QStringLiteral("start: ") + Message + u'|' + Hint;
    return StartAnswer;
  }
  // A null DontShowAgain means that no box is offered; the record shows which by its |box ending.
  void Remind(const QString& Message, const QString& Hint, bool* DontShowAgain) override {
    Asked << QStringLiteral("remind: ") + Message + u'|' + Hint + (DontShowAgain ? "|box" : "");
    if (DontShowAgain) *DontShowAgain = TickDontShow;
  }

  QStringList Asked;
  QStringList ListedLines;
  int VersionAnswer = 2;
  // 6 accepts the offer, be it a download or an installation; for a download 1 declines and 2
  // cancels.
  int FilesAnswer = 6;
  bool StartAnswer = true;
  bool TickDontShow = false;
  std::function<int(connection::TZarelUpdater&)> Download;
};

// The methods hand out the fields as they are at the call, so a test can change them after the
// fixture has built its updater.
class TestEnvironment : public connection::IUpdaterEnvironment {
public:
  QString RunningVersion() override { return Running; }
  bool TestBuild() override { return IsTestBuild; }
  bool ServerIsTest() override { return IsServerTest; }
  bool NoOutdate() override { return NoOutdateSwitch; }
  QString ApplicationTitle() override { return QStringLiteral("DRUN Trade KV"); }
  QString Language() override { return QStringLiteral("en"); }
  QString ProgramFolder() override { return Program; }
  QString UpdateFolder() override { return Update; }
  QStringList ProgramArguments() override { return Arguments; }
  QByteArray UpdatePublicKey() override { return PublicKey; }
  bool IsReminderOff(int SessionID) override { return OffSessions.contains(SessionID); }
  void TurnOffReminder(int SessionID) override {
    if (!OffSessions.contains(SessionID)) OffSessions << SessionID;
  }

  QString Running = QStringLiteral("1.0.0.0");
  bool IsTestBuild = false;
  bool IsServerTest = false;
  bool NoOutdateSwitch = false;
  QString Program, Update;
  QStringList Arguments;
  QByteArray PublicKey;
  QList<int> OffSessions;
};

// A program folder and an update folder in one temporary folder, and an
// updater over them with the scripted neighbours.
struct UpdaterFixture {
  UpdaterFixture() {
    // Both end in a slash, because names are appended to them directly.
    Env.Program = Folder.path() + QStringLiteral("/program/");
    Env.Update = Folder.path() + QStringLiteral("/user/Update/");
    // Only the program folder is made here; a test that needs the update folder beforehand creates
    // it itself.
    QDir().mkpath(Env.Program);
    Env.Arguments = {Env.Program + QStringLiteral("drun_trade_kv")};
    Env.PublicKey = Key.PublicPem();
    Updater = std::make_unique<connection::TZarelUpdater>(nullptr, nullptr, Prompts, Env);
  }
  // Signs the list with the fixture's key and parses it.
  void Offer(const Built& B) { Updater->ParseSignedUpdateList(B.List, Key.Sign(B.List)); }

  // Updater is declared last so that it is destroyed first, while the prompts and environment it
  // was given still exist.
  QTemporaryDir Folder;
  SigningKey Key;
  ScriptedPrompts Prompts;
  TestEnvironment Env;
  std::unique_ptr<connection::TZarelUpdater> Updater;
};

}  // namespace updatetest
