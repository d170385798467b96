// Value formatters: hooks that may rewrite the text of a transaction's
// parameter after the field has formatted it. The edition attaches them to
// named transactions (TZarelMessage::ValueFormatters); the parameter string
// calls them in list order.
#pragma once

#include <QString>
#include <functional>

#include "marketdata/description/message.h"
#include "rtl/ref.h"

namespace marketdata {

using TFormatValueEvent = std::function<void(TZarelMessage* Sender, TZarelField* Field, const rtl::Variant& Value,
                                             int Decimals, const table::TVyxParams* aParams, QString& Text)>;

// Calls its event, when it has one; otherwise leaves the text as it is.
class TValueFormatter : public rtl::RefCounted, public IValueFormatter {
public:
  explicit TValueFormatter(TFormatValueEvent aOnFormat) : fOnFormat(std::move(aOnFormat)) {}

  void FormatValue(TZarelMessage* Message, TZarelField* Field, const rtl::Variant& Value, int Decimals,
                   const table::TVyxParams* Params, QString& Text) override;

private:
  TFormatValueEvent fOnFormat;
};

rtl::Ref<IValueFormatter> CreateValueFormatter(TFormatValueEvent Event);

}  // namespace marketdata
