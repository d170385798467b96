// The one builder of interface descriptions for the tests, benches and fuzz
// targets: fields, tables and transactions of a small market, written with
// the simulator's encoder of descriptions and loaded into a TZarelIface.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/valuesets/value_sets.h"
#include "rtl/ref.h"
#include "wire/interface_model.h"

namespace mdtest {

sim::FieldDef Field(const std::string& Name, sim::FieldType Type, int Size, int Flags = 0, int Decimals = 0,
                    const std::string& Enum = {});
sim::MessageDef Table(const std::string& Name, std::vector<sim::FieldDef> Output, int Flags = 1,
                      std::vector<sim::FieldDef> Input = {});
sim::MessageDef Transaction(const std::string& Name, std::vector<sim::FieldDef> Input);

// A host that finds a description's tables in that description itself
// (Own), as a session's own host does; nothing before Own is set.
class SelfHost : public rtl::RefCounted, public marketdata::IZarelIfaceHost {
public:
  marketdata::TZarelIface* Own = nullptr;
  marketdata::TZarelMessage* FindTable(const QString& Name) override {
    return Own ? Own->Tables()->FindMessage(Name) : nullptr;
  }
};

// An empty description over Host, which then finds its tables in it. The
// description must go before the host.
std::unique_ptr<marketdata::TZarelIface> HostedIface(SelfHost& Host, const QStringList& Prefixes = {});

// The description bytes (without the block's leading length).
std::string Encode(const sim::InterfaceDef& Iface, int Version);
// A description loaded from its bytes; the reader must stop at their end.
// ValueSets, when given, are the description's value sets; Host, when given,
// is its host (see HostedIface).
std::unique_ptr<marketdata::TZarelIface> Load(const std::string& Bytes, int Version,
                                              marketdata::TValueSets* ValueSets = nullptr, SelfHost* Host = nullptr);
std::unique_ptr<marketdata::TZarelIface> Load(const sim::InterfaceDef& Iface, int Version,
                                              marketdata::TValueSets* ValueSets = nullptr, SelfHost* Host = nullptr);

}  // namespace mdtest
