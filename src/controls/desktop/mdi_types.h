// The vocabulary of the desktop window manager: its change events, the
// observer and content interfaces, and the placeholder content of board
// copies. A board's sheet 0 is the always-on-top sheet.
// User-interface thread only.
#pragma once

#include "rtl/ref.h"

#include <QObject>
#include <QPointer>

class QPainter;
class QRectF;
class QWidget;

namespace controls {

class TMDISystem;
class TMDIBoard;
class TMDILayer;
class TMDIFrame;
class TMDIPanel;

enum class TMDIEventType {
  mdiBoardInsert,
  mdiBoardRemove,
  mdiBoardSwitch,
  mdiBoardUpdate,
  mdiLayerInsert,
  mdiLayerRemove,
  mdiLayerSwitch,
  mdiLayerUpdate,
  mdiFrameInsert,
  mdiFrameRemove,
  mdiFrameSwitch,
  mdiFrameOpened,
  mdiFrameClosed,
};

// Indexes are the board's in its manager, the sheet's in its board and the
// window's in its sheet; -1 where the event does not concern that level.
struct TMDIEvent {
  TMDISystem* Owner = nullptr;
  TMDIEventType Event = TMDIEventType::mdiBoardInsert;
  int Board = -1;
  int Layer = -1;
  int Frame = -1;
};

// Told synchronously, after the change, in the order of attachment.
class IMDIObserver {
public:
  virtual void MDIChanged(const TMDIEvent& Event) = 0;

protected:
  ~IMDIObserver() = default;
};

// The content of a window, normally a table window.
class IMDIChild : public virtual rtl::IInterface {
public:
  // The control that fills the frame; none for a placeholder.
  virtual QWidget* Interior() = 0;
  // Which frame holds the content; none when it is released.
  virtual void SetFrame(TMDIFrame* Frame) = 0;
  // The component the content lives in, freed with its frame; none when the
  // content offers no component.
  virtual QObject* Component() { return nullptr; }
};

// A content that can draw a preview of itself.
class IMDIChildPreview : public virtual rtl::IInterface {
public:
  virtual void DrawPreview(QPainter& Canvas, const QRectF& Source, const QRectF& Target) = 0;
};

// A placeholder content of a board copy: it stands for a real content.
class IMDIDummy : public virtual rtl::IInterface {
public:
  virtual IMDIChild* GetChild() = 0;
};

// The placeholder: no interior, ignores SetFrame, owns nothing. A content
// whose component (or interior) is freed while a copy still refers to it is
// dropped without being called: GetChild then gives none.
class TMDIDummy : public rtl::RefCounted, public IMDIDummy, public IMDIChild {
public:
  explicit TMDIDummy(IMDIChild* aChild);
  ~TMDIDummy() override;
  IMDIChild* GetChild() override;
  QWidget* Interior() override { return nullptr; }
  void SetFrame(TMDIFrame*) override {}

private:
  IMDIChild* fChild = nullptr;
  // Follows the content's component or interior; none for a content without either.
  QPointer<QObject> fGuard;
  bool fGuarded = false;
};

// The child a content stands for: the placeholder's, else the content itself.
IMDIChild* RealChild(IMDIChild* Child);

}  // namespace controls
