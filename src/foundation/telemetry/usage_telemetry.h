// Usage telemetry: the listener that turns the program's activities into small
// JSON events, the cache that batches them and sends each batch by HTTP POST
// to the telemetry server, and the component the main window owns.
// Nothing secret leaves the machine in the clear: batches go by https only
// (plain http only to this machine, for tests), the certificate token is a
// deployment setting that is never logged, and an exception is reported by its
// class and a shortened message with its numbers masked. The main window turns
// telemetry on only in a test build with the option set (ConfigureDrunAnalytics).
// The listener and the timer run on the user-interface thread; the cache locks
// its list; a background send gets only the finished text, the URL and the
// token, and every send is bounded by a timeout, so the program's exit never
// waits long on an unreachable server.
#pragma once

#include "foundation/telemetry/app_analytics.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

namespace foundation {

class TZarelSettingsManager;

inline constexpr const char* kCategoryMissing = "AppAnalytics custom event error: category cannot be empty.";
VYX_DECLARE_EXCEPTION(EAppAnalyticsCategoryMissingException, rtl::Exception)

// Deployment settings: the section "Telemetry" of the ini file beside the
// program (keys "Server" and "Certificate"), else these placeholders.
inline constexpr const char* kDefaultTelemetryServer = "https://telemetry.invalid";
inline constexpr const char* kDefaultTelemetryCertificate = "00000000-0000-0000-0000-000000000000";
QString TelemetryServerSetting();
QString TelemetryCertificateSetting();

// The URL a batch is posted to: "%s%s/send", or "%s%s:%u/send" when the port is
// not the scheme's default. An address without scheme takes https for port
// 443 and http for any other.
QString TelemetryURL(const QString& Address, int Port);
// https anywhere; http only to a loopback address.
bool TelemetryURLAllowed(const QString& Url);

// Sends one batch; the default posts it with libcurl. A failure is silent: the
// batch is lost.
using TTelemetrySender =
    std::function<void(const QString& Url, const QByteArray& Body, const QString& Token, int TimeoutMs)>;
void PostTelemetryBatch(const QString& Url, const QByteArray& Body, const QString& Token, int TimeoutMs);
// PostTelemetryBatch as a sender.
TTelemetrySender DefaultTelemetrySender();

// A JSON string literal: quotation marks, backslashes and control characters escaped.
QString JsonString(const QString& Text);

// The data of one custom event.
class TCustomEventContext : public TAnalyticsContext {
public:
  TCustomEventContext(QString ACategory, QString AAction, QString AText, double AValue)
      : Category(std::move(ACategory)), Action(std::move(AAction)), Text(std::move(AText)), Value(AValue) {}
  QString Category;
  QString Action;
  QString Text;
  double Value;
};

class TDrunAnalyticsCacheManager final : public IApplicationActivityCacheManager,
                                         public IAppAnalyticsStartupDataRecorder,
                                         public rtl::RefCounted {
public:
  TDrunAnalyticsCacheManager(QString AppID, QString UserID, QString SessionID, QString Server, int Port);

  int CacheCount() override;
  // Takes every cached event into one batch and sends it: on a new thread,
  // or at once with Synchronous. An empty cache sends nothing.
  void PersistData(bool Synchronous) override;
  void ClearData() override;
  // Wraps the event part as {"index": n, ...} with the next number.
  void AddEvent(const QString& Event) override;
  void RemoveEventAtIndex(int Index) override;
  QString GetEventAtIndex(int Index) override;
  TNotifyEvent OnDataCacheFull() override { return fOnDataCacheFull; }
  void SetOnDataCacheFull(TNotifyEvent Value) override { fOnDataCacheFull = std::move(Value); }
  int MaxCacheSize() override { return fMaxCacheSize; }
  void SetMaxCacheSize(int Value) override;
  // "OS", "CPU" and "APPVER"; other keys are ignored.
  void AddEnvironmentField(const QString& Key, const QString& Value) override;

  // The batch text of the cached events, which leave the cache.
  QString TakeBatch();

  QString Certificate;
  TTelemetrySender Sender = DefaultTelemetrySender();
  int SyncTimeoutMs = 3000;
  int AsyncTimeoutMs = 30000;

private:
  void CheckCacheSize();

  QMutex fLock;
  QStringList fCache;
  int fMaxCacheSize = 500;
  QString fUserID, fSessionID, fAppID;
  uint32_t fCounter = 0;
  QString fServer;
  int fPort;
  TNotifyEvent fOnDataCacheFull;
  QString fCPU, fAppVersion, fOS;
};

class TDrunAnalyticsListener final : public IApplicationActivityListener, public rtl::RefCounted {
public:
  TDrunAnalyticsListener(const rtl::Ref<TDrunAnalyticsCacheManager>& CacheManager, QString AppVersion,
                         TAppActivityOptions Options);

  void TrackAppStart(const QDateTime& TimeStamp) override;
  void TrackAppExit(const QDateTime& TimeStamp) override;
  void TrackControlFocused(const QDateTime& TimeStamp, QObject* Sender) override;
  void TrackWindowActivated(const QDateTime& TimeStamp, QObject* Sender) override;
  void TrackEvent(const QDateTime& TimeStamp, QObject* Sender, const TAnalyticsContext* Context) override;
  void TrackException(const QDateTime& TimeStamp, const std::exception* E) override;

  // "UNDEFINED <major>.<minor>" on this platform.
  static QString OSText();

private:
  bool Wants(TAppActivity Activity) const;
  void Record(const QDateTime& TimeStamp, const char* Event, const QString& Data);
  // Reports Sender when both its class name and name differ from the last reported ones.
  void RecordChange(const QDateTime& TimeStamp, const char* Event, QObject* Sender, QString& PrevClass,
                    QString& PrevName);

  TAppActivityOptions fOptions;
  QString fAppVersion;
  rtl::Ref<TDrunAnalyticsCacheManager> fCacheManager;
  QString fPrevFocusClass, fPrevFocusName;
  QString fPrevFormClass, fPrevFormName;
};

class TDrunAnalytics : public TCustomAnalytics {
public:
  // UpdateInterval 600000, CacheSize 500, Options [AppStart, WindowActivated,
  // Exception], a new session id, and the server and certificate settings.
  explicit TDrunAnalytics(QObject* AOwner = nullptr);
  ~TDrunAnalytics() override;

  // While enabled: a custom event; an empty category raises
  // EAppAnalyticsCategoryMissingException. Disabled: nothing.
  void TrackEvent(const QString& ACategory, const QString& AAction = QString(), const QString& ALabel = QString(),
                  double AValue = 0);

  const QString& UserID() const { return fUserID; }
  void SetUserID(const QString& Value) { fUserID = Value; }
  const QString& SessionID() const { return fSessionID; }
  const QString& DrunAnalyticsServer() const { return fServer; }
  void SetDrunAnalyticsServer(const QString& Value) { fServer = Value; }
  int ServerPort() const { return fServerPort; }
  void SetServerPort(int Value) { fServerPort = Value; }
  const QString& Certificate() const { return fCertificate; }
  void SetCertificate(const QString& Value) { fCertificate = Value; }
  // How long the send at shutdown may wait for the server.
  int SyncTimeoutMs() const { return fSyncTimeoutMs; }
  void SetSyncTimeoutMs(int Value) { fSyncTimeoutMs = Value; }
  void SetSender(TTelemetrySender Value) { fSender = std::move(Value); }

  // The cache of the current activation; empty while disabled.
  rtl::Ref<TDrunAnalyticsCacheManager> CacheManager() const { return fCacheManager; }

protected:
  rtl::Ref<IApplicationActivityListener> GetListener() override;
  rtl::Ref<IApplicationActivityCacheManager> GetCacheManager() override;
  void PrepareEnable() override;
  void Activate() override;
  void Deactivate() override;

private:
  QString fUserID;
  QString fSessionID;
  QString fServer;
  int fServerPort = 443;
  QString fCertificate;
  int fSyncTimeoutMs = 3000;
  TTelemetrySender fSender = DefaultTelemetrySender();
  rtl::Ref<TDrunAnalyticsListener> fListener;
  rtl::Ref<TDrunAnalyticsCacheManager> fCacheManager;
};

// What the main window does with its telemetry: the settings' application id
// and telemetry id, the options [AppStart, AppExit, WindowActivated,
// Exception, Custom], consent only in a test build with "AnalyticsEnabled"
// set, and Enabled from the same answer.
void ConfigureDrunAnalytics(TDrunAnalytics& Analytics, TZarelSettingsManager& Settings);

}  // namespace foundation
