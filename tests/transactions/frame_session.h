// The logged-on facade that the element-frame tests open their dialogs over:
// the simulator's market with BOARDS and SECURITIES loaded and the three
// simulated boards chosen for the session (only chosen boards carry order
// methods), value sets off and the user's settings in a temporary folder.
// A test that shows a widget has the application from the start.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include "connection/session/facade.h"
#include "connection/session/simulated_session.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "table/record.h"
#include "table/table.h"
#include "transactions/transactions_test_kit.h"

namespace txtest {

class FrameSession : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  // Logs on and waits for the board choice; Tables load after BOARDS and
  // SECURITIES. Scenario lines, when given, shape the market before log-on.
  void StartSession(std::initializer_list<const char*> Tables = {}, const char* Scenario = nullptr) {
    Start();
    if (Scenario) fSim->Scenario(Scenario);
    Settings = std::make_unique<TemporarySettings>();
    foundation::HBSettings()->Profile()->UseValueSets = false;
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    ASSERT_TRUE(Load("BOARDS"));
    ASSERT_TRUE(Load("SECURITIES"));
    for (const char* table : Tables) ASSERT_TRUE(Load(table)) << table;
    fManager->SelectBoards({QStringLiteral("SMST"), QStringLiteral("SMBD"), QStringLiteral("SMNG")});
    table::TVyxTable* boards = fManager->FindVyxTable(QStringLiteral("BOARDS"));
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      for (int i = 0; i < boards->Records()->Count(); ++i) {
        const rtl::Variant chosen = boards->Records()->GetRecord(i)->GetDataN(QStringLiteral("SYS_USERSTATUS"));
        if (chosen.IsNull() || chosen.IsEmpty() || !chosen.ToBoolean()) return false;
      }
      return true;
    }));
  }
  // The freshness of security settlement codes is judged by the trading
  // system's clock: the frames that list them wait for it.
  void WaitForSystemTime() {
    ASSERT_TRUE(Load("HBSYSTIME"));
    ASSERT_TRUE(zyntest::WaitUntil([&] { return fManager->SystemDateTime() != 0; }));
  }
  void StopSession() {
    Settings.reset();
    Stop();
  }

  // The modal script starts its timer when made: the application comes first.
  forms::TerminalApplication* Application = EnsureFormsApplication();
  std::unique_ptr<TemporarySettings> Settings;
  ModalScript Modal;
};

}  // namespace txtest
