// The edition's confirmation of a transaction: the shared dialog with the
// direction of central-counterparty REPO shown from the user's side, the two
// account fields of complex deals and transfers captioned by the side each
// account takes, and the administrator's USERFIRMID shown with its firm's
// name. InstallConfirmationDialogKV makes every confirmation the framework
// creates this class. User-interface thread only.
#pragma once

#include <QString>

#include "rtl/variant.h"
#include "transactions/confirmation_dialog.h"

namespace edition {

class TdlgTransConfirmationKV : public transactions::TdlgTransConfirmation {
  Q_OBJECT

public:
  explicit TdlgTransConfirmationKV(QWidget* PopupParent = nullptr);

  // BUYSELL of the transaction being confirmed, as given (unassigned when it
  // has none).
  const rtl::Variant& BS() const { return fBS; }

  void FillParameters(const QString& TransName, const table::TVyxParams* Params) override;

  // Open to the tests of the captions and directions.
  QString FieldCaption(const QString& Name, marketdata::TZarelField* FieldDef) override;
  QString FieldValueText(const QString& Name, marketdata::TZarelField* FieldDef, const rtl::Variant& Value) override;
  char16_t EffectiveBuySell(marketdata::TZarelMessage* Transaction, marketdata::TZarelField* FieldDef,
                            char16_t Value) override;

private:
  bool IsCcpRepo() const;

  rtl::Variant fBS;
};

// Whether a transaction name is one whose ACCOUNT and CPACCOUNT take the
// side captions (the complex deals and transfers).
bool HasSideAccountCaptions(const QString& TransName);

// The edition's confirmation replaces the shared one for the whole run.
void InstallConfirmationDialogKV();

}  // namespace edition
