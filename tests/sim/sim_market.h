// Test markets: the default market file with a password that only the running
// test knows, with or without the seed firm's books, and a transaction run on
// a market as a connection would send it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "library/session.h"
#include "market/market_file.h"

namespace simtest {

std::string RandomPassword();
std::string TestMarketText(const std::string& Password, bool KeepBooks);
// The text of one market layer file beside the default market file.
std::string LayerText(const std::string& FileName);
// The test market without the seed firm's books, with every layer file
// beside the default market file in name order, as the library reads them.
sim::MarketFile TestMarketWithLayers();

using Values = std::vector<std::pair<std::string, std::string>>;
// Trans by User with the fields V, written as the wire writes them; the
// outcome, or code -9 for a transaction the market does not describe.
sim::Outcome Execute(sim::MarketState& State, const char* User, const std::string& Trans, const Values& V);
// The field Name of the row of Table whose KeyField is Key; "<none>" without one.
std::string FieldOf(sim::MarketState& State, const char* Table, const char* KeyField, const std::string& Key,
                    const char* Name);
// The reply parameter Name of an outcome; empty without one.
std::string ReplyOf(const sim::Outcome& O, const char* Name);

}  // namespace simtest
