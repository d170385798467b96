/*
 * Holds the option sets of a tree and passes changes on to the owning tree. The paint, selection
 * and misc setters ignore an equal value, store a new one and then send the owner an update
 * message; the auto options are just stored. Copying to another options object goes through its
 * setters, so that object's owner reacts as to a direct change, while scroll bar options are
 * copied field by field.
 */
#include "controls/tree/tree_options.h"

#include "controls/tree/tree_header.h"
#include "controls/tree/tree_messages.h"
#include "controls/tree/tree_model.h"

namespace controls {

TCustomVirtualTreeOptions::TCustomVirtualTreeOptions(TBaseVirtualTree* AOwner) : FOwner(AOwner) {}

void TCustomVirtualTreeOptions::SetPaintOptions(TVTPaintOptions Value) {
  if (FPaintOptions == Value) return;
  FPaintOptions = Value;
  FOwner->SendMessage(this, std::make_unique<TUpdateGridTreeMessage>());
}

void TCustomVirtualTreeOptions::SetAutoOptions(TVTAutoOptions Value) { FAutoOptions = Value; }

void TCustomVirtualTreeOptions::SetSelectionOptions(TVTSelectionOptions Value) {
  if (FSelectionOptions == Value) return;
  const TVTSelectionOptions old = FSelectionOptions;
  FSelectionOptions = Value;
  const bool multiChanged = old.Contains(toMultiSelect) != Value.Contains(toMultiSelect);
  // Only adding a constraint counts, since existing selections may violate it; removing one keeps
  // the selection. Switching toMultiSelect in either direction clears it.
  const bool constraintAdded = (!old.Contains(toLevelSelectConstraint) && Value.Contains(toLevelSelectConstraint)) ||
                               (!old.Contains(toSiblingSelectConstraint) && Value.Contains(toSiblingSelectConstraint));
  if (multiChanged || constraintAdded) FOwner->ClearSelection();
  // Applies whenever the new set lacks toExtendedFocus, even if the old one lacked it too.
  if (!Value.Contains(toExtendedFocus)) FOwner->FFocusedColumn = FOwner->Header()->MainColumn();
  FOwner->SendMessage(this, std::make_unique<TUpdateGridTreeMessage>());
}

void TCustomVirtualTreeOptions::SetMiscOptions(TVTMiscOptions Value) {
  if (FMiscOptions == Value) return;
  FMiscOptions = Value;
  FOwner->SendMessage(this, std::make_unique<TUpdateGridTreeMessage>());
}

void TCustomVirtualTreeOptions::AssignTo(rtl::TPersistent* Dest) const {
  auto* other = dynamic_cast<TCustomVirtualTreeOptions*>(Dest);
  // Also taken for a null Dest, because dynamic_cast then yields null.
  if (!other) {
    rtl::TPersistent::AssignTo(Dest);
    return;
  }
  other->SetAutoOptions(FAutoOptions);
  other->SetPaintOptions(FPaintOptions);
  other->SetSelectionOptions(FSelectionOptions);
  other->SetMiscOptions(FMiscOptions);
}

void TScrollBarOptions::Assign(const rtl::TPersistent* Source) {
  const auto* other = dynamic_cast<const TScrollBarOptions*>(Source);
  if (!other) {
    rtl::TPersistent::Assign(Source);
    return;
  }
  FAlwaysVisible = other->FAlwaysVisible;
  FScrollBars = other->FScrollBars;
  FIncrementX = other->FIncrementX;
  FIncrementY = other->FIncrementY;
}

}  // namespace controls
