/*
 * Builds test markets from the file that ZYNSRL_MARKET_FILE names and runs transactions on them.
 * TestMarketText rewrites the base text, LayerText reads a file from the markets directory beside
 * it, and TestMarketWithLayers parses both into one MarketFile. Execute encodes the values against
 * the transaction's input description before the market sees them; FieldOf and ReplyOf then read
 * back the table rows and the reply.
 */
#include "sim_market.h"

#include "handlers/registry.h"
#include "market/market_file.h"
#include "market/transactions.h"
#include "wire/param_string.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace simtest {

std::string RandomPassword() {
  std::random_device rd;
  std::string s;
  // The alphabet has exactly 32 characters, so the remainder 0 to 31 always picks a letter or
  // digit and never the terminating null.
  for (int i = 0; i < 10; ++i) s += "abcdefghijkmnpqrstuvwxyz23456789"[rd() % 32];
  return s;
}

std::string TestMarketText(const std::string& Password, bool KeepBooks) {
  std::ifstream f(ZYNSRL_MARKET_FILE);
  std::string line, out;
  while (std::getline(f, line)) {
    if (!KeepBooks && line.rfind("book ", 0) == 0) continue;
    if (line.rfind("user ", 0) == 0) {
      // The same users, with a password only this run knows.
      const size_t p = line.find("password=");
      // Expects a blank after the password. If none follows, end is npos and substr(end) below
      // throws std::out_of_range.
      const size_t end = line.find(' ', p);
      line = line.substr(0, p) + "password=" + sim::PasswordVerifier("testsalt", Password) + line.substr(end);
    }
    out += line + "\n";
  }
  return out;
}

std::string LayerText(const std::string& FileName) {
  const std::string base = ZYNSRL_MARKET_FILE;
  std::ifstream f(base.substr(0, base.rfind('/')) + "/markets/" + FileName);
  std::stringstream text;
  text << f.rdbuf();
  return text.str();
}

sim::MarketFile TestMarketWithLayers() {
  sim::MarketFile file = sim::ParseMarketFile(TestMarketText(RandomPassword(), false));
  const std::string base = ZYNSRL_MARKET_FILE;
  std::vector<std::string> layers;
  for (const auto& entry : std::filesystem::directory_iterator(base.substr(0, base.rfind('/')) + "/markets"))
    if (entry.path().extension() == ".txt") layers.push_back(entry.path().filename().string());
  // directory_iterator gives entries in no set order; sorting makes the order in which layers
  // apply the same on every run.
  std::sort(layers.begin(), layers.end());
  for (const std::string& layer : layers) sim::ParseMarketLayer(file, LayerText(layer), layer);
  return file;
}

sim::Outcome Execute(sim::MarketState& State, const char* User, const std::string& Trans, const Values& V) {
  sim::UserDef* u = State.M.FindUser(User);
  const sim::MessageDef* def = State.M.Iface().FindTransaction(Trans);
  // Checked before u and def are dereferenced, so a wrong name comes back as an outcome with a
  // text.
  if (!u || !def) return {-9, "no transaction " + Trans + " for " + User, {}};
  sim::TransContext ctx{State.M, State.Engine, *u, nullptr};
  return sim::ExecuteTransaction(ctx, Trans, sim::BuildParamString(def->Input, V, 2));
}

std::string FieldOf(sim::MarketState& State, const char* Table, const char* KeyField, const std::string& Key,
                    const char* Name) {
  const sim::LiveTable& t = *State.M.FindTable(Table);
  for (size_t i = 0; i < t.Rows.size(); ++i)
    if (sim::RowText(t, i, KeyField) == Key) return sim::RowText(t, i, Name);
  return "<none>";
}

std::string ReplyOf(const sim::Outcome& O, const char* Name) {
  for (const auto& [name, value] : O.Params)
    if (name == Name) return value;
  return {};
}

}  // namespace simtest
