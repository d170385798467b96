// The edition's main window in the shell's window kit, for the live tests
// over the simulated trading system: started and shown, and the board
// selection as the user leaves it when taking every board.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "connection/session/facade.h"
#include "connection/sim_library_helpers.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "edition/edition_main.h"
#include "forms/application.h"
#include "shell/main_window.h"
#include "shell/main_window_test_kit.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "controls/tablegrid/table_grid.h"
#include "foundation/settings/user_documents.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/base_browse.h"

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

// The window of Code opened last, as T; none when none is open.
template <class T>
T* OpenWindowOf(const QString& Code) {
  std::vector<windows::TfrBaseDisplay*> open;
  windows::TfrBaseDisplay::EnumerateFrames(Code, open);
  return open.empty() ? nullptr : dynamic_cast<T*>(open.back());
}

// Board and Security the current row of the securities window Secs, and Secs
// the active window, as a click on the row makes them; false when the row
// is not listed.
inline bool FocusSecurity(windows::TfrBaseBrowse& Secs, const QString& Board, const QString& Security) {
  controls::TVyxGrid* grid = Secs.Grid();
  table::TVyxTableColumnList* columns = Secs.Context()->GetTable()->Columns();
  table::TVyxColumn* board = columns->GetName(QStringLiteral("SECBOARD"));
  table::TVyxColumn* code = columns->GetName(QStringLiteral("SECCODE"));
  int found = -1;
  zyntest::WaitUntil([&] {
    for (int i = 0; i < grid->RowCount() && found < 0; ++i) {
      table::TVyxRecord* row = grid->RecordAt(i);
      if (row->GetDataC(board).ToString().trimmed() == Board && row->GetDataC(code).ToString().trimmed() == Security)
        found = i;
    }
    return found >= 0;
  });
  if (found < 0) return false;
  grid->MoveFocusTo(controls::TPoint{0, found}, false, controls::TSelectionModes{});
  if (controls::TMDIFrame* frame = Secs.Frame())
    if (controls::TMDILayer* layer = frame->Layer()) layer->SetActiveFrame(frame);
  grid->setFocus();
  return true;
}

// The edition's main window shown, logged on and with every board chosen,
// over the foundation's resources.
class EditionWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    StartEditionWindow(fKit, 1000, 560);
    ASSERT_TRUE(fKit.Logon()) << fKit.Reports.join(u'\n').toStdString();
    ASSERT_TRUE(ChooseEveryBoard(fKit.Window.get()));
  }
  void TearDown() override {
    fKit.Finish();
    foundation::MainBplInstance = fPreviousResources;
  }

  mwtest::MainWindowKit fKit;
  const foundation::IResourceModule* fPreviousResources = nullptr;
};

}  // namespace edition
