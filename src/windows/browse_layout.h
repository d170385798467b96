// The table window's saved view layout: the mode, the columns, the styles,
// the grid and header options, the sort order and the default action of the
// context menu, written into a window's "Template" element (or a template
// node) and read back; and the window element's "Filter" and "Closed" parts.
// Only differences from the window's defaults are written. Layout files are
// shared between users and edited by hand: unknown columns, bad numbers and
// missing elements read as the defaults, never as a failure.
// User-interface thread only, like the grid and the tables it touches.
#pragma once

#include <QString>

#include "controls/grid/grid_types.h"
#include "controls/tablegrid/table_grid.h"
#include "rtl/ref.h"
#include "table_actions/context.h"
#include "windows/desktop_host.h"

class QAction;

namespace rtl {
class XmlDocument;
class XmlNode;
}  // namespace rtl

namespace windows {

// What the layout reads and changes of a table window. The names and
// signatures of several operations are those of the table window's own
// virtual operations (and of IVyxBrowser), so that one override serves both.
class IBrowseLayoutTarget {
public:
  virtual ~IBrowseLayoutTarget() = default;

  // The window's grid; never null.
  virtual controls::TVyxGrid* Grid() = 0;
  // The bound browse context (table, options, order, filter, styler, items);
  // null while the window has none, when nothing but the grid is read or written.
  virtual rtl::Ref<table::IVyxBrowseContext> GetBrowseContext() = 0;

  // The layout's mode text ("" for plain table windows).
  virtual QString BrowseMode() = 0;
  // Takes a new mode. When it differs and a view is shown, the window stops
  // the old mode, changes it, starts the new one, checks its columns and
  // binds the grid again.
  virtual void SetBrowseMode(const QString& Value) = 0;

  // The defaults against which only differences are written: the grid's
  // design-time options with the browse options applied, the header's with
  // the browse options applied (without the word wrap added at binding), the
  // options of a hidden column, and the grid's design-time extra options.
  virtual controls::TDrunGridOptions DefaultGridOptions() = 0;
  virtual controls::TDrunHeaderOptions DefaultHeaderOptions() = 0;
  virtual controls::TDrunColumnOptions DefaultColumnOptions() = 0;
  virtual controls::TVyxGridOptions DefaultGridOptionsEx() = 0;

  // The "Columns" element read while the context had no table: its document
  // element is that node, an empty document when none. The layout fills it
  // and writes it back (its "Column" elements with their "Name", "Fixed" and
  // "Width" as read) until a table is there to apply it to.
  virtual rtl::XmlDocument& ColumnsLayout() = 0;
  // Builds the grid columns from the context's table when not built yet.
  virtual void CheckColumns() = 0;
  // Resolves the order against the table and the visible columns and makes
  // it the context's (and the view's) order.
  virtual void ApplyOrder(const QString& Order) = 0;

  // Whether the user may choose the default action of the context menu.
  virtual bool DefaultActionCustomizable() = 0;
  // The chosen default action; null when none.
  virtual QAction* DefaultAction() = 0;
  virtual void SetDefaultAction(QAction* Action) = 0;
  // The action the context marks as default; null when none.
  virtual QAction* DesignDefaultAction() = 0;

  // Whether the user filter may test the column.
  virtual bool CanFilter(table::TVyxColumn* Column) = 0;

  // A descendant's own settings in the layout node (nothing for a plain table window).
  virtual void LoadOptions(const rtl::XmlNode& Node) = 0;
  virtual void SaveOptions(const rtl::XmlNode& Node) = 0;
};

// Writes the view layout into Node (a window's "Template" or a template
// node), in the order "Mode", "Columns", "Styles", "Options", "Order",
// "ContextMenu", then the window's SaveOptions. Elements of those names
// already in Node are replaced.
void SaveBrowseLayout(IBrowseLayoutTarget& Window, const rtl::XmlNode& Node);
// Reads a view layout, inside the grid's layout and update brackets. A null
// Node changes nothing.
void LoadBrowseLayout(IBrowseLayoutTarget& Window, const rtl::XmlNode& Node);

// The window element's "Filter" (lmComplete and lmLastUsed, only when the
// context's filter has parameters) and the "Closed" mark of a window whose
// context says boNoStore (lmComplete and lmLastUsed).
void SaveBrowseFilter(IBrowseLayoutTarget& Window, const rtl::XmlNode& WindowNode, TLayoutMode Mode);
// lmComplete and lmLastUsed: a stored "Filter" replaces the context's filter
// (all its parameters; "Active" defaults to on), then each parameter whose
// column the table lacks or the window cannot filter is deleted (not without
// a table: a window bound late keeps its filter until its table is there).
// A missing or unreadable "Filter" leaves the filter as it is.
void LoadBrowseFilter(IBrowseLayoutTarget& Window, const rtl::XmlNode& WindowNode, TLayoutMode Mode);
// Reads a kept filter (Node's element Name; Node itself for an empty Name)
// into the context's filter as LoadBrowseFilter does, switched on with
// ForceActive; then the parameters the window cannot filter by are deleted.
void ReadBrowseFilter(IBrowseLayoutTarget& Window, const rtl::XmlNode& Node, const QString& Name, bool ForceActive);

}  // namespace windows
