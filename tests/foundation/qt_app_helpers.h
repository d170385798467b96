// The one Qt application object the foundation tests share: a QApplication on
// the offscreen platform, made by the first test that needs an event loop or
// widgets and kept for the rest of the run.
#pragma once

class QApplication;

QApplication* EnsureQtApplication();
