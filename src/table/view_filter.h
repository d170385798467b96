// Filters of views: TVyxFilter is a window's stored filter, a parameter set
// with an on/off switch and batched change notification. Windows keep it in
// their settings and compile it into row tests against their table.
#pragma once

#include "rtl/collection.h"
#include "table/params.h"

#include <memory>

namespace table {

class TVyxFilter : public rtl::TPersistent {
public:
  explicit TVyxFilter(rtl::TPersistent* aOwner = nullptr);
  ~TVyxFilter() override;

  bool Active() const { return fActive; }
  // A different value is stored and signalled.
  void SetActive(bool Value);
  TVyxParams* Params() const { return fParams.get(); }
  // Assigned into the own set; signalled again when active.
  void SetParams(const TVyxParams* Value);
  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

  // While a batch is open changes are counted; closing the last one signals
  // once when any were.
  void EnterChanges() { ++LockedCount; }
  void LeaveChanges();
  bool Locked() const { return LockedCount > 0; }

  // The set has parameters and is enabled.
  bool Filled() const;

  // Into another TVyxFilter inside its change batch: Active, then Params.
  void AssignTo(rtl::TPersistent* Dest) const override;
  rtl::TPersistent* GetOwner() const override { return fOwner; }

private:
  void Changed();
  // Every update of the set signals, active or not.
  void ParamsUpdate(rtl::TCollection* Sender, rtl::TCollectionItem* Item);

  bool fActive = false;
  std::unique_ptr<TVyxParams> fParams;
  rtl::TPersistent* fOwner = nullptr;
  int32_t LockedCount = 0;
  int32_t ChangeCount = 0;
  TNotifyEvent fOnChange;
};

}  // namespace table
