// The exception of the trading-system layers: a message and the name of the
// operation that raised it ("TZarelList.Add"), which the connection shows
// beside the message. EDeveloperError marks a fault of the program itself.
#pragma once

#include <QString>
#include <initializer_list>

#include "rtl/exceptions.h"
#include "rtl/format.h"

namespace marketdata {

class EZynError : public rtl::Exception {
public:
  EZynError(QString AMsg, QString ASource) : rtl::Exception(std::move(AMsg)), fSource(std::move(ASource)) {}
  // Msg is our own pattern; outside text only ever arrives among Args.
  static EZynError CreateFmt(const QString& Msg, std::initializer_list<rtl::FormatArg> Args, const QString& ASource);

  const QString& Source() const { return fSource; }

private:
  QString fSource;
};

class EDeveloperError : public EZynError {
public:
  using EZynError::EZynError;
};

[[noreturn]] void RaiseZynErrorList(const QString& Source, const QString& Pattern,
                                    std::initializer_list<rtl::FormatArg> Args);

// Raises EZynError with the pattern formatted with Args and the given source.
template <class... A>
[[noreturn]] void RaiseZynError(const QString& Source, const char* Pattern, const A&... Args) {
  RaiseZynErrorList(Source, QString::fromUtf8(Pattern), {rtl::FormatArg(Args)...});
}

}  // namespace marketdata
