/*
 * Collapses and expands the options panel by hiding it and changing the form's height by the
 * panel's height. Anchored controls are then moved so that their bottom edges keep their recorded
 * distance to the form's. Loaded has to run before the first toggle, because it supplies the
 * button's two texts.
 */
#include "connection/dialogs/more_options_dialog.h"

#include "forms/task_dialog.h"

#include <QPushButton>
#include <QScreen>
#include <cmath>

namespace connection {
namespace {

TDensityService& DensityService() {
  static TDensityService service;
  return service;
}

double PixelsPerInch(const QWidget* Form) {
  // A density service that has been set takes precedence over the screen.
  if (DensityService()) return DensityService()(Form);
  const QScreen* screen = Form->screen();
  return screen ? screen->logicalDotsPerInchY() : 96.0;
}

}  // namespace

void SetDensityService(TDensityService Service) { DensityService() = std::move(Service); }

TdlgBaseMoreOptions::TdlgBaseMoreOptions()
    : fOptionsPanel(new QWidget(this)), fOptionsButton(new QPushButton(QStringLiteral("Hide &Options"), this)) {
  fOptionsPanel->setObjectName(QStringLiteral("OptionsPanel"));
  fOptionsButton->setObjectName(QStringLiteral("OptionsButton"));
  fOptionsButton->setIcon(forms::TTaskDialogImages::Instance().ShowHideImage(1));
  fOptionsButton->setIconSize(QSize(16, 16));
  fOptionsButton->setAutoDefault(false);
  connect(fOptionsButton, &QPushButton::clicked, this, [this] { OptionsButtonClick(); });
}

void TdlgBaseMoreOptions::Loaded() {
  fShowOptionsPrompt = QStringLiteral("Show &Options");
  TdlgBaseOkCancel::Loaded();
  // Read after the base call, so it is the text the button has once loading is done.
  fHideOptionsPrompt = fOptionsButton->text();
}

void TdlgBaseMoreOptions::SetOptionsHidden(bool Value) {
  if (Value == fOptionsHidden) return;
  // Done once, before the height is used below: at 144 pixels per inch a 72 pixel panel becomes
  // 144 * 72 / 96 = 108.
  if (isVisible() && !fDPIRescaleCompensated) {
    const int height = int(std::lround(PixelsPerInch(this) * fOptionsPanel->height() / 96.0));
    fOptionsPanel->resize(fOptionsPanel->width(), height);
    fDPIRescaleCompensated = true;
  }
  fOptionsHidden = Value;
  fOptionsPanel->setVisible(!Value);
  const int panelHeight = fOptionsPanel->height();
  if (Value) {
    // A form of 276 with a panel of 72 shrinks to 204; showing the panel adds the same 72 again.
    resize(width(), height() - panelHeight);
    fOptionsButton->setIcon(forms::TTaskDialogImages::Instance().ShowHideImage(0));
    fOptionsButton->setText(fShowOptionsPrompt);
  } else {
    resize(width(), height() + panelHeight);
    fOptionsButton->setIcon(forms::TTaskDialogImages::Instance().ShowHideImage(1));
    fOptionsButton->setText(fHideOptionsPrompt);
  }
  // While the form is hidden its resize event is delayed, so the controls are moved here as well.
  Realign();
}

void TdlgBaseMoreOptions::OptionsButtonClick() { SetOptionsHidden(!fOptionsHidden); }

void TdlgBaseMoreOptions::AnchorBottom(QWidget* Control) {
  const int distance = height() - (Control->y() + Control->height());
  for (TBottomAnchor& anchor : fAnchors) {
    if (anchor.Control == Control) {
      // Anchoring a control again replaces its distance, which keeps one entry per control.
      anchor.Distance = distance;
      return;
    }
  }
  fAnchors.append({Control, distance});
}

void TdlgBaseMoreOptions::Realign() {
  // Bottom edges keep their distance, whatever height a control has taken since.
  for (const TBottomAnchor& anchor : fAnchors)
    anchor.Control->move(anchor.Control->x(), height() - anchor.Distance - anchor.Control->height());
}

void TdlgBaseMoreOptions::resizeEvent(QResizeEvent* Event) {
  TdlgBaseOkCancel::resizeEvent(Event);
  Realign();
}

}  // namespace connection
