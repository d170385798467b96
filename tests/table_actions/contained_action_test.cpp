/*
 * Checks that Execute calls OnUpdate before it decides, then triggers the action if that update
 * left it enabled and somebody is connected to it.
 */
#include "table_actions/contained_action.h"

#include <gtest/gtest.h>

#include "gui_app_helpers.h"

using table::TContainedAction;

TEST(ContainedAction, ExecuteUpdatesThenTriggersOnlyAnEnabledAction) {
  EnsureGuiApplication();
  TContainedAction action;
  int updates = 0, triggers = 0;
  bool enable = false;
  action.OnUpdate = [&](TContainedAction* Sender) {
    ++updates;
    Sender->setEnabled(enable);
  };
  // Nobody listens: nothing handles it even when enabled.
  enable = true;
  EXPECT_FALSE(action.Execute());
  QObject::connect(&action, &QAction::triggered, [&] { ++triggers; });
  enable = false;
  EXPECT_FALSE(action.Execute());
  EXPECT_EQ(triggers, 0);
  enable = true;
  action.setCheckable(true);
  EXPECT_TRUE(action.Execute());
  EXPECT_EQ(triggers, 1);
  EXPECT_TRUE(action.isChecked());
  // One update for each of the three calls, the two that returned false included.
  EXPECT_EQ(updates, 3);
}
