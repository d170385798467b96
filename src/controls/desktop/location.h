// TLocation: a persistent integer point whose coordinates may each be kept
// inside a range. The window frames remember their place with it and the
// snapping settings keep their grid and snap distances in it.
// User-interface thread only.
#pragma once

#include <QPoint>
#include <functional>

namespace controls {

// A range applies only when it is set (Min or Max not 0) and Min < Max.
struct TLocationRange {
  int Min = 0;
  int Max = 0;
  bool Applies() const { return (Min != 0 || Max != 0) && Min < Max; }
  int Clamp(int Value) const;
};

class TLocation {
public:
  using TNotifyEvent = std::function<void(TLocation* Sender)>;

  TLocation() = default;
  TLocation(int X, int Y) : fY(Y), fX(X) {}
  TLocation(const TLocation&) = delete;
  TLocation& operator=(const TLocation&) = delete;

  int X() const { return fX; }
  int Y() const { return fY; }
  // A different value is stored clamped to its range; OnChange fires then,
  // also when clamping gave back the old value.
  void SetX(int Value);
  void SetY(int Value);
  QPoint AsPoint() const { return QPoint(fX, fY); }
  // When different, both coordinates are stored clamped and OnChange fires once.
  void SetAsPoint(const QPoint& Value);

  const TLocationRange& RangeX() const { return fRangeX; }
  const TLocationRange& RangeY() const { return fRangeY; }
  // Stores the range and re-applies it to the coordinate through its setter.
  void SetRangeX(int aMin, int aMax);
  void SetRangeY(int aMin, int aMax);

  // Copies ranges and coordinates and fires OnChange, but only when X or Y
  // differ: with equal coordinates nothing is copied, not even the ranges.
  void Assign(const TLocation& Source);

  const TNotifyEvent& OnChange() const { return fOnChange; }
  void SetOnChange(TNotifyEvent Value) { fOnChange = std::move(Value); }

private:
  void Changed();

  int fY = 0;
  int fX = 0;
  TLocationRange fRangeX;
  TLocationRange fRangeY;
  TNotifyEvent fOnChange;
};

}  // namespace controls
