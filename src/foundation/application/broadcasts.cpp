/*
 * Delivers each broadcast by walking a vector of entries by index, catching what a listener
 * throws, posting it to the main window and withdrawing that listener afterwards. An entry ties a
 * listener to its counted reference or its destruction notice, and to the action list it brought
 * to the main window's list. fPassDepth governs the vector: while a pass runs, leaving listeners
 * only have their entry emptied, and the outermost pass removes the emptied ones at its end.
 * Registration appends, so the order of entries is the order of delivery.
 */
#include "foundation/application/broadcasts.h"

#include <algorithm>
#include <memory>

#include "foundation/application/action_lists.h"
#include "foundation/application/data_modules.h"
#include "foundation/application/feature_module.h"
#include "foundation/application/posted_messages.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"

namespace foundation {

namespace {

// Indexed by the reason's value, so the order must match TBroadcastingReason: irFormDestroy is 2
// and finds the third name. The array takes its size from the enumeration, so a reason added
// without a name here leaves a null pointer at the end.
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

// The direct child of Owner with that name, letter case aside, as components
// are found by name; nullptr for an empty name.
QObject* FindComponent(const QObject* Owner, const QString& Name) {
  // An unnamed child has an empty object name, so without this test an empty search would find the
  // first unnamed child.
  if (!Owner || Name.isEmpty()) return nullptr;
  for (QObject* child : Owner->children())
    if (child->objectName().compare(Name, Qt::CaseInsensitive) == 0) return child;
  return nullptr;
}

}  // namespace

QString BroadcastingReasonName(TBroadcastingReason Reason) {
  if (Reason >= kBroadcastingReasonCount) return QString();
  return QString::fromLatin1(kReasonNames[Reason]);
}

std::exception_ptr TakePostedFailure(TMessage& Message) {
  const std::unique_ptr<std::exception_ptr> held = Message.TakePayload<std::exception_ptr>();
  return held ? *held : nullptr;
}

TBroardcastManager::TBroardcastManager(TActionLists* ActionLists, QObject* MainFormHandle, uint32_t MainFormMessage)
    : fActionLists(ActionLists), fMainFormHandle(MainFormHandle), fMainFormMessage(MainFormMessage) {
  if (!fActionLists) return;
  // Copies: registering never changes either list, but a listener may.
  const std::vector<TDataModule*> modules = DataModules();
  for (TDataModule* module : modules)
    if (auto* listener = dynamic_cast<IBroadcastListener*>(module)) RegisterListener(listener);
  for (QObject* form : ApplicationForms())
    if (auto* listener = dynamic_cast<IBroadcastListener*>(form)) RegisterListener(listener);
}

TBroardcastManager::~TBroardcastManager() {
  Broadcast(new TBroadcast(irFormDestroy), true);
  // Each notice calls ComponentDestroyed on this bus, so it is cut before the entries that hold
  // the connections go.
  for (TEntry& entry : fListeners) QObject::disconnect(entry.DestroyNotice);
  fListeners.clear();
}

int TBroardcastManager::IndexOf(IBroadcastListener* Listener) const {
  // An entry emptied during a pass holds a null Listener, so a null argument would match it if let
  // through.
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

TActionList* TBroardcastManager::ActionListOf(IBroadcastListener* Listener) {
  if (auto* module = dynamic_cast<TmdlBaseActions*>(Listener)) return module->Actions();
  if (auto* component = dynamic_cast<QObject*>(Listener))
    return qobject_cast<TActionList*>(FindComponent(component, QStringLiteral("Actions")));
  return nullptr;
}

QAction* TBroardcastManager::FindAction(const QObject* Owner, const QString& aName) const {
  QObject* found = FindComponent(Owner, aName);
  if (!found) {
    for (TDataModule* module : DataModules()) {
      if (!dynamic_cast<TmdlBaseActions*>(module)) continue;
      found = FindComponent(module, aName);
      if (found) break;
    }
  }
  return qobject_cast<QAction*>(found);
}

// Leaves the entry in place with a null Listener, the mark that Broadcast skips and Compact
// removes. The action list comes from the entry, not from the listener, because ComponentDestroyed
// gets here when only the QObject part of the listener is left.
void TBroardcastManager::Forget(TEntry& Entry) {
  QObject::disconnect(Entry.DestroyNotice);
  if (fActionLists && Entry.ActionList) fActionLists->Remove(Entry.ActionList);
  Entry.Listener = nullptr;
  Entry.Component = nullptr;
  Entry.ActionList = nullptr;
  Entry.Counted.reset();
}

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
  entry.ActionList = ActionListOf(Listener);
  if (fActionLists && entry.ActionList) fActionLists->Add(entry.ActionList);
  fListeners.push_back(std::move(entry));
}

void TBroardcastManager::WithdrawListener(IBroadcastListener* Listener) {
  const int index = IndexOf(Listener);
  if (index < 0) return;
  // A pass may still be walking the list: the place is kept, only emptied,
  // and the pass's end removes it. The count is released last, since it may
  // free the listener.
  rtl::Ref<IBroadcastListener> counted = std::move(fListeners[static_cast<size_t>(index)].Counted);
  Forget(fListeners[static_cast<size_t>(index)]);
  if (fPassDepth == 0) fListeners.erase(fListeners.begin() + index);
}

void TBroardcastManager::ComponentDestroyed(QObject* Component) {
  for (size_t i = 0; i < fListeners.size(); ++i) {
    TEntry& entry = fListeners[i];
    if (entry.Component != Component) continue;
    Forget(entry);
    // Inside a pass an erase would shift later entries down one place and Broadcast would miss
    // one: with entry 1 erased during its own call, entry 2 becomes 1 while the walk goes on to 2.
    if (fPassDepth == 0) fListeners.erase(fListeners.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void TBroardcastManager::Compact() {
  std::erase_if(fListeners, [](const TEntry& Entry) { return Entry.Listener == nullptr; });
}

// Must run inside a catch block: the bare throw raises the exception being handled again so that
// it can be sorted by type. An rtl::Exception gets the new text in place and keeps its own type;
// anything else becomes an rtl::Exception. A std::exception saying "x" from TmdlAlerts on
// irFormCreate reads "TmdlAlerts(irFormCreate): x".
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
      // Read anew by index each round: a listener that registers another may make the vector
      // reallocate, which would break a reference or iterator held over the call.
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
  // Withdrawing waits until endPass has run, so outside other passes each entry is erased at once.
  // In a broadcast sent from within another the depth is still 1 here, the entries are only
  // emptied, and the outer pass compacts them. A listener that already withdrew itself is not
  // found and is ignored.
  for (IBroadcastListener* listener : failed) WithdrawListener(listener);
  if (fPassDepth == 0) Compact();
}

}  // namespace foundation
