// An OK/Cancel dialog whose lower part, the options panel, is collapsed and
// expanded by an options button; the form's height follows the panel's. The
// logon dialog and the server information dialog build on it.
// A descendant places the panel and the button and anchors them, with the
// controls below the panel, to the bottom edge (AnchorBottom), so that they
// follow the form's height. User-interface thread only.
#pragma once

#include "forms/base_dialog.h"

#include <QList>
#include <QString>
#include <functional>

class QPushButton;

namespace connection {

// The display density in pixels per inch, asked the first time a visible
// dialog's panel changes; none: the form's screen (96 without one).
using TDensityService = std::function<double(const QWidget* Form)>;
void SetDensityService(TDensityService Service);

class TdlgBaseMoreOptions : public forms::TdlgBaseOkCancel {
  Q_OBJECT
  Q_PROPERTY(QString ShowOptionsPrompt READ ShowOptionsPrompt WRITE SetShowOptionsPrompt)

public:
  TdlgBaseMoreOptions();

  bool OptionsHidden() const { return fOptionsHidden; }
  virtual void SetOptionsHidden(bool Value);
  const QString& ShowOptionsPrompt() const { return fShowOptionsPrompt; }
  void SetShowOptionsPrompt(const QString& Value) { fShowOptionsPrompt = Value; }
  const QString& HideOptionsPrompt() const { return fHideOptionsPrompt; }
  bool DPIRescaleCompensated() const { return fDPIRescaleCompensated; }

  QWidget* OptionsPanel() const { return fOptionsPanel; }
  QPushButton* OptionsButton() const { return fOptionsButton; }

protected:
  void Loaded() override;
  void resizeEvent(QResizeEvent* Event) override;

  // Keeps the distance of Control's bottom edge to the form's as it is now.
  void AnchorBottom(QWidget* Control);
  // Puts the anchored controls back at their distances.
  void Realign();
  void OptionsButtonClick();

private:
  struct TBottomAnchor {
    QWidget* Control;
    int Distance;
  };

  QWidget* fOptionsPanel;
  QPushButton* fOptionsButton;
  QList<TBottomAnchor> fAnchors;
  bool fOptionsHidden = false;
  bool fDPIRescaleCompensated = false;
  QString fShowOptionsPrompt;
  QString fHideOptionsPrompt;
};

}  // namespace connection
