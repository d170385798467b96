// The fixed texts of the edit controls (number edit, lookup combo, small
// controls), kept together so that translation finds them.
#pragma once

namespace controls::detail {

inline constexpr const char* kInvalidNumericValue = "Invalid numeric value \"%s\"";
inline constexpr const char* kOwnerMustBeDefined = "Owner must be defined";
inline constexpr const char* kCheckBoxGrayStyle = "CheckBoxGrayStyle";
inline constexpr const char* kCheckBoxStyle = "CheckBoxStyle";

}  // namespace controls::detail
