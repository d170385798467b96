/*
 * Turns a context into a displayed window: its runtime type picks a layout name, the name finds a
 * factory, and the manager appends a child of the class that factory gives.
 */
#include "shell/open_window.h"

#include <QPointer>
#include <exception>

#include "controls/desktop/mdi_frame.h"
#include "forms/application.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "shell/desktop_manager.h"
#include "table_actions/context.h"
#include "windows/base_child.h"
#include "windows/child_texts.h"

namespace shell {

QString WindowLayoutName(table::IVyxContext* Context) {
  // The first match wins. A null context fails all three casts, so it yields the empty name and
  // OpenWindowContext returns before dereferencing it.
  if (dynamic_cast<table::IVyxBrowseContext*>(Context)) return QStringLiteral("Table");
  if (dynamic_cast<table::IVyxChartContext*>(Context)) return QStringLiteral("Chart");
  if (dynamic_cast<table::IVyxWebViewContext*>(Context)) return QStringLiteral("WebView");
  return QString();
}

void OpenWindowContext(TMDIManager& Manager, table::IVyxContext* Context) {
  const QString layout = WindowLayoutName(Context);
  if (layout.isEmpty()) return;
  try {
    const windows::TChildFactory factory = windows::TfrBaseChild::GetChildFactory(layout);
    if (factory == nullptr) throw rtl::Exception(rtl::Format(windows::detail::kFactoryNotFound, layout));
    windows::TfrBaseChild* child =
        Manager.AppendChild(factory->GetChildClass(Context->GetCode()), Context, rtl::XmlNode(), false);
    if (child == nullptr) return;
    // The frame owns the window; a frameless window is its own.
    QPointer<QObject> made = child->Frame() ? static_cast<QObject*>(child->Frame()) : child;
    // If Display throws, this runs during unwinding, before the handler below reports the error.
    // The QPointer reads null if the object has already been destroyed, which makes the delete
    // harmless.
    rtl::ScopeGuard freeOnError([&made] { delete made.data(); });
    child->Display();
    freeOnError.Cancel();
  } catch (const std::exception& E) {
    forms::HandleException(E);
  }
}

}  // namespace shell
