#include "table_actions/contained_action.h"

namespace table {

bool TContainedAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

}  // namespace table
