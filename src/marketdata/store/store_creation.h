// Creating the principal session's store from its interface description and
// the compiled-in configuration: the tables the configuration declares (local
// tables and tables based on a described one), the columns of Add elements,
// the order-packet tables of transactions, and the steps of CreateVyxStore.
// Runs on the user-interface thread; an error ends the creation and what was
// made before it stays.
#pragma once

#include <QString>

#include "marketdata/description/fields.h"

namespace marketdata {

inline constexpr const char* kTableExists = "Table %s is already exists";
inline constexpr const char* kBaseTableNotFound = "Base table %s for %s not found";
inline constexpr const char* kBaseFieldNotFound = "Field %s is not found in base table %s for %s";
inline constexpr const char* kInvalidFieldType = "Invalid type %s specified for %s.%s field";
inline constexpr const char* kDecimalsInAddField = "Decimals attribute not allowed in Add Field";
inline constexpr int kIntPtrLength = 18;
inline constexpr int kBigPriceLength = 16;
inline constexpr int kPriceLength = 9;

// A field type by its name without "ft" (Char, Integer, Fixed, Float, Date,
// Time, FloatPoint, BitStr, Boolean, DateTime; ASCII case ignored).
bool FieldTypeOfName(const QString& Name, THBFieldType& Type);
// The width a configured field of Type has without a Size.
int LocalFieldDefaultSize(THBFieldType Type);

}  // namespace marketdata
