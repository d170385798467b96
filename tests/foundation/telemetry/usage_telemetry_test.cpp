/*
 * Follows telemetry from an event to the batch that leaves the process. Events enter through
 * TrackEvent or the shared AnalyticsManager, wait numbered in a cache, and go out as one JSON body
 * when the component is disabled or the cache's full handler asks for it. Outbox stands in for the
 * network by way of the sender hook, and Telemetry joins it to an enabled component whose Finish
 * flushes, checks and parses the batch. The two tests at the end leave the hook unset and post
 * through libcurl to LoopbackServer. The manager is shared by the tests in a process, so its
 * listener count also depends on earlier components having left.
 */
#include "foundation/telemetry/usage_telemetry.h"

#include "foundation/telemetry/http_client.h"
#include "foundation/qt_app_helpers.h"
#include "foundation/settings_test_helpers.h"
#include "vyx_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace foundation;

// Every batch a cache hands to its sender, instead of the network.
struct Outbox {
  struct Batch {
    QString url;
    QByteArray body;
    QString token;
    int timeout = 0;
  };
  // Taken by the sender and by Count, so a batch may arrive on another thread while a test counts.
  // Tests index batches directly only after the sending call has returned.
  std::mutex lock;
  std::vector<Batch> batches;
  // The callable keeps a pointer to this Outbox, so the Outbox must outlive whatever holds the
  // sender. Tests therefore declare it before the cache or component that uses it.
  TTelemetrySender Sender() {
    return [this](const QString& Url, const QByteArray& Body, const QString& Token, int Timeout) {
      std::lock_guard<std::mutex> guard(lock);
      batches.push_back({Url, Body, Token, Timeout});
    };
  }
  size_t Count() {
    std::lock_guard<std::mutex> guard(lock);
    return batches.size();
  }
};

// A parse error is recorded together with the raw body, and the empty object then returned lets
// the test run on, so its later checks fail too.
QJsonObject ParseBatch(const QByteArray& Body) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(Body, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << Body.toStdString();
  return doc.object();
}

// The batch's members appear in this order, before the events.
void ExpectMemberOrder(const QByteArray& Body) {
  const char* keys[] = {"{\"appid\":", ",\"userid\":", ",\"sessionid\":", ",\"eventcount\":",
                        ",\"os\":",    ",\"cpu\":",    ",\"appver\":",    ",\"events\":["};
  // Starting at -1 lets the first key pass at position 0. A missing key gives -1 as well, which is
  // never greater than the position before it, so absence and wrong order fail the same check.
  qsizetype at = -1;
  for (const char* key : keys) {
    const qsizetype next = Body.indexOf(key);
    EXPECT_GT(next, at) << key;
    at = next;
  }
  EXPECT_TRUE(Body.startsWith("{\"appid\":"));
  EXPECT_TRUE(Body.endsWith("]}"));
}

// An enabled telemetry component that sends into an outbox.
struct Telemetry {
  // Declared before analytics and so destroyed after it: a batch sent while the component is being
  // destroyed still finds its outbox.
  Outbox outbox;
  TDrunAnalytics analytics;
  // The order matters at the end: SetEnabled throws without an application id and stays off
  // without consent, and it may already cache an AppStart event, so id, options, sender and
  // consent handler are all in place before it.
  explicit Telemetry(TAppActivityOptions Options, const QString& Server = QStringLiteral("https://telemetry.example"),
                     int Port = 443) {
    EnsureQtApplication();
    analytics.SetApplicationID(QStringLiteral("DRUN Trade KV (test)"));
    analytics.SetUserID(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    analytics.SetDrunAnalyticsServer(Server);
    analytics.SetServerPort(Port);
    analytics.SetOptions(Options);
    analytics.SetSender(outbox.Sender());
    analytics.OnPrivacyMessage = [] { return true; };
    analytics.SetEnabled(true);
  }
  // Disables (which sends the rest) and returns the only batch sent.
  QJsonObject Finish() {
    // Disabling adds AppExit if that option is set and then flushes. With no batch or more than
    // one, the result is an empty object instead of a read past the vector's end.
    analytics.SetEnabled(false);
    EXPECT_EQ(outbox.Count(), 1u);
    if (outbox.Count() != 1) return {};
    ExpectMemberOrder(outbox.batches[0].body);
    return ParseBatch(outbox.batches[0].body);
  }
};

// Without a scheme the port decides: 443 gives https, while 8080 and 80 give http. A written
// scheme is kept, in lower case. The port is left out only where it is the scheme's default, so
// https with port 80 keeps its ":80".
TEST(DrunAnalytics, URLFollowsTheSchemeAndItsDefaultPort) {
  struct Case { const char* address; int port; const char* url; };
  const Case cases[] = {
      {"telemetry.example", 443, "https://telemetry.example/send"},
      {"telemetry.example", 8080, "http://telemetry.example:8080/send"},
      {"telemetry.example", 80, "http://telemetry.example/send"},
      {"https://telemetry.example", 80, "https://telemetry.example:80/send"},
      {"https://telemetry.example", 443, "https://telemetry.example/send"},
      {"HTTP://127.0.0.1", 80, "http://127.0.0.1/send"},
      {"http://127.0.0.1", 8443, "http://127.0.0.1:8443/send"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TelemetryURL(QString::fromLatin1(c.address), c.port), QString::fromLatin1(c.url)) << c.address;
}

TEST(DrunAnalytics, PlainHttpIsAllowedOnlyToThisMachine) {
  struct Case { const char* url; bool allowed; };
  const Case cases[] = {
      {"https://telemetry.example/send", true},     {"https://telemetry.example:80/send", true},
      {"http://127.0.0.1:8080/send", true},         {"http://localhost/send", true},
      {"http://[::1]:9000/send", true},             {"http://telemetry.example:8080/send", false},
      {"http://127.0.0.1.telemetry.example/send", false}, {"http://10.0.0.1/send", false},
      {"ftp://telemetry.example/send", false},      {"https:///send", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TelemetryURLAllowed(QString::fromLatin1(c.url)), c.allowed) << c.url;
}

TEST(DrunAnalytics, FullCacheSendsOneBatchOrDropsEverythingWithoutAHandler) {
  Outbox outbox;
  rtl::Ref<TDrunAnalyticsCacheManager> cache(new TDrunAnalyticsCacheManager(
      QStringLiteral("app"), QStringLiteral("user"), QStringLiteral("session"), QStringLiteral("t.example"), 443));
  cache->Sender = outbox.Sender();
  // The handler runs inside AddEvent and calls back into the same cache, so PersistData must work
  // while an event is being added.
  cache->SetOnDataCacheFull([&] { cache->PersistData(true); });
  // The default limit is 500 and filling it exactly sends nothing; it is the 501st event that goes
  // over it. That event travels in the same batch, hence 501 events with the indexes 0 to 500.
  for (int i = 0; i < 500; ++i) cache->AddEvent(QStringLiteral("\"event\":\"TrackEvent\""));
  EXPECT_EQ(outbox.Count(), 0u);
  cache->AddEvent(QStringLiteral("\"event\":\"TrackEvent\""));
  ASSERT_EQ(outbox.Count(), 1u);
  EXPECT_EQ(cache->CacheCount(), 0);
  EXPECT_EQ(outbox.batches[0].url, QStringLiteral("https://t.example/send"));
  const QJsonObject batch = ParseBatch(outbox.batches[0].body);
  EXPECT_EQ(batch.value(QStringLiteral("eventcount")).toInt(), 501);
  const QJsonArray events = batch.value(QStringLiteral("events")).toArray();
  ASSERT_EQ(events.size(), 501);
  for (int i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].toObject().value(QStringLiteral("index")).toInt(), i);

  // With no handler the overflow empties the cache without sending, so the outbox still holds just
  // the first batch.
  cache->SetOnDataCacheFull(nullptr);
  for (int i = 0; i < 501; ++i) cache->AddEvent(QStringLiteral("\"event\":\"AppExit\""));
  EXPECT_EQ(cache->CacheCount(), 0);
  EXPECT_EQ(outbox.Count(), 1u);
  // The numbering goes on: events are never numbered twice by one cache.
  cache->AddEvent(QStringLiteral("\"event\":\"AppExit\""));
  // The 501 events sent used the numbers 0 to 500 and the 501 dropped ones 501 to 1001, so the
  // next is 1002.
  EXPECT_EQ(cache->GetEventAtIndex(0), QStringLiteral("{\"index\": 1002, \"event\":\"AppExit\"}"));
  // One event is cached, so 1 is the first index past the end and -1 the first before the start.
  EXPECT_THROW(cache->GetEventAtIndex(1), rtl::Exception);
  EXPECT_THROW(cache->RemoveEventAtIndex(-1), rtl::Exception);
  // A limit not above the count acts at once.
  cache->SetMaxCacheSize(1);
  // One event is cached and the new limit is 1. Unlike AddEvent, which lets the count reach the
  // limit, setting the limit acts on equality too; with no handler the event is dropped.
  EXPECT_EQ(cache->CacheCount(), 0);
}

TEST(DrunAnalytics, EmptyCacheSendsNothing) {
  Outbox outbox;
  rtl::Ref<TDrunAnalyticsCacheManager> cache(new TDrunAnalyticsCacheManager(
      QStringLiteral("app"), QStringLiteral("user"), QStringLiteral("session"), QStringLiteral("t.example"), 443));
  cache->Sender = outbox.Sender();
  // Neither value of the flag makes an empty batch: the sender is not called at all when no event
  // is cached.
  cache->PersistData(false);
  cache->PersistData(true);
  EXPECT_EQ(outbox.Count(), 0u);

  // Nothing cached at shutdown: neither AppStart nor AppExit is wanted.
  Telemetry t({TAppActivity::Custom});
  t.analytics.SetEnabled(false);
  EXPECT_EQ(t.outbox.Count(), 0u);
}

TEST(DrunAnalytics, StartAndExitEventsWithTheEnvironment) {
  Telemetry t({TAppActivity::AppStart, TAppActivity::AppExit});
  // Read before Finish so that the id in the batch is compared with the one the component had
  // while enabled.
  const QString session = t.analytics.SessionID();
  const QJsonObject batch = t.Finish();
  EXPECT_EQ(batch.value(QStringLiteral("appid")).toString(), QStringLiteral("DRUN Trade KV (test)"));
  EXPECT_EQ(batch.value(QStringLiteral("userid")).toString(), QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
  EXPECT_EQ(batch.value(QStringLiteral("sessionid")).toString(), session);
  EXPECT_TRUE(batch.value(QStringLiteral("os")).toString().startsWith(QStringLiteral("UNDEFINED ")));
  EXPECT_EQ(batch.value(QStringLiteral("cpu")).toString(), QString());
  const QByteArray body = t.outbox.batches[0].body;
  // Byte for byte: the blank after the index's colon and before the data.
  EXPECT_TRUE(body.contains("\"events\":[{\"index\": 0, \"event\":\"AppStart\",\"moment\":\"")) << body.toStdString();
  EXPECT_TRUE(body.contains("Z\", \"os\":\"UNDEFINED ")) << body.toStdString();
  EXPECT_TRUE(body.contains("{\"index\": 1, \"event\":\"AppExit\",\"moment\":\"")) << body.toStdString();
  const QJsonArray events = batch.value(QStringLiteral("events")).toArray();
  ASSERT_EQ(events.size(), 2);
  const QString moment = events[1].toObject().value(QStringLiteral("moment")).toString();
  EXPECT_TRUE(QDateTime::fromString(moment, Qt::ISODateWithMs).isValid()) << moment.toStdString();
  // The length of a UTC time with milliseconds, such as 2026-12-17T08:30:15.123Z: 10 for the date,
  // 1 for the T, 12 for the time and 1 for the Z.
  EXPECT_EQ(moment.size(), 24);
  // The session stays, the next activation numbers from 0 again.
  t.analytics.SetEnabled(true);
  // Enabling again caches a new AppStart, which is the event read at index 0 on the next line. Its
  // first 13 characters end with the blank after the comma.
  EXPECT_EQ(t.analytics.SessionID(), session);
  EXPECT_EQ(t.analytics.CacheManager()->GetEventAtIndex(0).left(13), QStringLiteral("{\"index\": 0, "));
}

TEST(DrunAnalytics, CustomEventsCarryOnlyTheMembersGiven) {
  Telemetry t({TAppActivity::Custom});
  t.analytics.TrackEvent(QStringLiteral("Action"));
  t.analytics.TrackEvent(QStringLiteral("Action"), QStringLiteral("actBuy"));
  // In binary floating point this sum is 0.30000000000000004, yet the body must say 0.3, so the
  // value is written with fewer digits than an exact round trip needs.
  t.analytics.TrackEvent(QStringLiteral("Action"), QStringLiteral("actBuy"), QStringLiteral("ORDERS:NewOrder"), 0.1 + 0.2);
  // Text and value depend on an action. With an empty one both are left out and the event is the
  // same as one with a category alone.
  t.analytics.TrackEvent(QStringLiteral("Action"), QString(), QStringLiteral("ignored without an action"), 2);
  // The product overflows to infinity, which JSON cannot express, so the value is written as null
  // and the batch stays parseable.
  t.analytics.TrackEvent(QStringLiteral("Action"), QStringLiteral("actSell"), QStringLiteral("x"), 1e300 * 1e300);
  // An empty category raises while the component is enabled, and the failed call caches nothing:
  // of the six calls, five events reach the batch.
  try {
    t.analytics.TrackEvent(QString(), QStringLiteral("actBuy"));
    ADD_FAILURE() << "no error";
  } catch (const EAppAnalyticsCategoryMissingException& e) {
    EXPECT_EQ(e.Message(), QString::fromLatin1(kCategoryMissing));
  }
  const QJsonObject batch = t.Finish();
  const QByteArray body = t.outbox.batches[0].body;
  EXPECT_TRUE(body.contains("\"category\":\"Action\"}")) << body.toStdString();
  EXPECT_TRUE(body.contains("\"category\":\"Action\",\"action\":\"actBuy\"}"));
  EXPECT_TRUE(body.contains("\"category\":\"Action\",\"action\":\"actBuy\",\"text\":\"ORDERS:NewOrder\",\"value\":0.3}"));
  EXPECT_TRUE(body.contains("\"value\":null}"));
  const QJsonArray events = batch.value(QStringLiteral("events")).toArray();
  ASSERT_EQ(events.size(), 5);
  EXPECT_FALSE(events[3].toObject().contains(QStringLiteral("text")));
  EXPECT_FALSE(events[3].toObject().contains(QStringLiteral("value")));

  // Disabled: nothing happens, not even the error.
  t.analytics.TrackEvent(QString());
}

TEST(DrunAnalytics, ExceptionsAreValidJsonWithTheirNumbersMasked) {
  Telemetry t({TAppActivity::Exception});
  // The quote, line break, tab and backslash must be escaped in the body and come back unchanged
  // from the parser. Each run of digits becomes one #, so 12.5 turns into #.# and the eight-digit
  // account number into a single #.
  const rtl::EConvertError error(QStringLiteral("'12.5\"\n\tx\\' is not a valid price for account 40817810"));
  // Recorded through the shared manager, not through t: the component receives it because enabling
  // made it a listener.
  AnalyticsManager().RecordException(error);
  AnalyticsManager().RecordException(std::runtime_error(std::string(300, 'a')));
  // An Exception activity without an exception object adds no event, which is why just two are
  // expected.
  AnalyticsManager().RecordActivity(TAppActivity::Exception);
  const QJsonObject batch = t.Finish();
  const QJsonArray events = batch.value(QStringLiteral("events")).toArray();
  ASSERT_EQ(events.size(), 2);
  EXPECT_EQ(events[0].toObject().value(QStringLiteral("event")).toString(), QStringLiteral("AppCrash"));
  EXPECT_EQ(events[0].toObject().value(QStringLiteral("classname")).toString(), QStringLiteral("EConvertError"));
  EXPECT_EQ(events[0].toObject().value(QStringLiteral("text")).toString(),
            QStringLiteral("'#.#\"\n\tx\\' is not a valid price for account #"));
  EXPECT_EQ(events[1].toObject().value(QStringLiteral("classname")).toString(), QStringLiteral("runtime_error"));
  // The text of 300 letters is cut to 120.
  EXPECT_EQ(events[1].toObject().value(QStringLiteral("text")).toString().size(), 120);
}

// The comparison is with the last window reported, not the last one activated. First
// QObject/fmMain is reported; QObject/fmOrders shares its class and is skipped. QTimer/fmMain is
// skipped too because its name equals the reported fmMain, although both parts differ from the
// skipped fmOrders. QTimer/fmTrades then differs from QObject/fmMain in both parts and is reported
// with that pair as its predecessor.
TEST(DrunAnalytics, WindowsAreReportedOnlyWhenClassAndNameBothChange) {
  Telemetry t({TAppActivity::WindowActivated, TAppActivity::ControlFocused});
  QObject main, sameClass, sameName;
  QTimer other;
  main.setObjectName(QStringLiteral("fmMain"));
  sameClass.setObjectName(QStringLiteral("fmOrders"));
  sameName.setObjectName(QStringLiteral("fmMain"));
  auto* sameNameTimer = new QTimer(&main);
  sameNameTimer->setObjectName(QStringLiteral("fmMain"));
  other.setObjectName(QStringLiteral("fmTrades"));
  // The activations go through Qt's own event delivery and no test code records them, so this also
  // covers how the component notices them.
  QEvent activate(QEvent::WindowActivate);
  for (QObject* window : {static_cast<QObject*>(&main), &sameClass, static_cast<QObject*>(sameNameTimer),
                          static_cast<QObject*>(&other)})
    QCoreApplication::sendEvent(window, &activate);
  // Focus keeps its own previous control.
  AnalyticsManager().RecordActivity(TAppActivity::ControlFocused, &main);
  // A null control adds nothing, leaving two window events and one focus event.
  AnalyticsManager().RecordActivity(TAppActivity::ControlFocused, nullptr);

  const QJsonObject batch = t.Finish();
  const QJsonArray events = batch.value(QStringLiteral("events")).toArray();
  ASSERT_EQ(events.size(), 3);
  const QByteArray body = t.outbox.batches[0].body;
  EXPECT_TRUE(body.contains("\"event\":\"FormActivate\",\"moment\":"));
  EXPECT_TRUE(body.contains("\"classname\":\"QObject\",\"name\":\"fmMain\",\"prevclass\":null,\"prevname\":null}"));
  EXPECT_TRUE(body.contains("\"classname\":\"QTimer\",\"name\":\"fmTrades\",\"prevclass\":\"QObject\",\"prevname\":\"fmMain\"}"));
  EXPECT_EQ(events[2].toObject().value(QStringLiteral("event")).toString(), QStringLiteral("ControlFocus"));
  // Null although windows were reported before: the focus event does not take the last window as
  // its predecessor.
  EXPECT_TRUE(events[2].toObject().value(QStringLiteral("prevclass")).isNull());
}

TEST(DrunAnalytics, EnablingNeedsAnApplicationIdAndConsent) {
  EnsureQtApplication();
  TDrunAnalytics analytics;
  // Never the network: the events of this test go nowhere.
  analytics.SetSender([](const QString&, const QByteArray&, const QString&, int) {});
  analytics.OnPrivacyMessage = [] { return true; };
  // Consent alone is not enough: the missing application id raises, and the component must stay
  // disabled afterwards.
  EXPECT_THROW(analytics.SetEnabled(true), EAnalyticsInitializationError);
  EXPECT_FALSE(analytics.Enabled());
  analytics.SetApplicationID(QStringLiteral("app"));
  // A refusal is no error; SetEnabled returns with the component still off. Having no handler at
  // all counts as a refusal too.
  analytics.OnPrivacyMessage = [] { return false; };
  analytics.SetEnabled(true);
  EXPECT_FALSE(analytics.Enabled());
  analytics.OnPrivacyMessage = nullptr;
  analytics.SetEnabled(true);
  EXPECT_FALSE(analytics.Enabled());
  // The failed attempts must not leave a listener behind. The count belongs to the shared manager,
  // so this also needs the components of earlier tests to be gone.
  EXPECT_EQ(AnalyticsManager().ListenerCount(), 0);
  analytics.OnPrivacyMessage = [] { return true; };
  analytics.SetEnabled(true);
  EXPECT_TRUE(analytics.Enabled());
  // An empty user id becomes a new GUID text.
  EXPECT_EQ(analytics.UserID().size(), 38);
  EXPECT_EQ(AnalyticsManager().ListenerCount(), 1);
}

TEST(DrunAnalytics, MainWindowTurnsItOnOnlyInATestBuildWithTheOption) {
  EnsureQtApplication();
  settings_test::SettingsSandbox box;
  struct Case { bool testBuild, option, enabled; };
  const Case cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
  for (const auto& c : cases) {
    // The presence of version.dat in the program directory marks a test build; here it is empty.
    // It is written before the manager is made and removed at the end of each round, so no case
    // inherits it from the one before.
    if (c.testBuild) settings_test::WriteFile(box.Program() + "version.dat", "");
    auto manager = box.MakeManager();
    manager->Globals()->SetAnalyticsEnabled(c.option);
    Outbox outbox;
    TDrunAnalytics analytics;
    // Set before ConfigureDrunAnalytics because that call may enable the component, and its events
    // must go to the outbox.
    analytics.SetSender(outbox.Sender());
    ConfigureDrunAnalytics(analytics, *manager);
    EXPECT_EQ(analytics.Enabled(), c.enabled) << c.testBuild << c.option;
    EXPECT_EQ(analytics.ApplicationID(), manager->GetApplicationID());
    EXPECT_EQ(analytics.UserID(), manager->Globals()->AnalyticsID());
    EXPECT_TRUE(analytics.Options().Contains(TAppActivity::Custom));
    EXPECT_FALSE(analytics.Options().Contains(TAppActivity::ControlFocused));
    analytics.SetEnabled(false);
    // Sent only if the component was on: the enabled case flushes one batch, the others have
    // nothing to send.
    EXPECT_EQ(outbox.Count(), c.enabled ? 1u : 0u);
    QFile::remove(box.Program() + "version.dat");
  }
  settings_test::TestManager reset(true);
}

TEST(DrunAnalytics, MissingHttpLibraryLoadsNothing) {
  // A library that cannot be found gives a null result and no exception.
  EXPECT_EQ(THttpLibrary::Load({QStringLiteral("libcurl-not-installed.so.9")}), nullptr);
}

// ---- a real POST to a server of our own on this machine -------------------------------

// Listens on 127.0.0.1; with Answer it accepts one request, records it and
// replies 200, otherwise it never accepts (the kernel still completes the
// connection, so a client waits for a reply that never comes).
class LoopbackServer {
public:
  explicit LoopbackServer(bool Answer) {
    // The port in the zeroed address stays 0, so the system picks a free one and getsockname reads
    // it back. The thread starts after listen, so a client can connect as soon as the constructor
    // returns.
    fSocket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fSocket, 4);
    socklen_t size = sizeof address;
    getsockname(fSocket, reinterpret_cast<sockaddr*>(&address), &size);
    fPort = ntohs(address.sin_port);
    if (Answer) fThread = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    // Join comes before close because Serve still uses the listening socket. The wait ends even if
    // no client comes, since the poll for a connection gives up after 10 seconds.
    if (fThread.joinable()) fThread.join();
    close(fSocket);
  }
  int Port() const { return fPort; }
  // The request's head (request line and headers) and its body.
  std::string Head() {
    // The join makes fHead and fBody complete and readable without a lock. Whichever of Head and
    // Body is called second finds the thread already joined. Call them after the request was made,
    // or they wait for Serve to time out.
    if (fThread.joinable()) fThread.join();
    return fHead;
  }
  std::string Body() {
    if (fThread.joinable()) fThread.join();
    return fBody;
  }

private:
  void Serve() {
    pollfd waiting{fSocket, POLLIN, 0};
    if (poll(&waiting, 1, 10000) <= 0) return;
    const int client = accept(fSocket, nullptr, nullptr);
    if (client < 0) return;
    std::string data;
    char buffer[4096];
    size_t headEnd = std::string::npos;
    size_t length = 0;
    // One read may bring part of the head or head and body together, so the data is gathered until
    // the blank line has been seen and as many body bytes as Content-Length announces have come. A
    // quiet or closed connection ends the loop early.
    for (;;) {
      pollfd readable{client, POLLIN, 0};
      if (poll(&readable, 1, 10000) <= 0) break;
      const ssize_t n = read(client, buffer, sizeof buffer);
      if (n <= 0) break;
      data.append(buffer, size_t(n));
      if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
        // Only a match before the end of the head counts, so the same words in the body are not
        // taken for the header. The 16 is the length of the searched text, and stoul stops at the
        // line end after the digits.
        const size_t at = data.find("Content-Length: ");
        if (at != std::string::npos && at < headEnd) length = std::stoul(data.substr(at + 16));
      }
      // The 4 is the blank line's two line breaks: a head of 200 bytes with a body of 50 is
      // complete at 254.
      if (headEnd != std::string::npos && data.size() >= headEnd + 4 + length) break;
    }
    if (headEnd != std::string::npos) {
      fHead = data.substr(0, headEnd);
      fBody = data.substr(headEnd + 4);
    }
    // A Content-Length of 0 tells the client that the reply ends with the headers. The size is
    // passed less 1 to keep the array's terminating zero off the wire.
    const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!write(client, reply, sizeof reply - 1);
    close(client);
  }

  int fSocket = -1;
  int fPort = 0;
  std::thread fThread;
  std::string fHead, fBody;
};

TEST(DrunAnalytics, ShutdownPostsTheBatchToTheServer) {
  if (!THttpLibrary::Default()) GTEST_SKIP() << "libcurl is not installed";
  EnsureQtApplication();
  LoopbackServer server(true);
  TDrunAnalytics analytics;
  analytics.SetApplicationID(QStringLiteral("DRUN Trade KV (test)"));
  analytics.SetDrunAnalyticsServer(QStringLiteral("http://127.0.0.1"));
  // The URL carries this port explicitly, as it is not the default of http.
  analytics.SetServerPort(server.Port());
  analytics.SetCertificate(QStringLiteral("5f0c2a4e-1b7d-4c3e-9a8f-0d6e2b1c7a94"));
  analytics.SetOptions({TAppActivity::AppStart, TAppActivity::AppExit, TAppActivity::Custom});
  analytics.OnPrivacyMessage = [] { return true; };
  analytics.SetEnabled(true);
  // Quotes and a line break in the text show that escaping survives the way through the network;
  // the next call does the same for characters outside ASCII.
  analytics.TrackEvent(QStringLiteral("Action"), QStringLiteral("actBuy"), QStringLiteral("say \"hi\"\r\n"), 1.5);
  analytics.TrackEvent(QStringLiteral("Action"), QString::fromUtf8("\xD0\x9A\xD1\x83\xD0\xBF\xD0\xB8\xD1\x82\xD1\x8C"));
  analytics.SetEnabled(false);

  // Waits for the server thread, so the request is fully recorded before the checks begin.
  const std::string head = server.Head();
  const std::string body = server.Body();
  EXPECT_EQ(head.substr(0, head.find("\r\n")), "POST /send HTTP/1.1");
  // The leading line break ties each match to the start of a header line. The token has none after
  // it because the recorded head stops before its final line break, and this may be the last
  // header.
  const size_t type = head.find("\r\nContent-Type: application/json; charset=UTF8\r\n");
  const size_t token = head.find("\r\nX-Telemetry-Certificate: 5f0c2a4e-1b7d-4c3e-9a8f-0d6e2b1c7a94");
  ASSERT_NE(type, std::string::npos) << head;
  ASSERT_NE(token, std::string::npos) << head;
  EXPECT_LT(type, token);
  // libcurl can add "Expect: 100-continue" to a POST and then wait for an interim reply, which
  // LoopbackServer does not send.
  EXPECT_EQ(head.find("Expect:"), std::string::npos);

  const QByteArray bytes = QByteArray::fromStdString(body);
  ExpectMemberOrder(bytes);
  const QJsonObject batch = ParseBatch(bytes);
  // AppStart, the two custom events and AppExit.
  EXPECT_EQ(batch.value(QStringLiteral("eventcount")).toInt(), 4);
  const QJsonArray events = batch.value(QStringLiteral("events")).toArray();
  ASSERT_EQ(events.size(), 4);
  for (int i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].toObject().value(QStringLiteral("index")).toInt(), i);
  EXPECT_EQ(events[1].toObject().value(QStringLiteral("text")).toString(), QStringLiteral("say \"hi\"\r\n"));
  EXPECT_EQ(events[2].toObject().value(QStringLiteral("action")).toString(),
            QString::fromUtf8("\xD0\x9A\xD1\x83\xD0\xBF\xD0\xB8\xD1\x82\xD1\x8C"));

  // Python's own reader agrees, key order included.
  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  // Python is optional: without it the test ends here with the checks above.
  if (python.isEmpty()) return;
  QProcess process;
  process.start(python, {QStringLiteral("-c"), QStringLiteral(
      "import json,sys\n"
      "b=json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
      "assert b['eventcount']==len(b['events'])\n"
      "assert [e['index'] for e in b['events']]==list(range(len(b['events'])))\n"
      "print(','.join(b.keys()))\n")});
  process.write(bytes);
  // The script reads its input to the end, so it would not finish without this.
  process.closeWriteChannel();
  ASSERT_TRUE(process.waitForFinished(20000));
  // A failed assert in the script ends it with a nonzero code and its message on standard error.
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  EXPECT_EQ(process.readAllStandardOutput().trimmed(), QByteArray("appid,userid,sessionid,eventcount,os,cpu,appver,events"));
}

// A listening socket that never answers uses up the whole timeout, while a closed port is normally
// refused at once. Both must let SetEnabled(false) return, since a shutdown waits for it.
TEST(DrunAnalytics, ShutdownEndsWithinTheTimeoutWhenTheServerIsGone) {
  if (!THttpLibrary::Default()) GTEST_SKIP() << "libcurl is not installed";
  EnsureQtApplication();
  for (bool listening : {true, false}) {
    std::unique_ptr<LoopbackServer> silent(new LoopbackServer(false));
    // Read while the server exists, because the second round destroys it to leave the port closed.
    const int port = silent->Port();
    if (!listening) silent.reset();  // nobody at the port any more
    TDrunAnalytics analytics;
    analytics.SetApplicationID(QStringLiteral("app"));
    analytics.SetDrunAnalyticsServer(QStringLiteral("http://127.0.0.1"));
    analytics.SetServerPort(port);
    analytics.SetSyncTimeoutMs(700);
    analytics.SetOptions({TAppActivity::AppStart, TAppActivity::AppExit});
    analytics.OnPrivacyMessage = [] { return true; };
    analytics.SetEnabled(true);
    QElapsedTimer clock;
    clock.start();
    analytics.SetEnabled(false);
    // The 1500 ms on top of the 700 ms timeout are slack for a slow machine.
    EXPECT_LT(clock.elapsed(), 700 + 1500) << (listening ? "silent server" : "no server");
    // A batch that could not be delivered must not keep the component registered.
    EXPECT_EQ(AnalyticsManager().ListenerCount(), 0);
  }
}

}  // namespace
