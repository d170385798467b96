// Data-block decoding into a 20-field orders-like table (primary key and two
// sorted views, one on a column the updates change), held and released per
// 1,000-row packet: (a) 1M new full rows, (b) 1M 3-field updates.
// Peers on the same bytes and rows: the table library's floor (the same rows
// inserted or updated from values parsed beforehand) and a parse-only loop
// into a stack array (the format's physical limit).
// Target: decode+apply within 1.5 times the floor for both workloads, and no
// allocation per row beyond the new record (allocs/row printed as a counter).
// Ratios (ours / peer) are printed after the run.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "decode_floor.h"
#include "foundation/text/field_parsers.h"
#include "marketdata/decoding/data_decoding.h"
#include "marketdata/decoding/field_readers.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/message.h"
#include "marketdata/store/store_builder.h"
#include "ratio_reporter.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/fixed/fixed.h"
#include "table/record.h"
#include "table/row_image.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "wire/data_block.h"
#include "wire/interface_model.h"
#include "wire/interface_writer.h"

namespace {
// Only ever grows: frees are not subtracted. A benchmark reads it before and after its timed part
// and takes the difference.
std::atomic<int64_t> gAllocations{0};
}  // namespace

// The standard array and nothrow forms call this one by default, so they are counted too;
// over-aligned forms are not. A zero size is raised to 1 because malloc(0) may return null, which
// would be taken for a failure here.
void* operator new(size_t Size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
// Memory comes from malloc above, so both delete forms must return it with free.
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, size_t) noexcept { std::free(P); }

using namespace marketdata;
using namespace decode_floor;
using mdtest::Field;

namespace {

constexpr int kRows = 1'000'000;
// Rows per packet. A run of kRows is 1,000 packets, and the benchmarks rely on kBatch dividing
// both kRows and kTableRows evenly.
constexpr int kBatch = 1'000;
constexpr int kKeySize = 10;

// Sizes of the 20 fields; the types are in MakeSession.
struct Layout {
  // Byte offset of each field within the values of a full row. An update row packs only its own
  // fields, so these offsets do not apply to it.
  int Offsets[20];
  int Sizes[20];
  int RowValues = 0;
};

// One interface, its ORDERS message and the table built from it, with two extra views kept sorted.
// The host is declared first and so outlives the interface that was given a pointer to it.
struct Session {
  rtl::Ref<mdtest::SelfHost> host{new mdtest::SelfHost};
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
  std::vector<table::VyxPtr<table::TVyxView>> views;
  TZarelMessage* orders = nullptr;
  table::TVyxTable* table = nullptr;
  Layout layout;
  std::vector<sim::FieldDef> output;

  Session() {
    using sim::FieldType;
    // Gives every session's store a name of its own, DecodingBench1, DecodingBench2 and so on.
    static int stores = 0;
    // The order matters: other functions use positions, 0 for the key, 7 for BALANCE, 8 for VALUE
    // and 9 for STATUS, and FullBlock lists its cells in this order.
    output = {Field("ORDERNO", FieldType::Integer, kKeySize, sim::kFieldKey), Field("SECBOARD", FieldType::Char, 4),
              Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode), Field("DECIMALS", FieldType::Integer, 2),
              Field("BUYSELL", FieldType::Char, 1), Field("PRICE", FieldType::Float, 9), Field("QUANTITY", FieldType::Integer, 8),
              Field("BALANCE", FieldType::Integer, 8), Field("VALUE", FieldType::Fixed, 14, 0, 2),
              Field("STATUS", FieldType::Char, 1), Field("ORDERTIME", FieldType::Time, 6), Field("ORDERDATE", FieldType::Date, 8),
              Field("ACCOUNT", FieldType::Char, 12), Field("CLIENTCODE", FieldType::Char, 12),
              Field("BROKERREF", FieldType::Char, 20), Field("USERID", FieldType::Char, 12), Field("FIRMID", FieldType::Char, 12),
              Field("PERIOD", FieldType::Integer, 2), Field("EXTREF", FieldType::Char, 12), Field("MATCHREF", FieldType::Char, 10)};
    sim::InterfaceDef d;
    d.Name = "BENCH";
    d.Tables.push_back(mdtest::Table("ORDERS", output, sim::kTableUpdateable));
    iface = mdtest::Load(d, 3, nullptr, host.get());
    store.reset(new table::TVyxStore(QStringLiteral("DecodingBench%1").arg(++stores)));
    orders = iface->Tables()->FindMessage(QStringLiteral("ORDERS"));
    table = marketdata::TStoreBuilder::CreateVyxTable(*orders, orders->Name(), orders->Output(), store.get());
    // The views are held for the life of the session, so inserts and updates pay for keeping them
    // sorted as well as the primary key.
    views.emplace_back(table->Select(QStringLiteral("SECCODE,ORDERNO"), QString()));
    views.emplace_back(table->Select(QStringLiteral("BALANCE,ORDERNO"), QString()));
    int offset = 0;
    // Offsets are running sums of the sizes: 0, 10, 14, 26 and so on. The total is 175 bytes, so a
    // full row with its 5-byte header takes 180.
    for (int i = 0; i < 20; ++i) {
      layout.Offsets[i] = offset;
      layout.Sizes[i] = output[size_t(i)].Size;
      offset += layout.Sizes[i];
    }
    layout.RowValues = offset;
  }
  // The views go before the store that holds their table, and the message is reset while the store
  // still exists. The interface and the host follow as members.
  ~Session() {
    views.clear();
    orders->Reset();
    store.reset();
  }
};

// Digits(42, 10) gives "0000000042". Value must not be negative or have more than Size digits, or
// the subtraction wraps around.
std::string Digits(int64_t Value, int Size) {
  std::string s = std::to_string(Value);
  return std::string(size_t(Size) - s.size(), '0') + s;
}

// One packet's block of kBatch full rows; the keys are patched per batch.
std::string FullBlock(const Session& S) {
  std::vector<std::string> rows;
  for (int i = 0; i < kBatch; ++i) {
    // One cell per field, in the order of Session's output list. The key "0" is a placeholder for
    // PatchKeys.
    std::vector<sim::Cell> cells = {std::string("0"),   std::string("TQBR"),  "SEC" + std::to_string(i % 50),
                                    std::string("2"),   std::string(i % 2 ? "B" : "S"),
                                    "1" + std::to_string(i % 90) + ".25",
                                    std::to_string(100 + i), std::to_string(100 + i),
                                    std::to_string(1000 + i) + ".50", std::string("O"), std::string("101500"),
                                    std::string("20240105"), std::string("ACC") + std::to_string(i % 7),
                                    std::string("CL") + std::to_string(i % 11), std::string("REF") + std::to_string(i),
                                    std::string("USER1"), std::string("FIRM1"), std::string("1"),
                                    std::string("X") + std::to_string(i), std::string("M") + std::to_string(i)};
    // The empty list means a full row: it carries no field numbers, so its header is just 5 bytes.
    rows.push_back(sim::EncodeRow(S.output, cells, {}, 2));
  }
  std::string out;
  sim::AppendBlock(out, 0, rows);
  return out;
}

// kBatch updates of BALANCE, STATUS and VALUE (with the key first).
std::string UpdateBlock(const Session& S, int Round) {
  std::vector<std::string> rows;
  for (int i = 0; i < kBatch; ++i) {
    std::vector<sim::Cell> cells(20);
    cells[0] = std::string("0");
    // 7 and 1,000 share no factor, so the 1,000 balances of one block all differ. Round shifts
    // them by one. BM_UpdateFloor repeats these formulas, so a change here must be made there too.
    cells[7] = std::to_string((i * 7 + Round) % 1000);
    cells[8] = std::to_string(500 + Round) + ".25";
    cells[9] = std::string(Round % 2 ? "M" : "O");
    // Only the listed cells are written. Such a row takes 5 header bytes, 4 field numbers and 10 +
    // 8 + 14 + 1 value bytes, 42 in all.
    rows.push_back(sim::EncodeRow(S.output, cells, {0, 7, 8, 9}, 2));
  }
  std::string out;
  sim::AppendBlock(out, 0, rows);
  return out;
}

// Writes Key into the key field of each row of a block whose rows all have
// RowSize bytes and carry the key first.
void PatchKeys(std::string& Block, int RowSize, int HeaderSize, int64_t FirstKey, int64_t Stride) {
  for (int i = 0; i < kBatch; ++i) {
    const std::string digits = Digits(FirstKey + i * Stride, kKeySize);
    // The first 8 bytes belong to the block. In a full block, row 2 has its key at 8 + 2 * 180 + 5
    // = 373. The overwrite keeps the length, so one block can serve many packets.
    std::memcpy(Block.data() + 8 + size_t(i) * RowSize + HeaderSize, digits.data(), kKeySize);
  }
}

// Values parsed beforehand for the floor, one per field of a template row.
// The parse-only loop: every field of every row into a stack array.
int64_t ParseOnly(const Session& S, const char* Block, bool Full) {
  // Skips the 8-byte block header. The row count is taken as kBatch, not read from the block.
  const char* p = Block + 8;
  const int32_t rows = kBatch;
  int64_t sum = 0;
  for (int32_t r = 0; r < rows; ++r) {
    // A row is a count byte, a 4-byte length, count field numbers and then the packed values.
    const uint8_t count = uint8_t(p[0]);
    int32_t len;
    // The length sits at an odd offset in the row, so it is copied out rather than read through an
    // int pointer.
    std::memcpy(&len, p + 1, 4);
    const uint8_t* numbers = reinterpret_cast<const uint8_t*>(p + 5);
    const char* v = p + 5 + count;
    int64_t values[20];
    // A full row has a count of 0 and holds all 20 fields in order; an update row names its
    // fields.
    const int n = Full ? 20 : count;
    for (int i = 0; i < n; ++i) {
      const int f = Full ? i : numbers[i];
      const int size = S.layout.Sizes[f];
      switch (S.output[size_t(f)].Type) {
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
          // Text is not copied; trimming the trailing blanks stands for the work, and the length
          // is stored. The unsigned cast keeps bytes above 127 from comparing as negative and
          // being cut off.
          int l = size;
          while (l > 0 && uint8_t(v[l - 1]) < '!') --l;
          values[i] = l;
        }
      }
      v += size;
    }
    // Only values[0] enters the sum, so without this the compiler could drop the parsing of the
    // other fields.
    benchmark::DoNotOptimize(values);
    sum += values[0];
    // len covers the values only, so the header and the field numbers are added: 5 + 4 + 33 = 42
    // for an update row.
    p += 5 + count + len;
  }
  return sum;
}

// Handles one block as one packet. UnlockTables ends the packet, as UnlockControls does for each
// batch in the floor benchmarks.
void Decode(Session& S, const std::string& Block) {
  const char* cursor = Block.data();
  marketdata::TDataDecoder::ParseData(S.orders, cursor, Block.data() + Block.size(), 0);
  S.iface->UnlockTables();
}

// ---- (a) new full rows ----------------------------------------------------

void BM_InsertDecode(benchmark::State& State) {
  for (auto _ : State) {
    // Every iteration needs an empty table, since the same keys are inserted again. Building and
    // destroying the session stay outside the timing.
    State.PauseTiming();
    auto session = std::make_unique<Session>();
    std::string block = FullBlock(*session);
    const int rowSize = 5 + session->layout.RowValues;
    // Read after the setup, so that only the packets' own allocations are counted.
    const int64_t before = gAllocations.load();
    State.ResumeTiming();
    for (int b = 0; b < kRows / kBatch; ++b) {
      // Packet 0 gets keys 1 to 1,000, packet 1 keys 1,001 to 2,000, up to 1,000,000. No key
      // repeats. The patching is inside the timed part.
      PatchKeys(block, rowSize, 5, int64_t(b) * kBatch + 1, 1);
      Decode(*session, block);
    }
    State.PauseTiming();
    State.counters["allocs/row"] = double(gAllocations.load() - before) / kRows;
    // A row that was dropped or merged with another would make the run look faster, so the count
    // is checked.
    if (session->table->Records()->Count() != kRows) State.SkipWithError("rows lost");
    session.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kRows);
}

// Parses one row of a full block into values the floor can store directly. Row must be below
// kBatch, and the block must hold full rows, because the field offsets are those of Layout.
Parsed ParseTemplate(const Session& S, const std::string& Block, int Row) {
  Parsed p{};
  const char* v = Block.data() + 8 + size_t(Row) * (5 + S.layout.RowValues) + 5;
  for (int f = 0; f < 20; ++f) {
    const char* field = v + S.layout.Offsets[f];
    ParseValue(p, f, S.output[size_t(f)].Type, field, S.layout.Sizes[f]);
  }
  return p;
}

void BM_InsertFloor(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto session = std::make_unique<Session>();
    const std::string block = FullBlock(*session);
    std::vector<Parsed> parsed;
    // Parsing and the column lookup below happen before the clock starts, leaving only the table's
    // work in the measurement.
    for (int i = 0; i < kBatch; ++i) parsed.push_back(ParseTemplate(*session, block, i));
    std::vector<table::TVyxColumn*> columns;
    for (int f = 0; f < 20; ++f) columns.push_back(session->orders->Output()->GetField(f)->VyxColumn());
    State.ResumeTiming();
    table::TVyxTable* t = session->table;
    for (int b = 0; b < kRows / kBatch; ++b) {
      // Freezes and unlocks once per 1,000 rows, the same rhythm as the packets in
      // BM_InsertDecode.
      t->FreezeControls();
      for (int i = 0; i < kBatch; ++i) {
        table::VyxPtr<table::TVyxRecord> row(t->NewRow(true));
        // The last argument runs from 1 to 1,000,000, the keys that PatchKeys writes for the
        // decoder. The parsed templates all carry the placeholder key.
        for (int f = 0; f < 20; ++f) StoreParsed(row.get(), columns[size_t(f)], parsed[size_t(i)], f, int64_t(b) * kBatch + i + 1);
        // The row is added only after all its fields are set, so the table sees its final key and
        // sort values.
        t->Records()->Add(std::move(row));
      }
      t->UnlockControls();
    }
    State.PauseTiming();
    session.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kRows);
}

void BM_InsertParseOnly(benchmark::State& State) {
  // The session supplies only the field types and sizes; its table stays empty. The same block is
  // parsed 1,000 times per iteration without patching the keys.
  Session session;
  std::string block = FullBlock(session);
  for (auto _ : State) {
    int64_t sum = 0;
    for (int b = 0; b < kRows / kBatch; ++b) sum += ParseOnly(session, block.data(), true);
    benchmark::DoNotOptimize(sum);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kRows);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(kRows / kBatch) * int64_t(block.size()));
}

// ---- (b) 3-field updates ----------------------------------------------------

constexpr int kTableRows = 100'000;

// A session whose table holds kTableRows orders.
std::unique_ptr<Session> FilledSession() {
  auto session = std::make_unique<Session>();
  std::string block = FullBlock(*session);
  // 100 packets with keys 1 to 100,000 and no gaps, so every key the update benchmarks choose
  // exists.
  for (int b = 0; b < kTableRows / kBatch; ++b) {
    PatchKeys(block, 5 + session->layout.RowValues, 5, int64_t(b) * kBatch + 1, 1);
    Decode(*session, block);
  }
  return session;
}

void BM_UpdateDecode(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto session = FilledSession();
    std::vector<std::string> blocks;
    // Prepared before the timing and used in turn, so that building the text is not measured.
    for (int r = 0; r < 4; ++r) blocks.push_back(UpdateBlock(*session, r));
    // The rows are all equally long, so the length without the 8-byte block header divides evenly:
    // 42,000 / 1,000 = 42.
    const int rowSize = int(blocks[0].size() - 8) / kBatch;
    const int64_t before = gAllocations.load();
    State.ResumeTiming();
    for (int b = 0; b < kRows / kBatch; ++b) {
      std::string& block = blocks[size_t(b % 4)];
      // Keys in a packet are 100 apart: packet 1 starts at 38 and ends at 99,938. The highest
      // possible key is 100 + 999 * 100 = 100,000. As 37 and 100 share no factor, each run of 100
      // packets touches every row once. The header is 5 + 4 because the field numbers precede the
      // key.
      PatchKeys(block, rowSize, 5 + 4, 1 + (b * 37) % (kTableRows / kBatch), kTableRows / kBatch);
      Decode(*session, block);
    }
    State.PauseTiming();
    State.counters["allocs/row"] = double(gAllocations.load() - before) / kRows;
    session.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kRows);
}

void BM_UpdateFloor(benchmark::State& State) {
  for (auto _ : State) {
    State.PauseTiming();
    auto session = FilledSession();
    table::TVyxTable* t = session->table;
    TZarelFields* out = session->orders->Output();
    // Columns are looked up once, before the timing, by the same positions that UpdateBlock uses.
    table::TVyxColumn* key = out->GetField(0)->VyxColumn();
    table::TVyxColumn* balance = out->GetField(7)->VyxColumn();
    table::TVyxColumn* value = out->GetField(8)->VyxColumn();
    table::TVyxColumn* status = out->GetField(9)->VyxColumn();
    table::TVyxView* primary = t->PrimaryView();
    State.ResumeTiming();
    for (int b = 0; b < kRows / kBatch; ++b) {
      t->FreezeControls();
      // Must stay the same formula as in BM_UpdateDecode, or the two would visit rows in a
      // different order.
      const int64_t first = 1 + (b * 37) % (kTableRows / kBatch);
      for (int i = 0; i < kBatch; ++i) {
        // Finds the row as a keyed update must: the key goes into the table's locator record, Find
        // gives its position in the primary view, and GetItem the row there.
        table::TVyxRecord* locator = t->Locator();
        const int64_t k = first + int64_t(i) * (kTableRows / kBatch);
        locator->SetDataP(key, &k, 8);
        table::TVyxRecord* row = primary->Records()->GetItem(primary->Find(locator));
        // The three changes sit between one Edit and one Post, so they form a single update of the
        // row.
        row->Edit();
        const int32_t bal = (i * 7 + b % 4) % 1000;
        row->SetDataP(balance, &bal, 4);
        // The value is held in ten-thousandths: 500.25 becomes 500 * 10,000 + 2,500 = 5,002,500.
        const int64_t cur = int64_t(500 + b % 4) * 10000 + 2500;
        row->SetDataP(value, &cur, 8);
        row->SetDataP(status, b % 2 ? "M" : "O", 1);
        row->Post();
      }
      t->UnlockControls();
    }
    State.PauseTiming();
    session.reset();
    State.ResumeTiming();
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kRows);
}

void BM_UpdateParseOnly(benchmark::State& State) {
  Session session;
  // An update block of round 1, parsed over and over with its placeholder keys; no row is looked
  // up or changed.
  const std::string block = UpdateBlock(session, 1);
  for (auto _ : State) {
    int64_t sum = 0;
    for (int b = 0; b < kRows / kBatch; ++b) sum += ParseOnly(session, block.data(), false);
    benchmark::DoNotOptimize(sum);
  }
  State.SetItemsProcessed(int64_t(State.iterations()) * kRows);
  State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(kRows / kBatch) * int64_t(block.size()));
}

}  // namespace

// With a fixed count, the costly untimed setup runs only twice. It also adds "/iterations:2" to
// the reported name, which main must spell out.
BENCHMARK(BM_InsertDecode)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_InsertFloor)->Unit(benchmark::kMillisecond)->Iterations(2);
// This one has no setup inside its loop, so the library picks the count and the name gets no
// suffix.
BENCHMARK(BM_InsertParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateDecode)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UpdateFloor)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_UpdateParseOnly)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  return bench::RunAndReport(argc, argv, [](const bench::TimesReporter& R) {
    // Prints nothing if either benchmark was left out of the run, for example by a filter.
    auto ratio = [&R](const char* Ours, const char* Peer, const char* Target) {
      if (R.Has(Ours) && R.Has(Peer))
        std::printf("%-40s %6.2f  (%s)\n", (std::string(Ours) + " / " + Peer).c_str(), R.Time(Ours) / R.Time(Peer),
                    Target);
    };
    ratio("BM_InsertDecode/iterations:2", "BM_InsertFloor/iterations:2", "target <= 1.5");
    ratio("BM_InsertDecode/iterations:2", "BM_InsertParseOnly", "for the record");
    ratio("BM_UpdateDecode/iterations:2", "BM_UpdateFloor/iterations:2", "target <= 1.5");
    ratio("BM_UpdateDecode/iterations:2", "BM_UpdateParseOnly", "for the record");
  });
}
