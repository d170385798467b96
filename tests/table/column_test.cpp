/*
 * Checks a table column: its defaults by type, the notifications its writers send, the text and
 * width it shows, and its links to other tables. Notifications travel from the column through its
 * list to a root item, which the tests replace with one that logs them or refuses them by
 * throwing. Tests whose texts depend on the locale pin the format settings first. The key, filter
 * and visibility tests build real tables and stores, because those rules look beyond the column to
 * its table, its store and the master table.
 */
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/error.h"
#include "table/fixed/fixed.h"
#include "table/fixed/fixed_variant.h"
#include "table_fixtures.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace table;
using namespace tabletest;

namespace {

// A root that writes every notification of a column put into its list as
// "action flag"; the list's own insertion is not logged.
struct ColumnRoot : TVyxItem {
  std::vector<std::string> lines;
  // Stays true until the column is in the list, so that the log begins with the first write under
  // test.
  bool quiet = true;
  void Broadcast(TNotification& N) override {
    if (!quiet) lines.push_back(std::string(ActionName(N.Action)) + " " + std::to_string(N.Index));
  }
};

// Keeps a column inside a list whose root logs. The root is declared before the list because the
// list is given its address, and members are destroyed in reverse order, so the root outlives the
// list.
struct Owned {
  ColumnRoot root;
  TVyxList list{&root, true, false};
  TVyxColumn* column;
  Owned(TVyxDataType type) : column(new TVyxColumn(QStringLiteral("Price"), type)) {
    list.Add(column);
    root.quiet = false;
  }
  // Returns the logged lines and leaves the log empty, so a second call sees just what came in
  // between.
  std::vector<std::string> Take() { return std::exchange(root.lines, {}); }
};

// Starts from the invariant settings and sets the fields that the expected texts depend on, so the
// results don't change with the machine's locale.
rtl::TFormatSettings Pinned() {
  rtl::TFormatSettings fs = rtl::TFormatSettings::Invariant();
  fs.DecimalSeparator = u'.';
  fs.ThousandSeparator = u',';
  fs.CurrencyDecimals = 2;
  fs.CurrencyString = QStringLiteral("$");
  // Format 0 puts the symbol directly before the amount, as in "$1,234.57".
  fs.CurrencyFormat = 0;
  fs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
  fs.LongTimeFormat = QStringLiteral("hh:nn:ss");
  return fs;
}

}  // namespace

TEST(Column, FreshColumnTakesTheDefaultsOfItsType) {
  rtl::ScopedFormatSettings pinned(Pinned());
  struct Case {
    TVyxDataType type;
    int precision, decimals, length, size;
  };
  // The size is not simply the length: text of length 32 takes 35 bytes in dtAnsiString, three
  // more than its length, and 68 in dtWideString, which is 32 * 2 + 4. A memo keeps the length 32
  // but takes 8 bytes. Decimals of -1 mean that no fixed number is set, and 2.5 is then shown
  // without padding.
  const Case cases[] = {
      {dtDouble, 15, -1, 0, 8},  {dtCurrency, 18, 2, 0, 8},   {dtFixed, 18, -1, 0, 10},
      {dtInteger, 0, 0, 0, 4},   {dtAnsiString, 0, 0, 32, 35}, {dtWideString, 0, 0, 32, 68},
      {dtChar, 0, 0, 1, 1},      {dtMemoString, 0, 0, 32, 8}, {dtBoolean, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    TVyxColumn column(QStringLiteral("C"), c.type);
    EXPECT_EQ(column.Precision(), c.precision) << VyxTypeNames[c.type];
    EXPECT_EQ(column.Decimals(), c.decimals) << VyxTypeNames[c.type];
    EXPECT_EQ(column.Length(), c.length) << VyxTypeNames[c.type];
    EXPECT_EQ(column.DataSize(), c.size) << VyxTypeNames[c.type];
    EXPECT_TRUE(column.AllowNull());
    // With seed -1 and step 1 the first number handed out is 0, as the auto-increment test below
    // expects.
    EXPECT_EQ(column.AutoIncSeed(), -1);
    EXPECT_EQ(column.AutoIncStep(), 1);
    EXPECT_EQ(column.Visibility(), viRegular);
  }
  TVyxColumn wide(QStringLiteral("W"), dtWideString);
  wide.SetLength(10);
  // SetLength must bring the size up to date as well: 10 * 2 + 4 = 24.
  EXPECT_EQ(wide.DataSize(), 24);
}

TEST(Column, WritersSendThePreparePairWithTheirFlag) {
  struct Case {
    const char* what;
    std::function<void(TVyxColumn*)> write;
    int flag;  // -1: nothing is sent
  };
  // A write that changes nothing must stay silent: null is already allowed in a new column, and a
  // label equal to the name is what the column shows anyway. A length on a dtDouble column sends
  // nothing either. The other writers are split between flag 0 and flag 1, and a listener that
  // tells the flags apart depends on this split.
  const Case cases[] = {
      {"description", [](TVyxColumn* c) { c->SetDescription(QStringLiteral("d")); }, 0},
      {"mask", [](TVyxColumn* c) { c->SetDisplayMask(QStringLiteral(" #0 ")); }, 0},
      {"precision", [](TVyxColumn* c) { c->SetPrecision(4); }, 0},
      {"visibility", [](TVyxColumn* c) { c->SetVisibility(viSpecial); }, 0},
      {"label", [](TVyxColumn* c) { c->SetDisplayLabel(QStringLiteral("Cost")); }, 0},
      {"label equal to the name", [](TVyxColumn* c) { c->SetDisplayLabel(QStringLiteral("Price")); }, -1},
      {"read only", [](TVyxColumn* c) { c->SetReadOnly(true); }, 0},
      {"allow null unchanged", [](TVyxColumn* c) { c->SetAllowNull(true); }, -1},
      {"not null", [](TVyxColumn* c) { c->SetAllowNull(false); }, 0},
      {"default", [](TVyxColumn* c) { c->SetDefaultValue(rtl::Variant(1.5)); }, 1},
      {"dictionary", [](TVyxColumn* c) { c->SetDictionary(QStringLiteral("D")); }, 1},
      {"index", [](TVyxColumn* c) { c->SetIndex(3); }, 1},
      {"expression", [](TVyxColumn* c) { c->SetExpression(QStringLiteral("1")); }, 1},
      {"caseless", [](TVyxColumn* c) { c->SetCaseSensitive(false); }, 1},
      {"delayed", [](TVyxColumn* c) { c->SetDelayedCalc(true); }, 1},
      {"lazy", [](TVyxColumn* c) { c->SetLazyLookup(true); }, 1},
      {"length of a number", [](TVyxColumn* c) { c->SetLength(7); }, -1},
  };
  for (const Case& c : cases) {
    // A new column for each case, since a value left by an earlier writer could turn the next
    // write into one that changes nothing.
    Owned owned(dtDouble);
    c.write(owned.column);
    std::vector<std::string> expect;
    // With -1 the expected list stays empty. Otherwise it holds exactly two lines, prepare before
    // confirm with the same flag, so an extra or missing notification fails too.
    if (c.flag >= 0) {
      expect = {"prepare-update " + std::to_string(c.flag), "confirm-update " + std::to_string(c.flag)};
    }
    EXPECT_EQ(owned.Take(), expect) << c.what;
  }
}

TEST(Column, AVetoedPrepareLeavesTheColumnUnchanged) {
  // Throws at the prepare step, which has to come before the new value is stored. Insertion into
  // the list gets through because it is a different action.
  struct Veto : TVyxItem {
    void Broadcast(TNotification& N) override {
      if (N.Action == acPrepareUpdate) throw EVyxError(QStringLiteral("veto"));
    }
  } root;
  TVyxList list(&root, true, false);
  auto* column = new TVyxColumn(QStringLiteral("Code"), dtAnsiString);
  list.Add(column);
  EXPECT_EQ(ErrorOf([&] { column->SetLength(80); }), "veto");
  EXPECT_EQ(column->Length(), 32);
  // Length and size belong together: had the length been stored before the prepare step, the size
  // would no longer match it.
  EXPECT_EQ(column->DataSize(), 35);
  EXPECT_EQ(ErrorOf([&] { column->SetDescription(QStringLiteral("x")); }), "veto");
  EXPECT_EQ(column->Description(), "");
}

TEST(Column, AutoIncrementOnTextTurnsTheColumnIntoAnIntegerInsideTheAttributePair) {
  Owned owned(dtAnsiString);
  owned.column->SetAutoIncrement(true);
  EXPECT_EQ(owned.column->DataType(), dtInteger);
  EXPECT_EQ(owned.column->Length(), 0);
  EXPECT_EQ(owned.column->DataSize(), 4);
  // The change of type sends its own pair with flag 1 inside the attribute pair with flag 0. The
  // inner confirm must come before the outer one, so that a listener sees the pairs properly
  // nested.
  const std::vector<std::string> expect = {"prepare-update 0", "prepare-update 1", "confirm-update 1",
                                           "confirm-update 0"};
  EXPECT_EQ(owned.Take(), expect);
  EXPECT_EQ(owned.column->NextAutoInc(), 0);
  EXPECT_EQ(owned.column->NextAutoInc(), 1);
}

TEST(Column, ExpressionOrHandlerMakesTheColumnCalculatedAndWritable) {
  TVyxColumn column(QStringLiteral("C"), dtDouble);
  // Set first on purpose: assigning the expression has to clear the read-only state.
  column.SetReadOnly(true);
  column.SetExpression(QStringLiteral("A*2"));
  EXPECT_TRUE(column.Calculated());
  EXPECT_FALSE(column.ReadOnly());
  // An empty expression counts as none, so the column stops being calculated.
  column.SetExpression(QString());
  EXPECT_FALSE(column.Calculated());
}

TEST(Column, MaskIsKeptTrimmedAndLabelFallsBackToTheName) {
  TVyxColumn column(QStringLiteral("Price"), dtDouble);
  // Both the leading spaces and the trailing tab must go.
  column.SetDisplayMask(QStringLiteral("  #,##0.00\t"));
  EXPECT_EQ(column.DisplayMask(), "#,##0.00");
  EXPECT_EQ(column.DisplayLabel(), "Price");
  column.SetDisplayLabel(QStringLiteral("Cost"));
  EXPECT_EQ(column.DisplayLabel(), "Cost");
}

TEST(Column, DisplayWidthPerType) {
  struct Case {
    TVyxDataType type;
    int length, precision, width;
  };
  // A width comes from the type unless a length or precision overrides it. An integer takes 11
  // characters, enough for -2147483648, but 3 when its length is 3. A precision adds two: 15 gives
  // 17 for a double and 10 gives 12 for a fixed. Text uses its length up to a limit, so 20 stays
  // 20 and 80 becomes 50.
  const Case cases[] = {
      {dtBoolean, 0, 0, 5},    {dtShort, 0, 0, 4},      {dtSmall, 0, 0, 6},     {dtInteger, 0, 0, 11},
      {dtInteger, 3, 0, 3},    {dtInt64, 0, 0, 21},     {dtByte, 0, 0, 3},      {dtWord, 0, 0, 5},
      {dtCardinal, 0, 0, 10},  {dtUInt64, 0, 0, 20},    {dtDouble, 0, 0, 18},   {dtDouble, 0, 15, 17},
      {dtCurrency, 0, 0, 22},  {dtFixed, 0, 10, 12},    {dtDateTime, 0, 0, 27}, {dtDate, 0, 0, 10},
      {dtTime, 0, 0, 8},       {dtAnsiString, 80, 0, 50}, {dtAnsiString, 20, 0, 20}, {dtChar, 1, 0, 1},
      {dtCustomData, 0, 0, 20},
  };
  for (const Case& c : cases) {
    TVyxColumn column(QStringLiteral("C"), c.type);
    column.SetLength(c.length);
    // Zero matters here too: a new dtDouble column has precision 15 and would give width 17,
    // whereas precision 0 selects 18.
    column.SetPrecision(c.precision);
    EXPECT_EQ(column.DisplayWidth(), c.width) << VyxTypeNames[c.type] << " " << c.length << " " << c.precision;
  }
}

TEST(Column, FormatValuePerTypeUnderPinnedSettings) {
  rtl::ScopedFormatSettings pinned(Pinned());
  struct Case {
    const char* what;
    TVyxDataType type;
    std::function<void(TVyxColumn*)> setup;
    rtl::Variant value;
    const char* text;
  };
  // Builds a setup step that adds one attribute to those the column already has. The value is
  // captured by copy because the returned function is used after this call has ended.
  auto attr = [](TVyxAttribute a) {
    return [a](TVyxColumn* c) {
      TVyxAttributes set = c->Attributes();
      set.Include(a);
      c->SetAttributes(set);
    };
  };
  auto none = [](TVyxColumn*) {};
  // Currency is scaled by 10,000, so 12345678 is 1234.5678 and shows as 1,234.57 with two
  // decimals. TFixed{123456789, 3} is 123456.789, which one decimal rounds to 123,456.8. Dates
  // count days from 1899-12-30, so 45366 is 2024-03-15, and the fraction 0.5 is noon. A sign is
  // added to positive numbers, while -5 keeps its own. In a boolean mask the part before the
  // semicolon stands for true and the part after it for false.
  const Case cases[] = {
      {"null", dtInteger, none, Null(), ""},
      {"integer", dtInteger, none, Int(1234567), "1,234,567"},
      {"integer with sign", dtInteger, attr(caShowSign), Int(1234567), "+1,234,567"},
      {"negative with sign", dtInteger, attr(caShowSign), Int(-5), "-5"},
      {"zero empty", dtInteger, attr(caZeroEmpty), Int(0), ""},
      {"integer mask", dtInteger, [](TVyxColumn* c) { c->SetDisplayMask(QStringLiteral("000")); }, Int(7), "007"},
      {"double general", dtDouble, none, rtl::Variant(2.5), "2.5"},
      {"double decimals", dtDouble, [](TVyxColumn* c) { c->SetDecimals(2); }, rtl::Variant(1234.5), "1,234.50"},
      {"double zero empty", dtDouble, attr(caZeroEmpty), rtl::Variant(0.0), ""},
      {"double sign", dtDouble, attr(caShowSign), rtl::Variant(2.5), "+2.5"},
      {"integer in a double column", dtDouble, [](TVyxColumn* c) { c->SetDecimals(1); }, Int(1500), "1,500.0"},
      {"currency", dtCurrency, none, rtl::Variant(rtl::Currency::FromScaled(12345678)), "1,234.57"},
      {"currency form", dtCurrency, attr(caCurrency), rtl::Variant(rtl::Currency::FromScaled(12345678)),
       "$1,234.57"},
      {"fixed all digits", dtFixed, none, rtl::Variant::FromCustom(table::VarFixedType(), table::TFixed{123456789, 3}), "123,456.789"},
      {"fixed decimals", dtFixed, [](TVyxColumn* c) { c->SetDecimals(1); },
       rtl::Variant::FromCustom(table::VarFixedType(), table::TFixed{123456789, 3}), "123,456.8"},
      {"boolean true", dtBoolean, none, rtl::Variant(true), "+"},
      {"boolean false", dtBoolean, none, rtl::Variant(false), "-"},
      {"boolean false empty", dtBoolean, attr(caZeroEmpty), rtl::Variant(false), ""},
      {"boolean mask", dtBoolean, [](TVyxColumn* c) { c->SetDisplayMask(QStringLiteral("Yes;No")); },
       rtl::Variant(false), "No"},
      {"boolean mask true", dtBoolean, [](TVyxColumn* c) { c->SetDisplayMask(QStringLiteral("Yes;No")); },
       rtl::Variant(true), "Yes"},
      {"text", dtAnsiString, none, Text("abc"), "abc"},
      {"date", dtDate, none, rtl::Variant::FromDate(45366.0), "2024-03-15"},
      {"time", dtTime, none, rtl::Variant::FromDate(0.5), "12:00:00"},
      {"date zero empty", dtDate, attr(caZeroEmpty), rtl::Variant::FromDate(0.0), ""},
      {"custom without handler", dtCustomData, none, Int(1), "<custom>"},
      {"unknown", dtUnknown, none, Int(1), ""},
  };
  for (const Case& c : cases) {
    TVyxColumn column(QStringLiteral("C"), c.type);
    // The setup must run before formatting, as it supplies the mask, decimals or attribute that
    // the case is about.
    c.setup(&column);
    EXPECT_EQ(column.FormatValue(c.value, nullptr), QString::fromUtf8(c.text)) << c.what;
  }
}

TEST(Column, RowDecimalsComeFromTheRowShown) {
  rtl::ScopedFormatSettings pinned(Pinned());
  TablePtr table = MakeTable(QStringLiteral("T"), {{"Price", dtDouble}});
  TVyxColumn* price = table->Columns()->GetItem(0);
  TVyxAttributes set = price->Attributes();
  set.Include(caRowDecimals);
  price->SetAttributes(set);
  TVyxRecord* row = table->Insert({rtl::Variant(1.25)});
  // The number of decimals is stored on the row, so it takes effect when the value is formatted
  // through that row: 1.25 becomes "1.250". With no row, as in the last check, the column's own
  // setting applies and gives "1.25".
  row->SetDecimals(3);
  EXPECT_EQ(row->Format(price), "1.250");
  EXPECT_EQ(price->FormatValue(rtl::Variant(1.25), nullptr), "1.25");
}

TEST(Column, CustomDataHandlerOnlyOnCustomColumns) {
  TVyxColumn column(QStringLiteral("C"), dtInteger);
  // The type of the column decides, so even a null handler is refused on an integer column.
  EXPECT_EQ(ErrorOf([&] { column.SetCustomData(nullptr); }), "Unsupported datatype!!!");
}

TEST(Column, TableOfAColumnOutsideATableColumnListIsAnInvalidCast) {
  ColumnRoot root;
  TVyxList list(&root, true, false);
  auto* column = new TVyxColumn(QStringLiteral("C"), dtInteger);
  // Outside a list there is no table, and the result is null rather than an error. Once the column
  // is in a plain list, the same call fails on the cast to a table's column list.
  EXPECT_EQ(column->Table(), nullptr);
  list.Add(column);
  EXPECT_EQ(ErrorOf([&] { column->Table(); }), "Invalid class typecast");
}

TEST(Column, SpecialColumnsShowOnlyInSpecialStores) {
  TablePtr loose = MakeTable(QStringLiteral("Loose"), {{"C", dtInteger}});
  TVyxColumn* column = loose->Columns()->GetItem(0);
  // A table without a store has nothing that could make a special column visible.
  column->SetVisibility(viSpecial);
  EXPECT_FALSE(column->Visible());

  StorePtr store = MakeStore("ColumnVisibility");
  TVyxTable* table = store->Tables()->Add(QStringLiteral("T"));
  TVyxColumn* special = table->Columns()->Add(QStringLiteral("C"), dtInteger);
  special->SetVisibility(viSpecial);
  EXPECT_FALSE(special->Visible());
  // The column itself is not touched: its visibility is worked out from the store's setting at the
  // time of asking.
  store->SetVisibility(viSpecial);
  EXPECT_TRUE(special->Visible());
  // viNothing hides the column even in a store that shows special ones.
  special->SetVisibility(viNothing);
  EXPECT_FALSE(special->Visible());
}

TEST(Column, ForeignKeyChecksStoreNamesAndTypes) {
  // A foreign key names its master table, and without a store there is nowhere to look that name
  // up.
  TablePtr loose = MakeTable(QStringLiteral("Loose"), {{"C", dtInteger}});
  EXPECT_EQ(ErrorOf([&] { loose->Columns()->GetItem(0)->ForeignKey(QStringLiteral("M"), QStringLiteral("ID")); }),
            "Table Loose should be a part of a Store");

  StorePtr store = MakeStore("ColumnForeignKey");
  TVyxTable* master = store->Tables()->Add(QStringLiteral("M"));
  master->Columns()->Add(QStringLiteral("ID"), dtInteger);
  master->Columns()->Add(QStringLiteral("Code"), dtAnsiString);
  TVyxTable* detail = store->Tables()->Add(QStringLiteral("D"));
  TVyxColumn* ref = detail->Columns()->Add(QStringLiteral("MID"), dtInteger);
  TVyxColumn* code = detail->Columns()->Add(QStringLiteral("Code"), dtChar);

  // The three failures follow the lookup: first the table name, then the field in that table, then
  // the match of the types. Each message names the part that failed.
  EXPECT_EQ(ErrorOf([&] { ref->ForeignKey(QStringLiteral("X"), QStringLiteral("ID")); }),
            "Item named \"X\" not found");
  EXPECT_EQ(ErrorOf([&] { ref->ForeignKey(QStringLiteral("M"), QStringLiteral("Nope")); }),
            "Item named \"M.Nope\" not found");
  EXPECT_EQ(ErrorOf([&] { ref->ForeignKey(QStringLiteral("M"), QStringLiteral("Code")); }),
            "D.MID datatype doesn`t match M.Code");
  // None of the failed attempts may leave a half-made link behind.
  EXPECT_EQ(ref->MasterTable(), nullptr);

  // The table name may carry the store's name and a colon in front. ErrorOf returns "no error"
  // when nothing was thrown.
  EXPECT_EQ(ErrorOf([&] { ref->ForeignKey(QStringLiteral("ColumnForeignKey:M"), QStringLiteral("ID")); }), "no error");
  EXPECT_EQ(ref->MasterTable(), master);
  EXPECT_EQ(ref->MasterField(), master->Columns()->GetName(QStringLiteral("ID")));
  EXPECT_TRUE(ref->IsForeignKey());
  EXPECT_FALSE(ref->IsLookupKey());
  // Single-byte texts agree with each other.
  EXPECT_EQ(ErrorOf([&] { code->ForeignKey(QStringLiteral("M"), QStringLiteral("Code")); }), "no error");
}

TEST(Column, LookupFilterMustCompileAgainstTheMaster) {
  StorePtr store = MakeStore("ColumnLookupFilter");
  TVyxTable* master = store->Tables()->Add(QStringLiteral("M"));
  master->Columns()->Add(QStringLiteral("ID"), dtInteger);
  master->Columns()->Add(QStringLiteral("Active"), dtBoolean);
  master->SetPrimaryKey(QStringLiteral("ID"));
  TVyxTable* detail = store->Tables()->Add(QStringLiteral("D"));
  // This form of Add takes the master table and field in place of a type, so the column is linked
  // to M.ID from the start.
  TVyxColumn* key = detail->Columns()->Add(QStringLiteral("MID"), QStringLiteral("M"), QStringLiteral("ID"));
  // The field Active exists in M and not in D, so the filter can compile only against the master
  // table.
  key->SetLookupFilter(QStringLiteral("Active = 1"));
  EXPECT_EQ(key->LookupFilter(), "Active = 1");
  EXPECT_NE(ErrorOf([&] { key->SetLookupFilter(QStringLiteral("Missing > 1")); }), "no error");
  // The filter is compiled before it replaces the old one, so a failed write keeps the filter that
  // worked.
  EXPECT_EQ(key->LookupFilter(), "Active = 1");
}
