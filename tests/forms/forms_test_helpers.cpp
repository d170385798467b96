/*
 * Supplies the process-wide application and the timer-driven scripting that let modal dialogs be
 * tested without a user. A test makes the application first, arms a script, and then opens the
 * dialog, whose own event loop fires the timer that runs the script.
 */
#include "forms_test_helpers.h"

#include "forms/application.h"
#include "forms/base_form.h"
#include "forms/displays.h"
#include "foundation/text/translator.h"

#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <cstdlib>

forms::TerminalApplication* EnsureFormsApplication() {
  static forms::TerminalApplication* app = [] {
    // Qt picks its platform while the application is constructed, so this comes first; a value
    // already set wins.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps references to these arguments, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "forms_tests";
    static char* argv[] = {name, nullptr};
    auto* a = new forms::TerminalApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DRUN Trade KV"));
    forms::RegisterFormTranslation();
    forms::InstallFormServices();
    foundation::Translator();
    return a;
  }();
  return app;
}

TwoDisplays::TwoDisplays() {
  forms::SetDisplayService([] {
    return QList<forms::TDisplay>{{QRect(0, 0, 1000, 800), QRect(0, 0, 1000, 760)},
                                  {QRect(1000, 0, 800, 600), QRect(1000, 0, 800, 600)}};
  });
}

TwoDisplays::~TwoDisplays() { forms::SetDisplayService(nullptr); }

void WhenModal(std::function<void(QWidget* Dialog)> Script) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, Script] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || !dialog->isVisible()) return;
    // Stopped before the script runs, because the script may process events and another tick would
    // run it twice.
    poll->stop();
    poll->deleteLater();
    QPointer<QWidget> guarded = dialog;
    QTimer::singleShot(5000, [guarded] {
      if (auto* d = qobject_cast<QDialog*>(guarded.data()); d && d->isVisible()) d->done(0);
    });
    Script(dialog);
  });
  poll->start();
}

void SaveScreenshot(QWidget* Widget, const QString& FileName) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) return;
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  Widget->grab().save(folder + u'/' + FileName);
}
