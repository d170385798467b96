/*
 * Corrects a window's proposed rectangle in place and holds the settings that steer this.
 * SnapBounds wraps the rectangle in a TSnapState, which tells a move from a resize by comparing
 * sizes and records fixed and touched edges. The passes run in a set order: work area limits, work
 * area edges, neighbours, grid. An edge fixed by one pass resists the snaps of later ones, so the
 * order is the priority. The anchoring classes come from the work area pass alone.
 */
#include "controls/desktop/snapping.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>

namespace controls {

// Other modifiers, such as the keypad or Meta flag, are dropped, so they cannot upset the exact
// comparison in CanSnap.
TSnapKeys SnapKeysOf(Qt::KeyboardModifiers Modifiers) {
  TSnapKeys keys;
  if (Modifiers & Qt::ShiftModifier) keys |= TSnapKey::skShift;
  if (Modifiers & Qt::AltModifier) keys |= TSnapKey::skAlt;
  if (Modifiers & Qt::ControlModifier) keys |= TSnapKey::skCtrl;
  return keys;
}

// Asks the window system for the present key state instead of relying on the last input event Qt
// has handled.
TSnapKeys HeldSnapKeys() { return SnapKeysOf(QGuiApplication::queryKeyboardModifiers()); }

TSnapping::TSnapping() {
  fGridSize.SetRangeX(1, 128);
  fGridSize.SetRangeY(1, 128);
  fSnapSize.SetRangeX(1, 128);
  fSnapSize.SetRangeY(1, 128);
}

void TSnapping::SetEnabled(bool Value) {
  if (Value == fEnabled) return;
  fEnabled = Value;
  // Called after the new value is stored, so the handler reads the new state from Enabled.
  if (fOnSwitch) fOnSwitch(this);
}

bool TSnapping::Switch(bool Enable) {
  const bool previous = fEnabled;
  SetEnabled(Enable);
  return previous;
}

// fOnSwitch is not copied: the target keeps its own handler, which SetEnabled calls if the switch
// differs.
void TSnapping::Assign(const TSnapping& Source) {
  if (&Source == this) return;
  SetEnabled(Source.fEnabled);
  fGridSize.Assign(Source.fGridSize);
  fSnapSize.Assign(Source.fSnapSize);
  fSnapKeys = Source.fSnapKeys;
  fFriendSnap = Source.fFriendSnap;
  fKeepInside = Source.fKeepInside;
  fParentSnap = Source.fParentSnap;
  fSnapToGrid = Source.fSnapToGrid;
}

// With step 4, 10.6 rounds to 11 and gives 8, while -5 gives -4, since integer division truncates
// toward zero.
qreal GridValue(qreal Value, int Step) {
  // A step of 0 is possible only for a location without range; it would divide by zero.
  const long long step = Step < 1 ? 1 : Step;
  // Far beyond any screen; keeps the conversion to an integer defined.
  constexpr qreal kLimit = 1e15;
  // NaN has to be replaced before the clamp, which would pass it through to an undefined integer
  // conversion.
  const long long rounded = static_cast<long long>(std::nearbyint(std::isnan(Value) ? 0 : std::clamp(Value, -kLimit, kLimit)));
  return qreal(rounded / step * step);
}

namespace {

enum TEdge : unsigned { eLeft = 1, eTop = 2, eRight = 4, eBottom = 8 };
constexpr unsigned kAllEdges = eLeft | eTop | eRight | eBottom;

// One adjustment: the proposed rectangle and which of its edges are fixed
// (may no longer move) or touched (lie on a snap target).
class TSnapState {
public:
  // A changed width or height means a resize, and edges that did not move are then fixed. From
  // 0..100 on both axes to a width of 120, left, top and bottom are fixed and only the right edge
  // may snap. A plain move starts with no edge fixed.
  TSnapState(QRectF& R, const QRectF& Current, const QRectF& WorkArea)
      : fR(R), fA(WorkArea), fSizeX(R.width() != Current.width()), fSizeY(R.height() != Current.height()) {
    if (fSizeX || fSizeY) {
      if (R.left() == Current.left()) fFixed |= eLeft;
      if (R.top() == Current.top()) fFixed |= eTop;
      if (R.right() == Current.right()) fFixed |= eRight;
      if (R.bottom() == Current.bottom()) fFixed |= eBottom;
    }
  }

  bool AllFixed() const { return (fFixed & kAllEdges) == kAllEdges; }
  bool Fixed(TEdge E) const { return fFixed & E; }
  bool Touched(TEdge E) const { return fTouched & E; }
  bool SizeX() const { return fSizeX; }
  bool SizeY() const { return fSizeY; }
  QRectF& R() { return fR; }

  static bool Horizontal(TEdge E) { return E == eLeft || E == eRight; }
  static TEdge Opposite(TEdge E) {
    switch (E) {
      case eLeft: return eRight;
      case eRight: return eLeft;
      case eTop: return eBottom;
      case eBottom: return eTop;
    }
    return eLeft;
  }
  qreal Get(TEdge E) const {
    switch (E) {
      case eLeft: return fR.left();
      case eTop: return fR.top();
      case eRight: return fR.right();
      case eBottom: return fR.bottom();
    }
    return 0;
  }
  // Moves one edge; the opposite one stays.
  void Set(TEdge E, qreal V) {
    switch (E) {
      case eLeft: fR.setLeft(V); break;
      case eTop: fR.setTop(V); break;
      case eRight: fR.setRight(V); break;
      case eBottom: fR.setBottom(V); break;
    }
  }
  void Shift(TEdge E, qreal Delta) {
    if (Horizontal(E)) fR.translate(Delta, 0);
    else fR.translate(0, Delta);
  }
  bool Sizing(TEdge E) const { return Horizontal(E) ? fSizeX : fSizeY; }
  void Fix(TEdge E) { fFixed |= E; }
  void Touch(TEdge E) { fTouched |= E; }
  void Untouch(TEdge E) { fTouched &= ~unsigned(E); }

  // Puts edge E on X: a resize moves the edge, a move shifts the rectangle
  // (unless the opposite edge is fixed) and then fixes the opposite edge.
  void SnapEdge(TEdge E, qreal X) {
    // An edge already on the target counts as touched even when fixed. Without this, a window
    // resized by its left edge would lose its right anchor although its right edge still lies on
    // the work area.
    if (Get(E) == X) Touch(E);
    if (Fixed(E)) return;
    if (Sizing(E)) {
      Set(E, X);
    } else {
      const TEdge opposite = Opposite(E);
      if (Fixed(opposite)) return;
      Shift(E, X - Get(E));
      // Fixing both edges of the axis ends snapping on it for a move; a later shift would pull the
      // window off this target.
      Fix(opposite);
    }
    Touch(E);
    Fix(E);
  }

  // Puts both edges of one axis on (Low, High): a resize moves each free edge,
  // a move snaps the nearer edge only (ties go to the low edge).
  void SnapBoth(TEdge LowEdge, TEdge HighEdge, qreal Low, qreal High) {
    if (Sizing(LowEdge)) {
      if (!Fixed(LowEdge)) { Set(LowEdge, Low); Fix(LowEdge); }
      if (!Fixed(HighEdge)) { Set(HighEdge, High); Fix(HighEdge); }
    } else if (std::abs(Get(LowEdge) - Low) - std::abs(Get(HighEdge) - High) > 0) {
      SnapEdge(HighEdge, High);
    } else {
      SnapEdge(LowEdge, Low);
    }
    // Tested by position, since a moved window exactly as wide as the span lands on both targets
    // though only one edge was snapped.
    if (Get(LowEdge) == Low) Touch(LowEdge);
    if (Get(HighEdge) == High) Touch(HighEdge);
  }

  // Clamps into the work area whatever the fixed edges.
  void KeepInside() {
    // The high edge is corrected before the low one, so the low edge wins for an oversized window.
    // In a work area 0..100, a window moved to 10..140 is first shifted to -30..100, then to
    // 0..130.
    if (fR.right() > fA.right()) {
      if (fSizeX) fR.setRight(fA.right());
      else fR.translate(fA.right() - fR.right(), 0);
      Fix(eRight); Touch(eRight);
    }
    if (fR.left() < fA.left()) {
      // The shift takes the right edge off the border again; a touch left standing could make
      // ParentSnap report haWidth.
      if (fSizeX) fR.setLeft(fA.left());
      else { fR.translate(fA.left() - fR.left(), 0); Untouch(eRight); }
      Fix(eLeft); Touch(eLeft);
    }
    if (fR.bottom() > fA.bottom()) {
      if (fSizeY) fR.setBottom(fA.bottom());
      else fR.translate(0, fA.bottom() - fR.bottom());
      Fix(eBottom); Touch(eBottom);
    }
    if (fR.top() < fA.top()) {
      if (fSizeY) fR.setTop(fA.top());
      else { fR.translate(0, fA.top() - fR.top()); Untouch(eBottom); }
      Fix(eTop); Touch(eTop);
    }
  }

  // Distances must be strictly below the snap size: at 12, a gap of 11 snaps and one of 12 does
  // not. In a work area 0..800, a window moved to 4..795 is near both sides; the left is nearer,
  // so it lands on 0..791 and, with its right edge untouched, gets haNone.
  TSnapAnchors ParentSnap(qreal SX, qreal SY) {
    const bool dl = std::abs(fR.left() - fA.left()) < SX, dr = std::abs(fR.right() - fA.right()) < SX;
    if (dl && dr) SnapBoth(eLeft, eRight, fA.left(), fA.right());
    else if (dl) SnapEdge(eLeft, fA.left());
    else if (dr) SnapEdge(eRight, fA.right());
    const bool dt = std::abs(fR.top() - fA.top()) < SY, db = std::abs(fR.bottom() - fA.bottom()) < SY;
    if (dt && db) SnapBoth(eTop, eBottom, fA.top(), fA.bottom());
    else if (dt) SnapEdge(eTop, fA.top());
    else if (db) SnapEdge(eBottom, fA.bottom());
    TSnapAnchors anchors;
    anchors.Decided = true;
    // The far edge decides: right alone gives haRight, right and left give haWidth, and left alone
    // needs no anchor.
    anchors.Horz = !Touched(eRight) ? THorzAnchor::haNone : Touched(eLeft) ? THorzAnchor::haWidth : THorzAnchor::haRight;
    anchors.Vert = !Touched(eBottom) ? TVertAnchor::vaNone : Touched(eTop) ? TVertAnchor::vaHeight : TVertAnchor::vaBottom;
    return anchors;
  }

  // First puts facing edges together, then aligns the sides of windows that adjoin. With a
  // neighbour at x 100..300, y 50..250 and snap size 12, a window 100 high moved to left 308, top
  // 57 goes to left 300 and then to top 50.
  void FriendSnap(const QRectF& B, qreal SX, qreal SY) {
    if (B.bottom() >= fR.top() && fR.bottom() >= B.top()) {
      // A neighbour edge on or beyond the work area's border is no target, as the window would end
      // up outside.
      if (std::abs(fR.right() - B.left()) < SX && B.left() > fA.left()) SnapEdge(eRight, B.left());
      else if (std::abs(fR.left() - B.right()) < SX && B.right() < fA.right()) SnapEdge(eLeft, B.right());
    }
    if (B.right() >= fR.left() && fR.right() >= B.left()) {
      if (std::abs(fR.bottom() - B.top()) < SY && B.top() > fA.top()) SnapEdge(eBottom, B.top());
      else if (std::abs(fR.top() - B.bottom()) < SY && B.bottom() < fA.bottom()) SnapEdge(eTop, B.bottom());
    }
    // The touch may come from the work area or another neighbour, so the position is compared with
    // this one too.
    if ((Touched(eLeft) && fR.left() == B.right()) || (Touched(eRight) && fR.right() == B.left())) {
      const bool db = std::abs(fR.bottom() - B.bottom()) < SY, dt = std::abs(fR.top() - B.top()) < SY;
      if (db && dt) SnapBoth(eTop, eBottom, B.top(), B.bottom());
      else if (db) SnapEdge(eBottom, B.bottom());
      else if (dt) SnapEdge(eTop, B.top());
    }
    if ((Touched(eTop) && fR.top() == B.bottom()) || (Touched(eBottom) && fR.bottom() == B.top())) {
      const bool dr = std::abs(fR.right() - B.right()) < SX, dl = std::abs(fR.left() - B.left()) < SX;
      if (dr && dl) SnapBoth(eLeft, eRight, B.left(), B.right());
      else if (dr) SnapEdge(eRight, B.right());
      else if (dl) SnapEdge(eLeft, B.left());
    }
  }

  void GridSnap(const TSnapWindow& W, int GX, int GY) {
    const bool notNormal = W.Status != TWindowState::wsNormal;
    // For a window that is not normal and has its header at the left, the left edge is the only
    // candidate. If a resize has fixed that edge, the right one is not put on the grid.
    if (notNormal && W.HeaderPosition == THeaderPosition::hpLeft) SnapEdge(eLeft, GridValue(fR.left(), GX));
    else if (fSizeX && Fixed(eLeft)) SnapEdge(eRight, GridValue(fR.right(), GX));
    else SnapEdge(eLeft, GridValue(fR.left(), GX));
    if (notNormal && W.HeaderPosition == THeaderPosition::hpTop) SnapEdge(eTop, GridValue(fR.top(), GY));
    else if (fSizeY && Fixed(eTop)) SnapEdge(eBottom, GridValue(fR.bottom(), GY));
    else SnapEdge(eTop, GridValue(fR.top(), GY));
  }

private:
  // Refers to the caller's rectangle, so each correction takes effect there at once and later
  // passes see it.
  QRectF& fR;
  QRectF fA;
  bool fSizeX;
  bool fSizeY;
  unsigned fFixed = 0;
  unsigned fTouched = 0;
};

}  // namespace

TSnapAnchors SnapBounds(QRectF& R, const TSnapWindow& Window, const QRectF& WorkArea, const TSnapping& S,
                        const QList<QRectF>& Neighbours) {
  TSnapState state(R, Window.Current, WorkArea);
  const qreal sx = S.SnapSize().X(), sy = S.SnapSize().Y();
  TSnapAnchors anchors;
  if (S.KeepInside() && !state.AllFixed()) state.KeepInside();
  // Decided stays false when this pass is switched off or all four edges are already fixed, and
  // the caller then keeps the window's present classes.
  if (S.ParentSnap() && !state.AllFixed()) anchors = state.ParentSnap(sx, sy);
  if (S.FriendSnap() && !state.AllFixed())
    for (const QRectF& b : Neighbours) {
      // Earlier neighbours have priority: once they have fixed the remaining edges, the rest
      // cannot move the window.
      if (state.AllFixed()) break;
      state.FriendSnap(b, sx, sy);
    }
  // Runs last, so the grid moves only edges that no border or neighbour has claimed.
  if (S.SnapToGrid() && !state.AllFixed()) state.GridSnap(Window, S.GridSize().X(), S.GridSize().Y());
  return anchors;
}

}  // namespace controls
