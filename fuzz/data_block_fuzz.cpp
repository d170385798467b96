// Data blocks come from the network and from cached packets: decoding any
// bytes into a description with every field type, sharp fields, a unique
// code, order books and a clear-on-update table must either apply rows or
// raise, never read outside the bytes or crash. The first byte picks the
// table of a single block; the same bytes are then cut as refresh packets.
// Every input starts from a fresh store, so that a saved input does again what
// it did in the run, and an input frees all it allocated (the leak check).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "marketdata/decoding/data_decoding.h"
#include "marketdata/decoding/packet_framing.h"
#include "marketdata/decoding/reply_decoding.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/store/store_builder.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "support/description_builder.h"
#include "table/table.h"
#include "wire/interface_model.h"

using namespace marketdata;
using mdtest::Field;
using mdtest::Table;

namespace {

struct Session {
  rtl::Ref<mdtest::SelfHost> host{new mdtest::SelfHost};
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
  TTableList list;
  std::vector<TOpenedTable*> opened;

  Session() {
    using sim::FieldType;
    sim::InterfaceDef d;
    d.Name = "FUZZ";
    d.Tables.push_back(Table("ALL",
                         {Field("K", FieldType::Integer, 6, sim::kFieldKey), Field("SECBOARD", FieldType::Char, 4),
                          Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode), Field("DECIMALS", FieldType::Integer, 2),
                          Field("LOTDIVIDER", FieldType::Integer, 4), Field("C", FieldType::Char, 6, sim::kFieldSharp),
                          Field("I", FieldType::Integer, 4), Field("BIG", FieldType::Integer, 12),
                          Field("FX", FieldType::Fixed, 8, 0, 2), Field("FX16", FieldType::Fixed, 18, 0, 2),
                          Field("FL", FieldType::Float, 8), Field("D", FieldType::Date, 8), Field("TM", FieldType::Time, 6),
                          Field("FP", FieldType::FloatPoint, 10), Field("Q", FieldType::FloatPoint, 8),
                          Field("B", FieldType::Char, 1), Field("BS", FieldType::Char, 4), Field("SECUNIQ", FieldType::Char, 17),
                          Field("INSTRID", FieldType::Char, 4), Field("S", FieldType::Char, 40, sim::kFieldSharp)},
                         sim::kTableUpdateable));
    d.Tables.push_back(Table("BOOK",
                         {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
                          Field("PRICE", FieldType::Float, 9), Field("QUANTITY", FieldType::Integer, 6)},
                         sim::kTableOrderBook,
                         {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode)}));
    d.Tables.push_back(Table("QB", {Field("ID", FieldType::Char, 8), Field("PRICE", FieldType::Integer, 6)}, sim::kTableOrderBook,
                         {Field("ID", FieldType::Char, 8)}));
    d.Tables.push_back(Table("LAST", {Field("ID", FieldType::Char, 4, sim::kFieldKey), Field("V", FieldType::FloatPoint, 8)},
                         sim::kTableUpdateable | sim::kTableClearOnUpdate));
    iface = mdtest::Load(d, 3, nullptr, host.get());
    TZarelMessage* all = iface->Tables()->FindMessage(QStringLiteral("ALL"));
    rtl::XmlDocument doc;
    doc.LoadFromText(QStringLiteral(R"(<Table Name="ALL"><Field Name="B" Type="Boolean"/><Field Name="BS" Type="BitStr"/>
        <Field Name="Q" Qty="True"/><Field Name="FL" Type="FloatPoint"/><Field Name="FP" ZeroNull="True" WantNulls="True"/><Field Name="C" DontTrim="True"/></Table>)"));
    all->Configure(doc.DocumentElement());
    all->Output()->SetSecUniq(all->Output()->FindField(QStringLiteral("SECUNIQ")));
    store.reset(new table::TVyxStore(QStringLiteral("DataBlockFuzz")));
    for (int i = 0; i < iface->Tables()->Count(); ++i) {
      TZarelMessage* m = iface->Tables()->GetMessage(i);
      marketdata::TStoreBuilder::CreateVyxTable(*m, m->Name(), m->Output(), store.get());
      opened.push_back(list.Add(m->Name(), m->Name() == QLatin1String("BOOK") ? QStringLiteral("TQBRSBER")
                                                                               : QStringLiteral("QUOTE001"),
                                QString(), m));
      m->SetReference(opened.back());
    }
  }

  ~Session() {
    // The tables go before the description that points at them.
    for (int i = 0; i < iface->Tables()->Count(); ++i) iface->Tables()->GetMessage(i)->Reset();
    store.reset();
    iface.reset();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 1) return 0;
  Session session;
  const int pick = Data[0] % session.iface->Tables()->Count();
  // An exact copy: a read past the input is a read past the heap block.
  std::vector<char> bytes(reinterpret_cast<const char*>(Data) + 1, reinterpret_cast<const char*>(Data) + Size);
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  try {
    TParsingBracket parsing(session.iface.get());
    const char* cursor = begin;
    marketdata::TDataDecoder::ParseData(session.iface->Tables()->GetMessage(pick), cursor, end, 7);
    if (cursor < begin || cursor > end) __builtin_trap();
  } catch (const rtl::Exception&) {
    // A refused block: what was applied stays.
  }
  try {
    DecodeRefreshPackets(session.iface.get(), &session.list, {std::string_view(begin, bytes.size())});
  } catch (const rtl::Exception&) {
  }
  if (!session.iface->FreezedTables().empty()) __builtin_trap();
  return 0;
}
