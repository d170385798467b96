/*
 * Turns program activities into JSON text, collects them and posts them in batches. TDrunAnalytics
 * builds a cache and a listener at each activation; the listener filters activities by its options
 * and hands finished JSON pairs to the cache, which numbers them. PersistData empties the cache
 * into one body and passes it to the sender, on a detached thread or in the calling one. The
 * default sender checks the URL before it posts. Server, ids and options are copied at activation,
 * so they have to be set before enabling.
 */
#include "foundation/telemetry/usage_telemetry.h"

#include "foundation/settings/connection_profiles.h"
#include "foundation/settings/global_settings.h"
#include "foundation/telemetry/http_client.h"
#include "foundation/settings/ini_file.h"
#include "foundation/settings/settings_manager.h"
#include "rtl/float_text.h"
#include "rtl/format_settings.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <cmath>
#include <thread>

namespace foundation {

namespace {

// An exception's message is cut to this many characters before it is sent.
constexpr int kExceptionTextLength = 120;

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

// The conversion to UTC comes first because the quoted Z is plain text in the pattern: 14:00 in a
// zone two hours ahead is written as 12:00 with Z.
QString Moment(const QDateTime& TimeStamp) {
  return TimeStamp.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
}

// A previous name: the JSON literal null when empty.
QString JsonOrNull(const QString& Text) { return Text.isEmpty() ? QStringLiteral("null") : JsonString(Text); }

// General format, 15 significant digits, "." and no thousands separator; a
// value that is not a number has no JSON form and is written as null.
QString JsonNumber(double Value) {
  if (!std::isfinite(Value)) return QStringLiteral("null");
  // Built once and then shared. The separators are fixed here so that a user's regional settings
  // cannot put a comma into a JSON number.
  static const rtl::TFormatSettings settings = [] {
    rtl::TFormatSettings s = rtl::TFormatSettings::Invariant();
    s.DecimalSeparator = u'.';
    s.ThousandSeparator = QChar();
    return s;
  }();
  return rtl::FloatToStrF(Value, rtl::ffGeneral, 15, 0, settings);
}

// The message as it may leave the machine: numbers (accounts, prices,
// quantities) masked, and cut short.
QString ReportableMessage(const std::exception& E) {
  // The program's own exceptions carry their text as a QString; for others the bytes of what() are
  // read as UTF-8.
  const auto* own = dynamic_cast<const rtl::Exception*>(&E);
  QString text = own ? own->Message() : QString::fromUtf8(E.what());
  static const QRegularExpression digits(QStringLiteral("[0-9]+"));
  // Each run of digits becomes a single #, which hides its length too: "Order 4711 at 12.50" turns
  // into "Order # at #.#". Masking comes before the cut, so the limit counts masked characters.
  text.replace(digits, QStringLiteral("#"));
  return text.left(kExceptionTextLength);
}

// Judges the text of the host alone and looks up no names. Besides localhost and ::1 it takes four
// numeric parts beginning with 127, so a name such as 127.0.0.example is refused.
bool IsLoopbackHost(const QString& Host) {
  if (Host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || Host == QLatin1String("::1")) return true;
  const QStringList parts = Host.split(u'.');
  if (parts.size() != 4 || parts[0] != QLatin1String("127")) return false;
  for (const QString& part : parts) {
    bool ok = false;
    const uint value = part.toUInt(&ok);
    // An empty or non-numeric part clears ok, and a part of 256 is out of range; either makes the
    // host count as remote.
    if (!ok || value > 255) return false;
  }
  return true;
}

}  // namespace

// Walks the text by UTF-16 units, so a character made of two units passes through unchanged. The
// result includes the surrounding quotation marks, and an empty text gives just those two.
QString JsonString(const QString& Text) {
  QString out;
  out.reserve(Text.size() + 2);
  out += u'"';
  for (QChar c : Text) {
    const char16_t u = c.unicode();
    switch (u) {
      case u'"': out += QLatin1String("\\\""); break;
      case u'\\': out += QLatin1String("\\\\"); break;
      case u'\b': out += QLatin1String("\\b"); break;
      case u'\f': out += QLatin1String("\\f"); break;
      case u'\n': out += QLatin1String("\\n"); break;
      case u'\r': out += QLatin1String("\\r"); break;
      case u'\t': out += QLatin1String("\\t"); break;
      default:
        // Control characters without a short form get four hexadecimal digits: the unit 0x01 is
        // written as a backslash followed by u0001.
        if (u < 0x20)
          out += QString::asprintf("\\u%04x", unsigned(u));
        else
          out += c;
    }
  }
  out += u'"';
  return out;
}

QString TelemetryServerSetting() {
  const QString value =
      IniFile(LegacyIniFileName()).ReadString(QStringLiteral("Telemetry"), QStringLiteral("Server"), QString());
  // An entry that is present but empty counts as missing and also yields the default.
  return value.isEmpty() ? Latin(kDefaultTelemetryServer) : value;
}

QString TelemetryCertificateSetting() {
  const QString value =
      IniFile(LegacyIniFileName()).ReadString(QStringLiteral("Telemetry"), QStringLiteral("Certificate"), QString());
  return value.isEmpty() ? Latin(kDefaultTelemetryCertificate) : value;
}

// Address is expected without a path or trailing slash, since the port and "/send" are appended
// directly to it.
QString TelemetryURL(const QString& Address, int Port) {
  QString scheme, rest;
  if (Address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)) {
    scheme = QStringLiteral("http://");
    rest = Address.mid(7);
  } else if (Address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
    scheme = QStringLiteral("https://");
    rest = Address.mid(8);
  } else {
    // Only an address without a scheme lets the port decide: "host" with 443 gets https, while
    // "host" with 8080 gets http and keeps its port.
    scheme = Port == 443 ? QStringLiteral("https://") : QStringLiteral("http://");
    rest = Address;
  }
  const int defaultPort = scheme == QLatin1String("http://") ? 80 : 443;
  if (Port == defaultPort) return scheme + rest + QStringLiteral("/send");
  return scheme + rest + u':' + QString::number(uint(Port)) + QStringLiteral("/send");
}

bool TelemetryURLAllowed(const QString& Url) {
  // Strict mode rejects a malformed URL instead of repairing it, so the check does not approve a
  // text that differs from the one posted.
  const QUrl url(Url, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && IsLoopbackHost(url.host());
}

void PostTelemetryBatch(const QString& Url, const QByteArray& Body, const QString& Token, int TimeoutMs) {
  // Plain http leaves the machine for nobody: the batch is dropped.
  if (!TelemetryURLAllowed(Url)) return;
  // The THttpResult is dropped, so neither a transport error nor the server's status reaches the
  // caller.
  HttpPost(Url, Body,
           {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=UTF8")},
            {QByteArrayLiteral("X-Telemetry-Certificate"), Token.toUtf8()}},
           TimeoutMs);
}

TTelemetrySender DefaultTelemetrySender() {
  return [](const QString& Url, const QByteArray& Body, const QString& Token, int TimeoutMs) {
    PostTelemetryBatch(Url, Body, Token, TimeoutMs);
  };
}

// ---- the cache ------------------------------------------------------------------

TDrunAnalyticsCacheManager::TDrunAnalyticsCacheManager(QString AppID, QString UserID, QString SessionID,
                                                       QString Server, int Port)
    : fUserID(std::move(UserID)),
      fSessionID(std::move(SessionID)),
      fAppID(std::move(AppID)),
      fServer(std::move(Server)),
      fPort(Port) {}

int TDrunAnalyticsCacheManager::CacheCount() {
  QMutexLocker locker(&fLock);
  return int(fCache.size());
}

void TDrunAnalyticsCacheManager::ClearData() {
  QMutexLocker locker(&fLock);
  fCache.clear();
}

// With the counter at 7 the entry becomes {"index": 7, ...}. Neither sending nor clearing resets
// the counter, so numbering runs on across the batches of one cache object.
void TDrunAnalyticsCacheManager::AddEvent(const QString& Event) {
  {
    QMutexLocker locker(&fLock);
    fCache.append(QStringLiteral("{\"index\": ") + QString::number(fCounter) + QStringLiteral(", ") + Event + u'}');
    ++fCounter;
  }
  // The inner block has released the mutex by now. CacheCount locks it again, and a QMutex of this
  // kind is not recursive, so calling it under the lock would deadlock. With a limit of 500 the
  // 501st cached event triggers the check.
  if (CacheCount() > fMaxCacheSize) CheckCacheSize();
}

// Runs without the lock, so the handler may itself call PersistData or other methods that lock.
// With no handler set, the cached events are discarded.
void TDrunAnalyticsCacheManager::CheckCacheSize() {
  if (fOnDataCacheFull)
    fOnDataCacheFull();
  else
    ClearData();
}

void TDrunAnalyticsCacheManager::SetMaxCacheSize(int Value) {
  fMaxCacheSize = Value;
  // Unlike AddEvent, this also reacts when the count equals the limit: lowering it to 20 with 20
  // events cached calls the handler or clears the cache at once.
  if (Value <= CacheCount()) CheckCacheSize();
}

void TDrunAnalyticsCacheManager::RemoveEventAtIndex(int Index) {
  QMutexLocker locker(&fLock);
  // The range check and the access below share one lock, so the list cannot shrink between them.
  if (Index < 0 || Index >= fCache.size()) rtl::RaiseListIndexError(Index);
  fCache.removeAt(Index);
}

QString TDrunAnalyticsCacheManager::GetEventAtIndex(int Index) {
  QMutexLocker locker(&fLock);
  if (Index < 0 || Index >= fCache.size()) rtl::RaiseListIndexError(Index);
  return fCache.at(Index);
}

// These values go into the head of the batches built by TakeBatch, not into single events. Until
// they are set, a batch carries empty strings for them.
void TDrunAnalyticsCacheManager::AddEnvironmentField(const QString& Key, const QString& Value) {
  if (Key == QLatin1String("OS"))
    fOS = Value;
  else if (Key == QLatin1String("CPU"))
    fCPU = Value;
  else if (Key == QLatin1String("APPVER"))
    fAppVersion = Value;
}

QString TDrunAnalyticsCacheManager::TakeBatch() {
  // Fixes how many events this batch may take. Events that other threads append during the loop
  // stay behind for the next batch.
  const int count = CacheCount();
  QString batch = u'{' + QStringLiteral("\"appid\":") + JsonString(fAppID) + u',' + QStringLiteral("\"userid\":") +
                  JsonString(fUserID) + u',' + QStringLiteral("\"sessionid\":") + JsonString(fSessionID) + u',' +
                  QStringLiteral("\"eventcount\":") + QString::number(count) + u',' + QStringLiteral("\"os\":") +
                  JsonString(fOS) + u',' + QStringLiteral("\"cpu\":") + JsonString(fCPU) + u',' +
                  QStringLiteral("\"appver\":") + JsonString(fAppVersion) + u',' + QStringLiteral("\"events\":[");
  for (int i = 0; i < count; ++i) {
    QString event;
    {
      // Locked for one event at a time, so a thread adding an event waits only briefly while the
      // text is put together.
      QMutexLocker locker(&fLock);
      if (fCache.isEmpty()) break;
      event = fCache.takeFirst();
    }
    if (i > 0) batch += u',';
    batch += event;
  }
  batch += QStringLiteral("]}");
  return batch;
}

void TDrunAnalyticsCacheManager::PersistData(bool Synchronous) {
  if (CacheCount() == 0) return;
  const QString url = TelemetryURL(fServer, fPort);
  // The events leave the cache before the send is tried, and a failure does not put them back.
  const QByteArray body = TakeBatch().toUtf8();
  if (Synchronous) {
    // Blocks the caller until the sender returns. An exception from the sender passes through to
    // the caller here, unlike on the thread below.
    Sender(url, body, Certificate, SyncTimeoutMs);
    return;
  }
  // The thread gets its own copies and nothing of this object.
  std::thread([sender = Sender, url, body, token = Certificate, timeout = AsyncTimeoutMs] {
    // An exception that left the thread's function would end the whole process.
    try {
      sender(url, body, token, timeout);
    } catch (...) {
      // A batch that cannot be delivered is lost, without a message.
    }
  }).detach();
}

// ---- the listener -----------------------------------------------------------------

TDrunAnalyticsListener::TDrunAnalyticsListener(const rtl::Ref<TDrunAnalyticsCacheManager>& CacheManager,
                                               QString AppVersion, TAppActivityOptions Options)
    : fOptions(Options), fAppVersion(std::move(AppVersion)), fCacheManager(CacheManager) {}

// Cuts the kernel version at everything that is not a digit and keeps the first two numbers:
// "5.15.0-generic" gives "UNDEFINED 5.15". A missing or empty part counts as 0.
QString TDrunAnalyticsListener::OSText() {
  const QStringList numbers = QSysInfo::kernelVersion().split(QRegularExpression(QStringLiteral("[^0-9]+")));
  const int major = numbers.size() > 0 ? numbers[0].toInt() : 0;
  const int minor = numbers.size() > 1 ? numbers[1].toInt() : 0;
  return QStringLiteral("UNDEFINED %1.%2").arg(major).arg(minor);
}

// The Track methods ask this first, which is what allows Record to use fCacheManager without a
// check of its own.
bool TDrunAnalyticsListener::Wants(TAppActivity Activity) const {
  return fOptions.Contains(Activity) && fCacheManager;
}

// Produces bare pairs without braces, because AddEvent adds those together with the index. Data
// must be finished JSON pairs without a leading comma; empty Data adds nothing.
void TDrunAnalyticsListener::Record(const QDateTime& TimeStamp, const char* Event, const QString& Data) {
  QString part = QStringLiteral("\"event\":") + JsonString(Latin(Event)) + QStringLiteral(",\"moment\":") +
                 JsonString(Moment(TimeStamp));
  if (!Data.isEmpty()) part += QStringLiteral(", ") + Data;
  fCacheManager->AddEvent(part);
}

void TDrunAnalyticsListener::TrackAppStart(const QDateTime& TimeStamp) {
  if (!Wants(TAppActivity::AppStart)) return;
  const QString os = OSText();
  const QString cpu;
  // Set before the event is recorded: adding it may fill the cache and start a send, and that
  // batch should already carry these values. If AppStart is not among the options, this method
  // leaves them unset.
  fCacheManager->AddEnvironmentField(QStringLiteral("OS"), os);
  fCacheManager->AddEnvironmentField(QStringLiteral("CPU"), cpu);
  fCacheManager->AddEnvironmentField(QStringLiteral("APPVER"), fAppVersion);
  Record(TimeStamp, "AppStart",
         QStringLiteral("\"os\":") + JsonString(os) + QStringLiteral(",\"cpu\":") + JsonString(cpu) +
             QStringLiteral(",\"appver\":") + JsonString(fAppVersion));
}

void TDrunAnalyticsListener::TrackAppExit(const QDateTime& TimeStamp) {
  if (Wants(TAppActivity::AppExit)) Record(TimeStamp, "AppExit", QString());
}

// PrevClass and PrevName are the caller's fields, passed by reference, so focus changes and window
// changes each keep their own memory of the last report.
void TDrunAnalyticsListener::RecordChange(const QDateTime& TimeStamp, const char* Event, QObject* Sender,
                                          QString& PrevClass, QString& PrevName) {
  if (!Sender) return;
  // The meta object names the nearest class declared with Q_OBJECT, which may be a base of the
  // actual one.
  const QString className = QString::fromLatin1(Sender->metaObject()->className());
  const QString name = Sender->objectName();
  if (className == PrevClass || name == PrevName) return;
  Record(TimeStamp, Event,
         QStringLiteral("\"classname\":") + JsonString(className) + QStringLiteral(",\"name\":") + JsonString(name) +
             QStringLiteral(",\"prevclass\":") + JsonOrNull(PrevClass) + QStringLiteral(",\"prevname\":") +
             JsonOrNull(PrevName));
  // Updated only after recording, since the event has to name the previous object. In the first
  // report both previous values are null.
  PrevClass = className;
  PrevName = name;
}

void TDrunAnalyticsListener::TrackControlFocused(const QDateTime& TimeStamp, QObject* Sender) {
  if (Wants(TAppActivity::ControlFocused)) RecordChange(TimeStamp, "ControlFocus", Sender, fPrevFocusClass, fPrevFocusName);
}

void TDrunAnalyticsListener::TrackWindowActivated(const QDateTime& TimeStamp, QObject* Sender) {
  if (Wants(TAppActivity::WindowActivated)) RecordChange(TimeStamp, "FormActivate", Sender, fPrevFormClass, fPrevFormName);
}

void TDrunAnalyticsListener::TrackEvent(const QDateTime& TimeStamp, QObject*, const TAnalyticsContext* Context) {
  if (!Wants(TAppActivity::Custom)) return;
  // A null Context makes the cast yield null too, so it is ignored like a context of another type.
  const auto* custom = dynamic_cast<const TCustomEventContext*>(Context);
  if (!custom) return;
  QString data = QStringLiteral("\"category\":") + JsonString(custom->Category);
  // The fields depend on each other: text is sent only with an action, and the value only with a
  // text. Action "Open" with an empty text and value 5 therefore sends neither text nor value.
  if (!custom->Action.isEmpty()) {
    data += QStringLiteral(",\"action\":") + JsonString(custom->Action);
    if (!custom->Text.isEmpty())
      data += QStringLiteral(",\"text\":") + JsonString(custom->Text) + QStringLiteral(",\"value\":") +
              JsonNumber(custom->Value);
  }
  Record(TimeStamp, "TrackEvent", data);
}

void TDrunAnalyticsListener::TrackException(const QDateTime& TimeStamp, const std::exception* E) {
  if (!Wants(TAppActivity::Exception) || !E) return;
  Record(TimeStamp, "AppCrash",
         QStringLiteral("\"classname\":") + JsonString(rtl::ExceptionClassName(*E)) + QStringLiteral(",\"text\":") +
             JsonString(ReportableMessage(*E)));
}

// ---- the component --------------------------------------------------------------------

TDrunAnalytics::TDrunAnalytics(QObject* AOwner)
    : TCustomAnalytics(AOwner),
      fSessionID(NewGuidText()),
      fServer(TelemetryServerSetting()),
      fCertificate(TelemetryCertificateSetting()) {
  SetUpdateInterval(600000);
  SetOptions({TAppActivity::AppStart, TAppActivity::WindowActivated, TAppActivity::Exception});
  SetCacheSize(500);
}

TDrunAnalytics::~TDrunAnalytics() {
  try {
    // Done here and not left to the base destructor: at this point Deactivate still resolves to
    // this class's override and the members still exist. The catch is needed because an exception
    // leaving a destructor ends the program.
    SetEnabled(false);
  } catch (...) {
    // A listener's error at exit has nobody left to tell.
  }
}

rtl::Ref<IApplicationActivityListener> TDrunAnalytics::GetListener() { return fListener; }
rtl::Ref<IApplicationActivityCacheManager> TDrunAnalytics::GetCacheManager() { return fCacheManager; }

void TDrunAnalytics::PrepareEnable() {
  // An id made here stays in fUserID, so later activations of the same object use it again.
  if (fUserID.isEmpty()) fUserID = NewGuidText();
}

// Copies the current settings into new objects, so a server, certificate, sender or timeout set
// while enabled takes effect at the next activation. The asynchronous timeout is not passed on and
// keeps the cache's own default.
void TDrunAnalytics::Activate() {
  fCacheManager = new TDrunAnalyticsCacheManager(ApplicationID(), fUserID, fSessionID, fServer, fServerPort);
  fCacheManager->Certificate = fCertificate;
  fCacheManager->Sender = fSender;
  fCacheManager->SyncTimeoutMs = fSyncTimeoutMs;
  const QString version = QCoreApplication::instance() ? QCoreApplication::applicationVersion() : QString();
  fListener = new TDrunAnalyticsListener(fCacheManager, version, Options());
  // Comes last so that GetListener and GetCacheManager already return the new objects while the
  // base class activates.
  TCustomAnalytics::Activate();
}

void TDrunAnalytics::Deactivate() {
  // The reverse order of Activate: the base class finishes while both getters still return their
  // objects, and only then are the references dropped.
  TCustomAnalytics::Deactivate();
  fListener = nullptr;
  fCacheManager = nullptr;
}

void TDrunAnalytics::TrackEvent(const QString& ACategory, const QString& AAction, const QString& ALabel,
                                double AValue) {
  // Tested before the category, so an empty category raises nothing while telemetry is disabled.
  if (!Enabled()) return;
  if (ACategory.isEmpty()) throw EAppAnalyticsCategoryMissingException(Latin(kCategoryMissing));
  // Lives in this call's frame, so the pointer passed on is valid only until RecordActivity
  // returns.
  const TCustomEventContext context(ACategory, AAction, ALabel, AValue);
  AnalyticsManager().RecordActivity(TAppActivity::Custom, this, &context);
}

void ConfigureDrunAnalytics(TDrunAnalytics& Analytics, TZarelSettingsManager& Settings) {
  TZarelGlobals* globals = Settings.Globals();
  // The ids and options have to be in place before SetEnabled at the end, because Activate copies
  // them into the cache and the listener.
  Analytics.SetApplicationID(Settings.GetApplicationID());
  Analytics.SetUserID(globals->AnalyticsID());
  Analytics.SetOptions({TAppActivity::AppStart, TAppActivity::AppExit, TAppActivity::WindowActivated,
                        TAppActivity::Exception, TAppActivity::Custom});
  // Only a test build with the option set consents.
  Analytics.OnPrivacyMessage = [&Settings] { return Settings.Globals()->AnalyticsEnabled(); };
  // Settings is captured by reference in the consent callback above and asked anew at each call,
  // so it must outlive the use of that callback.
  Analytics.SetEnabled(globals->AnalyticsEnabled());
}

}  // namespace foundation
