/*
 * Builds and throws the layer's formatted error: the pattern and its arguments become the message
 * before the exception exists, and the source travels beside it.
 */
#include "marketdata/library/zyn_error.h"

namespace marketdata {

EZynError EZynError::CreateFmt(const QString& Msg, std::initializer_list<rtl::FormatArg> Args,
                               const QString& ASource) {
  // Only Msg is read as a pattern; a percent sign inside ASource stays plain text.
  return EZynError(rtl::FormatList(Msg, Args), ASource);
}

void RaiseZynErrorList(const QString& Source, const QString& Pattern, std::initializer_list<rtl::FormatArg> Args) {
  throw EZynError::CreateFmt(Pattern, Args, Source);
}

}  // namespace marketdata
