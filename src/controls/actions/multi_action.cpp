/*
 * Lets a single command stand for one action out of a list. Update chooses the action,
 * SetActiveAction copies its look and state onto the command, and Execute chooses afresh before
 * running it. A trigger from Qt enters through Triggered, which notes the firing control, calls
 * Execute and hands standard exceptions to the application's handler.
 */
#include "controls/actions/multi_action.h"

#include "controls/actions/action_cycle.h"
#include "forms/application.h"
#include "rtl/scope_guard.h"
#include "table_actions/action_group.h"

namespace controls {

TVyxMultiAction::TVyxMultiAction(QObject* Owner)
    : table::TContainedAction(Owner), fItems(std::make_unique<table::TVyxActionItems>(this)) {
  FiringComponent(nullptr);  // starts watching for the controls that fire actions
  connect(this, &QAction::triggered, this, [this] { Triggered(); });
}

TVyxMultiAction::~TVyxMultiAction() = default;

void TVyxMultiAction::SetItems(const table::TVyxActionItems* Value) { fItems->Assign(Value); }

bool TVyxMultiAction::Update() {
  fUpdatingItems = true;
  // Clears the flag on each return below, and also when an item's update throws.
  const rtl::ScopeGuard reset([this] { fUpdatingItems = false; });
  fItems->UpdateActions();
  // The choice takes three passes: an item visible and enabled, then a visible default, then an
  // item merely visible. With A hidden, B disabled and C enabled, C wins; with C disabled too and
  // no default, B is shown greyed.
  for (int i = 0; i < fItems->Count(); ++i) {
    table::TContainedAction* action = fItems->GetItem(i)->Action();
    if (action && action->isVisible() && action->isEnabled()) {
      SetActiveAction(action);
      return true;
    }
  }
  if (table::TContainedAction* fallback = fDefaultAction.data()) {
    if (fItems->IndexOf(fallback) < 0) fallback->Update();
    // The update may have destroyed it.
    if (fDefaultAction && fallback->isVisible()) {
      SetActiveAction(fallback);
      return true;
    }
  }
  for (int i = 0; i < fItems->Count(); ++i) {
    table::TContainedAction* action = fItems->GetItem(i)->Action();
    if (action && action->isVisible()) {
      SetActiveAction(action);
      return true;
    }
  }
  SetActiveAction(nullptr);
  return true;
}

void TVyxMultiAction::SetActiveAction(table::TContainedAction* Action) {
  fActiveAction = Action;
  if (!Action) {
    // Only the enabled state changes here, so the command keeps the caption and image it last
    // showed.
    setEnabled(false);
    return;
  }
  if (!fOptions.Contains(maCaption)) {
    setText(Action->text());
    setToolTip(Action->toolTip());
  }
  setCheckable(Action->isCheckable());
  setChecked(Action->isChecked());
  setEnabled(Action->isEnabled());
  SetHelpContext(Action->HelpContext());
  if (fOptions.Contains(maBorrowImage)) SetImageIndex(Action->ImageIndex());
}

bool TVyxMultiAction::Execute() {
  Update();
  table::TContainedAction* action = fActiveAction.data();
  if (!action || !action->isVisible() || !action->isEnabled()) return false;
  QObject* previous = action->ActionComponent();
  // The active action sees the firing control as its own while it runs. The guard holds it weakly
  // because executing may destroy it.
  action->SetActionComponent(ActionComponent());
  const rtl::ScopeGuard restore([action = QPointer<table::TContainedAction>(action), previous] {
    if (action) action->SetActionComponent(previous);
  });
  return action->Execute();
}

void TVyxMultiAction::Triggered() {
  // Qt has toggled a checkable multi action; the state is the active action's.
  const bool tracked = !ActionComponent();
  // A component already set by a caller is kept, and is not cleared afterwards.
  if (tracked) SetActionComponent(FiringComponent(this));
  const rtl::ScopeGuard forget([this, tracked] {
    if (tracked) SetActionComponent(nullptr);
  });
  try {
    Execute();
  } catch (const std::exception& error) {
    forms::HandleException(error);
  }
}

int TVyxMultiAction::AccessItemCount() const { return fItems->Count(); }

QAction* TVyxMultiAction::AccessItemAction(int Index) const { return fItems->GetItem(Index)->Action(); }

}  // namespace controls
