// The bound grid's repaint of a released batch: only the changed rows on screen.
#include "controls/tablegrid/repaint_tracker.h"

#include "controls/tablegrid/table_grid.h"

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
          fTouched.insert(Event->Origin);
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
  // A hidden grid paints all it shows when it is shown again.
  if (grid->isVisible() && grid->ShownRowSlots(first, last)) Remember(first, last);
  grid->InvalidateData();
}

void TGridRepaintTracker::RepaintReleased() {
  TCustomVyxGrid* grid = fModel->VyxGrid();
  int first = 0, last = -1;
  if (!fKnown || fOverflow || !grid->isVisible() || !grid->ShownRowSlots(first, last)) {
    RepaintAll();
    return;
  }
  // One request per run of changed slots; Qt merges them into the frame's region.
  int runStart = -1;
  for (int slot = first; slot <= last + 1; ++slot) {
    bool changed = false;
    if (slot <= last) {
      table::TVyxRecord* now = grid->RecordAt(slot);
      const int i = slot - fShownTop;
      const bool remembered = i >= 0 && i < int(fShown.size());
      changed = !remembered || fShown[size_t(i)] != now || (now && fTouched.count(now) != 0);
    }
    if (changed && runStart < 0) runStart = slot;
    if (!changed && runStart >= 0) {
      grid->InvalidateRowSlots(runStart, slot - 1);
      runStart = -1;
    }
  }
  fTouched.clear();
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
