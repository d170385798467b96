// What the decoding fuzz targets build their small descriptions from: field
// and table definitions for the simulator's description writer, and a host
// that finds a description's tables in that description itself.
#pragma once

#include <QString>
#include <utility>
#include <vector>

#include "marketdata/iface.h"
#include "marketdata/message.h"
#include "rtl/ref.h"
#include "wire/interface_model.h"

namespace fuzzdesc {

inline sim::FieldDef F(const char* Name, sim::FieldType Type, int Size, int Flags = 0, int Decimals = 0) {
  sim::FieldDef f;
  f.Name = f.Caption = Name;
  f.Type = Type;
  f.Size = Size;
  f.Flags = Flags;
  f.Decimals = Decimals;
  return f;
}

inline sim::MessageDef T(const char* Name, std::vector<sim::FieldDef> Output, int Flags,
                         std::vector<sim::FieldDef> Input = {}) {
  sim::MessageDef m;
  m.Name = m.Caption = Name;
  m.TableFlags = Flags;
  m.Output = std::move(Output);
  m.Input = std::move(Input);
  return m;
}

class Host : public rtl::RefCounted, public marketdata::IZarelIfaceHost {
public:
  marketdata::TZarelIface* Own = nullptr;
  marketdata::TZarelMessage* FindTable(const QString& Name) override { return Own->Tables()->FindMessage(Name); }
};

}  // namespace fuzzdesc
