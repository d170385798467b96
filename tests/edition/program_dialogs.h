// Running a transaction dialog of the edition as the program does: the main
// window's action, once enabled as its menu would find it, opens the dialog
// and the test's script works it; a dialog the script leaves open is cancelled.
// The program's start is the edition program kit's.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <chrono>
#include <functional>

#include "edition/edition_main.h"
#include "edition_program_kit.h"
#include "forms/forms_test_helpers.h"
#include "main_window_test_kit.h"
#include "table_actions/contained_action.h"
#include "transactions/transactions_test_kit.h"

namespace edition::programtest {

using program_kit::StartEditionProgram;

template <class D>
void WithDialog(mwtest::MainWindowKit& Kit, const char* Name, const std::function<void(D* Dialog)>& Script) {
  QAction* action = Kit.Window->MainAction(QString::fromLatin1(Name));
  ASSERT_NE(action, nullptr) << Name;
  bool opened = false;
  ::WhenModal([&](QWidget* Widget) {
    auto* dialog = dynamic_cast<D*>(Widget);
    ASSERT_NE(dialog, nullptr) << Widget->metaObject()->className();
    opened = true;
    QPointer<D> guarded = dialog;
    Script(dialog);
    // A sent one closes with its answer.
    zyntest::WaitUntil([&] { return guarded.isNull() || !guarded->isVisible(); }, std::chrono::seconds(3));
    if (guarded && guarded->isVisible()) guarded->Cancel()->click();
  });
  // Entries with an update handler of their own are updated as a menu about
  // to show them updates them.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    Kit.Window->UpdateActions();
    if (auto* contained = qobject_cast<table::TContainedAction*>(action)) contained->Update();
    return action->isEnabled();
  })) << Name;
  action->trigger();
  EXPECT_TRUE(opened) << Name;
}

}  // namespace edition::programtest
