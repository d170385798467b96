// The main window's own action catalogue: the "&Session" commands and the
// table actions of the "&Table" menu, with their captions, short cuts,
// categories and roles. The main window binds their handlers by name.
#pragma once

#include <QString>

class QAction;
class QObject;

namespace foundation {
class TActionList;
}

namespace shell {

// Creates the catalogue's actions, owned by Owner, and adds them to List in
// catalogue order. Each action's objectName is its catalogue name.
void AddMainActions(QObject* Owner, foundation::TActionList& List);

// The action of List whose objectName is Name, or none.
QAction* FindMainAction(const foundation::TActionList& List, const QString& Name);

}  // namespace shell
