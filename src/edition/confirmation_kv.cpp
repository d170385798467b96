/*
 * Adapts the transaction confirmation to deals with two accounts and to CCP REPO, where the
 * direction is seen from the other side. The direction is kept in fBS, taken from the parameters
 * and replaced whenever a BUYSELL value is formatted; account captions are derived from it at the
 * moment they are asked for. Everything else falls through to the base dialog.
 */
#include "edition/confirmation_kv.h"

#include "edition/transfer_dialogs.h"
#include "elements/member_frames.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/message.h"
#include "table/params.h"
#include "transactions/main_window.h"

namespace edition {

namespace {

// The complex deals and transfers: the two accounts stand on opposite sides.
const char* const kSideCaptionSuffixes[] = {"COMPLEX_NEGDEAL", "CCP_REPO_COMPLEX_NEGDEAL", "EXT_REPO_COMPLEX_NEGDEAL",
                                            "COMPLEX_TRANSFER", "COMPLEX_CASHTRANSFER"};

// The marker may stand anywhere in the name or the alias; a null transaction counts as not CCP
// REPO.
bool IsCcpRepoTransaction(const marketdata::TZarelMessage* Transaction) {
  const QLatin1String marker("CCP_REPO_");
  return Transaction && (Transaction->Name().contains(marker) || Transaction->Alias().contains(marker));
}

bool IsField(const QString& Name, const char* Field) {
  return Name.compare(QLatin1String(Field), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Matches the end of the name, so a prefixed transaction name qualifies too. Case matters here,
// unlike in the field name comparison.
bool HasSideAccountCaptions(const QString& TransName) {
  for (const char* suffix : kSideCaptionSuffixes)
    if (TransName.endsWith(QLatin1String(suffix), Qt::CaseSensitive)) return true;
  return false;
}

TdlgTransConfirmationKV::TdlgTransConfirmationKV(QWidget* PopupParent) : TdlgTransConfirmation(PopupParent) {}

bool TdlgTransConfirmationKV::IsCcpRepo() const { return IsCcpRepoTransaction(fTransaction); }

void TdlgTransConfirmationKV::FillParameters(const QString& TransName, const table::TVyxParams* Params) {
  // Stored before the base fills the dialog, so captions requested during that run see this
  // direction. With null Params the earlier value stays.
  if (Params) fBS = Params->Get(QStringLiteral("BUYSELL"));
  TdlgTransConfirmation::FillParameters(TransName, Params);
}

QString TdlgTransConfirmationKV::FieldCaption(const QString& Name, marketdata::TZarelField* FieldDef) {
  if (fTransaction && HasSideAccountCaptions(fTransaction->Name())) {
    // A missing direction is treated like a sell. For an ordinary deal, B gives ACCOUNT the B
    // prompt and CPACCOUNT the S prompt; for CCP REPO, B gives them S and B.
    const QString side = fBS.IsEmpty() || fBS.IsNull() ? QString() : fBS.ToString();
    // A CCP REPO deal names its accounts from the other side of its direction.
    const bool flag = side == QLatin1String("B") ? IsCcpRepo() : !IsCcpRepo();
    const char16_t own = flag ? u'S' : u'B';
    const char16_t other = flag ? u'B' : u'S';
    QString prompt;
    if (IsField(Name, "ACCOUNT"))
      prompt = TdlgTransSecTransferChpoA::PositionPrompt(own);
    else if (IsField(Name, "CPACCOUNT"))
      prompt = TdlgTransSecTransferChpoA::PositionPrompt(other);
    // Other fields, and an empty prompt, get the base caption.
    if (!prompt.isEmpty()) return prompt;
  }
  return TdlgTransConfirmation::FieldCaption(Name, FieldDef);
}

QString TdlgTransConfirmationKV::FieldValueText(const QString& Name, marketdata::TZarelField* FieldDef,
                                                const rtl::Variant& Value) {
  // Captions asked for after this point use the new direction; those already returned are not
  // recomputed here.
  if (IsField(Name, "BUYSELL")) fBS = Value;
  QString text = TdlgTransConfirmation::FieldValueText(Name, FieldDef, Value);
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  if (main && main->IsAdministrator() && fTransaction && IsField(Name, "USERFIRMID"))
    if (elements::TUserFirmJunction* junction = elements::TUserFirmJunction::Instance()) {
      // An administrator sees the user's firm after the value, separated by a semicolon; an empty
      // firm leaves the text unchanged.
      const QString firm = junction->FirmOfUser(Value.ToString(), true);
      if (!firm.isEmpty()) text += QStringLiteral(";") + firm;
    }
  return text;
}

// With a field, the enumeration type decides: B and S are swapped for the CCP REPO type and other
// codes pass unchanged. Without a field, a CCP REPO transaction gives B whatever the base
// returned.
char16_t TdlgTransConfirmationKV::EffectiveBuySell(marketdata::TZarelMessage* Transaction,
                                                   marketdata::TZarelField* FieldDef, char16_t Value) {
  char16_t result = TdlgTransConfirmation::EffectiveBuySell(Transaction, FieldDef, Value);
  if (FieldDef) {
    // The trading system's CCP REPO direction is the counterparty's.
    const marketdata::TZarelEnumType* type = FieldDef->Enumeration();
    if (type && type->Name() == QLatin1String("TCcpRepoBuySell")) {
      if (result == u'B')
        result = u'S';
      else if (result == u'S')
        result = u'B';
    }
  } else if (Transaction && IsCcpRepoTransaction(Transaction)) {
    result = u'B';
  }
  return result;
}

// Installs a factory that makes a new dialog on each call and hands its ownership to the caller.
void InstallConfirmationDialogKV() {
  transactions::SetConfirmationDialogClass([](QWidget* PopupParent) -> std::unique_ptr<transactions::TdlgTransConfirmation> {
    return std::make_unique<TdlgTransConfirmationKV>(PopupParent);
  });
}

}  // namespace edition
