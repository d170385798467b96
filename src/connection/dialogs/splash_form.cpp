/*
 * Draws a picture as a masked window and ends it by deferred deletion, whether the wait has run
 * out, the time was already up or the window was closed. The destructor then runs the hand-over
 * callback, so each of these endings leads on to it. FormCreate has to come before Hide, since it
 * records the start time the wait is counted from. Quitting goes another way: the terminating flag
 * is set first and the splash deleted directly, which skips the callback.
 */
#include "connection/dialogs/splash_form.h"

#include "connection/dialogs/about_dialog.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <chrono>

namespace connection {
namespace {

// The QPointer turns null when the splash is destroyed, so a late HideSplash finds nothing instead
// of a dangling pointer.
QPointer<TfmSplash>& SplashReference() {
  static QPointer<TfmSplash> splash;
  return splash;
}

uint32_t SteadyTicks() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

std::function<uint32_t()> SplashTickCount = [] { return SteadyTicks(); };

bool& ApplicationTerminating() {
  static bool terminating = false;
  return terminating;
}

TfmSplash::TfmSplash(uint64_t aModule, const QString& aImageName, const QString& aMaskName)
    : fModule(aModule), fImageName(aImageName), fMaskName(aMaskName) {
  setObjectName(QStringLiteral("SplashForm"));
  SetCaption(QStringLiteral("SplashForm"));
  SetBorderStyle(forms::TFormBorderStyle::None);
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  setAttribute(Qt::WA_TranslucentBackground);
  resize(418, 280);
  Timer = new QTimer(this);
  Timer->setSingleShot(true);
  connect(Timer, &QTimer::timeout, this, [this] { Release(); });
  // The application's end takes the splash with it, and no logon follows.
  connect(qApp, &QCoreApplication::aboutToQuit, qApp, [self = QPointer<TfmSplash>(this)] {
    ApplicationTerminating() = true;
    delete self.data();
  });
}

TfmSplash::~TfmSplash() {
  if (!ApplicationTerminating() && OnHandOver) OnHandOver();
}

void TfmSplash::FormCreate() {
  fPicture = ProgramPicture(fMaskName);
  setFixedSize(fPicture.size());
  // Where the picture is transparent, so is the window, clicks included.
  setMask(QBitmap::fromImage(fPicture.toImage().createAlphaMask()));
  fShowTime = SplashTickCount();
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void TfmSplash::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Source mode replaces the pixels, alpha included, instead of blending them over what was there.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawPixmap(0, 0, fPicture);
}

void TfmSplash::closeEvent(QCloseEvent* Event) {
  Event->accept();
  deleteLater();
}

void TfmSplash::Release() { deleteLater(); }

void TfmSplash::Hide(uint32_t Milliseconds) {
  // Unsigned: a tick count that wrapped since the picture was loaded still gives the right time.
  const uint32_t elapsed = SplashTickCount() - fShowTime;
  // Shown at tick 4294967000 and asked at 704, elapsed is 1000; for 3000 milliseconds the timer
  // gets the remaining 2000.
  if (elapsed < Milliseconds) {
    Timer->setInterval(int(Milliseconds - elapsed));
    Timer->start();
  } else {
    Release();
  }
}

TfmSplash* Splash() { return SplashReference().data(); }
void SetSplash(TfmSplash* Value) { SplashReference() = Value; }

void HideSplash(uint32_t Milliseconds) {
  if (TfmSplash* splash = Splash()) splash->Hide(Milliseconds);
}

}  // namespace connection
