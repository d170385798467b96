/*
 * Brings an action up to date through its update handler before firing it, and fires it only if it
 * is enabled afterwards.
 */
#include "table_actions/contained_action.h"

#include <QMetaMethod>

namespace table {

bool TContainedAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

bool TContainedAction::Execute() {
  Update();
  if (!isEnabled()) return false;
  // Taken before the trigger, because a handler may disconnect itself or delete the action.
  const bool heard = isSignalConnected(QMetaMethod::fromSignal(&QAction::triggered));
  activate(QAction::Trigger);
  return heard;
}

}  // namespace table
