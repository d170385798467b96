// The edition's main window in the running program, for the tests that drive
// it: the session's answers kept instead of shown, and the start of the
// program up to SIMTRADER01 logged on to the simulated trading system on a
// frozen trade date with the market still. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "edition/edition_main.h"
#include "edition/order_dialog.h"
#include "edition/positions_module.h"
#include "forms/forms_test_helpers.h"
#include "kept_job_answers.h"
#include "main_window_test_kit.h"
#include "marketdata/description/security_math.h"

namespace edition::program_kit {

using ::edition::test::KeptJobAnswers;

// The edition's main window with its one market, logged on as User once
// Prepare (when given) has run on the started window; false when the logon
// failed.
inline bool StartEditionProgram(mwtest::MainWindowKit& Kit, const char* User = "SIMTRADER01",
                                const std::function<void()>& Prepare = {}) {
  // The edition's one market, as its start-up sets it.
  Kit.Markets = {table::mktEquities};
  Kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
    return forms::CreateForm<TfmMain>(std::move(Neighbours));
  };
  Kit.Start();
  // The what-if accounts' figures are those of this trade date.
  Kit.Sim().Scenario("clock 2026-03-02T10:00:00 frozen\nactivity stop");
  if (Prepare) Prepare();
  return Kit.Logon(User);
}

// The positions module and the order dialog first.
inline bool StartEditionProgram(std::unique_ptr<TmdlPositions>& Positions, mwtest::MainWindowKit& Kit,
                                const char* User = "SIMTRADER01", const std::function<void()>& Prepare = {}) {
  EnsureFormsApplication();
  marketdata::ApplyEditionStoreSettings();
  Positions = std::make_unique<TmdlPositions>();
  Positions->CompleteCreation();
  RegisterOrderDialog();
  return StartEditionProgram(Kit, User, Prepare);
}

}  // namespace edition::program_kit
