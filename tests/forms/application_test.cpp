/*
 * Checks how the application treats exceptions and posted messages: an ordinary exception is shown
 * to the user, an abort is not, and the queue goes on afterwards. Messages are posted either to an
 * object or to a window handle and arrive as TMessageEvent in the receiver's event(). The tests
 * pump the event loop themselves until the expected messages are in.
 */
#include "forms/application.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"

#include "forms_test_helpers.h"
#include "foundation/application/posted_messages.h"
#include "vyx_test.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Message 1 raises; every message is recorded in arrival order.
class Raiser : public QObject {
public:
  QList<uint32_t> received;

protected:
  bool event(QEvent* e) override {
    if (e->type() != foundation::TMessageEvent::EventType()) return QObject::event(e);
    const uint32_t msg = static_cast<foundation::TMessageEvent*>(e)->Message().Msg;
    // The message is recorded before the throw, so the one that raises still appears in the list.
    received << msg;
    if (msg == 1) throw rtl::Exception(QStringLiteral("Order book is gone"));
    return true;
  }
};

// Pumps events for up to five seconds and returns the condition's final state, so a timeout gives
// false instead of hanging the test.
bool WaitFor(const std::function<bool()>& Done) {
  QElapsedTimer timer;
  timer.start();
  while (!Done() && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return Done();
}

}  // namespace

TEST(TerminalApplication, ExceptionInAPostedMessageIsShownAndTheNextMessageArrives) {
  EnsureFormsApplication();
  Raiser target;
  QString shown;
  // The answer is arranged before the messages are posted, because the error dialog opens while
  // they are being processed and would otherwise wait for a user.
  WhenModal([&shown](QWidget* w) {
    auto* dialog = qobject_cast<forms::TTaskDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Kind(), forms::mtError);
    shown = dialog->MainInstruction()->toPlainText();
    QTest::keyClick(dialog, Qt::Key_Return);
  });
  foundation::PostMessage(&target, 1, 0, 0);
  foundation::PostMessage(&target, 2, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return target.received.size() == 2; }));
  EXPECT_EQ(target.received, QList<uint32_t>({1, 2}));
  EXPECT_EQ(shown, QStringLiteral("Order book is gone"));
}

TEST(TerminalApplication, SilentAbortIsShownToNobody) {
  EnsureFormsApplication();
  int reported = 0;
  forms::OnException = [&reported](const std::exception&) { ++reported; };
  forms::HandleException(rtl::EAbort(QStringLiteral("quiet")));
  forms::HandleException(rtl::Exception(QStringLiteral("loud")));
  // The handler captures a local variable and must not outlive the test.
  forms::OnException = nullptr;
  EXPECT_EQ(reported, 1);
}

TEST(TerminalApplication, MessagesReachAFormByItsWindowHandle) {
  EnsureFormsApplication();
  class Form : public forms::TZarelForm {
  public:
    QList<uint32_t> received;

  protected:
    bool event(QEvent* e) override {
      // Everything but posted messages has to go on to the form, which needs its own paint, show
      // and close events.
      if (e->type() != foundation::TMessageEvent::EventType()) return forms::TZarelForm::event(e);
      received << static_cast<foundation::TMessageEvent*>(e)->Message().Msg;
      return true;
    }
  };
  auto form = forms::CreateForm<Form>();
  foundation::PostMessage(quintptr(form->winId()), 2022, 0, 0);
  ASSERT_TRUE(WaitFor([&] { return !form->received.isEmpty(); }));
  EXPECT_EQ(form->received, QList<uint32_t>({2022}));
}
