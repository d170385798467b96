/*
 * Checks Variant mostly through tables: a row holds the operands and the expected result, and one
 * loop runs the rows. Identical compares kind as well as value, and Outcome turns a raised error
 * into an enum so that failures fit in a table too. The fixture pins the format settings that text
 * conversions depend on. The last part defines a custom kind counted in tenths, whose handler
 * supplies cast, arithmetic and comparison, and mixes it with the built-in kinds.
 */
#include "rtl/code_page.h"
#include "rtl/date_time.h"
#include "rtl/format_settings.h"
#include "rtl/variant.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace rtl;

namespace {

// Builds the label for failure messages, such as "Integer:5". Arrays get a fixed text, and a value
// whose conversion raises an rtl error is shown as "?", so that printing a failure does not raise
// a second one.
std::string Describe(const Variant& Value) {
  QString text;
  try {
    text = Value.IsArray() ? QStringLiteral("[array]") : VarToStr(Value);
  } catch (const rtl::Exception&) {
    text = QStringLiteral("?");
  }
  return (VarTypeAsText(Value.Type()) + QStringLiteral(":") + text).toStdString();
}

// Same kind and same value.
::testing::AssertionResult Identical(const Variant& Actual, const Variant& Expected) {
  // The kind has to be compared separately because VarSameValue converts between kinds: it calls 5
  // and "5" the same. Type is tested first, so values of different kinds are reported without a
  // conversion that could raise.
  if (Actual.Type() == Expected.Type() && VarSameValue(Actual, Expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << Describe(Actual) << ", expected " << Describe(Expected);
}

class VariantTest : public ::testing::Test {
protected:
  // Holds the invariant settings while a test runs, so decimal separators and date forms do not
  // depend on the machine.
  ScopedFormatSettings fPinned{TFormatSettings::Invariant()};
};

// The error groups a table can expect. Overflow is the Variant error for a value that does not fit
// the target kind, FloatOverflow the one from floating arithmetic; DivByZero belongs to integer
// division and ZeroDivide to the "/" operator.
enum class Fails { No, Cast, Overflow, InvalidOp, DivByZero, ZeroDivide, FloatOverflow };

// Runs the body and reports which of the known errors it raised, or No when it returned. An
// exception of another type is not caught here and reaches the test framework, so it cannot pass
// for an expected outcome.
template <class F>
Fails Outcome(F&& Body) {
  try {
    Body();
  } catch (const rtl::EVariantTypeCastError&) {
    return Fails::Cast;
  } catch (const rtl::EVariantOverflowError&) {
    return Fails::Overflow;
  } catch (const rtl::EVariantInvalidOpError&) {
    return Fails::InvalidOp;
  } catch (const rtl::EDivByZero&) {
    return Fails::DivByZero;
  } catch (const rtl::EZeroDivide&) {
    return Fails::ZeroDivide;
  } catch (const rtl::EOverflow&) {
    return Fails::FloatOverflow;
  }
  return Fails::No;
}

}  // namespace

TEST_F(VariantTest, EachConstructorGivesItsKind) {
  struct Case { Variant v; VarType type; };
  // The width and sign of the C++ argument choose the kind, so the casts matter: a plain 5 is an
  // Integer, 5u a LongWord and int64_t(5) an Int64. Both int64_t and long long have to end as
  // Int64, although they can be distinct C++ types. Dates, wide strings and error codes share
  // their C++ types with other kinds and so need named factories.
  const Case cases[] = {
      {Variant(), varEmpty},
      {Variant::Null(), varNull},
      {Variant(true), varBoolean},
      {Variant(int8_t(-5)), varShortInt},
      {Variant(uint8_t(5)), varByte},
      {Variant(int16_t(-5)), varSmallint},
      {Variant(uint16_t(5)), varWord},
      {Variant(5), varInteger},
      {Variant(5u), varLongWord},
      {Variant(int64_t(5)), varInt64},
      {Variant(5LL), varInt64},
      {Variant(uint64_t(5)), varUInt64},
      {Variant(1.5f), varSingle},
      {Variant(1.5), varDouble},
      {Variant(Currency{15000}), varCurrency},
      {Variant::FromDate(1.5), varDate},
      {Variant("text"), varUString},
      {Variant(QStringLiteral("text")), varUString},
      {Variant::FromWideString(QStringLiteral("text")), varOleStr},
      {Variant(QByteArray("text")), varString},
      {Variant::FromError(5), varError},
      {VarArrayOf({1, 2}), static_cast<VarType>(varArray | varVariant)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.Type(), c.type) << Describe(c.v);
}

TEST_F(VariantTest, StringsAndInterfacesSurviveCopyMoveAndAssignment) {
  // The reference count shows from outside whether each Variant operation takes or releases
  // exactly one reference.
  struct Counted : RefCounted {};
  Ref<Counted> object = MakeRef<Counted>();
  {
    Variant a(object);
    // One reference is held by the local object and one by the Variant.
    EXPECT_EQ(object->RefCount(), 2);
    Variant b = a;
    EXPECT_EQ(object->RefCount(), 3);
    Variant c = std::move(b);
    // A move hands the reference over, so the count stays at 3; a copy would have raised it to 4.
    EXPECT_EQ(object->RefCount(), 3);
    // Assigning text over an interface must release the interface first held: 3 falls to 2.
    c = Variant(QStringLiteral("x"));
    EXPECT_EQ(object->RefCount(), 2);
    // Self-assignment must not release the old content before taking the new one, or the object
    // could be lost in between.
    a = a;
    EXPECT_EQ(a.ToInterface().get(), static_cast<IInterface*>(object.get()));
    Variant s(QStringLiteral("long enough to be shared"));
    Variant t = s;
    // Both sides already share the same text here, so assignment has to cope with source and
    // target holding one buffer. Clearing t afterwards must leave s readable.
    s = t;
    t.Clear();
    EXPECT_EQ(s.ToString(), QStringLiteral("long enough to be shared"));
    EXPECT_TRUE(t.IsEmpty());
  }
  // The block's Variants are gone, which leaves only the local reference.
  EXPECT_EQ(object->RefCount(), 1);
}

TEST_F(VariantTest, ConversionsByName) {
  struct Case {
    Variant v;
    std::function<Variant(const Variant&)> convert;
    Variant expect;
    const char* what;
  };
  // Each lambda wraps its result in a Variant again, so one table can hold conversions with
  // different result types and Identical can also check the kind that comes out.
  auto toInt = [](const Variant& v) { return Variant(v.ToInteger()); };
  auto toInt64 = [](const Variant& v) { return Variant(v.ToInt64()); };
  auto toBool = [](const Variant& v) { return Variant(v.ToBoolean()); };
  auto toDouble = [](const Variant& v) { return Variant(v.ToDouble()); };
  auto toCurr = [](const Variant& v) { return Variant(v.ToCurrency()); };
  auto toStr = [](const Variant& v) { return Variant(v.ToString()); };
  auto toCard = [](const Variant& v) { return Variant(v.ToCardinal()); };
  // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. Currency counts ten-thousandths,
  // so Currency{25000} is 2.5 and also gives 2, while Currency{-15001} is -1.5001, just past the
  // half, and gives -2. True is -1 as a number, yet any non-zero number reads as True, down to
  // Currency{1}, which is 0.0001.
  const Case cases[] = {
      {Variant(), toInt, 0, "empty is zero"},
      {Variant(), toStr, "", "empty is the empty text"},
      {true, toInt, -1, "true is -1"},
      {false, toInt, 0, "false is 0"},
      {2.5, toInt, 2, "ties round to even"},
      {3.5, toInt, 4, "ties round to even"},
      {-2.5, toInt, -2, "negative ties round to even"},
      {2.6, toInt, 3, "nearest"},
      {Currency{25000}, toInt, 2, "currency ties to even"},
      {Currency{35000}, toInt, 4, "currency ties to even"},
      {Currency{-15001}, toInt, -2, "currency nearest"},
      {" 42 ", toInt, 42, "text with blanks"},
      {"-7", toInt64, int64_t(-7), "negative text"},
      {"2.5", toInt, 2, "numeric text rounds"},
      {"9223372036854775807", toInt64, INT64_MAX, "largest Int64 text"},
      {uint8_t(200), toInt, 200, "byte"},
      {"true", toBool, true, "text true in any case"},
      {"FALSE", toBool, false, "text false in any case"},
      {"0", toBool, false, "zero text"},
      {"2", toBool, true, "number text"},
      {0.0, toBool, false, "zero double"},
      {Currency{1}, toBool, true, "smallest amount"},
      {"1.25", toDouble, 1.25, "text to double"},
      {Currency{125000}, toDouble, 12.5, "currency to double"},
      {true, toDouble, -1.0, "true to double"},
      {1.23456, toCurr, Currency{12346}, "double to currency rounds to four places"},
      {"12.5", toCurr, Currency{125000}, "text to currency"},
      {7, toCurr, Currency{70000}, "integer to currency"},
      {true, toStr, "True", "Boolean text"},
      {int64_t(-12), toStr, "-12", "integer text"},
      {0.1, toStr, "0.1", "double text"},
      {1.5f, toStr, "1.5", "single text"},
      {Currency{-1}, toStr, "-0.0001", "currency text"},
      {Currency{120000}, toStr, "12", "whole currency text"},
      {QByteArray("\xC0\xE1"), toStr, QString::fromUtf16(u"\u0410\u0431"), "8-bit text in Windows-1251"},
      {uint32_t(4000000000u), toCard, uint32_t(4000000000u), "cardinal"},
  };
  for (const auto& c : cases) EXPECT_TRUE(Identical(c.convert(c.v), c.expect)) << c.what;
}

TEST_F(VariantTest, ImpossibleConversionsRaiseTheirErrors) {
  struct Case { std::function<void()> f; Fails expect; const char* what; };
  // Cast means that the source has no reading in the target kind; Overflow means that it has one
  // which is out of range. So "abc" fails as a cast, while the text "9223372036854775808", one
  // above the largest Int64, is a number and fails as an overflow. NaN counts as out of range as
  // well.
  const Case cases[] = {
      {[] { (void)Variant("abc").ToInteger(); }, Fails::Cast, "letters to integer"},
      {[] { (void)Variant("abc").ToDouble(); }, Fails::Cast, "letters to double"},
      {[] { (void)Variant("maybe").ToBoolean(); }, Fails::Cast, "letters to Boolean"},
      {[] { (void)Variant::Null().ToInteger(); }, Fails::Cast, "null to integer"},
      {[] { (void)Variant::Null().ToString(); }, Fails::Cast, "null to text"},
      {[] { (void)Variant(true).ToDateTime(); }, Fails::Cast, "Boolean to date"},
      {[] { (void)Variant(5).ToInterface(); }, Fails::Cast, "integer to interface"},
      {[] { (void)VarArrayOf({1}).ToInteger(); }, Fails::Cast, "array to integer"},
      {[] { (void)Variant(int64_t(1) << 31).ToInteger(); }, Fails::Overflow, "2^31 to integer"},
      {[] { (void)Variant(-1).ToCardinal(); }, Fails::Overflow, "negative to cardinal"},
      {[] { (void)Variant(-1).ToUInt64(); }, Fails::Overflow, "negative to UInt64"},
      {[] { (void)Variant(1e300).ToInt64(); }, Fails::Overflow, "huge double to Int64"},
      {[] { (void)Variant(NAN).ToInteger(); }, Fails::Overflow, "NaN to integer"},
      {[] { (void)Variant("9223372036854775808").ToInt64(); }, Fails::Overflow, "2^63 text to Int64"},
      {[] { (void)Variant(1e300).ToCurrency(); }, Fails::Overflow, "huge double to currency"},
      {[] { (void)VarAsType(Variant(300), varByte); }, Fails::Overflow, "300 to byte"},
      {[] { (void)VarAsType(Variant(1e300), varSingle); }, Fails::Overflow, "huge double to single"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome(c.f), c.expect) << c.what;
}

TEST_F(VariantTest, CastErrorNamesBothKinds) {
  try {
    (void)Variant("abc").ToInteger();
    FAIL();
  } catch (const rtl::EVariantTypeCastError& e) {
    // The message uses the kind names, so a string is called UnicodeString here.
    EXPECT_EQ(e.Message(), QStringLiteral("Could not convert variant of type (UnicodeString) into type (Integer)"));
  }
}

TEST_F(VariantTest, NullConvertsLikeEmptyWhenStrictnessIsOff) {
  // The switch outlives the call that sets it, so it is turned on again below: other tests in this
  // suite expect Null to raise.
  SetNullStrictConvert(false);
  EXPECT_EQ(Variant::Null().ToInteger(), 0);
  EXPECT_EQ(Variant::Null().ToString(), QString());
  SetNullStrictConvert(true);
  EXPECT_THROW((void)Variant::Null().ToInteger(), rtl::EVariantTypeCastError);
  // VarToStr gives the empty text for Null even in strict mode, unlike the ToString method.
  EXPECT_EQ(VarToStr(Variant::Null()), QString());
}

TEST_F(VariantTest, DatesConvertThroughTheFormatSettings) {
  const TDateTime day = EncodeDate(2024, 3, 15) + EncodeTime(10, 30, 0, 0);
  const QString text = Variant::FromDate(day).ToString();
  // The text form is the one DateTimeToStr gives, so it follows the active settings and can be
  // read back with the same settings.
  EXPECT_EQ(text, DateTimeToStr(day));
  EXPECT_DOUBLE_EQ(Variant(text).ToDateTime(), day);
  // Text that is a plain number is taken as a day count, with the fraction as the time: .5 is
  // noon.
  EXPECT_DOUBLE_EQ(Variant("45000.5").ToDateTime(), 45000.5);
  EXPECT_THROW((void)Variant("not a date").ToDateTime(), rtl::EVariantTypeCastError);
}

TEST_F(VariantTest, VarAsTypeReachesEveryStandardKind) {
  struct Case { Variant v; VarType to; Variant expect; };
  // The target kind decides how the value is narrowed: 12.4 becomes the byte 12 by rounding, and
  // U+0416 becomes the single Windows-1251 byte C6. Asking for varNull or varEmpty drops the value
  // 5 altogether.
  const Case cases[] = {
      {"12", varSmallint, int16_t(12)},
      {12.4, varByte, uint8_t(12)},
      {-3, varShortInt, int8_t(-3)},
      {70000, varLongWord, uint32_t(70000)},
      {"5", varUInt64, uint64_t(5)},
      {1, varSingle, 1.0f},
      {"1.5", varCurrency, Currency{15000}},
      {2.0, varDate, Variant::FromDate(2.0)},
      {12, varOleStr, Variant::FromWideString(QStringLiteral("12"))},
      {QStringLiteral("\u0416"), varString, QByteArray("\xC6")},
      {0, varBoolean, false},
      {5, varNull, Variant::Null()},
      {5, varEmpty, Variant()},
  };
  for (const auto& c : cases) EXPECT_TRUE(Identical(VarAsType(c.v, c.to), c.expect)) << Describe(c.v);
}

TEST_F(VariantTest, BinaryOperationsFollowTheKindTable) {
  struct Case { Variant a; Variant b; TVarOp op; Variant expect; const char* what; };
  // The result kind comes from both operand kinds and then from whether the result fits.
  // 2147483647 + 1 does not fit an Integer and becomes the Int64 2147483648; an Int64 sum that is
  // too large goes on to UInt64. Subtracting LongWord 2 from 1 gives -1, which no unsigned kind
  // can hold, so it becomes Int64. A shift count wraps at the operand's width: 1 shifted by 33 is
  // shifted by 1 and gives 2. Text joins text under "+", but beside a number it is read as a
  // number.
  const Case cases[] = {
      // integers
      {1, 2, opAdd, 3, "two Integers give an Integer"},
      {int8_t(100), int8_t(100), opAdd, 200, "small integers work as Integer"},
      {uint8_t(0), 5, opAdd, 5, "a byte zero beside an Integer"},
      {INT32_MAX, 1, opAdd, int64_t(2147483648LL), "Integer overflow climbs to Int64"},
      {INT32_MIN, 1, opSubtract, int64_t(-2147483649LL), "Integer underflow climbs to Int64"},
      {65536, 65536, opMultiply, int64_t(4294967296LL), "product climbs to Int64"},
      {uint32_t(1), uint32_t(2), opAdd, uint32_t(3), "LongWord stays LongWord"},
      {uint32_t(1), uint32_t(2), opSubtract, int64_t(-1), "negative LongWord result climbs to Int64"},
      {uint32_t(1), -1, opAdd, int64_t(0), "LongWord and signed meet in Int64"},
      {INT64_MAX, int64_t(1), opAdd, uint64_t(1) << 63, "Int64 overflow climbs to UInt64"},
      {uint64_t(1), 2, opSubtract, int64_t(-1), "UInt64 with signed meets in Int64"},
      {uint64_t(1), uint64_t(2), opSubtract, int64_t(-1), "negative UInt64 result falls to Int64"},
      {7, 2, opDivide, 3.5, "/ always gives a double"},
      {6, 3, opDivide, 2.0, "/ of exact integers is still a double"},
      {7, 2, opIntDivide, 3, "integer division"},
      {-7, 2, opIntDivide, -3, "integer division truncates"},
      {-7, 2, opModulus, -1, "remainder has the dividend's sign"},
      {INT64_MIN, int64_t(-1), opIntDivide, uint64_t(1) << 63, "lowest Int64 div -1 climbs"},
      {5, 2, opOr, 7, "or"},
      {6, 3, opAnd, 2, "and"},
      {6, 3, opXor, 5, "xor"},
      {1, 31, opShiftLeft, INT32_MIN, "shift into the sign bit"},
      {1, 33, opShiftLeft, 2, "shift count modulo 32"},
      {-1, 28, opShiftRight, 15, "right shift fills with zeros"},
      {int64_t(1), 40, opShiftLeft, int64_t(1) << 40, "Int64 shifts in 64 bits"},
      // Booleans
      {true, false, opOr, true, "Boolean or"},
      {true, false, opAnd, false, "Boolean and"},
      {true, true, opXor, false, "Boolean xor"},
      {true, 1, opAnd, 1, "Boolean beside an integer is -1"},
      {true, true, opAdd, -2, "Boolean arithmetic on -1"},
      // floating
      {1.5f, 1.5f, opAdd, 3.0f, "Single stays Single"},
      {1.5f, 1, opAdd, 2.5, "Single and an integer give Double"},
      {1.5, 2, opMultiply, 3.0, "Double"},
      {1.5, 2.5f, opSubtract, -1.0, "Double and Single give Double"},
      {3e38f, 3e38f, opAdd, 2.0 * double(3e38f), "a Single sum beyond its range becomes a Double"},
      // currency
      {Currency{15000}, 2, opMultiply, Currency{30000}, "currency times integer"},
      {Currency{15000}, Currency{15000}, opMultiply, Currency{22500}, "currency times currency"},
      {Currency{15000}, Currency{10000}, opAdd, Currency{25000}, "currency sum"},
      {Currency{15000}, 0.5, opAdd, 2.0, "currency and double give Double"},
      {Currency{15000}, "1.5", opAdd, Currency{30000}, "text beside currency reads as currency"},
      // dates
      {Variant::FromDate(45000.0), 1, opAdd, Variant::FromDate(45001.0), "date plus days"},
      {Variant::FromDate(45000.0), 0.5, opSubtract, Variant::FromDate(44999.5), "date minus part of a day"},
      {Variant::FromDate(45000.0), Variant::FromDate(44990.0), opSubtract, Variant::FromDate(10.0), "date difference"},
      {Variant::FromDate(2.0), 2, opMultiply, 4.0, "date product is a double"},
      // strings
      {"ab", "cd", opAdd, "abcd", "+ joins two strings"},
      {QByteArray("ab"), QByteArray("cd"), opAdd, QByteArray("abcd"), "8-bit strings join to 8-bit"},
      {Variant::FromWideString("ab"), QByteArray("cd"), opAdd, "abcd", "mixed strings join to Unicode"},
      {"5", 1, opAdd, 6.0, "numeric text beside a number reads as Double"},
      {"7", "2", opSubtract, 5.0, "text minus text reads both as numbers"},
      // empty
      {Variant(), 5, opAdd, 5, "empty acts as zero"},
      {Variant(), "abc", opAdd, "abc", "empty acts as the empty text"},
      {"", "abc", opAdd, "abc", "the empty text joins"},
      {Variant(), Variant(), opAdd, 0, "empty plus empty is zero"},
      {Variant(), true, opOr, true, "empty acts as false"},
  };
  for (const auto& c : cases) EXPECT_TRUE(Identical(VarBinaryOp(c.a, c.b, c.op), c.expect)) << c.what;
}

TEST_F(VariantTest, NullPropagatesThroughArithmeticAndBitwiseOperations) {
  // The list holds kinds that would fail or convert beside another operand, such as "abc", to show
  // that Null decides the result before the other side is looked at.
  const Variant others[] = {Variant(), 5, 1.5, "abc", true, Currency{1}, Variant::FromDate(1), Variant::Null()};
  // Each operator is tried with Null on the left and on the right, because the operand kinds are
  // examined from both sides.
  for (TVarOp op : {opAdd, opSubtract, opMultiply, opDivide, opIntDivide, opModulus, opShiftLeft, opShiftRight,
                    opAnd, opOr, opXor}) {
    for (const Variant& other : others) {
      EXPECT_TRUE(VarBinaryOp(Variant::Null(), other, op).IsNull()) << op << " " << Describe(other);
      EXPECT_TRUE(VarBinaryOp(other, Variant::Null(), op).IsNull()) << op << " " << Describe(other);
    }
  }
  EXPECT_TRUE(VarUnaryOp(Variant::Null(), opNegate).IsNull());
  EXPECT_TRUE(VarUnaryOp(Variant::Null(), opNot).IsNull());
}

TEST_F(VariantTest, FailingOperationsRaiseTheirErrors) {
  struct Case { Variant a; Variant b; TVarOp op; Fails expect; const char* what; };
  // Widening comes before failing. Twice the largest Int64 is 2^64 - 2, which still fits UInt64
  // and succeeds; adding 1 to the largest UInt64 has nowhere left to go. Currency has no wider
  // kind, so its sum overflows at once. NaN is an ordinary operand and raises nothing. An array or
  // a unary operator is refused as an invalid operation, not as a failed cast.
  const Case cases[] = {
      {5, 0, opIntDivide, Fails::DivByZero, "integer division by zero"},
      {5, 0, opModulus, Fails::DivByZero, "remainder by zero"},
      {5, 0, opDivide, Fails::ZeroDivide, "floating division by zero"},
      {"abc", 1, opAdd, Fails::Cast, "letters in arithmetic"},
      {INT64_MAX, INT64_MAX, opAdd, Fails::No, "the sum of two largest Int64 still fits UInt64"},
      {uint64_t(UINT64_MAX), uint64_t(1), opAdd, Fails::Overflow, "beyond 64 bits"},
      {INT64_MIN, int64_t(1), opSubtract, Fails::Overflow, "below the lowest Int64"},
      {Currency{INT64_MAX}, Currency{1}, opAdd, Fails::Overflow, "currency overflow"},
      {1e308, 10, opMultiply, Fails::FloatOverflow, "double overflow"},
      {3e38f, 3e38f, opAdd, Fails::No, "a Single sum beyond its range becomes a Double"},
      {NAN, 1.0, opAdd, Fails::No, "NaN passes through"},
      {VarArrayOf({1}), 1, opAdd, Fails::InvalidOp, "array arithmetic"},
      {5, 1, opNegate, Fails::InvalidOp, "unary operator as binary"},
  };
  for (const auto& c : cases) EXPECT_EQ(Outcome([&] { (void)VarBinaryOp(c.a, c.b, c.op); }), c.expect) << c.what;
}

TEST_F(VariantTest, UnaryOperations) {
  struct Case { Variant v; TVarOp op; Variant expect; };
  // Negating the lowest Integer gives 2147483648, which needs Int64, and a LongWord turns into
  // Int64 to hold the sign. Not is logical for Booleans and for the text "True", but flips bits
  // for integers. A byte is widened to Integer first, so not 0 gives -1 instead of 255, while a
  // LongWord keeps its kind and gives FFFFFFFF.
  const Case cases[] = {
      {5, opNegate, -5},
      {INT32_MIN, opNegate, int64_t(2147483648LL)},
      {uint32_t(5), opNegate, int64_t(-5)},
      {1.5, opNegate, -1.5},
      {1.5f, opNegate, -1.5f},
      {Currency{5}, opNegate, Currency{-5}},
      {"2.5", opNegate, -2.5},
      {true, opNot, false},
      {"True", opNot, false},
      {5, opNot, -6},
      {uint8_t(0), opNot, -1},
      {uint32_t(0), opNot, uint32_t(0xFFFFFFFFu)},
  };
  for (const auto& c : cases) EXPECT_TRUE(Identical(VarUnaryOp(c.v, c.op), c.expect)) << Describe(c.v);
  // The lowest Currency has no positive counterpart in 64 bits and no wider kind to move to.
  EXPECT_THROW((void)VarUnaryOp(Variant(Currency{INT64_MIN}), opNegate), rtl::EVariantOverflowError);
}

TEST_F(VariantTest, ComparisonsAcrossKinds) {
  struct Case { Variant a; Variant b; TVariantRelationship expect; };
  // Mixed signs are compared by value, not by bits: -1 as raw 64 bits would equal the largest
  // UInt64, but has to come out smaller. Currency{50001} is 5.0001 and so exceeds 5. Strings are
  // compared with regard to case. Empty equals zero and the empty text, whereas Null equals only
  // Null; NaN and Null give vrNotEqual where no order exists, rather than less or greater.
  const Case cases[] = {
      {5, 5, vrEqual},
      {int8_t(-1), uint64_t(UINT64_MAX), vrLessThan},
      {INT64_MAX, uint64_t(INT64_MAX) + 1, vrLessThan},
      {5, 5.0, vrEqual},
      {5, 5.5, vrLessThan},
      {"5", 5, vrEqual},
      {"abc", "abd", vrLessThan},
      {"b", "B", vrGreaterThan},
      {QByteArray("abc"), "abc", vrEqual},
      {Currency{50000}, 5, vrEqual},
      {Currency{50001}, int64_t(5), vrGreaterThan},
      {Currency{10000}, uint64_t(UINT64_MAX), vrLessThan},
      {true, false, vrGreaterThan},
      {"True", true, vrEqual},
      {Variant::FromDate(2.0), 1, vrGreaterThan},
      {uint8_t(0), 0, vrEqual},
      {Variant(), 0, vrEqual},
      {Variant(), "", vrEqual},
      {Variant(), Variant(), vrEqual},
      {Variant::Null(), Variant::Null(), vrEqual},
      {Variant::Null(), 0, vrNotEqual},
      {0, Variant::Null(), vrNotEqual},
      {Variant::Null(), Variant(), vrNotEqual},
      {NAN, 1.0, vrNotEqual},
  };
  for (const auto& c : cases) EXPECT_EQ(VarCompareValue(c.a, c.b), c.expect) << Describe(c.a) << " " << Describe(c.b);
}

TEST_F(VariantTest, NullEqualsOnlyNullAndOrdersWithNothing) {
  const Variant null = Variant::Null();
  EXPECT_TRUE(null == null);
  EXPECT_FALSE(null != null);
  // These are the values that Empty would equal, which makes them the ones Null could most easily
  // be confused with.
  for (const Variant& other : {Variant(), Variant(0), Variant(""), Variant(false)}) {
    EXPECT_FALSE(null == other);
    EXPECT_TRUE(null != other);
    EXPECT_FALSE(null < other);
    EXPECT_FALSE(null <= other);
    EXPECT_FALSE(null > other);
    EXPECT_FALSE(null >= other);
    EXPECT_FALSE(other < null);
  }
  EXPECT_FALSE(null < null);
  // Less-or-equal holds here through its equal part alone; the strict comparison above is false.
  EXPECT_TRUE(null <= null);
}

TEST_F(VariantTest, SameValueKeepsEmptyAndNullApart) {
  EXPECT_TRUE(VarSameValue(Variant(), Variant()));
  EXPECT_TRUE(VarSameValue(Variant::Null(), Variant::Null()));
  EXPECT_FALSE(VarSameValue(Variant(), Variant::Null()));
  // Operator == treats Empty and 0 as equal; this function does not, and it tests the special
  // kinds on both sides.
  EXPECT_FALSE(VarSameValue(Variant(), 0));
  EXPECT_FALSE(VarSameValue(0, Variant()));
  EXPECT_FALSE(VarSameValue("", Variant::Null()));
  EXPECT_TRUE(VarSameValue(5, "5"));
  // Once neither side is Empty or Null, the values are compared after conversion, so text that is
  // no number raises instead of giving false.
  EXPECT_THROW((void)VarSameValue(5, "abc"), rtl::EVariantTypeCastError);
}

TEST_F(VariantTest, ArraysHaveBoundsAndCopyOnWrite) {
  // Bounds are inclusive, so 1 to 3 makes three elements, and index 0 is already out of range.
  Variant a = VarArrayCreate(1, 3);
  EXPECT_EQ(VarArrayDimCount(a), 1);
  EXPECT_EQ(VarArrayLowBound(a), 1);
  EXPECT_EQ(VarArrayHighBound(a), 3);
  // Elements of an array created without a kind start as Empty.
  EXPECT_TRUE(a.GetElement(1).IsEmpty());
  a.PutElement(2, "x");
  Variant b = a;
  // The copy shares its elements until this write, which must detach b first; otherwise a would
  // change from "x" to 7 as well.
  b.PutElement(2, 7);
  EXPECT_EQ(a.GetElement(2).ToString(), QStringLiteral("x"));
  EXPECT_EQ(b.GetElement(2).ToInteger(), 7);
  EXPECT_THROW((void)a.GetElement(0), rtl::EVariantBadIndexError);
  EXPECT_THROW(a.PutElement(4, 1), rtl::EVariantBadIndexError);
  EXPECT_THROW((void)VarArrayLowBound(Variant(5)), EVariantInvalidArgError);
  // The argument is the new upper bound. The lower bound stays 1, so 4 also gives a count of 4,
  // and the added element is Empty.
  b.Redim(4);
  EXPECT_EQ(b.ArrayCount(), 4);
  EXPECT_EQ(a.ArrayCount(), 3);
  EXPECT_TRUE(b.GetElement(4).IsEmpty());
  // An upper bound one below the lower is the way to ask for an empty array: -1 - 0 + 1 gives 0
  // elements.
  Variant none = VarArrayCreate(0, -1);
  EXPECT_EQ(none.ArrayCount(), 0);
}

TEST_F(VariantTest, TypedArraysConvertWhatIsPut) {
  Variant a = VarArrayCreate(0, 1, varInteger);
  EXPECT_EQ(a.Type(), static_cast<VarType>(varArray | varInteger));
  // A typed element starts as the zero of its kind, not as Empty.
  EXPECT_TRUE(Identical(a.GetElement(0), 0));
  a.PutElement(1, "42");
  EXPECT_TRUE(Identical(a.GetElement(1), 42));
  EXPECT_THROW(a.PutElement(1, "abc"), rtl::EVariantTypeCastError);
  // The conversion fails before anything is stored, so the earlier 42 is still there.
  EXPECT_TRUE(Identical(a.GetElement(1), 42));
}

// ---- custom kinds -------------------------------------------------------------

namespace {

// Tenths: an amount in units of 0.1, enough to exercise promotion, cast,
// operations and comparison of a registered kind.
struct Tenths {
  // The amount times ten: 25 stands for 2.5.
  int64_t fUnits;
};

// The handler object for the kind. It keeps no state of its own besides the base class; values
// live in the Variant, and each method reaches them through CustomPayload. The operators may
// assume that both operands already have this kind, because the other operand goes through Cast
// first.
class TenthsType : public TCustomVariantType {
public:
  TenthsType() : TCustomVariantType(QStringLiteral("Tenths")) {}

  void Cast(Variant& Dest, const Variant& Source) const override {
    if (Source.Type() == varBoolean || Source.Type() == varDate) VarCastError(Source.Type(), TypeCode());
    Dest.SetCustom(TypeCode(), Tenths{static_cast<int64_t>(std::llround(Source.ToDouble() * 10))});
  }
  void CastTo(Variant& Dest, const Variant& Source, VarType Type) const override {
    const int64_t units = Source.CustomPayload<Tenths>().fUnits;
    switch (Type) {
      case varDouble: Dest = Variant(units / 10.0); return;
      // Integer division drops the fraction toward zero: 25 units give 2. This differs from the
      // built-in kinds, which round to the nearest.
      case varInt64: Dest = Variant(int64_t(units / 10)); return;
      case varUString: Dest = Variant(QString::number(units / 10.0)); return;
      default: TCustomVariantType::CastTo(Dest, Source, Type);
    }
  }
  // The result replaces the left operand in place, so the caller has to pass a value it can give
  // up. An operator without a case raises an invalid operation and leaves Left as it was.
  void BinaryOp(Variant& Left, const Variant& Right, TVarOp Op) const override {
    Tenths& l = Left.CustomPayload<Tenths>();
    const Tenths& r = Right.CustomPayload<Tenths>();
    switch (Op) {
      case opAdd: l.fUnits += r.fUnits; return;
      case opSubtract: l.fUnits -= r.fUnits; return;
      default: VarInvalidOp();
    }
  }
  void UnaryOp(Variant& Value, TVarOp Op) const override {
    // The bitwise not also arrives here and is refused before the payload is touched.
    if (Op != opNegate) VarInvalidOp();
    Value.CustomPayload<Tenths>().fUnits = -Value.CustomPayload<Tenths>().fUnits;
  }
  TVariantRelationship Compare(const Variant& Left, const Variant& Right) const override {
    const int64_t x = Left.CustomPayload<Tenths>().fUnits, y = Right.CustomPayload<Tenths>().fUnits;
    // Compares directly instead of taking the sign of x - y, which could overflow for amounts far
    // apart.
    return x < y ? vrLessThan : x > y ? vrGreaterThan : vrEqual;
  }
};

// Built on first use and kept until the program ends, so the kind has one handler and one type
// code for the whole run.
const TenthsType& Tenth() {
  static TenthsType type;
  return type;
}

Variant MakeTenths(int64_t Units) { return Variant::FromCustom(Tenth().TypeCode(), Tenths{Units}); }

int64_t UnitsOf(const Variant& Value) {
  // Checks the kind first, so an operation that quietly fell back to a Double or Integer is
  // reported.
  EXPECT_EQ(Value.Type(), Tenth().TypeCode());
  return Value.CustomPayload<Tenths>().fUnits;
}

}  // namespace

TEST_F(VariantTest, CustomKindsRegisterAndCarryTheirPayloadInline) {
  const VarType code = Tenth().TypeCode();
  EXPECT_GE(code, varFirstCustom);
  // The lookup must return this very object, so addresses are compared.
  EXPECT_EQ(FindCustomVariantType(code), &Tenth());
  EXPECT_EQ(VarTypeAsText(code), QStringLiteral("Tenths"));
  Variant v = MakeTenths(25);
  Variant copy = v;
  EXPECT_TRUE(copy.IsCustom());
  EXPECT_EQ(UnitsOf(copy), 25);
  v.Clear();
  EXPECT_TRUE(v.IsEmpty());
  // The payload was copied with the Variant, so clearing the original does not reach the copy.
  EXPECT_EQ(UnitsOf(copy), 25);
}

TEST_F(VariantTest, CustomKindPromotesTheOtherOperandOnEitherSide) {
  // The plain 1 is cast to 10 units before the addition, hence 25 + 10 = 35. The next line swaps
  // the sides, where the custom kind must still take charge.
  EXPECT_EQ(UnitsOf(MakeTenths(25) + Variant(1)), 35);
  EXPECT_EQ(UnitsOf(Variant(1) + MakeTenths(25)), 35);
  // Subtraction shows that operand order survives the promotion: 15 - 5 is 10, and a swapped pair
  // would give -10.
  EXPECT_EQ(UnitsOf(Variant("1.5") - MakeTenths(5)), 10);
  EXPECT_EQ(UnitsOf(-MakeTenths(25)), -25);
  EXPECT_THROW((void)(MakeTenths(1) * MakeTenths(1)), rtl::EVariantInvalidOpError);
  EXPECT_THROW((void)(~MakeTenths(1)), rtl::EVariantInvalidOpError);
  EXPECT_THROW((void)(MakeTenths(1) + Variant(true)), rtl::EVariantTypeCastError);
  // Null wins over a custom kind as well and is not passed to Cast.
  EXPECT_TRUE((MakeTenths(1) + Variant::Null()).IsNull());
}

TEST_F(VariantTest, CustomKindComparesAndConverts) {
  EXPECT_TRUE(MakeTenths(15) == Variant(1.5));
  // Here the cast operand is on the left: 2 becomes 20 units, which is more than 15.
  EXPECT_TRUE(Variant(2) > MakeTenths(15));
  EXPECT_EQ(VarCompareValue(MakeTenths(15), MakeTenths(15)), vrEqual);
  // Equality with Null is false without an error, so Null is not converted to this kind for
  // comparing.
  EXPECT_FALSE(MakeTenths(15) == Variant::Null());
  EXPECT_DOUBLE_EQ(MakeTenths(25).ToDouble(), 2.5);
  EXPECT_EQ(MakeTenths(25).ToString(), QStringLiteral("2.5"));
  EXPECT_EQ(MakeTenths(25).ToInt64(), 2);
  EXPECT_EQ(UnitsOf(VarAsType(Variant(3), Tenth().TypeCode())), 30);
  EXPECT_THROW((void)MakeTenths(25).ToBoolean(), rtl::EVariantTypeCastError);
  // The integer is promoted for this comparison as well: 1 becomes 10 units.
  EXPECT_TRUE(VarSameValue(MakeTenths(10), 1));
}
