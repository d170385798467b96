/*
 * Holds a point whose setters test the raw value for a change, clamp it and then call one change
 * handler, which reads coordinates already in their final state.
 */
#include "controls/desktop/location.h"

#include <algorithm>

namespace controls {

int TLocationRange::Clamp(int Value) const {
  // A range of 10 to 50 turns 5 into 10, while 50 to 10 or 0 to 0 leaves the value alone; testing
  // Applies first also keeps Min above Max away from std::clamp, where it is undefined.
  return Applies() ? std::clamp(Value, Min, Max) : Value;
}

void TLocation::Changed() {
  if (fOnChange) fOnChange(this);
}

void TLocation::SetX(int Value) {
  if (Value == fX) return;
  fX = fRangeX.Clamp(Value);
  Changed();
}

void TLocation::SetY(int Value) {
  if (Value == fY) return;
  fY = fRangeY.Clamp(Value);
  Changed();
}

void TLocation::SetAsPoint(const QPoint& Value) {
  if (Value == AsPoint()) return;
  fX = fRangeX.Clamp(Value.x());
  fY = fRangeY.Clamp(Value.y());
  Changed();
}

void TLocation::SetRangeX(int aMin, int aMax) {
  fRangeX = {aMin, aMax};
  // Through the setter: a coordinate that already lies inside stays and fires nothing.
  const int clamped = fRangeX.Clamp(fX);
  SetX(clamped);
}

void TLocation::SetRangeY(int aMin, int aMax) {
  fRangeY = {aMin, aMax};
  const int clamped = fRangeY.Clamp(fY);
  SetY(clamped);
}

void TLocation::Assign(const TLocation& Source) {
  if (&Source == this || (Source.fX == fX && Source.fY == fY)) return;
  fRangeX = Source.fRangeX;
  fRangeY = Source.fRangeY;
  fX = Source.fX;
  fY = Source.fY;
  Changed();
}

}  // namespace controls
