// A whole trading session over the simulated library, headless: the market's
// own activity reaches the store, and the time synchronisation before logon.
// The road that shows ORDERS in a grid is tested with the widgets.
#include <gtest/gtest.h>

#include "connection/session/session_road_fixture.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"

namespace {

using SessionRoad = SessionRoadFixture;

// The market's own activity reaches a live session: the regular refreshes
// bring other firms' trades into SECURITIES, and the store's last prices move.
TEST_F(SessionRoad, TheMarketsOwnActivityMovesLastPricesInTheStore) {
  TZynClient* hb = fManager->Principal();
  fManager->Connect(foundation::dllLocal, "Sim", fSim->ConnectParams(), fStore.get(), false);
  ASSERT_TRUE(WaitUntil([&] { return hb->Connected() && hb->ConnectEstablished(); }))
      << hb->ErrorMessage().toStdString() << fReports.join(u'\n').toStdString();
  bool loaded = false, success = false;
  const intptr_t ref = fManager->LoadTable(QStringLiteral("SECURITIES"), nullptr, true,
                                           [&](void*, marketdata::TZarelParamedJob* Job) {
                                             loaded = true;
                                             success = Job->Success();
                                           },
                                           marketdata::tltLoad, 0);
  ASSERT_TRUE(WaitUntil([&] { return loaded; })) << Opened().toStdString();
  ASSERT_TRUE(success);
  table::TVyxTable* secs = fManager->NeedVyxTable("SECURITIES");
  secs->DefaultView()->SetInfo(ref);
  auto lastPrices = [&] {
    QStringList all;
    for (int i = 0; i < secs->Records()->Count(); ++i)
      all << table::AsString(secs->Records()->GetRecord(i), QStringLiteral("SECCODE")) + u'=' +
                 table::AsString(secs->Records()->GetRecord(i), QStringLiteral("LAST"));
    return all.join(u' ');
  };
  const QString before = lastPrices();
  ASSERT_FALSE(before.isEmpty());

  fSim->Scenario("activity pace=300 seed=2");
  EXPECT_TRUE(WaitUntil([&] { return lastPrices() != before; }, std::chrono::seconds(10)))
      << before.toStdString() << Opened().toStdString();
  fSim->Scenario("activity stop");
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join(u'\n').toStdString();
}

// Before logon there is no description, so no SYSTIME table: only a caller
// that asks for errors hears of it.
TEST_F(SessionRoad, TimeSynchronisationWithoutSysTimeRaisesOnlyWhenAsked) {
  TZynClient* hb = fManager->Principal();
  EXPECT_NO_THROW(hb->SynchronizeTime(false));
  try {
    hb->SynchronizeTime(true);
    FAIL() << "no error raised";
  } catch (const marketdata::EZynError& e) {
    EXPECT_EQ(e.Message(), "SYSTIME table is not found in HB");
    EXPECT_EQ(e.Source(), "SynchronizeTime");
  }
}

}  // namespace
