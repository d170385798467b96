/*
 * Feeds focus changes and top-level exceptions to the analytics manager. The exception hook wraps
 * whatever handler OnException holds when the hooks are installed, so a handler assigned later
 * replaces the recording as well.
 */
#include "forms/analytics_hooks.h"

#include "forms/application.h"
#include "foundation/telemetry/app_analytics.h"

#include <QApplication>
#include <QWidget>

namespace forms {

void InstallAnalyticsHooks() {
  static bool installed = false;
  if (installed) return;
  installed = true;

  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
    QObject::connect(application, &QApplication::focusChanged, &foundation::AnalyticsManager(),
                     [](QWidget*, QWidget* Now) {
                       // Now is null when focus leaves the application's widgets, and nothing is
                       // recorded then.
                       if (Now) foundation::AnalyticsManager().RecordActivity(foundation::TAppActivity::ControlFocused, Now);
                     });

  TExceptionEvent previous = OnException;
  OnException = [previous](const std::exception& E) {
    try {
      foundation::AnalyticsManager().RecordException(E);
    } catch (...) {
      // Telemetry never keeps an error from being shown.
    }
    if (previous)
      previous(E);
    else
      ShowException(E);
  };
}

}  // namespace forms
