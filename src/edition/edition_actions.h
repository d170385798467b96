// The edition's action catalogue: its own entries, the changes to the shared
// window's, its menu bar, tool bars and tool windows, kept as documents of the
// shared catalogue's form (shell/main_actions.h). TfmMain loads the shared
// catalogue, then the edition's documents over it, binds the handlers each
// entry names to its own members (edition_handlers.h) and the items of the
// data modules ("mdlReports.Report") to the modules' actions.
// User-interface thread only.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "shell/main_actions.h"

class QObject;

namespace foundation {
class TActionList;
}

namespace table {
class TContainedAction;
}

namespace edition {

class TfmMain;

// The edition's own entries, its changes to the shared entries and its bars.
QByteArray EditionActionCatalogue();
// The document of the table windows and other entries; empty while the
// program holds no such resource.
QByteArray EditionTableCatalogue();
// The edition's documents the program holds, in the order they are loaded.
QList<QByteArray> EditionCatalogues();

// How a data module's item of the catalogue was resolved.
struct TModuleItem {
  QString Entry;   // "group ctxSecs", "action EnterGroup", "menu" ...
  QString Item;    // "mdlAdministration.AdminSecSusp"
  bool StandIn;    // the module is a stand-in: the item stays empty
};

// Where the module items find their modules: the module of that instance
// name ("mdlReports"), none when the program has none; and whether it is a
// stand-in of a module not built yet.
struct TModuleSource {
  std::function<QObject*(const QString& Instance)> Module;
  std::function<bool(QObject* Module)> IsStandIn;
};
// The program's data modules (foundation::DataModules) by object name.
TModuleSource ProgramModules();

// The action Item ("mdlReports.Report") names in Source's modules; none for
// a module absent or a stand-in, or an item without a module's prefix.
table::TContainedAction* FindModuleAction(const TModuleSource& Source, const QString& Item);

// Loads Documents over the actions List already holds and binds Window's
// handlers. Raises EConvertError when an entry names a handler Window does
// not have, when an item names nothing known while every edition document is
// loaded (Complete), or when a real module lacks the action an item names;
// the message names the entry and the item (the list then holds what the
// documents made: a program stops on it). Items of stand-in modules stay
// empty and are listed in StandInItems.
class TEditionCatalogue {
public:
  void Load(TfmMain& Window, const QList<QByteArray>& Documents, bool Complete, foundation::TActionList& List,
            const TModuleSource& Modules);

  // The items left empty because their module is a stand-in, in load order.
  const QList<TModuleItem>& StandInItems() const { return fStandIn; }
  // The items naming entries of a document the program does not hold yet.
  const QList<shell::TCatalogueItemRef>& Pending() const { return fPending; }

private:
  QList<TModuleItem> fStandIn;
  QList<shell::TCatalogueItemRef> fPending;
};

// Binds each handler Action names ("handlers" of its entry) to Window's
// member of that name; an execute entry of the edition's own (Own) naming no
// update handler takes the shell's VyxExecuteActionUpdate. Raises
// EConvertError naming the entry and the handler for a name Window does not
// have.
void BindHandlers(TfmMain& Window, QAction* Action, bool Own);

// Fills a caption's text macros ("${ccp_repo}") from the edition's variables;
// a text without macros, or whose macros are unknown, stays as it is.
QString ExpandCaption(const QString& Text);

// Adds Action as a further item of the multi action Group of Owner (the
// quotes module puts its entries into "EnterGroup", "WdGroup" and
// "EditGroup" this way); false when Owner has no such multi action.
bool AddGroupItem(QObject* Owner, const QString& Group, table::TContainedAction* Action);

}  // namespace edition
