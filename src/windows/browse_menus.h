// The commands of a table window: its context menu (the browse context's
// action items with the bold default one that a double click or Enter runs,
// copy, search, check marks, the filter commands, named filters, refresh and
// properties), its header menu (sorting, the column filter, hiding and
// fitting columns, header options, column setup), the column filters opened
// from the header and the grid events behind them. The table window owns one
// and forwards its filter test and menu parts to it. User-interface thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <vector>

#include "controls/grid/grid_types.h"
#include "table/params.h"
#include "table_actions/action_group.h"
#include "table_actions/market_type.h"

class QAction;
class QFontMetrics;
class QMenu;

namespace controls {
class TVyxGridColumn;
}  // namespace controls
namespace rtl {
class XmlNode;
}  // namespace rtl
namespace table {
class TContainedAction;
class TVyxColumn;
}  // namespace table

namespace windows {

class TdlgColumnFilter;
class TfrBaseBrowse;

// Posted by a table window to itself: open the filter builder.
inline constexpr uint32_t kOpenFilterBuilderMessage = 970;
// The longest column the user may filter by.
inline constexpr int kMaxFilterLength = 256;
// Ctrl+W, the short cut of "Adjust Columns" as the key maps store it.
inline constexpr int kAdjustColumnsShortCut = 16471;
// The style of the context menu's default item.
inline constexpr const char* kDefaultItemStyle = "menuitemstyle_bold";

// The widths of a caption's words after one-character words joined their
// neighbours (a joined word's width becomes 0, its neighbour's grows by it
// and a blank): the first joins the right one, the last the left one, any
// other the right one when the left one is narrower, else the left one. A
// single word is kept.
std::vector<int> JoinCaptionWords(const QStringList& Words, std::vector<int> Widths, int BlankWidth);
// The least width a column's caption asks for: its widest joined word + 8,
// at most 100; + 10 when the column shows a sort mark.
int CaptionMinWidth(const QString& Caption, const QFontMetrics& Metrics, bool SortMark);

class TBrowseMenus : public QObject {
  Q_OBJECT

public:
  // Adds the design-time items to the window's context menu, makes the
  // header menu and hooks the grid's events.
  explicit TBrowseMenus(TfrBaseBrowse* Window);
  ~TBrowseMenus() override;

  // ---- The menus' parts ----
  QAction* BrowseSeparator = nullptr;
  QAction* miCopy = nullptr;
  QAction* FindMenu = nullptr;
  QMenu* CheckMarkMenu = nullptr;
  QAction* miCtxSep0 = nullptr;
  QAction* FilterBuilder = nullptr;
  QAction* FilterColumn = nullptr;
  QAction* FilterActive = nullptr;
  QAction* TBXSeparatorItem2 = nullptr;
  QMenu* FiltersMenu = nullptr;
  QAction* FilterSep1 = nullptr;
  QAction* FilterSep2 = nullptr;
  QAction* FilterSep3 = nullptr;
  QAction* FilterSave = nullptr;
  QAction* FilterList = nullptr;
  QAction* TBXSeparatorItem3 = nullptr;
  QAction* StylesSetup = nullptr;

  QMenu* HeaderMenu = nullptr;
  QAction* SortAscending = nullptr;
  QAction* SortDescending = nullptr;
  QAction* SortNothing = nullptr;
  QAction* HeaderColumnFilter = nullptr;
  QAction* SortingSeparator = nullptr;
  QAction* ColumnRemove = nullptr;
  QAction* ColumnAdjust = nullptr;
  QAction* ColumnSeparator = nullptr;
  QAction* ColumnsFitAll = nullptr;
  QAction* HeaderWrap = nullptr;
  QAction* HeaderCollapse = nullptr;
  QAction* SetupSeparator = nullptr;
  QAction* EditColumns = nullptr;

  // The bold item whose action a double click runs; none when none.
  QAction* DefaultContentMenuItem() const { return fDefaultContentMenuItem.data(); }
  // The first design-time item: everything above it was generated.
  QAction* FirstCtxMenuItem() const { return BrowseSeparator; }
  // The column the header menu was opened on; none over the indicator.
  controls::TVyxGridColumn* TargetColumn() const;
  // The generated item of an action; none when the menu does not show it.
  QAction* ItemOf(const QAction* Action) const;
  // Takes every generated item of Action out of the menu and frees it, the
  // last first, until the next rebuild.
  void RemoveItemsOf(const QAction* Action);

  // ---- The context menu ----
  // Rebuilds the action items from the context; answers the action that
  // became the default one (the first default item whose action is visible).
  QAction* UpdateActionsPart();
  // Lists the named filters of the context's code.
  void UpdateFiltersMenu();
  // The profile's ShowCtxActions or the window's market changed: rebuilds
  // the action items; otherwise only repaints the grid's data.
  void AppearanceChanged();
  // Enables the items that need a row, the filter switch, search and marks.
  void ContentMenuPopup();
  // The menu item of Action becomes the default item (none for null).
  void MarkDefault(QAction* Action);
  // Runs the default item's action when it is enabled (the popup's state
  // first); the window is the action's component. True when it ran.
  bool RunDefaultAction();

  // ---- The header menu ----
  // From the keyboard the focused column, else the column under At (grid
  // viewport coordinates).
  void HeaderMenuPopup(bool FromKeyboard, const QPoint& At);
  // Where a context-menu request at At (grid coordinates) goes: from the
  // mouse the header's menu over the header, else the rows' menu; from the
  // keyboard the rows' menu under the focused cell.
  void GridContextMenu(const QPoint& At, bool FromKeyboard);

  // ---- Column filters ----
  // Whether the user may filter by Column (the focused column for none).
  bool CanFilter(table::TVyxColumn* Column);
  // The column filter of the cell's column, with the cell's row value as
  // the start of a new criterion; none when the column cannot be filtered
  // (the user is told).
  QPointer<TdlgColumnFilter> ShowFieldFilter(const controls::TPoint& Cell);
  void ShowTableFilter();
  void ResetFieldFilter(const controls::TPoint& Cell);
  // The named-filters dialog of the context, saving with SaveMode.
  void FilterListClick(bool SaveMode);
  // Reads the named filter Name into the context's filter, on with ForceActive.
  void LoadFilter(const QString& Name, bool ForceActive);

  // ---- Grid events ----
  void GridColumnMoved(int Index);
  void GridOptimize(controls::TVyxGridColumn* Column, int& Size);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  struct GeneratedItem {
    QAction* Item;
    QPointer<table::TContainedAction> Action;
    table::TVyxActionOptions Options;
  };

  void SortHeaderClick(QAction* Sender);
  void HeaderOptionClick(QAction* Sender);
  void RunAction(table::TContainedAction* Action);
  controls::TVyxGridColumn* FocusedGridColumn() const;
  table::TVyxColumn* TableColumnOf(controls::TVyxGridColumn* Column) const;
  bool RowFocused() const;
  QString ColumnLabel(controls::TVyxGridColumn* Column) const;
  void FieldFilterClosed(int Result);

  TfrBaseBrowse* fWindow;
  std::vector<GeneratedItem> fGenerated;
  std::vector<QAction*> fNamedFilterItems;
  QPointer<QAction> fDefaultContentMenuItem;
  // The target column's field: grid columns are rebuilt under the menu.
  QString fTargetField;
  bool fShowCtxActions = true;
  table::TVyxMarketType fLastMarket = table::mktAnything;
};

}  // namespace windows
