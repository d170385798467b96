#include "connection/session/firm_type_mask.h"

namespace connection {

uint32_t DefaultCpFirmTypeNotMask = 0x6000;

}  // namespace connection
