// Order packets in the running program: the edition's main window logged on
// to the simulated trading system, with its texts and confirmation dialog,
// the packet dialog it opens, and the packet page's rows executed without
// questions; the calls the simulated library logged. User-interface thread only.
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "edition/confirmation_kv.h"
#include "edition/edition_main.h"
#include "edition/edition_texts.h"
#include "edition/positions_module.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "main_window_test_kit.h"
#include "packet_dialog_kit.h"
#include "marketdata/description/security_math.h"

namespace edition::packet_program {

class PacketsInTheProgram : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    Positions = std::make_unique<TmdlPositions>();
    Positions->CompleteCreation();
    InitEditionTexts();
    InstallConfirmationDialogKV();
    Kit.Markets = {table::mktEquities};
    Kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
  }
  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* packets = qobject_cast<transactions::TdlgOrderPacket*>(widget)) delete packets;
    Kit.Finish();
    foundation::MainBplInstance = fPreviousResources;
    Positions.reset();
    transactions::SetConfirmationDialogClass({});
  }

  // User logged on, on a frozen trade date with the market still (and the
  // further Scenario lines), the main window shown and each of Loaded loaded,
  // refreshed and holding rows; false (and a failure) when any of it failed.
  bool Logon(const char* User, const char* Scenario = nullptr, std::initializer_list<const char*> Loaded = {}) {
    // The table windows' documents are the program's own.
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    Kit.Start();
    Kit.Sim().Scenario("clock 2026-03-02T10:00:00 frozen\nactivity stop");
    if (Scenario) Kit.Sim().Scenario(Scenario);
    if (!Kit.Logon(User)) {
      ADD_FAILURE() << Kit.Reports.join(u'\n').toStdString();
      return false;
    }
    Kit.Window->show();
    connection::TIvraManager* facade = Kit.Window->IvraManagerObject();
    for (const char* name : Loaded) facade->LoadTableAndRefresh(QString::fromLatin1(name), nullptr, true, nullptr);
    const bool filled = zyntest::WaitUntil([&] {
      for (const char* name : Loaded) {
        table::TVyxTable* loaded = facade->FindVyxTable(QString::fromLatin1(name));
        if (!loaded || loaded->Records()->Count() == 0) return false;
      }
      return true;
    });
    EXPECT_TRUE(filled) << "the loaded tables stayed empty";
    return filled;
  }

  transactions::TdlgOrderPacket* PacketDialog() const { return test::OpenPacketDialog(); }

  // Runs the page's rows through the execution dialog, no questions asked.
  int Execute(transactions::TfrmBaseOrderPacket* Page) {
    return test::ExecutePacketPage(Kit.Window->IvraManagerObject(), Page);
  }

  std::unique_ptr<TmdlPositions> Positions;
  mwtest::MainWindowKit Kit;
  const foundation::IResourceModule* fPreviousResources = foundation::MainBplInstance;
};

}  // namespace edition::packet_program
