// The one Qt application object the action tests share: a QGuiApplication on
// the offscreen platform, made by the first test that creates actions.
#pragma once

class QGuiApplication;

QGuiApplication* EnsureGuiApplication();
