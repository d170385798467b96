#include "shell/main_actions.h"

#include "foundation/application/action_lists.h"

#include <QAction>

namespace shell {

void AddMainActions(QObject* Owner, foundation::TActionList& List) {
  (void)Owner;
  (void)List;
}

QAction* FindMainAction(const foundation::TActionList& List, const QString& Name) {
  for (QAction* action : List.Actions())
    if (action != nullptr && action->objectName() == Name) return action;
  return nullptr;
}

}  // namespace shell
