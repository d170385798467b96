// The window commands in the running program: a main window logged on to the
// simulated trading system with three table windows offers Tile, Cascade and
// Custom for the active sheet; Custom shows the preview of a tiling (picture
// under docs/screenshots when VYX_SCREENSHOTS is set) and OK applies it.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "controls/desktop/mdi_layer.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "main_window_test_kit.h"
#include "rtl/scope_guard.h"
#include "shell/window_arrange.h"
#include "windows/base_browse.h"

namespace mwtest {
namespace {

TEST(ArrangeInTheProgram, CustomShowsThePreviewAndOkTilesTheActiveSheet) {
  // The table windows take their default layouts from the program's resources.
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  MainWindowKit kit;
  kit.Start();
  shell::TfmBaseMain* w = kit.Window.get();
  w->resize(1000, 680);
  w->show();
  ASSERT_TRUE(kit.Logon());
  for (const char* name : {"Secs", "Firms", "Boards"}) {
    QAction* open = w->MainAction(QString::fromLatin1(name));
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      w->UpdateActions();
      return open->isEnabled();
    })) << name;
    open->trigger();
  }
  ASSERT_TRUE(zyntest::WaitUntil([&] { return w->MDIManager()->Frames().size() == 3; }));
  controls::TMDILayer* sheet = w->MDIManager()->ActiveLayer();
  ASSERT_EQ(sheet->Count(), 3);

  QMenu* arrange = w->findChild<QMenu*>(QStringLiteral("ArrangeWindowsMenu"));
  ASSERT_NE(arrange, nullptr);
  QStringList items;
  for (QAction* item : arrange->actions()) items << item->objectName();
  EXPECT_EQ(items, QStringList({"TileWindows", "CascadeWindows", "RearrangeWindows"}));
  QAction* custom = w->MainAction(QStringLiteral("RearrangeWindows"));
  w->UpdateActions();
  ASSERT_TRUE(custom->isVisible());
  ASSERT_TRUE(custom->isEnabled());

  bool shown = false;
  ::WhenModal([&](QWidget* Dialog) {
    auto* dialog = qobject_cast<shell::TdlgWindowsRearrange*>(Dialog);
    ASSERT_NE(dialog, nullptr);
    shown = true;
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Rearrange Windows"));
    EXPECT_EQ(dialog->UnAllocated().size(), 3);
    dialog->rbTile()->setChecked(true);
    QApplication::processEvents();
    SaveScreenshot(dialog, QStringLiteral("arrange_preview.png"));
    dialog->OkButton()->click();
  });
  custom->trigger();
  ASSERT_TRUE(shown);

  // Three windows tiled over the sheet: side by side or one above the other,
  // the most recently used first, together filling the sheet.
  const QRect area = sheet->WorkArea().toRect();
  int64_t covered = 0;
  for (int i = 0; i < sheet->Count(); ++i) covered += int64_t(sheet->GetItem(i)->width()) * sheet->GetItem(i)->height();
  EXPECT_EQ(covered, int64_t(area.width()) * area.height());
  EXPECT_EQ(sheet->GetMRU(0)->geometry().topLeft(), area.topLeft());
}

}  // namespace
}  // namespace mwtest
