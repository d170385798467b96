// A small session for the decoding tests: a description written with the
// simulator's encoder, configured, its tables built in a store of their own,
// and blocks written with the simulator's data-block encoder.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "support/description_builder.h"
#include "table/table.h"
#include "wire/interface_model.h"

namespace mdtest {

class DecodingSession {
public:
  // Config maps a table name to the children of its configuration element
  // (and Attributes to the element's own attributes).
  explicit DecodingSession(const sim::InterfaceDef& Iface, const std::map<std::string, std::string>& Config = {},
                           const std::map<std::string, std::string>& Attributes = {});
  ~DecodingSession();

  marketdata::TZarelIface* Iface() const { return fIface.get(); }
  marketdata::TZarelMessage* Message(const char* Name) const;
  table::TVyxTable* Table(const char* Name) const;

  // Decodes Block into the table's message and releases the held
  // notifications; the cursor must end at the block's end.
  int32_t Feed(const char* Name, const std::string& Block, int64_t RequestID = 0);
  // The value of a column as text ("<null>" for null).
  static QString Value(table::TVyxRecord* Row, const char* Column);

private:
  rtl::Ref<SelfHost> fHost;
  std::unique_ptr<marketdata::TZarelIface> fIface;
  table::VyxPtr<table::TVyxStore> fStore;
};

// Text blank-padded on the right (or cut) to Size bytes.
std::string Pad(const std::string& Text, int Size);
// Text blank-padded on the left to Size bytes.
std::string PadLeft(const std::string& Text, int Size);
// One block of rows.
std::string Block(const std::vector<std::string>& Rows, int32_t Ref = 0);

}  // namespace mdtest
