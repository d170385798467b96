/*
 * Exercises the helpers that replace parameter values such as "%SECCODE" with data taken from a
 * record or from another parameter list, and those that write parameters and characters back into
 * records. Most cases share one order row, built afresh for each test by the fixture, and compare
 * the text that Outcome reads from a parameter after the call. Loading in place overwrites the
 * references, so a test that loads twice has to put them again; loading through a template leaves
 * the template reusable.
 */
#include "foundation/tables/param_refs.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"

using foundation::LoadParamsFromRecord;
using foundation::LoadParamsFromRecordEx;
using table::TVyxParam;
using table::TVyxParams;
using table::TVyxParamOptions;

namespace {

// An order row: PRICE null, LASTPRICE 10, QTY 0 (a zero-empty column), an empty
// ACCOUNT lookup key, BUYSELL 'B' over a two-record direction table.
class OrderRow : public ::testing::Test {
protected:
  // The lookup tables are filled before ORDERS is declared, because its lookup columns name them
  // and their key columns.
  void SetUp() override {
    using namespace table;
    store.reset(new TVyxStore(QStringLiteral("ParamRefs")));
    TVyxTable* sides = store->Tables()->Add(QStringLiteral("SIDES"));
    sides->Columns()->Add(QStringLiteral("CODE"), dtAnsiString)->SetLength(1);
    sides->Columns()->Add(QStringLiteral("NAME"), dtAnsiString)->SetLength(10);
    sides->SetPrimaryKey(QStringLiteral("CODE"));
    sides->Insert({QStringLiteral("B"), QStringLiteral("Buy")});
    sides->Insert({QStringLiteral("S"), QStringLiteral("Sell")});
    TVyxTable* accounts = store->Tables()->Add(QStringLiteral("ACCOUNTS"));
    accounts->Columns()->Add(QStringLiteral("ACC"), dtAnsiString)->SetLength(12);
    accounts->Columns()->Add(QStringLiteral("TITLE"), dtAnsiString)->SetLength(12);
    accounts->SetPrimaryKey(QStringLiteral("ACC"));

    orders = store->Tables()->Add(QStringLiteral("ORDERS"));
    orders->Columns()->Add(QStringLiteral("PRICE"), dtDouble);
    orders->Columns()->Add(QStringLiteral("LASTPRICE"), dtDouble);
    orders->Columns()->Add(QStringLiteral("QTY"), dtInteger)->SetAttributes({caAllowNull, caZeroEmpty});
    orders->Columns()->Add(QStringLiteral("BUYSELL"), dtAnsiString)->SetLength(1);
    // SIDENAME finds the SIDES record whose CODE equals BUYSELL and shows its NAME. This
    // declaration is what makes BUYSELL a lookup key, which the "%!" references depend on.
    orders->Columns()->Add(QStringLiteral("SIDENAME"), QStringLiteral("SIDES"), QStringLiteral("BUYSELL"),
                           QStringLiteral("CODE"), QStringLiteral("NAME"));
    orders->Columns()->Add(QStringLiteral("ACCOUNT"), dtAnsiString)->SetLength(12);
    orders->Columns()->Add(QStringLiteral("ACCTITLE"), QStringLiteral("ACCOUNTS"), QStringLiteral("ACCOUNT"),
                           QStringLiteral("ACC"), QStringLiteral("TITLE"));
    orders->Columns()->Add(QStringLiteral("SECCODE"), dtAnsiString)->SetLength(12);
    // Values follow the column order. The two unassigned variants fill the places of the lookup
    // columns SIDENAME and ACCTITLE, so leaving one out would shift ACCOUNT and SECCODE.
    row = orders->Insert({rtl::Variant::Null(), 10.0, 0, QStringLiteral("B"), rtl::Variant(), QStringLiteral(""),
                          rtl::Variant(), QStringLiteral("SBER")});
    // A fatal failure here keeps the test body from running, so a broken lookup setup is not
    // mistaken for a wrong parameter result.
    ASSERT_TRUE(orders->Columns()->Find(QStringLiteral("BUYSELL"))->IsLookupKey());
    ASSERT_TRUE(orders->Columns()->Find(QStringLiteral("ACCOUNT"))->IsLookupKey());
  }

  table::VyxPtr<table::TVyxStore> store;
  // Plain pointers to objects that belong to the store's tables; they are valid only while the
  // store lives.
  table::TVyxTable* orders = nullptr;
  table::TVyxRecord* row = nullptr;
};

// "absent" when the parameter is gone, else its value's text ("null" for null).
QString Outcome(TVyxParams& Params, const char* Name) {
  // Absent and null are kept apart because the null rules below treat them as different results:
  // one removes the parameter, the other keeps it with a null value.
  TVyxParam* p = Params.Find(QString::fromLatin1(Name));
  if (!p) return QStringLiteral("absent");
  // A parameter left alone keeps its value list.
  if (p->Items()->Count() > 0) return p->Items()->GetItem(0)->Value().ToString();
  if (p->Value().IsNull()) return QStringLiteral("null");
  return p->Value().ToString();
}

// Builds a parameter with several alternative values, whose order matters since the loaders try
// them from first to last. No check is made for an existing parameter of the same name, so use
// each name once per list.
void PutList(TVyxParams& Params, const char* Name, std::initializer_list<const char*> Values,
             TVyxParamOptions Options) {
  TVyxParam* p = Params.Add();
  p->SetName(QString::fromLatin1(Name));
  for (const char* v : Values) p->Items()->Add()->SetValue(rtl::Variant(QString::fromLatin1(v)));
  p->SetOptions(Options);
}

}  // namespace

TEST(ParseParamReference, TellsReferencesFromOrdinaryValues) {
  struct Case {
    rtl::Variant value;
    bool isReference;
    const char* name;
    bool opposite;
  };
  // One percent sign starts a reference and "%!" adds the opposite flag, while a doubled percent
  // sign is an ordinary value. Byte strings and wide strings are read like normal text; numbers
  // and null are never references.
  const Case cases[] = {
      {QStringLiteral("%SECCODE"), true, "SECCODE", false},
      {QStringLiteral("%!BUYSELL"), true, "BUYSELL", true},
      {QStringLiteral("%%5"), false, "", false},
      {QStringLiteral("SECCODE"), false, "", false},
      {QByteArray("%PRICE"), true, "PRICE", false},
      {rtl::Variant::FromWideString(QStringLiteral("%LASTPRICE")), true, "LASTPRICE", false},
      {rtl::Variant(5), false, "", false},
      {rtl::Variant::Null(), false, "", false},
  };
  for (const Case& c : cases) {
    // Both outputs start out empty and false, so the rows that are not references also show that
    // nothing is left in them.
    QString name;
    bool opposite = false;
    EXPECT_EQ(foundation::ParseParamReference(c.value, name, opposite), c.isReference) << c.value.ToString().toStdString();
    EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.value.ToString().toStdString();
    EXPECT_EQ(opposite, c.opposite) << c.value.ToString().toStdString();
  }
}

// Without options the first null reference decides: PRICE is null, so the parameter goes although
// LASTPRICE holds 10. With poSkipNull the search moves on and finds 10; with poStoreNull it stops
// at PRICE and stores the null.
TEST_F(OrderRow, NullRulesDecideBetweenValuesOfOneParameter) {
  struct Case {
    TVyxParamOptions options;
    bool zeroIsNull;
    std::initializer_list<const char*> values;
    const char* expect;
  };
  using table::poSkipNull;
  using table::poStoreNull;
  const Case cases[] = {
      {{poSkipNull}, false, {"%PRICE", "%LASTPRICE"}, "10"},
      {{}, false, {"%PRICE", "%LASTPRICE"}, "absent"},
      {{poStoreNull}, false, {"%PRICE", "%LASTPRICE"}, "null"},
      // Every reference missing: gone even when skipping.
      {{poSkipNull}, false, {"%PRICE"}, "absent"},
      // A zero counts as missing only in a zero-empty column and only when asked.
      {{}, false, {"%QTY"}, "0"},
      {{}, true, {"%QTY"}, "absent"},
      {{poSkipNull}, true, {"%QTY", "%LASTPRICE"}, "10"},
      // An empty lookup key is missing; a column the row lacks is no reference.
      {{poSkipNull}, false, {"%ACCOUNT", "%SECCODE"}, "SBER"},
      {{}, false, {"%NOSUCH", "%SECCODE"}, "SBER"},
      {{}, false, {"%%5"}, "%%5"},
      {{}, false, {"plain"}, "plain"},
  };
  for (const Case& c : cases) {
    // A new list for each case, since loading replaces the references or removes the parameter.
    TVyxParams params;
    PutList(params, "P", c.values, c.options);
    // For QTY the flag makes the difference: 0 is an ordinary value when it is false and a missing
    // one when it is true, so with poSkipNull the result comes from LASTPRICE instead.
    LoadParamsFromRecord(&params, row, c.zeroIsNull);
    EXPECT_EQ(Outcome(params, "P"), QString::fromLatin1(c.expect)) << c.values.begin()[0] << " " << c.zeroIsNull;
  }
}

TEST_F(OrderRow, ExclamationTakesTheOtherRecordOfATwoValuedLookup) {
  TVyxParams params;
  params.Put(QStringLiteral("SIDE"), QStringLiteral("%!BUYSELL"));
  params.Put(QStringLiteral("SAME"), QStringLiteral("%BUYSELL"));
  // The row holds "B" and SIDES has just two records, B and S, so "%!BUYSELL" yields the key of
  // the other record, "S", while the plain reference yields "B".
  LoadParamsFromRecord(&params, row, false);
  EXPECT_EQ(Outcome(params, "SIDE"), "S");
  EXPECT_EQ(Outcome(params, "SAME"), "B");

  // A third direction makes the opposite meaningless: the value is taken as read.
  store->Tables()->FindTable(QStringLiteral("SIDES"))->Insert({QStringLiteral("X"), QStringLiteral("Cross")});
  // The first load replaced this reference with "S", so it has to be put again before the second
  // load can resolve anything.
  params.Put(QStringLiteral("SIDE"), QStringLiteral("%!BUYSELL"));
  LoadParamsFromRecord(&params, row, false);
  EXPECT_EQ(Outcome(params, "SIDE"), "B");
}

TEST_F(OrderRow, DisabledParametersAndOtherRowsStayUntouched) {
  TVyxParams params;
  params.Put(QStringLiteral("OFF"), QStringLiteral("%SECCODE"))->SetEnabled(false);
  LoadParamsFromRecord(&params, row, false);
  // A null record is accepted and changes nothing, just as the disabled parameter is passed over
  // in the call before.
  LoadParamsFromRecord(&params, nullptr, false);
  EXPECT_EQ(Outcome(params, "OFF"), "%SECCODE");
}

// The target ends up holding what the template yields for this row. Attributes travel along with
// the values: visibility, alias and options are all expected on the target's parameters.
TEST_F(OrderRow, ExWritesATargetFromTheTemplate) {
  TVyxParams templ;
  templ.Put(QStringLiteral("SIDE"), QStringLiteral("%!BUYSELL"))->SetVisible(false);
  templ.Put(QStringLiteral("FIXED"), 7)->SetAlias(QStringLiteral("Seven"));
  PutList(templ, "PRICE", {"%PRICE", "%LASTPRICE"}, {table::poSkipNull});
  PutList(templ, "GONE", {"%PRICE"}, {});
  TVyxParams target;
  // Two ways to lose an old entry: STALE has no counterpart in the template, and GONE has one
  // whose only reference is the null PRICE.
  target.Put(QStringLiteral("STALE"), 1);
  target.Put(QStringLiteral("GONE"), 2);

  LoadParamsFromRecordEx(&target, &templ, row, false);
  EXPECT_EQ(Outcome(target, "SIDE"), "S");
  EXPECT_FALSE(target.Find(QStringLiteral("SIDE"))->Visible());
  EXPECT_EQ(Outcome(target, "FIXED"), "7");
  EXPECT_EQ(target.Find(QStringLiteral("FIXED"))->Alias(), "Seven");
  // The value list with two references has become a single result: PRICE is null and skipped, so
  // LASTPRICE gives 10. The skip option itself is still carried over.
  EXPECT_EQ(Outcome(target, "PRICE"), "10");
  EXPECT_TRUE(target.Find(QStringLiteral("PRICE"))->Options().Contains(table::poSkipNull));
  EXPECT_EQ(Outcome(target, "GONE"), "absent");
  EXPECT_EQ(Outcome(target, "STALE"), "absent");
  // The template keeps its references for the next row.
  EXPECT_EQ(Outcome(templ, "SIDE"), "%!BUYSELL");
}

// Here the references name parameters of another list instead of columns. For A, NOSUCH is not in
// the source, so the next value is tried and gives "GAZP"; MARKETID is not reached. The
// exclamation mark has no effect on the result, as there is no lookup to take an opposite from.
TEST(ResolveParamReferences, TakesTheFirstValueNamingASourceParameter) {
  TVyxParams source;
  source.Put(QStringLiteral("SECCODE"), QStringLiteral("GAZP"));
  source.Put(QStringLiteral("MARKETID"), 3);
  TVyxParams target;
  PutList(target, "A", {"%NOSUCH", "%!SECCODE", "%MARKETID"}, {});
  // With no source parameter to match, the reference text stays as it is rather than being
  // removed, unlike a reference to a null column when loading from a record.
  target.Put(QStringLiteral("B"), QStringLiteral("%NOSUCH"));
  target.Put(QStringLiteral("C"), QStringLiteral("%MARKETID"))->SetEnabled(false);
  foundation::ResolveParamReferences(&target, &source);
  EXPECT_EQ(Outcome(target, "A"), "GAZP");
  EXPECT_EQ(Outcome(target, "B"), "%NOSUCH");
  EXPECT_EQ(Outcome(target, "C"), "%MARKETID");
}

// The four parameters each take a different path: SECCODE is written, LASTPRICE is invisible,
// PRICE is disabled, and NOSUCH has no column and is ignored without an error.
TEST_F(OrderRow, StoreParamsWritesNamedColumnsOnly) {
  TVyxParams params;
  params.Put(QStringLiteral("SECCODE"), QStringLiteral("LKOH"));
  params.Put(QStringLiteral("LASTPRICE"), 12.5)->SetVisible(false);
  params.Put(QStringLiteral("PRICE"), 11.0)->SetEnabled(false);
  params.Put(QStringLiteral("NOSUCH"), 1);
  // The record is opened for editing before the writes, and Cancel at the end drops them.
  row->Edit();
  foundation::StoreParamsInRecord(&params, row, true);
  EXPECT_EQ(row->GetDataN(QStringLiteral("SECCODE")).ToString(), "LKOH");
  // With the last argument true the invisible parameter is left out, so the column still shows the
  // 10 from the fixture. The second call passes false and writes 12.5.
  EXPECT_EQ(row->GetDataN(QStringLiteral("LASTPRICE")).ToDouble(), 10.0);
  EXPECT_TRUE(row->GetIsNullN(QStringLiteral("PRICE")));
  foundation::StoreParamsInRecord(&params, row, false);
  EXPECT_EQ(row->GetDataN(QStringLiteral("LASTPRICE")).ToDouble(), 12.5);
  row->Cancel();
}

TEST(ParamsWrapper, ReadsNameValueItems) {
  // Semicolons and spaces both separate items, and quotes keep "two words" together. "junk" has no
  // equals sign and makes no parameter, so five items leave a count of four.
  auto wrapper = foundation::ParamsWrapperFmt("SECCODE=%s;BOARD=TQBR \"NOTE=two words\";junk;QTY=%d", "SBER", 10);
  TVyxParams* p = wrapper->GetParams();
  EXPECT_EQ(p->Count(), 4);
  EXPECT_EQ(Outcome(*p, "SECCODE"), "SBER");
  EXPECT_EQ(Outcome(*p, "BOARD"), "TQBR");
  EXPECT_EQ(Outcome(*p, "NOTE"), "two words");
  EXPECT_EQ(Outcome(*p, "QTY"), "10");
  // The values stay text even where they look like numbers: QTY was formatted with %d but is read
  // back as a string.
  EXPECT_TRUE(p->Get(QStringLiteral("QTY")).IsStr());
}

// Byte strings are decoded through the 8-bit code page before the first character is taken, so the
// result is always a UTF-16 unit. Empty text, null and an unassigned variant all give 0.
TEST(First, FirstCharacterOfTextValues) {
  struct Case {
    rtl::Variant value;
    char16_t expect;
  };
  const Case cases[] = {
      {QStringLiteral("Buy"), u'B'},
      {QByteArray("S"), u'S'},
      {QByteArray("\xC0"), u'\x0410'},  // Cyrillic A in the 8-bit code page
      {QByteArray("\x98"), 0},         // the byte without a character
      {QStringLiteral(""), 0},
      {rtl::Variant(), 0},
      {rtl::Variant::Null(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(foundation::First(c.value), c.expect) << c.value.ToString().toStdString();
  // A number is a caller's mistake, not an empty text: the call has to throw. ADD_FAILURE reports
  // the case in which it returns normally.
  try {
    foundation::First(rtl::Variant(5));
    ADD_FAILURE() << "no assertion";
  } catch (const rtl::Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("First called on invalid argument type: 3")) << e.Message().toStdString();
  }
}

TEST_F(OrderRow, SetVyxCharStoresThroughTheCodePage) {
  table::TVyxTable* t = store->Tables()->Add(QStringLiteral("CHARS"));
  table::TVyxColumn* c = t->Columns()->Add(QStringLiteral("C"), table::dtChar);
  c->SetLength(1);
  table::TVyxRecord* r = t->Insert({QStringLiteral("x")});
  struct Case {
    char16_t in;
    char16_t out;
  };
  // The Cyrillic letter survives the trip into the column and back. The Chinese character has no
  // place in the code page, so reading it back gives 0.
  const Case cases[] = {{u'B', u'B'}, {u'\x0416', u'\x0416'}, {u'\x4E2D', 0}};
  for (const Case& k : cases) {
    // Each case needs its own Edit and Post, because Post closes the edit that SetVyxChar writes
    // into.
    r->Edit();
    foundation::SetVyxChar(r, c, k.in);
    r->Post();
    EXPECT_EQ(foundation::First(r->GetDataC(c)), k.out) << int(k.in);
  }
  try {
    // PRICE is a double column, so the column type is refused even though the character itself
    // could be stored.
    foundation::SetVyxChar(row, orders->Columns()->Find(QStringLiteral("PRICE")), u'x');
    ADD_FAILURE() << "no assertion";
  } catch (const rtl::Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("SetVyxChar called on invalid column datatype: 11")) << e.Message().toStdString();
  }
}

namespace {

// A cell object that exports the value it was given.
class Exported final : public table::IVyxExportable, public rtl::RefCounted {
public:
  // Takes the value by copy and moves it in, so an array built in the call is handed over without
  // another copy.
  explicit Exported(rtl::Variant V) : fValue(std::move(V)) {}
  QString ExportText() override { return fValue.ToString(); }
  rtl::Variant ExportValue() override { return fValue; }

private:
  rtl::Variant fValue;
};

// An interface object without the export interface, for the case where the cell's own value must
// come back.
class Plain final : public rtl::RefCounted {};

}  // namespace

TEST(GetRecordValue, ExportedValuesAndArrays) {
  table::VyxPtr<table::TVyxTable> t(new table::TVyxTable(QStringLiteral("CELLS")));
  table::TVyxColumn* c = t->Columns()->Add(QStringLiteral("OBJ"), table::dtCustomData);
  table::TVyxRecord* r = t->Insert({rtl::Variant::Null()});
  // Writes one value into the single cell and posts it, so that each check below reads a stored
  // value.
  auto put = [&](const rtl::Variant& v) {
    r->Edit();
    r->SetDataC(c, v);
    r->Post();
  };
  using foundation::GetRecordValue;

  // The exported array {7, 8} gives its first element, 7, when the last argument is false, and the
  // whole array of two when it is true.
  put(rtl::Variant(rtl::Ref<rtl::IInterface>(new Exported(rtl::VarArrayOf({7, 8})))));
  EXPECT_EQ(GetRecordValue(r, c, false).ToInteger(), 7);
  EXPECT_EQ(GetRecordValue(r, c, true).ArrayCount(), 2);
  // An upper bound of -1 below a lower bound of 0 makes an array with no elements, so there is no
  // first one to return and the result is empty, not null.
  put(rtl::Variant(rtl::Ref<rtl::IInterface>(new Exported(rtl::VarArrayCreate(0, -1)))));
  EXPECT_TRUE(GetRecordValue(r, c, false).IsEmpty());
  put(rtl::Variant(rtl::Ref<rtl::IInterface>(new Exported(QStringLiteral("SBER")))));
  EXPECT_EQ(GetRecordValue(r, c, false).ToString(), "SBER");
  // Held in its own reference so that the object outlives the put and its address can be compared
  // with the one read back.
  auto plain = rtl::Ref<rtl::IInterface>(new Plain);
  put(rtl::Variant(plain));
  EXPECT_EQ(GetRecordValue(r, c, false).RawInterface(), plain.get());
  put(rtl::Variant::Null());
  EXPECT_TRUE(GetRecordValue(r, c, false).IsNull());
}
