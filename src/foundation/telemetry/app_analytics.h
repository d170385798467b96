// Application analytics: the activities of the running program (start and
// exit, a focused control, an activated window, an exception, a custom event)
// handed by one analytics manager to the listeners registered with it, and the
// base component of an analytics service with its timer, cache size, options,
// privacy consent and enabling. Telemetry (drun_analytics.h) plugs its
// listener and event cache into it.
// The manager sees window activations through an event filter on the
// application object; the widget layer adds focus changes and the exception
// hook (forms/analytics_hooks.h). User-interface thread only.
#pragma once

#include "rtl/exceptions.h"
#include "rtl/ref.h"
#include "table/enum_set.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

namespace foundation {

enum class TAppActivity : uint8_t { AppStart, AppExit, ControlFocused, WindowActivated, Exception, Custom };
using TAppActivityOptions = table::TEnumSet<TAppActivity, uint8_t>;

// The data that comes with a custom event; listeners test for the kinds they know.
class TAnalyticsContext {
public:
  virtual ~TAnalyticsContext() = default;
};

class IApplicationActivityListener : public virtual rtl::IInterface {
public:
  virtual void TrackAppStart(const QDateTime& TimeStamp) = 0;
  virtual void TrackAppExit(const QDateTime& TimeStamp) = 0;
  virtual void TrackControlFocused(const QDateTime& TimeStamp, QObject* Sender) = 0;
  virtual void TrackWindowActivated(const QDateTime& TimeStamp, QObject* Sender) = 0;
  virtual void TrackEvent(const QDateTime& TimeStamp, QObject* Sender, const TAnalyticsContext* Context) = 0;
  virtual void TrackException(const QDateTime& TimeStamp, const std::exception* E) = 0;
};

class IApplicationActivityCacheManager : public virtual rtl::IInterface {
public:
  using TNotifyEvent = std::function<void()>;

  virtual int CacheCount() = 0;
  virtual void PersistData(bool Synchronous) = 0;
  virtual void ClearData() = 0;
  virtual void AddEvent(const QString& Event) = 0;
  // An index outside the cache raises rtl::EListError.
  virtual void RemoveEventAtIndex(int Index) = 0;
  virtual QString GetEventAtIndex(int Index) = 0;
  virtual TNotifyEvent OnDataCacheFull() = 0;
  virtual void SetOnDataCacheFull(TNotifyEvent Value) = 0;
  virtual int MaxCacheSize() = 0;
  virtual void SetMaxCacheSize(int Value) = 0;
};

class IAppAnalyticsStartupDataRecorder : public virtual rtl::IInterface {
public:
  virtual void AddEnvironmentField(const QString& Key, const QString& Value) = 0;
};

class TAnalyticsManager : public QObject {
public:
  TAnalyticsManager();
  ~TAnalyticsManager() override;

  // A listener registered twice hears every activity once.
  void RegisterActivityListener(const rtl::Ref<IApplicationActivityListener>& Listener);
  void UnregisterActivityListener(const rtl::Ref<IApplicationActivityListener>& Listener);
  int ListenerCount() const { return int(fListeners.size()); }

  // Hands the activity to every listener, stamped with the current UTC time.
  // Exception activities go through RecordException.
  void RecordActivity(TAppActivity Activity, QObject* Sender = nullptr, const TAnalyticsContext* Context = nullptr);
  void RecordException(const std::exception& E);

protected:
  // WindowActivate of any object becomes a WindowActivated activity.
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void WatchApplication(bool On);

  std::vector<rtl::Ref<IApplicationActivityListener>> fListeners;
  QObject* fWatched = nullptr;
};

// The application's analytics manager, made on first use and kept for the run.
TAnalyticsManager& AnalyticsManager();

// Whether the application runs its event loop normally (not starting and not
// closing down): background work is allowed then.
bool ApplicationRunning();

inline constexpr const char* kAnalyticsAppIdMissing = "Analytics application ID is not set";
VYX_DECLARE_EXCEPTION(EAnalyticsInitializationError, rtl::Exception)

// The base of an analytics service. Enabling needs an application id (else
// EAnalyticsInitializationError, and the service stays disabled) and the
// privacy consent that OnPrivacyMessage answers (none without a handler).
// Enabled: the listener hears the manager, the timer persists the cache every
// UpdateInterval milliseconds, a full cache is persisted at once. Disabling
// records AppExit and sends what is cached synchronously. A derived class calls
// SetEnabled(false) in its own destructor.
class TCustomAnalytics : public QObject {
public:
  explicit TCustomAnalytics(QObject* AOwner = nullptr);
  ~TCustomAnalytics() override;

  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value);

  const QString& ApplicationID() const { return fApplicationID; }
  void SetApplicationID(const QString& Value) { fApplicationID = Value; }
  int UpdateInterval() const { return fUpdateInterval; }
  void SetUpdateInterval(int Value);
  int CacheSize() const { return fCacheSize; }
  void SetCacheSize(int Value);
  TAppActivityOptions Options() const { return fOptions; }
  void SetOptions(TAppActivityOptions Value) { fOptions = Value; }
  // Answers whether the user consents; asked each time the service is enabled.
  std::function<bool()> OnPrivacyMessage;

protected:
  virtual rtl::Ref<IApplicationActivityListener> GetListener() = 0;
  virtual rtl::Ref<IApplicationActivityCacheManager> GetCacheManager() = 0;
  // Runs first when the service is being enabled.
  virtual void PrepareEnable() {}
  // A derived class makes its listener and cache first, then calls these.
  virtual void Activate();
  virtual void Deactivate();

private:
  void TimerFired();

  bool fEnabled = false;
  QString fApplicationID;
  int fUpdateInterval = 600000;
  int fCacheSize = 500;
  TAppActivityOptions fOptions;
  QTimer fTimer;
};

}  // namespace foundation
