// The market-maker statistics in the running program: a firm manager logged
// on to the simulated trading system opens the statistics of REPO with the
// central counterparty from the Table menu and sees the breaching cells of
// its schemes white on red (a picture of the window under docs/screenshots
// when VYX_SCREENSHOTS is set); the breach of the classic statistics is signalled.
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <gtest/gtest.h>

#include "controls/actions/display_actions.h"
#include "edition/mm_stats.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "mm_stats_doubles.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/table.h"
#include "table/view_storage.h"
#include "windows/base_browse.h"
#include "windows/signals.h"

namespace edition {
namespace {

constexpr const char* kRolesWithFirmManager =
    R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/><Role Id="FirmManager"/></Roles>
  <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group>
  <Group Id="Traders"><Role Id="Trader"/><Role Id="FirmManager"/></Group></Groups><Actions/></RolePerms>)";

// Pixels of the breach colour in the picture of Widget.
int BreachPixels(QWidget* Widget) {
  const QImage image = Widget->grab().toImage();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == 0xFF2B05) ++count;
  return count;
}

TEST(MMStatsInTheProgram, TheExtendedWindowShowsTheBreachesOfTheSimulatedMarket) {
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  EnsureFormsApplication();
  // Made before the main window, as the program makes it, so that its bus registers the module.
  TmdlMMStats module;
  module.CompleteCreation();
  module.SetBrowsers(module.StatisticsWindows());
  MMSettings settings;
  module.Configure(&settings, 140);
  mwtest::MainWindowKit kit;
  kit.Start();
  zyntest::LoadRoles(kRolesWithFirmManager);
  ASSERT_TRUE(kit.Logon("SIMMAKER01")) << kit.Reports.join(u'\n').toStdString();
  shell::TfmBaseMain* w = kit.Window.get();

  // Both signals in the signals menu at the positions given, and the classic
  // statistics loaded for theirs: the row in breach is signalled.
  windows::TSignalManager* signalMenu = w->SignalManagerObject();
  ASSERT_NE(signalMenu, nullptr);
  windows::TSignalItem* classic = signalMenu->FindItem(module.MMStats());
  windows::TSignalItem* extended = signalMenu->FindItem(module.MMStatsExt());
  ASSERT_NE(classic, nullptr);
  ASSERT_NE(extended, nullptr);
  EXPECT_EQ(classic->Position, 140);
  EXPECT_EQ(extended->Position, 141);
  EXPECT_TRUE(zyntest::WaitUntil([classic] { return classic->EverSignalled.Count() > 0; }));

  // The six windows are offered in the Table menu (the signals menu shows two of them too).
  QStringList offered;
  QMenu* tableMenu = nullptr;
  for (QMenu* menu : w->findChildren<QMenu*>())
    for (QAction* a : menu->actions())
      if (module.StatisticsWindows().contains(qobject_cast<controls::TVyxContextAction*>(a))) {
        offered << a->objectName();
        if (a == module.MMStatsCCP()) tableMenu = menu;
      }
  offered.removeDuplicates();
  EXPECT_EQ(offered.size(), 6) << offered.join(u',').toStdString();
  ASSERT_NE(tableMenu, nullptr);

  // The schemes of REPO with the central counterparty: both of the market's,
  // whatever the letter case, each with a cell below its minimum.
  controls::TVyxBrowseAction* ext = module.MMStatsCCP();
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    w->UpdateActions();
    return ext->isEnabled();
  }));
  // As a click on its menu item: the menu leads the action to the main window.
  ext->SetActionComponent(tableMenu);
  ext->trigger();
  ext->SetActionComponent(nullptr);
  const QList<windows::TfrBaseBrowse*> opened = w->findChildren<windows::TfrBaseBrowse*>();
  ASSERT_EQ(opened.size(), 1);
  connection::TIvraManager* facade = w->IvraManagerObject();
  bool loaded = false;
  facade->LoadTable(QStringLiteral("EXT_MMSTATS"), nullptr, true,
                    [&loaded](void*, marketdata::TZarelParamedJob*) { loaded = true; }, marketdata::tltReload, 0);
  ASSERT_TRUE(zyntest::WaitUntil([&loaded] { return loaded; }));
  table::TVyxTable* table = w->MainStore()->Tables()->FindTable(QStringLiteral("EXT_MMSTATS"));
  ASSERT_NE(table, nullptr);
  EXPECT_GE(table->Records()->Count(), 5);
  EXPECT_EQ(opened.first()->GetGridView()->Records()->Count(), 2) << "RCC_EQ and rcc_bond";
  ASSERT_TRUE(module.MMStatsExtAvailable());
  EXPECT_NE(module.MMStatsExtTable()->cSecBreached, nullptr) << "the configuration adds the breach of the security";

  w->resize(1200, 330);
  w->show();
  QWidget* frame = opened.first()->parentWidget() ? opened.first()->parentWidget() : opened.first();
  frame->resize(1180, 230);
  QApplication::processEvents();
  EXPECT_GT(BreachPixels(w), 0) << "the breaching cells are painted in the breach colour";
  SaveScreenshot(w, QStringLiteral("mm_stats.png"));
}

}  // namespace
}  // namespace edition
