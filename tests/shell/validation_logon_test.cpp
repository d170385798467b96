// Client-side validation in the program: the rules file the user's profile
// names loads while the session opens, and the securities show their rules.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "connection/session/facade.h"
#include "foundation/settings/engine_settings.h"
#include "shell/main_window.h"
#include "shell/main_window_test_kit.h"
#include "shell/startup.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "transactions/validation_manager.h"

namespace validation_logon_test {

TEST(ValidationAtLogon, TheProfilesRulesFileLoadsAndTheSecuritiesShowTheirRules) {
  // The program's start-up registrations include the validation class.
  transactions::RegisterValidationManager();
  QTemporaryDir folder;
  const QString name = folder.filePath(QStringLiteral("rules.txt"));
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("SECBOARD\tSECCODE\tPARAMETER\tVALIDATION\tPERCENT\r\nSMST\tSIMA\tPRICE\tWAPRICE\t5\r\n");
  file.close();

  mwtest::MainWindowKit kit;
  kit.Start();
  // The trader's own profile names the file (the logon keeps the same user's profile).
  kit.Settings().SetUserID(QStringLiteral("SIMTRADER01"));
  foundation::HBSettings()->Profile()->SetTransValidationFile(name);
  ASSERT_TRUE(kit.Logon()) << kit.Reports.join(u'\n').toStdString();
  ASSERT_NE(dynamic_cast<transactions::TValidationManager*>(kit.Window->IvraManagerObject()->Validator()), nullptr);

  table::TVyxTable* rules = kit.Window->MainStore()->Tables()->FindTable(QStringLiteral("SYS_VALIDATION"));
  table::TVyxTable* secs = kit.Window->MainStore()->Tables()->FindTable(QStringLiteral("SECURITIES"));
  ASSERT_NE(rules, nullptr);
  ASSERT_NE(secs, nullptr);
  // The rules come once the load of the rules' table completes, and the
  // load's summary is closed.
  txtest::ModalScript summary{forms::mrClose};
  ASSERT_TRUE(zyntest::WaitUntil([&] { return rules->Records()->Count() > 0 && !summary.Shown.empty(); }));
  EXPECT_EQ(summary.Unexpected, 0);
  EXPECT_EQ(rules->Records()->Count(), 1);
  table::TVyxRecord* sima = secs->Records()->Find({QStringLiteral("SMST"), QStringLiteral("SIMA")});
  ASSERT_NE(sima, nullptr);
  EXPECT_EQ(table::AsString(sima, QStringLiteral("SYS_VALIDATION")), QStringLiteral("Own: from WA \u00B1 5.00%"));
  kit.Finish();
  connection::RegisterValidationManagerClass({});
}

}  // namespace validation_logon_test
