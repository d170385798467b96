// Market files and their layers: what a layer may add or extend, the order the
// layers are read in, and the errors that keep a layered market from loading,
// both when read here and when the library is told to load it.
#include "market/market.h"
#include "market/market_file.h"
#include "sim_market.h"
#include "wire_reader.h"
#include "zynsrl/zynsrl_api.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <functional>

namespace {

namespace fs = std::filesystem;
using namespace sim;

// A base file (the default market with a password of this run's) in a folder
// of its own, and the layer files written into its markets/ folder.
class MarketFolder {
public:
  // The password doubles as the folder's name, so two runs keep apart as long as their passwords
  // differ.
  MarketFolder() : fPassword(simtest::RandomPassword()) {
    fFolder = fs::temp_directory_path() / ("sim_layers_" + fPassword);
    fs::create_directories(fFolder);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a test reads it.
    std::ofstream(Base()) << simtest::TestMarketText(fPassword, false);
  }
  ~MarketFolder() { fs::remove_all(fFolder); }

  std::string Base() const { return (fFolder / "zynsrl_market.txt").string(); }
  // Creates markets/ only when the first layer is written, so a fresh folder has none, a state one
  // test relies on. The returned path is the spelling the loader's errors are compared with.
  std::string Layer(const std::string& Name, const std::string& Text) const {
    fs::create_directories(fFolder / "markets");
    const fs::path path = fFolder / "markets" / Name;
    std::ofstream(path) << Text;
    return path.string();
  }
  const std::string& Password() const { return fPassword; }

private:
  std::string fPassword;
  fs::path fFolder;
};

// The table must exist, as the pointer is not checked. A row out of range throws from at(), and so
// would a negative field index, which the cast turns into a huge one. A null cell reads "(null)",
// which tells it apart from an empty one.
std::string Text(Market& M, const char* Table, size_t RowIndex, const char* Field) {
  LiveTable* t = M.FindTable(Table);
  return t->Rows.at(RowIndex).at(size_t(t->Def->OutputIndex(Field))).value_or("(null)");
}

TEST(MarketLayers, WhatALayerAddsToTheMarket) {
  struct Case {
    const char* name;
    const char* layer;
    // Gets both the parsed file, for definitions, and the market built from it, for rows. An
    // ASSERT in a check leaves only that lambda, so the cases after it still run.
    std::function<void(const MarketFile&, Market&)> check;
  };
  const Case cases[] = {
      {"a table with rows",
       "table LAYER_NEWS flags=1 caption=\"News\"\n"
       "out NEWSID I6 k\n"
       "out TITLE C40\n"
       "row NEWSID=1 TITLE=\"Trading opens\"\n"
       "row NEWSID=2 TITLE=Closing\n",
       [](const MarketFile&, Market& m) {
         ASSERT_NE(m.FindTable("LAYER_NEWS"), nullptr);
         ASSERT_EQ(m.FindTable("LAYER_NEWS")->Rows.size(), 2u);
         EXPECT_EQ(Text(m, "LAYER_NEWS", 1, "TITLE"), "Closing");
       }},
      {"a field of BOARDS whose default the earlier rows take",
       "extend table BOARDS\n"
       "out TRADINGSTATUS C1 default=T caption=\"Trading status\"\n"
       "row BOARDID=SMLY BOARDNAME=\"Layer board\" MARKETID=FNDT TRADINGSTATUS=N\n"
       "row BOARDID=SMLZ BOARDNAME=\"Layer board 2\" MARKETID=FNDT\n",
       [](const MarketFile& f, Market& m) {
         const MessageDef* boards = f.Iface.FindTable("BOARDS");
         EXPECT_EQ(boards->Output.back().Name, "TRADINGSTATUS");
         // With the new field last at size - 1, VALTODAY at size - 2 shows that the base table's
         // own last field did not move.
         EXPECT_EQ(boards->OutputIndex("VALTODAY"), int(boards->Output.size()) - 2);  // appended after its own
         ASSERT_EQ(m.FindTable("BOARDS")->Rows.size(), 5u);
         // Rows 0 to 2 come from the base file and were written before the field existed; row 4 is
         // SMLZ, whose line leaves the field out. Row 3, SMLY, states N itself.
         for (size_t i : {0, 1, 2, 4}) EXPECT_EQ(Text(m, "BOARDS", i, "TRADINGSTATUS"), "T") << i;
         EXPECT_EQ(Text(m, "BOARDS", 3, "TRADINGSTATUS"), "N");
         EXPECT_EQ(Text(m, "BOARDS", 0, "BOARDID"), "SMST");  // the base row kept its own values
         EXPECT_EQ(Text(m, "BOARDS", 0, "CURRCODE"), "SUR");
       }},
      {"constants after an enumeration's own",
       "extend enum TTradeType\n"
       "const R \"Repo\"\n"
       "const P \"Placement\" \"Primary placement\"\n",
       [](const MarketFile& f, Market&) {
         const EnumDef* e = nullptr;
         // The loop must bind by reference: e keeps the address of the element in the file, and a
         // copy would be gone after its turn.
         for (const auto& d : f.Iface.Enums)
           if (d.Name == "TTradeType") e = &d;
         ASSERT_NE(e, nullptr);
         std::vector<std::string> ids;
         for (const auto& c : e->Consts) ids.push_back(c.Id);
         EXPECT_EQ(ids, (std::vector<std::string>{"T", "N", "R", "P"}));
         // P carries two quoted texts, and the second one becomes its caption.
         EXPECT_EQ(e->Consts.back().Caption, "Primary placement");
       }},
      {"rows of a base table",
       "extend table FIRMS\n"
       "row FIRMID=MC0009000000 FIRMNAME=\"Sim Fund\" FIRMCODE=MC0009000000 STATUS=A TYPE=1\n"
       "user SIMTRADER09 password=sha256:aa:bb firm=MC0009000000 ut=1 ft=1 role=Trader\n",
       [](const MarketFile&, Market& m) {
         ASSERT_EQ(m.FindTable("FIRMS")->Rows.size(), 4u);
         EXPECT_EQ(Text(m, "FIRMS", 3, "FIRMNAME"), "Sim Fund");
         // The user's firm is the row this same layer adds one line earlier.
         EXPECT_NE(m.FindUser("SIMTRADER09"), nullptr);
       }},
      {"a further interface, and rows of the principal one after it",
       "interface SIMRE id=IFC_Trade56R\n"
       "table FIRMS flags=1\n"
       "out FIRMID C12 k\n"
       "row FIRMID=MC0001000000\n"
       "extend interface IFC_Trade56\n"
       "extend table FIRMS\n"
       "row FIRMID=MC0009000000 FIRMNAME=\"Sim Later\"\n",
       [](const MarketFile& f, Market& m) {
         ASSERT_EQ(f.Extra.size(), 1u);
         // Index 1 reaches the further interface, while a bare name finds the principal one's
         // table. MC0001000000 stands in both FIRMS tables without counting as a repeated key, and
         // "extend interface" sends the last row back to the principal table.
         EXPECT_EQ(m.FindTable(1, "FIRMS")->Rows.size(), 1u);
         ASSERT_EQ(m.FindTable("FIRMS")->Rows.size(), 4u);
         EXPECT_EQ(Text(m, "FIRMS", 3, "FIRMNAME"), "Sim Later");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each case keeps one case's layer out of the next one's market.
    MarketFolder folder;
    folder.Layer("10_layer.txt", c.layer);
    MarketFile file = LoadLayeredMarket(folder.Base());
    MarketClock clock;
    Market market(file, clock);
    c.check(file, market);
  }
}

TEST(MarketLayers, LayersFollowInNameOrderAndOnlyTextFilesCount) {
  MarketFolder folder;
  // Without a markets/ folder the base stands alone; an empty folder is the same.
  EXPECT_EQ(LoadLayeredMarket(folder.Base()).Iface.Tables.size(), ParseMarketFile(
      simtest::TestMarketText(folder.Password(), false)).Iface.Tables.size());
  // Made by hand, because Layer() would also put a file in it.
  fs::create_directories(fs::path(folder.Base()).parent_path() / "markets");
  EXPECT_TRUE(MarketLayerFiles(folder.Base()).empty());
  EXPECT_NO_THROW(LoadLayeredMarket(folder.Base()));

  // The later name extends what the earlier one defined; a file of another kind is no layer.
  const std::string second = folder.Layer("20_more.txt", "extend table LAYER_A\nout EXTRA C4 default=X\nrow ID=2\n");
  // Written after 20_more.txt on purpose: only sorting by name puts it first, and in the other
  // order the extension would find no LAYER_A.
  const std::string first = folder.Layer("10_first.txt", "table LAYER_A flags=1\nout ID I4 k\nrow ID=1\n");
  folder.Layer("30_notes.md", "not a market line\n");
  EXPECT_EQ(MarketLayerFiles(folder.Base()), (std::vector<std::string>{first, second}));
  const MarketFile file = LoadLayeredMarket(folder.Base());
  ASSERT_NE(file.Iface.FindTable("LAYER_A"), nullptr);
  EXPECT_EQ(file.Iface.FindTable("LAYER_A")->Output.size(), 2u);
  MarketClock clock;
  Market market(file, clock);
  // This row was read before 20_more.txt added EXTRA, so the default has to reach back to it; the
  // next one simply omits the field.
  EXPECT_EQ(Text(market, "LAYER_A", 0, "EXTRA"), "X");
  EXPECT_EQ(Text(market, "LAYER_A", 1, "EXTRA"), "X");
  // The base file alone stays readable for whoever wants it without its layers.
  EXPECT_EQ(LoadMarketFile(folder.Base()).Iface.FindTable("LAYER_A"), nullptr);
}

// Each error names the layer file and the line, and the earlier definition where there is one.
struct LayerError {
  const char* name;
  const char* layer;
  int line;
  // A part of the message. Those ending in "at " stop short of the earlier place, whose path
  // changes with the folder.
  const char* says;
};
const LayerError kLayerErrors[] = {
    {"a redefined table", "# news\ntable BOARDS flags=1\n", 2, "table BOARDS is already defined at "},
    {"a table redefined in other case", "table LAYER_B flags=1\nout ID I4\ntable layer_b flags=1\n", 3,
     "table layer_b is already defined at "},
    {"a redefined field", "extend table BOARDS\nout NEWFIELD C1\nout valtoday X16.2\n", 3,
     "field BOARDS.valtoday is already defined at "},
    {"a redefined user", "\nuser SIMTRADER01 password=sha256:aa:bb firm=MC0001000000\n", 2,
     "user SIMTRADER01 is already defined at "},
    {"a redefined constant", "extend enum TBuySell\nconst S \"Sell\"\n", 2, "const TBuySell.S is already defined at "},
    {"a repeated key", "extend table BOARDS\nrow BOARDID=SMLY\nrow BOARDID=SMST BOARDNAME=Again\n", 3,
     "a row of BOARDS repeats the key of the row at "},
    {"a key repeated within the layer", "table LAYER_C flags=1\nout ID I4 k\nrow ID=1\nrow ID=1\n", 4,
     "repeats the key of the row at "},
    {"an extension of nothing", "extend table NOSUCH\n", 1, "no table NOSUCH to extend"},
};

TEST(MarketLayers, ARedefinitionOrRepeatedKeyNamesTheFileAndLine) {
  for (const auto& c : kLayerErrors) {
    SCOPED_TRACE(c.name);
    MarketFolder folder;
    const std::string layer = folder.Layer("10_layer.txt", c.layer);
    try {
      LoadLayeredMarket(folder.Base());
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      // Searching backwards from position 0 can match only at the start, so the message has to
      // open with the layer's path and line.
      EXPECT_EQ(what.rfind(layer + " line " + std::to_string(c.line) + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
    }
  }
}

TEST(MarketLayers, TheEarlierDefinitionIsNamedByItsFileAndLine) {
  MarketFolder folder;
  folder.Layer("10_a.txt", "\n\nuser LAYERUSER password=sha256:aa:bb firm=F\n");
  const std::string second = folder.Layer("20_b.txt", "user layeruser password=sha256:aa:bb firm=F\n");
  try {
    LoadLayeredMarket(folder.Base());
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), second + " line 1: user layeruser is already defined at " +
                                         fs::path(second).replace_filename("10_a.txt").string() + " line 3");
  }
}

// The library loads a market with its layers, and a layer that fails leaves the
// market in place as it was.
class LayeredLibrary : public ::testing::Test {
protected:
  void SetUp() override {
    // Looks beside the test program itself, whatever the working directory is.
    const std::string path = fs::canonical("/proc/self/exe").parent_path().string() + "/libzynsrl.so";
    fHandle = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(fHandle, nullptr) << dlerror();
  }
  void TearDown() override {
    // Has to come before dlclose, since the function's code lives in the library. Load stays null
    // when a test ends before looking it up.
    if (Load) Load("");
    dlclose(fHandle);
  }
  // Nothing checks F against the exported function, so the caller must give the exact signature; a
  // name the library lacks yields null.
  template <class F>
  F Fn(const char* Name) const { return reinterpret_cast<F>(dlsym(fHandle, Name)); }

  // The tables a session of the current market is described.
  std::vector<std::string> Tables(const MarketFolder& Folder) {
    const std::string params = "UserId=SIMTRADER01\r\nPassword=" + Folder.Password() + "\r\n";
    char error[kZynErrorMsgSize] = {};
    const int32_t idx = Fn<TZynConnectFn>("ZynConnect")(params.c_str(), error);
    EXPECT_GE(idx, 0) << error;
    TZynMsg* msg = nullptr;
    EXPECT_EQ(Fn<TZynStructureExFn>("ZynStructureEx")(idx, 3, &msg), 0);
    // The view takes its length from DataLen, so zero bytes inside the data do not cut it short.
    // The 3 repeats the one passed to ZynStructureEx.
    const simtest::RIface iface =
        simtest::ReadIface(std::string_view(reinterpret_cast<const char*>(msg->Data), msg->DataLen), 3);
    // Closes the session opened above, so none from this helper is left when the test loads a
    // market again.
    Fn<TZynDisconnectFn>("ZynDisconnect")(idx);
    std::vector<std::string> names;
    for (const auto& t : iface.Tables) names.push_back(t.Name);
    return names;
  }

  void* fHandle = nullptr;
  // A member rather than a local of the test, so that TearDown can reach it.
  int32_t (*Load)(const char*) = nullptr;
};

TEST_F(LayeredLibrary, LoadsTheLayersBesideTheMarketAndKeepsItWhenOneFails) {
  Load = Fn<int32_t (*)(const char*)>("SimControlLoadMarket");
  const auto lastError = Fn<const char* (*)()>("SimControlLastError");
  MarketFolder folder;
  folder.Layer("10_news.txt", "table LAYER_NEWS flags=1\nout NEWSID I6 k\nrow NEWSID=1\n");
  ASSERT_EQ(Load(folder.Base().c_str()), 0) << lastError();
  // Taken while the good market is in place, to be compared with the list after the failed load.
  std::vector<std::string> tables = Tables(folder);
  EXPECT_EQ(tables.back(), "LAYER_NEWS");

  const std::string bad = folder.Layer("20_bad.txt", "table LAYER_BAD flags=1\nout ID I4\n\ntable LAYER_NEWS flags=1\n");
  EXPECT_NE(Load(folder.Base().c_str()), 0);
  EXPECT_NE(std::string(lastError()).find(bad + " line 4: table LAYER_NEWS is already defined at "), std::string::npos)
      << lastError();
  // Connects anew with the same password and compares the full list in order, so a lost, added or
  // moved table would show.
  EXPECT_EQ(Tables(folder), tables);
}

}  // namespace
