// The application object of the terminal and the services the widget layer
// installs below itself. An exception that escapes an event handler (a posted
// message's handler included) is caught by the application's notify, shown in
// the task dialog, and the event loop goes on with the next event.
// User-interface thread only.
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace forms {

class TerminalApplication : public QApplication {
  Q_OBJECT

public:
  TerminalApplication(int& argc, char** argv);

  bool notify(QObject* Receiver, QEvent* Event) override;
};

// What happens to an exception caught at the top: a silent abort (rtl::EAbort) is
// dropped, anything else goes to OnException, by default ShowException.
using TExceptionEvent = std::function<void(const std::exception& E)>;
extern TExceptionEvent OnException;
void HandleException(const std::exception& E);
// Runs a handler of the user's action; its error is reported through
// HandleException and goes no further, so it never leaves the event loop.
template <class F>
void Reported(F&& Handler) {
  try {
    Handler();
  } catch (const std::exception& e) {
    HandleException(e);
  }
}
// The task dialog with the error's message and an OK button.
void ShowException(const std::exception& E);

// Once at start-up, after the application object exists: the task dialog
// answers the settings' failed writes and forms are found by their native
// window handles for the posted messages; the exporters' services are installed.
void InstallFormServices();

}  // namespace forms
