// The sheet setup, window list and desktop-name dialogs opened from the
// running program's commands on a main window logged on to the simulated
// trading system (pictures under docs/screenshots when VYX_SCREENSHOTS is
// set): each command reaches its dialog over the program's desktop.
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "main_window_test_kit.h"
#include "rtl/scope_guard.h"
#include "shell/desktop_name_dialog.h"
#include "windows/base_browse.h"
#include "shell/sheet_dialogs.h"
#include "shell/window_list_dialog.h"

namespace mwtest {
namespace {

TEST(SheetDialogsInTheProgram, TheCommandsOpenTheirDialogsOverTheDesktop) {
  // The table windows take their layouts from the program's resources.
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  MainWindowKit kit;
  kit.Start();
  ASSERT_TRUE(kit.Logon());
  shell::TfmBaseMain* w = kit.Window.get();
  ASSERT_NE(kit.OpenTableWindow("Secs"), nullptr);
  // The kit answers for the first window only; the second opens the same way.
  w->MainAction(QStringLiteral("Boards"))->trigger();
  ASSERT_EQ(w->findChildren<windows::TfrBaseBrowse*>().size(), 2);
  w->UpdateActions();

  int sheetRows = -1, windowRows = -1;
  ::WhenModal([&](QWidget* Dialog) {
    auto* dialog = qobject_cast<shell::TdlgSetupSheets*>(Dialog);
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    sheetRows = dialog->SheetList->topLevelItemCount();
    windowRows = dialog->ChildList->topLevelItemCount();
    SaveScreenshot(dialog, QStringLiteral("sheet_setup.png"));
    dialog->CancelButtonControl()->click();
  });
  w->MainAction(QStringLiteral("SetupSheets"))->trigger();
  EXPECT_GE(sheetRows, 1);
  EXPECT_EQ(windowRows, 2);

  int listed = -1;
  ::WhenModal([&](QWidget* Dialog) {
    auto* dialog = qobject_cast<shell::TdlgWindowList*>(Dialog);
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    listed = dialog->WinList->topLevelItemCount();
    SaveScreenshot(dialog, QStringLiteral("window_list.png"));
    dialog->CancelButtonControl()->click();
  });
  w->MainAction(QStringLiteral("GoToWindow"))->trigger();
  EXPECT_EQ(listed, 2);

  QString caption;
  ::WhenModal([&](QWidget* Dialog) {
    auto* dialog = qobject_cast<shell::TdlgDesktopName*>(Dialog);
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    caption = dialog->Caption();
    SaveScreenshot(dialog, QStringLiteral("desktop_name.png"));
    dialog->CloseButton()->click();
  });
  QAction* save = w->MainAction(QStringLiteral("DesktopSave"));
  ASSERT_NE(save, nullptr);
  EXPECT_TRUE(save->isVisible());
  save->trigger();
  EXPECT_EQ(caption, QStringLiteral("Save Desktop"));
}

}  // namespace
}  // namespace mwtest
