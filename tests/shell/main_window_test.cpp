#include "shell/main_window.h"

#include <QApplication>
#include <gtest/gtest.h>

#include "shell/main_window_test_kit.h"

namespace {

using mwtest::MainWindowKit;

TEST(MainWindow, IsMadeShownAndDestroyedOverTheSimulator) {
  MainWindowKit kit;
  kit.Start();
  ASSERT_NE(kit.Window, nullptr);
  EXPECT_EQ(shell::TfmBaseMain::Instance(), kit.Window.get());
  kit.Window->show();
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_TRUE(kit.Window->isVisible());
  kit.Window.reset();
  EXPECT_EQ(shell::TfmBaseMain::Instance(), nullptr);
}

}  // namespace
