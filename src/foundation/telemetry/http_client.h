// HTTP requests through libcurl, loaded at run time: the program runs where
// libcurl is missing, and a request then fails with an error instead.
// Only http and https are spoken, redirects are not followed, and a server's
// certificate and host name are checked in the standard way.
// Any thread may post; each request has its own handle.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace foundation {

struct THttpHeader {
  QByteArray Name;
  QByteArray Value;
};

struct THttpResult {
  bool Done = false;   // the request went out and a reply came back
  long Status = 0;     // the reply's status code
  QString Error;       // why it failed, when it did
};

class THttpLibrary {
public:
  // The library loaded from the first of the file names that loads and
  // offers every function used; nullptr when none does. A loaded library is
  // never unloaded: requests on other threads may still use it.
  static const THttpLibrary* Load(const QStringList& FileNames);
  // libcurl under its usual names, loaded on first use.
  static const THttpLibrary* Default();

  // Posts Body with the headers in their order. TimeoutMs bounds the whole
  // request, connecting included. A header whose name or value holds a
  // control character is refused before anything is sent.
  THttpResult Post(const QString& Url, const QByteArray& Body, const QList<THttpHeader>& Headers,
                   int TimeoutMs) const;

  struct TApi;

private:
  explicit THttpLibrary(const TApi* Api) : fApi(Api) {}
  const TApi* fApi;
};

// Post through the default library; an error result when it is missing.
THttpResult HttpPost(const QString& Url, const QByteArray& Body, const QList<THttpHeader>& Headers, int TimeoutMs);

}  // namespace foundation
