// The splash at the main window's first showing: it is up before the logon,
// stays for the time the window asks, and the picture of it is taken from the
// running program's start.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "connection/dialogs/splash_form.h"
#include "shell/main_window_test_kit.h"

namespace {

TEST(SplashAtStart, TheFirstShowingPutsUpTheSplashBeforeTheLogon) {
  mwtest::MainWindowKit kit;
  kit.LogonOnFirstShow = true;
  kit.Start();
  kit.Window->show();
  QCoreApplication::processEvents();
  connection::TfmSplash* splash = connection::Splash();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->isVisible());
  EXPECT_TRUE(splash->Timer->isActive());
  EXPECT_LE(splash->Timer->interval(), 2500);
  EXPECT_GT(splash->Timer->interval(), 2000);
  SaveScreenshot(splash, QStringLiteral("splash.png"));
  // Gone as the application ends: no logon follows.
  connection::ApplicationTerminating() = true;
  delete splash;
  connection::ApplicationTerminating() = false;
  EXPECT_EQ(connection::Splash(), nullptr);
}

}  // namespace
