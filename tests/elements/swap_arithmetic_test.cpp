/*
 * Checks the swap arithmetic on plain values, with no dialog or store. The position tests fill a
 * TSwapInputs, have ComputeSwapPositions work out the amount and both rouble values, and compare
 * them mostly as text under one fixed number format, so the machine's locale plays no part. One of
 * them takes its cases from a data file. The last two tests cover the shortening of a value to a
 * width and the tolerant comparison of doubles.
 */
#include "elements/swap_arithmetic.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QList>

#include "rtl/format_settings.h"
#include "table/fixed/fixed_text.h"

namespace elements {
namespace {

using table::TFixed;

rtl::TFormatSettings Dotted() {
  rtl::TFormatSettings s;
  s.DecimalSeparator = u'.';
  s.ThousandSeparator = u',';
  return s;
}

struct Texts {
  QString originCurrency, effectCurrency, originRoubles, effectRoubles;
};

// The positions hold one Amount for both legs, so the second currency text is its negation.
Texts TextsOf(const TSwapPositions& p) {
  const auto s = Dotted();
  return {FormatSwapAmount(p.Amount, s), FormatSwapAmount(-p.Amount, s), FormatSwapAmount(p.OrderValue1, s),
          FormatSwapAmount(p.OrderValue2, s)};
}

TEST(SwapPositions, LegsOfSellBuyAndOddFaceValues) {
  // Quantity 3 plus hidden 2, lot 10, base price 90, entered price 1.5.
  struct Case {
    double face;
    bool buy;
    const char *originCurrency, *effectCurrency, *originRoubles, *effectRoubles;
  };
  const Case cases[] = {
      {100, false, "50.00", "-50.00", "-45.00", "45.75"},
      {100, true, "-50.00", "50.00", "45.00", "-45.75"},  // a buy reverses every sign
      {0, false, "50.00", "-50.00", "-4,500.00", "4,575.00"},  // F of 0 counts as 1
      {-1, false, "50.00", "-50.00", "-4,500.00", "4,575.00"},
  };
  for (const auto& c : cases) {
    TSwapInputs in;
    in.HasSecurity = true;
    in.LotSize = TFixed(10, 0);
    in.FaceValue = c.face;
    in.BasePrice = 90;
    in.Price = 1.5;
    in.Quantity = 3 + 2;
    in.Buy = c.buy;
    const Texts t = TextsOf(ComputeSwapPositions(in));
    EXPECT_EQ(t.originCurrency, c.originCurrency) << c.face << c.buy;
    EXPECT_EQ(t.effectCurrency, c.effectCurrency) << c.face << c.buy;
    EXPECT_EQ(t.originRoubles, c.originRoubles) << c.face << c.buy;
    EXPECT_EQ(t.effectRoubles, c.effectRoubles) << c.face << c.buy;
  }
}

// These inputs would give legs other than zero; HasSecurity, left at its default, is what makes
// the result zero.
TEST(SwapPositions, WithoutSecurityEverythingIsZero) {
  TSwapInputs in;
  in.LotSize = TFixed(10, 0);
  in.BasePrice = 90;
  in.Price = 1.5;
  in.Quantity = 5;
  const TSwapPositions p = ComputeSwapPositions(in);
  EXPECT_EQ(FormatSwapAmount(p.Amount, Dotted()), "0.00");
  EXPECT_EQ(p.OriginPrice, 0);
  EXPECT_EQ(p.EffectPrice, 0);
  EXPECT_TRUE(p.OrderValue2.IsZero());
}

TEST(SwapPositions, AmountDropsTrailingZeroDecimalsAndTextRoundsHalfAwayFromZero) {
  TSwapInputs in;
  in.HasSecurity = true;
  // 1.500 x 3 is 4.500, which is kept as 45 with one decimal. Further down, -12.345 becomes
  // -12.35, away from zero, where rounding half up would give -12.34.
  in.LotSize = TFixed(1500, 3);  // 1.500
  in.Quantity = 3;
  const TSwapPositions p = ComputeSwapPositions(in);
  EXPECT_EQ(p.Amount.Scale, 1);
  EXPECT_EQ(p.Amount.Value, 45);
  EXPECT_EQ(FormatSwapAmount(TFixed(-12345, 3), Dotted()), "-12.35");
  EXPECT_EQ(FormatSwapAmount(TFixed(12345, 3), Dotted()), "12.35");
}

// Expected values evaluated exactly with a decimal library, written once by
// tests/tools/gen_swap_position_cases.py.
TEST(SwapPositions, MatchesTheExactDecimalEvaluation) {
  // StrToFixed and FixedToStr are called without settings below, so the dotted format is put in
  // force for this scope.
  rtl::ScopedFormatSettings dotted(Dotted());
  QFile file(QStringLiteral(VYX_TEST_DATA "/swap_position_cases.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  int checked = 0;
  int failed = 0;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine().trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QList<QByteArray> f = line.split(' ');
    // Six inputs come first, then the expected amount and the two rouble values. A shorter line
    // would be indexed past its end below.
    ASSERT_EQ(f.size(), 9) << line.constData();
    TSwapInputs in;
    in.HasSecurity = true;
    in.Quantity = f[0].toLongLong();
    in.LotSize = table::StrToFixed(QString::fromLatin1(f[1]));
    in.FaceValue = f[2].toDouble();
    in.BasePrice = f[3].toDouble();
    in.Price = f[4].toDouble();
    in.Buy = f[5] == "B";
    TSwapPositions p;
    try {
      p = ComputeSwapPositions(in);
    } catch (const std::exception& e) {
      ADD_FAILURE() << line.constData() << ": " << e.what();
      // The loop ends at twenty failures to keep the output short. A case that throws also skips
      // the count of checked cases.
      if (++failed == 20) break;
      continue;
    }
    const QString got = table::FixedToStr(p.Amount) + u' ' + table::FixedToStrF(p.OrderValue1, Dotted(), false, 2) +
                        u' ' + table::FixedToStrF(p.OrderValue2, Dotted(), false, 2);
    const QString expect = QString::fromLatin1(f[6] + ' ' + f[7] + ' ' + f[8]);
    if (got != expect) {
      ADD_FAILURE() << line.constData() << ": got " << got.toStdString();
      if (++failed == 20) break;
    }
    ++checked;
  }
  // Guards against an empty or shortened data file, with which the loop would find nothing to
  // complain about.
  EXPECT_EQ(checked, 10000);
}

// Digits are cut, not rounded: 12345678 in 7 places keeps 12345 and counts the other three as E3.
// For 1,234.5678 in 4 places the fraction goes first and then the separator, which leaves 1234.
TEST(FitValueText, DropsFractionThenSeparatorsThenCountsDigitsIntoAnExponent) {
  struct Case {
    const char* value;
    int width;
    const char* text;
  };
  const Case cases[] = {
      {"12345678", 8, "12345678"},
      {"12345678", 7, "12345E3"},
      {"12,345,678", 8, "12345678"},
      {"1,234.5678", 10, "1,234.5678"},
      {"1,234.5678", 7, "1,234.5"},
      {"1,234.5678", 6, "1,234"},  // the separator goes with the last digit
      {"1,234.5678", 4, "1234"},
      {"-1,234,567.25", 8, "-1234567"},
      {"1.5E20", 4, "1.5E20"},  // a value in "E" form is never cut
  };
  // Width is counted in characters here, so the cases do not depend on a font.
  const auto chars = [](const QString& s) { return static_cast<int>(s.size()); };
  for (const auto& c : cases) {
    const QString value = QString::fromLatin1(c.value);
    const TFittedText fitted = FitValueText(value, c.width, chars, Dotted());
    EXPECT_EQ(fitted.Text, c.text) << c.value << " in " << c.width;
    EXPECT_EQ(fitted.Hint, fitted.Text == value ? QString() : value) << c.value;
  }
}

// The cases fit a tolerance of 1e-12 of the value, but at least 1e-12. For 90 that is 9e-11, so
// 5e-11 apart counts as the same and 2e-10 does not.
TEST(SameFloat, ToleranceIsRelativeWithAnAbsoluteFloor) {
  struct Case {
    double a, b;
    bool same;
  };
  const Case cases[] = {
      {90, 90, true},          {90, 90 + 5e-11, true},  {90, 90 + 2e-10, false},
      {0, 1e-12, true},        {0, 2e-12, false},       {1e6, 1e6 + 9e-7, true},
      {-5, 5, false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameFloat(c.a, c.b), c.same) << c.a << " " << c.b;
}

}  // namespace
}  // namespace elements
