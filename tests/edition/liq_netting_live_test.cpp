// Liquidation netting in the running program: an administrator logged on to
// the simulated trading system opens the dialog from the administrator's
// menu, switches the mode on for a member and finds it in the window's
// caption; the end of the session ends the mode (a picture of the dialog
// under docs/screenshots when VYX_SCREENSHOTS is set).
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

#include "admin/netting_dialog.h"
#include "connection/session/facade.h"
#include "connection/session/firm_type_mask.h"
#include "controls/edit/lookup_combo.h"
#include "edition/edition_main.h"
#include "edition/edition_startup.h"
#include "edition_test_text.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"

namespace edition {
namespace {

using admin::TdlgLiquidationNetting;
using test::S;

TEST(LiqNettingInTheProgram, AnAdministratorNetsAMemberUntilTheSessionEnds) {
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  const uint32_t previousMask = connection::DefaultCpFirmTypeMask;
  connection::DefaultCpFirmTypeMask = kCpFirmTypeMask;
  rtl::ScopeGuard restore([previousResources, previousMask] {
    foundation::MainBplInstance = previousResources;
    connection::DefaultCpFirmTypeMask = previousMask;
    TdlgLiquidationNetting::Cancel();
  });
  EnsureFormsApplication();
  mwtest::MainWindowKit kit;
  kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
    return forms::CreateForm<TfmMain>(std::move(Neighbours));
  };
  kit.Start();
  auto* window = static_cast<TfmMain*>(kit.Window.get());
  ASSERT_TRUE(kit.Logon("SIMADMIN01")) << kit.Reports.join(u'\n').toStdString();
  window->resize(900, 500);
  window->show();
  window->UpdateActions();
  QApplication::processEvents();

  // The entry of the administrator's menu.
  auto* bar = window->findChild<QMenuBar*>(S("MainMenu"));
  ASSERT_NE(bar, nullptr);
  QMenu* adminMenu = bar->findChild<QMenu*>(S("AdminMenu"));
  ASSERT_NE(adminMenu, nullptr);
  QAction* entry = nullptr;
  for (QAction* action : adminMenu->actions())
    if (action->objectName() == S("LiqNetting")) entry = action;
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->isVisible());

  bool listed = false;
  ::WhenModal([&](QWidget* Widget) {
    auto* dialog = qobject_cast<TdlgLiquidationNetting*>(Widget);
    ASSERT_NE(dialog, nullptr);
    dialog->lcFirms->SetKeyValue(S("SIMX00000000"));
    dialog->UpdateActions();
    QApplication::processEvents();
    listed = dialog->lcFirms->CurrentRow() != nullptr && dialog->TurnOn->isEnabled();
    SaveScreenshot(dialog, S("netting_dialog.png"));
    dialog->TurnOn->click();
  });
  entry->trigger();
  EXPECT_TRUE(listed);
  ASSERT_TRUE(TdlgLiquidationNetting::Active());
  EXPECT_TRUE(window->windowTitle().endsWith(S("  [Liquidation Netting. SIMX00000000 Sim Exchange]")))
      << window->windowTitle().toStdString();

  // The session's end ends the mode.
  connection::TIvraManager* facade = window->IvraManagerObject();
  facade->Disconnect();
  EXPECT_TRUE(zyntest::WaitUntil([facade] { return facade->Principal()->State() == marketdata::mcsDisconnected; }));
  QApplication::processEvents();
  EXPECT_FALSE(TdlgLiquidationNetting::Active());
  EXPECT_FALSE(window->windowTitle().contains(S("Liquidation Netting")));
  kit.Finish();
}

}  // namespace
}  // namespace edition
