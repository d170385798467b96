// The part of a desktop window's node in the layout file that every window
// writes: the frame's placement in the "Position" element and the window's
// number among its kind in "Instance". Pure functions over the XML and plain
// rectangles, so that a node from any file can be read without a window; the
// child-window base applies the result to its frame. No widgets here.
// User-interface thread only (the layout shift is process-wide).
#pragma once

#include <QRect>
#include <cstdint>

#include "windows/desktop_host.h"

namespace rtl {
class XmlNode;
}  // namespace rtl

namespace windows {

enum TPlacementState : uint8_t { psNormal, psMinimized, psMaximized };

// What the node holds of a window, or what a window has now.
struct TWindowPlacement {
  // The frame's normal rectangle: its bounds when neither minimized nor maximized.
  QRect Bounds;
  TPlacementState State = psNormal;
  bool HeaderVisible = true;
  bool HeaderLeft = false;
  bool HeaderTiny = false;
  int InstanceIndex = 0;

  bool operator==(const TWindowPlacement&) const = default;
};

// Added to "x" and "y" by SavePosition; 0 except while the window manager
// saves a window in order to duplicate it, when both are 16.
extern int LayoutShiftX;
extern int LayoutShiftY;
inline constexpr int kDuplicateLayoutShift = 16;

// Reads the "Position" and "Instance" children of a window's element over
// Present. Without "Position" the result is Present. lmTemplate reads the
// size only; lmComplete and lmLastUsed also the place, the header ("align"
// "left", "header" "hide", "tiny") and the state, where "minimized" reads as
// the normal state; lmComplete also the instance number (kept when absent or
// no number). "snapright" and "snapbottom" stretch the window to Container's
// right or bottom edge when that edge lies more than a quarter of the width
// (height) beyond the window's left (top); no Container, no stretching.
TWindowPlacement ReadWindowPlacement(const rtl::XmlNode& Window, TLayoutMode Mode, const TWindowPlacement& Present,
                                     const QRect* Container);

// Appends the "Position" element (and in lmComplete a non-zero "Instance")
// to a window's element: "w" and "h" always; "x", "y", the state and the
// header only in lmComplete and lmLastUsed, each only when it differs from a
// fresh window's. Placement.Bounds is written as given: the shift is the caller's.
void WriteWindowPlacement(const rtl::XmlNode& Window, TLayoutMode Mode, const TWindowPlacement& Placement);

}  // namespace windows
