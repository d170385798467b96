// The texts of client-side validation and of the lot-size warning: keys of
// the catalogue section "ZynConsts" with their English defaults, and the texts
// of the rules file's loader in section "Consts". Used by this layer's
// validation files only.
#pragma once

#include <QString>

#include "foundation/text/translator.h"

namespace transactions::detail {

// Both pointers refer to string literals, so an entry owns nothing and can be constexpr. The
// literals must end in a zero character, because ValidationText converts them without passing a
// length. Default serves as the fallback handed to the translator together with the key.
struct TValidationText {
  const char16_t* Key;
  const char16_t* Default;
};

// ZynText looks keys up in this section and LoaderText in the next one. A text passed to the wrong
// helper is searched for in the other section, so its translation there may not be found.
inline constexpr const char16_t* kZynConstsSection = u"ZynConsts";
inline constexpr const char16_t* kValidationConstsSection = u"Consts";

inline constexpr TValidationText kWarnPriceExternal{u"ValidationExternal", u"Ext: "};
inline constexpr TValidationText kWarnPriceInternal{u"ValidationInternal", u"Own: "};
inline constexpr TValidationText kWarnPriceWa{u"ValidationWA", u"from WA"};
inline constexpr TValidationText kWarnPricePrevWa{u"ValidationPrevWA", u"from prev.WA"};
inline constexpr TValidationText kWarnPriceLast{u"ValidationLast", u"from last"};
inline constexpr TValidationText kWarnPriceMarket{u"ValidationMarket", u"from market"};
// The %s stays in the text that ValidationText returns; filling it is left to the caller.
inline constexpr TValidationText kWarnPriceValue{u"ValidationValue", u"from %s"};
inline constexpr TValidationText kWarnPriceRange{u"ValidationRange", u"from %s to %s"};
inline constexpr TValidationText kWarnPriceBadRange{u"ValidationBadRange", u"no reference value"};
inline constexpr TValidationText kWarnPriceMin{u"ValidationMin", u"minimum %s"};
inline constexpr TValidationText kWarnPriceMax{u"ValidationMax", u"maximum %s"};
inline constexpr TValidationText kWarnPriceBidOffer{u"ValidationBidOffer", u"from current bid/offer"};
inline constexpr TValidationText kWarnPriceNoCheck{u"ValidationNoCheck", u"no check"};
// Takes three strings in a fixed order: the parameter, the text in brackets and the allowed range.
// A translation has to keep the same three markers in the same order.
inline constexpr TValidationText kWarnPriceError{
    u"ValidationError",
    u"Parameter '%s' (%s) of the order breaks allowed range (%s).\r\rAre you sure to enter order?"};
inline constexpr TValidationText kWarnPriceFailure{u"ValidationFailure", u"Value valid range violation"};
inline constexpr TValidationText kWarnPriceAgainstRules{u"ValidationRules",
                                                         u"The order with this price breaks exchange rules"};

inline constexpr TValidationText kLotSizeChangeTitle{u"LotSizeChangeTitle",
                                                      u"Enter the order by security whose lot size has been changed?"};
// Needs five strings: the security, the old lot size, the new lot size, the order's value and the
// number of securities. Changing the order here means changing the argument list wherever the text
// is filled.
inline constexpr TValidationText kLotSizeChangeText{
    u"LotSizeChangeText",
    u"Attention! Lot size has been changed on %s from %s to %s.\r\n\r\nValue of the order in the currency of "
    u"settlements: %s\r\nNumber of securities in the order: %s\r\n"};
inline constexpr TValidationText kLotSizeChangeTextNA{u"LotSizeChangeTextNA", u"n/a"};

inline constexpr TValidationText kValidationPrompt{u"ValidationPrompt", u"order validation parameters"};
inline constexpr TValidationText kBadValidationParams{u"BadValidationParams",
                                                       u"validation criteria does not match board"};
inline constexpr TValidationText kBadValidationValues{u"BadValidationValues", u"validation parameters are incorrect"};
inline constexpr TValidationText kValidationDecimOvf{
    u"ValidationDecimOvf", u"too many digits after decimal separator in column \"%s\""};

// Nothing is cached here: each call builds the three strings and asks the translator again, so a
// caller gets whatever the translator returns at that moment.
inline QString ValidationText(const char16_t* Section, const TValidationText& Text) {
  return foundation::Translator().Translate(QString::fromUtf16(Section), QString::fromUtf16(Text.Key),
                                            QString::fromUtf16(Text.Default));
}
inline QString ZynText(const TValidationText& Text) { return ValidationText(kZynConstsSection, Text); }
inline QString LoaderText(const TValidationText& Text) { return ValidationText(kValidationConstsSection, Text); }

}  // namespace transactions::detail
