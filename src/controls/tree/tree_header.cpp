/*
 * Applies changes to a tree's header settings and passes them on to the owning tree. Changes to
 * height, options or main column end in a TUpdateHeaderMessage sent through the owner, while the
 * sort setters send none and ask the owner to sort instead. Main and sort column are limited by
 * the current column count. Assign replays another header through these same setters, with the
 * same messages and sorts.
 */
#include "controls/tree/tree_header.h"

#include "controls/tree/tree_messages.h"
#include "controls/tree/tree_model.h"

#include <algorithm>

namespace controls {

TVTHeader::TVTHeader(TBaseVirtualTree* AOwner)
    : FOwner(AOwner), FColumns(std::make_unique<TVirtualTreeColumns>(this)) {}

TVTHeader::~TVTHeader() = default;

void TVTHeader::SetHeight(int32_t Value) {
  FHeight = Value;
  FOwner->SendMessage(this, std::make_unique<TUpdateHeaderMessage>());
}

void TVTHeader::SetDefaultHeight(int32_t Value) {
  Value = std::clamp(Value, FMinHeight, FMaxHeight);
  // Compared before FDefaultHeight is overwritten, as the old default is gone afterwards. With
  // both at 17, a call with 5 is clamped to 10 and leaves both at 10.
  if (FHeight == FDefaultHeight) SetHeight(Value);
  FDefaultHeight = Value;
  FOwner->SendMessage(this, std::make_unique<TUpdateHeaderMessage>());
}

void TVTHeader::SetOptions(TVTHeaderOptions Value) {
  if (FOptions == Value) return;
  FOptions = Value;
  FOwner->SendMessage(this, std::make_unique<TUpdateHeaderMessage>());
}

TColumnIndex TVTHeader::MainColumn() const { return FColumns->Count() > 0 ? FMainColumn : NoColumn; }

void TVTHeader::SetMainColumn(TColumnIndex Value) {
  const int count = FColumns->Count();
  // Clamping comes before the comparison: with 3 columns and main column 2, a request for 7
  // becomes 2 and returns without telling the tree.
  Value = count == 0 ? NoColumn : std::clamp<TColumnIndex>(Value, 0, count - 1);
  if (Value == FMainColumn) return;
  FMainColumn = Value;
  FOwner->HandleMainColumnChange();
  if (!FOwner->TreeOptions()->SelectionOptions().Contains(toExtendedFocus)) FOwner->SetFocusedColumn(Value);
  FOwner->Invalidate();
  FOwner->SendMessage(this, std::make_unique<TUpdateHeaderMessage>());
}

void TVTHeader::SetSortColumn(TColumnIndex Value) { ApplySortColumn(Value); }

void TVTHeader::ApplySortColumn(TColumnIndex Value) {
  Value = std::clamp<TColumnIndex>(Value, NoColumn, FColumns->Count() - 1);
  if (Value == FSortColumn) return;
  FSortColumn = Value;
  // While UpdateCount is not 0 only the field changes.
  if (FOwner->TreeOptions()->AutoOptions().Contains(toAutoSort) && FOwner->UpdateCount() == 0)
    FOwner->SortTree(FSortColumn, FSortDirection, true);
}

void TVTHeader::SetSortDirection(TSortDirection Value) {
  if (Value == FSortDirection) return;
  FSortDirection = Value;
  if (FOwner->TreeOptions()->AutoOptions().Contains(toAutoSort) && FOwner->UpdateCount() == 0)
    FOwner->SortTree(FSortColumn, FSortDirection, true);
}

bool TVTHeader::AllowFocus(TColumnIndex ColumnIndex) const {
  return FColumns->IsValidColumn(ColumnIndex) && FColumns->Items(ColumnIndex)->Options().Contains(coAllowFocus);
}

void TVTHeader::Assign(const rtl::TPersistent* Source) {
  const auto* other = dynamic_cast<const TVTHeader*>(Source);
  if (!other) {
    rtl::TPersistent::Assign(Source);
    return;
  }
  SetAutoSizeIndex(other->FAutoSizeIndex);
  // Columns go in before the main and sort column, whose setters clamp against the current count;
  // with no columns yet, a main column of 2 would become NoColumn.
  SetColumns(other->Columns());
  SetHeight(other->FHeight);
  SetMainColumn(other->FMainColumn);
  SetOptions(other->FOptions);
  SetParentFont(other->FParentFont);
  SetSortColumn(other->FSortColumn);
  SetSortDirection(other->FSortDirection);
}

}  // namespace controls
