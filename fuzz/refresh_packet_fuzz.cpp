// Refresh packets come from the network: any bytes handed to the client's
// packet decoding over a small store (updateable, order-book and
// clear-on-update tables, each opened once) must either apply rows or raise,
// never read outside the bytes or crash. The first byte says whether the
// packet completes its cycle; the rest is the packet. Every input starts from
// a fresh store, so that a saved input does again what it did in the run, and
// an input frees all it allocated (the leak check).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "connection/session/client.h"
#include "connection/session/refresh_packets.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/decoding/packet_framing.h"
#include "marketdata/store/store_builder.h"
#include "rtl/exceptions.h"
#include "support/description_builder.h"
#include "table/table.h"
#include "wire/interface_model.h"

// The packets are decoded here one by one, without a client; a later slice's
// report to a client is never reached.
void connection::TZynClient::ReportFatal(const std::exception&, const QString&) { std::abort(); }

using namespace marketdata;
using mdtest::Field;
using mdtest::Table;

namespace {

struct Session {
  rtl::Ref<mdtest::SelfHost> host{new mdtest::SelfHost};
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
  TTableList list;
  // The packets decode against this session's description; no statistics, no scheduler.
  struct Parts : connection::TNullRefreshClientParts {
    explicit Parts(Session& S) : s(S) {}
    TZarelIface* Iface() override { return s.iface.get(); }
    Session& s;
  } parts{*this};
  connection::TNullRefreshBookkeeping bookkeeping;
  std::unique_ptr<connection::TRefreshPacketHandler> packets;

  Session() {
    using sim::FieldType;
    sim::InterfaceDef d;
    d.Name = "FUZZ";
    d.Tables.push_back(Table("ORDERS",
                         {Field("ORDERNO", FieldType::Integer, 8, sim::kFieldKey), Field("SECBOARD", FieldType::Char, 4),
                          Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode), Field("PRICE", FieldType::Float, 9),
                          Field("VALUE", FieldType::Fixed, 12, 0, 2), Field("ORDERTIME", FieldType::Time, 6),
                          Field("ORDERDATE", FieldType::Date, 8), Field("BROKERREF", FieldType::Char, 20, sim::kFieldSharp)},
                         sim::kTableUpdateable));
    d.Tables.push_back(Table("BOOK",
                         {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
                          Field("PRICE", FieldType::Float, 9), Field("QUANTITY", FieldType::Integer, 6)},
                         sim::kTableOrderBook,
                         {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode)}));
    d.Tables.push_back(Table("LAST", {Field("ID", FieldType::Char, 4, sim::kFieldKey), Field("V", FieldType::FloatPoint, 8)},
                         sim::kTableUpdateable | sim::kTableClearOnUpdate));
    iface = mdtest::Load(d, 3, nullptr, host.get());
    store.reset(new table::TVyxStore(QStringLiteral("RefreshPacketFuzz")));
    for (int i = 0; i < iface->Tables()->Count(); ++i) {
      TZarelMessage* m = iface->Tables()->GetMessage(i);
      marketdata::TStoreBuilder::CreateVyxTable(*m, m->Name(), m->Output(), store.get());
      TOpenedTable* t = list.Add(m->Name(), m->Name() == QLatin1String("BOOK") ? QStringLiteral("TQBRSBER") : QString(),
                                 QString(), m);
      t->SetStatus(tosOpened);
      t->SetHandle(i);
    }
    packets = std::make_unique<connection::TRefreshPacketHandler>(
        connection::TRefreshPacketNeighbours{parts, bookkeeping, &list});
  }

  ~Session() {
    packets.reset();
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
  // An exact copy: a read past the input is a read past the heap block.
  QByteArray bytes(reinterpret_cast<const char*>(Data) + 1, qsizetype(Size - 1));
  connection::TRefreshPacket packet(bytes, (Data[0] & 1) != 0);
  try {
    TParsingBracket parsing(session.iface.get());
    session.packets->HandleRefreshPacket(packet);
  } catch (const rtl::Exception&) {
    // A refused packet: what was applied stays.
  }
  return 0;
}
