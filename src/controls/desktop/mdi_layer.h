// A sheet of a board: its windows in insertion order and in most-recently-
// used order, the active window, the cascade counter, and the anchoring
// classes and bounds correction of the snapping. Sheet 0 of a board is the
// always-on-top sheet; its windows lie on the board's own panel.
// User-interface thread only.
#pragma once

#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_types.h"
#include "controls/desktop/snapping.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QUuid>

namespace controls {

class TMDILayer {
public:
  TMDILayer(TMDIPanel* Panel, const QString& Caption, const QUuid& LayerID, bool AutoID, int Icon);
  // Leaves its board, then frees its windows and, unless it is the board's
  // own, its panel.
  virtual ~TMDILayer();
  TMDILayer(const TMDILayer&) = delete;
  TMDILayer& operator=(const TMDILayer&) = delete;

  // A new hidden window for the content, appended; none is an assertion failure.
  virtual TMDIFrame* Append(IMDIChild* aChild);
  // Frees the windows from the last to the first.
  virtual void Clear();

  // None once the panel is gone or going (a dying widget is no TMDIPanel any more).
  TMDIPanel* Panel() const { return qobject_cast<TMDIPanel*>(fPanel.data()); }
  TMDIBoard* Owner() const { return fOwner; }
  TMDIFrame* GetItem(int Index) const;
  // The window at a position of the most-recently-used order (0 is the most recent).
  TMDIFrame* GetMRU(int Index) const;
  int Count() const { return int(fItems.size()); }
  int IndexOf(const TMDIFrame* Frame) const { return int(fItems.indexOf(Frame)); }
  int Active() const { return fActive; }
  TMDIFrame* ActiveFrame() const { return fActive >= 0 && fActive < Count() ? fItems[fActive] : nullptr; }
  // The sheet's index in its board, -1 without one.
  int Index() const;

  const QString& Caption() const { return fCaption; }
  void SetCaption(const QString& Value);
  int Icon() const { return fImage; }
  void SetIcon(int Value);
  const QUuid& LayerID() const { return fLayerID; }
  bool AutoID() const { return fAutoID; }
  const QString& FileName() const { return fFileName; }
  void SetFileName(const QString& Value) { fFileName = Value; }
  // The caption when shorter than 36 characters, else 32 characters and "...".
  QString DisplayName() const;

  void InsertFrame(int Index, TMDIFrame* Frame);
  void RemoveFrame(TMDIFrame* Frame);
  void SetActiveFrame(TMDIFrame* Frame);
  // Shows the sheet's panel and, when the always-on-top windows do not hold
  // the focus, activates its most recent window.
  void Show();

  // Snapping and anchoring.
  bool Aligning = false;
  QList<TMDIFrame*> Maximized;
  QList<TMDIFrame*> AnchoredR;
  QList<TMDIFrame*> AnchoredB;
  QList<TMDIFrame*> AnchoredW;
  QList<TMDIFrame*> AnchoredH;
  int AutoCount = 0;

  // The panel less its padding, in the coordinates of the sheet's windows.
  QRectF WorkArea() const;
  // Corrects a window's proposed bounds; Held are the modifier keys held now.
  void AdjustFrame(TMDIFrame* Frame, QRectF& Bounds, TSnapKeys Held);
  void AdjustFrame(TMDIFrame* Frame, QRectF& Bounds) { AdjustFrame(Frame, Bounds, HeldSnapKeys()); }
  // The anchoring class of the frame by contact with the work area; of every frame for none.
  void UpdateAnchors(TMDIFrame* Frame);
  // Moves and stretches the anchored windows to the current work area.
  void Realign();

  // Raises a sheet-level event when the chain up to the manager is complete.
  void DoEvent(TMDIEventType Event, int Frame);

private:
  void TakeOutOfAnchors(TMDIFrame* Frame);
  TSnapping* Settings() const;

  QPointer<QObject> fPanel;
  bool fOwnsPanel = false;
  TMDIBoard* fOwner = nullptr;
  QString fCaption;
  int fImage = -1;
  QUuid fLayerID;
  bool fAutoID = true;
  QString fFileName;
  int fActive = -1;
  QList<TMDIFrame*> fItems;
  QList<TMDIFrame*> fOrder;

  friend class TMDIBoard;
};

}  // namespace controls
