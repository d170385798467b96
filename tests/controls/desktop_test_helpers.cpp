/*
 * Gives desktop tests a running application, a shown screen widget, placeholder contents, a log of
 * window manager events and synthetic mouse input. MakeScreen starts the application itself, so a
 * test that opens with it needs no other setup. SendMouse delivers its event before returning, and
 * FlushDeferredDeletes runs pending deletions without an event loop.
 */
#include "desktop_test_helpers.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>
#include <cstdlib>

QApplication* EnsureDesktopApplication() {
  static QApplication* app = [] {
    if (auto* running = qobject_cast<QApplication*>(QCoreApplication::instance())) return running;
    // Qt reads this variable while constructing QApplication, so it is set first; a platform
    // already chosen in the environment wins.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps referring to argc and argv for as long as it lives, so they are static.
    static int argc = 1;
    static char name[] = "vyx_controls_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
  }();
  return app;
}

TTestContent::TTestContent(const QString& Name) {
  setObjectName(Name);
  setFocusPolicy(Qt::StrongFocus);
  setAutoFillBackground(true);
}

QString EventName(controls::TMDIEventType Type) {
  // Indexed by the enum's numeric value, so the order must match TMDIEventType and a new event
  // needs an entry.
  static const char* const names[] = {"BoardInsert", "BoardRemove", "BoardSwitch", "BoardUpdate", "LayerInsert",
                                      "LayerRemove", "LayerSwitch", "LayerUpdate", "FrameInsert", "FrameRemove",
                                      "FrameSwitch", "FrameOpened", "FrameClosed"};
  return QString::fromLatin1(names[int(Type)]);
}

void TEventLog::MDIChanged(const controls::TMDIEvent& Event) {
  Items << QStringLiteral("%1 %2 %3 %4").arg(EventName(Event.Event)).arg(Event.Board).arg(Event.Layer).arg(Event.Frame);
}

QStringList TEventLog::Take() {
  QStringList items = Items;
  Items.clear();
  return items;
}

std::unique_ptr<QWidget> MakeScreen(int Width, int Height) {
  EnsureDesktopApplication();
  auto screen = std::make_unique<QWidget>();
  screen->resize(Width, Height);
  screen->show();
  screen->activateWindow();
  QApplication::setActiveWindow(screen.get());
  (void)QTest::qWaitForWindowActive(screen.get(), 1000);
  return screen;
}

void SaveDesktopScreenshot(QWidget* Widget, const QString& FileName) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) return;
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  Widget->grab().save(folder + u'/' + FileName);
}

void SendMouse(QWidget* Widget, QEvent::Type Type, const QPointF& Local, Qt::MouseButton Button,
               Qt::MouseButtons Buttons) {
  const QPointF global = QPointF(Widget->mapToGlobal(QPointF(0, 0))) + Local;
  QMouseEvent event(Type, Local, Local, global, Button, Buttons, Qt::NoModifier);
  QApplication::sendEvent(Widget, &event);
}

void FlushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
