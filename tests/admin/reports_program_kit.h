// What the reports tests in a running main window share: a table window
// opened as its menu item opens it and focused on the row wanted.
#pragma once

#include <QPoint>
#include <chrono>
#include <functional>

#include "connection/sim_library_helpers.h"
#include "controls/actions/display_actions.h"
#include "shell/main_window.h"
#include "table/grid_bookmarks.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/base_browse.h"

namespace reportskit {

// Opens Action's window in Main (closing the windows open before) once the
// action is enabled, and focuses the first row Wanted accepts once the table
// shows it, as the only row acted on; nullptr when any of it fails.
inline windows::TfrBaseBrowse* OpenOn(shell::TfmBaseMain& Main, controls::TVyxBrowseAction* Action,
                                      const std::function<bool(table::TVyxRecord*)>& Wanted) {
  for (windows::TfrBaseBrowse* old : Main.findChildren<windows::TfrBaseBrowse*>()) delete old->parentWidget();
  if (!zyntest::WaitUntil([&] {
        Main.UpdateActions();
        return Action->isEnabled();
      }))
    return nullptr;
  Action->SetActionComponent(&Main);
  Action->trigger();
  Action->SetActionComponent(nullptr);
  const QList<windows::TfrBaseBrowse*> opened = Main.findChildren<windows::TfrBaseBrowse*>();
  if (opened.size() != 1) return nullptr;
  windows::TfrBaseBrowse* window = opened.first();
  int index = -1;
  zyntest::WaitUntil([&] {
    table::TVyxView* view = window->GetGridView();
    for (int i = 0; view && i < view->Records()->Count(); ++i)
      if (Wanted(view->Records()->GetItem(i))) index = i;
    return index >= 0;
  });
  if (index < 0) return nullptr;
  window->SetFocused(QPoint(0, index));
  // The focused row alone, as a click on it leaves it.
  if (window->GetSelection()) window->GetSelection()->Clear();
  // The main window acts on the window that holds the focus.
  Main.show();
  Main.activateWindow();
  window->setFocus();
  zyntest::WaitUntil([&] { return Main.ActiveBrowser() == window; }, std::chrono::seconds(2));
  return Main.ActiveBrowser() == window ? window : nullptr;
}

}  // namespace reportskit
