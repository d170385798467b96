// The permitted network address ranges of the layered market: who may
// change them, the coded refusals of a bad change, and the rows a change
// leaves for a read by owner (a deleted range is no longer the owner's; a
// later range with the same start takes its row again).
#include "handlers/registry.h"
#include "library/session.h"
#include "market/transactions.h"
#include "wire/param_string.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace sim;

// Checks changes to address ranges end to end: Set encodes the values and runs the transaction as
// a given user, and Ranges then reads the table rows back as one line of text to compare. Every
// test builds its own market from the file, so a change made in one test is not seen by another.
class NetworkAddresses : public ::testing::Test {
protected:
  NetworkAddresses() : fState(std::make_unique<MarketState>(LoadLayeredMarket(ZYNSRL_MARKET_FILE), fClock)) {}

  // The parameters are laid out by the transaction's own input definition, so Values are given by
  // field name. User must exist in the market file, because the pointer found for it is
  // dereferenced without a check.
  Outcome Set(std::vector<std::pair<std::string, std::string>> Values, const char* User = "SIMADMIN01") {
    std::lock_guard lock(fState->M.Mutex());
    UserDef* u = fState->M.FindUser(User);
    const MessageDef* def = fState->M.Iface().FindTransaction("OPR_SET_IPADDR");
    TransContext ctx{fState->M, fState->Engine, *u, nullptr};
    return ExecuteTransaction(ctx, "OPR_SET_IPADDR", BuildParamString(def->Input, Values, 2));
  }
  // The owner's ranges "FROM-TO/FLAG", sorted.
  std::string Ranges(const char* Table, const char* OwnerField, const char* Owner) {
    // Held until the text is built, so the rows cannot change under the walk by any code that
    // takes the same mutex.
    std::lock_guard lock(fState->M.Mutex());
    const LiveTable& t = *fState->M.FindTable(Table);
    std::vector<std::string> ranges;
    for (size_t i = 0; i < t.Rows.size(); ++i)
      if (RowText(t, i, OwnerField) == Owner)
        ranges.push_back(RowText(t, i, "IPFROM") + "-" + RowText(t, i, "IPTO") + "/" + RowText(t, i, "EXTIPFLAG"));
    std::sort(ranges.begin(), ranges.end());
    std::string text;
    for (const std::string& r : ranges) text += (text.empty() ? "" : " ") + r;
    return text;
  }
  // The firm that both tests change; its ranges in the market file are the starting point of every
  // expectation.
  std::string FirmRanges() { return Ranges("FIRM_IPADDR", "FIRMID", "MC0001000000"); }

  // Must stay declared before fState: members are built in declaration order and the constructor
  // passes the clock to the market, and on destruction the market goes first.
  MarketClock fClock;
  std::unique_ptr<MarketState> fState;
};

TEST_F(NetworkAddresses, ABadChangeIsRefusedWithItsCode) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> Values;
    const char* User;
    const char* Code;
  };
  const Case cases[] = {
      {{{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "F"}, {"ACTION", "A"}, {"NEWIPFROM", "10.5.0.1"},
        {"NEWIPTO", "10.5.0.1"}},
       "SIMTRADER01",
       "(130)"},
      {{{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "F"}, {"ACTION", "M"}, {"OLDIPFROM", "10.9.9.9"},
        {"OLDIPTO", "10.9.9.9"}, {"NEWIPFROM", "10.5.0.1"}, {"NEWIPTO", "10.5.0.1"}},
       "SIMADMIN01",
       "(131)"},
      // The old range must end where the owner's does.
      {{{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "F"}, {"ACTION", "D"}, {"OLDIPFROM", "10.0.0.1"},
        {"OLDIPTO", "10.0.0.200"}},
       "SIMADMIN01",
       "(131)"},
      {{{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "F"}, {"ACTION", "A"}, {"NEWIPFROM", "10.0.0.1"},
        {"NEWIPTO", "10.0.0.9"}},
       "SIMADMIN01",
       "(132)"},
      {{{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "F"}, {"ACTION", "A"}, {"NEWIPFROM", "10.256.0.1"},
        {"NEWIPTO", "10.5.0.1"}},
       "SIMADMIN01",
       "(133)"},
      {{{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "F"}, {"ACTION", "A"}, {"NEWIPFROM", "10..0.1"},
        {"NEWIPTO", "10.5.0.1"}},
       "SIMADMIN01",
       "(133)"},
      {{{"USERFIRMID", "NOSUCHUSER"}, {"USERORFIRM", "U"}, {"ACTION", "A"}, {"NEWIPFROM", "10.5.0.1"},
        {"NEWIPTO", "10.5.0.1"}},
       "SIMADMIN01",
       "(134)"},
      {{{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "X"}, {"ACTION", "A"}}, "SIMADMIN01", "(135)"},
      {{{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "F"}, {"ACTION", "Z"}}, "SIMADMIN01", "(135)"},
  };
  const std::string before = FirmRanges();
  for (const Case& c : cases) {
    const Outcome o = Set(c.Values, c.User);
    EXPECT_NE(o.Code, 0) << c.Code;
    // Searching backwards from position 0 can match only at the start, so a code further inside
    // the text does not count.
    EXPECT_EQ(o.Text.rfind(c.Code, 0), 0u) << o.Text;
  }
  // One comparison after all the cases: had any refused change touched the firm's ranges, the text
  // would differ.
  EXPECT_EQ(FirmRanges(), before);
}

TEST_F(NetworkAddresses, AddModifyAndDeleteLeaveTheOwnersRanges) {
  EXPECT_EQ(FirmRanges(), "10.0.0.1-10.0.0.254/N 192.168.1.10-192.168.1.20/Y");
  EXPECT_EQ(Set({{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "F"}, {"ACTION", "A"}, {"NEWIPFROM", "10.5.0.1"},
                 {"NEWIPTO", "10.5.0.9"}, {"EXTIPFLAG", "Y"}})
                .Code,
            0);
  // A modify without the flag keeps the range's own.
  EXPECT_EQ(Set({{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "F"}, {"ACTION", "M"}, {"OLDIPFROM", "10.5.0.1"},
                 {"OLDIPTO", "10.5.0.9"}, {"NEWIPFROM", "10.6.0.1"}, {"NEWIPTO", "10.6.0.9"}})
                .Code,
            0);
  EXPECT_EQ(FirmRanges(), "10.0.0.1-10.0.0.254/N 10.6.0.1-10.6.0.9/Y 192.168.1.10-192.168.1.20/Y");
  EXPECT_EQ(Set({{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "F"}, {"ACTION", "D"}, {"OLDIPFROM", "10.6.0.1"},
                 {"OLDIPTO", "10.6.0.9"}, {"EXTIPFLAG", "Y"}})
                .Code,
            0);
  EXPECT_EQ(FirmRanges(), "10.0.0.1-10.0.0.254/N 192.168.1.10-192.168.1.20/Y");
  // The modified range's start is free again, and so is the deleted one's.
  for (const char* start : {"10.5.0.1", "10.6.0.1"})
    EXPECT_EQ(Set({{"USERFIRMID", "MC0001000000"}, {"USERORFIRM", "F"}, {"ACTION", "A"}, {"NEWIPFROM", start},
                   {"NEWIPTO", start}, {"EXTIPFLAG", "N"}})
                  .Code,
              0)
        << start;
  // Both ranges now end at their own start and carry N, so nothing of the earlier end (.9) or flag
  // (Y) survives in a row that is used again.
  EXPECT_EQ(FirmRanges(),
            "10.0.0.1-10.0.0.254/N 10.5.0.1-10.5.0.1/N 10.6.0.1-10.6.0.1/N 192.168.1.10-192.168.1.20/Y");

  // A user's range without an end is named as ending at 0.0.0.0.
  EXPECT_EQ(Set({{"USERFIRMID", "SIMTRADER01"}, {"USERORFIRM", "U"}, {"ACTION", "D"}, {"OLDIPFROM", "10.1.0.0"},
                 {"OLDIPTO", "0.0.0.0"}})
                .Code,
            0);
  EXPECT_EQ(Ranges("USER_IPADDR", "USERID", "SIMTRADER01"), "10.0.0.5-10.0.0.5/N");
}

}  // namespace
