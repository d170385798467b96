// Shared support of the desktop tests: the application object on the
// offscreen platform, a table-window stand-in content, an observer that logs
// the window manager's events, and screenshots.
#pragma once

#include "controls/desktop/mdi_system.h"

#include <QEvent>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QApplication;

// Made on first use (or the one already running) and kept for the run.
QApplication* EnsureDesktopApplication();

// A content with its own interior widget; freed with its frame. Its count is
// not used: the frame owns it through its component.
class TTestContent : public QWidget, public controls::IMDIChild {
public:
  explicit TTestContent(const QString& Name = QString());
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
  QWidget* Interior() override { return this; }
  void SetFrame(controls::TMDIFrame* Frame) override { fFrame = Frame; }
  QObject* Component() override { return this; }
  controls::TMDIFrame* Frame() const { return fFrame; }

private:
  controls::TMDIFrame* fFrame = nullptr;
};

// Logs every event as "Name board sheet window", e.g. "LayerSwitch 0 2 -1".
class TEventLog : public controls::IMDIObserver {
public:
  void MDIChanged(const controls::TMDIEvent& Event) override;
  QStringList Take();
  QStringList Items;
};

QString EventName(controls::TMDIEventType Type);

// A top-level window of the given size, shown and active, that hosts boards.
std::unique_ptr<QWidget> MakeScreen(int Width = 800, int Height = 600);

// Saves a picture of the widget under docs/screenshots when the environment
// variable VYX_SCREENSHOTS is set.
void SaveDesktopScreenshot(QWidget* Widget, const QString& FileName);

// Sends a mouse event at a point of the widget, as the platform would: Button
// is the one that changed, Buttons those held once the event is handled.
void SendMouse(QWidget* Widget, QEvent::Type Type, const QPointF& Local, Qt::MouseButton Button,
               Qt::MouseButtons Buttons);
// The same, the left button being the one that changed.
inline void SendMouse(QWidget* Widget, QEvent::Type Type, const QPointF& Local,
                      Qt::MouseButtons Buttons = Qt::LeftButton) {
  SendMouse(Widget, Type, Local, Qt::LeftButton, Buttons);
}

// Runs the deferred deletions (a closed window frees itself that way).
void FlushDeferredDeletes();
