// The TYPE bits of the trading system's FIRMS rows that keep a firm out of
// counterparty and firm choices. Built with 0x6000; an edition that lists
// every firm sets it to 0 at start-up. User-interface thread only.
#pragma once

#include <cstdint>

namespace connection {

extern uint32_t DefaultCpFirmTypeNotMask;

}  // namespace connection
