/*
 * Checks a fixed-point decimal stored in an rtl Variant: how it is recognised, converted to and
 * from other kinds, calculated with and compared, and which exception each refusal raises.
 * Expected numbers are written as a stored integer and a count of decimal places, so {25, 1} is
 * 2.5. The tests share a fixture that sets the number format and a predicate that compares both
 * parts of a result. Conversions go in through VarToFixed or VarAsType and come out through the
 * Variant's own accessors.
 */
#include "table/fixed/fixed_variant.h"

#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "rtl/variant.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

using namespace table;
using rtl::Variant;

namespace {

// The kind is tested before converting, because VarToFixed also accepts integers and text and
// would let a result of the wrong kind pass. Value and Scale are compared apart, so {250, 2} does
// not match {25, 1} although both are 2.5.
testing::AssertionResult HoldsFixed(const char* text, const char*, const Variant& v, TFixed expected) {
  if (!VarIsFixed(v)) return testing::AssertionFailure() << text << " is not a fixed Variant";
  const TFixed f = VarToFixed(v);
  if (f.Value == expected.Value && f.Scale == expected.Scale) return testing::AssertionSuccess();
  return testing::AssertionFailure() << text << " holds {" << f.Value << ", " << f.Scale << "}, expected {"
                                     << expected.Value << ", " << expected.Scale << "}";
}
#define EXPECT_HOLDS(variant, expected) EXPECT_PRED_FORMAT2(HoldsFixed, variant, expected)

class FixedVariant : public testing::Test {
protected:
  // gtest builds a new fixture for each test, so the invariant settings are set up again before
  // each body. Texts such as "2.5" and "-0.25" rely on a point as the decimal separator.
  rtl::ScopedFormatSettings settings_{rtl::TFormatSettings::Invariant()};
};

}  // namespace

TEST_F(FixedVariant, IsARegisteredCustomKindHeldInline) {
  const Variant v = TFixed{25, 1};
  EXPECT_TRUE(v.IsCustom());
  EXPECT_EQ(v.Type(), VarFixedType());
  EXPECT_TRUE(VarIsFixed(v));
  EXPECT_FALSE(VarIsFixed(Variant(2.5)));
  EXPECT_EQ(rtl::VarTypeAsText(VarFixedType()), "Fixed");
  Variant copy = v;
  EXPECT_HOLDS(copy, TFixed(25, 1));
  // Clearing the copy must leave v untouched, which the last check confirms.
  copy.Clear();
  EXPECT_TRUE(copy.IsEmpty());
  EXPECT_HOLDS(v, TFixed(25, 1));
}

TEST_F(FixedVariant, VarToFixedFromEveryKind) {
  struct Case { Variant from; TFixed expect; };
  // Floating values get just the decimals they need, so 2.5 becomes {25, 1}, while Currency keeps
  // its four places: 12345 scaled units are 1.2345. An empty Variant counts as zero.
  const Case cases[] = {
      {Variant(2.5), {25, 1}},
      {Variant(2.5f), {25, 1}},
      {Variant(3), {3, 0}},
      {Variant(int8_t(-8)), {-8, 0}},
      {Variant(int64_t(-9000000000)), {-9000000000, 0}},
      {Variant(uint32_t(4000000000u)), {4000000000, 0}},
      {Variant(uint64_t(12345678901234567ull)), {12345678901234567, 0}},
      {Variant(), {0, 0}},
      {Variant(QStringLiteral("1.5")), {15, 1}},
      {Variant(QByteArray("-0.25")), {-25, 2}},
      {Variant(rtl::Currency::FromScaled(12345)), {12345, 4}},
      {Variant(TFixed{7, 3}), {7, 3}},
  };
  for (const auto& c : cases) {
    const TFixed f = VarToFixed(c.from);
    EXPECT_EQ(f.Value, c.expect.Value) << rtl::VarTypeAsText(c.from.Type()).toStdString();
    EXPECT_EQ(f.Scale, c.expect.Scale) << rtl::VarTypeAsText(c.from.Type()).toStdString();
  }
  EXPECT_EQ(TFixed(Variant(3)).Value, 3);
}

TEST_F(FixedVariant, VarToFixedRefusesDatesBooleansAndBadText) {
  EXPECT_THROW(VarToFixed(Variant(true)), rtl::EVariantTypeCastError);
  EXPECT_THROW(VarToFixed(Variant::FromDate(45000.5)), rtl::EVariantTypeCastError);
  // Bad text raises a conversion error, not the cast error of booleans and dates. The try block is
  // there because the message is checked too.
  try {
    VarToFixed(Variant(QStringLiteral("1,5x")));
    FAIL() << "no error";
  } catch (const rtl::EConvertError& e) {
    EXPECT_EQ(e.Message(), "'1,5x' is not a valid fixed value");
  }
}

TEST_F(FixedVariant, NullFollowsTheStrictConversionSetting) {
  EXPECT_THROW(VarToFixed(Variant::Null()), rtl::EVariantTypeCastError);
  // With strict conversion off, Null reads as {0, 0}, like an empty Variant. The setting is turned
  // back on before the results are checked.
  rtl::SetNullStrictConvert(false);
  const TFixed f = VarToFixed(Variant::Null());
  rtl::SetNullStrictConvert(true);
  EXPECT_EQ(f.Value, 0);
  EXPECT_EQ(f.Scale, 0);
}

TEST_F(FixedVariant, CastsToStandardKinds) {
  const Variant v = TFixed{25, 1};
  EXPECT_EQ(v.ToInteger(), 2);  // rounds, ties to even
  // 3.5 goes up to 4 while 2.5 above goes down to 2, both to the even neighbour. -2.6 becomes -3,
  // which cutting off the decimals would not give.
  EXPECT_EQ(Variant(TFixed{35, 1}).ToInteger(), 4);
  EXPECT_EQ(Variant(TFixed{-26, 1}).ToInt64(), -3);
  EXPECT_EQ(v.ToDouble(), 2.5);
  EXPECT_EQ(v.ToString(), "2.5");
  EXPECT_EQ(v.ToAnsiString(), QByteArray("2.5"));
  EXPECT_TRUE(v.ToBoolean());
  EXPECT_FALSE(Variant(TFixed{0, 3}).ToBoolean());
  // 1.23456 has one place more than Currency holds; the last digit is cut, not rounded, or the
  // result would be 12346.
  EXPECT_EQ(Variant(TFixed{123456, 5}).ToCurrency().Value, 12345);
  EXPECT_EQ(rtl::VarAsType(v, rtl::varSingle).RawSingle(), 2.5f);
  EXPECT_EQ(rtl::VarAsType(v, rtl::varByte).RawUnsigned(), 2u);
  EXPECT_THROW(v.ToDateTime(), rtl::EVariantTypeCastError);
  // An integer kind too narrow for the value: an error, never the low bits.
  EXPECT_THROW(rtl::VarAsType(Variant(TFixed{300, 0}), rtl::varByte), rtl::EVariantOverflowError);
  // A negative value is refused by an unsigned kind rather than wrapped round to a large number.
  EXPECT_THROW(rtl::VarAsType(Variant(TFixed{-1, 0}), rtl::varLongWord), rtl::EVariantOverflowError);
}

TEST_F(FixedVariant, CastFromOtherKindsMakesAFixedVariant) {
  // The trailing zero of the text counts towards the scale, so the result is {1250, 2} and not
  // {125, 1}.
  EXPECT_HOLDS(rtl::VarAsType(Variant(QStringLiteral("12.50")), VarFixedType()), TFixed(1250, 2));
  EXPECT_HOLDS(rtl::VarAsType(Variant(7), VarFixedType()), TFixed(7, 0));
  EXPECT_THROW(rtl::VarAsType(Variant(false), VarFixedType()), rtl::EVariantTypeCastError);
}

TEST_F(FixedVariant, Arithmetic) {
  // The integer is brought to the larger scale first: 1 becomes {10, 1}, and 25 + 10 gives 35.
  // Sums are not reduced afterwards, so 2.5 - 0.5 stays {20, 1}. A product adds the scales.
  EXPECT_HOLDS(Variant(TFixed{25, 1}) + Variant(1), TFixed(35, 1));
  EXPECT_HOLDS(Variant(1) + Variant(TFixed{25, 1}), TFixed(35, 1));
  EXPECT_HOLDS(Variant(TFixed{25, 1}) - Variant(QStringLiteral("0.5")), TFixed(20, 1));
  EXPECT_HOLDS(Variant(TFixed{15, 1}) * Variant(TFixed{15, 1}), TFixed(225, 2));
  // 7.5 divided by 2 is 3.75, and the quotient drops the fraction and comes back with scale 0.
  EXPECT_HOLDS(rtl::VarIntDiv(Variant(TFixed{75, 1}), Variant(2)), TFixed(3, 0));
  EXPECT_HOLDS(-Variant(TFixed{25, 1}), TFixed(-25, 1));
  EXPECT_TRUE((Variant(TFixed{25, 1}) + Variant::Null()).IsNull());

  // Refused whatever the operands: 2.5 / 0.5 would come out even, yet it still throws.
  EXPECT_THROW(Variant(TFixed{25, 1}) / Variant(TFixed{5, 1}), rtl::EVariantInvalidOpError);
  EXPECT_THROW(Variant(TFixed{25, 1}) % Variant(TFixed{5, 1}), rtl::EVariantInvalidOpError);
  EXPECT_THROW(rtl::VarUnaryOp(Variant(TFixed{25, 1}), rtl::opNot), rtl::EVariantInvalidOpError);
  // The arithmetic errors of the number pass through unchanged.
  EXPECT_THROW(rtl::VarIntDiv(Variant(TFixed{1, 0}), Variant(TFixed{0, 0})), rtl::EZeroDivide);
  EXPECT_THROW(Variant(TFixed{INT64_MAX, 0}) + Variant(1), rtl::EIntOverflow);
  // INT64_MIN has no positive counterpart in 64 bits, so negation overflows.
  EXPECT_THROW(-Variant(TFixed{INT64_MIN, 0}), rtl::EIntOverflow);
}

TEST_F(FixedVariant, ComparesByValueAcrossScales) {
  EXPECT_TRUE(Variant(TFixed{15, 1}) == Variant(TFixed{150, 2}));
  EXPECT_TRUE(Variant(TFixed{15, 1}) < Variant(2));
  EXPECT_TRUE(Variant(TFixed{15, 1}) > Variant(1.25));
  EXPECT_TRUE(Variant(QStringLiteral("1.50")) == Variant(TFixed{15, 1}));
  EXPECT_EQ(rtl::VarCompareValue(Variant(TFixed{-1, 0}), Variant(TFixed{0, 5})), rtl::vrLessThan);
  // Null is neither less nor greater than a number, merely not equal.
  EXPECT_EQ(rtl::VarCompareValue(Variant(TFixed{1, 0}), Variant::Null()), rtl::vrNotEqual);
}
