// Running a transaction dialog of the edition as the program does: the main
// window's action, once enabled as its menu would find it, opens the dialog
// and the test's script works it; a dialog the script leaves open is cancelled.
// The program's start for such tests comes with it.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <chrono>
#include <functional>

#include "edition/edition_main.h"
#include "forms/forms_test_helpers.h"
#include "main_window_test_kit.h"
#include "table_actions/contained_action.h"
#include "transactions/transactions_test_kit.h"

namespace edition::programtest {

// The edition's main window on its one market, logged on to the simulated
// trading system at a fixed trade date with the market's own activity
// stopped; false when the logon fails.
inline bool StartEditionProgram(mwtest::MainWindowKit& Kit) {
  Kit.Markets = {table::mktEquities};
  Kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
    return forms::CreateForm<TfmMain>(std::move(Neighbours));
  };
  Kit.Start();
  Kit.Sim().Scenario("clock 2026-03-02T10:00:00 frozen\nactivity stop");
  return Kit.Logon();
}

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
