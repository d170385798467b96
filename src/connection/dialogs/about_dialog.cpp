/*
 * Builds the dialog at fixed design coordinates, then reshapes it in Fill around the picture it
 * loads. Fill must run before the modal show: it composes the text, grows the panel, keeps the
 * user ID for showEvent and fixes the client area at the picture's height plus the panel's.
 * LayoutPanel restores the margins derived from the design geometry, at the end of Fill and again
 * on each resize event.
 */
#include "connection/dialogs/about_dialog.h"

#include "foundation/telemetry/version_info.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <cmath>

// Outside the namespace: the resource initialiser is declared globally.
static void InitProgramPictures() { Q_INIT_RESOURCE(program_pictures); }

namespace connection {
namespace {

// Design geometry of the panel (460 wide, 101 high) and of its controls.
constexpr int kDesignWidth = 460;
constexpr int kPanelHeight = 101;
// Margins that LayoutPanel keeps at other sizes: Close stands 460 - 376 - 75 = 9 from the right
// edge and 101 - 68 - 25 = 8 from the bottom. The figures repeat the coordinates set in the
// constructor, so both must change together.
constexpr int kCloseRight = kDesignWidth - 376 - 75;
constexpr int kCloseBottom = kPanelHeight - 68 - 25;
constexpr int kAppNameRight = kDesignWidth - 10 - 444;
constexpr int kUserBottom = kPanelHeight - 75;

QString ReadVersionString(foundation::TVerInfoData Data, const QString* Language) {
  return AboutVersionInfo ? AboutVersionInfo->GetStringFileInfo(Data, QString(), Language)
                          : foundation::GetFileInfo(Data, QString(), Language);
}

// The translator's language first, then the data's default one.
QString VersionString(foundation::TVerInfoData Data) {
  const QString language = QString::fromLatin1(foundation::Translator().LocaleId());
  QString text = ReadVersionString(Data, &language);
  // If the default text is empty too, Fill still adds its line break, leaving a blank line.
  if (text.isEmpty()) text = ReadVersionString(Data, nullptr);
  return text;
}

}  // namespace

// Not owned here: whoever sets it keeps the reader alive while Fill runs and resets the pointer
// afterwards.
foundation::TFileVersionInfo* AboutVersionInfo = nullptr;

QPixmap ProgramPicture(const QString& ResourceName) {
  InitProgramPictures();
  QFile file(QStringLiteral(":/pictures/") + ResourceName);
  if (!file.open(QIODevice::ReadOnly)) throw rtl::EFOpenError(rtl::Format("Resource %s not found", ResourceName));
  QPixmap picture;
  // Only PNG data is accepted. Either exception passes through Fill and Display, so the box is
  // then not shown at all.
  if (!picture.loadFromData(file.readAll(), "PNG"))
    throw rtl::EReadError(rtl::Format("Resource %s is not a PNG image", ResourceName));
  return picture;
}

TdlgAbout::TdlgAbout(QWidget* AOwner) {
  // Passing the present window flags keeps the dialog a window of its own; setParent with the
  // parent alone would embed it in the owner.
  if (AOwner) setParent(AOwner, windowFlags());
  setObjectName(QStringLiteral("About"));
  SetCaption(QStringLiteral("About"));
  SetBorderStyle(forms::TFormBorderStyle::Single);
  SetPosition(forms::TFormPosition::MainFormCenter);
  setAutoFillBackground(true);
  resize(kDesignWidth, 260);
  InfoPanel = new QWidget(this);
  InfoPanel->setObjectName(QStringLiteral("InfoPanel"));
  InfoPanel->setGeometry(0, 260 - kPanelHeight, kDesignWidth, kPanelHeight);
  Close = new QPushButton(QStringLiteral("Close"), InfoPanel);
  Close->setObjectName(QStringLiteral("Close"));
  Close->setGeometry(376, 68, 75, 25);
  Close->setDefault(true);
  SetModalResult(Close, forms::mrCancel);
  SetCancelButton(Close);
  AppName = new QLabel(QStringLiteral("All rights reserved."), InfoPanel);
  AppName->setObjectName(QStringLiteral("AppName"));
  AppName->setGeometry(10, 8, 444, 65);
  AppName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  AppName->setWordWrap(true);
  UserId = new QLabel(QStringLiteral("User ID:"), InfoPanel);
  UserId->setObjectName(QStringLiteral("UserId"));
  UserId->move(10, 75);
  UserId->adjustSize();
  RegisteredUser = new QLabel(QStringLiteral("not registered"), InfoPanel);
  RegisteredUser->setObjectName(QStringLiteral("RegisteredUser"));
  RegisteredUser->move(92, 75);
  RegisteredUser->adjustSize();
  Support = new QPushButton(QStringLiteral("&Support"), InfoPanel);
  Support->setObjectName(QStringLiteral("Support"));
  Support->hide();
  // Stays hidden; it only supplies the word that Fill puts before the version number.
  Version = new QLabel(QStringLiteral("Version"), InfoPanel);
  Version->setObjectName(QStringLiteral("Version"));
  Version->hide();
}

TdlgAbout::~TdlgAbout() = default;

void TdlgAbout::Fill(const QString& AVersion, const QString& AUserId) {
  // The label's own text, "All rights reserved.", becomes the last line. Call Fill once per
  // dialog, since a second call would append the whole earlier text.
  AppName->setText(VersionString(foundation::viFileDescription) + QStringLiteral("\r\n") + Version->text() + u' ' +
                   AVersion + QStringLiteral(" (64-bit)") + QStringLiteral("\r\n") +
                   VersionString(foundation::viLegalCopyright) + QStringLiteral("\r\n") + AppName->text());
  // The label's bounds within the panel: its bottom edge past its own height
  // grows the panel by the difference.
  const QRect bounds = AppName->geometry();
  const int bottom = bounds.top() + bounds.height();
  if (bottom > AppName->height()) {
    // With the design geometry, bottom is 8 + 65 = 73, so the panel grows by 73 - 65 = 8 to 109.
    // The panel comes first because the difference needs the label's old height.
    InfoPanel->resize(InfoPanel->width(), InfoPanel->height() + bottom - AppName->height());
    AppName->resize(AppName->width(), bottom);
  }
  fUserId = AUserId;
  fBmp = std::make_unique<QPixmap>(ProgramPicture(QStringLiteral("SplashImage")));
  setFixedSize(fBmp->width(), fBmp->height() + int(std::lround(InfoPanel->height())));
  // A hidden widget gets its resize event only when shown, so the controls are placed here
  // explicitly.
  LayoutPanel();
}

void TdlgAbout::Display(QWidget* AOwner, const QString& AVersion, const QString& AUserId) {
  std::unique_ptr<TdlgAbout> dialog = forms::CreateForm<TdlgAbout>(AOwner);
  dialog->Fill(AVersion, AUserId);
  dialog->exec();
}

void TdlgAbout::LayoutPanel() {
  const int height = InfoPanel->height();
  InfoPanel->setGeometry(0, this->height() - height, width(), height);
  // In a panel 460 wide and grown to 109, Close lands at x 460 - 9 - 75 = 376 and y 109 - 8 - 25 =
  // 76.
  Close->move(width() - kCloseRight - Close->width(), height - kCloseBottom - Close->height());
  AppName->resize(width() - kAppNameRight - AppName->x(), AppName->height());
  UserId->move(UserId->x(), height - kUserBottom);
  RegisteredUser->move(RegisteredUser->x(), height - kUserBottom);
}

void TdlgAbout::resizeEvent(QResizeEvent* Event) {
  forms::TdlgBase::resizeEvent(Event);
  LayoutPanel();
}

void TdlgAbout::showEvent(QShowEvent* Event) {
  forms::TdlgBase::showEvent(Event);
  // An empty ID leaves the constructor's "not registered" in place.
  if (!fUserId.isEmpty()) {
    RegisteredUser->setText(fUserId);
    RegisteredUser->adjustSize();
  }
}

void TdlgAbout::paintEvent(QPaintEvent* Event) {
  forms::TdlgBase::paintEvent(Event);
  if (SkipPicture() || !fBmp) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  // Drawn unscaled from the top left corner; it ends where the panel begins because Fill made the
  // client area that high.
  painter.drawPixmap(QRect(0, 0, fBmp->width(), fBmp->height()), *fBmp, QRect(0, 0, fBmp->width(), fBmp->height()));
}

}  // namespace connection
