/*
 * Holds the settings of the actions that open windows or run transactions and makes the matching
 * contexts and stylers on demand. A browse action keeps its store and tables as names, and setting
 * one does not check that it exists; the lookup waits until a context is built. A styled context
 * calls CreateStyler while it is being built, so each has its own styler. Each AssignTo copies the
 * base part first, then its own part if the target is of a fitting kind.
 */
#include "controls/actions/display_actions.h"

#include "controls/actions/contexts.h"
#include "foundation/tables/table_utils.h"
#include "table_actions/action_group.h"

namespace controls {

// ---- TVyxBrowseAction -----------------------------------------------------------------

TVyxBrowseAction::TVyxBrowseAction(QObject* Owner) : TVyxStyledAction(Owner) {}

TVyxBrowseAction::~TVyxBrowseAction() = default;

table::TVyxActionGroup* TVyxBrowseAction::Actions() const { return fActions.data(); }

void TVyxBrowseAction::SetActions(table::TVyxActionGroup* Value) { fActions = Value; }

void TVyxBrowseAction::SetFields(const QStringList& Value) {
  fFields = Value;
  ActionChanged();
}

void TVyxBrowseAction::SetHiddenFields(const QStringList& Value) {
  fHiddenFields = Value;
  ActionChanged();
}

void TVyxBrowseAction::SetText(QString& Field, const QString& Value) {
  // Setting the same text again is silent: two calls of SetOrder with one new value signal once.
  // The list setters above signal on every call.
  if (Field == Value) return;
  Field = Value;
  ActionChanged();
}

void TVyxBrowseAction::SetOrder(const QString& Value) { SetText(fOrder, Value); }
void TVyxBrowseAction::SetStore(const QString& Value) { SetText(fStore, Value); }
void TVyxBrowseAction::SetTable(const QString& Value) { SetText(fTable, Value); }
void TVyxBrowseAction::SetTableToLoad(const QString& Value) { SetText(fTableToLoad, Value); }

rtl::Ref<table::IVyxContext> TVyxBrowseAction::CreateContext() {
  // The constructor looks up the store and tables and may throw; the error then passes through
  // Prepare to Execute's caller or to the handler in Triggered.
  return rtl::Ref<table::IVyxContext>(new TVyxBrowseContext(this));
}

std::unique_ptr<foundation::TZarelCustomStyler> TVyxBrowseAction::CreateStyler() {
  // The styler keeps a pointer to this action, and its painter reads OnFormat and OnRender for
  // each cell, so hooks set later still take effect and the action must outlive the styler.
  return std::make_unique<TVyxBrowseStyler>(this);
}

void TVyxBrowseAction::AssignTo(table::TContainedAction* Dest) const {
  TVyxStyledAction::AssignTo(Dest);
  auto* target = qobject_cast<TVyxBrowseAction*>(Dest);
  if (!target) return;
  // Both actions then refer to the same group; a context copies the group's items when it is
  // built.
  target->SetActions(fActions.data());
  target->SetFields(fFields);
  target->SetHiddenFields(fHiddenFields);
  target->SetOptions(fOptions);
  target->SetOrder(fOrder);
  target->SetStore(fStore);
  target->SetTable(fTable);
  target->SetTableToLoad(fTableToLoad);
  target->OnFormat = OnFormat;
  target->OnRender = OnRender;
  target->OnGetText = OnGetText;
  target->OnOptimize = OnOptimize;
}

// ---- chart and web view ---------------------------------------------------------------

rtl::Ref<table::IVyxContext> TVyxChartAction::CreateContext() {
  return rtl::Ref<table::IVyxContext>(new TVyxChartContext(this));
}

std::unique_ptr<foundation::TZarelCustomStyler> TVyxChartAction::CreateStyler() {
  // This styler is not told of the action; the styled context lends it the action's colours
  // afterwards.
  return std::make_unique<TBandChartStyler>();
}

rtl::Ref<table::IVyxContext> TVyxWebViewAction::CreateContext() {
  return rtl::Ref<table::IVyxContext>(new TVyxWebViewContext(this));
}

std::unique_ptr<foundation::TZarelCustomStyler> TVyxWebViewAction::CreateStyler() {
  return std::make_unique<TWebViewStyler>();
}

void TVyxWebViewAction::AssignTo(table::TContainedAction* Dest) const {
  TVyxStyledAction::AssignTo(Dest);
  if (auto* target = qobject_cast<TVyxWebViewAction*>(Dest)) target->SetLocation(fLocation);
}

// ---- TVyxExecuteAction ----------------------------------------------------------------

TVyxExecuteAction::TVyxExecuteAction(QObject* Owner)
    : TVyxContextAction(Owner), fBrowsers(std::make_unique<table::TVyxActionItems>(this)) {}

TVyxExecuteAction::~TVyxExecuteAction() = default;

void TVyxExecuteAction::SetBrowsers(const table::TVyxActionItems* Value) { fBrowsers->Assign(Value); }

rtl::Ref<table::IVyxContext> TVyxExecuteAction::CreateContext() {
  return rtl::Ref<table::IVyxContext>(new TVyxExecuteContext(this));
}

void TVyxExecuteAction::AssignTo(table::TContainedAction* Dest) const {
  TVyxContextAction::AssignTo(Dest);
  auto* target = qobject_cast<TVyxExecuteAction*>(Dest);
  if (!target) return;
  target->SetBrowsers(fBrowsers.get());
  // Written straight to the fields, so these copies do not signal a change.
  target->fConfirmation = fConfirmation;
  target->fOptions = fOptions;
  target->fStore = fStore;
  target->fTransaction = fTransaction;
  target->OnExecuted = OnExecuted;
}

bool SourceInList(table::IVyxBrowser* Window, std::span<TVyxBrowseAction* const> Actions) {
  QStringList names;
  for (TVyxBrowseAction* action : Actions)
    if (action) names << action->Table();
  // The span only points into names, which therefore has to live until the call returns.
  return foundation::SourceInList(Window, std::span<const QString>(names.cbegin(), names.cend()));
}

}  // namespace controls
