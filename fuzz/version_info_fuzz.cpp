// Arbitrary bytes as version data: every query either answers or raises the
// reader's errors, never reads outside the bytes.
#include "foundation/telemetry/version_info.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  auto info = foundation::TFileVersionInfo::FromBytes(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
  const QString locales[] = {QStringLiteral("en"), QStringLiteral("ru"), QStringLiteral("uk"), QStringLiteral("de")};
  try {
    info->GetStringFileInfo(foundation::viProductName);
  } catch (const rtl::Exception&) {
  }
  for (int kind = foundation::viComments; kind <= foundation::viBuildTime; ++kind)
    for (const QString& locale : locales)
      info->GetStringFileInfo(foundation::TVerInfoData(kind), QStringLiteral("Build"), &locale);
  return 0;
}
