// The download dialog of the updater: fetches each wanted file's packed bytes
// from the update package through external-data jobs of the connection's
// worker, one file at a time, has them unpacked and verified into the update
// folder, and shows progress, speed and time left. Ends with OK when every
// wanted file was saved, Cancel (2) when the user stopped it, 3 after a
// failure. User-interface thread only; the chunks arrive as the completions
// of the jobs, which the client calls on this thread.
#pragma once

#include "forms/base_dialog.h"

#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace connection {

class TUpdateDownload;
class TUpdatedFile;
class TZarelJob;
class TZarelUpdater;

class TdlgUpdateApp : public forms::TdlgBase {
  Q_OBJECT

public:
  TdlgUpdateApp();
  ~TdlgUpdateApp() override;

  // Set before the dialog is shown.
  void SetUpdater(TZarelUpdater* Updater);

  // "1023 bytes", "1.5 KB", ...; "#OVFL!" below 0.
  QString SizeText(int64_t Bytes) const;
  // "1 h. 2 min. 5 sec. ", "0 sec. ".
  QString TimeText(int64_t Seconds) const;

  // The completion of an external-data job: one chunk of the current file.
  void ChunkDone(QObject* Sender, TZarelJob* Job);
  bool Interrupted() const { return fInterrupted; }
  TUpdatedFile* CurrentFile() const;

  QLabel* lbFileName;
  QProgressBar* pbProgress;
  QLabel* lbSpeed;
  QLabel* lbRemain;
  QPushButton* Stop;
  QTimer* EstimateTimer;

  // Every way of closing comes here: the user's (the Cancel button, Esc, the
  // window's close box) asks first while a file is being received.
  void done(int Result) override;

protected:
  void InitializeNewForm();
  void FormShow() override;

private:
  void EndWith(int Result);
  // True when a file was requested; false when none remains.
  bool RequestNextFile();
  void FinishOk();
  void StopWith(int Code);
  void Fail(const QString& Message, const QString& Details);
  void StopDone(QObject* Sender, TZarelJob* Job);
  // Asks to stop when a file is being received; true when the dialog may close now.
  bool FormCloseQuery();
  void EstimateTimerTimer();
  void ShowProgress();

  TZarelUpdater* fUpdater = nullptr;
  std::unique_ptr<TUpdateDownload> fDownload;
  QElapsedTimer fStartTime;
  int fReturnCode = 0;
  bool fInterrupted = false;
  bool fEnding = false;
  double fSpeed = -1;     // bytes per millisecond
  int64_t fTimeLeft = -1; // milliseconds
  QString fStrBytes, fStrKBytes, fStrMBytes, fStrGBytes, fStrSecond, fStrMinute, fStrHour, fStrUpdateError,
      fStrConfInterrupt, fStrProgress;
};

// Closes every modally shown task dialog with Cancel (an open question of
// the download, say), so that the download's end is not held up by it.
void CloseModalTaskDialogs();

}  // namespace connection
