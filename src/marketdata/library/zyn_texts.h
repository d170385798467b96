// The texts of the market-data store's errors, in one place for translation.
// Each is a pattern of the safe formatter; outside values arrive as arguments.
#pragma once

namespace marketdata {

// Arguments are the object's name, then the collection's; swapping them still formats, because
// both are strings.
inline constexpr const char* kDuplicateObject = "Attempt to add duplicate object named '%s' to %s collection";
inline constexpr const char* kDuplicateRename = "Cannot rename object %s.%s to %s: duplicate name";
// Takes four strings: the market, the enum, then the two names joined by the dot.
inline constexpr const char* kEnumNotDefined = "Error loading market \"%s\" structure: enum \"%s\" for %s.%s not defined.";
inline constexpr const char* kSharpWithOtherFlags = "Field %s.%s marked with mffSharp flag can't have other flags";
inline constexpr const char* kCannotModifyFlags = "Unable to modify %s.%s field flags";
// Holds no placeholder, so it is raised without arguments.
inline constexpr const char* kStructureParsedIncorrectly = "ZynStructure parsed incorrectly";

// Refusals of malformed description bytes.
inline constexpr const char* kNegativeLength = "Interface description holds a negative length %d at offset %d";
// The numbers go in the order needed, offset, left: 8, 120, 3 reads "8 bytes needed at offset 120,
// 3 left".
inline constexpr const char* kEndsEarly = "Interface description ends early: %d bytes needed at offset %d, %d left";
inline constexpr const char* kNegativeCount = "Interface description holds a negative count %d at offset %d";
// Here the count comes first, then the offset, then the bytes remaining, unlike the pattern above,
// which ends early on a byte need.
inline constexpr const char* kCountPastEnd =
    "Interface description announces %d records at offset %d, more than its %d remaining bytes hold";
// The announced size comes first and the size actually held second.
inline constexpr const char* kBlockPastEnd = "Interface description announces %d bytes, the block holds %d";
inline constexpr const char* kNegativeFieldSize = "Field %s.%s has a negative size %d";
inline constexpr const char* kBadFieldDecimals = "Field %s.%s has %d decimals";
// One name and one number: the number is the limit that was passed, not the width reached.
inline constexpr const char* kRowTooWide = "Fields of %s are wider than %d characters";

}  // namespace marketdata

// Field and lookup attributes of the interface configuration.
namespace marketdata {
inline constexpr const char* kTypeOverrideNotAllowed = "Type override not allowed for Quantity/Rate fields: %s.%s";
inline constexpr const char* kUnknownTypeModifier = "Unknown field type modifier %s for %s.%s";
inline constexpr const char* kNotAllowedTypeModifier = "Not allowed field type modifier %s for %s.%s";
inline constexpr const char* kUnknownLatName = "Unknown field %s specified as latname for field %s.%s";
// A single %s stands for the whole field name here, where most neighbours take two names around a
// dot; the next pattern works the same way.
inline constexpr const char* kDecimalsNotAllowed = "%s: Decimals attribute not allowed for this field type in ConfigureXML";
inline constexpr const char* kPrecisionNotAllowed = "%s: Precision attribute not allowed for this field type in ConfigureXML";
// The rejected value comes before the two names, here and in the next pattern.
inline constexpr const char* kInvalidVisible = "Invalid value \"%s\" for field %s.%s.Visible";
inline constexpr const char* kVisibleNotAllowed = "Value \"%s\" is not allowed for field %s.%s.Visible";
inline constexpr const char* kSecUniqWithSharp = "Field %s.%s can't be marked as \"secuniq\" cos some fields have mffSharp flag";
inline constexpr const char* kLookupTableMissing = "Field %s.%s references lookup table %s that does not exist";
// The third name is the table looked into, which itself depends on the table holding the field.
inline constexpr const char* kLookupTableCircular =
    "Field %s.%s references lookup table %s that based on it, causing circular reference";
inline constexpr const char* kLookupOtherConnection = "Field %s.%s references lookup table %s from another connection";
inline constexpr const char* kLookupSourceMissing = "Field %s.%s references source field %s that does not exist";
inline constexpr const char* kLookupDuplicate = "Duplicate lookup %s.%s";
// The attribute comes first and the element second.
inline constexpr const char* kMissingAttribute = "Attribute \"%s\" is missing in element %s";
}  // namespace marketdata

namespace marketdata {
// One %s takes all the table names, so the caller joins them into one text beforehand.
inline constexpr const char* kLookupCycle = "Tables %s look each other up and cannot be created";
}  // namespace marketdata
