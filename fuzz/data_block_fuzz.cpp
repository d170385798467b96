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

#include "fuzz_description.h"
#include "marketdata/data_decoding.h"
#include "marketdata/fields.h"
#include "marketdata/iface.h"
#include "marketdata/interface_buffer.h"
#include "marketdata/message.h"
#include "marketdata/opened_tables.h"
#include "marketdata/packet_framing.h"
#include "rtl/exceptions.h"
#include "rtl/xml_document.h"
#include "table/table.h"
#include "wire/interface_model.h"
#include "wire/interface_writer.h"

using namespace marketdata;
using namespace fuzzdesc;

namespace {

struct Session {
  rtl::Ref<Host> host{new Host};
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
  TTableList list;
  std::vector<TOpenedTable*> opened;

  Session() {
    using sim::FieldType;
    sim::InterfaceDef d;
    d.Name = "FUZZ";
    d.Tables.push_back(T("ALL",
                         {F("K", FieldType::Integer, 6, sim::kFieldKey), F("SECBOARD", FieldType::Char, 4),
                          F("SECCODE", FieldType::Char, 12, sim::kFieldSecCode), F("DECIMALS", FieldType::Integer, 2),
                          F("LOTDIVIDER", FieldType::Integer, 4), F("C", FieldType::Char, 6, sim::kFieldSharp),
                          F("I", FieldType::Integer, 4), F("BIG", FieldType::Integer, 12),
                          F("FX", FieldType::Fixed, 8, 0, 2), F("FX16", FieldType::Fixed, 18, 0, 2),
                          F("FL", FieldType::Float, 8), F("D", FieldType::Date, 8), F("TM", FieldType::Time, 6),
                          F("FP", FieldType::FloatPoint, 10), F("Q", FieldType::FloatPoint, 8),
                          F("B", FieldType::Char, 1), F("BS", FieldType::Char, 4), F("SECUNIQ", FieldType::Char, 17),
                          F("INSTRID", FieldType::Char, 4), F("S", FieldType::Char, 40, sim::kFieldSharp)},
                         sim::kTableUpdateable));
    d.Tables.push_back(T("BOOK",
                         {F("SECBOARD", FieldType::Char, 4), F("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
                          F("PRICE", FieldType::Float, 9), F("QUANTITY", FieldType::Integer, 6)},
                         sim::kTableOrderBook,
                         {F("SECBOARD", FieldType::Char, 4), F("SECCODE", FieldType::Char, 12, sim::kFieldSecCode)}));
    d.Tables.push_back(T("QB", {F("ID", FieldType::Char, 8), F("PRICE", FieldType::Integer, 6)}, sim::kTableOrderBook,
                         {F("ID", FieldType::Char, 8)}));
    d.Tables.push_back(T("LAST", {F("ID", FieldType::Char, 4, sim::kFieldKey), F("V", FieldType::FloatPoint, 8)},
                         sim::kTableUpdateable | sim::kTableClearOnUpdate));
    const std::string bytes = sim::EncodeInterface(d, 3);
    iface = std::make_unique<TZarelIface>(rtl::Ref<IZarelIfaceHost>(host.get()), nullptr, nullptr, QStringList());
    host->Own = iface.get();
    TZynBuf buf(bytes.data(), int64_t(bytes.size()));
    iface->LoadFromBuf(buf, 3);
    TZarelMessage* all = iface->Tables()->FindMessage(QStringLiteral("ALL"));
    rtl::XmlDocument doc;
    doc.LoadFromText(QStringLiteral(R"(<Table Name="ALL"><Field Name="B" Type="Boolean"/><Field Name="BS" Type="BitStr"/>
        <Field Name="Q" Qty="True"/><Field Name="FL" Type="FloatPoint"/><Field Name="FP" ZeroNull="True" WantNulls="True"/><Field Name="C" DontTrim="True"/></Table>)"));
    all->Configure(doc.DocumentElement());
    all->Output()->SetSecUniq(all->Output()->FindField(QStringLiteral("SECUNIQ")));
    store.reset(new table::TVyxStore(QStringLiteral("DataBlockFuzz")));
    for (int i = 0; i < iface->Tables()->Count(); ++i) {
      TZarelMessage* m = iface->Tables()->GetMessage(i);
      m->CreateVyxTable(m->Name(), m->Output(), store.get());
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
    session.iface->Tables()->GetMessage(pick)->ParseData(cursor, end, 7);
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
