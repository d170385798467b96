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
#include "controls/actions/context_action.h"
#include "controls/actions/contexts.h"
#include "controls/edit/lookup_combo.h"
#include "edition/edition_main.h"
#include "edition/edition_startup.h"
#include "edition/order_dialog.h"
#include "edition/recording_dialog.h"
#include "edition_test_text.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "rtl/scope_guard.h"
#include "shell/main_window_test_kit.h"
#include "table/params.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transactions_test_kit.h"

namespace edition {
namespace {

using admin::TdlgLiquidationNetting;
using test::S;

// The edition's main window logged on to the simulated market as an administrator.
TfmMain* StartAsAdministrator(mwtest::MainWindowKit& Kit) {
  Kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
    return forms::CreateForm<TfmMain>(std::move(Neighbours));
  };
  Kit.Start();
  if (!Kit.Logon("SIMADMIN01")) {
    ADD_FAILURE() << Kit.Reports.join(u'\n').toStdString();
    return nullptr;
  }
  return static_cast<TfmMain*>(Kit.Window.get());
}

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
  TfmMain* window = StartAsAdministrator(kit);
  ASSERT_NE(window, nullptr);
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
  window->LiqNettingUpdate(entry);
  ASSERT_TRUE(entry->isEnabled());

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
  // Without the live session the entry is off, and running its handler all
  // the same opens no dialog but says why.
  window->LiqNettingUpdate(entry);
  EXPECT_FALSE(entry->isEnabled());
  {
    txtest::ModalScript script{forms::mrOk};
    window->LiqNettingExecute(entry, nullptr);
    ASSERT_EQ(script.Shown.size(), 1u);
    EXPECT_EQ(script.Shown[0].Text, S("Liquidation netting is for administrators of a connected session only."));
  }
  EXPECT_FALSE(TdlgLiquidationNetting::Active());
  kit.Finish();
}

// The order key (F2) opens the order dialog in the netting firm's name while
// the mode is on: the exchange's netting firm and account, no client code and
// the member in the broker reference; with the mode off the dialog opens on
// what the window gave. The stand-in under the order dialog's name keeps the
// parameters the handler opened it with.
TEST(LiqNettingInTheProgram, TheOrderKeyOpensTheOrderForTheNettedMember) {
  const QString previousFirm = TdlgLiquidationNetting::NettingUserFirmId;
  const QString previousAccount = TdlgLiquidationNetting::NettingAccount;
  TdlgLiquidationNetting::NettingUserFirmId = S(kCentralCounterpartyFirmID);
  TdlgLiquidationNetting::NettingAccount = S(kCentralCounterpartyAccount);
  rtl::ScopeGuard restore([previousFirm, previousAccount] {
    TdlgLiquidationNetting::Cancel();
    TdlgLiquidationNetting::NettingUserFirmId = previousFirm;
    TdlgLiquidationNetting::NettingAccount = previousAccount;
    transactions::UnregisterTransactionDialogClass(kOrderDialogClass);
    ClearRecordedDialogs();
  });
  EnsureFormsApplication();
  RegisterRecordingDialog(kOrderDialogClass);
  ClearRecordedDialogs();
  mwtest::MainWindowKit kit;
  TfmMain* window = StartAsAdministrator(kit);
  ASSERT_NE(window, nullptr);
  QAction* order = window->MainAction(S("OrderFromMenu"));
  ASSERT_NE(order, nullptr);
  ASSERT_EQ(order->shortcut(), QKeySequence(Qt::Key_F2));

  // The parameters of the next opening of the order dialog.
  auto opened = [&]() -> std::shared_ptr<table::TVyxParams> {
    ClearRecordedDialogs();
    window->UpdateActions();
    EXPECT_TRUE(order->isEnabled());
    order->trigger();
    EXPECT_EQ(RecordedDialogs().size(), 1u);
    if (RecordedDialogs().empty()) return nullptr;
    EXPECT_EQ(RecordedDialogs().front().ClassName, kOrderDialogClass);
    EXPECT_EQ(RecordedDialogs().front().Mode, transactions::dmEnter);
    return RecordedDialogs().front().Params;
  };

  const std::shared_ptr<table::TVyxParams> off = opened();
  ASSERT_TRUE(off);
  for (const char* name : {"USERFIRMID", "ACCOUNT", "CLIENTCODE", "BROKERREF"})
    EXPECT_EQ(off->Find(S(name)), nullptr) << name;

  ::WhenModal([](QWidget* Widget) {
    auto* dialog = qobject_cast<TdlgLiquidationNetting*>(Widget);
    ASSERT_NE(dialog, nullptr);
    dialog->lcFirms->SetKeyValue(S("SIMX00000000"));
    dialog->UpdateActions();
    dialog->TurnOn->click();
  });
  ASSERT_TRUE(TdlgLiquidationNetting::Execute(window->MainStore(), rtl::Variant()));
  ASSERT_TRUE(TdlgLiquidationNetting::Active());

  const std::shared_ptr<table::TVyxParams> on = opened();
  ASSERT_TRUE(on);
  EXPECT_EQ(rtl::VarToStr(on->Get(S("USERFIRMID"))), S("MC0000600000"));
  EXPECT_EQ(rtl::VarToStr(on->Get(S("ACCOUNT"))), S("S02+00000F00"));
  ASSERT_NE(on->Find(S("CLIENTCODE")), nullptr);
  EXPECT_EQ(rtl::VarToStr(on->Get(S("CLIENTCODE"))), QString());
  EXPECT_EQ(rtl::VarToStr(on->Get(S("BROKERREF"))), S("LN//SIMX00000000"));

  // A copied order is a new order: it goes in the netted member's name too.
  auto* copy = dynamic_cast<controls::TVyxContextAction*>(window->MainAction(S("CopyOrder")));
  ASSERT_NE(copy, nullptr);
  rtl::Ref<table::IVyxContext> row(new controls::TVyxContext(copy));
  row->GetParams()->Clear();
  for (const auto& [name, value] : {std::pair<const char*, const char*>{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"},
                                    {"BUYSELL", "B"}, {"PRICE", "90.00"}, {"ACCOUNT", "SIMTA0000001"}})
    row->GetParams()->Put(S(name), S(value));
  ClearRecordedDialogs();
  window->CopyOrderExecute(copy, row);
  ASSERT_EQ(RecordedDialogs().size(), 1u);
  const std::shared_ptr<table::TVyxParams> copied = RecordedDialogs().front().Params;
  ASSERT_TRUE(copied);
  EXPECT_EQ(RecordedDialogs().front().Mode, transactions::dmEnter);
  EXPECT_EQ(rtl::VarToStr(copied->Get(S("ACCOUNT"))), S("S02+00000F00"));
  EXPECT_EQ(rtl::VarToStr(copied->Get(S("BROKERREF"))), S("LN//SIMX00000000"));

  TdlgLiquidationNetting::Cancel();
  const std::shared_ptr<table::TVyxParams> again = opened();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->Find(S("BROKERREF")), nullptr);
  kit.Finish();
}

}  // namespace
}  // namespace edition
