/*
 * Builds market interface descriptions as raw bytes, loads them into TZarelIface and checks the
 * objects that come out, or the EZynError that refuses them. The bytes come by two routes:
 * OneTable writes the wire layout by hand, while mdtest::Encode and mdtest::Load start from a
 * sim::InterfaceDef such as SmallMarket. Much of the work compares version 1 with version 3, whose
 * records are laid out differently but must yield the same tables, fields and enumerations. Other
 * tests feed cut, oversized or wrongly sized input, check runtime state, and load whole market
 * files.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "market/market_file.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/library/zyn_error.h"
#include "support/description_builder.h"
#include "table/table.h"
#include "vyx_test.h"
#include "wire/bytes.h"

namespace iface_load_test {

using namespace marketdata;
using mdtest::Field;
using sim::FieldType;

namespace {

// Turns hex pairs separated by blanks into bytes, so that a record can be written in a test as it
// lies on the wire: "05 00" becomes two chars, 5 and 0. A token that std::stoi cannot convert
// makes it throw, which fails the test.
std::string Hex(const char* Text) {
  std::string out;
  std::istringstream in(Text);
  std::string byte;
  while (in >> byte) out += char(std::stoi(byte, nullptr, 16));
  return out;
}

std::string Int32(int32_t V) {
  std::string s;
  sim::AppendInt32(s, V);
  return s;
}

// A string goes on the wire as its four-byte length followed by its bytes, with no terminator, so
// an empty one still takes four zero bytes.
std::string Str(const std::string& Text) {
  std::string s;
  sim::AppendString(s, Text);
  return s;
}

// A description of one table "T" with the given output field records.
std::string OneTable(int Version, const std::string& OutputRecords, int OutputCount) {
  // The format carries no tags, only values in a fixed order, so the parts added for version 2 and
  // later must stand exactly where they do. One misplaced string shifts everything the loader
  // reads after it.
  std::string b = Str("M") + Str("");
  if (Version >= 2) b += Str("");
  b += Int32(0);                        // enumeration types
  b += Int32(1) + Str("T") + Str("");   // one table, its name and caption
  if (Version >= 2) b += Str("") + Int32(0);  // description, system index
  b += Int32(1) + Int32(0);             // table flags, no input fields
  // OutputCount is written as given rather than derived from OutputRecords, which lets a test
  // announce far more fields than the bytes hold.
  b += Int32(OutputCount) + OutputRecords;
  b += Int32(0);                        // transactions
  return b;
}

// Runs Call and returns the caught error by value, so its message and source can be checked
// outside the catch block. If nothing is thrown, a failure is recorded and an empty error
// returned, so the caller still continues. An exception of another type passes through to the
// test.
template <class F>
EZynError CatchZyn(F&& Call) {
  try {
    Call();
  } catch (const EZynError& e) {
    return e;
  }
  ADD_FAILURE() << "no EZynError";
  return EZynError(QString(), QString());
}

// Several tests rely on positions in this market: table 0 is SECURITIES with PRICE as its field 2,
// table 1 is ORDERS, and field 1 of both tables is changed by the error cases. TBuySell is used by
// a table and a transaction, TUnused by no field. Reordering anything here means changing the
// expected values too.
sim::InterfaceDef SmallMarket() {
  sim::InterfaceDef d;
  d.Name = "MKT";
  d.Caption = "Market";
  d.Description = "A small market";
  sim::EnumDef side;
  side.Name = "TBuySell";
  side.Caption = "Side";
  // Each constant has an identifier, a long text and an optional short one. For S the loader must
  // give the short "Sell" as caption and "Sell order" as description.
  side.Consts = {{"B", "Buy", ""}, {"S", "Sell order", "Sell"}};
  d.Enums.push_back(side);
  sim::EnumDef unused;
  unused.Name = "TUnused";
  unused.Consts = {{"X", "X", ""}};
  d.Enums.push_back(unused);
  // Three decimals differ from the two that version 1 assumes when its flag bits are clear, so a
  // lost setting shows up when the versions are compared.
  auto price = Field("PRICE", FieldType::Fixed, 9, 0, 3);
  price.Caption = "Price";
  price.Description = "Order price";
  d.Tables.push_back(mdtest::Table("SECURITIES", {Field("SECBOARD", FieldType::Char, 4, 1),
                                                   Field("SECCODE", FieldType::Char, 12, 3), price}));
  d.Tables.push_back(mdtest::Table("ORDERS", {Field("ORDERNO", FieldType::Integer, 10, 1),
                                               Field("BUYSELL", FieldType::Char, 1, 0, 0, "TBuySell")}, 1 | 2));
  auto qty = Field("QUANTITY", FieldType::Integer, 10);
  qty.DefaultValue = "1";
  d.Transactions.push_back(mdtest::Transaction("ORDER", {Field("BUYSELL", FieldType::Char, 1, 0, 0, "TBuySell"), qty,
                                                         Field("PRICE", FieldType::Fixed, 9, 0, 2)}));
  return d;
}

}  // namespace

TEST(IfaceLoad, PriceFieldBytesOfBothVersions) {
  const std::string v3 = Hex(
      "05 00 00 00 50 52 49 43 45  05 00 00 00 50 72 69 63 65  00 00 00 00  09 00 00 00  02 00 00 00"
      "  02 00 00 00  00 00 00 00  00 00 00 00");
  const std::string v1 = Hex(
      "05 00 00 00 50 52 49 43 45  05 00 00 00 50 72 69 63 65  09 00 00 00  02 00 00 00  00 00 00 00"
      "  00 00 00 00");
  // The version 3 record adds an empty description and a decimals value, four bytes each, so 34 +
  // 8 = 42. Checking the sizes first keeps a slip in the hex text from looking like a loading
  // error.
  ASSERT_EQ(v3.size(), 42u);
  ASSERT_EQ(v1.size(), 34u);
  for (const auto& [version, bytes] : {std::pair{3, v3}, std::pair{1, v1}}) {
    auto iface = mdtest::Load(OneTable(version, bytes, 1), version);
    // The field is reached through iface, which lasts for one pass of the loop, so f must not be
    // kept beyond it.
    const TZarelField* f = iface->Tables()->GetMessage(0)->Output()->GetField(0);
    EXPECT_EQ(f->Name(), QStringLiteral("PRICE"));
    EXPECT_EQ(f->Caption(), QStringLiteral("Price"));
    EXPECT_EQ(f->Description(), QString());
    EXPECT_EQ(f->Size(), 9);
    EXPECT_EQ(f->DataType(), ftFixed);
    // Version 3 reads this 2 from the record itself, whereas version 1 derives it from flags of
    // zero.
    EXPECT_EQ(f->Decimals(), 2);
    EXPECT_EQ(f->Enumeration(), nullptr);
    EXPECT_TRUE(f->DefaultValue().IsEmpty());
    EXPECT_EQ(f->VyxDataType(), table::dtCurrency);
  }
  // The simulated system writes the same bytes.
  sim::InterfaceDef d;
  d.Name = "M";
  auto price = Field("PRICE", FieldType::Fixed, 9, 0, 2);
  price.Caption = "Price";
  d.Tables.push_back(mdtest::Table("T", {price}));
  // OneTable writes an empty table caption and the comparison below is byte for byte, so the
  // definition must have an empty one as well.
  d.Tables[0].Caption = "";
  EXPECT_EQ(mdtest::Encode(d, 3), OneTable(3, v3, 1));
  EXPECT_EQ(mdtest::Encode(d, 1), OneTable(1, v1, 1));
}

// Version 1 records hold no decimals value, so the flag bits 16 and 32 select it: 0 gives 2, 16
// gives 1, 32 gives 3 and 48 gives 4. Bit 1 does not disturb this, as 48 | 1 still gives 4. In
// versions 2 and 3 the record's own value counts and the bits have no say: flags 16 with a value
// of 5 give 5.
TEST(IfaceLoad, FixedDecimalsOfVersionOneComeFromFlagBits) {
  struct Case { int flags; int version; int recordDecimals; int expect; };
  const Case cases[] = {
      {48, 1, 0, 4}, {16, 1, 0, 1}, {32, 1, 0, 3}, {0, 1, 0, 2}, {48 | 1, 1, 0, 4},
      {48, 3, 2, 2}, {0, 3, 0, 0},  {16, 2, 5, 5},
  };
  for (const auto& c : cases) {
    std::string record = Str("P") + Str("");
    if (c.version >= 2) record += Str("");
    record += Int32(10) + Int32(ftFixed);
    if (c.version >= 2) record += Int32(c.recordDecimals);
    record += Int32(c.flags) + Str("");
    auto iface = mdtest::Load(OneTable(c.version, record, 1), c.version);
    EXPECT_EQ(iface->Tables()->GetMessage(0)->Output()->GetField(0)->Decimals(), c.expect)
        << "flags " << c.flags << " version " << c.version;
  }
  // Only fixed fields take decimals.
  std::string record = Str("I") + Str("") + Str("") + Int32(10) + Int32(ftInteger) + Int32(3) + Int32(0) + Str("");
  EXPECT_EQ(mdtest::Load(OneTable(3, record, 1), 3)->Tables()->GetMessage(0)->Output()->GetField(0)->Decimals(), 0);
}

TEST(IfaceLoad, VersionsOneAndThreeGiveTheSameTablesAndFields) {
  const sim::InterfaceDef d = SmallMarket();
  auto v1 = mdtest::Load(d, 1);
  auto v3 = mdtest::Load(d, 3);
  EXPECT_EQ(v1->Name(), QStringLiteral("MKT"));
  EXPECT_EQ(v3->Caption(), QStringLiteral("Market"));
  EXPECT_EQ(v3->Description(), QStringLiteral("A small market"));
  EXPECT_EQ(v1->Description(), QStringLiteral("A small market"));
  for (auto lists : {std::pair{v1->Tables(), v3->Tables()}, std::pair{v1->Transactions(), v3->Transactions()}}) {
    // The two lists are walked by a shared index, so a difference in length has to end the test
    // here, before GetMessage is asked for an entry that one side lacks. The field counts below
    // are asserted for the same reason.
    ASSERT_EQ(lists.first->Count(), lists.second->Count());
    for (int i = 0; i < lists.first->Count(); ++i) {
      const TZarelMessage* a = lists.first->GetMessage(i);
      const TZarelMessage* b = lists.second->GetMessage(i);
      EXPECT_EQ(a->Name(), b->Name());
      EXPECT_EQ(a->Flags(), b->Flags());
      EXPECT_EQ(a->TableType(), b->TableType());
      for (auto [fa, fb] : {std::pair{a->Input(), b->Input()}, std::pair{a->Output(), b->Output()}}) {
        ASSERT_EQ(fa->Count(), fb->Count());
        EXPECT_EQ(fa->Length(), fb->Length());
        for (int j = 0; j < fa->Count(); ++j) {
          const TZarelField* x = fa->GetField(j);
          const TZarelField* y = fb->GetField(j);
          EXPECT_EQ(x->Name(), y->Name());
          EXPECT_EQ(x->Caption(), y->Caption());
          EXPECT_EQ(x->Description(), y->Description());
          EXPECT_EQ(x->Size(), y->Size());
          EXPECT_EQ(x->Offset(), y->Offset());
          EXPECT_EQ(x->DataType(), y->DataType());
          EXPECT_EQ(x->Decimals(), y->Decimals()) << x->Name().toStdString();
          EXPECT_EQ(x->Flags(), y->Flags()) << x->Name().toStdString();
          // The two interfaces were loaded separately and have their own enumeration objects, so
          // names are compared instead of pointers. A field without an enumeration counts as an
          // empty name, which still tells it from a field that has one.
          EXPECT_EQ(x->Enumeration() ? x->Enumeration()->Name() : QString(),
                    y->Enumeration() ? y->Enumeration()->Name() : QString());
          EXPECT_EQ(x->DefaultValue().ToString(), y->DefaultValue().ToString());
        }
      }
    }
  }
  // Version 3 reads caption and description apart; version 1 splits them at the NUL.
  const TZarelField* price = v3->Tables()->GetMessage(0)->Output()->GetField(2);
  EXPECT_EQ(price->Caption(), QStringLiteral("Price"));
  EXPECT_EQ(price->Description(), QStringLiteral("Order price"));
  EXPECT_EQ(price->Decimals(), 3);
  const TZarelEnumType* side = v3->Types()->GetEnumType(0);
  EXPECT_EQ(side->GetConst(1)->Caption(), QStringLiteral("Sell"));
  EXPECT_EQ(side->GetConst(1)->Description(), QStringLiteral("Sell order"));
  EXPECT_EQ(v1->Types()->GetEnumType(0)->GetConst(1)->Caption(), QStringLiteral("Sell"));
  // Used enumerations in order of first use, once each.
  ASSERT_EQ(v3->UsedEnums().size(), 1u);
  // TBuySell is referred to by ORDERS and again by the ORDER transaction, yet is listed once, and
  // TUnused is left out. The entry is the very object held by Types().
  EXPECT_EQ(v3->UsedEnums()[0], side);
  EXPECT_EQ(v3->Transactions()->GetMessage(0)->Input()->GetField(1)->DefaultValue().ToString(), QStringLiteral("1"));
  EXPECT_TRUE(v3->Transactions()->GetMessage(0)->Input()->GetField(0)->DefaultValue().IsEmpty());
  EXPECT_EQ(v3->OrdersTable(), v3->Tables()->GetMessage(1));
}

// When a market has several candidates for one role, a fixed choice is expected: SECS over
// SECURITIES, EXT_ORDERBOOK over ORDERBOOK, INSTRUMENTS over INSTRS and EXT_ORDERS over ORDERS.
// The last case lists EXT_ORDERS before ORDERS, so simply letting the later table win would not do
// for that role. The lower-case "indexes" shows that letter case does not matter.
TEST(IfaceLoad, SpecialTables) {
  struct Case { std::vector<std::string> tables; const char* secs; const char* book; const char* instr; const char* orders; };
  const Case cases[] = {
      {{"SECURITIES", "SECS", "ORDERBOOK", "EXT_ORDERBOOK"}, "SECS", "EXT_ORDERBOOK", "", ""},
      {{"SECURITIES", "ORDERBOOK", "INSTRS"}, "SECURITIES", "ORDERBOOK", "INSTRS", ""},
      {{"INSTRS", "INSTRUMENTS", "EXT_ORDERS", "ORDERS"}, "", "", "INSTRUMENTS", "EXT_ORDERS"},
  };
  for (const auto& c : cases) {
    sim::InterfaceDef d;
    d.Name = "M";
    for (const auto& t : c.tables) d.Tables.push_back(mdtest::Table(t, {Field("A", FieldType::Char, 1)}));
    d.Tables.push_back(mdtest::Table("BOARDS", {Field("BOARDID", FieldType::Char, 4)}));
    d.Tables.push_back(mdtest::Table("indexes", {Field("A", FieldType::Char, 1)}));
    auto iface = mdtest::Load(d, 3);
    // A role without a table is a null pointer; turning it into an empty name lets "" in a case
    // mean that no table was found.
    auto name = [](const TZarelMessage* m) { return m ? m->Name() : QString(); };
    EXPECT_EQ(name(iface->SecTable()), QString::fromLatin1(c.secs));
    EXPECT_EQ(name(iface->OrderBookTable()), QString::fromLatin1(c.book));
    EXPECT_EQ(name(iface->InstrTable()), QString::fromLatin1(c.instr));
    EXPECT_EQ(name(iface->OrdersTable()), QString::fromLatin1(c.orders));
    EXPECT_EQ(name(iface->BoardTable()), QStringLiteral("BOARDS"));
    EXPECT_EQ(name(iface->IndexesTable()), QStringLiteral("indexes"));
  }
}

// The options follow from the fields of two transactions. In ORDER, a QUANTITY wider than 10 sets
// mmoBigQuantity, a PRICE wider than 9 sets mmoBigPrice, and the presence of CLIENTCODE sets
// mmoClientCode. SETTLECODE in NEGDEAL sets mmoSettleCode. The first case sits exactly on both
// limits and sets nothing; the next two go one past a single limit each.
TEST(IfaceLoad, MarketOptionThresholds) {
  struct Case { int quantity; int price; bool client; bool settle; uint8_t expect; };
  const Case cases[] = {
      {10, 9, false, false, 0},
      {11, 9, false, false, 1u << mmoBigQuantity},
      {10, 10, false, false, 1u << mmoBigPrice},
      {10, 9, true, true, (1u << mmoClientCode) | (1u << mmoSettleCode)},
  };
  for (const auto& c : cases) {
    sim::InterfaceDef d;
    d.Name = "M";
    std::vector<sim::FieldDef> in = {Field("QUANTITY", FieldType::Integer, c.quantity),
                                     Field("PRICE", FieldType::Fixed, c.price, 0, 2)};
    if (c.client) in.push_back(Field("CLIENTCODE", FieldType::Char, 12));
    d.Transactions.push_back(mdtest::Transaction("ORDER", in));
    // The NEGDEAL price stays at 9 in every case, so the big price bit can come only from the
    // width given to ORDER.
    std::vector<sim::FieldDef> neg = {Field("PRICE", FieldType::Fixed, 9, 0, 2)};
    if (c.settle) neg.push_back(Field("SETTLECODE", FieldType::Char, 12));
    d.Transactions.push_back(mdtest::Transaction("NEGDEAL", neg));
    EXPECT_EQ(mdtest::Load(d, 3)->Options().ToBits(), c.expect) << c.quantity << " " << c.price;
  }
}

// Names are matched whole and without regard to case: "orderbook" is an order book, while
// "ORDERBOOK2" and the empty name have no kind.
TEST(IfaceLoad, TableKindsFromNames) {
  struct Case { const char* name; TZarelTableType kind; };
  const Case cases[] = {
      {"orderbook", mttOrderbook}, {"QUOTEBOOK", mttOrderbook}, {"EXT_ORDERBOOK", mttOrderbook},
      {"Orders", mttOrders},       {"EXT_ORDERS", mttOrders},   {"ALLTRADES", mttAllTrades},
      {"SYSTIME", mttSysTime},     {"resystime", mttSysTime},   {"SECS", mttSecs},
      {"Position_Details", mttPosnDetls}, {"SYS_LOTSIZEHIST", mttLotSizeHist}, {"STATS", mttStats},
      {"ORDERBOOK2", mttNone},     {"", mttNone},
  };
  for (const auto& c : cases) EXPECT_EQ(TableTypeOfName(QString::fromLatin1(c.name)), c.kind) << c.name;
}

TEST(IfaceLoad, RenameKeepsTheInterfaceName) {
  // The message starts without a name, so the first Rename sets both names to ORDERS. The second
  // changes only the visible one, which keeps the name the market knows available through
  // IfaceName.
  TZarelMessage m(true);
  m.Rename(QStringLiteral("ORDERS"));
  EXPECT_EQ(m.IfaceName(), QStringLiteral("ORDERS"));  // without an earlier name, the name
  m.Rename(QStringLiteral("MYORDERS"));
  EXPECT_EQ(m.Name(), QStringLiteral("MYORDERS"));
  EXPECT_EQ(m.IfaceName(), QStringLiteral("ORDERS"));
}

// Names clash even when they differ in case: "orders" collides with ORDERS, and the message quotes
// the newcomer's spelling. A clash of tables or enumerations names the interface, MKT, as the
// collection, while a clash of fields names their table, SECURITIES.
TEST(IfaceLoad, RefusesRepeatedNamesAndUnknownEnumerations) {
  struct Case { const char* what; std::function<void(sim::InterfaceDef&)> change; const char* message; const char* source; };
  const Case cases[] = {
      {"table", [](sim::InterfaceDef& d) { d.Tables.push_back(d.Tables[0]); d.Tables.back().Name = "orders"; },
       "Attempt to add duplicate object named 'orders' to MKT collection", "TZarelList.Add"},
      {"field", [](sim::InterfaceDef& d) { d.Tables[0].Output[1].Name = "secboard"; },
       "Attempt to add duplicate object named 'secboard' to SECURITIES collection", "TZarelList.Add"},
      {"enum", [](sim::InterfaceDef& d) { d.Enums[1].Name = "TBUYSELL"; },
       "Attempt to add duplicate object named 'TBUYSELL' to MKT collection", "TZarelList.Add"},
      {"unknown enum", [](sim::InterfaceDef& d) { d.Tables[1].Output[1].EnumName = "TSide"; },
       "Error loading market \"MKT\" structure: enum \"TSide\" for ORDERS.BUYSELL not defined.",
       "TZarelField.LoadFromBuf"},
  };
  for (const auto& c : cases) {
    // Each change edits the definition in place, so every case starts from a fresh market;
    // otherwise the errors of earlier cases would pile up and hide the expected one.
    sim::InterfaceDef d = SmallMarket();
    c.change(d);
    for (int version : {1, 3}) {
      const EZynError e = CatchZyn([&] { mdtest::Load(d, version); });
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.what;
      EXPECT_EQ(e.Source(), QString::fromLatin1(c.source)) << c.what;
    }
  }
}

TEST(IfaceLoad, EveryTruncationRaisesZynError) {
  for (int version : {1, 3}) {
    const std::string bytes = mdtest::Encode(SmallMarket(), version);
    for (size_t n = 0; n < bytes.size(); ++n) {
      TZarelIface iface(nullptr, nullptr, nullptr, {});
      // The buffer is told of n bytes although the string holds them all. A reader that ignored
      // the limit would find valid data and finish without an error, so only the length checks can
      // raise here. Every proper prefix is tried, starting with the empty one.
      TZynBuf buf(bytes.data(), int64_t(n));
      EXPECT_THROW(iface.LoadFromBuf(buf, version), EZynError) << "version " << version << " length " << n;
    }
  }
}

// Damaged numbers must end in EZynError rather than in a huge allocation or an overflow. For the
// table count, an all-zero version 1 table takes 20 bytes, so the 64 zero bytes hold three tables
// against 0x10000000 announced. In the row length case, the sizes 0x7FFFFFFF and 1 add up to 2^31,
// one more than a 32-bit int can hold.
TEST(IfaceLoad, HugeCountsAndLengthsRaiseZynError) {
  struct Case { const char* what; std::string bytes; };
  const Case cases[] = {
      {"enum count", Str("M") + Str("") + Int32(0x7FFFFFFF)},
      {"negative enum count", Str("M") + Str("") + Int32(-1)},
      {"table count", Str("M") + Str("") + Int32(0) + Int32(0x10000000) + std::string(64, '\0')},
      {"name length", Str("M") + Str("") + Int32(0) + Int32(1) + Int32(0x7FFFFFFF)},
      {"field count", OneTable(1, "", 0x7FFFFFFF)},
      {"negative size", OneTable(1, Str("F") + Str("") + Int32(-1) + Int32(0) + Int32(0) + Str(""), 1)},
      {"row length", OneTable(1, Str("F") + Str("") + Int32(0x7FFFFFFF) + Int32(0) + Int32(0) + Str("") +
                                     Str("G") + Str("") + Int32(1) + Int32(0) + Int32(0) + Str(""), 2)},
  };
  for (const auto& c : cases) {
    TZarelIface iface(nullptr, nullptr, nullptr, {});
    TZynBuf buf(c.bytes.data(), int64_t(c.bytes.size()));
    EXPECT_THROW(iface.LoadFromBuf(buf, 1), EZynError) << c.what;
  }
}

TEST(IfaceLoad, StructureBlockMustBeReadToItsExactEnd) {
  const std::string description = mdtest::Encode(SmallMarket(), 3);
  // Puts the four-byte size in front of the description. Announced is independent of the real
  // length, so the two can be made to disagree.
  auto block = [&](uint32_t Announced, const std::string& Tail) {
    std::string b;
    sim::AppendInt32(b, int32_t(Announced));
    return b + description + Tail;
  };
  {
    TZarelIface iface(nullptr, nullptr, nullptr, {});
    const std::string b = block(uint32_t(description.size()), "");
    iface.LoadStructureBlock(b.data(), int64_t(b.size()), 3);
    EXPECT_EQ(iface.Tables()->Count(), 2);
  }
  {
    TZarelIface iface(nullptr, nullptr, nullptr, {});
    // The announced size and the data agree, but one byte remains after the last transaction. The
    // description itself parses, and only the check for an exact end can refuse it.
    const std::string b = block(uint32_t(description.size() + 1), std::string(1, '\0'));
    const EZynError e = CatchZyn([&] { iface.LoadStructureBlock(b.data(), int64_t(b.size()), 3); });
    EXPECT_EQ(e.Message(), QStringLiteral("ZynStructure parsed incorrectly"));
  }
  {
    TZarelIface iface(nullptr, nullptr, nullptr, {});
    // Here the block promises 100 bytes more than the caller hands over, so the size has to be
    // checked against the length passed in.
    const std::string b = block(uint32_t(description.size() + 100), "");
    EXPECT_THROW(iface.LoadStructureBlock(b.data(), int64_t(b.size()), 3), EZynError);
  }
}

TEST(IfaceLoad, ResetUnlockAndStorable) {
  auto iface = mdtest::Load(SmallMarket(), 3);
  table::VyxPtr<table::TVyxTable> tableA(new table::TVyxTable(QStringLiteral("A")));
  table::VyxPtr<table::TVyxTable> tableB(new table::TVyxTable(QStringLiteral("B")));
  table::TVyxTable& a = *tableA;
  table::TVyxTable& b = *tableB;
  TZarelMessage* secs = iface->Tables()->GetMessage(0);
  secs->SetVyxTable(&a);
  secs->SetStorable(sttNone);
  iface->Tables()->GetMessage(1)->SetStorable(sttLocal);
  // Only tables set to sttNone are raised to sttSession; a choice already made, such as sttLocal
  // for ORDERS, is kept.
  iface->MakeAllStorable();
  EXPECT_EQ(secs->Storable(), sttSession);
  EXPECT_EQ(iface->Tables()->GetMessage(1)->Storable(), sttLocal);
  iface->FreezeTable(&a);
  iface->FreezeTable(&b);
  // Freezing the same table a second time adds no entry, so the list holds two tables after three
  // calls.
  iface->FreezeTable(&a);
  EXPECT_EQ(iface->FreezedTables().size(), 2u);
  iface->UnlockTables();
  EXPECT_TRUE(iface->FreezedTables().empty());
  iface->SetSingleBoardId(QStringLiteral("TQBR"));
  // Reset clears the linked table, the options and the single board, but keeps the loaded
  // description: secs is still read after it, and ORDERS is still found by its kind.
  iface->Reset();
  EXPECT_EQ(secs->VyxTable(), nullptr);
  EXPECT_TRUE(iface->Options().IsEmpty());
  EXPECT_EQ(iface->SingleBoardId(), QString());
  // The 3 matches the flags 1 | 2 that SmallMarket gives ORDERS.
  EXPECT_EQ(iface->Tables()->FindByType(mttOrders, 3), iface->Tables()->GetMessage(1));
  EXPECT_EQ(iface->Tables()->FindByType(mttNone, 0), nullptr);
}

// The terminal reads a market's description in versions 1 and 3 alike.
void ExpectBothVersionsAgree(const sim::MarketFile& market) {
  auto v1 = mdtest::Load(market.Iface, 1);
  auto v3 = mdtest::Load(market.Iface, 3);
  EXPECT_EQ(v3->Name(), QString::fromStdString(market.Iface.Name));
  EXPECT_EQ(v3->Tables()->Count(), int(market.Iface.Tables.size()));
  EXPECT_EQ(v3->Transactions()->Count(), int(market.Iface.Transactions.size()));
  // A market without these two tables ends the helper at once, since SecTable is dereferenced
  // below. An ASSERT leaves only this function, so a calling test carries on after it.
  ASSERT_NE(v3->SecTable(), nullptr);
  ASSERT_NE(v3->BoardTable(), nullptr);
  EXPECT_NE(v3->OrdersTable(), nullptr);
  EXPECT_EQ(v3->SecTable()->Output()->SecsRefFields(), QStringLiteral("SECBOARD,SECCODE"));
  for (int i = 0; i < v3->Tables()->Count(); ++i) {
    const TZarelMessage* a = v1->Tables()->GetMessage(i);
    const TZarelMessage* b = v3->Tables()->GetMessage(i);
    EXPECT_EQ(a->Name(), b->Name());
    ASSERT_EQ(a->Output()->Count(), b->Output()->Count());
    for (int j = 0; j < a->Output()->Count(); ++j) {
      EXPECT_EQ(a->Output()->GetField(j)->Decimals(), b->Output()->GetField(j)->Decimals());
      EXPECT_EQ(a->Output()->GetField(j)->Flags(), b->Output()->GetField(j)->Flags());
    }
  }
  // Every constant reads the same in both versions, short identifiers too.
  for (int i = 0; i < v3->Types()->Count(); ++i) {
    const TZarelEnumType* a = v1->Types()->GetEnumType(i);
    const TZarelEnumType* b = v3->Types()->GetEnumType(i);
    ASSERT_EQ(a->ConstCount(), b->ConstCount());
    for (int j = 0; j < a->ConstCount(); ++j) {
      EXPECT_EQ(a->GetConst(j)->Id(), b->GetConst(j)->Id()) << a->Name().toStdString();
      EXPECT_EQ(a->GetConst(j)->Caption(), b->GetConst(j)->Caption());
    }
  }
}

TEST(IfaceLoad, LoadsTheSimulatedSystemsDescription) {
  // If the file cannot be opened, the stream raises no error and the parser is handed empty text.
  std::ifstream f(ZYNSRL_MARKET_FILE);
  std::stringstream text;
  text << f.rdbuf();
  ExpectBothVersionsAgree(sim::ParseMarketFile(text.str()));
}

TEST(IfaceLoad, LoadsALayeredMarketsDescription) {
  QTemporaryDir dir;
  const std::filesystem::path folder = dir.path().toStdString();
  // The base file is copied into a temporary folder so that a layer can be placed beside it
  // without touching the shared one. The folder is removed when dir goes out of scope.
  std::filesystem::copy_file(ZYNSRL_MARKET_FILE, folder / "zynsrl_market.txt");
  std::filesystem::create_directory(folder / "markets");
  // The stream is a temporary that ends with this statement, so the layer is flushed and closed
  // before LoadLayeredMarket reads it. The text adds an enumeration, a table and a transaction,
  // and also extends an enumeration and a table that the base file already has.
  std::ofstream(folder / "markets" / "10_layer.txt")
      << "enum TNewsKind size=1 kind=2 caption=\"News kind\"\n"
         "const M \"Market\"\n"
         "const C \"Company\" \"Company news\"\n"
         "extend enum TTradeType\n"
         "const R \"Repo\"\n"
         "table LAYER_NEWS flags=1 caption=\"News\"\n"
         "out NEWSID I6 k\n"
         "out KIND C1 enum=TNewsKind\n"
         "out SECBOARD C4\n"
         "out SECCODE C12 sc\n"
         "out PRICE X9.2\n"
         "row NEWSID=1 KIND=M\n"
         "extend table BOARDS\n"
         "out TRADINGSTATUS C1 default=T\n"
         "out LIMIT X16.4 default=0\n"
         "transaction LAYER_ASK caption=\"Ask\"\n"
         "in NEWSID I6\n";
  // Only the base file is named; the layer is picked up from the markets folder next to it.
  const sim::MarketFile market = sim::LoadLayeredMarket((folder / "zynsrl_market.txt").string());
  ExpectBothVersionsAgree(market);
  for (int version : {1, 3}) {
    auto iface = mdtest::Load(market.Iface, version);
    const TZarelMessage* news = iface->Tables()->FindMessage(QStringLiteral("LAYER_NEWS"));
    ASSERT_NE(news, nullptr) << version;
    // Field 4 is PRICE, whose X9.2 means a size of 9 with 2 decimals.
    EXPECT_EQ(news->Output()->GetField(4)->Decimals(), 2) << version;
    const TZarelMessage* boards = iface->BoardTable();
    ASSERT_NE(boards, nullptr);
    const int count = boards->Output()->Count();
    // Fields from an extension go after the table's own, so the two new ones are counted back from
    // the end, whatever number the base file defines. LIMIT, written X16.4, comes last with its 4
    // decimals.
    EXPECT_EQ(boards->Output()->GetField(count - 2)->Name(), QStringLiteral("TRADINGSTATUS")) << version;
    EXPECT_EQ(boards->Output()->GetField(count - 1)->Decimals(), 4) << version;
    EXPECT_NE(iface->Transactions()->FindMessage(QStringLiteral("LAYER_ASK")), nullptr) << version;
    const TZarelEnumType* kinds = iface->Types()->FindType(QStringLiteral("TNewsKind"));
    ASSERT_NE(kinds, nullptr) << version;
    EXPECT_EQ(iface->Types()->FindType(QStringLiteral("TTradeType"))->Find(QStringLiteral("R"))->Caption(),
              QStringLiteral("Repo"))
        << version;
    EXPECT_EQ(kinds->ConstCount(), 2) << version;
  }
}

}  // namespace iface_load_test
