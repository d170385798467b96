// Shared support of the widget-layer tests: the one application object (the
// terminal's own, on the offscreen platform), two injected displays, the
// translator in memory, and running a modal dialog with a script.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace forms {
class TerminalApplication;
}

// Made on first use with the translator registered and kept for the run.
forms::TerminalApplication* EnsureFormsApplication();

// Display 0: (0,0) 1000 × 800 with the work area (0,0) 1000 × 760; display 1
// to its right: (1000,0) 800 × 600, all of it work area. Restored to Qt's
// screens when the object goes.
class TwoDisplays {
public:
  TwoDisplays();
  ~TwoDisplays();
};

// Runs Script on the next modal widget once it is shown; a dialog still open
// 5 seconds later is closed with result 0, so a failing script never hangs.
void WhenModal(std::function<void(QWidget* Dialog)> Script);

// Saves a picture of the widget under docs/screenshots when the environment
// variable VYX_SCREENSHOTS is set.
void SaveScreenshot(QWidget* Widget, const QString& FileName);
