// Snapping of the desktop's windows: the user's settings (TSnapping) and the
// correction of a window's proposed bounds (SnapBounds): kept inside the
// work area, snapped to its edges, to neighbouring windows and to a grid.
// SnapBounds is a pure function over rectangles; the held modifier keys are
// passed in. The sheets (TMDILayer::AdjustFrame) run it for their windows.
#pragma once

#include "controls/desktop/caption_panel.h"
#include "controls/desktop/location.h"

#include <QFlags>
#include <QList>
#include <QRectF>
#include <functional>

namespace controls {

enum class TSnapKey : unsigned { skShift = 1, skAlt = 2, skCtrl = 4 };
using TSnapKeys = QFlags<TSnapKey>;

// The snap keys among Qt's keyboard modifiers.
TSnapKeys SnapKeysOf(Qt::KeyboardModifiers Modifiers);
// The modifier keys held now.
TSnapKeys HeldSnapKeys();

class TSnapping {
public:
  using TNotifyEvent = std::function<void(TSnapping* Sender)>;

  TSnapping();
  TSnapping(const TSnapping&) = delete;
  TSnapping& operator=(const TSnapping&) = delete;

  bool Enabled() const { return fEnabled; }
  // A different value fires OnSwitch.
  void SetEnabled(bool Value);
  // Grid steps in pixels, X 4 and Y 4, both ranges 1 to 128.
  TLocation& GridSize() { return fGridSize; }
  const TLocation& GridSize() const { return fGridSize; }
  void SetGridSize(const TLocation& Value) { fGridSize.Assign(Value); }
  // Snap distances, X 12 for vertical edges and Y 12 for horizontal ones, ranges 1 to 128.
  TLocation& SnapSize() { return fSnapSize; }
  const TLocation& SnapSize() const { return fSnapSize; }
  void SetSnapSize(const TLocation& Value) { fSnapSize.Assign(Value); }
  bool FriendSnap() const { return fFriendSnap; }
  void SetFriendSnap(bool Value) { fFriendSnap = Value; }
  bool ParentSnap() const { return fParentSnap; }
  void SetParentSnap(bool Value) { fParentSnap = Value; }
  // The modifier keys that must be held, exactly, for snapping to act.
  TSnapKeys SnapKeys() const { return fSnapKeys; }
  void SetSnapKeys(TSnapKeys Value) { fSnapKeys = Value; }
  bool SnapToGrid() const { return fSnapToGrid; }
  void SetSnapToGrid(bool Value) { fSnapToGrid = Value; }
  bool KeepInside() const { return fKeepInside; }
  void SetKeepInside(bool Value) { fKeepInside = Value; }

  bool CanSnap(TSnapKeys Held) const { return fEnabled && Held == fSnapKeys; }
  bool CanSnap() const { return CanSnap(HeldSnapKeys()); }
  // Sets Enabled and returns its previous value, so that callers can restore it.
  bool Switch(bool Enable);
  // Enabled through the setter, the two locations, SnapKeys and the four switches.
  void Assign(const TSnapping& Source);

  const TNotifyEvent& OnSwitch() const { return fOnSwitch; }
  void SetOnSwitch(TNotifyEvent Value) { fOnSwitch = std::move(Value); }

private:
  bool fEnabled = true;
  TLocation fGridSize{4, 4};
  TLocation fSnapSize{12, 12};
  bool fFriendSnap = true;
  bool fParentSnap = true;
  TSnapKeys fSnapKeys;
  bool fSnapToGrid = true;
  bool fKeepInside = true;
  TNotifyEvent fOnSwitch;
};

// Horizontal and vertical anchoring classes that the snap to the work area decides.
enum class THorzAnchor { haNone, haRight, haWidth };
enum class TVertAnchor { vaNone, vaBottom, vaHeight };

struct TSnapAnchors {
  // False when the snap to the work area did not run: the classes stay as they are.
  bool Decided = false;
  THorzAnchor Horz = THorzAnchor::haNone;
  TVertAnchor Vert = TVertAnchor::vaNone;
};

// What the snap needs of the window being placed.
struct TSnapWindow {
  QRectF Current;
  TWindowState Status = TWindowState::wsNormal;
  THeaderPosition HeaderPosition = THeaderPosition::hpTop;
};

// grid(v, g): v rounded to the nearest integer (ties to even), divided by g
// with the quotient truncated toward zero, times g. A step below 1 counts as 1.
qreal GridValue(qreal Value, int Step);

// Snaps the proposed rectangle R of a window in place. Neighbours are the
// bounds of the candidate windows in the order they are tried. The caller
// has checked that snapping may act (TSnapping::CanSnap) and that R differs
// from the window's current bounds.
TSnapAnchors SnapBounds(QRectF& R, const TSnapWindow& Window, const QRectF& WorkArea, const TSnapping& Settings,
                        const QList<QRectF>& Neighbours);

}  // namespace controls
