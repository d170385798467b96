// The running program logged on to the simulated trading system with the
// auxiliary session asked for: the deposit module (and the quotes module it
// makes) over the main window's kit, and the session ticks a live test waits
// through.
#pragma once

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "connection/session/client.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/connection_profiles.h"
#include "quotes/deposit_module.h"
#include "shell/connect_params.h"
#include "shell/main_window.h"
#include "shell/main_window_test_kit.h"

namespace quotes::test {

class QuotesLiveFixture : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    foundation::QuvoBroadcastManager().SetDefaultBroadcastProd(QStringLiteral("HB"), QStringLiteral("10.61.0.255"));
    foundation::QuvoBroadcastManager().SetDefaultBroadcastTest(QStringLiteral("HB"), QStringLiteral("10.61.0.255"));
    fDeposit = std::make_unique<TmdlDeposit>();
    fDeposit->CompleteCreation();
    fKit.Start();
    ASSERT_NE(fDeposit->Client(), nullptr);
    foundation::THBConnection profile;
    for (const shell::TClientOverrides& client : shell::BuildClientOverrides(profile, false, QString(), {"AUX"}))
      for (const shell::TConnectParamOverride& p : client.Params)
        fDeposit->Client()->RegisterConnectParam(p.Name, p.Value, false);
  }
  void TearDown() override {
    fKit.Finish();
    fDeposit.reset();
    foundation::QuvoBroadcastManager().SetDefaultBroadcastProd(QStringLiteral("HB"), QString());
    foundation::QuvoBroadcastManager().SetDefaultBroadcastTest(QStringLiteral("HB"), QString());
  }
  // Waits for Done, letting the main window's session timer tick meanwhile;
  // a tick at a time is slow on a loaded machine, so the wait is longer.
  bool TickUntil(const std::function<bool()>& Done) {
    const auto ticked = [&] {
      if (Done()) return true;
      fKit.Window->UpdateTimer->stop();
      fKit.Window->SessionTimer(++fTicks);
      QCoreApplication::processEvents();
      return Done();
    };
    return zyntest::WaitUntil(ticked, zyntest::kDefaultWait * 3);
  }
  table::TVyxTable* Aux(const char* Name) const {
    return fDeposit->Store() ? fDeposit->Store()->Tables()->FindTable(QString::fromLatin1(Name)) : nullptr;
  }

  std::unique_ptr<TmdlDeposit> fDeposit;
  mwtest::MainWindowKit fKit;
  int fTicks = 0;
};

}  // namespace quotes::test
