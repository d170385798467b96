// The scroll state a tree model owns: where the content lies in the client
// area (the offsets, 0 or negative), the ranges they move in (the content's
// width and height), the client size the view lays the tree out with, and
// the horizontal offset painting follows, which catches up with the offset
// only outside an update bracket. Rows and their heights stay with the nodes.
// User-interface thread only, like the tree.
#pragma once

#include <algorithm>
#include <cstdint>

namespace controls {

class TreeViewport {
public:
  int32_t OffsetX() const { return fOffsetX; }
  int32_t OffsetY() const { return fOffsetY; }
  int32_t EffectiveOffsetX() const { return fEffectiveOffsetX; }
  uint32_t RangeX() const { return fRangeX; }
  uint32_t RangeY() const { return fRangeY; }
  void SetRangeX(uint32_t Value) { fRangeX = Value; }
  void SetRangeY(uint32_t Value) { fRangeY = Value; }
  int32_t ClientWidth() const { return fClientWidth; }
  int32_t ClientHeight() const { return fClientHeight; }
  void SetClientWidth(int32_t Value) { fClientWidth = Value; }
  void SetClientHeight(int32_t Value) { fClientHeight = Value; }

  // Moves the content to X, Y clamped into the ranges over a client area of
  // ClientWidth x ClientHeight; true when either offset changed.
  bool MoveTo(int32_t X, int32_t Y, int32_t ClientWidth, int32_t ClientHeight) {
    int64_t x = X, y = Y;
    x = std::min<int64_t>(std::max<int64_t>(x, int64_t(ClientWidth) - fRangeX), 0);
    y = std::min<int64_t>(std::max<int64_t>(y, int64_t(ClientHeight) - fRangeY), 0);
    if (x == fOffsetX && y == fOffsetY) return false;
    fOffsetX = int32_t(x);
    fOffsetY = int32_t(y);
    return true;
  }
  // Painting takes up the horizontal offset.
  void FollowOffsetX() { fEffectiveOffsetX = -fOffsetX; }
  // Back to the top left, without asking for a clamp (an emptied tree).
  void Home() { fOffsetX = fOffsetY = 0; }

private:
  int32_t fOffsetX = 0;
  int32_t fOffsetY = 0;
  int32_t fEffectiveOffsetX = 0;
  uint32_t fRangeX = 0;
  uint32_t fRangeY = 0;
  int32_t fClientWidth = 0;
  int32_t fClientHeight = 0;
};

}  // namespace controls
