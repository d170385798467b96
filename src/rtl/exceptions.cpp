#include "rtl/exceptions.h"

#include "rtl/format.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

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

QString ExceptionMessage(const std::exception& E) {
  if (const auto* own = dynamic_cast<const Exception*>(&E)) return own->Message();
  return QString::fromUtf8(E.what());
}

QString TypeName(const std::type_info& Type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status),
                                               std::free);
  const QString name = QString::fromUtf8(status == 0 && plain ? plain.get() : Type.name());
  const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
  return scope >= 0 ? name.mid(scope + 2) : name;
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
