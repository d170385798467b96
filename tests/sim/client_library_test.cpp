// The library as a client sees it: loaded with dlopen by the binding's rule
// (its entry points looked up by name, each counted only when it resolves
// inside that very file), driven through logon, tables, orders and
// disconnect, with its replies decoded by the tests' own reader.
#include "sim_market.h"
#include "wire_reader.h"
#include "zynsrl/zynsrl_api.h"
#include "zynsrl_sim_control.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using simtest::RBlock;
using simtest::RIface;

// Turns the header's entry-point list into strings in list order. The index is dropped here but
// kept in the Index_ enum below, so the list has to run from 0 without gaps for kNames[i] to name
// entry i.
#define ZYN_NAME(Index, Name, Result, Params) #Name,
const char* const kNames[kZynEntryPointCount] = {ZYN_ENTRY_POINTS(ZYN_NAME)};
#undef ZYN_NAME

// Goes by the running executable, not the working directory, so the library beside it is found
// wherever the tests are started from. Callers append a file name directly, hence the closing
// slash.
std::string TestFolder() { return fs::canonical("/proc/self/exe").parent_path().string() + "/"; }

// One loaded library and its entry points, found as the binding finds them.
class Library {
public:
  // The path is made canonical first because the file each symbol comes from is compared with it
  // below; through a symbolic link the two would differ. Throws when the library does not load or
  // a required entry point is not its own.
  explicit Library(const std::string& Path) : fPath(fs::canonical(Path)) {
    fHandle = dlopen(fPath.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!fHandle) throw std::runtime_error(dlerror());
    for (int i = 0; i < kZynEntryPointCount; ++i) {
      void* sym = dlsym(fHandle, kNames[i]);
      Dl_info info{};
      // dlsym on a handle also searches the libraries it depends on, so a name may resolve in
      // another file. dladdr tells which file holds the address, and a symbol from elsewhere
      // counts as missing. The first kZynRequiredEntryPoints names must be found; a later one just
      // leaves its slot null for Has to report.
      if (sym && dladdr(sym, &info) && info.dli_fname && fs::canonical(info.dli_fname) == fPath) fEntries[size_t(i)] = sym;
      else if (i < kZynRequiredEntryPoints) throw std::runtime_error(std::string(kNames[i]) + " function is not supported");
    }
  }
  bool Has(int Index) const { return fEntries[size_t(Index)] != nullptr; }
  // The cast is unchecked: F must be the type of the entry point at Index. A missing optional
  // entry gives a null pointer, so ask Has before calling one that may be absent.
  template <class F>
  F Fn(int Index) const { return reinterpret_cast<F>(fEntries[size_t(Index)]); }
  // Looks the name up afresh on each use and does not check which file it came from. A misspelt
  // name gives null, and calling that crashes the test program.
  template <class F>
  F Control(const char* Name) const { return reinterpret_cast<F>(dlsym(fHandle, Name)); }

private:
  fs::path fPath;
  void* fHandle = nullptr;
  std::array<void*, kZynEntryPointCount> fEntries{};
};

// Loaded at the first use and then shared by the tests of this process, so the market, the
// switches and the call log live on from one test to the next. The fixture's SetUp exists to bring
// them back to a known state.
Library& Main() {
  static Library lib(TestFolder() + "libzynsrl.so");
  return lib;
}

// Builds both the function type and the index from the entry point's name: CALL(ZynRefresh) casts
// entry Index_ZynRefresh to TZynRefreshFn. The counter is multiplied by 0 and adds nothing to the
// index. The Index_ names may come after the macro, as it is expanded only where it is used.
#define CALL(Name) Main().Fn<T##Name##Fn>(__COUNTER__ * 0 + Index_##Name)
enum {
#define ZYN_INDEX(Index, Name, Result, Params) Index_##Name = Index,
  ZYN_ENTRY_POINTS(ZYN_INDEX)
#undef ZYN_INDEX
};

// Copies exactly DataLen bytes, so zero bytes inside the data are kept and the result stays valid
// whatever later calls do with the message. A null message gives an empty string.
std::string Payload(const TZynMsg* Msg) {
  return Msg ? std::string(reinterpret_cast<const char*>(Msg->Data), Msg->DataLen) : std::string();
}

// Text must not be longer than Size: the subtraction is unsigned, so it would wrap to a huge count
// and the string constructor would throw. Pad("SIMA", 12) gives the four letters and eight spaces.
std::string Pad(const std::string& Text, size_t Size) { return Text + std::string(Size - Text.size(), ' '); }
// Has the same limit on length as Pad. Zeros("9950", 9) gives 000009950.
std::string Zeros(const std::string& Digits, size_t Size) { return std::string(Size - Digits.size(), '0') + Digits; }

// ORDER's parameter string: price in the security's implied decimals.
std::string OrderParams(const char* Code, const char* Side, const char* PriceDigits, int Lots, const char* Account) {
  // Fields have fixed widths and no separators, so a wrong width shifts everything after it. The
  // filled part is 4 + 12 + 1 + 1 + 1 + 1 + 9 + 10 + 10 + 12 = 61 characters, and the closing run
  // of 12 + 20 + 1 + 1 + 6 + 12 + 16 = 68 blanks brings the whole to 129. The board is fixed, so
  // every order made here goes to SMST.
  return "SMST" + Pad(Code, 12) + Side + "L" + " " + " " + Zeros(PriceDigits, 9) + Zeros(std::to_string(Lots), 10) +
         std::string(10, ' ') + Pad(Account, 12) + std::string(12 + 20 + 1 + 1 + 6 + 12 + 16, ' ');
}

// Gives each test a market with a fresh random password inside the one shared library. Tests log
// on through Logon, read the description with Structure and hand both to a Client, while Scenario
// and CallLog reach the control functions beside the client's own entry points.
class ClientLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    fPassword = simtest::RandomPassword();
    // The random password doubles as the unique part of the file name, so test programs running
    // side by side do not overwrite each other's market.
    fMarketPath = fs::temp_directory_path() / ("sim_market_" + fPassword + ".txt");
    std::ofstream(fMarketPath) << simtest::TestMarketText(fPassword, true);
    ASSERT_EQ(Main().Control<int32_t (*)(const char*)>("SimControlLoadMarket")(fMarketPath.c_str()), 0);
    // Switches and a frozen clock set by an earlier test could otherwise reach into this one,
    // since the library stays loaded between tests.
    Main().Control<int32_t (*)()>("SimControlClearFaults")();
    Main().Control<int32_t (*)(int64_t, int32_t)>("SimControlSetClock")(-1, 0);
  }
  void TearDown() override { fs::remove(fMarketPath); }

  // The packet size given here is the 60000 that the chunk test later holds each message to. The
  // text ends with a line break, so a test can append further settings, as the clearing test does
  // with Interface.
  std::string Params(const char* User, const std::string& Password) const {
    return std::string("UserId=") + User + "\r\nPassword=" + Password + "\r\nPacketSize=60000\nLogging=0,0\r\n";
  }
  // ASSERT leaves only this helper: when a line is refused the test is marked as failed but
  // carries on after the call.
  void Scenario(const char* Lines) {
    ASSERT_EQ(Main().Control<int32_t (*)(const char*)>("SimControlScenario")(Lines), 0);
  }
  // Copies the library's text at once, so a caller may keep it across further calls. With 0 it
  // asks for every record still held, earlier tests' included.
  std::string CallLog(int64_t AfterSeq = 0) {
    return Main().Control<const char* (*)(int64_t)>("SimControlCallLog")(AfterSeq);
  }
  // The sequence number of the last call-log record so far.
  int64_t LogEnd() {
    const std::string log = CallLog();
    // The log ends with a line break, so the search starts before it and finds the break that
    // closes the last record but one. In "4\t...\n5\t...\n" that leads to the 5, where stoll stops
    // at the tab. With a single record no such break exists and reading starts at 0.
    const size_t last = log.rfind('\n', log.size() >= 2 ? log.size() - 2 : 0);
    return log.empty() ? 0 : std::stoll(log.substr(last == std::string::npos ? 0 : last + 1));
  }
  // A range of the update list: the result and the number of bytes that came.
  std::string ExtDataRange(int32_t Idx, uint32_t Offset, uint32_t Size) {
    // Gives the result and length as one string, such as "0 20", so that a case table can compare
    // both at once. A missing message counts as 0 bytes.
    TZynMsg* msg = nullptr;
    const int32_t code = CALL(ZynGetExtDataRange)(Idx, "IFC_Trade56", "UPG64", Offset, Size, &msg);
    return std::to_string(code) + " " + std::to_string(msg ? msg->DataLen : 0);
  }

  // Logs on with the extended connect; the first reply's parameters by name.
  int32_t Logon(const char* User, std::map<std::string, std::string>* Reply = nullptr) {
    TZynExecTransResult r{};
    const int32_t idx = CALL(ZynConnectEx)(Params(User, fPassword).c_str(), &r);
    // The reply is read only when there is one, because a logon can succeed with no replies at
    // all. Nothing is asserted here, so a test can also use Logon to see a refusal as a negative
    // index.
    if (Reply && r.ReplyCount > 0)
      for (int i = 0; i < r.Replies[0].ParamCount; ++i) (*Reply)[r.Replies[0].Params[i].Name] = r.Replies[0].Params[i].Value;
    return idx;
  }
  RIface Structure(int32_t Idx) {
    TZynMsg* msg = nullptr;
    // ASSERT cannot be used in a function that returns a value, so a failure is recorded and
    // reading goes on. The version asked for and the version given to the reader must stay the
    // same.
    EXPECT_EQ(CALL(ZynStructureEx)(Idx, 3, &msg), 0);
    return simtest::ReadIface(Payload(msg), 3);
  }

  std::string fPassword;
  fs::path fMarketPath;
};

// A client's view of one connection: opened tables by handle and reference.
struct Client {
  Client(int32_t Index, const RIface& Description) : Idx(Index), Iface(Description) {}
  int32_t Idx;
  // Held by reference, and ByRef points into it as well, so the description must outlive the
  // client. Passing the result of Structure directly would leave both dangling.
  const RIface& Iface;
  std::map<int32_t, const simtest::RMessage*> ByRef;
  std::map<std::string, std::pair<int32_t, int32_t>> Opened;  // name -> handle, ref
  // The client picks the reference numbers and the library sends them back in each refresh block.
  // Tests that fill ByRef by hand use the same first number, 124.
  int32_t NextRef = 124;

  // The open's answer is a single bare block, whereas a refresh brings a packet of blocks labelled
  // by reference, hence the two readers. Opening a name again replaces its handle in Opened; the
  // old reference stays readable in ByRef.
  RBlock Open(const std::string& Name, const std::string& Params = "") {
    TZynMsg* msg = nullptr;
    const int32_t handle = CALL(ZynOpenTable)(Idx, Name.c_str(), Params.c_str(), -1, &msg);
    EXPECT_GE(handle, 0) << Name << ": " << Payload(msg);
    const auto& table = Iface.Table(Name);
    const std::string payload = Payload(msg);
    size_t pos = 0;
    RBlock b = simtest::ReadBlock(payload, pos, table);
    // Bytes left over would mean that the reader and the library disagree on the layout, even if
    // the rows looked right.
    EXPECT_EQ(pos, payload.size());
    const int32_t ref = NextRef++;
    ByRef[ref] = &table;
    Opened[Name] = {handle, ref};
    return b;
  }
  // Refreshes the named tables; blocks by table name.
  std::map<std::string, RBlock> Refresh(const std::vector<std::string>& Names) {
    // Each refresh needs its tables added anew, and all of them before ZynRefresh is called. A
    // name that was not opened first makes at() throw.
    for (const auto& n : Names) EXPECT_EQ(CALL(ZynAddTable)(Idx, Opened.at(n).first, Opened.at(n).second), 0);
    TZynMsg* msg = nullptr;
    EXPECT_EQ(CALL(ZynRefresh)(Idx, &msg), 0);
    std::map<std::string, RBlock> out;
    // A table with nothing new sends no block and so is absent from the map, which tests use as
    // the sign of no change. Were a packet to hold two blocks for one table, the later would
    // replace the earlier.
    for (auto& b : simtest::ReadPacket(Payload(msg), ByRef)) out[ByRef.at(b.Ref)->Name] = std::move(b);
    return out;
  }
};

// Returns the first reply's text. Code and Out are optional; parameters are written over what Out
// already holds, so with a map used for several calls a name the latest reply lacks keeps its
// older value.
std::string Exec(int32_t Idx, const char* Name, const std::string& Params, int32_t* Code = nullptr,
                 std::map<std::string, std::string>* Out = nullptr) {
  TZynExecTransResult r{};
  const int32_t code = CALL(ZynExecTransEx)(Idx, Name, Params.c_str(), 0, &r);
  if (Code) *Code = code;
  if (r.ReplyCount == 0) return "<no reply>";
  if (Out)
    for (int i = 0; i < r.Replies[0].ParamCount; ++i) (*Out)[r.Replies[0].Params[i].Name] = r.Replies[0].Params[i].Value;
  return r.Replies[0].MsgText;
}

TEST_F(ClientLibrary, SessionFromLogonToDisconnect) {
  // The log spans tests, so its end is noted before the logon and only later records are checked
  // below.
  const int64_t logStart = LogEnd();
  std::map<std::string, std::string> logon;
  const int32_t idx = Logon("SIMTRADER01", &logon);
  ASSERT_GE(idx, 0);
  EXPECT_EQ(logon["FI"], "MC0001000000");
  EXPECT_EQ(logon["UR"], "Trader");
  EXPECT_EQ(logon["UT"], "1");
  EXPECT_EQ(logon["EXP"], "-1");

  void* info = nullptr;
  int32_t len = 0;
  ASSERT_EQ(CALL(ZynGetServInfo)(idx, &info, &len), 0);
  ASSERT_GT(len, kZynServInfoFixedSize);
  const auto* si = static_cast<const TZynServInfo*>(info);
  EXPECT_EQ(si->Connected_To_IVRA, 2);
  const char* boards = static_cast<const char*>(info) + kZynServInfoFixedSize;
  // After the fixed part come a zero-terminated list and at least 14 more bytes. This check has to
  // precede the next line: offset strlen is the zero itself, so offset strlen + 14 is the last of
  // those 14 bytes and lies inside the block.
  ASSERT_GE(len - kZynServInfoFixedSize - int32_t(std::strlen(boards)) - 1, 14);
  EXPECT_EQ(boards[std::strlen(boards) + 14], 'P');

  const RIface iface = Structure(idx);
  EXPECT_EQ(iface.Name, "SIMEQ");
  Client c{idx, iface};
  EXPECT_EQ(c.Open("MARKETS").Rows.at(0).Values.at("MARKETID"), "FNDT");
  EXPECT_EQ(c.Open("BOARDS").Rows.size(), 3u);
  char text[kZynErrorMsgSize] = {};
  EXPECT_EQ(CALL(ZynSelectBoards)(idx, "SMST,SMBD", text), 0) << text;
  const RBlock secs = c.Open("SECURITIES");
  ASSERT_EQ(secs.Rows.size(), 6u);
  EXPECT_EQ(secs.Rows[0].Values.at("SECCODE"), "SIMA");
  EXPECT_EQ(secs.Rows[0].Values.at("LAST"), "000010000");
  EXPECT_EQ(secs.Rows[0].Values.at("MINSTEP"), "0000000.01");
  EXPECT_TRUE(c.Open("ORDERS").Rows.empty());
  EXPECT_TRUE(c.Open("TRADES").Rows.empty());
  c.Open("ALL_TRADES");
  const RBlock book = c.Open("EXT_ORDERBOOK", "SMST" + Pad("SIMA", 12) + "10 ");
  // The ten rows run by falling price: sells 10005 down to 10001 in rows 0 to 4, then buys from
  // 9999. Row 4 is thus the best offer and row 5 the best bid, the prices the next orders are
  // measured against.
  ASSERT_EQ(book.Rows.size(), 10u);
  EXPECT_EQ(book.Rows[0].Values.at("PRICE"), "000010005");  // highest sell first
  EXPECT_EQ(book.Rows[4].Values.at("PRICE"), "000010001");
  EXPECT_EQ(book.Rows[5].Values.at("BUYSELL"), "B");
  EXPECT_EQ(book.Rows[5].Values.at("PRICE"), "000009999");

  // A resting order: a new order row, a new book level and a new bid.
  std::map<std::string, std::string> reply;
  int32_t code = -1;
  // At 9950 the buy lies under the best offer of 10001, so it matches nothing and rests with its
  // full balance of 3.
  EXPECT_EQ(Exec(idx, "ORDER", OrderParams("SIMA", "B", "9950", 3, "SIMTA0000001"), &code, &reply).substr(0, 6), "Order ");
  ASSERT_EQ(code, 0);
  const std::string resting = reply.at("ORDERNO");
  auto r1 = c.Refresh({"SECURITIES", "ORDERS", "EXT_ORDERBOOK", "TRADES"});
  ASSERT_EQ(r1["ORDERS"].Rows.size(), 1u);
  EXPECT_EQ(r1["ORDERS"].Rows[0].Values.at("STATUS"), "O");
  EXPECT_EQ(r1["ORDERS"].Rows[0].Values.at("BALANCE"), "000000000003");
  // The book comes back whole on a change, ten levels and the new one, while SECURITIES sends just
  // the one changed row of its six.
  EXPECT_EQ(r1["EXT_ORDERBOOK"].Rows.size(), 11u);
  ASSERT_EQ(r1["SECURITIES"].Rows.size(), 1u);
  EXPECT_NE(r1["SECURITIES"].Rows[0].FieldCount, 0);  // an update row carries its keys and what changed
  EXPECT_EQ(r1["SECURITIES"].Rows[0].Values.at("SECBOARD"), "SMST");
  EXPECT_EQ(r1["SECURITIES"].Rows[0].Values.at("NUMBIDS"), "0000000006");
  EXPECT_EQ(r1["SECURITIES"].Rows[0].Values.count("SHORTNAME"), 0u);
  // TRADES was refreshed too but has nothing new, so it has no block at all, not an empty one.
  EXPECT_EQ(r1.count("TRADES"), 0u);

  // A crossing order takes the best offer and rests with the rest.
  ASSERT_EQ(Exec(idx, "ORDER", OrderParams("SIMA", "B", "10001", 15, "SIMTA0000001"), &code, &reply).substr(0, 6), "Order ");
  const std::string crossing = reply.at("ORDERNO");
  auto r2 = c.Refresh({"SECURITIES", "ORDERS", "EXT_ORDERBOOK", "TRADES", "ALL_TRADES"});
  ASSERT_EQ(r2["TRADES"].Rows.size(), 1u);
  EXPECT_EQ(r2["TRADES"].Rows[0].Values.at("QUANTITY"), "000000000010");
  EXPECT_EQ(r2["TRADES"].Rows[0].Values.at("CPFIRMID"), "MC0002000000");
  ASSERT_EQ(r2["ALL_TRADES"].Rows.size(), 1u);
  EXPECT_EQ(r2["SECURITIES"].Rows[0].Values.at("LAST"), "000010001");
  // The order for 15 meets the 10 lots on offer at 10001 and trades them; 15 - 10 = 5 stay in the
  // book as a bid.
  EXPECT_EQ(r2["ORDERS"].Rows[0].Values.at("BALANCE"), "000000000005");

  // Withdrawing the partly filled order keeps its balance.
  const std::string wd = Pad(Zeros(crossing, 12), 12) + "SMST" + Pad("SIMA", 12);
  EXPECT_EQ(Exec(idx, "WD_ORDER_BY_NUMBER", wd, &code, &reply), "Order " + crossing + " withdrawn");
  EXPECT_EQ(reply["BALANCE"], "5");
  auto r3 = c.Refresh({"ORDERS", "EXT_ORDERBOOK"});
  ASSERT_EQ(r3["ORDERS"].Rows.size(), 1u);
  EXPECT_EQ(r3["ORDERS"].Rows[0].Values.at("STATUS"), "W");
  EXPECT_EQ(r3["ORDERS"].Rows[0].Values.count("BALANCE"), 0u);  // unchanged, so not sent
  // The crossing order removed the sell level at 10001 and added a buy level at the same price,
  // leaving 11. Withdrawing it takes that level away and leaves the original ten sides' count plus
  // the resting 9950, less the level traded away: 10 + 1 - 1 = 10.
  EXPECT_EQ(r3["EXT_ORDERBOOK"].Rows.size(), 10u);
  (void)resting;

  EXPECT_EQ(CALL(ZynDisconnect)(idx), 0);
  TZynMsg* msg = nullptr;
  // An index that has been disconnected answers -4, for the refresh and for the statistics below
  // alike.
  EXPECT_EQ(CALL(ZynRefresh)(idx, &msg), -4);
  TZynConnStats stats{};
  // The caller fills in the structure's size before the call, as the other uses of these
  // statistics do.
  stats.Size = sizeof stats;
  EXPECT_EQ(CALL(ZynConnectionStats)(idx, &stats), -4);

  // The call log: one record a call, in call order, with the index, arguments, result, thread and time.
  const std::string log = CallLog(logStart);
  std::vector<std::vector<std::string>> records;
  for (size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    std::vector<std::string> f;
    const std::string line = log.substr(at, end - at);
    // The bound is <= so that a line ending in a tab still yields its last, empty field: "a\t"
    // gives "a" and "". With < the count of seven fields would come out short for such a record.
    for (size_t p = 0, q; p <= line.size(); p = q + 1) {
      q = line.find('\t', p);
      if (q == std::string::npos) q = line.size();
      f.push_back(line.substr(p, q - p));
    }
    ASSERT_EQ(f.size(), 7u) << line;
    EXPECT_GT(std::stoll(f[5]), 0) << line;  // thread
    EXPECT_GE(std::stoll(f[6]), 0) << line;  // microseconds
    records.push_back(std::move(f));
  }
  size_t next = 0;
  // Looks forward for the next record with this entry and a matching piece of arguments, skipping
  // others between, so it proves order and not adjacency. Fields 1 to 4 are entry, index,
  // arguments and result; an empty Result is not compared. The cursor does not move back, and
  // after a miss it stands at the end, so later expectations fail as well.
  auto expectNext = [&](const char* Entry, const std::string& Args, const std::string& Result) {
    while (next < records.size() && !(records[next][1] == Entry && records[next][3].find(Args) != std::string::npos)) ++next;
    ASSERT_LT(next, records.size()) << Entry << " " << Args << " not found in order";
    EXPECT_EQ(records[next][2], std::to_string(idx)) << Entry;
    if (!Result.empty()) {
      EXPECT_EQ(records[next][4], Result) << Entry << " " << Args;
    }
    ++next;
  };
  // A successful logon is logged under the index it has just handed out, so the index check inside
  // expectNext holds for it too.
  expectNext("ZynConnectEx", "Password=****", std::to_string(idx));
  expectNext("ZynGetServInfo", "", "0");
  expectNext("ZynStructureEx", "version 3", "0");
  expectNext("ZynOpenTable", "MARKETS", "");
  expectNext("ZynOpenTable", "BOARDS", "");
  expectNext("ZynSelectBoards", "SMST,SMBD", "0");
  expectNext("ZynOpenTable", "SECURITIES", "");
  expectNext("ZynOpenTable", "EXT_ORDERBOOK 'SMST", "");
  expectNext("ZynExecTransEx", "ORDER SMSTSIMA", "0");
  expectNext("ZynAddTable", "", "0");
  expectNext("ZynRefresh", "", "0");
  expectNext("ZynExecTransEx", "WD_ORDER_BY_NUMBER", "0");
  expectNext("ZynDisconnect", "", "0");
  // The cursor is already past the disconnect here, so this can match only the refresh made on the
  // closed index.
  expectNext("ZynRefresh", "", "-4");
  EXPECT_EQ(log.find(fPassword), std::string::npos);
}

TEST_F(ClientLibrary, PlainConnectNamesTheFirmInItsText) {
  char text[kZynErrorMsgSize] = {};
  const int32_t idx = CALL(ZynConnect)(Params("SIMTRADER01", fPassword).c_str(), text);
  ASSERT_GE(idx, 0) << text;
  const std::string t = text;
  EXPECT_NE(t.find("(206)"), std::string::npos);
  EXPECT_NE(t.find("firm: MC0001000000"), std::string::npos) << t;
  EXPECT_EQ(CALL(ZynConnect)(Params("SIMTRADER01", "wrong").c_str(), text), -3);
  EXPECT_EQ(std::string(text), "(12) Invalid password");
  // Searches every record the log still holds, so a test that logs the word "wrong" for another
  // purpose would break this check.
  EXPECT_EQ(CallLog().find("wrong"), std::string::npos);
  CALL(ZynDisconnect)(idx);

  // Calls go to the log folder the parameters name, unless logging is off.
  const fs::path folder = fs::temp_directory_path() / ("sim_log_" + simtest::RandomPassword());
  fs::create_directories(folder);
  // Here the lines end with a bare \n where Params uses \r\n; the library takes both. The log's
  // file name is the prefix followed by zynsrl.log.
  const std::string logged = "UserId=SIMTRADER01\nPassword=" + fPassword + "\nLogging=4,2\nLogFolder=" +
                             folder.string() + "\nLogPrefix=HB_\n";
  const int32_t withLog = CALL(ZynConnect)(logged.c_str(), text);
  ASSERT_GE(withLog, 0);
  CALL(ZynDisconnect)(withLog);
  std::ifstream file(folder / "HB_zynsrl.log");
  const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(content.find("\tZynConnect\t"), std::string::npos);
  EXPECT_NE(content.find("\tZynDisconnect\t"), std::string::npos);
  EXPECT_EQ(content.find(fPassword), std::string::npos);

  // Logging "0,0" writes nothing; a prefix cannot lead out of the log folder.
  for (const char* extra : {"Logging=0,0\nLogPrefix=OFF_\n", "Logging=4,2\nLogPrefix=../up/HB_\n"}) {
    const std::string more = "UserId=SIMTRADER01\nPassword=" + fPassword + "\nLogFolder=" + folder.string() + "\n" + extra;
    const int32_t idx = CALL(ZynConnect)(more.c_str(), text);
    ASSERT_GE(idx, 0) << text;
    CALL(ZynDisconnect)(idx);
  }
  std::set<std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) files.insert(e.path().filename().string());
  // Comparing the whole set shows both results at once: no file with the OFF_ prefix was made, and
  // the slashes in "../up/HB_" became underscores, so the file landed in the folder under a plain
  // name.
  EXPECT_EQ(files, (std::set<std::string>{"HB_zynsrl.log", ".._up_HB_zynsrl.log"}));
  EXPECT_FALSE(fs::exists(folder.parent_path() / "up"));
  fs::remove_all(folder);
}

TEST_F(ClientLibrary, TheDefaultMarketTakesTheDocumentedFirstPassword) {
  // This load replaces the market SetUp made, so fPassword no longer applies and the logon uses a
  // fixed password.
  ASSERT_EQ(Main().Control<int32_t (*)(const char*)>("SimControlLoadMarket")(""), 0);
  char text[kZynErrorMsgSize] = {};
  for (const char* user : {"SIMTRADER01", "SIMTRADER02"}) {
    const int32_t idx = CALL(ZynConnect)(Params(user, "simtrade").c_str(), text);
    EXPECT_GE(idx, 0) << user << ": " << text;
    CALL(ZynDisconnect)(idx);
  }
}

TEST_F(ClientLibrary, ChangedPasswordOutlivesTheConnection) {
  const int32_t idx = Logon("SIMTRADER01");
  ASSERT_GE(idx, 0);
  const std::string next = simtest::RandomPassword();
  int32_t code = -1;
  // The parameters are the old and the new password in ten places each. RandomPassword must
  // therefore not give more than ten characters, or Pad would throw.
  EXPECT_EQ(Exec(idx, "CHANGE_PASSWORD", Pad("nope", 10) + Pad(next, 10), &code), "(12) Invalid password");
  Exec(idx, "CHANGE_PASSWORD", Pad(fPassword, 10) + Pad(next, 10), &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(CallLog().find(next), std::string::npos);
  CALL(ZynDisconnect)(idx);
  EXPECT_LT(Logon("SIMTRADER01"), 0);
  // Logon reads fPassword, so the logon above still tried the old password and the one below uses
  // the new.
  fPassword = next;
  const int32_t again = Logon("SIMTRADER01");
  EXPECT_GE(again, 0);
  CALL(ZynDisconnect)(again);
}

TEST_F(ClientLibrary, LargeTablesArriveInChunksWhoseLastIsSmall) {
  // The control function enters orders without a connection. Prices run over 9000 to 9089 and
  // repeat, one lot each, which makes 600 separate rows, enough to need several messages.
  for (int i = 0; i < 600; ++i) {
    const std::string price = std::to_string(9000 + i % 90);
    ASSERT_EQ(Main().Control<int32_t (*)(const char*, const char*, const char*)>("SimControlExecAs")(
                  "SIMTRADER01", "ORDER", OrderParams("SIMB", "B", price.c_str(), 1, "SIMTA0000001").c_str()),
              0);
  }
  const int32_t idx = Logon("SIMTRADER01");
  const RIface iface = Structure(idx);
  Client c{idx, iface};
  TZynMsg* msg = nullptr;
  const int32_t handle = CALL(ZynOpenTable)(idx, "ORDERS", "", -1, &msg);
  ASSERT_GE(handle, 0);
  size_t rows = 0;
  // The open's own message is the first chunk, so its size starts the list and decides whether any
  // refresh is needed.
  std::vector<uint32_t> sizes{msg->DataLen};
  size_t pos = 0;
  const std::string first = Payload(msg);
  rows += simtest::ReadBlock(first, pos, iface.Table("ORDERS")).Rows.size();
  c.ByRef[124] = &iface.Table("ORDERS");
  // A message above 14999 bytes means that more of the table is waiting; a smaller one is the
  // last. The table is added again for each refresh, and the limit of 100 messages keeps a stream
  // that does not end from hanging the test.
  while (sizes.back() > 14999) {
    ASSERT_LE(sizes.back(), 60000u);
    ASSERT_EQ(CALL(ZynAddTable)(idx, handle, 124), 0);
    ASSERT_EQ(CALL(ZynRefresh)(idx, &msg), 0);
    sizes.push_back(msg->DataLen);
    for (const auto& b : simtest::ReadPacket(Payload(msg), c.ByRef)) rows += b.Rows.size();
    ASSERT_LT(sizes.size(), 100u);
  }
  EXPECT_GT(sizes.size(), 2u);
  EXPECT_EQ(rows, 600u);
  CALL(ZynDisconnect)(idx);
}

// A row's text: how many fields it carried and their values.
std::string RowText(const simtest::RRow& Row) {
  std::string text = std::to_string(Row.FieldCount);
  for (const auto& [name, value] : Row.Values) text += "|" + name + "=" + value;
  return text;
}

// Opens ORDERS on a connection and reads what the open and Refreshes refreshes bring.
struct OrdersStream {
  OrdersStream(int32_t Index, const RIface& Description) : C(Index, Description) {
    for (const auto& r : C.Open("ORDERS").Rows) Rows.push_back(RowText(r));
  }
  // Reads until a refresh brings nothing, at most Refreshes of them; false when one brought nothing.
  bool Read(int Refreshes) {
    // Read(0) asks for nothing and returns true. Read(100) is used to drain the stream: false then
    // means a refresh came without an ORDERS block, while true would mean that rows were still
    // coming.
    for (int i = 0; i < Refreshes; ++i) {
      const auto blocks = C.Refresh({"ORDERS"});
      if (!blocks.count("ORDERS")) return false;
      for (const auto& r : blocks.at("ORDERS").Rows) Rows.push_back(RowText(r));
    }
    return true;
  }
  Client C;
  std::vector<std::string> Rows;
};

// Two connections of one user open the same table. One reads it to the end before anything changes
// and serves as the reference; the other is caught partway when the market fills orders, and must
// still deliver the same rows first.
TEST_F(ClientLibrary, ALargeTableStreamsItsRowsAsTheyStoodAtTheOpen) {
  // Orders the market fills between the open and the end of the stream: none,
  // before any refresh, or after a few packets went out. Each case on a fresh market.
  struct Case { bool cross; int refreshesBefore; };
  const Case cases[] = {{false, 0}, {true, 0}, {true, 1}};
  for (const auto& c : cases) {
    // Called by hand for each case, on top of the framework's own call, so that orders of the case
    // before do not count towards the 600.
    SetUp();
    for (int i = 0; i < 600; ++i) {
      const std::string price = std::to_string(9000 + i % 90);
      ASSERT_EQ(Main().Control<int32_t (*)(const char*, const char*, const char*)>("SimControlExecAs")(
                    "SIMTRADER01", "ORDER", OrderParams("SIMB", "B", price.c_str(), 1, "SIMTA0000001").c_str()),
                0);
    }
    const int32_t a = Logon("SIMTRADER01"), b = Logon("SIMTRADER01");
    const RIface iface = Structure(a);
    OrdersStream streamed(a, iface), reference(b, iface);
    ASSERT_FALSE(reference.Read(100));
    ASSERT_EQ(reference.Rows.size(), 600u);
    // Reads the stated number of packets and must not reach the end, otherwise the fills below
    // would not fall in the middle of the stream.
    ASSERT_TRUE(streamed.Read(c.refreshesBefore));
    if (c.cross)
      ASSERT_EQ(Main().Control<int32_t (*)(const char*, const char*, const char*)>("SimControlExecAs")(
                    "SIMTRADER02", "ORDER", OrderParams("SIMB", "S", "9000", 200, "SIMTA0000002").c_str()),
                0);
    ASSERT_FALSE(streamed.Read(100));
    // The table as it was opened, then the fills as updates of their own.
    ASSERT_GE(streamed.Rows.size(), reference.Rows.size());
    // The row texts hold field counts and values, so a row already showing a fill would differ
    // from the reference.
    EXPECT_TRUE(std::equal(reference.Rows.begin(), reference.Rows.end(), streamed.Rows.begin()))
        << "cross " << c.cross << " after " << c.refreshesBefore;
    // The sell of 200 lots at 9000 can meet any of the buys, since none is priced lower, and each
    // buy is for one lot. It fills 200 orders, and each gives one update row after the 600.
    EXPECT_EQ(streamed.Rows.size() - reference.Rows.size(), c.cross ? 200u : 0u);
    CALL(ZynDisconnect)(a);
    CALL(ZynDisconnect)(b);
    TearDown();
  }
}

TEST_F(ClientLibrary, SystemTimeFollowsTheMarketClock) {
  // 2024-01-15 10:00:00 of market time, frozen.
  Main().Control<int32_t (*)(int64_t, int32_t)>("SimControlSetClock")(int64_t(1705312800) * 1000000, 0);
  const int32_t idx = Logon("SIMTRADER01");
  const RIface iface = Structure(idx);
  Client c{idx, iface};
  // The clock was set in microseconds since the Unix epoch: 1705312800 seconds is 10:00:00 in UTC,
  // and the table shows that time with no zone shift.
  const RBlock first = c.Open("HBSYSTIME");
  ASSERT_EQ(first.Rows.size(), 1u);
  EXPECT_EQ(first.Rows[0].Values.at("DATE"), "20240115");
  EXPECT_EQ(first.Rows[0].Values.at("TIME"), "100000");
  // With the clock frozen the row does not change, so the refresh has no block; moving the clock
  // five seconds on brings one.
  EXPECT_TRUE(c.Refresh({"HBSYSTIME"}).empty());
  Main().Control<int32_t (*)(int64_t, int32_t)>("SimControlSetClock")(int64_t(1705312805) * 1000000, 0);
  auto next = c.Refresh({"HBSYSTIME"});
  EXPECT_EQ(next["HBSYSTIME"].Rows.at(0).Values.at("TIME"), "100005");
  CALL(ZynDisconnect)(idx);
}

TEST_F(ClientLibrary, GatewayTimeTrailsTheEngineByTheScenarioLag) {
  // 2024-01-15 10:00:00.250000 of market time, frozen.
  Main().Control<int32_t (*)(int64_t, int32_t)>("SimControlSetClock")(int64_t(1705312800) * 1000000 + 250000, 0);
  const auto scenario = Main().Control<int32_t (*)(const char*)>("SimControlScenario");
  for (const char* bad : {"gateway", "gateway 5", "gateway lag=x", "gateway lag=5 more=1"})
    EXPECT_NE(scenario(bad), 0) << bad;
  Scenario("gateway lag=20");
  const int32_t idx = Logon("SIMTRADER01");
  const RIface iface = Structure(idx);
  Client c{idx, iface};
  const RBlock rows = c.Open("HBSYSTIME");
  ASSERT_EQ(rows.Rows.size(), 1u);
  EXPECT_EQ(rows.Rows[0].Values.at("TIME"), "100000");
  // A lag of 20 seconds takes 10:00:00.250000 back to 09:59:40.250000. The fraction is untouched
  // by whole seconds and is shown in microseconds, 250000, in a field of its own.
  EXPECT_EQ(rows.Rows[0].Values.at("LASTTRTIME"), "095940");
  EXPECT_EQ(rows.Rows[0].Values.at("LASTTRMSEC"), "250000");
  // Clearing the faults puts the gateway back in step.
  Main().Control<int32_t (*)()>("SimControlClearFaults")();
  // The table is opened afresh to read the time without the lag; the clock is still frozen at
  // 10:00:00.
  EXPECT_EQ(c.Open("HBSYSTIME").Rows.at(0).Values.at("LASTTRTIME"), "100000");
  CALL(ZynDisconnect)(idx);
}

TEST_F(ClientLibrary, SnapshotIsRestoredOnlyInTheSameSession) {
  int32_t idx = Logon("SIMTRADER01");
  RIface iface = Structure(idx);
  {
    Client c{idx, iface};
    c.Open("ORDERS");
  }
  void* snap = nullptr;
  int32_t len = 0;
  ASSERT_EQ(CALL(ZynGetSnapshot)(idx, &snap, &len), 0);
  ASSERT_GE(len, 17);
  // Copied out because the snapshot has to be used after this connection is closed and further
  // calls have been made.
  const std::string bytes(static_cast<const char*>(snap), size_t(len));
  // Four bytes put together with the most significant first: 00 00 00 01 gives 1. The casts to
  // uint8_t keep a byte above 127 from being taken as negative.
  EXPECT_EQ((uint8_t(bytes[12]) << 24) | (uint8_t(bytes[13]) << 16) | (uint8_t(bytes[14]) << 8) | uint8_t(bytes[15]), 1);
  TZynSnapTable* tables = nullptr;
  ASSERT_EQ(CALL(ZynGetTablesFromSnapshot)(idx, bytes.data(), int32_t(bytes.size()), &tables), 1);
  EXPECT_EQ(tables[0].HTable, 0);
  EXPECT_EQ(std::string(tables[0].TableName), "ORDERS");
  EXPECT_EQ(std::string(tables[0].Params), "");
  CALL(ZynDisconnect)(idx);

  // An order entered meanwhile reaches the restored table with the first refresh.
  int32_t code = -1;
  idx = Logon("SIMTRADER01");
  Exec(idx, "ORDER", OrderParams("SIMA", "B", "9000", 1, "SIMTA0000001"), &code);
  ASSERT_EQ(code, 0);
  char text[kZynErrorMsgSize] = {};
  ASSERT_EQ(CALL(ZynSetSnapshot)(idx, bytes.data(), int32_t(bytes.size()), text), 0) << text;
  Client c{idx, iface};
  c.ByRef[124] = &iface.Table("ORDERS");
  // The restored table keeps the handle listed in the snapshot, 0, so it is entered by hand
  // instead of being opened, and a refresh can follow at once.
  c.Opened["ORDERS"] = {0, 124};
  EXPECT_EQ(c.Refresh({"ORDERS"})["ORDERS"].Rows.size(), 1u);
  CALL(ZynDisconnect)(idx);

  Scenario("set session=2");
  idx = Logon("SIMTRADER01");
  EXPECT_EQ(CALL(ZynSetSnapshot)(idx, bytes.data(), int32_t(bytes.size()), text), -17);
  // A snapshot cut to 10 bytes is refused with the same code as one from another session.
  EXPECT_EQ(CALL(ZynSetSnapshot)(idx, bytes.data(), 10, text), -17);
  CALL(ZynDisconnect)(idx);
}

TEST_F(ClientLibrary, FaultSwitchesSpoilWhatTheyName) {
  const int32_t probe = Logon("SIMTRADER01");
  // The description is fetched once, before any switch is set, and serves every case below.
  const RIface iface = Structure(probe);
  CALL(ZynDisconnect)(probe);
  const std::string order = OrderParams("SIMA", "B", "9000", 1, "SIMTA0000001");
  auto exec = [&](int32_t Idx) {
    int32_t code = 1;
    const std::string text = Exec(Idx, "ORDER", order, &code);
    // The text of an accepted order varies from call to call, so success is reduced to "0 ok"
    // while a refusal keeps its text for comparison.
    return std::to_string(code) + " " + (code == 0 ? "ok" : text);
  };
  auto spoiledPacket = [&](int32_t Idx, Client& C) -> std::string {
    // Entering an order first gives the refresh a block to carry. The reader's own exception text
    // then becomes the result, so each case can name the exact way in which the packet is broken.
    exec(Idx);  // something to deliver
    EXPECT_EQ(CALL(ZynAddTable)(Idx, C.Opened["ORDERS"].first, C.Opened["ORDERS"].second), 0);
    TZynMsg* msg = nullptr;
    EXPECT_EQ(CALL(ZynRefresh)(Idx, &msg), 0);
    try {
      simtest::ReadPacket(Payload(msg), C.ByRef);
      return "readable";
    } catch (const std::exception& e) {
      return e.what();
    }
  };
  auto stats = [&](int32_t Idx) {
    TZynConnStats s{};
    s.Size = sizeof s;
    const int32_t code = CALL(ZynConnectionStats)(Idx, &s);
    return std::to_string(code) + " secure=" + std::to_string(s.Properties & kZynConnSecure) +
           " reconnects=" + std::to_string(s.ReconnectCount);
  };
  auto serverInfo = [&](int32_t Idx) {
    void* info = nullptr;
    int32_t len = 0;
    EXPECT_EQ(CALL(ZynGetServInfo)(Idx, &info, &len), 0);
    const auto* si = static_cast<const TZynServInfo*>(info);
    return "connected=" + std::to_string(si->Connected_To_IVRA) + " session=" + std::to_string(si->Session_Id);
  };
  auto certificate = [&](int32_t Idx) {
    TZynConnCertificate own{}, server{};
    EXPECT_EQ(CALL(ZynConnectionCerts)(Idx, &own, &server), 0);
    std::string out = "type=" + std::to_string(server.CertType) + " expired=" + std::to_string(server.CertExpired) +
                      " revoked=" + std::to_string(server.CertRevoked);
    // With no certificate there is nothing to look into, so the contents are checked only for a
    // nonzero type.
    if (server.CertType != 0) {
      EXPECT_GT(server.CertEncoded.len, 100);
      EXPECT_EQ(server.CertEncoded.buf[0], 0x30);  // a DER sequence
      EXPECT_EQ(std::string(server.Issuer.Subject), "CN=SIMULATOR");
      EXPECT_EQ(std::string(own.Owner.Surname), "SIMTRADER01");
    }
    return out;
  };
  auto setSnapshot = [&](int32_t Idx, Client&) {
    char text[kZynErrorMsgSize] = {};
    const std::string junk(20, 'x');
    return std::to_string(CALL(ZynSetSnapshot)(Idx, junk.data(), int32_t(junk.size()), text)) + " " + text;
  };
  auto refreshTakes = [&](int32_t Idx) {
    // Uses the steady clock, which does not jump when the system time is set. The bound equals the
    // delay the switch asks for, 150 ms, and an undelayed refresh is expected to stay under it.
    const auto start = std::chrono::steady_clock::now();
    TZynMsg* msg = nullptr;
    const int32_t code = CALL(ZynRefresh)(Idx, &msg);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return std::to_string(code) + (ms.count() >= 150 ? " slow" : " fast");
  };

  // The length of expect sets how many times the probe runs. The entries after the first show when
  // a switch wears off: with times=2 two calls are refused and the third passes.
  struct Case {
    const char* scenario;
    std::function<std::string(int32_t, Client&)> probe;
    std::vector<std::string> expect;  // what the probe gives on consecutive calls
  };
  const Case cases[] = {
      // A result and text for the next call, for N calls, for every call, or for another index only.
      {"fault entry=ZynExecTransEx result=-8 text=\"(128) Trading is suspended\"",
       [&](int32_t I, Client&) { return exec(I); }, {"-8 (128) Trading is suspended", "0 ok"}},
      {"fault entry=ZynExecTransEx times=2 result=-18 text=\"(186) Busy\"", [&](int32_t I, Client&) { return exec(I); },
       {"-18 (186) Busy", "-18 (186) Busy", "0 ok"}},
      {"fault entry=ZynExecTransEx times=every result=-8", [&](int32_t I, Client&) { return exec(I); },
       {"-8 Trading system refused the request", "-8 Trading system refused the request",
        "-8 Trading system refused the request"}},
      {"fault entry=ZynExecTransEx index=15 result=-8", [&](int32_t I, Client&) { return exec(I); }, {"0 ok"}},
      {"fault entry=* result=-18", [&](int32_t I, Client&) { return exec(I); }, {"-18 Request timed out", "0 ok"}},
      {"fault entry=ZynAddTable result=-13",
       [&](int32_t I, Client& C) {
         // Checks the call that adds a table by itself, without a refresh after it.
         return std::to_string(CALL(ZynAddTable)(I, C.Opened["ORDERS"].first, C.Opened["ORDERS"].second));
       },
       {"-13", "0"}},
      // What the client's snapshot cache meets; without a switch a foreign snapshot is not used.
      {"", setSnapshot, {"-17 Snapshot is not usable: not a session snapshot"}},
      {"fault entry=ZynSetSnapshot result=0", setSnapshot, {"0 Success"}},
      {"fault entry=ZynSetSnapshot result=-8", setSnapshot, {"-8 Trading system refused the request"}},
      {"fault entry=ZynSetSnapshot result=-5 text=\"(55) Snapshot store failed\"", setSnapshot,
       {"-5 (55) Snapshot store failed"}},
      // Lost, delayed.
      {"fault entry=ZynRefresh lost",
       [&](int32_t I, Client&) {
         TZynMsg* msg = nullptr;
         // The switch names only ZynRefresh, yet the loss stays: the status call and the order
         // that follow on the same connection report -20 as well.
         const int32_t refresh = CALL(ZynRefresh)(I, &msg);
         const int32_t status = CALL(ZynConnectionStatus)(I);
         return std::to_string(refresh) + " " + std::to_string(status) + " " + exec(I);
       },
       {"-20 -20 -20 Connection to Trading System lost"}},
      {"fault entry=ZynRefresh delay=150", [&](int32_t I, Client&) { return refreshTakes(I); }, {"0 slow", "0 fast"}},
      // Spoiled refresh packets.
      {"fault entry=ZynRefresh packet=too-many-tables", spoiledPacket, {"invalid number of tables", "readable"}},
      {"fault entry=ZynRefresh packet=unknown-ref", spoiledPacket, {"unknown ref"}},
      {"fault entry=ZynRefresh packet=short-block", spoiledPacket, {"read past the end"}},
      // The link's settings.
      {"", [&](int32_t I, Client&) { return serverInfo(I); }, {"connected=2 session=1"}},
      {"set connected=1 session=7", [&](int32_t I, Client&) { return serverInfo(I); }, {"connected=1 session=7"}},
      {"", [&](int32_t I, Client&) { return stats(I); }, {"0 secure=2 reconnects=0"}},
      {"set properties=0 reconnects=3", [&](int32_t I, Client&) { return stats(I); }, {"0 secure=0 reconnects=3"}},
      {"", [&](int32_t I, Client&) { return certificate(I); }, {"type=1 expired=0 revoked=0"}},
      {"set cert=expired", [&](int32_t I, Client&) { return certificate(I); }, {"type=1 expired=1 revoked=0"}},
      {"set cert=revoked", [&](int32_t I, Client&) { return certificate(I); }, {"type=1 expired=0 revoked=1"}},
      {"set cert=none", [&](int32_t I, Client&) { return certificate(I); }, {"type=0 expired=0 revoked=0"}},
      // Short and empty external data; never without a switch.
      {"", [&](int32_t I, Client&) { return ExtDataRange(I, 0, 20); }, {"0 20"}},
      {"fault entry=ZynGetExtDataRange extdata=short", [&](int32_t I, Client&) { return ExtDataRange(I, 0, 20); },
       {"0 10", "0 20"}},
      {"fault entry=ZynGetExtDataRange extdata=empty", [&](int32_t I, Client&) { return ExtDataRange(I, 0, 20); },
       {"0 0", "0 20"}},
  };
  for (const auto& k : cases) {
    Main().Control<int32_t (*)()>("SimControlClearFaults")();
    const int32_t idx = Logon("SIMTRADER01");
    ASSERT_GE(idx, 0);
    Client c{idx, iface};
    c.Open("ORDERS");
    // Set after the logon and the open, because a switch for any entry point would otherwise be
    // used up by one of them and not reach the probe.
    Scenario(k.scenario);
    for (size_t call = 0; call < k.expect.size(); ++call)
      EXPECT_EQ(k.probe(idx, c), k.expect[call]) << k.scenario << ", call " << call + 1;
    CALL(ZynDisconnect)(idx);
  }
}

TEST_F(ClientLibrary, SwitchesNarrowedToOneTransactionOrTableLetTheOthersPass) {
  const int32_t idx = Logon("SIMTRADER01");
  ASSERT_GE(idx, 0);
  // One scenario text can carry several switches, one a line. The held transaction waits until it
  // is released, so it has to run on a thread of its own.
  Scenario("fault entry=ZynExecTransEx trans=WD_ORDERS hold\n"
           "fault entry=ZynOpenTable table=TRADES result=-6");
  std::string withdrawn;
  std::thread held([&] { withdrawn = Exec(idx, "WD_ORDERS", ""); });
  // The test must not go on before the call is really being held, and the limit of ten seconds
  // turns a call that does not arrive into a failure instead of a hang.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (Main().Control<int32_t (*)()>("SimControlHeldCalls")() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  EXPECT_EQ(Main().Control<int32_t (*)()>("SimControlHeldCalls")(), 1);
  // While WD_ORDERS waits, an order on the same connection goes through.
  int32_t code = -1;
  Exec(idx, "ORDER", OrderParams("SIMA", "B", "9000", 1, "SIMTA0000001"), &code);
  EXPECT_EQ(code, 0);
  TZynMsg* msg = nullptr;
  // This also uses the switch up, so that TRADES can be opened normally further down.
  EXPECT_EQ(CALL(ZynOpenTable)(idx, "TRADES", "", -1, &msg), -6);
  EXPECT_GE(CALL(ZynOpenTable)(idx, "ORDERS", "", -1, &msg), 0);
  EXPECT_EQ(Main().Control<int32_t (*)(const char*, int32_t)>("SimControlRelease")("ZynExecTransEx", -1), 1);
  // The text is written by the other thread, so it may be read only after the join. It counts one
  // order: the one entered while WD_ORDERS was waiting, which shows that the transaction did its
  // work after the release.
  held.join();
  EXPECT_EQ(withdrawn, "1 orders withdrawn");
  // A refresh is spoiled only when TRADES is among the tables added to it.
  const RIface iface = Structure(idx);
  Client c{idx, iface};
  c.Open("ORDERS");
  c.Open("TRADES");
  Scenario("fault entry=ZynRefresh table=TRADES packet=short-block");
  // This refresh does not include TRADES, so it neither breaks nor uses the switch up, which is
  // still there for the next line.
  EXPECT_NO_THROW(c.Refresh({"ORDERS"}));
  EXPECT_ANY_THROW(c.Refresh({"ORDERS", "TRADES"}));
  CALL(ZynDisconnect)(idx);
}

TEST_F(ClientLibrary, LogonSwitchesLeaveOutTheFirmOrRefuse) {
  struct Case {
    const char* scenario;
    bool extended;
    std::string expect;  // result, then the text; "+" for an index
  };
  const Case cases[] = {
      {"", true, "+ replies=1 (206)"},
      {"fault entry=ZynConnectEx logon=noreplies", true, "+ replies=0"},
      {"fault entry=ZynConnectEx logon=expired", true, "-3 replies=1 (11) Password expired"},
      {"fault entry=ZynConnectEx logon=badpassword", true, "-3 replies=1 (12) Invalid password"},
      {"fault entry=ZynConnectEx result=-3 text=\"(11) Password expires today\"", true,
       "-3 replies=1 (11) Password expires today"},
      {"", false, "+ (206) firm: MC0001000000"},
      {"fault entry=ZynConnect logon=noreplies", false, "+ no firm"},
      {"fault entry=ZynConnect logon=badpassword", false, "-3 (12) Invalid password"},
  };
  for (const auto& k : cases) {
    Main().Control<int32_t (*)()>("SimControlClearFaults")();
    // Unlike in the tests above, the switches are set before connecting, since the logon itself is
    // what they change.
    Scenario(k.scenario);
    std::string got;
    int32_t idx = -1;
    if (k.extended) {
      TZynExecTransResult r{};
      idx = CALL(ZynConnectEx)(Params("SIMTRADER01", fPassword).c_str(), &r);
      // The index differs from run to run, so any successful one becomes "+", while a refusal
      // keeps its code.
      got = (idx >= 0 ? "+" : std::to_string(idx)) + " replies=" + std::to_string(r.ReplyCount);
      if (r.ReplyCount > 0) {
        const std::string text = r.Replies[0].MsgText;
        got += " " + (idx >= 0 ? text.substr(0, 5) : text);
      }
    } else {
      char text[kZynErrorMsgSize] = {};
      idx = CALL(ZynConnect)(Params("SIMTRADER01", fPassword).c_str(), text);
      const std::string t = text;
      const size_t firm = t.find("firm: ");
      // "firm: " is 6 characters and the firm's code 12, so 18 characters take in both. A logon
      // text without the firm is sorted further by whether it still carries (206).
      got = (idx >= 0 ? "+ " : std::to_string(idx) + " ") +
            (idx < 0                        ? t
             : firm == std::string::npos    ? std::string(t.find("(206)") == std::string::npos ? "no firm" : "206 only")
                                            : t.substr(0, 5) + " " + t.substr(firm, 18));
    }
    EXPECT_EQ(got, k.expect) << k.scenario;
    if (idx >= 0) CALL(ZynDisconnect)(idx);
  }
}

// A soft connect gives an index before the logon is complete. Until ZynLogon returns 0, opening a
// table answers -11, although the server information can already be read; a second ZynLogon is
// harmless and also returns 0.
TEST_F(ClientLibrary, SoftConnectWaitsForTheLogon) {
  char text[kZynErrorMsgSize] = {};
  const int32_t idx = CALL(ZynSoftConnect)(Params("SIMTRADER01", fPassword).c_str(), text);
  ASSERT_GE(idx, 0) << text;
  TZynMsg* msg = nullptr;
  EXPECT_EQ(CALL(ZynOpenTable)(idx, "MARKETS", "", -1, &msg), -11);
  void* info = nullptr;
  int32_t len = 0;
  EXPECT_EQ(CALL(ZynGetServInfo)(idx, &info, &len), 0);
  EXPECT_EQ(CALL(ZynLogon)(idx, 5000), 0);
  EXPECT_GE(CALL(ZynOpenTable)(idx, "MARKETS", "", -1, &msg), 0);
  EXPECT_EQ(CALL(ZynLogon)(idx, 0), 0);
  CALL(ZynDisconnect)(idx);

  // A wrong password is found out by the logon; the link stays unusable.
  const int32_t wrong = CALL(ZynSoftConnect)(Params("SIMTRADER01", "wrong").c_str(), text);
  ASSERT_GE(wrong, 0);
  EXPECT_EQ(CALL(ZynLogon)(wrong, 0), -3);
  EXPECT_EQ(CALL(ZynOpenTable)(wrong, "MARKETS", "", -1, &msg), -11);
  CALL(ZynDisconnect)(wrong);
  // An unknown user is refused by the soft connect itself, whereas the wrong password above still
  // got an index and failed only at the logon.
  EXPECT_EQ(CALL(ZynSoftConnect)(Params("NOBODY", fPassword).c_str(), text), -3);
  EXPECT_EQ(CallLog().find(fPassword), std::string::npos);
  EXPECT_EQ(CallLog().find("wrong"), std::string::npos);
}

TEST_F(ClientLibrary, TableOpenedAtASnapshotCarriesOnlyWhatChangedSince) {
  int32_t code = -1;
  int32_t idx = Logon("SIMTRADER01");
  const RIface iface = Structure(idx);
  Exec(idx, "ORDER", OrderParams("SIMA", "B", "9000", 1, "SIMTA0000001"), &code);
  ASSERT_EQ(code, 0);
  {
    Client c{idx, iface};
    ASSERT_EQ(c.Open("ORDERS").Rows.size(), 1u);
  }
  void* snap = nullptr;
  int32_t len = 0;
  ASSERT_EQ(CALL(ZynGetSnapshot)(idx, &snap, &len), 0);
  const std::string bytes(static_cast<const char*>(snap), size_t(len));
  CALL(ZynDisconnect)(idx);

  idx = Logon("SIMTRADER01");
  std::map<std::string, std::string> reply;
  Exec(idx, "ORDER", OrderParams("SIMA", "B", "9100", 2, "SIMTA0000001"), &code, &reply);
  // Takes idx by reference, so the same lambda opens the table on whichever connection idx holds
  // at the time, including the one made after the session changes.
  auto openAt = [&](const std::string& Snapshot) {
    TZynMsg* msg = nullptr;
    const int32_t handle =
        CALL(ZynOpenTableAtSnapshot)(idx, "ORDERS", "", Snapshot.data(), int32_t(Snapshot.size()), &msg);
    EXPECT_GE(handle, 0);
    size_t pos = 0;
    return simtest::ReadBlock(Payload(msg), pos, iface.Table("ORDERS"));
  };
  const RBlock since = openAt(bytes);
  // Of the two orders the first is already in the snapshot, so just the one entered after it
  // comes.
  ASSERT_EQ(since.Rows.size(), 1u);
  EXPECT_EQ(since.Rows[0].Values.at("ORDERNO"), Zeros(reply.at("ORDERNO"), 12));
  // An unreadable snapshot is not an error here: the open succeeds and brings both rows.
  // ZynSetSnapshot, by contrast, refuses one with -17.
  EXPECT_EQ(openAt("not a snapshot").Rows.size(), 2u);
  CALL(ZynDisconnect)(idx);

  Scenario("set session=2");
  idx = Logon("SIMTRADER01");
  EXPECT_EQ(openAt(bytes).Rows.size(), 2u);  // another session's snapshot: the whole table
  CALL(ZynDisconnect)(idx);
}

TEST_F(ClientLibrary, AClearingInterfaceGoesToTheSessionsThatAskForIt) {
  // Writes the market again with a second interface at its end. The stream is a temporary that
  // closes at the end of the statement, so the file is complete before it is loaded.
  std::ofstream(fMarketPath) << simtest::TestMarketText(fPassword, true)
                             << "interface SIMRE id=IFC_Trade56R caption=\"Simulated clearing\"\n"
                                "table FIRMS flags=1\n"
                                "out FIRMID C12 k\n"
                                "out FIRMNAME C60\n"
                                "row FIRMID=MC0001000000 FIRMNAME=\"Sim Broker (clearing)\"\n"
                                "table RESYSTIME flags=3\n"
                                "out DATE D\n"
                                "out TIME T\n";
  ASSERT_EQ(Main().Control<int32_t (*)(const char*)>("SimControlLoadMarket")(fMarketPath.c_str()), 0);
  struct Case {
    const char* interfaceParam;
    const char* ifc;
    const char* description;
    const char* firmName;
  };
  const Case cases[] = {
      {"IFC_Trade56R", "IFC_Trade56R", "SIMRE", "Sim Broker (clearing)"},
      {"IFC_Trade56,IFC_Trade55", "IFC_Trade56", "SIMEQ", "Sim Broker"},
      {"", "IFC_Trade56", "SIMEQ", "Sim Broker"},
  };
  for (const auto& k : cases) {
    TZynExecTransResult r{};
    const std::string params = Params("SIMTRADER01", fPassword) + "Interface=" + k.interfaceParam + "\n";
    // A list of names settles on IFC_Trade56 here, and so does an empty value; the sim clearing
    // interface is given only to a session that names it.
    const int32_t idx = CALL(ZynConnectEx)(params.c_str(), &r);
    ASSERT_GE(idx, 0) << k.interfaceParam;
    std::map<std::string, std::string> reply;
    for (int i = 0; i < r.Replies[0].ParamCount; ++i) reply[r.Replies[0].Params[i].Name] = r.Replies[0].Params[i].Value;
    EXPECT_EQ(reply["IFC"], k.ifc) << k.interfaceParam;
    const RIface iface = Structure(idx);
    EXPECT_EQ(iface.Name, k.description) << k.interfaceParam;
    Client c{idx, iface};
    EXPECT_EQ(c.Open("FIRMS").Rows.at(0).Values.at("FIRMNAME"), k.firmName) << k.interfaceParam;
    TZynMsg* msg = nullptr;
    const bool clearing = std::string(k.description) == "SIMRE";
    // The clearing interface has neither the ORDERS table nor the ORDER transaction, so the open
    // must fail and the order below must give -9 there, while both work on the other interface.
    EXPECT_EQ(CALL(ZynOpenTable)(idx, "ORDERS", "", -1, &msg) < 0, clearing) << k.interfaceParam;
    int32_t code = 0;
    Exec(idx, "ORDER", OrderParams("SIMA", "B", "9000", 1, "SIMTA0000001"), &code);
    EXPECT_EQ(code, clearing ? -9 : 0) << k.interfaceParam;
    CALL(ZynDisconnect)(idx);
  }
}

TEST_F(ClientLibrary, TransactionsFromABridgeLogTheClientAddress) {
  const int32_t idx = Logon("SIMTRADER01");
  char text[kZynErrorMsgSize] = {};
  // The address is one number with its first part in the highest byte: 0x0A000001 is 10, 0, 0, 1,
  // which the log shows as 10.0.0.1.
  EXPECT_EQ(CALL(ZynExecTransIP)(idx, "ORDER", OrderParams("SIMA", "B", "9000", 1, "SIMTA0000001").c_str(), text,
                                 int32_t(0x0A000001)),
            0)
      << text;
  EXPECT_EQ(std::string(text).substr(0, 6), "Order ");
  const std::string next = simtest::RandomPassword();
  EXPECT_EQ(CALL(ZynExecTrans)(idx, "CHANGE_PASSWORD", (Pad(fPassword, 10) + Pad(next, 10)).c_str(), text), 0) << text;
  // A transaction the market does not describe is logged by its length only.
  const std::string unknownSecret = simtest::RandomPassword();
  EXPECT_EQ(CALL(ZynExecTrans)(idx, "SET_USER_PASSWORD", ("SIMTRADER02  " + unknownSecret).c_str(), text), -9);
  CALL(ZynDisconnect)(idx);
  const std::string log = CallLog();
  EXPECT_NE(log.find(" from 10.0.0.1\t"), std::string::npos) << log;
  EXPECT_EQ(log.find(fPassword), std::string::npos);
  EXPECT_EQ(log.find(next), std::string::npos);
  EXPECT_EQ(log.find(unknownSecret), std::string::npos);
  // The parameters are the 11 letters of the user name, two spaces and the ten characters of the
  // password, 23 bytes in all. A change in the length of RandomPassword's result would change this
  // number.
  EXPECT_NE(log.find("SET_USER_PASSWORD <23 bytes>"), std::string::npos);
}

TEST_F(ClientLibrary, ExternalDataCarriesTheGzippedUpdateList) {
  const int32_t idx = Logon("SIMTRADER01");
  TZynMsg* msg = nullptr;
  ASSERT_EQ(CALL(ZynGetExtData)(idx, "IFC_Trade56", "UPG64", &msg), 0);
  const std::string whole = Payload(msg);
  // A gzip file has a header of at least 10 bytes and a trailer of 8, so only something longer
  // than 18 can carry data. The three bytes checked next are the gzip mark and the number for
  // deflate.
  ASSERT_GT(whole.size(), 18u);
  EXPECT_EQ(whole.substr(0, 3), std::string("\x1f\x8b\x08", 3));
  ASSERT_EQ(CALL(ZynGetExtDataRange)(idx, "IFC_Trade56", "UPG64", 10, 20, &msg), 0);
  EXPECT_EQ(Payload(msg), whole.substr(10, 20));
  CALL(ZynDisconnect)(idx);
}

TEST_F(ClientLibrary, ExternalDataServesTheFilesATestSupplies) {
  const fs::path package = fs::temp_directory_path() / ("sim_package_" + fPassword + ".bin");
  std::ofstream(package, std::ios::binary) << std::string("0123456789abcdef");
  Scenario(("updatefile name=ZIP64 path=\"" + package.string() + "\"").c_str());
  const int32_t idx = Logon("SIMTRADER01");
  TZynMsg* msg = nullptr;
  // Offset 4 and size 6 cut "456789" out of the sixteen characters.
  ASSERT_EQ(CALL(ZynGetExtDataRange)(idx, "IFC_Trade56", "ZIP64", 4, 6, &msg), 0);
  EXPECT_EQ(Payload(msg), "456789");
  ASSERT_EQ(CALL(ZynGetExtData)(idx, "IFC_Trade56", "ZIP64", &msg), 0);
  EXPECT_EQ(Payload(msg), "0123456789abcdef");
  // A bad line is refused; clear gives the market's own (empty) package back.
  EXPECT_LT(Main().Control<int32_t (*)(const char*)>("SimControlScenario")("updatefile name=ZIP64"), 0);
  Scenario("updatefile clear");
  ASSERT_EQ(CALL(ZynGetExtData)(idx, "IFC_Trade56", "ZIP64", &msg), 0);
  EXPECT_EQ(Payload(msg), "");
  CALL(ZynDisconnect)(idx);
  fs::remove(package);
}

TEST_F(ClientLibrary, TwoConnectionsTradeOnTwoThreadsWhileAThirdReadsStatistics) {
  const int32_t buyer = Logon("SIMTRADER01");
  const int32_t seller = Logon("SIMTRADER02");
  ASSERT_GE(buyer, 0);
  ASSERT_GE(seller, 0);
  ASSERT_NE(buyer, seller);
  std::atomic<bool> done{false};
  std::atomic<int> reads{0};
  // Runs throughout the trading and the held call below, so statistics are read while both
  // connections are busy. It ends only when done is set, which must come before its join.
  std::thread stats([&] {
    while (!done) {
      for (const int32_t idx : {buyer, seller}) {
        TZynConnStats s{};
        s.Size = sizeof s;
        if (CALL(ZynConnectionStats)(idx, &s) == 0 && s.Size == int32_t(sizeof s)) ++reads;
      }
    }
  });
  constexpr int kOrders = 200;
  // Each thread works on its own connection with its own description and client, so the threads
  // share nothing but the library.
  auto trade = [&](int32_t Idx, const char* Side, const char* Account) {
    const RIface iface = Structure(Idx);
    Client c{Idx, iface};
    c.Open("ORDERS");
    for (int i = 0; i < kOrders; ++i) {
      int32_t code = -1;
      Exec(Idx, "ORDER", OrderParams("SIMC", Side, "25000", 1, Account), &code);
      EXPECT_EQ(code, 0);
      c.Refresh({"ORDERS"});
    }
  };
  std::thread a(trade, buyer, "B", "SIMTA0000001");
  std::thread b(trade, seller, "S", "SIMTA0000002");
  a.join();
  b.join();
  // A call held on one index does not hold up statistics of it.
  Scenario("fault entry=ZynRefresh hold");
  // The refresh will not return until it is released, so it waits on a thread of its own while
  // this one asks for the same connection's statistics.
  std::thread held([&] {
    TZynMsg* msg = nullptr;
    CALL(ZynRefresh)(buyer, &msg);
  });
  while (Main().Control<int32_t (*)()>("SimControlHeldCalls")() == 0) std::this_thread::yield();
  TZynConnStats s{};
  s.Size = sizeof s;
  EXPECT_EQ(CALL(ZynConnectionStats)(buyer, &s), 0);
  EXPECT_GT(s.RecvPackets, 0u);
  EXPECT_EQ(Main().Control<int32_t (*)(const char*, int32_t)>("SimControlRelease")("ZynRefresh", -1), 1);
  held.join();
  done = true;
  stats.join();
  EXPECT_GT(reads.load(), 0);

  // Every buy met a sell at one price: both firms' trades add up to the same lots.
  auto lots = [&](int32_t Idx) {
    const RIface iface = Structure(Idx);
    Client c{Idx, iface};
    int64_t total = 0;
    for (const auto& r : c.Open("TRADES").Rows) total += std::stoll(r.Values.at("QUANTITY"));
    return total;
  };
  // Equality rests on the two sessions trading with each other alone in SIMC: a third firm's order
  // matched there would add lots to one side only.
  const int64_t bought = lots(buyer);
  EXPECT_EQ(bought, lots(seller));
  EXPECT_GT(bought, 0);
  CALL(ZynDisconnect)(buyer);
  CALL(ZynDisconnect)(seller);
}

// Call-log records of the market's activity after a sequence number.
int ActivityRecords(const std::string& Log) {
  int n = 0;
  // The tabs on both sides match a whole field, so the word inside a longer name or an argument is
  // not counted.
  for (size_t at = Log.find("\tactivity\t"); at != std::string::npos; at = Log.find("\tactivity\t", at + 1)) ++n;
  return n;
}

TEST_F(ClientLibrary, ActivityMovesPricesUntilTheLastConnectionClosesOrTheMarketReloads) {
  const auto activity = Main().Control<int32_t (*)(int32_t, uint32_t)>("SimControlActivity");
  const int32_t idx = Logon("SIMTRADER01");
  ASSERT_GE(idx, 0);
  const RIface iface = Structure(idx);
  Client c{idx, iface};
  // Last prices by security code as they stood before the activity began; a refresh counts as a
  // change only when its price differs from these.
  std::map<std::string, std::string> lastOf;
  for (const auto& r : c.Open("SECURITIES").Rows) lastOf[r.Values.at("SECCODE")] = r.Values.at("LAST");
  c.Open("ALL_TRADES");
  Scenario("activity pace=500 seed=3");
  // The refreshes carry new last prices and trades of other firms.
  int changedLast = 0, trades = 0;
  // Stops as soon as both a new price and a trade have been seen, and after 500 rounds of 10 ms,
  // about five seconds, at the latest.
  for (int i = 0; i < 500 && (changedLast == 0 || trades == 0); ++i) {
    auto r = c.Refresh({"SECURITIES", "ALL_TRADES"});
    for (const auto& row : r["SECURITIES"].Rows)
      if (row.Values.count("LAST") && row.Values.at("LAST") != lastOf[row.Values.at("SECCODE")]) ++changedLast;
    trades += int(r["ALL_TRADES"].Rows.size());
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GT(changedLast, 0);
  EXPECT_GT(trades, 0);
  EXPECT_GT(ActivityRecords(CallLog()), 0);

  // The last connection's close stops it.
  CALL(ZynDisconnect)(idx);
  // A short wait lets work already under way reach the log before its end is noted. Records after
  // that mark would mean that the activity is still running.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  int64_t after = LogEnd();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ActivityRecords(CallLog(after)), 0);

  // Started with no connection open, it runs until the market is reloaded.
  ASSERT_EQ(activity(1000, 9), 0);
  for (int i = 0; i < 500 && ActivityRecords(CallLog(after)) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(ActivityRecords(CallLog(after)), 0);
  ASSERT_EQ(Main().Control<int32_t (*)(const char*)>("SimControlLoadMarket")(fMarketPath.c_str()), 0);
  // The mark is moved past the records of the run just stopped, so that only activity after the
  // reload would be counted.
  after = LogEnd();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ActivityRecords(CallLog(after)), 0);
}

TEST_F(ClientLibrary, ActivityRefusesWordsAndPacesItDoesNotKnow) {
  const auto scenario = Main().Control<int32_t (*)(const char*)>("SimControlScenario");
  const auto activity = Main().Control<int32_t (*)(int32_t, uint32_t)>("SimControlActivity");
  const auto lastError = Main().Control<const char* (*)()>("SimControlLastError");
  struct Case {
    const char* line;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"activity", "activity needs pace=N"},
      {"activity pace=fast", "in digits"},
      {"activity pace=-3", "in digits"},
      {"activity pace=100001", "the pace is 0 to 100000"},
      {"activity pace=5 speed=3", "unknown activity attribute speed=3"},
      {"activity pace=0", ""},
      {"activity stop", ""},
  };
  for (const auto& k : cases) {
    const int32_t code = scenario(k.line);
    // An accepted line must return 0 and its error is not looked at; a refused one must be
    // negative and also name the reason, so that one mistake is not taken for another.
    if (!*k.error) {
      EXPECT_EQ(code, 0) << k.line << ": " << lastError();
      continue;
    }
    EXPECT_LT(code, 0) << k.line;
    EXPECT_NE(std::string(lastError()).find(k.error), std::string::npos) << k.line << ": " << lastError();
  }
  // The function keeps the same range as the scenario line: -1 and 100001 lie just outside it, and
  // 0 is accepted.
  EXPECT_LT(activity(-1, 0), 0);
  EXPECT_LT(activity(100001, 0), 0);
  EXPECT_EQ(activity(0, 0), 0);
}

TEST_F(ClientLibrary, StartingAndStoppingFromTwoThreadsWhileSessionsTradeKeepsBooksWhole) {
  const auto activity = Main().Control<int32_t (*)(int32_t, uint32_t)>("SimControlActivity");
  const int32_t buyer = Logon("SIMTRADER01");
  const int32_t seller = Logon("SIMTRADER02");
  ASSERT_GE(buyer, 0);
  ASSERT_GE(seller, 0);
  std::atomic<bool> done{false};
  auto trade = [&](int32_t Idx, const char* Side, const char* Account) {
    const RIface iface = Structure(Idx);
    Client c{Idx, iface};
    c.Open("ORDERS");
    c.Open("SECURITIES");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
      int32_t code = -1;
      // Prices alternate between 10000 and 9999 and sizes go 1, 2, 3, so some orders match at once
      // and others rest, which keeps both sides of the book moving.
      Exec(Idx, "ORDER", OrderParams("SIMA", Side, i % 2 ? "10000" : "9999", 1 + i % 3, Account), &code);
      EXPECT_EQ(code, 0);
      c.Refresh({"ORDERS", "SECURITIES"});
    }
  };
  // Goes round three steps, stopping, starting through the function and starting through a
  // scenario line, until the traders have finished. Two threads do this at once, so starts and
  // stops overlap each other as well as the orders.
  auto toggle = [&](uint32_t Seed) {
    for (int i = 0; !done; ++i) {
      if (i % 3 == 0) EXPECT_EQ(activity(0, 0), 0);
      else if (i % 3 == 1) EXPECT_EQ(activity(2000, Seed + uint32_t(i)), 0);
      else EXPECT_EQ(Main().Control<int32_t (*)(const char*)>("SimControlScenario")("activity pace=800 seed=4"), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
  };
  const int64_t logStart = LogEnd();
  std::thread t1(toggle, 1), t2(toggle, 1000);
  std::thread a(trade, buyer, "B", "SIMTA0000001");
  std::thread b(trade, seller, "S", "SIMTA0000002");
  a.join();
  b.join();
  done = true;
  t1.join();
  t2.join();
  // The toggling threads may have left the activity running. It is stopped before the table is
  // read, so that bids and offers are compared in a market that stands still.
  EXPECT_EQ(activity(0, 0), 0);
  EXPECT_GT(ActivityRecords(CallLog(logStart)), 0);
  // No book crossed: each security's best bid stays below its best offer.
  const RIface iface = Structure(buyer);
  Client c{buyer, iface};
  int quoted = 0;
  for (const auto& r : c.Open("SECURITIES").Rows) {
    const std::string bid = r.Values.at("BID"), offer = r.Values.at("OFFER");
    if (bid.empty() || offer.empty()) continue;
    ++quoted;
    // The comparison is strict because a bid equal to the offer would be two orders that should
    // have traded. Securities with one side empty are left out, and the count below makes sure
    // that some were compared.
    EXPECT_LT(std::stoll(bid), std::stoll(offer)) << r.Values.at("SECBOARD") << " " << r.Values.at("SECCODE");
  }
  EXPECT_GT(quoted, 0);
  CALL(ZynDisconnect)(buyer);
  CALL(ZynDisconnect)(seller);
}

TEST(ClientLibraryScenarioFile, SwitchesComeFromTheFileTheEnvironmentNames) {
  // A library image of its own, loaded first here, reads the file when it starts.
  const fs::path file = fs::temp_directory_path() / ("sim_scenario_" + simtest::RandomPassword() + ".txt");
  std::ofstream(file) << "# a production server for a test terminal\n"
                         "fault entry=ZynConnect result=-21 text=\"(21) Test terminal on a production server\"\n";
  // Must be set before dlopen, since the file is read as the library starts. It is removed again
  // after the first connect so that images loaded later do not pick it up.
  ASSERT_EQ(setenv("ZYNSRL_SIM_SCENARIO", file.c_str(), 1), 0);
  // Loading a file that is already open returns the same image without starting it again. The
  // variants test opens this file too, so it must not run before this one in the same process.
  const std::string path = std::string(ZYNSRL_VARIANTS_DIR) + "/no-connection-status/libzynsrl.so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  const auto connect = reinterpret_cast<TZynConnectFn>(dlsym(handle, "ZynConnect"));
  char text[kZynErrorMsgSize] = {};
  const int32_t first = connect("UserId=SIMTRADER01\nPassword=x\n", text);
  unsetenv("ZYNSRL_SIM_SCENARIO");
  fs::remove(file);
  EXPECT_EQ(first, -21);
  EXPECT_EQ(std::string(text), "(21) Test terminal on a production server");
  EXPECT_EQ(connect("UserId=SIMTRADER01\nPassword=x\n", text), -3);  // the switch was for one call
}

TEST(ClientLibraryLifetime, TheMarketOutlivesAnUnload) {
  // An image of its own: the market it builds must survive dlclose and the next dlopen.
  const std::string path = std::string(ZYNSRL_VARIANTS_DIR) + "/no-select-boards/libzynsrl.so";
  auto execAs = [&](void* Handle, const char* Trans, const std::string& Params) {
    const auto exec = reinterpret_cast<int32_t (*)(const char*, const char*, const char*)>(dlsym(Handle, "SimControlExecAs"));
    const auto lastError = reinterpret_cast<const char* (*)()>(dlsym(Handle, "SimControlLastError"));
    const int32_t code = exec("SIMTRADER01", Trans, Params.c_str());
    // The control function's text is read after a success as well, so an accepted order gives "0
    // Order " and its number.
    return std::to_string(code) + " " + lastError();
  };
  void* first = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(first, nullptr) << dlerror();
  const std::string entered = execAs(first, "ORDER", OrderParams("SIMA", "B", "9000", 1, "SIMTA0000001"));
  ASSERT_EQ(entered.substr(0, 8), "0 Order ") << entered;
  // The prefix "0 Order " is 8 characters long, so the number starts at 8 and runs to the next
  // space.
  const std::string orderNo = entered.substr(8, entered.find(' ', 8) - 8);
  dlclose(first);
  void* second = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(second, nullptr) << dlerror();
  // The withdrawal names an order entered through the first image; it can succeed only if the
  // second one found the same market.
  EXPECT_EQ(execAs(second, "WD_ORDER_BY_NUMBER", Zeros(orderNo, 12) + "SMST" + Pad("SIMA", 12)),
            "0 Order " + orderNo + " withdrawn");
  dlclose(second);
}

std::set<std::string> Exported(const std::string& Path) {
  std::set<std::string> names;
  // Lists the names the file defines in its dynamic symbol table. When the command cannot run the
  // set is empty, so the comparison fails instead of passing unnoticed.
  FILE* p = popen(("nm -D --defined-only " + Path).c_str(), "r");
  char line[512];
  while (p && std::fgets(line, sizeof line, p)) {
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    // The name is the last word of each line. With no space in the line, rfind gives npos, and
    // adding 1 wraps to 0, so the whole line is taken.
    names.insert(s.substr(s.rfind(' ') + 1));
  }
  if (p) pclose(p);
  return names;
}

TEST(ClientLibraryExports, OnlyTheEntryPointsAndTheControlApiAreVisible) {
  std::set<std::string> expect(std::begin(kNames), std::end(kNames));
  for (const char* c : {"SimControlLoadMarket", "SimControlScenario", "SimControlClearFaults", "SimControlRelease",
                        "SimControlHeldCalls", "SimControlSetClock", "SimControlCallLog", "SimControlSeedOrders",
                        "SimControlExecAs", "SimControlLastError", "SimControlActivity"})
    expect.insert(c);
  // The sets must be equal, so a name exported by accident fails as surely as a missing one. A new
  // control function has to be added to the list above.
  EXPECT_EQ(Exported(TestFolder() + "libzynsrl.so"), expect);
  for (const char* sub : {"bridge/", "offline/"}) EXPECT_TRUE(fs::exists(TestFolder() + sub + "libzynsrl.so")) << sub;
}

TEST(ClientLibraryExports, EachVariantLacksJustItsEntryPoints) {
  struct Case {
    const char* folder;
    // Indices of the entry points the variant is built without. They must be optional ones,
    // because Library throws when a required one is missing.
    std::vector<int> missing;
  };
  const Case cases[] = {
      {"no-connect-ex", {Index_ZynConnectEx}},
      {"no-structure-ex", {Index_ZynStructureEx}},
      {"no-connection-status", {Index_ZynConnectionStatus}},
      {"no-select-boards", {Index_ZynSelectBoards}},
      {"no-ext-data", {Index_ZynGetExtData, Index_ZynGetExtDataRange}},
  };
  for (const auto& c : cases) {
    const Library lib(std::string(ZYNSRL_VARIANTS_DIR) + "/" + c.folder + "/libzynsrl.so");
    for (int i = 0; i < kZynEntryPointCount; ++i) {
      // Every entry point is checked in every variant, so one that lost more than its listed names
      // fails too.
      const bool missing = std::find(c.missing.begin(), c.missing.end(), i) != c.missing.end();
      EXPECT_EQ(lib.Has(i), !missing) << c.folder << " " << kNames[i];
    }
  }
  // Without a required entry point the binding refuses the library altogether.
  EXPECT_THROW(Library(std::string(ZYNSRL_VARIANTS_DIR) + "/no-free-buffer/libzynsrl.so"), std::runtime_error);
}

}  // namespace
