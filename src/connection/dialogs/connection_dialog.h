// The modal dialog of one connection profile: a frame offering
// IBaseConnectionFrame edits the profile, OK requires a name that no other
// profile of the list has (letter case ignored) and only then saves the
// frame into the profile. The options dialog opens it to add and modify
// profiles. User-interface thread only.
#pragma once

#include "connection/dialogs/connection_frame.h"
#include "forms/base_dialog.h"

namespace foundation {
class TZarelConnection;
class TZarelConnections;
}  // namespace foundation

namespace connection {

class TdlgBaseConnection : public forms::TdlgBaseOkCancel {
  Q_OBJECT

public:
  // The profile is edited in place; aConnections is the list it belongs to.
  TdlgBaseConnection(QWidget* aOwner, foundation::TZarelConnections* aConnections,
                     foundation::TZarelConnection* aCurrentItem);

  void UpdateActions() override;
  void done(int Result) override;
  // Empty or the name of another profile: the error is shown and OK refused.
  bool ValidName();

  IBaseConnectionFrame* FrameConnection() const { return fFrmConnection; }

protected:
  // The first child offering IBaseConnectionFrame becomes the frame.
  void FormCreate() override;
  void FormShow() override;

private:
  QString fInvalidName;
  foundation::TZarelConnection* fCurrentItem;
  foundation::TZarelConnections* fConnections;
  IBaseConnectionFrame* fFrmConnection = nullptr;
};

class TdlgConnection : public TdlgBaseConnection {
  Q_OBJECT

public:
  TdlgConnection(QWidget* aOwner, foundation::TZarelConnections* aConnections,
                 foundation::TZarelConnection* aCurrentItem);
  TfrmConnection* frmConnection() const { return ffrmConnection; }

private:
  TfrmConnection* ffrmConnection;
};

}  // namespace connection
