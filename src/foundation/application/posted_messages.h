// Numbered messages between objects, and from worker threads to the user-
// interface thread: PostMessage queues a message that the user-interface
// thread's event loop delivers later, in posting order; SetTimer makes a timer
// that delivers the timer message 275 on each tick. Objects receive messages
// as a TMessageEvent in their event handler. A message may carry an object it
// owns (a finished job, a document a worker read) as its payload: the receiver
// takes it, and whatever is not taken is freed with the message, also when the
// message is dropped undelivered.
#pragma once

#include "rtl/exceptions.h"
#include "rtl/ref.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <typeinfo>

namespace foundation {

// The one object a posted message owns while it travels, typed by what it was
// posted as. Take<T> hands it over to the receiver; a payload nobody takes is
// freed with the message that holds it.
class TMessagePayload {
public:
  TMessagePayload() = default;
  template <class T>
  explicit TMessagePayload(std::unique_ptr<T> Value)
      : fValue(Value.release(), [](void* P) { delete static_cast<T*>(P); }), fType(&typeid(T)) {}

  explicit operator bool() const { return fValue != nullptr; }

  // The object, as the type it was posted as; null when there is none or it
  // was taken already. Taking it as another type is a programming error.
  template <class T>
  std::unique_ptr<T> Take() {
    if (!fValue) return nullptr;
    VYX_ASSERT(*fType == typeid(T), "a posted payload is taken as the type it was posted as");
    return std::unique_ptr<T>(static_cast<T*>(fValue.release()));
  }

private:
  std::unique_ptr<void, void (*)(void*)> fValue{nullptr, nullptr};
  const std::type_info* fType = nullptr;
};

struct TMessage {
  uint32_t Msg;
  uint64_t WParam;
  int64_t LParam;   // often an object reference, borrowed
  int64_t Result;   // 0 when delivered; never read for a posted message
  // What a posted message owns, lent for the delivery; none for a message sent
  // at once unless the sender lends one.
  TMessagePayload* Payload = nullptr;

  // The payload handed over as T, or null without one.
  template <class T>
  std::unique_ptr<T> TakePayload() {
    return Payload ? Payload->Take<T>() : nullptr;
  }
};

// The message of a timer tick; the program's own numbers start at 1024.
inline constexpr uint32_t kTimerMessage = 275;

// A message sink kept alive by a counted reference until its posted messages
// have been delivered (the trading client's window procedure).
class IPostMessageListener : public virtual rtl::IInterface {
public:
  virtual void WndProc(TMessage& Message) = 0;
};

// How an object receives a message: a class handles its own numbers in its
// event() override and passes every other event to its base class, whose
// handling (finally QObject's, which ignores it) is the default handler.
class TMessageEvent : public QEvent {
public:
  explicit TMessageEvent(const TMessage& Message) : QEvent(EventType()), fMessage(Message) {}

  static QEvent::Type EventType();
  TMessage& Message() { return fMessage; }

private:
  TMessage fMessage;
};

// Delivers a message to an object at once, on the calling thread, which must
// be the object's; the handler's Result. Nothing for no object.
int64_t DispatchMessage(QObject* Receiver, TMessage& Message);

// Queue a message for the user-interface thread; any thread may post, and a
// message posted on the user-interface thread is never delivered in place.
// Messages arrive in posting order with Result 0. A message to an object that
// is destroyed before delivery is dropped. Payload travels with the message
// and is freed with it unless the receiver takes it, also when there is no
// target or the message is dropped.
void PostMessage(const rtl::Ref<IPostMessageListener>& AListener, uint32_t AMsg, uint64_t WParam, int64_t LParam,
                 TMessagePayload Payload = {});
void PostMessage(QObject* AReceiver, uint32_t AMsg, uint64_t WParam, int64_t LParam, TMessagePayload Payload = {});

// The window service of the platform: the form (a top-level window object)
// that owns a native window handle, or none. The widget layer installs it.
using TFindFormByHandle = QObject* (*)(quintptr Handle);
void SetWindowService(TFindFormByHandle Service);

VYX_DECLARE_EXCEPTION(EUnsupportedPlatformService, rtl::Exception)
VYX_DECLARE_EXCEPTION(EInvalidWindowHandle, rtl::Exception)

// Finds the form of a window handle at once, then posts to it as above.
// Raises EUnsupportedPlatformService without a window service and
// EInvalidWindowHandle "Form not found for Handle" when no form owns it.
void PostMessage(quintptr Handle, uint32_t AMsg, uint64_t WParam, int64_t LParam);

// A timer whose every tick delivers {275, its identifier, 0} at once, on the
// user-interface thread: to the listener when it has one, otherwise to the
// receiver. It runs while it is enabled with an interval above zero; a
// receiver destroyed meanwhile gets nothing.
class TListenTimer : public QTimer {
public:
  TListenTimer(rtl::Ref<IPostMessageListener> Listener, QObject* Receiver, uint64_t IDEvent);

  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value);
  uint32_t Interval() const { return fInterval; }
  void SetInterval(uint32_t Value);

private:
  void Tick();
  void Restart();

  uint64_t fCode;
  rtl::Ref<IPostMessageListener> fListener;
  QPointer<QObject> fReceiver;
  bool fEnabled = false;
  uint32_t fInterval = 0;
};

// A timer for Receiver with the given identifier, interval (ms) and enabled
// state; the caller owns it and stops it by disabling or destroying it.
std::unique_ptr<TListenTimer> SetTimer(QObject* AReceiver, uint64_t IDEvent, uint32_t Interval, bool Enabled);

// The few window-system metrics the grids and dialogs ask for: 17 for the
// scroll-bar sizes (2, 3, 20, 21), 4 for the sizing frame (32, 33), 15 for the
// menu check mark (71). Any other index is a programming error and raises
// rtl::EAssertionFailed "Metric not implemented".
int GetSystemMetrics(int Index);

}  // namespace foundation
