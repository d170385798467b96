/*
 * Checks the functions that read one column of a record as a boolean, number, date, time or text,
 * and the lookup functions that follow a key column into its master table. Except for the
 * master-table lookup, the tests build their table through Row: columns first, then one record of
 * nulls, then single values overwritten as raw bytes. Each conversion therefore starts from a
 * known stored value. Null columns, unsuitable types and missing columns are checked separately,
 * because a fallback answers for the first two while a missing column raises an error, with one
 * exception for AsChar.
 */
#include <gtest/gtest.h>

#include <functional>

#include "table/record_helpers.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"

using namespace table;

namespace {

struct Row {
  VyxPtr<TVyxTable> table{new TVyxTable(QStringLiteral("T"))};
  TVyxRecord* row = nullptr;

  // Length 0 leaves the column's length as it was created, which is what the numeric and date
  // columns rely on.
  TVyxColumn* Add(const char* Name, TVyxDataType Type, int Length = 0) {
    TVyxColumn* c = table->Columns()->Add(QString::fromLatin1(Name), Type);
    if (Length) c->SetLength(Length);
    return c;
  }
  // The value list is sized from the columns present at this moment, and its values are
  // default-constructed, so the columns read as null. Add every column before calling this, and
  // call it before Raw, which needs row to be set.
  TVyxRecord* Make() {
    row = table->Insert(TVyxRowValues(size_t(table->Columns()->Count())));
    return row;
  }
  // A record in a table accepts writes only between Edit and Post. Size counts bytes for numbers
  // and narrow text but characters for wide text: the two UTF-16 units of a wide value are passed
  // as 2, not 4.
  void Raw(TVyxColumn* Column, const void* Data, int Size) {
    row->Edit();
    row->SetDataP(Column, Data, Size);
    row->Post();
  }
};

}  // namespace

TEST(RecordHelper, BooleanOfFlagsAndOtherKinds) {
  Row r;
  TVyxColumn* flag = r.Add("FLAG", dtChar, 1);
  TVyxColumn* num = r.Add("NUM", dtInteger);
  TVyxColumn* b = r.Add("B", dtBoolean);
  r.Make();
  EXPECT_FALSE(AsBoolean(r.row, flag, true));  // null text: false whatever the fallback
  EXPECT_TRUE(AsBoolean(r.row, b, true));      // null Boolean: the fallback
  r.Raw(flag, "Y", 1);
  EXPECT_TRUE(AsBoolean(r.row, flag));
  EXPECT_TRUE(AsBoolean(r.row, QStringLiteral("flag")));
  r.Raw(flag, "y", 1);
  // The flag is case-sensitive. A lower-case y gives false, and the fallback of true does not come
  // into play.
  EXPECT_FALSE(AsBoolean(r.row, flag, true));
  const int32_t one = 1;
  r.Raw(num, &one, 4);
  // An integer column is not read as a boolean even when it holds 1: both calls simply return
  // their fallback.
  EXPECT_TRUE(AsBoolean(r.row, num, true));
  EXPECT_FALSE(AsBoolean(r.row, num, false));
}

TEST(RecordHelper, IntegersRoundHalvesToEven) {
  Row r;
  TVyxColumn* d = r.Add("D", dtDouble);
  TVyxColumn* date = r.Add("DT", dtDate);
  TVyxColumn* small = r.Add("S", dtSmall);
  TVyxColumn* word = r.Add("W", dtWord);
  TVyxColumn* cur = r.Add("C", dtCurrency);
  r.Make();
  EXPECT_EQ(AsInteger(r.row, d, 7), 7);
  struct Case { double value; int32_t expect; };
  // Ties go to the even neighbour: 2.5 lies between 2 and 3 and gives 2, while 3.5 gives 4. The
  // fallback 7 matches none of the expected results, so a conversion that fell back would be
  // noticed.
  for (const Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{2.4, 2}}) {
    r.Raw(d, &c.value, 8);
    EXPECT_EQ(AsInteger(r.row, d, 7), c.expect) << c.value;
  }
  // 3e9 is above 2147483647, the largest 32-bit integer, so the narrow read has to raise instead
  // of wrapping or using its fallback. The 64-bit read has room for it.
  const double big = 3e9;
  r.Raw(d, &big, 8);
  EXPECT_THROW(AsInteger(r.row, d), rtl::EVariantOverflowError);
  EXPECT_EQ(AsInt64(r.row, d), 3000000000LL);
  // A date is not offered as an integer: the column holds a value, yet the fallback 9 comes back.
  const int32_t day = 700000;
  r.Raw(date, &day, 4);
  EXPECT_EQ(AsInteger(r.row, date, 9), 9);
  const int16_t minus = -5;
  r.Raw(small, &minus, 2);
  EXPECT_EQ(AsInteger(r.row, small), -5);
  // Read as a signed 16-bit number these bytes would give -1, so this shows that a word is widened
  // without a sign.
  const uint16_t high = 65535;
  r.Raw(word, &high, 2);
  EXPECT_EQ(AsInteger(r.row, word), 65535);
  EXPECT_EQ(AsInt64(r.row, QStringLiteral("W")), 65535);
  // Currency is stored as an integer scaled by 10000, so 12345 means 1.2345. The fixed form keeps
  // all four decimals, and the integer form rounds to 1.
  const int64_t scaled = 12345;
  r.Raw(cur, &scaled, 8);
  EXPECT_DOUBLE_EQ(AsDouble(r.row, cur), 1.2345);
  EXPECT_EQ(AsFixed(r.row, cur), TFixed(12345, 4));
  EXPECT_EQ(AsInteger(r.row, cur), 1);
}

TEST(RecordHelper, FixedAndDoubleConversions) {
  Row r;
  TVyxColumn* d = r.Add("D", dtDouble);
  TVyxColumn* fx = r.Add("F", dtFixed);
  TVyxColumn* i = r.Add("I", dtInteger);
  TVyxColumn* text = r.Add("T", dtAnsiString, 10);
  r.Make();
  EXPECT_EQ(AsFixed(r.row, d, TFixed(1, 1)), TFixed(1, 1));
  // In binary floating point this sum is slightly more than 0.3. The fixed conversion must drop
  // that noise and give 3 with one decimal, not a long run of digits.
  const double v = 0.1 + 0.2;
  r.Raw(d, &v, 8);
  EXPECT_EQ(AsFixed(r.row, d), TFixed(3, 1));
  const TFixed f(12345, 3);
  r.Raw(fx, &f, table::DataSizeMap[dtFixed]);
  EXPECT_EQ(AsFixed(r.row, fx), f);
  EXPECT_DOUBLE_EQ(AsDouble(r.row, fx), 12.345);
  const int32_t n = 42;
  r.Raw(i, &n, 4);
  EXPECT_EQ(AsFixed(r.row, i), TFixed(42, 0));
  EXPECT_DOUBLE_EQ(AsDouble(r.row, i), 42.0);
  r.Raw(text, "12", 2);
  EXPECT_DOUBLE_EQ(AsDouble(r.row, text, -1.0), -1.0);  // texts are no numbers here
}

TEST(RecordHelper, DatesAndTimes) {
  Row r;
  TVyxColumn* date = r.Add("D", dtDate);
  TVyxColumn* time = r.Add("T", dtTime);
  TVyxColumn* dt = r.Add("DT", dtDateTime);
  r.Make();
  EXPECT_EQ(AsDate(r.row, date), 0);
  // This stored day reads as date 0, the same result the null column gave above, so a caller
  // cannot tell the two apart by AsDate alone.
  const int32_t day = 693594;
  r.Raw(date, &day, 4);
  EXPECT_EQ(AsDate(r.row, date), 0);
  // Times are stored as milliseconds since midnight: 43200000 of the day's 86400000 is 0.5.
  const int32_t noon = 43200000;
  r.Raw(time, &noon, 4);
  EXPECT_DOUBLE_EQ(AsTime(r.row, time), 0.5);
  EXPECT_EQ(AsTime(r.row, date), 0);
  // A date-time is split at the decimal point, 45000 for the date and 0.75 for the time.
  const double moment = 45000.75;
  r.Raw(dt, &moment, 8);
  EXPECT_EQ(AsDate(r.row, QStringLiteral("DT")), 45000);
  EXPECT_DOUBLE_EQ(AsTime(r.row, dt), 0.75);
}

TEST(RecordHelper, TextsDecodeWindows1251) {
  Row r;
  TVyxColumn* a = r.Add("A", dtAnsiString, 10);
  TVyxColumn* c = r.Add("C", dtChar, 1);
  TVyxColumn* w = r.Add("W", dtWideString, 10);
  TVyxColumn* n = r.Add("N", dtInteger);
  r.Make();
  EXPECT_EQ(AsString(r.row, a), QString());
  EXPECT_EQ(AsChar(r.row, a), u'\0');
  // Byte C0 is the Cyrillic capital A, U+0410, and 41 is the Latin one, so the expected text holds
  // two letters that look alike. The 41 is written as an escape because a plain A would be taken
  // as another hex digit of the first escape.
  r.Raw(a, "\xC0\x41", 2);
  EXPECT_EQ(AsString(r.row, a), QString::fromUtf8("АA"));
  EXPECT_EQ(AsChar(r.row, a), u'\u0410');
  // A single undecodable byte empties the whole text, although a, b and z could be decoded.
  r.Raw(a, "ab\x98z", 4);
  EXPECT_EQ(AsString(r.row, a), QString());  // the byte the code page lacks
  r.Raw(c, "\x98", 1);
  EXPECT_EQ(AsChar(r.row, c), u'\0');
  const char16_t wide[] = u"Юx";
  r.Raw(w, wide, 2);
  EXPECT_EQ(AsString(r.row, w), QString::fromUtf8("Юx"));
  EXPECT_EQ(AsChar(r.row, w), u'Ю');
  const int32_t value = -17;
  r.Raw(n, &value, 4);
  EXPECT_EQ(AsString(r.row, n), QStringLiteral("-17"));
  // AsChar does not take the first character of the number's text, which would be a minus sign.
  EXPECT_EQ(AsChar(r.row, n), u'\0');
}

TEST(RecordHelper, NameFormsRaiseExceptCharWithFallback) {
  Row r;
  r.Add("A", dtInteger);
  r.Make();
  EXPECT_EQ(AsChar(r.row, QStringLiteral("NOPE"), u'Z'), u'Z');
  EXPECT_THROW(AsChar(r.row, QStringLiteral("NOPE")), EVyxError);
  EXPECT_THROW(AsString(r.row, QStringLiteral("NOPE")), EVyxError);
  // A fallback covers a column without a usable value, not a wrong name, so the error still comes
  // through here and in the integer read below.
  EXPECT_THROW(AsBoolean(r.row, QStringLiteral("NOPE"), true), EVyxError);
  EXPECT_THROW(AsInteger(r.row, QStringLiteral("NOPE"), 1), EVyxError);
  EXPECT_THROW(AsFixed(r.row, QStringLiteral("NOPE")), EVyxError);
  EXPECT_THROW(AsDate(r.row, QStringLiteral("NOPE")), EVyxError);
  EXPECT_THROW(Lookup(r.row, QStringLiteral("NOPE")), EVyxError);
}

// A column that a Find did not find, or one of another table, is refused by
// every typed read with the table library's error, whatever the column's kind.
TEST(RecordHelper, MissingAndForeignColumnsRaiseInEveryRead) {
  Row r;
  r.Add("A", dtDate);
  r.Make();
  struct Case {
    const char* read;
    std::function<void(TVyxRecord*, TVyxColumn*)> call;
  };
  const Case cases[] = {
      {"AsString", [](TVyxRecord* R, TVyxColumn* C) { AsString(R, C); }},
      {"AsChar", [](TVyxRecord* R, TVyxColumn* C) { AsChar(R, C); }},
      {"AsBoolean", [](TVyxRecord* R, TVyxColumn* C) { AsBoolean(R, C, true); }},
      {"AsInteger", [](TVyxRecord* R, TVyxColumn* C) { AsInteger(R, C, 1); }},
      {"AsInt64", [](TVyxRecord* R, TVyxColumn* C) { AsInt64(R, C, 1); }},
      {"AsDouble", [](TVyxRecord* R, TVyxColumn* C) { AsDouble(R, C, 1.0); }},
      {"AsFixed", [](TVyxRecord* R, TVyxColumn* C) { AsFixed(R, C); }},
      {"AsDate", [](TVyxRecord* R, TVyxColumn* C) { AsDate(R, C); }},
      {"AsTime", [](TVyxRecord* R, TVyxColumn* C) { AsTime(R, C); }},
      {"Lookup", [](TVyxRecord* R, TVyxColumn* C) { Lookup(R, C); }},
      {"Lookup to a field", [](TVyxRecord* R, TVyxColumn* C) { Lookup(R, C, QStringLiteral("X")); }},
  };
  for (TVyxDataType kind : {dtDate, dtInteger, dtAnsiString}) {
    Row other;
    // The foreign column has the same name and position as the record's own column A, so a check
    // by name or index would wrongly accept it.
    TVyxColumn* foreign = other.Add("A", kind, kind == dtAnsiString ? 8 : 0);
    other.Make();
    for (const Case& c : cases) {
      EXPECT_THROW(c.call(r.row, r.table->Columns()->Find(QStringLiteral("NOPE"))), EVyxError) << c.read;
      EXPECT_THROW(c.call(r.row, foreign), EVyxError) << c.read << " " << int(kind);
    }
  }
  // LookupValue takes no record, so it does not fit the list of calls above and is checked with a
  // null column alone.
  EXPECT_THROW(LookupValue(nullptr, rtl::Variant(1), QStringLiteral("X")), EVyxError);
}

TEST(RecordHelper, LookupValueOfAPlainColumnIsTheValue) {
  Row r;
  TVyxColumn* a = r.Add("A", dtInteger);
  r.Make();
  // A column that is no lookup key returns the value unchanged, and the field name X is not even
  // reported as missing.
  EXPECT_EQ(LookupValue(a, rtl::Variant(5), QStringLiteral("X")).ToInteger(), 5);
  const int32_t v = 9;
  r.Raw(a, &v, 4);
  EXPECT_EQ(Lookup(r.row, a).ToInteger(), 9);
  EXPECT_EQ(Lookup(r.row, a, QStringLiteral("X")).ToInteger(), 9);
}

TEST(RecordHelper, LookupReadsAnotherColumnOfTheMasterRecord) {
  VyxPtr<TVyxStore> store(new TVyxStore(QStringLiteral("LookupTest")));
  TVyxTable* master = store->Tables()->Add(QStringLiteral("BOARDS"));
  master->Columns()->Add(QStringLiteral("ID"), dtInteger);
  master->Columns()->Add(QStringLiteral("NAME"), dtAnsiString)->SetLength(20);
  master->Columns()->Add(QStringLiteral("LATNAME"), dtAnsiString)->SetLength(20);
  master->SetPrimaryKey(QStringLiteral("ID"));
  master->Insert({5, QStringLiteral("Main"), QStringLiteral("Main board")});
  master->Insert({7, QStringLiteral("Bonds"), QStringLiteral("Bonds board")});
  TVyxTable* detail = store->Tables()->Add(QStringLiteral("SECS"));
  TVyxColumn* board = detail->Columns()->Add(QStringLiteral("BOARD"), dtInteger);
  // BOARDNAME shows the NAME of the BOARDS record whose ID equals this row's BOARD. Adding it is
  // what turns BOARD into a lookup key, as the assertion below confirms.
  detail->Columns()->Add(QStringLiteral("BOARDNAME"), QStringLiteral("BOARDS"), QStringLiteral("BOARD"),
                         QStringLiteral("ID"), QStringLiteral("NAME"));
  TVyxRecord* row = detail->Insert({7});
  ASSERT_TRUE(board->IsLookupKey());
  // The key 7 leads to the master record with ID 7, and the requested LATNAME is read there
  // instead of the NAME that BOARDNAME shows. The next line shows that the field name ignores
  // case.
  EXPECT_EQ(Lookup(row, board, QStringLiteral("LATNAME")).ToString(), QStringLiteral("Bonds board"));
  EXPECT_EQ(Lookup(row, QStringLiteral("BOARD"), QStringLiteral("latname")).ToString(), QStringLiteral("Bonds board"));
  EXPECT_EQ(LookupValue(board, rtl::Variant(5), QStringLiteral("LATNAME")).ToString(), QStringLiteral("Main board"));
  EXPECT_EQ(LookupValue(board, rtl::Variant(9), QStringLiteral("LATNAME")).ToInteger(), 9);  // no such record
  EXPECT_EQ(LookupValue(board, rtl::Variant(5), QStringLiteral("NOPE")).ToInteger(), 5);     // no such column
}
