/*
 * Checks the registry of function libraries that expression texts draw their names from, and the
 * helpers that sort Variant kinds into text, integer, float and so on. A call in a text goes to
 * the earliest registered library that has the name, which checks it with Validate and answers it
 * with Compute. The registry is shared by the whole process and the tests add to it without taking
 * anything out, so its count depends on what ran before. The tests therefore rely on the first
 * five places, or on a count taken at their own start.
 */
#include "table/expression/expression_library.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <atomic>
#include <thread>
#include <vector>

#include "table/expression/expression.h"
#include "table/expression/expression_kinds.h"
#include "table/fixed/fixed_variant.h"
#include "vyx_test.h"

using namespace rtl;
using namespace table;

namespace {

// Offers a name the general library has too, and one of its own.
class ClashLibrary : public TExpressionLibrary {
public:
  int32_t Get_Count() override { return 2; }
  QString Get_Items(int32_t index) override { return index == 0 ? QStringLiteral("IIF") : QStringLiteral("CLASHTEST"); }
  // Accepts only a call without arguments, so IIF(TRUE, 1, 2) would not pass here if this library
  // were asked for it.
  bool Validate(int32_t, const TExpressionArguments* arguments) override { return ArgumentCount(arguments) == 0; }
  // IIF answers 100 and CLASHTEST 101, so a result shows which library and which index computed
  // it.
  Variant Compute(int32_t index, const TExpressionArguments*) override { return Variant(int32_t(100 + index)); }
};

// TALLY(x) answers x + 1 and counts what the tree asks of it.
class TallyLibrary : public TExpressionLibrary {
public:
  int32_t Get_Count() override { return 1; }
  QString Get_Items(int32_t) override { return QStringLiteral("TALLY"); }
  bool Validate(int32_t, const TExpressionArguments* arguments) override {
    ++validations;
    // The count is tested first, so Argument is not called for a place that does not exist.
    return ArgumentCount(arguments) == 1 && Argument(arguments, 0).Type() == varInteger;
  }
  Variant Compute(int32_t, const TExpressionArguments* arguments) override {
    // For x from 0 to 999 the second read adds nothing: x = 3 gives 3 + 3 / 1000 + 1 = 3 + 0 + 1 =
    // 4.
    ++computations;
    // Read twice on purpose: a library may ask for an argument as often as it likes.
    return Variant(Argument(arguments, 0).ToInteger() + Argument(arguments, 0).ToInteger() / 1000 + 1);
  }
  int validations = 0;
  int computations = 0;
};

// Runs a text from parse to value with no provider, so the text may name library functions but no
// variables. Blank text parses to a null root and must not be passed in.
Variant Evaluate(const char* text) {
  auto parser = CoExpressionParser::Create();
  parser->Set_Expression(QString::fromUtf8(text));
  auto root = parser->Parse();
  root->Position(0);
  return root->Get_Value();
}

}  // namespace

TEST(ExpressionLibrary, BuiltInsComeFirstWithTheirFunctions) {
  const char* const expected[] = {
      "NOT IIF NVL",
      "Int Frac SQRT Abs Sin Cos Tan Atn Exp Ln Round Min Max Float",
      "True False Date Pi Null Time",
      "Trim Len Upper Lower Proper Copy Delete Pos Str FormatFloat FormatCurr FormatDateTime",
      "Year Month Day DMY YMD Now Today Yesterday Tomorrow",
  };
  // Other tests may have registered more libraries already, so the count is only bounded from
  // below. The assertion stops the test before the loop would dereference a missing library.
  ASSERT_GE(ExpressionLibraryCount(), 5);
  int total = 0;
  for (int i = 0; i < 5; ++i) {
    auto library = ExpressionLibrary(i);
    QStringList names;
    for (int32_t f = 0; f < library->Get_Count(); ++f) names << library->Get_Items(f);
    EXPECT_EQ(names.join(u' '), QString::fromLatin1(expected[i]));
    total += library->Get_Count();
  }
  // The five lists hold 3 + 14 + 6 + 12 + 9 names. A function added to a built-in library must
  // change both its list and this sum.
  EXPECT_EQ(total, 44);
  // An index outside the registry gives a null reference, not an error; the count itself is
  // already one past the last library.
  EXPECT_FALSE(ExpressionLibrary(-1));
  EXPECT_FALSE(ExpressionLibrary(ExpressionLibraryCount()));
}

TEST(ExpressionLibrary, LookupIgnoresCaseAndReturnsTheIndex) {
  auto math = ExpressionLibrary(1);
  // Starts at a value that is neither a hit nor a miss, so both results below must have been
  // written by Contains. Round stands at 10 counting from 0, and a miss overwrites that with -1.
  int32_t index = 99;
  EXPECT_TRUE(math->Contains(QStringLiteral("round"), index));
  EXPECT_EQ(index, 10);
  EXPECT_FALSE(math->Contains(QStringLiteral("ROUNDX"), index));
  EXPECT_EQ(index, -1);
  // As a provider a library computes a function without arguments.
  auto constants = ExpressionLibrary(2);
  // Asserted because Evaluate needs the index that a successful lookup stored.
  ASSERT_TRUE(constants->Contains(QStringLiteral("PI"), index));
  EXPECT_EQ(constants->Evaluate(index).ToDouble(), 3.141592653589793);
}

TEST(ExpressionLibrary, EarlierRegisteredLibraryWinsAClash) {
  RegisterExpressionLibrary(MakeRef<ClashLibrary>());
  // The built-in IIF was registered first and picks its second argument; the later library with
  // the same name is not reached.
  EXPECT_EQ(Evaluate("IIF(TRUE, 1, 2)").ToInteger(), 1);
  // A later library still serves the names that no earlier one has: CLASHTEST is at index 1, so
  // 100 + 1.
  EXPECT_EQ(Evaluate("clashtest").ToInteger(), 101);
}

TEST(ExpressionLibrary, EachReadOfACallEvaluatesItsArgumentsOnce) {
  // The reference is kept beside the registry's so that the counters can be read after the tree
  // has run.
  auto tally = MakeRef<TallyLibrary>();
  RegisterExpressionLibrary(tally);
  auto parser = CoExpressionParser::Create();
  parser->Set_Expression(QStringLiteral("TALLY(TALLY(TALLY(1)))"));
  auto root = parser->Parse();
  root->Position(0);
  // From the inside out the calls give 2, 3 and 4.
  EXPECT_EQ(root->Get_Value().ToInteger(), 4);
  // One Validate and one Compute per call, not one per ask of the caller above.
  EXPECT_EQ(tally->validations, 3);
  EXPECT_EQ(tally->computations, 3);
  // The next read asks again: a call's value is not kept between reads.
  EXPECT_EQ(root->Get_Value().ToInteger(), 4);
  EXPECT_EQ(tally->computations, 6);
}

TEST(ExpressionLibrary, RegistryTakesRegistrationsFromManyThreads) {
  // Taken before any thread starts, so libraries left by earlier tests do not disturb the sum.
  const int before = ExpressionLibraryCount();
  std::vector<std::thread> threads;
  std::atomic<int> seen{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        RegisterExpressionLibrary(MakeRef<ClashLibrary>());
        // Other threads may register between the count and the lookup, but the registry only grows
        // here, so the index still names a library.
        if (ExpressionLibrary(ExpressionLibraryCount() - 1)) ++seen;
      }
    });
  }
  // The threads use seen by reference and must end before it is read for the last time or goes out
  // of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ExpressionLibraryCount(), before + 100);
  EXPECT_EQ(seen.load(), 100);
}

TEST(ExpressionKinds, TestsOverEveryKind) {
  // The flags stand in the order in which the loop below checks them. The rows show that uint64
  // counts as no number at all, that bool passes only integerOrBoolean, and that a date is not a
  // float although it is built from one.
  struct Case { Variant value; const char* name; bool text, integer, integerOrBoolean, floatOrFixed, numericOrFixed; };
  const Case cases[] = {
      {Variant(QStringLiteral("x")), "ustring", true, false, false, false, false},
      {Variant::FromWideString(QStringLiteral("x")), "olestr", true, false, false, false, false},
      {Variant(QByteArray("x")), "ansi", true, false, false, false, false},
      {Variant(int8_t(1)), "int8", false, true, true, false, true},
      {Variant(uint8_t(1)), "byte", false, true, true, false, true},
      {Variant(int64_t(1)), "int64", false, true, true, false, true},
      {Variant(uint32_t(1)), "uint32", false, true, true, false, true},
      {Variant(uint64_t(1)), "uint64", false, false, false, false, false},
      {Variant(true), "bool", false, false, true, false, false},
      {Variant(1.5f), "single", false, false, false, true, true},
      {Variant(1.5), "double", false, false, false, true, true},
      {Variant(Currency::FromScaled(15000)), "currency", false, false, false, true, true},
      {Variant(TFixed{15, 1}), "fixed", false, false, false, true, true},
      {Variant::FromDate(1.5), "date", false, false, false, false, false},
      {Variant::Null(), "null", false, false, false, false, false},
      {Variant(), "empty", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    // Both rtl and table are opened above; the qualifier makes sure that the functions of table
    // are the ones tested.
    EXPECT_EQ(table::VarIsText(c.value), c.text) << c.name;
    EXPECT_EQ(table::VarIsInteger(c.value), c.integer) << c.name;
    EXPECT_EQ(table::VarIsIntegerOrBoolean(c.value), c.integerOrBoolean) << c.name;
    EXPECT_EQ(table::VarIsFloatOrFixed(c.value), c.floatOrFixed) << c.name;
    EXPECT_EQ(table::VarIsNumericOrFixed(c.value), c.numericOrFixed) << c.name;
  }
}
