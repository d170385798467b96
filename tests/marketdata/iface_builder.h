// Descriptions for the tests: a small market written with the simulator's
// encoder of interface descriptions, loaded into a TZarelIface.
#pragma once

#include <memory>
#include <string>

#include "marketdata/iface.h"
#include "marketdata/value_sets.h"
#include "wire/interface_model.h"

namespace mdtest {

sim::FieldDef Field(const std::string& Name, sim::FieldType Type, int Size, int Flags = 0, int Decimals = 0,
                    const std::string& Enum = {});
sim::MessageDef Table(const std::string& Name, std::vector<sim::FieldDef> Output, int Flags = 1,
                      std::vector<sim::FieldDef> Input = {});
sim::MessageDef Transaction(const std::string& Name, std::vector<sim::FieldDef> Input);

// The description bytes (without the block's leading length).
std::string Encode(const sim::InterfaceDef& Iface, int Version);
// A description loaded from its bytes; the reader must stop at their end.
// ValueSets, when given, are the description's value sets.
std::unique_ptr<marketdata::TZarelIface> Load(const std::string& Bytes, int Version,
                                              marketdata::TValueSets* ValueSets = nullptr);
std::unique_ptr<marketdata::TZarelIface> Load(const sim::InterfaceDef& Iface, int Version,
                                              marketdata::TValueSets* ValueSets = nullptr);

}  // namespace mdtest
