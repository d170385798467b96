// The about box: the program picture across its top and, below it, an
// information panel with the program's description, version, copyright, the
// ID of the logged-on user and a Close button. Display makes it, shows it
// modally and frees it. User-interface thread only.
#pragma once

#include "forms/base_dialog.h"

#include <QPixmap>
#include <QString>
#include <memory>

class QLabel;
class QPushButton;

namespace foundation {
class TFileVersionInfo;
}

namespace connection {

// The version data the about box reads its description and copyright from;
// none: the program's own (a test gives a reader over its own data).
extern foundation::TFileVersionInfo* AboutVersionInfo;

// The raw-data picture resources of the program, read as PNG images with an alpha channel.
// Raises rtl::EFOpenError "Resource %s not found" for a missing one.
QPixmap ProgramPicture(const QString& ResourceName);

class TdlgAbout : public forms::TdlgBase {
  Q_OBJECT

public:
  explicit TdlgAbout(QWidget* AOwner = nullptr);
  ~TdlgAbout() override;

  // Creates the box owned by AOwner, fills it, shows it modally and frees it.
  static void Display(QWidget* AOwner, const QString& AVersion, const QString& AUserId);

  bool CanWorkOffline() const override { return true; }
  // When true nothing is painted.
  virtual bool SkipPicture() const { return false; }

  // Display's steps before the modal show: the information text, the panel
  // fitted to it, the user and the picture with the client area it sets.
  void Fill(const QString& AVersion, const QString& AUserId);

  QWidget* InfoPanel;
  QPushButton* Close;
  QLabel* AppName;
  QLabel* UserId;
  QLabel* RegisteredUser;
  QPushButton* Support;
  QLabel* Version;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  // Keeps the panel's controls on their anchors as the panel changes size.
  void LayoutPanel();

  std::unique_ptr<QPixmap> fBmp;
  QString fUserId;
};

}  // namespace connection
