// The updater: reads the update list the trading system publishes for its
// interface, decides whether the running program is too old, not yet
// supported or has newer files available, asks the user, has the changed
// files downloaded into the per-user update folder and hands them to the
// separate updater program, which installs them and starts the program again.
// Nothing is installed from a list whose detached signature does not verify
// with the public key of the settings, nor a file whose SHA-256 digest differs
// from the signed list's. The questions and the download dialog come from
// IUpdaterPrompts; what the updater reads of the program and its settings
// from IUpdaterEnvironment. User-interface thread only.
#pragma once

#include "connection/update/update_paths.h"
#include "rtl/date_time.h"
#include "rtl/streams.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <sys/types.h>
#include <vector>

namespace rtl {
class XmlDocument;
}

namespace connection {

class TZynClient;
class TZynThread;
class TZarelUpdater;

// The separate updater program, in the program folder; the list names it too.
inline constexpr const char* kUpdaterProgram = "ZarelUpdater.exe";
// The list file handed to it, in the update folder.
inline constexpr const char* kUpdateListFile = "FileList.$$$";
inline constexpr int kUpdateHelpContext = 20460;

enum TUpdateOperation : uint8_t { uoDelete, uoUpdate };
enum TUpToDateStatus : uint8_t { usUpToDate, usOutOfDate, usYetUnsupported };

// The CRC-32 of a stream's whole content: a memory stream in one piece, any
// other in pieces of at most 61440 bytes from position 0; the position is
// set back to 0 afterwards.
uint32_t StreamCRC(rtl::TStream& Stream);

class TUpdatedFile {
public:
  TUpdatedFile(TZarelUpdater* aUpdater, TUpdateOperation aOperation) : fUpdater(aUpdater), fOperation(aOperation) {}

  TUpdateOperation Operation() const { return fOperation; }
  const QString& Name() const { return fName; }
  rtl::TDateTime DateTime() const { return fDateTime; }
  uint32_t Size() const { return fSize; }
  uint32_t CRC() const { return fCRC; }
  uint32_t ZipOffset() const { return fZipOffset; }
  uint32_t ZipSize() const { return fZipSize; }
  uint16_t Compression() const { return fCompression; }
  bool Optional() const { return fOptional; }
  // Lower-case hexadecimal SHA-256 of the installed file; empty when the list gives none.
  const QByteArray& Sha256() const { return fSha256; }
  bool Downloaded() const { return fDownloaded; }

  // The file needs work (computed once): a deletion of an existing file; an
  // update whose installed copy differs in size or CRC-32 and whose verified
  // copy is not in the update folder yet.
  bool Modified();
  // Must be downloaded: modified, an update, and not empty.
  bool Wanted();

  // The download's bookkeeping (TUpdateDownload).
  uint32_t DownloadSize() const { return fDownloadSize; }
  rtl::TMemoryStream* Data() const { return fData.get(); }

private:
  friend class TZarelUpdater;
  friend class TUpdateDownload;

  TZarelUpdater* fUpdater;
  TUpdateOperation fOperation;
  QString fName;
  uint32_t fSize = 0;
  rtl::TDateTime fDateTime = 0;
  uint32_t fCRC = 0;
  uint32_t fZipOffset = 0;
  uint32_t fZipSize = 0;
  uint16_t fCompression = 0;
  bool fOptional = false;
  bool fChecked = false;
  bool fModified = false;
  uint32_t fDownloadSize = 0;
  std::unique_ptr<rtl::TMemoryStream> fData;
  bool fDownloaded = false;
  QByteArray fSha256;
};

// The entries of a list, sorted by target name without regard to case; the
// list owns them. A second entry of the same name is an error of the list.
class TUpdatedFiles {
public:
  int Count() const { return int(fItems.size()); }
  TUpdatedFile* GetFile(int Index) const { return fItems.at(size_t(Index)).get(); }
  TUpdatedFile* Find(const QString& FileName) const;
  bool Contains(const TUpdatedFile* File) const;
  // Raises rtl::EListError "Duplicate file name in update list: %s".
  void Add(std::unique_ptr<TUpdatedFile> File);
  void Clear() { fItems.clear(); }

private:
  std::vector<std::unique_ptr<TUpdatedFile>> fItems;
};

// What the updater asks of the user. Every call is modal.
class IUpdaterPrompts {
public:
  virtual ~IUpdaterPrompts() = default;
  // A warning with OK captioned "Continue" and Cancel, Cancel the default, a
  // memo when Memo is not empty; the modal result.
  virtual int VersionWarning(const QString& Instruction, const QString& Text, const QString& Memo) = 0;
  // A confirmation listing Lines, with the buttons 6 (FirstCaption), 1
  // (SecondCaption) and Cancel (2), 6 the default; the modal result.
  virtual int ConfirmFiles(const QString& Instruction, const QString& Text, const QStringList& Lines,
                           const QString& FirstCaption, const QString& SecondCaption, int HelpContext) = 0;
  // Runs the download dialog over the updater; its modal result.
  virtual int RunDownload(TZarelUpdater& Updater) = 0;
  // An error with a Close button; Details in a memo when not empty.
  virtual void ShowError(const QString& Instruction, const QString& Text, const QString& Details) = 0;
  // An information message with OK (the default) and Cancel; true for OK.
  virtual bool ConfirmStart(const QString& Message, const QString& Hint) = 0;
  // A warning with a Close button; with DontShowAgain a check box bound to it.
  virtual void Remind(const QString& Message, const QString& Hint, bool* DontShowAgain) = 0;
};

// What the updater reads of the program, its switches and its settings.
class IUpdaterEnvironment {
public:
  virtual ~IUpdaterEnvironment() = default;
  virtual QString RunningVersion() = 0;
  virtual bool TestBuild() = 0;
  // The trading system reports a test system.
  virtual bool ServerIsTest() = 0;
  // The switch "nooutdate".
  virtual bool NoOutdate() = 0;
  virtual QString ApplicationTitle() = 0;
  virtual QString Language() = 0;
  // The folder of the running program, ending with "/".
  virtual QString ProgramFolder() = 0;
  // The user's own update folder, ending with "/".
  virtual QString UpdateFolder() = 0;
  // The program's path, then its arguments.
  virtual QStringList ProgramArguments() = 0;
  // The PEM public key that signs update lists; empty when none is set up.
  virtual QByteArray UpdatePublicKey() = 0;
  virtual bool IsReminderOff(int SessionID) = 0;
  virtual void TurnOffReminder(int SessionID) = 0;
};

// The running program's: its version data, the settings manager's folders and
// global settings (the key file "UpdatePublicKeyFile"), the translator's
// language and the process's arguments.
class TProgramUpdaterEnvironment : public IUpdaterEnvironment {
public:
  QString RunningVersion() override;
  bool TestBuild() override;
  bool ServerIsTest() override;
  bool NoOutdate() override;
  QString ApplicationTitle() override;
  QString Language() override;
  QString ProgramFolder() override;
  QString UpdateFolder() override;
  QStringList ProgramArguments() override;
  QByteArray UpdatePublicKey() override;
  bool IsReminderOff(int SessionID) override;
  void TurnOffReminder(int SessionID) override;
};

// The first line of the list file: the program path (quoted when it holds a
// blank) and its arguments, without any switch that carries a secret
// ("password") or the value that follows it.
QString RestartCommandLine(const QStringList& ProgramArguments);

class TZarelUpdater {
public:
  // The client and its worker may be none (then the session id is 0 and the
  // interface identifier empty).
  TZarelUpdater(TZynClient* aOwner, TZynThread* aThread, IUpdaterPrompts& aPrompts, IUpdaterEnvironment& aEnvironment);
  ~TZarelUpdater();
  TZarelUpdater(const TZarelUpdater&) = delete;
  TZarelUpdater& operator=(const TZarelUpdater&) = delete;

  void Clear();
  // Reads the list document. Raises the missing-attribute error, the
  // conversion error, the duplicate error or EUpdateError for a target outside
  // its folder; the list is then partly read and may not be used.
  void ParseUpdateList(const rtl::XmlDocument& FileList);
  // Checks Signature over the list's bytes with the settings' key, then parses
  // them. Only a list that verified is ever installed from.
  void ParseSignedUpdateList(const QByteArray& ListBytes, const QByteArray& Signature);
  // The whole check with its dialogs: 1 go on with the session, 2 the user
  // declined or the update failed, 4 the updater program was started.
  int CheckApplicationUptodate();
  void RemindAboutUpdate(bool Force);

  TUpdatedFiles& Files() { return fFiles; }
  TUpToDateStatus Status() const { return fStatus; }
  bool Empty() const { return fEmpty; }
  bool ReminderOff() const { return fReminding || fReminderOff; }
  bool Authentic() const { return fAuthentic; }
  const QString& AuthenticityProblem() const { return fAuthReason; }
  const QString& Version() const { return fVersion; }
  const QString& BaseVersion() const { return fBaseVersion; }
  uint32_t ZipSize() const { return fZipSize; }
  uint32_t ZipCRC() const { return fZipCRC; }
  uint32_t ModifiedSize() const { return fModifiedSize; }
  const QString& AppFolder() const { return fAppFolder; }
  const QString& TempFolder() const { return fTempFolder; }
  TZynClient* Owner() const { return fOwner; }
  TZynThread* Thread() const { return fThread; }
  // The process of the started updater program; 0 before it is started.
  pid_t UpdaterProcess() const { return fUpdaterProcess; }
  // The update folder, made with its parents and readable by the user alone.
  // Raises EUpdateError "Cannot create folder "%s"".
  void EnsureUpdateFolder();

private:
  int Refuse(const QString& Reason);
  int Install();
  bool InstallUpdaterProgram(TUpdatedFile& File, QString& Details);
  void WriteListFile();
  bool StartUpdater();
  QString ListLine(const TUpdatedFile& File) const;
  QString FileListPath() const { return fTempFolder + QLatin1String(kUpdateListFile); }

  TZynClient* fOwner;
  TZynThread* fThread;
  IUpdaterPrompts& fPrompts;
  IUpdaterEnvironment& fEnvironment;
  TUpdatedFiles fFiles;
  uint32_t fModifiedSize = 0;
  QString fTempFolder;
  QString fAppFolder;
  QString fBaseVersion, fVersion;
  uint32_t fZipSize = 0, fZipCRC = 0;
  TUpToDateStatus fStatus = usUpToDate;
  bool fEmpty = true;
  bool fElevationKnown = false;
  bool fElevationRequired = false;
  bool fReminderOff = false;
  bool fReminding = false;
  bool fAuthentic = false;
  QString fAuthReason;
  pid_t fUpdaterProcess = 0;
};

}  // namespace connection
