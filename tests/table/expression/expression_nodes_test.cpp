/*
 * Checks how a parsed expression tree computes its values. Position moves the tree to a row and
 * drops what its variables hold; Get_Value then pulls the result up from the leaves, and each
 * variable asks the provider once and keeps the answer until the next Position. The tests use a
 * spy provider that counts reads and can run a callback in the middle of one, to reach cases where
 * reading a value reads or moves a tree. The arithmetic tests compare the operators, alone and
 * inside a tree, with the Variant operations or with each other, in kind, value and error text.
 */
#include "table/expression/expression_nodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "expression_test_support.h"
#include "table/expression/expression.h"
#include "vyx_test.h"

using namespace rtl;
using namespace table;

namespace {

// Kind and value alike; NaN counts as the same as NaN.
bool SameResult(const Variant& a, const Variant& b) {
  // The kind is compared first, so an integer 1 and a double 1.0 differ here. NaN needs its own
  // line because it is unequal to itself.
  if (a.Type() != b.Type()) return false;
  if (a.Type() == varDouble && std::isnan(a.RawDouble())) return std::isnan(b.RawDouble());
  return VarSameValue(a, b);
}

// The provider must be set before Parse, since names are resolved while the text is parsed. The
// parser ends with this function and the tree lives on with the caller.
Ref<IExpressionEvaluator> Parse(const char* text, const Ref<IExpressionProvider>& provider) {
  auto parser = CoExpressionParser::Create();
  parser->Set_Expression(QString::fromUtf8(text));
  parser->Set_Provider(provider);
  return parser->Parse();
}

Ref<table_test::SpyProvider> PriceProvider() {
  auto p = MakeRef<table_test::SpyProvider>();
  p->Set(QStringLiteral("PRICE"), Variant(12.5));
  p->Set(QStringLiteral("SELF"), Variant(int32_t(1)));
  p->Set(QStringLiteral("OTHER"), Variant(int32_t(1)));
  return p;
}

}  // namespace

TEST(ExpressionTree, VariableAsksItsProviderOncePerPosition) {
  auto provider = PriceProvider();
  auto root = Parse("PRICE * PRICE + ABS(PRICE) + IIF(PRICE > 0, PRICE, 0)", provider);
  root->Position(42);
  // The row reaches the provider through Position itself, before any value is asked for.
  EXPECT_EQ(provider->lastPosition, 42);
  EXPECT_EQ(root->Get_Value().ToDouble(), 12.5 * 12.5 + 12.5 + 12.5);
  // Reads the tree again on the same row; this must not add to the count of five, one for each
  // PRICE written in the text.
  root->Get_Value();
  // Each PRICE node reads once for the position, however often the tree is read.
  EXPECT_EQ(provider->evaluations.value(QStringLiteral("PRICE")), 5);
  // A new row makes the five nodes read once more, hence 10.
  root->Position(43);
  root->Get_Value();
  EXPECT_EQ(provider->evaluations.value(QStringLiteral("PRICE")), 10);
}

TEST(ExpressionTree, VariableReadTwiceWithoutPositionIsReadOnce) {
  auto provider = PriceProvider();
  auto root = Parse("PRICE", provider);
  root->Position(1);
  // Changed after Position and before the first read: the result of 1.0 shows that Position does
  // not fetch the value ahead of time.
  provider->Set(QStringLiteral("PRICE"), Variant(1.0));
  EXPECT_EQ(root->Get_Value().ToDouble(), 1.0);
  provider->Set(QStringLiteral("PRICE"), Variant(2.0));
  EXPECT_EQ(root->Get_Value().ToDouble(), 1.0);
  EXPECT_EQ(provider->evaluations.value(QStringLiteral("PRICE")), 1);
  // The same row number still counts as a new position and drops the held value, so a host can
  // refresh a row whose data changed.
  root->Position(1);
  EXPECT_EQ(root->Get_Value().ToDouble(), 2.0);
  EXPECT_EQ(provider->evaluations.value(QStringLiteral("PRICE")), 2);
}

TEST(ExpressionTree, ValueThatReadsItsOwnTreeIsACircularReference) {
  auto provider = PriceProvider();
  auto root = Parse("SELF + 1", provider);
  IExpressionEvaluator* tree = root.get();
  // A calculated column whose formula names the column itself.
  provider->onEvaluate = [&](const QString& name) { return name == u"SELF" ? tree->Get_Value() : Variant(1); };
  // The second round shows that an error leaves nothing behind that would change how the next read
  // fails.
  for (int attempt = 0; attempt < 2; ++attempt) {
    root->Position(attempt);
    try {
      root->Get_Value();
      // Reached only if Get_Value returned; without it a tree that stopped detecting the circle
      // would pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const EExpressionError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Circular reference for SELF detected"));
    }
  }
  // The flag is cleared after the error: a sound value reads normally again.
  provider->onEvaluate = nullptr;
  // With the callback gone SELF is the stored 1 again, and 1 + 1 gives 2.
  root->Position(3);
  EXPECT_EQ(root->Get_Value().ToInteger(), 2);
}

TEST(ExpressionTree, AnotherTreeMayBeReadFromAProvider) {
  auto provider = PriceProvider();
  auto other = Parse("OTHER * 10", provider);
  auto root = Parse("SELF + 1", provider);
  // SELF is computed by a second tree during the read of the first. The circle check must not
  // mistake this for a tree reading itself, even though both share one provider. OTHER is 2, so
  // the inner tree gives 20 and the outer one 21.
  provider->onEvaluate = [&](const QString& name) {
    if (name == u"SELF") {
      other->Position(0);
      return other->Get_Value();
    }
    return Variant(int32_t(2));
  };
  root->Position(0);
  EXPECT_EQ(root->Get_Value().ToInteger(), 21);
}

TEST(ExpressionTree, ProviderThatMovesTheTreeDuringACallIsFollowed) {
  // Reading Y positions the same tree on row 1, reads it there and leaves it
  // there. The call's arguments must then be read anew, as on row 1: values
  // held from before the move would mix the two rows.
  auto provider = MakeRef<table_test::SpyProvider>();
  provider->Set(QStringLiteral("X"), Variant());
  provider->Set(QStringLiteral("Y"), Variant());
  auto root = Parse("MIN(X, IIF(X > 5, 0, Y))", provider);
  IExpressionEvaluator* tree = root.get();
  provider->onEvaluate = [&](const QString& name) {
    const int64_t row = provider->lastPosition;
    // X is ten times the current row: 0 on row 0 and 10 on row 1.
    if (name == u"X") return Variant(int32_t(row * 10));
    // Away from row 0 Y is a plain 100, so the callback cannot go on calling itself.
    if (row != 0) return Variant(int32_t(100));
    // On row 1 the inner read is MIN(10, 0) = 0, so Y answers 1 to the outer read, which began on
    // row 0. Pairing that 1 with the X of row 1 would give MIN(10, 1) = 1 instead of the 0
    // expected below.
    tree->Position(1);
    return Variant(tree->Get_Value().ToInteger() + 1);
  };
  root->Position(0);
  // X is 10 and the condition true by the time MIN computes.
  EXPECT_EQ(root->Get_Value().ToInteger(), 0);
}

// Names match as a whole and without regard to case. A variable counts even in a branch that would
// not be taken, while a function name such as ABS does not.
TEST(ExpressionTree, ContainsLooksAtVariablesOnly) {
  auto provider = PriceProvider();
  struct Case { const char* text; const char* name; bool expect; };
  const Case cases[] = {
      {"PRICE * 2", "price", true},
      {"ABS(PRICE)", "Price", true},
      {"ABS(1)", "ABS", false},
      {"5", "PRICE", false},
      {"1 + IIF(TRUE, 2, PRICE)", "PRICE", true},
      {"PRICE", "PRICE2", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Parse(c.text, provider)->Contains(QString::fromUtf8(c.name)), c.expect) << c.text;
  // Contains evaluates nothing.
  EXPECT_TRUE(provider->evaluations.isEmpty());
}

TEST(ExpressionTree, AssignmentChangesOnlyAConstant) {
  auto left = MakeRef<TExpressionConstant>(Variant(int32_t(5)));
  auto right = MakeRef<TExpressionConstant>(Variant(int32_t(3)));
  auto assign = MakeRef<TExpressionOperator>(zopAssign, left, right);
  // Reading the operator is what carries out the assignment, so this line must come before the
  // check of the left side, which held 5 until now.
  EXPECT_EQ(assign->Get_Value().ToInteger(), 3);
  EXPECT_EQ(left->Get_Value().ToInteger(), 3);

  auto provider = PriceProvider();
  // With a variable on the left the expression still answers 3, but nothing is written back: a
  // fresh tree over the same provider reads 12.5.
  auto root = Parse("PRICE := 3", provider);
  root->Position(0);
  EXPECT_EQ(root->Get_Value().ToInteger(), 3);
  auto price = Parse("PRICE", provider);
  price->Position(0);
  EXPECT_EQ(price->Get_Value().ToDouble(), 12.5);
}

TEST(ExpressionTree, VariableWithoutSourceAndBaseNodeAreEmpty) {
  // A variable with a null source answers Empty where a name missing from a provider would have
  // failed at parse time.
  auto variable = MakeRef<TExpressionVariable>(QStringLiteral("X"), nullptr, 0);
  variable->Position(1);
  EXPECT_TRUE(variable->Get_Value().IsEmpty());
  auto element = MakeRef<TExpressionElement>();
  // The base element ignores the value it is given; keeping one is left to derived nodes such as
  // the constant.
  element->Set_Value(Variant(1));
  EXPECT_TRUE(element->Get_Value().IsEmpty());
  EXPECT_FALSE(element->Contains(QStringLiteral("X")));
}

TEST(ExpressionTree, OperandsOfUnacceptedKindsGiveEmpty) {
  // An empty value, a uint64 and an array. Each is tried on both sides, as one unaccepted operand
  // is enough to make the whole result Empty.
  const Variant unaccepted[] = {Variant(), Variant(uint64_t(1)), VarArrayOf({Variant(1)})};
  for (const auto& odd : unaccepted) {
    // Walks the enumeration by number, so the operators must stay without gaps from zopLess to
    // zopAssign, assignment included.
    for (int op = zopLess; op <= zopAssign; ++op) {
      EXPECT_TRUE(ApplyExpressionOperator(static_cast<TOperatorType>(op), odd, Variant(1)).IsEmpty()) << op;
      EXPECT_TRUE(ApplyExpressionOperator(static_cast<TOperatorType>(op), Variant(1), odd).IsEmpty()) << op;
    }
  }
}

TEST(ExpressionTree, IntegerAndDoubleArithmeticAgreesWithTheVariant) {
  // Row-by-row arithmetic on these kinds has a short path of its own; it must
  // give what the Variant's operations give, kind included, at every edge.
  const Variant values[] = {Variant(int32_t(7)),       Variant(int32_t(-3)),     Variant(int32_t(0)),
                            Variant(int32_t(INT32_MAX)), Variant(int32_t(INT32_MIN)), Variant(2.5),
                            Variant(-0.0),              Variant(1e308),            Variant(0.1)};
  const std::pair<TOperatorType, TVarOp> ops[] = {
      {zopAdd, opAdd}, {zopSub, opSubtract}, {zopMul, opMultiply}, {zopDiv, opDivide}};
  // Every ordered pair is tried, because subtraction and division depend on the order. Among them
  // are sums that leave the int32 range, such as INT32_MAX + 7, division by zero and the overflow
  // of 1e308 + 1e308.
  for (const auto& l : values) {
    for (const auto& r : values) {
      for (const auto& [task, op] : ops) {
        QString ours, theirs;
        Variant a, b;
        // Errors are kept as text so that failing alike counts as agreement; if only one side
        // throws, the comparison of the messages below reports it.
        try { a = ApplyExpressionOperator(task, l, r); } catch (const rtl::Exception& e) { ours = e.Message(); }
        try { b = VarBinaryOp(l, r, op); } catch (const rtl::Exception& e) { theirs = e.Message(); }
        const std::string what = VarToStr(l).toStdString() + " op" + std::to_string(op) + " " + VarToStr(r).toStdString();
        EXPECT_EQ(ours, theirs) << what;
        // After an error a and b are still unset or hold only one side's result, so they are
        // compared only when both succeeded.
        if (ours.isEmpty() && theirs.isEmpty()) {
          EXPECT_EQ(a.Type(), b.Type()) << what;
          EXPECT_TRUE(VarSameValue(a, b)) << what;
        }
      }
    }
  }
}

TEST(ExpressionTree, TreeArithmeticAgreesWithTheOperatorOnVariants) {
  // Operators pass plain integers and doubles to each other unboxed; whatever
  // the kinds, a tree must answer what the operator gives on the Variants.
  const Variant values[] = {Variant(int32_t(7)), Variant(int32_t(INT32_MIN)), Variant(int32_t(0)), Variant(2.5),
                            Variant(1e308),      Variant(int64_t(3)),         Variant(uint8_t(2)), Variant::Null(),
                            Variant(),           Variant(QStringLiteral("4")), Variant::FromDate(45000.5)};
  // Returns the error message, or an empty string once value has been set. After an error value
  // keeps what it had before.
  const auto eval = [](const std::function<Variant()>& f, Variant& value) -> QString {
    try {
      value = f();
    } catch (const rtl::Exception& e) {
      return e.Message();
    }
    return QString();
  };
  auto provider = MakeRef<table_test::SpyProvider>();
  for (const auto& l : values) {
    for (const auto& r : values) {
      provider->Set(QStringLiteral("L"), l);
      provider->Set(QStringLiteral("R"), r);
      // Stops short of zopAssign, so only operators that leave their operands alone are compared.
      for (int op = zopLess; op < zopAssign; ++op) {
        const auto task = static_cast<TOperatorType>(op);
        // The inner operator hands its result to the outer one as an operand.
        auto flat = MakeRef<TExpressionOperator>(task, MakeRef<TExpressionVariable>(QStringLiteral("L"), provider, 0),
                                                 MakeRef<TExpressionVariable>(QStringLiteral("R"), provider, 1));
        // Computes (L op R) op R, with the constant as the second R.
        auto nested = MakeRef<TExpressionOperator>(task, flat, MakeRef<TExpressionConstant>(r));
        Variant ours, theirs;
        const QString ourError = eval([&] { flat->Position(0); return flat->Get_Value(); }, ours);
        const QString theirError = eval([&] { return ApplyExpressionOperator(task, l, r); }, theirs);
        const std::string what = VarToStr(l).toStdString() + " op" + std::to_string(op) + " " + VarToStr(r).toStdString();
        ASSERT_EQ(ourError, theirError) << what;
        // When both sides failed alike there is no first result to pass on, so the nested step is
        // skipped.
        if (!ourError.isEmpty()) continue;
        EXPECT_TRUE(SameResult(ours, theirs)) << what;

        const QString ourNestedError = eval([&] { nested->Position(0); return nested->Get_Value(); }, ours);
        // The first result is both the left operand and the target here. This works because f()
        // finishes before eval assigns to value.
        const QString theirNestedError = eval([&] { return ApplyExpressionOperator(task, theirs, r); }, theirs);
        ASSERT_EQ(ourNestedError, theirNestedError) << what;
        if (!ourNestedError.isEmpty()) continue;
        EXPECT_TRUE(SameResult(ours, theirs)) << what;
      }
    }
  }
}

TEST(ExpressionTree, DeepChainsOfCallsEvaluateInTimeLinearInTheirLength) {
  // A call used to read its arguments once for Validate and again for
  // Compute, so each of these cost two to the power of its depth.
  struct Case { QString text; Variant expect; };
  // The lengths are chosen with the expected values in mind: an even run of "!" gives back its
  // operand, while 191 times NOT, an odd number, turns TRUE into False. They must also stay below
  // the depth at which the parser refuses a text.
  const auto repeat = [](const char* piece, int n) { return QString::fromLatin1(piece).repeated(n); };
  const Case cases[] = {
      {repeat("!", 190) + QStringLiteral("A"), Variant(int32_t(1))},
      {repeat("NOT ", 191) + QStringLiteral("TRUE"), Variant(false)},
      {QStringLiteral("N=6=") + repeat("!", 90) + QStringLiteral("6^") + repeat("!", 90) + QStringLiteral("6"), Variant(false)},
      {QStringLiteral("-") + repeat("!", 150) + QStringLiteral("(1 := 2)"), Variant(int32_t(-2))},
      {repeat("ABS(", 150) + QStringLiteral("-3") + repeat(")", 150), Variant(int64_t(3))},
      {repeat("IIF(", 60) + QStringLiteral("TRUE") + repeat(", TRUE, FALSE)", 60), Variant(true)},
      {repeat("UPPER(NVL(", 60) + QStringLiteral("'ab'") + repeat("))", 60), Variant::FromWideString(QStringLiteral("AB"))},
  };
  auto provider = PriceProvider();
  provider->Set(QStringLiteral("A"), Variant(int32_t(1)));
  provider->Set(QStringLiteral("N"), Variant::Null());
  for (const auto& c : cases) {
    // The temporary byte array lives until the end of this statement, which is long enough for
    // Parse to read from the pointer.
    auto root = Parse(c.text.toUtf8().constData(), provider);
    ASSERT_TRUE(root) << c.text.left(30).toStdString();
    root->Position(0);
    const Variant value = root->Get_Value();
    // The kind is part of the promise: ABS of the int32 -3 comes back as an int64, and UPPER as a
    // wide string.
    EXPECT_EQ(value.Type(), c.expect.Type()) << c.text.left(30).toStdString();
    EXPECT_TRUE(VarSameValue(value, c.expect)) << c.text.left(30).toStdString() << ": " << VarToStr(value).toStdString();
  }
}

TEST(ExpressionTree, ProductsRoundAsTheVariantDoesEvenWhereRoundingTwiceDiffers) {
  // A double times an integer or a double is computed in extended precision
  // and then rounded to a double; rounding the exact product once differs from
  // that near halfway between two doubles. Prices times lots, and doubles of
  // random bits, through the operator and through a tree of two variables.
  std::mt19937_64 rng(7);
  // The seed is fixed, so a failure repeats on the same standard library. Divided by 100, the
  // cents give prices from 0.01 to 100000.
  std::uniform_int_distribution<int> cents(1, 10000000), lots(-100000, 100000);
  std::uniform_int_distribution<uint64_t> bits(0, (uint64_t(1) << 52) - 1);
  std::uniform_int_distribution<int> exponent(1023 - 40, 1023 + 40);
  const auto randomDouble = [&] {
    // Builds a positive double from its bits: the exponent field, biased by 1023, sits above the
    // 52 fraction bits. Values run from 2^-40 to just under 2^41, so the products stay far from
    // overflow.
    const uint64_t b = (uint64_t(exponent(rng)) << 52) | bits(rng);
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
  };
  auto provider = MakeRef<table_test::SpyProvider>();
  provider->Set(QStringLiteral("L"), Variant());
  provider->Set(QStringLiteral("R"), Variant());
  auto tree = MakeRef<TExpressionOperator>(zopMul, MakeRef<TExpressionVariable>(QStringLiteral("L"), provider, 0),
                                           MakeRef<TExpressionVariable>(QStringLiteral("R"), provider, 1));
  int twice = 0;
  for (int i = 0; i < 300000; ++i) {
    // The remainders by 2 and by 3 repeat together every six rounds, which covers a price or a
    // random double on the left with an integer or a random double on the right.
    const Variant l(i % 2 ? randomDouble() : cents(rng) / 100.0);
    const Variant r = i % 3 ? Variant(int32_t(lots(rng))) : Variant(randomDouble());
    const Variant expect = VarBinaryOp(l, r, opMultiply);
    const long double exact = static_cast<long double>(l.RawDouble()) * r.ToDouble();
    // Counts the samples where going through long double ends in another double than the direct
    // product. This needs a long double wider than double; with equal widths the count would stay
    // 0 and the last check would fail.
    if (static_cast<double>(exact) != l.RawDouble() * r.ToDouble()) ++twice;
    const Variant ours = ApplyExpressionOperator(zopMul, l, r);
    ASSERT_TRUE(SameResult(ours, expect)) << VarToStr(l).toStdString() << " * " << VarToStr(r).toStdString();
    provider->Set(QStringLiteral("L"), l);
    provider->Set(QStringLiteral("R"), r);
    // The two variable nodes are used in all rounds, so without this they would keep the first
    // pair of factors.
    tree->Position(i);
    ASSERT_TRUE(SameResult(tree->Get_Value(), expect)) << VarToStr(l).toStdString() << " * " << VarToStr(r).toStdString();
  }
  // The samples reach the products where the two roundings part.
  EXPECT_GT(twice, 0);
}
