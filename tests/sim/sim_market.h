// Test markets: the default market file with a password that only the running
// test knows, with or without the seed firm's books.
#pragma once

#include <string>

namespace simtest {

std::string RandomPassword();
std::string TestMarketText(const std::string& Password, bool KeepBooks);

}  // namespace simtest
