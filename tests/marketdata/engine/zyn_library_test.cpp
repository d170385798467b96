/*
 * Checks the function library that expressions in calculated columns and filters can call. Market
 * builds a store with tables, a facade with a fixed clock and a loaded description; Call then runs
 * one function as a node over constant arguments, placed on a row. Shown and Outcome turn a result
 * or an exception into text, so one list of cases covers values, nulls and errors. The library
 * keeps a store and a current row between calls, and the store must be set before lookups can find
 * anything. The last test uses the shared registered library, and so has to undo what it sets
 * there.
 */
#include "marketdata/engine/zyn_library.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "marketdata/description/iface.h"
#include "marketdata/fake_facade.h"
#include "marketdata/library/facade_calls.h"
#include "marketdata/reference_tables.h"
#include "marketdata/registered_library.h"
#include "rtl/date_time.h"
#include "rtl/scope_guard.h"
#include "support/description_builder.h"
#include "table/column.h"
#include "table/error.h"
#include "table/expression/expression.h"
#include "table/expression/expression_nodes.h"
#include "table/fixed/fixed_variant.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "vyx_test.h"

namespace marketdata {

namespace zyn_library_test {

namespace {

using rtl::Variant;
using table::dtAnsiString;
using table::dtDateTime;
using table::dtInt64;
using table::TVyxRecord;
using table::TVyxTable;

// A small market: unique securities, board securities, firms, a table
// without a primary key, and orders whose SECCODE is a lookup key to SECUNIQ.
struct Market {
  Market() {
    // The last argument is the primary key. A lookup with three arguments that finds no lookup key
    // searches by it.
    secUniq = mdtest::AddTable(s.get(), "SECUNIQ", {{"SECCODE", dtAnsiString, 12}, {"SECTYPE", dtAnsiString, 4}},
                               "SECCODE");
    mdtest::AddRow(secUniq, {{"SECCODE", QStringLiteral("SBER")}, {"SECTYPE", QStringLiteral("1")}});
    mdtest::AddRow(secUniq, {{"SECCODE", QStringLiteral("GAZP")}, {"SECTYPE", QStringLiteral("2")}});
    secs = mdtest::AddSecurities(s.get());
    mdtest::AddRow(secs, {{"SECBOARD", QStringLiteral("TQBR")}, {"SECCODE", QStringLiteral("SBER")},
                          {"SHORTNAME", QStringLiteral("Sberbank")}});
    mdtest::AddRow(secs, {{"SECBOARD", QStringLiteral("TQBR")}, {"SECCODE", QStringLiteral("GAZP")},
                          {"SHORTNAME", QStringLiteral("Gazprom")}});
    // A second SBER on another board, so that a search by code alone has two candidates and one by
    // board and code has one.
    mdtest::AddRow(secs, {{"SECBOARD", QStringLiteral("EQOB")}, {"SECCODE", QStringLiteral("SBER")},
                          {"SHORTNAME", QStringLiteral("Sber bond")}});
    firms = mdtest::AddTable(s.get(), "MEMBERS", {{"FIRMID", dtAnsiString, 12}, {"FIRMNAME", dtAnsiString, 20}},
                             "FIRMID");
    mdtest::AddRow(firms, {{"FIRMID", QStringLiteral("MC001")}, {"FIRMNAME", QStringLiteral("Alpha")}});
    mdtest::AddRow(firms, {{"FIRMID", QStringLiteral("MC002")}, {"FIRMNAME", QStringLiteral("Beta")}});
    // Has FIRMID as a column but not as a key, which is what makes the three-argument Lookup
    // refuse it.
    noKey = mdtest::AddTable(s.get(), "NOKEY", {{"FIRMID", dtAnsiString, 12}, {"NAME", dtAnsiString, 12}});
    mdtest::AddRow(noKey, {{"FIRMID", QStringLiteral("MC001")}, {"NAME", QStringLiteral("x")}});

    orders = mdtest::AddTable(s.get(), "ORDERS",
                              {{"ORDERNO", dtInt64},
                               {"SECBOARD", dtAnsiString, 4},
                               {"SECCODE", dtAnsiString, 12},
                               {"FIRMID", dtAnsiString, 12},
                               {"CLIENT", dtAnsiString, 12}});
    // Ties SECCODE of an order to SECCODE of SECUNIQ. Lookup can reach SECTYPE through this key
    // without a search.
    orders->Columns()->Add(QStringLiteral("SECTYPEREF"), QStringLiteral("SECUNIQ"), QStringLiteral("SECCODE"),
                           QStringLiteral("SECCODE"), QStringLiteral("SECTYPE"));
    // The firm is MC002 here and MC001 for gazp, so a lookup that read the wrong row would give
    // the wrong name.
    sber = mdtest::AddRow(orders, {{"ORDERNO", int64_t(1)}, {"SECBOARD", QStringLiteral("TQBR")},
                                   {"SECCODE", QStringLiteral("SBER")}, {"FIRMID", QStringLiteral("MC002")},
                                   {"CLIENT", QStringLiteral("C1")}});
    gazp = mdtest::AddRow(orders, {{"ORDERNO", int64_t(2)}, {"SECBOARD", QStringLiteral("TQBR")},
                                   {"SECCODE", QStringLiteral("GAZP")}, {"FIRMID", QStringLiteral("MC001")}});
    // Its code and firm occur in none of the other tables, so lookups from this row must end in
    // null and not in an error.
    unknown = mdtest::AddRow(orders, {{"ORDERNO", int64_t(3)}, {"SECBOARD", QStringLiteral("SMAL")},
                                      {"SECCODE", QStringLiteral("NONE")}, {"FIRMID", QStringLiteral("MC009")}});

    // Fixes the trading system's clock at 14:05:09 on Day(17), which the expected texts and date
    // differences rely on.
    facade.Now = rtl::EncodeDate(2026, 12, 17) + rtl::EncodeTime(14, 5, 9, 0);
    SetIvraFacade(&facade);
    market = mdtest::Load(SecuritiesMarket(), 3);
    // Connects the loaded description with the tables of the store, so it has to follow both the
    // tables and Load.
    market->CreateTableAccessors(s.get());
    facade.Iface = market.get();
  }

  // The facade is a member, so the global pointer to it is cleared before it goes.
  ~Market() { SetIvraFacade(nullptr); }

  // Describes SECURITIES alone. The other tables exist in the store but not in the market's
  // description.
  static sim::InterfaceDef SecuritiesMarket() {
    sim::InterfaceDef d;
    d.Name = "MKT";
    d.Tables.push_back(mdtest::Table("SECURITIES", {mdtest::Field("SECBOARD", sim::FieldType::Char, 4, 1),
                                                    mdtest::Field("SECCODE", sim::FieldType::Char, 12, 3)}));
    return d;
  }

  QString StoreName() const { return s->Name(); }

  // Declared first and so destroyed last: the description, the facade and the plain pointers below
  // refer to this store's contents.
  mdtest::Store s;
  mdtest::FakeFacade facade;
  std::unique_ptr<TZarelIface> market;
  // Plain pointers into the store s, not to be deleted here.
  TVyxTable *secUniq, *secs, *firms, *noKey, *orders;
  TVyxRecord *sber, *gazp, *unknown;
};

// One call as the evaluator makes it: the function node over constant
// arguments, positioned on the row (0: none) and read.
Variant Call(TZynLibrary& Library, int Function, const std::vector<Variant>& Arguments, TVyxRecord* Row) {
  // The node gets the library's own name for the function, which is why error texts in these cases
  // spell it as "ToValuePct".
  auto node = rtl::MakeRef<table::TExpressionFunction>(Library.Get_Items(Function),
                                                       rtl::Ref<table::IExpressionProvider>(&Library), Function);
  for (const Variant& argument : Arguments) node->Arguments().Add(rtl::MakeRef<table::TExpressionConstant>(argument));
  // A node's position is a 64-bit number that carries the address of the row. A null row becomes
  // 0, which means no current row.
  node->Position(static_cast<int64_t>(reinterpret_cast<intptr_t>(Row)));
  return node->Get_Value();
}

// A time in the same month as the facade's clock. Day(18, 1) is 01:00 on the day after it, and the
// day and the time of day are simply added.
double Day(int D, int H = 0, int N = 0, int S = 0, int Z = 0) {
  return rtl::EncodeDate(2026, 12, D) + rtl::EncodeTime(H, N, S, Z);
}

// What a result reads as: its kind and its text; "null" for null.
QString Shown(const Variant& V) {
  // Null is answered first, as the conversions below are meant for real values.
  if (V.IsNull()) return QStringLiteral("null");
  // Keeps similar kinds apart: int and int64 differ in the result although both would print 42.
  // Fixed values are asked for before the plain types.
  QString kind = table::VarIsFixed(V)            ? QStringLiteral("fixed")
                 : V.Type() == rtl::varBoolean   ? QStringLiteral("bool")
                 : V.Type() == rtl::varDouble    ? QStringLiteral("double")
                 : V.Type() == rtl::varDate      ? QStringLiteral("date")
                 : V.Type() == rtl::varInt64     ? QStringLiteral("int64")
                 : V.Type() == rtl::varInteger   ? QStringLiteral("int")
                 : V.IsStr()                     ? QStringLiteral("text")
                                                 : QStringLiteral("other");
  if (V.Type() == rtl::varDate) return kind + u' ' + rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), V.ToDateTime());
  if (V.Type() == rtl::varBoolean) return kind + u' ' + (V.ToBoolean() ? u'T' : u'F');
  // Four decimals make rounding visible: -66.6700 shows a result that was rounded to two places.
  if (V.Type() == rtl::varDouble) return kind + u' ' + QString::number(V.ToDouble(), 'f', 4);
  return kind + u' ' + V.ToString();
}

// Turns an rtl exception into text, so that a failure can be expected like a value. Exceptions of
// other kinds pass through and fail the test.
template <class F>
QString Outcome(F Run) {
  try {
    return Shown(Run());
  } catch (const rtl::Exception& E) {
    return QStringLiteral("error: ") + E.Message();
  }
}

// Some results traced: ToValuePct of 1 and 3 is (1 - 3) / 3 * 100, rounded to -66.67, and a second
// argument of 0 gives null instead of a division by zero. DateDiff drops the time of day, so 23:59
// on Day(17) is 0 days away. SecondsBetween cuts 29.1 seconds to 29, and DaysBetween cuts 47 hours
// to 1 day, with either order of arguments giving a positive span.
TEST(ZynLibrary, FunctionsAnswerTheirArgumentsRowsAndTheSystemClock) {
  Market m;
  // Call wraps the library's address in an rtl::Ref of its own, so the test holds one here for as
  // long as it uses the plain reference.
  auto counted = rtl::MakeRef<TZynLibrary>(&m.facade);
  TZynLibrary& library = *counted;
  // Lookup finds its tables in this store; names without a store prefix depend on it.
  library.SetStore(m.s.get());
  // A table may be named with its store in front of a colon, and the lower-case name has to match
  // SECUNIQ.
  const QString qualified = m.StoreName() + QStringLiteral(":secuniq");
  enum RowKind { none, sber, gazp, unknown };
  struct Case {
    int function;
    // A wrong number of arguments is an error. A wrong type can be one too, as for Exists with 5,
    // but some functions answer null instead, as FirmTypeToStr does for the text "8".
    std::vector<Variant> args;
    // Functions that read the current row answer null or false with none, while the clock and the
    // conversions do not need a row.
    RowKind row;
    // Kind and text in the form that Shown and Outcome produce, for example "fixed 123.45" for
    // ToFixed of 12345 and 2.
    const char* expect;
  };
  const Variant null = Variant::Null();
  // With three arguments Lookup takes the key value from the current row: the sber order holds
  // MC002, which leads to Beta. With four or more the values are given in the call and may cover
  // just the first listed columns. TQBR alone therefore finds Gazprom, as GAZP sorts before SBER,
  // and SBER by code alone finds the EQOB row, although that was added last. A value that is not
  // found gives null; a missing table or row column is an error.
  const Case cases[] = {
      // Lookup, three arguments: through the lookup key, or a search of the primary key.
      {TZynLibrary::zfLookup, {"SECUNIQ", "SECCODE", "SECTYPE"}, sber, "text 1"},
      {TZynLibrary::zfLookup, {qualified, "seccode", "SECTYPE"}, gazp, "text 2"},
      {TZynLibrary::zfLookup, {"MEMBERS", "FIRMID", "FIRMNAME"}, sber, "text Beta"},
      {TZynLibrary::zfLookup, {"MEMBERS", "FIRMID", "FIRMNAME"}, unknown, "null"},
      {TZynLibrary::zfLookup, {"MEMBERS", "FIRMID", "FIRMNAME"}, none, "null"},
      {TZynLibrary::zfLookup, {"MEMBERS", "NOSUCH", "FIRMNAME"}, sber, "error: Item named \"ORDERS.NOSUCH\" not found"},
      {TZynLibrary::zfLookup, {"NOTABLE", "FIRMID", "FIRMNAME"}, sber, "error: Item named \"NOTABLE\" not found"},
      {TZynLibrary::zfLookup, {"NOKEY", "FIRMID", "NAME"}, sber, "error: Lookup: table \"NOKEY\" has no primary key"},
      // Lookup, four or more arguments: the order text, or the listed columns.
      {TZynLibrary::zfLookup, {"SECURITIES", "SECBOARD,SECCODE", "SHORTNAME", "EQOB", "SBER"}, sber, "text Sber bond"},
      {TZynLibrary::zfLookup, {"SECURITIES", "SECBOARD,SECCODE", "SHORTNAME", "TQBR"}, sber, "text Gazprom"},
      {TZynLibrary::zfLookup, {"SECURITIES", "SECCODE", "SHORTNAME", "SBER"}, sber, "text Sber bond"},
      {TZynLibrary::zfLookup, {"SECURITIES", "SHORTNAME,SECBOARD", "SECCODE", "Gazprom", "TQBR"}, sber, "text GAZP"},
      {TZynLibrary::zfLookup, {"SECURITIES", "SECCODE", "SHORTNAME", "NONE"}, sber, "null"},
      {TZynLibrary::zfLookup, {"NOKEY", "FIRMID", "NAME", "MC001"}, sber, "null"},
      {TZynLibrary::zfLookup, {"NOTABLE", "FIRMID", "NAME", "MC001"}, sber, "error: Item named \"NOTABLE\" not found"},
      {TZynLibrary::zfLookup, {"SECUNIQ", "SECCODE"}, sber, "error: Invalid arguments for function \"Lookup\""},
      {TZynLibrary::zfLookup, {"SECUNIQ", 1, "SECTYPE"}, sber, "error: Invalid arguments for function \"Lookup\""},
      // Names of firm kinds and roles.
      {TZynLibrary::zfFirmTypeToStr, {8}, none, "text Exchange"},
      {TZynLibrary::zfFirmTypeToStr, {0x100}, none, "text Investor"},
      {TZynLibrary::zfFirmTypeToStr, {"8"}, none, "null"},
      {TZynLibrary::zfFirmTypeToStr, {}, none, "error: Invalid arguments for function \"FirmTypeToStr\""},
      {TZynLibrary::zfUserTypeToStr, {"1", 8}, none, "null"},
      {TZynLibrary::zfUserTypeToStr, {1}, none, "error: Invalid arguments for function \"UserTypeToStr\""},
      // Differences.
      {TZynLibrary::zfToValue, {7, 2}, none, "int 5"},
      {TZynLibrary::zfToValue, {"7", 2}, none, "null"},
      {TZynLibrary::zfToValue, {5, 0}, none, "null"},
      {TZynLibrary::zfToValuePct, {110, 100}, none, "double 10.0000"},
      {TZynLibrary::zfToValuePct, {1, 3}, none, "double -66.6700"},
      {TZynLibrary::zfToValuePct, {1.0, 8.0}, none, "double -87.5000"},
      {TZynLibrary::zfToValuePct, {5, 0}, none, "null"},
      {TZynLibrary::zfToValuePct, {5}, none, "error: Invalid arguments for function \"ToValuePct\""},
      // The trading system's clock, not the local one.
      {TZynLibrary::zfHbDate, {}, none, "text 20261217"},
      {TZynLibrary::zfHbTime, {}, none, "text 140509"},
      {TZynLibrary::zfHbTime, {1}, none, "error: Invalid arguments for function \"HbTime\""},
      {TZynLibrary::zfSystemDate, {}, none, "date 2026-12-17 00:00:00"},
      {TZynLibrary::zfSystemTime, {}, none, "date 1899-12-30 14:05:09"},
      // Columns of the current row.
      {TZynLibrary::zfExists, {"CLIENT"}, sber, "bool T"},
      {TZynLibrary::zfExists, {"NOPE"}, sber, "bool F"},
      {TZynLibrary::zfExists, {"CLIENT"}, none, "bool F"},
      {TZynLibrary::zfExists, {5}, sber, "error: Invalid arguments for function \"Exists\""},
      {TZynLibrary::zfGetIfExists, {"CLIENT"}, sber, "text C1"},
      {TZynLibrary::zfGetIfExists, {"NOPE"}, sber, "null"},
      {TZynLibrary::zfGetIfExists, {"CLIENT"}, none, "null"},
      // The security of the row, by its board and code.
      {TZynLibrary::zfLookupSecs, {"SHORTNAME"}, sber, "text Sberbank"},
      {TZynLibrary::zfLookupSecs, {"SHORTNAME"}, gazp, "text Gazprom"},
      {TZynLibrary::zfLookupSecs, {"SHORTNAME"}, unknown, "null"},
      {TZynLibrary::zfLookupSecs, {"SHORTNAME"}, none, "null"},
      // Dates against the system date.
      {TZynLibrary::zfDateDiff, {Variant::FromDate(Day(18, 1))}, none, "double 1.0000"},
      {TZynLibrary::zfDateDiff, {Variant::FromDate(Day(17, 23, 59))}, none, "double 0.0000"},
      {TZynLibrary::zfDateDiff, {Variant::FromDate(Day(10))}, none, "double -7.0000"},
      {TZynLibrary::zfDateDiff, {null}, none, "null"},
      // Conversions.
      {TZynLibrary::zfStrToIntDef, {"12a", -1}, none, "int -1"},
      {TZynLibrary::zfStrToIntDef, {"42", -1}, none, "int64 42"},
      {TZynLibrary::zfStrToIntDef, {null, -1}, none, "int -1"},
      {TZynLibrary::zfToFixed, {12345, 2}, none, "fixed 123.45"},
      {TZynLibrary::zfToYesNo, {false}, none, "text N"},
      {TZynLibrary::zfToYesNo, {true}, none, "text Y"},
      {TZynLibrary::zfToYesNo, {null}, none, "text N"},
      // Spans, whatever the order of the arguments.
      {TZynLibrary::zfSecondsBetween, {Variant::FromDate(Day(17, 10)), Variant::FromDate(Day(17, 9, 59, 30, 900))},
       none, "int64 29"},
      {TZynLibrary::zfSecondsBetween, {Variant::FromDate(Day(17, 9, 59, 30, 900)), Variant::FromDate(Day(17, 10))},
       none, "int64 29"},
      {TZynLibrary::zfSecondsBetween, {Variant::FromDate(Day(17, 10)), Variant::FromDate(Day(17, 9, 59, 30))}, none,
       "int64 30"},
      {TZynLibrary::zfSecondsBetween, {null, Variant::FromDate(Day(17))}, none, "null"},
      {TZynLibrary::zfDaysBetween, {Variant::FromDate(Day(19, 11)), Variant::FromDate(Day(17, 12))}, none, "int 1"},
      {TZynLibrary::zfDaysBetween, {Variant::FromDate(Day(17)), Variant::FromDate(Day(19))}, none, "int 2"},
      {TZynLibrary::zfDaysBetween, {Variant::FromDate(Day(17)), null}, none, "null"},
  };
  for (const Case& c : cases) {
    // none becomes a null pointer, which Call turns into position 0.
    TVyxRecord* row = c.row == sber ? m.sber : c.row == gazp ? m.gazp : c.row == unknown ? m.unknown : nullptr;
    const QString got = Outcome([&] { return Call(library, c.function, c.args, row); });
    // c is a reference into the array, so the pointer difference gives the index of the case. Many
    // cases share a function name, and the index tells them apart.
    EXPECT_EQ(got.toStdString(), c.expect) << library.Get_Items(c.function).toStdString() << " #"
                                                << (&c - cases);
  }
}

// A function is called by its position in this table, so a change in the order would make a stored
// index run another function.
TEST(ZynLibrary, TheFunctionTableIsFixedAndRefusesUnknownIndexes) {
  mdtest::FakeFacade facade;
  auto counted = rtl::MakeRef<TZynLibrary>(&facade);
  TZynLibrary& library = *counted;
  const char* const names[] = {"Lookup",     "FirmTypeToStr", "UserTypeToStr", "ToValue",    "ToValuePct",
                               "HbDate",     "HbTime",        "Exists",        "GetIfExists", "LookupSecs",
                               "DateDiff",   "StrToIntDef",   "ToFixed",       "SystemDate", "SystemTime",
                               "ToYesNo",    "SecondsBetween", "DaysBetween"};
  ASSERT_EQ(library.Count(), 18);
  // The names stand in index order, so this also ties each position to its name, from Lookup at 0
  // to DaysBetween at 17.
  for (int i = 0; i < 18; ++i) EXPECT_EQ(library.Items(i), QString::fromLatin1(names[i]));
  // 18 is the first index past the end. It is refused with false, and no exception is raised.
  EXPECT_FALSE(library.CheckArguments(18, nullptr));
  // A name without brackets is checked like a call without arguments.
  EXPECT_EQ(Outcome([&] { return static_cast<table::IExpressionProvider&>(library).Evaluate(TZynLibrary::zfExists); }),
            QStringLiteral("error: Invalid arguments for function \"Exists\""));
}

// The role's wording is left open: the test asks for some text, and for the same text from both
// forms of the call.
TEST(ZynLibrary, UserTypeNamesComeFromTheAccessManager) {
  mdtest::FakeFacade facade;
  auto counted = rtl::MakeRef<TZynLibrary>(&facade);
  TZynLibrary& library = *counted;
  const Variant role = Call(library, TZynLibrary::zfUserTypeToStr, {1, 8}, nullptr);
  EXPECT_TRUE(role.IsStr());
  // A third argument is accepted as well, and here it must not change the answer.
  EXPECT_EQ(Call(library, TZynLibrary::zfUserTypeToStr, {1, 8, ""}, nullptr).ToString(), role.ToString());
}

// The library remembers a row between calls. That memory must end with the store or the row, or a
// later call would answer from a row that no longer applies.
TEST(ZynLibrary, ANewStoreOrNoRowForgetsTheRowAndItsSecurity) {
  Market m;
  auto counted = rtl::MakeRef<TZynLibrary>(&m.facade);
  TZynLibrary& library = *counted;
  library.SetStore(m.s.get());
  library.SetRecord(m.sber);
  EXPECT_EQ(library.Record(), m.sber);
  // Dropping the store also drops the row, because the row belongs to a table of that store.
  library.SetStore(nullptr);
  EXPECT_EQ(library.Record(), nullptr);
  // Without a store Lookup reads nothing, even on a row.
  EXPECT_EQ(Shown(Call(library, TZynLibrary::zfLookup, {"MEMBERS", "FIRMID", "FIRMNAME"}, m.sber)), "null");
  library.SetStore(m.s.get());
  // Makes the library find the security for the sber row first, so that there is something to
  // forget.
  EXPECT_EQ(Shown(Call(library, TZynLibrary::zfLookupSecs, {"SHORTNAME"}, m.sber)), "text Sberbank");
  library.SetRecord(nullptr);
  EXPECT_EQ(library.Record(), nullptr);
  // An answer of Sberbank here would mean that the security of the earlier row was still in use.
  EXPECT_EQ(Shown(Call(library, TZynLibrary::zfLookupSecs, {"SHORTNAME"}, m.gazp)), "text Gazprom");
}

// The library as the program uses it: registered once, called by name from
// calculated columns and filters of a real table.
TEST(ZynLibrary, CalculatedColumnsAndFiltersCallTheFunctionsByName) {
  // This library and its facade are shared and outlive the test, unlike the ones the other tests
  // make for themselves.
  const mdtest::RegisteredLibrary registered = mdtest::TheRegisteredLibrary();
  mdtest::FakeFacade& facade = registered.Facade;
  Market m;
  // The registered library asks its own facade for the time and not the one in m, so the fixed
  // clock and the market are copied over.
  facade.Now = m.facade.Now;
  facade.Iface = m.market.get();
  TZynLibrary& library = registered.Library;
  library.SetStore(m.s.get());
  // Declared after m, so it runs before m is destroyed. Otherwise the shared library and facade
  // would keep pointers to a dead store and market.
  rtl::ScopeGuard forget([&] {
    library.SetStore(nullptr);
    facade.Iface = nullptr;
  });

  // The first four columns hold data. FIRMNAME, SECNAME and STAMP are ordinary columns until they
  // receive an expression below.
  TVyxTable* trades = mdtest::AddTable(m.s.get(), "TRADES",
                                       {{"SECBOARD", dtAnsiString, 4},
                                        {"SECCODE", dtAnsiString, 12},
                                        {"FIRMID", dtAnsiString, 12},
                                        {"SETTLEDATE", dtDateTime},
                                        {"FIRMNAME", dtAnsiString, 20},
                                        {"SECNAME", dtAnsiString, 20},
                                        {"STAMP", dtAnsiString, 8}});
  // FIRMID names both the key of MEMBERS and the column of the current trade that supplies its
  // value.
  trades->Columns()->GetName(QStringLiteral("FIRMNAME"))
      ->SetExpression(QStringLiteral("Lookup('MEMBERS', 'FIRMID', 'FIRMNAME')"));
  // Names just the column wanted; board and code are taken from the trade itself.
  trades->Columns()->GetName(QStringLiteral("SECNAME"))->SetExpression(QStringLiteral("LookupSecs('SHORTNAME')"));
  trades->Columns()->GetName(QStringLiteral("STAMP"))->SetExpression(QStringLiteral("HbDate()"));
  // Settles on Day(18), one day after the fixed clock. The second trade settles on Day(17), so
  // DateDiff tells them apart.
  TVyxRecord* first = mdtest::AddRow(trades, {{"SECBOARD", QStringLiteral("TQBR")}, {"SECCODE", QStringLiteral("GAZP")},
                                              {"FIRMID", QStringLiteral("MC001")},
                                              {"SETTLEDATE", Variant::FromDate(Day(18))}});
  TVyxRecord* second = mdtest::AddRow(trades, {{"SECBOARD", QStringLiteral("TQBR")},
                                               {"SECCODE", QStringLiteral("SBER")},
                                               {"FIRMID", QStringLiteral("MC002")},
                                               {"SETTLEDATE", Variant::FromDate(Day(17, 9))}});
  // Each row must be worked out from its own firm: MC001 gives Alpha, and MC002 in the second
  // trade gives Beta.
  EXPECT_EQ(first->GetDataN(QStringLiteral("FIRMNAME")).ToString(), QStringLiteral("Alpha"));
  EXPECT_EQ(first->GetDataN(QStringLiteral("SECNAME")).ToString(), QStringLiteral("Gazprom"));
  EXPECT_EQ(second->GetDataN(QStringLiteral("FIRMNAME")).ToString(), QStringLiteral("Beta"));
  EXPECT_EQ(second->GetDataN(QStringLiteral("SECNAME")).ToString(), QStringLiteral("Sberbank"));
  EXPECT_EQ(second->GetDataN(QStringLiteral("STAMP")).ToString(), QStringLiteral("20261217"));

  struct FilterCase {
    const char* filter;
    std::vector<TVyxRecord*> rows;
  };
  // The date filter keeps the first trade, with a difference of 1, and drops the second, with 0.
  // The third filter nests one library function in another and holds for both rows.
  const FilterCase filters[] = {
      {"Lookup('MEMBERS', 'FIRMID', 'FIRMNAME') = 'Beta'", {second}},
      {"DateDiff(SETTLEDATE) > 0", {first}},
      {"ToYesNo(Exists('SETTLEDATE')) = 'Y'", {first, second}},
  };
  for (const FilterCase& f : filters) {
    // The view is sorted by SECCODE, so GAZP comes before SBER and the expected lists can be
    // compared in order.
    table::VyxPtr<table::TVyxView> view(trades->Select(QStringLiteral("SECCODE"), QString::fromLatin1(f.filter)));
    std::vector<TVyxRecord*> rows;
    for (int i = 0; i < view->Records()->Count(); ++i) rows.push_back(view->Records()->GetItem(i));
    EXPECT_EQ(rows, f.rows) << f.filter;
  }

  // A user's filter naming a table without a primary key is refused with the
  // table's name, and the arguments are checked when the call is evaluated.
  const auto failure = [&](const char* Filter) {
    // Both the Select and the reading of the count run inside Outcome, so an error is caught
    // whichever of them evaluates the filter.
    return Outcome([&] {
      table::VyxPtr<table::TVyxView> view(trades->Select(QString(), QString::fromLatin1(Filter)));
      return Variant(view->Records()->Count());
    });
  };
  EXPECT_EQ(failure("Lookup('NOKEY', 'FIRMID', 'NAME') = 'x'"),
            QStringLiteral("error: Lookup: table \"NOKEY\" has no primary key"));
  // The name is in capitals here because the call comes from a parsed filter, not from a node that
  // was given the library's own spelling.
  EXPECT_EQ(failure("ToValue(1) = 1"), QStringLiteral("error: Invalid arguments for function \"TOVALUE\""));
}

}  // namespace

}  // namespace zyn_library_test

}  // namespace marketdata
