// Fixed-point text from untrusted input (entry fields, settings, imported
// files): parsing must never crash, and every number it accepts must format
// and parse back to the same mantissa and scale.
#include "table/fixed/fixed.h"
#include "table/fixed/fixed_text.h"

#include "rtl/format_settings.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte picks the separators and the output form; the rest is the text.
  const uint8_t control = data[0];
  rtl::TFormatSettings settings = rtl::TFormatSettings::Invariant();
  if (control & 1) {
    settings.DecimalSeparator = u',';
    settings.ThousandSeparator = (control & 2) ? u'.' : u' ';
  }
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  table::TFixed value;
  if (!table::TryStrToFixed(text, value, settings)) return 0;

  const QString plain = table::FixedToStrFS(value, settings);
  if (!plain.isEmpty()) {
    table::TFixed back;
    if (!table::TryStrToFixed(plain, back, settings) || back.Value != value.Value || back.Scale != value.Scale) std::abort();
  }
  const QString grouped = table::FixedToStrF(value, settings, true, static_cast<int>(control >> 2) - 1);
  if (grouped.size() > table::kFixedTextLimit) std::abort();
  return 0;
}
