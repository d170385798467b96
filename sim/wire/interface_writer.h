// The interface description buffer: enumeration types, tables and transactions
// in the byte layout a client reads after logon, in structure version 1 (the
// basic structure call) or 3 (the extended one: separate caption and
// description texts, explicit decimals, system indexes).
#pragma once

#include <cstdint>
#include <string>

#include "wire/interface_model.h"

namespace sim {

// The description bytes without the buffer's leading length. Version 1 cannot
// express fixed fields with decimals other than 1 to 4: WireError.
std::string EncodeInterface(const InterfaceDef& Iface, int32_t Version);

}  // namespace sim
