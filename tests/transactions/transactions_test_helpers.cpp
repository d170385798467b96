/*
 * Supplies test doubles for settings and modal dialogs. TemporarySettings redirects the global
 * settings hook to a manager in a temporary folder until it is destroyed. ModalScript polls for an
 * open modal dialog, records it and closes it with the next scripted answer.
 */
#include "transactions/transactions_test_kit.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTextEdit>

#include "forms/base_form.h"
#include "forms/task_dialog.h"

namespace txtest {

TemporarySettings::TemporarySettings()
    : fManager(std::make_unique<foundation::THBDefaultSettingsManager>(false)), fPrevious(foundation::OnGetSettings) {
  fManager->SetFolder(fFolder.path());
  foundation::THBDefaultSettingsManager* manager = fManager.get();
  foundation::OnGetSettings = [manager] { return manager; };
}

// Runs before the members are destroyed, so the hook stops returning the manager while it still
// exists.
TemporarySettings::~TemporarySettings() { foundation::OnGetSettings = fPrevious; }

ModalScript::ModalScript(std::initializer_list<int> Answers) : fAnswers(Answers) {
  QObject::connect(&fPoll, &QTimer::timeout, [this] { Poll(); });
  // A modal call blocks its caller but keeps processing events, so the timer still fires and can
  // close the dialog.
  fPoll.start(10);
}

ModalScript::~ModalScript() = default;

void ModalScript::Poll() {
  auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  // No answer is used up until a dialog is visible.
  if (dialog == nullptr || !dialog->isVisible()) return;
  if (Ignore && Ignore(dialog)) return;
  ShownDialog shown;
  shown.ClassName = QString::fromLatin1(dialog->metaObject()->className());
  shown.Caption = dialog->windowTitle();
  if (auto* task = qobject_cast<forms::TTaskDialog*>(dialog)) {
    // Curly quotes become straight ones, so tests can compare with plain text.
    shown.Text = task->MainInstruction()->toPlainText().replace(u'\u201C', u'"').replace(u'\u201D', u'"');
    shown.Kind = int(task->Kind());
    shown.DefaultButton =
        task->DefaultButtonControl() ? forms::TZarelForm::ModalResultOf(task->DefaultButtonControl()) : 0;
    for (const QPushButton* b : task->Buttons()) shown.Buttons << forms::TZarelForm::ModalResultOf(b);
  }
  // Called while the dialog is still open.
  if (Inspect) Inspect(dialog);
  if (fAnswers.empty()) {
    ++Unexpected;
    shown.Answer = forms::mrNo;
  } else {
    shown.Answer = fAnswers.front();
    fAnswers.pop_front();
  }
  Shown.push_back(shown);
  dialog->done(shown.Answer);
}

}  // namespace txtest
