#include "table/view_link.h"

#include <algorithm>

namespace table {

// ---- TVyxViewLink -----------------------------------------------------------------

TVyxViewLink::~TVyxViewLink() {
  // A derived link that wants to hear its detachment leaves the view in its own
  // destructor (HandleEvent is gone by now); here the link only leaves quietly.
  if (fView) Leave();
}

void TVyxViewLink::Leave() {
  auto& links = fView->fLinks;
  const auto it = std::find(links.begin(), links.end(), this);
  if (it != links.end()) links.erase(it);
  if (fCall == ctAlways) --fView->fAlwaysCount;
}

void TVyxViewLink::SetCall(TVyxCallTime Value) {
  if (Value == fCall) return;
  if (fView) {
    if (fCall == ctAlways) --fView->fAlwaysCount;
    if (Value == ctAlways) ++fView->fAlwaysCount;
  }
  fCall = Value;
}

void TVyxViewLink::SetView(TVyxView* Value) {
  if (Value == fView) return;
  if (fView) Leave();
  fView = Value;
  // The link joins its new view even when its handler raises on being told,
  // so that the view and the link agree on whether they are attached.
  struct Join {
    TVyxViewLink* link;
    TVyxView* view;
    ~Join() {
      if (!view || link->fView != view) return;
      view->fLinks.push_back(link);
      if (link->fCall == ctAlways) ++view->fAlwaysCount;
    }
  } join{this, Value};
  TVyxEvent event;
  event.Reason = evSourceChange;
  event.OldRow = 0;
  event.NewRow = 0;
  event.Moment = ctNormal;
  HandleEvent(&event);
}

// ---- TVyxViewHandler ----------------------------------------------------------------

TVyxViewHandler::~TVyxViewHandler() {
  try {
    SetView(nullptr);
  } catch (...) {
  }
}

void TVyxViewHandler::HandleEvent(PVyxEvent Event) {
  if (fOnHandle) fOnHandle(View(), Event);
}

// ---- TVyxAccept ---------------------------------------------------------------------

TVyxAccept::TVyxAccept(QObject* aOwner) : QObject(aOwner) {}

TVyxAccept::~TVyxAccept() {
  try {
    SetTable(nullptr);
  } catch (...) {
  }
}

void TVyxAccept::Register(bool On) {
  if (!fEnabled || !fTable) return;
  const rtl::Ref<IVyxAccept> self(this);
  if (On) fTable->AppendFilter(self);
  else fTable->RemoveFilter(self);
}

void TVyxAccept::SetEnabled(bool Value) {
  if (Value == fEnabled) return;
  Register(false);
  fEnabled = Value;
  Register(true);
}

void TVyxAccept::SetTable(TVyxTable* Value) {
  if (Value == fTable) return;
  Register(false);
  fTable = Value;
  Register(true);
}

bool TVyxAccept::Accept(TVyxView* Sender, TVyxRecord* Row) {
  bool accept = fEnabled && fTable;
  if (accept && fOnAccept) fOnAccept(Sender, Row, accept);
  return accept;
}

}  // namespace table
