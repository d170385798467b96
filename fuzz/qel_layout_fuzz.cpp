// The legacy layout file "compatibility.xml" lies in the program's folder where
// anyone may have edited it: the lookup must take any bytes, answer "no layout"
// for what it cannot use, and hand out only layouts that hold what the
// exporters rely on (as many fields as counted, each with a name, a type, an
// expression and a length of 1 to 255).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "foundation/export/legacy_export.h"

namespace {

void Check(foundation::PQelTableMapping Mapping) {
  if (!Mapping) return;
  if (Mapping->FieldCount <= 0 || size_t(Mapping->FieldCount) != Mapping->FieldMap.size()) std::abort();
  for (const foundation::TQelFieldMapping& field : Mapping->FieldMap)
    if (field.FieldName.isEmpty() || field.FieldName.size() > 11 || field.FieldType.isNull() ||
        field.Expression.isEmpty() || field.FieldLen == 0)
      std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QByteArray bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
  Check(foundation::FindQelTableMappingIn(bytes, QStringLiteral("Orders"), QStringLiteral("3.20")));
  Check(foundation::FindQelTableMappingIn(bytes, QStringLiteral("A"), QStringLiteral("1")));
  return 0;
}
