// The data windows against the simulated market: the desktop double's world
// with a session of the test kit logged on to the simulated library, its
// boards selected, and the double's facade pointing at the session. The
// windows go before the session ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "browse_test_world.h"
#include "connection/session/simulated_session.h"
#include "foundation/settings/user_documents.h"

namespace windows::browse_testing {

class LiveWindowSession : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    fWorld = std::make_unique<BrowseWorld>();  // the widget application comes first
    // The resources the program's start-up names: the windows' template
    // menus read the user's template file, written from them when missing.
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    Start();
    fWorld->host.fIvraManager = fManager.get();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    // The kit's session has no value sets (the main window owns the
    // terminal's), so no row is ever marked inside one: the windows show
    // every row rather than filter on value sets.
    fSettings.THBSettingsManager::Profile()->UseValueSets = false;
    for (const char* name : {"MARKETS", "BOARDS"}) ASSERT_TRUE(Load(name)) << name << Opened().toStdString();
    fManager->SelectBoards({S("SMST"), S("SMBD"), S("SMNG")});
    connection::TZynClient* hb = fManager->Principal();
    ASSERT_TRUE(zyntest::WaitUntil([&] { return hb->SelectedBoards() == S("SMST,SMBD,SMNG"); }));
  }
  void TearDown() override {
    // The windows let their opened tables go before the session ends.
    fWorld.reset();
    Stop();
    foundation::MainBplInstance = fPreviousResources;
  }

  std::unique_ptr<BrowseWorld> fWorld;
  const foundation::IResourceModule* fPreviousResources = nullptr;
};

}  // namespace windows::browse_testing
