#include "foundation/posted_messages.h"

#include "rtl/format.h"

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <climits>

namespace foundation {

namespace {

QEvent::Type RegisterType() { return static_cast<QEvent::Type>(QEvent::registerEventType()); }

// A message on its way: the target and copies of the three values. A
// listener is held by a counted reference, an object by a guarded pointer, so
// an object destroyed before delivery is seen as gone instead of being used.
class PostedMessage : public QEvent {
public:
  static QEvent::Type Type() {
    static const QEvent::Type type = RegisterType();
    return type;
  }

  PostedMessage(rtl::Ref<IPostMessageListener> listener, QObject* receiver, uint32_t msg, uint64_t wParam,
                int64_t lParam)
      : QEvent(Type()), listener_(std::move(listener)), receiver_(receiver), msg_(msg), wParam_(wParam),
        lParam_(lParam) {}

  void Deliver() {
    TMessage message{msg_, wParam_, lParam_, 0};
    if (listener_)
      listener_->WndProc(message);
    else if (QObject* receiver = receiver_.data())
      DispatchMessage(receiver, message);
  }

private:
  rtl::Ref<IPostMessageListener> listener_;
  QPointer<QObject> receiver_;
  uint32_t msg_;
  uint64_t wParam_;
  int64_t lParam_;
};

// Every posted message goes through this one object of the user-interface
// thread: Qt delivers a thread's posted events in the order they were posted,
// so all messages keep their posting order, whatever their target.
class PostOffice : public QObject {
public:
  bool event(QEvent* e) override {
    if (e->type() != PostedMessage::Type()) return QObject::event(e);
    static_cast<PostedMessage*>(e)->Deliver();
    return true;
  }
};

QObject* Office() {
  static PostOffice* const office = [] {
    // Never destroyed: a worker may still post while the program ends.
    auto* created = new PostOffice;
    if (QCoreApplication* app = QCoreApplication::instance()) created->moveToThread(app->thread());
    return created;
  }();
  return office;
}

void Post(rtl::Ref<IPostMessageListener> listener, QObject* receiver, uint32_t msg, uint64_t wParam,
          int64_t lParam) {
  QCoreApplication::postEvent(Office(), new PostedMessage(std::move(listener), receiver, msg, wParam, lParam));
}

std::atomic<TFindFormByHandle> windowService{nullptr};

}  // namespace

QEvent::Type TMessageEvent::EventType() {
  static const QEvent::Type type = RegisterType();
  return type;
}

int64_t DispatchMessage(QObject* Receiver, TMessage& Message) {
  if (Receiver == nullptr) return Message.Result;
  TMessageEvent event(Message);
  QCoreApplication::sendEvent(Receiver, &event);
  Message = event.Message();
  return Message.Result;
}

void PostMessage(const rtl::Ref<IPostMessageListener>& aListener, uint32_t aMsg, uint64_t WParam, int64_t LParam) {
  if (!aListener) return;
  Post(aListener, nullptr, aMsg, WParam, LParam);
}

void PostMessage(QObject* aReceiver, uint32_t aMsg, uint64_t WParam, int64_t LParam) {
  if (aReceiver == nullptr) return;
  Post(nullptr, aReceiver, aMsg, WParam, LParam);
}

void SetWindowService(TFindFormByHandle Service) { windowService.store(Service); }

void PostMessage(quintptr Handle, uint32_t aMsg, uint64_t WParam, int64_t LParam) {
  const TFindFormByHandle service = windowService.load();
  if (service == nullptr)
    throw EUnsupportedPlatformService(rtl::Format("Unsupported platform service: %s", "IFMXWindowService"));
  QObject* form = service(Handle);
  if (form == nullptr) throw EInvalidWindowHandle(QStringLiteral("Form not found for Handle"));
  PostMessage(form, aMsg, WParam, LParam);
}

TListenTimer::TListenTimer(rtl::Ref<IPostMessageListener> Listener, QObject* Receiver, uint64_t nIDEvent)
    : QTimer(nullptr), fCode(nIDEvent), fListener(std::move(Listener)), fReceiver(Receiver) {
  connect(this, &QTimer::timeout, this, &TListenTimer::Tick);
}

void TListenTimer::SetEnabled(bool Value) {
  if (enabled_ == Value) return;
  enabled_ = Value;
  Restart();
}

void TListenTimer::SetInterval(uint32_t Value) {
  if (interval_ == Value) return;
  interval_ = Value;
  Restart();
}

void TListenTimer::Restart() {
  // An interval of zero means a stopped timer, not one that fires on every
  // pass of the event loop.
  if (enabled_ && interval_ > 0)
    start(static_cast<int>(std::min<uint32_t>(interval_, INT_MAX)));
  else
    stop();
}

void TListenTimer::Tick() {
  TMessage message{kTimerMessage, fCode, 0, 0};
  if (fListener)
    fListener->WndProc(message);
  else if (QObject* receiver = fReceiver.data())
    DispatchMessage(receiver, message);
}

std::unique_ptr<TListenTimer> SetTimer(QObject* aReceiver, uint64_t nIDEvent, uint32_t Interval, bool Enabled) {
  auto timer = std::make_unique<TListenTimer>(nullptr, aReceiver, nIDEvent);
  timer->SetInterval(Interval);
  timer->SetEnabled(Enabled);
  return timer;
}

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case 2: case 3: case 20: case 21:
      return 17;
    case 32: case 33:
      return 4;
    case 71:
      return 15;
    default:
      rtl::RaiseAssertion("rkFmxConsts", 703, QStringLiteral("Metric not implemented"));
  }
}

}  // namespace foundation
