/*
 * Downloads the updater's modified files through queued jobs and shows how far it has come.
 * FormShow requests the first file, and each finished job returns in ChunkDone, which passes the
 * chunk on and requests the next file once the current one is complete. Success ends in FinishOk;
 * a user's stop or a failure goes through StopWith, which sets fInterrupted so that late chunks
 * are dropped, and closes only after the job queue was cleared. SetUpdater has to come before
 * showing, since FormShow reads the updater.
 */
#include "connection/dialogs/update_app_dialog.h"

#include "connection/library/jobs.h"
#include "connection/session/client.h"
#include "connection/update/download.h"
#include "connection/update/updater.h"
#include "forms/task_dialog.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/number_format.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace connection {
namespace {

constexpr int kEstimateInterval = 3000;

QString DialogText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(QStringLiteral("UpdateAppDialog"), QString::fromLatin1(Key),
                                            QString::fromUtf8(Default));
}

}  // namespace

void CloseModalTaskDialogs() {
  for (forms::TZarelForm* form : forms::Forms())
    if (auto* dialog = qobject_cast<forms::TTaskDialog*>(form); dialog && dialog->isModal() && dialog->isVisible())
      dialog->done(forms::mrCancel);
}

TdlgUpdateApp::TdlgUpdateApp() {
  setObjectName(QStringLiteral("dlgUpdateApp"));
  SetCaption(QStringLiteral("Application Update"));
  SetBorderStyle(forms::TFormBorderStyle::Single);
  SetPosition(forms::TFormPosition::MainFormCenter);
  setFixedSize(418, 138);
  setCursor(Qt::WaitCursor);
  auto label = [this](const char* Name, const QString& Text, int Top) {
    auto* made = new QLabel(Text, this);  // owned by the dialog
    made->setObjectName(QString::fromLatin1(Name));
    made->move(8, Top);
    return made;
  };
  QLabel* captions[] = {label("lblDownloading", QStringLiteral("Downloading file:"), 8),
                        label("lblSpeed", QStringLiteral("Download speed:"), 56),
                        label("lblRemain", QStringLiteral("Time left:"), 76)};
  lbFileName = label("lbFileName", QString(), 8);
  lbSpeed = label("lbSpeed", QStringLiteral("..."), 56);
  lbRemain = label("lbRemain", QStringLiteral("..."), 76);
  pbProgress = new QProgressBar(this);
  pbProgress->setObjectName(QStringLiteral("pbProgress"));
  pbProgress->setGeometry(8, 30, 402, 17);
  pbProgress->setTextVisible(false);
  // The values start past the widest caption, whatever the font and the language.
  int valuesAt = 0;
  // With a widest caption of 100 pixels the values start at 8 + 100 + 6 = 114 and are 296 wide, so
  // they end at 410 like the bar.
  for (QLabel* caption : captions) valuesAt = std::max(valuesAt, 8 + caption->sizeHint().width() + 6);
  for (QLabel* caption : captions) caption->resize(valuesAt - 8, 16);
  for (QLabel* value : {lbFileName, lbSpeed, lbRemain}) value->setGeometry(valuesAt, value->y(), 410 - valuesAt, 16);
  Stop = new QPushButton(QStringLiteral("Cancel"), this);
  Stop->setObjectName(QStringLiteral("Stop"));
  Stop->setGeometry(335, 104, 75, 25);
  SetModalResult(Stop, forms::mrCancel);
  SetCancelButton(Stop);
  EstimateTimer = new QTimer(this);
  EstimateTimer->setInterval(kEstimateInterval);
  connect(EstimateTimer, &QTimer::timeout, this, [this] { EstimateTimerTimer(); });
  InitializeNewForm();
}

// Defaulted here because the header only declares TUpdateDownload, and unique_ptr needs the
// complete type to delete it.
TdlgUpdateApp::~TdlgUpdateApp() = default;

void TdlgUpdateApp::InitializeNewForm() {
  fStrBytes = DialogText("StrBytes", "bytes");
  fStrKBytes = DialogText("StrKBytes", "KB");
  fStrMBytes = DialogText("StrMBytes", "MB");
  fStrGBytes = DialogText("StrGBytes", "GB");
  fStrSecond = DialogText("StrSecond", "sec.");
  fStrMinute = DialogText("StrMinute", "min.");
  fStrHour = DialogText("StrHour", "h.");
  fStrUpdateError = DialogText("StrUpdateError", "Error downloading application updates");
  fStrConfInterrupt = DialogText("StrConfInterrupt", "Interrupt application updates download?");
  // ShowProgress fills the placeholders with the time left, the received size and the total, so a
  // translation must keep all three in this order.
  fStrProgress = DialogText("StrProgress", "%s (%s from %s downloaded)");
}

// fDownload exists exactly when an updater is set. The updater is only borrowed and must stay
// alive while the dialog uses it.
void TdlgUpdateApp::SetUpdater(TZarelUpdater* Updater) {
  fUpdater = Updater;
  fDownload = Updater ? std::make_unique<TUpdateDownload>(*Updater) : nullptr;
}

TUpdatedFile* TdlgUpdateApp::CurrentFile() const { return fDownload ? fDownload->CurrentFile() : nullptr; }

// Each unit runs up to the last byte before the next: 1048575 is still shown in KB, 1048576
// becomes "1 MB". Larger units get more decimals.
QString TdlgUpdateApp::SizeText(int64_t Bytes) const {
  if (Bytes < 0) return QStringLiteral("#OVFL!");
  if (Bytes < 1024) return rtl::Format("%d %s", Bytes, fStrBytes);
  if (Bytes <= 1048575) return rtl::FormatFloat(QStringLiteral(",0.# "), Bytes / 1024.0L) + fStrKBytes;
  if (Bytes > 1073741823) return rtl::FormatFloat(QStringLiteral(",0.### "), Bytes / 1073741824.0L) + fStrGBytes;
  return rtl::FormatFloat(QStringLiteral(",0.## "), Bytes / 1048576.0L) + fStrMBytes;
}

// Parts that are zero are left out, so 7260 gives "2 h. 1 min. "; seconds appear for 0 only when
// nothing else was written.
QString TdlgUpdateApp::TimeText(int64_t Seconds) const {
  QString text;
  if (Seconds >= 3600) {
    text += rtl::Format("%d %s ", Seconds / 3600, fStrHour);
    Seconds %= 3600;
  }
  if (Seconds >= 60) {
    text += rtl::Format("%d %s ", Seconds / 60, fStrMinute);
    Seconds %= 60;
  }
  if (Seconds > 0 || text.isEmpty()) text += rtl::Format("%d %s ", Seconds, fStrSecond);
  return text;
}

void TdlgUpdateApp::FormShow() {
  forms::TdlgBase::FormShow();
  fSpeed = -1;
  fTimeLeft = -1;
  const uint32_t total = fUpdater ? fUpdater->ModifiedSize() : 0;
  // The bar counts kilobytes when the bytes would not fit its range.
  pbProgress->setMaximum(total > uint32_t(std::numeric_limits<int>::max()) ? int(total / 1024) : int(total));
  pbProgress->setValue(0);
  fStartTime.start();
  EstimateTimer->start();
  // With nothing to fetch the dialog ends with OK straight away.
  if (!RequestNextFile()) FinishOk();
  ShowProgress();
}

bool TdlgUpdateApp::RequestNextFile() {
  if (!fDownload || fInterrupted) return false;
  TUpdatedFile* file = fDownload->NextFile();
  if (!file) return false;
  auto job = std::make_unique<TZarelExtDataJob>(fUpdater->Thread() ? fUpdater->Thread()->InterfaceID() : QString(),
                                                QStringLiteral("ZIP64"), file->ZipOffset(), file->ZipSize());
  // The tag comes back as the job's UserRef, and ChunkDone hands it to AcceptChunk with the
  // chunk's offset.
  job->SetUserRef(TUpdateDownload::TagOf(file));
  job->SetOnDone(rtl::MakeDelegate(this, &TdlgUpdateApp::ChunkDone), this);
  fUpdater->Owner()->JobQueue().Add(std::move(job), jamDefault);
  return true;
}

void TdlgUpdateApp::FinishOk() {
  if (fInterrupted) return;
  if (fDownload) fDownload->ClearCurrent();
  // The last chunk can arrive while the interrupt question is open. Cancelling the question first
  // lets its modal loop return, and not as a Yes.
  CloseModalTaskDialogs();
  EndWith(forms::mrOk);
}

void TdlgUpdateApp::ChunkDone(QObject*, TZarelJob* Job) {
  // After a stop the jobs still on their way are of no interest.
  if (fInterrupted || !fDownload) return;
  if (!Job->Success()) {
    Fail(Job->ErrorMsg(), Job->ErrorDetails());
    return;
  }
  try {
    const auto* ext = static_cast<const TZarelExtDataJob*>(Job);
    const TZynMsg* msg = Job->ZarelData();
    const QByteArray chunk =
        msg ? QByteArray(reinterpret_cast<const char*>(msg->Data), qsizetype(msg->DataLen)) : QByteArray();
    // Taken before RequestNextFile, which moves the download on to another file while this one
    // still has to be saved.
    TUpdatedFile* file = fDownload->CurrentFile();
    if (fDownload->AcceptChunk(Job->UserRef(), ext->fOffset, chunk)) {
      // The next file is on its way while this one is unpacked.
      const bool more = RequestNextFile();
      // If saving throws, the next file's job may already be queued; Fail then sets fInterrupted,
      // and that job's result is ignored.
      fDownload->SaveFile(*file);
      if (!more) FinishOk();
    }
    ShowProgress();
  } catch (const std::exception& E) {
    const auto* error = dynamic_cast<const rtl::Exception*>(&E);
    Fail(error ? error->Message() : QString::fromUtf8(E.what()), QStringLiteral("ErrorClass: ") + rtl::ExceptionClassName(E));
  }
}

// Setting the flag comes first, so that chunks finishing before the queue is cleared are dropped.
// The code is kept in fReturnCode because the dialog closes later, in StopDone, when the clearing
// job completes.
void TdlgUpdateApp::StopWith(int Code) {
  fInterrupted = true;
  fReturnCode = Code;
  EstimateTimer->stop();
  TZynClient* client = fUpdater ? fUpdater->Owner() : nullptr;
  if (!client || !client->Connected()) {
    // No worker to clear: nothing more will arrive.
    StopDone(nullptr, nullptr);
    return;
  }
  auto job = std::make_unique<TZarelJob>(mjtClearJobQueue, true);
  job->SetOnDone(rtl::MakeDelegate(this, &TdlgUpdateApp::StopDone), this);
  client->JobQueue().Add(std::move(job), jamDefault);
}

void TdlgUpdateApp::StopDone(QObject*, TZarelJob*) {
  if (fDownload) fDownload->ClearCurrent();
  EndWith(fReturnCode);
}

// The download is stopped before the message opens, since completions can still arrive during its
// modal loop. Open task dialogs are closed before it too, or the call would cancel the error
// message itself.
void TdlgUpdateApp::Fail(const QString& Message, const QString& Details) {
  StopWith(3);
  CloseModalTaskDialogs();
  forms::ExecuteTaskDialog(this, QString(), Message, {forms::mrClose}, QStringList(), nullptr,
                           Details.isEmpty() ? nullptr : std::make_unique<forms::TdpMemo>(Details, false),
                           fStrUpdateError, QString(), forms::mtError, nullptr, 0, forms::mrClose, nullptr);
}

// While a file is current the answer is normally false, even after a Yes: StopWith has only queued
// the clearing, and StopDone closes the dialog afterwards. A Windows shutdown skips the question
// and allows closing at once.
bool TdlgUpdateApp::FormCloseQuery() {
  TZynClient* client = fUpdater ? fUpdater->Owner() : nullptr;
  if (!fInterrupted && CurrentFile() && client && client->State() == marketdata::mcsConnected) {
    const bool stop = WindowsShutdown() ||
                      forms::TaskMessageDlgFor(this, fStrConfInterrupt, forms::mtConfirmation,
                                               {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr,
                                               QString()) == forms::mrYes;
    if (stop) StopWith(2);
  }
  return !CurrentFile() || WindowsShutdown();
}

void TdlgUpdateApp::done(int Result) {
  if (!fEnding && !FormCloseQuery()) return;
  forms::TdlgBase::done(Result);
}

void TdlgUpdateApp::EndWith(int Result) {
  // Set before done, which would otherwise ask the user about an end the program has decided.
  fEnding = true;
  EstimateTimer->stop();
  done(Result);
}

void TdlgUpdateApp::EstimateTimerTimer() {
  const int64_t elapsed = fStartTime.elapsed();
  const uint32_t received = fDownload ? fDownload->DownloadedSize() : 0;
  // Guards the divisions below. Received bytes also imply an updater, because fDownload is created
  // only with one.
  if (elapsed > 0 && received > 0) {
    fSpeed = double(received) / double(elapsed);
    // The speed is the average since the start: 3000000 bytes in 6000 ms is 500 per ms. With
    // 1800000 bytes left that makes 3600 ms; the added 500 turns the later division by 1000 into
    // rounding, so 4100 shows 4 seconds, not 3.
    fTimeLeft = int64_t(std::llround((double(fUpdater->ModifiedSize()) - received) / fSpeed)) + 500;
  }
  ShowProgress();
}

void TdlgUpdateApp::ShowProgress() {
  TUpdatedFile* file = CurrentFile();
  lbFileName->setText(file ? file->Name() : QString());
  const uint32_t received = fDownload ? fDownload->DownloadedSize() : 0;
  const uint32_t total = fUpdater ? fUpdater->ModifiedSize() : 0;
  // The test is on the total, as in FormShow, to keep value and maximum in one unit: for
  // 3000000000 bytes the maximum is 2929687, and 1500000000 received gives 1464843.
  pbProgress->setValue(total > uint32_t(std::numeric_limits<int>::max()) ? int(received / 1024) : int(received));
  if (received > 0)
    lbRemain->setText(rtl::Format(fStrProgress, fTimeLeft < 0 ? QStringLiteral("...") : TimeText(fTimeLeft / 1000),
                                  SizeText(received), SizeText(total)));
  if (fSpeed >= 0)
    lbSpeed->setText(rtl::Format("%s/%s", SizeText(int64_t(std::llround(fSpeed * 1000))), fStrSecond));
}

}  // namespace connection
