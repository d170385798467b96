// A parameter set kept as text comes back from settings files that other
// programs and crashes may have mangled: any text must either fill the set or
// leave it empty, and whatever it fills must write and read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "table/params.h"
#include "table/xml_filters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
  table::TVyxParams params;
  table::ParamsFromXmlText(text, &params);
  const QString written = table::ParamsToXmlText(&params);
  table::TVyxParams again;
  QString error;
  table::ParamsFromXmlText(written, &again, &error);
  if (!error.isEmpty() || again.Count() != params.Count()) abort();  // what we wrote must read back
  if (table::ParamsToXmlText(&again) != written) abort();
  return 0;
}
