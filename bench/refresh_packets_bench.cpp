// Refresh packets of new rows for an orders table (20 fields) and a trades
// table (16 fields), each table with three sorted views besides its key:
// 100 packets of one 1,000-row block per table (100k rows of each), decoded
// and applied through the client's packet handler, the held notifications
// released once per three packets (about the 1 MiB batch).
// Peers on the same bytes and rows: the table library's floor (the same rows
// inserted from values parsed beforehand, with the same holds) and a
// parse-only loop over the same packets into a stack array (the format's
// physical limit).
// Target: decode+apply within 1.5 times the floor; the parse-only ratio is
// printed for the record.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "connection/session/refresh_packets.h"
#include "marketdata/decoding/field_readers.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/message.h"
#include "marketdata/decoding/opened_tables.h"
#include "decode_floor.h"
#include "marketdata/store/store_builder.h"
#include "ratio_reporter.h"
#include "refresh_blocks.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/fixed/fixed.h"
#include "table/record.h"
#include "table/row_image.h"
#include "table/table.h"
#include "table/view.h"
#include "wire/data_block.h"
#include "wire/interface_model.h"
#include "wire/interface_writer.h"

using namespace marketdata;
using namespace decode_floor;
using mdtest::Field;

namespace {

constexpr int kPackets = 100;
constexpr int kBatch = 1'000;  // rows per block
// Counting packets from 0, releases follow packets 2, 5 and so on to 98, and then the last, 99: 34
// releases, the final one for a single packet. With the field sizes below, three packets take
// about 1,011,000 bytes.
constexpr int kPacketsPerRelease = 3;
constexpr int kKeySize = 10;

std::vector<sim::FieldDef> OrdersFields() {
  using sim::FieldType;
  // The key must stay first, because RefreshBlock overwrites cell 0 with the row's number. The
  // sizes add up to 175 bytes a row, and the array in ParseBlock has room for exactly these 20
  // fields.
  return {Field("ORDERNO", FieldType::Integer, kKeySize, sim::kFieldKey), Field("SECBOARD", FieldType::Char, 4),
          Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode), Field("DECIMALS", FieldType::Integer, 2),
          Field("BUYSELL", FieldType::Char, 1), Field("PRICE", FieldType::Float, 9), Field("QUANTITY", FieldType::Integer, 8),
          Field("BALANCE", FieldType::Integer, 8), Field("VALUE", FieldType::Fixed, 14, 0, 2), Field("STATUS", FieldType::Char, 1),
          Field("ORDERTIME", FieldType::Time, 6), Field("ORDERDATE", FieldType::Date, 8), Field("ACCOUNT", FieldType::Char, 12),
          Field("CLIENTCODE", FieldType::Char, 12), Field("BROKERREF", FieldType::Char, 20), Field("USERID", FieldType::Char, 12),
          Field("FIRMID", FieldType::Char, 12), Field("PERIOD", FieldType::Integer, 2), Field("EXTREF", FieldType::Char, 12),
          Field("MATCHREF", FieldType::Char, 10)};
}

std::vector<sim::FieldDef> TradesFields() {
  using sim::FieldType;
  // The key comes first here too; a row takes 152 bytes. ORDERNO is an ordinary field in this
  // table, so CellFor fills it.
  return {Field("TRADENO", FieldType::Integer, kKeySize, sim::kFieldKey), Field("ORDERNO", FieldType::Integer, 10),
          Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
          Field("DECIMALS", FieldType::Integer, 2), Field("BUYSELL", FieldType::Char, 1), Field("PRICE", FieldType::Float, 9),
          Field("QUANTITY", FieldType::Integer, 8), Field("VALUE", FieldType::Fixed, 14, 0, 2),
          Field("TRADETIME", FieldType::Time, 6), Field("TRADEDATE", FieldType::Date, 8), Field("ACCOUNT", FieldType::Char, 12),
          Field("CLIENTCODE", FieldType::Char, 12), Field("BROKERREF", FieldType::Char, 20), Field("USERID", FieldType::Char, 12),
          Field("FIRMID", FieldType::Char, 12)};
}

// The three sorted views of each table.
const char* const kOrdersViews[] = {"SECCODE,ORDERNO", "BALANCE,ORDERNO", "CLIENTCODE,ORDERNO"};
// The key ends each order, so rows with equal leading values still have a definite place. ORDERNO
// takes the same 1,000 values in each packet, which leaves 100 trades for each value.
const char* const kTradesViews[] = {"SECCODE,TRADENO", "ORDERNO,TRADENO", "CLIENTCODE,TRADENO"};

// The pointers are borrowed: the message comes from the session's interface, the table is created
// in its store and the opened entry belongs to its list. rowValues is the summed width of a row's
// fields, 175 for orders and 152 for trades.
struct Table {
  std::vector<sim::FieldDef> output;
  TZarelMessage* message = nullptr;
  table::TVyxTable* vyx = nullptr;
  TOpenedTable* opened = nullptr;
  int rowValues = 0;
};

// Members are built in declaration order, so the host exists before the interface loaded with it.
// The parts object merely stores the reference to the session, which is why it may be given *this
// before construction has finished.
struct Session {
  rtl::Ref<mdtest::SelfHost> host{new mdtest::SelfHost};
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
  std::vector<table::VyxPtr<table::TVyxView>> views;
  TTableList list;
  Table tables[2];
  // The packets decode against this session's description; no statistics, no scheduler.
  struct Parts : connection::TNullRefreshClientParts {
    explicit Parts(Session& S) : s(S) {}
    TZarelIface* Iface() override { return s.iface.get(); }
    Session& s;
  } parts{*this};
  connection::TNullRefreshBookkeeping bookkeeping;
  std::unique_ptr<connection::TRefreshPacketHandler> packets;

  Session() {
    // The counter gives each session's store a name of its own: RefreshPacketsBench1,
    // RefreshPacketsBench2 and so on.
    static int stores = 0;
    tables[0].output = OrdersFields();
    tables[1].output = TradesFields();
    sim::InterfaceDef d;
    d.Name = "BENCH";
    for (const char* name : {"ORDERS", "TRADES"}) {
      // The size is read before the push, so ORDERS takes tables[0] and TRADES tables[1]. The loop
      // below and ParseBlock's callers rely on this order.
      d.Tables.push_back(mdtest::Table(name, tables[d.Tables.size()].output, sim::kTableUpdateable));
    }
    iface = mdtest::Load(d, 3, nullptr, host.get());
    store.reset(new table::TVyxStore(QStringLiteral("RefreshPacketsBench%1").arg(++stores)));
    for (int i = 0; i < 2; ++i) {
      Table& t = tables[i];
      t.message = iface->Tables()->GetMessage(i);
      t.vyx = marketdata::TStoreBuilder::CreateVyxTable(*t.message, t.message->Name(), t.message->Output(), store.get());
      // The views are selected while the table is empty and kept alive in the vector, so each
      // inserted row also has to be placed in three sorted orders during the timed part.
      for (const char* order : i == 0 ? kOrdersViews : kTradesViews)
        views.emplace_back(t.vyx->Select(QString::fromLatin1(order), QString()));
      // RefreshBlock writes this entry's ID into its blocks, so packets can be encoded only after
      // this step.
      t.opened = list.Add(t.message->Name(), QString(), QString(), t.message);
      t.opened->SetStatus(tosOpened);
      t.opened->SetHandle(i);
      for (const sim::FieldDef& f : t.output) t.rowValues += f.Size;
    }
    packets = std::make_unique<connection::TRefreshPacketHandler>(
        connection::TRefreshPacketNeighbours{parts, bookkeeping, &list});
  }
  // The handler refers to the other members and goes first. Views are released before their store,
  // and the messages are reset while it still exists, since their fields hold columns of its
  // tables.
  ~Session() {
    packets.reset();
    views.clear();
    for (Table& t : tables) t.message->Reset();
    store.reset();
  }
};

// A value of each field type for row I.
sim::Cell CellFor(const sim::FieldDef& F, int I) {
  switch (F.Type) {
    case sim::FieldType::Integer:
      if (F.Name == "DECIMALS") return std::string("2");
      return F.Size < 4 ? std::to_string(1 + I % 9) : std::to_string(100 + I % 1000);
    case sim::FieldType::Float: return "1" + std::to_string(I % 90) + ".25";
    case sim::FieldType::Fixed: return std::to_string(1000 + I) + ".50";
    case sim::FieldType::Time: return std::string("101500");
    case sim::FieldType::Date: return std::string("20240105");
    default:
      if (F.Size == 1) return std::string(I % 2 ? "B" : "S");
      if (F.Name == "SECBOARD") return std::string("TQBR");
      if (F.Name == "SECCODE") return "SEC" + std::to_string(I % 50);
      return F.Name.substr(0, 3) + std::to_string(I % 97);
  }
}

// The packets of a session: each one block of orders and one of trades.
std::vector<QByteArray> Packets(const Session& S) { return benchdata::RefreshPackets(S, kPackets, kBatch, CellFor); }

// ---- ours ---------------------------------------------------------------

void BM_RefreshDecode(benchmark::State& State) {
  // Each iteration needs empty tables and fresh packets, because the handler's packet takes the
  // buffers by move. Building and destroying them happens with the clock stopped.
  for (auto _ : State) {
    State.PauseTiming();
    auto session = std::make_unique<Session>();
    std::vector<QByteArray> packets = Packets(*session);
    State.ResumeTiming();
    for (int p = 0; p < kPackets; ++p) {
      connection::TRefreshPacket packet(std::move(packets[size_t(p)]), true);
      session->packets->HandleRefreshPacket(packet);
      // The second condition releases the last packet, which does not complete a group of three.
      if (p % kPacketsPerRelease == kPacketsPerRelease - 1 || p == kPackets - 1) session->iface->UnlockTables();
    }
    State.PauseTiming();
    // The keys run from 1 to 100,000 without repeats, so a smaller count means that rows were
    // dropped or merged.
    for (const Table& t : session->tables)
      if (t.vyx->Records()->Count() != kPackets * kBatch) State.SkipWithError("rows lost");
    session.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kPackets * kBatch * 2);
}

// ---- the physical limit ----------------------------------------------------

int64_t ParseBlock(const Table& T, const char*& P) {
  int32_t rows;
  // The row count is the second four bytes of the block's 8-byte header. P is a reference and ends
  // just past the block, where the next one starts. memcpy is used because the position may be
  // unaligned.
  std::memcpy(&rows, P + 4, 4);
  P += 8;
  int64_t sum = 0;
  for (int32_t r = 0; r < rows; ++r) {
    int32_t len;
    // A row starts with one byte and a four-byte length, then its values: an orders row takes 5 +
    // 175 = 180 bytes.
    std::memcpy(&len, P + 1, 4);
    const char* v = P + 5;
    int64_t values[20];
    for (size_t i = 0; i < T.output.size(); ++i) {
      const int size = T.output[i].Size;
      switch (T.output[i].Type) {
        // All three number types go through the same integer routine, and no scaling by decimals
        // is applied.
        case sim::FieldType::Integer:
        case sim::FieldType::Fixed:
        case sim::FieldType::Float: values[i] = ParseIntText(v, size); break;
        case sim::FieldType::Date: {
          int day = 0;
          ParseDateText(v, size, day);
          values[i] = day;
          break;
        }
        case sim::FieldType::Time: values[i] = ParseTimeText(v, size); break;
        default: {
          // Trailing bytes below '!' are dropped, spaces among them, and the length left is the
          // value. The cast to uint8_t keeps characters from 0x80 up from counting as negative and
          // being trimmed.
          int l = size;
          while (l > 0 && uint8_t(v[l - 1]) < '!') --l;
          values[i] = l;
        }
      }
      v += size;
    }
    // Only the key enters the sum, so without this the compiler could drop the parsing of the
    // other fields.
    benchmark::DoNotOptimize(values);
    sum += values[0];
    P += 5 + len;
  }
  return sum;
}

void BM_RefreshParseOnly(benchmark::State& State) {
  Session session;
  const std::vector<QByteArray> packets = Packets(session);
  int64_t bytes = 0;
  for (const QByteArray& p : packets) bytes += p.size();
  for (auto _ : State) {
    int64_t sum = 0;
    for (const QByteArray& packet : packets) {
      // The packet's own 8-byte header is skipped; the orders block must be read before the trades
      // block, as they were encoded.
      const char* p = packet.constData() + 8;
      sum += ParseBlock(session.tables[0], p);
      sum += ParseBlock(session.tables[1], p);
    }
    benchmark::DoNotOptimize(sum);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kPackets * kBatch * 2);
  State.SetBytesProcessed(int64_t(State.iterations()) * bytes);
}

// ---- the table library's floor ---------------------------------------------

Parsed ParseRow(const Table& T, const char* V) {
  Parsed p{};
  for (size_t f = 0; f < T.output.size(); ++f) {
    const int size = T.output[f].Size;
    ParseValue(p, int(f), T.output[f].Type, V, size);
    V += size;
  }
  return p;
}

void BM_RefreshFloor(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto session = std::make_unique<Session>();
    // One block a table is enough: the packets differ in nothing but the keys, and StoreParsed
    // receives the key separately.
    std::vector<std::vector<Parsed>> parsed(2);
    std::vector<std::vector<table::TVyxColumn*>> columns(2);
    for (int t = 0; t < 2; ++t) {
      const Table& table = session->tables[t];
      const std::string block = benchdata::RefreshBlock(table, 1, kBatch, CellFor);
      // Full rows all have the same width, so a row's values are found by arithmetic: for orders,
      // row 2 starts at 8 + 2 * 180 + 5 = 373.
      for (int i = 0; i < kBatch; ++i)
        parsed[size_t(t)].push_back(ParseRow(table, block.data() + 8 + size_t(i) * (5 + table.rowValues) + 5));
      for (size_t f = 0; f < table.output.size(); ++f)
        columns[size_t(t)].push_back(table.message->Output()->GetField(int(f))->VyxColumn());
    }
    State.ResumeTiming();
    for (int p = 0; p < kPackets; ++p) {
      for (int t = 0; t < 2; ++t) {
        table::TVyxTable* vyx = session->tables[t].vyx;
        // The hold starts with the first packet of each group of three and ends at the release
        // below. Packet 99 opens a group and closes it itself.
        if (p % kPacketsPerRelease == 0) vyx->FreezeControls();
        for (int i = 0; i < kBatch; ++i) {
          table::VyxPtr<table::TVyxRecord> row(vyx->NewRow(true));
          // The last argument is the key, counted across packets: packet 2, row 0 gives 2001, the
          // same key as in the encoded packets.
          for (size_t f = 0; f < columns[size_t(t)].size(); ++f)
            StoreParsed(row.get(), columns[size_t(t)][f], parsed[size_t(t)][size_t(i)], int(f), int64_t(p) * kBatch + i + 1);
          vyx->Records()->Add(std::move(row));
        }
      }
      if (p % kPacketsPerRelease == kPacketsPerRelease - 1 || p == kPackets - 1)
        for (Table& t : session->tables) t.vyx->UnlockControls();
    }
    State.PauseTiming();
    for (const Table& t : session->tables)
      if (t.vyx->Records()->Count() != kPackets * kBatch) State.SkipWithError("rows lost");
    session.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kPackets * kBatch * 2);
}

}  // namespace

// The fixed count limits the costly set-up, which the clock does not see, and adds /iterations:3
// to the names used in main. The parse-only run has no such suffix.
BENCHMARK(BM_RefreshDecode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefreshFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RefreshParseOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    // Each benchmark handles the same 200,000 rows in an iteration, so the times divide directly.
    // A ratio is left out when a filter has excluded either side.
    auto ratio = [&R](const char* Ours, const char* Peer, const char* Target) {
      if (R.Has(Ours) && R.Has(Peer))
        std::printf("%-40s %6.2f  (%s)\n", (std::string(Ours) + " / " + Peer).c_str(), R.Time(Ours) / R.Time(Peer),
                    Target);
    };
    ratio("BM_RefreshDecode/iterations:3", "BM_RefreshFloor/iterations:3", "target <= 1.5");
    ratio("BM_RefreshDecode/iterations:3", "BM_RefreshParseOnly", "for the record");
  });
}
