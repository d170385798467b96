/*
 * Decides whether a transaction needs the user's consent and, if so, asks for it.
 * ConfirmTransaction first settles from the flags and the profile option whether to ask at all; if
 * not, it answers Yes without building a dialog. Otherwise it sets up the dialog, fills in the
 * parameters, runs it modally and reduces the outcome to an answer. ShowTransactionParams uses the
 * same dialog as a plain display, with a single button to close it.
 */
#include "transactions/confirmation.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "forms/task_dialog.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/text/translator.h"
#include "marketdata/description/message.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "table/params.h"
#include "transactions/confirmation_dialog.h"

namespace transactions {

namespace {

struct TConfirmText {
  const char* Key;
  const char* Default;
};

constexpr TConfirmText kConfirmWithParams{"ConfirmWithParams", "Do you really want to %s with the following parameters?"};
constexpr TConfirmText kConfirmNoParams{"ConfirmNoParams", "Do you really want to %s?"};
constexpr TConfirmText kShowTransaction{"ShowTransaction", "Transaction Parameters"};
constexpr TConfirmText kCloseButton{"CloseButton", "Close"};

QString ConfirmText(const TConfirmText& Text) {
  return foundation::Translator().Translate(QStringLiteral("Consts"), QString::fromLatin1(Text.Key),
                                            QString::fromUtf8(Text.Default));
}

bool ConfirmTransactionsOption() {
  // A program without settings (a tool, a test) keeps the option's default.
  if (!foundation::OnGetSettings) return true;
  return foundation::HBSettings()->Profile()->ConfirmTransactions;
}

// Masks out the other flags, so that the result can be compared for equality with an exact set.
TConfirmFlags Among(TConfirmFlags Flags, TConfirmFlags Members) {
  return TConfirmFlags::FromBits(Flags.Bits() & Members.Bits());
}

// A null owner, or one that is not a widget, gives null, and the dialog is created without a popup
// parent.
QWidget* OwnerWidget(QObject* Owner) { return qobject_cast<QWidget*>(Owner); }

}  // namespace

int ConfirmTransaction(QObject* Owner, const QString& Action, const QString& TransName,
                       const table::TVyxParams* Params, TConfirmFlags Flags, bool* DontShowAgain,
                       const QString& CheckText, bool HelpIcon) {
  // cfBreak is not counted: {cfAlways, cfBreak} still is cfAlways alone, while {cfNever,
  // cfConfirm} is not cfNever alone and leaves the decision to the profile option.
  const TConfirmFlags asking = Among(Flags, {cfForce, cfConfirm, cfAlways, cfNever});
  bool show;
  if (asking == TConfirmFlags{cfAlways})
    show = true;
  else if (asking == TConfirmFlags{cfNever})
    show = false;
  else
    show = ConfirmTransactionsOption() || Flags.Contains(cfForce);
  // On this path *DontShowAgain is not written, so the caller has to initialise it.
  if (!show) return forms::mrYes;

  std::unique_ptr<TdlgTransConfirmation> dialog = CreateConfirmationDialog(OwnerWidget(Owner));
  // The warning icon is for cfForce without cfBreak and cfConfirm; cfAlways and cfNever make no
  // difference here.
  const bool warning = Among(Flags, {cfForce, cfBreak, cfConfirm}) == TConfirmFlags{cfForce};
  forms::LoadTaskDialogIcon(dialog->Img(), warning ? forms::TTaskDialogIconName::Warning
                                                   : forms::TTaskDialogIconName::Confirmation);
  // Must be set before exec, because FormShow lays out the button row by it.
  dialog->Stop()->setVisible(Flags.Contains(cfBreak));
  if (HelpIcon) dialog->SetBorderIcons(dialog->BorderIcons() | forms::biHelp);

  const bool withParams = Params != nullptr && Params->Count() > 0;
  dialog->reSubject()->setPlainText(rtl::Format(ConfirmText(withParams ? kConfirmWithParams : kConfirmNoParams), Action));
  dialog->FillParameters(TransName, Params);

  if (!CheckText.isEmpty()) dialog->DontShow()->setText(CheckText);
  dialog->DontShow()->setVisible(DontShowAgain != nullptr);
  // Both check boxes occupy the same place in the dialog, so at most one is shown: a caller that
  // passes DontShowAgain gets no double check, even with cfConfirm.
  dialog->DoubleCheck()->setVisible(DontShowAgain == nullptr && Flags.Contains(cfConfirm));
  // isHidden reflects the setVisible call just made; isVisible would be false for any child until
  // the dialog itself is shown. With the double check on offer, Yes starts disabled.
  dialog->Ok()->setEnabled(dialog->DoubleCheck()->isHidden());

  int result = dialog->exec();
  // A dialog left without an answer counts as a refusal.
  if (result == forms::mrCancel || result == forms::mrNone) result = forms::mrNo;
  if (DontShowAgain) *DontShowAgain = dialog->DontShow()->isChecked();
  return result;
}

bool ConfirmTransactionOk(QObject* Owner, const QString& Action, const QString& TransName,
                          const table::TVyxParams* Params, TConfirmFlags Flags, bool HelpIcon) {
  const int result = ConfirmTransaction(Owner, Action, TransName, Params, Flags, nullptr, QString(), HelpIcon);
  // No and Abort both give false; a caller that must tell them apart needs ConfirmTransaction.
  return result == forms::mrOk || result == forms::mrYes;
}

void ShowTransactionParams(QObject* Owner, const QString& TransName, const table::TVyxParams* Params, int IconKind,
                           const QString& Text, double Time) {
  std::unique_ptr<TdlgTransConfirmation> dialog = CreateConfirmationDialog(OwnerWidget(Owner));
  dialog->SetCaption(ConfirmText(kShowTransaction));
  // Stays for any IconKind other than 0 and 1.
  forms::TTaskDialogIconName icon = forms::TTaskDialogIconName::Confirmation;
  if (IconKind == 0) icon = forms::TTaskDialogIconName::Error;
  if (IconKind == 1) icon = forms::TTaskDialogIconName::Information;
  forms::LoadTaskDialogIcon(dialog->Img(), icon);
  const marketdata::TZarelMessage* description = FindTransactionDescription(TransName);
  const QString when = Time != 0 ? rtl::DateTimeToStr(Time) + QStringLiteral("  ") : QString();
  // The raw name stands in when the transaction is unknown or its description has no caption.
  const QString what = description && !description->Caption().isEmpty() ? description->Caption() : TransName;
  dialog->reSubject()->setPlainText(rtl::Format("%s%s\n%s", when, what, Text));
  // Abort and the "Dont show again" box are already hidden by the constructor, so only the cancel
  // button remains, and the result of exec carries no meaning.
  dialog->Ok()->hide();
  dialog->DoubleCheck()->hide();
  dialog->Cancel()->setText(ConfirmText(kCloseButton));
  dialog->FillParameters(TransName, Params);
  dialog->exec();
}

}  // namespace transactions
