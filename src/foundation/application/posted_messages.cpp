#include "foundation/application/posted_messages.h"

#include "rtl/format.h"

#include <QCoreApplication>
#include <QObject>
#include <atomic>
#include <climits>

namespace foundation {

namespace {

QEvent::Type RegisterType() { return static_cast<QEvent::Type>(QEvent::registerEventType()); }

// A message on its way: the target, copies of the three values and the
// payload it owns. A listener is held by a counted reference, an object by a
// guarded pointer, so an object destroyed before delivery is seen as gone
// instead of being used. Qt deletes the event after delivery, or undelivered
// when its thread ends, and the payload goes with it unless it was taken.
class PostedMessage : public QEvent {
public:
  static QEvent::Type Type() {
    static const QEvent::Type type = RegisterType();
    return type;
  }

  PostedMessage(rtl::Ref<IPostMessageListener> Listener, QObject* Receiver, uint32_t Msg, uint64_t WParam,
                int64_t LParam, TMessagePayload Payload)
      : QEvent(Type()), fListener(std::move(Listener)), fReceiver(Receiver), fMsg(Msg), fWParam(WParam),
        fLParam(LParam), fPayload(std::move(Payload)) {}

  void Deliver() {
    TMessage message{fMsg, fWParam, fLParam, 0, fPayload ? &fPayload : nullptr};
    if (fListener)
      fListener->WndProc(message);
    else if (QObject* receiver = fReceiver.data())
      DispatchMessage(receiver, message);
  }

private:
  rtl::Ref<IPostMessageListener> fListener;
  QPointer<QObject> fReceiver;
  uint32_t fMsg;
  uint64_t fWParam;
  int64_t fLParam;
  TMessagePayload fPayload;
};

// Every posted message goes through this one object of the user-interface
// thread: Qt delivers a thread's posted events in the order they were posted,
// so all messages keep their posting order, whatever their target.
class PostOffice : public QObject {
public:
  bool event(QEvent* E) override {
    if (E->type() != PostedMessage::Type()) return QObject::event(E);
    static_cast<PostedMessage*>(E)->Deliver();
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

void Post(rtl::Ref<IPostMessageListener> Listener, QObject* Receiver, uint32_t Msg, uint64_t WParam,
          int64_t LParam, TMessagePayload Payload) {
  // postEvent takes the event over, also when it cannot be delivered.
  QCoreApplication::postEvent(
      Office(), std::make_unique<PostedMessage>(std::move(Listener), Receiver, Msg, WParam, LParam, std::move(Payload))
                    .release());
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

void PostMessage(const rtl::Ref<IPostMessageListener>& AListener, uint32_t AMsg, uint64_t WParam, int64_t LParam,
                 TMessagePayload Payload) {
  if (!AListener) return;
  Post(AListener, nullptr, AMsg, WParam, LParam, std::move(Payload));
}

void PostMessage(QObject* AReceiver, uint32_t AMsg, uint64_t WParam, int64_t LParam, TMessagePayload Payload) {
  if (AReceiver == nullptr) return;
  Post(nullptr, AReceiver, AMsg, WParam, LParam, std::move(Payload));
}

void SetWindowService(TFindFormByHandle Service) { windowService.store(Service); }

void PostMessage(quintptr Handle, uint32_t AMsg, uint64_t WParam, int64_t LParam) {
  const TFindFormByHandle service = windowService.load();
  if (service == nullptr)
    throw EUnsupportedPlatformService(rtl::Format("Unsupported platform service: %s", "IFMXWindowService"));
  QObject* form = service(Handle);
  if (form == nullptr) throw EInvalidWindowHandle(QStringLiteral("Form not found for Handle"));
  PostMessage(form, AMsg, WParam, LParam);
}

TListenTimer::TListenTimer(rtl::Ref<IPostMessageListener> Listener, QObject* Receiver, uint64_t IDEvent)
    : QTimer(nullptr), fCode(IDEvent), fListener(std::move(Listener)), fReceiver(Receiver) {
  connect(this, &QTimer::timeout, this, &TListenTimer::Tick);
}

void TListenTimer::SetEnabled(bool Value) {
  if (fEnabled == Value) return;
  fEnabled = Value;
  Restart();
}

void TListenTimer::SetInterval(uint32_t Value) {
  if (fInterval == Value) return;
  fInterval = Value;
  Restart();
}

void TListenTimer::Restart() {
  // An interval of zero means a stopped timer, not one that fires on every
  // pass of the event loop.
  if (fEnabled && fInterval > 0)
    start(static_cast<int>(std::min<uint32_t>(fInterval, INT_MAX)));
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

std::unique_ptr<TListenTimer> SetTimer(QObject* AReceiver, uint64_t IDEvent, uint32_t Interval, bool Enabled) {
  auto timer = std::make_unique<TListenTimer>(nullptr, AReceiver, IDEvent);
  timer->SetInterval(Interval);
  timer->SetEnabled(Enabled);
  return timer;
}

int GetSystemMetrics(int Index) {
  switch (Index) {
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
