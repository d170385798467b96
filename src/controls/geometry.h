// The plain geometry of our own controls: integer rectangles and points in
// pixels of a viewport, and the floating forms the tree items lay out with.
// Shared by the tree model, the data grid and the tree grid; no behaviour
// lives here, and no Qt type, so the model stays free of the GUI.
#pragma once

#include <cstdint>

namespace controls {

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TPointF {
  float X = 0;
  float Y = 0;
  friend bool operator==(const TPointF&, const TPointF&) = default;
};

struct TRectF {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  bool Contains(double X, double Y) const { return X >= Left && X < Right && Y >= Top && Y < Bottom; }
  friend bool operator==(const TRectF&, const TRectF&) = default;
};

struct TSizeF {
  double Width = 0;
  double Height = 0;
  friend bool operator==(const TSizeF&, const TSizeF&) = default;
};

}  // namespace controls
