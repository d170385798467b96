/*
 * Checks which rows of small in-memory tables pass filters built from parameter sets. A test fills
 * a TVyxParams, hands it to TParamsFilter through Setup and then calls Match row by row. The
 * results are mostly compared as a string of row numbers, so one comparison covers the rows that
 * must pass and those that must not. Further tests combine such filters in lists, count the change
 * signals of TVyxFilter, and use a custom column whose row objects answer the match themselves.
 */
#include "table/view_filter.h"

#include <gtest/gtest.h>

#include "table/column.h"
#include "table/data_types.h"

#include <algorithm>
#include "table/record.h"
#include "table_fixtures.h"
#include "vyx_test.h"

using rtl::Variant;
using namespace table;
using namespace tabletest;

namespace {

QString Utf8Text(const char* text) { return QString::fromUtf8(text); }

// Rows numbered from 0: I and Z integers (Z zero-empty), B a byte, S and T
// texts, D a double, W wide text. Row 0 is null everywhere.
struct FilterRows {
  // Initialized before the constructor body runs, so the columns already exist when the body looks
  // up Z and inserts rows.
  TablePtr table = MakeTable(Utf8Text("T"), {{"I", dtInteger}, {"Z", dtInteger}, {"B", dtByte}, {"S", dtAnsiString},
                                      {"T", dtAnsiString}, {"D", dtDouble}, {"W", dtWideString}});
  // Filled in insertion order, so an index here is the row number used in the expected strings.
  std::vector<TVyxRecord*> rows;
  FilterRows() {
    table->Columns()->Find(Utf8Text("Z"))->SetAttributes({caAllowNull, caZeroEmpty});
    // Each inner list follows the column order I, Z, B, S, T, D, W.
    const std::vector<TVyxRowValues> values = {
        {Null(), Null(), Null(), Null(), Null(), Null(), Null()},
        {Int(0), Int(0), Int(44), Text("abc"), Text("xyz"), Variant(1.5), Text("Ёлка abc")},
        {Int(1), Int(1), Int(255), Text("ABC"), Text("SBER"), Variant(2.5), Text("ABC")},
        {Int(5), Int(5), Int(0), Text("b"), Text("abc"), Variant(3.0), Text("abc")},
        {Int(7), Null(), Int(7), Text("Zed"), Null(), Variant(-1.0), Text("b")},
        {Int(10), Int(10), Int(1), Null(), Text("q"), Variant(0.0), Text("ёлка")},
        {Int(11), Int(2147483647), Int(2), Text("x"), Text("sber"), Null(), Null()},
    };
    for (const auto& v : values) rows.push_back(table->Insert(v));
  }
  // The numbers of the rows the filter passes, "0 2 5".
  QString Passing(const TCustomFilter& f) const {
    // When no row passes, the joined text is empty, which is what a case expecting "" compares
    // with.
    QStringList out;
    for (size_t i = 0; i < rows.size(); ++i)
      if (f.Match(rows[i])) out << QString::number(i);
    return out.join(QLatin1Char(' '));
  }
};

// The list flag is separate from the number of values because a list may hold just one, as in the
// case on column D.
struct ParamCase {
  const char* name;
  TVyxRelation relation;
  std::vector<Variant> values;  // one value; two for prBW; a list when list is true
  bool list;
  const char* expect;
};

// Puts the values where the relation looks for them: a single value goes into the parameter
// itself, a list into Items with the parameter's own value left empty, and the upper bound of prBW
// into the addon. A prBW case that is not a list must therefore bring two values.
void Fill(TVyxParams& set, const ParamCase& c) {
  TVyxParam* p = set.Add(Utf8Text(c.name), c.list || c.values.empty() ? Variant() : c.values[0]);
  p->SetRelation(c.relation);
  if (c.list)
    for (const Variant& v : c.values) p->Items()->Add()->SetValue(v);
  else if (c.relation == prBW)
    p->SetAddon(c.values[1]);
}

}  // namespace

TEST(ParamsFilter, RelationsOverNullAndPresentValues) {
  const Variant N = Variant::Null();
  // Some cases traced: prBW from 5 to 10 includes both ends, so rows 3, 4 and 5 (5, 7, 10) pass.
  // prEE with 5 on Z passes row 3 for its value and rows 0, 1 and 4 for being empty. With "S;T",
  // prCS needs the text in one of the columns, while prNS drops a row as soon as either holds it,
  // here rows 2 and 6. On W, prEQ minds case and prCS does not, so "abc" equals row 3 only but
  // "BC" is found in rows 1, 2 and 3. An unknown column adds no test, so all rows pass.
  const ParamCase cases[] = {
      {"I", prEQ, {Variant(5)}, false, "3"},
      {"I", prEQ, {N}, false, "0 1 2 3 4 5 6"},  // a null value tests nothing but null rows pass by IsNull
      {"I", prNE, {N}, false, "1 2 3 4 5 6"},
      {"I", prGT, {N}, false, "1 2 3 4 5 6"},
      {"I", prNE, {Variant(5)}, false, "0 1 2 4 5 6"},  // a null row differs from a value
      {"I", prGT, {Variant(5)}, false, "4 5 6"},
      {"I", prGE, {Variant(5)}, false, "3 4 5 6"},
      {"I", prLT, {Variant(5)}, false, "1 2"},
      {"I", prLE, {Variant(5)}, false, "1 2 3"},
      {"I", prEN, {}, false, "0"},
      {"I", prNN, {}, false, "1 2 3 4 5 6"},
      {"I", prEE, {Variant(5)}, false, "0 3"},
      {"I", prBW, {Variant(5), Variant(10)}, false, "3 4 5"},
      {"Z", prEN, {}, false, "0 1 4"},  // zero counts as empty in a zero-empty column
      {"Z", prEE, {Variant(5)}, false, "0 1 3 4"},
      {"I", prEQ, {Variant(1), Variant(2), Variant(5)}, true, "2 3"},
      {"I", prEQ, {Variant(1), N}, true, "0 2"},
      {"I", prNE, {Variant(1), Variant(5)}, true, "0 1 4 5 6"},
      {"D", prEQ, {Variant(1.5)}, true, ""},  // no list test on doubles
      {"B", prEQ, {Variant(300)}, false, "1"},  // 300 keeps its low byte, 44
      {"Z", prEQ, {Variant(int64_t(1) << 40)}, false, "6"},  // clamped to the largest Integer
      {"S", prGT, {Variant(Utf8Text("abc"))}, false, "2 3 4 6"},  // locale order: "abc" < "ABC"
      {"S", prEQ, {Variant(Utf8Text("abc"))}, false, "1"},
      {"S", prCS, {Variant(Utf8Text("BC"))}, false, "1 2"},
      {"S", prNS, {Variant(Utf8Text("BC"))}, false, "0 3 4 5 6"},
      {"S", prEQ, {Variant(Utf8Text("b")), Variant(Utf8Text("x"))}, true, "3 6"},
      {"S;T", prCS, {Variant(Utf8Text("abc"))}, false, "1 2 3"},
      {"S;T", prNS, {Variant(Utf8Text("sber"))}, false, "0 1 3 4 5"},  // neither column holds it
      {"W", prEQ, {Variant(Utf8Text("abc"))}, false, "3"},
      {"W", prCS, {Variant(Utf8Text("BC"))}, false, "1 2 3"},  // wide text folds a..z only
      {"W", prCS, {Variant(Utf8Text("ЁЛКА"))}, false, ""},
      {"W", prNE, {Variant(Utf8Text("abc"))}, false, "0 1 2 4 5 6"},
      {"W", prEQ, {Variant(Utf8Text("b")), Variant(Utf8Text("ёлка"))}, true, "4 5"},
      {"NONE", prEQ, {Variant(1)}, false, "0 1 2 3 4 5 6"},
  };
  FilterRows r;
  for (const ParamCase& c : cases) {
    // A fresh set and filter for each case keep one case's parameters out of the next; only the
    // table rows are shared, and matching leaves them as they are.
    TVyxParams set;
    Fill(set, c);
    TParamsFilter f(r.table.get());
    f.Setup(&set);
    // Several cases share a column and relation, so the expected string in the failure output is
    // also needed to find the case.
    EXPECT_EQ(r.Passing(f), Utf8Text(c.expect)) << c.name << ' ' << RelationNames[c.relation];
  }
}

TEST(ParamsFilter, IsNullOverTwoColumnsKeepsTheFirstColumnsResult) {
  FilterRows r;
  TVyxParams set;
  // One parameter names two columns, separated by a semicolon. Row 1 passes although its T holds
  // "xyz": being empty in Z is enough.
  set.Add(Utf8Text("Z;T"), Variant())->SetRelation(prEN);
  TParamsFilter f(r.table.get());
  f.Setup(&set);
  // Row 4: Z null (passes at once); row 1: Z zero-empty; row 5: Z=10, T present.
  EXPECT_EQ(r.Passing(f), Utf8Text("0 1 4"));
}

TEST(ParamsFilter, DisabledSetsAndUnusableParametersAddNoTest) {
  FilterRows r;
  TVyxParams set;
  // With its only parameter disabled the set yields no test, and a filter without tests passes
  // every row; enabled, I = 5 would leave row 3 alone.
  set.Add(Utf8Text("I"), Variant(5))->SetEnabled(false);
  TParamsFilter f(r.table.get());
  f.Setup(&set);
  EXPECT_FALSE(f.Active());
  EXPECT_EQ(r.Passing(f), Utf8Text("0 1 2 3 4 5 6"));

  TVyxParams mixed;
  // This text cannot become an Integer, so the parameter is left out instead of rejecting every
  // row. Only S = "b" then decides, which is row 3.
  mixed.Add(Utf8Text("I"), Variant(Utf8Text("not a number")));
  mixed.Add(Utf8Text("S"), Variant(Utf8Text("b")));
  // The same filter is set up again, so its state must now follow the new set.
  f.Setup(&mixed);
  EXPECT_TRUE(f.Active());
  EXPECT_EQ(r.Passing(f), Utf8Text("3"));
  // The parameter that filters nothing is not lost without a trace.
  ASSERT_EQ(f.Skipped().size(), 1);
  EXPECT_TRUE(f.Skipped()[0].startsWith(Utf8Text("I: "))) << f.Skipped()[0].toStdString();
  EXPECT_TRUE(f.Contains(r.table->Columns()->Find(Utf8Text("S"))));
  EXPECT_FALSE(f.Contains(r.table->Columns()->Find(Utf8Text("I"))));
}

TEST(ParamsFilter, UnsupportedRelationFailsOnTheFirstRowWithAValue) {
  FilterRows r;
  TVyxParams set;
  set.Add(Utf8Text("I"), Variant(1))->SetRelation(prCS);
  TParamsFilter f(r.table.get());
  // Setup accepts a text relation on an integer column without complaint; the error comes only
  // from Match.
  f.Setup(&set);
  // Row 0 is null in I, so matching ends before the relation is applied. Row 1 holds 0, a real
  // value, and raises.
  EXPECT_NO_THROW(f.Match(r.rows[0]));
  EXPECT_THROW(f.Match(r.rows[1]), rtl::EAssertionFailed);
}

TEST(ParamsFilter, ForgetsItsTestsWhenTheTableGoes) {
  // Held by pointer so that the table can be freed while the filter is still alive.
  auto r = std::make_unique<FilterRows>();
  TVyxParams set;
  set.Add(Utf8Text("I"), Variant(5));
  TParamsFilter f(r->table.get());
  f.Setup(&set);
  EXPECT_TRUE(f.Active());
  // The filter must drop its table pointer along with its tests here, otherwise a later Match or
  // Setup would reach into freed memory.
  r.reset();
  EXPECT_EQ(f.Table(), nullptr);
  EXPECT_FALSE(f.Active());
  EXPECT_THROW(f.Setup(&set), rtl::EAssertionFailed);
}

TEST(FilterLists, AllAnyAndComplexCombine) {
  FilterRows r;
  // The set is gone when the lambda returns, so after Setup the filter has to work without it.
  auto make = [&](int v) {
    TVyxParams set;
    set.Add(Utf8Text("I"), Variant(v))->SetRelation(prGE);
    auto f = std::make_unique<TParamsFilter>(r.table.get());
    f->Setup(&set);
    return f;
  };
  TComplexFilter c;
  // With both lists empty nothing is tested, so even the all-null row passes.
  EXPECT_TRUE(c.Match(r.rows[0]));
  // I >= 5 gives rows 3 to 6; I >= 11 or I >= 7 gives rows 4 to 6. Row 3 holds 5 and fails the
  // second group, which leaves "4 5 6".
  c.AllFilters().Add(make(5));
  c.AnyFilters().Add(make(11));
  c.AnyFilters().Add(make(7));
  QStringList passing;
  for (size_t i = 0; i < r.rows.size(); ++i)
    if (c.Match(r.rows[i])) passing << QString::number(i);
  EXPECT_EQ(passing.join(QLatin1Char(' ')), Utf8Text("4 5 6"));
  // An empty any-list passes rows too, rather than failing because no member accepted.
  TAnyFilterList none;
  EXPECT_TRUE(none.Match(r.rows[1]));
}

TEST(VyxFilter, ChangesAreBatchedAndParamsUpdatesSignal) {
  TVyxFilter f;
  int changes = 0;
  f.SetOnChange([&](rtl::TPersistent*) { ++changes; });
  f.SetActive(true);
  // Setting the value it already has must not signal, so the count stays at 1.
  f.SetActive(true);
  EXPECT_EQ(changes, 1);
  // Both changes up to LeaveChanges are held back and then reported as a single signal, taking the
  // count from 1 to 2.
  f.EnterChanges();
  f.Params()->Add(Utf8Text("A"), Variant(1));
  f.SetActive(false);
  EXPECT_EQ(changes, 1);
  f.LeaveChanges();
  EXPECT_EQ(changes, 2);
  // Filled depends on the parameters, not on the active flag, which is off at this point.
  EXPECT_TRUE(f.Filled());

  TVyxFilter copy;
  // Switched on again so that the copied flag differs from the inactive state a new filter starts
  // in.
  f.SetActive(true);
  copy.Assign(&f);
  EXPECT_TRUE(copy.Active());
  EXPECT_EQ(copy.Params()->Get(Utf8Text("A")).ToInteger(), 1);
}

namespace {

// A row value of a custom column, and the set of values a filter asks for.
class CustomInt final : public IVyxComparable, public rtl::RefCounted {
public:
  explicit CustomInt(int v) : value(v) {}
  // The sign of the difference gives the order: 1 against 3 yields -2. Other must be a CustomInt.
  int32_t CompareTo(rtl::IInterface* Other) override { return value - dynamic_cast<CustomInt*>(Other)->value; }
  // Defined below CustomSet, because the cast in its body needs that type to be complete.
  bool Matches(rtl::IInterface* Other, bool Partial) override;
  int value;
};

class CustomSet final : public rtl::RefCounted {
public:
  std::vector<int> values;
  bool partial = false;
};

// Membership in the set decides. An object of another class, or null, makes the cast null and the
// answer false. Partial is not read, so a contains relation gets the same answer as an equality
// one.
bool CustomInt::Matches(rtl::IInterface* Other, bool Partial) {
  auto* set = dynamic_cast<CustomSet*>(Other);
  return set && std::find(set->values.begin(), set->values.end(), value) != set->values.end();
}

class CustomHandler final : public IVyxCustomData, public rtl::RefCounted {
public:
  rtl::Variant GetValue(TVyxColumn*, TVyxRecord*) override { return {}; }
  // Turns the values of a parameter into the object that is later passed to Matches of each row
  // value.
  rtl::Ref<rtl::IInterface> CreateComparable(TVyxColumn*, const rtl::Variant& Values) override {
    rtl::Ref<CustomSet> set(new CustomSet);
    // The high bound is the last index, so {1, 3} has bound 1 and is read at 0 and 1; a bound of
    // -1 reads nothing. Null and empty elements are left out of the set.
    for (int i = 0; i < Values.ArrayHighBound() + 1; ++i)
      if (!Values.GetElement(i).IsNull() && !Values.GetElement(i).IsEmpty())
        set->values.push_back(Values.GetElement(i).ToInteger());
    // The count lives in the object through RefCounted, so this second reference keeps the set
    // alive once the local one goes.
    return rtl::Ref<rtl::IInterface>(set.get());
  }
  void WriteValue(TVyxColumn*, rtl::IInterface*, rtl::TStream*) override {}
  rtl::Ref<rtl::IInterface> ReadValue(TVyxColumn*, rtl::TStream*) override { return {}; }
  QString FormatValue(TVyxColumn*, TVyxRecord*, rtl::IInterface*) override { return {}; }
  void Changed(TVyxColumn*) override {}
};

}  // namespace

TEST(ParamsFilter, CustomDataAsksTheRowsValueObject) {
  TablePtr table = MakeTable(Utf8Text("C"), {{"V", dtCustomData}, {"X", dtCustomData}});
  // Only V gets a handler; X stays without one for the check at the end.
  table->Columns()->Find(Utf8Text("V"))->SetCustomData(rtl::Ref<IVyxCustomData>(new CustomHandler));
  std::vector<TVyxRecord*> rows;
  rows.push_back(table->Insert({Null(), Null()}));
  // Row 0 is null and rows 1 to 3 hold 1 to 3, so from row 1 on the row number equals the value.
  for (int v : {1, 2, 3})
    rows.push_back(table->Insert({Variant::FromInterface(rtl::Ref<rtl::IInterface>(new CustomInt(v))), Null()}));
  struct Case {
    TVyxRelation relation;
    std::vector<int> list;
    const char* expect;
  };
  // For prNE the null row 0 passes along with row 2, as a null differs from any listed value.
  const Case cases[] = {{prEQ, {1, 3}, "1 3"}, {prNE, {1, 3}, "0 2"}, {prCS, {2}, "2"}};
  for (const Case& c : cases) {
    TVyxParams set;
    TVyxParam* p = set.Add(Utf8Text("V"), Variant());
    p->SetRelation(c.relation);
    // The prCS case gives its value directly and the others use Items, so both ways of supplying
    // values reach the handler.
    if (c.relation == prCS)
      p->SetValue(Variant(c.list[0]));
    else
      for (int v : c.list) p->Items()->Add()->SetValue(Variant(v));
    TParamsFilter f(table.get());
    f.Setup(&set);
    QStringList passing;
    for (size_t i = 0; i < rows.size(); ++i)
      if (f.Match(rows[i])) passing << QString::number(i);
    EXPECT_EQ(passing.join(QLatin1Char(' ')), Utf8Text(c.expect)) << RelationNames[c.relation];
  }
  // Without a handler the parameter adds no test, and says so.
  TVyxParams set;
  set.Add(Utf8Text("X"), Variant(1));
  TParamsFilter f(table.get());
  f.Setup(&set);
  EXPECT_FALSE(f.Active());
  EXPECT_EQ(f.Skipped().size(), 1);
}
