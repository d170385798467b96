// Renderers named by the configuration ("Balance(QTY, True)",
// "PriceUpDown(DELTA)", "SecCode" or a registered name) and the texts of the
// change, market-identifier and request-identifier columns. The column
// operations themselves are members of TZarelMessage.
#pragma once

#include <QString>

#include "rtl/ref.h"
#include "table/table_fwd.h"

namespace marketdata {

class TZarelMessage;

inline constexpr const char* kInvalidExpression = "Invalid expression for %s.%s field: %s";
inline constexpr const char* kRendererNotFound = "VyxRenderer '%s' not found";
inline constexpr const char* kRequestIdExists = "RequestID column already exists in %s table";
inline constexpr const char* kRequestIdNotInteger = "RequestID column in %s table should be of type Integer";

// The renderer RendererText names for Target, a column of Message's table.
// A Balance renderer's column is remembered as shown to administrators only.
// Raises EZynError when no renderer has the name.
rtl::Ref<rtl::IInterface> GetRendererByName(TZarelMessage* Message, table::TVyxColumn* Target,
                                            const QString& RendererText);

}  // namespace marketdata
