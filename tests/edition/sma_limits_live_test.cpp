// The SMA limits editor in the running program: the module's action is
// offered to an administrator of the simulated trading system and opens the
// editor, non-modal, over the main window's session (a picture of it under
// docs/screenshots when VYX_SCREENSHOTS is set).
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <gtest/gtest.h>

#include "admin/sma_limits_dialog.h"
#include "admin/sma_limits_module.h"
#include "admin/table_mirror.h"
#include "controls/actions/context_action.h"
#include "controls/edit/lookup_combo.h"
#include "edition/edition_main.h"
#include "edition_test_text.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace edition {
namespace {

using admin::TdlgTransSMALimits;
using test::S;

TdlgTransSMALimits* OpenEditor() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<TdlgTransSMALimits*>(widget); dialog && dialog->isVisible()) return dialog;
  return nullptr;
}

TEST(SmaLimitsInTheProgram, TheModulesActionOpensTheEditorForAnAdministrator) {
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  EnsureFormsApplication();
  // Made before the main window, as the program makes it, so that its bus registers the module.
  admin::TmdlSMALimits module;
  module.CompleteCreation();
  mwtest::MainWindowKit kit;
  kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
    return forms::CreateForm<TfmMain>(std::move(Neighbours));
  };
  kit.Start();
  auto* window = static_cast<TfmMain*>(kit.Window.get());
  ASSERT_TRUE(kit.Logon("SIMADMIN01")) << kit.Reports.join(u'\n').toStdString();
  window->resize(1000, 560);
  window->show();
  QApplication::processEvents();

  controls::TVyxContextAction* action = module.SMALimits();
  ASSERT_NE(action, nullptr);
  EXPECT_TRUE(TdlgTransSMALimits::Available()) << "the session's interface offers the editor";
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    window->UpdateActions();
    return action->isEnabled();
  }));
  action->SetActionComponent(window);
  action->trigger();
  action->SetActionComponent(nullptr);
  TdlgTransSMALimits* dialog = nullptr;
  ASSERT_TRUE(zyntest::WaitUntil([&] { return (dialog = OpenEditor()) != nullptr; }));
  EXPECT_TRUE(dialog->Administrator());
  EXPECT_EQ(dialog->ListedLimits().size(), 8);

  // The user picks a sponsored client of the first firm.
  dialog->lcFirm->SetKeyValue(S("MC0001000000"));
  dialog->lcUser->SetKeyValue(S("SIMSMA01"));
  ASSERT_TRUE(zyntest::WaitUntil([dialog] {
    auto& orders = dialog->Controls(admin::smaOrders);
    return !dialog->Loading() && orders.TargetTable && orders.TargetTable->Table()->Records()->Count() == 3;
  }));
  dialog->SelectElem(admin::smaOrders);
  QApplication::processEvents();
  SaveScreenshot(dialog, S("sma_limits.png"));
  dialog->close();
  kit.Finish();
}

}  // namespace
}  // namespace edition
