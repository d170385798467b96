// The edition's main window in the shell's window kit, for the live tests
// over the simulated trading system: started and shown, and the board
// selection as the user leaves it when taking every board.
#pragma once

#include "connection/session/facade.h"
#include "connection/sim_library_helpers.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "edition/edition_main.h"
#include "forms/application.h"
#include "shell/main_window.h"
#include "shell/main_window_test_kit.h"
#include "table/record.h"
#include "table/table.h"

namespace edition {

// Makes the kit's window the edition's, starts it and shows it Width x Height.
inline void StartEditionWindow(mwtest::MainWindowKit& Kit, int Width, int Height) {
  EnsureFormsApplication();
  Kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
    return forms::CreateForm<TfmMain>(std::move(Neighbours));
  };
  Kit.Start();
  Kit.Window->resize(Width, Height);
  Kit.Window->show();
}

// Every board's SYS_USERSTATUS set, so that its order methods count for the
// main window's actions and windows; false when BOARDS does not arrive.
inline bool ChooseEveryBoard(shell::TfmBaseMain* Window) {
  table::TVyxTable* boards = nullptr;
  if (!zyntest::WaitUntil([&] {
        boards = Window->MainStore()->Tables()->FindTable(QStringLiteral("BOARDS"));
        return boards && boards->Records()->Count() > 0;
      }))
    return false;
  for (int i = 0; i < boards->Records()->Count(); ++i) {
    table::TVyxRecord* row = boards->Records()->GetRecord(i);
    row->Edit();
    row->SetDataN(QStringLiteral("SYS_USERSTATUS"), true);
    row->Post();
  }
  Window->IvraManagerObject()->Market()->SecurityArithmetic()->Reset();
  Window->UpdateActions();
  return true;
}

}  // namespace edition
