/*
 * Throws EExpressionError with the message taken as it stands, or with one argument formatted into
 * its placeholder.
 */
#include "table/expression/expression_errors.h"

#include "rtl/format.h"
#include "table/expression/expression.h"

namespace table {

void RaiseExpressionError(const char* Message) { throw EExpressionError(QString::fromUtf8(Message)); }

void RaiseExpressionError(const char* Message, const QString& Argument) {
  throw EExpressionError(rtl::Format(Message, Argument));
}

}  // namespace table
