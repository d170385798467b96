// Support of the transaction-layer tests and of the layers above them: the
// user's settings in a temporary folder (the profile's options and the
// stored parameters "params.xml"), and a script that answers the modal
// dialogs a test causes, noting what each one showed.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <deque>
#include <memory>
#include <vector>

#include "foundation/settings/engine_settings.h"

class QDialog;

namespace txtest {

// The application's settings manager for the test's life, with its files in
// a temporary folder; the previous installation is put back afterwards.
class TemporarySettings {
public:
  TemporarySettings();
  ~TemporarySettings();
  TemporarySettings(const TemporarySettings&) = delete;
  TemporarySettings& operator=(const TemporarySettings&) = delete;

  foundation::THBDefaultSettingsManager& Manager() { return *fManager; }
  QString Folder() const { return fFolder.path(); }

private:
  QTemporaryDir fFolder;
  std::unique_ptr<foundation::THBDefaultSettingsManager> fManager;
  std::function<foundation::TZarelSettingsManager*()> fPrevious;
};

// What a modal dialog showed when the script answered it.
struct ShownDialog {
  QString ClassName;
  QString Caption;
  // A task dialog's main instruction (typographic quotes made plain); empty
  // for other dialogs.
  QString Text;
  int Kind = 0;
  int DefaultButton = 0;
  QList<int> Buttons;
  int Answer = 0;
};

// Answers each modal dialog shown while it lives with the next scripted
// answer (a modal result); a dialog beyond the script is answered with No (7)
// and counted as unexpected, so a failing test never hangs. Before
// answering, Inspect (when set) may look at the dialog, take a screenshot or
// tick a box.
class ModalScript {
public:
  explicit ModalScript(std::initializer_list<int> Answers = {});
  ~ModalScript();

  void Add(int Answer) { fAnswers.push_back(Answer); }
  std::function<void(QDialog* Dialog)> Inspect;
  // A dialog it answers true for is left to close by itself (a progress window).
  std::function<bool(QDialog* Dialog)> Ignore;

  std::vector<ShownDialog> Shown;
  int Unexpected = 0;

private:
  void Poll();

  std::deque<int> fAnswers;
  QTimer fPoll;
};

}  // namespace txtest
