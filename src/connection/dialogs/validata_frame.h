// The crypto-provider frame of a connection kind inside the profile editor:
// whether the connection is signed with one of the provider's profiles (and
// which), the LDAP and revocation-list flags, and whether the line is
// encrypted; choosing a profile always means an encrypted line.
// RegisterValidataFrame installs the provider's crypto settings class and this
// frame for bridged connections; the program calls it at start-up.
// User-interface thread only.
#pragma once

#include "connection/dialogs/crypto_config_frame.h"
#include "forms/base_form.h"

class QCheckBox;
class QComboBox;

namespace connection {

class TfrmValidata : public forms::TfrBase, public ICryptoConfig {
  Q_OBJECT

public:
  // Lists the provider's profiles of every PKI kind, with their prefixes.
  explicit TfrmValidata(QWidget* AOwner = nullptr);

  void LoadConfig(foundation::TCryptoConfig* Config) override;
  void SaveConfig(foundation::TCryptoConfig* Config) override;
  void cbUseValidataClick();

  QCheckBox* cbUseValidata() const { return fcbUseValidata; }
  QComboBox* lbProfile() const { return flbProfile; }
  QCheckBox* cbLdap() const { return fcbLdap; }
  QCheckBox* cbNoCRLUpdate() const { return fcbNoCRLUpdate; }
  QCheckBox* cbSecure() const { return fcbSecure; }

private:
  QCheckBox* fcbUseValidata;
  QComboBox* flbProfile;
  QCheckBox* fcbLdap;
  QCheckBox* fcbNoCRLUpdate;
  QCheckBox* fcbSecure;
};

// The provider's crypto settings class for every connection kind, and this
// frame for the bridged kind only.
void RegisterValidataFrame();

}  // namespace connection
