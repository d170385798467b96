// The texts and the sort order of the data and table windows, as pure
// functions over what the windows hold: the parameters part of a caption, the
// text of one parameter, shortened menu names, whether a context action goes
// into a context menu, the sort order resolved against the table and the
// grid, the column titles of the translation sections, and the row-count and
// filter marks of a table window's caption. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "marketdata/description/message.h"
#include "table_actions/market_type.h"

class QAction;

namespace controls {
class TVyxGridColumns;
}  // namespace controls
namespace table {
class TVyxColumn;
class TVyxParam;
class TVyxParams;
class TVyxTable;
}  // namespace table

namespace windows {

// Where " - " goes when a parameter's text is appended to a caption.
enum TParamsSeparator : uint8_t { psAfter, psBefore, psNone };

// The dynamic property of an action that holds its category; CtxActionShown
// reads it.
inline constexpr const char* kActionCategoryProperty = "Category";

// A name as a menu item shows it: whole below 36 characters, else its first
// 32 characters and "...".
QString ShortMenuText(const QString& Name);

// One parameter's text in a caption: its single value (the list's one item,
// or the parameter's value without a list), raw with poNoLookup, else as the
// column shows it looked up; with two or more values "label (count)".
QString ParamDisplayText(table::TVyxColumn* Column, table::TVyxParam* Param);

// The texts of the enabled and visible parameters of Params, in order, each
// joined by Separator. poFirmId parameters show the raw and the looked-up
// firm ("%s - %s" only for an administrator under ibBothFirmIdAndName of the
// main window's behaviour), the looked-up one first under the profile's
// NamesInsteadOfIds. A parameter naming no column of Table shows only when it
// is a firm (looked up through USERS.FIRMID of the same store) or poAuxiliary.
QString ParamsCaption(table::TVyxTable* Table, table::TVyxParams* Params, TParamsSeparator Separator,
                      bool IsAdministrator);

// Whether an action may appear in a window's context menu: with the profile's
// ShowCtxActions off no action whose category contains "Actions" (that
// case); a table action only when the rights allow it for Market and the
// order methods the user has there; any other action always.
bool CtxActionShown(QAction* Action, table::TVyxMarketType Market);

// What the sort order needs of a window's grid.
struct TResolveOrderColumns {
  // The grid's columns are built for the table; without them no item is
  // dropped for not being shown.
  bool HasColumns = false;
  // The field names of the visible grid columns.
  QStringList VisibleFields;

  // Field names compared without regard to ASCII case.
  bool IsVisible(const QString& Field) const;
};

// The grid's visible columns: for each field name the first column mapped
// to it decides.
TResolveOrderColumns OrderColumnsOf(const controls::TVyxGridColumns& Columns, bool HasColumns);

// Order (items "NAME[ desc][ nocase][ nolook]" joined by ",") resolved against
// Table, from the last item to the first: an item whose column the table
// lacks is dropped; a lookup key sorts by its target column when that is
// shown (not with " nolook", not once Resolved); with grid columns and
// sorting allowed an item whose column is not shown is dropped. Resolved is
// set. Without a table Order comes back unchanged.
QString ResolveOrder(const QString& Order, table::TVyxTable* Table, const TResolveOrderColumns& Grid, bool NoSorting,
                     bool& Resolved);

// "" for mktAnything and mktNone, "GKO", "DEPZ", "???" for every other market.
QString MarketName(table::TVyxMarketType Market);

// The titles of Table's columns from the translation sections
// "<market>.Columns", "<Code>.Columns" and "<Code>.<market>.Columns", each
// later one overriding: "NAME=caption" and "NAME.Hint=hint" entries, a
// reference column's title also given to its key column when that has none.
// The market is WindowMarket's name. Empty when no section names a column.
QStringList ColumnTitles(table::TVyxTable* Table, const QString& Code, table::TVyxMarketType WindowMarket,
                         table::TVyxMarketType ContextMarket);

// What a table window's caption is made of besides its parameters.
struct TBrowseCaptionParts {
  // The parameters part and the action's caption.
  QString Caption;
  // boNoRowCount: no row count in front.
  bool NoRowCount = false;
  // The rows of the grid's view; 0 without a view.
  int64_t RowCount = 0;
  // The value-set filter is on ("[...]"), else the window has its own filter ("{...}").
  bool ValueSetFilter = false;
  bool OwnFilter = false;
  // The user filter is active ("* " in front).
  bool UserFilterActive = false;
  // The flags of the trading-system table loaded for the window; empty when none.
  marketdata::TZarelMessageFlags TableFlags;
  // The window's texts for an overflowing table and for a table short of memory.
  QString OverflowText;
  QString LowMemoryText;
};

// The caption without its marks: "rows - caption", or the caption alone
// with NoRowCount; the row count with the thousands separator of the format
// settings and no decimals. Also the text a printout is headed with.
QString BrowseBaseCaption(const TBrowseCaptionParts& Parts);
// The table window's caption: the base text, bracketed for the value-set or
// own filter, "* " for an active user filter, and the overflow or
// low-memory text after " - ".
QString BrowseCaption(const TBrowseCaptionParts& Parts);

}  // namespace windows
