// The short text maker the edition's tests write their literals with.
#pragma once

#include <QString>

namespace edition::test {

inline QString S(const char* Text) { return QString::fromUtf8(Text); }

}  // namespace edition::test
