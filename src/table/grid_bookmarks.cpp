/*
 * Turns positions in a grid's view into record pointers and keeps those in a set, while listening
 * to the one table they belong to. WatchTable registers with a table and unregisters from the
 * former one; SubjectDestroyed then takes a freed row, or the whole table, out of the set. Watch
 * and the record form of Append choose the table to hear, and Update brings set and view back in
 * line.
 */
#include "table/grid_bookmarks.h"

#include "table/record.h"
#include "table/view.h"
#include "table/view_link.h"
#include "table/view_storage.h"

namespace table {

TVyxGridBookmarks::TVyxGridBookmarks(TVyxViewLink* aLink) : fLink(aLink) { Watch(); }

TVyxGridBookmarks::~TVyxGridBookmarks() {
  Clear();
  if (fWatched) {
    fWatched->RemoveDeacon(rtl::Ref<IVyxSexton>(this));
    fWatched->RemoveSexton(rtl::Ref<IVyxSexton>(this));
  }
}

void TVyxGridBookmarks::Watch() {
  TVyxView* view = fLink ? fLink->View() : nullptr;
  WatchTable(view ? view->Table() : nullptr);
}

void TVyxGridBookmarks::WatchTable(TVyxTable* Table) {
  // Keeps a table from being registered twice, and leaves the marks of an unchanged table alone.
  if (Table == fWatched) return;
  // Rows of the table left behind could be freed unheard: drop them.
  if (fWatched) {
    fList.Clear();
    fWatched->RemoveDeacon(rtl::Ref<IVyxSexton>(this));
    fWatched->RemoveSexton(rtl::Ref<IVyxSexton>(this));
  }
  fWatched = Table;
  if (fWatched) {
    fWatched->AppendDeacon(rtl::Ref<IVyxSexton>(this));
    fWatched->AppendSexton(rtl::Ref<IVyxSexton>(this));
  }
}

void TVyxGridBookmarks::SubjectDestroyed(void* Sender) {
  // The table itself is going, so its pointer is dropped without unregistering, and the destructor
  // finds nothing left to call.
  if (Sender == fWatched) {
    fList.Clear();
    fWatched = nullptr;
    return;
  }
  fList.Remove(Sender);
}

TVyxView* TVyxGridBookmarks::UsableView() const {
  TVyxView* view = fLink ? fLink->View() : nullptr;
  return view && view->Actual() ? view : nullptr;
}

void TVyxGridBookmarks::Clear() { fList.Clear(); }

bool TVyxGridBookmarks::Contains(int Index) {
  TVyxView* view = Index >= 0 ? UsableView() : nullptr;
  if (!view || Index >= view->Records()->Count()) return false;
  return fList.Contains(view->Records()->GetItem(Index));
}

void TVyxGridBookmarks::Append(int Index) {
  TVyxView* view = Index >= 0 ? UsableView() : nullptr;
  if (!view || Index >= view->Records()->Count()) return;
  Append(view->Records()->GetItem(Index));
}

void TVyxGridBookmarks::Remove(int Index) {
  TVyxView* view = Index >= 0 ? UsableView() : nullptr;
  if (!view || Index >= view->Records()->Count()) return;
  fList.Remove(view->Records()->GetItem(Index));
}

void TVyxGridBookmarks::Append(TVyxRecord* R) {
  if (!R || !R->Table()) return;
  // Only rows of one table can be watched for their destruction; a row of
  // another table than the marked ones would not be heard when freed.
  if (!fWatched || fList.Count() == 0) WatchTable(R->Table());
  // Still different when rows already marked hold the set to their own table: the new row is
  // refused.
  if (R->Table() != fWatched) return;
  if (!fList.Contains(R)) fList.Append(R);
}

void TVyxGridBookmarks::Update() {
  Watch();
  TVyxView* view = UsableView();
  if (!view) {
    fList.Clear();
    return;
  }
  // Collected first and removed afterwards, since taking a row out during the walk could shift the
  // positions still to be read.
  std::vector<void*> gone;
  for (int i = 0; i < fList.Count(); ++i) {
    auto* row = static_cast<TVyxRecord*>(fList.GetItem(i));
    if (view->IndexOf(row) < 0) gone.push_back(row);
  }
  for (void* row : gone) fList.Remove(row);
}

}  // namespace table
