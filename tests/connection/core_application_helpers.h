// The one Qt application object of the headless connection tests: a
// QCoreApplication with the translator registered, made by the first test
// that needs an event loop and kept for the run. No platform plugin is loaded,
// so the binding and session run here exactly as they would without a screen.
// Where an application object exists already (the widget tests' own), that one
// is returned.
#pragma once

class QCoreApplication;

QCoreApplication* EnsureCoreApplication();
