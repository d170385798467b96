// The splash screen: a borderless, translucent, always-on-top window shaped
// by its picture, shown at the main window's first showing. It stays up for
// at least the time asked of HideSplash and, when it is destroyed while the
// application goes on, hands over to the automatic logon (OnHandOver).
// The unit keeps one reference to the splash, which HideSplash acts on.
// User-interface thread only.
#pragma once

#include "forms/base_form.h"

#include <QPixmap>
#include <QString>
#include <cstdint>
#include <functional>

class QTimer;

namespace connection {

// The tick count in milliseconds the splash measures with (wrapping);
// the process's monotonic clock unless a test replaces it.
extern std::function<uint32_t()> SplashTickCount;
// True once the application has begun to quit: the splash then hands over to nothing.
bool& ApplicationTerminating();

class TfmSplash : public forms::TfmBase {
  Q_OBJECT

public:
  // Made with the application as owner (no parent): it frees itself when
  // closed, and goes when the application quits.
  TfmSplash(uint64_t aModule, const QString& aImageName, const QString& aMaskName);
  ~TfmSplash() override;

  // Called as the splash is destroyed, unless the application is terminating.
  std::function<void()> OnHandOver;

  QTimer* Timer;
  uint32_t ShowTime() const { return fShowTime; }
  uint64_t Module() const { return fModule; }
  const QString& ImageName() const { return fImageName; }
  // Closes the splash now, or once it has been shown for Milliseconds.
  void Hide(uint32_t Milliseconds);

protected:
  void FormCreate() override;
  void paintEvent(QPaintEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;

private:
  void Release();

  uint64_t fModule;
  QString fImageName;
  QString fMaskName;
  uint32_t fShowTime = 0;
  QPixmap fPicture;
};

// The unit's splash: none until the main window stores the one it made.
TfmSplash* Splash();
void SetSplash(TfmSplash* Value);
// Nothing without a splash; otherwise as TfmSplash::Hide.
void HideSplash(uint32_t Milliseconds);

}  // namespace connection
