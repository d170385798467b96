// The one Qt application object the foundation tests share: a QGuiApplication
// on the offscreen platform, made by the first test that needs an event loop,
// fonts or painting, and kept for the rest of the run.
#pragma once

class QGuiApplication;

QGuiApplication* EnsureQtApplication();
