/*
 * Builds the contexts that carry an action's request to the host. Parameters, options and the
 * store are taken over at construction, while caption, market, code and image are read from the
 * action at each call, so later changes to the action show there. A styled context also gets a
 * styler of its own from the action. The browse context resolves names to a store and tables and
 * registers a listener with those tables, which it has to take back before it goes.
 */
#include "controls/actions/contexts.h"

#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "foundation/style/color_schemes.h"
#include "table/params.h"
#include "table/view_filter.h"
#include "table_actions/action_group.h"

namespace controls {

// ---- TVyxContext ----------------------------------------------------------------------

TVyxContext::TVyxContext(TVyxContextAction* Action)
    : fAction(Action), fParams(std::make_unique<table::TVyxParams>()) {
  fParams->Assign(Action->Params());
}

TVyxContext::~TVyxContext() = default;

QString TVyxContext::GetCaption() { return fAction->DisplayCaption(); }
table::TVyxMarketType TVyxContext::GetMarket() { return fAction->Market(); }
QString TVyxContext::GetCode() { return fAction->Code(); }
int32_t TVyxContext::GetHelpContext() { return fAction->HelpContext(); }

// ---- TVyxStyledContext ----------------------------------------------------------------

TVyxStyledContext::TVyxStyledContext(TVyxStyledAction* Action) : TVyxContext(Action), fStyler(Action->CreateStyler()) {
  // A null styler is accepted; no colours are lent then.
  if (fStyler) fStyler->Styles()->Items()->Borrow(Action->Colors());
}

TVyxStyledContext::~TVyxStyledContext() = default;

table::IVyxStyler* TVyxStyledContext::GetStyler() { return fStyler.get(); }

// ---- TVyxBrowseContext ----------------------------------------------------------------

TVyxBrowseContext::TVyxBrowseContext(TVyxBrowseAction* Action) : TVyxDisplayContext(Action) {
  const bool late = Action->Options().Contains(table::boLateBinding);
  auto tableOf = [late](table::TVyxStore* Store, const QString& Name) {
    return late ? Store->Tables()->FindTable(Name) : Store->Tables()->GetTable(Name);
  };
  fStore = late ? table::VyxStores()->FindStore(Action->Store()) : table::VyxStores()->GetStore(Action->Store());
  // Without a store, which late binding allows, or without a table name, no lookup is made.
  table::TVyxTable* shown = fStore && !Action->Table().isEmpty() ? tableOf(fStore, Action->Table()) : nullptr;
  fFilter = std::make_unique<table::TVyxFilter>();
  fItems = std::make_unique<table::TVyxActionItems>();
  fOptions = Action->Options();
  // Both looked up before either is registered: a lookup that raises leaves
  // no table holding a listener of a context that never was.
  table::TVyxTable* toLoad = fStore && !Action->TableToLoad().isEmpty() ? tableOf(fStore, Action->TableToLoad()) : shown;
  HoldTable(fTable, fTableToLoad, shown);
  // Passing the other field keeps one registration when both name the same table: the first call
  // registers with it, and this one finds Value equal to fTable and only stores the pointer.
  HoldTable(fTableToLoad, fTable, toLoad);
  if (table::TVyxActionGroup* group = Action->Actions()) fItems->Assign(group->Items());
  fFields = Action->Fields();
  fOrder = Action->Order();
  // The order falls back to the primary key of the table shown, not of the table to load. SetTable
  // does not work it out again.
  if (fOrder.isEmpty() && fTable && fTable->PrimaryView()) fOrder = fTable->PrimaryKey();
  fHiddenFields = Action->HiddenFields();
}

TVyxBrowseContext::~TVyxBrowseContext() {
  // With one table in both fields, this call finds it still in fTableToLoad and only clears
  // fTable; the next call takes the listener back. A listener left behind would point into a
  // destroyed context.
  HoldTable(fTable, fTableToLoad, nullptr);
  HoldTable(fTableToLoad, fTable, nullptr);
}

int32_t TVyxBrowseContext::GetImageIndex() { return Action()->ImageIndex(); }

void TVyxBrowseContext::SetTable(table::TVyxTable* Value) { HoldTable(fTable, fTableToLoad, Value); }

void TVyxBrowseContext::HoldTable(table::TVyxTable*& Field, table::TVyxTable* Other, table::TVyxTable* Value) {
  if (Field == Value) return;
  if (Field && Field != Other) Field->RemoveSexton(Watch());
  Field = Value;
  if (Value && Value != Other) Value->AppendSexton(Watch());
}

void TVyxBrowseContext::TableDestroyed(void* Sender) {
  // The dying table drops its listeners itself.
  if (fTable == Sender) fTable = nullptr;
  // Both fields are checked because one registration may stand for both.
  if (fTableToLoad == Sender) fTableToLoad = nullptr;
}

// ---- chart, web view, execute ---------------------------------------------------------

TVyxChartContext::TVyxChartContext(TVyxChartAction* Action) : TVyxDisplayContext(Action) {}

int32_t TVyxChartContext::GetImageIndex() { return Action()->ImageIndex(); }

TVyxWebViewContext::TVyxWebViewContext(TVyxWebViewAction* Action)
    : TVyxDisplayContext(Action), fLocation(Action->Location()) {}

int32_t TVyxWebViewContext::GetImageIndex() { return Action()->ImageIndex(); }

TVyxExecuteContext::TVyxExecuteContext(TVyxExecuteAction* Action)
    : TVyxContext(Action),
      fOptions(Action->Options()),
      fTransaction(Action->Transaction()),
      fConfirmation(Action->Confirmation()),
      fOnExecuted(Action->OnExecuted) {
  // An action without a store name gets a context with a null store.
  if (!Action->Store().isEmpty()) fStore = table::VyxStores()->GetStore(Action->Store());
}

}  // namespace controls
