/*
 * Edits one profile through whichever child widget offers the frame interface. FormCreate finds
 * that frame, FormShow loads the profile into it, and done checks the name before saving back.
 * Until then the dialog itself writes nothing to the profile.
 */
#include "connection/dialogs/connection_dialog.h"

#include <QPushButton>

#include "forms/task_dialog.h"
#include "foundation/settings/global_settings.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"

namespace connection {

TdlgBaseConnection::TdlgBaseConnection(QWidget* aOwner, foundation::TZarelConnections* aConnections,
                                       foundation::TZarelConnection* aCurrentItem)
    : fInvalidName(foundation::Translator().Translate(QStringLiteral("Consts"), QStringLiteral("SInvalidProfileName"),
                                                      QStringLiteral("Profile should have a unique name"))),
      fCurrentItem(aCurrentItem),
      fConnections(aConnections) {
  setObjectName(QStringLiteral("dlgBaseConnection"));
  if (aOwner) setParent(aOwner, windowFlags());
  SetCaption(QStringLiteral("Connection Profile"));
  resize(452, 412);
}

// The search covers children at any depth, so a derived dialog must have created its frame before
// this runs.
void TdlgBaseConnection::FormCreate() {
  forms::TdlgBaseOkCancel::FormCreate();
  for (QWidget* child : findChildren<QWidget*>()) {
    if (auto* frame = dynamic_cast<IBaseConnectionFrame*>(child)) {
      fFrmConnection = frame;
      break;
    }
  }
  VYX_ASSERT(fFrmConnection, "Frame MUST implement IBaseConnectionFrame");
}

void TdlgBaseConnection::FormShow() {
  forms::TdlgBaseOkCancel::FormShow();
  fFrmConnection->Load(fCurrentItem);
}

// Checks only for a blank name; comparing with the other profiles waits for OK.
void TdlgBaseConnection::UpdateActions() {
  forms::TdlgBaseOkCancel::UpdateActions();
  if (fFrmConnection) OkButton()->setEnabled(!fFrmConnection->ProfileName().trimmed().isEmpty());
}

// Writes the trimmed name back to the frame, so that Save stores what was checked. " Main " thus
// clashes with another profile's "main", while the profile itself is skipped and may keep its
// name.
bool TdlgBaseConnection::ValidName() {
  const QString name = fFrmConnection->ProfileName().trimmed();
  fFrmConnection->SetProfileName(name);
  bool valid = !name.isEmpty();
  for (int i = 0; valid && fConnections && i < fConnections->Count(); ++i) {
    const foundation::TZarelConnection* other = fConnections->GetItem(i);
    if (other != fCurrentItem && other->Name().compare(name, Qt::CaseInsensitive) == 0) valid = false;
  }
  if (!valid)
    forms::TaskMessageDlgFor(this, fInvalidName, forms::mtError, {forms::mrClose}, 0, forms::mrClose, nullptr,
                             QString());
  return valid;
}

// The name is checked before Save, so a refused OK leaves the profile unchanged and the dialog
// open.
void TdlgBaseConnection::done(int Result) {
  if (Result == forms::mrOk && !ValidName()) return;
  if (Result == forms::mrOk || Result == forms::mrYes) fFrmConnection->Save(fCurrentItem);
  forms::TdlgBaseOkCancel::done(Result);
}

// Being a child of the dialog is what lets FormCreate find the frame.
TdlgConnection::TdlgConnection(QWidget* aOwner, foundation::TZarelConnections* aConnections,
                               foundation::TZarelConnection* aCurrentItem)
    : TdlgBaseConnection(aOwner, aConnections, aCurrentItem), ffrmConnection(new TfrmConnection(this)) {
  setObjectName(QStringLiteral("dlgConnection"));
  // The frame needs more height than the base dialog gives.
  resize(452, 428);
  ffrmConnection->setGeometry(8, 8, 436, 376);
  ffrmConnection->CompleteCreation();
}

}  // namespace connection
