// The found-securities window mirrors its table itself: against the
// simulated market, a security put into its context never reopens the
// table in the library, where a plain table window over the same table
// reopens it for the new security.
#include "windows/found_securities.h"

#include <gtest/gtest.h>

#include "live_window_session.h"
#include "table/params.h"

namespace windows::browse_testing {
namespace {

using zyntest::WaitUntil;

class LiveFoundSecurities : public LiveWindowSession {
protected:
  // A window's action over the order book of SIMA on SMST, which the
  // library opens with the board and the code.
  controls::TVyxBrowseAction* BookAction() {
    controls::TVyxBrowseAction* action = fWorld->Browse("FoundSecurities", "EXT_ORDERBOOK", "Found");
    action->SetStore(S("HB"));
    table::TVyxParams params;
    params.Add(S("SECBOARD"), V("SMST"));
    params.Add(S("SECCODE"), V("SIMA"));
    action->SetParams(&params);
    return action;
  }
  int BookOpens() const {
    int opens = 0;
    for (const QString& line : fSim->CallLog().split(u'\n'))
      if (line.contains(S("OpenTable")) && line.contains(S("EXT_ORDERBOOK"))) ++opens;
    return opens;
  }
};

}  // namespace

TEST_F(LiveFoundSecurities, ASecurityPutIntoTheContextNeverReopensTheTable) {
  fWorld->host.fMarkets[fWorld->host.Desktop().Active()] = table::mktEquities;
  TfrFoundSecsBrowse* found = fWorld->Open<TfrFoundSecsBrowse>(BookAction());
  ASSERT_TRUE(WaitUntil([&] { return found->ViewID() != 0 && BookOpens() > 0; })) << fSim->CallLog().toStdString();
  const int64_t view = found->ViewID();
  int before = BookOpens();
  found->UpdateContext(V("SIMB"));
  EXPECT_EQ(found->GetContext()->GetParams()->GetValue(S("SECCODE")).ToString(), S("SIMB"));
  EXPECT_FALSE(WaitUntil([&] { return BookOpens() > before; }, std::chrono::milliseconds(600)));
  EXPECT_EQ(found->ViewID(), view);

  // A plain table window over the same table reopens it for a new security.
  TfrBaseBrowse* plain = fWorld->Open(BookAction());
  ASSERT_TRUE(WaitUntil([&] { return plain->ViewID() != 0; }));
  before = BookOpens();
  plain->GetContext()->GetParams()->Put(S("SECCODE"), V("SIMC"));
  EXPECT_TRUE(WaitUntil([&] { return BookOpens() > before; })) << fSim->CallLog().toStdString();
}

}  // namespace windows::browse_testing
