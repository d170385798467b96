// What a bound grid repaints when its table releases a batch of changes: the
// rows on screen whose records changed or moved, or the whole data area once
// when that cannot be told. The bound grid's model owns one; while the grid
// is shown it listens to the grid's view at every moment, on a link of its
// own so that the grid's link keeps its call time. User-interface thread only.
#pragma once

#include "table/view.h"
#include "table/view_link.h"

#include <utility>
#include <vector>

namespace controls {

class TVyxGridModel;

class TGridRepaintTracker : public table::TVyxViewLink {
public:
  // Past this many changes in one batch the data area is repainted whole:
  // the list stays small, and so many changes paint most rows anyway.
  static constexpr size_t kMaxTracked = 65536;

  explicit TGridRepaintTracker(TVyxGridModel* Model);
  ~TGridRepaintTracker() override;

  // Inside a table freeze: notes the record an insert, update or signal
  // touched. Outside one, or when the view itself changes: a change that
  // moved rows makes the remembered screen unknown (the grid repaints those
  // rows itself).
  void HandleEvent(table::PVyxEvent Event) override;

  // The view's rows were adjusted to a released batch: repaints the row slots
  // on screen whose record differs from the one remembered there or was
  // touched, or the whole data area when the screen is unknown, then
  // remembers what the slots show now.
  void RepaintReleased();
  // The whole data area is about to be repainted: remembers what it will show.
  void RepaintAll();
  // What the screen shows is unknown: the next release repaints it whole.
  void Forget();

private:
  void Remember(int First, int Last);

  TVyxGridModel* fModel;
  // The records the row slots fShownTop.. showed when last remembered.
  std::vector<table::TVyxRecord*> fShown;
  int fShownTop = 0;
  bool fKnown = false;
  // Records changed since the last release, in the order heard, repeats
  // included: an append per change (no node to allocate, its room kept from
  // one batch to the next); the release matches them against the few rows on
  // screen. Compared by address only, never read (a deleted one may be freed).
  std::vector<const table::TVyxRecord*> fTouched;
  bool fOverflow = false;
  // The release's scratch: the unmoved records on screen with their slots.
  std::vector<std::pair<const table::TVyxRecord*, int>> fOnScreen;
};

}  // namespace controls
