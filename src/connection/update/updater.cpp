/*
 * Compares the program folder with a published update list and carries the differences through to
 * a separate program that installs them. ParseSignedUpdateList fills the entries and records
 * whether the signature held; CheckApplicationUptodate then judges the versions, sorts the entries
 * by what TUpdatedFile::Modified finds on disk, and asks the user. Install rechecks the digests,
 * puts a new updater program in place, writes the list file and starts that program. The entries
 * carry the shared state: Modified works out its answer once, and Downloaded tells nothing about
 * the disk before that. A new parse starts over with Clear.
 */
#include "connection/update/updater.h"

#include "connection/library/job_runner.h"
#include "connection/library/worker_thread.h"
#include "connection/update/update_signature.h"
#include "connection/update/update_texts.h"
#include "connection/update/versions.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/telemetry/version_info.h"
#include "foundation/text/translator.h"
#include "marketdata/library/zyn_texts.h"
#include "rtl/command_line.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "table/canonical_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

// POSIX leaves the declaration of environ to the program; StartUpdater passes it on so that the
// updater runs in the same environment.
extern char** environ;

namespace connection {
namespace {

constexpr int64_t kCrcPiece = 61440;

QString RequiredAttribute(const rtl::XmlNode& Node, const QString& Name) {
  if (!Node.HasAttribute(Name)) throw rtl::EXmlError(rtl::Format(marketdata::kMissingAttribute, Name, Node.Name()));
  return Node.Attribute(Name);
}

// Refuses signs explicitly because Qt's toUInt accepts a leading plus. Text that is empty, holds
// other characters or exceeds 4294967295 clears ok and raises the same error.
uint32_t ToNumber(const QString& Text, int Base) {
  bool ok = false;
  const uint32_t value = Text.trimmed().toUInt(&ok, Base);
  if (!ok || Text.trimmed().startsWith(u'-') || Text.trimmed().startsWith(u'+'))
    throw rtl::EConvertError(rtl::Format("'%s' is not a valid integer value", Text));
  return value;
}

uint32_t Decimal(const rtl::XmlNode& Node, const QString& Name) { return ToNumber(RequiredAttribute(Node, Name), 10); }
uint32_t Hexadecimal(const rtl::XmlNode& Node, const QString& Name) {
  return ToNumber(RequiredAttribute(Node, Name), 16);
}

rtl::TDateTime DateAttribute(const rtl::XmlNode& Node, const QString& Name) {
  const QString text = RequiredAttribute(Node, Name);
  // The conversion picks the type from the text itself, so a value that reads as anything but a
  // date is refused here.
  const rtl::Variant value = table::CanonicalTextToVar(text);
  if (value.Type() != rtl::varDate) throw rtl::EConvertError(rtl::Format("'%s' is not a valid date and time", text));
  return value.ToDateTime();
}

// A file matches when it opens with others kept from writing, and its size
// and CRC-32 are the ones given; any error counts as no.
bool FileMatches(const QString& Path, uint32_t Size, uint32_t Crc) {
  try {
    if (!QFileInfo::exists(Path)) return false;
    rtl::TFileStream stream(Path, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    // The size is compared first, so a file of another length is never read through for its CRC.
    return stream.Size() == int64_t(Size) && StreamCRC(stream) == Crc;
  } catch (const std::exception&) {
    return false;
  }
}

bool SecretSwitch(const QString& Argument) { return rtl::IsCmdLineSwitch(Argument, QStringLiteral("password")); }

}  // namespace

uint32_t StreamCRC(rtl::TStream& Stream) {
  // With a null buffer zlib returns the starting value of the checksum, which is also the result
  // for an empty stream.
  uLong crc = crc32(0L, Z_NULL, 0);
  if (auto* memory = dynamic_cast<rtl::TMemoryStream*>(&Stream)) {
    const auto* bytes = static_cast<const Bytef*>(memory->Memory());
    // Sums the memory in place. 3221225472 bytes would take two rounds, of 2147483647 and
    // 1073741825 bytes.
    for (int64_t done = 0; done < memory->Size();) {
      // zlib counts in 32 bits; a memory stream is summed as one piece of that.
      const uInt n = uInt(std::min<int64_t>(memory->Size() - done, INT32_MAX));
      crc = crc32(crc, bytes + done, n);
      done += n;
    }
  } else {
    // Starts at the beginning wherever the caller left the position, so the sum covers the whole
    // content.
    Stream.SetPosition(0);
    std::vector<Bytef> piece(kCrcPiece);
    // A read may return less than a full piece, so only a result of 0 or less ends the loop.
    // 150000 bytes read in full pieces give 61440, 61440 and 27120.
    for (;;) {
      const int64_t n = Stream.Read(piece.data(), kCrcPiece);
      if (n <= 0) break;
      crc = crc32(crc, piece.data(), uInt(n));
    }
  }
  Stream.SetPosition(0);
  return uint32_t(crc);
}

// ---- files -------------------------------------------------------------------------

bool TUpdatedFile::Modified() {
  // The disk is looked at once per entry; later calls repeat the first answer even if the files
  // have changed since.
  if (fChecked) return fModified;
  const QString program = TargetPath(fUpdater->AppFolder(), fName);
  if (fOperation == uoDelete) {
    fModified = QFileInfo::exists(program);
    // A deletion has nothing to fetch, so it counts as downloaded as soon as its target exists.
    // That puts it among the entries to install and into the list file.
    fDownloaded = fModified;
  } else if (fOptional && !QFileInfo::exists(program)) {
    // An optional file is only kept up to date where it is already installed; it is never added.
    fModified = false;
    fDownloaded = false;
  } else if (FileMatches(program, fSize, fCRC)) {
    fModified = false;
  } else if (FileMatches(TargetPath(fUpdater->TempFolder(), fName), fSize, fCRC)) {
    // A matching copy from an earlier run already lies in the update folder: nothing to fetch, but
    // still something to install.
    fModified = false;
    fDownloaded = true;
  } else {
    fModified = true;
    fDownloaded = false;
  }
  fChecked = true;
  return fModified;
}

bool TUpdatedFile::Wanted() { return Modified() && fOperation == uoUpdate && fSize != 0; }

namespace {
// Orders the entries for both binary searches. It must ignore case exactly as the equality tests
// in Find and Add do, or entries would be missed.
bool NameLess(const std::unique_ptr<TUpdatedFile>& Item, const QString& Name) {
  return QString::compare(Item->Name(), Name, Qt::CaseInsensitive) < 0;
}
}  // namespace

TUpdatedFile* TUpdatedFiles::Find(const QString& FileName) const {
  // The search yields the first name not less than the one sought, which may be a different one:
  // b.dll among a.dll and c.dll lands on c.dll. Hence the equality test.
  const auto it = std::lower_bound(fItems.begin(), fItems.end(), FileName, NameLess);
  if (it == fItems.end() || QString::compare((*it)->Name(), FileName, Qt::CaseInsensitive) != 0) return nullptr;
  return it->get();
}

// Compares addresses without following the pointer, so it can also be asked about an entry that
// Clear has since destroyed.
bool TUpdatedFiles::Contains(const TUpdatedFile* File) const {
  return std::any_of(fItems.begin(), fItems.end(), [File](const auto& Item) { return Item.get() == File; });
}

// Inserts at the sorted place, as the binary searches require. The vector moves only its owning
// pointers, so addresses handed out by Find or GetFile stay valid until Clear.
void TUpdatedFiles::Add(std::unique_ptr<TUpdatedFile> File) {
  const auto it = std::lower_bound(fItems.begin(), fItems.end(), File->Name(), NameLess);
  if (it != fItems.end() && QString::compare((*it)->Name(), File->Name(), Qt::CaseInsensitive) == 0)
    throw rtl::EListError(rtl::Format("Duplicate file name in update list: %s", File->Name()));
  fItems.insert(it, std::move(File));
}

// ---- the program's environment -----------------------------------------------------

QString TProgramUpdaterEnvironment::RunningVersion() { return foundation::GetFileInfo(foundation::viProductVersion); }
bool TProgramUpdaterEnvironment::TestBuild() { return foundation::IsTestVersion(); }
// The qualified name calls the free function; unqualified, it would find this method itself.
bool TProgramUpdaterEnvironment::ServerIsTest() { return connection::ServerIsTest().load(); }
bool TProgramUpdaterEnvironment::NoOutdate() { return rtl::FindCmdLineSwitch(QStringLiteral("nooutdate")); }

QString TProgramUpdaterEnvironment::ApplicationTitle() {
  foundation::TZarelSettingsManager* settings = foundation::SettingsManager();
  return settings ? settings->ApplicationTitle() : QCoreApplication::applicationName();
}

QString TProgramUpdaterEnvironment::Language() { return foundation::Translator().Language(); }
QString TProgramUpdaterEnvironment::ProgramFolder() { return foundation::ProgramFolder(); }

// The TZarelUpdater constructor calls this, so the settings manager must exist before an updater
// is built on this environment.
QString TProgramUpdaterEnvironment::UpdateFolder() {
  return foundation::SettingsManager()->GetAppDataFolder(foundation::upfLocal) + QStringLiteral("Update/");
}

QStringList TProgramUpdaterEnvironment::ProgramArguments() { return rtl::CommandLineArguments(); }

// A key that is not configured or cannot be opened comes back empty. ParseSignedUpdateList then
// leaves the list unauthentic, and nothing is installed from it. At most 64 KB are read.
QByteArray TProgramUpdaterEnvironment::UpdatePublicKey() {
  const QString path = foundation::HBSettings()->Globals()->UpdatePublicKeyFile;
  if (path.isEmpty()) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.read(65536);
}

bool TProgramUpdaterEnvironment::IsReminderOff(int SessionID) {
  return foundation::HBSettings()->Globals()->IsReminderOff(SessionID);
}

void TProgramUpdaterEnvironment::TurnOffReminder(int SessionID) {
  foundation::HBSettings()->Globals()->TurnOffReminder(SessionID);
}

// The arguments /opt/my app/run, a password switch, abc and -x give "/opt/my app/run" -x. With no
// arguments at all the line is empty.
QString RestartCommandLine(const QStringList& ProgramArguments) {
  if (ProgramArguments.isEmpty()) return QString();
  const QString program = ProgramArguments.first();
  QString line = program.contains(u' ') ? u'"' + program + u'"' : program;
  QStringList kept;
  for (int i = 1; i < ProgramArguments.size(); ++i) {
    if (SecretSwitch(ProgramArguments[i])) {
      // Its value is the next argument, unless that is a switch itself.
      const QString next = i + 1 < ProgramArguments.size() ? ProgramArguments[i + 1] : QString();
      if (!next.isEmpty() && !next.startsWith(u'-') && !next.startsWith(u'/')) ++i;
      continue;
    }
    kept << ProgramArguments[i];
  }
  if (!kept.isEmpty()) line += u' ' + kept.join(u' ');
  return line;
}

// ---- the updater -------------------------------------------------------------------

TZarelUpdater::TZarelUpdater(TZynClient* aOwner, TZynThread* aThread, IUpdaterPrompts& aPrompts,
                             IUpdaterEnvironment& aEnvironment)
    : fOwner(aOwner), fThread(aThread), fPrompts(aPrompts), fEnvironment(aEnvironment) {
  // Both folders are read once and get a closing slash, because file names are appended to them
  // directly. The prompts and the environment are held by reference and must outlive the updater.
  fAppFolder = fEnvironment.ProgramFolder();
  if (!fAppFolder.endsWith(u'/')) fAppFolder += u'/';
  fTempFolder = fEnvironment.UpdateFolder();
  if (!fTempFolder.endsWith(u'/')) fTempFolder += u'/';
}

TZarelUpdater::~TZarelUpdater() = default;

// Puts the list's state back to nothing known and nothing authentic, with the missing key as the
// reason until a signature check says otherwise. What is known about elevation and the started
// process is kept.
void TZarelUpdater::Clear() {
  fFiles.Clear();
  fModifiedSize = 0;
  fVersion.clear();
  fBaseVersion.clear();
  fStatus = usUpToDate;
  fEmpty = true;
  fReminderOff = false;
  fAuthentic = false;
  fAuthReason = UpdateText(QStringLiteral("NoUpdateKey"));
}

void TZarelUpdater::ParseUpdateList(const rtl::XmlDocument& FileList) {
  Clear();
  const rtl::XmlNode update = FileList.Root().FirstChild(QStringLiteral("Update"));
  const rtl::XmlNode header = update ? update.FirstChild(QStringLiteral("Header")) : rtl::XmlNode();
  // Without a header the list stays empty and both versions blank, so the later check finds
  // nothing to do and lets the session go on.
  if (!header) return;
  fEmpty = false;
  fVersion = header.Attribute(QStringLiteral("Version"));
  fBaseVersion = header.Attribute(QStringLiteral("BaseVersion"));
  fZipSize = Decimal(header, QStringLiteral("ZipSize"));
  fZipCRC = Hexadecimal(header, QStringLiteral("ZipCRC"));
  const rtl::XmlNode package = update.FirstChild(QStringLiteral("Package"));
  // A list may carry only versions: the header is then enough for the too-old and too-new
  // warnings.
  if (!package) return;
  for (const rtl::XmlNode& node : package.Elements(QStringLiteral("AddFile"))) {
    // Skipped entries are passed over before their required attributes are read, so an incomplete
    // one raises no error.
    if (node.BoolAttribute(QStringLiteral("Skip"), false)) continue;
    auto file = std::make_unique<TUpdatedFile>(this, uoUpdate);
    // Targets keep their "/": they name sub-folders on this system.
    file->fName = RequiredAttribute(node, QStringLiteral("Target"));
    CheckPlainTarget(file->fName, fAppFolder);
    file->fDateTime = DateAttribute(node, QStringLiteral("Date"));
    file->fSize = Decimal(node, QStringLiteral("Size"));
    file->fCRC = Hexadecimal(node, QStringLiteral("CRC"));
    file->fZipOffset = Decimal(node, QStringLiteral("ZipOffset"));
    file->fZipSize = Decimal(node, QStringLiteral("ZipSize"));
    const uint32_t method = Decimal(node, QStringLiteral("ZipMethod"));
    // A 16-bit field: a larger number must not wrap round to a method that exists.
    if (method > 0xFFFF)
      throw rtl::EConvertError(rtl::Format("'%s' is not a valid integer value", node.Attribute(QStringLiteral("ZipMethod"))));
    file->fCompression = uint16_t(method);
    file->fOptional = node.BoolAttribute(QStringLiteral("Optional"), false);
    // Brought to lower case without blanks because Install compares it as plain text with the
    // computed digest.
    file->fSha256 = node.Attribute(QStringLiteral("SHA256")).trimmed().toLower().toLatin1();
    fFiles.Add(std::move(file));
  }
  // Deletions join the same sorted list, so a target that is both added and deleted raises the
  // duplicate error.
  for (const rtl::XmlNode& node : package.Elements(QStringLiteral("DeleteFile"))) {
    auto file = std::make_unique<TUpdatedFile>(this, uoDelete);
    file->fName = RequiredAttribute(node, QStringLiteral("Target"));
    CheckPlainTarget(file->fName, fAppFolder);
    fFiles.Add(std::move(file));
  }
}

void TZarelUpdater::ParseSignedUpdateList(const QByteArray& ListBytes, const QByteArray& Signature) {
  QString reason;
  const QByteArray key = fEnvironment.UpdatePublicKey();
  // With no key the check is not tried, and the reason set by Clear stays in place.
  const bool verified = !key.isEmpty() && VerifyDetachedSignature(ListBytes, Signature, key, reason);
  rtl::XmlDocument document;
  document.LoadFromBytes(ListBytes);
  ParseUpdateList(document);
  // Set only after parsing, because ParseUpdateList begins with Clear, which resets it. If parsing
  // throws after that, the list stays unauthentic.
  fAuthentic = verified;
  if (verified)
    fAuthReason.clear();
  else if (!key.isEmpty())
    fAuthReason = rtl::Format(UpdateText(QStringLiteral("BadSignature")), reason);
}

// Builds one tab-separated row for the dialog. Deletions show a minus and the name; updates add
// size, date and the CRC padded to eight digits, so 1a2b appears as 00001a2b.
QString TZarelUpdater::ListLine(const TUpdatedFile& File) const {
  QString line = (File.Operation() == uoDelete ? QStringLiteral("-") : QStringLiteral(" ")) + u'\t' + File.Name();
  if (File.Operation() == uoUpdate)
    line += u'\t' + QString::number(File.Size()) + u'\t' +
            rtl::FormatDateTime(QStringLiteral("ddddd tt"), File.DateTime()) + u'\t' +
            QStringLiteral("%1").arg(File.CRC(), 8, 16, QLatin1Char('0'));
  return line;
}

// Returns 1 so that the session goes on with the present program, while the out-of-date status
// lets RemindAboutUpdate speak up later.
int TZarelUpdater::Refuse(const QString& Reason) {
  fPrompts.ShowError(UpdateText(QStringLiteral("NotAuthentic")), Reason, QString());
  fStatus = usOutOfDate;
  return 1;
}

int TZarelUpdater::CheckApplicationUptodate() {
  const QString running = fEnvironment.RunningVersion();
  if (!fBaseVersion.isEmpty() && CompareVersions(fBaseVersion, running) > 0) {
    // The switch skips the file comparison as well as the warning, and leaves the status as it
    // was, so no reminder follows from this check.
    if (fEnvironment.NoOutdate()) return 1;
    const int result = fPrompts.VersionWarning(
        UpdateText(QStringLiteral("TooOldMsg")),
        rtl::Format(UpdateText(QStringLiteral("TooOldHint")), FormatVersion(fBaseVersion)),
        UpdateText(QStringLiteral("TooOldSupport")));
    fStatus = usOutOfDate;
    return result;
  }
  // A program newer than the list matters only when a test build meets a test system; otherwise
  // the check moves on to the files.
  if (!fVersion.isEmpty() && CompareVersions(fVersion, running) < 0 && fEnvironment.TestBuild() &&
      fEnvironment.ServerIsTest()) {
    if (fEnvironment.NoOutdate()) return 1;
    const int result = fPrompts.VersionWarning(
        UpdateText(QStringLiteral("TooNewMsg")),
        rtl::Format(UpdateText(QStringLiteral("TooNewHint")), FormatVersion(fVersion)), QString());
    fStatus = usYetUnsupported;
    return result;
  }
  // No entry may lead out of the program folder or the update folder, be it
  // by its name or through a link planted on its way.
  try {
    // Modified and Install build the same paths later, outside this try block, so a bad target is
    // turned into a refusal here before any file is compared.
    for (int i = 0; i < fFiles.Count(); ++i) {
      TargetPath(fAppFolder, fFiles.GetFile(i)->Name());
      TargetPath(fTempFolder, fFiles.GetFile(i)->Name());
    }
  } catch (const EUpdateError& E) {
    return Refuse(E.Message());
  }
  fModifiedSize = 0;
  QStringList download, install;
  for (int i = 0; i < fFiles.Count(); ++i) {
    TUpdatedFile& file = *fFiles.GetFile(i);
    // Wanted must be asked before Downloaded, since it runs the comparison that sets the
    // downloaded flag.
    if (file.Wanted()) {
      // Adds up the packed sizes. The hint shows whole kilobytes, at least 1: a sum of 500 gives
      // 1, and 5000 gives 4.
      fModifiedSize += file.ZipSize();
      download << ListLine(file);
    } else if (file.Downloaded()) {
      install << ListLine(file);
    }
  }
  const QString title = fEnvironment.ApplicationTitle();
  if (!download.isEmpty()) {
    // Authenticity is tested only once there is something to do; an unsigned list that asks for no
    // change passes without an error.
    if (!fAuthentic) return Refuse(fAuthReason);
    download.prepend(UpdateText(QStringLiteral("FilesHeader")));
    const int answer = fPrompts.ConfirmFiles(
        rtl::Format(UpdateText(QStringLiteral("ConfDownload")), title),
        rtl::Format(UpdateText(QStringLiteral("UpdateHint")), int(std::max<uint32_t>(1, fModifiedSize / 1024))),
        download, UpdateText(QStringLiteral("Download")), UpdateText(QStringLiteral("DontDownload")),
        kUpdateHelpContext);
    // Entries already waiting in the update folder are not lost here: Install takes every
    // downloaded entry, not just those fetched now.
    if (answer == 6) return fPrompts.RunDownload(*this) == 1 ? Install() : 2;
    // The user goes on without the files, so the status is kept for reminders; any other answer
    // ends with 2.
    if (answer == 1) {
      fStatus = usOutOfDate;
      return 1;
    }
    return 2;
  }
  // Reached when nothing has to be fetched: matching copies lie in the update folder, or existing
  // files are to be deleted.
  if (!install.isEmpty()) {
    if (!fAuthentic) return Refuse(fAuthReason);
    install.prepend(UpdateText(QStringLiteral("FilesHeader")));
    const int answer = fPrompts.ConfirmFiles(rtl::Format(UpdateText(QStringLiteral("ConfInstall")), title),
                                             UpdateText(QStringLiteral("InstallHint")), install,
                                             UpdateText(QStringLiteral("Install")),
                                             UpdateText(QStringLiteral("DontInstall")), kUpdateHelpContext);
    if (answer == 6) return Install();
    if (answer == 1) {
      fStatus = usOutOfDate;
      return 1;
    }
    return 2;
  }
  return 1;
}

// Works in a fixed order: digests of all files first, then the updater program, then the list file
// and the start. One wrong digest therefore stops everything before the program folder is touched.
int TZarelUpdater::Install() {
  // Every file handed on must be the one the signed list describes.
  for (int i = 0; i < fFiles.Count(); ++i) {
    TUpdatedFile& file = *fFiles.GetFile(i);
    if (file.Operation() != uoUpdate || !file.Downloaded()) continue;
    // An entry without a digest is refused like one that differs, since a matching size and CRC
    // alone are not enough to install it.
    if (file.Sha256().isEmpty() || FileSha256Hex(TargetPath(fTempFolder, file.Name())) != file.Sha256()) {
      fPrompts.ShowError(UpdateText(QStringLiteral("NotAuthentic")),
                         rtl::Format(UpdateText(QStringLiteral("BadDigest")), file.Name()), QString());
      return 2;
    }
  }
  int downloaded = 0;
  // Deletions are counted too, as Modified marks them as downloaded.
  for (int i = 0; i < fFiles.Count(); ++i) downloaded += fFiles.GetFile(i)->Downloaded() ? 1 : 0;
  // A new updater program is put in place from here, before it is started, so that the new one
  // handles the remaining entries.
  TUpdatedFile* updater = fFiles.Find(QLatin1String(kUpdaterProgram));
  if (updater && updater->Operation() == uoUpdate && updater->Downloaded()) {
    QString details;
    if (!InstallUpdaterProgram(*updater, details)) {
      fPrompts.ShowError(UpdateText(QStringLiteral("UpdaterCopyFail")), UpdateText(QStringLiteral("UpdaterCopyLater")),
                         details);
      return 2;
    }
    // The updater program was the only change and is already in place, so there is nothing to hand
    // over and the session goes on.
    if (downloaded == 1) return 1;
  }
  WriteListFile();
  return StartUpdater() ? 4 : 2;
}

bool TZarelUpdater::InstallUpdaterProgram(TUpdatedFile& File, QString& Details) {
  const QString source = TargetPath(fTempFolder, File.Name());
  const QString target = TargetPath(fAppFolder, File.Name());
  // Beside the target, then renamed over it: a failed copy never leaves half a program.
  const QString fresh = target + QStringLiteral(".new");
  // QFile::copy does not overwrite, so a leftover from an earlier attempt would make it fail.
  QFile::remove(fresh);
  QFile in(source);
  if (!in.copy(fresh)) {
    Details = rtl::Format(UpdateText(QStringLiteral("UpdaterCopyMsg")), target, int(in.error()), in.errorString());
    return false;
  }
  // The copy may lack the execute bits it had no need of in the update folder; this gives 0755.
  QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) != 0) {
    // Saved at once, because removing the file may change errno before the message is built.
    const int error = errno;
    QFile::remove(fresh);
    Details = rtl::Format(UpdateText(QStringLiteral("UpdaterCopyMsg")), target, error,
                          QString::fromLocal8Bit(std::strerror(error)));
    return false;
  }
  return true;
}

void TZarelUpdater::EnsureUpdateFolder() {
  const QString folder = fTempFolder;
  struct stat st {};
  // Cleaning the path drops the closing slash. With it, lstat would follow a link and report the
  // folder behind it.
  const QByteArray name = QFile::encodeName(QDir::cleanPath(folder));
  // The folder holds what will be installed: it is the user's alone, and never a link to elsewhere.
  if (!QDir().mkpath(folder) || ::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      st.st_uid != ::geteuid() || ::chmod(name.constData(), 0700) != 0)
    throw EUpdateError(rtl::Format("Cannot create folder \"%s\"", folder));
}

// Writes the restart command on the first line, then one line per entry to apply, such as "U name"
// for an update or "D name" for a deletion. Entries that are up to date or were not fetched are
// left out.
void TZarelUpdater::WriteListFile() {
  EnsureUpdateFolder();
  QStringList lines;
  lines << RestartCommandLine(fEnvironment.ProgramArguments());
  for (int i = 0; i < fFiles.Count(); ++i) {
    const TUpdatedFile& file = *fFiles.GetFile(i);
    if (file.Downloaded()) lines << (file.Operation() == uoDelete ? QStringLiteral("D ") : QStringLiteral("U ")) + file.Name();
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
  // leaves no half list under the final name.
  QSaveFile out(FileListPath());
  if (!out.open(QIODevice::WriteOnly))
    throw rtl::EFCreateError(rtl::Format("Cannot create file \"%s\". %s", FileListPath(), out.errorString()));
  out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  out.write((lines.join(QStringLiteral("\n")) + u'\n').toUtf8());
  if (!out.commit())
    throw rtl::EFCreateError(rtl::Format("Cannot create file \"%s\". %s", FileListPath(), out.errorString()));
}

bool TZarelUpdater::StartUpdater() {
  const QString path = fAppFolder + QLatin1String(kUpdaterProgram);
  const QByteArray program = QFile::encodeName(path);
  // Asked once per updater object. A missing program fails the access test too and so counts as
  // needing elevation.
  if (!fElevationKnown) {
    // Whether this user may replace the updater program where it lies.
    fElevationRequired = ::access(program.constData(), W_OK) != 0 ||
                         ::access(QFile::encodeName(fAppFolder).constData(), W_OK) != 0;
    fElevationKnown = true;
  }
  if (!fPrompts.ConfirmStart(
          rtl::Format(UpdateText(QStringLiteral("BeforeUpdateMsg")), fEnvironment.ApplicationTitle()),
          UpdateText(fElevationRequired ? QStringLiteral("BeforeUpdateHint")
                                        : QStringLiteral("BeforeUpdateHintNotElevated"))))
    return false;
  // These byte arrays must stay alive until the spawn, because argv only points into them.
  const QByteArray list = QFile::encodeName(FileListPath());
  const QByteArray language = fEnvironment.Language().toUtf8();
  const char* argv[] = {program.constData(), list.constData(), "-lang", language.constData(),
                        fElevationRequired ? "-elevated" : "-nonelevated", nullptr};
  pid_t pid = 0;
  // An argument vector, no shell: no file name or language can become a command.
  const int error = ::posix_spawn(&pid, program.constData(), nullptr, nullptr, const_cast<char* const*>(argv), environ);
  // posix_spawn returns the error number itself and does not report through errno.
  if (error != 0) {
    fPrompts.ShowError(UpdateText(QStringLiteral("UpdaterRunFail")), UpdateText(QStringLiteral("UpdaterCopyLater")),
                       rtl::Format(UpdateText(QStringLiteral("UpdaterRunMsg")), path, error,
                                   QString::fromLocal8Bit(std::strerror(error))));
    return false;
  }
  fUpdaterProcess = pid;
  return true;
}

void TZarelUpdater::RemindAboutUpdate(bool Force) {
  if (fStatus == usUpToDate) return;
  // While the dialog is open ReminderOff answers true, so a caller that asks it does not start a
  // second reminder. The guard clears the flag again when the method is left.
  fReminding = true;
  rtl::ScopeGuard reminding([this] { fReminding = false; });
  const int session = fThread ? fThread->SessionId() : 0;
  if (fEnvironment.IsReminderOff(session)) fReminderOff = true;
  // Taken before the dialog, because the check box writes straight into fReminderOff. A forced
  // reminder that was already off is shown without the box.
  const bool wasOff = fReminderOff;
  if (!wasOff || Force) {
    const bool notYet = fStatus == usYetUnsupported;
    fPrompts.Remind(UpdateText(notYet ? QStringLiteral("TooNewMsg") : QStringLiteral("TooOldMsg")),
                    UpdateText(notYet ? QStringLiteral("RemindNotYetHint") : QStringLiteral("RemindUpdateHint")),
                    wasOff ? nullptr : &fReminderOff);
  }
  // Stores the choice for the session, whether it was made in this dialog or was already in force.
  if (fReminderOff) fEnvironment.TurnOffReminder(session);
}

}  // namespace connection
