#include "table/expression/expression_errors.h"

#include "rtl/format.h"
#include "table/expression/expression.h"

namespace table {

void RaiseExpressionError(const char* message) { throw EExpressionError(QString::fromUtf8(message)); }

void RaiseExpressionError(const char* message, const QString& argument) {
  throw EExpressionError(rtl::Format(message, argument));
}

}  // namespace table
