// The edition's cell formats over a small store made here: the cache the main
// window fills when drawing is prepared, each colour decision as a table of
// rows and columns against the colour chosen or none, the order-type letters
// of trading accounts, and the colours a bound grid's cell receives.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>

#include "controls/grid/grid_canvas.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "edition/cell_formats.h"
#include "forms/forms_test_helpers.h"
#include "foundation/style/color_schemes.h"
#include "table/column.h"
#include "table/fixed/fixed.h"
#include "table/fixed/fixed_variant.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"

namespace edition {
namespace {

using table::TVyxRecord;

QString S(const char* Text) { return QString::fromLatin1(Text); }

// An empty string becomes Null, so the case tables below can write "" for a cell without a value.
rtl::Variant Text(const char* Value) { return *Value ? rtl::Variant(S(Value)) : rtl::Variant::Null(); }

// The colour items of a window: their names in order.
std::unique_ptr<foundation::TZarelColorsCollection> Colours(std::initializer_list<const char*> Names) {
  // The position of a name in the list becomes the item's index, which is the number the colour
  // functions return.
  auto colours = std::make_unique<foundation::TZarelColorsCollection>(nullptr);
  for (const char* name : Names) colours->Add()->SetName(S(name));
  return colours;
}

// The default length of 1 suits the one-letter flag and status columns. Codes and user names pass
// a longer one.
void AddText(table::TVyxTable* Table, std::initializer_list<const char*> Names, int Length = 1) {
  for (const char* name : Names) Table->Columns()->Add(S(name), table::dtAnsiString)->SetLength(Length);
}

// The tables of the windows whose cells are formatted, with the columns the
// rules read; the Trades table has no USERID and the unsettled trades no
// DEPOSITINTENT unless a test adds them.
class CellFormats : public ::testing::Test {
protected:
  CellFormats() : fStore(new table::TVyxStore(S("HB"))) {
    fOrders = fStore->Tables()->Add(S("ORDERS"));
    fOrders->Columns()->Add(S("ORDERNO"), table::dtInt64);
    AddText(fOrders, {"USERID"}, 12);
    fTrades = fStore->Tables()->Add(S("TRADES"));
    fTrades->Columns()->Add(S("TRADENO"), table::dtInt64);
    fUsTrades = fStore->Tables()->Add(S("USTRADES"));
    // Insert takes its values by position, so the order in which columns are added here fixes the
    // order of values in each row the tests insert.
    AddText(fUsTrades, {"URGENCYFLAG", "NEXTDAYSETTLE", "STATUS", "TYPE"});
    fUsTrades->Columns()->Add(S("SETTLEDATE"), table::dtDate);
    fUsTrades->Columns()->Add(S("AMOUNT"), table::dtDouble);
    fIndexes = fStore->Tables()->Add(S("INDEXES"));
    AddText(fIndexes, {"INDEXCODE"}, 12);
    fIndexes->Columns()->Add(S("CURRENTCHANGE"), table::dtDouble);
    fAuctions = fStore->Tables()->Add(S("AUCTSTATS"));
    AddText(fAuctions, {"SECCODE"}, 12);
    AddText(fAuctions, {"STATUS"});
    fTrdAcc = fStore->Tables()->Add(S("RISK_TRDACC"));
    fTrdAcc->Columns()->Add(S("TRDACCORDERTYPE"), table::dtInteger);

    // The expected indexes in the tests follow from these lists: OwnOrders is 2, Tomorrow and Down
    // are 1, and Today, Up, Idle and Negative are 0. Reordering the names changes the
    // expectations.
    fOrdersColours = Colours({"Buy", "Sell", "OwnOrders"});
    fUsColours = Colours({"Today", "Tomorrow"});
    fIndexColours = Colours({"Up", "Down"});
    fAuctionColours = Colours({"Idle"});
    fPositionColours = Colours({"Negative"});
  }

  TFormatSources Sources() {
    // The lambda reads the fixture when it is called, so a test can change fExtTradesAccessible
    // and see the effect at the next Prepare. A code not listed here gets an empty source.
    return [this](const char* Code) {
      const QString code = S(Code);
      TFormatSource source;
      if (code == "Orders") source = {S("ORDERS"), fOrdersColours.get()};
      if (code == "Trades") source = {S("TRADES"), nullptr};
      // External trades share the table and colours of the orders, so only the access flag can
      // make their cached entries differ.
      if (code == "ExtTrades") source = {S("ORDERS"), fOrdersColours.get(), fExtTradesAccessible};
      if (code == "USTrades") source = {S("USTRADES"), fUsColours.get()};
      if (code == "Indexes") source = {S("INDEXES"), fIndexColours.get()};
      if (code == "AuctStats") source = {S("AUCTSTATS"), fAuctionColours.get()};
      if (code == "TrdAcc") source = {S("RISK_TRDACC"), nullptr};
      if (code == "Positions") source = {S("POSITIONS"), fPositionColours.get()};
      return source;
    };
  }

  // Call this after a test has added its columns, since the cache keeps the column pointers found
  // at that moment. A column added later stays unknown until the next call.
  void Prepare() { fCache.Prepare(fStore.get(), Sources(), S("TRADER01")); }

  std::unique_ptr<table::TVyxStore> fStore;
  table::TVyxTable *fOrders, *fTrades, *fUsTrades, *fIndexes, *fAuctions, *fTrdAcc;
  std::unique_ptr<foundation::TZarelColorsCollection> fOrdersColours, fUsColours, fIndexColours, fAuctionColours,
      fPositionColours;
  bool fExtTradesAccessible = true;
  TCellFormatCache fCache;
};

TEST_F(CellFormats, PrepareCachesColumnsAndColourIndexesOfTheNamedWindows) {
  Prepare();
  EXPECT_EQ(fCache.Orders.Table, fOrders);
  EXPECT_EQ(fCache.Orders.UserID, fOrders->Columns()->Find(S("USERID")));
  EXPECT_EQ(fCache.Colours.OrdersOwn, 2);
  EXPECT_EQ(fCache.Colours.Today, 0);
  EXPECT_EQ(fCache.Colours.Tomorrow, 1);
  EXPECT_EQ(fCache.Colours.Up, 0);
  EXPECT_EQ(fCache.Colours.Down, 1);
  EXPECT_EQ(fCache.Colours.Idle, 0);
  // The store has no POSITIONS table in this test, so the index comes from the window's colour
  // items alone.
  EXPECT_EQ(fCache.Colours.Negative, 0);
  EXPECT_EQ(fCache.TrdAcc.OrderType, fTrdAcc->Columns()->Find(S("TRDACCORDERTYPE")));
  // Optional columns the tables lack, and a window whose scheme has no such item.
  EXPECT_EQ(fCache.Trades.Table, fTrades);
  EXPECT_EQ(fCache.Trades.UserID, nullptr);
  EXPECT_EQ(fCache.UsTrades.DepositIntent, nullptr);
  // Trades is given no colour collection at all, and the lookup then yields -1, the same answer as
  // for a missing item.
  EXPECT_EQ(fCache.Colours.TradesOwn, -1);
  EXPECT_EQ(fCache.Colours.QuotesOwn, -1);

  // A user who may not open the external trades gets none of their colour.
  fExtTradesAccessible = false;
  Prepare();
  EXPECT_EQ(fCache.Colours.ExtTradesOwn, -1);
  // The ORDERS table does have a USERID column, so the null pointer comes from the denied access
  // and not from a failed lookup.
  EXPECT_EQ(fCache.ExtTrades.UserID, nullptr);

  // Without a session's store everything is forgotten.
  fCache.Prepare(nullptr, Sources(), S("TRADER01"));
  EXPECT_EQ(fCache.Orders.UserID, nullptr);
  EXPECT_EQ(fCache.Colours.OrdersOwn, -1);
}

TEST_F(CellFormats, OwnRowsAreTheLoggedOnUsers) {
  Prepare();
  TVyxRecord* own = fOrders->Insert({1, Text("TRADER01")});
  TVyxRecord* other = fOrders->Insert({2, Text("TRADER02")});
  // The comparison must cover the whole name: TRADER011 starts with TRADER01 but is another user.
  // The row after it has a Null user, which matches nobody.
  TVyxRecord* longer = fOrders->Insert({3, Text("TRADER011")});
  TVyxRecord* nobody = fOrders->Insert({4, Text("")});
  TVyxRecord* trade = fTrades->Insert({5});
  EXPECT_EQ(OwnRowColour(fCache, fCache.Orders, fCache.Colours.OrdersOwn, own), 2);
  for (TVyxRecord* row : {other, longer, nobody})
    EXPECT_EQ(OwnRowColour(fCache, fCache.Orders, fCache.Colours.OrdersOwn, row), -1);
  // A row of another table, and the trades without a USERID column.
  EXPECT_EQ(OwnRowColour(fCache, fCache.Trades, 2, own), -1);
  EXPECT_EQ(OwnRowColour(fCache, fCache.Trades, 2, trade), -1);
}

TEST_F(CellFormats, NegativeAmountsOnlyInNumericColumns) {
  table::TVyxTable* positions = fStore->Tables()->Add(S("POSITIONS"));
  table::TVyxTableColumnList* c = positions->Columns();
  c->Add(S("NOTE"), table::dtAnsiString)->SetLength(10);
  table::TVyxColumn* note = c->Find(S("NOTE"));
  table::TVyxColumn* fixed = c->Add(S("FIXED"), table::dtFixed);
  table::TVyxColumn* real = c->Add(S("REAL"), table::dtDouble);
  table::TVyxColumn* whole = c->Add(S("WHOLE"), table::dtInteger);
  table::TVyxColumn* big = c->Add(S("BIG"), table::dtInt64);
  table::TVyxColumn* money = c->Add(S("MONEY"), table::dtCurrency);
  table::TVyxColumn* date = c->Add(S("DATE"), table::dtDateTime);
  // The value is an integer with a number of decimals, so -1 with scale 2 is -0.01. Even so small
  // an amount must count as negative.
  auto fixedValue = [](int64_t Value, int16_t Scale) {
    return rtl::Variant::FromCustom(table::VarFixedType(), table::TFixed{Value, Scale});
  };
  // The text "-5" and the date -1.0 look negative on purpose: the column's type decides, and
  // neither type is an amount.
  TVyxRecord* below = positions->Insert(
      {Text("-5"), fixedValue(-1, 2), -0.5, -3, int64_t(-7), rtl::Variant(rtl::Currency::FromScaled(-100)), -1.0});
  TVyxRecord* zero =
      positions->Insert({Text("0"), fixedValue(0, 2), 0.0, 0, int64_t(0), rtl::Variant(rtl::Currency::FromScaled(0)), 0.0});
  // A Null cell holds no amount, so it must not be treated as negative in a numeric column either.
  TVyxRecord* empty = positions->Insert({Text(""), rtl::Variant::Null(), rtl::Variant::Null(), rtl::Variant::Null(),
                                         rtl::Variant::Null(), rtl::Variant::Null(), rtl::Variant::Null()});
  struct Case {
    TVyxRecord* row;
    table::TVyxColumn* column;
    bool negative;
  };
  // Zero is tried in several numeric types because the test is strictly below zero. The last entry
  // passes no column, which must give false and not be dereferenced.
  const Case cases[] = {{below, note, false},  {below, fixed, true},  {below, real, true},  {below, whole, true},
                        {below, big, true},    {below, money, true},  {below, date, false}, {zero, fixed, false},
                        {zero, real, false},   {zero, whole, false},  {empty, fixed, false}, {empty, real, false},
                        {below, nullptr, false}};
  for (const Case& k : cases)
    EXPECT_EQ(IsNegativeAmount(k.row, k.column), k.negative)
        << (k.column ? k.column->Name().toStdString() : "none") << " of row " << k.row->RowID();
  // A column of another table never colours the row.
  EXPECT_FALSE(IsNegativeAmount(fOrders->Insert({-1, Text("X")}), real));
}

TEST_F(CellFormats, IndexesColourOnlyRecentChanges) {
  Prepare();
  struct Case {
    bool highlighted;
    rtl::Variant change;
    int colour;
  };
  // The highlight flag marks a change as recent. With it, 1.5 gives Up (0) and -0.1 gives Down
  // (1). A zero or Null change gives no colour even when highlighted, and without the flag the
  // size of the change does not matter.
  const Case cases[] = {{true, 1.5, 0},   {true, -0.1, 1},  {true, 0.0, -1},
                        {false, 1.5, -1}, {false, -2.0, -1}, {true, rtl::Variant::Null(), -1}};
  for (const Case& k : cases) {
    TVyxRecord* row = fIndexes->Insert({Text("IDX"), k.change});
    // The flag is set after the insert, and rows that are not highlighted keep the flags they were
    // inserted with.
    if (k.highlighted) row->SetRowFlags(table::TVyxRecordFlags{table::rfHighlight});
    EXPECT_EQ(IndexColour(fCache, row), k.colour) << k.highlighted << " " << rtl::VarToStr(k.change).toStdString();
  }
}

TEST_F(CellFormats, HaltedAndWaitingAuctionsAreIdleUnlessFocused) {
  Prepare();
  struct Case {
    const char* status;
    bool focused;
    int colour;
  };
  // The last case repeats status H with focus, so the only difference from the first is the state:
  // focus wins over the idle colour.
  const Case cases[] = {{"H", false, 0}, {"N", false, 0}, {"T", false, -1}, {"", false, -1}, {"H", true, -1}};
  for (const Case& k : cases) {
    controls::TZarelDrawStates states;
    if (k.focused) states.Include(controls::vyxFocused);
    EXPECT_EQ(AuctionColour(fCache, fAuctions->Insert({Text("SIMA"), Text(k.status)}), states), k.colour)
        << k.status << " " << k.focused;
  }
  // Without a STATUS column nothing is idle.
  fCache.AuctStats.Status = nullptr;
  EXPECT_EQ(AuctionColour(fCache, fAuctions->Insert({Text("SIMB"), Text("H")}), {}), -1);
}

TEST_F(CellFormats, UnsettledTradesDueTodayOrTomorrow) {
  // Added before Prepare so that the cache finds it. It becomes the last column of the table,
  // which is why each row below passes the intent last.
  AddText(fUsTrades, {"DEPOSITINTENT"});
  Prepare();
  bool reportable = true;
  // The callback captures the local variable by reference, so the loop can switch the answer for
  // each case without installing a new one.
  fCache.IsReportable = [&reportable](TVyxRecord*) { return reportable; };
  table::TVyxColumn* status = fCache.UsTrades.Status;
  table::TVyxColumn* date = fCache.UsTrades.SettleDate;
  table::TVyxColumn* amount = fUsTrades->Columns()->Find(S("AMOUNT"));
  constexpr int kToday = 0, kTomorrow = 1, kNone = -1;
  struct Case {
    const char *status, *intent, *urgency, *nextDay;
    bool reportable;
    table::TVyxColumn* column;
    int colour;
  };
  // Today's colour wins when both flags are Y, as the third row shows. An N counts the same as an
  // empty flag. An unreportable trade also stays uncoloured when no column is given, because
  // neither the date nor the status cell is being drawn.
  const Case cases[] = {
      {"O", "", "Y", "", true, amount, kToday},
      {"O", "", "", "Y", true, amount, kTomorrow},
      {"O", "", "Y", "Y", true, amount, kToday},
      {"O", "", "N", "N", true, amount, kNone},
      // Statuses C, M and W only with a deposit intent D or R.
      {"M", "I", "Y", "", true, amount, kNone},
      {"M", "D", "Y", "", true, amount, kToday},
      {"C", "R", "", "Y", true, amount, kTomorrow},
      {"W", "", "Y", "", true, amount, kNone},
      // A trade no report can take shows in its date and status only.
      {"O", "", "Y", "", false, amount, kNone},
      {"O", "", "Y", "", false, date, kToday},
      {"O", "", "", "Y", false, status, kTomorrow},
      {"O", "", "Y", "", false, nullptr, kNone},
  };
  for (const Case& k : cases) {
    reportable = k.reportable;
    // The values follow the column order: urgency, next day, status, type, settlement date, amount
    // and intent. The settlement date is Null throughout, so the colour rests on the two flags and
    // not on a date comparison.
    TVyxRecord* row = fUsTrades->Insert({Text(k.urgency), Text(k.nextDay), Text(k.status), Text("T"),
                                         rtl::Variant::Null(), 1.0, Text(k.intent)});
    EXPECT_EQ(UsTradeColour(fCache, row, k.column), k.colour)
        << k.status << "/" << k.intent << " urgency " << k.urgency << " next day " << k.nextDay << " reportable "
        << k.reportable;
  }
}

TEST_F(CellFormats, MarginCallWithoutDepositIntentColumnIsNeverDue) {
  Prepare();
  // Status M needs an intent of D or R, and with no such column in the table that condition can't
  // be met, even with the urgency flag set.
  TVyxRecord* row = fUsTrades->Insert({Text("Y"), Text(""), Text("M"), Text("T"), rtl::Variant::Null(), 1.0});
  EXPECT_EQ(UsTradeColour(fCache, row, nullptr), -1);
  // Status O does not depend on the intent, so the missing column does no harm. This test also
  // sets no IsReportable, and the trade is then treated as reportable: an unreportable one would
  // get no colour with a null column.
  TVyxRecord* open = fUsTrades->Insert({Text("Y"), Text(""), Text("O"), Text("T"), rtl::Variant::Null(), 1.0});
  EXPECT_EQ(UsTradeColour(fCache, open, nullptr), 0);
}

TEST(TradingAccountOrderTypes, OneLetterPerBitFromBitZero) {
  struct Case {
    int64_t value;
    const char* letters;
    const char* text;
  };
  // Bit 0 belongs to the first letter, and a clear bit prints an underscore. 5 is binary 101,
  // which gives B_W. 8 sets only bit 3, beyond the three letters, so it gives ___. With no letters
  // the text is empty whatever the value.
  const Case cases[] = {{0, "BSW", "___"}, {5, "BSW", "B_W"}, {7, "BSW", "BSW"}, {2, "BSW", "_S_"},
                        {8, "BSW", "___"}, {3, "BS", "BS"},   {1, "", ""}};
  for (const Case& k : cases) EXPECT_EQ(OrderTypeLetters(k.value, S(k.letters)), S(k.text)) << k.value;
  // The account name is followed by three spaces and the letters in brackets, and a value of 0
  // still prints its underscores.
  EXPECT_EQ(OrderTypeText(S("Main"), 0, S("BSW")), S("Main   (___)"));
  EXPECT_EQ(OrderTypeText(S("1"), 1, S("BSW")), S("1   (B__)"));
}

// The grid a window shows: an own order's cells take the item's colours, any
// other row keeps the canvas as it was.
TEST_F(CellFormats, GridCellsOfOwnRowsTakeTheColourItem) {
  EnsureFormsApplication();
  Prepare();
  // The view is ordered by ORDERNO, so the other user's order becomes grid row 0 and the logged-on
  // user's row 1, as the expectations below assume.
  fOrders->Insert({1, Text("TRADER02")});
  fOrders->Insert({2, Text("TRADER01")});
  // Declared before the grid, so it is destroyed after the grid that shows it.
  table::VyxPtr<table::TVyxView> view(fOrders->Select(S("ORDERNO"), QString()));
  controls::TVyxGrid grid;
  grid.SetView(view.get());
  controls::TZarelGridStyles styles;
  // The names stand in the same order as in fOrdersColours, because the cached index 2 is used to
  // pick the item from this separate list.
  for (const char* name : {"Buy", "Sell", "OwnOrders"}) {
    foundation::TZarelColors* item = styles.Items()->Add();
    item->SetName(S(name));
    item->SetAvailable(foundation::TZarelColorValues{foundation::zcvBackColor, foundation::zcvForeColor});
  }
  // Only the background of item 2 gets a value. The foreground is available but unset, so the
  // stroke colour is expected to stay black in own rows too.
  styles.Items()->GetItem(2)->SetValue(foundation::zcvBackColor, 0xFFFFFF99);
  QImage image(10, 10, QImage::Format_ARGB32);
  QPainter painter(&image);
  for (int row = 0; row < 2; ++row)
    for (int column = 0; column < 2; ++column) {
      // A new canvas for each cell keeps a colour set for one cell from reaching the next, and the
      // white fill makes any change visible.
      controls::TDrunCanvas canvas(painter);
      canvas.FillColor = 0xFFFFFFFF;
      FormatOwnRow(fCache, fCache.Orders, fCache.Colours.OrdersOwn, &grid, &styles, canvas, {column, row});
      EXPECT_EQ(canvas.FillColor, row == 1 ? 0xFFFFFF99u : 0xFFFFFFFFu) << row << "," << column;
      EXPECT_EQ(canvas.StrokeColor, 0xFF000000u);
    }
  // A scheme without the item at the cached index colours nothing.
  controls::TZarelGridStyles bare;
  controls::TDrunCanvas canvas(painter);
  // Row 1 is the own order, which was coloured above, so the fill stays white only because this
  // list has no item 2. An index cached from one list must therefore be tolerated by a shorter
  // one.
  FormatOwnRow(fCache, fCache.Orders, fCache.Colours.OrdersOwn, &grid, &bare, canvas, {0, 1});
  EXPECT_EQ(canvas.FillColor, 0xFFFFFFFFu);
}

}  // namespace
}  // namespace edition
