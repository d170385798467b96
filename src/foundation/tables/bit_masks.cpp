/*
 * Tests a flag word against a list of masks and announces changes to the list. A mask reports a
 * changed setting to its owning collection, which calls OnUpdate at once or, inside an update
 * bracket, waits for the end.
 */
#include "foundation/tables/bit_masks.h"

#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"

namespace foundation {

void TMask::SetFlags(int64_t Value) {
  if (fFlags == Value) return;
  fFlags = Value;
  if (fCollection) fCollection->Changed(this);
}

void TMask::SetMode(TMaskMode Value) {
  if (fMode == Value) return;
  fMode = Value;
  if (fCollection) fCollection->Changed(this);
}

// With flags 6, the value 2 matches only mmAnyBitSet. Flags of 0 never match in that mode but
// always match in the other two.
bool TMask::Match(int64_t Value) const {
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
  // Merges the two setter notifications into one.
  const rtl::UpdateBracket update(*this);
  TMask* mask = fItems.emplace_back(std::make_unique<TMask>(this)).get();
  mask->SetFlags(Flags);
  mask->SetMode(Mode);
  return mask;
}

bool TMasks::Match(int64_t Value) const {
  if (fItems.empty()) return false;
  for (const auto& mask : fItems)
    if (!mask->Match(Value)) return false;
  return true;
}

TMask* TMasks::GetItem(int Index) const {
  if (Index < 0 || Index >= Count()) rtl::RaiseListIndexError(Index);
  return fItems[static_cast<size_t>(Index)].get();
}

void TMasks::Delete(int Index) {
  if (Index < 0 || Index >= Count()) rtl::RaiseListIndexError(Index);
  // Destroys the mask, so pointers to it from Add or GetItem become invalid.
  fItems.erase(fItems.begin() + Index);
  Changed(nullptr);
}

void TMasks::Clear() {
  if (fItems.empty()) return;
  fItems.clear();
  Changed(nullptr);
}

// An unmatched call is ignored, keeping the count from going negative.
void TMasks::EndUpdate() {
  if (fUpdateCount == 0) return;
  if (--fUpdateCount == 0) Changed(nullptr);
}

void TMasks::Changed(TMask* Item) {
  if (fUpdateCount == 0) Update(Item);
}

void TMasks::Update(TMask* Item) {
  if (OnUpdate) OnUpdate(*this);
}

}  // namespace foundation
