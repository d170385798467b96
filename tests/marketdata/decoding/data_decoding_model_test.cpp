// Random batches of refresh packets against a plain model: inserts, partial
// updates with emptied values, a clear-on-update table and an order book with
// two requests. After each batch the table's three views must hold exactly
// the model's rows in their own order, and each view hears one release.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "marketdata/decoding/opened_tables.h"
#include "marketdata/decoding/reply_decoding.h"
#include "marketdata/decoding_fixture.h"
#include "support/description_builder.h"
#include "table/record.h"
#include "table/view.h"
#include "table/view_link.h"
#include "table/view_storage.h"
#include "wire/data_block.h"

using namespace marketdata;
using mdtest::Block;
using mdtest::DecodingSession;
using mdtest::Field;
using mdtest::Pad;
using mdtest::PadLeft;
using sim::FieldType;

namespace {

using Value = std::optional<int>;

// An empty optional stands for a null column, so a price of 0 and a missing price stay different
// in the comparison.
struct OrderRow {
  Value Price, Qty;
  std::string Status;  // "" is null
};

// Counts the moments the view's table returns to regular status. Status changes into a held state
// are ignored, so one hold and its end count as one.
class ReleaseCounter : public table::TVyxViewLink {
public:
  explicit ReleaseCounter(table::TVyxView* View) { SetView(View); }
  ~ReleaseCounter() override { SetView(nullptr); }
  void HandleEvent(table::PVyxEvent Event) override {
    if (Event->Reason == table::evStatusChange && View()->Table()->Status() == table::mtsRegular) ++Releases;
  }
  int Releases = 0;
};

// Right-aligns a number in its field: 42 in six characters is four spaces and "42". A null becomes
// all blanks, which the decoder must store as null.
std::string Num(Value V, int Size) { return V ? PadLeft(std::to_string(*V), Size) : std::string(size_t(Size), ' '); }

Value IntOf(table::TVyxRecord* Row, const char* Column) {
  const rtl::Variant v = Row->GetDataN(QString::fromLatin1(Column));
  return v.IsNull() ? Value() : Value(v.ToInteger());
}

std::string TextOf(table::TVyxRecord* Row, const char* Column) {
  const rtl::Variant v = Row->GetDataN(QString::fromLatin1(Column));
  return v.IsNull() ? std::string() : v.ToString().toStdString();
}

TEST(DataDecodingModel, RandomPacketsMatchAPlainModelInEveryView) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  // Field numbers follow this order, 0 to 3, and the widths 6, 6, 6 and 1 are what Num and Pad
  // must fill below. Changing either here means changing the row building too.
  d.Tables.push_back(mdtest::Table("ORDERS", {Field("ORDERNO", FieldType::Integer, 6, sim::kFieldKey),
                                              Field("PRICE", FieldType::Integer, 6), Field("QTY", FieldType::Integer, 6),
                                              Field("STATUS", FieldType::Char, 1)}));
  d.Tables.push_back(mdtest::Table("LAST", {Field("ID", FieldType::Integer, 6, sim::kFieldKey),
                                            Field("V", FieldType::Integer, 6)},
                                   sim::kTableUpdateable | sim::kTableClearOnUpdate));
  // The second field list describes the request: four characters of board, then the code, as in
  // the parameters "TQBRSBER" below.
  d.Tables.push_back(mdtest::Table(
      "BOOK",
      {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
       Field("PRICE", FieldType::Integer, 6), Field("QUANTITY", FieldType::Integer, 6)},
      sim::kTableOrderBook,
      {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode)}));
  DecodingSession s(d);
  TTableList list;
  TOpenedTable* orders = list.Add(QStringLiteral("ORDERS"), QString(), QString(), s.Message("ORDERS"));
  TOpenedTable* last = list.Add(QStringLiteral("LAST"), QString(), QString(), s.Message("LAST"));
  const char* codes[] = {"SBER", "GAZP"};
  // Both requests feed the same BOOK table. The ID written into a block tells which request, and
  // so which book, it replaces.
  TOpenedTable* books[] = {
      list.Add(QStringLiteral("BOOK"), QStringLiteral("TQBRSBER"), QString(), s.Message("BOOK")),
      list.Add(QStringLiteral("BOOK"), QStringLiteral("TQBRGAZP"), QString(), s.Message("BOOK"))};

  table::TVyxTable* table = s.Table("ORDERS");
  // Each order ends in ORDERNO, which is unique, so there are no ties and exactly one correct
  // sequence to compare with.
  const char* orderBys[] = {"PRICE,ORDERNO", "STATUS,QTY,ORDERNO", "QTY DESC,ORDERNO"};
  std::vector<table::VyxPtr<table::TVyxView>> views;
  // Declared after views, so the counters are destroyed first and detach while their views are
  // still held.
  std::vector<std::unique_ptr<ReleaseCounter>> counters;
  for (const char* orderBy : orderBys) {
    views.emplace_back(table->Select(QString::fromLatin1(orderBy), QString()));
    counters.push_back(std::make_unique<ReleaseCounter>(views.back().get()));
  }

  // The models live across all batches, so a row decoded wrongly in one batch still shows in later
  // ones until it is overwritten.
  std::map<int, OrderRow> model;
  std::map<int, int> lastModel;
  std::map<std::string, std::vector<std::pair<int, int>>> bookModel;
  // The fixed seed, with plain remainders instead of a library distribution, gives the same
  // packets on every run, so a failing batch number can be reproduced.
  std::mt19937 random(20241217);
  auto pick = [&random](int N) { return int(random() % uint32_t(N)); };
  // One value in five is null, the others run from 0 to Range - 1.
  auto maybe = [&](int Range) { return pick(5) == 0 ? Value() : Value(pick(Range)); };

  int released = 0;
  for (int batch = 0; batch < 60; ++batch) {
    std::vector<std::string> packets;
    const int packetCount = 1 + pick(3);
    for (int p = 0; p < packetCount; ++p) {
      std::vector<std::string> blocks;
      // Orders: new full rows and partial updates.
      std::vector<std::string> rows;
      const int rowCount = pick(6);
      for (int r = 0; r < rowCount; ++r) {
        // Only 40 keys exist, so they soon repeat and later rows are mostly updates. A key may
        // also be inserted and updated within one block, because the model changes as each row is
        // built.
        const int key = pick(40);
        auto found = model.find(key);
        if (found == model.end()) {
          OrderRow row{Value(pick(100)), Value(pick(10)), pick(2) ? "O" : "M"};
          // An empty field list means the row carries every field, here 6 + 6 + 6 + 1 = 19 bytes
          // of values.
          rows.push_back(sim::EncodeRawRow({}, Num(key, 6) + Num(row.Price, 6) + Num(row.Qty, 6) + Pad(row.Status, 1)));
          model[key] = row;
        } else {
          // An update starts with field 0, the key, because a row without it cannot be placed.
          // Later numbers must ascend, with values in the same order: key 7 with only status W
          // gives fields {0, 3} and values "     7W".
          std::vector<uint8_t> fields{0};
          std::string values = Num(key, 6);
          OrderRow& row = found->second;
          // Each field is carried or left out by its own coin toss. A field left out must keep its
          // old value, while one carried as blanks must become null.
          if (pick(2)) {
            row.Price = maybe(100);
            fields.push_back(1);
            values += Num(row.Price, 6);
          }
          if (pick(2)) {
            row.Qty = maybe(10);
            fields.push_back(2);
            values += Num(row.Qty, 6);
          }
          if (pick(2)) {
            const int k = pick(3);
            row.Status = k == 0 ? "" : k == 1 ? "O" : "W";
            fields.push_back(3);
            values += Pad(row.Status, 1);
          }
          rows.push_back(sim::EncodeRawRow(fields, values));
        }
      }
      blocks.push_back(Block(rows, orders->ID()));
      // The clear-on-update table: each block is its whole contents.
      if (pick(2)) {
        std::vector<std::string> lastRows;
        lastModel.clear();
        // With n at 0 the block has no rows, yet it must still empty the table, as the cleared
        // model expects.
        const int n = pick(4);
        for (int i = 0; i < n; ++i) {
          const int id = pick(10), v = pick(100);
          // A repeated id is dropped from both the model and the block, so the first value drawn
          // stays.
          if (lastModel.count(id)) continue;
          lastModel[id] = v;
          lastRows.push_back(sim::EncodeRawRow({}, Num(id, 6) + Num(v, 6)));
        }
        blocks.push_back(Block(lastRows, last->ID()));
      }
      // An order book: each block replaces the book of its request.
      if (pick(2)) {
        const int b = pick(2);
        std::vector<std::string> levels;
        auto& book = bookModel[codes[b]];
        book.clear();
        const int n = 3 + pick(4);
        for (int i = 0; i < n; ++i) {
          // Prices rise from 100 in steps of one, so each level of a book is distinct.
          const int price = 100 + i, qty = 1 + pick(9);
          book.push_back({price, qty});
          levels.push_back(
              sim::EncodeRawRow({}, std::string("TQBR") + Pad(codes[b], 12) + Num(price, 6) + Num(qty, 6)));
        }
        blocks.push_back(Block(levels, books[b]->ID()));
      }
      packets.push_back(sim::EncodePacket(blocks));
    }
    // These views point into the strings of packets, which must stay unchanged until decoding
    // returns.
    std::vector<std::string_view> packetViews(packets.begin(), packets.end());
    // Reset just before decoding, so the counts cover this batch alone.
    for (auto& c : counters) c->Releases = 0;
    DecodeRefreshPackets(s.Iface(), &list, packetViews);

    // Every view holds the model's rows in its own order.
    using Tuple = std::tuple<int, Value, Value, std::string>;
    std::vector<Tuple> expected;
    for (const auto& [key, row] : model) expected.emplace_back(key, row.Price, row.Qty, row.Status);
    for (size_t v = 0; v < views.size(); ++v) {
      table::TVyxViewRecords* records = views[v]->Records();
      std::vector<Tuple> seen;
      for (int i = 0; i < records->Count(); ++i) {
        table::TVyxRecord* r = records->GetItem(i);
        // Dereferencing ORDERNO relies on the key being non-null, and each row built above writes
        // digits for it.
        seen.emplace_back(*IntOf(r, "ORDERNO"), IntOf(r, "PRICE"), IntOf(r, "QTY"), TextOf(r, "STATUS"));
      }
      // The views sort null after every value, in either direction.
      auto nullLast = [](const Value& V) { return std::make_pair(!V.has_value(), V.value_or(0)); };
      auto textNullLast = [](const std::string& T) { return std::make_pair(T.empty(), T); };
      auto ordered = expected;
      std::sort(ordered.begin(), ordered.end(), [&](const Tuple& a, const Tuple& b) {
        if (v == 0) return std::make_tuple(nullLast(std::get<1>(a)), std::get<0>(a)) <
                           std::make_tuple(nullLast(std::get<1>(b)), std::get<0>(b));
        if (v == 1)
          return std::make_tuple(textNullLast(std::get<3>(a)), nullLast(std::get<2>(a)), std::get<0>(a)) <
                 std::make_tuple(textNullLast(std::get<3>(b)), nullLast(std::get<2>(b)), std::get<0>(b));
        const auto qa = nullLast(std::get<2>(a)), qb = nullLast(std::get<2>(b));
        // Descending order cannot be had by reversing the pairs, since that would put null first.
        // Quantities 3, null and 9 must come out as 9, 3, null.
        if (qa.first != qb.first) return qb.first;
        return qa.second != qb.second ? qa.second > qb.second : std::get<0>(a) < std::get<0>(b);
      });
      ASSERT_EQ(seen, ordered) << "batch " << batch << " view " << orderBys[v];
      // Zero is allowed because a batch may carry no order rows. Two would mean its packets were
      // released separately.
      EXPECT_LE(counters[v]->Releases, 1) << "batch " << batch;
    }
    // The check above would also pass if no event were ever heard, so the total is kept for the
    // lower bound at the end.
    released += counters[0]->Releases;
    // The other two tables.
    std::map<int, int> lastSeen;
    for (int i = 0; i < s.Table("LAST")->Records()->Count(); ++i) {
      table::TVyxRecord* r = s.Table("LAST")->Records()->GetRecord(i);
      lastSeen[*IntOf(r, "ID")] = *IntOf(r, "V");
    }
    ASSERT_EQ(lastSeen, lastModel) << "batch " << batch;
    std::map<std::string, std::vector<std::pair<int, int>>> booksSeen;
    for (int i = 0; i < s.Table("BOOK")->Records()->Count(); ++i) {
      table::TVyxRecord* r = s.Table("BOOK")->Records()->GetRecord(i);
      // Levels are collected in record order and compared as a sequence, so the table must keep
      // them in the order the block listed them.
      booksSeen[TextOf(r, "SECCODE")].push_back({*IntOf(r, "PRICE"), *IntOf(r, "QUANTITY")});
    }
    for (auto& [code, levels] : bookModel)
      if (levels.empty()) booksSeen.emplace(code, levels);
    ASSERT_EQ(booksSeen, bookModel) << "batch " << batch;
  }
  // Most batches change the orders, and each of those was released.
  EXPECT_GT(released, 30);
}

}  // namespace
