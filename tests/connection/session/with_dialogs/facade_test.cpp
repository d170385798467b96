// The trading-system facade's logging switch, and the folder it shows in a
// task dialog. The rest of the facade is tested headless.
#include "connection/session/facade.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "connection/session/facade_fixture.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"

namespace {

class IvraManagerTest : public IvraManagerFixture {
protected:
  // The application must exist before the inherited set-up runs.
  void SetUp() override {
    EnsureFormsApplication();
    IvraManagerFixture::SetUp();
  }
};

TEST_F(IvraManagerTest, LoggingIsOnUnlessTurnedOffAndTheFolderIsShown) {
  Make(false);
  // One manager reconnects for each row, so a switch left over from the row before would show. A
  // missing Logging entry means on, and the last row shows that the key is matched without regard
  // to case.
  const struct {
    QStringList params;
    bool on;
  } cases[] = {
      {{"UserId=A", "Logging=0,0"}, false},
      {{"UserId=A"}, true},
      {{"UserId=A", "Logging=1,0"}, true},
      {{"UserId=A", "LOGGING=0,0"}, false},
  };
  for (const auto& c : cases) {
    fManager->Connect(foundation::dllLocal, "Sim", c.params, fStore.get(), false);
    EXPECT_EQ(fManager->LoggingTurnedOn(), c.on) << c.params.join(';').toStdString();
  }

  // The folder is given without a closing slash and comes back with one.
  fManager->Connect(foundation::dllLocal, "Sim", {"LogFolder=/var/log/terminal"}, fStore.get(), false);
  EXPECT_EQ(fManager->LoggingFolder(), "/var/log/terminal/");
  QString shown;
  QTimer poll;
  poll.setInterval(10);
  // OpenLoggingFolder returns only when its modal dialog closes, so the timer is started first and
  // fires inside the dialog's own event loop. Ticks before the dialog is visible do nothing;
  // done() then lets the call return.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<forms::TTaskDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    // The dialog shows typographic quotes.
    shown = dialog->MainInstruction()->toPlainText().replace(QChar(0x201C), u'"').replace(QChar(0x201D), u'"');
    dialog->done(forms::mrOk);
  });
  poll.start();
  fManager->OpenLoggingFolder(nullptr, true);
  EXPECT_EQ(shown, "Log-files can be found at \"/var/log/terminal/\"");
}

}  // namespace
