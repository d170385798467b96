// The panels and windows of the desktop: TMDIPanel hosts a board or a sheet,
// TMDIFrame is one window, a caption panel that carries one content
// (IMDIChild). A frame frees its content's component when it is freed, and
// frees itself (on the next turn of the event loop) when its content goes.
// User-interface thread only.
#pragma once

#include "controls/desktop/caption_panel.h"
#include "controls/desktop/location.h"
#include "controls/desktop/mdi_types.h"

#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace controls {

class TMDIPanel : public QWidget {
  Q_OBJECT

public:
  explicit TMDIPanel(QWidget* Parent = nullptr);

  // A stored value only.
  TAlphaColor Color() const { return fColor; }
  void SetColor(TAlphaColor Value) { fColor = Value; }
  bool WasResized() const { return fWasResized; }
  void SetWasResized(bool Value) { fWasResized = Value; }
  // Keeps the panel on its parent's client rectangle (the parent less its padding).
  void AlignToClient();

signals:
  void Resized();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  TAlphaColor fColor = 0;
  bool fWasResized = false;
  bool fAlignClient = false;
};

class TMDIFrame : public TCustomCaptionPanel {
  Q_OBJECT

public:
  // White, 200 by 100, with a single border.
  explicit TMDIFrame(QWidget* Owner = nullptr);
  ~TMDIFrame() override;

  IMDIChild* Child() const { return fChild; }
  // Releases the old content and binds the new one: its interior fills the
  // client area and the frame follows its destruction.
  void SetChild(IMDIChild* Value);
  TMDILayer* Layer() const { return fLayer; }
  // Moves the frame to another sheet: out of the old one, appended to the new one.
  void SetLayer(TMDILayer* Value);

  // Places the frame at its remembered location (then forgotten) or at the
  // sheet's next cascade position and shows it.
  void Display();
  void SetLocation(int X, int Y);
  QPointF GetLocation() const;
  void ResetLocation() { fLocation.reset(); }
  bool HasLocation() const { return fLocation != nullptr; }
  // Sizes out of Qt's range (a damaged saved desktop) are brought into it.
  void RequestSize(int W, int H);
  // The form the frame lies on; none is an assertion failure.
  QWidget* ParentForm() const;
  // Passes the focus into the content; nothing here.
  virtual void SetFocus() {}

protected:
  void DoAdjust(QRectF& Bounds) override;
  void HeaderRealigned() override { AlignInterior(); }

private:
  void ReleaseChild(bool Notify);
  void ContentDestroyed();
  void AlignInterior();

  IMDIChild* fChild = nullptr;
  TMDILayer* fLayer = nullptr;
  std::unique_ptr<TLocation> fLocation;
  QPointer<QWidget> fInterior;
  QMetaObject::Connection fInteriorDestroyed;
  QMetaObject::Connection fComponentDestroyed;
  bool fDestroying = false;

  friend class TMDILayer;
};

}  // namespace controls
