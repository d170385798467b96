/*
 * Passes program activities to registered listeners and runs the life cycle of an analytics
 * service. The shared manager keeps the listeners and filters the application's events while it
 * has any. Enabling a service registers its listener, connects its cache and starts the timer;
 * disabling reverses this after a last synchronous send. The listener must be registered whenever
 * AppStart and AppExit are recorded, or it would miss them.
 */
#include "foundation/telemetry/app_analytics.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace foundation {

TAnalyticsManager::TAnalyticsManager() = default;

TAnalyticsManager::~TAnalyticsManager() { WatchApplication(false); }

TAnalyticsManager& AnalyticsManager() {
  // Kept for the whole run: listeners may still be unregistered while static
  // objects are destroyed.
  static TAnalyticsManager* const manager = new TAnalyticsManager;
  return *manager;
}

bool ApplicationRunning() { return QCoreApplication::instance() != nullptr && !QCoreApplication::closingDown(); }

void TAnalyticsManager::RegisterActivityListener(const rtl::Ref<IApplicationActivityListener>& Listener) {
  if (!Listener || std::find(fListeners.begin(), fListeners.end(), Listener) != fListeners.end()) return;
  fListeners.push_back(Listener);
  WatchApplication(true);
}

void TAnalyticsManager::UnregisterActivityListener(const rtl::Ref<IApplicationActivityListener>& Listener) {
  fListeners.erase(std::remove(fListeners.begin(), fListeners.end(), Listener), fListeners.end());
  if (fListeners.empty()) WatchApplication(false);
}

void TAnalyticsManager::WatchApplication(bool On) {
  // Without an application object nothing is watched yet; the next new listener to register tries
  // again.
  QObject* application = On ? QCoreApplication::instance() : nullptr;
  if (application == fWatched) return;
  if (fWatched) fWatched->removeEventFilter(this);
  fWatched = application;
  if (fWatched) fWatched->installEventFilter(this);
}

void TAnalyticsManager::RecordActivity(TAppActivity Activity, QObject* Sender, const TAnalyticsContext* Context) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // A listener may unregister while it is told: the round goes over a copy.
  const auto listeners = fListeners;
  // The copied references keep each listener alive for the round, so one that is unregistered
  // midway still hears this activity.
  for (const auto& listener : listeners) {
    switch (Activity) {
      case TAppActivity::AppStart: listener->TrackAppStart(now); break;
      case TAppActivity::AppExit: listener->TrackAppExit(now); break;
      case TAppActivity::ControlFocused: listener->TrackControlFocused(now, Sender); break;
      case TAppActivity::WindowActivated: listener->TrackWindowActivated(now, Sender); break;
      // There is no exception object on this path, so listeners must accept null.
      case TAppActivity::Exception: listener->TrackException(now, nullptr); break;
      case TAppActivity::Custom: listener->TrackEvent(now, Sender, Context); break;
    }
  }
}

// Listeners get the address of the caller's object and must take what they need before they
// return.
void TAnalyticsManager::RecordException(const std::exception& E) {
  const QDateTime now = QDateTime::currentDateTimeUtc();
  const auto listeners = fListeners;
  for (const auto& listener : listeners) listener->TrackException(now, &E);
}

bool TAnalyticsManager::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::WindowActivate && !fListeners.empty())
    RecordActivity(TAppActivity::WindowActivated, Watched);
  // False lets the event go on to its receiver; true would swallow the window's activation.
  return false;
}

// ---- the base component ---------------------------------------------------------------

TCustomAnalytics::TCustomAnalytics(QObject* AOwner) : QObject(AOwner) {
  fOptions = {TAppActivity::AppStart, TAppActivity::WindowActivated, TAppActivity::Exception};
  QObject::connect(&fTimer, &QTimer::timeout, this, [this] { TimerFired(); });
}

TCustomAnalytics::~TCustomAnalytics() = default;

void TCustomAnalytics::SetUpdateInterval(int Value) {
  fUpdateInterval = Value;
  // Restarting begins a full new interval. A stopped timer stays stopped and gets the value in
  // Activate.
  if (fTimer.isActive()) fTimer.start(fUpdateInterval);
}

void TCustomAnalytics::SetCacheSize(int Value) {
  fCacheSize = Value;
  if (fEnabled) GetCacheManager()->SetMaxCacheSize(Value);
}

void TCustomAnalytics::SetEnabled(bool Value) {
  if (Value == fEnabled) return;
  if (!Value) {
    // Cleared before Deactivate, so a nested SetEnabled(false) during the last send returns at
    // once.
    fEnabled = false;
    Deactivate();
    return;
  }
  // Comes before the id check, so a derived class can still supply the application id here.
  PrepareEnable();
  if (fApplicationID.isEmpty()) throw EAnalyticsInitializationError(QString::fromLatin1(kAnalyticsAppIdMissing));
  // A refusal leaves the service disabled without an exception, unlike a missing id.
  if (!OnPrivacyMessage || !OnPrivacyMessage()) return;
  Activate();
  fEnabled = true;
}

void TCustomAnalytics::Activate() {
  const rtl::Ref<IApplicationActivityCacheManager> cache = GetCacheManager();
  AnalyticsManager().RegisterActivityListener(GetListener());
  // The callback asks for the cache anew, because capturing the reference would make the cache
  // keep itself alive. When the application is not running, the send is synchronous.
  cache->SetOnDataCacheFull([this] {
    if (auto c = GetCacheManager()) c->PersistData(!ApplicationRunning());
  });
  cache->SetMaxCacheSize(fCacheSize);
  fTimer.start(fUpdateInterval);
  // This reaches all registered listeners, not just the one of this service.
  AnalyticsManager().RecordActivity(TAppActivity::AppStart);
}

void TCustomAnalytics::Deactivate() {
  fTimer.stop();
  // Recorded before the cache is sent, so that an exit event the listener caches still goes out
  // with the last batch.
  AnalyticsManager().RecordActivity(TAppActivity::AppExit);
  if (const rtl::Ref<IApplicationActivityCacheManager> cache = GetCacheManager()) {
    try {
      if (cache->CacheCount() > 0) cache->PersistData(true);
    } catch (...) {
      // A failed last send is lost; it must not stop the shutdown.
    }
    // The callback holds a pointer to this object, so it is removed even when the send above has
    // failed.
    cache->SetOnDataCacheFull(nullptr);
  }
  AnalyticsManager().UnregisterActivityListener(GetListener());
}

void TCustomAnalytics::TimerFired() {
  if (const rtl::Ref<IApplicationActivityCacheManager> cache = GetCacheManager()) cache->PersistData(false);
}

}  // namespace foundation
