// What the desktop's windows and the feature modules ask of the main window
// and of its window manager: the main window's image list and shared actions,
// its trading-system facade, and the desktop's boards and sheets with the
// operations of the window manager that the windows layer cannot do itself
// (loading a layout, deleting a sheet with its windows, the list of sheets the
// user deleted). The main window installs itself with SetDesktopHost while it
// lives; tests install a double. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>

#include "table_actions/market_type.h"

class QAction;
class QMenu;
class QObject;

namespace rtl {
class XmlNode;
}  // namespace rtl
namespace controls {
class TCustomImageList;
class TMDIBoard;
class TMDIFrame;
class TMDILayer;
class TMDISystem;
}  // namespace controls
namespace connection {
class TIvraManager;
}  // namespace connection

namespace windows {

// How much of a window a layout node holds: the desktop file (everything), a
// window template (the size only) or the last-used layout of a window kind
// (everything but the instance number; also the copy of a duplicated window).
enum TLayoutMode : uint8_t { lmComplete, lmTemplate, lmLastUsed };

class IDesktopHost {
public:
  virtual ~IDesktopHost() = default;

  // The main window.
  // The main window object: the end of every desktop window's owner chain.
  virtual QObject* MainForm() = 0;
  // The main window's image list (pages, actions, caption menus).
  virtual controls::TCustomImageList* Images() = 0;
  // A main-window action by its name ("CopyWindow", "AlwaysOnTop",
  // "CloseWindow" ...); nullptr when it has none of that name.
  virtual QAction* MainAction(const QString& Name) = 0;
  // The trading-system facade; nullptr before it is made.
  virtual connection::TIvraManager* IvraManager() = 0;
  // The update event of firm-positions actions.
  virtual void FirmPositionsUpdate(QObject* Sender) = 0;

  // The window manager.
  // Boards, sheets, windows, the snapping settings and the observers.
  virtual controls::TMDISystem& Desktop() = 0;
  // Neither loading nor closing a desktop.
  virtual bool DesktopRegular() = 0;
  // The market type of a board; of the active board for nullptr.
  virtual table::TVyxMarketType BoardMarket(const controls::TMDIBoard* Board) = 0;
  // Makes the board of that market the active one.
  virtual void SwitchToMarket(table::TVyxMarketType Market) = 0;
  // Whether the sheet of that ID ("{GUID}") is on the list of sheets the user deleted.
  virtual bool SheetDeleted(const QString& ID) = 0;
  // Loads a layout document's root element ("Layout") into the desktop.
  virtual void LoadDesktopLayout(const rtl::XmlNode& Layout, TLayoutMode Mode) = 0;
  // Deletes a sheet with every window on it.
  virtual void DeleteSheet(controls::TMDILayer* Sheet) = 0;
  // Fills a window's "Move To Sheet" submenu with the sheets it may move to
  // and the command that adds a new sheet; called each time it pops up.
  virtual void PopulateMoveToSheet(QMenu* Menu, controls::TMDIFrame* Frame) = 0;
};

// The installed host; nullptr before one is installed and after it goes.
IDesktopHost* DesktopHost();
// Installs (or, with nullptr, removes) the host. Borrowed: the main window
// removes itself before it is destroyed.
void SetDesktopHost(IDesktopHost* Host);

}  // namespace windows
