// The updater's questions as the terminal's task dialogs, and its download
// as the modal download dialog: what the program composes an updater with.
// User-interface thread only.
#pragma once

#include "connection/update/updater.h"

class QWidget;

namespace connection {

class TUpdaterDialogs : public IUpdaterPrompts {
public:
  // Owner: the form the dialogs stay above; none for the active one.
  explicit TUpdaterDialogs(QWidget* Owner = nullptr) : fOwner(Owner) {}

  int VersionWarning(const QString& Instruction, const QString& Text, const QString& Memo) override;
  int ConfirmFiles(const QString& Instruction, const QString& Text, const QStringList& Lines,
                   const QString& FirstCaption, const QString& SecondCaption, int HelpContext) override;
  int RunDownload(TZarelUpdater& Updater) override;
  void ShowError(const QString& Instruction, const QString& Text, const QString& Details) override;
  bool ConfirmStart(const QString& Message, const QString& Hint) override;
  void Remind(const QString& Message, const QString& Hint, bool* DontShowAgain) override;

private:
  QWidget* fOwner;
};

}  // namespace connection
