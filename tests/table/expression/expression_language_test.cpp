// The language end to end: text in, value (with its kind) or exact message out.
#include <gtest/gtest.h>

#include <QDate>

#include "expression_test_support.h"
#include "rtl/date_time.h"
#include "rtl/format_settings.h"
#include "table/expression/expression.h"
#include "table/fixed/fixed_variant.h"
#include "vyx_test.h"

using namespace rtl;
using namespace table;

namespace {

// Dates as 01.02.2024 and "," as the decimal separator, so that the
// language's own "." is seen to be independent of the settings.
TFormatSettings DeskSettings() {
  // Starts from the invariant settings and replaces the parts that the expected texts depend on,
  // so the results do not vary with the machine's locale.
  TFormatSettings s = TFormatSettings::Invariant();
  // Str(1.5) must give "1,5" while the literal 1.5 is still read with a point.
  s.DecimalSeparator = u',';
  s.ThousandSeparator = u' ';
  // Also stands in for "/" in a format: 'dd/mm/yyyy' gives 01.02.2024.
  s.DateSeparator = u'.';
  // Puts the day first, so {01.02.2024} is 1 February. Unquoted braces lose their blanks, which
  // turns {01.02.2024 10:30} into the unreadable 01.02.202410:30; the quoted form keeps the blank
  // and works.
  s.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
  s.LongTimeFormat = QStringLiteral("hh:nn:ss");
  return s;
}

// Holds either a message or a value, with error telling which one counts. Expected and actual
// outcomes share this type, so a wrong message and an unexpected value are reported in the same
// way.
struct Expect {
  bool error = false;
  QString message;
  Variant value;
};
Expect V(const Variant& v) { return Expect{false, QString(), v}; }
// Messages can quote Cyrillic input, so they are decoded as UTF-8.
Expect E(const char* message) { return Expect{true, QString::fromUtf8(message), Variant()}; }
const Variant kEmpty;  // also the result of a text that holds no operand

struct Case {
  const char* text;
  Expect expect;
};

// The value is value / 10^scale: Fixed(1350, 2) is 13.50. An expected result therefore fixes the
// scale as well as the amount.
Variant Fixed(int64_t value, int16_t scale) { return Variant::FromCustom(VarFixedType(), TFixed{value, scale}); }

// Builds a new provider for each expression, so no row can be affected by what an earlier one did
// to the columns.
rtl::Ref<table_test::SpyProvider> DeskProvider() {
  auto p = MakeRef<table_test::SpyProvider>();
  // A sign at the start applies to the whole sum: -A + B is -(3 + 4) = -7. Bracketing the operand
  // confines the sign to it, as (-1) >> 28 gives 15 but -1 >> 28 is -(1 >> 28) = 0.
  p->Set(QStringLiteral("A"), Variant(int32_t(3)));
  p->Set(QStringLiteral("B"), Variant(int32_t(4)));
  p->Set(QStringLiteral("C"), Variant(int32_t(5)));
  // Conditions need a real boolean. IIF(T B C) gives 4, which also shows that the commas can be
  // left out, while IIF(A B C) fails because A is an integer.
  p->Set(QStringLiteral("T"), Variant(true));
  p->Set(QStringLiteral("F"), Variant(false));
  p->Set(QStringLiteral("PRICE"), Variant(12.5));
  p->Set(QStringLiteral("QUANTITY"), Variant(int32_t(10)));
  // Begins with the letters of the word operator "or"; it must still be read as one name, giving 9
  // + 1 = 10.
  p->Set(QStringLiteral("ORDER"), Variant(int32_t(9)));
  // Shares its name with a built-in function. Square brackets select the column, so [DATE] gives
  // its text and a bare Date gives the current day.
  p->Set(QStringLiteral("DATE"), Variant(QStringLiteral("column")));
  // The kind matters as well as the value: a byte is refused by | and by date arithmetic, yet NOT
  // accepts it and stays within the kind, 255 - 5 = 250.
  p->Set(QStringLiteral("BYTECOL"), Variant(uint8_t(5)));
  // An empty value differs from the constant NULL in sums: EMPTYCOL + 1 stays empty, whereas NULL
  // + 5 is 5. NVL passes over both.
  p->Set(QStringLiteral("EMPTYCOL"), Variant());
  // Adding a number shifts by days and keeps the date kind. Subtracting 1 January from this 1
  // February gives 31, again typed as a date.
  p->Set(QStringLiteral("DT"), Variant::FromDate(EncodeDate(2024, 2, 1)));
  p->Set(QStringLiteral("BUYSELL"), Variant(QStringLiteral("B")));
  p->Set(QStringLiteral("SETTLEDATE"), Variant::FromDate(EncodeDate(2024, 3, 1)));
  p->Set(QStringLiteral("STATUS"), Variant(QStringLiteral("M")));
  // Stands for 12.50. Adding 1 keeps the fixed kind and its scale, 1350 with scale 2, but Abs and
  // Round return doubles; Round takes halves away from zero, so 12.5 becomes 13.0.
  p->Set(QStringLiteral("FIXCOL"), Fixed(1250, 2));
  return p;
}

// Runs one text through a new parser, with the expression and the provider both set before Parse.
// Errors from parsing and from evaluation end in the same catch, so a row does not say at which of
// the two stages its message arises.
Expect Evaluate(const QString& text) {
  auto parser = CoExpressionParser::Create();
  parser->Set_Expression(text);
  parser->Set_Provider(DeskProvider());
  try {
    auto root = parser->Parse();
    // A text without an operand, such as "" or "+", parses to no tree at all, and that counts as
    // an empty value rather than an error.
    if (!root) return V(kEmpty);
    root->Position(1);
    // Arguments are computed on demand: IIF(TRUE, 1, 1/0) gives 1 because the unused branch is not
    // evaluated, and NVL stops at its first usable argument. OR has no such shortcut here: (1 = 1)
    // OR (ABS('x') = 1) still raises the error from its right side.
    return V(root->Get_Value());
  } catch (const rtl::Exception& e) {
    return Expect{true, e.Message(), Variant()};
  }
}

// Puts the kind in front of the value, since 3 as an integer and 3 as a double could otherwise
// look alike in a failure report.
std::string Describe(const Expect& e) {
  if (e.error) return "error: " + e.message.toStdString();
  return "kind " + VarTypeAsText(e.value.Type()).toStdString() + " value " + VarToStr(e.value).toStdString();
}

}  // namespace

// Operators of equal rank group from the left, power included: 2 ^ 3 ^ 2 is 8 ^ 2 = 64. AND binds
// tighter than a comparison, so A > 1 AND B < 2 tries 1 AND B and fails unless brackets are added.
// NOT binds tighter than "=" too: NOT A = B compares -4 with 4 and is false.
TEST(ExpressionLanguage, ExamplesGiveTheirValueOrMessage) {
  // Has to stay in scope until the loop ends, because parsing dates, formatting numbers and
  // describing results all happen while it is in force.
  ScopedFormatSettings pin(DeskSettings());
  // Read once, so that the rows for Date and Today expect the same day.
  const TDateTime today = Date();
  // The C++ type of each expected value is part of the expectation: division and power give
  // doubles even for whole results, Year gives a 16-bit word, and Abs of an integer gives a 64-bit
  // one. Shift counts wrap at 32, so 1 << 33 equals 1 << 1 = 2. String positions start at 1; Copy
  // treats a start of 0 as 1 and returns an empty text when the start lies past the end.
  const Case cases[] = {
      // Typical formulas.
      {"PRICE * QUANTITY", V(125.0)},
      {"IIF(BUYSELL = 'B', 1, -1)", V(int32_t(1))},
      {"(SETTLEDATE >= {'01.02.2024'}) AND (STATUS <> 'W')", V(true)},
      // Precedence and associativity.
      {"1 + 2 * 3", V(int32_t(7))},
      {"2 ^ 3 * 2", V(16.0)},
      {"1 + 2 | 4", V(int32_t(7))},
      {"A > 1 AND B < 2", E("Illegal arguments for boolean operation")},
      {"(A > 1) AND (B < 2)", V(false)},
      {"10 - 4 - 3", V(int32_t(3))},
      {"2 ^ 3 ^ 2", V(64.0)},
      {"1 << 2 << 1", V(int32_t(8))},
      {"5 := 3", V(int32_t(3))},
      // Signs.
      {"-A + B", V(int32_t(-7))},
      {"-A * B", V(int32_t(-12))},
      {"A * -B", E("Illegal unary \"-\" usage")},
      {"A * (-B)", V(int32_t(-12))},
      {"+5", V(int32_t(5))},
      {"--5", E("Illegal unary \"-\" usage")},
      {"+", V(kEmpty)},
      {"", V(kEmpty)},
      {"-", E("Missing argument for \"-\"")},
      {"A +", E("Missing argument for \"+\"")},
      {"A and", E("Missing argument for \"and\"")},
      {"A * (+)", E("Unsupported symbol \")\"")},
      {"* 2", E("Illegal unary \"*\" usage")},
      // Word operators and names.
      {"T or F", V(true)},
      {"T Or F", V(true)},
      {"T || F", V(true)},
      {"T && F", V(false)},
      {"ORDER + 1", V(int32_t(10))},
      {"6 xor 3", V(int32_t(5))},
      {"1 shl 3", V(int32_t(8))},
      {"16 SHR 2", V(int32_t(4))},
      {"A != 3", V(false)},
      {"A == 3", V(true)},
      // Strings.
      {"'It''s'", V(QStringLiteral("It's"))},
      {"''", V(QString())},
      {"'a'''", V(QStringLiteral("a'"))},
      {"#65#66'C'", V(QStringLiteral("ABC"))},
      {"'Line'#13#10'next'", V(QStringLiteral("Line\r\nnext"))},
      {"#254", V(QString(QChar(254)))},
      {"#255", E("Invalid character code in line:\r255")},
      {"#", E("Invalid character code in line:\r")},
      {"'abc", E("Unterminated string literal")},
      // Numbers.
      {"1E5", V(100000.0)},
      {"1E-5", E("Invalid number format \"1E\"")},
      {"2147483647", V(int32_t(2147483647))},
      {"2147483648", E("Invalid number format \"2147483648\"")},
      {"1.5", V(1.5)},
      {".5", E("Unsupported symbol \".\"")},
      {"1 +\t2", E("Unsupported symbol \"\t\"")},
      {"A B", E("Invalid expression:\rA B")},
      {"A )", E("Invalid expression:\rA )")},
      // Calls.
      {"NOW > 0", V(true)},
      {"Year(NOW) = Year(now())", V(true)},
      {"Pi", V(3.141592653589793)},
      {"Pi()", V(3.141592653589793)},
      {"Pi(1)", E("Invalid arguments for function \"PI\"")},
      {"IIF(,1)", E("Missing argument for \"IIF\"")},
      {"IIF(T B C)", V(int32_t(4))},
      {"IIF(A B C)", E("Invalid arguments for function \"IIF\"")},
      {"IIF(A, B", E("Missing closing bracket \")\"")},
      {"A(1)", E("Invalid expression:\rA(1)")},
      {"(1 + 2", E("Missing closing bracket \")\"")},
      // Negation.
      {"NOT A = B", V(false)},
      {"NOT -1", E("Illegal unary \"-\" usage")},
      {"!T", V(false)},
      {"!", E("Missing argument for \"NOT\"")},
      {"not", E("Missing argument for \"not\"")},
      // Square brackets and date literals.
      {"[DATE]", V(QStringLiteral("column"))},
      {"[1]", E("Invalid bracket \"[\" usage")},
      {"[A", E("Missing closing bracket \"]\"")},
      {"[XYZ]", E("Unknown function or variable \"XYZ\"")},
      {"{01.02.2024}", V(Variant::FromDate(EncodeDate(2024, 2, 1)))},
      {"{10:30}", V(Variant::FromDate(EncodeTime(10, 30, 0, 0)))},
      {"{01.02.2024", E("Missing closing bracket \"}\"")},
      {"{01.02.2024 10:30}", E("Invalid date/time format \"01.02.202410:30\"")},
      {"{'01.02.2024 10:30'}", V(Variant::FromDate(EncodeDate(2024, 2, 1) + EncodeTime(10, 30, 0, 0)))},
      // Name resolution.
      {"xyz", E("Unknown function or variable \"xyz\"")},
      {"ЙОД", E("Unsupported symbol \"Й\"")},
      {"Ёж", E("Unknown function or variable \"Ёж\"")},
      // Operators over kinds.
      {"1 + 2", V(int32_t(3))},
      {"7 / 2", V(3.5)},
      {"2 ^ 10", V(1024.0)},
      {"5 | 2", V(int32_t(7))},
      {"6 & 3", V(int32_t(2))},
      {"6 XOR 3", V(int32_t(5))},
      {"1 << 31", V(int32_t(-2147483647 - 1))},
      {"(-1) >> 28", V(int32_t(15))},
      {"-1 >> 28", V(int32_t(0))},
      {"1 << 33", V(int32_t(2))},
      {"NULL + 5", V(int32_t(5))},
      {"NULL + 'abc'", V(QStringLiteral("abc"))},
      {"NULL = 0", V(true)},
      {"NULL OR TRUE", E("Illegal arguments for boolean operation")},
      {"NULL | 5", E("Illegal arguments for bitwize operation")},
      {"NULL + DT", E("Illegal arguments for date/time operation")},
      {"BYTECOL | 1", E("Illegal arguments for bitwize operation")},
      {"DT + BYTECOL", E("Illegal arguments for date/time operation")},
      {"DT + 1", V(Variant::FromDate(EncodeDate(2024, 2, 2)))},
      {"DT + 0.5", V(Variant::FromDate(EncodeDate(2024, 2, 1) + 0.5))},
      {"DT - {01.01.2024}", V(Variant::FromDate(31))},
      {"DT * 2", E("Illegal arguments for date/time operation")},
      {"DT ^ 2", E("Illegal arguments for date/time operation")},
      {"TRUE AND 1", E("Illegal arguments for boolean operation")},
      {"(1 = 1) OR (ABS('x') = 1)", E("Invalid arguments for function \"ABS\"")},
      {"EMPTYCOL + 1", V(kEmpty)},
      {"(EMPTYCOL + 1) * 2", V(kEmpty)},
      {"PRICE := 3", V(int32_t(3))},
      {"FIXCOL + 1", V(Fixed(1350, 2))},
      {"NULL + FIXCOL", V(Fixed(1250, 2))},
      {"FIXCOL > 12", V(true)},
      {"FIXCOL | 1", E("Illegal arguments for bitwize operation")},
      {"DT + FIXCOL", E("Illegal arguments for date/time operation")},
      {"Abs(FIXCOL)", V(12.5)},
      {"Round(FIXCOL)", V(13.0)},
      {"FormatFloat('0.000', FIXCOL)", V(QStringLiteral("12,500"))},
      {"1 / 0", E("Floating point division by zero")},
      {"7 % 0", E("Division by zero")},
      // General library.
      {"iif(TRUE, 1, 2)", V(int32_t(1))},
      {"Iif(FALSE, 1, 2)", V(int32_t(2))},
      {"IIF(TRUE, 1, 1/0)", V(int32_t(1))},
      {"IIF(1, 2, 3)", E("Invalid arguments for function \"IIF\"")},
      {"IIF(NULL, 1, 2)", E("Invalid arguments for function \"IIF\"")},
      {"NVL(NULL, NULL, 5)", V(int32_t(5))},
      {"NVL(NULL)", V(Variant::Null())},
      {"NVL(EMPTYCOL, 2)", V(int32_t(2))},
      {"NVL(1, ABS('x'))", V(int32_t(1))},
      {"NVL()", E("Invalid arguments for function \"NVL\"")},
      {"NOT(TRUE)", V(false)},
      {"NOT(0)", V(int32_t(-1))},
      {"NOT(2.0)", V(int32_t(-3))},
      {"NOT(5000000000.0)", V(int64_t(-5000000001))},
      {"NOT(BYTECOL)", V(uint8_t(250))},
      {"NOT(Year(DT))", V(uint16_t(65535 - 2024))},
      {"NOT(DT)", E("Invalid arguments for function \"NOT\"")},
      {"NOT('x')", E("Invalid arguments for function \"NOT\"")},
      {"NOT(NULL)", E("Invalid arguments for function \"NOT\"")},
      // Mathematical library.
      {"Int(7)", V(int64_t(7))},
      {"Int(-7.9)", V(-7.0)},
      {"Frac(7)", V(uint8_t(0))},
      {"Frac(7.25)", V(0.25)},
      {"Abs(-3)", V(int64_t(3))},
      {"Abs(-2.5)", V(2.5)},
      {"SQRT(16)", V(4.0)},
      {"Float(2)", V(2.0)},
      {"Exp(0)", V(1.0)},
      {"Ln(1)", V(0.0)},
      {"Sin(0) + Cos(0) + Tan(0) + Atn(0)", V(1.0)},
      {"Round(2.5)", V(3.0)},
      {"Round(-2.5)", V(-3.0)},
      {"Round(-1.5)", V(-2.0)},
      {"Round(1234.5678, 2)", V(1234.57)},
      {"Round(1234.5678, -2)", V(1200.0000268220908)},
      {"Round(7, 2)", V(int64_t(7))},
      {"Round(2.5, 1.0)", E("Invalid arguments for function \"ROUND\"")},
      {"Min(3, 1, 2)", V(int32_t(1))},
      {"Max(3, 1, 2)", V(int32_t(3))},
      {"Max(1)", V(int32_t(1))},
      {"Min()", E("Invalid arguments for function \"MIN\"")},
      {"Min('a')", E("Invalid arguments for function \"MIN\"")},
      {"Min(1, 1.0)", V(int32_t(1))},
      {"Abs(TRUE)", E("Invalid arguments for function \"ABS\"")},
      {"SQRT(DT)", E("Invalid arguments for function \"SQRT\"")},
      // Constants.
      {"True", V(true)},
      {"False", V(false)},
      {"Null", V(Variant::Null())},
      {"Date", V(Variant::FromDate(today))},
      {"Time < 1", V(true)},
      {"TRUE(1)", E("Invalid arguments for function \"TRUE\"")},
      // String library.
      {"Trim('  a b  ')", V(QStringLiteral("a b"))},
      {"Len('')", V(int32_t(0))},
      {"Len('abc')", V(int32_t(3))},
      {"Copy('abcdef', 3)", V(QStringLiteral("cdef"))},
      {"Copy('abcdef', 0, 2)", V(QStringLiteral("ab"))},
      {"Copy('abcdef', 7)", V(QString())},
      {"Copy('abc', 2, -1)", V(QString())},
      {"Copy('abcdef', 5, 10)", V(QStringLiteral("ef"))},
      {"Delete('abcdef', 2, 3)", V(QStringLiteral("aef"))},
      {"Delete('abcdef', 7, 1)", V(QStringLiteral("abcdef"))},
      {"Delete('abcdef', 3)", V(QStringLiteral("ab"))},
      {"Delete('abcdef', 2, 0)", V(QStringLiteral("abcdef"))},
      {"Copy('abc', '1')", E("Invalid arguments for function \"COPY\"")},
      {"Pos('cd', 'abcdef')", V(int32_t(3))},
      {"Pos('', 'abc')", V(int32_t(0))},
      {"Pos('x', 'abc')", V(int32_t(0))},
      {"Proper('hELLO wORLD')", V(Variant::FromWideString(QStringLiteral("Hello world")))},
      {"Proper('')", V(Variant::FromWideString(QString()))},
      {"Upper('ёж')", V(Variant::FromWideString(QStringLiteral("ЁЖ")))},
      {"Lower('ЁЖ')", V(Variant::FromWideString(QStringLiteral("ёж")))},
      {"Str(TRUE)", V(QStringLiteral("Y"))},
      {"Str(FALSE)", V(QStringLiteral("N"))},
      {"Str(NULL)", V(QString())},
      {"Str(1.5)", V(QStringLiteral("1,5"))},
      {"Trim(5)", E("Invalid arguments for function \"TRIM\"")},
      {"Len(NULL)", E("Invalid arguments for function \"LEN\"")},
      {"FormatFloat('#,##0.00', 1234.5)", V(QStringLiteral("1 234,50"))},
      {"FormatCurr('0.00', 2.345)", V(QStringLiteral("2,35"))},
      {"FormatFloat('0', 'x')", E("Invalid arguments for function \"FORMATFLOAT\"")},
      {"FormatDateTime('yyyy', NOW)", V(QString::number(QDate::currentDate().year()))},
      {"FormatDateTime('dd/mm/yyyy', DT)", V(QStringLiteral("01.02.2024"))},
      {"FormatDateTime('yyyy', 45000)", E("Invalid arguments for function \"FORMATDATETIME\"")},
      // Date-time library.
      {"Year(45000)", E("Invalid arguments for function \"YEAR\"")},
      {"Year({01.02.2024})", V(uint16_t(2024))},
      {"Month(DT)", V(uint16_t(2))},
      {"Day(DT)", V(uint16_t(1))},
      {"DMY(31, 12, 2024) = YMD(2024, 12, 31)", V(true)},
      {"DMY(1, 2, 2024)", V(Variant::FromDate(EncodeDate(2024, 2, 1)))},
      {"DMY(31, 4, 2024)", E("Invalid argument to date encode")},
      {"YMD(0, 1, 1)", E("Invalid argument to date encode")},
      {"DMY(1, 2, 2024.0)", E("Invalid arguments for function \"DMY\"")},
      {"Yesterday + 1 = Today", V(true)},
      {"Tomorrow - 1 = Today", V(true)},
      {"Today", V(Variant::FromDate(today))},
      {"Now >= Today", V(true)},
  };
  for (const auto& c : cases) {
    // Decoding as UTF-8 keeps Cyrillic names and literals intact before they reach the parser.
    const Expect got = Evaluate(QString::fromUtf8(c.text));
    const Expect& want = c.expect;
    SCOPED_TRACE(c.text);
    // As soon as one side is an error there are no two values to compare, so the descriptions are
    // compared instead; a value where an error was due then shows both in the output.
    if (want.error || got.error) {
      EXPECT_EQ(Describe(got), Describe(want));
      continue;
    }
    // Checked apart from the value so that a result of equal amount but another kind, such as 7
    // where 7.0 is due, fails by itself.
    EXPECT_EQ(got.value.Type(), want.value.Type()) << Describe(got) << " / " << Describe(want);
    EXPECT_TRUE(VarSameValue(got.value, want.value)) << Describe(got) << " / " << Describe(want);
  }
}
