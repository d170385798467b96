#include "rtl/exceptions.h"

#include "rtl/format.h"

namespace rtl {

const char* Exception::what() const noexcept {
  if (fUtf8.empty()) {
    try {
      fUtf8 = fMessage.toStdString();
    } catch (...) {
      // what() may not raise: a message that cannot be converted reads as this.
      return "exception";
    }
  }
  return fUtf8.c_str();
}

void RaiseAssertion(const char* File, int Line, const QString& Text) {
  // Only the file's own name: the message must not depend on where the tree was built.
  const char* name = File;
  for (const char* p = File; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  throw EAssertionFailed(Format("%s (%s, line %d)", Text, QString::fromUtf8(name), Line));
}

void RaiseListIndexError(qint64 Index) { throw EListError(Format(kListIndexError, Index)); }

}  // namespace rtl
