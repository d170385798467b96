#include "foundation/application/broadcasts.h"

#include <algorithm>
#include <memory>

#include "foundation/application/posted_messages.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

namespace foundation {

namespace {

const char* const kReasonNames[kBroadcastingReasonCount] = {
    "irUnknown",
    "irFormCreate",
    "irFormDestroy",
    "irSetupSignals",
    "irLoadSignalTables",
    "irSetupOptions",
    "irZarelSessionOpened",
    "irZarelSessionClosed",
    "irAfterSessionClosed",
    "irPrepareDrawing",
    "irInitializeDataHandlers",
    "irGetOrderPackets",
    "irRegisterRelations",
    "irSettingsExecute",
    "irSettingsChanged",
    "irEnumOrderTypes",
    "irZarelSessionTimer",
    "irProfileValuesLoad",
    "irProfileValuesSave",
    "irZarelStoreCreated",
    "irZarelStoreDestroyed",
    "irZarelSessionOnline",
    "irSessionUIDChange",
    "irGrantActionPermissions",
    "irProfileCreated",
    "irExecuteAction",
    "irActionEnabled",
};

constexpr const char* kListenerFailure = "%s(%s): %s";

}  // namespace

QString BroadcastingReasonName(TBroadcastingReason Reason) {
  if (Reason >= kBroadcastingReasonCount) return QString();
  return QString::fromLatin1(kReasonNames[Reason]);
}

std::exception_ptr TakePostedFailure(TMessage& Message) {
  const std::unique_ptr<std::exception_ptr> held = Message.TakePayload<std::exception_ptr>();
  return held ? *held : nullptr;
}

TBroardcastManager::TBroardcastManager(QObject* MainFormHandle, uint32_t MainFormMessage)
    : fMainFormHandle(MainFormHandle), fMainFormMessage(MainFormMessage) {}

TBroardcastManager::~TBroardcastManager() {
  Broadcast(new TBroadcast(irFormDestroy), true);
  for (TEntry& entry : fListeners) QObject::disconnect(entry.DestroyNotice);
  fListeners.clear();
}

int TBroardcastManager::IndexOf(IBroadcastListener* Listener) const {
  if (!Listener) return -1;
  for (size_t i = 0; i < fListeners.size(); ++i)
    if (fListeners[i].Listener == Listener) return static_cast<int>(i);
  return -1;
}

int TBroardcastManager::ListenerCount() const {
  return static_cast<int>(std::count_if(fListeners.begin(), fListeners.end(),
                                        [](const TEntry& Entry) { return Entry.Listener != nullptr; }));
}

bool TBroardcastManager::IsRegistered(IBroadcastListener* Listener) const { return IndexOf(Listener) >= 0; }

void TBroardcastManager::RegisterListener(IBroadcastListener* Listener) {
  if (!Listener || IndexOf(Listener) >= 0) return;
  TEntry entry;
  entry.Listener = Listener;
  if (auto* component = dynamic_cast<QObject*>(Listener)) {
    // A component's interface is not counted, and by the time QObject reports
    // its destruction the listener part of it is gone: only its address is
    // compared then.
    entry.Component = component;
    entry.DestroyNotice = connect(component, &QObject::destroyed, this,
                                  [this](QObject* Gone) { ComponentDestroyed(Gone); });
  } else {
    entry.Counted = Listener;
  }
  fListeners.push_back(std::move(entry));
}

void TBroardcastManager::WithdrawListener(IBroadcastListener* Listener) {
  const int index = IndexOf(Listener);
  if (index < 0) return;
  TEntry& entry = fListeners[static_cast<size_t>(index)];
  QObject::disconnect(entry.DestroyNotice);
  if (fPassDepth > 0) {
    // A pass may still be walking the list: keep the places, empty this one.
    entry.Listener = nullptr;
    entry.Component = nullptr;
    entry.Counted.reset();
    return;
  }
  fListeners.erase(fListeners.begin() + index);
}

void TBroardcastManager::ComponentDestroyed(QObject* Component) {
  for (size_t i = 0; i < fListeners.size(); ++i) {
    TEntry& entry = fListeners[i];
    if (entry.Component != Component) continue;
    entry.Listener = nullptr;
    entry.Component = nullptr;
    if (fPassDepth == 0) fListeners.erase(fListeners.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void TBroardcastManager::Compact() {
  std::erase_if(fListeners, [](const TEntry& Entry) { return Entry.Listener == nullptr; });
}

void TBroardcastManager::ReportFailure(IBroadcastListener* Listener, TBroadcast* Broadcast) {
  const QString reason = BroadcastingReasonName(Broadcast->Reason());
  std::exception_ptr failure;
  try {
    throw;
  } catch (rtl::Exception& E) {
    E.SetMessage(rtl::Format(kListenerFailure, Listener->ListenerName(), reason, E.Message()));
    failure = std::current_exception();
  } catch (std::exception& E) {
    failure = std::make_exception_ptr(
        rtl::Exception(rtl::Format(kListenerFailure, Listener->ListenerName(), reason, QString::fromUtf8(E.what()))));
  } catch (...) {
    failure = std::make_exception_ptr(
        rtl::Exception(rtl::Format(kListenerFailure, Listener->ListenerName(), reason, QStringLiteral("Unknown error"))));
  }
  QObject* target = fMainFormHandle.data();
  if (!target) return;  // nobody to show it to
  PostMessage(target, fMainFormMessage, 0, 0,
              TMessagePayload(std::make_unique<std::exception_ptr>(std::move(failure))));
}

void TBroardcastManager::Broadcast(TBroadcast* Broadcast, bool FreeOnExit) {
  const std::unique_ptr<TBroadcast> owned(FreeOnExit ? Broadcast : nullptr);
  if (!Broadcast) return;
  std::vector<IBroadcastListener*> failed;
  {
    ++fPassDepth;
    const rtl::ScopeGuard endPass([this] { --fPassDepth; });
    // Counted once: a listener registered by another listener waits for the
    // next broadcast. Entries are never moved while a pass runs.
    const size_t count = fListeners.size();
    for (size_t i = 0; i < count; ++i) {
      IBroadcastListener* listener = fListeners[i].Listener;
      if (!listener) continue;
      // Kept alive for the call even if it withdraws itself.
      const rtl::Ref<IBroadcastListener> counted = fListeners[i].Counted;
      try {
        listener->HandleBroadcast(Broadcast);
      } catch (...) {
        ReportFailure(listener, Broadcast);
        failed.push_back(listener);
      }
    }
  }
  for (IBroadcastListener* listener : failed) WithdrawListener(listener);
  if (fPassDepth == 0) Compact();
}

}  // namespace foundation
