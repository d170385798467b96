// The messages of the expression parser and evaluator, keyed by their
// identifiers, and the one way to raise them (EExpressionError). Outside text
// only ever travels as the argument of a message.
#pragma once

#include <QString>

namespace table {

inline constexpr const char* sInvalidExpression = "Invalid expression:\r%s";
inline constexpr const char* sInvalidCharacterCode = "Invalid character code in line:\r%s";
inline constexpr const char* sUnterminatedString = "Unterminated string literal";
inline constexpr const char* sCannotResolveEntry = "Unknown function or variable \"%s\"";
inline constexpr const char* sMissingArgument = "Missing argument for \"%s\"";
inline constexpr const char* sMissingCloseBracket = "Missing closing bracket \"%s\"";
inline constexpr const char* sInvalidBracketUsage = "Invalid bracket \"%s\" usage";
inline constexpr const char* sInvalidDateFormat = "Invalid date/time format \"%s\"";
inline constexpr const char* sInvalidNumberFormat = "Invalid number format \"%s\"";
inline constexpr const char* sIllegalUnaryToken = "Illegal unary \"%s\" usage";
inline constexpr const char* sTokenNotSupported = "Unsupported symbol \"%s\"";
inline constexpr const char* sCircularReference = "Circular reference for %s detected";
inline constexpr const char* sInvalidFunctionArguments = "Invalid arguments for function \"%s\"";
inline constexpr const char* sIllegalDateOperation = "Illegal arguments for date/time operation";
inline constexpr const char* sIllegalLogicOperation = "Illegal arguments for boolean operation";
inline constexpr const char* sIllegalBitwiseOperation = "Illegal arguments for bitwize operation";

// The texts Str writes for a Boolean.
inline constexpr const char* sBooleanTrue = "Y";
inline constexpr const char* sBooleanFalse = "N";

[[noreturn]] void RaiseExpressionError(const char* Message);
[[noreturn]] void RaiseExpressionError(const char* Message, const QString& Argument);

}  // namespace table
