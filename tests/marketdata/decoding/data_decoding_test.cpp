// Data blocks decoded into tables: the text form of every field type, the row
// layout, updates of existing rows, order books, the held notifications, and
// damaged blocks that must raise instead of reading past their bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "marketdata/decoding/data_decoding.h"
#include "marketdata/decoding/opened_tables.h"
#include "marketdata/decoding/reply_decoding.h"
#include "marketdata/decoding_fixture.h"
#include "marketdata/description/fields.h"
#include "marketdata/library/zyn_error.h"
#include "rtl/exceptions.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_link.h"
#include "table/view_storage.h"
#include "vyx_test.h"
#include "wire/bytes.h"
#include "wire/data_block.h"

namespace data_decoding_test {

using namespace marketdata;
using mdtest::Block;
using mdtest::DecodingSession;
using mdtest::Field;
using mdtest::Pad;
using mdtest::PadLeft;
using sim::FieldType;

namespace {

using Cells = std::vector<std::pair<uint8_t, std::string>>;

// A row of the listed field numbers with their value bytes.
std::string Row(const Cells& C) {
  std::vector<uint8_t> fields;
  std::string values;
  for (const auto& [f, v] : C) {
    fields.push_back(f);
    values += v;
  }
  return sim::EncodeRawRow(fields, values);
}

enum Ord : uint8_t {
  ORDERNO, SECBOARD, SECCODE, DECIMALS, PRICE, QTY, AMOUNT, SETTLEDATE, ENTRYTIME, NOTE, BIG, STATUS, LOTDIVIDER,
  FLAG, BITS, SMALL, LONGAMT, QTYLOT, ACCOUNT, kOrdFields
};

sim::InterfaceDef Orders(int TableFlags = sim::kTableUpdateable) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  d.Tables.push_back(mdtest::Table(
      "ORDERS",
      {Field("ORDERNO", FieldType::Integer, 8, sim::kFieldKey), Field("SECBOARD", FieldType::Char, 4),
       Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode), Field("DECIMALS", FieldType::Integer, 2),
       Field("PRICE", FieldType::Float, 9), Field("QTY", FieldType::FloatPoint, 10),
       Field("AMOUNT", FieldType::Fixed, 10, 0, 2), Field("SETTLEDATE", FieldType::Date, 8),
       Field("ENTRYTIME", FieldType::Time, 6), Field("NOTE", FieldType::Char, 8, sim::kFieldSharp),
       Field("BIG", FieldType::Integer, 12), Field("STATUS", FieldType::Char, 1),
       Field("LOTDIVIDER", FieldType::Integer, 4), Field("FLAG", FieldType::Char, 1), Field("BITS", FieldType::Char, 4),
       Field("SMALL", FieldType::Integer, 4), Field("LONGAMT", FieldType::Fixed, 12, 0, 2),
       Field("QTYLOT", FieldType::FloatPoint, 10), Field("ACCOUNT", FieldType::Char, 12)},
      TableFlags));
  return d;
}

const std::map<std::string, std::string> kOrdersConfig = {
    {"ORDERS",
     R"(<Field Name="FLAG" Type="Boolean"/><Field Name="BITS" Type="BitStr"/><Field Name="QTYLOT" Qty="True"/>
        <Field Name="ACCOUNT" ZeroNull="True"/>)"}};

std::string Key(int N) { return PadLeft(std::to_string(N), 8); }

table::TVyxRecord* FindOrder(DecodingSession& S, int No) {
  table::TVyxView* primary = S.Table("ORDERS")->PrimaryView();
  const int i = primary->Find(table::TVyxRowValues{rtl::Variant(int32_t(No))});
  return i < 0 ? nullptr : primary->Records()->GetItem(i);
}

// Every decoding rule of a field type, each on a new row of its own.
TEST(DataDecoding, EveryFieldTypeDecodesToItsStoredForm) {
  struct Case {
    Cells cells;  // besides the key
    const char* column;
    const char* expect;
  };
  const Case cases[] = {
      {{{SMALL, "  12"}}, "SMALL", "12"},
      {{{SMALL, "12  "}}, "SMALL", "12"},  // right-padded numbers keep their value
      {{{BIG, "-00001234567"}}, "BIG", "-1234567"},
      {{{BIG, "   123456789"}}, "BIG", "123456789"},
      {{{BIG, "123456789   "}}, "BIG", "123456789"},
      {{{AMOUNT, "0000012345"}}, "AMOUNT", "123.45"},
      {{{LONGAMT, "001234567891"}}, "LONGAMT", "12345678.91"},  // longer than 9 characters: 64 bits
      {{{DECIMALS, " 2"}, {PRICE, "000000150"}}, "PRICE", "1.5"},
      {{{DECIMALS, "2 "}, {PRICE, "000000150"}}, "PRICE", "1.5"},
      {{{DECIMALS, "20"}, {PRICE, "000000150"}}, "PRICE", "150"},  // decimals beyond 15 count as 0
      {{{PRICE, "000000150"}}, "PRICE", "150"},
      {{{QTY, "100.0     "}}, "QTY", "100.0"},
      {{{QTY, "1x        "}}, "QTY", "<null>"},
      {{{SETTLEDATE, "20240131"}}, "SETTLEDATE", "2024-01-31"},
      {{{SETTLEDATE, "00000000"}}, "SETTLEDATE", "<null>"},
      {{{SETTLEDATE, "2024013x"}}, "SETTLEDATE", "<null>"},
      {{{ENTRYTIME, "123456"}}, "ENTRYTIME", "12:34:56"},
      {{{ENTRYTIME, "000000"}}, "ENTRYTIME", "00:00:00"},
      {{{FLAG, "Y"}}, "FLAG", "True"},
      {{{FLAG, "N"}}, "FLAG", "False"},
      {{{BITS, "1010"}}, "BITS", "5"},
      {{{NOTE, "ab  \x01   "}}, "NOTE", "ab"},
      {{{STATUS, "W"}}, "STATUS", "W"},
      {{{ACCOUNT, "000000000000"}}, "ACCOUNT", "<null>"},  // zero-null text is empty
      {{{ACCOUNT, "A0          "}}, "ACCOUNT", "A0"},
  };
  DecodingSession s(Orders(), kOrdersConfig);
  int key = 0;
  for (const Case& c : cases) {
    Cells cells{{ORDERNO, Key(++key)}};
    cells.insert(cells.end(), c.cells.begin(), c.cells.end());
    s.Feed("ORDERS", Block({Row(cells)}));
    table::TVyxRecord* row = FindOrder(s, key);
    ASSERT_NE(row, nullptr) << c.column << " " << key;
    EXPECT_EQ(DecodingSession::Value(row, c.column), QString::fromLatin1(c.expect)) << c.column << " case " << key;
  }
}

TEST(DataDecoding, QuantityIsDividedByTheRowsLotDivider) {
  struct Case {
    const char* divider;
    const char* qty;
    const char* expect;
  };
  // Division by a power of ten raises the scale: 100.0 / 10 is 10.00.
  const Case cases[] = {{"  10", "100.0     ", "10.00"}, {"   1", "100.0     ", "100.0"}, {"   0", "7         ", "7"}};
  DecodingSession s(Orders(), kOrdersConfig);
  int key = 0;
  for (const Case& c : cases) {
    s.Feed("ORDERS", Block({Row({{ORDERNO, Key(++key)}, {LOTDIVIDER, c.divider}, {QTYLOT, c.qty}})}));
    table::TVyxRecord* row = FindOrder(s, key);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(DecodingSession::Value(row, "QTYLOT"), QString::fromLatin1(c.expect)) << c.divider;
  }
}

// Row layout: row counts, all-field rows, empty rows and the cursor.
TEST(DataDecoding, RowLayoutAndTheCursor) {
  DecodingSession s(Orders());
  // No rows: exactly the header is consumed and nothing changes.
  for (int32_t count : {0, -1, -100}) {
    std::string block;
    sim::AppendInt32(block, 0);
    sim::AppendInt32(block, count);
    const std::string tail = "garbage";
    const std::string data = block + tail;
    const char* cursor = data.data();
    EXPECT_EQ(marketdata::TDataDecoder::ParseData(s.Message("ORDERS"), cursor, data.data() + data.size(), 0), count);
    EXPECT_EQ(cursor, data.data() + 8);
  }
  EXPECT_EQ(s.Iface()->FreezedTables().size(), 0u);  // nothing held for an empty block

  // A row of every field, and an empty row whose field numbers are still skipped.
  std::string all;
  for (int i = 0; i < kOrdFields; ++i) {
    const int size = s.Message("ORDERS")->Output()->GetField(i)->Size();
    all += i == ORDERNO ? Key(7) : i == SECCODE ? Pad("SBER", 12) : std::string(size_t(size), ' ');
  }
  const std::string rows[] = {sim::EncodeRawRow({}, all), sim::EncodeRawRow({ORDERNO, NOTE}, "")};
  EXPECT_EQ(s.Feed("ORDERS", Block({rows[0], rows[1]})), 2);
  ASSERT_EQ(s.Table("ORDERS")->Records()->Count(), 1);
  EXPECT_EQ(DecodingSession::Value(FindOrder(s, 7), "SECCODE"), QStringLiteral("SBER"));
}

TEST(DataDecoding, ClearOnUpdateTableIsReplacedByEachBlock) {
  DecodingSession s(Orders(sim::kTableUpdateable | sim::kTableClearOnUpdate));
  s.Feed("ORDERS", Block({Row({{ORDERNO, Key(1)}}), Row({{ORDERNO, Key(2)}})}));
  s.Feed("ORDERS", Block({Row({{ORDERNO, Key(3)}})}));
  EXPECT_EQ(s.Table("ORDERS")->Records()->Count(), 1);
  EXPECT_NE(FindOrder(s, 3), nullptr);
  s.Feed("ORDERS", Block({}));
  EXPECT_EQ(s.Table("ORDERS")->Records()->Count(), 0);
}

// Updates of existing rows: keys stay, emptied values go null (with their
// change column), sharp values, dates that do not read.
TEST(DataDecoding, UpdatesOfExistingRows) {
  DecodingSession s(Orders(), kOrdersConfig);
  table::TVyxTable* t = s.Table("ORDERS");
  table::TVyxColumn* change = t->Columns()->Add(QStringLiteral("PRICECHANGE"), table::dtDouble);
  s.Message("ORDERS")->Output()->GetField(PRICE)->SetChangeColumn(change);
  table::TVyxColumn* firstNote = t->Columns()->Add(QStringLiteral("FIRSTNOTE"), table::dtAnsiString);
  s.Message("ORDERS")->Output()->GetField(NOTE)->SetChangeColumn(firstNote);

  s.Feed("ORDERS", Block({Row({{ORDERNO, Key(5)}, {SECCODE, Pad("GAZP", 12)}, {DECIMALS, " 2"}, {PRICE, "000001050"},
                               {SETTLEDATE, "20240105"}, {NOTE, "first   "}, {STATUS, "O"}})}));
  table::TVyxRecord* row = FindOrder(s, 5);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(DecodingSession::Value(row, "PRICECHANGE"), QStringLiteral("<null>"));  // an insert leaves it alone
  EXPECT_EQ(DecodingSession::Value(row, "FIRSTNOTE"), QStringLiteral("first"));

  // The key is carried again right-padded: the same row, no duplicate.
  s.Feed("ORDERS", Block({Row({{ORDERNO, Pad("5", 8)}, {DECIMALS, " 2"}, {PRICE, "000001025"},
                               {SETTLEDATE, "00000000"}, {NOTE, "second  "}, {STATUS, " "}})}));
  ASSERT_EQ(t->Records()->Count(), 1);
  EXPECT_EQ(DecodingSession::Value(row, "PRICE"), QStringLiteral("10.25"));
  EXPECT_EQ(DecodingSession::Value(row, "PRICECHANGE"), QStringLiteral("-0.25"));
  EXPECT_EQ(DecodingSession::Value(row, "SETTLEDATE"), QStringLiteral("2024-01-05"));  // "00000000" keeps it
  EXPECT_EQ(DecodingSession::Value(row, "NOTE"), QStringLiteral("second"));
  EXPECT_EQ(DecodingSession::Value(row, "FIRSTNOTE"), QStringLiteral("first"));  // keeps the first text
  EXPECT_EQ(DecodingSession::Value(row, "STATUS"), QStringLiteral("<null>"));
  EXPECT_EQ(DecodingSession::Value(row, "SECCODE"), QStringLiteral("GAZP"));  // not carried: untouched

  // Emptied values null their columns and their change columns; a sharp "#"
  // is one empty byte, and the next value follows it.
  s.Feed("ORDERS", Block({Row({{ORDERNO, Key(5)}, {PRICE, "         "}, {NOTE, "#"}, {STATUS, "X"}})}));
  EXPECT_EQ(DecodingSession::Value(row, "PRICE"), QStringLiteral("<null>"));
  EXPECT_EQ(DecodingSession::Value(row, "PRICECHANGE"), QStringLiteral("<null>"));
  EXPECT_EQ(DecodingSession::Value(row, "NOTE"), QStringLiteral("<null>"));
  EXPECT_EQ(DecodingSession::Value(row, "FIRSTNOTE"), QStringLiteral("<null>"));
  EXPECT_EQ(DecodingSession::Value(row, "STATUS"), QStringLiteral("X"));
}

// Keys: an empty integer key is 0; with WantNulls it keeps the new row's
// value; a key is never rewritten by an update.
TEST(DataDecoding, KeysOfNewAndExistingRows) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  d.Tables.push_back(mdtest::Table("T", {Field("ID", FieldType::Integer, 6, sim::kFieldKey),
                                          Field("CODE", FieldType::Char, 4, sim::kFieldKey),
                                          Field("V", FieldType::Integer, 6)}));
  d.Tables.push_back(mdtest::Table("W", {Field("ID", FieldType::Integer, 6, sim::kFieldKey),
                                          Field("V", FieldType::Integer, 6)}));
  DecodingSession s(d, {{"W", R"(<Field Name="ID" WantNulls="True"/>)"}});
  s.Table("W")->Columns()->Find(QStringLiteral("ID"))->SetDefaultValue(rtl::Variant(int32_t(42)));
  s.Feed("T", Block({Row({{0, "      "}, {1, "AB  "}, {2, "     1"}})}));
  ASSERT_EQ(s.Table("T")->Records()->Count(), 1);
  table::TVyxRecord* row = s.Table("T")->Records()->GetRecord(0);
  EXPECT_EQ(DecodingSession::Value(row, "ID"), QStringLiteral("0"));
  // The same key, written with a control character as padding, updates it.
  s.Feed("T", Block({Row({{0, "000000"}, {1, std::string("AB\0\0", 4)}, {2, "     2"}})}));
  ASSERT_EQ(s.Table("T")->Records()->Count(), 1);
  EXPECT_EQ(DecodingSession::Value(row, "V"), QStringLiteral("2"));
  EXPECT_EQ(DecodingSession::Value(row, "CODE"), QStringLiteral("AB"));

  s.Feed("W", Block({Row({{0, "      "}, {1, "     3"}})}));
  ASSERT_EQ(s.Table("W")->Records()->Count(), 1);
  table::TVyxRecord* w = s.Table("W")->Records()->GetRecord(0);
  EXPECT_EQ(DecodingSession::Value(w, "ID"), QStringLiteral("42"));
}

// A description that flags two fields as the code before its key: the walk
// that places a row counts the code once and still reaches the key.
TEST(DataDecoding, TwoCodeFieldsBeforeTheKeyStillLetEveryRowFindItsKey) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  d.Tables.push_back(mdtest::Table("T", {Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
                                          Field("ALTCODE", FieldType::Char, 12, sim::kFieldSecCode),
                                          Field("ID", FieldType::Integer, 6, sim::kFieldKey),
                                          Field("V", FieldType::Integer, 6)}));
  DecodingSession s(d);
  for (int block = 0; block < 2; ++block) {
    std::vector<std::string> rows;
    for (int id = 1; id <= 2; ++id)
      rows.push_back(Row({{0, Pad("SBER", 12)}, {1, Pad("SBER.ALT", 12)}, {2, PadLeft(std::to_string(id), 6)},
                          {3, PadLeft(std::to_string(10 * block + id), 6)}}));
    s.Feed("T", Block(rows));
  }
  ASSERT_EQ(s.Table("T")->Records()->Count(), 2);
  table::TVyxRecord* row = s.Table("T")->Records()->GetRecord(1);
  EXPECT_EQ(DecodingSession::Value(row, "ID"), QStringLiteral("2"));
  EXPECT_EQ(DecodingSession::Value(row, "V"), QStringLiteral("12"));
  EXPECT_EQ(DecodingSession::Value(row, "ALTCODE"), QStringLiteral("SBER.ALT"));
}

// Rows that would otherwise update whichever row the previous key named, and
// keys the store cannot compare.
TEST(DataDecoding, RowsThatCannotBePlacedRaise) {
  sim::InterfaceDef d = Orders();
  d.Tables.push_back(mdtest::Table("F", {Field("P", FieldType::Float, 8, sim::kFieldKey)}));
  DecodingSession s(d);
  s.Feed("ORDERS", Block({Row({{ORDERNO, Key(1)}, {STATUS, "O"}})}));
  struct Case {
    const char* table;
    std::string row;
    const char* text;
  };
  const Case cases[] = {
      {"ORDERS", Row({{STATUS, "X"}}), "lacks its key"},
      {"ORDERS", Row({{STATUS, "X"}, {ORDERNO, Key(1)}}), "do not ascend"},
      {"ORDERS", Row({{ORDERNO, Key(1)}, {STATUS, "X"}, {STATUS, "Y"}}), "do not ascend"},
      {"F", Row({{0, "00000100"}}), "Float values in primary key (F.P) is not supported!"},
      // The values end before the listed fields do.
      {"ORDERS", sim::EncodeRawRow({ORDERNO, STATUS}, Key(1)), "a value lies beyond its row"},
      {"ORDERS", sim::EncodeRawRow({ORDERNO}, "1"), "a value lies beyond its row"},
  };
  for (const Case& c : cases) {
    try {
      s.Feed(c.table, Block({c.row}));
      ADD_FAILURE() << c.text;
    } catch (const EZynError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.text))) << e.Message().toStdString();
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.table))) << e.Message().toStdString();
    }
  }
  EXPECT_EQ(DecodingSession::Value(FindOrder(s, 1), "STATUS"), QStringLiteral("O"));
  EXPECT_EQ(s.Iface()->FreezedTables().size(), 0u);
}

// Damaged blocks: every cut and every corrupted length of a valid block
// raises or decodes, and never reads outside its bytes (the sanitizer build
// watches the reads; each copy is exactly as long as the damaged block).
TEST(DataDecoding, DamagedBlocksRaiseInsteadOfReadingPastTheirBytes) {
  const std::string valid = Block({Row({{ORDERNO, Key(1)}, {SECCODE, Pad("SBER", 12)}, {NOTE, "#"}}),
                                   Row({{ORDERNO, Key(2)}, {NOTE, "note    "}}), sim::EncodeRawRow({}, "")});
  auto decodeCopy = [](const std::string& Bytes) {
    DecodingSession s(Orders());
    std::vector<char> exact(Bytes.begin(), Bytes.end());
    const char* cursor = exact.data();
    try {
      marketdata::TDataDecoder::ParseData(s.Message("ORDERS"), cursor, exact.data() + exact.size(), 0);
      s.Iface()->UnlockTables();
      EXPECT_LE(cursor, exact.data() + exact.size());
      return true;
    } catch (const EZynError&) {
    } catch (const rtl::EArgumentError&) {
    }
    s.Iface()->UnlockTables();
    return false;
  };
  ASSERT_TRUE(decodeCopy(valid));
  int raised = 0;
  for (size_t n = 0; n < valid.size(); ++n)
    if (!decodeCopy(valid.substr(0, n))) ++raised;
  EXPECT_EQ(raised, int(valid.size()));  // every cut block is refused
  for (size_t pos = 4; pos < valid.size(); ++pos)
    for (const uint8_t b : {uint8_t(0), uint8_t(1), uint8_t(0x7F), uint8_t(0x80), uint8_t(0xFF)}) {
      std::string damaged = valid;
      damaged[pos] = char(b);
      decodeCopy(damaged);
    }
}

// The unique code of a row stands in for its board and code; the packet
// itself stays as it came.
TEST(DataDecoding, UniqueCodeRewritesBoardAndCodeOnACopy) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  d.Tables.push_back(mdtest::Table("Q", {Field("SECBOARD", FieldType::Char, 4, sim::kFieldKey),
                                          Field("SECCODE", FieldType::Char, 12, sim::kFieldKey | sim::kFieldSecCode),
                                          Field("SECUNIQ", FieldType::Char, 17)}));
  DecodingSession s(d);
  s.Message("Q")->Output()->SetSecUniq(s.Message("Q")->Output()->FindField(QStringLiteral("SECUNIQ")));
  const std::string block = Block({sim::EncodeRawRow({}, "TQBR" + Pad("SBER", 12) + "XEQBR" + Pad("SBER03", 12)),
                                   sim::EncodeRawRow({}, "TQBR" + Pad("GAZP", 12) + Pad("", 17))});
  const std::string before = block;
  s.Feed("Q", block);
  EXPECT_EQ(block, before);
  ASSERT_EQ(s.Table("Q")->Records()->Count(), 2);
  table::TVyxRecord* first = s.Table("Q")->Records()->GetRecord(0);
  EXPECT_EQ(DecodingSession::Value(first, "SECBOARD"), QStringLiteral("EQBR"));
  EXPECT_EQ(DecodingSession::Value(first, "SECCODE"), QStringLiteral("SBER03"));
  EXPECT_EQ(DecodingSession::Value(s.Table("Q")->Records()->GetRecord(1), "SECBOARD"), QStringLiteral("TQBR"));
}

// Order books: the first row of each block replaces the request's book, a
// short first row only clears it, and a row that starts past field 0 copies
// the leading fields of the last row.
TEST(DataDecoding, OrderBookReplacement) {
  sim::InterfaceDef d;
  d.Name = "EQ";
  d.Tables.push_back(mdtest::Table(
      "BOOK",
      {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
       Field("BUYSELL", FieldType::Char, 1), Field("PRICE", FieldType::Integer, 6),
       Field("QUANTITY", FieldType::Integer, 6)},
      sim::kTableOrderBook,
      {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode)}));
  DecodingSession s(d);
  TTableList list;
  TOpenedTable* sber = list.Add(QStringLiteral("BOOK"), QStringLiteral("TQBRSBER        "), QString(), s.Message("BOOK"));
  TOpenedTable* gazp = list.Add(QStringLiteral("BOOK"), QStringLiteral("TQBRGAZP        "), QString(), s.Message("BOOK"));
  auto level = [](const char* Code, const char* Side, int Price, int Qty) {
    return sim::EncodeRawRow({}, std::string("TQBR") + Pad(Code, 12) + Side + PadLeft(std::to_string(Price), 6) +
                                     PadLeft(std::to_string(Qty), 6));
  };
  auto prices = [&s](const char* Code) {
    QStringList out;
    table::TVyxTableRecordList* rows = s.Table("BOOK")->Records();
    for (int i = 0; i < rows->Count(); ++i)
      if (DecodingSession::Value(rows->GetRecord(i), "SECCODE") == QLatin1String(Code))
        out << DecodingSession::Value(rows->GetRecord(i), "PRICE") + ":" +
                   DecodingSession::Value(rows->GetRecord(i), "QUANTITY");
    return out;
  };
  s.Message("BOOK")->SetReference(sber);
  s.Feed("BOOK", Block({level("SBER", "S", 101, 5), level("SBER", "B", 100, 7)}));
  s.Message("BOOK")->SetReference(gazp);
  s.Feed("BOOK", Block({level("GAZP", "S", 201, 1)}));
  // The next block of SBER replaces its book only; the second row starts at
  // PRICE and takes board, code and side from the row before it.
  s.Message("BOOK")->SetReference(sber);
  s.Feed("BOOK", Block({level("SBER", "S", 102, 3), Row({{3, "   103"}, {4, "     4"}})}));
  EXPECT_EQ(prices("SBER"), QStringList({"102:3", "103:4"}));
  EXPECT_EQ(prices("GAZP"), QStringList({"201:1"}));
  EXPECT_EQ(DecodingSession::Value(s.Table("BOOK")->Records()->GetRecord(2), "BUYSELL"), QStringLiteral("S"));
  // A first row of two fields empties the book and is not stored.
  s.Feed("BOOK", Block({Row({{0, "TQBR"}, {1, Pad("SBER", 12)}})}));
  EXPECT_TRUE(prices("SBER").isEmpty());
  EXPECT_EQ(prices("GAZP"), QStringList({"201:1"}));
}

// A REPO quote book is asked by board and by ranges of REPO term and rate
// (the board first, BOARDID, then four ranges): a refresh of one board's
// book replaces that book only, whether the rows name their board SECBOARD
// or BOARDID, and never ends the session.
TEST(DataDecoding, RepoQuoteBookAskedByBoardAndRangesReplacesThatBoardsBook) {
  for (const char* boardName : {"SECBOARD", "BOARDID"}) {
    SCOPED_TRACE(boardName);
    sim::InterfaceDef d;
    d.Name = "EQ";
    d.Tables.push_back(mdtest::Table(
        "REPO_QUOTEBOOK",
        {Field(boardName, FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
         Field("BUYSELL", FieldType::Char, 1), Field("REPORATE", FieldType::Integer, 6),
         Field("QUOTENO", FieldType::Integer, 6)},
        sim::kTableUpdateable | sim::kTableOrderBook,
        {Field("BOARDID", FieldType::Char, 4), Field("MINREPOTERM", FieldType::Integer, 5),
         Field("MAXREPOTERM", FieldType::Integer, 5), Field("MINREPORATE", FieldType::Fixed, 8, 0, 2),
         Field("MAXREPORATE", FieldType::Fixed, 8, 0, 2)}));
    DecodingSession s(d);
    TTableList list;
    const QString ranges = QStringLiteral("    1  365    0.00   99.00");
    TOpenedTable* edxq = list.Add(QStringLiteral("REPO_QUOTEBOOK"), QStringLiteral("EDXQ") + ranges, QString(),
                                  s.Message("REPO_QUOTEBOOK"));
    TOpenedTable* rpeq = list.Add(QStringLiteral("REPO_QUOTEBOOK"), QStringLiteral("RPEQ") + ranges, QString(),
                                  s.Message("REPO_QUOTEBOOK"));
    auto quote = [](const char* Board, const char* Side, int Rate, int No) {
      return sim::EncodeRawRow({}, std::string(Board) + Pad("SIMA", 12) + Side + PadLeft(std::to_string(Rate), 6) +
                                       PadLeft(std::to_string(No), 6));
    };
    auto quotes = [&s, boardName](const char* Board) {
      QStringList out;
      table::TVyxTableRecordList* rows = s.Table("REPO_QUOTEBOOK")->Records();
      for (int i = 0; i < rows->Count(); ++i)
        if (DecodingSession::Value(rows->GetRecord(i), boardName) == QLatin1String(Board))
          out << DecodingSession::Value(rows->GetRecord(i), "QUOTENO");
      return out;
    };
    s.Message("REPO_QUOTEBOOK")->SetReference(edxq);
    s.Feed("REPO_QUOTEBOOK", Block({quote("EDXQ", "B", 650, 1), quote("EDXQ", "S", 700, 2)}));
    s.Message("REPO_QUOTEBOOK")->SetReference(rpeq);
    s.Feed("REPO_QUOTEBOOK", Block({quote("RPEQ", "B", 600, 3)}));
    s.Message("REPO_QUOTEBOOK")->SetReference(edxq);
    s.Feed("REPO_QUOTEBOOK", Block({quote("EDXQ", "S", 725, 4)}));
    EXPECT_EQ(quotes("EDXQ"), QStringList{QStringLiteral("4")});
    EXPECT_EQ(quotes("RPEQ"), QStringList{QStringLiteral("3")});
    // A first row of the board alone empties the book and is not stored.
    s.Feed("REPO_QUOTEBOOK", Block({Row({{0, "EDXQ"}})}));
    EXPECT_TRUE(quotes("EDXQ").isEmpty());
    EXPECT_EQ(quotes("RPEQ"), QStringList{QStringLiteral("3")});
  }
}

// A spy on a view of a table: each end of a hold that changed the view is
// one release; rows arriving while the table is held are counted apart.
class ReleaseSpy : public table::TVyxViewLink {
public:
  explicit ReleaseSpy(table::TVyxView* View) { SetView(View); }
  ~ReleaseSpy() override { SetView(nullptr); }
  void HandleEvent(table::PVyxEvent Event) override {
    if (Event->Reason == table::evStatusChange && View()->Table()->Status() == table::mtsRegular) ++Releases;
    else if (Event->Reason >= table::evRecordInsert && View()->Table()->Status() != table::mtsRegular) ++WhileHeld;
  }
  int Releases = 0;
  int WhileHeld = 0;
};

// The client's cutting: one release per batch of packets, also after a
// damaged packet; every packet must end where its length says.
TEST(DataDecoding, RefreshPacketsAreCutAndReleasedOncePerBatch) {
  DecodingSession s(Orders());
  TTableList list;
  TOpenedTable* opened = list.Add(QStringLiteral("ORDERS"), QString(), QString(), s.Message("ORDERS"));
  table::VyxPtr<table::TVyxView> view(s.Table("ORDERS")->Select(QStringLiteral("STATUS"), QString()));
  auto spy = std::make_unique<ReleaseSpy>(view.get());

  const std::string p1 =
      sim::EncodePacket({Block({Row({{ORDERNO, Key(1)}}), Row({{ORDERNO, Key(2)}})}, opened->ID())});
  const std::string p2 = sim::EncodePacket({Block({Row({{ORDERNO, Key(3)}})}, opened->ID())});
  EXPECT_EQ(DecodeRefreshPackets(s.Iface(), &list, {p1, p2}), 3);
  EXPECT_EQ(s.Table("ORDERS")->Records()->Count(), 3);
  EXPECT_EQ(spy->Releases, 1);
  EXPECT_EQ(spy->WhileHeld, 0);

  struct Case {
    std::string packet;
  };
  std::string longer = p2;
  sim::PutInt32At(longer, 0, int32_t(p2.size() - 4 + 1));
  longer += 'x';  // a byte the blocks do not account for
  const Case bad[] = {{p2.substr(0, p2.size() - 1)}, {longer}, {p2.substr(0, 6)}};
  for (const Case& c : bad) {
    spy->Releases = 0;
    EXPECT_THROW(DecodeRefreshPackets(s.Iface(), &list, {p1, c.packet}), rtl::Exception);
    EXPECT_EQ(spy->Releases, 1);
    EXPECT_TRUE(s.Iface()->FreezedTables().empty());
  }

  // A table reply: the block after its length; the table is opened.
  spy->Releases = 0;
  const std::string reply = sim::EncodeReply(Block({Row({{ORDERNO, Key(4)}})}));
  EXPECT_EQ(DecodeTableReply(opened, 77, reply.data(), int64_t(reply.size()), 5), 1);
  EXPECT_EQ(opened->Handle(), 77);
  EXPECT_EQ(opened->Status(), tosOpened);
  EXPECT_EQ(spy->Releases, 1);
  EXPECT_THROW(DecodeTableReply(opened, 77, reply.data(), int64_t(reply.size()) - 1, 5), EZynError);
  EXPECT_TRUE(s.Iface()->FreezedTables().empty());
}

// Observers hear each insert and update before and after it, with the
// changed-fields mask.
TEST(DataDecoding, ObserversHearInsertsAndUpdates) {
  DecodingSession s(Orders(), {{"ORDERS", R"(<Field Name="PRICE" ChangeIndex="4"/><Field Name="STATUS" ChangeIndex="2"/>)"}});
  QStringList heard;
  s.Message("ORDERS")->AppendObserver(rtl::Ref<IMessageObserver>(new TMessageObserver(
      [&heard](TZarelMessage*, table::TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment, uint32_t Mask) {
        heard << QStringLiteral("%1 %2 %3 %4")
                     .arg(QLatin1String(Reason == urInsert ? "insert" : "update"),
                          QLatin1String(Moment == umBefore ? "before" : "after"))
                     .arg(Mask)
                     .arg(DecodingSession::Value(Row, "STATUS"));
      },
      true)));
  s.Feed("ORDERS", Block({Row({{ORDERNO, Key(1)}, {PRICE, "000000001"}, {STATUS, "O"}}),
                          Row({{ORDERNO, Key(1)}, {STATUS, "M"}})}));
  EXPECT_EQ(heard, QStringList({"insert before 6 O", "insert after 6 O", "update before 2 M", "update after 2 M"}));
}

// Each system-time row, new or updated, reaches the description's event
// (the session's clock follows it); rows of other tables do not.
TEST(DataDecoding, SystemTimeRowsReachTheDescriptionsEvent) {
  sim::InterfaceDef d = Orders();
  d.Tables.push_back(mdtest::Table(
      "SYSTIME", {Field("ID", FieldType::Integer, 2, sim::kFieldKey), Field("TIME", FieldType::Time, 6)},
      sim::kTableUpdateable));
  DecodingSession s(d, kOrdersConfig);
  QStringList heard;
  s.Iface()->SetOnSysTimeUpdate([&heard](TZarelMessage* Sender, table::TVyxRecord* Row) {
    heard << Sender->Name() + u' ' + DecodingSession::Value(Row, "TIME");
  });
  s.Feed("SYSTIME", Block({Row({{0, " 1"}, {1, "100000"}})}));
  s.Feed("SYSTIME", Block({Row({{0, " 1"}, {1, "100005"}})}));
  s.Feed("ORDERS", Block({Row({{ORDERNO, Key(1)}, {STATUS, "O"}})}));
  EXPECT_EQ(s.Table("SYSTIME")->Records()->Count(), 1);
  EXPECT_EQ(heard, QStringList({"SYSTIME 10:00:00", "SYSTIME 10:00:05"}));
}

// A block decoded a few rows at a time applies the same rows and tells the
// observers the same sequence as ParseData in one piece; the order book's
// replacement spans the cuts (the book is cleared once, at its first row).
TEST(DataDecoding, ABlockCutAtAnyRowDecodesAsInOnePiece) {
  sim::InterfaceDef d = Orders();
  d.Tables.push_back(mdtest::Table(
      "BOOK",
      {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
       Field("BUYSELL", FieldType::Char, 1), Field("PRICE", FieldType::Integer, 6),
       Field("QUANTITY", FieldType::Integer, 6)},
      sim::kTableOrderBook,
      {Field("SECBOARD", FieldType::Char, 4), Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode)}));
  auto level = [](const char* Side, int Price, int Qty) {
    return sim::EncodeRawRow({}, std::string("TQBR") + Pad("SBER", 12) + Side + PadLeft(std::to_string(Price), 6) +
                                     PadLeft(std::to_string(Qty), 6));
  };
  const std::string orders = Block({Row({{ORDERNO, Key(1)}, {STATUS, "O"}}), Row({{ORDERNO, Key(2)}, {STATUS, "O"}}),
                                    Row({{ORDERNO, Key(1)}, {STATUS, "M"}}), Row({{ORDERNO, Key(3)}, {STATUS, "O"}}),
                                    Row({{ORDERNO, Key(2)}, {STATUS, "W"}})});
  const std::string book1 = Block({level("S", 101, 5), level("B", 100, 7), level("B", 99, 1)});
  const std::string book2 = Block({level("S", 102, 3), Row({{3, "   103"}, {4, "     4"}}), level("B", 98, 2)});

  // Rows heard and the tables' rows at the end; Cut 0 decodes through ParseData.
  auto run = [&](int Cut, int& Cuts) {
    DecodingSession s(d);
    TTableList list;
    TOpenedTable* sber = list.Add(QStringLiteral("BOOK"), QStringLiteral("TQBRSBER        "), QString(), s.Message("BOOK"));
    s.Message("BOOK")->SetReference(sber);
    QStringList heard;
    for (const char* name : {"ORDERS", "BOOK"})
      s.Message(name)->AppendObserver(rtl::Ref<IMessageObserver>(new TMessageObserver(
          [&heard](TZarelMessage* M, table::TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment, uint32_t) {
            heard << QStringLiteral("%1 %2 %3 %4")
                         .arg(M->Name(), QLatin1String(Reason == urInsert ? "insert" : "update"),
                              QLatin1String(Moment == umBefore ? "before" : "after"),
                              DecodingSession::Value(Row, M->Name() == QLatin1String("BOOK") ? "PRICE" : "STATUS"));
          },
          true)));
    Cuts = 0;
    for (const auto& [name, block] : {std::pair{"ORDERS", &orders}, {"BOOK", &book1}, {"BOOK", &book2}}) {
      const char* begin = block->data();
      const char* end = begin + block->size();
      if (Cut == 0) {
        s.Feed(name, *block);
        continue;
      }
      TDataDecoder::TBlockCursor cursor(s.Message(name), begin, end, 0);
      while (!cursor.Done()) {
        EXPECT_LE(cursor.Decode(Cut), Cut);
        ++Cuts;
      }
      EXPECT_EQ(cursor.Position(), end);
      s.Iface()->UnlockTables();
    }
    for (const char* name : {"ORDERS", "BOOK"}) {
      table::TVyxTableRecordList* rows = s.Table(name)->Records();
      for (int i = 0; i < rows->Count(); ++i)
        heard << QStringLiteral("row %1 %2 %3")
                     .arg(QLatin1String(name), DecodingSession::Value(rows->GetRecord(i), name[0] == 'B' ? "PRICE" : "ORDERNO"),
                          DecodingSession::Value(rows->GetRecord(i), name[0] == 'B' ? "QUANTITY" : "STATUS"));
    }
    return heard;
  };
  int cuts = 0;
  const QStringList whole = run(0, cuts);
  ASSERT_TRUE(whole.contains(QStringLiteral("row BOOK 103 4")));
  ASSERT_FALSE(whole.contains(QStringLiteral("row BOOK 101 5")));
  struct Case {
    int cut;
    int cuts;
  };
  const Case cases[] = {{1, 11}, {2, 7}, {1000, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.cut, cuts), whole) << c.cut;
    EXPECT_EQ(cuts, c.cuts) << c.cut;
  }
}

}  // namespace

}  // namespace data_decoding_test
