#include "rtl/exceptions.h"

#include "rtl/format.h"

namespace rtl {

const char* Exception::what() const noexcept {
  if (utf8_.empty()) {
    try {
      utf8_ = message_.toStdString();
    } catch (...) {
      return "exception";
    }
  }
  return utf8_.c_str();
}

void RaiseAssertion(const char* file, int line, const QString& text) {
  // Only the file's own name: the message must not depend on where the tree was built.
  const char* name = file;
  for (const char* p = file; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  throw EAssertionFailed(Format("%s (%s, line %d)", text, QString::fromUtf8(name), line));
}

void RaiseListIndexError(qint64 index) { throw EListError(Format(kListIndexError, index)); }

}  // namespace rtl
