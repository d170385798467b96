// The bound grid's repaint of a released batch: only the changed rows on screen.
#include "controls/tablegrid/repaint_tracker.h"

#include "controls/tablegrid/table_grid.h"
#include "table/column.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace controls {

TGridRepaintTracker::TGridRepaintTracker(TVyxGridModel* Model) : fModel(Model) { SetCall(table::ctAlways); }

TGridRepaintTracker::~TGridRepaintTracker() { SetView(nullptr); }

void TGridRepaintTracker::HandleEvent(table::PVyxEvent Event) {
  if (Event->Moment == table::ctAlways) {
    if (!fKnown || fOverflow) return;
    switch (Event->Reason) {
      case table::evRecordInsert:
      case table::evRecordUpdate:
      case table::evRecordSignal:
        if (fTouched.size() >= kMaxTracked) {
          fOverflow = true;
          fTouched.clear();
        } else if (Event->Origin) {
          fTouched.push_back(Event->Origin);
        }
        break;
      case table::evRecordDelete:
        // Shifts the rows below it only, which the comparison of the slots finds.
        break;
      default:
        // The view itself changed inside the freeze (its order, its source).
        Forget();
        break;
    }
    return;
  }
  switch (Event->Reason) {
    case table::evStatusChange:
    case table::evFieldsChange:
      break;
    case table::evRecordUpdate:
    case table::evRecordSignal:
      // In place: the grid repaints the row, and the slots keep their records.
      if (Event->OldRow == Event->NewRow) break;
      Forget();
      break;
    default:
      Forget();
      break;
  }
}

void TGridRepaintTracker::Forget() {
  fKnown = false;
  fOverflow = false;
  fTouched.clear();
  fShown.clear();
}

void TGridRepaintTracker::RepaintAll() {
  TCustomVyxGrid* grid = fModel->VyxGrid();
  Forget();
  int first = 0, last = -1;
  // Detached while its grid is hidden, the tracker hears no change: the grid
  // paints all it shows when shown again, and the first release after that
  // repaints the data area whole.
  if (View() && grid->ShownRowSlots(first, last)) Remember(first, last);
  grid->InvalidateData();
}

namespace {

// A column whose values are read from another table's record changes without
// its own row changing: a grid showing one repaints its rows on screen at every
// release of its table, so that they are never older than the last batch.
bool ShowsReferences(TCustomVyxGrid* Grid) {
  TVyxGridColumns* columns = Grid->Columns();
  for (int i = 0; i < columns->Count(); ++i)
    if (table::TVyxColumn* bound = columns->Items(i)->Binding(); bound && bound->IsReference()) return true;
  return false;
}

}  // namespace

void TGridRepaintTracker::RepaintReleased() {
  TCustomVyxGrid* grid = fModel->VyxGrid();
  int first = 0, last = -1;
  if (!fKnown || fOverflow || !View() || ShowsReferences(grid) || !grid->ShownRowSlots(first, last)) {
    RepaintAll();
    return;
  }
  // A slot changed when its record is another or was touched: the records on
  // screen, sorted by address, are matched against the touched list.
  const int count = last - first + 1;
  std::vector<std::pair<const table::TVyxRecord*, int>>& onScreen = fOnScreen;
  onScreen.clear();
  std::vector<bool> changed(size_t(count), false);
  for (int slot = first; slot <= last; ++slot) {
    table::TVyxRecord* now = grid->RecordAt(slot);
    const int i = slot - fShownTop;
    if (i < 0 || i >= int(fShown.size()) || fShown[size_t(i)] != now)
      changed[size_t(slot - first)] = true;
    else if (now)
      onScreen.emplace_back(now, slot - first);
  }
  const auto byAddress = [](const std::pair<const table::TVyxRecord*, int>& A, const table::TVyxRecord* B) {
    return std::less<const table::TVyxRecord*>()(A.first, B);
  };
  std::sort(onScreen.begin(), onScreen.end(), [](const auto& A, const auto& B) {
    return std::less<const table::TVyxRecord*>()(A.first, B.first);
  });
  if (!onScreen.empty())
    for (const table::TVyxRecord* row : fTouched) {
      const auto at = std::lower_bound(onScreen.begin(), onScreen.end(), row, byAddress);
      if (at != onScreen.end() && at->first == row) changed[size_t(at->second)] = true;
    }
  fTouched.clear();
  // One request per run of changed slots; Qt merges them into the frame's region.
  int runStart = -1;
  for (int i = 0; i <= count; ++i) {
    const bool dirty = i < count && changed[size_t(i)];
    if (dirty && runStart < 0) runStart = i;
    if (!dirty && runStart >= 0) {
      grid->InvalidateRowSlots(first + runStart, first + i - 1);
      runStart = -1;
    }
  }
  Remember(first, last);
}

void TGridRepaintTracker::Remember(int First, int Last) {
  TCustomVyxGrid* grid = fModel->VyxGrid();
  fShownTop = First;
  fShown.resize(size_t(Last - First + 1));
  for (int slot = First; slot <= Last; ++slot) fShown[size_t(slot - First)] = grid->RecordAt(slot);
  fKnown = true;
  fOverflow = false;
}

}  // namespace controls
