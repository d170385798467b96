// The TYPE bits of the trading system's FIRMS rows that decide which firms
// counterparty and firm choices offer: a firm is offered when its TYPE shares
// a bit with DefaultCpFirmTypeMask and none with DefaultCpFirmTypeNotMask.
// Built with every type offered and 0x6000 excluded; an edition sets its own
// at start-up. User-interface thread only.
#pragma once

#include <cstdint>

namespace connection {

extern uint32_t DefaultCpFirmTypeMask;
extern uint32_t DefaultCpFirmTypeNotMask;

// Whether a firm of that TYPE may be a counterparty under the two masks.
bool IsCpFirmType(uint32_t Type);

}  // namespace connection
