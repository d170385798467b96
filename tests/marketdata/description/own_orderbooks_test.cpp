// Own-order books over orders and order-book tables built from a small
// description: the counts and totals a sequence of order changes leaves, the
// order of the levels, the value of a level, book rows that arrive later,
// the user filter, order data that contradicts the books, and switching the
// books on once the user's role is known.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>

#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/decoding/data_decoding.h"
#include "marketdata/decoding_fixture.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/own_orderbooks.h"
#include "marketdata/description/security_math.h"
#include "marketdata/fake_facade.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/reference_tables.h"
#include "marketdata/store/store_builder.h"
#include "rtl/date_time.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "wire/data_block.h"

namespace own_orderbooks_test {

using namespace marketdata;
using mdtest::Field;
using sim::FieldType;
using table::TVyxRecord;
using table::TVyxTable;

namespace {

struct Options {
  bool ActTime = true;           // ACTIVATIONTIME in both tables
  bool Repo = true;              // REPOVALUEBALANCE in the orders
  bool TerminalColumns = true;   // MYORDERS, VOLUME and VALUE added by the terminal
  bool SystemMyOrders = false;   // MYORDERS sent by the trading system itself
};

// A market with boards, securities, orders and an order book; the orders
// and book tables are built from their descriptions, the securities table
// is the reference table the accessors read.
struct Market {
  mdtest::Store s;
  mdtest::FakeFacade facade;
  std::unique_ptr<TZarelIface> iface;
  TVyxTable* secs = nullptr;
  TVyxTable* instrs = nullptr;
  TVyxTable* boards = nullptr;
  TVyxTable* orders = nullptr;
  TVyxTable* book = nullptr;
  int lastOrder = 0;

  explicit Market(Options O = {}) {
    SetIvraFacade(&facade);
    sim::InterfaceDef d;
    d.Name = "EQ";
    d.Tables.push_back(mdtest::Table("SECURITIES", {Field("SECBOARD", FieldType::Char, 4, sim::kFieldKey),
                                                    Field("SECCODE", FieldType::Char, 12, sim::kFieldKey | sim::kFieldSecCode)}));
    d.Tables.push_back(mdtest::Table("BOARDS", {Field("BOARDID", FieldType::Char, 4, sim::kFieldKey),
                                                Field("ORDERMETHODS", FieldType::Integer, 10)}));
    std::vector<sim::FieldDef> order = {
        Field("ORDERNO", FieldType::Integer, 12, sim::kFieldKey), Field("USERID", FieldType::Char, 12),
        Field("STATUS", FieldType::Char, 1),                      Field("BUYSELL", FieldType::Char, 1),
        Field("SECBOARD", FieldType::Char, 4),                    Field("SECCODE", FieldType::Char, 12, sim::kFieldSecCode),
        Field("PRICE", FieldType::Fixed, 9, 0, 2),                Field("BALANCE", FieldType::Integer, 12)};
    if (O.ActTime) order.push_back(Field("ACTIVATIONTIME", FieldType::Time, 6));
    if (O.Repo) order.push_back(Field("REPOVALUEBALANCE", FieldType::Fixed, 16, 0, 2));
    d.Tables.push_back(mdtest::Table("ORDERS", order));
    std::vector<sim::FieldDef> levels = {
        Field("SECBOARD", FieldType::Char, 4, sim::kFieldKey),
        Field("SECCODE", FieldType::Char, 12, sim::kFieldKey | sim::kFieldSecCode),
        Field("BUYSELL", FieldType::Char, 1, sim::kFieldKey), Field("PRICE", FieldType::Fixed, 9, sim::kFieldKey, 2),
        Field("QUANTITY", FieldType::Integer, 12)};
    if (O.ActTime) levels.push_back(Field("ACTIVATIONTIME", FieldType::Time, 6, sim::kFieldKey));
    if (O.SystemMyOrders) levels.push_back(Field("MYORDERS", FieldType::Integer, 9));
    d.Tables.push_back(mdtest::Table("EXT_ORDERBOOK", levels, 5));
    iface = mdtest::Load(d, 3);

    orders = Build("ORDERS");
    book = Build("EXT_ORDERBOOK");
    // The columns the terminal's configuration adds to the order book.
    if (O.TerminalColumns && !O.SystemMyOrders) {
      book->Columns()->Add(QStringLiteral("MYORDERS"), table::dtInteger);
      book->Columns()->Add(QStringLiteral("VOLUME"), table::dtInt64);
      book->Columns()->Add(QStringLiteral("VALUE"), table::dtDouble);
    }
    boards = Build("BOARDS");
    instrs = mdtest::AddTable(s.get(), "INSTRS", {{"INSTRID", table::dtAnsiString, 4}, {"INSTRTYPE", table::dtChar, 1}},
                              "INSTRID");
    secs = mdtest::AddSecurities(s.get());
    secs->Columns()->Add(QStringLiteral("BASEPRICE"), table::dtDouble);
    secs->Columns()->Add(QStringLiteral("INSTRID"), table::dtAnsiString)->SetLength(4);
    secs->Columns()->Add(QStringLiteral("INSTRTYPE"), QStringLiteral("INSTRS"), QStringLiteral("INSTRID"),
                         QStringLiteral("INSTRID"), QStringLiteral("INSTRTYPE"));
    iface->Tables()->FindMessage(QStringLiteral("SECURITIES"))->SetVyxTable(secs);
    iface->CreateTableAccessors(s.get());
    iface->CreateOrderBooks();
    Sec("TQBR", "SBER", "X", 1, 10);
  }
  ~Market() {
    iface.reset();
    SetIvraFacade(nullptr);
  }

  TVyxTable* Build(const char* Name) {
    TZarelMessage* m = iface->Tables()->FindMessage(QString::fromLatin1(Name));
    return marketdata::TStoreBuilder::CreateVyxTable(*m, m->Name(), m->Output(), s.get());
  }
  TOrderBooks& Books() { return *iface->OrderBooks(); }

  TVyxRecord* Sec(const char* Board, const char* Code, const char* QuoteBasis, double FaceValue, int Lot,
                  std::initializer_list<std::pair<const char*, rtl::Variant>> More = {}) {
    TVyxRecord* row = mdtest::AddRow(secs, {{"SECBOARD", Board}, {"SECCODE", Code}, {"QUOTEBASIS", QuoteBasis},
                                            {"FACEVALUE", FaceValue}, {"LOTSIZE", Lot}, {"FACEUNIT", "SUR"},
                                            {"CURRENCYID", "SUR"}, {"DECIMALS", 2}, {"MINSTEP", 0.01}});
    for (const auto& [name, value] : More) mdtest::SetValue(row, name, value);
    return row;
  }

  // An order as the decoding stores it: inserted, then reported.
  TVyxRecord* Insert(const char* Status, const char* Side, rtl::Variant Price, int64_t Balance,
                     std::initializer_list<std::pair<const char*, rtl::Variant>> More = {}, bool Report = true) {
    TVyxRecord* row = orders->NewRow(false);
    for (const auto& [name, value] :
         {std::pair<const char*, rtl::Variant>{"ORDERNO", ++lastOrder}, {"USERID", "TR1"}, {"STATUS", Status},
          {"BUYSELL", Side}, {"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"PRICE", Price}, {"BALANCE", Balance}})
      row->SetDataN(QString::fromLatin1(name), value);
    for (const auto& [name, value] : More) row->SetDataN(QString::fromLatin1(name), value);
    orders->Records()->Add(row);
    if (Report) Books().Update(true, row);
    return row;
  }
  // An order update as the decoding applies it: reported before it is posted.
  void Change(TVyxRecord* Row, std::initializer_list<std::pair<const char*, rtl::Variant>> Values) {
    Row->Edit();
    for (const auto& [name, value] : Values) Row->SetDataN(QString::fromLatin1(name), value);
    Books().Update(false, Row);
    Row->Post();
  }
  TVyxRecord* BookRow(const char* Side, double Price, rtl::TDateTime ActTime = 0, bool Report = true) {
    TVyxRecord* row = book->NewRow(false);
    row->SetDataN(QStringLiteral("SECBOARD"), "TQBR");
    row->SetDataN(QStringLiteral("SECCODE"), "SBER");
    row->SetDataN(QStringLiteral("BUYSELL"), Side);
    row->SetDataN(QStringLiteral("PRICE"), Price);
    row->SetDataN(QStringLiteral("QUANTITY"), 1000);
    if (ActTime != 0) row->SetDataN(QStringLiteral("ACTIVATIONTIME"), rtl::Variant::FromDate(ActTime));
    book->Records()->Add(row);
    if (Report) Books().FillOwnOrders(row);
    return row;
  }
  // (count, quantity) of a level, nullopt when there is none.
  std::optional<std::pair<int, int64_t>> Level(TOrderDirection Side, double Price, rtl::TDateTime ActTime = 0) {
    TOrderBook* b = Books().GetOrderBook(QStringLiteral("TQBR"), QStringLiteral("SBER"));
    if (!b) return std::nullopt;
    int index;
    if (!b->Queue(Side)->FindLevel(Price, ActTime, index)) return std::nullopt;
    return std::make_pair(b->Queue(Side)->GetLevel(index)->Num, b->Queue(Side)->GetLevel(index)->Qty);
  }
};

// "num/qty" of a book row's own columns, "-" for null.
QString Shown(TVyxRecord* Row) {
  auto text = [Row](const char* Name) {
    return Row->GetIsNullN(QString::fromLatin1(Name)) ? QStringLiteral("-") : table::AsString(Row, QString::fromLatin1(Name));
  };
  return text("MYORDERS") + "/" + text("VOLUME");
}

const rtl::TDateTime k1030 = rtl::EncodeTime(10, 30, 0, 0);

}  // namespace

// The sequence of order changes from the trader's day, each step checked
// against the level and the book row it touches.
TEST(OwnOrderBooks, CountsFollowTheOrders) {
  Market m;
  TVyxRecord* bid = m.BookRow("B", 100.5);
  TVyxRecord* waiting = m.BookRow("S", 101, k1030);
  TVyxRecord* ask = m.BookRow("S", 101);
  EXPECT_EQ(Shown(bid), "-/-");

  TVyxRecord* first = m.Insert("O", "B", 100.5, 10);
  TVyxRecord* second = m.Insert("O", "B", 100.5, 5);
  EXPECT_EQ(m.Level(odBuy, 100.5), std::make_pair(2, int64_t(15)));
  EXPECT_EQ(Shown(bid), "2/15");

  m.Change(first, {{"BALANCE", 4}});  // a partial fill changes only the quantity
  EXPECT_EQ(m.Level(odBuy, 100.5), std::make_pair(2, int64_t(9)));
  m.Change(second, {{"STATUS", "M"}, {"BALANCE", 0}});  // matched completely
  EXPECT_EQ(m.Level(odBuy, 100.5), std::make_pair(1, int64_t(4)));
  EXPECT_EQ(Shown(bid), "1/4");
  m.Change(first, {{"STATUS", "W"}});  // withdrawn: the level goes, the row shows nothing
  EXPECT_EQ(m.Level(odBuy, 100.5), std::nullopt);
  EXPECT_EQ(Shown(bid), "-/-");

  // Waiting for 10:30 it counts at (price, 10:30); once active at (price, 0).
  TVyxRecord* stop = m.Insert("T", "S", 101, 7, {{"ACTIVATIONTIME", rtl::Variant::FromDate(k1030)}});
  EXPECT_EQ(m.Level(odSell, 101, k1030), std::make_pair(1, int64_t(7)));
  EXPECT_EQ(Shown(waiting), "1/7");
  EXPECT_EQ(Shown(ask), "-/-");
  m.Change(stop, {{"STATUS", "O"}});
  EXPECT_EQ(m.Level(odSell, 101, k1030), std::nullopt);
  EXPECT_EQ(m.Level(odSell, 101), std::make_pair(1, int64_t(7)));
  EXPECT_EQ(Shown(waiting), "-/-");
  EXPECT_EQ(Shown(ask), "1/7");
  // Withdrawn while waiting: out of its waiting level, nowhere else.
  TVyxRecord* later = m.Insert("T", "S", 101, 3, {{"ACTIVATIONTIME", rtl::Variant::FromDate(k1030)}});
  m.Change(later, {{"STATUS", "W"}});
  EXPECT_EQ(m.Level(odSell, 101, k1030), std::nullopt);
  EXPECT_EQ(m.Level(odSell, 101), std::make_pair(1, int64_t(7)));
}

// What is not counted: inactive new orders, other sides, null prices,
// updates of orders that were not active, and other users' orders once
// the books count one user's.
TEST(OwnOrderBooks, IgnoredOrders) {
  struct Case {
    const char* Name;
    const char* Status;
    const char* Side;
    rtl::Variant Price;
    const char* User;
  };
  const Case cases[] = {
      {"matched when first seen", "M", "B", 100.0, "TR1"},
      {"entered, not yet active", "E", "B", 100.0, "TR1"},
      {"no side", "O", "X", 100.0, "TR1"},
      {"no price", "O", "B", rtl::Variant::Null(), "TR1"},
      {"another user of the firm", "O", "B", 100.0, "TR2"},
      {"the user id differs in case", "O", "B", 100.0, "tr1"},
  };
  for (const Case& c : cases) {
    Market m;
    m.Books().SetUserID(QStringLiteral("TR1"));
    TVyxRecord* bid = m.BookRow("B", 100);
    m.Insert(c.Status, c.Side, c.Price, 10, {{"USERID", c.User}});
    EXPECT_EQ(m.Level(odBuy, 100), std::nullopt) << c.Name;
    EXPECT_EQ(Shown(bid), "-/-") << c.Name;
  }
  // An order that was inactive is not counted by its later updates.
  Market m;
  TVyxRecord* entered = m.Insert("E", "B", 100.0, 10);
  m.Change(entered, {{"STATUS", "O"}});
  EXPECT_EQ(m.Level(odBuy, 100), std::nullopt);
}

TEST(OwnOrderBooks, LevelsDescendByPriceThenActivationTime) {
  Market m;
  const rtl::TDateTime k11 = rtl::EncodeTime(11, 0, 0, 0);
  for (const char* side : {"B", "S"}) {
    m.Insert("O", side, 100.0, 1);
    m.Insert("T", side, 100.0, 2, {{"ACTIVATIONTIME", rtl::Variant::FromDate(k1030)}});
    m.Insert("O", side, 101.0, 3);
    m.Insert("T", side, 100.0, 4, {{"ACTIVATIONTIME", rtl::Variant::FromDate(k11)}});
    m.Insert("O", side, 99.5, 5);
  }
  TOrderBook* b = m.Books().GetOrderBook(QStringLiteral("TQBR"), QStringLiteral("SBER"));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(m.Books().Count(), 1);
  for (TOrderQueue* q : {b->BuyOrders(), b->SellOrders()}) {
    QStringList keys;
    for (int i = 0; i < q->Count(); ++i)
      keys << QStringLiteral("%1@%2").arg(q->GetLevel(i)->Price).arg(q->GetLevel(i)->Qty);
    EXPECT_EQ(keys, QStringList({"101@3", "100@4", "100@2", "100@1", "99.5@5"})) << int(q->BuySell());
  }
}

// A book row that arrives after the orders shows their totals at once; one
// at a price without own orders keeps what it holds.
TEST(OwnOrderBooks, BookRowsArrivingLater) {
  Market m;
  m.Insert("O", "B", 100.5, 10);
  m.Insert("T", "B", 100.5, 4, {{"ACTIVATIONTIME", rtl::Variant::FromDate(k1030)}});
  EXPECT_EQ(Shown(m.BookRow("B", 100.5)), "1/10");
  EXPECT_EQ(Shown(m.BookRow("B", 100.5, k1030)), "1/4");
  EXPECT_EQ(Shown(m.BookRow("S", 100.5)), "-/-");  // the other side
  TVyxRecord* other = m.BookRow("B", 99, 0, false);
  mdtest::SetValue(other, "MYORDERS", 5);
  m.Books().FillOwnOrders(other);
  EXPECT_EQ(Shown(other), "5/-");
  // A book row updated by the decoding is written in its owner's edit.
  TVyxRecord* row = m.book->Records()->GetRecord(0);
  row->Edit();
  row->SetDataN(QStringLiteral("QUANTITY"), 7);
  m.Books().FillOwnOrders(row);
  EXPECT_EQ(row->State(), table::rsEditing);
  row->Post();
  EXPECT_EQ(Shown(row), "1/10");
}

// The value shown beside a level, for the kinds of security and board.
TEST(OwnOrderBooks, LevelValue) {
  struct Case {
    const char* Name;
    const char* QuoteBasis;
    double FaceValue;
    int Lot;
    const char* InstrType;
    double BasePrice;
    uint32_t BoardMethods;
    std::optional<double> Expect;
  };
  const Case cases[] = {
      {"a share: lots x price x lot size", "X", 1, 10, "S", 0, 0, 12 * 100.5 * 10},
      {"a bond in percent of its face value", "F", 1000, 1, "B", 0, 0, 12 * 1000 * 100.5 / 100},
      {"an amount quote divided by the face value", "A", 50, 2, "S", 0, 0, 12 * 100.5 / 50 * 2},
      {"a warrant at its base price", "X", 1, 10, "W", 3.333, 0, 12 * 3.333 * 10},
      {"type Z at its face value", "X", 25, 1, "Z", 0, 0, 12 * 25.0},
      {"a futures shows no value", "X", 1, 10, "F", 0, 0, std::nullopt},
      {"a board that counts the repo value", "X", 1, 10, "S", 0, 1u << 20, 77.77},
  };
  for (const Case& c : cases) {
    Market m;
    mdtest::AddRow(m.boards, {{"BOARDID", "TQBR"}, {"ORDERMETHODS", int64_t(c.BoardMethods)}});
    mdtest::AddRow(m.instrs, {{"INSTRID", "I"}, {"INSTRTYPE", c.InstrType}});
    TVyxRecord* sec = m.secs->Records()->GetRecord(0);
    mdtest::SetValue(sec, "QUOTEBASIS", c.QuoteBasis);
    mdtest::SetValue(sec, "FACEVALUE", c.FaceValue);
    mdtest::SetValue(sec, "LOTSIZE", c.Lot);
    mdtest::SetValue(sec, "BASEPRICE", c.BasePrice);
    mdtest::SetValue(sec, "INSTRID", "I");
    TVyxRecord* bid = m.BookRow("B", 100.5);
    m.Insert("O", "B", 100.5, 12, {{"REPOVALUEBALANCE", 77.77}});
    if (c.Expect) {
      ASSERT_FALSE(bid->GetIsNullN(QStringLiteral("VALUE"))) << c.Name;
      EXPECT_NEAR(table::AsDouble(bid, QStringLiteral("VALUE")), *c.Expect, 0.005) << c.Name;
    } else {
      EXPECT_TRUE(bid->GetIsNullN(QStringLiteral("VALUE"))) << c.Name;
    }
    EXPECT_EQ(Shown(bid), "1/12") << c.Name;
  }
}

TEST(OwnOrderBooks, UserIdChangesOnlyWhileEmpty) {
  Market m;
  m.Books().SetUserID(QStringLiteral("TR1"));
  m.Books().SetUserID(QStringLiteral("TR2"));
  EXPECT_EQ(m.Books().UserID(), QStringLiteral("TR2"));
  m.Insert("O", "B", 100.0, 1, {{"USERID", "TR2"}});
  m.Books().SetUserID(QStringLiteral("TR2"));  // the same value changes nothing
  try {
    m.Books().SetUserID(QStringLiteral("TR1"));
    ADD_FAILURE() << "no error";
  } catch (const rtl::Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Cannot change USERID in not empty TOrderBooks"));
  }
  EXPECT_EQ(m.Books().UserID(), QStringLiteral("TR2"));
}

// Order data that contradicts the books is reported with its text, does not
// stop the caller, and leaves the security counted again from the orders.
TEST(OwnOrderBooks, ContradictingOrderDataRebuildsTheSecurity) {
  struct Case {
    const char* Name;
    std::function<void(Market&)> Run;
    const char* Message;  // the start of the report
    std::pair<int, int64_t> Expect;  // the buy level at 100 afterwards
  };
  const Case cases[] = {
      {"an update of an order never counted",
       [](Market& m) {
         m.Insert("O", "B", 100.0, 10);
         TVyxRecord* missed = m.Insert("O", "B", 100.0, 6, {}, false);
         m.Change(missed, {{"STATUS", "M"}, {"BALANCE", 0}});
         m.Change(m.orders->Records()->GetRecord(0), {{"BALANCE", 8}});  // the rest still applies
       },
       "Num-qty mismatch updating TOrderQueue: UPDATE(O->M) BUY TQBRSBER, price=100", {1, 8}},
      {"a new level from an update",
       [](Market& m) {
         TVyxRecord* missed = m.Insert("O", "B", 100.0, 6, {}, false);
         m.Change(missed, {{"BALANCE", 2}});
       },
       "Negative number adding to TOrderQueue: UPDATE(O->O) BUY TQBRSBER, price=100", {1, 2}},
      {"a new order without a balance",
       [](Market& m) { m.Insert("O", "B", 100.0, 0); },
       "Num-Qty mismatch adding to TOrderQueue: INSERT(O->O) BUY TQBRSBER, price=100", {1, 0}},
  };
  for (const Case& c : cases) {
    Market m;
    TVyxRecord* bid = m.BookRow("B", 100);
    QStringList reports;
    m.Books().SetOnInconsistency([&reports](const QString& Text) { reports << Text; });
    EXPECT_NO_THROW(c.Run(m)) << c.Name;
    ASSERT_EQ(reports.size(), 1) << c.Name;
    EXPECT_TRUE(reports[0].startsWith(QString::fromLatin1(c.Message))) << c.Name << ": " << reports[0].toStdString();
    EXPECT_EQ(m.Level(odBuy, 100), c.Expect) << c.Name;
    EXPECT_EQ(Shown(bid), QStringLiteral("%1/%2").arg(c.Expect.first).arg(c.Expect.second)) << c.Name;
  }
}

// Leaving the waiting state takes the order out of the level it was counted
// at even when its activation time carries a date.
TEST(OwnOrderBooks, LeavingTheWaitingStateWithADatedActivationTime) {
  Market m;
  mdtest::Store s;
  TVyxTable* orders = mdtest::AddTable(s.get(), "ORDERS",
                                       {{"ORDERNO", table::dtInteger}, {"USERID", table::dtAnsiString, 12},
                                        {"STATUS", table::dtChar, 1}, {"BUYSELL", table::dtChar, 1},
                                        {"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                                        {"PRICE", table::dtDouble}, {"BALANCE", table::dtInt64},
                                        {"ACTIVATIONTIME", table::dtDateTime}},
                                       "ORDERNO");
  TOrderBooks books(m.iface.get(), m.secs, orders, m.book);
  QStringList reports;
  books.SetOnInconsistency([&reports](const QString& Text) { reports << Text; });
  TVyxRecord* row = mdtest::AddRow(orders, {{"ORDERNO", 1}, {"USERID", "TR1"}, {"STATUS", "T"}, {"BUYSELL", "S"},
                                            {"SECBOARD", "TQBR"}, {"SECCODE", "SBER"}, {"PRICE", 101.0},
                                            {"BALANCE", 7},
                                            {"ACTIVATIONTIME", rtl::Variant::FromDate(rtl::EncodeDate(2026, 12, 17) + k1030)}});
  books.Update(true, row);
  row->Edit();
  row->SetDataN(QStringLiteral("STATUS"), "O");
  books.Update(false, row);
  row->Post();
  EXPECT_TRUE(reports.isEmpty()) << reports.join("; ").toStdString();
  TOrderQueue* sells = books.GetOrderBook(QStringLiteral("TQBR"), QStringLiteral("SBER"))->SellOrders();
  ASSERT_EQ(sells->Count(), 1);
  EXPECT_EQ(sells->GetLevel(0)->ActTime, 0.0);
  EXPECT_EQ(sells->GetLevel(0)->Num, 1);
  EXPECT_EQ(sells->GetLevel(0)->Qty, 7);
}

TEST(OwnOrderBooks, WithoutOptionalColumns) {
  Market m(Options{false, false});
  TVyxRecord* bid = m.BookRow("B", 100);
  TVyxRecord* order = m.Insert("T", "B", 100.0, 3);  // waiting, but no activation time to wait for
  EXPECT_EQ(Shown(bid), "1/3");
  m.Change(order, {{"STATUS", "O"}});
  EXPECT_EQ(Shown(bid), "1/3");
}

TEST(OwnOrderBooks, MissingRequiredColumnIsRefused) {
  Market m;
  mdtest::Store s;
  TVyxTable* orders = mdtest::AddTable(s.get(), "ORDERS", {{"USERID", table::dtAnsiString, 12}});
  EXPECT_THROW(TOrderBooks(m.iface.get(), m.secs, orders, m.book), rtl::Exception);
}

namespace {

const char* const kRoles = R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="Viewer"/></Roles>
  <Groups><Group Id="Traders"><Role Id="Trader"/></Group></Groups><Actions/></RolePerms>)";

// The process's access manager with roles loaded and a user role; forgotten
// again afterwards.
struct Role {
  explicit Role(const char* Name) {
    rtl::XmlDocument doc;
    doc.LoadFromText(QString::fromLatin1(kRoles));
    foundation::AccessManager().LoadFromXML(&doc);
    if (*Name) foundation::AccessManager().SetupUserRole(1, 0, QString::fromLatin1(Name));
  }
  ~Role() {
    rtl::XmlDocument doc;
    doc.LoadFromText(QStringLiteral("<RolePerms><Roles/><Groups/><Actions/></RolePerms>"));
    foundation::AccessManager().LoadFromXML(&doc);
  }
};

}  // namespace

TEST(OwnOrderBooks, SwitchedOnForTradersOnly) {
  struct Case {
    const char* Role;
    Options Market;
    bool Built;
  };
  const Case cases[] = {
      {"", {}, false},
      {"Viewer", {}, false},
      {"Trader", {}, true},
      {"Trader", {true, true, false, false}, false},  // no MYORDERS column
      {"Trader", {true, true, true, true}, false},    // the trading system's own MYORDERS
  };
  QTemporaryDir folder;
  foundation::THBDefaultSettingsManager settings(false);
  settings.SetFolder(folder.path());
  foundation::OnGetSettings = [&settings] { return &settings; };
  rtl::ScopeGuard uninstall([] { foundation::OnGetSettings = nullptr; });
  for (const Case& c : cases) {
    Role role(c.Role);
    Market m(c.Market);
    TZarelMessage* orders = m.iface->OrdersTable();
    m.iface->UserTypeKnown();
    EXPECT_EQ(m.iface->BuildOwnOrderBook(), c.Built) << c.Role;
    EXPECT_EQ(orders->Observers().size(), c.Built ? 1u : 0u) << c.Role;
    if (!c.Built) continue;
    EXPECT_TRUE(m.Books().UserID().isEmpty());
    // The observers take inserts once stored, updates before they are posted.
    TVyxRecord* bid = m.BookRow("B", 100, 0, false);
    m.iface->OrderBookTable()->NotifyObservers(bid, urInsert, umBefore, 0);
    TVyxRecord* row = m.Insert("O", "B", 100.0, 4, {}, false);
    orders->NotifyObservers(row, urInsert, umBefore, 0);
    EXPECT_EQ(Shown(bid), "-/-");
    orders->NotifyObservers(row, urInsert, umAfter, 0);
    EXPECT_EQ(Shown(bid), "1/4");
    row->Edit();
    row->SetDataN(QStringLiteral("BALANCE"), 1);
    orders->NotifyObservers(row, urUpdate, umBefore, 0);
    row->Post();
    orders->NotifyObservers(row, urUpdate, umAfter, 0);
    EXPECT_EQ(Shown(bid), "1/1");
    // The book's notifications are held until the packet is done.
    EXPECT_EQ(m.iface->FreezedTables(), std::vector<TVyxTable*>{m.book});
    m.iface->UnlockTables();
    TVyxRecord* ask = m.BookRow("S", 100, 0, false);
    m.Insert("O", "S", 100.0, 2);
    mdtest::SetValue(ask, "QUANTITY", 5);  // not yet shown: the notification shows it
    ask->Edit();
    ask->SetDataN(QStringLiteral("QUANTITY"), 6);
    m.iface->OrderBookTable()->NotifyObservers(ask, urUpdate, umBefore, 0);
    ask->Post();
    EXPECT_EQ(Shown(ask), "1/2");
  }
}

TEST(OwnOrderBooks, PerUserWithTheProfileOption) {
  QTemporaryDir folder;
  foundation::THBDefaultSettingsManager settings(false);
  settings.SetFolder(folder.path());
  foundation::OnGetSettings = [&settings] { return &settings; };
  rtl::ScopeGuard uninstall([] { foundation::OnGetSettings = nullptr; });
  settings.SetUserID(QStringLiteral("TR1"));
  settings.TypedProfile()->MyOrderbookPerUser = true;
  Role role("Trader");
  Market m;
  m.iface->UserTypeKnown();
  ASSERT_TRUE(m.iface->BuildOwnOrderBook());
  EXPECT_EQ(m.Books().UserID(), QStringLiteral("TR1"));
  TVyxRecord* bid = m.BookRow("B", 100);
  m.Insert("O", "B", 100.0, 4, {{"USERID", "TR2"}});
  m.Insert("O", "B", 100.0, 3);
  EXPECT_EQ(Shown(bid), "1/3");
  // At disconnect the books go with the rest of the session.
  m.iface->Reset();
  EXPECT_EQ(m.iface->OrderBooks(), nullptr);
}

// The books follow the orders as the decoder stores them: a new order is
// counted once its row is stored, a changed balance before the change is
// posted, and the order book's notifications wait for the end of the packet.
TEST(OwnOrderBooks, FollowTheOrdersTheDecoderStores) {
  QTemporaryDir folder;
  foundation::THBDefaultSettingsManager settings(false);
  settings.SetFolder(folder.path());
  foundation::OnGetSettings = [&settings] { return &settings; };
  rtl::ScopeGuard uninstall([] { foundation::OnGetSettings = nullptr; });
  Role role("Trader");
  Market m;
  m.iface->UserTypeKnown();
  ASSERT_TRUE(m.iface->BuildOwnOrderBook());
  TVyxRecord* bid = m.BookRow("B", 100);
  TZarelMessage* orders = m.iface->OrdersTable();
  const auto feed = [&](const std::string& Row) {
    const std::string block = mdtest::Block({Row});
    const char* cursor = block.data();
    marketdata::TDataDecoder::ParseData(orders, cursor, block.data() + block.size(), 0);
    m.iface->UnlockTables();
  };
  using mdtest::Pad;
  using mdtest::PadLeft;
  // ORDERNO, USERID, STATUS, BUYSELL, SECBOARD, SECCODE, PRICE, BALANCE,
  // ACTIVATIONTIME, REPOVALUEBALANCE.
  feed(sim::EncodeRawRow({}, PadLeft("7", 12) + Pad("TR1", 12) + "O" + "B" + "TQBR" + Pad("SBER", 12) +
                                 "000010000" + PadLeft("4", 12) + "000000" + PadLeft("0", 16)));
  EXPECT_EQ(Shown(bid), "1/4");
  feed(sim::EncodeRawRow({0, 7}, PadLeft("7", 12) + PadLeft("1", 12)));
  EXPECT_EQ(Shown(bid), "1/1");
  feed(sim::EncodeRawRow({0, 2}, PadLeft("7", 12) + "W"));
  EXPECT_EQ(Shown(bid), "-/-");
}

}  // namespace own_orderbooks_test
