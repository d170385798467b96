/*
 * Builds small interface descriptions from plain structs, encodes them with the simulator's writer
 * and reads the bytes back into a TZarelIface. The struct overload of Load encodes and passes on
 * to the byte overload with the same version, so writer and reader agree on the layout.
 */
#include "support/description_builder.h"

#include <stdexcept>

#include "marketdata/description/interface_buffer.h"
#include "wire/interface_writer.h"

namespace mdtest {

sim::FieldDef Field(const std::string& Name, sim::FieldType Type, int Size, int Flags, int Decimals,
                    const std::string& Enum) {
  sim::FieldDef f;
  f.Name = Name;
  f.Caption = Name;
  f.Type = Type;
  f.Size = Size;
  f.Flags = Flags;
  f.Decimals = Decimals;
  f.EnumName = Enum;
  return f;
}

sim::MessageDef Table(const std::string& Name, std::vector<sim::FieldDef> Output, int Flags,
                      std::vector<sim::FieldDef> Input) {
  sim::MessageDef m;
  m.Name = Name;
  m.Caption = Name;
  m.TableFlags = Flags;
  m.Output = std::move(Output);
  m.Input = std::move(Input);
  return m;
}

sim::MessageDef Transaction(const std::string& Name, std::vector<sim::FieldDef> Input) {
  sim::MessageDef m;
  m.Name = Name;
  m.IsTable = false;
  m.Input = std::move(Input);
  return m;
}

std::unique_ptr<marketdata::TZarelIface> HostedIface(SelfHost& Host, const QStringList& Prefixes) {
  auto iface = std::make_unique<marketdata::TZarelIface>(rtl::Ref<marketdata::IZarelIfaceHost>(&Host), nullptr,
                                                         nullptr, Prefixes);
  // The host answers null for every table until Own points at a description.
  Host.Own = iface.get();
  return iface;
}

std::string Encode(const sim::InterfaceDef& Iface, int Version) { return sim::EncodeInterface(Iface, Version); }

std::unique_ptr<marketdata::TZarelIface> Load(const std::string& Bytes, int Version,
                                              marketdata::TValueSets* ValueSets, SelfHost* Host) {
  auto iface = std::make_unique<marketdata::TZarelIface>(rtl::Ref<marketdata::IZarelIfaceHost>(Host), ValueSets,
                                                         nullptr, QStringList());
  // Set before the bytes are read, so that a table looked up through the host during the load is
  // found in this same description.
  if (Host) Host->Own = iface.get();
  marketdata::TZynBuf buf(Bytes.data(), int64_t(Bytes.size()));
  iface->LoadFromBuf(buf, Version);
  // Bytes left over mean that reader and writer disagree on the layout, which could otherwise pass
  // as a successful load.
  if (!buf.AtEnd()) throw std::runtime_error("description not read to its end");
  return iface;
}

std::unique_ptr<marketdata::TZarelIface> Load(const sim::InterfaceDef& Iface, int Version,
                                              marketdata::TValueSets* ValueSets, SelfHost* Host) {
  return Load(Encode(Iface, Version), Version, ValueSets, Host);
}

}  // namespace mdtest
