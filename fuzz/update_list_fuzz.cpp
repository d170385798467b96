// The update list and the package as they come from the trading system: the
// bytes read as the gzipped list, ungzipped and parsed into the updater; then
// the same bytes cut into package chunks for a small fixed list of a stored
// and a deflated file, accepted and saved into a private temporary folder.
// Neither may crash, whatever the bytes; a refused chunk or a file that does
// not verify is an error of the list, never a write outside the folder.
#include "connection/library/logon_readers.h"
#include "connection/update/download.h"
#include "connection/update/updater.h"

#include "rtl/exceptions.h"
#include "rtl/xml_document.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct NoPrompts : connection::IUpdaterPrompts {
  int VersionWarning(const QString&, const QString&, const QString&) override { return 2; }
  int ConfirmFiles(const QString&, const QString&, const QStringList&, const QString&, const QString&, int) override {
    return 2;
  }
  int RunDownload(connection::TZarelUpdater&) override { return 2; }
  void ShowError(const QString&, const QString&, const QString&) override {}
  bool ConfirmStart(const QString&, const QString&) override { return false; }
  void Remind(const QString&, const QString&, bool*) override {}
};

struct Folders : connection::IUpdaterEnvironment {
  Folders() : fProgram(fRoot.path() + "/program/"), fUpdate(fRoot.path() + "/update/") {
    QDir().mkpath(fProgram);
    QDir().mkpath(fUpdate);
  }
  QString RunningVersion() override { return QStringLiteral("1.0"); }
  bool TestBuild() override { return false; }
  bool ServerIsTest() override { return false; }
  bool NoOutdate() override { return true; }
  QString ApplicationTitle() override { return QStringLiteral("fuzz"); }
  QString Language() override { return QStringLiteral("en"); }
  QString ProgramFolder() override { return fProgram; }
  QString UpdateFolder() override { return fUpdate; }
  QStringList ProgramArguments() override { return {}; }
  QByteArray UpdatePublicKey() override { return {}; }
  bool IsReminderOff(int) override { return true; }
  void TurnOffReminder(int) override {}

  QTemporaryDir fRoot;
  QString fProgram, fUpdate;
};

// Two files packed back to back: 64 bytes stored at 0, 100 bytes deflated at 64.
const char kFixedList[] =
    "<Update><Header ZipSize=\"200\" ZipCRC=\"0\"/><Package>"
    "<AddFile Target=\"a/stored.bin\" Date=\"2026-01-02T03:04:05\" Size=\"64\" CRC=\"0\" ZipOffset=\"0\" "
    "ZipSize=\"64\" ZipMethod=\"0\"/>"
    "<AddFile Target=\"b/deflated.bin\" Date=\"2026-01-02T03:04:05\" Size=\"100\" CRC=\"0\" ZipOffset=\"64\" "
    "ZipSize=\"136\" ZipMethod=\"8\"/>"
    "</Package></Update>";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Folders folders;
  static NoPrompts prompts;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

  connection::TZarelUpdater updater(nullptr, nullptr, prompts, folders);
  try {
    std::unique_ptr<rtl::XmlDocument> list = connection::ReadUpdateList(bytes);
    updater.ParseUpdateList(*list);
    for (int i = 0; i < updater.Files().Count(); ++i)
      if (!connection::IsPlainTarget(updater.Files().GetFile(i)->Name())) std::abort();
  } catch (const rtl::Exception&) {
  }

  rtl::XmlDocument fixed;
  fixed.LoadFromText(QString::fromLatin1(kFixedList));
  updater.ParseUpdateList(fixed);
  connection::TUpdateDownload download(updater);
  try {
    // The first byte of each piece is its length (0 an empty chunk), its
    // second how far to shift the offset; the rest is the chunk.
    qsizetype at = 0;
    uint32_t offset = 0;
    for (connection::TUpdatedFile* file = download.NextFile(); file && at < bytes.size();) {
      const int length = uint8_t(bytes[at]);
      const int shift = at + 1 < bytes.size() ? int(int8_t(bytes[at + 1])) % 4 : 0;
      const QByteArray chunk = bytes.mid(at + 2, length);
      at += 2 + length;
      if (download.AcceptChunk(connection::TUpdateDownload::TagOf(file), offset + uint32_t(shift), chunk)) {
        download.SaveFile(*file);
        file = download.NextFile();
      }
      offset += uint32_t(chunk.size());
    }
  } catch (const rtl::Exception&) {
  }
  return 0;
}
