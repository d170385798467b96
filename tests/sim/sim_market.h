// Test markets: the default market file with a password that only the running
// test knows, with or without the seed firm's books.
#pragma once

#include <string>

#include "market/market_file.h"

namespace simtest {

std::string RandomPassword();
std::string TestMarketText(const std::string& Password, bool KeepBooks);
// The text of one market layer file beside the default market file.
std::string LayerText(const std::string& FileName);
// The test market without the seed firm's books, with every layer file
// beside the default market file in name order, as the library reads them.
sim::MarketFile TestMarketWithLayers();

}  // namespace simtest
