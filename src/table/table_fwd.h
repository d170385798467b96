// The names of the in-memory table library's types, for headers that only
// pass pointers and references to them: include this rather than declaring
// them by hand, and the full header in the .cpp that uses them.
// The action layer's types (src/table_actions) share the namespace and are
// named here too; a layer below the action layer may not use them.
#pragma once

namespace table {

// Stores, tables, columns, records and views.
class TVyxStore;
class TVyxTable;
class TVyxColumn;
class TVyxRecord;
class TVyxView;
class TVyxGridBookmarks;

// Parameter sets and filters.
class TVyxParam;
class TVyxParams;
class TVyxFilter;
class TParamsFilter;

// Progress of long operations, and the expression language.
class IProgressIndicator;
class IExpressionProvider;
class IExpressionEvaluator;

// The action layer: action groups, contained actions, contexts and stylers.
class TContainedAction;
class TVyxActionGroup;
class TVyxActionItems;
class IVyxBrowser;
class IVyxDisplay;
class IVyxStyler;

}  // namespace table
