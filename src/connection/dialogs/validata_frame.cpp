/*
 * Edits a TValidataConfig: a switch with a profile list, two options that depend on it and a
 * secure-connection box. LoadConfig fills the controls, cbUseValidataClick keeps them consistent
 * with the switch, and SaveConfig writes them back. RegisterValidataFrame publishes a factory, so
 * that the frame can be created without naming its type.
 */
#include "connection/dialogs/validata_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>

#include "connection/library/validata_settings.h"

namespace connection {

// Null until RegisterValidataFrame has run.
TCryptoConfigFrameClass CryptoConfigFrameClass = nullptr;
foundation::TZynSrlDllTypes CryptoConfigEnabledDll = DllTypeBit(foundation::dllLocal) | DllTypeBit(foundation::dllBridge);

TfrmValidata::TfrmValidata(QWidget* AOwner)
    : TfrBase(AOwner),
      fcbUseValidata(new QCheckBox(QStringLiteral("Authorize connection, \"Validata\" profile:"), this)),
      flbProfile(new QComboBox(this)),
      fcbLdap(new QCheckBox(QStringLiteral("Use LDAP certificate stores"), this)),
      fcbNoCRLUpdate(new QCheckBox(QStringLiteral("Do not update CRL automatically"), this)),
      fcbSecure(new QCheckBox(QStringLiteral("Secure connection"), this)) {
  setObjectName(QStringLiteral("frmValidata"));
  fcbUseValidata->setObjectName(QStringLiteral("cbUseValidata"));
  flbProfile->setObjectName(QStringLiteral("lbProfile"));
  fcbLdap->setObjectName(QStringLiteral("cbLdap"));
  fcbNoCRLUpdate->setObjectName(QStringLiteral("cbNoCRLUpdate"));
  fcbSecure->setObjectName(QStringLiteral("cbSecure"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setVerticalSpacing(2);
  grid->addWidget(fcbUseValidata, 0, 0);
  grid->addWidget(flbProfile, 0, 1, Qt::AlignTop | Qt::AlignRight);
  grid->addWidget(fcbLdap, 1, 0, 1, 2);
  grid->addWidget(fcbNoCRLUpdate, 2, 0, 1, 2);
  grid->addWidget(fcbSecure, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  flbProfile->setMinimumWidth(140);
  // Its rows never squeeze: the editor around it gives up its spare space first.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setTabOrder(fcbUseValidata, flbProfile);
  setTabOrder(flbProfile, fcbLdap);
  setTabOrder(fcbLdap, fcbNoCRLUpdate);
  setTabOrder(fcbNoCRLUpdate, fcbSecure);

  QStringList profiles;
  TValidataSettings::GetProfiles(profiles);
  flbProfile->addItems(profiles);
  // Adding items to an empty combo box selects the first one; this undoes it, so no profile looks
  // chosen.
  flbProfile->setCurrentIndex(-1);
  connect(fcbUseValidata, &QCheckBox::toggled, this, [this] { cbUseValidataClick(); });
}

void TfrmValidata::LoadConfig(foundation::TCryptoConfig* Config) {
  auto* config = dynamic_cast<foundation::TValidataConfig*>(Config);
  // A null config or one of another type leaves the controls untouched.
  if (!config) return;
  fcbUseValidata->setEnabled(flbProfile->count() > 0);
  const QString profile = TValidataSettings::EnsureProfileExists(config->ProfileName);
  // An empty name or one not in the list gives -1, which leaves the switch off below. The match
  // ignores case.
  flbProfile->setCurrentIndex(profile.isEmpty() ? -1 : flbProfile->findText(profile, Qt::MatchFixedString));
  {
    // The toggle handler runs once below, after the flags are set.
    const QSignalBlocker block(fcbUseValidata);
    fcbUseValidata->setChecked(flbProfile->currentIndex() >= 0);
  }
  const bool use = fcbUseValidata->isChecked();
  // The box shows the opposite of the stored flag: NoLDAP false means ticked, provided a profile
  // is in use.
  fcbLdap->setChecked(use && !config->NoLDAP);
  fcbNoCRLUpdate->setChecked(use && config->NoCRLUpdate);
  cbUseValidataClick();
  // A stored profile with encryption off would show a disabled, unticked box
  // and be saved so: a provider profile always means an encrypted line.
  fcbSecure->setChecked(config->Secure || use);
}

void TfrmValidata::SaveConfig(foundation::TCryptoConfig* Config) {
  auto* config = dynamic_cast<foundation::TValidataConfig*>(Config);
  if (!config) return;
  config->ProfileName =
      fcbUseValidata->isChecked() && flbProfile->currentIndex() >= 0 ? flbProfile->currentText() : QString();
  const bool chosen = !config->ProfileName.isEmpty();
  // Switching the profile off unticks the LDAP box, so without the test on chosen that would be
  // saved as NoLDAP = true.
  config->NoLDAP = chosen && !fcbLdap->isChecked();
  config->NoCRLUpdate = chosen && fcbNoCRLUpdate->isChecked();
  config->Secure = fcbSecure->isChecked();
}

// Runs on each toggle and once from LoadConfig, where the signal is blocked.
void TfrmValidata::cbUseValidataClick() {
  const bool use = fcbUseValidata->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(flbProfile), static_cast<QWidget*>(fcbLdap),
                     static_cast<QWidget*>(fcbNoCRLUpdate)})
    w->setEnabled(use);
  if (!use) {
    fcbLdap->setChecked(false);
    fcbNoCRLUpdate->setChecked(false);
    flbProfile->setCurrentIndex(-1);
  } else if (flbProfile->currentIndex() < 0 && flbProfile->count() > 0) {
    // Turning the switch on picks the first profile, so that SaveConfig has a name to store; a
    // selection made by LoadConfig is kept.
    flbProfile->setCurrentIndex(0);
  }
  // The box is locked while a profile is in use. Switching off unlocks it but leaves its tick as
  // it was.
  fcbSecure->setEnabled(!use);
  // A provider profile always means an encrypted line.
  if (use) fcbSecure->setChecked(true);
}

void RegisterValidataFrame() {
  RegisterValidataConfig();
  CryptoConfigFrameClass = [](QWidget* Parent) -> QWidget* {
    auto* frame = new TfrmValidata(Parent);
    // Called once the constructor has finished, before the frame is handed out.
    frame->CompleteCreation();
    return frame;
  };
  // Replaces the default mask instead of adding to it, so the local bit is dropped.
  CryptoConfigEnabledDll = DllTypeBit(foundation::dllBridge);
}

}  // namespace connection
