#include "table/view_filter.h"

namespace table {

TVyxFilter::TVyxFilter(rtl::TPersistent* aOwner)
    : fParams(std::make_unique<TVyxParams>(this)), fOwner(aOwner) {
  fParams->SetOnUpdate(TCollectionEvent(this, &TVyxFilter::ParamsUpdate));
}

TVyxFilter::~TVyxFilter() {
  // The set's last updates must not reach a filter that is going away.
  if (fParams) fParams->SetOnUpdate(TCollectionEvent());
}

void TVyxFilter::Changed() {
  if (LockedCount > 0) {
    ++ChangeCount;
    return;
  }
  if (fOnChange) fOnChange(this);
}

void TVyxFilter::LeaveChanges() {
  if (LockedCount <= 0) return;
  if (--LockedCount == 0 && ChangeCount > 0) {
    ChangeCount = 0;
    Changed();
  }
}

void TVyxFilter::SetActive(bool Value) {
  if (fActive == Value) return;
  fActive = Value;
  Changed();
}

void TVyxFilter::SetParams(const TVyxParams* Value) {
  fParams->Assign(Value);
  if (fActive) Changed();
}

bool TVyxFilter::Filled() const { return fParams->Count() > 0 && fParams->Enabled(); }

void TVyxFilter::ParamsUpdate(rtl::TCollection*, rtl::TCollectionItem*) { Changed(); }

void TVyxFilter::AssignTo(rtl::TPersistent* Dest) const {
  auto* target = dynamic_cast<TVyxFilter*>(Dest);
  if (!target) {
    rtl::TPersistent::AssignTo(Dest);
    return;
  }
  target->EnterChanges();
  try {
    target->SetActive(fActive);
    target->SetParams(fParams.get());
  } catch (...) {
    target->LeaveChanges();
    throw;
  }
  target->LeaveChanges();
}

}  // namespace table
