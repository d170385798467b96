// The colours the edition's table windows give their cells: own orders, quotes,
// negotiated deals and trades, negative amounts, index moves, idle auctions and
// unsettled trades due today or tomorrow, and the order-type letters of a
// trading account. The main window fills one TCellFormatCache when drawing is
// prepared (once per session); the format handlers then read only the cached
// columns and colour indexes, since they run for every cell painted and must
// look nothing up by name. User-interface thread only.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

#include "controls/grid/grid_types.h"

namespace foundation {
class TZarelColorsCollection;
}  // namespace foundation

namespace table {
class TVyxColumn;
class TVyxRecord;
class TVyxStore;
class TVyxTable;
}  // namespace table

namespace controls {
class TCustomDrunGrid;
class TDrunCanvas;
class TZarelGridStyles;
}  // namespace controls

namespace edition {

// What the cache takes from one catalogue window: the name of its table and
// its colour items; a window the program does not have gives neither.
struct TFormatSource {
  QString Table;
  const foundation::TZarelColorsCollection* Colors = nullptr;
  bool Accessible = true;
};
using TFormatSources = std::function<TFormatSource(const char* Code)>;

// The table of a window whose own rows are coloured and its USERID column.
struct TOwnRowColumns {
  table::TVyxTable* Table = nullptr;
  table::TVyxColumn* UserID = nullptr;
};

struct TCellFormatCache {
  // The logged-on user, as text and as the store's 8-bit bytes, so that an
  // 8-bit USERID is compared in place.
  QString UserID;
  QByteArray UserAnsi;

  TOwnRowColumns Orders, Trades, SentNegdeals, Quotes, ExtTrades;
  table::TVyxColumn* SentNegdealsStatus = nullptr;
  table::TVyxColumn* SentNegdealsQuoteNo = nullptr;
  struct {
    table::TVyxTable* Table = nullptr;
    table::TVyxColumn *UrgencyFlag = nullptr, *NextDaySettle = nullptr, *Status = nullptr, *Type = nullptr,
                      *SettleDate = nullptr, *DepositIntent = nullptr;
  } UsTrades;
  struct {
    table::TVyxTable* Table = nullptr;
    table::TVyxColumn* OrderType = nullptr;
  } TrdAcc;
  struct {
    table::TVyxTable* Table = nullptr;
    table::TVyxColumn* CurrentChange = nullptr;
  } Indexes;
  struct {
    table::TVyxTable* Table = nullptr;
    table::TVyxColumn* Status = nullptr;
  } AuctStats;

  // Indexes of the colour items in their windows' schemes; -1 when the scheme has none.
  struct {
    int OrdersOwn = -1, SentNegdealsOwn = -1, QuotesOwn = -1, TradesOwn = -1, ExtTradesOwn = -1;
    int Negative = -1, Up = -1, Down = -1, Idle = -1, Today = -1, Tomorrow = -1;
  } Colours;

  // Whether an unsettled trade may go into a settlement report; without it every row may.
  std::function<bool(table::TVyxRecord* Row)> IsReportable;

  // Looks every column and colour index up again; without a store everything is forgotten.
  void Prepare(table::TVyxStore* Store, const TFormatSources& Sources, const QString& User);
};

// ---- The decisions, one cell at a time: a colour index or -1 ----

// The own-row colour when the row is one of the logged-on user's.
int OwnRowColour(const TCellFormatCache& Cache, const TOwnRowColumns& Columns, int Colour, table::TVyxRecord* Row);
// A numeric value below zero.
bool IsNegativeAmount(table::TVyxRecord* Row, table::TVyxColumn* Column);
// "Up" or "Down" for an index row that changed recently.
int IndexColour(const TCellFormatCache& Cache, table::TVyxRecord* Row);
// "Idle" for an auction that is halted or not yet started, unless the cell is focused.
int AuctionColour(const TCellFormatCache& Cache, table::TVyxRecord* Row, controls::TZarelDrawStates States);
// "Today" or "Tomorrow" for an unsettled trade to settle, in the cells of
// Column: a row that cannot be reported is coloured in its settlement date
// and status only.
int UsTradeColour(const TCellFormatCache& Cache, table::TVyxRecord* Row, table::TVyxColumn* Column);

// The letters of a trading account's order types: one per letter of
// Letters, the letter when its bit (from bit 0) is set, else "_".
QString OrderTypeLetters(int64_t Value, const QString& Letters);
// A cell's text with the letters after it: "%s   (%s)".
QString OrderTypeText(const QString& Text, int64_t Value, const QString& Letters);

// ---- The handlers' bodies over a grid cell ----

// The record shown in the cell's row, or none.
table::TVyxRecord* CellRecord(controls::TCustomDrunGrid* Grid, controls::TPoint Cell);
// The data column under the cell: the bound column, or for a bound lookup
// result the key column it is looked up by.
table::TVyxColumn* CellDataColumn(controls::TCustomDrunGrid* Grid, controls::TPoint Cell, bool Linked);
// The colour item Colour of Styles given to the cell, when there is one.
void ApplyColour(controls::TZarelGridStyles* Styles, controls::TDrunCanvas& Canvas, int Colour);

void FormatOwnRow(const TCellFormatCache& Cache, const TOwnRowColumns& Columns, int Colour,
                  controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles, controls::TDrunCanvas& Canvas,
                  controls::TPoint Cell);
void FormatNegative(const TCellFormatCache& Cache, controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                    controls::TDrunCanvas& Canvas, controls::TPoint Cell);
void FormatIndexes(const TCellFormatCache& Cache, controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                   controls::TDrunCanvas& Canvas, controls::TPoint Cell);
void FormatAuctions(const TCellFormatCache& Cache, controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                    controls::TDrunCanvas& Canvas, controls::TPoint Cell, controls::TZarelDrawStates States);
void FormatUsTrades(const TCellFormatCache& Cache, controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles,
                    controls::TDrunCanvas& Canvas, controls::TPoint Cell);

}  // namespace edition
