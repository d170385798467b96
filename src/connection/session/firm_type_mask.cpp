/*
 * Tests a firm's TYPE against two masks: 0x1 passes, 0x2001 fails on 0x2000, 0 fails.
 */
#include "connection/session/firm_type_mask.h"

namespace connection {

uint32_t DefaultCpFirmTypeMask = 0xFFFFFFFF;
uint32_t DefaultCpFirmTypeNotMask = 0x6000;

bool IsCpFirmType(uint32_t Type) {
  return (Type & DefaultCpFirmTypeMask) != 0 && (Type & DefaultCpFirmTypeNotMask) == 0;
}

}  // namespace connection
