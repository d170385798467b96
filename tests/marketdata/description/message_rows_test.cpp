// The rows descriptions keep outside the decoding: unique securities, cached
// securities, the value-set flag, the board filter, the single-board test and
// the row for all exchanges. A small market is loaded from its description and
// bound to tables made here.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "marketdata/description/fields.h"
#include "marketdata/description/interface_buffer.h"
#include "marketdata/description/message.h"
#include "marketdata/reference/security_attributes.h"
#include "marketdata/valuesets/value_sets.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace message_rows_test {

using namespace marketdata;
using sim::FieldType;

namespace {

constexpr int kKey = sim::kFieldKey;
// The security code belongs to the row key as well, so its fields carry both flags.
constexpr int kSecCode = sim::kFieldKey | sim::kFieldSecCode;

// Builds a loaded interface with an in-memory table behind each of its five tables. The accessors
// below pick tables by index, so the push_back order must match them. The interface receives the
// addresses of sets and attributes, which is why those members are declared before it and
// destroyed after it.
struct Market {
  explicit Market(table::TVyxMarketTypes Types = {table::mktEquities}) {
    sim::InterfaceDef d;
    d.Tables.push_back(mdtest::Table(
        "SECURITIES", {mdtest::Field("SECBOARD", FieldType::Char, 4, kKey), mdtest::Field("SECCODE", FieldType::Char, 12, kSecCode),
                       mdtest::Field("SHORTNAME", FieldType::Char, 10), mdtest::Field("FOSECTYPEID", FieldType::Char, 4),
                       mdtest::Field("DECIMALS", FieldType::Integer, 2), mdtest::Field("LOTDIVIDER", FieldType::Integer, 5),
                       mdtest::Field("MINSTEP", FieldType::Fixed, 10, 0, 4)}));
    d.Tables.push_back(mdtest::Table("BOARDS", {mdtest::Field("BOARDID", FieldType::Char, 4, kKey),
                                                mdtest::Field("ORDERMETHODS", FieldType::Integer, 9)}));
    d.Tables.push_back(mdtest::Table("SECUNIQ", {mdtest::Field("SECCODE", FieldType::Char, 12, kSecCode),
                                                 mdtest::Field("SHORTNAME", FieldType::Char, 10)}));
    d.Tables.push_back(mdtest::Table("FIRM_HOLDING_TOTAL", {mdtest::Field("SECCODE", FieldType::Char, 12, kSecCode)}));
    d.Tables.push_back(mdtest::Table("EXCHANGES", {mdtest::Field("EXCHANGE", FieldType::Char, 4, kKey),
                                                   mdtest::Field("EXCHANGENAME", FieldType::Char, 30)}));
    iface = std::make_unique<TZarelIface>(nullptr, &sets, &attributes, QStringList());
    const std::string bytes = mdtest::Encode(d, 3);
    TZynBuf buf(bytes.data(), int64_t(bytes.size()));
    iface->LoadFromBuf(buf, 3);
    iface->SetMarketType(Types);
    // The counter gives each store a name of its own, MessageRows1, MessageRows2 and so on,
    // however many markets the tests create.
    static std::atomic<int> stores{0};
    store.reset(new table::TVyxStore(QStringLiteral("MessageRows%1").arg(++stores)));
    // Binding comes before the SYS_ columns are added, so the field columns stand first in each
    // table. AddBoard and AddSec insert values by position and depend on that.
    for (int i = 0; i < iface->Tables()->Count(); ++i) Bind(iface->Tables()->GetMessage(i));
    Secs()->SetValueSetFlagColumn(Secs()->VyxTable()->Columns()->Add(QStringLiteral("SYS_INVALUESET"), table::dtBoolean));
    Holdings()->SetValueSetFlagColumn(
        Holdings()->VyxTable()->Columns()->Add(QStringLiteral("SYS_INVALUESET"), table::dtBoolean));
    // This becomes the third column of BOARDS, after BOARDID and ORDERMETHODS, which is where
    // AddBoard puts its Chosen value.
    Boards()->VyxTable()->Columns()->Add(QStringLiteral("SYS_USERSTATUS"), table::dtBoolean);
    Secs()->VyxTable()->Columns()->Add(QStringLiteral("SYS_USERSTATUS"), table::dtBoolean);
    iface->SetSecUniqTable(Uniq());
    // SECUNIQ takes its rows from SECURITIES. The base fields linked below tell which column of
    // the securities row each of its own fields gets its value from.
    Uniq()->SetBaseTable(Secs());
    for (const char* name : {"SECCODE", "SHORTNAME"})
      Uniq()->Output()->FindField(QString::fromLatin1(name))
          ->SetBaseField(Secs()->Output()->FindField(QString::fromLatin1(name)));
  }

  // A table with a column per output field, keyed by the key fields.
  void Bind(TZarelMessage* Message) {
    // The in-memory table takes the message's name and each column takes its field's name, type
    // and size. The column is also handed back to the field, so the description and the table
    // point at each other.
    table::TVyxTable* t = store->Tables()->Add(Message->Name());
    Message->SetVyxTable(t);
    QStringList key;
    for (int i = 0; i < Message->Output()->Count(); ++i) {
      TZarelField* f = Message->Output()->GetField(i);
      table::TVyxColumn* c = t->Columns()->Add(f->Name(), f->VyxDataType());
      c->SetLength(f->Size());
      f->SetVyxColumn(c);
      if (f->Flags().Contains(mffKey)) key << f->Name();
    }
    // For SECURITIES the key comes out as "SECBOARD,SECCODE", so one code may stand on several
    // boards. For SECUNIQ it is SECCODE alone.
    t->SetPrimaryKey(key.join(QLatin1Char(',')));
  }

  TZarelMessage* Secs() const { return iface->Tables()->GetMessage(0); }
  TZarelMessage* Boards() const { return iface->Tables()->GetMessage(1); }
  TZarelMessage* Uniq() const { return iface->Tables()->GetMessage(2); }
  TZarelMessage* Holdings() const { return iface->Tables()->GetMessage(3); }
  TZarelMessage* Exchanges() const { return iface->Tables()->GetMessage(4); }

  // Values go in column order: board, order methods, then the chosen mark in SYS_USERSTATUS.
  void AddBoard(const char* Id, bool Chosen, int Methods = 0) {
    Boards()->VyxTable()->Insert({QString::fromLatin1(Id), Methods, Chosen});
  }
  // Seven values fill the seven described columns, and the two SYS_ columns after them are left
  // unset. Variants that are not given stay null, which the tests use for missing decimals,
  // divider or step. The short name is made from the code, so SBER gets N_SBER.
  table::TVyxRecord* AddSec(const char* Board, const char* Code, rtl::Variant Decimals = {}, rtl::Variant LotDivider = {},
                            rtl::Variant MinStep = {}, const char* SecType = "") {
    return Secs()->VyxTable()->Insert({QString::fromLatin1(Board), QString::fromLatin1(Code),
                                       QStringLiteral("N_") + QString::fromLatin1(Code), QString::fromLatin1(SecType),
                                       Decimals, LotDivider, MinStep});
  }
  // Rows of a table as "value|value;..." over the named columns.
  static QString Rows(table::TVyxTable* Table, std::initializer_list<const char*> Columns) {
    // Rows come out in record order, so expected texts depend on the order of insertion. A null is
    // written as "null" to keep it apart from an empty string, which leaves nothing between the
    // separators.
    QStringList rows;
    for (int i = 0; i < Table->Records()->Count(); ++i) {
      QStringList values;
      for (const char* c : Columns) {
        table::TVyxRecord* r = Table->Records()->GetRecord(i);
        values << (r->GetIsNullN(QString::fromLatin1(c)) ? QStringLiteral("null")
                                                          : table::AsString(r, QString::fromLatin1(c)));
      }
      rows << values.join(QLatin1Char('|'));
    }
    return rows.join(QLatin1Char(';'));
  }

  TValueSets sets;
  TSecurityAttributeList attributes;
  std::unique_ptr<TZarelIface> iface;
  table::VyxPtr<table::TVyxStore> store;
};

// Records what observers are told.
void Watch(TZarelMessage* Message, QStringList& Log) {
  // The callback holds Log by reference, so the list must still exist whenever a watched row
  // changes. One entry reads, for example, "SECUNIQ insert before SBER 0", with the mask last. The
  // mask is a number and goes in through a second arg call, after the texts.
  Message->AppendObserver(rtl::Ref<IMessageObserver>(new TMessageObserver(
      [&Log](TZarelMessage* Sender, table::TVyxRecord* Row, TUpdateReason Reason, TUpdateMoment Moment, uint32_t Mask) {
        Log << QStringLiteral("%1 %2%3 %4 %5")
                   .arg(Sender->Name(), Reason == urInsert ? QStringLiteral("insert") : QStringLiteral("update"),
                        Moment == umBefore ? QStringLiteral(" before") : QStringLiteral(" after"),
                        table::AsString(Row, QStringLiteral("SECCODE")))
                   .arg(Mask);
      },
      true)));
}

TEST(SecUniqRows, EachCodeIsAddedOnceWithTheBaseRowsValues) {
  Market m;
  QStringList log;
  Watch(m.Uniq(), log);
  table::TVyxRecord* sber = m.AddSec("TQBR", "SBER");
  EXPECT_TRUE(m.Uniq()->AddSecUniqRecord(sber, false));
  // The same code on another board is a different securities row but no new unique security, so
  // the call reports false.
  EXPECT_FALSE(m.Uniq()->AddSecUniqRecord(m.AddSec("EQOB", "SBER"), false));
  // This row gets a board and no code, which leaves nothing to key a unique security by.
  table::VyxPtr<table::TVyxRecord> noCode(m.Secs()->VyxTable()->NewRow(false));
  noCode->SetDataN(QStringLiteral("SECBOARD"), QStringLiteral("TQBR"));
  EXPECT_FALSE(m.Uniq()->AddSecUniqRecord(noCode.get(), false));
  EXPECT_EQ(Market::Rows(m.Uniq()->VyxTable(), {"SECCODE", "SHORTNAME"}), QStringLiteral("SBER|N_SBER"));
  // AddSec left DECIMALS null, so the 2 cannot have been copied from that column of the base row.
  EXPECT_EQ(m.Uniq()->VyxTable()->Records()->GetRecord(0)->Decimals(), 2);
  // Three calls leave just two notices, the pair around the single insert. Refused rows are not
  // announced.
  EXPECT_EQ(log, QStringList({QStringLiteral("SECUNIQ insert before SBER 0"), QStringLiteral("SECUNIQ insert after SBER 0")}));
  // Without its base table the unique-securities table takes nothing.
  m.Uniq()->SetBaseTable(nullptr);
  // GAZP is a new code, so the refusal can come only from the missing base table and not from a
  // duplicate.
  EXPECT_FALSE(m.Uniq()->AddSecUniqRecord(m.AddSec("TQBR", "GAZP"), false));
}

TEST(SecUniqRows, CachedSecuritiesFillTheUniqueTableAndTheAttributes) {
  Market m;
  // The boards differ in their method bits and in being chosen, and both decide where the
  // minimum-step decimals come from. TQBR and TQOB carry different bits, yet both lead to the
  // step.
  m.AddBoard("TQBR", true, 1 << 20);  // minimum-step decimals come from the step
  m.AddBoard("TQOB", true, 1 << 21);
  m.AddBoard("EQOB", true);
  m.AddBoard("OFFB", false, 1 << 20);  // not chosen: its methods do not count
  // Inputs come first, then the attributes expected for that board and code. With a board that
  // asks for it, a step of 0.05 gives 2 decimals, 0.5 gives 1 and 0.0 gives 0. GAZP has a step of
  // 0.001 but its board is not chosen, so its own 1 decimal is used and not 3.
  struct Case {
    const char* board;
    const char* code;
    rtl::Variant decimals, lotDivider, minStep;
    int expectDecimals, expectLotDivider, expectMinStepDecimals;
  } cases[] = {
      {"TQBR", "SBER", 2, 10, 0.05, 2, 10, 2},
      {"TQOB", "BOND", 4, {}, 0.5, 4, 1, 1},
      {"TQBR", "ZERO", 3, 1, 0.0, 3, 1, 0},
      {"EQOB", "SBER", 3, {}, 0.05, 3, 1, 3},  // the board does not ask: the security's decimals
      {"OFFB", "GAZP", 1, {}, 0.001, 1, 1, 1},
      {"EQOB", "NONE", {}, {}, {}, 0, 1, 0},  // defaults
  };
  for (const Case& c : cases) m.AddSec(c.board, c.code, c.decimals, c.lotDivider, c.minStep);
  m.sets.Add(std::make_unique<TValueSet>(vstSecs, QStringLiteral("S"), QStringLiteral("SECURITIES"),
                                         QStringLiteral("SECCODE"), QString(), QString(), QString(), true));
  for (const char* board : {"TQBR", "EQOB"})
    m.sets.GetSet(vstSecs)->EnsureList(QString::fromLatin1(board))->Include(QStringLiteral("SBER"));
  // Market adds this flag column to SECURITIES and FIRM_HOLDING_TOTAL only, so the test that wants
  // it in SECUNIQ adds it here.
  m.Uniq()->SetValueSetFlagColumn(m.Uniq()->VyxTable()->Columns()->Add(QStringLiteral("SYS_INVALUESET"), table::dtBoolean));

  // The securities' flags fill the whole list the unique table is checked against.
  m.Secs()->UpdateValueSetFlag(nullptr);
  m.Secs()->OnCachedSecsLoaded();

  // Six securities give five rows, since SBER is listed on two boards. ZERO and NONE are null
  // because the lists of TQBR and EQOB hold only SBER. BOND and GAZP are on boards without a list,
  // which lets them in.
  EXPECT_EQ(Market::Rows(m.Uniq()->VyxTable(), {"SECCODE", "SYS_INVALUESET"}),
            QStringLiteral("SBER|True;BOND|True;ZERO|null;GAZP|True;NONE|null"));
  for (const Case& c : cases) {
    // Attributes are kept by board and code together, so the two SBER rows stay apart: 2, 10 and 2
    // on TQBR against 3, 1 and 3 on EQOB.
    PSecurityAttributes a = m.iface->GetSecurityAttributes(QString::fromLatin1(c.board), QString::fromLatin1(c.code));
    ASSERT_NE(a, nullptr) << c.board << c.code;
    EXPECT_EQ(a->Props.Decimals, c.expectDecimals) << c.board << c.code;
    EXPECT_EQ(a->Props.LotDivider, c.expectLotDivider) << c.board << c.code;
    EXPECT_EQ(a->Props.MinStepDecimals, c.expectMinStepDecimals) << c.board << c.code;
  }
  // The current security is left at the last row processed, NONE on EQOB. The twenty bytes start
  // at the board and run on into the code: four for the board, then the code padded with blanks,
  // with no terminating zero.
  const TZarelSecurity& last = m.Secs()->CurrentSecurity();
  EXPECT_EQ(QByteArray(last.SecBoard, 20), QByteArray("EQOBNONE").leftJustified(20, ' '));
}

TEST(ValueSetFlag, RowsOfTheBoardsListOrOfTheWholeList) {
  Market m;
  m.sets.Add(std::make_unique<TValueSet>(vstSecs, QStringLiteral("S"), QStringLiteral("SECURITIES"),
                                         QStringLiteral("SECCODE"), QString(), QString(), QString(), true));
  TValueSet* set = m.sets.GetSet(vstSecs);
  // The three boards cover the three ways to decide: TQBR has a list of what is in, EQOB has a
  // list of what is out, and SMAL has no list.
  set->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("SBER"));
  TValueList* excluded = set->EnsureList(QStringLiteral("EQOB"));
  excluded->SetExcludeMode(true);
  excluded->Exclude(QStringLiteral("GAZP"));
  for (auto [board, code] : {std::pair{"TQBR", "SBER"}, {"TQBR", "GAZP"}, {"EQOB", "GAZP"}, {"EQOB", "LKOH"},
                             {"SMAL", "MTSS"}})
    m.AddSec(board, code);
  // SBER, GAZP and LKOH also occur among the securities. YNDX does not, so nothing can have put it
  // into the whole list.
  for (const char* code : {"SBER", "GAZP", "LKOH", "YNDX"})
    m.Holdings()->VyxTable()->Insert({QString::fromLatin1(code)});

  m.Secs()->UpdateValueSetFlag(nullptr);
  // A board without a list has every security in the set; false is kept as null.
  EXPECT_EQ(Market::Rows(m.Secs()->VyxTable(), {"SECCODE", "SYS_INVALUESET"}),
            QStringLiteral("SBER|True;GAZP|null;GAZP|null;LKOH|True;MTSS|True"));
  // Holdings have no board: the whole list the securities filled decides.
  m.Holdings()->UpdateValueSetFlag(nullptr);
  // GAZP is out on both of its boards and so never reached the whole list. SBER and LKOH each got
  // in through one board.
  EXPECT_EQ(Market::Rows(m.Holdings()->VyxTable(), {"SECCODE", "SYS_INVALUESET"}),
            QStringLiteral("SBER|True;GAZP|null;LKOH|True;YNDX|null"));

  // A change of the set turns a flag back to null; one row at a time too.
  set->GetList(QStringLiteral("TQBR"))->Exclude(QStringLiteral("SBER"));
  set->GetList(QStringLiteral("TQBR"))->Include(QStringLiteral("GAZP"));
  // Only the first row is refreshed. SBER on TQBR turns from True to null, while GAZP in the
  // second row keeps its old null although the list now includes it.
  m.Secs()->UpdateValueSetFlag(m.Secs()->VyxTable()->Records()->GetRecord(0));
  EXPECT_EQ(Market::Rows(m.Secs()->VyxTable(), {"SYS_INVALUESET"}), QStringLiteral("null;null;null;True;True"));

  // Without a value set of the kind nothing changes.
  m.sets.Clear();
  m.Secs()->UpdateValueSetFlag(nullptr);
  // The flags stay as they were instead of being cleared, so an absent value set is not treated as
  // an empty one.
  EXPECT_EQ(Market::Rows(m.Secs()->VyxTable(), {"SYS_INVALUESET"}), QStringLiteral("null;null;null;True;True"));
}

TEST(ValueSetFlag, FuturesMarketsCheckTheSecurityType) {
  Market m({table::mktFO});
  m.sets.Add(std::make_unique<TValueSet>(vstFoSecTypes, QStringLiteral("T"), QStringLiteral("FOSECTYPES"),
                                         QStringLiteral("FOSECTYPEID"), QString(), QString(), QString(), true));
  // The list is still found by board, but on this market its entries are security types and not
  // codes.
  m.sets.GetSet(vstFoSecTypes)->EnsureList(QStringLiteral("FUT"))->Include(QStringLiteral("RI"));
  m.AddSec("FUT", "RIH7", {}, {}, {}, "RI");
  m.AddSec("FUT", "SiH7", {}, {}, {}, "Si");
  m.AddSec("OPT", "RI100", {}, {}, {}, "RI");
  m.Secs()->UpdateValueSetFlag(nullptr);
  // SiH7 fails on its type Si. RI100 passes because the OPT board has no list, not because its
  // type is RI.
  EXPECT_EQ(Market::Rows(m.Secs()->VyxTable(), {"SECCODE", "SYS_INVALUESET"}),
            QStringLiteral("RIH7|True;SiH7|null;RI100|True"));
  // The whole list gets the codes of the securities in the set.
  EXPECT_TRUE(m.sets.GetSet(vstFoSecTypes)->WholeList()->Contains(QStringLiteral("RIH7")));
  // The type that the board's list holds must not leak into the whole list, which is a list of
  // codes.
  EXPECT_FALSE(m.sets.GetSet(vstFoSecTypes)->WholeList()->Contains(QStringLiteral("RI")));
}

TEST(BoardFilter, DropsRowsOfBoardsNotOfferedAndUnknownSecuritiesOfChosenBoards) {
  Market m;
  m.AddBoard("TQBR", true);
  m.AddBoard("EQOB", false);
  TZarelSecurityProps props;
  props.Initialize();
  // Only these two securities get attributes. The filter uses their presence to tell known
  // securities from unknown ones.
  for (auto [board, code] : {std::pair{"TQBR", "SBER"}, {"EQOB", "LKOH"}}) {
    const TZarelSecurity key = MakeSecurityKey(QString::fromLatin1(board), QString::fromLatin1(code));
    m.attributes.Add(&key, props);
  }
  m.AddSec("TQBR", "SBER");
  m.AddSec("TQBR", "NEWS");  // no attributes
  m.AddSec("EQOB", "LKOH");
  m.AddSec("EQOB", "GAZP");  // no attributes, but its board is not chosen
  m.AddSec("GONE", "MTSS");  // no such board
  table::TVyxTable* secs = m.Secs()->VyxTable();
  // The filter must leave the table's modified mark as it found it, so both states are tried. The
  // second pass runs over rows already filtered and must drop no more of them.
  for (bool modified : {false, true}) {
    secs->SetModified(modified);
    m.Secs()->HideNotChosenBoards(m.Boards()->VyxTable());
    EXPECT_EQ(secs->Modified(), modified);
  }
  // NEWS goes because its board is chosen and it has no attributes, and MTSS because no board GONE
  // exists. GAZP lacks attributes too but stays, since EQOB is not chosen. The remaining rows take
  // over the chosen mark of their board.
  EXPECT_EQ(Market::Rows(secs, {"SECBOARD", "SECCODE", "SYS_USERSTATUS"}),
            QStringLiteral("TQBR|SBER|True;EQOB|LKOH|False;EQOB|GAZP|False"));
}

TEST(SingleBoardMarket, OnlyFuturesCommoditiesAndAuctionsWithAtMostOneBoard) {
  // A futures, commodity or auction market counts as single-board with one board or none. With
  // none the option is set and the identifier is empty. Two boards switch it off, and an equities
  // market does not qualify even with one.
  struct Case {
    table::TVyxMarketType type;
    std::vector<const char*> boards;
    bool single;
    const char* id;
  } cases[] = {
      {table::mktFO, {"SPBF"}, true, "SPBF"},    {table::mktCommodity, {}, true, ""},
      {table::mktAuction, {"AUCT"}, true, "AUCT"}, {table::mktFO, {"FUT", "OPT"}, false, ""},
      {table::mktEquities, {"TQBR"}, false, ""},
  };
  for (const Case& c : cases) {
    Market m({c.type});
    for (const char* b : c.boards) m.AddBoard(b, true);
    m.Boards()->FindOutSingleBoardMarket();
    EXPECT_EQ(m.iface->Options().Contains(mmoSingleBoard), c.single) << int(c.type) << c.boards.size();
    EXPECT_EQ(m.iface->SingleBoardId(), QString::fromLatin1(c.id)) << int(c.type) << c.boards.size();
  }
}

TEST(AllExchangesRow, TheExchangesTableGetsOneRowForAllExchanges) {
  Market m;
  m.Exchanges()->VyxTable()->Insert({QStringLiteral("MOEX"), QStringLiteral("Moscow")});
  m.Exchanges()->BeforeHBAccess();
  // A second request of the table finds the row there.
  m.Exchanges()->BeforeHBAccess();
  // The added row has an empty exchange code and not a null one, which would show as "null" here.
  // BeforeHBAccess ran twice, yet the row is there once.
  EXPECT_EQ(Market::Rows(m.Exchanges()->VyxTable(), {"EXCHANGE", "EXCHANGENAME"}), QStringLiteral("MOEX|Moscow;|*All"));
  m.Boards()->BeforeHBAccess();
  // The same call on another table adds nothing.
  EXPECT_EQ(m.Boards()->VyxTable()->Records()->Count(), 0);
}

}  // namespace

}  // namespace message_rows_test
