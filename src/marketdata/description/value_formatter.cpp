/*
 * Passes a formatting call on to a stored event, which may change the text in place; an empty
 * event leaves it as it came.
 */
#include "marketdata/description/value_formatter.h"

namespace marketdata {

void TValueFormatter::FormatValue(TZarelMessage* Message, TZarelField* Field, const rtl::Variant& Value, int Decimals,
                                  const table::TVyxParams* Params, QString& Text) {
  if (fOnFormat) fOnFormat(Message, Field, Value, Decimals, Params, Text);
}

rtl::Ref<IValueFormatter> CreateValueFormatter(TFormatValueEvent Event) {
  return rtl::Ref<IValueFormatter>(new TValueFormatter(std::move(Event)));
}

}  // namespace marketdata
