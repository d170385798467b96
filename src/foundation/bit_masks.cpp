/*
 * Tests an integer against a list of bit masks and reports changes to the list through OnUpdate. A
 * value passes when it satisfies each mask under that mask's own mode. A changed mask calls its
 * collection's Changed, which stays quiet while an update is open; the closing EndUpdate then
 * reports once.
 */
#include "foundation/bit_masks.h"

#include "rtl/exceptions.h"

namespace foundation {

void TMask::SetFlags(int64_t Value) {
  if (fFlags == Value) return;
  fFlags = Value;
  if (collection_) collection_->Changed(this);
}

void TMask::SetMode(TMaskMode Value) {
  if (fMode == Value) return;
  fMode = Value;
  if (collection_) collection_->Changed(this);
}

bool TMask::Match(int64_t Value) const {
  // With flags 6 and value 4, any-bit matches while all-bits and no-bit fail. Zero flags never
  // match any-bit and always match the other two.
  switch (fMode) {
    case mmAnyBitSet:
      return (Value & fFlags) != 0;
    case mmAllBitsSet:
      return (Value & fFlags) == fFlags;
    case mmNoneBitSet:
      return (Value & fFlags) == 0;
  }
  return false;
}

TMask* TMasks::Add(int64_t Flags, TMaskMode Mode) {
  // The open update folds the two setter notifications into one.
  BeginUpdate();
  TMask* mask = nullptr;
  try {
    mask = items_.emplace_back(std::make_unique<TMask>(this)).get();
    mask->SetFlags(Flags);
    mask->SetMode(Mode);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return mask;
}

bool TMasks::Match(int64_t Value) const {
  // An empty list matches nothing, although the loop alone would return true.
  if (items_.empty()) return false;
  for (const auto& mask : items_)
    if (!mask->Match(Value)) return false;
  return true;
}

TMask* TMasks::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) rtl::RaiseListIndexError(Index);
  return items_[static_cast<size_t>(Index)].get();
}

void TMasks::Delete(int Index) {
  if (Index < 0 || Index >= Count()) rtl::RaiseListIndexError(Index);
  items_.erase(items_.begin() + Index);
  Changed(nullptr);
}

void TMasks::Clear() {
  if (items_.empty()) return;
  items_.clear();
  Changed(nullptr);
}

void TMasks::EndUpdate() {
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0) Changed(nullptr);
}

void TMasks::Changed(TMask* item) {
  if (updateCount_ == 0) Update(item);
}

void TMasks::Update(TMask* Item) {
  if (OnUpdate) OnUpdate(*this);
}

}  // namespace foundation
