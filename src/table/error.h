// The table library's exception and its catalogue of error identifiers, and
// the progress indicator through which long table operations report.
// Code raises by identifier (RaiseVyxError("UniqueViolated")); callers catch EVyxError.
#pragma once

#include "rtl/exceptions.h"
#include "rtl/format.h"

#include <QString>

class QObject;

namespace table {

VYX_DECLARE_EXCEPTION(EVyxError, rtl::Exception)

// The message of an identifier, looked up without case; an identifier that is
// not in the catalogue is its own message.
QString GetVyxErrorText(const QString& Ident);
// Raising checks the identifier: one not in the catalogue raises
// rtl::EAssertionFailed instead of the error.
[[noreturn]] void RaiseVyxError(const QString& Ident);
[[noreturn]] void RaiseVyxErrorFmtList(const QString& Ident, std::initializer_list<rtl::FormatArg> Args);

// The message of the identifier formatted with Args (for "%s" placeholders).
template <class... A>
[[noreturn]] void RaiseVyxErrorFmt(const QString& Ident, const A&... Args) {
  RaiseVyxErrorFmtList(Ident, {rtl::FormatArg(Args)...});
}

enum TIndicatorCounterStyle { icsNone, icsValue, icsPercent };

// Implemented by the application's status bar. Callers make one Start, any
// number of Range and Step calls, then one Stop; without an indicator they
// report nothing.
class IProgressIndicator {
public:
  static constexpr const char* kGuid = "{554D02BA-4971-4627-B665-895574A937B3}";

  virtual void Start(const QString& Status, int Count, TIndicatorCounterStyle Style) = 0;
  virtual void Range(int Count) = 0;
  virtual void Step(int Delta) = 0;
  virtual void Stop() = 0;

protected:
  virtual ~IProgressIndicator() = default;
};

// The first of Component and its owners, nearest first, that offers the
// indicator; nullptr when none does or Component is nullptr. Borrowed.
IProgressIndicator* FindProgressIndicator(QObject* Component);

}  // namespace table
