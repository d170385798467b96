/*
 * Binds libcurl at run time and sends blocking POST requests through the function pointers it
 * finds. Load opens a library, fills a TApi table and remembers the result under a mutex; Default
 * settles once on one library for the process. Post checks the headers, sets up its own handle and
 * header list, performs the transfer and releases both. HttpPost joins Default and Post for
 * callers that need no choice of library.
 */
#include "foundation/telemetry/http_client.h"

#include <dlfcn.h>

#include <QHash>
#include <cstdint>
#include <mutex>

namespace foundation {

namespace {

// The few parts of libcurl's stable binary interface that a POST needs; the
// numbers are the library's documented option and information codes.
using CURL = void;
struct curl_slist;
using CURLcode = int;

constexpr long kGlobalDefault = 3;  // CURL_GLOBAL_SSL | CURL_GLOBAL_WIN32
constexpr int kOptNoSignal = 99;
constexpr int kOptUrl = 10002;
constexpr int kOptPost = 47;
constexpr int kOptPostFields = 10015;
constexpr int kOptPostFieldSizeLarge = 30120;
constexpr int kOptHttpHeader = 10023;
constexpr int kOptTimeoutMs = 155;
constexpr int kOptConnectTimeoutMs = 156;
constexpr int kOptSslVerifyPeer = 64;
constexpr int kOptSslVerifyHost = 81;
constexpr int kOptFollowLocation = 52;
constexpr int kOptProtocols = 181;
constexpr int kOptRedirProtocols = 182;
constexpr int kOptWriteFunction = 20011;
constexpr int kOptNoProxy = 10177;
constexpr long kProtoHttpAndHttps = 1 | 2;
constexpr int kInfoResponseCode = 0x200000 + 2;

// libcurl takes a returned count other than the one offered as a write error, so the full size is
// reported though nothing is kept. Without a callback the reply would go to standard output.
size_t DiscardReply(char*, size_t Size, size_t Count, void*) { return Size * Count; }

bool HasControlCharacter(const QByteArray& Text) {
  // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be negative,
  // count as below 0x20 and be refused.
  for (char c : Text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
  return false;
}

}  // namespace

// easy_setopt and easy_getinfo are variadic, so each argument must already have the width libcurl
// reads, hence the 1L and int64_t at the calls.
struct THttpLibrary::TApi {
  CURLcode (*global_init)(long);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL*, int, ...);
  CURLcode (*easy_perform)(CURL*);
  CURLcode (*easy_getinfo)(CURL*, int, ...);
  void (*easy_cleanup)(CURL*);
  const char* (*easy_strerror)(CURLcode);
  curl_slist* (*slist_append)(curl_slist*, const char*);
  void (*slist_free_all)(curl_slist*);
};

const THttpLibrary* THttpLibrary::Load(const QStringList& FileNames) {
  static std::mutex lock;
  // One library object per file name for the life of the process.
  static QHash<QString, const THttpLibrary*> loaded;
  std::lock_guard<std::mutex> guard(lock);
  for (const QString& name : FileNames) {
    // Only libraries that passed the checks below are stored, so a name that failed earlier is
    // tried afresh.
    if (const THttpLibrary* known = loaded.value(name)) return known;
    void* handle = dlopen(name.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) continue;
    auto* api = new TApi;
    bool complete = true;
    auto bind = [&](auto& Function, const char* Symbol) {
      Function = reinterpret_cast<std::remove_reference_t<decltype(Function)>>(dlsym(handle, Symbol));
      complete = complete && Function != nullptr;
    };
    bind(api->global_init, "curl_global_init");
    bind(api->easy_init, "curl_easy_init");
    bind(api->easy_setopt, "curl_easy_setopt");
    bind(api->easy_perform, "curl_easy_perform");
    bind(api->easy_getinfo, "curl_easy_getinfo");
    bind(api->easy_cleanup, "curl_easy_cleanup");
    bind(api->easy_strerror, "curl_easy_strerror");
    bind(api->slist_append, "curl_slist_append");
    bind(api->slist_free_all, "curl_slist_free_all");
    if (!complete || api->global_init(kGlobalDefault) != 0) {
      delete api;
      dlclose(handle);
      continue;
    }
    const auto* library = new THttpLibrary(api);
    loaded.insert(name, library);
    return library;
  }
  return nullptr;
}

const THttpLibrary* THttpLibrary::Default() {
  // The static keeps a nullptr as well: if no library is found at the first call, later calls do
  // not search again.
  static const THttpLibrary* const library =
      Load({QStringLiteral("libcurl.so.4"), QStringLiteral("libcurl.so"), QStringLiteral("libcurl-gnutls.so.4")});
  return library;
}

THttpResult THttpLibrary::Post(const QString& Url, const QByteArray& Body, const QList<THttpHeader>& Headers,
                               int TimeoutMs) const {
  THttpResult result;
  // A line break inside a name or value would start a further header line. Checking first also
  // means no handle has to be freed on refusal.
  for (const THttpHeader& h : Headers)
    if (h.Name.isEmpty() || HasControlCharacter(h.Name) || HasControlCharacter(h.Value)) {
      result.Error = QStringLiteral("Invalid HTTP header");
      return result;
    }
  CURL* curl = fApi->easy_init();
  if (!curl) {
    result.Error = QStringLiteral("Cannot start an HTTP request");
    return result;
  }
  curl_slist* list = nullptr;
  for (const THttpHeader& h : Headers) list = fApi->slist_append(list, (h.Name + ": " + h.Value).constData());
  // Without this the library asks the server to confirm larger bodies first.
  list = fApi->slist_append(list, "Expect:");

  const QByteArray url = Url.toUtf8();
  // libcurl reads an overall timeout of 0 as no limit, so 0 or -5 becomes 1 millisecond.
  const long timeout = TimeoutMs > 0 ? long(TimeoutMs) : 1L;
  fApi->easy_setopt(curl, kOptUrl, url.constData());
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  fApi->easy_setopt(curl, kOptNoSignal, 1L);
  fApi->easy_setopt(curl, kOptProtocols, kProtoHttpAndHttps);
  fApi->easy_setopt(curl, kOptRedirProtocols, kProtoHttpAndHttps);
  fApi->easy_setopt(curl, kOptFollowLocation, 0L);
  fApi->easy_setopt(curl, kOptSslVerifyPeer, 1L);
  fApi->easy_setopt(curl, kOptSslVerifyHost, 2L);
  // A proxy from the environment is never asked for the machine itself.
  fApi->easy_setopt(curl, kOptNoProxy, "localhost,127.0.0.1,::1");
  fApi->easy_setopt(curl, kOptTimeoutMs, timeout);
  fApi->easy_setopt(curl, kOptConnectTimeoutMs, timeout);
  fApi->easy_setopt(curl, kOptPost, 1L);
  // libcurl keeps only the pointer to the body, which must therefore stay unchanged until
  // easy_perform returns. The explicit size lets a body contain zero bytes.
  fApi->easy_setopt(curl, kOptPostFields, Body.constData());
  fApi->easy_setopt(curl, kOptPostFieldSizeLarge, int64_t(Body.size()));
  fApi->easy_setopt(curl, kOptHttpHeader, list);
  fApi->easy_setopt(curl, kOptWriteFunction, &DiscardReply);

  const CURLcode code = fApi->easy_perform(curl);
  // Zero means the exchange was completed, whatever the server answered: a reply of 500 still
  // gives Done with Status 500.
  if (code == 0) {
    result.Done = true;
    fApi->easy_getinfo(curl, kInfoResponseCode, &result.Status);
  } else {
    result.Error = QString::fromUtf8(fApi->easy_strerror(code));
  }
  fApi->easy_cleanup(curl);
  // The handle refers to the list without owning it, so the list is freed last.
  fApi->slist_free_all(list);
  return result;
}

THttpResult HttpPost(const QString& Url, const QByteArray& Body, const QList<THttpHeader>& Headers, int TimeoutMs) {
  if (const THttpLibrary* library = THttpLibrary::Default()) return library->Post(Url, Body, Headers, TimeoutMs);
  THttpResult result;
  result.Error = QStringLiteral("The HTTP library (libcurl) is not available");
  return result;
}

}  // namespace foundation
