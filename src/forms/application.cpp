/*
 * Guards event delivery and plugs the widget layer into callbacks of the foundation layer. An
 * exception thrown during delivery goes from notify to HandleException, and from there to
 * OnException or, when that is empty, to ShowException. The callbacks let foundation code ask the
 * user about a failed settings write and find forms.
 */
#include "forms/application.h"

#include "forms/base_form.h"
#include "forms/export_services.h"
#include "forms/task_dialog.h"
#include "foundation/application/data_modules.h"
#include "foundation/application/posted_messages.h"
#include "foundation/settings/settings_storage.h"
#include "rtl/exceptions.h"

#include <QWidget>

namespace forms {

TExceptionEvent OnException;

TerminalApplication::TerminalApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TerminalApplication::notify(QObject* Receiver, QEvent* Event) {
  try {
    return QApplication::notify(Receiver, Event);
  } catch (const std::exception& e) {
    HandleException(e);
  } catch (...) {
    // HandleException takes a std::exception, so a thrown value of another type is wrapped to be
    // reported too.
    HandleException(rtl::Exception(QStringLiteral("Unknown exception")));
  }
  return false;
}

void HandleException(const std::exception& E) {
  if (dynamic_cast<const rtl::EAbort*>(&E) != nullptr) return;
  try {
    if (OnException)
      OnException(E);
    else
      ShowException(E);
  } catch (...) {
    // Reporting failed: there is nobody left to tell, and the loop must go on.
  }
}

void ShowException(const std::exception& E) {
  TaskMessageDlg(rtl::ExceptionMessage(E), mtError, {mrOk}, 0, mrOk, nullptr, QString());
}

namespace {

QObject* FindFormByHandle(quintptr Handle) {
  // The handle may belong to a child widget; window() climbs to its top-level form. An unknown
  // handle gives null.
  QWidget* widget = QWidget::find(static_cast<WId>(Handle));
  return widget ? widget->window() : nullptr;
}

}  // namespace

void InstallFormServices() {
  foundation::OnSettingsSaveError = [](const QString& Message, const QString& Details) {
    // Retry, or any way of closing other than Close, tries the write again.
    return TaskMessageDlg(Message, mtError, {mrRetry, mrClose}, 0, mrRetry, nullptr, Details) != mrClose;
  };
  foundation::SetWindowService(&FindFormByHandle);
  foundation::SetFormEnumerator([] {
    const std::vector<TZarelForm*> forms = Forms();
    return std::vector<QObject*>(forms.begin(), forms.end());
  });
  InstallExportServices();
}

}  // namespace forms
