// The broadcast bus: the one channel through which the main window tells the
// feature modules and interested forms what happens to the application. A
// broadcast is delivered synchronously to every registered listener in turn;
// a listener that raises does not stop the pass: its error is posted to the
// main window and the listener is withdrawn once the pass is over.
// User-interface thread only; the bus takes no lock.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <exception>
#include <vector>

#include "foundation/application/posted_messages.h"
#include "rtl/ref.h"

namespace foundation {

enum TBroadcastingReason : uint8_t {
  irUnknown,
  irFormCreate,
  irFormDestroy,
  irSetupSignals,
  irLoadSignalTables,
  irSetupOptions,
  irZarelSessionOpened,
  irZarelSessionClosed,
  irAfterSessionClosed,
  irPrepareDrawing,
  irInitializeDataHandlers,
  irGetOrderPackets,
  irRegisterRelations,
  irSettingsExecute,
  irSettingsChanged,
  irEnumOrderTypes,
  irZarelSessionTimer,
  irProfileValuesLoad,
  irProfileValuesSave,
  irZarelStoreCreated,
  irZarelStoreDestroyed,
  irZarelSessionOnline,
  irSessionUIDChange,
  irGrantActionPermissions,
  irProfileCreated,
  irExecuteAction,
  irActionEnabled,
};
inline constexpr int kBroadcastingReasonCount = irActionEnabled + 1;

// The reason's name as the enumeration spells it ("irZarelSessionTimer");
// empty for a value outside the enumeration.
QString BroadcastingReasonName(TBroadcastingReason Reason);

// One message of the bus. Subclasses add their data and set their reason in
// their constructor; the sender never sets it.
class TBroadcast {
public:
  explicit TBroadcast(TBroadcastingReason BroadcastingReason) : fReason(BroadcastingReason) {}
  virtual ~TBroadcast() = default;
  TBroadcast(const TBroadcast&) = delete;
  TBroadcast& operator=(const TBroadcast&) = delete;

  TBroadcastingReason Reason() const { return fReason; }

private:
  TBroadcastingReason fReason;
};

class IBroadcastListener : public virtual rtl::IInterface {
public:
  virtual void HandleBroadcast(TBroadcast* Broadcast) = 0;
  // The class name of the object behind the interface; only failure reports use it.
  virtual QString ListenerName() = 0;
};

class IBroadcastManager : public virtual rtl::IInterface {
public:
  virtual void RegisterListener(IBroadcastListener* Listener) = 0;
  virtual void WithdrawListener(IBroadcastListener* Listener) = 0;
};

// The message number the main window gives the bus for listener failures.
inline constexpr uint32_t kBroadcastFailureMessage = 2018;

// A failure is posted with WParam and LParam 0 and, as its payload, a
// std::exception_ptr whose exception carries the text "%s(%s): %s" (listener,
// reason, its own message). The receiver takes it with this call; a message
// without one gives a null pointer. A failure nobody takes is freed with its
// message.
std::exception_ptr TakePostedFailure(TMessage& Message);

class TBroardcastManager : public QObject, public IBroadcastManager {
public:
  // Failures go to MainFormHandle as message MainFormMessage. The bus is not
  // counted: its creator owns it.
  TBroardcastManager(QObject* MainFormHandle, uint32_t MainFormMessage);
  // Sends irFormDestroy (the last broadcast any listener gets), then forgets
  // every listener.
  ~TBroardcastManager() override;

  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  // Adds the listener at the end unless it is registered already. A listener
  // that is a QObject is withdrawn when it is destroyed and is not counted (it
  // lives by its owner); any other listener is kept by a counted reference.
  void RegisterListener(IBroadcastListener* Listener) override;
  // Nothing for a listener that is not registered. Inside a pass the
  // listener's place is emptied, so the pass goes on safely and never calls it.
  void WithdrawListener(IBroadcastListener* Listener) override;

  // Delivers the broadcast to the listeners registered when the call began,
  // in registration order; a listener withdrawn meanwhile is skipped, one
  // registered meanwhile waits for the next broadcast. Frees the broadcast at
  // the end when FreeOnExit is set (also when nobody listens).
  void Broadcast(TBroadcast* Broadcast, bool FreeOnExit);

  int ListenerCount() const;
  bool IsRegistered(IBroadcastListener* Listener) const;

private:
  struct TEntry {
    IBroadcastListener* Listener = nullptr;  // nullptr: withdrawn during a pass
    rtl::Ref<IBroadcastListener> Counted;    // set for listeners that are not QObjects
    QObject* Component = nullptr;
    QMetaObject::Connection DestroyNotice;
  };

  int IndexOf(IBroadcastListener* Listener) const;
  void ComponentDestroyed(QObject* Component);
  void Compact();
  void ReportFailure(IBroadcastListener* Listener, TBroadcast* Broadcast);

  std::vector<TEntry> fListeners;
  QPointer<QObject> fMainFormHandle;
  uint32_t fMainFormMessage;
  int fPassDepth = 0;
};

}  // namespace foundation
