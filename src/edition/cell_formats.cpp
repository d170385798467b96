/*
 * Colours grid cells by the data under them. Prepare resolves table, column and colour-item
 * lookups once into a TCellFormatCache, so painting a cell needs no search by name. The decision
 * functions take that cache and a row and give a colour index, or -1 for no colour; they know
 * nothing of grids and can be called without one. The Format functions find the record and column
 * under a cell, ask the matching decision function and pass the result to ApplyColour, which
 * changes the canvas. Prepare must run before any of them and again whenever the store's tables,
 * the colours or the user change, because the cache holds plain pointers and positions.
 */
#include "edition/cell_formats.h"

#include <cstring>

#include "admin/reports_module.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "controls/grid/grid_canvas.h"
#include "controls/tablegrid/grid_styles.h"
#include "controls/tablegrid/table_grid.h"
#include "edition/edition_main.h"
#include "foundation/style/color_schemes.h"
#include "rtl/code_page.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace edition {

using table::TVyxColumn;
using table::TVyxRecord;
using table::TVyxTable;

namespace {

// Null for a missing table as well as a missing column, so lookups can be chained without checks
// and a decision function has just the column to test.
TVyxColumn* ColumnOf(TVyxTable* Table, const char* Name) {
  return Table ? Table->Columns()->Find(QLatin1String(Name)) : nullptr;
}

// The position of the first item with this name, or -1 when there is no collection or no such
// item; -1 then passes through the decisions as "no colour".
int ColourIndex(const foundation::TZarelColorsCollection* Colors, const char* Name) {
  for (int i = 0; Colors && i < Colors->Count(); ++i)
    if (Colors->GetItem(i)->Name() == QLatin1String(Name)) return i;
  return -1;
}

// The terminating zero ends the loop before it is compared, so the letter 0 that Letter gives for
// a missing column matches no set.
bool IsOneOf(char16_t Letter, const char16_t* Letters) {
  for (; *Letters; ++Letters)
    if (Letter == *Letters) return true;
  return false;
}

char16_t Letter(TVyxRecord* Row, TVyxColumn* Column) { return Column ? table::AsChar(Row, Column) : 0; }

// Compared in place for the store's 8-bit text, so that no string is made per cell.
bool SameUser(const TCellFormatCache& Cache, TVyxRecord* Row, TVyxColumn* Column) {
  // With no user known, rows with an empty user field must not count as the user's own.
  if (Cache.UserID.isEmpty() || Row->GetIsNullC(Column)) return false;
  // Columns that read specially have to go through AsString below, since their stored bytes need
  // not be the value shown.
  if (table::IsSingleByteText(Column->DataType()) && !Column->ReadsSpecially()) {
    const void* data = nullptr;
    int size = 0;
    if (!Row->GetDataP(Column, data, size)) return false;
    // The sizes are compared first, so memcmp stays within both buffers. The match is exact,
    // including case.
    return size == Cache.UserAnsi.size() && std::memcmp(data, Cache.UserAnsi.constData(), size_t(size)) == 0;
  }
  return table::AsString(Row, Column) == Cache.UserID;
}

}  // namespace

void TCellFormatCache::Prepare(table::TVyxStore* Store, const TFormatSources& Sources, const QString& User) {
  // The reset below would drop the callback, which the owner sets before calling Prepare, so it is
  // carried across.
  std::function<bool(TVyxRecord*)> reportable = std::move(IsReportable);
  *this = TCellFormatCache();
  IsReportable = std::move(reportable);
  // Without a store the cache stays reset and UserID stays empty, so no row matches as the user's
  // own.
  if (!Store) return;
  UserID = User;
  UserAnsi = rtl::UnicodeToAnsi(User);
  // An empty provider gives an empty source, which leads to null tables and columns and index -1
  // rather than a call on an empty function.
  auto source = [&Sources](const char* Code) { return Sources ? Sources(Code) : TFormatSource(); };
  auto tableOf = [Store](const TFormatSource& From) {
    return From.Table.isEmpty() ? nullptr : Store->Tables()->FindTable(From.Table);
  };
  // Writes the table, its USERID column and the colour index straight into the cache members
  // passed by reference.
  auto own = [&](const char* Code, TOwnRowColumns& Columns, int& Colour, const char* Item) {
    const TFormatSource from = source(Code);
    Columns.Table = tableOf(from);
    Columns.UserID = ColumnOf(Columns.Table, "USERID");
    Colour = ColourIndex(from.Colors, Item);
  };
  own("Orders", Orders, Colours.OrdersOwn, "OwnOrders");
  own("Trades", Trades, Colours.TradesOwn, "OwnTrades");
  own("SentNegdeals", SentNegdeals, Colours.SentNegdealsOwn, "OwnOrders");
  own("Quotes", Quotes, Colours.QuotesOwn, "OwnOrders");
  // The over-the-counter trades' colour only for a user who may open them.
  if (const TFormatSource ext = source("ExtTrades"); ext.Accessible)
    own("ExtTrades", ExtTrades, Colours.ExtTradesOwn, "OwnTrades");
  // Relies on the SentNegdeals table found by own above, so it has to come after that call.
  SentNegdealsStatus = ColumnOf(SentNegdeals.Table, "STATUS");
  SentNegdealsQuoteNo = ColumnOf(SentNegdeals.Table, "QUOTENO");

  const TFormatSource us = source("USTrades");
  UsTrades.Table = tableOf(us);
  UsTrades.UrgencyFlag = ColumnOf(UsTrades.Table, "URGENCYFLAG");
  UsTrades.NextDaySettle = ColumnOf(UsTrades.Table, "NEXTDAYSETTLE");
  UsTrades.Status = ColumnOf(UsTrades.Table, "STATUS");
  UsTrades.Type = ColumnOf(UsTrades.Table, "TYPE");
  UsTrades.SettleDate = ColumnOf(UsTrades.Table, "SETTLEDATE");
  UsTrades.DepositIntent = ColumnOf(UsTrades.Table, "DEPOSITINTENT");
  Colours.Today = ColourIndex(us.Colors, "Today");
  Colours.Tomorrow = ColourIndex(us.Colors, "Tomorrow");

  TrdAcc.Table = tableOf(source("TrdAcc"));
  TrdAcc.OrderType = ColumnOf(TrdAcc.Table, "TRDACCORDERTYPE");

  const TFormatSource indexes = source("Indexes");
  Indexes.Table = tableOf(indexes);
  Indexes.CurrentChange = ColumnOf(Indexes.Table, "CURRENTCHANGE");
  Colours.Up = ColourIndex(indexes.Colors, "Up");
  Colours.Down = ColourIndex(indexes.Colors, "Down");

  const TFormatSource auctions = source("AuctStats");
  AuctStats.Table = tableOf(auctions);
  AuctStats.Status = ColumnOf(AuctStats.Table, "STATUS");
  Colours.Idle = ColourIndex(auctions.Colors, "Idle");

  Colours.Negative = ColourIndex(source("Positions").Colors, "Negative");
}

// ---- Decisions ----

int OwnRowColour(const TCellFormatCache& Cache, const TOwnRowColumns& Columns, int Colour, TVyxRecord* Row) {
  // A column may be read only from a row of its own table, hence the table check before SameUser.
  if (Colour < 0 || !Row || !Columns.UserID || Row->Table() != Columns.Table) return -1;
  return SameUser(Cache, Row, Columns.UserID) ? Colour : -1;
}

// Null, zero and non-numeric cells are not negative. The value is read in the form its type is
// stored in; for a fixed number the sign of the raw Value is enough, so no conversion is needed.
bool IsNegativeAmount(TVyxRecord* Row, TVyxColumn* Column) {
  if (!Row || !Column || Column->Table() != Row->Table()) return false;
  const table::TVyxDataType kind = Column->DataType();
  if (!table::IsNumericType(kind) || Row->GetIsNullC(Column)) return false;
  switch (kind) {
    case table::dtFixed: return table::AsFixed(Row, Column).Value < 0;
    case table::dtDouble:
    case table::dtCurrency: return table::AsDouble(Row, Column) < 0;
    default: return table::AsInt64(Row, Column) < 0;
  }
}

int IndexColour(const TCellFormatCache& Cache, TVyxRecord* Row) {
  TVyxColumn* change = Cache.Indexes.CurrentChange;
  if (!Row || !change || Row->Table() != Cache.Indexes.Table) return -1;
  if (!Row->RowFlags().Contains(table::rfHighlight) || Row->GetIsNullC(change)) return -1;
  const double value = table::AsDouble(Row, change);
  // Only highlighted rows get this far. A change of 0.5 gives Up, -0.5 gives Down, and exactly 0
  // gives no colour.
  return value > 0 ? Cache.Colours.Up : value < 0 ? Cache.Colours.Down : -1;
}

// A focused cell is left alone, so it keeps the colours the canvas already has.
int AuctionColour(const TCellFormatCache& Cache, TVyxRecord* Row, controls::TZarelDrawStates States) {
  TVyxColumn* status = Cache.AuctStats.Status;
  if (!Row || !status || States.Contains(controls::vyxFocused) || Row->Table() != Cache.AuctStats.Table) return -1;
  return IsOneOf(Letter(Row, status), u"HN") ? Cache.Colours.Idle : -1;
}

int UsTradeColour(const TCellFormatCache& Cache, TVyxRecord* Row, TVyxColumn* Column) {
  const auto& c = Cache.UsTrades;
  if (!Row || Row->Table() != c.Table) return -1;
  // Rows of status C, M or W are due only with a deposit intent D or R; a
  // table without the intent has none of them due.
  bool eligible = true;
  if (IsOneOf(Letter(Row, c.Status), u"CMW"))
    eligible = c.DepositIntent && IsOneOf(Letter(Row, c.DepositIntent), u"DR");
  if (!eligible) return -1;
  int colour = -1;
  // Urgency wins when both flags are Y. For example, status M with intent D and both flags Y gives
  // Today, while status M with intent A was already turned away above.
  if (Letter(Row, c.UrgencyFlag) == u'Y')
    colour = Cache.Colours.Today;
  else if (Letter(Row, c.NextDaySettle) == u'Y')
    colour = Cache.Colours.Tomorrow;
  if (colour < 0) return -1;
  // A row no report can take shows where it stands only in its date and status.
  if (Column && (Column == c.SettleDate || Column == c.Status)) return colour;
  // The report check comes last, so it runs only for rows that would otherwise be coloured. With
  // no callback set, the whole row takes the colour.
  return !Cache.IsReportable || Cache.IsReportable(Row) ? colour : -1;
}

// Bit i of Value keeps letter i, and a clear bit shows an underscore: value 5 with letters ABC
// gives A_C. The limit of 64 avoids an undefined shift; later letters stay underscores.
QString OrderTypeLetters(int64_t Value, const QString& Letters) {
  QString result(Letters.size(), u'_');
  for (qsizetype i = 0; i < Letters.size() && i < 64; ++i)
    if ((uint64_t(Value) >> i) & 1u) result[i] = Letters[i];
  return result;
}

QString OrderTypeText(const QString& Text, int64_t Value, const QString& Letters) {
  return rtl::Format(QStringLiteral("%s   (%s)"), Text, OrderTypeLetters(Value, Letters));
}

// ---- Over a grid cell ----

TVyxRecord* CellRecord(controls::TCustomDrunGrid* Grid, controls::TPoint Cell) {
  auto* grid = dynamic_cast<controls::TCustomVyxGrid*>(Grid);
  return grid ? grid->RecordAt(Cell.Y) : nullptr;
}

TVyxColumn* CellDataColumn(controls::TCustomDrunGrid* Grid, controls::TPoint Cell, bool Linked) {
  auto* grid = dynamic_cast<controls::TCustomVyxGrid*>(Grid);
  controls::TVyxGridColumn* column = grid ? grid->ColumnByCell(Cell.X) : nullptr;
  TVyxColumn* bound = column ? column->Binding() : nullptr;
  // A reference column is replaced by the field it is read through, so it can be compared with the
  // cached columns of the row's own table.
  if (Linked && bound && bound->IsReference() && bound->SourceField()) return bound->SourceField();
  return bound;
}

// Colour is a position found in the action's collection, so Styles must hold the same items in the
// same order. An index out of range changes nothing, and an item with only one of the two colours
// leaves the other as it was on the canvas.
void ApplyColour(controls::TZarelGridStyles* Styles, controls::TDrunCanvas& Canvas, int Colour) {
  foundation::TZarelColorsCollection* items = Styles ? Styles->Items() : nullptr;
  if (Colour < 0 || !items || Colour >= items->Count()) return;
  const foundation::TZarelCustomColors* item = items->GetItem(Colour);
  if (item->HasBackColor()) Canvas.FillColor = item->GetColor(foundation::zcvBackColor);
  if (item->HasForeColor()) Canvas.StrokeColor = item->GetColor(foundation::zcvForeColor);
}

void FormatOwnRow(const TCellFormatCache& Cache, const TOwnRowColumns& Columns, int Colour,
                  controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles, controls::TDrunCanvas& Canvas,
                  controls::TPoint Cell) {
  // Leaves before the record lookup when the cache has nothing to colour with, as this runs for
  // each painted cell.
  if (Colour < 0 || !Columns.UserID) return;
  ApplyColour(Styles, Canvas, OwnRowColour(Cache, Columns, Colour, CellRecord(Grid, Cell)));
}

void FormatNegative(const TCellFormatCache& Cache, controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                    controls::TDrunCanvas& Canvas, controls::TPoint Cell) {
  if (Cache.Colours.Negative < 0) return;
  if (IsNegativeAmount(CellRecord(Grid, Cell), CellDataColumn(Grid, Cell, false)))
    ApplyColour(Styles, Canvas, Cache.Colours.Negative);
}

void FormatIndexes(const TCellFormatCache& Cache, controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                   controls::TDrunCanvas& Canvas, controls::TPoint Cell) {
  ApplyColour(Styles, Canvas, IndexColour(Cache, CellRecord(Grid, Cell)));
}

void FormatAuctions(const TCellFormatCache& Cache, controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                    controls::TDrunCanvas& Canvas, controls::TPoint Cell, controls::TZarelDrawStates States) {
  ApplyColour(Styles, Canvas, AuctionColour(Cache, CellRecord(Grid, Cell), States));
}

void FormatUsTrades(const TCellFormatCache& Cache, controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                    controls::TDrunCanvas& Canvas, controls::TPoint Cell) {
  ApplyColour(Styles, Canvas, UsTradeColour(Cache, CellRecord(Grid, Cell), CellDataColumn(Grid, Cell, true)));
}

// ---- The main window's cache ----

void TfmMain::PrepareCellFormats() {
  connection::TIvraManager* facade = IvraManagerObject();
  // The reports module is looked up at each call, so it may be created or destroyed after the
  // cache is prepared; while there is none, every row counts as reportable.
  fCellFormats.IsReportable = [](TVyxRecord* Row) {
    admin::TmdlReports* reports = admin::TmdlReports::Instance();
    return !reports || reports->IsReportable(Row);
  };
  fCellFormats.Prepare(
      MainStore(),
      [this](const char* Code) {
        TFormatSource source;
        auto* browse = qobject_cast<controls::TVyxBrowseAction*>(MainAction(QLatin1String(Code)));
        if (!browse) return source;
        source.Table = browse->Table();
        source.Colors = browse->Colors();
        source.Accessible = ActionAccessible(browse);
        return source;
      },
      facade ? facade->UserID() : QString());
}

}  // namespace edition
